// Windows shown modally one over another: whose each one is, which one a
// waiting window hands the focus to, and a window destroyed from outside.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHideEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <functional>

#include "platform/ModalWindows.h"
#include "testing/WindowActivation.h"

using namespace talvor::platform;
using talvor::test::Activation;
using talvor::test::activeTitle;
using talvor::test::becomesActive;

namespace {

// A window as the hosted controls make theirs: its close box asks and hides
// it when the user leaves it, and a modal show ends when it is hidden.
class ModeWindow : public QMainWindow {
public:
    bool leaves = true;  // what its close answers
    int closes = 0, hides = 0;
    std::function<void()> onHidden;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        ++closes;
        if (leaves)
            hide();
    }
    void hideEvent(QHideEvent* e) override
    {
        QMainWindow::hideEvent(e);
        if (e->spontaneous())
            return;
        ++hides;
        if (onHidden)
            onHidden();
    }
};

class ModalWindows : public ::testing::Test {
protected:
    QWidget main;
    ModeWindow analyser, comparer;
    void SetUp() override
    {
        main.setWindowTitle("main");
        analyser.setWindowTitle("analyser");
        comparer.setWindowTitle("comparer");
        setMainWindow(&main);
        main.show();
        ASSERT_TRUE(becomesActive(&main));
    }
    void TearDown() override { setMainWindow(nullptr); }
};

}  // namespace

TEST_F(ModalWindows, EachBelongsToTheWindowItOpensOverUntilItsShowEnds)
{
    EXPECT_EQ(frontModalWindow(), nullptr);
    {
        ModalWindow a(&analyser);
        analyser.show();
        EXPECT_EQ(a.owner(), &main);
        EXPECT_EQ(analyser.windowType(), Qt::Dialog);  // the type X11 window managers keep over their owner
        ASSERT_NE(analyser.windowHandle(), nullptr);
        EXPECT_EQ(analyser.windowHandle()->transientParent(), main.windowHandle());
        EXPECT_EQ(frontModalWindow(), &analyser);
        {
            ModalWindow c(&comparer);
            comparer.show();
            EXPECT_EQ(c.owner(), &analyser);
            EXPECT_EQ(comparer.windowHandle()->transientParent(), analyser.windowHandle());
            EXPECT_EQ(frontModalWindow(), &comparer);
            comparer.hide();
            // Hidden, it is no longer the one in front.
            EXPECT_EQ(frontModalWindow(), &analyser);
        }
        EXPECT_EQ(frontModalWindow(), &analyser);
        analyser.hide();
    }
    EXPECT_EQ(frontModalWindow(), nullptr);
    // Without a main window the outermost modal window belongs to none.
    setMainWindow(nullptr);
    ModalWindow lone(&analyser);
    EXPECT_EQ(lone.owner(), nullptr);
}

TEST_F(ModalWindows, AWaitingWindowThatBecomesActiveHandsTheFocusToTheFrontOne)
{
    QWidget other;  // a window that waits for nothing
    other.setWindowTitle("other");
    other.show();
    ModalWindow a(&analyser);
    analyser.show();
    ModalWindow c(&comparer);
    comparer.show();
    ASSERT_TRUE(becomesActive(&comparer));

    struct Row {
        const char* what;
        QWidget* activated;
        QWidget* active;
    };
    const Row rows[] = {
        {"the main window (the wizard) under both", &main, &comparer},
        {"the analyser, waiting for its comparer", &analyser, &comparer},
        {"the front window itself", &comparer, &comparer},
        {"a window outside the chain", &other, &other},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // From another window, so that the activation is a change.
        if (QApplication::activeWindow() == r.activated) {
            ASSERT_TRUE(Activation().of(r.activated == &other ? static_cast<QWidget*>(&comparer) : &other));
        }
        ASSERT_TRUE(Activation().of(r.activated));
        EXPECT_TRUE(becomesActive(r.active)) << "active: " << activeTitle();
    }

    // The comparer left: the analyser is the one in front; then a minimised
    // analyser comes back too.
    comparer.hide();
    main.activateWindow();
    EXPECT_TRUE(becomesActive(&analyser));
    analyser.showMinimized();
    EXPECT_TRUE(activateFrontModalWindow());
    EXPECT_FALSE(analyser.isMinimized());
    EXPECT_TRUE(becomesActive(&analyser));
}

TEST_F(ModalWindows, TheWizardShownAgainLeavesTheModeWindowInFront)
{
    // Nothing modal: nothing to bring.
    EXPECT_FALSE(activateFrontModalWindow());
    ModalWindow a(&analyser);
    analyser.show();
    QWidget program;  // another program's window had the focus
    program.setWindowTitle("program");
    program.show();
    program.activateWindow();
    ASSERT_TRUE(becomesActive(&program));
    EXPECT_TRUE(activateFrontModalWindow());
    EXPECT_TRUE(becomesActive(&analyser));
}

TEST_F(ModalWindows, AWindowDestroyedFromOutsideIsClosedAsItsCloseBoxClosesIt)
{
    for (const bool leaves : {true, false}) {
        SCOPED_TRACE(leaves ? "its close leaves it" : "its close keeps it open");
        analyser.leaves = leaves;
        analyser.closes = analyser.hides = 0;
        bool loopEnded = false, visibleAfter = false;
        WId before = 0, after = 0;
        {
            QEventLoop loop;
            analyser.onHidden = [&] { loop.quit(); };
            ModalWindow a(&analyser);
            analyser.show();
            before = analyser.winId();
            QTimer::singleShot(0, [&] {
                windowDestroyedFromOutside(&analyser);
                visibleAfter = analyser.isVisible();
                after = analyser.internalWinId();
                // A window kept open keeps its show: end it as the user would.
                QTimer::singleShot(50, [&] {
                    if (analyser.isVisible()) {
                        analyser.leaves = true;
                        analyser.close();
                    }
                });
            });
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // a hang fails below, not forever
            loop.exec();
            loopEnded = !analyser.isVisible();
            analyser.onHidden = nullptr;
        }
        EXPECT_TRUE(loopEnded);
        EXPECT_EQ(analyser.closes, leaves ? 1 : 2);
        EXPECT_EQ(visibleAfter, !leaves);
        if (!leaves) {
            // Shown again in a new window, and to the window's own handlers it
            // never left the screen.
            EXPECT_NE(after, before);
            EXPECT_NE(after, WId(0));
        }
        EXPECT_EQ(analyser.hides, 1);  // only the hide that left it
        EXPECT_EQ(frontModalWindow(), nullptr);
    }
    // A window that is not shown is left alone.
    windowDestroyedFromOutside(&analyser);
    EXPECT_EQ(analyser.closes, 2);
}
