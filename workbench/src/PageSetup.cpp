// What each wizard page shows when it becomes current, and the events of the
// page controls that decide whether Next can go on: the lists are filled from
// the data tree, options are switched on or made unavailable by mode.
#include <algorithm>

#include "common/DataTree.h"
#include "common/FileNames.h"
#include "common/TabulaTextFile.h"
#include "common/VocabularyFile.h"
#include "common/NameCheck.h"
#include "worddata/Recording.h"
#include "worddata/WordDataFiles.h"
#include "workbench/Wizard.h"

namespace talvor::workbench {

namespace {

// The index a list's selection starts at: 0 for its first item, or -1 (nothing selected) when the
// list is empty; the handlers below test for -1 before they index.
int firstIndex(const std::vector<std::string>& list)
{
    return list.empty() ? -1 : 0;
}

// The words of a vocabulary file; none when it cannot be read.
std::vector<std::string> readWords(const std::string& vocFile)
{
    // When the vocabulary file cannot be read an empty list is returned, so the page or preview
    // shows no words.
    Vocabulary vocabulary;
    if (!readVocabularyFile(vocFile, &vocabulary))
        return {};
    return vocabularyWords(vocabulary);
}

// The line under a list that leaves out what cannot be used: each name with
// its reason ("" when nothing was left out).
std::string notListedNote(const std::vector<std::string>& skipped)
{
    if (skipped.empty())
        return {};
    // one picks the singular wording; e.g. skipped {"a (x)", "b (y)"} gives "Not listed because
    // they cannot be used: a (x), b (y). Database Maintenance can delete them."
    const bool one = skipped.size() == 1;
    std::string note = std::string("Not listed because ") + (one ? "it cannot" : "they cannot") + " be used: ";
    for (std::size_t k = 0; k < skipped.size(); ++k)
        note += (k ? ", " : "") + skipped[k];
    note += std::string(". Database Maintenance can delete ") + (one ? "it." : "them.");
    return note;
}

// The reasons are sentences that end in a full stop; the stop is dropped so a reason fits inside
// the parentheses of the note, e.g. "x.voc is missing." becomes "(x.voc is missing)".
std::string withoutFullStop(std::string why)
{
    if (!why.empty() && why.back() == '.')
        why.pop_back();
    return why;
}

// The recordings of a vocabulary (or of its word strings) that can be used;
// *note names those left out and why ("" when none is).
std::vector<std::string> usableRecordings(const DataTree& tree, const std::string& voc, bool strings,
                                          std::string* note)
{
    // *note is written on every call, even with "", so a note from an earlier vocabulary does not
    // linger.
    std::vector<std::string> usable;
    std::vector<std::string> skipped;
    // With strings, the word-string recordings and their bases are checked, otherwise the plain
    // recordings; both go through recordingProblem, where an empty reason means usable.
    for (const std::string& name : strings ? tree.stringRecordings(voc) : tree.recordings(voc)) {
        const std::string why = worddata::recordingProblem(strings ? tree.stringRecordingBase(voc, name)
                                                                   : tree.recordingBase(voc, name));
        if (why.empty())
            usable.push_back(name);
        else
            skipped.push_back(name + " (" + withoutFullStop(why) + ")");
    }
    *note = notListedNote(skipped);
    return usable;
}

}  // namespace

// Called with the page that has just become current; each case resets that page's controls from
// the data tree, so a page visited again shows what is on disk now. A page not listed changes
// nothing.
void Wizard::SSTab1_Click(int page)
{
    WizardControls& c = controls;
    // Built anew on each call from the application path, so recordings or vocabularies added or
    // deleted since the last visit are seen.
    const DataTree tree(m_state.AppPath);
    switch (page) {
    // Save stays off until the end page, Load is on, and the run-time option goes back to its
    // first choice with runTimeMode kept equal to it.
    case PageBegin:
        curTab = 0;
        c.cmdSaveEnabled = false;
        c.cmdLoadEnabled = true;
        c.optRunTime = 0;
        runTimeMode = 0;
        break;
    case PageVocabulary:
        c.cmdLoadEnabled = false;
        // Starts on "new vocabulary" with the existing option greyed; both are switched below only
        // when at least one usable vocabulary is listed.
        c.optVocab = 1;
        c.optVocabExistingEnabled = false;
        c.optVocStr = 0;
        // Word strings can be chosen only in the listed mode numbers.
        c.optVocStrStringsEnabled = modeIn(mode, {0, 1, 10, 12});
        c.page2Caption = "New Vocabulary";
        // A vocabulary deleted meanwhile must not stay in the list, nor one
        // whose vocabulary file cannot be used (the line under the list
        // says which and why).
        c.lstVoc.clear();
        {
            std::vector<std::string> skipped;
            for (const std::string& v : tree.vocabularies()) {
                // vocabularyProblem gives "" for a usable vocabulary, otherwise a sentence such as
                // "x.voc holds no words.", which goes into the note.
                if (const std::string why = vocabularyProblem(v); why.empty())
                    c.lstVoc.push_back(v);
                else
                    skipped.push_back(v + " (" + withoutFullStop(why) + ")");
            }
            c.vocabulariesNote = notListedNote(skipped);
        }
        c.lstVocIndex = firstIndex(c.lstVoc);
        // The previews of an earlier visit are cleared here; lstVoc_Click refills them when a
        // vocabulary is listed.
        c.lstVocPrev.clear();
        c.lstVocFilePrev.clear();
        c.previewNote.clear();
        // With any usable vocabulary the existing option is chosen and the preview is shown for
        // the first one, since lstVocIndex is 0 then.
        if (!c.lstVoc.empty()) {
            c.optVocab = 0;
            c.optVocabExistingEnabled = true;
            lstVoc_Click();
        }
        editingWord = false;
        // Only Speech Recording may make a new vocabulary; in the other modes, with no usable
        // vocabulary, both vocabulary options are greyed.
        c.optVocabNewEnabled = mode == ModeSpeechRecording;
        break;
    case PageNewVocabulary:
        // optVocStr 0 means a new vocabulary of words: the name box starts empty and Next waits
        // for txtVocName_Change and txtWord_Enter; otherwise a string text is made from the words
        // of vocName.
        if (c.optVocStr == 0) {
            c.cmdNextEnabled = false;
            c.txtVocName.clear();
        } else {
            c.lstStrText = readWords(tree.vocabularyFile(vocName));
            c.lstStrTextIndex = firstIndex(c.lstStrText);
            // One empty string, selected, to which lstStrText_DblClick appends words; cmdStr_Click
            // adds, removes or inserts more.
            c.lstString.assign(1, std::string());
            c.lstStringIndex = 0;
        }
        break;
    case PageFile: {
        // Prompt numbers for the page's caption, chosen by mode; the last one is for every other
        // mode.
        c.fileNamePrompt = mode == ModeSpeechRecording    ? 3
                           : mode == ModeSignalExploring  ? 11
                           : mode == ModeStringsPickMatchHmm ? 10
                                                          : 12;
        // Word-string recordings are used in the strings-pick mode, and in the mode numbers 0 and
        // 1 when an existing vocabulary is chosen with the string option; otherwise plain
        // recordings are used.
        const bool strings = mode == ModeStringsPickMatchHmm ||
                             (modeIn(mode, {0, 1}) && c.optVocab == 0 && c.optVocStr == 1);
        c.txtFileName.clear();
        // A new recording's name must differ from every recording there is,
        // usable or not; the other modes are offered only usable ones.
        if (mode == ModeSpeechRecording) {
            c.lstFiles = strings ? tree.stringRecordings(vocName) : tree.recordings(vocName);
            c.recordingsNote.clear();
        } else {
            c.lstFiles = usableRecordings(tree, vocName, strings, &c.recordingsNote);
        }
        // In Speech Recording nothing is selected, as the user types a new name; the other modes
        // start on the first usable recording, or -1 when there is none.
        c.lstFilesIndex = (mode != ModeSpeechRecording) ? firstIndex(c.lstFiles) : -1;
        c.cmdRemoveEnabled = false;
        editingWord = false;
        c.txtFileNameEnabled = mode == ModeSpeechRecording;
        // In Speech Recording Next follows the name box, just emptied, so Next starts off; the
        // other modes may go on at once.
        if (mode == ModeSpeechRecording)
            txtFileName_Change();
        else
            c.cmdNextEnabled = true;
        break;
    }
    case PageReferences:
        // The selection starts empty with Next off; cmdAdd_Click, cmdRefData_Click and
        // cmdRemove_Click turn Next on and off as entries are chosen and removed.
        c.cmdAddEnabled = true;
        c.cmdRemoveEnabled = true;
        c.lstRefSelected.clear();
        c.lstRefSelectedIndex = -1;
        // Always plain recordings; recordingsNote is refilled here, and noRecordingText quotes it.
        c.lstRefAvailable = usableRecordings(tree, vocName, false, &c.recordingsNote);
        c.lstRefAvailableIndex = firstIndex(c.lstRefAvailable);
        c.cmdNextEnabled = false;
        // noRecordingText picks its wording from recordingsNote: with a note it names the unusable
        // recordings, without one it says there are none.
        if (c.lstRefAvailable.empty())
            // Next stays off on an empty selection: say why, and what to do.
            m_host.messageBox(noRecordingText(mode == ModeHmmTraining ? "train models on" : "take references from"),
                              MessageIcon::Exclamation);
        break;
    case PageWorkDir: {
        // The existing-folder option (1) is chosen first; it becomes the new-folder option (0)
        // below when vocName has no work folder.
        optDirectory_Click(1);
        c.optDirectory = 1;
        c.optDirectoryNewEnabled = true;
        c.cmdModelsVisible = false;
        // Prompt number by mode; the mode numbers 4, 5 and 7 also show the models button and grey
        // the new-folder option, so they must use an existing folder.
        if (mode == ModeHmmTraining) {
            c.workDirPrompt = 5;
        } else if (modeIn(mode, {2, 6, 8})) {
            c.workDirPrompt = 13;
        } else if (modeIn(mode, {4, 5, 7})) {
            c.workDirPrompt = 14;
            c.cmdModelsVisible = true;
            c.optDirectoryNewEnabled = false;
        } else {
            c.workDirPrompt = 5;
        }
        c.lstWorkDir = tree.workFolders(vocName);
        c.lstWorkDirIndex = firstIndex(c.lstWorkDir);
        if (!c.lstWorkDir.empty()) {
            c.optDirectory = 1;
            c.optDirectoryExistingEnabled = true;
        } else {
            c.optDirectory = 0;
            optDirectory_Click(0);
            c.optDirectoryExistingEnabled = false;
        }
        // Done only when a vocabulary name is set.
        if (!vocName.empty())
            tree.ensureStringsFolder(vocName);
        c.txtWorkDir.clear();
        break;
    }
    case PageFeatures:
        // In the mode numbers 4, 5 and 7 the feature boxes are greyed; otherwise they can be
        // ticked, and chkFeature_Click keeps Next on while any is ticked.
        if (modeIn(mode, {4, 5, 7})) {
            c.featuresPrompt = 6;
            c.chkFeatureEnabled = false;
        } else {
            c.featuresPrompt = 15;
            c.chkFeatureEnabled = true;
        }
        break;
    case PageData:
        // A new visit starts on the first vocabulary and the option
        // "Vocabulary:", as the page shows; Refresh keeps what the user chose.
        c.lstDataVoc = tree.vocabularies();
        c.lstDataVocIndex = firstIndex(c.lstDataVoc);
        // lstDataVoc_Click fills the recordings and folders of the first vocabulary, or leaves
        // them empty when there is none; optData_Click(0) then picks the first option.
        lstDataVoc_Click();
        optData_Click(0);
        break;
    case PageOther:
        // Outside the run-time mode the recogniser options can be set and the run-time options
        // follow the mode through setUpRunTimeOptions.
        if (mode != ModeRuntime) {
            c.recogniserOptionsEnabled = true;
            c.resultPassingEnabled = false;
            setUpRunTimeOptions();
            // The result-passing frame is greyed here, so its hide box could
            // not be switched off: a tick left by the run-time mode would
            // start this mode with the workbench hidden.
            c.chcRThide = false;
        } else {
            c.recogniserOptionsEnabled = false;
            c.resultPassingEnabled = true;
            c.cmdLoadEnabled = false;
            m_host.modelChanged();
            // The user picks the experiment to run; the options follow its mode.
            loadRunTimeExperiment();
        }
        break;
    case PageEnd:
        // Only the end page offers Save; Load is switched off here as on the other pages that turn
        // it off.
        c.cmdSaveEnabled = true;
        c.cmdLoadEnabled = false;
        break;
    default:
        break;
    }
}

void Wizard::setUpRunTimeOptions()
{
    WizardControls& c = controls;
    // In the mode numbers 7, 8 and 12 the second run-time choice is preselected and the first
    // three can be chosen, with the hide box; in every other mode only the first choice is offered
    // and the hide box is greyed.
    if (modeIn(mode, {7, 8, 12})) {
        c.optRunTime = 1;
        c.optRunTimeEnabled = {true, true, true, false, false};
        c.chcRThideEnabled = true;
    } else {
        c.optRunTime = 0;
        c.optRunTimeEnabled = {true, false, false, false, false};
        c.chcRThideEnabled = false;
    }
    // runTimeMode always mirrors the chosen option, as in optRunTime_Click.
    runTimeMode = c.optRunTime;
}

// An empty purpose drops the " to ..." part; e.g. vocabulary "digits", purpose "train models on"
// and no note give "There is no recording in the vocabulary digits to train models on yet. Record
// one first in the mode Speech Recording."
std::string Wizard::noRecordingText(const std::string& purpose) const
{
    const std::string to = purpose.empty() ? std::string() : " to " + purpose;
    if (controls.recordingsNote.empty())
        return "There is no recording in the vocabulary " + vocName + to +
               " yet. Record one first in the mode Speech Recording.";
    return "There is no usable recording in the vocabulary " + vocName + to + ". " + controls.recordingsNote +
           " Record a new one in the mode Speech Recording.";
}

// Refills the preview for the selected vocabulary; it is called when the selection changes, when
// the string option changes and when the vocabulary page opens.
void Wizard::lstVoc_Click()
{
    WizardControls& c = controls;
    c.lstVocFilePrev.clear();
    c.lstVocFilePrevIndex = -1;
    c.lstVocPrev.clear();
    c.previewNote.clear();
    // An index outside the list, such as -1 for an empty list, leaves the preview empty.
    const std::string v = (c.lstVocIndex >= 0 && std::size_t(c.lstVocIndex) < c.lstVoc.size())
                              ? c.lstVoc[std::size_t(c.lstVocIndex)]
                              : std::string();
    if (v.empty())
        return;
    const DataTree tree(m_state.AppPath);
    // The preview offers what the File and References pages will: the
    // recordings that cannot be used are named under it instead.
    if (c.optVocStr == 1) {
        c.lstVocFilePrev = usableRecordings(tree, v, true, &c.previewNote);
    } else {
        c.lstVocPrev = readWords(tree.vocabularyFile(v));
        c.lstVocFilePrev = usableRecordings(tree, v, false, &c.previewNote);
    }
}

// Returns "" when the vocabulary can be used, otherwise a sentence naming its file; the checks run
// in order: file found, readable within kVocabularyFileLimit bytes, parseable, not empty.
std::string Wizard::vocabularyProblem(const std::string& voc) const
{
    const DataTree tree(m_state.AppPath);
    const std::string fileName = voc + kVocabularyExtension;
    std::string path, bytes;
    if (!findFileName(tree.vocabularyFile(voc), &path))
        return fileName + " is missing.";
    // The read failure's reason is searched only for "larger than"; any other failure is reported
    // as "cannot be read."
    if (std::string why; !readFileWhole(path, &bytes, kVocabularyFileLimit, &why))
        return fileName + (why.find("larger than") != std::string::npos
                               ? " is larger than " + std::to_string(kVocabularyFileLimit) + " bytes."
                               : " cannot be read.");
    Vocabulary vocabulary;
    if (std::string why; !parseVocabularyText(bytes, &vocabulary, &why, fileName)) {
        // "Cannot read junk.voc: it is empty." says it as "junk.voc: it is empty."
        const std::string lead = "Cannot read ";
        // rfind with position 0 tests only for the prefix; a reason without it is returned whole.
        return why.rfind(lead, 0) == 0 ? why.substr(lead.size()) : why;
    }
    // A file that parses but holds no words is also unusable.
    if (vocabulary.empty())
        return fileName + " holds no words.";
    return {};
}

void Wizard::lstVocFilePrev_Click()
{
    WizardControls& c = controls;
    // The words of a recording are shown only with the string option.
    if (c.optVocStr != 1)
        return;
    c.lstVocPrev.clear();
    const auto pick = [](const std::vector<std::string>& list, int index) {
        return (index >= 0 && std::size_t(index) < list.size()) ? list[std::size_t(index)] : std::string();
    };
    const std::string v = pick(c.lstVoc, c.lstVocIndex);
    const std::string file = pick(c.lstVocFilePrev, c.lstVocFilePrevIndex);
    if (v.empty() || file.empty())
        return;
    // One label line is five items: index, ident, length, offset and the
    // word string; the strings of the complete lines are shown.
    TabulaTextFile f;
    // A nonzero return means the label file was not read; the word list then stays empty.
    if (f.InputFromFile(DataTree(m_state.AppPath).stringRecordingBase(v, file) + ".lab") != 0)
        return;
    // Five items are read per turn and any failed read ends it, so an incomplete last line is
    // dropped: 12 items give two strings, and the last two items are not shown.
    for (;;) {
        std::array<std::string, 5> items;
        for (std::string& item : items)
            if (f.ReadNextData(item) < 0)
                return;
        c.lstVocPrev.push_back(items[4]);
    }
}

void Wizard::optVocab_Click(int index)
{
    // Any index but 0 counts as 1.
    controls.optVocab = index == 0 ? 0 : 1;
}

void Wizard::optVocStr_Click(int index)
{
    // Any index but 1 counts as 0; the preview is refilled since the string option changes what it
    // lists.
    controls.optVocStr = index == 1 ? 1 : 0;
    lstVoc_Click();
    controls.page2Caption = controls.optVocStr == 0 ? "New Vocabulary" : "New String Text";
    // In Speech Recording a new vocabulary cannot be made with strings chosen, so the new option
    // is greyed then.
    if (mode == ModeSpeechRecording)
        controls.optVocabNewEnabled = controls.optVocStr != 1;
}

void Wizard::txtVocName_Change()
{
    // Next needs both a name and at least one word in the list; txtWord_Enter tests the same from
    // the word side.
    if (controls.txtVocName.empty()) {
        controls.cmdNextEnabled = false;
        return;
    }
    // vocName follows the box only while it holds text; emptying the box keeps the last name.
    vocName = controls.txtVocName;
    controls.cmdNextEnabled = !controls.lstVocItems.empty();
}

void Wizard::txtWord_Enter()
{
    WizardControls& c = controls;
    auto& list = c.lstVocItems;
    std::string problem;
    // An empty word passes this check; on a new entry it adds nothing, and during an edit it
    // deletes the entry being edited.
    if (!c.txtWord.empty() && !checkName(c.txtWord, NameKind::Word, &problem)) {
        // A word the vocabulary file could not hold: refused, the text stays for mending.
        m_host.messageBox(problem, MessageIcon::Exclamation);
        return;
    }
    // A word twice would become two labels, and two models or references,
    // answering the same word: refused whatever its letter case (an entry
    // being edited may keep its own word).
    const int editedIndex = editingWord ? c.lstVocItemsIndex : -1;
    for (std::size_t k = 0; k < list.size() && !c.txtWord.empty(); ++k) {
        if (int(k) != editedIndex && sameNameNoCase(list[k], c.txtWord)) {
            m_host.messageBox("The list \"List:\" holds the word \"" + list[k] + "\" already" +
                                  (list[k] == c.txtWord ? std::string() : " (letter case does not count)") +
                                  ": a vocabulary holds each word once. Type another word.",
                              MessageIcon::Exclamation);
            return;
        }
    }
    // Editing replaces the entry in place; an empty word deletes it and selects the last entry,
    // which is -1 when the list is left empty.
    if (editingWord) {
        const int idx = c.lstVocItemsIndex;
        if (idx >= 0 && std::size_t(idx) < list.size()) {
            list.erase(list.begin() + idx);
            if (!c.txtWord.empty()) {
                list.insert(list.begin() + idx, c.txtWord);
                c.lstVocItemsIndex = idx;
            } else {
                c.lstVocItemsIndex = int(list.size()) - 1;
            }
        }
        // Selecting an entry ends the edit.
        editingWord = false;
        c.cmdNextEnabled = !list.empty() && !c.txtVocName.empty();
    } else {
        if (!c.txtWord.empty()) {
            list.push_back(c.txtWord);
            c.lstVocItemsIndex = int(list.size()) - 1;
        }
        c.cmdNextEnabled = !c.txtVocName.empty();
    }
    c.txtWord.clear();
    // The count shown starts with a space, e.g. " 3" for three words.
    c.txtSize = " " + std::to_string(list.size());
}

void Wizard::lstStrText_DblClick()
{
    WizardControls& c = controls;
    // Nothing happens unless both a string and a word are selected.
    if (c.lstStringIndex < 0 || std::size_t(c.lstStringIndex) >= c.lstString.size() || c.lstStrTextIndex < 0 ||
        std::size_t(c.lstStrTextIndex) >= c.lstStrText.size())
        return;
    std::string& s = c.lstString[std::size_t(c.lstStringIndex)];
    // Words are joined with "_"; a word is appended only while the count of "_" is under
    // wordStringLimit - 1, so a string reaches at most wordStringLimit words.
    if (CountSubstrings(s, "_") < wordStringLimit - 1) {
        const std::string& w = c.lstStrText[std::size_t(c.lstStrTextIndex)];
        s = s.empty() ? w : s + "_" + w;
    }
}

void Wizard::cmdStr_Click(int index)
{
    WizardControls& c = controls;
    const int p = c.lstStringIndex;
    // Button 0 appends an empty string and selects it, 1 deletes the selected string, 2 inserts an
    // empty string before the selected one.
    switch (index) {
    case 0:
        c.lstString.emplace_back();
        c.lstStringIndex = int(c.lstString.size()) - 1;
        break;
    case 1:
        // The last remaining string is never deleted, so the list keeps at least one entry;
        // deleting the final entry moves the selection up one.
        if (c.lstString.size() >= 2 && p >= 0 && std::size_t(p) < c.lstString.size()) {
            c.lstString.erase(c.lstString.begin() + p);
            c.lstStringIndex = std::size_t(p) < c.lstString.size() ? p : p - 1;
        }
        break;
    case 2: {
        // at may equal the size, which inserts at the end; an invalid selection inserts at the
        // front.
        const int at = (p >= 0 && std::size_t(p) <= c.lstString.size()) ? p : 0;
        c.lstString.insert(c.lstString.begin() + at, std::string());
        c.lstStringIndex = at;
        break;
    }
    default:
        break;
    }
}

void Wizard::txtFileName_Change()
{
    controls.cmdNextEnabled = !controls.txtFileName.empty();
}

// Returns whether the text was taken; a refused text leaves txtConf as it was, and the message
// names what it keeps.
bool Wizard::txtConf_Change(const std::string& text)
{
    if (std::int32_t value = 0; numberBox(text, &value)) {
        controls.txtConf = text;
        return true;
    }
    m_host.messageBox(kPruneBoxRule + " (0 to 9 only): \"" + text + "\" was not taken; the box keeps " +
                          (controls.txtConf.empty() ? std::string("nothing") : controls.txtConf) + ".",
                      MessageIcon::Exclamation);
    return false;
}

// Adds the labels that parseLabText finds in each plain recording's .lab file of vocName; a file
// that cannot be read adds nothing.
std::int64_t Wizard::referenceWordCount(const std::vector<std::string>& files) const
{
    const DataTree tree(m_state.AppPath);
    std::int64_t total = 0;
    for (const std::string& f : files) {
        std::string lab;
        if (readFileWhole(resolveFileName(tree.recordingBase(vocName, f) + ".lab"), &lab))
            total += std::int64_t(worddata::parseLabText(lab).size());
    }
    return total;
}

void Wizard::cmdAdd_Click()
{
    WizardControls& c = controls;
    if (c.lstRefAvailableIndex < 0 || std::size_t(c.lstRefAvailableIndex) >= c.lstRefAvailable.size())
        return;
    const std::string& f = c.lstRefAvailable[std::size_t(c.lstRefAvailableIndex)];
    // Outside HMM training at most kMaxReferencesDtw files are selected.
    if (mode != ModeHmmTraining && int(c.lstRefSelected.size()) >= kMaxReferencesDtw)
        return;
    // A file already selected is not added twice, but the selection still moves to the last entry
    // and Next turns on.
    const bool isNew = std::find(c.lstRefSelected.begin(), c.lstRefSelected.end(), f) == c.lstRefSelected.end();
    if (isNew && mode != ModeHmmTraining) {
        std::vector<std::string> wanted = c.lstRefSelected;
        wanted.push_back(f);
        // The word limit is tested on the selection as it would be with f, before anything
        // changes, so a refused add leaves the list as it was.
        if (const std::int64_t words = referenceWordCount(wanted); words > DtwControl::kMaxReferences) {
            m_host.messageBox(DtwControl::tooManyReferencesText(words), MessageIcon::Exclamation);
            return;
        }
    }
    if (isNew)
        c.lstRefSelected.push_back(f);
    c.lstRefSelectedIndex = int(c.lstRefSelected.size()) - 1;
    c.cmdNextEnabled = true;
    c.cmdRemoveEnabled = true;
    if (mode != ModeHmmTraining && int(c.lstRefSelected.size()) >= kMaxReferencesDtw)
        c.cmdAddEnabled = false;
}

void Wizard::cmdRemove_Click()
{
    WizardControls& c = controls;
    // The selection then goes to the first remaining entry, and Add is enabled again since the
    // list is now below any limit.
    if (c.lstRefSelectedIndex >= 0 && std::size_t(c.lstRefSelectedIndex) < c.lstRefSelected.size())
        c.lstRefSelected.erase(c.lstRefSelected.begin() + c.lstRefSelectedIndex);
    if (c.lstRefSelected.empty()) {
        c.lstRefSelectedIndex = -1;
        c.cmdNextEnabled = false;
        c.cmdRemoveEnabled = false;
    } else {
        c.lstRefSelectedIndex = 0;
    }
    c.cmdAddEnabled = true;
}

void Wizard::cmdRefData_Click(int index)
{
    WizardControls& c = controls;
    if (index == 0) {
        if (c.lstRefAvailable.empty())
            return;
        // Button 0 selects the first m available files: all of them in HMM training, otherwise at
        // most kMaxReferencesDtw.
        const std::size_t m = std::min(c.lstRefAvailable.size(), mode == ModeHmmTraining
                                                                     ? c.lstRefAvailable.size()
                                                                     : std::size_t(kMaxReferencesDtw));
        const std::vector<std::string> wanted(c.lstRefAvailable.begin(), c.lstRefAvailable.begin() + std::ptrdiff_t(m));
        // The word limit is tested on the whole set, and nothing changes when it is exceeded;
        // afterwards Add is greyed, since either every file is chosen or the limit is reached.
        if (mode != ModeHmmTraining) {
            if (const std::int64_t words = referenceWordCount(wanted); words > DtwControl::kMaxReferences) {
                m_host.messageBox(DtwControl::tooManyReferencesText(words), MessageIcon::Exclamation);
                return;
            }
        }
        c.lstRefSelected = wanted;
        c.lstRefSelectedIndex = int(m) - 1;
        c.cmdNextEnabled = true;
        c.cmdRemoveEnabled = true;
        c.cmdAddEnabled = false;
    } else {
        c.lstRefSelected.clear();
        c.lstRefSelectedIndex = -1;
        c.cmdNextEnabled = false;
        c.cmdRemoveEnabled = false;
        c.cmdAddEnabled = true;
    }
}

void Wizard::optDirectory_Click(int index)
{
    controls.optDirectory = index == 0 ? 0 : 1;
}

void Wizard::chkFeature_Click()
{
    // Next is on while at least one feature box is ticked.
    controls.cmdNextEnabled =
        std::any_of(controls.chkFeature.begin(), controls.chkFeature.end(), [](bool b) { return b; });
}

// Fills the data page's plain recordings, string recordings and work folders for the selected
// vocabulary; everything is cleared first, so an invalid index leaves all three empty.
void Wizard::lstDataVoc_Click()
{
    WizardControls& c = controls;
    c.lstDataFile.clear();
    c.lstDataDir.clear();
    c.lstDataFileString.clear();
    // Another vocabulary's items: nothing of them is chosen yet.
    c.lstDataFileIndex = -1;
    c.lstDataDirIndex = -1;
    c.lstDataFileStringIndex = -1;
    if (c.lstDataVocIndex < 0 || std::size_t(c.lstDataVocIndex) >= c.lstDataVoc.size())
        return;
    const DataTree tree(m_state.AppPath);
    const std::string& v = c.lstDataVoc[std::size_t(c.lstDataVocIndex)];
    c.lstDataFile = tree.recordings(v);
    c.lstDataFileString = tree.stringRecordings(v);
    c.lstDataDir = tree.workFolders(v);
}

void Wizard::cmdModels_Click()
{
    const WizardControls& c = controls;
    // The selected work folder, or "" when none is selected, is stored before ReadModelEdf is
    // called; its failure reason goes to showNoModels.
    workDir = (c.lstWorkDirIndex >= 0 && std::size_t(c.lstWorkDirIndex) < c.lstWorkDir.size())
                  ? c.lstWorkDir[std::size_t(c.lstWorkDirIndex)]
                  : std::string();
    // Without models there are no parameters to show.
    if (std::string why; ReadModelEdf(&why))
        m_host.showModelParameters();
    else
        showNoModels(why);
}

void Wizard::optRunTime_Click(int index)
{
    // Indices outside 0 to 4, the five run-time options, are ignored; runTimeMode is kept equal to
    // the option.
    if (index >= 0 && index < 5) {
        controls.optRunTime = index;
        runTimeMode = index;
    }
}

}  // namespace talvor::workbench
