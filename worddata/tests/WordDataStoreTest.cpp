/*
 * Tests for WordDataStore, which keeps a word table (header row plus one row per word) beside a
 * feature array of 20 floats per frame and a sample array of 80 int16 samples per frame, and moves
 * all three between a .lab, .par and .rec file. The tests cover the defaults, NewVoc, and the
 * CopyVector and CopySample helpers. They then check Open_Data on complete, partial, oversized and
 * mixed file sets. For Save_Data and SaveVocabulary they check the exact bytes written, that a
 * failed save leaves the old set on disk, and that no dot-named staging file stays behind. Fixture
 * helpers (row, writeRecording, snapshot, patternFeatures) build recordings and compare whole
 * store states.
 */
#include "worddata/WordDataStore.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "StoreFixture.h"
#include "common/FileNames.h"
#include "common/NameCheck.h"
#include "testing/TempDir.h"

using namespace talvor;
using namespace talvor::worddata;
using namespace talvor::worddata::fixture;
namespace fs = std::filesystem;

namespace {

// Whole contents of a file as one string, used for byte-exact comparisons of what a save wrote or
// left alone.
std::string fileBytes(const std::string& path)
{
    std::string b;
    readFileWhole(path, &b);
    return b;
}

// Creates a file of `size` bytes without writing them, so the size limits can be tested with
// multi-megabyte files at no cost.
void makeSparse(const std::string& path, off_t size)
{
    writeFileWhole(path, "");
    // truncate grows the empty file, and the added bytes read as zeros; an ASSERT in a void helper
    // only returns from the helper.
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

// Each row(k, length, start, name) covers length plus two margins of 10 frames: 30+20=50 frames
// from frame 0, 41+20=61 from 50, 5+20=25 from 111, so the words lie end to end.
const std::vector<WordRow> kThreeWords = {
    row(1, " 30", " 0", "one"),
    row(2, " 41", " 50", "two"),
    row(3, " 5", " 111", "three"),
};  // 50 + 61 + 25 = 136 frames

}  // namespace

TEST(WordDataStore, StartsAsANewTableOfOneWord)
{
    WordDataStore s;
    EXPECT_EQ(s.featuresPerFrame(), 20);
    EXPECT_EQ(s.frameShift(), 80);
    EXPECT_EQ(s.marginFrames(), 10);
    ASSERT_EQ(s.Rows(), 2);
    for (int c = 0; c < kWordTableColumns; ++c)
        EXPECT_EQ(s.cell(0, c), kWordTableHeaders[c]);
    // A new store holds one word row named "(none)" with zero length and start.
    EXPECT_EQ(snapshot(s).rows[1], (WordRow{" 1", " 0", " 0", " 0", "(none)"}));
    EXPECT_EQ(s.lblName(), "(untitled)");
    EXPECT_EQ(s.lblWords(), " 1");
    EXPECT_EQ(s.lblFilePar(), "none");
    EXPECT_EQ(s.lblFileRec(), "none");
    EXPECT_EQ(s.dialogFileName(), "*.lab");
    EXPECT_EQ(s.savedFlag(), 0);
    EXPECT_EQ(s.featureCount(), 0);
    EXPECT_EQ(s.sampleCount(), 0);
    EXPECT_EQ(s.currentRow(), 1);
}

TEST(WordDataStore, NewVocReplacesTheTable)
{
    talvor::test::TempDir dir;
    std::vector<WordRow> ten;
    for (int k = 1; k <= 10; ++k)
        ten.push_back(row(k, " 1", " 0", "w"));
    writeRecording(dir.path(), "ten", ten, 300, 300);
    WordDataStore s;
    // Open_Data takes the full path and, separately, the title shown for it.
    ASSERT_EQ(s.Open_Data(dir.path() + "/ten.lab", "ten.lab"), 0);
    ASSERT_EQ(s.Rows(), 11);
    ASSERT_EQ(s.savedFlag(), 1);

    // NewVoc replaces rows and data alike: loaded features and samples are dropped and the store
    // counts as unsaved.
    ASSERT_EQ(s.NewVoc(3), 0);
    const auto snap = snapshot(s);
    ASSERT_EQ(snap.rows.size(), 4u);
    EXPECT_EQ(snap.rows[1], (WordRow{" 1", " 0", " 0", " 0", "(none)"}));
    EXPECT_EQ(snap.rows[2], (WordRow{" 2", " 1", " 0", " 0", "(none)"}));
    EXPECT_EQ(snap.rows[3], (WordRow{" 3", " 2", " 0", " 0", "(none)"}));
    EXPECT_EQ(s.featureCount(), 0);
    EXPECT_EQ(s.sampleCount(), 0);
    EXPECT_EQ(s.savedFlag(), 0);
    EXPECT_EQ(s.lblWords(), " 3");

    // A table of no words, then one word again: no row is lost on the way.
    ASSERT_EQ(s.NewVoc(0), 0);
    // With no words only the header row remains.
    EXPECT_EQ(s.Rows(), 1);
    ASSERT_EQ(s.NewVoc(2), 0);
    EXPECT_EQ(s.Rows(), 3);
    const auto before = snapshot(s);
    // A negative word count is refused and the table is left exactly as it was.
    EXPECT_EQ(s.NewVoc(-1), -1);
    EXPECT_EQ(snapshot(s), before);
}

TEST(WordDataStore, CopyRoutinesKeepTheirOrder)
{
    std::vector<float> a{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Falling order: 6 -> 7, then 5 -> 6, then 4 -> 5, so nothing is overwritten too early.
    ASSERT_EQ(WordDataStore::CopyVector(a, 5, -3, a, 4), 0);
    EXPECT_EQ(a, (std::vector<float>{0, 1, 2, 3, 4, 4, 5, 6, 8, 9}));
    // Rising order moves data down inside one array.
    std::vector<float> b{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A positive n copies lowest index first: b[2..4] takes b[5..7], the values 5, 6, 7.
    ASSERT_EQ(WordDataStore::CopyVector(b, 2, 3, b, 5), 0);
    EXPECT_EQ(b, (std::vector<float>{0, 1, 5, 6, 7, 5, 6, 7, 8, 9}));
    // A count of zero returns 0 even though the source start 99 lies outside the array.
    EXPECT_EQ(WordDataStore::CopyVector(b, 0, 0, b, 99), 0);  // nothing to copy

    // Bit for bit: a NaN payload and -0 survive.
    std::vector<std::uint32_t> bits{0x7fc01234u, 0x80000000u};
    std::vector<float> src(2), dst(2);
    std::memcpy(src.data(), bits.data(), 8);
    ASSERT_EQ(WordDataStore::CopyVector(dst, 0, 2, src, 0), 0);
    EXPECT_EQ(std::memcmp(dst.data(), bits.data(), 8), 0);

    std::vector<std::int16_t> c{1, 2, 3, 4};
    // Same rule for int16 samples: c[1..3] takes the old c[0..2] from the top down, giving 1, 1,
    // 2, 3.
    ASSERT_EQ(WordDataStore::CopySample(c, 1, -3, c, 0), 0);
    EXPECT_EQ(c, (std::vector<std::int16_t>{1, 1, 2, 3}));

    // An index outside either array copies nothing.
    const std::vector<float> kept = a;
    // Tuples are (dstStart, n, srcStart): a range ending past the end at 8..10, negative starts,
    // and 11 values in a 10-value array are each refused whole.
    for (auto [sd, n, sS] : {std::tuple{8, 3, 0}, {0, 3, 8}, {-1, 2, 0}, {0, -11, 0}, {0, 2, -1}}) {
        SCOPED_TRACE(::testing::Message() << sd << " " << n << " " << sS);
        EXPECT_EQ(WordDataStore::CopyVector(a, sd, n, a, sS), -1);
        EXPECT_EQ(a, kept);
    }
    // The destination range 3..4 runs past the four samples, so nothing is copied.
    EXPECT_EQ(WordDataStore::CopySample(c, 3, 2, c, 0), -1);
}

TEST(WordDataStore, OpensTheThreeFiles)
{
    talvor::test::TempDir dir;
    writeRecording(dir.path(), "SAB01", kThreeWords, 136, 136);
    WordDataStore s;
    s.setDialogInitDir("/somewhere");
    // A ten-word table beforehand shows that opening replaces the table instead of merging into
    // it.
    ASSERT_EQ(s.NewVoc(10), 0);
    ASSERT_EQ(s.Open_Data(dir.path() + "/SAB01.lab", "SAB01.lab"), 0);
    const auto snap = snapshot(s);
    ASSERT_EQ(snap.rows.size(), 4u);  // exactly the file's 3 lines
    EXPECT_EQ(std::vector<WordRow>(snap.rows.begin() + 1, snap.rows.end()), kThreeWords);
    EXPECT_EQ(s.featureData(), patternFeatures(136));
    EXPECT_EQ(s.sampleData(), patternSamples(136));
    EXPECT_EQ(s.dataName(), dir.path() + "/SAB01.lab");
    EXPECT_EQ(s.lblName(), "SAB01");
    EXPECT_EQ(s.lblFilePar(), "SAB01.par");
    EXPECT_EQ(s.lblFileRec(), "SAB01.rec");
    EXPECT_EQ(s.lblWords(), " 3");
    EXPECT_EQ(s.currentRow(), 1);
    EXPECT_EQ(s.savedFlag(), 1);
    EXPECT_EQ(s.extension(1), ".lab");
    EXPECT_EQ(s.extension(2), ".par");
    EXPECT_EQ(s.extension(3), ".rec");
    // Opening a file clears the dialog's starting folder that was set before.
    EXPECT_EQ(s.dialogInitDir(), "");
}

TEST(WordDataStore, OpensHandEditedFilesWhateverTheCase)
{
    talvor::test::TempDir dir;
    writeRecording(dir.path(), "SAB01", kThreeWords, 136, 136);
    // LF line ends and other spellings of the three names.
    std::string lab = fileBytes(dir.path() + "/SAB01.lab");
    // The fixture writes CR LF line ends; removing every CR leaves LF-only lines that must read
    // the same.
    std::erase(lab, '\r');
    writeFileWhole(dir.path() + "/SAB01.lab", lab);
    fs::rename(dir.path() + "/SAB01.lab", dir.path() + "/sab01.LAB");
    fs::rename(dir.path() + "/SAB01.par", dir.path() + "/Sab01.PAR");
    fs::rename(dir.path() + "/SAB01.rec", dir.path() + "/sAB01.Rec");
    WordDataStore s;
    // The path keeps the original spelling while the files on disk differ in case; all three are
    // still found.
    ASSERT_EQ(s.Open_Data(dir.path() + "/SAB01.lab", "SAB01.lab"), 0);
    EXPECT_EQ(s.Rows(), 4);
    EXPECT_EQ(s.cell(3, ColName), "three");
    // 136 frames times 20 features per frame, and times 80 samples per frame.
    EXPECT_EQ(s.featureCount(), 136 * 20);
    EXPECT_EQ(s.sampleCount(), 136 * 80);
}

TEST(WordDataStore, OpeningWithAFileMissing)
{
    talvor::test::TempDir dir;
    // A -1 frame count makes writeRecording leave that value file out.
    writeRecording(dir.path(), "w", kThreeWords, -1, 136);  // no .par
    WordDataStore s;
    ASSERT_EQ(s.Open_Data(dir.path() + "/w.lab", "w.lab"), 0);
    EXPECT_EQ(s.lblFilePar(), "File with parameters is not supported.");
    EXPECT_EQ(s.featureCount(), 0);
    // A missing .par does not stop the .rec from being read; the label carries a message in place
    // of the name.
    EXPECT_EQ(s.sampleCount(), 136 * 80);  // the .rec is still read
    EXPECT_EQ(s.lblFileRec(), "w.rec");

    writeRecording(dir.path(), "v", kThreeWords, 136, -1);
    ASSERT_EQ(s.Open_Data(dir.path() + "/v.lab", "v.lab"), 0);
    EXPECT_EQ(s.lblFileRec(), "File with signal record is not supported.");
    EXPECT_EQ(s.sampleCount(), 0);
    EXPECT_EQ(s.featureCount(), 136 * 20);
}

TEST(WordDataStore, AnEmptyOrMissingLabClearsTheStore)
{
    talvor::test::TempDir dir;
    writeRecording(dir.path(), "full", kThreeWords, 136, 136);
    writeFileWhole(dir.path() + "/empty.lab", "");
    // Each pass first opens a full recording, so the old table and data must be visibly dropped.
    for (const char* title : {"empty", "missing"}) {
        SCOPED_TRACE(title);
        WordDataStore s;
        ASSERT_EQ(s.Open_Data(dir.path() + "/full.lab", "full.lab"), 0);
        const std::string lab = dir.path() + "/" + title + ".lab";
        ASSERT_EQ(s.Open_Data(lab, std::string(title) + ".lab"), 0);
        // Opening succeeds with an empty table, keeping the new name and title.
        EXPECT_EQ(s.Rows(), 1);  // no word of the previous vocabulary under the new name
        EXPECT_EQ(s.featureCount(), 0);
        EXPECT_EQ(s.sampleCount(), 0);
        EXPECT_EQ(s.lblWords(), " 0");
        EXPECT_EQ(s.dataName(), lab);
        EXPECT_EQ(s.lblName(), title);
    }
}

TEST(WordDataStore, OpeningNothingChangesNothing)
{
    talvor::test::TempDir dir;
    writeRecording(dir.path(), "full", kThreeWords, 136, 136);
    WordDataStore s;
    ASSERT_EQ(s.Open_Data(dir.path() + "/full.lab", "full.lab"), 0);
    const auto before = snapshot(s);
    EXPECT_EQ(s.Open_Data("", ""), -1);
    EXPECT_EQ(s.Open_Data(dir.path() + "/none/x.lab", "x.lab"), -1);
    // A title longer than the path it belongs to is refused like the two bad paths above.
    EXPECT_EQ(s.Open_Data("x.lab", "longer than the path.lab"), -1);
    EXPECT_EQ(snapshot(s), before);
}

TEST(WordDataStore, ValueFileSizeLimits)
{
    struct Case {
        const char* ext;
        off_t bytes;
        std::int32_t count;     // values read; 0 when refused
        const char* label;
    };
    // .par values are 4 bytes and .rec samples 2 bytes: 4000000 bytes (1000000 floats) or 8000000
    // bytes (4000000 samples) are refused, one value fewer is read.
    const Case cases[] = {
        {".par", 4000000, 0, "w.par   is very long ( 1000000 B ) . Cannot open it!"},
        {".par", 4000003, 0, "w.par   is very long ( 1000000 B ) . Cannot open it!"},
        {".par", 3999996, 999999, "w.par"},
        {".par", 3999999, 999999, "w.par"},  // the partial value is not counted
        {".rec", 8000000, 0, "w.rec   is very long ( 4000000 B ) . Cannot open it!"},
        {".rec", 7999998, 3999999, "w.rec"},
        {".rec", 7999999, 3999999, "w.rec"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ext << " " << c.bytes);
        talvor::test::TempDir dir;
        // Neither value file exists until makeSparse creates the one under test.
        writeRecording(dir.path(), "w", kThreeWords, -1, -1);
        makeSparse(dir.path() + "/w" + c.ext, c.bytes);
        WordDataStore s;
        ASSERT_EQ(s.Open_Data(dir.path() + "/w.lab", "w.lab"), 0);
        const bool par = std::string(c.ext) == ".par";
        EXPECT_EQ(par ? s.featureCount() : s.sampleCount(), c.count);
        EXPECT_EQ(par ? s.lblFilePar() : s.lblFileRec(), c.label);
    }
}

TEST(WordDataStore, SaveWritesTheThreeFilesByteExact)
{
    talvor::test::TempDir dir;
    WordDataStore s;
    ASSERT_EQ(s.NewVoc(2), 0);
    const auto v = patternFeatures(25);
    const auto smp = patternSamples(25);
    // PutWordData(word, features, samples, frames, name): 25 frames less two margins of 10 give
    // the length 5 written into the .lab line.
    ASSERT_EQ(s.PutWordData(1, v, smp, 25, "yes"), 0);
    const std::string lab = dir.path() + "/SAB01.lab";
    ASSERT_EQ(s.Save_Data(lab), 0) << s.lastError();
    // Word 2 has no data: its row is left out.
    EXPECT_EQ(fileBytes(lab), " 1\t 0\t 5\t 0\tyes\t\r\n");
    // The value files hold exactly the fixture's byte form of the arrays passed in.
    EXPECT_EQ(fileBytes(dir.path() + "/SAB01.par"), featureBytes(v));
    EXPECT_EQ(fileBytes(dir.path() + "/SAB01.rec"), sampleBytes(smp));
    EXPECT_EQ(s.savedFlag(), 1);
    EXPECT_EQ(s.dataName(), lab);
    EXPECT_EQ(s.dialogFileName(), lab);
    // After a save the labels carry full paths, unlike after opening, where they carry the title.
    EXPECT_EQ(s.lblName(), dir.path() + "/SAB01");  // the full path after saving
    EXPECT_EQ(s.lblFilePar(), dir.path() + "/SAB01.par");
    EXPECT_EQ(s.lblFileRec(), dir.path() + "/SAB01.rec");
    // No staging file is left behind.
    int files = 0;
    for (auto& e : fs::directory_iterator(dir.path()))
        files += e.is_regular_file() ? 1 : 0;
    // Exactly three regular files means no temporary file of the save remains.
    EXPECT_EQ(files, 3);
}

TEST(WordDataStore, SaveSkipsEmptyRowsButKeepsTheLaterOnes)
{
    talvor::test::TempDir dir;
    const std::vector<WordRow> rows = {
        row(1, " 30", " 0", "one"), row(2, " 41", " 50", "two"), row(3, " 0", " 111", "three"),
        row(4, " 5", " 111", "four"), row(5, " 0", " 136", "five"),
    };
    writeRecording(dir.path(), "in", rows, 136, 136);
    WordDataStore s;
    ASSERT_EQ(s.Open_Data(dir.path() + "/in.lab", "in.lab"), 0);
    // SaveFiles takes path and title like Open_Data.
    ASSERT_EQ(s.SaveFiles(dir.path() + "/out.lab", "out.lab"), 0);
    // Rows 3 and 5 have length 0 and are dropped; row 4 after them is still written.
    EXPECT_EQ(fileBytes(dir.path() + "/out.lab"), labLine(rows[0]) + labLine(rows[1]) + labLine(rows[3]));
    // The arrays are written complete.
    EXPECT_EQ(fileBytes(dir.path() + "/out.par"), fileBytes(dir.path() + "/in.par"));
    EXPECT_EQ(fileBytes(dir.path() + "/out.rec"), fileBytes(dir.path() + "/in.rec"));
}

TEST(WordDataStore, SaveReplacesALongerFileAndRoundTrips)
{
    talvor::test::TempDir dir;
    writeRecording(dir.path(), "w", kThreeWords, 136, 136);
    // An existing .par far longer than the new one checks that no old tail survives the
    // replacement.
    writeFileWhole(dir.path() + "/out.par", std::string(100000, 'x'));
    WordDataStore s;
    ASSERT_EQ(s.Open_Data(dir.path() + "/w.lab", "w.lab"), 0);
    ASSERT_EQ(s.Save_Data(dir.path() + "/out.lab"), 0);
    // 136 frames times 20 features times 4 bytes gives 10880 bytes, not the 100000 that were
    // there.
    EXPECT_EQ(fs::file_size(dir.path() + "/out.par"), 4u * std::uintmax_t(s.featureCount()));

    WordDataStore back;
    ASSERT_EQ(back.Open_Data(dir.path() + "/out.lab", "out.lab"), 0);
    // Reopening the saved set gives back the same rows and the same two arrays.
    EXPECT_EQ(snapshot(back).rows, snapshot(s).rows);
    EXPECT_EQ(back.featureData(), s.featureData());
    EXPECT_EQ(back.sampleData(), s.sampleData());
}

TEST(WordDataStore, AFailedSaveChangesNothing)
{
    talvor::test::TempDir dir;
    writeRecording(dir.path(), "w", kThreeWords, 136, 136);
    WordDataStore s;
    ASSERT_EQ(s.NewVoc(1), 0);
    ASSERT_EQ(s.PutWordData(1, patternFeatures(30), patternSamples(30), 30, "new"), 0);
    const auto before = snapshot(s);

    struct Messages : MessageOutput {
        std::vector<std::string> shown;
        void showError(const std::string& t) override { shown.push_back(t); }
    } messages;
    // Errors go to this capturing output instead of a dialog, so they can be counted.
    s.setMessageOutput(&messages);

    // The .rec cannot be replaced (a folder is in the way): the old .lab and
    // .par stay exactly as they were.
    fs::remove(dir.path() + "/w.rec");
    // A folder in place of w.rec makes its replacement fail after the save has started.
    fs::create_directory(dir.path() + "/w.rec");
    const std::string oldLab = fileBytes(dir.path() + "/w.lab");
    const std::string oldPar = fileBytes(dir.path() + "/w.par");
    EXPECT_EQ(s.Save_Data(dir.path() + "/w.lab"), -1);
    EXPECT_EQ(fileBytes(dir.path() + "/w.lab"), oldLab);
    EXPECT_EQ(fileBytes(dir.path() + "/w.par"), oldPar);

    // A missing folder, no extension, the wrong extension, an empty stem and a wildcard name are
    // each refused before anything is written.
    for (const std::string& bad : {dir.path() + "/no/such/folder/w.lab", std::string("abc"), dir.path() + "/w.txt",
                                   dir.path() + "/.lab", dir.path() + "/*.lab", std::string("*.lab")}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(s.Save_Data(bad), -1);
        EXPECT_FALSE(fs::exists(dir.path() + "/*.lab"));
    }
    EXPECT_EQ(snapshot(s), before);  // dataName, title, savedFlag untouched
    EXPECT_EQ(s.savedFlag(), 0);
    // Seven messages: one for the blocked .rec and one for each of the six refused names.
    EXPECT_EQ(messages.shown.size(), 7u);
    EXPECT_EQ(messages.shown.back(), s.lastError());
    EXPECT_NE(s.lastError().find("wildcard"), std::string::npos) << s.lastError();
    for (auto& e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();  // no staging file left
}

// A table without a recorded word is never written: a recording of no word
// (a 0-byte .lab and no .par) could not be used by anything.
TEST(WordDataStore, ATableWithoutARecordedWordIsNotSaved)
{
    talvor::test::TempDir dir;
    writeRecording(dir.path(), "old", kThreeWords, 136, 136);
    struct Messages : MessageOutput {
        std::vector<std::string> shown;
        void showError(const std::string& t) override { shown.push_back(t); }
    };
    struct Row {
        const char* what;
        // Each entry builds a store that has never held a recorded word, in a different way.
        std::function<void(WordDataStore&)> make;
        const char* file;
    };
    const Row rows[] = {
        {"a new table", [](WordDataStore& s) { s.NewVoc(5); }, "new"},
        {"a table of named words", [](WordDataStore& s) { s.SetNewVoc({"yes", "no"}, 2); }, "new"},
        {"every word taken out again",
         [](WordDataStore& s) {
             s.NewVoc(2);
             s.PutWordData(1, patternFeatures(30), patternSamples(30), 30, "one");
             // Recording a word and removing it again leaves no recorded word.
             s.RemoveWord(1);
         },
         "new"},
        {"over an existing recording", [](WordDataStore& s) { s.NewVoc(3); }, "old"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WordDataStore s;
        row.make(s);
        Messages messages;
        s.setMessageOutput(&messages);
        const auto before = snapshot(s);
        const std::string lab = dir.path() + "/" + row.file + ".lab";
        const std::string oldLab = fileBytes(dir.path() + "/old.lab");
        EXPECT_EQ(s.Save_Data(lab), -1);
        // SaveVocabulary returns 1 because the store is still unsaved and a file name has to be
        // asked for.
        EXPECT_EQ(s.SaveVocabulary(), 1);  // still unsaved: a name is asked for
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0], "Nothing was saved as " + lab + ": no word has been recorded into the word data.");
        EXPECT_FALSE(fs::exists(dir.path() + "/new.lab"));
        EXPECT_FALSE(fs::exists(dir.path() + "/new.par"));
        EXPECT_EQ(fileBytes(dir.path() + "/old.lab"), oldLab);
        EXPECT_EQ(snapshot(s), before);
    }
    // One recorded word is enough.
    WordDataStore s;
    s.NewVoc(3);
    ASSERT_EQ(s.PutWordData(2, patternFeatures(30), patternSamples(30), 30, "two"), 0);
    EXPECT_EQ(s.Save_Data(dir.path() + "/new.lab"), 0);
    // Only word 2 holds data: it keeps its number, starts at frame 0, and its 30 frames give
    // length 10.
    EXPECT_EQ(fileBytes(dir.path() + "/new.lab"), labLine(row(2, " 10", " 0", "two")));
}

TEST(WordDataStore, PlainSaveUsesTheStoresOwnName)
{
    talvor::test::TempDir dir;
    writeRecording(dir.path(), "w", kThreeWords, 136, 136);
    WordDataStore s;
    // A new table has no file of its own, so SaveVocabulary asks for a name.
    EXPECT_EQ(s.SaveVocabulary(), 1);  // a new table: a name must be asked for
    ASSERT_EQ(s.Open_Data(dir.path() + "/w.lab", "w.lab"), 0);
    // Opening leaves the dialog's file name as the pattern; Save_Data sets it to the path.
    EXPECT_EQ(s.dialogFileName(), "*.lab");
    ASSERT_EQ(s.PutWordData(2, patternFeatures(22), patternSamples(22), 22, "again"), 0);
    // Permissions narrowed to owner read and write must still be those of the file once it has
    // been replaced.
    fs::permissions(dir.path() + "/w.lab", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(s.SaveVocabulary(), 0) << s.lastError();
    EXPECT_EQ(fs::status(dir.path() + "/w.lab").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The save goes to the opened file, never to a file named after the dialog pattern.
    EXPECT_FALSE(fs::exists(dir.path() + "/*.lab"));
    EXPECT_FALSE(fs::exists("*.lab"));
    WordDataStore back;
    ASSERT_EQ(back.Open_Data(dir.path() + "/w.lab", "w.lab"), 0);
    EXPECT_EQ(back.cell(2, ColName), "again");
    // 22 frames less 20 margin frames gives the length 2.
    EXPECT_EQ(back.cell(2, ColLength), " 2");
    EXPECT_EQ(back.featureCount(), s.featureCount());
}

namespace {

// A store holding one new word of `frames` frames, ready to save over kThreeWords.
void putOneWord(WordDataStore& s, std::int32_t frames, const char* name)
{
    ASSERT_EQ(s.NewVoc(1), 0);
    std::vector<float> v = patternFeatures(frames);
    // Negating the features makes the new data differ from the pattern already on disk.
    for (float& x : v)
        x = -x;
    ASSERT_EQ(s.PutWordData(1, v, patternSamples(frames), frames, name), 0) << s.lastError();
}

std::vector<std::string> hiddenFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.')
            names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

TEST(WordDataStore, AFailedReplacementPutsTheOldFilesBack)
{
    // The third file cannot be replaced after the first two were: they are
    // put back, so the set on disk is the old one, whole.
    for (std::size_t failing : {std::size_t(1), std::size_t(2)}) {
        SCOPED_TRACE(failing);
        talvor::test::TempDir dir;
        writeRecording(dir.path(), "w", kThreeWords, 136, 136);
        const std::string oldLab = fileBytes(dir.path() + "/w.lab");
        const std::string oldPar = fileBytes(dir.path() + "/w.par");
        const std::string oldRec = fileBytes(dir.path() + "/w.rec");
        WordDataStore s;
        putOneWord(s, 30, "new");
        // The hook is static and gets each step number; a nonzero return fails that step with that
        // error code.
        WordDataStore::setSaveStepHookForTesting([failing](std::size_t step) { return step == failing ? EIO : 0; });
        EXPECT_EQ(s.Save_Data(dir.path() + "/w.lab"), -1);
        // An empty function clears the hook, so later saves in the same process run normally.
        WordDataStore::setSaveStepHookForTesting({});
        EXPECT_NE(s.lastError().find("cannot replace"), std::string::npos) << s.lastError();
        EXPECT_EQ(fileBytes(dir.path() + "/w.lab"), oldLab);
        EXPECT_EQ(fileBytes(dir.path() + "/w.par"), oldPar);
        EXPECT_EQ(fileBytes(dir.path() + "/w.rec"), oldRec);
        EXPECT_TRUE(hiddenFiles(dir.path()).empty()) << ::testing::PrintToString(hiddenFiles(dir.path()));
        WordDataStore back;
        ASSERT_EQ(back.Open_Data(dir.path() + "/w.lab", "w.lab"), 0) << back.lastError();
        EXPECT_EQ(back.Rows(), 4);

        // A new recording that fails half-way leaves no file at all.
        WordDataStore::setSaveStepHookForTesting([failing](std::size_t step) { return step == failing ? EIO : 0; });
        // With no old files to put back, the failed save must remove what it had already placed.
        EXPECT_EQ(s.Save_Data(dir.path() + "/fresh.lab"), -1);
        WordDataStore::setSaveStepHookForTesting({});
        for (const char* ext : {".lab", ".par", ".rec"})
            EXPECT_FALSE(fs::exists(dir.path() + "/fresh" + ext)) << ext;
        EXPECT_TRUE(hiddenFiles(dir.path()).empty());
    }
}

TEST(WordDataStore, ASaveCutOffBetweenItsReplacementsIsRefusedOnOpening)
{
    talvor::test::TempDir dir;
    writeRecording(dir.path(), "w", kThreeWords, 136, 136);
    // A child saves and dies after the .lab and .par were replaced.
    const pid_t child = ::fork();
    if (child == 0) {
        WordDataStore s;
        putOneWord(s, 30, "new");
        // _exit ends the child at step 2 without running any cleanup; status 0 tells the parent
        // the step was reached.
        WordDataStore::setSaveStepHookForTesting([](std::size_t step) {
            if (step == 2)
                ::_exit(0);
            return 0;
        });
        // Returning from Save_Data means step 2 never came; status 1 fails the parent's check.
        s.Save_Data(dir.path() + "/w.lab");
        ::_exit(1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The .rec still has the old size: 2 bytes times 80 samples times 136 frames.
    ASSERT_EQ(fs::file_size(dir.path() + "/w.rec"), 2u * 80 * 136);  // the old samples

    WordDataStore s;
    writeRecording(dir.path(), "other", kThreeWords, 136, 136);
    ASSERT_EQ(s.Open_Data(dir.path() + "/other.lab", "other.lab"), 0);
    const auto before = snapshot(s);
    // The marker written with the save shows that the .rec is not from the same save as the .lab
    // and .par, so the set is refused and the store keeps its table.
    EXPECT_EQ(s.Open_Data(dir.path() + "/w.lab", "w.lab"), -1);
    EXPECT_NE(s.lastError().find("from two different saves"), std::string::npos) << s.lastError();
    EXPECT_NE(s.lastError().find("w.rec"), std::string::npos) << s.lastError();
    EXPECT_EQ(snapshot(s), before);

    // Saved again whole, the set opens.
    WordDataStore again;
    putOneWord(again, 30, "again");
    // A complete save over the mixed set makes it consistent again, and it opens.
    ASSERT_EQ(again.Save_Data(dir.path() + "/w.lab"), 0) << again.lastError();
    ASSERT_EQ(s.Open_Data(dir.path() + "/w.lab", "w.lab"), 0) << s.lastError();
    EXPECT_EQ(s.cell(1, ColName), "again");
}

TEST(WordDataStore, AnOversizedLabIsRefusedQuickly)
{
    // 16 MB of one-character lines used to take gigabytes (five strings a row).
    talvor::test::TempDir dir;
    writeRecording(dir.path(), "w", kThreeWords, 136, 136);
    // Peak resident size before the oversized files are opened, compared with the peak afterwards.
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    struct Case {
        const char* what;
        std::string bytes;
        const char* because;
    };
    std::string manyRows;
    // kLabRowLimit + 1 short lines: one row past the limit, in a small file.
    for (int k = 0; k <= kLabRowLimit; ++k)
        manyRows += "x\n";
    const Case cases[] = {
        {"16 MB of one-character lines", std::string(), "is very long"},
        {"one row beyond the limit", manyRows, "more than 10000 words"},
        {"4 MB of one-character lines", std::string(), "more than 10000 words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string lab = dir.path() + "/w.lab";
        if (c.bytes.empty()) {
            // The two generated cases are told apart by the "16" in their description.
            const bool big = std::string(c.what).find("16") != std::string::npos;
            std::string lines;
            // 16 << 20 is 16 MiB, past the byte limit; the other case is exactly kLabByteLimit
            // bytes, which passes the size check and fails on its row count.
            const std::size_t size = big ? (std::size_t(16) << 20) : std::size_t(kLabByteLimit);
            lines.reserve(size);
            while (lines.size() < size)
                lines += "x\n";
            ASSERT_TRUE(writeFileWhole(lab, lines));
        } else {
            ASSERT_TRUE(writeFileWhole(lab, c.bytes));
        }
        WordDataStore s;
        ASSERT_EQ(s.NewVoc(2), 0);
        EXPECT_EQ(s.Open_Data(lab, "w.lab"), -1);
        EXPECT_NE(s.lastError().find(c.because), std::string::npos) << s.lastError();
        // The three rows of the NewVoc(2) table are still there after every refusal.
        EXPECT_EQ(s.Rows(), 3);  // unchanged
    }
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is in kilobytes on Linux, so the peak may grow by at most 200 MiB over all three
    // refusals.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 200 * 1024) << "kB";

    // A table the reader would refuse is not written either: here its names
    // make it too long.
    WordDataStore s;
    ASSERT_EQ(s.NewVoc(3), 0);
    // Three names of 2 MiB each make a .lab past the size the reader accepts.
    for (std::int32_t i = 1; i <= 3; ++i)
        ASSERT_EQ(s.PutWordData(i, patternFeatures(25), patternSamples(25), 25, std::string(std::size_t(2) << 20, 'n')),
                  0);
    EXPECT_EQ(s.Save_Data(dir.path() + "/big.lab"), -1);
    EXPECT_NE(s.lastError().find("too large to open again"), std::string::npos) << s.lastError();
    EXPECT_FALSE(fs::exists(dir.path() + "/big.lab"));
}

TEST(WordDataStore, TheLongestNameSavesWithItsTemporaries)
{
    // The staged files and the marker of a save are named after the .lab
    // with a prefix and a suffix, and are themselves written through a
    // temporary: with the longest name the name check passes, all still fit.
    talvor::test::TempDir dir;
    WordDataStore s;
    putOneWord(s, 25, "long");
    // A stem of kMaxNameLength characters is the longest the name check accepts; the prefixed and
    // suffixed staging names must still work.
    const std::string name(kMaxNameLength, 'r');
    ASSERT_EQ(s.Save_Data(dir.path() + "/" + name + ".lab"), 0) << s.lastError();
    WordDataStore back;
    ASSERT_EQ(back.Open_Data(dir.path() + "/" + name + ".lab", name + ".lab"), 0) << back.lastError();
    EXPECT_EQ(back.cell(1, ColName), "long");
    // The save leaves no staging file or marker behind even with the longest name.
    EXPECT_TRUE(hiddenFiles(dir.path()).empty());
}
