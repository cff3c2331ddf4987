/*
 * Wraps an analyser Profiler and its window behind a control-style set of calls. The constructor
 * builds the engine (the library engine when none is given), the platform host, the profiler and
 * the run-time output services. The window is made lazily by ensureWindow, which runs Form_Load
 * first, so every call that needs the window goes through it. ShowWavescope with modal 1 runs a
 * nested event loop until the window hides, and m_modalDepth counts those loops. LoadMode refuses
 * to start while such a loop runs or the profiler is busy; otherwise it sets the mode and then
 * either shows the window modally or starts run-time listening.
 */
#include "analyser/UscWavescope.h"

#include "ProfilerWindow.h"
#include "analyser/PlatformRunTimeOutput.h"
#include "platform/ScreenFit.h"
#include "analyser/Profiler.h"
#include "platform/ModalWindows.h"

#include <QEventLoop>
#include <QGuiApplication>

#include <optional>

namespace talvor {

using analyser::BoxButtons;
using analyser::BoxIcon;

// A null engine makes the delegated constructor pick the library engine.
UscWavescope::UscWavescope() : UscWavescope(nullptr) {}

// The profiler is built from *m_engine and *m_host, so those two members must be declared before
// m_profiler for this initialiser list to see them constructed.
UscWavescope::UscWavescope(std::unique_ptr<analyser::AnalyserEngine> engine)
    : m_engine(engine ? std::move(engine) : analyser::makeLibraryEngine()),
      m_host(std::make_unique<analyser::PlatformHost>()),
      m_profiler(std::make_unique<analyser::Profiler>(*m_engine, *m_host, m_module))
{
    // Run-time results leave through the platform's windows; a failed result
    // file is a message box while the window is shown, a line on standard
    // error while the analyser listens hidden.
    m_outputServices = std::make_unique<analyser::PlatformRunTimeOutputServices>(
        [this] { return m_profiler && m_profiler->windowShown; },
        [this](const std::string& line) {
            // The destructor resets m_profiler, so the status callback checks it before use.
            if (m_profiler)
                m_profiler->showRunTimeNotice(line);
        });
    // The profiler is handed a raw pointer; the services stay owned here.
    m_profiler->setRunTimeOutputServices(m_outputServices.get());
    m_module.InitModeNames();
}

UscWavescope::~UscWavescope()
{
    // The window was built holding a reference to the profiler, so it is destroyed first.
    m_window.reset();
    m_profiler.reset();
}

analyser::Profiler& UscWavescope::profiler()
{
    // Going through ensureWindow means that Form_Load has run before a caller gets the profiler.
    ensureWindow();
    return *m_profiler;
}

QWidget* UscWavescope::window()
{
    ensureWindow();
    return m_window.get();
}

void UscWavescope::ensureWindow()
{
    if (m_window)
        return;
    // Form_Load runs once, before the window that shows the profiler's state is built.
    m_profiler->Form_Load();
    m_window = std::make_unique<analyser::ProfilerWindow>(*m_profiler, *m_host);
    // In the middle of the screen, whole on it.
    m_window->adjustSize();
    platform::centreOnScreen(*m_window);
}

ControlResult UscWavescope::SetAppPath(const std::string& a_path)
{
    m_module.AppPath = a_path;
    return ControlResult::success();
}

ControlResult UscWavescope::ShowWavescope(std::int32_t modal)
{
    // A bad flag is shown in a box and is also returned as the failure text, so both a user and a
    // calling program see it.
    if (modal != 0 && modal != 1) {
        const std::string text = "ShowWavescope: the modal flag must be 0 or 1, not " + std::to_string(modal) + ".";
        m_host->messageBox(text, analyser::kWavescopeTitle, BoxIcon::Critical, BoxButtons::Ok);
        return ControlResult::failure(text);
    }
    ensureWindow();
    analyser::Profiler& p = *m_profiler;
    // The caption is the fixed title followed by the name of the current profiler mode.
    p.caption = kCaptionWavescope + m_module.ModeNames(p.profilerMode);
    m_window->stateChanged();
    // A call made while a modal loop is already running only brings the window forward, so loops
    // are never nested.
    if (p.windowShown && m_modalDepth > 0) {
        m_window->raiseAndRepaint();
        return ControlResult::success();
    }
    // A modal window belongs to the window it opens over: that one never
    // comes in front of it.
    std::optional<platform::ModalWindow> owned;
    // Only a modal show takes an owner, and it is released when `owned` goes out of scope at
    // return.
    if (modal == 1)
        owned.emplace(m_window.get());
    p.setShown(true);
    // The loop runs only if setShown really left the window shown; otherwise exec would wait for a
    // hide that never comes.
    if (modal == 1 && p.windowShown) {
        QEventLoop loop;
        // The earlier hide handler is kept and put back after the loop, so a caller's handler
        // survives a modal show.
        auto previous = m_window->onHidden;
        m_window->onHidden = [&loop] { loop.quit(); };
        // While the counter is above zero, LoadMode refuses and re-entrant ShowWavescope calls
        // return early.
        ++m_modalDepth;
        loop.exec();
        --m_modalDepth;
        m_window->onHidden = previous;
    }
    return ControlResult::success();
}

ControlResult UscWavescope::LoadMode(std::int32_t pMode, const std::string& vName, const std::string& lName,
                                     const std::string& wParh)
{
    ensureWindow();
    analyser::Profiler& p = *m_profiler;
    // Changing the mode under a running modal loop or a busy profiler is refused without touching
    // either.
    if (m_modalDepth > 0 || p.busy()) {
        const std::string text = "The analyser window is in use.";
        return ControlResult::failure(text);
    }
    p.clearStopRequest();
    const ControlResult r = p.SetMode(pMode, vName, lName, wParh);
    // A failed SetMode is passed back unchanged and leaves the window as it was.
    if (!r)
        return r;
    p.setShown(false);
    // An RTmode below 1 means there is no run-time output, so the window is shown modally for the
    // user.
    if (m_module.runTime.RTmode < 1)
        return ShowWavescope(1);
    p.miReplayChecked = false;
    p.runTimeListeningStarts();
    m_window->stateChanged();
    p.cmdRepeat_Click();
    // With RThide 1 the window is prepared by a non-modal show (caption and state) and then hidden
    // again, so listening goes on without a window and the call returns at once.
    if (m_module.runTime.RThide == 1) {
        ShowWavescope(0);
        p.setShown(false);
        return ControlResult::success();
    }
    return ShowWavescope(1);
}

ControlResult UscWavescope::SetControls(DtwControl* uD, ChainviewControl* uH)
{
    m_profiler->uDTW = uD;
    m_profiler->uChainview = uH;
    return ControlResult::success();
}

ControlResult UscWavescope::SetNewVoc(std::span<const std::string> words, std::int32_t nWords)
{
    // The count must fit in the list: with 3 words given, nWords 5 fails and nWords 0 passes an
    // empty vocabulary.
    if (nWords < 0 || std::size_t(nWords) > words.size())
        return ControlResult::failure("SetNewVoc: " + std::to_string(nWords) + " words asked for, " +
                                      std::to_string(words.size()) + " given.");
    // Only the first nWords entries are copied into the vector the profiler receives.
    m_profiler->SetNewVoc(std::vector<std::string>(words.begin(), words.begin() + nWords), nWords);
    return ControlResult::success();
}

ControlResult UscWavescope::SetRunTimeMode(std::int32_t RTmode, const std::string& RTfile,
                                           const std::string& RTwCapt, std::int32_t RTmsg, std::int32_t RTwPar,
                                           const std::string& RTip, std::int32_t RTport, std::int32_t RThide,
                                           std::int32_t RTResultList)
{
    m_module.SetRunTimeMode(RTmode, RTfile, RTwCapt, RTmsg, RTwPar, RTip, RTport, RThide, RTResultList);
    return ControlResult::success();
}

}  // namespace talvor
