#pragma once
// Waiting for a window's activation in tests: activation reaches a window
// through the event loop, and on the offscreen platform only after it has been
// served.  Header only; include it from tests that link platform_test_main.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <string>

#include "testing/EventLoop.h"

namespace talvor::test {

// The active window, by its title, for failure messages; "none" when no
// window of this program is active.
inline std::string activeTitle()
{
    QWidget* a = QApplication::activeWindow();
    return a ? a->windowTitle().toStdString() : std::string("none");
}

// Serves events until `w` is the active window; false when it has not become
// so within a few seconds.
inline bool becomesActive(QWidget* w)
{
    return serveEventsUntil([&] { return QApplication::activeWindow() == w; }, 3000);
}

// Activates a window and waits until it has been activated (whatever comes
// of it afterwards).
struct Activation : QObject {
    bool seen = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::WindowActivate)
            seen = true;
        return false;
    }
    bool of(QWidget* w)
    {
        seen = false;
        w->installEventFilter(this);
        w->activateWindow();
        const bool ok = serveEventsUntil([&] { return seen; }, 3000);
        w->removeEventFilter(this);
        return ok;
    }
};

}  // namespace talvor::test
