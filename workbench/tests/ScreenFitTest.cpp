// The wizard on a screen of 1280 x 800 and on a smaller one of 1024 x 600
// (the offscreen platform's screens, set up by this program's main), at 100 %
// and, built again with QT_SCALE_FACTOR=1.5 (SCREEN_FIT_SCALE), at 150 %.  The
// window starts whole on the screen's free area, frame included, and on every
// page the buttons under the pages, every page tab and every control of the
// page lie on the screen or, where the page is larger than the room it gets,
// can be scrolled into view there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ScreenFit.h"
#include "WizardFixture.h"
#include "platform/Dialogs.h"
#include "testing/TempDir.h"
#include "workbench/WizardWindow.h"

using namespace talvor;
using namespace talvor::workbench;
using talvor::workbench::test::FakeControls;
using talvor::workbench::test::FakePrograms;
using talvor::workbench::test::writeFile;
using namespace talvor::workbench::test;

namespace {

class SCREEN_FIT_SUITE : public ::testing::Test {
protected:
    talvor::test::TempDir dir;
    ModuleState state;
    FakePrograms programs;
    FakeControls hosted;
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<WizardWindow> window;

    void SetUp() override
    {
        const std::filesystem::path data = std::filesystem::path(dir.path()) / "DATA";
        writeFile(data / "digits" / "digits.voc",
                  " 10 \r\n0  zero\r\n1  one\r\n2  two\r\n3  three\r\n4  four\r\n5  five\r\n6  six\r\n7  seven\r\n"
                  "8  eight\r\n9  nine\r\n");
        for (const char* r : {"mjk01", "mjk02", "fab01"}) {
            writeFile(data / "digits" / (std::string(r) + ".lab"), " 0\t 1\t 2\t 0\ttwo\t\r\n");
            writeFile(data / "digits" / (std::string(r) + ".par"), std::string(22 * 80, '\0'));
        }
        writeFile(data / "digits" / "_strings" / "w1.lab", " 0\t 0\t 3\t 0\tone_two\t\r\n");
        writeFile(data / "digits" / "_strings" / "w1.par", std::string(23 * 80, '\0'));
        // One vocabulary and one recording that cannot be used: the lines
        // naming them under the lists take room on their pages too.
        writeFile(data / "scratch" / "scratch.voc", "");
        writeFile(data / "digits" / "bad01.lab", "");
        std::filesystem::create_directories(data / "digits" / "dtw1");
        std::filesystem::create_directories(data / "digits" / "hmm1");
        state.AppPath = dir.path();
    }
    void TearDown() override
    {
        if (window)
            window->hide();
        window.reset();
    }

    // Opens the wizard on `screen` as the program starts it: the first page,
    // centred, then shown.
    void open(QScreen* screen)
    {
        window = std::make_unique<WizardWindow>(programs, state);
        window->setScreen(screen);
        window->wizard().setControls(&hosted.wavescope, &hosted.dtw, &hosted.chainview);
        window->setEndProgram([] {});
        window->wizard().switchToPage(PageBegin);
        window->CenterForm();
        window->showWindow();
        QApplication::processEvents();
    }
    static QScreen* smallScreen()
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        return screens.size() > 1 ? screens[1] : nullptr;
    }
    // Every page as some mode shows it (see below).
    void checkEveryPage();

    QRect area() const { return window->screen()->availableGeometry(); }
};

TEST_F(SCREEN_FIT_SUITE, TheScreensAreTheOnesThisProgramSetUp)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    for (const auto& [screen, size] : {std::pair(QGuiApplication::primaryScreen(), kScreen),
                                       std::pair(smallScreen(), kSmallScreen)}) {
        EXPECT_EQ(screen->devicePixelRatio(), kScale);
        EXPECT_NEAR(screen->geometry().width() * kScale, size.width(), 1);
        EXPECT_NEAR(screen->geometry().height() * kScale, size.height(), 1);
    }
    open(smallScreen());
    EXPECT_EQ(window->screen(), smallScreen());
}

TEST_F(SCREEN_FIT_SUITE, StartsWholeOnTheScreenAndCentred)
{
    for (QScreen* screen : {QGuiApplication::primaryScreen(), smallScreen()}) {
        SCOPED_TRACE(screen->name().toStdString());
        open(screen);
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(area().contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width()
                                            << "x" << frame.height() << " on " << area().width() << "x"
                                            << area().height();
        EXPECT_NEAR(frame.center().x(), area().center().x(), 1);
        EXPECT_NEAR(frame.center().y(), area().center().y(), 1);
        // The user can make it no larger than the free area either way.
        const QSize border = frame.size() - window->size();
        EXPECT_LE(window->minimumWidth() + border.width(), area().width());
        EXPECT_LE(window->minimumHeight() + border.height(), area().height());
        if (kScale == 1.0 && screen == QGuiApplication::primaryScreen()) {
            // Where the screen has room, the window keeps its designed size.
            EXPECT_EQ(window->size(), window->sizeHint());
        }
    }
}

TEST_F(SCREEN_FIT_SUITE, EveryPageCanBeReachedWhole)
{
    open(QGuiApplication::primaryScreen());
    checkEveryPage();
}

TEST_F(SCREEN_FIT_SUITE, EveryPageCanBeReachedWholeOnASmallerScreen)
{
    open(smallScreen());
    checkEveryPage();
}

// Every page as some mode shows it: the buttons under the pages and every
// page tab lie whole on the screen, and every control of the page can be
// scrolled into view there; none is squeezed below its least size (at 100 %
// nothing needs scrolling).
void SCREEN_FIT_SUITE::checkEveryPage()
{
    struct Case {
        const char* what;
        int mode;
        int page;
        std::function<void(Wizard&)> setUp;
    };
    const std::vector<Case> cases = {
        {"begin", ModeSpeechRecording, PageBegin, nullptr},
        {"vocabulary", ModeSpeechRecording, PageVocabulary, nullptr},
        {"new vocabulary", ModeSpeechRecording, PageNewVocabulary,
         [](Wizard& w) {
             w.controls.optVocStr = 0;
             w.controls.txtVocName = "animals";
         }},
        {"new word strings", ModeSpeechRecording, PageNewVocabulary,
         [](Wizard& w) {
             w.vocName = "digits";
             w.controls.optVocStr = 1;
         }},
        {"file to record", ModeSpeechRecording, PageFile, [](Wizard& w) { w.vocName = "digits"; }},
        {"file to analyse", ModeSignalExploring, PageFile, [](Wizard& w) { w.vocName = "digits"; }},
        {"references", ModeDtwMatching, PageReferences, [](Wizard& w) { w.vocName = "digits"; }},
        {"work folder with models", ModeHmmMatching, PageWorkDir, [](Wizard& w) { w.vocName = "digits"; }},
        {"features", ModeDtwMatching, PageFeatures, nullptr},
        {"data", ModeDatabaseMaintenance, PageData, nullptr},
        {"other configurations", ModeStringsSpeakRecognizeHmm, PageOther, nullptr},
        {"run-time options", ModeRuntime, PageOther, nullptr},
        {"end", ModeDtwMatching, PageEnd, nullptr},
    };
    QTabWidget* tabs = window->tabs();
    QTabBar* bar = tabs->tabBar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wizard& w = window->wizard();
        w.controls.optMode = c.mode;
        w.mode = c.mode;
        if (c.setUp)
            c.setUp(w);
        w.switchToPage(c.page);
        window->refresh();
        QApplication::processEvents();
        ASSERT_EQ(tabs->currentIndex(), c.page);
        EXPECT_TRUE(area().contains(window->frameGeometry()));

        // The buttons under the pages, Exit included.
        std::vector<QPushButton*> below;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (!tabs->isAncestorOf(b) && b->isVisibleTo(window.get()))
                below.push_back(b);
        ASSERT_EQ(below.size(), 5u);  // Begin again, Next, Save, Load, Exit
        for (QPushButton* b : below) {
            SCOPED_TRACE(b->text().toStdString());
            EXPECT_TRUE(wholeInItsParents(b));
            EXPECT_TRUE(area().contains(globalRect(b)));
            EXPECT_GE(b->width(), b->minimumSizeHint().width());
            EXPECT_GE(b->height(), b->minimumSizeHint().height());
        }
        // The report pane under them, whole and as high as it is made.
        EXPECT_TRUE(wholeInItsParents(window->reportPane()));
        EXPECT_TRUE(area().contains(globalRect(window->reportPane())));
        EXPECT_EQ(window->reportPane()->height(), window->reportPane()->minimumHeight());
        // Every page tab, the last ("End") too.
        for (int t = 0; t < bar->count(); ++t) {
            SCOPED_TRACE(t);
            const QRect tab = bar->tabRect(t);
            EXPECT_TRUE(QRect(QPoint(0, 0), bar->size()).contains(tab));
            EXPECT_TRUE(wholeInItsParents(bar));
            EXPECT_TRUE(area().contains(QRect(bar->mapToGlobal(tab.topLeft()), tab.size())));
        }

        // On the larger screen no page needs scrolling sideways, at 150 % too.
        if (window->screen() == QGuiApplication::primaryScreen())
            EXPECT_FALSE(qobject_cast<QScrollArea*>(tabs->currentWidget())->horizontalScrollBar()->isVisible());
        // Every control of the page, brought into view as the user would.
        int controls = 0;
        for (QWidget* x : tabs->currentWidget()->findChildren<QWidget*>()) {
            if (!isShownControl(x, window.get()))
                continue;
            ++controls;
            // (On the smaller screen at 150 % the prompts keep the height
            // they have where there is room, and may be cut.)
            QScrollArea* scroller = expectReachable(x, area(), window->screen() == QGuiApplication::primaryScreen());
            if (scroller && kScale == 1.0) {
                EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
                EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
            }
        }
        EXPECT_GT(controls, 0);
    }
}

}  // namespace

// A QApplication on the offscreen platform with the two screens (set up by a
// configuration file of this run), and windows registered in a runtime folder
// of this run only.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    talvor::test::TempDir scratch;
    const std::string config = scratch.path() + "/screen.json";
    auto screen = [](const char* name, int x, QSize size) {
        return "{ \"name\": \"" + std::string(name) + "\", \"x\": " + std::to_string(x) + ", \"y\": 0, \"width\": "
               + std::to_string(size.width()) + ", \"height\": " + std::to_string(size.height())
               + ", \"logicalDpi\": 96 }";
    };
    const bool smallFirst = std::getenv("SCREEN_FIT_SMALL_FIRST") != nullptr;
    const std::string large = screen("large", smallFirst ? kSmallScreen.width() : 0, kScreen);
    const std::string small = screen("small", smallFirst ? 0 : kScreen.width(), kSmallScreen);
    writeFile(config, "{ \"screens\": [ " + (smallFirst ? small + ", " + large : large + ", " + small) + " ] }\n");
    ::setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
    // The platform named on the command line wins over QT_QPA_PLATFORM.
    std::string platformArg = "offscreen:configfile=" + config;
    std::vector<char*> args(argv, argv + argc);
    char platformOption[] = "-platform";
    args.push_back(platformOption);
    args.push_back(platformArg.data());
    int count = int(args.size());
    args.push_back(nullptr);
    QApplication app(count, args.data());
    return RUN_ALL_TESTS();
}
