// The Data page (database maintenance), the new-vocabulary editor's list
// editing and the help prompts' texts.
#include <algorithm>
#include <utility>

#include "common/DataTree.h"
#include "common/NameCheck.h"
#include "workbench/Maintenance.h"
#include "workbench/Wizard.h"

namespace talvor::workbench {

namespace {

// Returns a pointer into `list`, or null when the index is negative or past the end (index 3 in a
// three-item list gives null); the pointer is only good until that vector is refilled.
const std::string* selected(const std::vector<std::string>& list, int index)
{
    return index >= 0 && std::size_t(index) < list.size() ? &list[std::size_t(index)] : nullptr;
}

}  // namespace

// The built-in text of each prompt is put in first, so every prompt has a text before the array
// goes to loadHelpCaptions with the application path.
void Wizard::LoadTalvorHelpFile()
{
    for (int i = 0; i < kHelpPromptCount; ++i)
        prompts[std::size_t(i)] = promptText(i);
    loadHelpCaptions(m_state.AppPath, prompts);
}

// ------------------------------------------------------------------ Data page

namespace {

// An empty name always gives -1, even if the list holds an empty entry; with duplicates the first
// match's position is returned.
int indexOf(const std::vector<std::string>& list, const std::string& name)
{
    if (name.empty())
        return -1;
    const auto at = std::find(list.begin(), list.end(), name);
    return at == list.end() ? -1 : int(at - list.begin());
}

// What each option deletes, and the caption of its list.
const char* kindName(DataItem kind)
{
    // These words go into report and message sentences, e.g. "Nothing deleted: no recording
    // selected."
    switch (kind) {
    case DataItem::Vocabulary: return "vocabulary";
    case DataItem::DataFiles: return "recording";
    case DataItem::WorkDirectory: return "work directory";
    case DataItem::StringData: return "word-string recording";
    }
    // Reached only for a value outside the four named kinds.
    return "";
}

const char* listCaption(DataItem kind)
{
    switch (kind) {
    case DataItem::Vocabulary: return "Vocabulary:";
    case DataItem::DataFiles: return "Data Files:";
    case DataItem::WorkDirectory: return "Work Directories:";
    case DataItem::StringData: return "String data:";
    }
    return "";
}

std::string fileName(const std::string& path)
{
    // Keeps the text after the last '/': "a/b/c.wav" gives "c.wav", a path without a slash is
    // returned whole, and a trailing slash gives an empty name.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The list an option's items are chosen from, and its selection; none for
// the option "Vocabulary:", whose item is the vocabulary itself.
std::pair<std::vector<std::string>*, int*> itemList(WizardControls& c, DataItem kind)
{
    switch (kind) {
    case DataItem::Vocabulary: break;
    case DataItem::DataFiles: return {&c.lstDataFile, &c.lstDataFileIndex};
    case DataItem::WorkDirectory: return {&c.lstDataDir, &c.lstDataDirIndex};
    case DataItem::StringData: return {&c.lstDataFileString, &c.lstDataFileStringIndex};
    }
    // Null for the vocabulary kind and for any other value, so callers test the list before using
    // the index pointer.
    return {nullptr, nullptr};
}

// The item chosen in the option's list, or null.
const std::string* chosenItem(WizardControls& c, DataItem kind)
{
    const auto [list, index] = itemList(c, kind);
    return list ? selected(*list, *index) : nullptr;
}

}  // namespace

void Wizard::cmdDataRefresh_Click()
{
    WizardControls& c = controls;
    // The conditional below yields copies of the names, which matters because relistDataPage
    // replaces the vectors these pointers point into.
    const std::string* voc = selected(c.lstDataVoc, c.lstDataVocIndex);
    const std::string* item = chosenItem(c, DataItem(c.optData));
    relistDataPage(voc ? *voc : std::string(), item ? *item : std::string());
    m_host.modelChanged();
}

void Wizard::relistDataPage(const std::string& vocabulary, const std::string& item)
{
    WizardControls& c = controls;
    // The vocabularies are read from disk again and the old selection is found by name; a vanished
    // vocabulary leaves the index at -1.
    c.lstDataVoc = DataTree(m_state.AppPath).vocabularies();
    c.lstDataVocIndex = indexOf(c.lstDataVoc, vocabulary);
    // Runs after the vocabulary index is restored; the item index is looked up afterwards in the
    // list it leaves.
    lstDataVoc_Click();
    // Only the list of the option that is on has a selection.
    if (const auto [list, index] = itemList(c, DataItem(c.optData)); list)
        *index = indexOf(*list, item);
}

void Wizard::optData_Click(int index)
{
    WizardControls& c = controls;
    // Out-of-range options are pinned to the ends: 7 becomes 3 and -1 becomes 0.
    c.optData = std::clamp(index, 0, 3);
    // The vocabulary selection stays; the item lists lose theirs.
    c.lstDataFileIndex = -1;
    c.lstDataDirIndex = -1;
    c.lstDataFileStringIndex = -1;
}

void Wizard::cmdDelete_Click()
{
    WizardControls& c = controls;
    // Clamped again because optData can be written without going through optData_Click.
    const auto kind = DataItem(std::clamp(c.optData, 0, 3));
    const std::string* voc = selected(c.lstDataVoc, c.lstDataVocIndex);
    // For the vocabulary option the item is the vocabulary itself, so the null test below reduces
    // to the vocabulary selection.
    const std::string* item = kind == DataItem::Vocabulary ? voc : chosenItem(c, kind);
    const std::string what = kindName(kind);
    if (!voc || !item) {
        // Nothing is chosen (or what was chosen is gone): say what to choose.
        std::string select = "Select a vocabulary in the list \"Vocabulary:\"";
        // With no vocabulary chosen the message asks for both choices in order; with one chosen it
        // names that vocabulary.
        if (kind != DataItem::Vocabulary)
            select = voc ? "Select a " + what + " of the vocabulary " + *voc + " in the list \"" +
                               listCaption(kind) + "\""
                         : select + " (option \"Vocabulary:\"), then a " + what + " in the list \"" +
                               listCaption(kind) + "\"";
        reportLine("Nothing deleted: no " + what + " selected.");
        m_host.modelChanged();
        m_host.messageBox("Nothing was deleted. " + select + ", then press Delete.", MessageIcon::Exclamation);
        return;
    }
    // Copied because relistDataPage refills the lists these pointers point into.
    const std::string vocabulary = *voc, name = *item;  // the lists are refilled below
    const std::string named = kind == DataItem::Vocabulary ? "the vocabulary " + vocabulary
                                                           : "the " + what + " " + name + " of " + vocabulary;
    const DataTree tree(m_state.AppPath);
    // The steps run in order check, ask, delete; each stop writes a report line and calls
    // modelChanged before any message box, so the window shows the report first.
    const MaintenanceResult check = checkDeletable(tree, kind, vocabulary, name);
    if (!check.ok) {
        reportLine("Not deleted: " + named + ": " + check.message);
        // A refused deletion still rereads the lists so they match the disk.
        relistDataPage(vocabulary, name);
        m_host.modelChanged();
        m_host.messageBox(check.message, MessageIcon::Exclamation);
        return;
    }
    if (!m_host.askOkCancel(deleteQuestion(tree, kind, vocabulary, name), MessageIcon::Exclamation)) {
        // A cancel leaves the lists as they were, without rereading the disk.
        reportLine("Not deleted: " + named + " (cancelled).");
        m_host.modelChanged();
        return;
    }
    const MaintenanceResult done = deleteDataItem(tree, kind, vocabulary, name);
    if (done.ok) {
        std::string line = "Deleted " + named;
        // For the two recording kinds the line lists every removed file by its name alone.
        if (kind == DataItem::DataFiles || kind == DataItem::StringData) {
            line += ":";
            for (const std::string& f : done.removed)
                line += " " + fileName(f);
        }
        reportLine(line + ".");
    } else {
        reportLine("Not deleted completely: " + named + ": " + done.message);
    }
    // The lists show the disk as it is now; what was deleted is no longer
    // selected, and nothing else is selected in its place.
    relistDataPage(vocabulary, name);
    m_host.modelChanged();
    if (!done.ok)
        m_host.messageBox(done.message, MessageIcon::Critical);
}

// ------------------------------------------------------ new-vocabulary editor

bool Wizard::txtVocName_Enter()
{
    const std::string& name = controls.txtVocName;
    std::string problem;
    // An empty name skips the name rules but still goes to vocabularyTaken; false refuses the
    // name.
    if (!name.empty() && !checkName(name, NameKind::Vocabulary, &problem)) {
        m_host.messageBox(problem, MessageIcon::Exclamation);
        return false;
    }
    if (vocabularyTaken(name)) {
        m_host.messageBox("This vocabulary already exists. Type another name.", MessageIcon::None);
        return false;
    }
    return true;
}

// A single click ends word editing, so a later entry is not taken as an edit.
void Wizard::lstVocItems_Click() { editingWord = false; }

void Wizard::lstVocItems_DblClick()
{
    const std::string* word = selected(controls.lstVocItems, controls.lstVocItemsIndex);
    // With no selection the double click does nothing and editingWord keeps its value.
    if (!word)
        return;
    controls.txtWord = *word;
    editingWord = true;
}

}  // namespace talvor::workbench
