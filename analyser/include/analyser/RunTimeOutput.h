#pragma once
// The analyser's run-time result output: in run-time recognition every
// recognised word leaves the analyser while it keeps listening, as a one-line
// result file (output kind 1) or as a posted window message (kind 2) to the
// window whose caption is RTwCapt.  Kinds 3 and 4 are accepted and send
// nothing.
//
// The output reads the run-time settings and the program folder from the
// library's module state (and advances the utterance counter RTcount there);
// it reaches windows, the analyser window's visibility and the message box
// only through RunTimeOutputServices, so it runs headless in tests.
//
// Two events produce output:
//   endOfRecording      the analyser's end of one recording (status 0 only)
//   recogniserAnswered  the external recogniser's answer key (mode 7)
//
// Rules beyond the literal message protocol:
//   - wParam is RTwPar + the word's index as an unsigned 32-bit sum (it wraps),
//     and RTcount wraps to 0 after its largest value.
//   - In string recognition (mode 12) wParam carries each ranked model's
//     vocabulary index (its model ID), not its load order, so a number means
//     the same word as in mode 8.
//   - Mode 7 writes the result file only on the recogniser's answer: the end
//     of the recording does not know the new word yet.
//   - A window of this process (the analyser's own, the workbench's) is never
//     posted to, whatever caption was typed: it is treated as no receiver.
//   - A result file that cannot be written is reported (a message box while
//     the analyser's window is visible, one line on standard error when it
//     listens hidden) and listening goes on.
//   - A recognised index below 0 (nothing recognised) sends nothing.
//   - Words that cannot be posted (no window has the caption, the caption
//     names a window of this process, or the post is refused) are reported
//     once when the first of them is dropped, and once more when words reach
//     a receiver again: one line on standard error, and the same line in the
//     analyser's status while its window is shown.  No line per word.
//   - When run-time listening starts, a result file left by an earlier run
//     (a regular file under the result file's name) is removed, so that no
//     receiver takes an old word for a new one.

#include <cstdint>
#include <optional>
#include <string>

#include "common/ModuleState.h"

namespace talvor {
class ChainviewControl;
}

namespace talvor::analyser {

// What the output needs of the platform and of the analyser window.
class RunTimeOutputServices {
public:
    virtual ~RunTimeOutputServices() = default;
    // The top-level window with exactly this caption; 0 when there is none.
    virtual std::uint32_t findWindow(const std::string& caption) = 0;
    // True for a window of this process (the analyser's, the workbench's).
    virtual bool isOwnWindow(std::uint32_t window) = 0;
    // Queues the message for the window and returns at once.
    virtual bool postMessage(std::uint32_t window, std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam) = 0;
    // Whether the analyser's window is visible to the user.
    virtual bool windowVisible() = 0;
    virtual void messageBox(const std::string& text) = 0;
    virtual void errorLine(const std::string& line) = 0;
    // One line in the analyser window's status (shown while it is visible).
    virtual void statusLine(const std::string& line) = 0;
    // Where the windows of receivers are found: the per-user folder of window
    // sockets, which a receiver shares only when it runs as the same user with
    // the same XDG_RUNTIME_DIR.
    virtual std::string windowFolder() = 0;
};

// Whether run-time words reach their receiver, kept from one utterance to the
// next so that a run of undelivered words is told once.
struct RunTimeDelivery {
    bool dropping = false;    // the last word could not be posted
    std::int64_t dropped = 0; // words not posted since the first of them
};

// Results in mode 12 are passed on for ranking positions 0..9.
inline constexpr int kStringResultPositions = 10;

// RTwPar + index as the message carries it: an unsigned 32-bit sum.
std::uint32_t resultWParam(std::int32_t RTwPar, std::int32_t index);
// The utterance counter after count: count + 1, 0 after the largest value.
std::int32_t nextUtteranceCount(std::int32_t count);

class RunTimeResultOutput {
public:
    // The delivery record is the caller's when given (it outlives one
    // utterance), else the output's own.
    RunTimeResultOutput(ModuleState& state, RunTimeOutputServices& services);
    RunTimeResultOutput(ModuleState& state, RunTimeOutputServices& services, RunTimeDelivery& delivery);

    // Run-time listening starts: the delivery record starts afresh and, for
    // the result file output, a file left under its name is removed.
    void listeningStarts();

    // End of one recording.  mode: the analyser's operating mode; status: the
    // token status (only 0 produces output); word: the text of the word label
    // (the recognised string in mode 12); wordIndex: the recognised word's
    // index in the word list (mode 8); chainview: the HMM viewer (mode 12).
    void endOfRecording(std::int32_t mode, std::int32_t status, const std::string& word, std::int32_t wordIndex,
                        ChainviewControl* chainview);

    // The external recogniser answered with word index k; word is entry k of
    // the word list.
    void recogniserAnswered(const std::string& word, std::int32_t k);

private:
    void writeFile(const std::string& word);
    // The receiver's window, or 0 (none, or a window of this process).
    std::uint32_t receiver();
    bool postOne(std::uint32_t window, std::int32_t index);
    // Whether every ranked word was taken; empty when no ranked model names a word.
    std::optional<bool> postRanked(std::uint32_t window, ChainviewControl* chainview);
    // The delivery of one result: reported when it is the first dropped, or
    // the first delivered after dropped ones.  why: the reason a word was
    // dropped, "" when it was delivered.
    void delivered(const std::string& why);
    void report(const std::string& line);

    ModuleState& m_state;
    RunTimeOutputServices& m_services;
    RunTimeDelivery m_ownDelivery;
    RunTimeDelivery& m_delivery;
};

}  // namespace talvor::analyser
