// The files a mode needs before it starts: word sets made from the word data
// files (MakeLbPrFiles), the configuration files of the external HMM programs
// (MakeMarkovTrainEdf, MakeMarkovTestEdf), and the reading of a work
// directory's model configuration (ReadModelEdf).
#include <cstring>

#include "common/DataTree.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/WordSetFile.h"
#include "worddata/Recording.h"
#include "workbench/Wizard.h"

namespace talvor::workbench {

namespace {

// "Number of states: " and the number with a blank in front when it is not negative.
std::string withNumber(const char* label, std::int32_t n)
{
    return std::string(label) + (n < 0 ? "" : " ") + std::to_string(n);
}

}  // namespace

bool Wizard::MakeLbPrFiles(const std::string& fileName, std::string* error)
{
    report.print(fileName + "  ");
    const DataTree tree(m_state.AppPath);
    const std::string source = tree.recordingBase(vocName, fileName);
    const std::string work = tree.workFolder(vocName, workDir);
    auto fail = [&](const std::string& why) {
        *error = "Cannot make the working copy of " + fileName + ": " + why;
        return false;
    };

    // The recording is checked whole before anything is written.
    worddata::RecordingContents recording;
    if (const std::string problem = worddata::recordingProblem(source, &recording); !problem.empty())
        return fail(problem);

    // The words in .lab order: number, label and length from the file, the
    // offset in the new feature file the running sum of the lengths.
    std::vector<WordSetEntry> words;
    std::string values;  // the selected 4-byte values, copied as they are
    const std::string& par = recording.features;
    static_assert(worddata::kRecordingFrameBytes == 4 * kFeatureCount, "a stored frame holds every feature");
    for (const worddata::RecordingWord& word : recording.words) {
        words.push_back({word.number, word.label, word.length, 0});
        for (std::int64_t f = 0; f < word.length; ++f) {
            const std::size_t at =
                std::size_t((word.offset + worddata::kRecordingMarginFrames + f) * worddata::kRecordingFrameBytes);
            for (int i = 0; i < kFeatureCount; ++i)
                if (controls.chkFeature[std::size_t(i)])
                    values.append(par, at + std::size_t(4 * i), 4);
        }
    }

    // The pair as one: a kill leaves the old working copy or the new one.
    std::string why;
    const std::string featureFile = resolveFileName(joinPath(work, fileName + kFeatureFileExtension));
    const std::string labelFile = resolveFileName(joinPath(work, fileName + kLabelFileExtension));
    if (!keepForUndo(featureFile, &why) || !keepForUndo(labelFile, &why))
        return fail(why);
    if (!labelFileFits(words, &why) ||
        !writeWordSetFiles(labelFile, featureFile, labelFileText(words, LabelFileSpacing::WordSet), values, &why))
        return fail(why);
    return true;
}

bool Wizard::MakeMarkovTrainEdf(std::string* error)
{
    const DataTree tree(m_state.AppPath);
    StatwalkConfig config;
    config.kind = StatwalkKind::Training;
    config.mode = mode;
    config.vocabulary = vocName;
    config.workDirectory = workDir;
    config.featureCount = numFeat;
    std::copy(controls.chkFeature.begin(), controls.chkFeature.end(), config.features.begin());
    config.files = controls.lstRefSelected;
    config.states = nStates;
    config.mixtures = nMixtures;
    const std::string path = tree.statwalkConfigFile(StatwalkKind::Training);
    const std::string copy = resolveFileName(tree.modelConfigCopy(vocName, workDir));
    if (!keepForUndo(path, error) || !keepForUndo(copy, error))
        return false;
    if (!writeStatwalkConfig(path, config, error))
        return false;
    report.printLine("Configuration file 'STATWALK1.EDF' has been created");
    // The copy beside the models tells later which features, states and
    // mixtures they were trained with.
    if (!writeStatwalkConfig(copy, config, error))
        return false;
    return true;
}

bool Wizard::MakeMarkovTestEdf(std::string* error)
{
    StatwalkConfig config;
    config.kind = StatwalkKind::Recognition;
    config.mode = mode;
    config.vocabulary = vocName;
    config.workDirectory = workDir;
    config.featureCount = numFeat;
    std::copy(controls.chkFeature.begin(), controls.chkFeature.end(), config.features.begin());
    // Speak & Recognize (HMM) recognises the recorded token.
    config.files = {mode == ModeSpeakRecognizeHmm ? std::string("X") : sourceFile};
    config.states = nStates;
    config.mixtures = nMixtures;
    const std::string path = DataTree(m_state.AppPath).statwalkConfigFile(StatwalkKind::Recognition);
    if (!keepForUndo(path, error) || !writeStatwalkConfig(path, config, error))
        return false;
    report.printLine("Configuration file 'STATWALK2.EDF' has been created");
    return true;
}

bool Wizard::ReadModelEdf(std::string* why)
{
    if (why)
        why->clear();
    const DataTree tree(m_state.AppPath);
    if (vocName.empty() || workDir.empty() || !tree.hasModels(vocName, workDir))
        return false;
    // The whole copy is read first; nothing changes unless all of it is sound.
    StatwalkConfig config;
    std::string error;
    if (!readStatwalkConfig(resolveFileName(tree.modelConfigCopy(vocName, workDir)), &config, &error)) {
        if (why)
            *why = error;
        return false;
    }
    const std::string copy = "The models' configuration in " + workDir;
    if (config.kind != StatwalkKind::Training)
        error = copy + " is not a training configuration.";
    else if (config.featureCount != selectedFeatureCount(config.features))
        error = copy + " names " + std::to_string(config.featureCount) + " features but its mask selects " +
                std::to_string(selectedFeatureCount(config.features)) + ".";
    else if (config.states < 1 || config.mixtures < 1)
        error = copy + " has no states or no mixtures.";
    if (!error.empty()) {
        if (why)
            *why = error;
        return false;
    }
    numFeat = config.featureCount;
    nStates = config.states;
    nMixtures = config.mixtures;
    for (int i = 0; i < kFeatureCount; ++i) {
        controls.chkFeature[std::size_t(i)] = config.features[std::size_t(i)];
        modelParameters.chkFeature[std::size_t(i)] = config.features[std::size_t(i)];
    }
    modelParameters.lblNumFiles = withNumber("Number of training files: ", std::int32_t(config.files.size()));
    modelParameters.lblFiles.clear();
    for (const std::string& f : config.files)
        modelParameters.lblFiles += f + "  ";
    modelParameters.lblStates = withNumber("Number of states: ", nStates);
    modelParameters.lblMixtures = withNumber("Number of mixtures: ", nMixtures);
    modelParameters.lblFeatures = withNumber("Number of features: ", numFeat);
    return true;
}

}  // namespace talvor::workbench
