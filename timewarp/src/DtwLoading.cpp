/*
 * Loads word sets from the data tree into the comparer's shared state, and copies single stored
 * words into its working vectors. The state is one instance built on first use with the defaults
 * of InitDtwDefaults. ReadVocabulary fills the label-to-word table, and LoadWordData reads the
 * test set (only when mode is below 8) and every reference set into the store, after checking
 * names, counts, frame, label and number ranges and finite values. LoadTestVector and
 * LoadRefVector then pick one stored word by its 1-based number, copy its frames into the store's
 * vectors and fill the display track. A failure returns false with text through the optional error
 * pointer; sets stored before it stay in the store.
 */
#include "timewarp/DtwLoading.h"

#include <cmath>
#include <optional>
#include <vector>

#include "common/FileNames.h"
#include "common/NameCheck.h"
#include "common/NumberText.h"
#include "common/DataTree.h"
#include "common/VocabularyFile.h"
#include "common/WordSetFile.h"

namespace talvor::timewarp {

const std::array<DtwFeatureName, kMaxFeatures>& DtwFeatureNames()
{
    // One entry per feature slot, built once on the first call; InitDtwDefaults copies the whole
    // table into each state it sets up.
    static const std::array<DtwFeatureName, kMaxFeatures> names = {{
        {"cep1", 5.0f, 10.0f},  {"cep2", 5.0f, 10.0f},  {"cep3", 5.0f, 10.0f},  {"cep4", 5.0f, 10.0f},
        {"cep5", 5.0f, 10.0f},  {"cep6", 5.0f, 10.0f},  {"cep7", 5.0f, 10.0f},  {"cep8", 5.0f, 10.0f},
        {"dcep1", 1.0f, 2.0f},  {"dcep2", 1.0f, 2.0f},  {"dcep3", 1.0f, 2.0f},  {"dcep4", 1.0f, 2.0f},
        {"dcep5", 1.0f, 2.0f},  {"dcep6", 1.0f, 2.0f},  {"dcep7", 1.0f, 2.0f},  {"dcep8", 1.0f, 2.0f},
        {"dene", 1.0f, 2.0f},   {"ddene", 1.0f, 2.0f},  {"svf", 50.0f, 60.0f},  {"ene", 10.0f, 8.0f},
    }};
    return names;
}

DtwComparerState& dtwComparer()
{
    // Built on the first call with the defaults and kept until program exit; every caller shares
    // this one state, so a change made through one reference is seen by all.
    static const std::unique_ptr<DtwComparerState> state = [] {
        auto s = std::make_unique<DtwComparerState>();
        InitDtwDefaults(*s);
        return s;
    }();
    return *state;
}

void InitDtwDefaults(DtwComparerState& state)
{
    // appPathSlash is derived from appPath as it stands now, so appPath must be set before the
    // call; a later change to appPath does not reach it.
    state.appPathSlash = normalizeSeparators(state.appPath) + "/";
    state.labelExtension = kLabelFileExtension;
    state.featureExtension = kFeatureFileExtension;
    state.plotStyle = 'F';
    state.store.method = kMethodGeneral;
    state.store.bandRange = 10;
    state.rotation = 30;
    state.elevation = 75;
    state.featureNames = DtwFeatureNames();
}

std::string sourceWordSetName(const DtwComparerState& state)
{
    // An empty source name falls back to the fixed name "x".
    return state.sourceName.empty() ? std::string("x") : state.sourceName;
}

std::string vocabularyFolder(const DtwComparerState& state)
{
    return DataTree(state.appPath).vocabularyFolder(state.vocabularyName);
}

std::string wordSetFolder(const DtwComparerState& state)
{
    return DataTree(state.appPath).workFolder(state.vocabularyName, state.workDirectoryName);
}

namespace {

void setError(std::string* error, std::string text)
{
    // A null pointer lets callers drop the text; it is moved only when there is somewhere to put
    // it.
    if (error)
        *error = std::move(text);
}

// Reads and checks a word set for the store; `set` is the set number the
// records get.
struct CheckedSet {
    // One record per word, in file order: records[k] and entry k of words describe the same word,
    // which wordValues relies on.
    std::vector<WordRecord> records;
    WordSet words;
};

// The vocabulary and work folder names, and the word set's name, must stay
// inside the data tree: a name with a path separator or a name like ".." is
// refused before any file is opened.
bool namesUsable(const DtwComparerState& state, const std::string* wordSetName, std::string* error)
{
    // Without a word set name only the vocabulary name is checked, since no work folder file is
    // opened.
    std::optional<std::string> problem = nameProblem(state.vocabularyName, NameKind::Vocabulary);
    if (!problem && wordSetName)
        problem = nameProblem(state.workDirectoryName, NameKind::WorkDirectory);
    if (!problem && wordSetName)
        problem = nameProblem(*wordSetName, NameKind::File);
    if (problem) {
        setError(error, *problem);
        return false;
    }
    return true;
}

bool readCheckedSet(const DtwComparerState& state, const std::string& name, int set, int wordsWanted,
                    CheckedSet* out, std::string* error)
{
    if (!namesUsable(state, &name, error))
        return false;
    const std::string folder = wordSetFolder(state);
    const std::string lb = joinPath(folder, name + state.labelExtension);
    const std::string pr = joinPath(folder, name + state.featureExtension);
    const int nFeat = state.store.nFeat();
    // The words first, so a word the store cannot hold is reported as such
    // rather than as a feature file too short for it.
    LabelFileContents labels;
    // wordsWanted goes unchanged to both reads, so the checks below cover the same words the word
    // set read returns.
    if (!readLabelFile(lb, &labels, error, wordsWanted))
        return false;
    for (std::size_t k = 0; k < labels.words.size(); ++k) {
        const WordSetEntry& e = labels.words[k];
        const std::string where = normalizeSeparators(lb) + ": word " + std::to_string(k + 1);
        if (e.frames < 1 || e.frames > kMaxFrames) {
            setError(error, where + " has " + std::to_string(e.frames) + " frames (1 to "
                                + std::to_string(kMaxFrames) + " can be matched)");
            return false;
        }
        if (e.label < 0 || e.label > kMaxLabel) {
            setError(error, where + " has the label " + std::to_string(e.label) + " (labels are 0 to "
                                + std::to_string(kMaxLabel) + ")");
            return false;
        }
        // Checked against the int16_t range so the cast into the record below is exact.
        if (e.number < INT16_MIN || e.number > INT16_MAX) {
            setError(error, where + " has the number " + std::to_string(e.number) + ", out of range");
            return false;
        }
    }
    CheckedSet result;
    if (!readWordSet(lb, pr, nFeat, &result.words, error, wordsWanted))
        return false;
    // The label file is read twice, once alone and once inside readWordSet; comparing the two
    // entry lists catches a file rewritten between the reads, since the range checks above saw
    // only the first copy.
    if (result.words.words != labels.words) {
        setError(error, normalizeSeparators(lb) + " changed while it was read");
        return false;
    }
    for (std::size_t k = 0; k < result.words.words.size(); ++k) {
        const WordSetEntry& e = result.words.words[k];
        const float* v = result.words.values.data() + result.words.firstValue[k];
        // A word's values run from firstValue[k] for nFeat * frames floats; any NaN or infinity
        // refuses the whole set, so no stored word holds a non-finite value.
        for (int m = 0; m < nFeat * e.frames; ++m) {
            if (!std::isfinite(v[m])) {
                setError(error, normalizeSeparators(pr) + ": word " + std::to_string(k + 1)
                                    + " holds a value that is not a number");
                return false;
            }
        }
        result.records.push_back(
            {std::int16_t(set), std::int16_t(e.number), std::int16_t(e.label), std::int16_t(e.frames)});
    }
    *out = std::move(result);
    return true;
}

std::span<const float> wordValues(const CheckedSet& set, std::size_t k, int nFeat)
{
    // The length is computed in size_t; with nFeat 20 and 50 frames the span holds 1000 floats.
    return {set.words.values.data() + set.words.firstValue[k], std::size_t(nFeat) * std::size_t(set.records[k].frames)};
}

}  // namespace

bool ReadVocabulary(DtwComparerState& state, std::string* error)
{
    // A null word set name limits the check to the vocabulary name.
    if (!namesUsable(state, nullptr, error))
        return false;
    Vocabulary entries;
    if (!readVocabularyFile(DataTree(state.appPath).vocabularyFile(state.vocabularyName), &entries, error))
        return false;
    // The count is kept in the int16_t vocabularyCount below, so more entries than INT16_MAX are
    // refused.
    if (entries.size() > std::size_t(INT16_MAX)) {
        setError(error, "the vocabulary file holds " + std::to_string(entries.size()) + " entries");
        return false;
    }
    // Every index is checked before any is written, so a bad entry leaves state.vocabulary
    // untouched; of two entries with the same index the later one wins.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].index < 0 || entries[k].index > kMaxLabel) {
            setError(error, "vocabulary entry " + std::to_string(k + 1) + " has the index "
                                + std::to_string(entries[k].index) + " (indices are 0 to " + std::to_string(kMaxLabel)
                                + ")");
            return false;
        }
    }
    for (VocabularyEntry& e : entries)
        state.vocabulary[std::size_t(e.index)] = std::move(e.word);
    state.vocabularyCount = std::int16_t(entries.size());
    return true;
}

bool LoadWordData(DtwComparerState& state, std::string* error)
{
    DtwWordStore& store = state.store;
    const int nFeat = store.nFeat();
    // Checked before anything is loaded; the loop below indexes referenceNames by 1 to this count.
    if (state.referenceSetCount < 0 || state.referenceSetCount > kMaxReferenceSets) {
        setError(error, std::to_string(state.referenceSetCount) + " reference word sets (at most "
                            + std::to_string(kMaxReferenceSets) + ")");
        return false;
    }

    // Otherwise the store's test words and testWordCount are left as an earlier load set them.
    if (state.mode < 8) {
        CheckedSet test;
        if (!readCheckedSet(state, sourceWordSetName(state), 1, -1, &test, error))
            return false;
        if (test.records.size() > std::size_t(kMaxTestWords)) {
            setError(error, sourceWordSetName(state) + ": " + std::to_string(test.records.size()) + " test words (at most "
                                + std::to_string(kMaxTestWords) + ")");
            return false;
        }
        for (std::size_t k = 0; k < test.records.size(); ++k)
            store.storeTestWord(int(k) + 1, test.records[k], wordValues(test, k, nFeat));
        store.testWordCount = std::int16_t(test.records.size());
    }

    int total = 0;
    for (int s = 1; s <= state.referenceSetCount; ++s) {
        CheckedSet refs;
        if (!readCheckedSet(state, state.referenceNames[std::size_t(s)], s, -1, &refs, error))
            return false;
        // The limit covers the references of all sets read so far: with total 900 and a set of 200
        // the sum 1100 is compared with kMaxReferences.
        if (total + refs.records.size() > std::size_t(kMaxReferences)) {
            // Said as the hosts say it, of all the files' words.
            std::int64_t words = 0;
            // Only the label files are read for this count; if that fails, the count so far stands
            // in.
            if (!CountReferences(state, &words))
                words = std::int64_t(total + refs.records.size());
            setError(error, DtwControl::tooManyReferencesText(words));
            return false;
        }
        // References are numbered on across sets: the first word of this set gets number total +
        // 1.
        for (std::size_t k = 0; k < refs.records.size(); ++k)
            store.storeReference(total + int(k) + 1, refs.records[k], wordValues(refs, k, nFeat));
        total += int(refs.records.size());
        // Raised after each set, so a failure in a later set still leaves the earlier sets
        // matchable.
        store.referenceTotal = std::int16_t(total);
    }
    // Without reference sets no reference of an earlier loading may be
    // matched.
    store.referenceTotal = std::int16_t(total);

    // The cursors are reset only on success; a failed load leaves them as they were.
    store.currentTestWord = 0;
    store.currentReference = 1;
    state.currentSourceSet = 1;
    state.currentReferenceSet = 1;
    return true;
}

bool CountReferences(const DtwComparerState& state, std::int64_t* total, std::string* error)
{
    *total = 0;
    // The loop also stops at the end of referenceNames, so a count larger than the names held
    // never indexes past them; no feature file is opened.
    for (int s = 1; s <= state.referenceSetCount && s < int(state.referenceNames.size()); ++s) {
        const std::string& name = state.referenceNames[std::size_t(s)];
        if (!namesUsable(state, &name, error))
            return false;
        LabelFileContents labels;
        if (!readLabelFile(joinPath(wordSetFolder(state), name + state.labelExtension), &labels, error))
            return false;
        *total += std::int64_t(labels.words.size());
    }
    return true;
}

bool LoadRecordedWord(DtwComparerState& state, std::string* error)
{
    CheckedSet word;
    const std::string source = sourceWordSetName(state);
    // Only the first word of the source set is read; it becomes test word 1 and the count drops to
    // 1, so earlier test words beyond the first are no longer reachable by number.
    if (!readCheckedSet(state, source, 1, 1, &word, error))
        return false;
    if (word.records.empty()) {
        setError(error, normalizeSeparators(joinPath(wordSetFolder(state), source + state.labelExtension))
                            + " holds no word");
        return false;
    }
    state.store.storeTestWord(1, word.records[0], wordValues(word, 0, state.store.nFeat()));
    state.store.testWordCount = 1;
    return true;
}

bool LoadTestVector(DtwComparerState& state, int w)
{
    DtwWordStore& store = state.store;
    // Numbers are 1-based; an out-of-range number returns false and changes nothing.
    if (w < 1 || w > store.testWordCount)
        return false;
    const WordRecord& word = store.testWord(w);
    const int nFeat = store.nFeat();
    const float* values = store.testValues(w);
    store.currentTestWord = std::int16_t(w);
    store.N = word.frames;
    // The label was checked to lie in 0..kMaxLabel when the set was read.
    state.testWordText = state.vocabulary[std::size_t(word.label)];
    // m walks the stored values frame by frame, nFeat per frame: with nFeat 20, frame 2 feature 1
    // is values[20].
    int m = 0;
    for (int i = 1; i <= word.frames; ++i) {
        for (int f = 1; f <= nFeat; ++f)
            store.testVector(i, f) = values[m++];
        const int pos = state.displayedPosition;
        // displayedPosition is a 1-based feature number; outside 1..nFeat the track gets 0.
        state.testTrack[std::size_t(i)] = pos >= 1 && pos <= nFeat ? store.testVector(i, pos) : 0.0f;
    }
    return true;
}

bool LoadRefVector(DtwComparerState& state, int r)
{
    DtwWordStore& store = state.store;
    // r runs over the references of all sets, numbered on across sets as LoadWordData stored them.
    if (r < 1 || r > store.referenceTotal)
        return false;
    const WordRecord& ref = store.reference(r);
    const int nFeat = store.nFeat();
    const float* values = store.referenceValues(r);
    store.currentReference = std::int16_t(r);
    store.M = ref.frames;
    state.referenceWordText = state.vocabulary[std::size_t(ref.label)];
    // The set number is the one readCheckedSet gave the record, the reference set's index s.
    state.currentReferenceSet = ref.set;
    int m = 0;
    for (int j = 1; j <= ref.frames; ++j) {
        for (int f = 1; f <= nFeat; ++f)
            store.refVector(j, f) = values[m++];
        const int pos = state.displayedPosition;
        state.referenceTrack[std::size_t(j)] = pos >= 1 && pos <= nFeat ? store.refVector(j, pos) : 0.0f;
    }
    return true;
}

}  // namespace talvor::timewarp
