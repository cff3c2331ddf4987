#pragma once
// Whether a recording (its word data files <title>.lab and <title>.par) can be
// used: the wizard's lists offer only recordings that pass, a mode's start
// copies only those, and the analyser opens only those for browsing.  A
// recording that fails is said to the user with the reason, never taken in
// silently: a take that brought no word must not turn into blank panes or a
// mode that stops half-way.

#include <cstdint>
#include <string>
#include <vector>

namespace talvor::worddata {

// How a recording's .par holds its words: frames of 20 features of 4 bytes,
// each word proper with 10 margin frames before (and after) it.
inline constexpr std::int64_t kRecordingFrameBytes = 4 * 20;
inline constexpr std::int64_t kRecordingMarginFrames = 10;

// One word line of a recording's .lab: its first four cells.
struct RecordingWord {
    std::int32_t number = 0;  // index
    std::int32_t label = 0;   // ident
    std::int32_t length = 0;  // frames of the word proper
    std::int32_t offset = 0;  // first stored frame (the first margin frame)
};

struct RecordingContents {
    std::vector<RecordingWord> words;
    std::string features;  // the .par file's bytes
};

// Why the recording whose path without extension is `base` cannot be used, or
// "" when it can.  Names are found whatever their letter case.  The .lab must
// be readable and hold at least one word (a file of no bytes holds none), the
// first four cells of each word whole numbers and its length 1 or more; the
// .par must be there, small enough to be opened again, and hold every word
// proper (the frames behind its 10 margin frames).  The reason names the
// files without their folder: "s1.lab holds no words.", "s1.par is missing.".
// With `contents`, the words are handed out and the .par is read whole into
// it (without, only its size is looked at).
std::string recordingProblem(const std::string& base, RecordingContents* contents = nullptr);

}  // namespace talvor::worddata
