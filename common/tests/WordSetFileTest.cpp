#include "common/WordSetFile.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "FolderFaults.h"
#include "common/FileNames.h"
#include "testing/TempDir.h"

using namespace talvor;

namespace {

std::string fileBytes(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(readFileWhole(path, &bytes)) << path;
    return bytes;
}

void putFile(const std::string& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(WordSetFile, LabelFilesByteExact)
{
    struct Case {
        const char* name;
        std::vector<WordSetEntry> words;
        LabelFileSpacing spacing;
        std::string text;
    };
    const Case cases[] = {
        {"two words of a word set", {{0, 3, 45, 0}, {1, 7, 38, 0}}, LabelFileSpacing::WordSet,
         " 2 \r\n 0   3   45   0 \r\n 1   7   38   45 \r\n"},
        {"token of 57 frames", {{1, 0, 57, 0}}, LabelFileSpacing::Token, " 1 \r\n 1  0  57  0 \r\n"},
        {"one-word set: two lines, offset 0", {{4, 2, 9, 0}}, LabelFileSpacing::WordSet, " 1 \r\n 4   2   9   0 \r\n"},
        {"offsets are running sums, whatever the entries say", {{5, 1, 10, 99}, {6, 1, 20, 7}, {7, 2, 3, -4}},
         LabelFileSpacing::WordSet, " 3 \r\n 5   1   10   0 \r\n 6   1   20   10 \r\n 7   2   3   30 \r\n"},
        {"negative numbers in print form", {{-1, -2, 3, 0}}, LabelFileSpacing::Token, " 1 \r\n-1 -2  3  0 \r\n"},
        {"empty set", {}, LabelFileSpacing::WordSet, " 0 \r\n"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labelFileText(c.words, c.spacing), c.text);
        const std::string path = dir.path() + "/w.LB";
        std::string err;
        ASSERT_TRUE(writeLabelFile(path, c.words, c.spacing, &err)) << err;
        EXPECT_EQ(fileBytes(path), c.text);

        // Round trip: the words come back with their running offsets.
        LabelFileContents back;
        ASSERT_TRUE(readLabelFile(path, &back, &err)) << err;
        EXPECT_EQ(back.count, std::int32_t(c.words.size()));
        ASSERT_EQ(back.words.size(), c.words.size());
        std::int32_t offset = 0;
        for (std::size_t k = 0; k < c.words.size(); ++k) {
            WordSetEntry expected = c.words[k];
            expected.offset = offset;
            offset += expected.frames;
            EXPECT_EQ(back.words[k], expected) << "word " << k + 1;
        }
    }
}

TEST(WordSetFile, ReadsHandEditedLabelFiles)
{
    const std::vector<WordSetEntry> expected = {{0, 3, 45, 0}, {1, 7, 38, 45}};
    const char* texts[] = {
        " 2 \r\n 0   3   45   0 \r\n 1   7   38   45 \r\n",  // as the wizard writes it
        " 2 \r\n 0  3  45  0 \r\n 1  7  38  45 \r\n",        // token spacing
        "2\n0 3 45 0\n1 7 38 45\n",                          // LF line ends, no padding
        "2\n\n\t0,3,45,0\n1 7\n38 45",                       // commas, TABs, split lines, no final line end
        " 2 \r\n 0   3   45   0 \r\n 1   7   38   45 \r\n 9 9 9 9 trailing words are not read\r\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        LabelFileContents got;
        std::string err;
        ASSERT_TRUE(parseLabelFile(text, &got, &err)) << err;
        EXPECT_EQ(got.count, 2);
        EXPECT_EQ(got.words, expected);
    }
}

TEST(WordSetFile, RefusesBrokenLabelFiles)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "the label file holds no word count"},
        {" \r\n ", "the label file holds no word count"},
        {"two\r\n", "the word count \"two\" is not a number of words"},
        {"-1\r\n", "the word count \"-1\" is not a number of words"},
        {" 2 \r\n 0   3   45   0 \r\n 1   7   38 \r\n", "the label file ends in word 2 of 2"},
        {" 1 \r\n 0   3   4.5   0 \r\n", "word 1: the frame count \"4.5\" is not a whole number"},
        {" 1 \r\n 0   x   45   0 \r\n", "word 1: the label \"x\" is not a whole number"},
        {" 1 \r\n 0   3   -45   0 \r\n", "word 1: negative frame count -45"},
        {" 1 \r\n 0   3   99999999999   0 \r\n", "word 1: the frame count \"99999999999\" is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LabelFileContents got;
        got.count = 77;
        std::string err;
        EXPECT_FALSE(parseLabelFile(c.text, &got, &err));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(got.count, 77);  // untouched
    }
}

TEST(WordSetFile, FirstWordAloneIgnoresTheRest)
{
    // The recorded token is read by its first word; a broken later word does not matter.
    const std::string text = " 3 \r\n 1  0  57  0 \r\n junk";
    LabelFileContents got;
    std::string err;
    ASSERT_TRUE(parseLabelFile(text, &got, &err, 1)) << err;
    EXPECT_EQ(got.count, 3);
    ASSERT_EQ(got.words.size(), 1u);
    EXPECT_EQ(got.words[0], (WordSetEntry{1, 0, 57, 0}));
    EXPECT_FALSE(parseLabelFile(text, &got, &err));
    // Asking for more words than announced reads the announced ones.
    ASSERT_TRUE(parseLabelFile(" 1 \r\n 1  0  57  0 \r\n", &got, &err, 5)) << err;
    EXPECT_EQ(got.words.size(), 1u);
}

TEST(WordSetFile, FeatureFileBytesAreLittleEndianFloats)
{
    const std::vector<float> values = {1.0f, -2.5f, 1e35f};
    const std::string bytes = featureFileBytes(values);
    const unsigned char expected[] = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0, 0x0C, 0x13, 0x9A, 0x79};
    ASSERT_EQ(bytes.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof expected), 0);
    EXPECT_EQ(parseFeatureFile(bytes), values);
    // A trailing partial value belongs to no frame.
    EXPECT_EQ(parseFeatureFile(bytes + "\x01\x02"), values);
}

TEST(WordSetFile, SelectedFeaturesOfWholeFrames)
{
    // Three frames of 20 features, value = frame x 100 + feature, and half a frame more.
    std::vector<float> frames;
    for (int f = 0; f < 3; ++f)
        for (int j = 0; j < 20; ++j)
            frames.push_back(float(f * 100 + j));
    frames.insert(frames.end(), 10, -1.0f);
    FeatureSelection c1c2ene{};
    c1c2ene[0] = c1c2ene[1] = c1c2ene[19] = true;
    const auto values = selectedFeatureValues(frames, c1c2ene);
    EXPECT_EQ(values, (std::vector<float>{0, 1, 19, 100, 101, 119, 200, 201, 219}));
    EXPECT_EQ(featureFileBytes(values).size(), 3u * 12u);  // 12 bytes per frame
    EXPECT_TRUE(selectedFeatureValues(frames, FeatureSelection{}).empty());
    FeatureSelection all;
    all.fill(true);
    EXPECT_EQ(selectedFeatureValues(frames, all), std::vector<float>(frames.begin(), frames.begin() + 60));
}

TEST(WordSetFile, WordSetRoundTripWithCaseDifferingNames)
{
    test::TempDir dir;
    // Three selected features (say c1, c2 and ene): 12 bytes per frame.
    const std::vector<WordSetEntry> words = {{0, 3, 2, 0}, {1, 7, 3, 0}};
    std::vector<float> values;
    for (int frame = 0; frame < 5; ++frame)
        for (int f = 0; f < 3; ++f)
            values.push_back(float(frame * 100 + f));
    std::string err;
    ASSERT_TRUE(writeWordSet(dir.path() + "/ref1.lb", dir.path() + "/ref1.pr", words, 3, values,
                             LabelFileSpacing::WordSet, &err))
        << err;
    EXPECT_EQ(std::filesystem::file_size(dir.path() + "/ref1.pr"), 5u * 12u);
    EXPECT_EQ(fileBytes(dir.path() + "/ref1.lb"), " 2 \r\n 0   3   2   0 \r\n 1   7   3   2 \r\n");

    WordSet set;
    ASSERT_TRUE(readWordSet(dir.path() + "/REF1.LB", dir.path() + "/Ref1.PR", 3, &set, &err)) << err;
    EXPECT_EQ(set.count, 2);
    ASSERT_EQ(set.words.size(), 2u);
    EXPECT_EQ(set.words[1], (WordSetEntry{1, 7, 3, 2}));
    EXPECT_EQ(set.values, values);
    EXPECT_EQ(set.firstValue, (std::vector<std::int64_t>{0, 6}));

    // Rewriting through another spelling replaces the file under its own name.
    ASSERT_TRUE(writeWordSet(dir.path() + "/REF1.LB", dir.path() + "/REF1.PR", {words.data(), 1}, 3,
                             {values.data(), 6}, LabelFileSpacing::WordSet, &err))
        << err;
    EXPECT_EQ(fileBytes(dir.path() + "/ref1.lb"), " 1 \r\n 0   3   2   0 \r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/REF1.LB"));
}

TEST(WordSetFile, FeatureFileLengthAgainstTheLabelFile)
{
    test::TempDir dir;
    const std::string lb = dir.path() + "/x.lb", pr = dir.path() + "/x.pr";
    putFile(lb, " 2 \r\n 0   3   2   0 \r\n 1   7   3   2 \r\n");
    std::vector<float> values(2 * 5);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = float(k);
    std::string err;

    // Exactly as announced: read.
    putFile(pr, featureFileBytes(values));
    WordSet set;
    ASSERT_TRUE(readWordSet(lb, pr, 2, &set, &err)) << err;
    EXPECT_EQ(set.values, values);

    // Longer than announced: a feature file of another save (or another
    // feature selection) is refused when every word is read; a reader of the
    // first word alone (the recorded token) takes its values from the start.
    std::vector<float> longer = values;
    longer.push_back(42.0f);
    putFile(pr, featureFileBytes(longer));
    set.count = 77;
    EXPECT_FALSE(readWordSet(lb, pr, 2, &set, &err));
    EXPECT_EQ(err, pr + " does not belong to " + lb + ": it holds 44 bytes, the label file's words take 40; "
                   "make the word set again (the wizard makes its working copies when a mode starts)");
    EXPECT_EQ(set.count, 77);
    EXPECT_FALSE(readWordSet(lb, pr, 1, &set, &err));  // another feature count
    ASSERT_TRUE(readWordSet(lb, pr, 2, &set, &err, 1)) << err;
    EXPECT_EQ(set.values, std::vector<float>(values.begin(), values.begin() + 4));

    // One value short: refused, with the byte counts.
    putFile(pr, featureFileBytes({values.data(), values.size() - 1}));
    set.count = 77;
    EXPECT_FALSE(readWordSet(lb, pr, 2, &set, &err));
    EXPECT_EQ(err, pr + " ends in word 2: 36 bytes, the label file announces 40");
    EXPECT_EQ(set.count, 77);

    // Missing files.
    EXPECT_FALSE(readWordSet(dir.path() + "/none.LB", pr, 2, &set, &err));
    EXPECT_EQ(err, "cannot read " + dir.path() + "/none.LB");
    EXPECT_FALSE(readWordSet(lb, dir.path() + "/none.PR", 2, &set, &err));
    EXPECT_EQ(err, "cannot read " + dir.path() + "/none.PR");
}

TEST(WordSetFile, WriterRefusesValuesThatDoNotMakeTheFrames)
{
    test::TempDir dir;
    const std::vector<WordSetEntry> words = {{0, 3, 2, 0}};
    const std::vector<float> values(7);
    std::string err;
    EXPECT_FALSE(writeWordSet(dir.path() + "/a.LB", dir.path() + "/a.PR", words, 4, values,
                              LabelFileSpacing::WordSet, &err));
    EXPECT_EQ(err, "7 feature values do not make 2 frames of 4 features");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(WordSetFile, AMixedPairFromTwoSavesIsRefused)
{
    // A crash between the writes of a pair: the new feature file beside the
    // old label file.
    test::TempDir dir;
    const std::string lb = dir.path() + "/ref.LB", pr = dir.path() + "/ref.PR";
    const std::vector<WordSetEntry> oldWords = {{0, 3, 2, 0}, {1, 7, 3, 0}};
    std::vector<float> oldValues(2 * 5, 1.0f);
    std::string err;
    ASSERT_TRUE(writeWordSet(lb, pr, oldWords, 2, oldValues, LabelFileSpacing::WordSet, &err)) << err;
    std::vector<float> newValues(2 * 9, 2.0f);  // the next save: 9 frames
    ASSERT_TRUE(writeFeatureFile(pr, newValues, &err)) << err;
    WordSet set;
    EXPECT_FALSE(readWordSet(lb, pr, 2, &set, &err));
    EXPECT_NE(err.find("does not belong to"), std::string::npos) << err;
}

namespace {

// The 17 bytes a recorded token's feature file ends in: the magic, the stamp,
// the number of values before them and the trailer's length.
std::string tokenTrailer(std::uint64_t stamp, std::uint32_t before, std::uint8_t length = 17,
                         std::string_view magic = "TKST")
{
    std::string t(magic);
    for (int k = 0; k < 8; ++k)
        t += char((stamp >> (8 * k)) & 0xFF);
    for (int k = 0; k < 4; ++k)
        t += char((before >> (8 * k)) & 0xFF);
    t += char(length);
    return t;
}

}  // namespace

// A plain word set whose last bytes happen to spell a token trailer is a word
// set like any other: what writeWordSet writes reads back.  A token's trailer
// is told by all of it, not by its magic alone: the count of the values
// before it (a file of whole values never has a whole number of them before
// 17 bytes) and its length byte.  So a recorded token whose trailer is wrong
// in any of them is not a token of its stamp and is refused.
TEST(WordSetFile, ValuesThatSpellATokenTrailerReadBack)
{
    test::TempDir dir;
    const std::string lb = dir.path() + "/look.LB", pr = dir.path() + "/look.PR";
    struct Row {
        const char* name;
        std::int32_t featuresPerFrame;
        std::int32_t frames;
        std::uint32_t before;  // the count the look-alike spells
        std::uint8_t length;   // its length byte
    };
    const Row rows[] = {
        {"the whole file but 3 bytes (5 values of 1 feature), count 0", 1, 5, 0, 17},
        {"after 23 bytes (5 frames of 2 features), count rounded up to 6", 2, 5, 6, 17},
        {"after 223 bytes (20 frames of 3 features), count 55", 3, 20, 55, 17},
        {"length byte 16", 2, 5, 5, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t count = std::size_t(row.featuresPerFrame * row.frames);
        std::string bytes = featureFileBytes(std::vector<float>(count, 0.5f));
        bytes.replace(bytes.size() - 17, 17, tokenTrailer(0x0102030405060708u, row.before, row.length));
        const std::vector<float> values = parseFeatureFile(bytes);
        ASSERT_EQ(values.size(), count);
        const std::vector<WordSetEntry> words = {{0, 3, row.frames, 0}};
        std::string err;
        ASSERT_TRUE(writeWordSet(lb, pr, words, row.featuresPerFrame, values, LabelFileSpacing::WordSet, &err)) << err;
        EXPECT_EQ(fileBytes(pr), bytes);
        WordSet set;
        for (std::int32_t wanted : {-1, 1}) {
            ASSERT_TRUE(readWordSet(lb, pr, row.featuresPerFrame, &set, &err, wanted)) << err;
            EXPECT_EQ(featureFileBytes(set.values), bytes);
        }
    }

    // A token of 3 frames of 2 features, then its trailer changed.
    const std::string xlb = dir.path() + "/x.lb", xpr = dir.path() + "/x.pr";
    std::string err;
    ASSERT_TRUE(writeTokenWordSet(xlb, xpr, WordSetEntry{1, 0, 3, 0}, 2, std::vector<float>(6, 1.5f), &err)) << err;
    const std::string token = fileBytes(xpr);
    LabelFileContents label;
    ASSERT_TRUE(readLabelFile(xlb, &label, &err)) << err;
    ASSERT_TRUE(label.stamped);
    ASSERT_EQ(token.substr(24), tokenTrailer(label.stamp, 6));
    struct Token {
        const char* name;
        std::string trailer;
        bool reads;
    };
    const Token tokens[] = {
        {"as written", tokenTrailer(label.stamp, 6), true},
        {"a count one too many", tokenTrailer(label.stamp, 7), false},
        {"a count one too few", tokenTrailer(label.stamp, 5), false},
        {"length byte 16", tokenTrailer(label.stamp, 6, 16), false},
        {"length byte 0x91", tokenTrailer(label.stamp, 6, 0x91), false},
        {"another magic", tokenTrailer(label.stamp, 6, 17, "TKSU"), false},
    };
    for (const Token& t : tokens) {
        SCOPED_TRACE(t.name);
        putFile(xpr, token.substr(0, 24) + t.trailer);
        for (std::int32_t wanted : {1, -1}) {
            WordSet set;
            err.clear();
            EXPECT_EQ(readWordSet(xlb, xpr, 2, &set, &err, wanted), t.reads) << err;
            if (t.reads)
                EXPECT_EQ(set.values, std::vector<float>(6, 1.5f));
            else
                EXPECT_NE(err.find("two different recordings"), std::string::npos) << err;
        }
    }
}

TEST(WordSetFile, WriterAndReaderAgreeOnTheOffsetRange)
{
    // With no feature selected the feature file is empty whatever the frame
    // counts, so offsets can pass the 32-bit range the reader takes.
    test::TempDir dir;
    const std::string lb = dir.path() + "/big.LB", pr = dir.path() + "/big.PR";
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    std::string err;

    // The last offset exactly at the limit: written and read back.
    const std::vector<WordSetEntry> fits = {{0, 1, max - 5, 0}, {1, 2, 5, 0}, {2, 3, max, 0}};
    ASSERT_TRUE(labelFileFits(fits, &err)) << err;
    std::vector<WordSetEntry> tooFar = fits;
    tooFar.push_back({3, 4, 1, 0});  // would start at 2 * max
    ASSERT_TRUE(writeWordSet(lb, pr, {fits.data(), 2}, 0, {}, LabelFileSpacing::WordSet, &err)) << err;
    WordSet set;
    ASSERT_TRUE(readWordSet(lb, pr, 0, &set, &err)) << err;
    ASSERT_EQ(set.words.size(), 2u);
    EXPECT_EQ(set.words[1].offset, max - 5);
    ASSERT_TRUE(writeWordSet(lb, pr, fits, 0, {}, LabelFileSpacing::WordSet, &err)) << err;
    ASSERT_TRUE(readWordSet(lb, pr, 0, &set, &err)) << err;
    EXPECT_EQ(set.words[2].offset, max);

    // One frame further is refused by the writer, which writes nothing.
    const std::string before = fileBytes(lb);
    for (const auto& words : {tooFar, std::vector<WordSetEntry>{{0, 1, max, 0}, {1, 2, 1, 0}, {2, 3, 1, 0}}}) {
        EXPECT_FALSE(labelFileFits(words, &err));
        EXPECT_FALSE(writeWordSet(lb, pr, words, 0, {}, LabelFileSpacing::WordSet, &err));
        EXPECT_NE(err.find("beyond the 2147483647"), std::string::npos) << err;
        EXPECT_FALSE(writeLabelFile(lb, words, LabelFileSpacing::Token, &err));
        EXPECT_EQ(fileBytes(lb), before);
    }
}

namespace {

// A token of `frames` frames of 2 features, every value `value`.
bool writeToken(const std::string& dir, std::int32_t frames, float value, std::string* err)
{
    const std::vector<float> values(std::size_t(frames) * 2, value);
    return writeTokenWordSet(dir + "/x.lb", dir + "/x.pr", WordSetEntry{1, 0, frames, 0}, 2, values, err);
}

}  // namespace

// The recorded token's two files carry one stamp: every reader of word sets
// still reads the token, and a pair of two different tokens is refused.
TEST(TokenWordSet, StampedPairReadsAndAMixedPairIsRefused)
{
    talvor::test::TempDir dir;
    const std::string lb = dir.path() + "/x.lb", pr = dir.path() + "/x.pr";
    std::string err;
    ASSERT_TRUE(writeToken(dir.path(), 30, 1.5f, &err)) << err;
    for (std::int32_t wanted : {1, -1}) {
        WordSet set;
        ASSERT_TRUE(readWordSet(lb, pr, 2, &set, &err, wanted)) << err;
        ASSERT_EQ(set.words.size(), 1u);
        EXPECT_EQ(set.words[0].frames, 30);
        EXPECT_EQ(set.values, std::vector<float>(60, 1.5f));
    }
    // The label file's first word and the feature file's first values read
    // as ever, by readers that know nothing of the stamp.
    LabelFileContents label;
    ASSERT_TRUE(readLabelFile(lb, &label, &err, 1)) << err;
    EXPECT_EQ(label.words.at(0), (WordSetEntry{1, 0, 30, 0}));
    EXPECT_TRUE(label.stamped);
    std::vector<float> raw;
    ASSERT_TRUE(readFeatureFile(pr, &raw, &err));
    EXPECT_EQ(std::vector<float>(raw.begin(), raw.begin() + 60), std::vector<float>(60, 1.5f));

    const std::string oldLb = fileBytes(lb), oldPr = fileBytes(pr);
    ASSERT_TRUE(writeToken(dir.path(), 30, 2.5f, &err)) << err;  // same length, another word
    const std::string newLb = fileBytes(lb), newPr = fileBytes(pr);
    EXPECT_NE(oldLb, newLb);
    std::string plainPr;
    ASSERT_TRUE(writeFeatureFile(dir.path() + "/plain.pr", std::vector<float>(60, 1.0f), &err));
    plainPr = fileBytes(dir.path() + "/plain.pr");
    const std::string plainLb = " 1 \r\n 1  0  30  0 \r\n";
    struct Row {
        const char* name;
        const std::string& lb;
        const std::string& pr;
    };
    const Row rows[] = {
        {"new x.pr, old x.lb (a kill between the writes)", oldLb, newPr},
        {"old x.pr, new x.lb", newLb, oldPr},
        {"stamped x.lb, x.pr without a stamp", newLb, plainPr},
        {"x.lb without a stamp, stamped x.pr", plainLb, newPr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        putFile(lb, r.lb);
        putFile(pr, r.pr);
        WordSet set;
        err.clear();
        EXPECT_FALSE(readWordSet(lb, pr, 2, &set, &err, 1));
        EXPECT_NE(err.find("two different recordings"), std::string::npos) << err;
    }
    // A pair without stamps (a word set of the wizard's) reads as before.
    putFile(lb, plainLb);
    putFile(pr, plainPr);
    WordSet set;
    EXPECT_TRUE(readWordSet(lb, pr, 2, &set, &err, 1)) << err;
}

// A kill at any moment of the token's writes leaves a pair that either reads
// as one whole word or is refused: never one word's values at another's length.
TEST(TokenWordSet, AKillDuringTheWritesNeverGivesAMixedWord)
{
    talvor::test::TempDir dir;
    std::string err;
    ASSERT_TRUE(writeToken(dir.path(), 30, 1.0f, &err)) << err;
    std::mt19937 rng(5);
    int refused = 0;
    for (int trial = 0; trial < 150; ++trial) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int k = 0;; ++k)
                writeToken(dir.path(), k % 2 ? 45 : 30, k % 2 ? 2.0f : 1.0f, nullptr);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        WordSet set;
        err.clear();
        if (!readWordSet(dir.path() + "/x.lb", dir.path() + "/x.pr", 2, &set, &err, 1)) {
            EXPECT_NE(err.find("two different recordings"), std::string::npos) << err;
            ++refused;
            continue;
        }
        const std::int32_t frames = set.words.at(0).frames;
        ASSERT_TRUE(frames == 30 || frames == 45);
        EXPECT_EQ(set.values, std::vector<float>(std::size_t(frames) * 2, frames == 45 ? 2.0f : 1.0f))
            << "trial " << trial;
    }
    RecordProperty("refused", refused);
}

namespace {

// Two saves of one word set whose feature files are of one length, so that
// only the save itself can keep a pair of the two apart.
struct PairSave {
    std::vector<WordSetEntry> words;
    std::vector<float> values;
};

const PairSave& oldSave()
{
    static const PairSave save{{{0, 3, 2, 0}, {1, 7, 3, 0}}, std::vector<float>(10, 1.0f)};
    return save;
}

const PairSave& newSave()
{
    static const PairSave save{{{0, 5, 3, 0}, {1, 6, 2, 0}}, std::vector<float>(10, 2.0f)};
    return save;
}

bool isSave(const WordSet& set, const PairSave& save)
{
    if (set.words.size() != save.words.size() || set.values != save.values)
        return false;
    for (std::size_t k = 0; k < set.words.size(); ++k)
        if (set.words[k].number != save.words[k].number || set.words[k].label != save.words[k].label ||
            set.words[k].frames != save.words[k].frames)
            return false;
    return true;
}

// The names in a folder but the temporaries of whole-file writes, sorted.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : test::folderContents(folder))
        names.push_back(name);
    return names;
}

class WordSetPair : public ::testing::Test {
protected:
    bool save(const PairSave& s, std::string* err = nullptr)
    {
        return writeWordSet(lb, pr, s.words, 2, s.values, LabelFileSpacing::WordSet, err);
    }
    // The old pair, then a save of the new one killed before its label file's rename.
    void killSaveBeforeLabelFile()
    {
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::remove_all(e.path());
        std::string err;
        ASSERT_TRUE(save(oldSave(), &err)) << err;
        ASSERT_TRUE(test::killedIn(test::killBeforeRenameOf(".us1.LB.new"), [&] { save(newSave()); }));
    }
    std::map<std::string, std::string> contents() const { return test::folderContents(dir.path()); }

    test::TempDir dir;
    const std::string lb = dir.path() + "/us1.LB", pr = dir.path() + "/us1.PR";
};

}  // namespace

// A kill at every step of a save: the next reader gets the old pair or the new
// one, whole, and nothing hidden stays behind.
TEST_F(WordSetPair, AKillAtAnyStepOfASaveLeavesTheOldPairOrTheNewOne)
{
    int oldPairs = 0, newPairs = 0;
    for (long step = 0; step < 100; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        std::string err;
        ASSERT_TRUE(save(oldSave(), &err)) << err;
        const bool killed = test::killedIn(test::killAt(step), [&] { save(newSave()); });
        WordSet set;
        ASSERT_TRUE(readWordSet(lb, pr, 2, &set, &err)) << err;
        EXPECT_TRUE(isSave(set, oldSave()) || isSave(set, newSave())) << "a pair of two saves";
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"us1.LB", "us1.PR"}));
        if (!killed) {
            EXPECT_TRUE(isSave(set, newSave()));
            break;
        }
        oldPairs += isSave(set, oldSave());
        newPairs += isSave(set, newSave());
    }
    EXPECT_GT(oldPairs, 0);
    EXPECT_GT(newPairs, 0);
}

// A save whose journal cannot be read is left as it is, and the pair is
// refused with its names and what to do.
TEST_F(WordSetPair, ASaveWithADamagedJournalIsRefusedAndLeftAsItIs)
{
    const std::string journal = dir.path() + "/.us1.LB.unfinished";
    const std::vector<std::pair<const char*, std::string>> damages = {
        {"emptied", ""},
        {"random bytes", std::string("\x93\x11zz\0\xff\n\n", 8)},
    };
    for (const auto& [name, bytes] : damages) {
        SCOPED_TRACE(name);
        killSaveBeforeLabelFile();
        ASSERT_TRUE(std::filesystem::exists(journal));
        putFile(journal, bytes);
        const std::map<std::string, std::string> damaged = contents();
        WordSet set;
        std::string err;
        EXPECT_FALSE(readWordSet(lb, pr, 2, &set, &err));
        EXPECT_NE(err.find("The word set us1.LB / us1.PR in " + dir.path() + " is damaged"), std::string::npos) << err;
        EXPECT_NE(err.find("make the set again"), std::string::npos) << err;
        EXPECT_EQ(contents(), damaged);
        EXPECT_FALSE(save(newSave(), &err));
        EXPECT_EQ(contents(), damaged);
    }
}

// After a kill, a reader that may not write into the folder changes nothing
// and refuses the pair, naming the folder's owner as the one to complete it.
TEST_F(WordSetPair, AReaderThatMayNotWriteRefusesAnUnfinishedSave)
{
    killSaveBeforeLabelFile();
    const std::map<std::string, std::string> cutOff = contents();
    std::string why;
    const std::optional<std::string> refusal = test::readWithoutWriteAccess(
        dir.path(), [&] {
            WordSet set;
            std::string err;
            return readWordSet(lb, pr, 2, &set, &err) ? std::string("read") : err;
        },
        &why);
    if (!refusal)
        GTEST_SKIP() << "no reader without write access: " << why;
    EXPECT_NE(refusal->find("The word set us1.LB / us1.PR in " + dir.path() + " was cut off"), std::string::npos)
        << *refusal;
    EXPECT_NE(refusal->find("as the owner of " + dir.path()), std::string::npos) << *refusal;
    EXPECT_EQ(contents(), cutOff);
    WordSet set;
    std::string err;
    ASSERT_TRUE(readWordSet(lb, pr, 2, &set, &err)) << err;
    EXPECT_TRUE(isSave(set, newSave()));
}
