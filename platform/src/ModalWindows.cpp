#include "platform/ModalWindows.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace talvor::platform {

namespace {

// The X11 DestroyNotify event as the X protocol lays it out (what the xcb
// event filter hands over as an "xcb_generic_event_t").
struct X11DestroyNotify {
    std::uint8_t responseType;
    std::uint8_t pad0;
    std::uint16_t sequence;
    std::uint32_t event;
    std::uint32_t window;
};
constexpr std::uint8_t kX11DestroyNotify = 17;
constexpr std::uint8_t kX11SendEventBit = 0x80;

// The stack of modal windows and the filters that act for it.  Made on first
// use as a child of the application, so it goes with it.
class Registry final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit Registry(QObject* app) : QObject(app)
    {
        app->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Registry() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    QPointer<QWidget> mainWindow;
    std::vector<QPointer<QWidget>> stack;  // outermost first

    QWidget* front() const
    {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (*it && (*it)->isVisible())
                return *it;
        return nullptr;
    }
    // A window that waits for the front modal window.
    bool waitsForFront(const QWidget* w) const
    {
        const QWidget* f = front();
        if (!f || w == f)
            return false;
        if (w == mainWindow)
            return true;
        for (const auto& s : stack) {
            if (s == f)
                return false;  // windows opened over the front one do not wait for it
            if (s == w)
                return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && waitsForFront(w) && !m_handOverQueued) {
                // After the activation has been carried out, not inside it,
                // and only while the waiting window is still the active one.
                m_handOverQueued = true;
                QTimer::singleShot(0, this, [this, waiting = QPointer<QWidget>(w)] {
                    m_handOverQueued = false;
                    if (waiting && QApplication::activeWindow() == waiting && waitsForFront(waiting))
                        activateFrontModalWindow();
                });
            }
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto* e = static_cast<const X11DestroyNotify*>(message);
        if ((e->responseType & ~kX11SendEventBit) != kX11DestroyNotify)
            return false;
        for (const auto& s : stack) {
            // Only a window still shown on its own window: one that Qt
            // destroyed itself has another id, or none.
            if (s && s->isVisible() && s->internalWinId() != 0 && WId(e->window) == s->internalWinId()) {
                QPointer<QWidget> w = s;
                QTimer::singleShot(0, this, [w] {
                    if (w)
                        windowDestroyedFromOutside(w);
                });
            }
        }
        return false;
    }

private:
    bool m_handOverQueued = false;
};

QPointer<Registry>& registryPointer()
{
    static QPointer<Registry> r;
    return r;
}

Registry* registry()
{
    QPointer<Registry>& r = registryPointer();
    if (!r && QCoreApplication::instance())
        r = new Registry(QCoreApplication::instance());
    return r;
}

// Keeps a window's own show and hide handlers out of a change of its window
// system window: to them the window never left the screen.
class ShowHideSwallower final : public QObject {
public:
    explicit ShowHideSwallower(QWidget* w) : m_w(w) { w->installEventFilter(this); }
    ~ShowHideSwallower() override
    {
        if (m_w)
            m_w->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::Show || event->type() == QEvent::Hide;
    }

private:
    QPointer<QWidget> m_w;
};

}  // namespace

void setMainWindow(QWidget* window)
{
    if (Registry* r = registry())
        r->mainWindow = window;
}

QWidget* mainWindow()
{
    Registry* r = registry();
    return r ? r->mainWindow.data() : nullptr;
}

ModalWindow::ModalWindow(QWidget* window) : m_window(window)
{
    Registry* r = registry();
    if (!r || !window)
        return;
    QWidget* owner = nullptr;
    for (auto it = r->stack.rbegin(); it != r->stack.rend() && !owner; ++it)
        if (*it && (*it)->isVisible() && *it != window)
            owner = *it;
    if (!owner && r->mainWindow && r->mainWindow != window)
        owner = r->mainWindow;
    m_owner = owner;
    // Only a window that is not on screen can take an owner: the window
    // system reads it when the window is mapped.
    if (owner && !window->isVisible()) {
        // Qt tells the X11 window system a window's owner for dialogs only.
        if (window->windowType() != Qt::Dialog) {
            Qt::WindowFlags flags = window->windowFlags() & ~Qt::WindowType_Mask;
            flags |= Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                     Qt::WindowCloseButtonHint;
            window->setWindowFlags(flags);
        }
        window->winId();
        owner->winId();
        window->windowHandle()->setTransientParent(owner->windowHandle());
    }
    r->stack.push_back(window);
}

ModalWindow::~ModalWindow()
{
    Registry* r = registry();
    if (!r)
        return;
    auto& s = r->stack;
    // The last entry of this window (shows nest, so it is the innermost one);
    // entries of windows that are gone go too.
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        if (*it == m_window) {
            s.erase(std::next(it).base());
            break;
        }
    }
    s.erase(std::remove_if(s.begin(), s.end(), [](const QPointer<QWidget>& w) { return w.isNull(); }), s.end());
}

QWidget* frontModalWindow()
{
    Registry* r = registry();
    return r ? r->front() : nullptr;
}

bool activateFrontModalWindow()
{
    QWidget* f = frontModalWindow();
    if (!f)
        return false;
    if (f->isMinimized())
        f->showNormal();
    f->raise();
    f->activateWindow();
    return true;
}

void windowDestroyedFromOutside(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    QPointer<QWidget> w = window;
    // As the close box: the window asks its questions and hides when it is left.
    w->close();
    if (!w)
        return;
    if (!w->isVisible()) {
        // Left: its next show makes a new window of the window system.
        if (QWindow* h = w->windowHandle())
            h->destroy();
        return;
    }
    // It stays open: a new window of the window system, shown where it was,
    // without the window's own handlers taking it for hidden.
    {
        ShowHideSwallower quiet(w);
        w->hide();
        if (QWindow* h = w->windowHandle())
            h->destroy();
        w->show();
    }
    w->raise();
    w->activateWindow();
}

}  // namespace talvor::platform
