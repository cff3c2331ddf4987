// The wizard's state, its page switch and the page sequence of the Next and
// Begin again buttons.
#include "workbench/Wizard.h"

#include <algorithm>
#include <cctype>

#include "common/DataTree.h"
#include "common/FileNames.h"
#include "common/NameCheck.h"

namespace talvor::workbench {

// The interface destructors are defaulted here, out of line, so each one has a single definition
// in this file.
WizardHost::~WizardHost() = default;
StartedProgram::~StartedProgram() = default;
ExternalPrograms::~ExternalPrograms() = default;

namespace {

// Returns the item at index, or an empty string for any index outside the list, including -1 for
// no selection. Callers treat an empty result as nothing chosen, so an empty list item counts as
// no selection too.
std::string selected(const std::vector<std::string>& list, int index)
{
    return (index >= 0 && std::size_t(index) < list.size()) ? list[std::size_t(index)] : std::string();
}

// Strips leading and trailing blanks only; tabs stay. An empty or all-blank string gives an empty
// one. Example: "dc1   " has b = 0 and its last non-blank at 2, so substr(0, 3) gives "dc1".
std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

// True when mode equals any of the listed values; an empty list gives false.
bool modeIn(int mode, std::initializer_list<int> modes)
{
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// Compares byte by byte after std::tolower, with each char cast to unsigned char so negative
// values never reach tolower. Strings of different length are never equal, and no multibyte case
// folding is done.
bool sameNameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Only the last four characters count, in any letter case: "run.CFV" and "a.Cfv" pass. A name
// shorter than four characters is refused before substr is called, so ".cf" never reaches it.
bool hasExperimentSuffix(const std::string& fileName)
{
    if (fileName.size() < 4)
        return false;
    std::string tail = fileName.substr(fileName.size() - 4);
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".cfv";
}

// Only page 0 starts enabled. prompts is filled from promptText for every index below
// kHelpPromptCount, because the window builds its prompt labels from prompts before any help file
// is loaded.
Wizard::Wizard(WizardHost& host, ExternalPrograms& programs, ModuleState& state)
    : m_host(host), m_programs(programs), m_state(state)
{
    m_pageEnabled[0] = true;
    for (int i = 0; i < kHelpPromptCount; ++i)
        prompts[std::size_t(i)] = promptText(i);
}

// Range-checked, so an out-of-range page reads as disabled instead of indexing past m_pageEnabled.
bool Wizard::pageEnabled(int page) const
{
    return page >= 0 && page < kPageCount && m_pageEnabled[std::size_t(page)];
}

// Leaves the target as the enabled page. It disables both curTab and m_currentPage, which can
// differ after cmdPrevious_Click has set curTab from nextTab. SSTab1_Click runs only on a real
// change, so switching to the page already shown only notifies the host. A page out of range
// changes nothing and notifies no one.
void Wizard::switchToPage(int page)
{
    if (page < 0 || page >= kPageCount)
        return;
    if (curTab >= 0 && curTab < kPageCount)
        m_pageEnabled[std::size_t(curTab)] = false;
    m_pageEnabled[std::size_t(m_currentPage)] = false;
    const bool changed = m_currentPage != page;
    m_currentPage = page;
    m_pageEnabled[std::size_t(page)] = true;
    curTab = page;
    if (changed)
        SSTab1_Click(page);
    m_host.modelChanged();
}

// Resets the wizard for a fresh start: the data path, the feature names, the mode names, the
// defaults and the page state. It ends with modelChanged, so the host's widgets must exist before
// this runs.
void Wizard::Form_Load()
{
    dataPath = m_state.AppPath + "/";
    // Feature names, padded to six characters; the report shows them trimmed.
    for (int i = 0; i < kFeatureCount; ++i) {
        std::string name;
        // Indices 0 to 7 give c1 to c8 and 8 to 15 give dc1 to dc8 (i = 8 gives 8 - 7 = 1).
        // Indices 16 to 19 take the four fixed names; the array has no entry past index 19.
        if (i < 8)
            name = "c" + std::to_string(i + 1);
        else if (i < 16)
            name = "dc" + std::to_string(i - 7);
        else
            name = std::array<const char*, 4>{"de", "dde", "svf", "ene"}[std::size_t(i - 16)];
        // resize pads with blanks, so "c1" becomes "c1" followed by four blanks. It would also cut
        // a name longer than six characters, but none of these is.
        name.resize(6, ' ');
        FeatureNames[std::size_t(i)] = name;
    }
    m_state.InitModeNames();
    nStates = 8;
    nMixtures = 1;
    curTab = 0;
    m_currentPage = 0;
    // Every page is disabled and then page 0 enabled again, so whatever the wizard showed before,
    // only Begin is open.
    m_pageEnabled.fill(false);
    m_pageEnabled[0] = true;
    wordStringLimit = 5;
    m_host.modelChanged();
}

// Each page's handler sets nextTab, and the one switchToPage at the end moves there. A handler
// that refuses the input sets nextTab to its own page, so the switch only refreshes the host.
// Cases that return early (run-time on PageOther, a refused option, PageEnd, an unknown page)
// never switch.
void Wizard::cmdNext_Click()
{
    switch (curTab) {
    case PageBegin:
        // The clamp keeps an out-of-range optMode in the mode range; for example -1, with no mode
        // checked, becomes 0.
        mode = std::clamp(controls.optMode, 0, kModeCount - 1);
        report.clear();
        report.print(" Mode: " + m_state.ModeNames(mode));
        // Database Maintenance goes to the Data page, the run-time mode to the Other page, and
        // every other mode to Vocabulary.
        nextTab = mode == ModeDatabaseMaintenance ? PageData : mode == ModeRuntime ? PageOther : PageVocabulary;
        break;
    case PageVocabulary:
        nextFromVocabulary();
        break;
    case PageNewVocabulary:
        nextFromNewVocabulary();
        break;
    case PageFile:
        nextFromFile();
        break;
    case PageReferences:
        nextFromReferences();
        break;
    case PageWorkDir:
        nextFromWorkDir();
        break;
    case PageFeatures:
        nextFromFeatures();
        break;
    case PageData:
        // The Data page does its work on the page itself, so Next only clears the report and goes
        // back to Begin.
        report.clear();
        nextTab = PageBegin;
        break;
    case PageOther:
        // The run-time mode runs a loaded experiment; without one there is
        // nothing to start.
        if (mode == ModeRuntime) {
            controls.cmdLoadEnabled = true;
            experimentNeeded({});
            return;
        }
        // A run-time output that could not work is refused here.
        if (const std::string problem = runTimePageProblem(); !problem.empty()) {
            m_host.messageBox(problem, MessageIcon::Exclamation);
            return;
        }
        nextTab = PageEnd;
        break;
    case PageEnd:
        // A second Next while a mode is running is ignored.
        if (m_busy)
            return;
        if (mode == ModeRuntime || mode == ModeDatabaseMaintenance) {
            // Neither starts anything from here: say so, Next stays on.
            m_host.messageBox(mode == ModeRuntime ? "Talvor's Recognition Engine runs a saved experiment: an "
                                                    "experiment file is needed. Press Begin again and load one."
                                                  : "Database Maintenance works on its own page: press Begin again "
                                                    "and choose it there.",
                              MessageIcon::Exclamation);
            return;
        }
        // Next is turned off and the host refreshed before RunMode, so the window shows the button
        // disabled while the mode runs. The second refresh shows whatever state RunMode leaves.
        controls.cmdNextEnabled = false;
        m_host.modelChanged();
        RunMode();
        m_host.modelChanged();
        return;
    default:
        return;
    }
    switchToPage(nextTab);
}

void Wizard::nextFromVocabulary()
{
    vocName = selected(controls.lstVoc, controls.lstVocIndex);
    // creating holds only for Speech Recording with the New and words options together, the one
    // case where no vocabulary from the list is needed.
    const bool creating = mode == ModeSpeechRecording && controls.optVocab == 1 && controls.optVocStr == 0;
    if (vocName.empty() && !creating) {
        // Every mode but the one that makes a new vocabulary works on an
        // existing one; without it nothing later can be found.
        const std::string& note = controls.vocabulariesNote;
        m_host.messageBox(!controls.lstVoc.empty()
                              ? "Select a vocabulary in the list \"List of vocabularies:\"."
                          : note.empty()
                              ? "There is no vocabulary yet. Create one in Speech Recording with the option New."
                              : "There is no usable vocabulary. " + note +
                                    " Create a new one in Speech Recording with the option New.",
                          MessageIcon::Exclamation);
        nextTab = PageVocabulary;
        return;
    }
    // Only an existing vocabulary is reported here. A new one is reported by nextFromNewVocabulary
    // once its name is accepted.
    if (!vocName.empty() && controls.optVocab == 0) {
        report.advanceZones(2);
        report.printLine(" Vocabulary: " + vocName);
    }
    switch (mode) {
    case ModeSpeechRecording:
        // Speech Recording goes to the New Vocabulary page for a new vocabulary or for word
        // strings, and otherwise straight to File.
        nextTab = (controls.optVocab == 1 || controls.optVocStr == 1) ? PageNewVocabulary : PageFile;
        break;
    case ModeHmmTraining:
    case ModeSpeakRecognizeDtw:
        nextTab = PageReferences;
        break;
    case ModeSpeakRecognizeHmm:
    case ModeStringsSpeakRecognizeHmm:
        nextTab = PageWorkDir;
        break;
    default:  // 1, 2, 4, 5, 6, 10, 11
        nextTab = PageFile;
        break;
    }
}

void Wizard::nextFromNewVocabulary()
{
    nextTab = PageFile;
    // m_newVocabulary is reset first, so a refused attempt leaves no vocabulary pending.
    m_newVocabulary.reset();
    if (controls.optVocStr == 1) {
        if (mode == ModeSpeechRecording) {
            auto& list = controls.lstString;
            // Empty strings are removed and the selection is pulled into range. Example: three
            // strings, index 2, one empty removed: size 2, so the index becomes min(2, 1) = 1. An
            // index of -1 stays -1.
            list.erase(std::remove(list.begin(), list.end(), std::string()), list.end());
            controls.lstStringIndex = list.empty() ? -1 : std::min(controls.lstStringIndex, int(list.size()) - 1);
            if (list.empty()) {
                // The page is left with one empty string to fill, as it began.
                list.assign(1, std::string());
                controls.lstStringIndex = 0;
                m_host.messageBox("The list \"List of strings:\" holds no word string. Double-click words of the "
                                  "list \"Vocabulary:\" to make one.",
                                  MessageIcon::Exclamation);
                nextTab = PageNewVocabulary;
            }
        }
    } else {
        // A new vocabulary needs a name that can be a folder of DATA, and one
        // that is not taken yet, and at least one word.
        const std::string& name = controls.txtVocName;
        std::string problem;
        if (controls.lstVocItems.empty()) {
            m_host.messageBox("Enter at least one vocabulary item: type it into the box \"Enter vocabulary "
                              "items:\" and press Enter.",
                              MessageIcon::Exclamation);
            nextTab = PageNewVocabulary;
        } else if (!checkName(name, NameKind::Vocabulary, &problem)) {
            m_host.messageBox(problem, MessageIcon::Exclamation);
            nextTab = PageNewVocabulary;
        } else if (vocabularyTaken(name)) {
            m_host.messageBox("This vocabulary already exists. Type another name.", MessageIcon::None);
            nextTab = PageNewVocabulary;
        } else {
            vocName = name;
            m_newVocabulary = name;
        }
    }
    // The vocabulary reaches the report only when the page is actually left.
    if (nextTab != PageNewVocabulary) {
        report.advanceZones(2);
        report.printLine(" Vocabulary: " + vocName);
    }
}

// A new recording's name is typed when the box is enabled; otherwise an existing one is picked
// from the list. Each refusal clears sourceFile, so the empty check further down keeps the wizard
// on this page.
void Wizard::nextFromFile()
{
    if (controls.txtFileNameEnabled) {
        sourceFile = controls.txtFileName;
        // Recordings are found by name whatever its letter case, so a new
        // name that differs from an existing one only in case would replace it.
        const bool exists = std::any_of(controls.lstFiles.begin(), controls.lstFiles.end(),
                                        [&](const std::string& f) { return sameNameNoCase(f, sourceFile); });
        if (exists) {
            m_host.messageBox("This file already exists. Type another name.", MessageIcon::None);
            sourceFile.clear();
        } else if (std::string problem; !sourceFile.empty() && !checkName(sourceFile, NameKind::File, &problem)) {
            m_host.messageBox(problem, MessageIcon::Exclamation);
            sourceFile.clear();
        }
        if (controls.txtFileName.empty())
            m_host.messageBox("Type a name for the new recording into the box \"Filename for data to be "
                              "recorded:\".",
                              MessageIcon::Exclamation);
    } else {
        sourceFile = selected(controls.lstFiles, controls.lstFilesIndex);
        if (sourceFile.empty() && !controls.lstFiles.empty())
            m_host.messageBox("Select a file in the list \"Filename of data to be analysed:\".",
                              MessageIcon::Exclamation);
    }
    labStringName = controls.optVocStr == 1 ? m_state.AppPath + "/DATA/" + vocName + "/_strings/" + sourceFile
                                            : std::string();
    // This applies only when nothing could have been chosen: no typed-name box and an empty list.
    if (sourceFile.empty() && !controls.txtFileNameEnabled && controls.lstFiles.empty()) {
        // Nothing to pick: say how to make what this mode needs.
        if (mode == ModeStringsPickMatchHmm)
            m_host.messageBox("There is no word-string recording in the vocabulary " + vocName +
                                  " yet. Record one first: mode Speech Recording, this vocabulary with the option "
                                  "\"word strings\"; on the \"New String Text\" page double-click words to make "
                                  "each string.",
                              MessageIcon::Exclamation);
        else
            m_host.messageBox(noRecordingText({}),
                              MessageIcon::Exclamation);
    }
    if (sourceFile.empty()) {
        nextTab = PageFile;
        return;
    }
    report.print(" Source File: " + sourceFile);
    report.advanceZones(2);
    // Recording and signal exploring need nothing more and go to End. The DTW modes and HMM
    // training need reference files; all other modes go on to the work directory.
    switch (mode) {
    case ModeSpeechRecording:
    case ModeSignalExploring:
        nextTab = PageEnd;
        break;
    case ModeDtwMatching:
    case ModeHmmTraining:
    case ModePickMatchDtw:
    case ModeSpeakRecognizeDtw:
        nextTab = PageReferences;
        break;
    default:
        nextTab = PageWorkDir;
        break;
    }
}

void Wizard::nextFromReferences()
{
    if (controls.lstRefSelected.empty()) {
        // Next is off on this page until a file is selected; should it be
        // pressed all the same, it says what is missing.
        m_host.messageBox(controls.lstRefAvailable.empty()
                              ? noRecordingText(mode == ModeHmmTraining ? "train models on" : "take references from")
                              : std::string("Select at least one file: move it from the list \"Available Data:\" "
                                            "to \"Selected Data:\" with \"Add >\" or \"Select all\"."),
                          MessageIcon::Exclamation);
        nextTab = PageReferences;
        return;
    }
    // The heading follows the mode; each selected file is then printed on the same report line.
    report.print(mode == ModeHmmTraining ? " Model Files: " : " Reference Files: ");
    for (const std::string& f : controls.lstRefSelected)
        report.print("  " + f);
    report.printLine();
    nextTab = PageWorkDir;
}

// The checks run in order: nothing chosen, a typed name that breaks the naming rule, a typed name
// that already exists on disk, and models that cannot be read. Each failure clears workDir, so the
// check at the end keeps this page.
void Wizard::nextFromWorkDir()
{
    const bool typed = controls.optDirectory == 0;
    workDir = typed ? controls.txtWorkDir : selected(controls.lstWorkDir, controls.lstWorkDirIndex);
    nextTab = PageFeatures;
    m_newDirectory.reset();
    // needsModels covers HMM matching, HMM pick-and-match, HMM speak-and-recognise, and every mode
    // numbered from ModeStringsPickMatchHmm up.
    const bool needsModels = mode == ModeHmmMatching || mode == ModePickMatchHmm || mode == ModeSpeakRecognizeHmm ||
                             mode >= ModeStringsPickMatchHmm;
    if (workDir.empty()) {
        // Nothing chosen: say what to choose.
        if (!typed)
            m_host.messageBox("Select a directory in the list \"Existing Directories\".", MessageIcon::Exclamation);
        else if (needsModels)
            showNoModels();  // a new directory holds no models to match against
        else
            m_host.messageBox("Type a name for the new directory into the box under \"New Directory\".",
                              MessageIcon::Exclamation);
    } else if (std::string problem; typed && !checkName(workDir, NameKind::WorkDirectory, &problem)) {
        // A new directory is made under the typed name when the mode starts;
        // an existing one (in any letter case) would be taken over with its
        // files.
        m_host.messageBox(problem, MessageIcon::Exclamation);
        workDir.clear();
    } else if (std::string found;
               typed && findFileName(DataTree(m_state.AppPath).workFolder(vocName, workDir), &found)) {
        m_host.messageBox("The directory " + workDir + " exists already. Type another name.",
                          MessageIcon::Exclamation);
        workDir.clear();
    } else if (needsModels) {
        // ReadModelEdf fills why when it fails. Modes that need models skip the Features page:
        // string modes go to Other, the rest to End.
        if (std::string why; ReadModelEdf(&why)) {
            nextTab = (mode >= ModeStringsPickMatchHmm) ? PageOther : PageEnd;
        } else {
            showNoModels(why);
            workDir.clear();
        }
    }
    if (workDir.empty()) {
        nextTab = PageWorkDir;
        return;
    }
    // m_newDirectory is set only after every check has passed, so a pending new directory is
    // always one that was accepted.
    if (typed)
        m_newDirectory = workDir;
    report.printLine(" Work directory: " + workDir);
}

bool Wizard::vocabularyTaken(const std::string& name) const
{
    // Both the listed and the on-disk names are compared without regard to case, so "Digits" is
    // taken when "digits" exists.
    const auto same = [&](const std::string& v) { return sameNameNoCase(v, name); };
    // A vocabulary left out of the list because it cannot be used still
    // holds its folder.
    const std::vector<std::string> onDisk = DataTree(m_state.AppPath).vocabularies();
    return std::any_of(controls.lstVoc.begin(), controls.lstVoc.end(), same) ||
           std::any_of(onDisk.begin(), onDisk.end(), same);
}

// An empty why gives the general "no models" text.
void Wizard::showNoModels(const std::string& why)
{
    // A copy that is there but cannot be read says what is wrong with it.
    m_host.messageBox(why.empty() ? "There are no models in this subdirectory. Select another subdirectory or train "
                                    "new models in a new subdirectory."
                                  : why,
                      MessageIcon::Exclamation);
}

void Wizard::nextFromFeatures()
{
    // Counts the ticked boxes. Zero is refused before anything is printed.
    numFeat = std::int32_t(std::count(controls.chkFeature.begin(), controls.chkFeature.end(), true));
    if (numFeat == 0) {
        // Matching and training on no features at all gives meaningless scores.
        m_host.messageBox("Select at least one feature: tick one of the boxes under \"Features Used in Training "
                          "and Testing\".",
                          MessageIcon::Exclamation);
        nextTab = PageFeatures;
        return;
    }
    report.print(" Features: ");
    // Names are printed trimmed and each followed by a blank, e.g. " Features: c1 dc1 ene ".
    for (int i = 0; i < kFeatureCount; ++i)
        if (controls.chkFeature[std::size_t(i)])
            report.print(trimmed(FeatureNames[std::size_t(i)]) + " ");
    report.printLine();
    nextTab = PageEnd;
}

// Clears the inputs that belong to one experiment and the report, then returns to Begin. The steps
// below mirror switchToPage without its range check on the target.
void Wizard::cmdPrevious_Click()
{
    clearPassChoices();
    // The description belongs to one experiment: a later save would carry it on.
    controls.txtDescription = WizardControls().txtDescription;
    controls.lstVocItems.clear();
    controls.txtVocName.clear();
    controls.txtWord.clear();
    // Size shows "0" to match the item list just cleared.
    controls.txtSize = "0";
    report.clear();

    // curTab takes nextTab, the page Next last aimed at, so that page is disabled along with the
    // current one; nextTab then falls back to 0.
    curTab = nextTab;
    nextTab = 0;
    if (curTab >= 0 && curTab < kPageCount)
        m_pageEnabled[std::size_t(curTab)] = false;
    m_pageEnabled[std::size_t(m_currentPage)] = false;
    const bool changed = m_currentPage != PageBegin;
    m_currentPage = PageBegin;
    m_pageEnabled[PageBegin] = true;
    if (changed)
        SSTab1_Click(PageBegin);
    curTab = PageBegin;

    // The buttons are set for a new run: New vocabulary is offered again, Next is on and Remove is
    // off.
    controls.optVocabNewEnabled = true;
    controls.cmdNextEnabled = true;
    controls.cmdRemoveEnabled = false;
    m_host.modelChanged();
}

void Wizard::cmdLoad_Click()
{
    // On the Other page, Load belongs to the run-time mode and reports every failure. Elsewhere a
    // cancelled dialog or a name without .cfv just returns.
    if (m_currentPage == PageOther) {
        // Only the run-time mode offers Load here.
        loadRunTimeExperiment();
        return;
    }
    const auto name = m_host.openFile("Open Talvor configuration file.", joinPath(m_state.AppPath, kExperimentFileName));
    if (!name || name->empty() || !hasExperimentSuffix(*name))
        return;
    // A loaded experiment jumps straight to the End page. The host is refreshed whether the load
    // worked or not.
    if (Load_CFV(*name)) {
        clearPassChoices();
        nextTab = PageEnd;
        switchToPage(PageEnd);
    }
    m_host.modelChanged();
}

void Wizard::loadRunTimeExperiment()
{
    const auto name = m_host.openFile("Open Talvor configuration file.", joinPath(m_state.AppPath, kExperimentFileName));
    // why keeps the first reason found. Load_CFV may fill it itself; the last fallback covers a
    // failure it gives no reason for.
    std::string why;
    if (!name || name->empty())
        why = "No experiment file was chosen.";
    else if (!hasExperimentSuffix(*name))
        why = *name + " is no experiment file: its name does not end in .cfv.";
    else if (!Load_CFV(*name, &why) && why.empty())
        why = *name + " cannot be read.";
    if (why.empty())
        clearPassChoices();
    // The options follow the loaded mode; without one, this page offers only
    // Load and Begin again a way on.
    setUpRunTimeOptions();
    // Load stays enabled only while no experiment is loaded, so the user can try again.
    controls.cmdLoadEnabled = !why.empty();
    if (!why.empty())
        experimentNeeded(why);
    m_host.modelChanged();
}

void Wizard::experimentNeeded(const std::string& why)
{
    // Without a reason only the message box appears; with one, it is also written to the report
    // and put before the message, ended by CRLF.
    if (!why.empty())
        reportLine("No experiment loaded: " + why);
    m_host.modelChanged();
    m_host.messageBox((why.empty() ? std::string() : why + "\r\n") +
                          "Talvor's Recognition Engine runs a saved experiment: an experiment file is needed. "
                          "Press Load to choose one.",
                      MessageIcon::Exclamation);
}

void Wizard::cmdSave_Click()
{
    auto name = m_host.saveFile("Save Talvor configuration file.", joinPath(m_state.AppPath, kExperimentFileName));
    if (!name || name->empty())
        return;
    // The Load button only takes names ending in ".cfv": a file saved without
    // the suffix could never be loaded again.
    if (!hasExperimentSuffix(*name))
        *name += ".CFV";
    Save_CFV(*name);
}

void Wizard::cmdExit_Click()
{
    // While a mode is open, Exit is refused and the program keeps running.
    if (m_busy) {
        refuseEndWhileModeOpen(true);
        return;
    }
    m_host.endProgram();
}

void Wizard::refuseEndWhileModeOpen(bool userAsked)
{
    // Ending now would take the mode's window, and its unsaved work, away
    // without its own question; a request kept for later would end the
    // workbench when the user no longer expects it.  So the answer is now.
    const std::string name = m_state.ModeNames(mode);
    reportLine("Not ended: leave the mode \"" + name + "\" first.");
    m_host.modelChanged();
    // With userAsked false, only the report line is written.
    if (userAsked)
        m_host.messageBox("The workbench cannot end while the mode \"" + name +
                              "\" is open. Leave the mode first (TALVOR in the analyser, or close the mode's "
                              "window), then end the workbench.",
                          MessageIcon::Exclamation);
}

void Wizard::reportLine(const std::string& line)
{
    // A line is started only if the last one already has text, so the message never runs on after
    // earlier output. This relies on lines() holding at least one line.
    if (!report.lines().back().empty())
        report.printLine();
    report.printLine(line);
}

}  // namespace talvor::workbench
