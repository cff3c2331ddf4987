// The wizard's page sequence for every mode, the conditions that keep a page,
// the report pane, Begin again and the experiment-file buttons.
#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

#include "WizardFixture.h"
#include "common/FileNames.h"
#include "common/NameCheck.h"

using namespace talvor;
using namespace talvor::workbench;
using talvor::workbench::test::WizardFixture;
using talvor::workbench::test::writeFile;

namespace {

enum class Vocab { Existing, New, Strings };

int indexOf(const std::vector<std::string>& list, const std::string& s)
{
    auto it = std::find(list.begin(), list.end(), s);
    return it == list.end() ? -1 : int(it - list.begin());
}

// Fills the current page the way a user who makes a valid choice would.
void fillPage(Wizard& w, int mode, Vocab vocab)
{
    WizardControls& c = w.controls;
    switch (w.currentPage()) {
    case PageBegin:
        c.optMode = mode;
        break;
    case PageVocabulary:
        c.lstVocIndex = indexOf(c.lstVoc, "digits");
        w.lstVoc_Click();
        if (vocab == Vocab::New) {
            w.optVocab_Click(1);
        } else if (vocab == Vocab::Strings) {
            w.optVocStr_Click(1);
        }
        break;
    case PageNewVocabulary:
        if (c.optVocStr == 0) {
            c.txtVocName = "animals";
            w.txtVocName_Change();
            c.txtWord = "cat";
            w.txtWord_Enter();
        } else {
            w.lstStrText_DblClick();
        }
        break;
    case PageFile:
        if (c.txtFileNameEnabled) {
            c.txtFileName = "s3";
            w.txtFileName_Change();
        }
        break;
    case PageReferences:
        w.cmdAdd_Click();
        break;
    case PageWorkDir:
        c.lstWorkDirIndex = indexOf(c.lstWorkDir, (mode == 2 || mode == 3 || mode == 6 || mode == 8) ? "dtw1" : "hmm1");
        break;
    case PageFeatures:
        c.chkFeature[0] = true;
        w.chkFeature_Click();
        break;
    default:
        break;
    }
}

// Presses Next from page 0 until the wizard is back on page 0 or stays put;
// returns every page shown, the first included.
std::vector<int> walk(Wizard& w, int mode, Vocab vocab)
{
    std::vector<int> pages{w.currentPage()};
    for (int step = 0; step < 12; ++step) {
        fillPage(w, mode, vocab);
        const int before = w.currentPage();
        w.cmdNext_Click();
        if (w.currentPage() == before)
            break;
        pages.push_back(w.currentPage());
        if (w.currentPage() == PageBegin)
            break;
    }
    return pages;
}

}  // namespace

TEST_F(WizardFixture, PageSequenceOfEveryMode)
{
    makeTree();
    struct Row {
        int mode;
        Vocab vocab;
        std::vector<int> pages;
    };
    const Row rows[] = {
        {0, Vocab::Existing, {0, 1, 3, 9, 0}},
        {0, Vocab::New, {0, 1, 2, 3, 9, 0}},
        {0, Vocab::Strings, {0, 1, 2, 3, 9, 0}},
        {1, Vocab::Existing, {0, 1, 3, 9, 0}},
        {1, Vocab::Strings, {0, 1, 3, 9, 0}},
        {2, Vocab::Existing, {0, 1, 3, 4, 5, 6, 9, 0}},
        {3, Vocab::Existing, {0, 1, 4, 5, 6, 9, 0}},
        {4, Vocab::Existing, {0, 1, 3, 5, 9, 0}},
        {5, Vocab::Existing, {0, 1, 3, 5, 9, 0}},
        {6, Vocab::Existing, {0, 1, 3, 4, 5, 6, 9, 0}},
        {7, Vocab::Existing, {0, 1, 5, 9, 0}},
        {8, Vocab::Existing, {0, 1, 4, 5, 6, 9, 0}},
        {9, Vocab::Existing, {0, 7, 0}},
        {10, Vocab::Existing, {0, 1, 3, 5, 8, 9, 0}},
        {11, Vocab::Existing, {0, 1, 3, 5, 8, 9, 0}},
        {12, Vocab::Existing, {0, 1, 5, 8, 9, 0}},
        {13, Vocab::Existing, {0, 8}},  // no experiment loaded: the page stays, with Load
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + " vocab " + std::to_string(int(row.vocab)));
        programs.opensCaption = "Statwalk in mode: " + state.ModeNames(row.mode);
        w.cmdPrevious_Click();
        ASSERT_EQ(w.currentPage(), 0);
        // HMM Training in dtw1, where DTW Matching left its word sets, asks
        // first: the user goes on.
        host.okAnswers = {true};
        EXPECT_EQ(walk(w, row.mode, row.vocab), row.pages);
        EXPECT_EQ(w.mode, row.mode);
        // Only the current page can be selected.
        for (int p = 0; p < kPageCount; ++p)
            EXPECT_EQ(w.pageEnabled(p), p == w.currentPage()) << "page " << p;
        if (row.mode == ModeRuntime) {
            EXPECT_TRUE(w.controls.cmdNextEnabled);
            EXPECT_TRUE(w.controls.cmdLoadEnabled);
            EXPECT_EQ(w.currentPage(), PageOther);
        }
    }
}

// Every Next that keeps its page says why in a message that names the
// control to mend; a Next that goes on says nothing.
TEST_F(WizardFixture, ConditionsThatKeepAPage)
{
    makeTree();
    writeFile(data() / "broken" / "broken.voc", "garbage\r\n");  // left out of the list
    struct Row {
        const char* name;
        int mode;
        Vocab vocab;
        int page;                             // where the choice is spoilt
        std::function<void(Wizard&)> spoil;   // after a valid fill
        int expectedPage;
        std::string message;                  // "" when none is shown
    };
    const std::string selectDirectory = "Select a directory in the list \"Existing Directories\".";
    const std::string noModels = "There are no models in this subdirectory. Select another subdirectory or train "
                                 "new models in a new subdirectory.";
    const Row rows[] = {
        {"no vocabulary selected", 2, Vocab::Existing, 1, [](Wizard& x) { x.controls.lstVocIndex = -1; }, 1,
         "Select a vocabulary in the list \"List of vocabularies:\"."},
        {"no word-string vocabulary selected", 0, Vocab::Strings, 1, [](Wizard& x) { x.controls.lstVocIndex = -1; },
         1, "Select a vocabulary in the list \"List of vocabularies:\"."},
        {"new vocabulary needs none", 0, Vocab::New, 1, [](Wizard& x) { x.controls.lstVocIndex = -1; }, 2, ""},
        {"word strings all empty", 0, Vocab::Strings, 2,
         [](Wizard& x) { x.controls.lstString = {"", ""}; }, 2,
         "The list \"List of strings:\" holds no word string. Double-click words of the list \"Vocabulary:\" to "
         "make one."},
        {"word strings with one", 0, Vocab::Strings, 2,
         [](Wizard& x) { x.controls.lstString = {"", "one_two", ""}; }, 3, ""},
        {"new vocabulary without a word", 0, Vocab::New, 2,
         [](Wizard& x) {
             x.controls.lstVocItems.clear();
             x.txtWord_Enter();  // an empty Enter turns Next on
         },
         2, "Enter at least one vocabulary item: type it into the box \"Enter vocabulary items:\" and press Enter."},
        {"new vocabulary named like one that cannot be used", 0, Vocab::New, 2,
         [](Wizard& x) { x.controls.txtVocName = "Broken"; }, 2, "This vocabulary already exists. Type another name."},
        {"new vocabulary without a name", 0, Vocab::New, 2, [](Wizard& x) { x.controls.txtVocName.clear(); }, 2,
         *nameProblem("", NameKind::Vocabulary)},
        {"new vocabulary named like an old one", 0, Vocab::New, 2,
         [](Wizard& x) { x.controls.txtVocName = "Digits"; }, 2, "This vocabulary already exists. Type another name."},
        {"new vocabulary with a slash", 0, Vocab::New, 2, [](Wizard& x) { x.controls.txtVocName = "../x"; }, 2,
         *nameProblem("../x", NameKind::Vocabulary)},
        {"recording name exists", 0, Vocab::Existing, 3, [](Wizard& x) { x.controls.txtFileName = "s1"; }, 3,
         "This file already exists. Type another name."},
        {"recording name exists in another case", 0, Vocab::Existing, 3,
         [](Wizard& x) { x.controls.txtFileName = "S2"; }, 3, "This file already exists. Type another name."},
        {"recording name empty", 0, Vocab::Existing, 3, [](Wizard& x) { x.controls.txtFileName.clear(); }, 3,
         "Type a name for the new recording into the box \"Filename for data to be recorded:\"."},
        {"recording name with a slash", 0, Vocab::Existing, 3,
         [](Wizard& x) { x.controls.txtFileName = "a/b"; }, 3, *nameProblem("a/b", NameKind::File)},
        {"no file selected", 1, Vocab::Existing, 3, [](Wizard& x) { x.controls.lstFilesIndex = -1; }, 3,
         "Select a file in the list \"Filename of data to be analysed:\"."},
        {"no word-string file selected", 10, Vocab::Existing, 3, [](Wizard& x) { x.controls.lstFilesIndex = -1; },
         3, "Select a file in the list \"Filename of data to be analysed:\"."},
        {"no recording to select", 4, Vocab::Existing, 3,
         [](Wizard& x) {
             x.controls.lstFiles.clear();
             x.controls.lstFilesIndex = -1;
         },
         3, "There is no recording in the vocabulary digits yet. Record one first in the mode Speech Recording."},
        {"no reference selected", 2, Vocab::Existing, 4, [](Wizard& x) { x.cmdRefData_Click(1); }, 4,
         "Select at least one file: move it from the list \"Available Data:\" to \"Selected Data:\" with \"Add >\" "
         "or \"Select all\"."},
        {"no training file selected", 3, Vocab::Existing, 4, [](Wizard& x) { x.cmdRemove_Click(); }, 4,
         "Select at least one file: move it from the list \"Available Data:\" to \"Selected Data:\" with \"Add >\" "
         "or \"Select all\"."},
        {"no reference to select", 8, Vocab::Existing, 4,
         [](Wizard& x) {
             x.cmdRefData_Click(1);
             x.controls.lstRefAvailable.clear();
         },
         4, "There is no recording in the vocabulary digits to take references from yet. Record one first in the "
            "mode Speech Recording."},
        {"work directory empty", 2, Vocab::Existing, 5, [](Wizard& x) { x.controls.lstWorkDirIndex = -1; }, 5,
         selectDirectory},
        {"training directory empty", 3, Vocab::Existing, 5, [](Wizard& x) { x.controls.lstWorkDirIndex = -1; }, 5,
         selectDirectory},
        {"new work directory without a name", 3, Vocab::Existing, 5,
         [](Wizard& x) {
             x.optDirectory_Click(0);
             x.controls.txtWorkDir.clear();
         },
         5, "Type a name for the new directory into the box under \"New Directory\"."},
        {"new DTW directory without a name", 8, Vocab::Existing, 5,
         [](Wizard& x) {
             x.optDirectory_Click(0);
             x.controls.txtWorkDir.clear();
         },
         5, "Type a name for the new directory into the box under \"New Directory\"."},
        {"new work directory that exists", 2, Vocab::Existing, 5,
         [](Wizard& x) {
             x.optDirectory_Click(0);
             x.controls.txtWorkDir = "HMM1";
         },
         5, "The directory HMM1 exists already. Type another name."},
        {"new work directory named", 3, Vocab::Existing, 5,
         [](Wizard& x) {
             x.optDirectory_Click(0);
             x.controls.txtWorkDir = "hmm2";
         },
         6, ""},
        {"new work directory _strings", 3, Vocab::Existing, 5,
         [](Wizard& x) {
             x.optDirectory_Click(0);
             x.controls.txtWorkDir = "_strings";
         },
         5, *nameProblem("_strings", NameKind::WorkDirectory)},
        {"HMM matching without models", 4, Vocab::Existing, 5,
         [](Wizard& x) { x.controls.lstWorkDirIndex = indexOf(x.controls.lstWorkDir, "dtw1"); }, 5,
         "There are no models in this subdirectory. Select another subdirectory or train new models in a new "
         "subdirectory."},
        {"HMM matching with models", 4, Vocab::Existing, 5, [](Wizard&) {}, 9, ""},
        {"strings matching without models", 10, Vocab::Existing, 5,
         [](Wizard& x) { x.controls.lstWorkDirIndex = indexOf(x.controls.lstWorkDir, "dtw1"); }, 5,
         "There are no models in this subdirectory. Select another subdirectory or train new models in a new "
         "subdirectory."},
        {"HMM recognition with no work directory", 7, Vocab::Existing, 5,
         [](Wizard& x) { x.controls.lstWorkDirIndex = -1; }, 5, selectDirectory},
        {"strings recognition in a new directory without a name", 12, Vocab::Existing, 5,
         [](Wizard& x) {
             x.optDirectory_Click(0);
             x.controls.txtWorkDir.clear();
         },
         5, noModels},
        {"strings matching in a new directory", 11, Vocab::Existing, 5,
         [](Wizard& x) {
             x.optDirectory_Click(0);
             x.controls.txtWorkDir = "hmm9";
         },
         5, noModels},
        {"no features", 2, Vocab::Existing, 6, [](Wizard& x) { x.controls.chkFeature.fill(false); }, 6,
         "Select at least one feature: tick one of the boxes under \"Features Used in Training and Testing\"."},
        {"no features for training", 3, Vocab::Existing, 6, [](Wizard& x) { x.controls.chkFeature.fill(false); }, 6,
         "Select at least one feature: tick one of the boxes under \"Features Used in Training and Testing\"."},
        {"result file is a folder", 12, Vocab::Existing, 8, [](Wizard& x) { x.controls.txtRunTimeFile = "DATA"; }, 8,
         "The result file DATA is a folder."},
        {"window message without a caption", 12, Vocab::Existing, 8,
         [](Wizard& x) {
             x.optRunTime_Click(RTWindowMessage);
             x.controls.txtRunTimeWind.clear();
         },
         8, "Results go to a window by its caption: type the receiving window's caption."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        w.cmdPrevious_Click();
        host.messages.clear();
        for (int step = 0; step < 10 && w.currentPage() != row.page; ++step) {
            fillPage(w, row.mode, row.vocab);
            w.cmdNext_Click();
        }
        ASSERT_EQ(w.currentPage(), row.page);
        fillPage(w, row.mode, row.vocab);
        row.spoil(w);
        w.cmdNext_Click();
        EXPECT_EQ(w.currentPage(), row.expectedPage);
        if (row.message.empty())
            EXPECT_TRUE(host.messages.empty()) << host.messages.front();
        else
            EXPECT_EQ(host.messages, std::vector<std::string>{row.message});
    }
}

// Next refused over word strings that are all empty leaves one empty string
// selected, so a double-click on a word starts it.
TEST_F(WizardFixture, AllEmptyWordStringsLeaveOneToFill)
{
    makeTree();
    w.cmdPrevious_Click();
    for (int step = 0; step < 10 && w.currentPage() != PageNewVocabulary; ++step) {
        fillPage(w, ModeSpeechRecording, Vocab::Strings);
        w.cmdNext_Click();
    }
    ASSERT_EQ(w.currentPage(), PageNewVocabulary);
    w.controls.lstString = {"", ""};
    w.controls.lstStringIndex = 1;
    w.cmdNext_Click();
    EXPECT_EQ(w.currentPage(), PageNewVocabulary);
    EXPECT_EQ(w.controls.lstString, std::vector<std::string>{""});
    EXPECT_EQ(w.controls.lstStringIndex, 0);
    w.controls.lstStrTextIndex = 1;
    w.lstStrText_DblClick();
    EXPECT_EQ(w.controls.lstString, std::vector<std::string>{"two"});
}

// Whatever page a user presses Next on before choosing anything, and after a
// valid choice, the wizard either goes on or says why it stays.
TEST_F(WizardFixture, NoNextStaysWithoutSayingWhy)
{
    makeTree();
    const std::pair<int, Vocab> walks[] = {
        {0, Vocab::Existing}, {0, Vocab::New}, {0, Vocab::Strings}, {1, Vocab::Existing}, {1, Vocab::Strings},
        {2, Vocab::Existing}, {3, Vocab::Existing}, {4, Vocab::Existing}, {5, Vocab::Existing},
        {6, Vocab::Existing}, {7, Vocab::Existing}, {8, Vocab::Existing}, {9, Vocab::Existing},
        {10, Vocab::Existing}, {11, Vocab::Existing}, {12, Vocab::Existing}, {13, Vocab::Existing},
    };
    int refusals = 0;
    for (const auto& [mode, vocab] : walks) {
        SCOPED_TRACE("mode " + std::to_string(mode) + " vocab " + std::to_string(int(vocab)));
        programs.opensCaption = "Statwalk in mode: " + state.ModeNames(mode);
        w.cmdPrevious_Click();
        w.controls.chkFeature.fill(false);
        auto next = [&] {
            const int before = w.currentPage();
            // A box or a question (an answered Cancel keeps the page too).
            const auto said = host.messages.size() + host.questions.size();
            w.cmdNext_Click();
            if (w.currentPage() == before) {
                EXPECT_GT(host.messages.size() + host.questions.size(), said)
                    << "Next kept page " << before << " silently";
                ++refusals;
                return false;
            }
            return true;
        };
        for (int step = 0; step < 12; ++step) {
            const int page = w.currentPage();
            // As it was entered (the Vocabulary page preselects its first
            // entry, which may be another vocabulary than the walk's).
            if (page != PageBegin && page != PageVocabulary && page != PageEnd && next())
                continue;
            fillPage(w, mode, vocab);
            if (!next() || w.currentPage() == PageBegin)
                break;
        }
    }
    EXPECT_GT(refusals, 10);
}

TEST_F(WizardFixture, EmptyDataTreeKeepsTheVocabularyPageOutsideNewVocabularies)
{
    // No DATA folder at all: only Speech Recording with New can go on.
    for (int mode : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}) {
        SCOPED_TRACE(mode);
        w.cmdPrevious_Click();
        host.messages.clear();
        w.controls.optMode = mode;
        w.cmdNext_Click();
        ASSERT_EQ(w.currentPage(), PageVocabulary);
        EXPECT_TRUE(w.controls.lstVoc.empty());
        w.cmdNext_Click();
        EXPECT_EQ(w.currentPage(), PageVocabulary);
        EXPECT_EQ(host.messages.size(), 1u);
    }
    w.cmdPrevious_Click();
    w.controls.optMode = 0;
    w.cmdNext_Click();
    EXPECT_EQ(w.controls.optVocab, 1);  // New is on when there is nothing to choose
    w.cmdNext_Click();
    EXPECT_EQ(w.currentPage(), PageNewVocabulary);
}

TEST_F(WizardFixture, ReportTexts)
{
    makeTree();
    walk(w, ModeDtwMatching, Vocab::Existing);  // ends on page 0 after the End page
    // Stop before the End page to read the summary.
    w.cmdPrevious_Click();
    std::vector<int> pages;
    for (int step = 0; step < 6; ++step) {
        fillPage(w, ModeDtwMatching, Vocab::Existing);
        w.controls.chkFeature[16] = true;
        w.controls.chkFeature[19] = true;
        if (w.currentPage() == PageReferences) {
            w.controls.lstRefAvailableIndex = 1;
            w.cmdAdd_Click();
        }
        w.cmdNext_Click();
    }
    ASSERT_EQ(w.currentPage(), PageEnd);
    const std::string line1 = " Mode: DTW Matching" + std::string(28 - 19 + 14, ' ') + " Vocabulary: digits";
    const std::string line2 = " Source File: s1" + std::string(42 - 16, ' ') + " Reference Files:   s1  s2";
    EXPECT_EQ(w.report.text(), line1 + "\n" + line2 + "\n Work directory: dtw1\n Features: c1 de ene ");

    // HMM training names its files model files.
    w.cmdPrevious_Click();
    EXPECT_EQ(w.report.text(), "");
    for (int step = 0; step < 3; ++step) {
        fillPage(w, ModeHmmTraining, Vocab::Existing);
        w.cmdNext_Click();
    }
    ASSERT_EQ(w.currentPage(), PageWorkDir);
    EXPECT_EQ(w.report.lines()[1], " Model Files:   s1");

    // Database maintenance: the Data page clears the pane.
    w.cmdPrevious_Click();
    w.controls.optMode = ModeDatabaseMaintenance;
    w.cmdNext_Click();
    EXPECT_EQ(w.report.text(), " Mode: Database Maintanence");
    EXPECT_EQ(w.controls.lstDataVoc, (std::vector<std::string>{"colours", "digits"}));
    w.cmdNext_Click();
    EXPECT_EQ(w.currentPage(), PageBegin);
    EXPECT_EQ(w.report.text(), "");

    // Speech Recording: a new vocabulary is reported by the New Vocabulary
    // page; with word strings of an existing one, both pages report it.
    const std::string mode0 = " Mode: Speech Recording" + std::string(28 - 23, ' ');
    struct Row {
        Vocab vocab;
        std::string report;
    };
    const Row rows[] = {
        {Vocab::New, mode0 + std::string(14, ' ') + " Vocabulary: animals\n Source File: s3"},
        {Vocab::Strings, mode0 + std::string(14, ' ') + " Vocabulary: digits\n" + std::string(28, ' ') +
                             " Vocabulary: digits\n Source File: s3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.vocab));
        w.cmdPrevious_Click();
        for (int step = 0; step < 4 && w.currentPage() != PageEnd; ++step) {
            fillPage(w, ModeSpeechRecording, row.vocab);
            w.cmdNext_Click();
        }
        ASSERT_EQ(w.currentPage(), PageEnd);
        EXPECT_EQ(w.report.text(), row.report + std::string(42 - 16, ' '));
    }
}

TEST_F(WizardFixture, PrintZones)
{
    ReportPane r;
    r.print("abc");
    r.advanceZones(1);
    r.print("x");
    r.advanceZones(2);
    r.printLine("y");
    r.advanceZones(1);  // at the start of a line: one whole zone
    r.print(std::string(14, 'z'));
    r.advanceZones(1);  // exactly at a zone boundary: the next one
    r.print("w");
    EXPECT_EQ(r.text(), "abc" + std::string(11, ' ') + "x" + std::string(27, ' ') + "y\n" + std::string(14, ' ') +
                            std::string(14, 'z') + std::string(14, ' ') + "w");
}

TEST_F(WizardFixture, BeginAgainKeepsTheChoices)
{
    makeTree();
    for (int step = 0; step < 4; ++step) {  // mode 2 up to the Work Dir page
        fillPage(w, ModeDtwMatching, Vocab::Existing);
        w.cmdNext_Click();
    }
    fillPage(w, ModeDtwMatching, Vocab::Existing);
    w.cmdNext_Click();
    ASSERT_EQ(w.currentPage(), PageFeatures);
    w.controls.lstVocItems = {"a", "b"};
    w.controls.txtVocName = "v";
    w.controls.txtWord = "w";
    w.controls.txtSize = " 2";
    w.controls.cmdNextEnabled = false;
    w.controls.cmdRemoveEnabled = true;
    w.controls.optVocabNewEnabled = false;

    w.cmdPrevious_Click();
    EXPECT_EQ(w.currentPage(), PageBegin);
    EXPECT_EQ(w.curTab, 0);
    EXPECT_EQ(w.nextTab, 0);
    EXPECT_EQ(w.mode, ModeDtwMatching);
    EXPECT_EQ(w.vocName, "digits");
    EXPECT_EQ(w.sourceFile, "s1");
    EXPECT_EQ(w.workDir, "dtw1");
    EXPECT_TRUE(w.controls.lstVocItems.empty());
    EXPECT_EQ(w.controls.txtVocName, "");
    EXPECT_EQ(w.controls.txtWord, "");
    EXPECT_EQ(w.controls.txtSize, "0");
    EXPECT_EQ(w.report.text(), "");
    EXPECT_TRUE(w.controls.cmdNextEnabled);
    EXPECT_FALSE(w.controls.cmdRemoveEnabled);
    EXPECT_TRUE(w.controls.optVocabNewEnabled);
    for (int p = 0; p < kPageCount; ++p)
        EXPECT_EQ(w.pageEnabled(p), p == 0) << p;
}

namespace {

// The prompt a page shows: its own, or on the pages that hold several the
// one its set-up chose (page 8: 16 over the run-time mode's result options).
int shownPrompt(const Wizard& w)
{
    const WizardControls& c = w.controls;
    switch (w.currentPage()) {
    case PageFile:
        return c.fileNamePrompt;
    case PageWorkDir:
        return c.workDirPrompt;
    case PageFeatures:
        return c.featuresPrompt;
    case PageOther:
        return c.resultPassingEnabled ? 16 : 8;
    default:
        return w.currentPage();
    }
}

// The prompt that each page shows in a mode.
int modePrompt(int mode, int page)
{
    const auto in = [mode](std::initializer_list<int> modes) {
        return std::find(modes.begin(), modes.end(), mode) != modes.end();
    };
    switch (page) {
    case PageFile:
        return mode == ModeSpeechRecording       ? 3
               : mode == ModeSignalExploring     ? 11
               : mode == ModeStringsPickMatchHmm ? 10
                                                 : 12;
    case PageWorkDir:
        return in({2, 6, 8}) ? 13 : in({4, 5, 7}) ? 14 : 5;
    case PageFeatures:
        return in({4, 5, 7}) ? 6 : 15;
    case PageOther:
        return mode == ModeRuntime ? 16 : 8;
    default:
        return page;
    }
}

// A list as the window shows it: its entries and the one selected.
std::string listView(const std::vector<std::string>& list, int index)
{
    std::string s = "[";
    for (std::size_t i = 0; i < list.size(); ++i)
        s += (i ? "," : "") + list[i];
    s += "]";
    if (index >= 0 && std::size_t(index) < list.size())
        s += " " + list[std::size_t(index)];
    return s;
}

// Everything the current page shows once it is set up, but the feature
// ticks, which are kept from pass to pass.
std::string pageView(const Wizard& w)
{
    const WizardControls& c = w.controls;
    const int prompt = shownPrompt(w);
    std::ostringstream s;
    s << "page " << w.currentPage() << ", prompt " << prompt << " \"" << w.prompts[std::size_t(prompt)] << "\"\n";
    switch (w.currentPage()) {
    case PageBegin:
        s << "runtime " << c.optRunTime << " " << w.runTimeMode << "\n";
        break;
    case PageVocabulary:
        s << listView(c.lstVoc, c.lstVocIndex) << " " << listView(c.lstVocPrev, -1) << " "
          << listView(c.lstVocFilePrev, c.lstVocFilePrevIndex) << " notes " << c.vocabulariesNote << "|"
          << c.previewNote << "\nvocab " << c.optVocab << c.optVocabExistingEnabled << c.optVocabNewEnabled
          << " words " << c.optVocStr << c.optVocStrStringsEnabled << "\n";
        break;
    case PageNewVocabulary:
        // Of the two frames, the one for words or the one for word strings.
        s << c.page2Caption << "\n";
        if (c.optVocStr == 0)
            s << "name " << c.txtVocName << " " << listView(c.lstVocItems, c.lstVocItemsIndex) << " " << c.txtWord
              << " " << c.txtSize << "\n";
        else
            s << listView(c.lstStrText, c.lstStrTextIndex) << " " << listView(c.lstString, c.lstStringIndex) << "\n";
        break;
    case PageFile:
        s << "name " << c.txtFileName << c.txtFileNameEnabled << " " << listView(c.lstFiles, c.lstFilesIndex)
          << " note " << c.recordingsNote << " remove " << c.cmdRemoveEnabled << "\n";
        break;
    case PageReferences:
        s << listView(c.lstRefAvailable, c.lstRefAvailableIndex) << " "
          << listView(c.lstRefSelected, c.lstRefSelectedIndex) << " add " << c.cmdAddEnabled << " remove "
          << c.cmdRemoveEnabled << " note " << c.recordingsNote << "\n";
        break;
    case PageWorkDir:
        s << "directory " << c.optDirectory << c.optDirectoryNewEnabled << c.optDirectoryExistingEnabled << " "
          << c.txtWorkDir << " " << listView(c.lstWorkDir, c.lstWorkDirIndex) << " models " << c.cmdModelsVisible
          << "\n";
        break;
    case PageFeatures:
        s << "boxes enabled " << c.chkFeatureEnabled << "\n";
        break;
    case PageData:
        s << c.optData << " " << listView(c.lstDataVoc, c.lstDataVocIndex) << " "
          << listView(c.lstDataFile, c.lstDataFileIndex) << " " << listView(c.lstDataDir, c.lstDataDirIndex) << " "
          << listView(c.lstDataFileString, c.lstDataFileStringIndex) << "\n";
        break;
    case PageOther:
        s << "frames " << c.recogniserOptionsEnabled << c.resultPassingEnabled << " runtime " << c.optRunTime << " "
          << w.runTimeMode << " options";
        for (bool on : c.optRunTimeEnabled)
            s << on;
        s << " hide " << c.chcRThide << c.chcRThideEnabled << "\n";
        break;
    case PageEnd:
        s << c.txtDescription << "\n";
        break;
    default:
        break;
    }
    s << "next " << c.cmdNextEnabled << " save " << c.cmdSaveEnabled << " load " << c.cmdLoadEnabled << "\n"
      << w.report.text();
    return s.str();
}

std::array<bool, kFeatureCount> ticks(std::initializer_list<int> features)
{
    std::array<bool, kFeatureCount> on{};
    for (int f : features)
        on[std::size_t(f)] = true;
    return on;
}

}  // namespace

// A page shows what its mode and the chosen work directory call for, whatever
// mode the pass before went through: every page of every mode, walked after a
// pass (started to the end) through each kind of mode, shows what it shows
// on a first pass, with the prompt of its mode.  The feature ticks are kept
// from pass to pass; a mode that matches against models takes those of the
// models in its work directory.
TEST_F(WizardFixture, EveryPageShowsItsOwnModeAfterAPassThroughAnother)
{
    makeTree();
    // The walks match in hmm1 (c1, here with 6 states and 3 mixtures); the
    // passes before them match in hmm2 (dc1 and ene, 5 states, 2 mixtures)
    // and train anew in hmm3.
    StatwalkConfig models;
    models.vocabulary = "digits";
    models.files = {"s1", "s2"};
    const auto writeModels = [&](const char* folder, std::initializer_list<int> features, int states,
                                 int mixtures) {
        models.workDirectory = folder;
        models.features = ticks(features);
        models.featureCount = std::int32_t(features.size());
        models.states = states;
        models.mixtures = mixtures;
        std::string copy;
        statwalkConfigText(models, &copy);
        writeFile(data() / "digits" / folder / "STATWALK1.EDF", copy);
    };
    writeModels("hmm1", {0}, 6, 3);
    writeModels("hmm3", {8, 19}, 5, 2);
    writeModels("hmm2", {8, 19}, 5, 2);
    // The run-time mode's pass runs a saved STRINGS: Speak & Recognize (HMM) in hmm2.
    const std::string experiment = dir.path() + "/strings.cfv";
    w.mode = ModeStringsSpeakRecognizeHmm;
    w.vocName = "digits";
    w.workDir = "hmm2";
    w.controls.optVocab = 0;
    w.controls.chkFeature = models.features;
    ASSERT_TRUE(w.Save_CFV(experiment));

    const auto hmm = [](int mode) { return mode != 2 && mode != 6 && mode != 8; };
    struct Pass {
        int mode;
        Vocab vocab;
    };
    std::vector<Pass> passes;
    for (int mode = 0; mode < kModeCount; ++mode) {
        passes.push_back({mode, Vocab::Existing});
        if (mode == ModeSpeechRecording)
            passes.push_back({mode, Vocab::New});
        if (mode == ModeSpeechRecording || mode == ModeSignalExploring)
            passes.push_back({mode, Vocab::Strings});
    }

    // One pass as a user makes it, the mode started on the End page; the
    // features ticked on the Features page are cep3 and svf.  Returns the
    // ticks as they were when the mode started.
    const auto pass = [&](const Pass& p) {
        std::array<bool, kFeatureCount> started{};
        programs.opensCaption = "Statwalk in mode: " + state.ModeNames(p.mode);
        if (p.mode == ModeRuntime)
            host.fileAnswers = {experiment};
        std::vector<int> pages{w.currentPage()};
        for (int step = 0; step < 12 && !(step && w.currentPage() == PageBegin); ++step) {
            fillPage(w, p.mode, p.vocab);
            if (w.currentPage() == PageWorkDir && hmm(p.mode))
                w.controls.lstWorkDirIndex =
                    indexOf(w.controls.lstWorkDir, p.mode == ModeHmmTraining ? "hmm3" : "hmm2");
            if (w.currentPage() == PageFeatures) {
                w.controls.chkFeature = ticks({2, 18});
                w.chkFeature_Click();
            }
            started = w.controls.chkFeature;
            w.cmdNext_Click();
            pages.push_back(w.currentPage());
        }
        // Every pass got through (Database Maintenance has no End page).
        EXPECT_NE(std::find(pages.begin(), pages.end(), p.mode == ModeDatabaseMaintenance ? PageData : PageEnd),
                  pages.end());
        EXPECT_EQ(w.currentPage(), PageBegin);
        if (w.currentPage() != PageBegin)
            w.cmdPrevious_Click();
        // The new vocabulary goes again, for the next pass to make it anew.
        std::filesystem::remove_all(data() / "animals");
        return started;
    };

    // The walk of a mode up to its End page (or its last page): each page's
    // view and prompt as it is entered, the messages shown on the way, and
    // the feature ticks as the Features page is entered.
    struct Walk {
        std::vector<std::string> views;
        std::vector<std::pair<int, int>> prompts;  // page, prompt shown
        std::vector<std::string> messages;
        std::optional<std::array<bool, kFeatureCount>> featuresOnEntry;
    };
    const auto walkPages = [&](Wizard& x, const Pass& p) {
        Walk walk;
        host.messages.clear();
        walk.views.push_back(pageView(x));
        for (int step = 0; step < 12 && x.currentPage() != PageEnd; ++step) {
            fillPage(x, p.mode, p.vocab);
            const int before = x.currentPage();
            x.cmdNext_Click();
            if (x.currentPage() == before)
                break;
            walk.views.push_back(pageView(x));
            walk.prompts.emplace_back(x.currentPage(), shownPrompt(x));
            if (x.currentPage() == PageFeatures)
                walk.featuresOnEntry = x.controls.chkFeature;
            if (x.currentPage() == PageBegin)
                break;
        }
        walk.messages = host.messages;
        return walk;
    };

    for (const Pass& current : passes) {
        for (const Pass& before : passes) {
            SCOPED_TRACE("mode " + std::to_string(current.mode) + "/" + std::to_string(int(current.vocab)) +
                         " after mode " + std::to_string(before.mode) + "/" + std::to_string(int(before.vocab)));
            const std::array<bool, kFeatureCount> kept = pass(before);

            // A wizard that has had no pass yet, with the same ticks.
            Wizard first{host, programs, state};
            first.Form_Load();
            first.controls.chkFeature = kept;
            const Walk expected = walkPages(first, current);
            const Walk walk = walkPages(w, current);
            EXPECT_EQ(walk.views, expected.views);
            EXPECT_EQ(walk.messages, expected.messages);
            for (const auto& [page, prompt] : walk.prompts)
                EXPECT_EQ(prompt, modePrompt(current.mode, page)) << "page " << page;

            if (current.mode == 2 || current.mode == 3 || current.mode == 6 || current.mode == 8) {
                // The Features page shows the ticks the last pass left.
                EXPECT_EQ(walk.featuresOnEntry, kept);
            } else if (current.mode == 4 || current.mode == 5 || current.mode == 7 ||
                       (current.mode >= 10 && current.mode <= 12)) {
                // Those of the models in hmm1, with their states and mixtures.
                EXPECT_EQ(w.controls.chkFeature, ticks({0}));
                EXPECT_EQ(w.numFeat, 1);
                EXPECT_EQ(w.nStates, 6);
                EXPECT_EQ(w.nMixtures, 3);
            }
            w.cmdPrevious_Click();
        }
    }
}

TEST_F(WizardFixture, FormLoadState)
{
    EXPECT_EQ(w.dataPath, dir.path() + "/");
    EXPECT_EQ(w.nStates, 8);
    EXPECT_EQ(w.nMixtures, 1);
    EXPECT_EQ(w.wordStringLimit, 5);
    EXPECT_EQ(w.FeatureNames[0], "c1    ");
    EXPECT_EQ(w.FeatureNames[15], "dc8   ");
    EXPECT_EQ(w.FeatureNames[19], "ene   ");
    EXPECT_EQ(state.ModeNames(9), "Database Maintanence");
    EXPECT_EQ(w.currentPage(), 0);
    for (int p = 0; p < kPageCount; ++p)
        EXPECT_EQ(w.pageEnabled(p), p == 0);
    EXPECT_STREQ(pageCaption(8), "Other configurations");
    EXPECT_STREQ(modeOptionCaption(10), "Pick & Match (HMM)");
    EXPECT_STREQ(modeOptionCaption(13), "Talvor's Recognition Engine");
}

TEST(ExperimentSuffix, EndsInCfvInAnyCase)
{
    struct Row {
        const char* name;
        bool ok;
    };
    const Row rows[] = {{"a.cfv", true},  {"/x/TALVOR-II.CFV", true}, {"b.CfV", true}, {".cfv", true},
                        {"a.cfg", false}, {"cfv", false},             {"a.cfv.txt", false}, {"", false},
                        {"acfv", false}};
    for (const Row& r : rows)
        EXPECT_EQ(hasExperimentSuffix(r.name), r.ok) << r.name;
}

TEST_F(WizardFixture, LoadAndSaveExperimentFiles)
{
    makeTree();
    // Walk mode 3 to the End page and save.
    for (int step = 0; step < 5; ++step) {
        fillPage(w, ModeHmmTraining, Vocab::Existing);
        if (w.currentPage() == PageReferences)
            w.cmdRefData_Click(0);
        w.cmdNext_Click();
    }
    ASSERT_EQ(w.currentPage(), PageEnd);
    ASSERT_TRUE(w.controls.cmdSaveEnabled);
    w.controls.txtDescription = "two \"speakers\"";
    host.fileAnswers.push_back(dir.path() + "/exp1");  // no suffix: ".CFV" is added
    w.cmdSave_Click();
    EXPECT_EQ(host.dialogTitles.back(), "Save Talvor configuration file.");
    std::string bytes;
    ASSERT_TRUE(readFileWhole(dir.path() + "/exp1.CFV", &bytes));
    EXPECT_EQ(bytes.substr(0, 90), "\"Configuration File for TALVOR II\"\r\nDescription:\t\"two *speakers*\"\r\n"
                                   "Working_mode:\t3\r\nTrue\r\n");
    EXPECT_NE(bytes.find("Count_of_ref._files:\t2\r\ns1\r\ns2\r\nFeatures:\r\n1\r\n0\r\n"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "\n0\r\n\r\n");  // one extra line end

    // A name that does not end in .cfv is ignored; cancel does nothing.
    w.cmdPrevious_Click();
    writeFile(std::filesystem::path(dir.path()) / "exp1.txt", bytes);
    host.fileAnswers.push_back(dir.path() + "/exp1.txt");
    host.fileAnswers.push_back(std::nullopt);
    w.cmdLoad_Click();
    w.cmdLoad_Click();
    EXPECT_EQ(host.dialogTitles.back(), "Open Talvor configuration file.");
    EXPECT_EQ(w.currentPage(), PageBegin);
    EXPECT_EQ(w.report.text(), "");

    // Outside mode 13 a loaded file goes to the End page.
    w.mode = ModeDtwMatching;
    w.vocName.clear();
    w.controls.lstRefSelected.clear();
    w.controls.chkFeature.fill(false);
    std::filesystem::rename(std::filesystem::path(dir.path()) / "exp1.txt",
                            std::filesystem::path(dir.path()) / "exp1.cFv");
    host.fileAnswers.push_back(dir.path() + "/exp1.cFv");
    w.cmdLoad_Click();
    EXPECT_EQ(w.currentPage(), PageEnd);
    EXPECT_EQ(w.mode, ModeHmmTraining);
    EXPECT_EQ(w.vocName, "digits");
    EXPECT_EQ(w.sourceFile, "");  // "---" stands for no name
    EXPECT_EQ(w.workDir, "dtw1");
    EXPECT_EQ(w.controls.lstRefSelected, (std::vector<std::string>{"s1", "s2"}));
    EXPECT_EQ(w.numFeat, 1);
    EXPECT_EQ(w.controls.txtDescription, "two *speakers*");
    EXPECT_NE(w.report.text().find(" Model Files:   s1  s2"), std::string::npos);

    // In mode 13 the file is read and the wizard stays where it is.
    w.cmdPrevious_Click();
    w.controls.optMode = ModeRuntime;
    host.fileAnswers.push_back(std::nullopt);  // page 8 opens the dialog by itself
    w.cmdNext_Click();
    ASSERT_EQ(w.currentPage(), PageOther);
    w.mode = ModeRuntime;
    w.controls.cmdLoadEnabled = true;
    host.fileAnswers.push_back(dir.path() + "/exp1.CFV");
    w.cmdLoad_Click();
    EXPECT_EQ(w.currentPage(), PageOther);
    EXPECT_EQ(w.mode, ModeHmmTraining);

    // A short file changes nothing and says so.
    writeFile(std::filesystem::path(dir.path()) / "short.cfv", bytes.substr(0, bytes.find("Features:")));
    w.cmdPrevious_Click();
    w.mode = ModeDtwMatching;
    w.vocName = "keep";
    host.messages.clear();
    host.fileAnswers.push_back(dir.path() + "/short.cfv");
    w.cmdLoad_Click();
    EXPECT_EQ(w.vocName, "keep");
    EXPECT_EQ(w.mode, ModeDtwMatching);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0],
              dir.path() + "/short.cfv is not a usable Talvor configuration file: it ends before its last item.");
}

TEST_F(WizardFixture, RuntimeModeWithoutAnExperimentSaysSoAndKeepsLoadOn)
{
    makeTree();
    // A good experiment, and one of each kind that cannot be run.
    w.mode = ModeSpeakRecognizeDtw;
    w.vocName = "digits";
    w.workDir = "dtw1";
    w.controls.lstRefSelected = {"s1"};
    w.controls.chkFeature[3] = true;
    const std::string good = dir.path() + "/run.cfv";
    ASSERT_TRUE(w.Save_CFV(good));
    std::string bytes;
    ASSERT_TRUE(readFileWhole(good, &bytes));
    writeFile(std::filesystem::path(dir.path()) / "short.cfv", bytes.substr(0, bytes.find("Features:")));
    for (int m : {int(ModeRuntime), int(ModeDatabaseMaintenance)}) {
        std::string other = bytes;
        other.replace(other.find("Working_mode:\t8"), 15, "Working_mode:\t" + std::to_string(m));
        writeFile(std::filesystem::path(dir.path()) / ("mode" + std::to_string(m) + ".cfv"), other);
    }
    writeFile(std::filesystem::path(dir.path()) / "run.txt", bytes);
    w.mode = 0;

    const std::string needed =
        "Talvor's Recognition Engine runs a saved experiment: an experiment file is needed. Press Load to choose one.";
    const std::string p = dir.path() + "/";
    struct Row {
        const char* name;
        std::optional<std::string> answer;  // the open dialog's
        std::string why;
    };
    const Row rows[] = {
        {"cancelled", std::nullopt, "No experiment file was chosen."},
        {"an empty name", std::string(), "No experiment file was chosen."},
        {"no such file", p + "none.cfv", p + "none.cfv cannot be read."},
        {"not an experiment file", p + "run.txt", p + "run.txt is no experiment file: its name does not end in .cfv."},
        {"a short file", p + "short.cfv",
         p + "short.cfv is not a usable Talvor configuration file: it ends before its last item."},
        {"the run-time mode itself", p + "mode13.cfv",
         p + "mode13.cfv is not a usable Talvor configuration file: the working mode 13 (Talvor's runtime) is not "
             "one that an experiment can start."},
        {"database maintenance", p + "mode9.cfv",
         p + "mode9.cfv is not a usable Talvor configuration file: the working mode 9 (Database Maintanence) is not "
             "one that an experiment can start."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        w.cmdPrevious_Click();
        w.controls.optMode = ModeRuntime;
        host.messages.clear();
        host.fileAnswers = {row.answer};
        w.cmdNext_Click();  // page 8 asks for the experiment at once
        ASSERT_EQ(w.currentPage(), PageOther);
        EXPECT_EQ(host.messages, std::vector<std::string>{row.why + "\r\n" + needed});
        ASSERT_GE(w.report.lines().size(), 2u);
        EXPECT_EQ(w.report.lines()[w.report.lines().size() - 2], "No experiment loaded: " + row.why);
        EXPECT_EQ(w.mode, ModeRuntime);
        EXPECT_TRUE(w.controls.cmdLoadEnabled);
        EXPECT_TRUE(w.controls.cmdNextEnabled);
        // Next has nowhere to go and says why.
        host.messages.clear();
        w.cmdNext_Click();
        EXPECT_EQ(w.currentPage(), PageOther);
        EXPECT_EQ(host.messages, std::vector<std::string>{needed});
        // Load works here: the page is set up for the loaded mode.
        host.messages.clear();
        host.fileAnswers = {good};
        w.cmdLoad_Click();
        EXPECT_EQ(host.messages, std::vector<std::string>{});
        EXPECT_EQ(w.currentPage(), PageOther);
        EXPECT_EQ(w.mode, ModeSpeakRecognizeDtw);
        EXPECT_FALSE(w.controls.cmdLoadEnabled);
        EXPECT_EQ(w.controls.optRunTimeEnabled, (std::array<bool, 5>{true, true, true, false, false}));
        EXPECT_EQ(w.runTimeMode, 1);
        w.cmdNext_Click();
        EXPECT_EQ(w.currentPage(), PageEnd);
    }

    // Outside the run-time page such files are refused too: the End page is
    // never reached with nothing to start.
    w.cmdPrevious_Click();
    host.messages.clear();
    host.fileAnswers = {p + "mode13.cfv"};
    w.cmdLoad_Click();
    EXPECT_EQ(w.currentPage(), PageBegin);
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(WizardFixture, RuntimeModeLoadsAnExperimentOnItsOptionsPage)
{
    makeTree();
    // Save a Speak & Recognize (DTW) experiment, then run it in mode 13.
    w.mode = ModeSpeakRecognizeDtw;
    w.vocName = "digits";
    w.sourceFile = "x";
    w.workDir = "dtw1";
    w.controls.lstRefSelected = {"s1"};
    w.controls.chkFeature[3] = true;
    host.fileAnswers.push_back(dir.path() + "/run.cfv");
    w.cmdSave_Click();

    w.cmdPrevious_Click();
    w.controls.optMode = ModeRuntime;
    host.fileAnswers.push_back(dir.path() + "/run.cfv");
    w.cmdNext_Click();
    // The file is read on the options page, which is then set up for the
    // loaded mode: results may go to a text file or a window.
    EXPECT_EQ(w.currentPage(), PageOther);
    EXPECT_EQ(w.mode, ModeSpeakRecognizeDtw);
    EXPECT_FALSE(w.controls.cmdLoadEnabled);
    EXPECT_FALSE(w.controls.recogniserOptionsEnabled);
    EXPECT_TRUE(w.controls.resultPassingEnabled);
    EXPECT_EQ(w.controls.optRunTime, 1);
    EXPECT_EQ(w.runTimeMode, 1);
    EXPECT_EQ(w.controls.optRunTimeEnabled, (std::array<bool, 5>{true, true, true, false, false}));
    EXPECT_TRUE(w.controls.chcRThideEnabled);
    w.cmdNext_Click();
    EXPECT_EQ(w.currentPage(), PageEnd);
    w.cmdNext_Click();  // starts the loaded mode, then begins again
    EXPECT_EQ(w.currentPage(), PageBegin);
    EXPECT_EQ(hosted.log.calls.back(), "wavescope.LoadMode(8,digits,x,dtw1)");
}

TEST_F(WizardFixture, RunModeStartsTheModeAndBeginsAgain)
{
    makeTree();
    host.messages.clear();
    programs.opensCaption = "Statwalk in mode: HMM Matching";
    walk(w, ModeHmmMatching, Vocab::Existing);
    EXPECT_EQ(w.currentPage(), PageBegin);
    EXPECT_EQ(host.messages, std::vector<std::string>{});
    EXPECT_EQ(programs.started, std::vector<std::string>{dir.path() + "/statwalk2"});
}

TEST_F(WizardFixture, PageControls)
{
    makeTree();
    w.controls.optMode = ModeDtwMatching;
    w.cmdNext_Click();
    // Vocabulary page: first vocabulary chosen, its words and recordings shown.
    EXPECT_EQ(w.controls.lstVoc, (std::vector<std::string>{"colours", "digits"}));
    EXPECT_EQ(w.controls.optVocab, 0);
    EXPECT_FALSE(w.controls.optVocabNewEnabled);
    EXPECT_EQ(w.controls.lstVocPrev, (std::vector<std::string>{"red"}));
    w.controls.lstVocIndex = 1;
    w.lstVoc_Click();
    EXPECT_EQ(w.controls.lstVocPrev, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(w.controls.lstVocFilePrev, (std::vector<std::string>{"s1", "s2"}));
    w.cmdNext_Click();
    w.cmdNext_Click();
    ASSERT_EQ(w.currentPage(), PageReferences);
    EXPECT_FALSE(w.controls.cmdNextEnabled);
    // The same reference twice stays one entry; at most five in DTW.
    w.cmdAdd_Click();
    w.cmdAdd_Click();
    EXPECT_EQ(w.controls.lstRefSelected, (std::vector<std::string>{"s1"}));
    EXPECT_TRUE(w.controls.cmdNextEnabled);
    for (int i = 3; i <= 8; ++i) {
        writeFile(data() / "digits" / ("t" + std::to_string(i) + ".lab"), " 0\t 0\t 3\t 0\tone\t\r\n");
        writeFile(data() / "digits" / ("t" + std::to_string(i) + ".par"), std::string(23 * 80, '\0'));
    }
    w.SSTab1_Click(PageReferences);
    w.cmdRefData_Click(0);
    EXPECT_EQ(w.controls.lstRefSelected.size(), 5u);
    w.mode = ModeHmmTraining;
    w.cmdRefData_Click(0);
    EXPECT_EQ(w.controls.lstRefSelected.size(), 8u);
    w.cmdRefData_Click(1);
    EXPECT_TRUE(w.controls.lstRefSelected.empty());
    EXPECT_FALSE(w.controls.cmdNextEnabled);

    // Word strings: at most five words, "Delete string" keeps the last entry.
    w.vocName = "digits";
    w.controls.optVocStr = 1;
    w.SSTab1_Click(PageNewVocabulary);
    EXPECT_EQ(w.controls.lstStrText, (std::vector<std::string>{"one", "two", "three"}));
    for (int i = 0; i < 6; ++i)
        w.lstStrText_DblClick();
    EXPECT_EQ(w.controls.lstString, (std::vector<std::string>{"one_one_one_one_one"}));
    w.cmdStr_Click(1);
    EXPECT_EQ(w.controls.lstString.size(), 1u);
    w.cmdStr_Click(0);
    w.cmdStr_Click(1);
    EXPECT_EQ(w.controls.lstString.size(), 1u);
    EXPECT_EQ(w.controls.lstStringIndex, 0);

    // Work Dir page of a vocabulary without work directories: New Directory,
    // and the "_strings" folder made on the way.
    w.vocName = "colours";
    w.mode = ModeDtwMatching;
    w.SSTab1_Click(PageWorkDir);
    EXPECT_EQ(w.controls.optDirectory, 0);
    EXPECT_FALSE(w.controls.optDirectoryExistingEnabled);
    EXPECT_TRUE(std::filesystem::is_directory(data() / "colours" / "_strings"));
    w.vocName = "digits";
    w.SSTab1_Click(PageWorkDir);
    EXPECT_EQ(w.controls.lstWorkDir, (std::vector<std::string>{"dtw1", "hmm1"}));  // no "_strings"
}

TEST_F(WizardFixture, ReferencesPageRefusesMoreThanFiveHundredDtwReferences)
{
    makeTree();  // s1 and s2: one word each
    std::string rows;
    for (int k = 0; k < 499; ++k)
        rows += " " + std::to_string(k) + "\t 0\t 3\t 0\tone\t\r\n";
    writeFile(data() / "digits" / "big.lab", rows);
    writeFile(data() / "digits" / "big.par", std::string(23 * 80, '\0'));
    w.controls.optMode = ModeSpeakRecognizeDtw;
    w.cmdNext_Click();
    w.controls.lstVocIndex = 1;
    w.lstVoc_Click();
    w.cmdNext_Click();
    ASSERT_EQ(w.currentPage(), PageReferences);
    const std::vector<std::string>& available = w.controls.lstRefAvailable;
    auto add = [&](const std::string& name) {
        w.controls.lstRefAvailableIndex =
            int(std::find(available.begin(), available.end(), name) - available.begin());
        w.cmdAdd_Click();
    };
    add("big");
    add("s1");  // 500: still taken
    EXPECT_EQ(w.controls.lstRefSelected, (std::vector<std::string>{"big", "s1"}));
    EXPECT_TRUE(host.messages.empty());
    add("s2");  // 501: refused, and the box says how many
    EXPECT_EQ(w.controls.lstRefSelected, (std::vector<std::string>{"big", "s1"}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "The reference files hold 501 words; the DTW comparer takes at most 500 "
                                "references. Choose fewer files.");
    // "Select all" the same; the selection stays as it was.
    w.cmdRefData_Click(0);
    EXPECT_EQ(w.controls.lstRefSelected, (std::vector<std::string>{"big", "s1"}));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1], host.messages[0]);
    // Training has no such limit.
    w.mode = ModeHmmTraining;
    w.cmdRefData_Click(0);
    EXPECT_EQ(w.controls.lstRefSelected.size(), 3u);
    EXPECT_EQ(host.messages.size(), 2u);
}

// A recording that cannot be used (a .lab of no bytes, as a take without a
// word used to leave, or a .lab without its .par) is not offered by any list
// of recordings; the page names it and says why.  A new recording's name must
// still differ from it.
TEST_F(WizardFixture, UnusableRecordingsAreLeftOutOfEveryListAndNamed)
{
    makeTree();
    writeFile(data() / "digits" / "e1.lab", "");
    writeFile(data() / "digits" / "n1.lab", " 0\t 0\t 3\t 0\tone\t\r\n");
    writeFile(data() / "digits" / "_strings" / "e2.lab", "");
    const std::string two = "Not listed because they cannot be used: e1 (e1.lab holds no words), n1 (n1.par is "
                            "missing). Database Maintenance can delete them.";
    const std::string oneString =
        "Not listed because it cannot be used: e2 (e2.lab holds no words). Database Maintenance can delete it.";
    struct Row {
        int mode;
        int page;
        bool strings;  // word strings of the existing vocabulary
        std::vector<std::string> listed;
        std::string note;
    };
    const std::vector<std::string> usable{"s1", "s2"};
    const Row rows[] = {
        {ModeSignalExploring, PageFile, false, usable, two},
        {ModeSignalExploring, PageFile, true, {"w1"}, oneString},
        {ModeDtwMatching, PageFile, false, usable, two},
        {ModeHmmMatching, PageFile, false, usable, two},
        {ModePickMatchHmm, PageFile, false, usable, two},
        {ModePickMatchDtw, PageFile, false, usable, two},
        {ModeStringsPickMatchHmm, PageFile, true, {"w1"}, oneString},
        {ModeHmmSequentialParallel, PageFile, false, usable, two},
        {ModeDtwMatching, PageReferences, false, usable, two},
        {ModeHmmTraining, PageReferences, false, usable, two},
        {ModePickMatchDtw, PageReferences, false, usable, two},
        {ModeSpeakRecognizeDtw, PageReferences, false, usable, two},
        // Speech Recording lists every name that is taken.
        {ModeSpeechRecording, PageFile, false, {"e1", "n1", "s1", "s2"}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + " page " + std::to_string(row.page) +
                     (row.strings ? " strings" : ""));
        w.mode = row.mode;
        w.vocName = "digits";
        w.controls.optVocab = 0;
        w.controls.optVocStr = row.strings ? 1 : 0;
        host.messages.clear();
        w.SSTab1_Click(row.page);
        const auto& list = row.page == PageFile ? w.controls.lstFiles : w.controls.lstRefAvailable;
        EXPECT_EQ(list, row.listed);
        EXPECT_EQ(w.controls.recordingsNote, row.note);
        EXPECT_TRUE(host.messages.empty());
    }

    // The Vocabulary page's preview offers what those pages offer, with the
    // same line under it.
    w.cmdPrevious_Click();
    w.controls.optMode = ModeSpeechRecording;
    w.cmdNext_Click();
    w.controls.lstVocIndex = indexOf(w.controls.lstVoc, "digits");
    w.lstVoc_Click();
    EXPECT_EQ(w.controls.lstVocFilePrev, usable);
    EXPECT_EQ(w.controls.previewNote, two);
    w.optVocStr_Click(1);
    EXPECT_EQ(w.controls.lstVocFilePrev, (std::vector<std::string>{"w1"}));
    EXPECT_EQ(w.controls.previewNote, oneString);
    w.controls.lstVocIndex = indexOf(w.controls.lstVoc, "colours");
    w.lstVoc_Click();
    EXPECT_TRUE(w.controls.lstVocFilePrev.empty());
    EXPECT_EQ(w.controls.previewNote, "");

    // Nothing usable at all: the message names what is there and why it
    // cannot be used, and the page stays.
    writeFile(data() / "colours" / "c1.lab", "");
    w.vocName = "colours";
    w.controls.optVocStr = 0;
    w.mode = ModeHmmTraining;
    w.SSTab1_Click(PageReferences);
    EXPECT_TRUE(w.controls.lstRefAvailable.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "There is no usable recording in the vocabulary colours to train models on. Not "
                                "listed because it cannot be used: c1 (c1.lab holds no words). Database Maintenance "
                                "can delete it. Record a new one in the mode Speech Recording.");
    w.cmdPrevious_Click();
    host.messages.clear();
    w.controls.optMode = ModeSignalExploring;
    w.cmdNext_Click();
    w.controls.lstVocIndex = indexOf(w.controls.lstVoc, "colours");
    w.lstVoc_Click();
    w.cmdNext_Click();
    ASSERT_EQ(w.currentPage(), PageFile);
    w.cmdNext_Click();
    EXPECT_EQ(w.currentPage(), PageFile);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "There is no usable recording in the vocabulary colours. Not listed because it "
                                "cannot be used: c1 (c1.lab holds no words). Database Maintenance can delete it. "
                                "Record a new one in the mode Speech Recording.");
}

// A vocabulary whose vocabulary file cannot be used is not offered: the line
// under the list names it and says why, a new vocabulary cannot take its name,
// Database Maintenance still lists it, and an experiment that names it does
// not start.
TEST_F(WizardFixture, VocabulariesWhoseFileCannotBeUsedAreLeftOutAndNamed)
{
    makeTree();
    struct Row {
        const char* name;
        std::optional<std::string> file;  // the .voc's bytes; none: no .voc at all
        std::string reason;
    };
    const Row rows[] = {
        {"garbage", "words: one two\r\n", "garbage.voc: its first item \"words:\" is no word count."},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "binary.voc: its first item \"\x89PNG\" is no word count."},
        {"empty", "", "empty.voc: it is empty."},
        {"blank", " \r\n\r\n", "blank.voc: it is empty."},
        {"none", " 0 \r\n", "none.voc holds no words."},
        {"short", " 3 \r\n0  one\r\n", "short.voc: it announces 3 words but holds only 1."},
        {"missing", std::nullopt, "missing.voc is missing."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto folder = data() / row.name;
        std::filesystem::create_directories(folder);
        if (row.file)
            writeFile(folder / (std::string(row.name) + ".voc"), *row.file);
        writeFile(folder / "s1.lab", " 0\t 0\t 3\t 0\tone\t\r\n");
        EXPECT_EQ(w.vocabularyProblem(row.name), row.reason);
        for (int mode : {ModeSignalExploring, ModeHmmTraining, ModeStringsSpeakRecognizeHmm, ModeSpeechRecording}) {
            w.cmdPrevious_Click();
            w.controls.optMode = mode;
            w.cmdNext_Click();
            ASSERT_EQ(w.currentPage(), PageVocabulary);
            EXPECT_EQ(w.controls.lstVoc, (std::vector<std::string>{"colours", "digits"}));
            EXPECT_EQ(w.controls.vocabulariesNote, "Not listed because it cannot be used: " + std::string(row.name) +
                                                       " (" + row.reason.substr(0, row.reason.size() - 1) +
                                                       "). Database Maintenance can delete it.");
        }
        // Taken all the same: a new vocabulary would meet its folder.
        w.controls.optVocab = 1;
        w.cmdNext_Click();
        ASSERT_EQ(w.currentPage(), PageNewVocabulary);
        host.messages.clear();
        w.controls.txtVocName = row.name;
        EXPECT_FALSE(w.txtVocName_Enter());
        EXPECT_EQ(host.messages, std::vector<std::string>{"This vocabulary already exists. Type another name."});
        std::filesystem::remove_all(folder);
    }
    EXPECT_EQ(w.vocabularyProblem("digits"), "");

    // Two at once, and nothing else usable: Next says what is there and why
    // it cannot be used.
    writeFile(data() / "empty" / "empty.voc", "");
    writeFile(data() / "none" / "none.voc", " 0 \r\n");
    std::filesystem::remove_all(data() / "colours");
    std::filesystem::remove(data() / "digits" / "digits.voc");
    w.cmdPrevious_Click();
    w.controls.optMode = ModeDtwMatching;
    w.cmdNext_Click();
    EXPECT_TRUE(w.controls.lstVoc.empty());
    const std::string note = "Not listed because they cannot be used: digits (digits.voc is missing), empty "
                             "(empty.voc: it is empty), none (none.voc holds no words). Database Maintenance can "
                             "delete them.";
    EXPECT_EQ(w.controls.vocabulariesNote, note);
    host.messages.clear();
    w.cmdNext_Click();
    EXPECT_EQ(w.currentPage(), PageVocabulary);
    EXPECT_EQ(host.messages, std::vector<std::string>{"There is no usable vocabulary. " + note +
                                                      " Create a new one in Speech Recording with the option New."});

    // Database Maintenance offers them to be deleted.
    w.cmdPrevious_Click();
    w.controls.optMode = ModeDatabaseMaintenance;
    w.cmdNext_Click();
    EXPECT_EQ(w.controls.lstDataVoc, (std::vector<std::string>{"digits", "empty", "none"}));

    // An experiment that names one stops before anything is written.
    w.cmdPrevious_Click();
    w.mode = ModeSignalExploring;
    w.vocName = "digits";
    w.sourceFile = "s1";
    w.nextTab = PageEnd;
    w.switchToPage(PageEnd);
    host.messages.clear();
    hosted.log.calls.clear();
    w.cmdNext_Click();
    EXPECT_EQ(w.currentPage(), PageEnd);
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"The vocabulary digits cannot be used: digits.voc is missing."});
    EXPECT_TRUE(hosted.log.calls.empty());
}

TEST_F(WizardFixture, WordStringPreviewShowsTheStringsOfARecording)
{
    makeTree();
    const std::string twoLines = " 0\t 1\t 41\t 0\tone_two\t\r\n 1\t 2\t 30\t 41\tthree\t\r\n";
    writeFile(data() / "digits" / "_strings" / "w1.lab", twoLines);
    writeFile(data() / "digits" / "_strings" / "w1.par", std::string(101 * 80, '\0'));
    w.controls.optMode = ModeSpeechRecording;
    w.cmdNext_Click();
    w.controls.lstVocIndex = indexOf(w.controls.lstVoc, "digits");
    w.lstVoc_Click();
    w.optVocStr_Click(1);
    EXPECT_TRUE(w.controls.lstVocPrev.empty());
    ASSERT_EQ(w.controls.lstVocFilePrev, (std::vector<std::string>{"w1"}));
    // Cut after it was listed: the complete lines' strings.
    writeFile(data() / "digits" / "_strings" / "w1.lab", twoLines + " 2\t 3\t 12\t");
    w.controls.lstVocFilePrevIndex = 0;
    w.lstVocFilePrev_Click();
    EXPECT_EQ(w.controls.lstVocPrev, (std::vector<std::string>{"one_two", "three"}));

    // With words the recordings are no word strings: nothing is read.
    w.optVocStr_Click(0);
    EXPECT_EQ(w.controls.lstVocFilePrevIndex, -1);
    w.controls.lstVocFilePrevIndex = 0;
    w.lstVocFilePrev_Click();
    EXPECT_EQ(w.controls.lstVocPrev, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(WizardFixture, ModelsButtonSaysWhenADirectoryHasNoModels)
{
    makeTree();
    for (int step = 0; step < 3; ++step) {
        fillPage(w, ModeHmmMatching, Vocab::Existing);
        w.cmdNext_Click();
    }
    ASSERT_EQ(w.currentPage(), PageWorkDir);
    EXPECT_TRUE(w.controls.cmdModelsVisible);
    EXPECT_FALSE(w.controls.optDirectoryNewEnabled);
    EXPECT_EQ(w.controls.workDirPrompt, 14);
    host.messages.clear();
    w.controls.lstWorkDirIndex = indexOf(w.controls.lstWorkDir, "dtw1");
    w.cmdModels_Click();
    EXPECT_EQ(w.workDir, "dtw1");
    EXPECT_EQ(host.messages, std::vector<std::string>{"There are no models in this subdirectory. Select another "
                                                      "subdirectory or train new models in a new subdirectory."});
    host.messages.clear();
    w.controls.lstWorkDirIndex = indexOf(w.controls.lstWorkDir, "hmm1");
    w.cmdModels_Click();
    EXPECT_EQ(w.workDir, "hmm1");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(w.currentPage(), PageWorkDir);  // the button does not move the wizard

    // Only the HMM matching modes without word strings offer the button.
    struct Row {
        int mode;
        bool visible;
        int prompt;
    };
    for (const Row& row : {Row{2, false, 13}, Row{3, false, 5}, Row{5, true, 14}, Row{7, true, 14},
                           Row{8, false, 13}, Row{10, false, 5}, Row{12, false, 5}}) {
        SCOPED_TRACE(row.mode);
        w.mode = row.mode;
        w.SSTab1_Click(PageWorkDir);
        EXPECT_EQ(w.controls.cmdModelsVisible, row.visible);
        EXPECT_EQ(w.controls.workDirPrompt, row.prompt);
    }
}

TEST_F(WizardFixture, ALoadedExperimentReportsOnlyTheFieldsItsModeWorksWith)
{
    makeTree();
    // Every field filled, as a file saved after walks through other modes
    // carries them: the source file and references of another vocabulary.
    const std::string vocabulary = " Vocabulary: digits";
    const std::string source = " Source File: gb1";
    const std::string work = " Work directory: models";
    const std::string refs = " Reference Files:   us1  gb1";
    const std::string features = " Features: c1 ene ";
    struct Row {
        int mode;
        std::vector<std::string> lines;  // after " Mode: ..."
    };
    const Row rows[] = {
        {ModeSpeechRecording, {vocabulary, source}},
        {ModeSignalExploring, {vocabulary, source}},
        {ModeDtwMatching, {vocabulary, source, work, refs, features}},
        {ModeHmmTraining, {vocabulary, work, " Model Files:   us1  gb1", features}},
        {ModeHmmMatching, {vocabulary, source, work}},
        {ModePickMatchHmm, {vocabulary, source, work}},
        {ModePickMatchDtw, {vocabulary, source, work, refs, features}},
        {ModeSpeakRecognizeHmm, {vocabulary, work}},
        {ModeSpeakRecognizeDtw, {vocabulary, work, refs, features}},
        {ModeStringsPickMatchHmm, {vocabulary, source, work}},
        {ModeHmmSequentialParallel, {vocabulary, source, work}},
        {ModeStringsSpeakRecognizeHmm, {vocabulary, work}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(state.ModeNames(row.mode));
        w.mode = row.mode;
        w.vocName = "digits";
        w.sourceFile = "gb1";
        w.workDir = "models";
        w.controls.lstRefSelected = {"us1", "gb1"};
        w.controls.chkFeature.fill(false);
        w.controls.chkFeature[0] = w.controls.chkFeature[19] = true;
        const std::string file = dir.path() + "/mode.cfv";
        ASSERT_TRUE(w.Save_CFV(file));
        w.sourceFile.clear();
        w.workDir.clear();
        ASSERT_TRUE(w.Load_CFV(file));
        std::string want = " Mode: " + state.ModeNames(row.mode);
        for (const std::string& line : row.lines)
            want += "\n" + line;
        EXPECT_EQ(w.report.text(), want);
        // What the report leaves out is still read, so a Save keeps it.
        EXPECT_EQ(w.sourceFile, "gb1");
        EXPECT_EQ(w.workDir, "models");
        EXPECT_EQ(w.numFeat, 2);
    }
}

TEST_F(WizardFixture, ExperimentFileRoundTripsEveryFeatureAndTheDefaultDescription)
{
    makeTree();
    w.mode = ModeDtwMatching;
    w.vocName = "digits";
    w.sourceFile = "s1";
    w.workDir = "dtw1";
    w.controls.lstRefSelected = {"s1", "s2"};
    w.controls.chkFeature.fill(true);
    const std::string description = w.controls.txtDescription;  // "Experimet description:" CR LF
    ASSERT_EQ(description, "Experimet description:\r\n");
    const std::string file = dir.path() + "/all.cfv";
    ASSERT_TRUE(w.Save_CFV(file));

    w.controls.chkFeature.fill(false);
    w.controls.txtDescription.clear();
    w.controls.lstRefSelected.clear();
    w.numFeat = 0;
    ASSERT_TRUE(w.Load_CFV(file));
    EXPECT_EQ(w.numFeat, 20);
    for (bool on : w.controls.chkFeature)
        EXPECT_TRUE(on);
    EXPECT_EQ(w.controls.txtDescription, description);
    EXPECT_EQ(w.controls.lstRefSelected, (std::vector<std::string>{"s1", "s2"}));
    EXPECT_EQ(w.report.lines().back(), "");
    EXPECT_NE(w.report.text().find(" Features: c1 c2 c3 c4 c5 c6 c7 c8 dc1 dc2 dc3 dc4 dc5 dc6 dc7 dc8 de dde svf ene "),
              std::string::npos);

    // A file that names no reference files leaves the selected list as it was.
    w.controls.lstRefSelected.clear();
    ASSERT_TRUE(w.Save_CFV(file));
    w.controls.lstRefSelected = {"kept"};
    ASSERT_TRUE(w.Load_CFV(file));
    EXPECT_EQ(w.controls.lstRefSelected, (std::vector<std::string>{"kept"}));

    // A missing file changes nothing and is no success.
    w.vocName = "keep";
    EXPECT_FALSE(w.Load_CFV(dir.path() + "/none.cfv"));
    EXPECT_EQ(w.vocName, "keep");
}

TEST_F(WizardFixture, ExperimentFileKeepsSeparatorDescriptionsAndEmptyNames)
{
    // A description that is one separator used to vanish on saving and shift
    // every later item; empty names are written "---" and read back empty.
    makeTree();
    for (const char* description : {" ", "\t", "\r\n", "", "---"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(description)));
        w.mode = ModeDtwMatching;
        w.vocName = "";
        w.sourceFile = "";
        w.workDir = "";
        w.controls.lstRefSelected = {"s1"};
        w.controls.chkFeature.fill(false);
        w.controls.chkFeature[3] = true;
        w.controls.txtDescription = description;
        const std::string file = dir.path() + "/sep.cfv";
        ASSERT_TRUE(w.Save_CFV(file));
        w.vocName = "x";
        w.sourceFile = "y";
        w.workDir = "z";
        w.controls.chkFeature.fill(true);
        ASSERT_TRUE(w.Load_CFV(file)) << (host.messages.empty() ? "" : host.messages.back());
        EXPECT_EQ(w.controls.txtDescription, std::string(description) == "---" ? "" : description);
        EXPECT_EQ(w.mode, ModeDtwMatching);
        EXPECT_EQ(w.vocName, "");
        EXPECT_EQ(w.sourceFile, "");
        EXPECT_EQ(w.workDir, "");
        EXPECT_EQ(w.controls.lstRefSelected, (std::vector<std::string>{"s1"}));
        EXPECT_EQ(w.numFeat, 1);
        EXPECT_TRUE(w.controls.chkFeature[3]);
    }
}

TEST_F(WizardFixture, ExperimentFileWithUnsafeNamesIsRefused)
{
    makeTree();
    struct Row {
        const char* what;
        const char* voc;
        const char* source;
        const char* work;
        const char* ref;
    };
    const Row rows[] = {
        {"vocabulary up the tree", "../../../etc", "s1", "w1", "s1"},
        {"vocabulary with a separator", "a\\b", "s1", "w1", "s1"},
        {"source file with a path", "digits", "../x", "w1", "s1"},
        {"work directory that is the strings folder", "digits", "s1", "_STRINGS", "s1"},
        {"work directory dot dot", "digits", "s1", "..", "s1"},
        {"reference with a wildcard", "digits", "s1", "w1", "s*"},
        {"hidden reference", "digits", "s1", "w1", ".s1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string text = std::string("\"Configuration File for TALVOR II\"\r\nDescription:\td\r\n") +
                                 "Working_mode:\t3\r\nTrue\r\nTrue\r\nVocabulary_name:\t" + r.voc +
                                 "\r\nSource_file:\t" + r.source + "\r\nWork_directory:\t" + r.work +
                                 "\r\nCount_of_ref._files:\t1\r\n" + r.ref + "\r\nFeatures:\r\n" +
                                 "1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";
        const std::string file = dir.path() + "/bad.cfv";
        writeFile(file, text);
        w.vocName = "keep";
        w.workDir = "keepdir";
        w.controls.lstRefSelected = {"kept"};
        host.messages.clear();
        EXPECT_FALSE(w.Load_CFV(file));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find("cannot be used"), std::string::npos) << host.messages[0];
        EXPECT_EQ(w.vocName, "keep");
        EXPECT_EQ(w.workDir, "keepdir");
        EXPECT_EQ(w.controls.lstRefSelected, (std::vector<std::string>{"kept"}));
    }
}
