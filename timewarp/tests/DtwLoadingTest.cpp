// Loading word sets, the vocabulary and the recorded word into the comparer,
// and making a pair current.
#include "timewarp/DtwLoading.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

#include "common/FileNames.h"
#include "common/WordSetFile.h"
#include "testing/TempDir.h"
#include "timewarp/DtwMatch.h"

using namespace talvor;
using namespace talvor::timewarp;
namespace fs = std::filesystem;

namespace {

// A word of a set to write: its label and frame count.
struct Word {
    // Written as the entry's label; the loader accepts labels 0 to 50, as the failure cases below
    // show.
    int label;
    // Number of frames; each frame gets kFeat values in the feature file, and a word of 1 to 200
    // frames can be matched.
    int frames;
};

// Feature value of a patterned word: version, set, word, frame and feature
// all show in it.
float pattern(int version, int set, int word, int frame, int feature)
{
    // Each argument lands in its own decimal place: pattern(1, 2, 3, 10, 2) is 100000 + 20000 +
    // 3000 + 100 + 2 = 123102. The values checked here stay far below 2^24, so each is an exact
    // float and EXPECT_EQ can compare them.
    return float(version * 100000 + set * 10000 + word * 1000 + frame * 10 + feature);
}

// Each test gets a state whose files lie below a temporary folder: a test word set "test" and the
// reference sets "refa" (set 1) and "refb" (set 2).
class WordSetLoading : public testing::Test {
public:
    // Features per frame; it must agree with setNFeat in SetUp, because the value counts in the
    // files are derived from it.
    static constexpr int kFeat = 2;

    // Also called again inside the looping tests to get a fresh state for each case; m_dir is not
    // replaced, so files written by earlier cases stay on disk.
    void SetUp() override
    {
        // A new state, so the store starts with no test words and no references.
        m_state = std::make_unique<DtwComparerState>();
        InitDtwDefaults(*m_state);
        // Paths are built below this folder as DATA/<vocabulary>/<work folder>. The names here are
        // lower case while the folder on disk is not, and the loads succeed, so the loader finds
        // names without regard to letter case.
        m_state->appPath = m_dir.path();
        m_state->vocabularyName = "digits";
        m_state->workDirectoryName = "work1";
        m_state->sourceName = "test";
        // Reference names are indexed from 1; referenceSetCount says how many of them are read.
        m_state->referenceNames[1] = "refa";
        m_state->referenceNames[2] = "refb";
        m_state->referenceSetCount = 2;
        m_state->mode = 2;
        // Must be set before loading, since the loader splits the feature file into frames of this
        // many values.
        m_state->store.setNFeat(kFeat);
        // The folder in another letter case than the state names it.
        fs::create_directories(folder());
    }

    // Mixed case on disk, against the lower-case names in the state.
    std::string folder() const { return m_dir.path() + "/DATA/Digits/Work1"; }

    // Writes <file>.lb/.pr (lower case on disk) with patterned values.
    void writeSet(const std::string& file, int version, int set, const std::vector<Word>& words)
    {
        std::vector<WordSetEntry> entries;
        std::vector<float> values;
        for (std::size_t k = 0; k < words.size(); ++k) {
            // The first field numbers words from 0; the store reports it as the word's index,
            // which expectTestWord checks as w - 1.
            entries.push_back({int(k), words[k].label, words[k].frames, 0});
            // Values run word by word, frame by frame, feature by feature; the test set's words of
            // 3, 4 and 5 frames give 6, 8 and 10 values, 24 in all.
            for (int frame = 1; frame <= words[k].frames; ++frame)
                for (int f = 1; f <= kFeat; ++f)
                    values.push_back(pattern(version, set, int(k) + 1, frame, f));
        }
        std::string err;
        // A failed ASSERT inside this helper ends only the helper; the calling test goes on.
        ASSERT_TRUE(writeWordSet(folder() + "/" + file + ".lb", folder() + "/" + file + ".pr", entries, kFeat, values,
                                 LabelFileSpacing::WordSet, &err))
            << err;
    }

    void writeAll(int version)
    {
        // Set numbers 0, 1 and 2 go into the pattern, so every value tells which file and version
        // it came from.
        writeSet("test", version, 0, {{1, 3}, {2, 4}, {3, 5}});
        writeSet("refa", version, 1, {{1, 6}, {2, 7}});
        // refa's 2 words and refb's 4 give 6 references in load order, with labels 1 to 6 and 6 to
        // 11 frames.
        writeSet("refb", version, 2, {{3, 8}, {4, 9}, {5, 10}, {6, 11}});
    }

    // The store's word w (test) or r (reference) holds the pattern of `version`.
    void expectTestWord(int w, int version, const Word& word)
    {
        const DtwWordStore& s = m_state->store;
        // A test word's record carries set 1, although its values were written with set 0 in the
        // pattern.
        EXPECT_EQ(s.testWord(w), (WordRecord{1, std::int16_t(w - 1), std::int16_t(word.label), std::int16_t(word.frames)}));
        // Index 0 is frame 1, feature 1; index kFeat * frames - 1 is the last feature of the last
        // frame, so word 3 of 5 frames ends at index 9 with pattern(v, 0, 3, 5, 2).
        EXPECT_EQ(s.testValues(w)[0], pattern(version, 0, w, 1, 1));
        EXPECT_EQ(s.testValues(w)[kFeat * word.frames - 1], pattern(version, 0, w, word.frames, kFeat));
    }
    void expectReference(int r, int version, int set, int wordInSet, const Word& word)
    {
        const DtwWordStore& s = m_state->store;
        // r counts references across all files from 1; set and wordInSet say where that word sits
        // in its file.
        EXPECT_EQ(s.reference(r),
                  (WordRecord{std::int16_t(set), std::int16_t(wordInSet - 1), std::int16_t(word.label), std::int16_t(word.frames)}));
        EXPECT_EQ(s.referenceValues(r)[0], pattern(version, set, wordInSet, 1, 1));
        EXPECT_EQ(s.referenceValues(r)[kFeat * word.frames - 1], pattern(version, set, wordInSet, word.frames, kFeat));
    }

    test::TempDir m_dir;
    // Held by pointer so that SetUp can put a fresh state in place.
    std::unique_ptr<DtwComparerState> m_state;
};

}  // namespace

TEST_F(WordSetLoading, ThreeTestWordsAndTwoReferenceSets)
{
    writeAll(1);
    // A value the load must reset; it is checked as 0 afterwards.
    m_state->store.currentTestWord = 9;
    std::string err;
    ASSERT_TRUE(LoadWordData(*m_state, &err)) << err;
    const DtwWordStore& s = m_state->store;
    EXPECT_EQ(s.testWordCount, 3);
    EXPECT_EQ(s.referenceTotal, 6);
    expectTestWord(1, 1, {1, 3});
    expectTestWord(3, 1, {3, 5});
    // References 1 and 2 come from refa, 3 to 6 from refb.
    const int sets[] = {1, 1, 2, 2, 2, 2};
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(s.reference(r).set, sets[r - 1]) << r;
    expectReference(2, 1, 1, 2, {2, 7});
    // Reference 3 is the first word of refb, and its values carry set 2 and word 1.
    expectReference(3, 1, 2, 1, {3, 8});
    expectReference(6, 1, 2, 4, {6, 11});
    // After a load no test word is current, while reference 1 and the first source and reference
    // sets are.
    EXPECT_EQ(s.currentTestWord, 0);
    EXPECT_EQ(s.currentReference, 1);
    EXPECT_EQ(m_state->currentSourceSet, 1);
    EXPECT_EQ(m_state->currentReferenceSet, 1);

    // Loading again finds the same folder (it is not nested further).
    ASSERT_TRUE(LoadWordData(*m_state, &err)) << err;
    EXPECT_EQ(s.referenceTotal, 6);
}

TEST_F(WordSetLoading, FailuresChangeNothingOfTheFailingSet)
{
    // The set that is broken, in the order the loader reads them: test, refa, refb.
    enum Where { Test, RefA, RefB };
    struct Case {
        const char* name;
        Where where;
        std::function<void(WordSetLoading&)> breakIt;
        const char* message;  // the reason ends with this
    };
    // Returns a breaker that overwrites one file of the folder with the given text.
    auto rewrite = [](const char* file, const std::string& text) {
        return [file, text](WordSetLoading& t) {
            std::ofstream(t.folder() + "/" + file, std::ios::binary) << text;
        };
    };
    // Worked sizes: refb's 8 + 9 + 10 + 11 = 38 frames of 2 values are 76 floats or 304 bytes, so
    // cutting 4 bytes leaves it one value short. Missing files are named with the upper-case
    // extensions of the defaults. 0 and 201 frames fall outside 1 to 200, 51 and -1 outside 0 to
    // 50, and 101 test words exceed the limit of 100.
    const Case cases[] = {
        {"missing label file", RefA, [](WordSetLoading& t) { fs::remove(t.folder() + "/refa.lb"); }, "refa.LB"},
        {"missing feature file", Test, [](WordSetLoading& t) { fs::remove(t.folder() + "/test.pr"); }, "test.PR"},
        {"feature file one value short", RefB,
         [](WordSetLoading& t) { fs::resize_file(t.folder() + "/refb.pr", fs::file_size(t.folder() + "/refb.pr") - 4); },
         "the label file announces 304"},
        {"not a number", RefA, rewrite("refa.lb", " 2 \r\n 0   1   6   0 \r\n 1   two   7   6 \r\n"),
         "word 2: the label \"two\" is not a whole number"},
        {"truncated label file", Test, rewrite("test.lb", " 3 \r\n 0   1   3   0 \r\n 1   2   4 "),
         "the label file ends in word 2 of 3"},
        {"0 frames", RefB, rewrite("refb.lb", " 1 \r\n 0   3   0   0 \r\n"), "word 1 has 0 frames (1 to 200 can be matched)"},
        {"201 frames", Test, rewrite("test.lb", " 1 \r\n 0   3   201   0 \r\n"),
         "word 1 has 201 frames (1 to 200 can be matched)"},
        {"label 51", RefA, rewrite("refa.lb", " 1 \r\n 0   51   6   0 \r\n"), "word 1 has the label 51 (labels are 0 to 50)"},
        {"label -1", RefB, rewrite("refb.lb", " 1 \r\n 0  -1   6   0 \r\n"), "word 1 has the label -1 (labels are 0 to 50)"},
        {"a value that is not a number", RefA,
         [](WordSetLoading& t) {
             // refa's words of 6 and 7 frames need 2 * 6 + 2 * 7 = 26 values, so only the NaN is
             // at fault.
             std::vector<float> v(2 * 6 + 2 * 7, 1.0f);
             // Index 5 lies in the first 12 values, that is, in word 1 (frame 3, feature 2).
             v[5] = std::numeric_limits<float>::quiet_NaN();
             writeFeatureFile(t.folder() + "/refa.pr", v);
         },
         "word 1 holds a value that is not a number"},
        {"101 test words", Test,
         [](WordSetLoading& t) { t.writeSet("test", 2, 0, std::vector<Word>(101, Word{1, 1})); },
         "101 test words (at most 100)"},
        {"501 references", RefB,
         [](WordSetLoading& t) {
             // 300 + 201 = 501 words; refa alone fits, so it is stored before refb makes the count
             // exceed 500.
             t.writeSet("refa", 2, 1, std::vector<Word>(300, Word{1, 1}));
             t.writeSet("refb", 2, 2, std::vector<Word>(201, Word{1, 1}));
         },
         "The reference files hold 501 words; the DTW comparer takes at most 500 references. Choose fewer files."},
        // The count is of every file's words, also those after the first
        // that goes over.
        {"501 references in the first file", RefA,
         [](WordSetLoading& t) {
             // refa alone exceeds the limit, yet the message counts 501 + 2 = 503, so the loader
             // sums every reference file before it refuses.
             t.writeSet("refa", 2, 1, std::vector<Word>(501, Word{1, 1}));
             t.writeSet("refb", 2, 2, std::vector<Word>(2, Word{1, 1}));
         },
         "The reference files hold 503 words; the DTW comparer takes at most 500 references. Choose fewer files."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case; the files from the previous case are rewritten below.
        SetUp();
        writeAll(1);
        std::string err;
        ASSERT_TRUE(LoadWordData(*m_state, &err)) << err;
        // Values other than those a load sets, so that keeping them is visible.
        m_state->store.currentTestWord = 2;
        m_state->store.currentReference = 5;
        // Version 2 of every file, then the fault.
        writeAll(2);
        c.breakIt(*this);
        err.clear();
        EXPECT_FALSE(LoadWordData(*m_state, &err));
        EXPECT_TRUE(err.ends_with(c.message)) << err;
        const DtwWordStore& s = m_state->store;
        // The current word and reference are kept.
        EXPECT_EQ(s.currentTestWord, 2);
        EXPECT_EQ(s.currentReference, 5);
        // Sets before the failing one are the new ones; the failing set and
        // those after it change nothing.
        const int testVersion = c.where == Test ? 1 : 2;
        EXPECT_EQ(s.testWordCount, 3);
        expectTestWord(1, testVersion, {1, 3});
        expectTestWord(3, testVersion, {3, 5});
        // Here refa's 300 one-frame words were stored, so the checks of the 6- and 7-frame
        // references below do not apply.
        if (c.where == RefB && std::string(c.name) == "501 references") {
            EXPECT_EQ(s.referenceTotal, 300);  // set a of 300 words was stored
            continue;
        }
        // Only a failure in refb lets refa's new words in; its total is then 2.
        const int refVersion = c.where == RefB ? 2 : 1;
        expectReference(1, refVersion, 1, 1, {1, 6});
        expectReference(2, refVersion, 1, 2, {2, 7});
        EXPECT_EQ(s.referenceTotal, c.where == RefB ? 2 : 6);
        expectReference(6, 1, 2, 4, {6, 11});  // stored earlier, and left alone
    }
}

TEST_F(WordSetLoading, TooManyReferenceSets)
{
    // The set count is checked before any file is read, so the fresh store keeps no test words.
    writeAll(1);
    m_state->referenceSetCount = 6;
    std::string err;
    EXPECT_FALSE(LoadWordData(*m_state, &err));
    EXPECT_EQ(err, "6 reference word sets (at most 5)");
    EXPECT_EQ(m_state->store.testWordCount, 0);
}

TEST_F(WordSetLoading, RecordedWordInSpeakAndRecognize)
{
    writeAll(1);
    // Without test.lb the load would fail if mode 8 read the test set.
    fs::remove(folder() + "/test.lb");
    m_state->mode = 8;
    // The recorded word is read from x.lb and x.pr in the work folder.
    m_state->sourceName = "x";
    std::string err;
    // In mode 8 no test word set is read.
    ASSERT_TRUE(LoadWordData(*m_state, &err)) << err;
    EXPECT_EQ(m_state->store.testWordCount, 0);
    EXPECT_EQ(m_state->store.referenceTotal, 6);

    // No token yet.
    EXPECT_FALSE(LoadRecordedWord(*m_state, &err));
    EXPECT_EQ(m_state->store.testWordCount, 0);

    // The token as the analyser writes it: token spacing, and a feature file
    // that starts earlier and runs longer than the label file announces.
    std::vector<float> values;
    // 24 values make 12 frames of 2 features, while the label file below announces 9 frames.
    for (int k = 0; k < 2 * 12; ++k)
        values.push_back(float(k));
    ASSERT_TRUE(writeFeatureFile(folder() + "/x.pr", values, &err)) << err;
    ASSERT_TRUE(writeLabelFile(folder() + "/x.lb", std::vector<WordSetEntry>{{1, 0, 9, 0}}, LabelFileSpacing::Token, &err))
        << err;
    // Only the announced 9 frames are taken: the word's values are the file's first 18, so index
    // 17 holds 17.
    ASSERT_TRUE(LoadRecordedWord(*m_state, &err)) << err;
    const DtwWordStore& s = m_state->store;
    EXPECT_EQ(s.testWordCount, 1);
    // The entry's first field, 1, shows up as the word index, and 9 frames as its length.
    EXPECT_EQ(s.testWord(1), (WordRecord{1, 1, 0, 9}));
    EXPECT_EQ(s.testValues(1)[0], 0.0f);
    EXPECT_EQ(s.testValues(1)[17], 17.0f);

    // A broken token changes nothing.
    std::ofstream(folder() + "/x.lb", std::ios::binary) << " 1 \r\n 1  0  13  0 \r\n";
    EXPECT_FALSE(LoadRecordedWord(*m_state, &err));
    EXPECT_TRUE(err.ends_with("the label file announces 104")) << err;
    // The failed load left the earlier 9-frame word in place.
    EXPECT_EQ(s.testWord(1).frames, 9);
    std::ofstream(folder() + "/x.lb", std::ios::binary) << " 0 \r\n";
    EXPECT_FALSE(LoadRecordedWord(*m_state, &err));
    EXPECT_TRUE(err.ends_with("holds no word")) << err;
    EXPECT_EQ(s.testWordCount, 1);
}

TEST_F(WordSetLoading, VocabularyFile)
{
    // Stored with a lower-case extension; ReadVocabulary asks for digits.VOC and still finds it.
    const std::string voc = m_dir.path() + "/DATA/Digits/digits.voc";
    std::ofstream(voc, std::ios::binary) << " 3 \r\n0  one\r\n1  two\r\n2  three\r\n";
    // An entry the file does not list, to show that reading keeps it.
    m_state->vocabulary[5] = "five";
    std::string err;
    ASSERT_TRUE(ReadVocabulary(*m_state, &err)) << err;  // opened as digits.VOC
    EXPECT_EQ(m_state->vocabularyCount, 3);
    EXPECT_EQ(m_state->vocabulary[0], "one");
    EXPECT_EQ(m_state->vocabulary[2], "three");
    EXPECT_EQ(m_state->vocabulary[5], "five");  // not listed: kept

    struct Case {
        const char* text;
        const char* message;
    };
    // Indices run 0 to 50. The short file lists 3 words but has only 1 entry with a name.
    const Case bad[] = {
        {" 2 \r\n0  nil\r\n51  big\r\n", "vocabulary entry 2 has the index 51 (indices are 0 to 50)"},
        {" 2 \r\n0  nil\r\n-1  neg\r\n", "vocabulary entry 2 has the index -1 (indices are 0 to 50)"},
        {" 3 \r\n0  nil\r\n1\r\n", "it announces 3 words but holds only 1."},
        {"three\r\n", "its first item \"three\" is no word count."},
        {"", "it is empty."},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.text);
        std::ofstream(voc, std::ios::binary) << c.text;
        EXPECT_FALSE(ReadVocabulary(*m_state, &err));
        EXPECT_TRUE(err.ends_with(c.message)) << err;
        // Even the cases whose first entry "0 nil" parsed leave the vocabulary as it was, so a
        // failing read stores no entry.
        EXPECT_EQ(m_state->vocabulary[0], "one");
        EXPECT_EQ(m_state->vocabularyCount, 3);
    }
    // Once the file is removed, reading fails with a message that names the vocabulary file.
    fs::remove(voc);
    EXPECT_FALSE(ReadVocabulary(*m_state, &err));
    EXPECT_TRUE(err.starts_with("Cannot read the vocabulary file")) << err;
}

TEST_F(WordSetLoading, CurrentPairVectorsTracksAndMatch)
{
    writeAll(1);
    // Seven entries, 0 to 6, so each label of the references has a word.
    std::ofstream(m_dir.path() + "/DATA/Digits/DIGITS.VOC", std::ios::binary)
        << " 7 \r\n0  nil\r\n1  one\r\n2  two\r\n3  three\r\n4  four\r\n5  five\r\n6  six\r\n";
    std::string err;
    ASSERT_TRUE(ReadVocabulary(*m_state, &err)) << err;
    ASSERT_TRUE(LoadWordData(*m_state, &err)) << err;
    // With this value both tracks below hold feature 2 of each frame, indexed by frame.
    m_state->displayedPosition = 2;

    // Test word 2 has label 2 and 4 frames, so N becomes 4 and the text is "two".
    ASSERT_TRUE(LoadTestVector(*m_state, 2));
    const DtwWordStore& s = m_state->store;
    EXPECT_EQ(s.currentTestWord, 2);
    EXPECT_EQ(s.N, 4);
    EXPECT_EQ(m_state->testWordText, "two");
    EXPECT_EQ(s.testVector(3, 1), pattern(1, 0, 2, 3, 1));
    EXPECT_EQ(m_state->testTrack[3], pattern(1, 0, 2, 3, 2));

    // Reference 5 is word 3 of refb: label 5, 10 frames, set 2.
    ASSERT_TRUE(LoadRefVector(*m_state, 5));
    EXPECT_EQ(s.M, 10);
    EXPECT_EQ(m_state->referenceWordText, "five");
    EXPECT_EQ(m_state->currentReferenceSet, 2);
    EXPECT_EQ(s.refVector(10, 2), pattern(1, 2, 3, 10, 2));
    EXPECT_EQ(m_state->referenceTrack[10], pattern(1, 2, 3, 10, 2));

    // Out of range: nothing changes.
    EXPECT_FALSE(LoadTestVector(*m_state, 4));
    EXPECT_FALSE(LoadTestVector(*m_state, 0));
    EXPECT_FALSE(LoadRefVector(*m_state, 7));
    EXPECT_EQ(s.N, 4);
    EXPECT_EQ(s.M, 10);
    EXPECT_EQ(s.currentReference, 5);

    // Batch, then the best reference as the pair: the same score.
    const int label = MatchAllReferences(m_state->store, 2);
    ASSERT_GE(label, 0);
    ASSERT_TRUE(LoadRefVector(*m_state, m_state->store.best.reference));
    MatchCurrentPair(m_state->store);
    // Matching the best reference again as the current pair must give the batch's score.
    EXPECT_EQ(float(s.trace.pairDistance), s.best.score);
}

TEST(WordSetLayout, ValuePositionsWithEightFeatures)
{
    // With nFeat = 8 a word of 50 frames takes values 1..400; value 9 is
    // feature position 1 of frame 2.
    test::TempDir dir;
    DtwComparerState state;
    InitDtwDefaults(state);
    state.appPath = dir.path();
    state.vocabularyName = "v";
    state.workDirectoryName = "w";
    state.sourceName = "t";
    state.store.setNFeat(8);
    fs::create_directories(dir.path() + "/DATA/v/w");
    std::vector<float> values(400);
    for (int m = 1; m <= 400; ++m)
        values[std::size_t(m - 1)] = float(m);
    std::string err;
    // Written here with upper-case extensions; the loader reads them as well.
    ASSERT_TRUE(writeWordSet(dir.path() + "/DATA/v/w/t.LB", dir.path() + "/DATA/v/w/t.PR",
                             std::vector<WordSetEntry>{{0, 0, 50, 0}}, 8, values, LabelFileSpacing::WordSet, &err))
        << err;
    ASSERT_TRUE(LoadWordData(state, &err)) << err;
    ASSERT_TRUE(LoadTestVector(state, 1));
    // The value of frame f, feature k sits at (f - 1) * 8 + k: frame 2, feature 1 is 9, and frame
    // 50, feature 8 is 400.
    EXPECT_EQ(state.store.testVector(2, 1), 9.0f);
    EXPECT_EQ(state.store.testVector(50, 8), 400.0f);
}

TEST(DtwDefaults, StartUpValues)
{
    // The shared comparer state as it starts.
    const DtwComparerState& s = dtwComparer();
    EXPECT_EQ(s.store.method, 'N');
    EXPECT_EQ(s.store.bandRange, 10);
    EXPECT_EQ(s.plotStyle, 'F');
    EXPECT_EQ(s.rotation, 30);
    EXPECT_EQ(s.elevation, 75);
    // The extensions that error messages show, such as "refa.LB".
    EXPECT_EQ(s.labelExtension, ".LB");
    EXPECT_EQ(s.featureExtension, ".PR");
    // The same name that an empty source name falls back to.
    EXPECT_EQ(s.sourceName, "x");
    struct Row {
        int feature;
        const char* name;
        float top, height;
    };
    const Row rows[] = {{1, "cep1", 5, 10}, {8, "cep8", 5, 10}, {9, "dcep1", 1, 2}, {16, "dcep8", 1, 2},
                        {17, "dene", 1, 2}, {18, "ddene", 1, 2}, {19, "svf", 50, 60}, {20, "ene", 10, 8}};
    for (const Row& r : rows) {
        // The table is indexed from 0, feature numbers from 1.
        const DtwFeatureName& f = s.featureNames[std::size_t(r.feature - 1)];
        EXPECT_STREQ(f.name, r.name);
        EXPECT_EQ(f.top, r.top);
        EXPECT_EQ(f.height, r.height);
    }
}

TEST_F(WordSetLoading, NoReferenceSetsLeaveNoReferences)
{
    writeAll(1);
    std::string err;
    ASSERT_TRUE(LoadWordData(*m_state, &err)) << err;
    ASSERT_EQ(m_state->store.referenceTotal, 6);
    // A configuration without reference sets must not match against the
    // references of the earlier loading.
    m_state->referenceSetCount = 0;
    // A load with no reference sets still succeeds and reads the test words.
    ASSERT_TRUE(LoadWordData(*m_state, &err)) << err;
    EXPECT_EQ(m_state->store.testWordCount, 3);
    EXPECT_EQ(m_state->store.referenceTotal, 0);
    // With no references the batch match returns -1, and no reference can be made current.
    EXPECT_EQ(MatchAllReferences(m_state->store, 1), -1);
    EXPECT_FALSE(LoadRefVector(*m_state, 1));
}

TEST_F(WordSetLoading, EmptySourceNameReadsX)
{
    writeAll(1);
    // A one-word set named x: label 4, 5 frames, version 3.
    writeSet("x", 3, 0, {{4, 5}});
    m_state->sourceName.clear();
    // An empty source name stands for "x".
    EXPECT_EQ(sourceWordSetName(*m_state), "x");
    std::string err;
    ASSERT_TRUE(LoadWordData(*m_state, &err)) << err;
    EXPECT_EQ(m_state->store.testWordCount, 1);
    expectTestWord(1, 3, {4, 5});

    // x now has two words; the recorded word is the first of them, so the count stays 1.
    writeSet("x", 4, 0, {{2, 7}, {3, 8}});
    ASSERT_TRUE(LoadRecordedWord(*m_state, &err)) << err;
    EXPECT_EQ(m_state->store.testWordCount, 1);
    expectTestWord(1, 4, {2, 7});
}

TEST_F(WordSetLoading, NamesThatLeaveTheDataTreeAreRefused)
{
    // A complete word set one folder up, where a name with ".." would reach it.
    writeAll(1);
    // Kept and put back, so that only the files below work2 differ from the fixture's layout.
    const std::string work = m_state->workDirectoryName;
    m_state->workDirectoryName = "work2";
    fs::create_directories(m_dir.path() + "/DATA/Digits/work2");
    {
        std::vector<float> values(2 * 5, 7.0f);
        // A valid set of one word with label 9 and 5 frames, which a name with ".." could reach.
        ASSERT_TRUE(writeWordSet(m_dir.path() + "/DATA/Digits/work2/far.LB", m_dir.path() + "/DATA/Digits/work2/far.PR",
                                 std::vector<WordSetEntry>{{0, 9, 5, 0}}, kFeat, values, LabelFileSpacing::WordSet));
    }
    m_state->workDirectoryName = work;
    struct Case {
        const char* name;
        std::function<void(DtwComparerState&)> set;
        const char* message;  // the reason ends with this
    };
    // A name with "/" or "\" is refused, and so is ".." on its own, for every name that forms a
    // path.
    const Case cases[] = {
        {"test word set above the work folder", [](DtwComparerState& s) { s.sourceName = "../work2/far"; },
         "it holds a path separator (\"/\" or \"\\\")."},
        {"reference set above the work folder", [](DtwComparerState& s) { s.referenceNames[2] = "../work2/far"; },
         "it holds a path separator (\"/\" or \"\\\")."},
        {"reference set named ..", [](DtwComparerState& s) { s.referenceNames[1] = ".."; },
         "it names a folder of its own."},
        {"work folder with a separator", [](DtwComparerState& s) { s.workDirectoryName = "work1/../work2"; },
         "it holds a path separator (\"/\" or \"\\\")."},
        {"vocabulary named ..", [](DtwComparerState& s) { s.vocabularyName = ".."; }, "it names a folder of its own."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state; the word sets written by writeAll above are still on disk.
        SetUp();
        std::string err;
        // The untouched names load, so any failure below comes from the changed name.
        ASSERT_TRUE(LoadWordData(*m_state, &err)) << err;
        c.set(*m_state);
        // Reference set 2 fails after set 1 of two words was read.
        const bool refTwo = std::string(c.name).starts_with("reference set above");
        err.clear();
        EXPECT_FALSE(LoadWordData(*m_state, &err));
        EXPECT_TRUE(err.ends_with(c.message)) << err;
        EXPECT_EQ(m_state->store.testWordCount, 3);
        EXPECT_EQ(m_state->store.referenceTotal, refTwo ? 2 : 6);
        EXPECT_EQ(m_state->store.testWord(1).label, 1);
        // A bad source name is refused by LoadRecordedWord as well, and test word 1 keeps its 3
        // frames.
        if (std::string(c.name).starts_with("test")) {
            EXPECT_FALSE(LoadRecordedWord(*m_state, &err));
            EXPECT_TRUE(err.ends_with(c.message)) << err;
            EXPECT_EQ(m_state->store.testWord(1).frames, 3);
        }
    }
    // A vocabulary name that holds separators is refused in the same way.
    m_state->vocabularyName = "../DATA/Digits";
    std::string err;
    EXPECT_FALSE(ReadVocabulary(*m_state, &err));
    EXPECT_TRUE(err.ends_with("it holds a path separator (\"/\" or \"\\\").")) << err;
}

TEST(DtwDefaults, EveryFeatureNameAndThePathWithItsSlash)
{
    // The names in feature order, each with the range of its group.
    const auto& names = DtwFeatureNames();
    // Features 1 to 8 and 9 to 16 form two groups with a shared range; those from 17 on have their
    // own names and ranges.
    for (int k = 1; k <= kMaxFeatures; ++k) {
        SCOPED_TRACE(k);
        std::string name;
        float top = 0, height = 0;
        if (k <= 8) {
            name = "cep" + std::to_string(k), top = 5, height = 10;
        } else if (k <= 16) {
            name = "dcep" + std::to_string(k - 8), top = 1, height = 2;
        } else {
            const char* const last[] = {"dene", "ddene", "svf", "ene"};
            const float tops[] = {1, 1, 50, 10}, heights[] = {2, 2, 60, 8};
            name = last[k - 17], top = tops[k - 17], height = heights[k - 17];
        }
        EXPECT_EQ(std::string(names[std::size_t(k - 1)].name), name);
        EXPECT_EQ(names[std::size_t(k - 1)].top, top);
        EXPECT_EQ(names[std::size_t(k - 1)].height, height);
    }

    DtwComparerState state;
    // Set before InitDtwDefaults, which derives appPathSlash from it by adding the trailing slash.
    state.appPath = "/opt/talvor";
    InitDtwDefaults(state);
    EXPECT_EQ(state.appPathSlash, "/opt/talvor/");
    // The state's feature names match the shared table's.
    EXPECT_EQ(state.featureNames[18].name, names[18].name);
}
