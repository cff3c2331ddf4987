#pragma once
// A top-level window on the screen it opens on: whole on the screen's free
// area (where no panel covers it), its frame included.  Where the screen has
// room only the place is chosen: the window keeps its size, its least size and
// its layout.  Where it has not, the window is made as large as the free area
// allows and its least size at most that, so that panes which follow the
// window's size shrink and content in a ScrollWhenSmall scrolls, every
// control staying in reach.  The frame is guessed before the window is first
// shown and the window is placed again once the window system has framed it.

#include <QScrollArea>
#include <QSize>

#include <functional>

class QRect;
class QWidget;

namespace talvor::platform {

// The frame's width and height: as the window system drew it round the shown
// window, or a guess before (a title bar and thin borders).
QSize frameBorder(const QWidget& window);

// The room the inside of `window` gets on its screen's free area, the frame
// counted.
QSize screenRoom(const QWidget& window);

// Fits `window` to its screen's free area (see above) and moves it so that its
// frame is centred on `over` (global coordinates; the free area when `over` is
// empty), as near as the free area allows.  Where the frame is not known yet,
// `again` runs once the window system has framed the shown window (by default
// this same placement).
void centreOnScreen(QWidget& window, const QRect& over, std::function<void()> again = {});
void centreOnScreen(QWidget& window);

// Fits `window` to its screen's free area and moves it only as far as it
// takes to lie whole on it.
void keepOnScreen(QWidget& window);

// A scroll area that asks for the room its content asks for: where the window
// has that room the content shows whole, as laid out; where the screen keeps
// the window smaller, it scrolls.  It scrolls only when the content cannot be
// laid out in the room there is at its least size (lists at their least
// height, wrapped lines at the width they get), not as soon as the room is
// less than the content would like.
class ScrollWhenSmall : public QScrollArea {
public:
    explicit ScrollWhenSmall(QWidget* content, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitContent();
};

}  // namespace talvor::platform
