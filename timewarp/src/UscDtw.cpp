/*
 * Hosts the DTW comparer behind a small control interface: it owns the comparer state, a session
 * built over that state and the module, a window created on first need, and the four dialogs,
 * which are created on first use and dropped with the window. Most public calls pass to the
 * session and then redraw the window only if it is visible. ShowDTW(1) runs a local QEventLoop
 * whose address is kept in m_modalLoop. Hiding the window, unloading it or destroying the control
 * quits that loop, so the blocked call returns.
 */
#include "timewarp/UscDtw.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>

#include "common/FileNames.h"
#include "platform/ModalWindows.h"
#include "timewarp/DtwDialogWindows.h"
#include "timewarp/DtwSession.h"
#include "timewarp/FrmDtw.h"

namespace talvor::timewarp {

// The session is built only after InitDtwDefaults and InitModeNames have run, so it starts from
// filled defaults and mode names.
UscDtw::UscDtw()
    : m_state(std::make_unique<DtwComparerState>())
    , m_version(versionText(kVersionMajor, kVersionMinor, kRevision))
    , m_revision(kRevision)
{
    InitDtwDefaults(*m_state);
    m_module.InitModeNames();
    m_session = std::make_unique<DtwSession>(*m_state, m_module);
}

// A running modal loop is quit first so that ShowDTW's exec can return. The dialogs are released
// before the window they were opened from is deleted.
UscDtw::~UscDtw()
{
    if (m_modalLoop)
        static_cast<QEventLoop*>(m_modalLoop)->quit();
    m_dialogs.reset();
    delete m_window;
}

// The path is kept three ways: as given in the state, with normalised separators plus a trailing
// slash, and as given in the module. It always succeeds.
ControlResult UscDtw::SetAppPath(const std::string& a_path)
{
    m_state->appPath = a_path;
    m_state->appPathSlash = normalizeSeparators(a_path) + "/";
    m_module.AppPath = a_path;
    return ControlResult::success();
}

// The window is created once. Its callbacks capture this: hiding it ends a modal ShowDTW, Exit
// unloads it, and menu and button requests go through openDialog.
FrmDtw& UscDtw::ensureWindow()
{
    if (!m_window) {
        m_window = new FrmDtw(*m_session);
        m_window->setWindowTitle(QString::fromStdString(m_session->windowCaption()));
        m_window->onHidden = [this] {
            if (m_modalLoop)
                static_cast<QEventLoop*>(m_modalLoop)->quit();
        };
        m_window->onExit = [this] { unloadWindow(); };
        m_window->onDialog = [this](const std::string& which) { openDialog(which); };
        m_window->centre();
    }
    return *m_window;
}

// Animation stops even when there is no window. m_window is cleared before the hide, so nothing
// reaches the window through this object afterwards. The callbacks are cut and the delete is
// deferred because this runs from the window's own onExit handler.
void UscDtw::unloadWindow()
{
    m_session->stopAnimation();
    if (!m_window)
        return;
    // The four dialogs go with the window.
    m_dialogs.reset();
    FrmDtw* w = m_window;
    m_window = nullptr;
    w->hide();
    w->onHidden = nullptr;
    w->onExit = nullptr;
    w->onDialog = nullptr;
    w->deleteLater();
    if (m_modalLoop)
        static_cast<QEventLoop*>(m_modalLoop)->quit();
}

void UscDtw::refreshWindow()
{
    // A hidden window shows the session afresh when it is shown again.
    if (m_window && m_window->isVisible())
        m_window->refresh();
}

// Requests are ignored without a window or while menus are disabled, for example during animation.
// An unknown name or a dialog that is already open does nothing. The window is refreshed once the
// modal dialog returns.
void UscDtw::openDialog(const std::string& which)
{
    if (!m_window || !m_session->enables().menus)
        return;
    if (!m_dialogs)
        m_dialogs = std::make_unique<DtwDialogs>(*m_session, [this] { refreshWindow(); });
    DtwDialog* d = which == "ref"      ? static_cast<DtwDialog*>(&m_dialogs->refSel)
                   : which == "plot"   ? static_cast<DtwDialog*>(&m_dialogs->plot)
                   : which == "method" ? static_cast<DtwDialog*>(&m_dialogs->method)
                   : which == "feat"   ? static_cast<DtwDialog*>(&m_dialogs->feat)
                                       : nullptr;
    if (!d || d->isVisible())
        return;
    d->showModal();
    refreshWindow();
}

// Fails unless a QApplication exists. Caption and contents are refreshed on every call. Any value
// other than 1 shows the window without blocking.
ControlResult UscDtw::ShowDTW(std::int32_t modal)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return ControlResult::failure("the DTW window cannot be shown without a GUI application");
    FrmDtw& w = ensureWindow();
    w.setWindowTitle(QString::fromStdString(m_session->windowCaption()));
    w.refresh();
    if (w.isVisible()) {
        // Never a second modal loop on one window.
        w.raise();
        w.activateWindow();
        return ControlResult::success();
    }
    if (modal != 1) {
        w.show();
        return ControlResult::success();
    }
    // exec returns only when onHidden, unloadWindow or the destructor quits the loop. The pointer
    // is cleared afterwards so later quits never reach a finished local loop.
    QEventLoop loop;
    m_modalLoop = &loop;
    // It belongs to the window it opens over, which never comes in front of it.
    platform::ModalWindow owned(&w);
    w.show();
    w.raise();
    loop.exec();
    m_modalLoop = nullptr;
    return ControlResult::success();
}

// The session reports through the out flag whether the window should open modally. An existing
// window takes the new caption; it is redrawn if shown, otherwise recentred.
ControlResult UscDtw::LoadDTW()
{
    bool modal = false;
    ControlResult r = m_session->LoadDTW(&modal);
    if (!r)
        return r;
    if (m_window) {
        m_window->setWindowTitle(QString::fromStdString(m_session->windowCaption()));
        if (m_window->isVisible())
            m_window->refresh();
        else
            m_window->centre();
    }
    if (!modal)
        return r;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return ControlResult::failure("the DTW window cannot be shown without a GUI application");
    ensureWindow();
    return ShowDTW(1);
}

// FormLoad runs only when loading succeeded, but the window is refreshed either way.
ControlResult UscDtw::LoadMode(std::int32_t pMode, const std::string& vName, const std::string& wParh,
                               std::int32_t nFeat, std::span<const std::int16_t> chkFeat,
                               const std::vector<std::string>& refFiles, const std::string& sourceFile)
{
    ControlResult r = m_session->LoadMode(pMode, vName, wParh, nFeat, chkFeat, refFiles, sourceFile);
    if (r)
        m_session->FormLoad();
    refreshWindow();
    return r;
}

// The busy cursor lasts for the session call; the window is refreshed whatever the result.
ControlResult UscDtw::SetPMword(std::int32_t i)
{
    BusyCursor busy;
    ControlResult r = m_session->SetPMword(i);
    refreshWindow();
    return r;
}

ControlResult UscDtw::GetRecogWord(std::int32_t& i)
{
    BusyCursor busy;
    ControlResult r = m_session->GetRecogWord(i);
    refreshWindow();
    return r;
}

// Passed straight to the session, with no refresh, since nothing changes.
ControlResult UscDtw::GetSelectedFeature(std::span<bool> sF)
{
    return m_session->GetSelectedFeature(sF);
}

}  // namespace talvor::timewarp
