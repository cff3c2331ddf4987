// The analyser window's logic, headless: mode set-up, the recording cycle,
// keys, playback, token files, storing and leaving.
#include "ProfilerFakes.h"

#include "common/FileNames.h"
#include "common/WordSetFile.h"
#include "worddata/Recording.h"
#include "worddata/WordDataStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace talvor::analyser::test {
namespace {

namespace fs = std::filesystem;

// Lists every entry under a folder, recursively, as its path, "@" and its size in bytes, with 0
// for entries that are not regular files such as folders. Two lists taken before and after a call
// compare equal only if nothing was added, removed or resized, so the refusal and no-save tests
// use it to prove that no files were touched.
std::vector<std::string> filesUnder(const std::string& folder)
{
    std::vector<std::string> out;
    // std::filesystem throws if the folder does not exist, so callers only pass folders the rig
    // has already created.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out.push_back(e.path().string() + "@" + std::to_string(e.is_regular_file() ? fs::file_size(e.path()) : 0));
    // Directory iteration order is unspecified, so the list is sorted to make two snapshots
    // comparable element by element.
    std::sort(out.begin(), out.end());
    return out;
}

// ---------------------------------------------------------------------------
// Mode set-up

TEST(SetProfilerMode, EachModeLaysOutItsWindow)
{
    // One expected window layout for each mode: the button flags, the captions and slots of Repeat
    // and Next, and which labels and lists are visible.
    struct Row {
        int mode;
        std::vector<int> flags;  // Next, Repeat, Play, Save, DTW, HMM, TALVOR
        const char* repeat;
        const char* next;
        // Repeat's slot, and the one slot that Stop and Next both take. In the speak modes 7, 8
        // and 12 these are 0 and 1; in every other mode they are swapped to 1 and 0.
        int repeatSlot, stopSlot;
        // Visibility of the word list, the "say" label and the word label, in that order.
        bool list, say, word;
        // Expected word-label text, checked only in modes that do not load a recording. Mode 12
        // alone carries its own prompt here.
        const char* wordText;
    };
    // Modes 2, 3, 4, 9, 11 keep the start-up buttons (only TALVOR... off: the
    // start-up SetCmd leaves every button but Exit off).
    const std::vector<int> startUp{0, 0, 0, 0, 0, 0, 0};
    // Modes 1, 5, 6 and 10 browse a recording and show the list. Modes 7, 8 and 12 put Speak in
    // Repeat's place. Mode 10 hides the "say" label, and mode 12 hides it too while showing its
    // own prompt.
    const Row rows[] = {
        {0, {1, 0, 0, 0, 0, 0, 0}, "&Repeat", "&Next word", 1, 0, false, true, true, " "},
        {1, {1, 1, 1, 0, 0, 0, 1}, "Pre&vious", "&Next word", 1, 0, true, true, false, " "},
        {2, startUp, "&Repeat", "&Next word", 1, 0, false, true, true, " "},
        {3, startUp, "&Repeat", "&Next word", 1, 0, false, true, true, " "},
        {4, startUp, "&Repeat", "&Next word", 1, 0, false, true, true, " "},
        {5, {1, 1, 1, 0, 0, 1, 1}, "Pre&vious", "&Next word", 1, 0, true, true, false, " "},
        {6, {1, 1, 1, 0, 1, 0, 1}, "Pre&vious", "&Next word", 1, 0, true, true, false, " "},
        {7, {0, 1, 0, 0, 0, 0, 1}, "Sp&eak", "S&top", 0, 1, false, true, true, " "},
        {8, {0, 1, 0, 0, 0, 0, 1}, "Sp&eak", "S&top", 0, 1, false, true, true, " "},
        {9, startUp, "&Repeat", "&Next word", 1, 0, false, true, true, " "},
        {10, {1, 1, 1, 0, 0, 1, 1}, "Pre&vious", "&Next word", 1, 0, true, false, false, " "},
        {11, startUp, "&Repeat", "&Next word", 1, 0, false, true, true, " "},
        {12, {0, 1, 0, 0, 0, 0, 1}, "Sp&eak", "S&top", 0, 1, false, false, true, "Press 'SPEAK' button"},
    };
    // Each mode gets a fresh Rig, so no layout, window or engine call is carried over from the
    // mode before.
    for (const Row& r : rows) {
        SCOPED_TRACE("mode " + std::to_string(r.mode));
        Rig rig;
        // Registers handles 900 and 901 under the keys rig.statwalk(5) and rig.statwalk(7), so
        // that host.hidden can show which window, if any, set-up hid.
        rig.host.windows[rig.statwalk(5)] = 900;
        rig.host.windows[rig.statwalk(7)] = 901;
        // An ASSERT failure returns from the whole test, so any modes after a refused one are left
        // unchecked.
        ASSERT_TRUE(rig.setMode(r.mode).ok);
        const Profiler& p = rig.profiler;
        EXPECT_EQ(p.profilerMode, r.mode);
        // The caption is always the fixed prefix followed by the mode's entry in modeNameTable.
        EXPECT_EQ(p.caption, "Wavescope in mode: " + modeNameTable(r.mode));
        EXPECT_EQ(rig.flags(), r.flags);
        EXPECT_EQ(p.buttons[BtnRepeat].caption, r.repeat);
        EXPECT_EQ(p.buttons[BtnNext].caption, r.next);
        EXPECT_EQ(p.buttons[BtnRepeat].slot, r.repeatSlot);
        EXPECT_EQ(p.buttons[BtnStop].slot, r.stopSlot);
        // Next is expected in Stop's slot in every mode, because the two buttons share one
        // position.
        EXPECT_EQ(p.buttons[BtnNext].slot, r.stopSlot);
        // Exit stays hidden and disabled whatever the mode.
        EXPECT_FALSE(p.buttons[BtnExit].visible);
        EXPECT_FALSE(p.buttons[BtnExit].enabled);
        EXPECT_EQ(p.wordListVisible, r.list);
        EXPECT_EQ(p.lblSay.visible, r.say);
        EXPECT_EQ(p.lblWord.visible, r.word);
        // The browsing modes fill the word label from the recording, so only the other modes are
        // checked against the fixed text.
        if (r.mode != 1 && r.mode != 5 && r.mode != 6 && r.mode != 10)
            EXPECT_EQ(p.lblWord.text, r.wordText);
        // The browsing modes show the recording's first word.
        const bool browsing = r.mode == 1 || r.mode == 5 || r.mode == 6 || r.mode == 10;
        // A loaded recording gives status 0. Every other mode starts with StatusNoToken, because
        // nothing has been spoken yet.
        EXPECT_EQ(p.status, browsing ? 0 : StatusNoToken);
        // Only mode 0 with the vocabulary folder limits words to 130 frames.
        EXPECT_EQ(rig.engine.maxFrames.back(), r.mode == 0 ? 130 : 0);
        // The recogniser's window is hidden in modes 5 and 7.
        EXPECT_EQ(rig.host.hidden, r.mode == 5 ? std::vector<std::uint32_t>{900}
                                   : r.mode == 7 ? std::vector<std::uint32_t>{901}
                                                 : std::vector<std::uint32_t>{});
    }
}

// Mode 0 shows exactly one information box explaining the recording cycle. It also loads the
// vocabulary's words into the list and leaves no item chosen.
TEST(SetProfilerMode, ModeZeroPromptsAndListsTheVocabulary)
{
    Rig rig;
    ASSERT_TRUE(rig.setMode(0).ok);
    ASSERT_EQ(rig.host.boxes.size(), 1u);
    EXPECT_EQ(rig.host.boxes[0].text,
              "The Wavescope is ready to record\r\none   repetition  of  the  vocabulary.\r\n"
              "After  pressing  the  Next word button\r\nyou  wil  be  prompted  to say a word.");
    EXPECT_EQ(rig.host.boxes[0].icon, BoxIcon::Information);
    EXPECT_EQ(rig.profiler.wordList, rig.folder.words);
    // The value -1 means no item has been prompted yet; the first Next moves it to 0, as the
    // speech-recording test confirms.
    EXPECT_EQ(rig.profiler.itemIndex, -1);
}

TEST(SetMode, FeatureSelectionComesFromTheModelsOrTheComparer)
{
    // Modes 7, 10 and 12 read the feature selection from the model configuration; in the rig this
    // turns on features 0 and 19 only.
    for (int mode : {7, 10, 12}) {
        SCOPED_TRACE(mode);
        Rig rig;
        ASSERT_TRUE(rig.setMode(mode).ok);
        // FeatureSelection{} value-initialises every entry to false, so only the two entries set
        // here are on.
        FeatureSelection want{};
        want[0] = want[19] = true;
        EXPECT_EQ(rig.profiler.selFeat, want);
    }
    Rig rig;
    // Mode 8 takes its selection from the DTW comparer instead, so a feature turned on only in the
    // comparer must show up in selFeat.
    rig.dtw.features[3] = true;
    ASSERT_TRUE(rig.setMode(8).ok);
    FeatureSelection want{};
    want[3] = true;
    EXPECT_EQ(rig.profiler.selFeat, want);
    // Set-up loads the comparer exactly once and makes no other call to it.
    EXPECT_EQ(rig.dtw.calls, std::vector<std::string>{"LoadDTW"});
    EXPECT_EQ(rig.profiler.wordList, rig.folder.words);
    // Mode 8 lists the vocabulary and selects its first entry.
    EXPECT_EQ(rig.profiler.listIndex, 0);
}

// Every bad argument, and every missing file or component, must be refused with exactly one
// message box. A refused call leaves the earlier mode, the caption and every file under the rig's
// folder as they were.
TEST(SetMode, RefusalsShowAMessageAndChangeNothing)
{
    struct Row {
        const char* name;
        int mode;
        const char* vName;
        const char* lName;
        // The work-path argument handed to SetMode, kept under the name used here.
        const char* wParh;
        // Runs after mode 8 is in place and before the refused call, so it breaks exactly one
        // precondition. Rows that need nothing broken leave it null.
        std::function<void(Rig&)> setup;
        // Expected part of the box text. Rows with "" only check that a box appeared, since
        // std::string::find("") returns 0.
        const char* says;  // part of the message
    };
    const Row rows[] = {
        {"mode out of range", 14, "digits", "a", "", nullptr, "mode 14"},
        {"negative mode", -1, "digits", "a", "", nullptr, "mode -1"},
        {"vocabulary with a path", 0, "../etc", "a", "", nullptr, "Vocabulary name"},
        {"label with a separator", 0, "digits", "a/b", "", nullptr, ""},
        {"recording folder not _strings", 1, "digits", "a", "work1", nullptr, "_strings"},
        {"work folder climbing", 8, "digits", "", "..", nullptr, ""},
        {"strings path without vocabulary", 12, "digits", "", "work1", nullptr, "vocabulary/work directory"},
        {"strings path with a bad work folder", 10, "digits", "s", "digits/../x", nullptr, ""},
        {"missing STATWALK1.EDF", 7, "digits", "", "work1",
         [](Rig& r) { fs::remove(resolveFileName(r.folder.tree.modelConfigCopy("digits", "work1"))); },
         "is missing"},
        {"ninth item not Features:", 10, "digits", "s", "digits/work1",
         [](Rig& r) {
             // Writes a configuration whose ninth line reads "Featurez:" where "Features:" must
             // stand, so the mask after it is never reached.
             writeFileWhole(r.folder.tree.modelConfigCopy("digits", "work1"),
                            "Operation Mode:\r\n  7 \r\nVocabulary:\r\n  digits\r\nWork Directory:\r\n  work1\r\n"
                            "Number of features:\r\n  2 \r\nFeaturez:\r\n  10000000000000000001\r\n");
         },
         "\"Features:\""},
        {"short mask", 12, "", "", "digits/work1",
         [](Rig& r) {
             // The mask "1001" has 4 characters; anything other than 20 is refused.
             writeFileWhole(r.folder.tree.modelConfigCopy("digits", "work1"),
                            "Operation Mode:\r\n  7 \r\nVocabulary:\r\n  digits\r\nWork Directory:\r\n  work1\r\n"
                            "Number of features:\r\n  2 \r\nFeatures:\r\n  1001\r\n");
         },
         "20 characters"},
        {"empty vocabulary (mode 8)", 8, "digits", "", "work1",
         [](Rig& r) { writeFileWhole(r.folder.tree.vocabularyFile("digits"), " 0 \r\n"); }, "no words"},
        {"empty vocabulary (mode 0)", 0, "digits", "take", "",
         [](Rig& r) { writeFileWhole(r.folder.tree.vocabularyFile("digits"), " 0 \r\n"); }, "no words"},
        {"missing vocabulary (mode 7)", 7, "nodigits", "", "work1", nullptr, "nodigits"},
        {"no DTW comparer", 8, "digits", "", "work1", [](Rig& r) { r.profiler.uDTW = nullptr; }, "DTW comparer"},
        {"no HMM viewer", 12, "digits", "", "digits/work1", [](Rig& r) { r.profiler.uChainview = nullptr; },
         "HMM viewer"},
        {"comparer cannot load", 6, "digits", "take1", "", [](Rig& r) { r.dtw.loadFails = true; }, "no word sets"},
        // A recording that cannot be shown is named with the reason, never
        // shown as blank panes.
        {"recording missing", 1, "digits", "take2", "", nullptr, "The recording take2 cannot be used: take2.lab cannot be read."},
        {"empty recording (mode 1)", 1, "digits", "take1", "",
         [](Rig& r) { writeFileWhole(joinPath(r.folder.tree.vocabularyFolder("digits"), "take1.lab"), ""); },
         "The recording take1 cannot be used: take1.lab holds no words."},
        {"empty recording (mode 6)", 6, "digits", "take1", "",
         [](Rig& r) { writeFileWhole(joinPath(r.folder.tree.vocabularyFolder("digits"), "take1.lab"), ""); },
         "take1.lab holds no words."},
        {"recording without features (mode 5)", 5, "digits", "take1", "work1",
         [](Rig& r) { fs::remove(joinPath(r.folder.tree.vocabularyFolder("digits"), "take1.par")); },
         "The recording take1 cannot be used: take1.par is missing."},
        {"empty word-string recording (mode 10)", 10, "digits", "strings1", "digits/work1",
         [](Rig& r) { writeFileWhole(joinPath(r.folder.tree.stringsFolder("digits"), "strings1.lab"), ""); },
         "The recording strings1 cannot be used: strings1.lab holds no words."},
        {"no program folder", 8, "digits", "", "work1", [](Rig& r) { r.module.AppPath.clear(); }, "SetAppPath"},
    };
    // Each row gets a fresh Rig, so one row's setup cannot break the next row.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Rig rig;
        // Mode 8 goes in first, so the test can show that a refusal keeps the earlier mode rather
        // than clearing it.
        ASSERT_TRUE(rig.setMode(8).ok);  // a mode in place before
        if (r.setup)
            r.setup(rig);
        // Snapshot taken after setup, so only changes made by the refused SetMode itself would
        // show.
        const auto before = filesUnder(rig.folder.dir.path());
        const auto boxes = rig.host.boxes.size();
        const std::string caption = rig.profiler.caption;
        // Calls SetMode directly with the row's raw arguments rather than the rig's usual ones.
        const ControlResult result = rig.profiler.SetMode(r.mode, r.vName, r.lName, r.wParh);
        EXPECT_FALSE(result.ok);
        ASSERT_EQ(rig.host.boxes.size(), boxes + 1);
        EXPECT_NE(rig.host.boxes.back().text.find(r.says), std::string::npos) << rig.host.boxes.back().text;
        // The returned error and the shown box carry the same text, so the host can report either
        // one.
        EXPECT_EQ(result.error, rig.host.boxes.back().text);
        EXPECT_EQ(rig.profiler.profilerMode, 8);
        EXPECT_EQ(rig.profiler.caption, caption);
        // No file was created, removed or resized under the rig's folder.
        EXPECT_EQ(filesUnder(rig.folder.dir.path()), before);
    }
}

TEST(SetMode, AcceptsTheHostsArgumentForms)
{
    // Word strings are recorded into "_strings", which the host passes with a
    // separator after it; pick and match reads the vocabulary folder whatever
    // work folder comes with it.
    Rig rig;
    // Two multi-word strings replace the vocabulary, so mode 0 records word strings instead of
    // single words.
    rig.profiler.SetNewVoc({"one two", "three four"}, 2);
    // The trailing "/" after "_strings" is accepted and stripped, as the check of pathWork shows.
    ASSERT_TRUE(rig.profiler.SetMode(0, "digits", "strings1", "_strings/").ok);
    EXPECT_EQ(rig.profiler.pathWork, "_strings");
    EXPECT_EQ(rig.profiler.wordList, (std::vector<std::string>{"one two", "three four"}));
    // Strings are shown in a smaller font, expected to be 8.
    EXPECT_EQ(rig.profiler.lblWordFontSize, 8);
    EXPECT_EQ(rig.engine.maxFrames.back(), 0);  // strings are not limited to 130 frames
    // Next prompts the first string, a default token is spoken, and Save writes strings1.lab into
    // the vocabulary's strings folder.
    rig.profiler.cmdNext_Click();
    rig.speak({});
    rig.profiler.cmdSave_Click();
    EXPECT_TRUE(fs::exists(joinPath(rig.folder.tree.stringsFolder("digits"), "strings1.lab")));

    // Only the recorded string was saved.
    ASSERT_TRUE(rig.profiler.SetMode(1, "digits", "strings1", "_strings\\").ok);
    // Only "one two" was recorded before the save, so the recording holds one string, not the
    // whole list.
    EXPECT_EQ(rig.profiler.wordList, std::vector<std::string>{"one two"});
    ASSERT_TRUE(rig.profiler.SetMode(5, "digits", "take1", "work1").ok);
    // Mode 10 reads the same recording with "digits/work1" as its work path.
    ASSERT_TRUE(rig.profiler.SetMode(10, "digits", "strings1", "digits/work1").ok);
    EXPECT_EQ(rig.profiler.wordList, std::vector<std::string>{"one two"});
}

// Changing mode while a token is being detected must stop the engine, so the new mode does not
// start with listening already under way.
TEST(SetMode, StopsAListeningStillRunning)
{
    Rig rig;
    ASSERT_TRUE(rig.setMode(8).ok);
    rig.profiler.cmdRepeat_Click();
    ASSERT_TRUE(rig.profiler.listening());
    ASSERT_TRUE(rig.setMode(7).ok);
    EXPECT_FALSE(rig.profiler.listening());
    // No engine run is left going.
    EXPECT_EQ(rig.engine.running, 0);
    // A late notification of the old listening is no token.
    rig.profiler.Form_KeyDown(TokenKeyDone);
    // Listening has ended, so the late key reads no token parameters from the engine.
    EXPECT_EQ(rig.engine.count("GetTokenParam"), 0);
}

// The sign of count picks the direction: a positive count copies from the lowest element up, and a
// negative count copies |count| elements from the highest down. A range that reaches outside
// either array is refused, and nothing is written.
TEST(CopyIntegerBlock, CopiesUpOrDownAndRefusesRangesOutside)
{
    struct Row {
        const char* name;
        std::int64_t dstStart, count, srcStart;
        bool ok;
        std::vector<std::int16_t> after;  // of the array {1, 2, 3, 4, 5, 6}, copied onto itself
    };
    // Worked cases on {1,2,3,4,5,6}. dst 1, count 3, src 0 copies upward and overwrites each
    // source before reading it, giving 1,1,1,1. With count -3 the order is a[3]=3, then a[2]=2,
    // then a[1]=1, giving {1,1,2,3,5,6}. dst 4 with count 3 would need a[6], which is past the
    // end.
    const Row rows[] = {
        {"rising, apart", 3, 2, 0, true, {1, 2, 3, 1, 2, 6}},
        {"rising, overlapping upward smears", 1, 3, 0, true, {1, 1, 1, 1, 5, 6}},
        {"falling, overlapping upward moves", 1, -3, 0, true, {1, 1, 2, 3, 5, 6}},
        {"nothing", 0, 0, 3, true, {1, 2, 3, 4, 5, 6}},
        {"past the end", 4, 3, 0, false, {1, 2, 3, 4, 5, 6}},
        {"before the start", 0, 2, -1, false, {1, 2, 3, 4, 5, 6}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::int16_t> a{1, 2, 3, 4, 5, 6};
        // The same vector is both source and destination, which is what makes the overlap cases
        // meaningful.
        EXPECT_EQ(CopyIntegerBlock(a, r.dstStart, r.count, a, r.srcStart), r.ok);
        EXPECT_EQ(a, r.after);
    }
}

// ---------------------------------------------------------------------------
// Token files

TEST(SaveLbPr, WritesTheTokenFromItsStartFrame)
{
    struct Row {
        std::int32_t wStart, wStop;
        std::vector<int> features;
    };
    // Token spans and feature selections. {10, 25, {}} has no features, so x.pr holds no values
    // and consists of the trailer alone.
    const Row rows[] = {{10, 60, {0, 19}}, {14, 60, {0, 19}}, {10, 25, {}}, {12, 40, {1, 2, 3}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.wStart) + ".." + std::to_string(r.wStop));
        Rig rig;
        // Mode 8 writes x.lb and x.pr for every good token.
        ASSERT_TRUE(rig.setMode(8).ok);
        // An older, longer x.pr leaves nothing behind.
        writeFileWhole(joinPath(rig.folder.work(), "x.pr"), std::string(5000, 'z'));
        // The selection is reset to exactly the row's features, whatever mode 8 took from the
        // comparer.
        rig.profiler.selFeat.fill(false);
        for (int j : r.features)
            rig.profiler.selFeat[std::size_t(j)] = true;
        rig.profiler.cmdRepeat_Click();
        // The token tuple is {status, wStart, wStop, startSample, endSample}.
        rig.speak({0, r.wStart, r.wStop, 2000, 6000});
        std::string lb, pr;
        ASSERT_TRUE(readFileWhole(joinPath(rig.folder.work(), "x.lb"), &lb));
        ASSERT_TRUE(readFileWhole(joinPath(rig.folder.work(), "x.pr"), &pr));
        // The two lines, then the stamp that ties x.pr to this x.lb.
        const std::string lines = " 1 \r\n 1  0  " + std::to_string(r.wStop - r.wStart) + "  0 \r\n";
        EXPECT_EQ(lb.substr(0, lines.size()), lines);
        // After the lines comes the stamp that ties this x.lb to the x.pr written with it.
        EXPECT_EQ(lb.substr(lines.size(), 6), "stamp ");
        // Four bytes per value, frames times features. For example, 50 frames × 2 features gives
        // 400 bytes.
        const std::size_t valueBytes = 4 * std::size_t(r.wStop - r.wStart) * r.features.size();
        // The values are followed by a 17-byte trailer that begins with "TKST".
        ASSERT_EQ(pr.size(), valueBytes + 17);
        EXPECT_EQ(pr.substr(valueBytes, 4), "TKST");
        const std::vector<float> values = parseFeatureFile(pr.substr(0, valueBytes));
        WordSet token;
        std::string err;
        // The two files are read back together with the selected feature count, so the stamp and
        // the sizes must agree for the read to succeed.
        ASSERT_TRUE(readWordSet(joinPath(rig.folder.work(), "x.lb"), joinPath(rig.folder.work(), "x.pr"),
                                std::int32_t(r.features.size()), &token, &err, 1))
            << err;
        EXPECT_EQ(token.values, values);
        std::size_t k = 0;
        // Values are stored frame by frame, with each frame's selected features in order, starting
        // at frame wStart and stopping before wStop.
        for (int f = r.wStart; f < r.wStop; ++f)
            for (int j : r.features)
                ASSERT_EQ(values[k++], featureValue(f, j));
    }
}

TEST(SaveLbPr, ExampleTokenGivesFourHundredBytes)
{
    Rig rig;
    // Mode 7's selection has two features, so the token's 50 frames take 50 × 2 × 4 = 400 bytes.
    ASSERT_TRUE(rig.setMode(7).ok);  // features 0 and 19 from the models
    rig.profiler.cmdRepeat_Click();
    rig.speak({0, 10, 60, 2000, 6000});
    std::string pr;
    ASSERT_TRUE(readFileWhole(joinPath(rig.folder.work(), "x.pr"), &pr));
    EXPECT_EQ(pr.size(), 400u + 17u);  // 50 frames of 8 bytes, then the stamp's trailer
    EXPECT_EQ(pr.substr(400, 4), "TKST");
}

// ---------------------------------------------------------------------------
// The recording cycle

struct RecordedRow {
    int mode;
    std::int32_t status;
    int rt;
};

// Crosses the four recording modes with four token statuses and three run-time settings. It checks
// the buttons while listening, what each mode does with the token, and what the window offers
// afterwards.
TEST(Recorded, PerModeStatusAndRunTime)
{
    for (int mode : {0, 7, 8, 12})
        for (std::int32_t status : {0, 1, -1, -2})
            for (int rt : {0, 1, 2}) {
                if (mode == 0 && rt > 0)
                    continue;  // recording a vocabulary is never run-time recognition
                SCOPED_TRACE("mode " + std::to_string(mode) + " status " + std::to_string(status) + " rt " +
                             std::to_string(rt));
                Rig rig;
                // Registers the recogniser window, so that mode 7 can send to it rather than show
                // its "cannot find" box.
                rig.host.windows[rig.statwalk(7)] = 901;
                // The run-time setting is read during the recording cycle, so it is set before the
                // mode.
                rig.module.runTime.RTmode = rt;
                ASSERT_TRUE(rig.setMode(mode).ok);
                // Mode 0 starts listening through Next, which prompts item 0; every other mode
                // starts through Speak, on the Repeat button.
                if (mode == 0)
                    rig.profiler.cmdNext_Click();  // item 0, listening
                else
                    rig.profiler.cmdRepeat_Click();
                ASSERT_TRUE(rig.profiler.listening());
                EXPECT_EQ(rig.profiler.status, StatusNoToken);
                // While listening, every one of the seven flags is off and only Stop is offered.
                EXPECT_EQ(rig.flags(), std::vector<int>(7, 0));
                EXPECT_TRUE(rig.profiler.buttons[BtnStop].visible);
                EXPECT_FALSE(rig.profiler.buttons[BtnNext].visible);
                // Clears the recorded calls, so the checks below see only what the token caused.
                rig.view.calls.clear();
                rig.host.sent.clear();

                rig.speak({status, 10, 60, 2000, 6000});
                const Profiler& p = rig.profiler;
                EXPECT_EQ(p.status, rt > 0 ? StatusNoToken : status)
                    << "listening again sets 10";
                const bool ok = status == 0;
                // Panes: the token shown, or the wave redrawn over cleared panes.
                EXPECT_EQ(rig.view.calls.front(), ok ? "Display" : "clearPanes");
                const bool wrote = fs::exists(joinPath(rig.folder.work(), "x.lb"));
                // Only modes 7 and 8 write token files, and only for a good token.
                EXPECT_EQ(wrote, ok && (mode == 7 || mode == 8));
                // Sends to the recogniser: only mode 7 with a token.
                EXPECT_EQ(rig.host.sent.size(), ok && mode == 7 ? 1u : 0u);
                if (!rig.host.sent.empty()) {
                    EXPECT_EQ(rig.host.sent[0].msg, StatwalkCommand);
                    EXPECT_EQ(rig.host.sent[0].wParam, CommandRecognise);
                    // The window waits for the recogniser's answer only after it has sent a
                    // recognise command.
                    EXPECT_TRUE(p.waitingResult);
                } else {
                    EXPECT_FALSE(p.waitingResult);
                }
                // Only mode 8 runs the DTW comparer, and only mode 12 hands the token to the HMM
                // viewer.
                EXPECT_EQ(rig.dtw.count_recognise(), ok && mode == 8 ? 1 : 0);
                EXPECT_EQ(rig.chainview.calls.size(), ok && mode == 12 ? 1u : 0u);
                // Run-time recognition listens again; otherwise the buttons of the table.
                const bool again = rt > 0;
                EXPECT_EQ(p.listening(), again);
                if (again) {
                    EXPECT_EQ(rig.flags(), std::vector<int>(7, 0));
                    continue;
                }
                std::vector<int> want;
                switch (mode) {
                // Flag order is Next, Repeat, Play, Save, DTW, HMM, TALVOR. Mode 0 with a word
                // turns on Next, Repeat, Play and Save but not TALVOR; any failed token leaves
                // only Repeat and TALVOR on.
                case 0: want = ok ? std::vector<int>{1, 1, 1, 1, 0, 0, 0} : std::vector<int>{0, 1, 0, 0, 0, 0, 1}; break;
                case 7: want = ok ? std::vector<int>{0, 1, 1, 0, 0, 1, 1} : std::vector<int>{0, 1, 0, 0, 0, 0, 1}; break;
                case 8: want = ok ? std::vector<int>{0, 1, 1, 0, 1, 0, 1} : std::vector<int>{0, 1, 0, 0, 0, 0, 1}; break;
                case 12: want = ok ? std::vector<int>{0, 1, 1, 0, 0, 1, 1} : std::vector<int>{0, 1, 0, 0, 0, 0, 1}; break;
                }
                EXPECT_EQ(rig.flags(), want);
                EXPECT_FALSE(p.buttons[BtnStop].visible);
                // With the rig's default comparer answer, index 3 is shown as "three" in dark blue
                // after "Recognized: ".
                if (mode == 8 && ok) {
                    EXPECT_EQ(p.lblSay.text, "Recognized: ");
                    EXPECT_EQ(p.lblWord.text, "three");
                    EXPECT_EQ(p.lblWord.color, kDarkBlue);
                    EXPECT_EQ(p.wIndex, 3);
                }
                // Mode 12 uses the word label alone: it shows the recognised string, or the reason
                // followed by the Speak prompt.
                if (mode == 12)
                    EXPECT_EQ(p.lblWord.text, ok ? "one two" : "No word: " + p.noWordReason() + ".  Press 'SPEAK' button");
                // Mode 0 labels a recorded item "WORD: " and a failed take "No word: ".
                if (mode == 0)
                    EXPECT_EQ(p.lblSay.text, ok ? "WORD: " : "No word: ");
            }
}

TEST(Recorded, WordRecordsStartTenFramesBeforeTheToken)
{
    // mode 12 hands the HMM viewer frames wStart - 10 .. wStop + 9 and the
    // samples from startSample - 800: features and samples stay in step.
    for (std::int32_t wStart : {10, 14}) {
        SCOPED_TRACE(wStart);
        Rig rig;
        ASSERT_TRUE(rig.setMode(12).ok);
        rig.profiler.cmdRepeat_Click();
        // Starts the token's samples 10 frames of 80 after sample 800, plus 80 per frame of
        // wStart. For wStart 10 that is 1600.
        const std::int32_t startSample = 800 + wStart * 80;
        // endSample covers frames wStart to 60 inclusive: (60 - wStart + 1) × 80 samples.
        rig.speak({0, wStart, 60, startSample, startSample + (60 - wStart + 1) * 80});
        const FakeChainview& c = rig.chainview;
        // For wStart 10 the record is 60 - 10 + 20 = 70 frames: 10 before the token, 50 in it and
        // 10 after it.
        ASSERT_EQ(c.lastFrames, 60 - wStart + 20);
        // There are 20 feature values and 80 samples per frame, so 1400 values and 5600 samples
        // for wStart 10.
        ASSERT_EQ(c.lastV.size(), std::size_t(c.lastFrames) * 20);
        ASSERT_EQ(c.lastS.size(), std::size_t(c.lastFrames) * 80);
        EXPECT_EQ(c.lastV[0], featureValue(wStart - 10, 0));
        // Frame 10 of the record is the token's first frame, and sample 800 is its first sample,
        // so features and samples stay aligned.
        EXPECT_EQ(c.lastV[10 * 20 + 19], featureValue(wStart, 19));
        EXPECT_EQ(c.lastS[0], sampleValue(startSample - 800));
        EXPECT_EQ(c.lastS[800], sampleValue(startSample));
        // The record goes to the viewer with index 1 and no name.
        EXPECT_EQ(c.lastI, 1);
        EXPECT_EQ(c.lastName, "");
    }
}

TEST(Recorded, NothingRecognisedShowsAnEmptyWord)
{
    Rig rig;
    rig.module.runTime.RTmode = 0;
    // A comparer answer of -1 means no word matched.
    rig.dtw.answer = -1;
    ASSERT_TRUE(rig.setMode(8).ok);
    rig.profiler.cmdRepeat_Click();
    rig.speak({});
    EXPECT_EQ(rig.profiler.lblSay.text, "Recognized: ");
    EXPECT_EQ(rig.profiler.lblWord.text, "");
    // An empty word label and wIndex -1 are expected, rather than a word at an invalid index.
    EXPECT_EQ(rig.profiler.wIndex, -1);
}

TEST(Recorded, AFailedTokenFileWriteCountsAsAFailedToken)
{
    for (int mode : {7, 8}) {
        SCOPED_TRACE(mode);
        Rig rig;
        rig.host.windows[rig.statwalk(7)] = 901;
        // Run-time listening would otherwise start the next word at once and repeat the failure.
        rig.module.runTime.RTmode = 2;
        ASSERT_TRUE(rig.setMode(mode).ok);
        // With the work folder removed, x.lb and x.pr cannot be written.
        fs::remove_all(rig.folder.work());  // the work folder went
        rig.profiler.cmdRepeat_Click();
        const auto boxes = rig.host.boxes.size();
        rig.speak({});
        ASSERT_EQ(rig.host.boxes.size(), boxes + 1);
        // The write failure is reported once in a box. After it, nothing is sent and nothing is
        // compared, and the buttons are those of a failed token.
        EXPECT_NE(rig.host.boxes.back().text.find("could not be written"), std::string::npos);
        EXPECT_TRUE(rig.host.sent.empty());
        EXPECT_EQ(rig.dtw.count_recognise(), 0);
        EXPECT_EQ(rig.flags(), (std::vector<int>{0, 1, 0, 0, 0, 0, 1}));
        EXPECT_FALSE(rig.profiler.listening());  // the run-time loop ends: one box, not one per word
    }
}

TEST(Recorded, RunTimeWithoutARecogniserEndsAfterOneMessage)
{
    Rig rig;
    rig.module.runTime.RTmode = 2;
    ASSERT_TRUE(rig.setMode(7).ok);
    rig.profiler.cmdRepeat_Click();
    // Set-up already showed the "cannot find" box for mode 7, so only boxes raised by the token
    // are counted.
    rig.host.boxes.clear();
    rig.speak({});
    // Exactly one box is expected, and the run-time loop stops, so a missing recogniser is not
    // reported again for every word.
    ASSERT_EQ(rig.host.boxes.size(), 1u);
    EXPECT_EQ(rig.host.boxes[0].text, "Cannot find window  Statwalk in mode: Speak & Recognize (HMM)");
    EXPECT_FALSE(rig.profiler.listening());
    EXPECT_FALSE(rig.profiler.waitingResult);
}

TEST(Recorded, StopInRunTimeFinishesTheUtteranceThenEnds)
{
    Rig rig;
    rig.module.runTime.RTmode = 2;
    ASSERT_TRUE(rig.setMode(8).ok);
    rig.profiler.cmdRepeat_Click();
    // In run-time listening Stop only asks the loop to end; the utterance under way is still
    // detected.
    rig.profiler.cmdStop_Click();
    EXPECT_TRUE(rig.profiler.listening());  // the utterance goes on
    EXPECT_EQ(rig.profiler.status, StatusNoToken);
    rig.speak({});
    // The pending utterance is still recognised. Then listening ends without a new start, which
    // leaves TokenProces at one call.
    EXPECT_EQ(rig.dtw.count_recognise(), 1);  // still recognised
    EXPECT_FALSE(rig.profiler.listening());
    EXPECT_EQ(rig.engine.count("TokenProces"), 1);
    // Speak again starts a fresh loop: the old Stop request is forgotten.
    rig.profiler.cmdRepeat_Click();
    // A fresh Speak clears the earlier Stop request, so the loop goes on listening after this
    // token.
    rig.speak({});
    EXPECT_TRUE(rig.profiler.listening());
}

TEST(Recorded, StopOutsideRunTimeEndsWithARunningToken)
{
    Rig rig;
    ASSERT_TRUE(rig.setMode(8).ok);
    rig.profiler.cmdRepeat_Click();
    // Status 1 is what the engine reports while it is still detecting when Stop arrives.
    rig.engine.token.status = 1;  // the engine is still detecting
    rig.profiler.cmdStop_Click();
    EXPECT_FALSE(rig.profiler.listening());
    // Outside run-time, Stop ends listening at once. It keeps status 1, runs no recognition and
    // offers only Repeat and TALVOR.
    EXPECT_EQ(rig.profiler.status, 1);
    EXPECT_EQ(rig.dtw.count_recognise(), 0);
    EXPECT_EQ(rig.flags(), (std::vector<int>{0, 1, 0, 0, 0, 0, 1}));
}

TEST(Recorded, AFailedTokenSaysWhyWhereTheWordStands)
{
    struct Row {
        const char* what;
        std::int32_t status;
        // The discard code picks among the reasons when the buffer ran out with status -1; for
        // status -2 or 1 the reason does not depend on it.
        std::int32_t discard;  // GetTokenDiscard
        const char* reason;
    };
    const Row rows[] = {
        {"buffer used up, nothing heard", -1, 0, "no speech found"},
        {"buffer used up after a short sound", -1, 1, "too short"},
        {"buffer used up after a long sound", -1, 2, "too long (over 2 s)"},
        {"word starts before frame 10", -2, 0, "started too soon after Speak"},
        {"stopped while detecting", 1, 2, "stopped before the word ended"},
    };
    for (const Row& row : rows)
        for (int mode : {0, 7, 8, 12}) {
            SCOPED_TRACE(std::string(row.what) + ", mode " + std::to_string(mode));
            Rig rig;
            rig.host.windows[rig.statwalk(7)] = 901;
            ASSERT_TRUE(rig.setMode(mode).ok);
            if (mode == 0)
                rig.profiler.cmdNext_Click();
            else
                rig.profiler.cmdRepeat_Click();
            // Set before the token arrives, because the window asks the engine for it only when
            // the token fails.
            rig.engine.discard = row.discard;
            const auto boxes = rig.host.boxes.size();
            rig.speak({row.status, 10, 60, 2000, 6000});
            const Profiler& p = rig.profiler;
            // Not a message box: the reason stands where the word would.
            EXPECT_EQ(rig.host.boxes.size(), boxes);
            EXPECT_FALSE(p.listening());
            // The speech recording's maximum is 130 frames (1.3 s).
            const std::string reason =
                mode == 0 && row.discard == 2 && row.status == -1 ? "too long (over 1.3 s)" : row.reason;
            // Mode 12 puts the reason and the Speak prompt in the word label. The other modes put
            // "No word: " in the say label and the reason in the word label, both in black.
            if (mode == 12) {
                EXPECT_EQ(p.lblWord.text, "No word: " + reason + ".  Press 'SPEAK' button");
                EXPECT_TRUE(p.lblWord.visible);
            } else {
                EXPECT_EQ(p.lblSay.text, "No word: ");
                EXPECT_EQ(p.lblWord.text, reason);
                EXPECT_EQ(p.lblSay.color, kBlack);
                EXPECT_EQ(p.lblWord.color, kBlack);
            }
        }

    // Speech recording: Repeat prompts the item again in place of the reason.
    Rig rig;
    ASSERT_TRUE(rig.setMode(0).ok);
    rig.profiler.cmdNext_Click();
    rig.speak({-1, 10, 60, 2000, 6000});
    ASSERT_EQ(rig.profiler.lblWord.text, "no speech found");
    rig.profiler.cmdRepeat_Click();
    EXPECT_EQ(rig.profiler.lblSay.text, "SAY: ");
    EXPECT_EQ(rig.profiler.lblWord.text, "zero");
    EXPECT_EQ(rig.profiler.lblWord.color, kRed);
}

// What the window offers after each way a token can bring no word, in each
// recording mode, with and without run-time listening: a "No word" reason
// stands only when nothing listens, and then Speak (Repeat) is on and Stop is
// gone; while the window listens Stop is the one way on and the prompt shows.
TEST(Recorded, NoWordAlwaysLeavesSpeakOnAndStopOff)
{
    // The ways a take can bring no word: a failed token, Stop while detecting, an input that fails
    // at Speak, a failed restart after a full buffer, and a failed start of the loop's next word.
    enum class Way { Token, StopWhileDetecting, InputDidNotStart, RestartAfterFullBuffer, LoopRestart };
    struct Row {
        const char* what;
        Way way;
        std::int32_t status;
        std::int32_t discard;
        bool listensOnInRunTime;  // run-time listening goes on after it
    };
    const Row rows[] = {
        {"buffer used up, nothing heard", Way::Token, -1, 0, true},
        {"buffer used up after a short sound", Way::Token, -1, 1, true},
        {"buffer used up after a long sound", Way::Token, -1, 2, true},
        {"word starts before frame 10", Way::Token, -2, 0, true},
        {"Stop while the detector runs", Way::StopWhileDetecting, 1, 0, false},
        {"the input does not start at Speak", Way::InputDidNotStart, 1, 0, false},
        {"the input does not start again after a full buffer", Way::RestartAfterFullBuffer, 1, 0, false},
        {"the input does not start for the next word", Way::LoopRestart, 1, 0, false},
    };
    // rfind(prefix, 0) == 0 is a starts-with test, so either label starting with "No word" counts
    // as a shown reason.
    auto noWordShown = [](const Profiler& p) {
        return p.lblSay.text.rfind("No word", 0) == 0 || p.lblWord.text.rfind("No word", 0) == 0;
    };
    for (const Row& row : rows)
        for (int mode : {0, 7, 8, 12})
            for (int rt : {0, 1, 2}) {
                if (mode == 0 && rt > 0)
                    continue;  // recording a vocabulary is never run-time recognition
                if (row.way == Way::LoopRestart && rt == 0)
                    continue;  // only run-time listening starts the next word by itself
                SCOPED_TRACE(std::string(row.what) + ", mode " + std::to_string(mode) + ", rt " + std::to_string(rt));
                Rig rig;
                rig.host.windows[rig.statwalk(7)] = 901;
                rig.module.runTime.RTmode = rt;
                ASSERT_TRUE(rig.setMode(mode).ok);
                // Only this way fails the very first start. The other ways fail later, so their
                // start must succeed.
                rig.engine.failStart = row.way == Way::InputDidNotStart;
                if (mode == 0)
                    rig.profiler.cmdNext_Click();
                else
                    rig.profiler.cmdRepeat_Click();
                // Only a failed first start leaves the window not listening before the way is
                // played out.
                ASSERT_EQ(rig.profiler.listening(), row.way != Way::InputDidNotStart);
                rig.engine.discard = row.discard;
                const auto boxes = rig.host.boxes.size();
                switch (row.way) {
                case Way::Token:
                    rig.speak({row.status, 10, 60, 2000, 6000});
                    break;
                case Way::StopWhileDetecting:
                    rig.engine.token.status = 1;
                    rig.profiler.cmdStop_Click();
                    // In run-time listening the utterance under way ends first.
                    if (rig.profiler.listening())
                        rig.speak({-1, 10, 60, 2000, 6000});
                    break;
                case Way::InputDidNotStart:
                    break;
                case Way::RestartAfterFullBuffer:
                    // The full-buffer key makes the window restart the input, and that restart is
                    // made to fail.
                    rig.engine.failStart = true;
                    rig.profiler.Form_KeyDown(TokenKeyBufferFull);
                    break;
                case Way::LoopRestart:
                    // A good token makes the run-time loop start the next word, and that start is
                    // made to fail.
                    rig.engine.failStart = true;
                    rig.speak({0, 10, 60, 2000, 6000});
                    break;
                }
                const Profiler& p = rig.profiler;
                EXPECT_EQ(rig.host.boxes.size(), boxes) << "no message box";
                // Listening goes on only in run-time modes, and only after a failed token; every
                // failed start and every Stop ends it.
                const bool listens = rt > 0 && row.listensOnInRunTime;
                ASSERT_EQ(p.listening(), listens);
                // While listening, no reason is shown, Stop is the only way on, and the red prompt
                // stands.
                if (listens) {
                    EXPECT_FALSE(noWordShown(p)) << p.lblSay.text << p.lblWord.text;
                    EXPECT_TRUE(p.buttons[BtnStop].visible);
                    EXPECT_TRUE(p.buttons[BtnStop].enabled);
                    EXPECT_FALSE(p.buttons[BtnRepeat].enabled);
                    EXPECT_EQ(rig.flags(), std::vector<int>(7, 0));
                    EXPECT_EQ(mode == 12 ? p.lblWord.text : p.lblSay.text,
                              mode == 12 ? "SAY A STRING OF WORDS: ..." : "SAY A WORD ");
                    EXPECT_EQ(mode == 12 ? p.lblWord.color : p.lblSay.color, kRed);
                    continue;
                }
                // When nothing listens, the reason shows, Repeat is on and visible, Stop is hidden
                // and off, and Next is visible.
                EXPECT_TRUE(noWordShown(p)) << p.lblSay.text << p.lblWord.text;
                EXPECT_TRUE(p.buttons[BtnRepeat].enabled);
                EXPECT_TRUE(p.buttons[BtnRepeat].visible);
                EXPECT_FALSE(p.buttons[BtnStop].visible);
                EXPECT_FALSE(p.buttons[BtnStop].enabled);
                EXPECT_TRUE(p.buttons[BtnNext].visible);
                // Speak works from here: it listens again, and the prompt replaces the reason.
                rig.engine.failStart = false;
                rig.profiler.cmdRepeat_Click();
                EXPECT_TRUE(rig.profiler.listening());
                EXPECT_FALSE(noWordShown(rig.profiler));
                EXPECT_TRUE(rig.profiler.buttons[BtnStop].enabled);
            }
}

TEST(ChooseColour, RedrawsTheShownWordEvenWhileListening)
{
    Rig rig;
    ASSERT_TRUE(rig.setMode(8).ok);
    rig.profiler.cmdRepeat_Click();
    rig.speak({});
    // A second Speak puts the window back into listening, while the last token's wave is still
    // shown.
    rig.profiler.cmdRepeat_Click();  // listening for the next word: status 10
    ASSERT_TRUE(rig.profiler.listening());
    rig.view.calls.clear();
    // Colour answers are consumed one per dialog: the first pick returns blue and the second is
    // cancelled.
    rig.host.colours = {0x0000FFu, std::nullopt};
    rig.profiler.miSig_Click();
    EXPECT_EQ(rig.profiler.colSpeech, 0x0000FFu);
    // The only drawing call is a redraw of what is shown, even while listening.
    EXPECT_EQ(rig.view.calls, (std::vector<std::string>{"redrawShown"}));
    // A cancelled dialog changes no colour and adds no drawing call.
    rig.profiler.miFrame_Click();  // cancelled: nothing changes, nothing is drawn
    EXPECT_EQ(rig.view.calls.size(), 1u);
}

TEST(StartListening, AFailedStartReportsAFailedToken)
{
    Rig rig;
    // Run-time listening is on, so the second half can show the loop ending on a failed restart.
    rig.module.runTime.RTmode = 1;
    ASSERT_TRUE(rig.setMode(8).ok);
    rig.engine.failStart = true;
    rig.profiler.cmdRepeat_Click();
    EXPECT_FALSE(rig.profiler.listening());
    // A failed start counts as a failed token with status 1. It offers only Repeat and TALVOR, and
    // the reason replaces the prompt.
    EXPECT_EQ(rig.profiler.status, 1);
    EXPECT_EQ(rig.flags(), (std::vector<int>{0, 1, 0, 0, 0, 0, 1}));
    EXPECT_FALSE(rig.profiler.buttons[BtnStop].visible);
    // Nothing listens: the red prompt gives way to the reason.
    EXPECT_EQ(rig.profiler.lblSay.text, "No word: ");
    EXPECT_EQ(rig.profiler.lblSay.color, kBlack);
    EXPECT_EQ(rig.profiler.lblWord.text, "the sound input did not start");
    // In a running loop the next start fails the same way and the loop ends.
    rig.engine.failStart = false;
    // This Speak starts normally; the failure is armed only for the loop's next start after the
    // token.
    rig.profiler.cmdRepeat_Click();
    rig.engine.failStart = true;
    rig.speak({});
    EXPECT_FALSE(rig.profiler.listening());
    // Two TokenProces calls: the failed one and this Speak. The loop's single continuation fails,
    // and listening ends.
    EXPECT_EQ(rig.engine.count("TokenProces"), 2);
    EXPECT_EQ(rig.engine.count("ContinueTokenProces"), 1);
}

// A press of Speak records from the press; the next word of run-time
// listening (and a restart after a full buffer) goes on right after the
// samples the last one took; the microphone stops when listening is over.
TEST(StartListening, TheLoopContinuesTheRecordingAndReleasesTheInputWhenItEnds)
{
    Rig rig;
    rig.module.runTime.RTmode = 2;
    ASSERT_TRUE(rig.setMode(8).ok);
    rig.engine.calls.clear();
    rig.profiler.cmdRepeat_Click();
    // Speak always starts a new recording with TokenProces.
    EXPECT_EQ(rig.engine.count("TokenProces"), 1);
    rig.speak({});
    rig.speak({-1});  // a failed token: listening goes on all the same
    rig.profiler.Form_KeyDown(TokenKeyBufferFull);
    EXPECT_EQ(rig.engine.count("TokenProces"), 1);
    // The loop continued once after the good token, once after the failed one and once after the
    // full buffer, and it never let go of the input.
    EXPECT_EQ(rig.engine.count("ContinueTokenProces"), 3);
    EXPECT_EQ(rig.engine.count("ReleaseSoundCardIn"), 0);
    // Stop takes effect after the pending utterance. That one is delivered, no further
    // continuation follows, and the input is released exactly once.
    rig.profiler.cmdStop_Click();
    rig.speak({});
    EXPECT_FALSE(rig.profiler.listening());
    EXPECT_EQ(rig.engine.count("ContinueTokenProces"), 3);
    EXPECT_EQ(rig.engine.count("ReleaseSoundCardIn"), 1);

    // Outside run-time listening the input runs on until the window is left.
    Rig single;
    ASSERT_TRUE(single.setMode(8).ok);
    single.engine.calls.clear();
    single.profiler.cmdRepeat_Click();
    single.speak({});
    single.profiler.cmdRepeat_Click();
    single.speak({});
    // Each Speak opens a new recording, so nothing is continued, and the input stays open between
    // words.
    EXPECT_EQ(single.engine.count("TokenProces"), 2);
    EXPECT_EQ(single.engine.count("ContinueTokenProces"), 0);
    EXPECT_EQ(single.engine.count("ReleaseSoundCardIn"), 0);
    single.host.answers.push_back(BoxAnswer::Yes);
    // Leaving with TALVOR and a Yes answer is what releases the input here.
    single.profiler.cmdTalvor_Click();
    EXPECT_EQ(single.engine.count("ReleaseSoundCardIn"), 1);
}

// ---------------------------------------------------------------------------
// Keys

TEST(FormKeyDown, KeysAreTakenInOrder)
{
    Rig rig;
    rig.host.windows[rig.statwalk(7)] = 901;
    ASSERT_TRUE(rig.setMode(7).ok);
    rig.profiler.cmdRepeat_Click();
    rig.speak({});
    // Mode 7 with a token has sent a recognise command and now waits for the answer key.
    ASSERT_TRUE(rig.profiler.waitingResult);

    // The fake recogniser's re-enable key is no word index: waiting goes on.
    rig.profiler.setEnabled(false);
    rig.profiler.Form_KeyDown(KeyEnable);
    EXPECT_TRUE(rig.profiler.waitingResult);
    EXPECT_TRUE(rig.profiler.windowEnabled);
    rig.profiler.Form_KeyDown(5);  // one past the list
    EXPECT_TRUE(rig.profiler.waitingResult);
    // A TokenKeyDone while waiting is no word index either (and no token:
    // nothing is listening).
    rig.profiler.Form_KeyDown(TokenKeyDone);
    EXPECT_TRUE(rig.profiler.waitingResult);
    // The single GetTokenParam call comes from the spoken token before; TokenKeyDone while waiting
    // adds none.
    EXPECT_EQ(rig.engine.count("GetTokenParam"), 1);
    // The answer.
    rig.profiler.Form_KeyDown(2);
    EXPECT_FALSE(rig.profiler.waitingResult);
    EXPECT_EQ(rig.profiler.lblSay.text, "Recognized: ");
    EXPECT_EQ(rig.profiler.lblSay.color, kDarkBlue);
    EXPECT_EQ(rig.profiler.lblWord.text, "two");
    // Without waiting, a small key is nothing.
    rig.profiler.Form_KeyDown(1);
    EXPECT_EQ(rig.profiler.lblWord.text, "two");

    // Command keys.
    rig.profiler.setEnabled(false);
    // KeyBringBack re-enables the window and asks the view to raise and repaint it.
    rig.profiler.Form_KeyDown(KeyBringBack);
    EXPECT_TRUE(rig.profiler.windowEnabled);
    EXPECT_EQ(rig.view.calls.back(), "raiseAndRepaint");
    rig.profiler.setShown(true);
    rig.profiler.Form_KeyDown(KeyHide);
    EXPECT_FALSE(rig.profiler.windowShown);
    // Three more codes are pressed with nothing checked after them; the window is shown again
    // afterwards either way.
    for (int key : {26671, 26673, 12345})
        rig.profiler.Form_KeyDown(key);
    rig.profiler.setShown(true);
    rig.host.answers = {BoxAnswer::Yes};
    // KeyExit asks the exit question. The Yes answer queued above lets it hide the window.
    rig.profiler.Form_KeyDown(KeyExit);
    EXPECT_FALSE(rig.profiler.windowShown);
}

TEST(FormKeyDown, AnAnswerInsideTheRecogniseCommandIsTaken)
{
    Rig rig;
    rig.host.windows[rig.statwalk(7)] = 901;
    ASSERT_TRUE(rig.setMode(7).ok);
    // The hook calls Form_KeyDown from inside the send, the way an answer can arrive during the
    // command. waitingResult must already be set then, or the answer would be ignored.
    rig.host.onSend = [&](const Sent& s) {
        if (s.wParam == CommandRecognise) {
            EXPECT_TRUE(rig.profiler.waitingResult);  // set before the send
            rig.profiler.Form_KeyDown(4);
        }
    };
    rig.profiler.cmdRepeat_Click();
    rig.speak({});
    EXPECT_FALSE(rig.profiler.waitingResult);
    EXPECT_EQ(rig.profiler.lblWord.text, "four");
    // Once the answer is taken, the buttons are those of a good token in mode 7.
    EXPECT_EQ(rig.flags(), (std::vector<int>{0, 1, 1, 0, 0, 1, 1}));
}

TEST(FormKeyDown, ExitArrivingInsideTheRecogniseCommandEndsTheCycle)
{
    Rig rig;
    rig.host.windows[rig.statwalk(7)] = 901;
    rig.module.runTime.RTmode = 2;
    ASSERT_TRUE(rig.setMode(7).ok);
    rig.profiler.setShown(true);
    // An exit delivered during the recognise send must stop the run-time loop from starting
    // another word.
    rig.host.onSend = [&](const Sent& s) {
        if (s.wParam == CommandRecognise)
            rig.profiler.Form_KeyDown(KeyExit);  // Yes to the exit question by default
    };
    rig.profiler.cmdRepeat_Click();
    rig.speak({});
    EXPECT_FALSE(rig.profiler.windowShown);
    EXPECT_FALSE(rig.profiler.listening());  // the run-time loop does not go on
    EXPECT_FALSE(rig.profiler.waitingResult);
    // Only the first Speak started a recording; no continuation followed the exit.
    EXPECT_EQ(rig.engine.count("TokenProces"), 1);
}

TEST(FormKeyDown, BufferFullRestartsListeningOnlyWhileListening)
{
    Rig rig;
    ASSERT_TRUE(rig.setMode(8).ok);
    // Without listening, a full buffer starts nothing.
    rig.profiler.Form_KeyDown(TokenKeyBufferFull);
    EXPECT_EQ(rig.engine.count("TokenProces"), 0);
    rig.profiler.cmdRepeat_Click();
    const std::string say = rig.profiler.lblSay.text;
    rig.profiler.Form_KeyDown(TokenKeyBufferFull);
    EXPECT_EQ(rig.engine.count("TokenProces"), 1);
    // While listening, it continues the same recording rather than starting a new one, and it
    // leaves the prompt unchanged.
    EXPECT_EQ(rig.engine.count("ContinueTokenProces"), 1);
    EXPECT_TRUE(rig.profiler.listening());
    EXPECT_EQ(rig.profiler.lblSay.text, say);
}

// ---------------------------------------------------------------------------
// Playback

TEST(PlayToken, PlaysTheTokenWithContextOrTheRecording)
{
    Rig rig;
    ASSERT_TRUE(rig.setMode(8).ok);
    rig.profiler.cmdRepeat_Click();
    rig.speak({0, 10, 60, 2000, 6000});
    rig.profiler.cmdPlay_Click();
    // A good token plays 400 samples either side of it: from 2000 - 400 = 1600 for 6000 - 2000 +
    // 800 = 4800 samples.
    EXPECT_EQ(rig.engine.lastPlayCount, 6000 - 2000 + 800);
    EXPECT_EQ(rig.engine.lastPlay, rig.profiler.sampleBuf.data() + 1600);
    // The play timer lasts for the played length in milliseconds at 8000 samples a second: 4800 ×
    // 1000 / 8000 = 600.
    EXPECT_EQ(rig.host.timerStarts.back(), 4800 * 1000 / 8000);

    // A failed token plays the recording from its start.
    rig.profiler.cmdRepeat_Click();
    rig.speak({-1, 10, 60, 2000, 9000});
    rig.profiler.cmdPlay_Click();
    // A failed token plays from sample 0, and the count is endSample + 800, here 9800.
    EXPECT_EQ(rig.engine.lastPlayCount, 9800);
    EXPECT_EQ(rig.engine.lastPlay, rig.profiler.sampleBuf.data());

    // Bounds outside the buffer play nothing.
    const auto plays = rig.engine.count("OpenSoundCardOut");
    rig.profiler.status = 0;
    // 100 - 400 falls before sample 0, so nothing is played.
    rig.profiler.startSample = 100;  // starts before sample 0
    rig.profiler.PlayToken();
    // This span lies beyond the sample buffer, so nothing is played.
    rig.profiler.startSample = 199000;
    rig.profiler.endSample = 200000;
    rig.profiler.PlayToken();
    rig.profiler.status = 1;
    // A failed token with no samples has nothing to play.
    rig.profiler.sampleCount = 0;
    rig.profiler.PlayToken();
    // None of the three calls opened the sound output.
    EXPECT_EQ(rig.engine.count("OpenSoundCardOut"), plays);
}

TEST(PlayToken, SpeakingAfterPlayKeepsTheNewRecordingOpen)
{
    Rig rig;
    ASSERT_TRUE(rig.setMode(8).ok);
    rig.profiler.cmdRepeat_Click();
    rig.speak({});
    rig.profiler.cmdPlay_Click();
    ASSERT_TRUE(rig.host.timerActive);
    rig.profiler.cmdRepeat_Click();
    // Speak stops the play timer, so the playback cannot cut into the new recording.
    EXPECT_FALSE(rig.host.timerActive);  // Speak switched the play timer off
    // A tick that was already due closes the output only.
    rig.engine.calls.clear();
    // A tick that was already queued only closes the output; it leaves the new listening running.
    rig.profiler.playTimerTick();
    EXPECT_EQ(rig.engine.calls, std::vector<std::string>{"CloseSoundCardOut"});
    EXPECT_TRUE(rig.profiler.listening());
}

// ---------------------------------------------------------------------------
// Leaving

TEST(Exitus, QuestionsPerMode)
{
    // One leaving case: the mode, the saved flag, the queued answers, the questions expected in
    // order, whether the window leaves, and whether the recogniser gets a close command.
    struct Row {
        int mode;
        bool saved;
        std::vector<BoxAnswer> answers;
        std::vector<std::string> asked;
        bool leaves;
        bool closesRecogniser;
        bool recorded = false;  // mode 0: a word was recorded first
    };
    const std::string notSaved = "Your data was not saved. Do you want to save it?";
    const std::string exitQ = "Do you want to exit Wavescope ?";
    // Mode 0 with unsaved words asks about saving first: Cancel stays at once, No goes on to the
    // exit question, and a second No stays. Modes 2, 3, 4, 9, 11 and 13 leave without asking.
    // Leaving modes 5 and 7 closes the recogniser.
    const Row rows[] = {
        {0, false, {BoxAnswer::Cancel}, {notSaved}, false, false, true},
        {0, false, {BoxAnswer::No, BoxAnswer::No}, {notSaved, exitQ}, false, false, true},
        {0, false, {BoxAnswer::No, BoxAnswer::Yes}, {notSaved, exitQ}, true, false, true},
        {0, true, {BoxAnswer::Yes}, {exitQ}, true, false, true},
        // Nothing recorded: nothing to save, nothing asked about it.
        {0, false, {BoxAnswer::Yes}, {exitQ}, true, false},
        {1, false, {BoxAnswer::No}, {exitQ}, false, false},
        {8, false, {BoxAnswer::Yes}, {exitQ}, true, false},
        {5, false, {BoxAnswer::No}, {exitQ}, false, false},
        {5, false, {BoxAnswer::Yes}, {exitQ}, true, true},
        {7, false, {BoxAnswer::Yes}, {exitQ}, true, true},
        {2, false, {}, {}, true, false},
        {3, false, {}, {}, true, false},
        {4, false, {}, {}, true, false},
        {9, false, {}, {}, true, false},
        {11, false, {}, {}, true, false},
        {13, false, {}, {}, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("mode " + std::to_string(r.mode) + " saved " + std::to_string(r.saved));
        Rig rig;
        rig.host.windows[rig.statwalk(5)] = 900;
        rig.host.windows[rig.statwalk(7)] = 901;
        ASSERT_TRUE(rig.setMode(r.mode).ok);
        // Records one word, so mode 0 has unsaved data to ask about.
        if (r.recorded) {
            rig.profiler.cmdNext_Click();
            rig.speak({});
        }
        // Set directly, so that only Exitus decides whether the save question appears.
        rig.profiler.isSavedData = r.saved;
        rig.profiler.setShown(true);
        rig.host.boxes.clear();
        // Each box takes the next queued answer in order.
        rig.host.answers.assign(r.answers.begin(), r.answers.end());
        EXPECT_EQ(rig.profiler.Exitus(), r.leaves);
        std::vector<std::string> asked;
        for (const Box& b : rig.host.boxes) {
            asked.push_back(b.text);
            EXPECT_EQ(b.icon, BoxIcon::Question);
        }
        EXPECT_EQ(asked, r.asked);
        EXPECT_EQ(rig.profiler.windowShown, !r.leaves);
        // The close must be the last message sent, and it must be a recogniser command.
        const bool closed = !rig.host.sent.empty() && rig.host.sent.back().wParam == CommandClose &&
                            rig.host.sent.back().msg == StatwalkCommand;
        EXPECT_EQ(closed, r.closesRecogniser);
        if (r.leaves) {
            // Leaving lets go of the input and closes the output, whatever the mode.
            EXPECT_GE(rig.engine.count("ReleaseSoundCardIn"), 1);  // the input is let go
            EXPECT_GE(rig.engine.count("CloseSoundCardOut"), 1);
        }
    }
}

TEST(Exitus, LeavingEndsListeningAndWaiting)
{
    Rig rig;
    rig.module.runTime.RTmode = 2;
    ASSERT_TRUE(rig.setMode(8).ok);
    rig.profiler.cmdRepeat_Click();
    // Playback is started too, so the test can show that Exitus also stops the play timer.
    rig.profiler.cmdPlay_Click();
    rig.host.answers = {BoxAnswer::Yes};
    ASSERT_TRUE(rig.profiler.Exitus());
    EXPECT_FALSE(rig.profiler.listening());
    EXPECT_EQ(rig.engine.running, 0);
    EXPECT_FALSE(rig.host.timerActive);
    // A TokenKeyDone queued before the exit is no token.
    rig.profiler.Form_KeyDown(TokenKeyDone);
    EXPECT_EQ(rig.engine.count("GetTokenParam"), 0);
}

// ---------------------------------------------------------------------------
// Recording a vocabulary

TEST(SpeechRecording, RecordsEveryItemAndSavesFilesAFreshStoreReads)
{
    Rig rig;
    ASSERT_TRUE(rig.setMode(0).ok);
    Profiler& p = rig.profiler;
    // The first Next stores nothing: there is no item yet.
    p.cmdNext_Click();
    EXPECT_EQ(p.itemIndex, 0);
    EXPECT_EQ(p.lblWord.text, "zero");
    EXPECT_EQ(p.lblSay.text, "SAY: ");
    EXPECT_EQ(p.lblSay.color, kRed);
    const std::size_t n = rig.folder.words.size();
    for (std::size_t k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        // Word k: a token of 20 + k frames.
        const std::int32_t frames = std::int32_t(20 + k);
        rig.host.boxes.clear();
        // The samples start at 1600, 10 frames after sample 800, in step with wStart 10.
        rig.speak({0, 10, 10 + frames, 1600, 1600 + (frames + 1) * 80});
        // Every item but the last leaves Next, Repeat, Play and Save on with no box. Next stores
        // the current word and prompts the following one.
        if (k + 1 < n) {
            EXPECT_TRUE(rig.host.boxes.empty());
            EXPECT_EQ(rig.flags(), (std::vector<int>{1, 1, 1, 1, 0, 0, 0}));
            p.cmdNext_Click();  // stores word k, prompts k + 1
            EXPECT_EQ(p.lblWord.text, rig.folder.words[k + 1]);
        } else {
            // The last word brings the completion box. It turns Next off and TALVOR on, and leaves
            // the data unsaved.
            ASSERT_EQ(rig.host.boxes.size(), 1u);
            EXPECT_EQ(rig.host.boxes[0].text, "All vocabulary items have been recorded.\r\n"
                                              "You can press TALVOR to return back to Talvor.\r\n");
            EXPECT_EQ(rig.flags(), (std::vector<int>{0, 1, 1, 1, 0, 0, 1}));
        }
    }
    EXPECT_FALSE(p.isSavedData);
    p.cmdSave_Click();
    EXPECT_TRUE(p.isSavedData);

    // A new store reads the saved files, so the check covers what was written to disk rather than
    // the window's memory.
    worddata::WordDataStore fresh;
    const std::string lab = joinPath(rig.folder.tree.vocabularyFolder("digits"), "take1.lab");
    ASSERT_EQ(fresh.Open_Data(lab, "take1.lab"), 0);
    // The store reports one row more than there are words; the words are read from rows 1 to n.
    ASSERT_EQ(fresh.Rows(), std::int32_t(n) + 1);
    for (std::size_t k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        worddata::WordData w;
        w.i = std::int32_t(k + 1);
        std::int32_t st = -9;
        fresh.GetWordData(w, st);
        ASSERT_EQ(st, 0);
        EXPECT_EQ(w.name, rig.folder.words[k]);
        // Each stored word is 20 frames longer than its token, 10 before it and 10 after.
        EXPECT_EQ(w.nFrames, std::int32_t(20 + k) + 20);
        // Frame 10 of the stored word is the token's frame wStart.
        EXPECT_EQ(w.v[10 * 20 + 19], featureValue(10, 19));
        // Sample 800 of the stored word is sample 1600 of the recording, the token's first sample.
        EXPECT_EQ(w.s[800], sampleValue(1600));
    }
}

TEST(SpeechRecording, AFailedSaveKeepsTheQuestionOnExit)
{
    Rig rig;
    ASSERT_TRUE(rig.setMode(0).ok);
    rig.profiler.cmdNext_Click();
    rig.speak({});
    // With the vocabulary folder gone, Save cannot write and leaves the data unsaved.
    fs::remove_all(rig.folder.tree.vocabularyFolder("digits"));
    rig.profiler.cmdSave_Click();
    EXPECT_FALSE(rig.profiler.isSavedData);
    rig.host.boxes.clear();
    // Yes to the save question tries to save again; that fails, so Exitus keeps the window.
    rig.host.answers = {BoxAnswer::Yes};  // save: fails again, the window stays
    EXPECT_FALSE(rig.profiler.Exitus());
    EXPECT_EQ(rig.host.boxes.front().text, "Your data was not saved. Do you want to save it?");
}

// A take that brings no word is never written: neither Save nor leaving
// makes a recording without a word, whatever the reason the take failed.
TEST(SpeechRecording, ATakeWithoutAWordIsNeverSaved)
{
    struct Row {
        const char* what;
        std::function<void(Rig&)> take;
    };
    // Builds a take that sets the engine's discard code and then delivers a token with the given
    // failed status.
    auto failed = [](std::int32_t status, std::int32_t discard) {
        return [=](Rig& r) {
            r.engine.discard = discard;
            r.speak({status, 10, 60, 2000, 6000});
        };
    };
    const Row rows[] = {
        {"nothing heard", failed(-1, 0)},
        {"too short", failed(-1, 1)},
        {"too long (a take of the wrong kind)", failed(-1, 2)},
        {"started too soon", failed(-2, 0)},
        {"Stop while detecting",
         [](Rig& r) {
             r.engine.token.status = 1;
             r.profiler.cmdStop_Click();
         }},
        {"the input did not start",
         [](Rig& r) {
             r.engine.failStart = true;
             r.profiler.cmdRepeat_Click();
         }},
    };
    const std::string notSaved = "Your data was not saved. Do you want to save it?";
    const std::string exitQ = "Do you want to exit Wavescope ?";
    for (const Row& row : rows)
        for (bool viaSave : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (viaSave ? ", Save then leave" : ", leave"));
            Rig rig;
            const std::string folder = rig.folder.tree.vocabularyFolder("digits");
            // Uses the name take9, which has no files yet, so any file written for it would show.
            ASSERT_TRUE(rig.profiler.SetMode(0, "digits", "take9", "").ok);
            rig.profiler.cmdNext_Click();
            row.take(rig);
            // Each take must end with a non-zero status, so no word is held for item 0.
            ASSERT_NE(rig.profiler.status, 0);
            const auto before = filesUnder(folder);
            rig.host.boxes.clear();
            if (viaSave) {
                // Save says why nothing is written.
                rig.profiler.cmdSave_Click();
                ASSERT_EQ(rig.host.boxes.size(), 1u);
                // Save names the file it did not write and says why, and it leaves the data
                // unsaved.
                EXPECT_EQ(rig.host.boxes[0].text, "Nothing was saved as " + joinPath(folder, "take9.lab") +
                                                      ": no word has been recorded into the word data.");
                EXPECT_FALSE(rig.profiler.isSavedData);
                rig.host.boxes.clear();
            }
            rig.host.answers = {BoxAnswer::Yes};
            // With no word held, leaving asks only the exit question, never the save question.
            EXPECT_TRUE(rig.profiler.Exitus());
            ASSERT_EQ(rig.host.boxes.size(), 1u);
            EXPECT_EQ(rig.host.boxes[0].text, exitQ);
            // Nothing was created or changed in the vocabulary folder, and take9.lab does not
            // exist.
            EXPECT_EQ(filesUnder(folder), before);
            EXPECT_FALSE(fs::exists(joinPath(folder, "take9.lab")));
        }

    // A recorded word and a failed take after it: the question is asked, and
    // Yes saves the recorded word as a recording the lists can offer.
    Rig rig;
    const std::string folder = rig.folder.tree.vocabularyFolder("digits");
    ASSERT_TRUE(rig.profiler.SetMode(0, "digits", "take9", "").ok);
    rig.profiler.cmdNext_Click();
    rig.speak({});
    // "zero" is held when the next take fails, so there is data to save.
    rig.profiler.cmdNext_Click();  // stores "zero", prompts "one"
    rig.speak({-1, 10, 60, 2000, 6000});
    rig.host.boxes.clear();
    // The first Yes saves and the second answers the exit question.
    rig.host.answers = {BoxAnswer::Yes, BoxAnswer::Yes};
    EXPECT_TRUE(rig.profiler.Exitus());
    ASSERT_EQ(rig.host.boxes.size(), 2u);
    EXPECT_EQ(rig.host.boxes[0].text, notSaved);
    // recordingProblem returns "" for the saved recording, and it holds the header row and "zero"
    // only.
    EXPECT_EQ(worddata::recordingProblem(joinPath(folder, "take9")), "");
    worddata::WordDataStore fresh;
    ASSERT_EQ(fresh.Open_Data(joinPath(folder, "take9.lab"), "take9.lab"), 0);
    EXPECT_EQ(fresh.Rows(), 2);
    EXPECT_EQ(fresh.cell(1, worddata::ColName), "zero");
}

// After a take without a word there is nothing to play, and Save is on only
// while words recorded before it wait to be saved; a take with a word turns
// Play on again.  The same however the take failed.
TEST(SpeechRecording, AFailedTakeLeavesPlayOffAndSaveOnlyForEarlierWords)
{
    struct Way {
        const char* what;
        std::function<void(Rig&)> take;
    };
    const Way ways[] = {
        {"nothing heard", [](Rig& r) { r.speak({-1, 10, 60, 2000, 6000}); }},
        {"started too soon", [](Rig& r) { r.speak({-2, 10, 60, 2000, 6000}); }},
        {"Stop while detecting",
         [](Rig& r) {
             r.engine.token.status = 1;
             r.profiler.cmdStop_Click();
             // The status is put back to 0 after the Stop, so only this take sees a running
             // detector.
             r.engine.token.status = 0;
         }},
        {"the input did not start at Repeat",
         [](Rig& r) {
             // A failed take first, then a Speak whose input fails to start. The failure is
             // switched off again afterwards, so later takes start normally.
             r.speak({-1, 10, 60, 2000, 6000});
             r.engine.failStart = true;
             r.profiler.cmdRepeat_Click();
             r.engine.failStart = false;
         }},
    };
    //                               Next Repeat Play Save DTW HMM TALVOR
    const std::vector<int> nothingYet{0, 1, 0, 0, 0, 0, 1};
    // Save stays on after a failed take only because "zero", recorded before it, waits to be
    // saved; Play and Next are off.
    const std::vector<int> earlierWord{0, 1, 0, 1, 0, 0, 1};
    // A take with a word turns Next, Repeat, Play and Save on and TALVOR off.
    const std::vector<int> aWord{1, 1, 1, 1, 0, 0, 0};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Rig rig;
        ASSERT_TRUE(rig.setMode(0).ok);
        rig.profiler.cmdNext_Click();  // "zero", listening
        way.take(rig);
        ASSERT_NE(rig.profiler.status, 0);
        EXPECT_EQ(rig.flags(), nothingYet);
        rig.profiler.cmdRepeat_Click();
        rig.speak({});
        EXPECT_EQ(rig.flags(), aWord);
        rig.profiler.cmdNext_Click();  // stores "zero", listens for "one"
        way.take(rig);
        EXPECT_EQ(rig.flags(), earlierWord);
        // Save saves "zero" with no message.
        rig.host.boxes.clear();
        rig.profiler.cmdSave_Click();
        // gtest evaluates the streamed message only when the check fails, so front() is read only
        // when a box exists.
        EXPECT_TRUE(rig.host.boxes.empty()) << rig.host.boxes.front().text;
        EXPECT_TRUE(rig.profiler.isSavedData);
        // A good take after the save turns Play on again.
        rig.profiler.cmdRepeat_Click();
        rig.speak({});
        EXPECT_EQ(rig.flags(), aWord);
    }
}

TEST(SpeechRecording, NextAndSaveDoNothingWithoutASelection)
{
    Rig rig;
    ASSERT_TRUE(rig.setMode(8).ok);
    rig.profiler.cmdRepeat_Click();
    rig.speak({});
    // With no list selection, putting the word is refused.
    rig.profiler.listIndex = -1;
    EXPECT_FALSE(rig.profiler.miPutWord_Click());
    // With a selection but a failed token, it is refused too.
    rig.profiler.status = 1;
    rig.profiler.listIndex = 0;
    EXPECT_FALSE(rig.profiler.miPutWord_Click());
}

// ---------------------------------------------------------------------------
// The recogniser's buttons

TEST(CmdHmm, SendsOnlyToAWindowThatExists)
{
    Rig rig;
    // No recogniser window is registered, so set-up shows the "cannot find" box.
    ASSERT_TRUE(rig.setMode(7).ok);  // no recogniser: its message at set-up
    EXPECT_EQ(rig.host.boxes.back().text, "Cannot find window  Statwalk in mode: Speak & Recognize (HMM)");
    rig.profiler.cmdRepeat_Click();
    rig.speak({});
    // The token is not sent, so the window does not wait, and the same box is shown again.
    EXPECT_FALSE(rig.profiler.waitingResult);
    EXPECT_EQ(rig.host.boxes.back().text, "Cannot find window  Statwalk in mode: Speak & Recognize (HMM)");
    // With no window to send to, the HMM button sends nothing and leaves the window enabled.
    rig.profiler.cmdHmm_Click();
    EXPECT_TRUE(rig.profiler.windowEnabled);
    EXPECT_TRUE(rig.host.sent.empty());

    rig.host.windows[rig.statwalk(7)] = 901;
    rig.profiler.cmdHmm_Click();
    // With the window present, the button disables this window and sends the HMM-button command.
    // KeyEnable re-enables the window afterwards.
    EXPECT_FALSE(rig.profiler.windowEnabled);
    ASSERT_EQ(rig.host.sent.size(), 1u);
    EXPECT_EQ(rig.host.sent[0].msg, StatwalkCommand);
    EXPECT_EQ(rig.host.sent[0].wParam, CommandHmmButton);
    rig.profiler.Form_KeyDown(KeyEnable);
    EXPECT_TRUE(rig.profiler.windowEnabled);
}

TEST(CmdHmm, PickSendsTheSelectedIndex)
{
    Rig rig;
    // A recording with three words to pick from.
    worddata::WordDataStore s;
    // A three-word recording, "a", "b" and "c", is saved over take1, so mode 5 lists exactly three
    // words.
    s.SetNewVoc({"a", "b", "c"}, 3);
    // Each word has 25 frames: 25 × 20 feature values and 25 × 80 samples, all of value 1.
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(s.PutWordData(i, std::vector<float>(25 * 20, 1.0f), std::vector<std::int16_t>(25 * 80, 1), 25,
                                std::string(1, char('a' + i - 1))),
                  0);
    ASSERT_EQ(s.SaveFiles(joinPath(rig.folder.tree.vocabularyFolder("digits"), "take1.lab"), "take1.lab"), 0);
    rig.host.windows[rig.statwalk(5)] = 900;
    ASSERT_TRUE(rig.setMode(5).ok);
    ASSERT_EQ(rig.profiler.wordList.size(), 3u);
    // The list is dropped down and then item 2 is clicked, as a user would pick it.
    rig.profiler.cboWordName_DropDown();
    rig.profiler.cboWordName_Click(2);
    rig.profiler.cmdHmm_Click();
    ASSERT_EQ(rig.host.sent.size(), 1u);
    EXPECT_EQ(rig.host.sent[0].msg, StatwalkPick);
    // In this browsing mode the HMM button sends a pick message carrying the selected index, and
    // it disables this window.
    EXPECT_EQ(rig.host.sent[0].wParam, 2u);
    EXPECT_FALSE(rig.profiler.windowEnabled);
}

}  // namespace
}  // namespace talvor::analyser::test
