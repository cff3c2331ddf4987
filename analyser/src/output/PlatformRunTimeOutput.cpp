/*
 * Run-time output services on the platform layer. Window lookup, the own-process check, posting
 * and the runtime folder go straight to platform calls, and failures are reported as a box or on
 * standard error; window visibility and status lines come from the callbacks supplied at
 * construction, and an empty callback means not visible or no status shown.
 */
#include "analyser/PlatformRunTimeOutput.h"

#include <cstdio>
#include <utility>

#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/Window.h"

namespace talvor::analyser {

PlatformRunTimeOutputServices::PlatformRunTimeOutputServices(std::function<bool()> windowVisible,
                                                             std::function<void(const std::string&)> showStatus)
    : m_windowVisible(std::move(windowVisible)), m_showStatus(std::move(showStatus))
{
}

std::uint32_t PlatformRunTimeOutputServices::findWindow(const std::string& caption)
{
    return platform::findWindowByCaption(caption);
}

bool PlatformRunTimeOutputServices::isOwnWindow(std::uint32_t window)
{
    return platform::isWindowOfThisProcess(window);
}

bool PlatformRunTimeOutputServices::postMessage(std::uint32_t window, std::uint32_t msg, std::uint32_t wParam,
                                                std::int32_t lParam)
{
    return platform::postMessage(window, msg, wParam, lParam);
}

bool PlatformRunTimeOutputServices::windowVisible()
{
    // An empty callback counts as not visible, so errors go to standard error.
    return m_windowVisible && m_windowVisible();
}

void PlatformRunTimeOutputServices::messageBox(const std::string& text)
{
    platform::dialogs().messageBox(text, "Run-time output", platform::MessageIcon::Warning,
                                   platform::MessageButtons::Ok);
}

void PlatformRunTimeOutputServices::errorLine(const std::string& line)
{
    // The flush makes each line appear at once, even when stderr is buffered.
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void PlatformRunTimeOutputServices::statusLine(const std::string& line)
{
    // With no status callback the line is dropped.
    if (m_showStatus)
        m_showStatus(line);
}

std::string PlatformRunTimeOutputServices::windowFolder()
{
    return platform::runtimeDir();
}

}  // namespace talvor::analyser
