/*
 * Holds the HMM viewer's state: the loaded models and their problems, panes each showing one
 * model's trellis record and order/score labels, a word list backed by a data store, a
 * newest-first report, and a match-results table. LoadMode sets up a mode by reading the trainer
 * configuration and vocabulary, opening the label file and loading a folder's models, with one
 * pane per model. MATCH checks the selected word and passes it to the sequential, parallel or
 * string decoder. A Recorder turns decoder callbacks into pane records and paces animation. Ranks
 * are mapped back to models through m_resultModels, and listeners hear of changes via changed,
 * paneChanged and panesChanged. m_busy turns away commands that arrive while a match runs.
 */
#include "hmmview/ChainviewModel.h"

#include <algorithm>

#include "DecoderCommon.h"
#include "common/DataTree.h"
#include "common/FeatureValues.h"
#include "common/FileNames.h"
#include "common/ModelSetFiles.h"
#include "common/NameCheck.h"
#include "common/NumberText.h"
#include "hmmview/Decoders.h"
#include "hmmview/ObservationScores.h"

namespace talvor::hmmview {

ChainviewListener::~ChainviewListener() = default;

// Fills the panes' records from what the decoders report, and paces the
// animation: before each step the panes drawn on since the last one are
// repainted.
class ChainviewModel::Recorder final : public TrellisObserver {
public:
    // m_dirty holds one flag per pane as the panes stand when the recorder is made.
    explicit Recorder(ChainviewModel& model)
        : m_model(model)
        , m_dirty(model.m_panes.size(), false)
    {
    }

    // The labels are set to "-x-" until the decoder writes them. A change in row count sets
    // m_geometry, so flush announces the new geometry once rather than per pane.
    void layoutPane(int pane, int frames, int rows, bool entryRow) override
    {
        if (ChainviewPane* p = at(pane)) {
            p->record.layout(frames, rows, entryRow);
            p->order = "-x-";
            p->score = "-x-";
            if (p->heightRows != rows) {
                p->heightRows = rows;
                m_geometry = true;
            }
        }
    }
    void statePath(int pane, int frame, int row, int fromRow) override
    {
        if (ChainviewPane* p = at(pane))
            p->record.setLink(frame, row, fromRow);
    }
    void localBest(int pane, int frame, int row) override
    {
        if (ChainviewPane* p = at(pane))
            p->record.setLocalBest(frame, row);
    }
    void frameBest(int pane, int frame, int row) override
    {
        if (ChainviewPane* p = at(pane))
            p->record.setFrameBest(frame, row);
    }
    void bestPath(int pane, int frame, int row) override
    {
        if (ChainviewPane* p = at(pane))
            p->record.bestPath.push_back({frame, row});
    }
    // labelsWritten is set even for an out-of-range pane. matchString uses it to tell whether
    // trace-back had begun before a STOP.
    void orderScore(int pane, const std::string& order, const std::string& score) override
    {
        labelsWritten = true;
        if (ChainviewPane* p = at(pane)) {
            p->order = order;
            p->score = score;
        }
    }
    // Flushing first lets the panes repaint before the pacer waits. Once m_onAnimate is false,
    // every step returns true at once without calling the pacer.
    bool step() override
    {
        flush();
        // STOP ends every later step at once, without waiting.
        if (!m_model.m_onAnimate)
            return true;
        return m_model.m_pacer.AnimationStep();
    }

    // Geometry is announced before the per-pane repaints. Each flag is cleared as it is reported,
    // so each change is reported once per flush.
    void flush()
    {
        if (m_geometry) {
            m_geometry = false;
            m_model.panesChanged();
        }
        for (std::size_t k = 0; k < m_dirty.size(); ++k) {
            if (m_dirty[k]) {
                m_dirty[k] = false;
                m_model.paneChanged(static_cast<int>(k));
            }
        }
    }

    bool labelsWritten = false;

private:
    // A valid pane is marked dirty before its pointer is returned. Any callback that touches it is
    // therefore repainted at the next flush; out-of-range panes are ignored.
    ChainviewPane* at(int pane)
    {
        if (pane < 0 || pane >= static_cast<int>(m_model.m_panes.size()))
            return nullptr;
        m_dirty[static_cast<std::size_t>(pane)] = true;
        return &m_model.m_panes[static_cast<std::size_t>(pane)];
    }

    ChainviewModel& m_model;
    std::vector<bool> m_dirty;
    bool m_geometry = false;
};

namespace {

// Five panes stand in a fresh window.
constexpr int kInitialPanes = 5;

// The two out-of-range word numbers share one message, and every status not listed here gets the
// generic text.
std::string wordStatusText(std::int32_t status)
{
    switch (status) {
    case worddata::WordNumberBelow:
    case worddata::WordNumberBeyond: return "there is no such word in the table";
    case worddata::WordHasNoData: return "the word holds no recorded data";
    case worddata::NoFeaturesLoaded: return "no feature data are loaded";
    case worddata::FeaturesOutOfRange: return "its features lie outside the loaded feature data";
    default: return "its data could not be read";
    }
}

}  // namespace

// The pacer's predicate reads m_onAnimate, so the pacer can tell whether an animation is still
// running.
ChainviewModel::ChainviewModel(Clock& clock, MessagePump& pump)
    : m_pacer(clock, pump, [this] { return m_onAnimate; })
    , m_panes(kInitialPanes)
{
    m_state.InitModeNames();
    m_pacer.SetAnimationDelay(10);
}

ChainviewModel::~ChainviewModel() = default;

// Zero or a negative value selects the default. Example: 0 gives kDefaultPruneThreshold, and 250
// gives 250.0f.
void ChainviewModel::SetPruneTreshold(std::int32_t x)
{
    m_pruneTr = x > 0 ? static_cast<float>(x) : kDefaultPruneThreshold;
}

std::string ChainviewModel::caption() const { return m_state.caption(kCaptionChainview, m_mode); }

std::string ChainviewModel::busyReason() const
{
    return m_busy ? "The HMM viewer is matching a word; try again when the match has ended." : std::string();
}

// The third argument is ignored. The label name is checked in every mode except
// ModeStringsSpeakRecognizeHmm, which opens no label file.
ControlResult ChainviewModel::LoadMode(std::int32_t pMode, const std::string& vName, const std::string&,
                                       const std::string& lName, const std::string& wParh)
{
    if (m_busy)
        return ControlResult::failure(busyReason());
    if (pMode < 0 || pMode >= kModeCount)
        return ControlResult::failure("Mode " + std::to_string(pMode) + " is not an operating mode (0 to 13).");
    std::string problem;
    if (!checkName(vName, NameKind::Vocabulary, &problem) || !checkName(wParh, NameKind::WorkDirectory, &problem) ||
        (pMode != ModeStringsSpeakRecognizeHmm && !checkName(lName, NameKind::File, &problem)))
        return ControlResult::failure(problem);

    m_mode = pMode;
    m_report.clear();
    m_saveLabEnabled = false;
    const DataTree tree(m_state.AppPath);
    m_config = ReadTrainerConfig(tree.modelConfigCopy(vName, wParh));
    m_vocabulary.clear();
    m_vocabularyName = vName;
    std::string vocabularyError;
    // An unreadable vocabulary leaves the list empty, so sortModelsByVocabulary keeps file order.
    if (!readVocabularyFile(tree.vocabularyFile(vName), &m_vocabulary, &vocabularyError))
        m_vocabulary.clear();

    std::string labelPath;
    // The mode fixes the label path, the return caption, whether string matching may be chosen,
    // and the starting recognition method.
    if (pMode == ModeStringsPickMatchHmm) {
        labelPath = tree.stringRecordingBase(vName, lName) + ".lab";
        m_returnCaption = kReturnSignalCaption;
        m_stringEnabled = true;
        m_recogMethod = StringMethod;
    } else if (pMode == ModeStringsSpeakRecognizeHmm) {
        m_returnCaption = kReturnSignalCaption;
        m_saveLabEnabled = true;
        m_stringEnabled = true;
        m_recogMethod = StringMethod;
    } else {
        labelPath = tree.recordingBase(vName, lName) + ".lab";
        m_returnCaption = kReturnTalvorCaption;
        m_stringEnabled = false;
        m_recogMethod = SequentialMethod;
    }

    m_words.clear();
    m_wordIndex = -1;
    if (pMode == ModeStringsSpeakRecognizeHmm) {
        // Speak mode uses a fresh store with one placeholder word, so PutWordData always writes to
        // row m_wordIndex + 1.
        m_store.NewVoc(5);
        m_words.push_back(kModeStringsWord);
    } else {
        // A label file that fails to open is reported, and an empty store is made in its place.
        if (m_store.Open_Data(resolveFileName(labelPath), lName + ".lab") != 0) {
            AddToReport(m_store.lastError());
            m_store.NewVoc(0);
        }
        for (std::int32_t row = 1; row < m_store.Rows(); ++row)
            m_words.push_back(m_store.cell(row, worddata::ColName));
    }

    // The models (and the panes' records) of the previous folder go first.
    m_models.clear();
    m_modelFiles.clear();
    m_modelProblems.clear();
    // Panes are unlinked from the cleared models and the results are reset before new models load,
    // so no pane or result refers to a model of the previous folder.
    for (ChainviewPane& p : m_panes) {
        p.modelIndex = -1;
        p.record.clear();
    }
    resultsNothing();
    if (!m_words.empty())
        cmboWords_Click(0);
    loadModels(tree.workFolder(vName, wParh));

    // One pane per loaded model replaces the old panes; a folder with no models leaves none.
    m_panes.assign(m_models.size(), ChainviewPane{});
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        setPaneModel(static_cast<int>(i), static_cast<std::int32_t>(i));
    panesChanged();
    changed();

    // This mode matches the first word at once, without animation.
    if (pMode == ModeHmmSequentialParallel)
        MATCH(0);
    return ControlResult::success();
}

// If the model set cannot be read as one consistent set, nothing is loaded and only the error is
// reported. At most kMaxModels files are loaded, and the number skipped is reported.
void ChainviewModel::loadModels(const std::string& folder)
{
    // The set as one training left it, never half of two.
    const ModelSetReading reading(folder);
    if (!reading.ok()) {
        AddToReport(reading.error());
        return;
    }
    const std::vector<std::string> files = listFilesWithExtension(folder, ".mod");
    const std::size_t n = std::min<std::size_t>(files.size(), kMaxModels);
    for (std::size_t k = 0; k < n; ++k) {
        auto model = std::make_unique<HmmModel>();
        const std::string path = joinPath(folder, files[k]);
        std::string name = path;
        const ModLoadReport report = model->LoadMOD(name);
        AddToReport(path);
        addModel(std::move(model), files[k], report);
    }
    if (files.size() > n)
        AddToReport(std::to_string(files.size() - n) + " more model files were skipped: at most " +
                    std::to_string(kMaxModels) + " models are loaded.");
    AddToReport(kReportOpeningModels);
}

// The model is stored even when it has a problem. m_models, m_modelFiles and m_modelProblems grow
// together, so one model index serves all three. The problem is chosen in this order: load error,
// fewer than 3 states, then a feature count that differs from a found configuration.
void ChainviewModel::addModel(std::unique_ptr<HmmModel> model, const std::string& file, const ModLoadReport& report)
{
    std::string problem;
    if (!report.error.empty()) {
        AddToReport("Cannot use " + file + ": " + report.error);
        problem = file + " cannot be used: " + report.error;
    } else if (!report.loaded) {
        problem = file + " holds fewer than 3 states: it is never matched.";
        AddToReport(problem);
    } else if (m_config.found && model->nParams() != m_config.coefCount) {
        problem = file + " is never matched: it has " + std::to_string(model->nParams()) +
                  " features a frame where the trainer configuration of the work directory gives " +
                  std::to_string(m_config.coefCount) + ".";
        AddToReport(problem);
    }
    for (const std::string& w : report.warnings)
        AddToReport(file + ": " + w);
    m_models.push_back(std::move(model));
    m_modelFiles.push_back(file);
    m_modelProblems.push_back(problem);
}

// For an index outside the models, the pane's previous heightRows is kept while its record and
// labels are cleared.
void ChainviewModel::setPaneModel(int pane, std::int32_t modelIndex)
{
    ChainviewPane& p = m_panes[static_cast<std::size_t>(pane)];
    p.modelIndex = modelIndex;
    p.record.clear();
    p.order.clear();
    p.score.clear();
    if (modelIndex >= 0 && modelIndex < modelCount())
        p.heightRows = m_models[static_cast<std::size_t>(modelIndex)]->nStates();
}

// name and result are reset first, so every failure returns an empty name and -1. In speak mode i
// is ignored and the selected row is written. Otherwise i is 1-based; with 3 words, i = 4 is
// refused.
ControlResult ChainviewModel::PutWordData(std::int32_t i, std::span<const float> v, std::span<const std::int16_t> s,
                                          std::int32_t nFrames, std::string& name, std::int32_t& result)
{
    name.clear();
    result = -1;
    if (m_busy)
        return ControlResult::failure(busyReason());
    std::int32_t row = i;
    if (m_mode == ModeStringsSpeakRecognizeHmm) {
        row = m_wordIndex + 1;
    } else if (i < 1 || i > static_cast<std::int32_t>(m_words.size())) {
        const std::string reason = "Word " + std::to_string(i) + " is not in the word list (" +
                                   (m_words.empty() ? std::string("it is empty") : "1 to " + std::to_string(m_words.size())) +
                                   "): nothing was matched.";
        AddToReport(reason);
        resultsNothing();
        return ControlResult::failure(reason);
    }
    if (row < 1 || row > static_cast<std::int32_t>(m_words.size())) {
        const std::string reason = "No word is selected: nothing was matched.";
        AddToReport(reason);
        resultsNothing();
        return ControlResult::failure(reason);
    }
    // The word keeps the name the list shows for it.
    const std::string storeName = m_words[static_cast<std::size_t>(row - 1)];
    if (m_store.PutWordData(row, v, s, nFrames, storeName) != 0) {
        const std::string reason = m_store.lastError();
        AddToReport(reason);
        resultsNothing();
        changed();
        return ControlResult::failure(reason);
    }
    // In the other modes the word just written becomes the selected word before matching.
    if (m_mode != ModeStringsSpeakRecognizeHmm)
        cmboWords_Click(i - 1);
    MATCH(0);
    // In speak mode MATCH may have replaced the entry with the recognised text, so name returns
    // the result rather than the placeholder.
    name = currentWordText();
    result = 0;
    return ControlResult::success();
}

// An order with no pane, or a pane beyond the snapshot (it is empty after unrank or
// resultsNothing), gives -1.
std::int32_t ChainviewModel::GetResultByOrder(std::int32_t order) const
{
    // Column 2 holds panes; the receiver is told the model the pane showed
    // when the result was written, whatever the panes show now.
    const std::optional<std::int32_t> pane = m_results.GetResultByOrder(order);
    if (!pane || *pane < 0 || *pane >= static_cast<std::int32_t>(m_resultModels.size()))
        return -1;
    return m_resultModels[static_cast<std::size_t>(*pane)];
}

void ChainviewModel::resultsFollowPanes()
{
    m_resultModels.clear();
    for (const ChainviewPane& p : m_panes)
        m_resultModels.push_back(p.modelIndex);
}

std::int32_t ChainviewModel::GetModelVocabularyIndex(std::int32_t modelIndex) const
{
    if (modelIndex < 0 || modelIndex >= modelCount())
        return -1;
    return m_models[static_cast<std::size_t>(modelIndex)]->modelID();
}

// The scores stay, but every rank and the pane-to-model snapshot go, so GetResultByOrder returns
// -1 for every order.
void ChainviewModel::unrank()
{
    m_resultModels.clear();
    for (int row = 0; row < MatchResults::kRows; ++row)
        m_results.at(row, MatchResults::kOrder) = -1.0f;
}

std::string ChainviewModel::stoppedReport(int finished, int models, std::int32_t method)
{
    return "Stopped: " + std::to_string(finished) + " of " + std::to_string(models) +
           (method == StringMethod ? " models matched; no string is recognised." : " models matched; nothing is ranked.");
}

void ChainviewModel::resultsNothing()
{
    m_resultModels.clear();
    for (int row = 0; row < MatchResults::kRows; ++row) {
        m_results.at(row, MatchResults::kScore) = kScoreFloor;
        m_results.at(row, MatchResults::kOrder) = -1.0f;
    }
}

// One entry per pane, in pane order, with null for an empty pane. The decoders therefore write
// results row i for pane i.
std::vector<const HmmModel*> ChainviewModel::paneModels() const
{
    std::vector<const HmmModel*> out;
    out.reserve(m_panes.size());
    for (const ChainviewPane& p : m_panes)
        out.push_back(p.modelIndex >= 0 && p.modelIndex < modelCount()
                          ? m_models[static_cast<std::size_t>(p.modelIndex)].get()
                          : nullptr);
    return out;
}

void ChainviewModel::MATCH(std::int32_t animIt)
{
    if (m_busy)
        return;
    // The busy mark is set before any check, so commands that arrive during the checks or the
    // match refuse too.
    BusyScope busy(*this);
    const bool animate = animIt != 0;
    if (m_models.empty()) {
        AddToReport(kReportNoModels);
        return;
    }
    auto refuse = [this](const std::string& why) {
        AddToReport(why);
        resultsNothing();
        clearPanes();
    };
    // Each refusal resets the results and clears every pane, so no earlier match is left beside
    // the refusal.
    if (m_wordIndex < 0 || m_wordIndex >= static_cast<int>(m_words.size())) {
        refuse("No word is selected: nothing was matched.");
        return;
    }
    worddata::WordData word;
    word.i = m_wordIndex + 1;
    std::int32_t status = 0;
    m_store.GetWordData(word, status);
    const std::string which = "Word " + std::to_string(m_wordIndex + 1) + " \"" + m_words[static_cast<std::size_t>(m_wordIndex)] + "\"";
    const bool featuresInFull =
        (status == worddata::WordDelivered || status == worddata::NoSamplesLoaded ||
         status == worddata::SamplesOutOfRange) &&
        word.nFrames >= 0 &&
        word.v.size() >= static_cast<std::size_t>(word.nFrames) * static_cast<std::size_t>(kFeaturesPerFrame);
    if (!featuresInFull) {
        refuse(which + " cannot be matched: " + wordStatusText(status) + ".");
        return;
    }
    if (word.nFrames < kMinWordFrames || word.nFrames > kMaxWordFrames) {
        refuse(which + " has " + std::to_string(word.nFrames) + " frames; a word of " +
               std::to_string(kMinWordFrames) + " to " + std::to_string(kMaxWordFrames) + " frames can be matched.");
        return;
    }
    if (!m_config.found) {
        refuse("Nothing was matched: " + m_config.error + ".");
        return;
    }
    const PackedFrames packed = packWordFrames(word.v, word.nFrames, m_config.featureMask);
    if (packed.features != m_config.coefCount) {
        refuse("Nothing was matched: the trainer configuration selects " + std::to_string(packed.features) +
               " features but gives their number as " + std::to_string(m_config.coefCount) + ".");
        return;
    }
    // The reported frame is the offending value's index divided by the features per frame, plus
    // kMarginFrames. Example: with 12 features, index 30 gives frame kMarginFrames + 2.
    if (const std::optional<std::size_t> at = firstUnusableFeatureValue(packed.values)) {
        // NaN or a huge value would make every score meaningless.
        refuse(which + " cannot be matched: frame " +
               std::to_string(static_cast<std::size_t>(kMarginFrames) + *at / static_cast<std::size_t>(packed.features)) +
               " holds a feature value that is not a finite number within " + numberText(kFeatureMagnitudeLimit) +
               " either side of 0.");
        return;
    }
    if (animate) {
        // The report's top line says what runs, not what the last run did.
        const std::int32_t method = m_recogMethod >= SequentialMethod && m_recogMethod <= StringMethod
                                        ? m_recogMethod
                                        : SequentialMethod;
        AddToReport(kReportMatching + std::string("\"") + m_words[static_cast<std::size_t>(m_wordIndex)] +
                    "\" against " + std::to_string(modelCount()) + (modelCount() == 1 ? " model (" : " models (") +
                    kMethodNames[method] + ") ...");
        // Nothing of the match before stays beside the one being drawn: a
        // pane shows only what this run has drawn in it.
        clearPanes();
    }
    switch (m_recogMethod) {
    case ParallelMethod: matchParallel(packed, animate); break;
    case StringMethod: matchString(packed, animate); break;
    default: matchSequential(packed, animate, word.name); break;
    }
}

// Panes are scored in order. A pane with no model keeps the floor score with NotScored and still
// counts as finished. After a STOP, the stopped pane and every later one get the floor score and
// kStoppedOrder, and finished panes lose their scores' ranks.
void ChainviewModel::matchSequential(const PackedFrames& packed, bool animate, const std::string& testedName)
{
    const PackedWord word = packed.word();
    ObservationScores scores(word);
    Recorder recorder(*this);
    const MatchOptions options{&recorder, animate, &scores};
    const std::vector<const HmmModel*> models = paneModels();
    const int n = paneCount();
    // A STOP ends the run: the model being drawn and the ones after it are
    // not scored, and nothing is ranked.
    int finished = 0;
    bool stopped = false;
    for (int i = 0; i < n; ++i) {
        ChainviewPane& p = m_panes[static_cast<std::size_t>(i)];
        float score = kScoreFloor;
        MatchStatus status = MatchStatus::NotScored;
        p.record.clear();
        p.order.clear();
        p.score.clear();
        if (!stopped) {
            if (models[static_cast<std::size_t>(i)])
                status = MatchSequentialHMM(*models[static_cast<std::size_t>(i)], word, score, i, true, options);
            stopped = status == MatchStatus::Stopped;
        }
        if (stopped) {
            // The model being drawn was not finished: its pane stays blank,
            // like those of the models after it.
            p.record.clear();
            m_results.at(i, MatchResults::kScore) = kScoreFloor;
            p.order = kStoppedOrder;
            p.score.clear();
            paneChanged(i);
            continue;
        }
        ++finished;
        m_results.at(i, MatchResults::kScore) = score;
        const OrderScoreLabels labels = ShowOrderScore(score, "SCORE:", 0);
        p.order = labels.order;
        p.score = labels.score;
        paneChanged(i);
    }
    recorder.flush();
    if (stopped) {
        for (int i = 0; i < finished; ++i) {
            m_panes[static_cast<std::size_t>(i)].order = kStoppedOrder;
            paneChanged(i);
        }
        unrank();
        AddToReport(stoppedReport(finished, n, SequentialMethod));
        return;
    }
    std::vector<std::int32_t> order(static_cast<std::size_t>(n), -1);
    // Ranking uses the whole results table, and rank 1 marks the best pane. resultsFollowPanes
    // then snapshots which model each ranked pane showed.
    RankByScore(m_results, order, kScoreFloor);
    resultsFollowPanes();
    for (int i = 0; i < n; ++i) {
        ChainviewPane& p = m_panes[static_cast<std::size_t>(i)];
        const std::int32_t rank = order[static_cast<std::size_t>(i)];
        const OrderScoreLabels labels = ShowOrderScore(m_results.at(i, MatchResults::kScore), numberText(rank), 0);
        p.order = labels.order;
        p.score = labels.score;
        // The recognised word is reported only for a named word and a pane with a model.
        if (rank == 1 && !testedName.empty() && models[static_cast<std::size_t>(i)])
            AddToReport(kReportRecognizedWord + models[static_cast<std::size_t>(i)]->word());
        paneChanged(i);
    }
    if (m_mode == ModeStringsSpeakRecognizeHmm)
        replaceCurrentEntry(testedName);
}

// The decoder writes m_results and, through the recorder, the pane labels. After a STOP, panes
// labelled "SCORE:" or "pruned" count as finished. Pruned panes keep their label, and the rest
// show kStoppedOrder, with their score cleared when they were not scored.
void ChainviewModel::matchParallel(const PackedFrames& packed, bool animate)
{
    const PackedWord word = packed.word();
    ObservationScores scores(word);
    Recorder recorder(*this);
    const MatchOptions options{&recorder, animate, &scores};
    std::string recognised;  // empty at every match
    const MatchStatus status = MatchParallelHMM(paneModels(), word, m_results, m_pruneTr, recognised, options);
    recorder.flush();
    // Ranked only when it ran to its end; a stopped run shows the scores of
    // the models it finished and "stopped" in place of every rank (the table
    // is the decoder's: it keeps what it held).
    if (status != MatchStatus::Stopped) {
        resultsFollowPanes();
    } else {
        int finished = 0;
        for (int i = 0; i < paneCount(); ++i) {
            ChainviewPane& p = m_panes[static_cast<std::size_t>(i)];
            // The decoder leaves "SCORE:" on a pane that it finished scoring but has not ranked.
            const bool scored = p.order == "SCORE:";
            finished += scored || p.order == "pruned" ? 1 : 0;
            if (p.order == "pruned")
                continue;
            p.order = kStoppedOrder;
            if (!scored)
                p.score.clear();
            paneChanged(i);
        }
        AddToReport(stoppedReport(finished, paneCount(), ParallelMethod));
    }
    if (!recognised.empty())
        AddToReport(kReportRecognizedWord + recognised);
    if (m_mode == ModeStringsSpeakRecognizeHmm && status != MatchStatus::Stopped)
        replaceCurrentEntry(recognised);
}

// Every model is decoded together, so a STOP before trace-back counts no model as finished. The
// pane-to-model snapshot is kept once labels have been written, even on a stop, because the words
// traced so far refer to those panes.
void ChainviewModel::matchString(const PackedFrames& packed, bool animate)
{
    const PackedWord word = packed.word();
    ObservationScores scores(word);
    Recorder recorder(*this);
    const MatchOptions options{&recorder, animate, &scores};
    std::string text;
    std::int32_t count = 0;
    const std::vector<const HmmModel*> models = paneModels();
    const MatchStatus status = MatchStringHMM(models, word, m_results, text, 10, count, options);
    recorder.flush();
    // The words are written before the labels are cleared and the paths drawn.
    if (status != MatchStatus::Stopped || recorder.labelsWritten)
        resultsFollowPanes();
    if (status == MatchStatus::Stopped) {
        // Every model is decoded frame by frame at once: all of them were
        // matched once the words are being traced back, none before.  The
        // string is not recognised; the words traced so far are told as such.
        int finished = 0;
        if (recorder.labelsWritten)
            for (const HmmModel* m : models)
                finished += m && detail::decodable(m, word) ? 1 : 0;
        for (int i = 0; i < paneCount(); ++i) {
            ChainviewPane& p = m_panes[static_cast<std::size_t>(i)];
            p.order = kStoppedOrder;
            p.score.clear();
            paneChanged(i);
        }
        AddToReport(stoppedReport(finished, paneCount(), StringMethod) +
                    (text.empty() ? std::string() : " Traced back so far: " + text));
        return;
    }
    if (m_mode == ModeStringsSpeakRecognizeHmm)
        replaceCurrentEntry(text);
    if (!text.empty())
        AddToReport(kReportRecognizedString + text);
}

// The selected entry is overwritten by the recognised text, even when that text is empty.
void ChainviewModel::replaceCurrentEntry(const std::string& text)
{
    if (m_wordIndex >= 0 && m_wordIndex < static_cast<int>(m_words.size())) {
        m_words[static_cast<std::size_t>(m_wordIndex)] = text;
        changed();
    }
}

std::string ChainviewModel::currentWordText() const
{
    return m_wordIndex >= 0 && m_wordIndex < static_cast<int>(m_words.size())
               ? m_words[static_cast<std::size_t>(m_wordIndex)]
               : std::string();
}

void ChainviewModel::clearPanes()
{
    for (int k = 0; k < paneCount(); ++k) {
        ChainviewPane& p = m_panes[static_cast<std::size_t>(k)];
        p.record.clear();
        p.order.clear();
        p.score.clear();
        paneChanged(k);
    }
}

void ChainviewModel::cmdMatch_Click()
{
    if (!m_busy)
        MATCH(0);
}

// An out-of-range index is ignored and the selection stays. A valid pick clears every pane before
// reporting the word.
void ChainviewModel::cmboWords_Click(int index)
{
    if (m_busy || index < 0 || index >= static_cast<int>(m_words.size()))
        return;
    m_wordIndex = index;
    clearPanes();
    AddToReport(kReportTestedFile + m_store.lblName() + kReportSelectedWord + m_words[static_cast<std::size_t>(index)]);
}

void ChainviewModel::cmdNextWord_Click()
{
    if (m_busy || m_words.empty())
        return;
    // Past the last word, and from the unselected -1, the selection moves to the first word.
    cmboWords_Click(m_wordIndex + 1 >= static_cast<int>(m_words.size()) ? 0 : m_wordIndex + 1);
}

// While an animation runs, this button is STOP: it clears m_onAnimate, and the running MATCH(-1)
// sees that at its next step. Otherwise MATCH(-1) runs synchronously. After it returns, the pacer
// is released in case it was paused, and the captions and buttons are restored; during the run
// only the fourth and fifth buttons stay enabled.
void ChainviewModel::cmdAnimate_Click()
{
    if (m_onAnimate) {
        // STOP: the running match ends at its next step.
        m_onAnimate = false;
        m_animateCaption = kAnimateCaption;
        changed();
        return;
    }
    if (m_busy)
        return;
    m_onAnimate = true;
    m_animateCaption = kStopCaption;
    Button_Enable(false, false, false, true, true, false);
    MATCH(-1);
    m_onAnimate = false;
    m_pacer.ContinueAnimation();
    m_animateCaption = kAnimateCaption;
    m_pauseCaption = kPauseCaption;
    Button_Enable(true, true, true, true, false, true);
}

void ChainviewModel::stopAnimation()
{
    m_onAnimate = false;
    m_pacer.ContinueAnimation();
}

// The pause caption holds the toggle's state: pause when it does not read Continue, resume when it
// does.
void ChainviewModel::cmdPause_Click()
{
    if (!m_onAnimate)
        return;
    if (m_pauseCaption != kContinueCaption) {
        m_pacer.PauseAnimation();
        m_pauseCaption = kContinueCaption;
    } else {
        m_pacer.ContinueAnimation();
        m_pauseCaption = kPauseCaption;
    }
    changed();
}

// String matching may be chosen only when the current mode enabled it.
void ChainviewModel::setRecogMethod(std::int32_t method)
{
    if (m_busy || method < SequentialMethod || method > StringMethod)
        return;
    if (method == StringMethod && !m_stringEnabled)
        return;
    m_recogMethod = method;
    changed();
}

// Picking the model a pane already shows just clears that pane. Otherwise the first other pane
// showing the picked model takes this pane's model. Example: panes [0,1,2], and pane 0 picks 2,
// give [2,1,0], with the records of panes 0 and 2 swapped. If no pane showed the pick, the old
// model leaves the view.
void ChainviewModel::paneModelPicked(int pane, std::int32_t newIndex)
{
    if (m_busy || pane < 0 || pane >= paneCount() || newIndex < 0 || newIndex >= modelCount())
        return;
    const std::int32_t oldIndex = m_panes[static_cast<std::size_t>(pane)].modelIndex;
    if (newIndex == oldIndex) {
        ChainviewPane& p = m_panes[static_cast<std::size_t>(pane)];
        p.record.clear();
        p.order.clear();
        p.score.clear();
        paneChanged(pane);
        return;
    }
    // The first other pane that shows the picked model takes this pane's
    // model.  Each of the two models keeps what its pane showed for it
    // (trellis, rank, score), as the sorts do; a model no pane showed comes
    // with a cleared pane.
    std::vector<std::int32_t> models;
    for (const ChainviewPane& p : m_panes)
        models.push_back(p.modelIndex);
    for (int k = 0; k < paneCount(); ++k) {
        if (k != pane && models[static_cast<std::size_t>(k)] == newIndex) {
            models[static_cast<std::size_t>(k)] = oldIndex;
            break;
        }
    }
    models[static_cast<std::size_t>(pane)] = newIndex;
    arrangePanes(models);
}

void ChainviewModel::Button_Enable(bool bMatch, bool cWords, bool bNext, bool bAnimate, bool bPause, bool bBack)
{
    m_buttons = {bMatch, cWords, bNext, bAnimate, bPause, bBack};
    changed();
}

// Newest lines go first, and the oldest are dropped beyond kReportLineLimit.
void ChainviewModel::AddToReport(const std::string& text)
{
    m_report.push_front(text);
    while (m_report.size() > kReportLineLimit)
        m_report.pop_back();
    changed();
}

std::string ChainviewModel::reportText() const
{
    std::string out;
    for (const std::string& line : m_report) {
        if (!out.empty())
            out += '\n';
        out += line;
    }
    return out;
}

std::vector<std::string> ChainviewModel::modelWords() const
{
    std::vector<std::string> out;
    out.reserve(m_models.size());
    for (const auto& m : m_models)
        out.push_back(m->word());
    return out;
}

// A model with an empty word and a problem is shown by its file name, so a broken model is still
// named in the list.
std::string ChainviewModel::modelName(int index) const
{
    if (index < 0 || index >= modelCount())
        return {};
    const std::string& word = m_models[static_cast<std::size_t>(index)]->word();
    if (!word.empty() || m_modelProblems[static_cast<std::size_t>(index)].empty())
        return word;
    return m_modelFiles[static_cast<std::size_t>(index)];
}

std::vector<std::string> ChainviewModel::modelNames() const
{
    std::vector<std::string> out;
    out.reserve(m_models.size());
    for (int k = 0; k < modelCount(); ++k)
        out.push_back(modelName(k));
    return out;
}

std::string ChainviewModel::modelProblem(int index) const
{
    if (index < 0 || index >= modelCount())
        return {};
    return m_modelProblems[static_cast<std::size_t>(index)];
}

// Without a listener, changes go unannounced.
void ChainviewModel::changed()
{
    if (m_listener)
        m_listener->viewerChanged();
}

void ChainviewModel::paneChanged(int pane)
{
    if (m_listener)
        m_listener->paneChanged(pane);
}

void ChainviewModel::panesChanged()
{
    if (m_listener)
        m_listener->panesChanged();
}

}  // namespace talvor::hmmview
