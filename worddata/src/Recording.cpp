/*
 * Checks whether a saved word data set (a .lab table and the .par features beside it) can be used
 * as a recording, and returns the first reason it cannot, or an empty string when it can. The .lab
 * is read and parsed within the store's byte and row limits. The .par is found whatever the case
 * of its name, and it must be a regular file below the feature value limit. Only when contents is
 * given is the .par read whole and handed out with the parsed words.
 */
#include "worddata/Recording.h"

#include <sys/stat.h>

#include "common/FileNames.h"
#include "common/NumberText.h"
#include "worddata/WordDataFiles.h"
#include "worddata/WordDataStore.h"

namespace talvor::worddata {

std::string recordingProblem(const std::string& base, RecordingContents* contents)
{
    const std::string path = normalizeSeparators(base);
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const std::string lab = name + ".lab", par = name + ".par";

    std::string labText;
    if (!readFileWhole(resolveFileName(path + ".lab"), &labText, std::size_t(kLabByteLimit)))
        return lab + " cannot be read.";
    const std::vector<WordRow> rows = parseLabText(labText, std::size_t(kLabRowLimit));
    if (rows.empty())
        return lab + " holds no words.";
    if (rows.size() > std::size_t(kLabRowLimit))
        return lab + " holds more than " + std::to_string(kLabRowLimit) + " words.";

    std::string parPath;
    struct stat st;
    if (!findFileName(path + ".par", &parPath) || ::stat(parPath.c_str(), &st) != 0)
        return par + " is missing.";
    if (!S_ISREG(st.st_mode))
        return par + " cannot be read.";
    if (std::int64_t(st.st_size) / 4 >= kFeatureValueLimit)
        return par + " is too long to be opened (" + std::to_string(std::int64_t(st.st_size) / 4) + " values).";
    std::string features;
    if (contents && !readFileWhole(parPath, &features, std::size_t(kFeatureValueLimit) * 4))
        return par + " cannot be read.";
    // Without contents the frame count comes from the file's size, so no bytes are read; with them
    // it comes from the bytes actually read.
    const std::int64_t storedFrames = (contents ? std::int64_t(features.size()) : std::int64_t(st.st_size)) /
                                      kRecordingFrameBytes;

    std::vector<RecordingWord> words;
    words.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const WordRow& row = rows[k];
        const std::string line = "line " + std::to_string(k + 1) + " of " + lab;
        RecordingWord w;
        // Every cell must be a whole number, and a length below 1 is refused, since only words
        // with data belong in a recording.
        if (!parseInt32(row[ColIndex], &w.number) || !parseInt32(row[ColIdent], &w.label) ||
            !parseInt32(row[ColLength], &w.length) || !parseInt32(row[ColOffset], &w.offset))
            return line + " holds a cell that is not a whole number.";
        if (w.length < 1)
            return line + " has a length below 1.";
        if (w.offset < 0 || std::int64_t(w.offset) + kRecordingMarginFrames + w.length > storedFrames)
            return line + ": the word's frames lie outside " + par + " (" + std::to_string(storedFrames) +
                   " frames).";
        words.push_back(w);
    }
    if (contents) {
        contents->words = std::move(words);
        contents->features = std::move(features);
    }
    return {};
}

}  // namespace talvor::worddata
