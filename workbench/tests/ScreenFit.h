#pragma once
// What the screen-fit tests share: the offscreen screens their main() sets
// up (one of 1280 x 800 and a smaller one of 1024 x 600 to its right, in
// device pixels; with SCREEN_FIT_SMALL_FIRST in the environment the smaller
// one is at the left), the scale they run at, and the
// checks that a control lies on the screen or can be scrolled there.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace talvor::workbench::test {

constexpr QSize kScreen(1280, 800);
constexpr QSize kSmallScreen(1024, 600);

// The suite's name tells the runs apart (the build may name it).
#ifdef SCREEN_FIT_SCALE
constexpr double kScale = SCREEN_FIT_SCALE;
#ifndef SCREEN_FIT_SUITE
#define SCREEN_FIT_SUITE ScreenFitScaled
#endif
#else
constexpr double kScale = 1.0;
#ifndef SCREEN_FIT_SUITE
#define SCREEN_FIT_SUITE ScreenFit
#endif
#endif

inline QRect globalRect(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// True when no ancestor of `w` up to its window cuts any of it off.
inline bool wholeInItsParents(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!QRect(QPoint(0, 0), p->size()).contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size())))
            return false;
        if (p->isWindow())
            break;
    }
    return true;
}

// The scroll area `w` lies in, if any (below the window).
inline QScrollArea* scrollAreaOf(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p))
            return area;
    return nullptr;
}

// What a user reads or works: buttons, boxes, lists, texts and menu bars,
// shown in `window` (scroll bars are the means of reaching, not counted).
inline bool isShownControl(const QWidget* x, const QWidget* window)
{
    const bool control = qobject_cast<const QAbstractButton*>(x) || qobject_cast<const QLineEdit*>(x)
                         || qobject_cast<const QAbstractItemView*>(x) || qobject_cast<const QPlainTextEdit*>(x)
                         || qobject_cast<const QLabel*>(x) || qobject_cast<const QComboBox*>(x)
                         || qobject_cast<const QMenuBar*>(x);
    return control && x->isVisibleTo(window) && !qobject_cast<const QScrollBar*>(x->parentWidget());
}

// Brings `x` into view as the user would (the scroll area it lies in scrolled
// as far as it takes) and checks that it then lies whole on `area`, never
// squeezed below its least size (a control larger than the room it gets:
// its top left part in view), a text that wraps with all its lines (where
// `wholeText`).  Gives the scroll area, if any.
inline QScrollArea* expectReachable(QWidget* x, const QRect& area, bool wholeText = true)
{
    const auto* label = qobject_cast<const QLabel*>(x);
    SCOPED_TRACE(x->metaObject()->className() + (" " + x->objectName().toStdString())
                 + (label ? " " + label->text().left(40).toStdString() : std::string()));
    // Lists and text boxes scroll their own content (some are made small on
    // purpose); the rest needs its least size.
    if (!qobject_cast<const QAbstractScrollArea*>(x)) {
        EXPECT_GE(x->width(), std::min(x->minimumSizeHint().width(), x->maximumWidth()));
        EXPECT_GE(x->height(), std::min(x->minimumSizeHint().height(), x->maximumHeight()));
    }
    // A text that wraps has all its lines at the width it gets.
    if (label && label->wordWrap() && wholeText)
        EXPECT_GE(x->height(), std::min(x->heightForWidth(x->width()), x->maximumHeight()));
    QRect room = area;
    QScrollArea* scroller = scrollAreaOf(x);
    if (scroller) {
        const QRect inPage(x->mapTo(scroller->widget(), QPoint(0, 0)), x->size());
        scroller->ensureVisible(inPage.center().x(), inPage.center().y(), inPage.width() / 2 + 1,
                                inPage.height() / 2 + 1);
        QApplication::processEvents();
        room = room.intersected(globalRect(scroller->viewport()));
    } else {
        EXPECT_TRUE(wholeInItsParents(x));
    }
    const QRect r = globalRect(x);
    if (r.width() <= room.width() && r.height() <= room.height())
        EXPECT_TRUE(room.contains(r)) << "at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
                                      << " in " << room.x() << "," << room.y() << " " << room.width() << "x"
                                      << room.height();
    else  // a list larger than the room: its top left part shows
        EXPECT_TRUE(room.contains(r.topLeft()));
    return scroller;
}

}  // namespace talvor::workbench::test
