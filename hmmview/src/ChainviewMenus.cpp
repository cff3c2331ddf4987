// The viewer model's menu commands: word data files, extra model files,
// sorting the panes, and the test-all run with its recognition log.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <numeric>

#include "common/FeatureValues.h"
#include "common/FileNames.h"
#include "common/NameCheck.h"
#include "common/NumberText.h"
#include "hmmview/ChainviewModel.h"
#include "hmmview/Decoders.h"
#include "hmmview/ObservationScores.h"
#include "hmmview/RecogLog.h"

namespace talvor::hmmview {

// Refused while a match runs or when the file's stem fails the name check. On success the word
// list is rebuilt from the store's rows, starting at row 1. The store's error goes both to the
// report and to the result.
ControlResult ChainviewModel::openLabFile(const std::string& path)
{
    if (m_busy)
        return ControlResult::failure(busyReason());
    const std::filesystem::path p(path);
    const std::string title = p.filename().string();
    std::string problem;
    if (!checkName(p.stem().string(), NameKind::File, &problem))
        return ControlResult::failure(problem);
    if (m_store.Open_Data(path, title) != 0) {
        const std::string reason = m_store.lastError();
        AddToReport(reason);
        return ControlResult::failure(reason);
    }
    m_words.clear();
    m_wordIndex = -1;
    // m_words[k] holds row k+1's name. MATCH and PutWordData depend on that offset when they read
    // row m_wordIndex + 1.
    for (std::int32_t row = 1; row < m_store.Rows(); ++row)
        m_words.push_back(m_store.cell(row, worddata::ColName));
    // Selecting word 0 also clears the panes and reports the word. A file with no words leaves
    // m_wordIndex at -1, so MATCH refuses until a word is chosen.
    if (!m_words.empty())
        cmboWords_Click(0);
    else
        clearPanes();
    changed();
    return ControlResult::success();
}

// Only the stem of the path is name-checked; the folder part is passed to the store as given. A
// store failure is reported and returned with the store's own reason.
ControlResult ChainviewModel::saveLabFile(const std::string& path)
{
    if (m_busy)
        return ControlResult::failure(busyReason());
    std::string problem;
    if (!checkName(std::filesystem::path(path).stem().string(), NameKind::File, &problem))
        return ControlResult::failure(problem);
    if (m_store.Save_Data(path) != 0) {
        const std::string reason = m_store.lastError();
        AddToReport(reason);
        return ControlResult::failure(reason);
    }
    return ControlResult::success();
}

// A model whose load reports an error is still added and given a pane; addModel records its
// problem, and the call then returns that error as a failure. Only the busy state, the kMaxModels
// cap and a wrong file name stop it before loading.
ControlResult ChainviewModel::addModelFile(const std::string& path)
{
    if (m_busy)
        return ControlResult::failure(busyReason());
    if (modelCount() >= kMaxModels)
        return ControlResult::failure("At most " + std::to_string(kMaxModels) + " models can be loaded.");
    // A file of another kind gets no pane: its name would lead to another file.
    if (const std::string problem = modelFileNameProblem(path); !problem.empty())
        return ControlResult::failure(problem);
    auto model = std::make_unique<HmmModel>();
    std::string name = path;
    const ModLoadReport report = model->LoadMOD(name);
    AddToReport(path);
    addModel(std::move(model), std::filesystem::path(path).filename().string(), report);
    // The viewer's panes are the models' panes: a fresh viewer's empty panes go.
    if (modelCount() == 1)
        m_panes.clear();
    m_panes.emplace_back();
    setPaneModel(paneCount() - 1, modelCount() - 1);
    panesChanged();
    changed();
    return report.error.empty() ? ControlResult::success() : ControlResult::failure(report.error);
}

// Each position k takes the first unused old pane that showed the wanted model, with its trellis,
// rank and score; otherwise it gets a blank pane set to that model. The pane count never changes,
// and positions beyond modelsInOrder get -1. Example: panes show [2,0,1] and the order is [0,1,2]:
// pane 0 takes old pane 1, pane 1 takes old pane 2, pane 2 takes old pane 0.
void ChainviewModel::arrangePanes(const std::vector<std::int32_t>& modelsInOrder)
{
    // A copy is taken because m_panes is overwritten in place while old panes are still being
    // looked up.
    const std::vector<ChainviewPane> before = m_panes;
    std::vector<bool> taken(before.size(), false);
    for (std::size_t k = 0; k < m_panes.size(); ++k) {
        const std::int32_t model = k < modelsInOrder.size() ? modelsInOrder[k] : -1;
        std::size_t from = before.size();
        // The taken flags let two panes wanting the same index, such as two empty panes with -1,
        // take distinct old panes in order.
        for (std::size_t j = 0; j < before.size() && from == before.size(); ++j)
            if (!taken[j] && before[j].modelIndex == model)
                from = j;
        if (from < before.size()) {
            taken[from] = true;
            m_panes[k] = before[from];
        } else {
            m_panes[k] = ChainviewPane{};
            setPaneModel(static_cast<int>(k), model);
        }
    }
    panesChanged();
    changed();
}

// Models are matched to vocabulary words with ASCII-only case folding, and the first match sets a
// model's place. The stable sort keeps file order among models with equal places. Example:
// vocabulary [yes, no] and model words [No, maybe, yes] give places [1, 2, 2] and the order [2, 0,
// 1].
void ChainviewModel::sortModelsByVocabulary()
{
    if (m_busy)
        return;
    auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    // A model's place: its word's position in the vocabulary, else after all.
    std::vector<std::size_t> place(static_cast<std::size_t>(modelCount()), m_vocabulary.size());
    for (int m = 0; m < modelCount(); ++m)
        for (std::size_t v = 0; v < m_vocabulary.size(); ++v)
            if (lower(m_vocabulary[v].word) == lower(model(m).word())) {
                place[static_cast<std::size_t>(m)] = v;
                break;
            }
    std::vector<std::int32_t> order(static_cast<std::size_t>(modelCount()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return place[static_cast<std::size_t>(a)] < place[static_cast<std::size_t>(b)];
    });
    if (m_vocabulary.empty()) {
        AddToReport("No vocabulary is known: the models stand in the order of their files.");
    } else {
        // Unmatched models all carry the place m_vocabulary.size(), which is why they are counted
        // here and sort last.
        const auto outside = std::count(place.begin(), place.end(), m_vocabulary.size());
        if (outside > 0)
            AddToReport(std::to_string(outside) + (outside == 1 ? " model's word is" : " models' words are") +
                        " not in the vocabulary " + m_vocabularyName + ": they stand last, in the order of their files.");
    }
    // Panes beyond the models stay empty.
    order.resize(static_cast<std::size_t>(std::max(paneCount(), modelCount())), -1);
    arrangePanes(order);
}

// A non-animated MATCH first refreshes every pane's order label. If MATCH refuses, the labels are
// cleared and every pane is unranked, so the order does not change.
void ChainviewModel::sortModelsByScore()
{
    if (m_busy)
        return;
    MATCH(0);
    const int n = paneCount();
    std::vector<int> panes(static_cast<std::size_t>(n));
    std::iota(panes.begin(), panes.end(), 0);
    std::vector<long long> key(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Rounding half to even turns the label's leading number into a rank. Any rank below 1 is
        // keyed LLONG_MAX, which places it after every ranked pane.
        const std::int32_t rank = roundHalfEven(leadingNumber(m_panes[static_cast<std::size_t>(i)].order));
        key[static_cast<std::size_t>(i)] = rank >= 1 ? rank : LLONG_MAX;
    }
    // Ranked panes by rank, then the unranked (pruned, not scored), each group
    // in pane order: a permutation, whatever ties there are.
    std::stable_sort(panes.begin(), panes.end(),
                     [&](int a, int b) { return key[static_cast<std::size_t>(a)] < key[static_cast<std::size_t>(b)]; });
    std::vector<std::int32_t> models;
    for (int position = 0; position < n; ++position)
        models.push_back(m_panes[static_cast<std::size_t>(panes[static_cast<std::size_t>(position)])].modelIndex);
    arrangePanes(models);
}

// Each store row gets one block, whose scores start at kScoreFloor for every model. A word that
// fails the frame-count, completeness or finite-value checks keeps those floors. Only the score
// cache is set in the options, so the panes are not drawn.
ControlResult ChainviewModel::testAllBlocks(std::vector<RecogLogBlock>& blocks)
{
    blocks.clear();
    if (!m_config.found)
        return ControlResult::failure("Nothing was tested: " + m_config.error + ".");
    // A mismatch between the feature mask and the coefficient count refuses the whole run. Packing
    // with such a mask would give frames of the wrong width for every model.
    if (selectedFeatureCount(m_config.featureMask) != m_config.coefCount)
        return ControlResult::failure("Nothing was tested: the trainer configuration selects " +
                                      std::to_string(selectedFeatureCount(m_config.featureMask)) +
                                      " features but gives their number as " + std::to_string(m_config.coefCount) + ".");
    const std::vector<std::string> names = modelWords();
    std::vector<const HmmModel*> models;
    for (const auto& m : m_models)
        models.push_back(m.get());
    for (std::int32_t row = 1; row < m_store.Rows(); ++row) {
        RecogLogBlock block{m_store.cell(row, worddata::ColName), names,
                            std::vector<float>(models.size(), kScoreFloor)};
        worddata::WordData word;
        word.i = row;
        std::int32_t status = 0;
        m_store.GetWordData(word, status);
        // Missing or out-of-range samples do not matter here; only the features are needed. A
        // negative frame count is clamped to 0 for the size test.
        const bool featuresInFull =
            (status == worddata::WordDelivered || status == worddata::NoSamplesLoaded ||
             status == worddata::SamplesOutOfRange) &&
            word.v.size() >= static_cast<std::size_t>(std::max(word.nFrames, 0)) * kFeaturesPerFrame;
        // Packed and decoded the way MATCH does it; a word MATCH refuses scores -1e30.
        const PackedFrames packed = featuresInFull && word.nFrames >= kMinWordFrames && word.nFrames <= kMaxWordFrames
                                        ? packWordFrames(word.v, word.nFrames, m_config.featureMask)
                                        : PackedFrames{};
        if (packed.frames > 0 && !firstUnusableFeatureValue(packed.values)) {
            const PackedWord w = packed.word();
            // One observation-score cache is built per word and shared by every model scored on
            // it.
            ObservationScores scores(w);
            MatchOptions options;
            options.scores = &scores;
            if (m_recogMethod == ParallelMethod) {
                MatchResults table;
                std::string recognised;
                MatchParallelHMM(models, w, table, m_pruneTr, recognised, options);
                // Row m of the parallel table is model m, because the models are passed in file
                // order rather than pane order.
                for (std::size_t m = 0; m < models.size(); ++m)
                    block.scores[m] = table.at(static_cast<int>(m), MatchResults::kScore);
            } else {
                for (std::size_t m = 0; m < models.size(); ++m)
                    MatchSequentialHMM(*models[m], w, block.scores[m], static_cast<int>(m), false, options);
            }
        }
        blocks.push_back(std::move(block));
    }
    return ControlResult::success();
}

ControlResult ChainviewModel::TestAllToAll()
{
    if (m_busy)
        return ControlResult::failure(busyReason());
    // BusyScope marks the viewer busy for the whole run, so other commands arriving meanwhile
    // refuse.
    BusyScope busy(*this);
    std::vector<RecogLogBlock> blocks;
    ControlResult r = testAllBlocks(blocks);
    if (!r) {
        AddToReport(r.error);
        return r;
    }
    // The log is written as one whole file under the application path. A failed write is reported
    // with the path and the underlying error.
    const std::string path = joinPath(m_state.AppPath, kRecogLogName);
    std::string error;
    if (!writeFileWhole(path, recogLogText(blocks), &error)) {
        const std::string reason = "Cannot write " + path + ": " + error;
        AddToReport(reason);
        return ControlResult::failure(reason);
    }
    AddToReport("Test all to all: " + std::to_string(blocks.size()) + " words scored, written to " + path);
    return ControlResult::success();
}

}  // namespace talvor::hmmview
