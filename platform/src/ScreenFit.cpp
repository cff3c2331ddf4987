#include "platform/ScreenFit.h"

#include <QEvent>
#include <QLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace talvor::platform {

namespace {

// Whether the window system has put its frame around the shown window.
bool framed(const QWidget& window)
{
    return window.isVisible() && window.windowHandle() && !window.windowHandle()->frameMargins().isNull();
}

// Places a window again once the window system has put its frame around the
// shown window (its size is guessed before): the first show, move or resize
// with a frame known.
class FramedPlacement : public QObject {
public:
    explicit FramedPlacement(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("talvor-framed-placement"));
        window->installEventFilter(this);
    }
    void expect(std::function<void()> place)
    {
        m_place = std::move(place);
        m_pending = true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (m_pending && watched == m_window && (t == QEvent::Show || t == QEvent::Move || t == QEvent::Resize)
            && framed(*m_window)) {
            m_pending = false;
            // Not inside the window system's own move or resize.
            QTimer::singleShot(0, this, [this] {
                if (m_place)
                    m_place();
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_place;
    bool m_pending = false;
};

// At a fractional scale the frame's widths, the window's size and the
// screen's are each rounded to whole pixels: two pixels more each way keep
// what must fit inside all the same.
int rounding(const QWidget& window)
{
    const QScreen* screen = window.screen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    return ratio == std::floor(ratio) ? 0 : 2;
}

void placeAgainWhenFramed(QWidget& window, std::function<void()> place)
{
    if (framed(window))
        return;
    auto* placement =
        window.findChild<FramedPlacement*>(QStringLiteral("talvor-framed-placement"), Qt::FindDirectChildrenOnly);
    if (!placement)
        placement = new FramedPlacement(&window);
    placement->expect(std::move(place));
}

QRect freeArea(const QWidget& window)
{
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The window's least size at most `room`, its size at most `room`; the size
// of its frame.
QSize fitTo(QWidget& window, const QSize& room)
{
    const QSize least = window.minimumSize().expandedTo(window.minimumSizeHint());
    if (least.width() > room.width() || least.height() > room.height())
        window.setMinimumSize(least.boundedTo(room));
    QSize wanted = window.size();
    // Content that scrolls up and down wants its scroll bar beside it, not
    // over the right edge of what it shows.
    if (wanted.height() > room.height() && window.findChild<ScrollWhenSmall*>())
        wanted.rwidth() += window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window) + rounding(window);
    window.resize(wanted.boundedTo(room).expandedTo(window.minimumSize()));
    return window.size() + frameBorder(window);
}

// The top left nearest `at` for a frame of size `frame` to lie whole in
// `area`; where it is larger than the area, the area's top left.
QPoint nearestInside(const QRect& area, const QSize& frame, const QPoint& at)
{
    return QPoint(std::clamp(at.x(), area.x(), std::max(area.x(), area.x() + area.width() - frame.width())),
                  std::clamp(at.y(), area.y(), std::max(area.y(), area.y() + area.height() - frame.height())));
}

}  // namespace

QSize frameBorder(const QWidget& window)
{
    const QScreen* screen = window.screen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QSize slack(rounding(window), rounding(window));
    // Known once the window system has framed the shown window.
    if (framed(window)) {
        const QMargins m = window.windowHandle()->frameMargins();
        return QSize(m.left() + m.right(), m.top() + m.bottom()) + slack;
    }
    // Before that, a frame as window managers draw it: a title bar and thin
    // borders, in the screen's own pixels.
    constexpr int kTitleBar = 32, kBorder = 4;
    return QSize(qCeil(2 * kBorder / ratio), qCeil((kTitleBar + kBorder) / ratio)) + slack;
}

QSize screenRoom(const QWidget& window)
{
    return (freeArea(window).size() - frameBorder(window)).expandedTo(QSize(1, 1));
}

void centreOnScreen(QWidget& window, const QRect& over, std::function<void()> again)
{
    const QRect area = freeArea(window);
    if (area.isEmpty())
        return;
    const QSize frame = fitTo(window, screenRoom(window));
    const QRect target = over.isEmpty() ? area : over;
    const float left = float(target.width() - frame.width()) / 2.0f;
    const float top = float(target.height() - frame.height()) / 2.0f;
    window.move(nearestInside(area, frame, QPoint(target.x() + int(left), target.y() + int(top))));
    if (!again)
        again = [&window, over] { centreOnScreen(window, over); };
    placeAgainWhenFramed(window, std::move(again));
}

void centreOnScreen(QWidget& window)
{
    centreOnScreen(window, QRect());
}

void keepOnScreen(QWidget& window)
{
    const QRect area = freeArea(window);
    if (area.isEmpty())
        return;
    const QSize frame = fitTo(window, screenRoom(window));
    const QPoint at = window.pos();  // the frame's top left
    if (const QPoint inside = nearestInside(area, frame, at); inside != at)
        window.move(inside);
    placeAgainWhenFramed(window, [&window] { keepOnScreen(window); });
}

ScrollWhenSmall::ScrollWhenSmall(QWidget* content, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Sized here rather than by QScrollArea's own resizing, which gives content
    // with wrapped lines its preferred height for the width (every list at the
    // height it would like) and so scrolls where shrinking the lists would do.
    setWidgetResizable(false);
    setWidget(content);
    content->installEventFilter(this);
    viewport()->installEventFilter(this);  // a scroll bar shown or hidden
    // The background of what holds it shows through, as without it.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

// The content gets all the room of the viewport, and never less than its
// least size for the width it gets.
void ScrollWhenSmall::fitContent()
{
    QWidget* content = widget();
    if (!content)
        return;
    const QSize least = content->minimumSizeHint().expandedTo(content->minimumSize());
    const int width = std::max(viewport()->width(), least.width());
    int height = least.height();
    if (const QLayout* layout = content->layout(); layout && layout->hasHeightForWidth())
        height = std::max(content->minimumHeight(), layout->totalMinimumHeightForWidth(width));
    height = std::max(height, viewport()->height());
    if (content->size() != QSize(width, height))
        content->resize(width, height);
}

void ScrollWhenSmall::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fitContent();
}

bool ScrollWhenSmall::eventFilter(QObject* watched, QEvent* event)
{
    // A line shown or hidden, a text changed: the least size may have changed.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { fitContent(); });
    else if (watched == viewport() && event->type() == QEvent::Resize)
        fitContent();
    return QScrollArea::eventFilter(watched, event);
}

QSize ScrollWhenSmall::sizeHint() const
{
    return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()).expandedTo(widget()->minimumSize());
}

QSize ScrollWhenSmall::minimumSizeHint() const
{
    return widget()->minimumSizeHint().expandedTo(widget()->minimumSize());
}

}  // namespace talvor::platform
