// The Data page and the new-vocabulary editor of the wizard, headless.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "WizardFixture.h"
#include "common/FileNames.h"

using namespace talvor;
using namespace talvor::workbench;
using namespace talvor::workbench::test;
namespace fs = std::filesystem;

namespace {

// Each Data-page test starts from a freshly built tree with the wizard in database-maintenance
// mode and its lists already filled from the disk.
class DataPage : public WizardFixture {
protected:
    // The order matters: the base fixture comes first, then the tree, then the mode, and only then
    // Refresh, because Refresh reads the lists from the disk that makeTree has just written.
    void SetUp() override
    {
        WizardFixture::SetUp();
        makeTree();
        w.mode = ModeDatabaseMaintenance;
        w.cmdDataRefresh_Click();
    }
};

// After Refresh only the vocabulary list is filled and option 0 is on. Clicking a vocabulary fills
// the three other lists. Switching the option then clears the other lists' selections but keeps
// the vocabulary's.
TEST_F(DataPage, RefreshListsTheTreeAndTheOptionsChooseOneList)
{
    const WizardControls& c = w.controls;
    EXPECT_EQ(c.lstDataVoc, (std::vector<std::string>{"colours", "digits"}));
    EXPECT_EQ(c.optData, 0);
    // The headless wizard reads the index when the click handler runs, so the index is always set
    // before the handler is called.
    w.controls.lstDataVocIndex = 1;
    w.lstDataVoc_Click();
    EXPECT_EQ(c.lstDataFile, (std::vector<std::string>{"s1", "s2"}));
    EXPECT_EQ(c.lstDataDir, (std::vector<std::string>{"dtw1", "hmm1"}));  // "_strings" is no work directory
    EXPECT_EQ(c.lstDataFileString, std::vector<std::string>{"w1"});
    // A file is selected first so that the switch to option 2 can be seen to reset it to -1.
    w.controls.lstDataFileIndex = 1;
    w.optData_Click(2);
    EXPECT_EQ(c.optData, 2);
    EXPECT_EQ(c.lstDataFileIndex, -1);  // the other lists lose their selection
    EXPECT_EQ(c.lstDataVocIndex, 1);    // the vocabulary's stays
}

// The first Delete, with no answer queued, is taken as Cancel. Each later Delete uses one queued
// OK, and each list is refilled from the disk afterwards.
TEST_F(DataPage, DeleteAsksFirstAndCancelKeepsEverything)
{
    w.controls.lstDataVocIndex = 1;
    w.lstDataVoc_Click();
    w.optData_Click(1);
    w.controls.lstDataFileIndex = 0;  // s1
    w.cmdDelete_Click();              // no answer given: Cancel
    // Exactly one question is asked, and it names the recording by its full path with ".*", which
    // covers both its .lab and .par.
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0], "Are you sure you want to delete " + (data() / "digits" / "s1").string() + ".* files?");
    EXPECT_TRUE(fs::exists(data() / "digits" / "s1.lab"));

    // okAnswers holds the answers to the coming questions, one per question, so it is queued again
    // before each Delete.
    host.okAnswers = {true};
    w.controls.lstDataFileIndex = 0;
    w.cmdDelete_Click();
    EXPECT_FALSE(fs::exists(data() / "digits" / "s1.lab"));
    EXPECT_FALSE(fs::exists(data() / "digits" / "s1.par"));
    EXPECT_TRUE(fs::exists(data() / "digits" / "s2.lab"));
    EXPECT_EQ(w.controls.lstDataFile, std::vector<std::string>{"s2"});  // refilled from the disk
    EXPECT_EQ(w.controls.optData, 1);

    host.okAnswers = {true};
    w.optData_Click(2);
    w.controls.lstDataDirIndex = 1;  // hmm1
    w.cmdDelete_Click();
    EXPECT_FALSE(fs::exists(data() / "digits" / "hmm1"));
    EXPECT_EQ(w.controls.lstDataDir, std::vector<std::string>{"dtw1"});

    host.okAnswers = {true};
    // With option 0 on and digits still selected at index 1, Delete removes the whole vocabulary
    // folder.
    w.optData_Click(0);
    w.cmdDelete_Click();
    EXPECT_FALSE(fs::exists(data() / "digits"));
    EXPECT_EQ(w.controls.lstDataVoc, std::vector<std::string>{"colours"});
    // None of the confirmed deletes above showed a message box; only the questions were asked.
    EXPECT_TRUE(host.messages.empty());
}

// The recording loses its .lab after the list was filled but stays selected. Delete then asks
// nothing, shows one message, leaves the .par, and refills the list from the disk.
TEST_F(DataPage, AnEntryGoneFromTheDiskIsNotDeletedAgain)
{
    w.controls.lstDataVocIndex = 1;
    w.lstDataVoc_Click();
    w.optData_Click(1);
    fs::remove(data() / "digits" / "s2.lab");
    w.controls.lstDataFileIndex = 1;  // s2, still in the list
    host.okAnswers = {true};
    w.cmdDelete_Click();
    EXPECT_TRUE(host.questions.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    // A missing .lab is enough for the recording to count as gone, so nothing of it is deleted,
    // not even the .par that is still there.
    EXPECT_TRUE(fs::exists(data() / "digits" / "s2.par"));
    EXPECT_EQ(w.controls.lstDataFile, std::vector<std::string>{"s1"});
}

// The name selected in the list of option k (0 the vocabulary list), or "".
std::string chosen(const WizardControls& c, int k)
{
    // The arrays are indexed by option number in optData order: 0 vocabulary, 1 data files, 2 work
    // directories, 3 word-string files.
    const std::vector<std::string>* lists[] = {&c.lstDataVoc, &c.lstDataFile, &c.lstDataDir, &c.lstDataFileString};
    const int indices[] = {c.lstDataVocIndex, c.lstDataFileIndex, c.lstDataDirIndex, c.lstDataFileStringIndex};
    const auto& list = *lists[k];
    const int i = indices[k];
    // The index can be -1 or beyond a list that has shrunk since it was set; both cases give "".
    return i >= 0 && std::size_t(i) < list.size() ? list[std::size_t(i)] : std::string();
}

// Chooses as a user does: the vocabulary with option "Vocabulary:" on, then
// the option, then the item in its list.
void choose(Wizard& w, const std::string& vocabulary, int option, const std::string& item)
{
    WizardControls& c = w.controls;
    // Option 0 comes first so that the vocabulary is picked while its own list is the active one,
    // as a user would pick it.
    w.optData_Click(0);
    const auto at = std::find(c.lstDataVoc.begin(), c.lstDataVoc.end(), vocabulary);
    // A vocabulary that is not in the list, such as the "" used by the rows that choose none,
    // leaves nothing selected (-1).
    c.lstDataVocIndex = at == c.lstDataVoc.end() ? -1 : int(at - c.lstDataVoc.begin());
    w.lstDataVoc_Click();
    w.optData_Click(option);
    // The slot for option 0 is null because the vocabulary option has no item of its own; the
    // guard below keeps it from being used.
    std::vector<std::string>* lists[] = {nullptr, &c.lstDataFile, &c.lstDataDir, &c.lstDataFileString};
    int* indices[] = {nullptr, &c.lstDataFileIndex, &c.lstDataDirIndex, &c.lstDataFileStringIndex};
    if (option > 0) {
        const auto& list = *lists[option];
        // An item that is not found, such as "", gives -1. That is how the "no item chosen" rows
        // leave their list unselected.
        const auto it = std::find(list.begin(), list.end(), item);
        *indices[option] = it == list.end() ? -1 : int(it - list.begin());
    }
}

// Returns the line before the last one, because the line a Delete adds is followed by one more
// report line. A report with fewer than two lines gives "".
std::string lastReportLine(const Wizard& w)
{
    // Returns "" for a report of fewer than two lines.
    const auto& lines = w.report.lines();
    return lines.size() >= 2 ? lines[lines.size() - 2] : std::string();
}

// Next into the Data page selects the first vocabulary in sorted order, "colours". Refresh then
// keeps the option and the selections by name, dropping a selection only when its entry has left
// the disk.
TEST_F(DataPage, EnteringThePageStartsOnTheFirstVocabularyAndRefreshKeepsTheChoice)
{
    w.controls.optMode = ModeDatabaseMaintenance;
    w.cmdNext_Click();
    ASSERT_EQ(w.currentPage(), PageData);
    EXPECT_EQ(chosen(w.controls, 0), "colours");
    EXPECT_EQ(w.controls.optData, 0);

    struct Row {
        const char* name;
        int option;
        const char* item;
        std::function<void()> meanwhile;  // the disk changes before Refresh
        const char* vocabularyAfter;
        const char* itemAfter;
    };
    // Each row chooses in digits, changes the disk, refreshes, and states the expected selection
    // by name, never by index.
    const Row rows[] = {
        {"vocabulary", 0, "", [] {}, "digits", ""},
        {"recording", 1, "s2", [] {}, "digits", "s2"},
        {"work directory", 2, "hmm1", [] {}, "digits", "hmm1"},
        {"word-string recording", 3, "w1", [] {}, "digits", "w1"},
        {"a new recording sorts before the chosen one", 1, "s2",
         [&] { writeFile(data() / "digits" / "a0.lab", " 0\t 0\t 3\t 0\tone\t\r\n"); }, "digits", "s2"},
        {"the chosen recording has gone", 1, "s2", [&] { fs::remove(data() / "digits" / "s2.lab"); }, "digits", ""},
        {"the chosen vocabulary has gone", 2, "dtw1", [&] { fs::remove_all(data() / "digits"); }, "", ""},
    };
    // The tree is removed and rebuilt for every row, so one row's disk change cannot reach the
    // next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(data());
        makeTree();
        w.cmdDataRefresh_Click();
        choose(w, "digits", row.option, row.item);
        // Option 0 has no item, so for that row the choice is checked against the vocabulary
        // "digits".
        ASSERT_EQ(chosen(w.controls, row.option), row.option ? row.item : "digits");
        row.meanwhile();
        // In the a0 row the new recording sorts first and moves s2 from index 1 to 2, yet s2 must
        // still be selected. When the entry is gone, nothing is selected rather than a neighbour.
        w.cmdDataRefresh_Click();
        EXPECT_EQ(w.controls.optData, row.option);
        EXPECT_EQ(chosen(w.controls, 0), row.vocabularyAfter);
        if (row.option > 0) {
            EXPECT_EQ(chosen(w.controls, row.option), row.itemAfter);
        }
    }
}

// For every kind of item this checks four things: the report line, the message box (if any), that
// exactly the chosen paths left the disk, and that no selection is left in the list afterwards.
TEST_F(DataPage, EveryDeleteSaysWhatWentOrWhyNothingDidAndSelectsNothingInItsPlace)
{
    enum Answer { Cancel, Ok };
    struct Row {
        const char* name;
        const char* vocabulary;  // "" : none chosen
        int option;
        const char* item;
        Answer answer;
        std::function<void()> meanwhile;  // the disk changes after the choice
        std::string report;               // the line the report gains
        std::string message;              // "" : no message box
        std::vector<std::string> gone;    // under DATA
        const char* vocabularyAfter;
        const char* itemAfter;
    };
    const std::string d = data().string();
    // The gone paths are relative to the data folder with "/" separators; an empty vocabulary or
    // item means nothing was chosen.
    const Row rows[] = {
        {"recording", "digits", 1, "s1", Ok, [] {}, "Deleted the recording s1 of digits: s1.lab s1.par.", "",
         {"digits/s1.lab", "digits/s1.par"}, "digits", ""},
        {"work directory", "digits", 2, "hmm1", Ok, [] {}, "Deleted the work directory hmm1 of digits.", "",
         {"digits/hmm1"}, "digits", ""},
        {"word-string recording", "digits", 3, "w1", Ok, [] {},
         "Deleted the word-string recording w1 of digits: w1.lab w1.par.", "",
         {"digits/_strings/w1.lab", "digits/_strings/w1.par"}, "digits", ""},
        {"vocabulary", "digits", 0, "", Ok, [] {}, "Deleted the vocabulary digits.", "", {"digits"}, "", ""},
        {"cancelled", "digits", 2, "dtw1", Cancel, [] {}, "Not deleted: the work directory dtw1 of digits (cancelled).",
         "", {}, "digits", "dtw1"},
        {"gone from the disk", "digits", 1, "s2", Ok, [&] { fs::remove(data() / "digits" / "s2.lab"); },
         "Not deleted: the recording s2 of digits: The recording s2 is not in the vocabulary digits any more.",
         "The recording s2 is not in the vocabulary digits any more.", {"digits/s2.lab"}, "digits", ""},
        {"no item chosen", "digits", 2, "", Ok, [] {}, "Nothing deleted: no work directory selected.",
         "Nothing was deleted. Select a work directory of the vocabulary digits in the list \"Work Directories:\", "
         "then press Delete.",
         {}, "digits", ""},
        {"no vocabulary chosen", "", 0, "", Ok, [] {}, "Nothing deleted: no vocabulary selected.",
         "Nothing was deleted. Select a vocabulary in the list \"Vocabulary:\", then press Delete.", {}, "", ""},
        {"no vocabulary chosen for a recording", "", 1, "", Ok, [] {}, "Nothing deleted: no recording selected.",
         "Nothing was deleted. Select a vocabulary in the list \"Vocabulary:\" (option \"Vocabulary:\"), then a "
         "recording in the list \"Data Files:\", then press Delete.",
         {}, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(data());
        makeTree();
        w.cmdDataRefresh_Click();
        choose(w, row.vocabulary, row.option, row.item);
        // The disk change comes after the choice, so the wizard's list still shows an entry that
        // is no longer on the disk.
        row.meanwhile();
        // The host's records are cleared and a single answer is queued, so the message and
        // question counts below cover only this Delete.
        host.messages.clear();
        host.questions.clear();
        host.okAnswers = {row.answer == Ok};
        // Snapshot of every path under the data folder before the Delete, relative to it. After
        // the Delete, only the removed paths remain in this set.
        std::set<std::string> before;
        for (const auto& e : fs::recursive_directory_iterator(data()))
            before.insert(fs::relative(e.path(), data()).string());
        w.cmdDelete_Click();
        EXPECT_EQ(lastReportLine(w), row.report);
        EXPECT_EQ(host.messages, row.message.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{row.message});
        // Exactly the chosen item went (with what was in it).
        for (const auto& e : fs::recursive_directory_iterator(data()))
            before.erase(fs::relative(e.path(), data()).string());
        std::set<std::string> gone;
        // A removed path is expected only when it equals a listed path or lies under it. For
        // example, "digits/hmm1/a" is under "digits/hmm1" by the "digits/hmm1/" prefix test. Any
        // other removed path is collected as wrongly deleted.
        for (const std::string& g : before) {
            const bool inside = std::any_of(row.gone.begin(), row.gone.end(), [&](const std::string& x) {
                return g == x || g.rfind(x + "/", 0) == 0;
            });
            if (!inside)
                gone.insert(g);
        }
        // Every listed path must be absent afterwards, including one that the row itself removed
        // before the Delete.
        for (const std::string& g : row.gone)
            if (fs::exists(data() / g))
                ADD_FAILURE() << g << " is still there";
        EXPECT_TRUE(gone.empty()) << *gone.begin() << " went too";
        // The option stays as it was, and the vocabulary selection stays unless the vocabulary
        // itself went. A deleted or refused item is left unselected, while a cancelled one stays
        // selected.
        EXPECT_EQ(w.controls.optData, row.option);
        EXPECT_EQ(chosen(w.controls, 0), row.vocabularyAfter);
        if (row.option > 0) {
            EXPECT_EQ(chosen(w.controls, row.option), row.itemAfter);
        }
    }
}

// Once digits is deleted no vocabulary is selected. Index 0 in "Work Directories:" must then not
// fall through to colours' first work directory: nothing is asked or deleted, and the message asks
// for a vocabulary.
TEST_F(DataPage, AfterAVocabularyIsDeletedTheFirstWorkDirectoryOfAnotherIsNotDeletedUnasked)
{
    // colours comes first and has a work directory too.
    fs::create_directories(data() / "colours" / "dtw");
    // Refresh comes after the new folder is made so that the lists include colours/dtw.
    w.cmdDataRefresh_Click();
    choose(w, "digits", 0, "");
    host.okAnswers = {true};
    w.cmdDelete_Click();
    ASSERT_FALSE(fs::exists(data() / "digits"));
    // The user goes on to "Work Directories:" and presses Delete on what
    // looks like its first entry.
    w.optData_Click(2);
    w.controls.lstDataDirIndex = 0;
    host.okAnswers = {true};
    host.questions.clear();
    w.cmdDelete_Click();
    // colours/dtw survives and no confirmation question was raised, so no delete was ever
    // attempted.
    EXPECT_TRUE(fs::exists(data() / "colours" / "dtw"));
    EXPECT_TRUE(host.questions.empty());
    ASSERT_FALSE(host.messages.empty());
    EXPECT_NE(host.messages.back().find("Select a vocabulary"), std::string::npos) << host.messages.back();
}

// lstVoc is set by hand, and the existing-name check runs against it. "Digits" is refused where
// "digits" exists, so letter case is ignored there.
TEST_F(WizardFixture, NewVocabularyEditor)
{
    makeTree();
    w.controls.lstVoc = {"colours", "digits"};
    WizardControls& c = w.controls;
    c.txtVocName = "Digits";
    EXPECT_FALSE(w.txtVocName_Enter());
    EXPECT_EQ(host.messages.back(), "This vocabulary already exists. Type another name.");
    c.txtVocName = "numbers";
    EXPECT_TRUE(w.txtVocName_Enter());
    // After the name is accepted, the change handler runs before any word is entered, as it would
    // while the user types.
    w.txtVocName_Change();

    for (const char* word : {"one", "two", "three"}) {
        c.txtWord = word;
        w.txtWord_Enter();
    }
    EXPECT_EQ(c.lstVocItems, (std::vector<std::string>{"one", "two", "three"}));
    // The size box shows the count with a leading blank, " 3" for three words, and Next is enabled
    // once there is a word.
    EXPECT_EQ(c.txtSize, " 3");
    EXPECT_TRUE(c.cmdNextEnabled);

    // Double-click, type, Enter: replaced in place.
    c.lstVocItemsIndex = 1;
    // A double-click copies the entry into the box and starts editing, so the following Enter
    // replaces that entry instead of appending.
    w.lstVocItems_DblClick();
    EXPECT_EQ(c.txtWord, "two");
    c.txtWord = "deux";
    w.txtWord_Enter();
    EXPECT_EQ(c.lstVocItems, (std::vector<std::string>{"one", "deux", "three"}));
    // Enter ends the edit, so the next Enter appends unless another double-click starts a new
    // edit.
    EXPECT_FALSE(w.editingWord);
    // Double-click, empty Enter: removed.
    c.lstVocItemsIndex = 0;
    w.lstVocItems_DblClick();
    c.txtWord.clear();
    w.txtWord_Enter();
    EXPECT_EQ(c.lstVocItems, (std::vector<std::string>{"deux", "three"}));
    // An empty Enter during an edit removes the entry, and the size box follows the new count.
    EXPECT_EQ(c.txtSize, " 2");
    // A click ends editing: the next Enter appends.
    c.lstVocItemsIndex = 0;
    w.lstVocItems_DblClick();
    // A single click between the double-click and the Enter cancels the edit, so "four" is
    // appended at the end.
    w.lstVocItems_Click();
    c.txtWord = "four";
    w.txtWord_Enter();
    EXPECT_EQ(c.lstVocItems, (std::vector<std::string>{"deux", "three", "four"}));
    // A word the vocabulary file cannot hold is refused and stays in the box.
    for (const char* bad : {"two words", "a\"b", "x,y", "tab\there"}) {
        SCOPED_TRACE(bad);
        const auto messages = host.messages.size();
        c.txtWord = bad;
        w.txtWord_Enter();
        EXPECT_EQ(c.lstVocItems.size(), 3u);
        EXPECT_EQ(c.txtWord, bad);
        EXPECT_EQ(host.messages.size(), messages + 1);
    }
}

// A word twice in one vocabulary would give two labels, and later two models
// or references, answering the same word: a word already in the list, in any
// letter case, is refused and stays in the box; an entry being edited may
// keep its own word in another case.
TEST_F(WizardFixture, NewVocabularyTakesEachWordOnce)
{
    WizardControls& c = w.controls;
    c.txtVocName = "numbers";
    w.txtVocName_Change();
    // The vocabulary starts with seven and eight.
    for (const char* word : {"seven", "eight"}) {
        c.txtWord = word;
        w.txtWord_Enter();
    }
    ASSERT_EQ(c.lstVocItems, (std::vector<std::string>{"seven", "eight"}));
    const std::string exact = "The list \"List:\" holds the word \"seven\" already: a vocabulary holds each word "
                              "once. Type another word.";
    const std::string otherCase = "The list \"List:\" holds the word \"seven\" already (letter case does not "
                                  "count): a vocabulary holds each word once. Type another word.";
    struct Row {
        const char* typed;
        int edited;  // the entry double-clicked first, -1 for none
        std::vector<std::string> after;
        std::string message;  // "" when taken
    };
    // The rows run in order on the same list. For example, at row five "Seven" replaces entry 0
    // because that entry is being edited; then "EIGHT" typed over entry 2 ("nine") is refused,
    // because entry 1 holds "eight" in another case.
    const Row rows[] = {
        {"seven", -1, {"seven", "eight"}, exact},
        {"Seven", -1, {"seven", "eight"}, otherCase},
        {"SEVEN", -1, {"seven", "eight"}, otherCase},
        {"seven", 1, {"seven", "eight"}, exact},       // "eight" edited into a word that is there
        {"Seven", 0, {"Seven", "eight"}, ""},          // its own word in another case
        {"nine", -1, {"Seven", "eight", "nine"}, ""},
        {"EIGHT", 2, {"Seven", "eight", "nine"},
         "The list \"List:\" holds the word \"eight\" already (letter case does not count): a vocabulary holds "
         "each word once. Type another word."},
        {"sevens", -1, {"Seven", "eight", "nine", "sevens"}, ""},
    };
    // The rows share one wizard, and each row's list starts from the previous row's.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.typed) + " at " + std::to_string(row.edited));
        // A click first ends any edit the previous row left open, so only the rows that
        // double-click are editing.
        w.lstVocItems_Click();  // no edit under way
        if (row.edited >= 0) {
            c.lstVocItemsIndex = row.edited;
            w.lstVocItems_DblClick();
        }
        host.messages.clear();
        c.txtWord = row.typed;
        w.txtWord_Enter();
        EXPECT_EQ(c.lstVocItems, row.after);
        // The size box always follows the list, with its leading blank.
        EXPECT_EQ(c.txtSize, " " + std::to_string(row.after.size()));
        if (row.message.empty()) {
            EXPECT_TRUE(host.messages.empty());
            // An accepted word empties the box; a refused one is kept and, when edited, stays in
            // editing.
            EXPECT_EQ(c.txtWord, "");
        } else {
            EXPECT_EQ(host.messages, std::vector<std::string>{row.message});
            EXPECT_EQ(c.txtWord, row.typed);  // kept for mending
            // After a refusal, an edit in progress continues, so the mended word still replaces
            // the same entry.
            EXPECT_EQ(w.editingWord, row.edited >= 0);
        }
    }
}

// Reaching the new-vocabulary page takes two Nexts, the second with optVocab 1. A name with no
// words keeps Next on that page and shows one message.
TEST_F(WizardFixture, NextOnTheNewVocabularyPageWantsAWord)
{
    makeTree();
    w.mode = ModeSpeechRecording;
    w.controls.optMode = ModeSpeechRecording;
    w.cmdNext_Click();  // to the vocabulary page
    w.controls.optVocab = 1;
    w.cmdNext_Click();  // to the new-vocabulary page
    ASSERT_EQ(w.currentPage(), PageNewVocabulary);
    w.controls.txtVocName = "numbers";
    w.cmdNext_Click();
    EXPECT_EQ(w.currentPage(), PageNewVocabulary);
    EXPECT_EQ(host.messages.back(), "Enter at least one vocabulary item: type it into the box \"Enter vocabulary "
                                    "items:\" and press Enter.");
}

// The help file sits in the program folder and is read by four-digit prompt number. Prompt 8 keeps
// its markup and loses its quotes, while prompt 9, which the file lacks, falls back to
// promptText(9).
TEST_F(WizardFixture, HelpPromptsComeFromTheProgramFoldersFile)
{
    writeFile(std::filesystem::path(dir.path()) / "talvor_ii.C_H", "\r\n0008 \"<i>Prune</i> it\"\r\n0042 x\r\n");
    w.LoadTalvorHelpFile();
    EXPECT_EQ(w.prompts[8], "<i>Prune</i> it");
    EXPECT_EQ(w.prompts[9], promptText(9));
}

}  // namespace

namespace {

// A saved experiment's text with the given lines replaced (1-based), for the refusal rows.
std::string experimentWith(const std::string& text, int line, const std::string& replacement)
{
    // The text is split at each CRLF. With a trailing CRLF no empty last line is produced, because
    // the loop stops when at reaches the end.
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        // A final piece without CRLF runs to the end of the text, since substr with npos takes the
        // rest.
        at = end == std::string::npos ? text.size() : end + 2;
    }
    // line counts from 1 and must lie within the lines found.
    lines[std::size_t(line - 1)] = replacement;
    std::string out;
    // Every line, the last included, is written back with CRLF.
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

// The experiment is saved, the options are changed, and the file is loaded back to show they
// return. Copies with one line replaced must then be refused as a whole.
TEST_F(WizardFixture, ExperimentFilesRoundTripTheirOptionsAndRefuseWhatTheyCannotUse)
{
    makeTree();
    w.mode = ModeStringsPickMatchHmm;
    w.vocName = "digits";
    w.sourceFile = "w1";
    w.workDir = "hmm1";
    w.controls.optVocab = 0;
    w.controls.optVocStr = 1;  // word strings
    w.controls.txtDescription = "";
    w.controls.chkFeature[0] = true;
    const std::string path = dir.path() + "/e.cfv";
    // The saved text is kept, and every refusal row below edits one of its lines.
    ASSERT_TRUE(w.Save_CFV(path));
    std::string text;
    ASSERT_TRUE(readFileWhole(path, &text));

    // Each of the three options is set away from its saved value, so the load has to restore every
    // one of them.
    w.controls.optVocab = 1;
    w.controls.optVocStr = 0;
    w.controls.txtDescription = "something";
    ASSERT_TRUE(w.Load_CFV(path));
    EXPECT_EQ(w.controls.optVocab, 0);
    EXPECT_EQ(w.controls.optVocStr, 1);  // so a loaded word-string experiment finds _strings
    EXPECT_EQ(w.controls.txtDescription, "");

    // The line number is 1-based in the saved text. The reason is a piece the single refusal
    // message must contain after its fixed prefix.
    struct Row { int line; std::string replacement; std::string reason; };
    const Row rows[] = {
        {1, "\"Configuration File\"", "its first line is not"},
        {3, "Working_mode:\t14", "the working mode 14 is not one of 0 to 13."},
        {4, "Maybe", "the vocabulary options are not True or False."},
        {6, "Vocabulary_name:\t..", "\"..\""},
        {8, "Work_directory:\t_strings", "_strings"},
    };
    // The vocabulary is set to "keep" before each load, which shows that a refused file changes
    // nothing.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        writeFile(std::filesystem::path(dir.path()) / "bad.cfv", experimentWith(text, row.line, row.replacement));
        w.vocName = "keep";
        host.messages.clear();
        EXPECT_FALSE(w.Load_CFV(dir.path() + "/bad.cfv"));
        EXPECT_EQ(w.vocName, "keep");
        ASSERT_EQ(host.messages.size(), 1u);
        // rfind with position 0 checks that the message starts with the file's path and the fixed
        // refusal text.
        EXPECT_EQ(host.messages[0].rfind(dir.path() + "/bad.cfv is not a usable Talvor configuration file: ", 0), 0u)
            << host.messages[0];
        EXPECT_NE(host.messages[0].find(row.reason), std::string::npos) << host.messages[0];
    }

    // Six references in a DTW mode.
    w.mode = ModeDtwMatching;
    // Six references are saved without complaint, and only the load refuses them, naming the limit
    // of 5.
    w.controls.lstRefSelected = {"s1", "s2", "s1", "s2", "s1", "s2"};
    ASSERT_TRUE(w.Save_CFV(dir.path() + "/six.cfv"));
    host.messages.clear();
    EXPECT_FALSE(w.Load_CFV(dir.path() + "/six.cfv"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("at most 5 reference files"), std::string::npos);
}

// Previous, which starts the wizard again, resets the description to the default value of a fresh
// WizardControls.
TEST_F(WizardFixture, BeginAgainForgetsTheDescription)
{
    w.controls.txtDescription = "my experiment";
    w.cmdPrevious_Click();
    EXPECT_EQ(w.controls.txtDescription, WizardControls().txtDescription);
}

}  // namespace
