// The experiment file (.CFV): the wizard's choices for one experiment, saved
// and loaded through the text-file class.
#include <algorithm>
#include <optional>
#include <strings.h>

#include "common/NameCheck.h"
#include "common/NumberText.h"
#include "common/TabulaTextFile.h"
#include "workbench/Wizard.h"

namespace talvor::workbench {

namespace {

// Stands in for an empty item when saving; on loading, a vocabulary, source, work directory or
// description that reads "---" becomes empty again, so a name that is literally "---" cannot be
// kept.
constexpr const char* kNone = "---";

// The reader takes the file token by token, so an empty item would shift
// every later value; such items are written as "---".
std::string item(const std::string& s)
{
    return s.empty() ? std::string(kNone) : s;
}

}  // namespace

// Tells which wizard fields a mode works with; the loader uses it to decide which lines go into
// the report.
ExperimentFields experimentFields(int mode)
{
    ExperimentFields f;
    f.sourceFile = modeIn(mode, {ModeSpeechRecording, ModeSignalExploring, ModeDtwMatching, ModeHmmMatching,
                                 ModePickMatchHmm, ModePickMatchDtw, ModeStringsPickMatchHmm,
                                 ModeHmmSequentialParallel});
    f.references = modeIn(mode, {ModeDtwMatching, ModeHmmTraining, ModePickMatchDtw, ModeSpeakRecognizeDtw});
    f.workDirectory = modeIn(mode, {ModeDtwMatching, ModeHmmTraining, ModeHmmMatching, ModePickMatchHmm,
                                    ModePickMatchDtw, ModeSpeakRecognizeHmm, ModeSpeakRecognizeDtw,
                                    ModeStringsPickMatchHmm, ModeHmmSequentialParallel, ModeStringsSpeakRecognizeHmm});
    // Features are listed exactly for the modes that take reference files.
    f.features = f.references;
    return f;
}

bool Wizard::Save_CFV(const std::string& fileName)
{
    std::string description = controls.txtDescription;
    // A double quote in the description is saved as '*', so a description that is saved and then
    // loaded never keeps its quotes.
    std::replace(description.begin(), description.end(), '"', '*');

    TabulaTextFile f;
    f.PrintToStrAll({std::string("Configuration File for TALVOR II")});
    f.PrintToStrAll({std::string("Description:"), item(description)});
    f.PrintToStrAll({std::string("Working_mode:"), std::int32_t(mode)});
    // Each option button is saved as one boolean that is true when its first choice (index 0) is
    // selected; Load_CFV accepts True/-1 and False/0 and turns them back into index 0 or 1.
    f.PrintToStrAll({controls.optVocab == 0});
    f.PrintToStrAll({controls.optVocStr == 0});
    f.PrintToStrAll({std::string("Vocabulary_name:"), item(vocName)});
    f.PrintToStrAll({std::string("Source_file:"), item(sourceFile)});
    f.PrintToStrAll({std::string("Work_directory:"), item(workDir)});
    // The count comes before the names, because the loader reads exactly this many tokens as
    // reference names.
    f.PrintToStrAll({std::string("Count_of_ref._files:"), std::int32_t(controls.lstRefSelected.size())});
    for (const std::string& r : controls.lstRefSelected)
        f.PrintToStrAll({r});
    f.PrintToStrAll({std::string("Features:")});
    // Writes one 0 or 1 per feature box, kFeatureCount in all, in box order.
    for (bool on : controls.chkFeature)
        f.PrintToStrAll({std::int32_t(on ? 1 : 0)});
    // A nonzero result means the write failed; the user gets a message and the caller gets false.
    if (f.SaveStringToFile(fileName) != 0) {
        m_host.messageBox("Cannot save " + fileName, MessageIcon::Exclamation);
        return false;
    }
    return true;
}

// Returns false with no message when the file cannot be read. When the file's content is refused,
// the reason goes to *why if it is given and to a message box otherwise. Only on success are the
// wizard's fields, controls and report replaced.
bool Wizard::Load_CFV(const std::string& fileName, std::string* why)
{
    TabulaTextFile f;
    if (f.InputFromFile(fileName) != 0)
        return false;

    // Everything is read first and taken over only when the whole file was
    // there: a short or foreign file changes nothing.
    bool ok = true;
    // After the first failed read, ok stays false and every later call returns an empty string
    // without reading, so the remaining steps run harmlessly.
    auto token = [&]() {
        std::string s;
        if (ok && f.ReadNextData(s) < 0)
            ok = false;
        return s;
    };
    // Text that is not a number clears ok in the same way a missing token does, so it is refused
    // with the same "ends before its last item" reason.
    auto number = [&](std::int32_t* out) {
        const std::string s = token();
        if (ok && !parseInt32(s, out))
            ok = false;
    };
    const std::string title = token();
    token();  // "Description:"
    const std::string description = token();
    // The label tokens are skipped without being compared, so only their position matters.
    token();
    std::int32_t loadedMode = -1;
    number(&loadedMode);
    // The two option buttons: an existing (True) or a new vocabulary, words
    // (True) or word strings.
    std::optional<bool> existing, words;
    // Unrecognised text leaves the optional empty without clearing ok; reading goes on and the
    // file is refused later by the check on existing and words.
    auto flag = [&](std::optional<bool>* out) {
        const std::string s = token();
        if (::strcasecmp(s.c_str(), "True") == 0 || s == "-1")
            *out = true;
        else if (::strcasecmp(s.c_str(), "False") == 0 || s == "0")
            *out = false;
    };
    flag(&existing);
    flag(&words);
    token();
    const std::string voc = token();
    token();
    const std::string source = token();
    token();
    const std::string dir = token();
    token();
    std::int32_t count = -1;
    number(&count);
    std::vector<std::string> refs;
    // A negative count reads no names and is refused later. A count larger than the number of
    // names left in the file runs out of tokens and clears ok.
    for (std::int32_t i = 0; ok && i < count; ++i)
        refs.push_back(token());
    token();  // "Features:"
    std::array<bool, kFeatureCount> features{};
    for (int k = 0; ok && k < kFeatureCount; ++k) {
        std::int32_t v = 0;
        number(&v);
        // Only exactly 1 switches a feature on, so a value such as 2 reads as off.
        features[std::size_t(k)] = v == 1;
    }
    auto refuse = [&](const std::string& reason) {
        const std::string text = fileName + " is not a usable Talvor configuration file: " + reason;
        if (why)
            *why = text;
        else
            m_host.messageBox(text, MessageIcon::Exclamation);
        return false;
    };
    // The checks run in this order, so a truncated file is reported as short before its title or
    // mode is examined.
    if (!ok)
        return refuse("it ends before its last item.");
    if (title != "Configuration File for TALVOR II")
        return refuse("its first line is not \"Configuration File for TALVOR II\".");
    if (loadedMode < 0 || loadedMode >= kModeCount)
        return refuse("the working mode " + std::to_string(loadedMode) + " is not one of 0 to 13.");
    // Loaded, these would leave the End page with nothing to start.
    if (loadedMode == ModeDatabaseMaintenance || loadedMode == ModeRuntime)
        return refuse("the working mode " + std::to_string(loadedMode) + " (" + m_state.ModeNames(loadedMode) +
                      ") is not one that an experiment can start.");
    if (!existing || !words)
        return refuse("the vocabulary options are not True or False.");
    if (count < 0)
        return refuse("the count of reference files is negative.");
    if ((loadedMode == ModeDtwMatching || loadedMode == ModePickMatchDtw || loadedMode == ModeSpeakRecognizeDtw)
        && count > kMaxReferencesDtw)
        return refuse("a DTW mode takes at most " + std::to_string(kMaxReferencesDtw) + " reference files, not "
                      + std::to_string(count) + ".");
    // The names become folders and files: they pass the same check as typed
    // names, or the file is refused as a whole.  "---" stands for no name.
    auto name = [](const std::string& s) { return s == kNone ? std::string() : s; };
    const std::string vocLoaded = name(voc);
    const std::string sourceLoaded = name(source);
    const std::string dirLoaded = name(dir);
    std::string problem;
    // Because && and all_of stop at the first failure, problem holds the reason for the first name
    // that fails, checked in the order vocabulary, source, directory, references.
    const bool namesOk = (vocLoaded.empty() || checkName(vocLoaded, NameKind::Vocabulary, &problem)) &&
                         (sourceLoaded.empty() || checkName(sourceLoaded, NameKind::File, &problem)) &&
                         (dirLoaded.empty() || checkName(dirLoaded, NameKind::WorkDirectory, &problem)) &&
                         std::all_of(refs.begin(), refs.end(), [&](const std::string& r) {
                             return checkName(r, NameKind::File, &problem);
                         });
    if (!namesOk)
        return refuse(problem);

    // Nothing has been changed up to this point; from here the loaded values replace the wizard's
    // own.
    controls.txtDescription = description == kNone ? std::string() : description;
    // The saved value is true for index 0, so True maps back to 0 and False to 1.
    controls.optVocab = *existing ? 0 : 1;
    controls.optVocStr = *words ? 0 : 1;
    report.clear();
    mode = loadedMode;
    controls.optMode = loadedMode;
    report.printLine(" Mode: " + m_state.ModeNames(mode));
    vocName = vocLoaded;
    sourceFile = sourceLoaded;
    workDir = dirLoaded;
    // When the count is 0, the reference selection already in the wizard is kept rather than
    // cleared.
    if (count > 0) {
        controls.lstRefSelected = refs;
        controls.lstRefSelectedIndex = 0;
    }
    controls.chkFeature = features;
    // numFeat is the number of boxes that are on; for example, flags 1,0,1 give 2.
    numFeat = std::int32_t(std::count(features.begin(), features.end(), true));
    // The file carries every field whatever the mode; the report names only
    // those the loaded mode works with, as the pages of its walk would.
    const ExperimentFields shown = experimentFields(mode);
    report.printLine(" Vocabulary: " + vocName);
    if (shown.sourceFile)
        report.printLine(" Source File: " + sourceFile);
    if (shown.workDirectory)
        report.printLine(" Work directory: " + workDir);
    if (shown.references) {
        // For HMM Training, the reference names are reported under the heading "Model Files".
        report.print(mode == ModeHmmTraining ? " Model Files: " : " Reference Files: ");
        for (const std::string& r : controls.lstRefSelected)
            report.print("  " + r);
        report.printLine();
    }
    if (shown.features) {
        report.print(" Features: ");
        for (int i = 0; i < kFeatureCount; ++i)
            if (features[std::size_t(i)]) {
                std::string feature = FeatureNames[std::size_t(i)];
                // Trailing spaces are removed from the padded feature name, so "ab  " prints as
                // "ab".
                feature.erase(feature.find_last_not_of(' ') + 1);
                report.print(feature + " ");
            }
        report.printLine();
    }
    // Tells the host that the wizard's state has changed, so it can show the loaded values.
    m_host.modelChanged();
    return true;
}

}  // namespace talvor::workbench
