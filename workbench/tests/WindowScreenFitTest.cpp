// Every window the wizard opens, on the offscreen screens ScreenFitTest's
// main() sets up (the one at the left, where windows open: 1280 x 800, or
// 1024 x 600 where the smaller screen comes first), at the scale of the run: its frame lies whole on the
// screen's free area, the user cannot make it larger than that area either
// way, and every button, menu bar, box and label lies on the screen or can be
// scrolled there.  Where the screen has room (1280 x 800 at 100 %) nothing
// scrolls and the window keeps its designed size.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ScreenFit.h"
#include "StatwalkWindow.h"
#include "WizardFixture.h"
#include "hmmview/GraphPane.h"
#include "hmmview/ModelViewWindow.h"
#include "platform/Dialogs.h"
#include "platform/ScreenFit.h"
#include "testing/TempDir.h"
#include "timewarp/FrmDtw.h"
#include "workbench/HostedControls.h"
#include "workbench/WizardWindow.h"

using namespace talvor;
using namespace talvor::workbench;
using namespace talvor::workbench::test;

// A suite of its own beside the wizard's (ScreenFit...Windows).
#define SCREEN_FIT_JOIN2(a, b) a##b
#define SCREEN_FIT_JOIN(a, b) SCREEN_FIT_JOIN2(a, b)
#define WINDOWS_SUITE SCREEN_FIT_JOIN(SCREEN_FIT_SUITE, Windows)

namespace {

std::set<QWidget*> shownWindows()
{
    std::set<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown.insert(w);
    return shown;
}

bool inAModelPane(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (dynamic_cast<const hmmview::GraphPane*>(p))
            return true;
    return false;
}

// A click in the middle of the shown widget of that name (as on the
// analyser's panes, which open their choosers).
void clickOn(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (QWidget* x = w->isVisible() ? w->findChild<QWidget*>(name) : nullptr) {
            const QPointF at(x->width() / 2.0, x->height() / 2.0);
            QMouseEvent press(QEvent::MouseButtonPress, at, x->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(x, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, x->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(x, &release);
            return;
        }
    ADD_FAILURE() << "no " << name;
}

template <typename T>
T* shownWindowOf()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

class WINDOWS_SUITE : public ::testing::Test {
protected:
    talvor::test::TempDir dir;
    ModuleState state;
    FakePrograms programs;
    platform::ScopedScriptedDialogs dialogs;
    HostedControls controls;
    std::unique_ptr<WizardWindow> wizard;
    std::unique_ptr<hmmview::ModelViewWindow> modelView;
    std::unique_ptr<statwalk::StatwalkWindow> statwalk;  // the external HMM program's window

    void SetUp() override
    {
        state.AppPath = dir.path();
        std::filesystem::create_directories(std::filesystem::path(dir.path()) / "DATA");
        controls = makeHostedControls();
        for (const std::string& path : {dir.path()}) {
            if (controls.wavescope)
                controls.wavescope->SetAppPath(path);
            if (controls.dtw)
                controls.dtw->SetAppPath(path);
            if (controls.chainview)
                controls.chainview->SetAppPath(path);
        }
        wizard = std::make_unique<WizardWindow>(programs, state);
        wizard->setEndProgram([] {});
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        modelView.reset();
        statwalk.reset();
        wizard.reset();
        controls = {};
    }

    // Runs `open`, then checks the window it shows (a modal one while it
    // waits, then closed).
    void openAndCheck(const std::function<void()>& open)
    {
        const std::set<QWidget*> before = shownWindows();
        QWidget* opened = nullptr;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : shownWindows())
                if (!before.count(w) && !opened) {
                    opened = w;
                    poll.stop();
                    // Once the window system has framed it and it has been
                    // placed again.
                    QApplication::processEvents();
                    QApplication::processEvents();
                    checkWindow(w);
                    if (w->isModal())
                        w->hide();
                }
        });
        poll.start();
        open();
        for (int i = 0; i < 200 && !opened; ++i) {
            QThread::msleep(10);
            QApplication::processEvents();
        }
        ASSERT_NE(opened, nullptr) << "no window opened";
    }

    void checkWindow(QWidget* window)
    {
        SCOPED_TRACE(window->windowTitle().toStdString());
        // The screen at the left, where windows open.
        const char* expected = std::getenv("SCREEN_FIT_SMALL_FIRST") ? "small" : "large";
        ASSERT_EQ(window->screen()->name().toStdString(), expected);
        const QRect area = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width()
                                          << "x" << frame.height() << " on " << area.width() << "x" << area.height();
        // The user can make it no larger than the free area either way.
        const QSize border = frame.size() - window->size();
        EXPECT_LE(window->minimumWidth() + border.width(), area.width());
        EXPECT_LE(window->minimumHeight() + border.height(), area.height());
        const bool roomy = kScale == 1.0 && area.width() >= kScreen.width();
        int count = 0;
        for (QWidget* x : window->findChildren<QWidget*>()) {
            // The HMM viewer's model panes scroll by the viewer's own scroll
            // bar, which has to lie on the screen.
            if (qobject_cast<QScrollBar*>(x) && x->parentWidget() == window && x->isVisibleTo(window)) {
                EXPECT_TRUE(area.contains(globalRect(x)));
                EXPECT_TRUE(wholeInItsParents(x));
            }
            if (!isShownControl(x, window) || inAModelPane(x))
                continue;
            ++count;
            QScrollArea* scroller = expectReachable(x, area);
            if (dynamic_cast<platform::ScrollWhenSmall*>(scroller)) {
                // Where the screen has room nothing scrolls; on the larger
                // screen nothing scrolls sideways, at 150 % too.
                EXPECT_FALSE(roomy && scroller->verticalScrollBar()->isVisible());
                EXPECT_FALSE(area.width() * kScale >= kScreen.width() - 1
                             && scroller->horizontalScrollBar()->isVisible());
            }
        }
        EXPECT_GT(count, 0);
    }
};

TEST_F(WINDOWS_SUITE, EveryWindowTheWizardOpensLiesOnTheScreen)
{
    ASSERT_TRUE(controls.wavescope && controls.dtw && controls.chainview);
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const std::vector<Case> cases = {
        {"DTW comparer", [&] { controls.dtw->ShowDTW(0); }},
        {"DTW features", [&] { shownWindowOf<timewarp::FrmDtw>()->onDialog("feat"); }},
        {"DTW method", [&] { shownWindowOf<timewarp::FrmDtw>()->onDialog("method"); }},
        {"DTW plot", [&] { shownWindowOf<timewarp::FrmDtw>()->onDialog("plot"); }},
        {"HMM viewer", [&] { controls.chainview->ShowChainview(0); }},
        {"signal analyser", [&] { controls.wavescope->ShowWavescope(0); }},
        {"analyser's parameter chooser", [] { clickOn("grafParam0"); }},
        {"analyser's frame chooser", [] { clickOn("grafFrame"); }},
        {"analyser's spectrum chooser", [] { clickOn("grafSpectrum"); }},
        {"word data editor",
         [&] {
             for (QWidget* w : QApplication::topLevelWidgets())
                 for (QAction* a : w->findChildren<QAction*>())
                     if (w->isVisible() && a->text() == "Vocabulary operations")
                         return a->trigger();
         }},
        {"model viewer",
         [&] {
             modelView = std::make_unique<hmmview::ModelViewWindow>();
             modelView->show();
         }},
        {"HMM program",
         [&] {
             statwalk = std::make_unique<statwalk::StatwalkWindow>("Statwalk in mode: HMM Matching");
             statwalk->show();
         }},
        {"model parameters", [&] { wizard->showModelParameters(); }},
        {"hidden workbench", [&] { wizard->showRestoreWindow(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openAndCheck(c.open);
    }
}

}  // namespace
