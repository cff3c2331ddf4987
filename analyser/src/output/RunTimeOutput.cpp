/*
 * Passes recognised words to the run-time receiver: RTTextFile writes the result file, and
 * RTWindowMessage posts to the window that has the RTwCaption caption. endOfRecording and
 * recogniserAnswered are the two entry points. listeningStarts resets the delivery state and
 * removes a leftover result file. Failed deliveries are grouped: the first one of a run is
 * reported, later ones are only counted, and the next success reports how many were dropped. Lines
 * go to standard error and, while the window is visible, also to the status line.
 */
#include "analyser/RunTimeOutput.h"

#include <limits>
#include <optional>

#include "common/ControlInterfaces.h"
#include "common/ResultFile.h"

namespace talvor::analyser {

std::uint32_t resultWParam(std::int32_t RTwPar, std::int32_t index)
{
    // The addition is unsigned and wraps: RTwPar 100 with index 3 gives 103, and RTwPar -1 with
    // index 0 gives 0xFFFFFFFF.
    return std::uint32_t(RTwPar) + std::uint32_t(index);
}

std::int32_t nextUtteranceCount(std::int32_t count)
{
    // The count wraps to 0 after INT32_MAX instead of overflowing.
    return count == std::numeric_limits<std::int32_t>::max() ? 0 : count + 1;
}

RunTimeResultOutput::RunTimeResultOutput(ModuleState& state, RunTimeOutputServices& services)
    : m_state(state), m_services(services), m_delivery(m_ownDelivery)
{
}

// This form lets the caller supply the delivery record, so the drop state can be shared; the other
// form uses m_ownDelivery.
RunTimeResultOutput::RunTimeResultOutput(ModuleState& state, RunTimeOutputServices& services,
                                         RunTimeDelivery& delivery)
    : m_state(state), m_services(services), m_delivery(delivery)
{
}

void RunTimeResultOutput::listeningStarts()
{
    // Each listening run starts with no drops counted.
    m_delivery = {};
    if (m_state.runTime.RTmode != RTTextFile)
        return;
    // A name the writer refuses is reported at the first word, as before.
    const std::string path = resultFilePath(m_state.AppPath, m_state.runTime.RTfile);
    // An empty path removes nothing, and the problem surfaces when the first word is written.
    if (path.empty())
        return;
    std::string error;
    if (!removeLeftoverResultFile(path, &error))
        report("Run-time output: " + error);
}

void RunTimeResultOutput::endOfRecording(std::int32_t mode, std::int32_t status, const std::string& word,
                                   std::int32_t wordIndex, ChainviewControl* chainview)
{
    const RunTimeSettings& rt = m_state.runTime;
    // Modes are compared by order: anything below RTTextFile outputs nothing, and neither does a
    // token with a non-zero status.
    if (rt.RTmode < RTTextFile || status != 0)
        return;
    if (rt.RTmode == RTTextFile) {
        // Mode 7 learns its word from the recogniser's answer, which writes it.
        if (mode == ModeSpeakRecognizeHmm)
            return;
        // A DTW match with a negative index names no word.
        if (mode == ModeSpeakRecognizeDtw && wordIndex < 0)
            return;
        writeFile(word);
        return;
    }
    if (rt.RTmode != RTWindowMessage)
        return;
    // Window messages are sent only from the DTW and the word-string HMM modes.
    if (mode != ModeSpeakRecognizeDtw && mode != ModeStringsSpeakRecognizeHmm)
        return;
    if (mode == ModeSpeakRecognizeDtw && wordIndex < 0)
        return;
    const std::uint32_t window = receiver();
    // receiver has already recorded the drop.
    if (window == 0)
        return;
    // Nothing to post (no ranked model names a word) says nothing of the receiver.
    const std::optional<bool> posted =
        mode == ModeSpeakRecognizeDtw ? postOne(window, wordIndex) : postRanked(window, chainview);
    // A nullopt result reports nothing but still advances RTcount below.
    if (posted)
        delivered(*posted ? "" : "the window \"" + m_state.runTime.RTwCapt + "\" did not take the recognised word");
    // The count advances once per utterance, not once per posted message, and it does not advance
    // when no receiver was found.
    m_state.runTime.RTcount = nextUtteranceCount(m_state.runTime.RTcount);
}

void RunTimeResultOutput::recogniserAnswered(const std::string& word, std::int32_t k)
{
    const RunTimeSettings& rt = m_state.runTime;
    if (k < 0)
        return;
    if (rt.RTmode == RTTextFile) {
        writeFile(word);
    } else if (rt.RTmode == RTWindowMessage) {
        const std::uint32_t window = receiver();
        if (window == 0)
            return;
        const bool posted = postOne(window, k);
        delivered(posted ? "" : "the window \"" + m_state.runTime.RTwCapt + "\" did not take the recognised word");
        m_state.runTime.RTcount = nextUtteranceCount(m_state.runTime.RTcount);
    }
}

void RunTimeResultOutput::writeFile(const std::string& word)
{
    std::string error;
    if (writeResultFile(m_state.AppPath, m_state.runTime.RTfile, word, &error))
        return;
    // The listener keeps running after a write failure; the failure goes to a box when the window
    // is visible and to standard error when it is not.
    if (m_services.windowVisible())
        m_services.messageBox("The recognised word could not be written to the result file:\n" + error +
                              "\nListening goes on.");
    else
        m_services.errorLine("Run-time output: the recognised word could not be written to the result file: " +
                             error);
}

std::uint32_t RunTimeResultOutput::receiver()
{
    const std::string& caption = m_state.runTime.RTwCapt;
    const std::uint32_t window = m_services.findWindow(caption);
    if (window == 0) {
        // Each failed lookup counts as a dropped result.
        delivered("no window has the caption \"" + caption + "\"");
        return 0;
    }
    if (m_services.isOwnWindow(window)) {
        delivered("the caption \"" + caption + "\" is a window of the workbench itself, which is never posted to");
        return 0;
    }
    return window;
}

bool RunTimeResultOutput::postOne(std::uint32_t window, std::int32_t index)
{
    const RunTimeSettings& rt = m_state.runTime;
    // The message carries RTmsg, a wParam of RTwPar plus the index, and the utterance count as
    // lParam.
    return m_services.postMessage(window, std::uint32_t(rt.RTmsg), resultWParam(rt.RTwPar, index), rt.RTcount);
}

std::optional<bool> RunTimeResultOutput::postRanked(std::uint32_t window, ChainviewControl* chainview)
{
    std::optional<bool> posted;
    if (!chainview)
        return posted;
    // Ranked results are read until one returns no model, for example order 0 giving model 4
    // (vocabulary 2, posted) and order 1 giving -1 (stop).
    for (std::int32_t order = 0; order < kStringResultPositions; ++order) {
        std::int32_t model = -1;
        if (!chainview->GetResultByOrder(order, model) || model < 0)
            break;
        std::int32_t vocabularyIndex = -1;
        if (!chainview->GetModelVocabularyIndex(model, vocabularyIndex) || vocabularyIndex < 0)
            continue;  // a model without a vocabulary index names no word
        const bool ok = postOne(window, vocabularyIndex);
        // The result becomes false once any post fails and stays nullopt when nothing was posted:
        // posts true then false give false.
        posted = posted.value_or(true) && ok;
    }
    return posted;
}

void RunTimeResultOutput::delivered(const std::string& why)
{
    const std::string& caption = m_state.runTime.RTwCapt;
    if (!why.empty()) {
        // Every drop is counted, but only the first one of a run is reported.
        ++m_delivery.dropped;
        if (m_delivery.dropping)
            return;
        m_delivery.dropping = true;
        const std::string folder = m_services.windowFolder();
        report("Run-time output: recognised words are not passed on: " + why +
               ". A receiver is found when it runs as the same user with the same XDG_RUNTIME_DIR as the "
               "workbench" +
               (folder.empty() ? std::string() : " (the windows are in " + folder + ")") + ".");
        return;
    }
    if (!m_delivery.dropping)
        return;
    const std::int64_t dropped = m_delivery.dropped;
    // The state is cleared before the report, so the next failure is reported again.
    m_delivery = {};
    report("Run-time output: recognised words reach the window \"" + caption + "\" again (" +
           std::to_string(dropped) + (dropped == 1 ? " result was" : " results were") + " not passed on).");
}

void RunTimeResultOutput::report(const std::string& line)
{
    m_services.errorLine(line);
    // The status line is used only while the window is visible; standard error always gets the
    // line.
    if (m_services.windowVisible())
        m_services.statusLine(line);
}

}  // namespace talvor::analyser
