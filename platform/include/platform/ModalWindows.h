#pragma once
// Windows shown modally, one over another.
//
// A modal show is a local event loop that runs until the window hides.  The
// windows that wait meanwhile (the program's main window, and a modal window
// that opened another) stay on screen, enabled or not, and the window system
// would bring any of them over the window they wait for when the user clicks
// it.  A ModalWindow, alive for the length of such a show, prevents that:
//   - the window belongs to the window it opened over (the innermost modal
//     window already open, else the program's main window), as a dialog
//     belongs to its owner: the window system keeps it in front of its owner;
//   - a waiting window that becomes active hands the activation on to the
//     innermost modal window, which comes to the front with the focus;
//   - a modal window that the window system destroys from outside (not a
//     close, which the window answers itself) is closed as its close box
//     closes it; when its close keeps it open, it is shown again.
//
// One process-wide stack, used from the GUI thread only; needs a
// QApplication.
#include <QPointer>
#include <QWidget>

namespace talvor::platform {

// The program's main window: the owner of the outermost modal window.  Null
// clears it; a window destroyed is forgotten by itself.
void setMainWindow(QWidget* window);
QWidget* mainWindow();

class ModalWindow {
public:
    // Marks `window` as shown modally from now on.  Make it before the window
    // is shown: the window system learns a window's owner when it maps it.
    explicit ModalWindow(QWidget* window);
    ~ModalWindow();
    ModalWindow(const ModalWindow&) = delete;
    ModalWindow& operator=(const ModalWindow&) = delete;

    // The window it belongs to (null when there is none).
    QWidget* owner() const { return m_owner; }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_owner;
};

// The innermost window shown modally and still shown; null when none is.
QWidget* frontModalWindow();

// Brings the innermost modal window to the front with the focus (out of a
// minimised state too).  False when no modal window is shown.
bool activateFrontModalWindow();

// What happens when the window system destroyed `window` from outside: it is
// closed as its close box closes it; when it stays open it gets a new window
// of the window system and shows again.  Called from the X11 event filter,
// and by tests.
void windowDestroyedFromOutside(QWidget* window);

}  // namespace talvor::platform
