// The analyser window at its start size, in the layout of each kind of mode
// (recording, browsing stored words, speaking, word strings) and with the 3-D
// spectrum view: every pane shows whole above the button row.  Built twice:
// at 100 % and with QT_SCALE_FACTOR=1.5 (START_SIZE_SCALE).  Each pane is
// drawn on its own and compared with what the window shows at its place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../ProfilerFakes.h"
#include "DisplayFixtures.h"
#include "TokenEngine.h"
#include "TokenFixture.h"
#include "analyser/Profiler.h"
#include "analyser/UscWavescope.h"
#include "analyser/WordDisplayPanes.h"
#include "analyser/WordDisplays.h"
#include "common/DataTree.h"
#include "platform/Dialogs.h"
#include "testing/TempDir.h"
#include "worddata/WordDataStore.h"
#include "../../src/ProfilerWindow.h"

namespace talvor::analyser {
namespace {

using testing::sevenToken;
using testing::TokenEngine;

// A program folder with the vocabulary "digits", a recording "take1" of it
// (tones of growing pitch) and a work folder with a model configuration.
struct ProgramFolder {
    talvor::test::TempDir dir;
    DataTree tree{dir.path()};
    ProgramFolder()
    {
        const std::vector<std::string> words{"zero", "one", "two", "three"};
        test::createDigitsWithWorkFolder(tree, words);
        worddata::WordDataStore store;
        store.SetNewVoc(words, 4);
        for (int k = 0; k < 4; ++k) {
            const auto w = testing::storedWord(40 + 5 * k, 400.0 * (k + 1));
            store.PutWordData(k + 1, w.features, w.samples, 40 + 5 * k, words[std::size_t(k)]);
        }
        store.Save_Data(tree.vocabularyFolder("digits") + "/take1.lab");
    }
};

// The widget's rectangle in the window's coordinates.
QRect inWindow(const QWidget* w, const QWidget* window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// True when a sibling stacked above `w` covers it whole (the 3-D view over
// the spectrum pane).
bool coveredBySibling(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (!parent)
        return false;
    const QObjectList& siblings = parent->children();
    for (qsizetype k = siblings.indexOf(const_cast<QWidget*>(w)) + 1; k < siblings.size(); ++k) {
        const auto* above = qobject_cast<const QWidget*>(siblings[k]);
        if (above && above->isVisibleTo(parent) && above->geometry().contains(w->geometry()))
            return true;
    }
    return false;
}

// True when no ancestor of `w` up to the window cuts any of it off.
bool wholeInItsParents(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!QRect(QPoint(0, 0), p->size()).contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size())))
            return false;
        if (p == window)
            break;
    }
    return true;
}

TEST(START_SIZE_SUITE, EveryPaneOfEachLayoutShowsWholeAboveTheButtonRow)
{
    const auto& token = sevenToken();
    ASSERT_EQ(token.status, 0) << token.error;
    ProgramFolder folder;
    platform::ScopedScriptedDialogs dialogs;

    struct Row {
        const char* what;
        int mode;
        const char* lab;
        const char* work;
        bool token;      // a spoken word shown
        bool spectrum3D; // the 3-D spectrum view
    };
    const Row rows[] = {
        {"recording", 0, "new1", "", true, false},
        {"browsing stored words", 1, "take1", "", false, false},
        {"browsing, 3-D spectrum", 1, "take1", "", false, true},
        {"speak and recognise", 8, "", "work1", false, false},
        {"word strings", 12, "", "digits/work1", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        UscWavescope w(std::make_unique<TokenEngine>(token));
        test::FakeDtw dtw;
        test::FakeChainview chainview;
        w.SetAppPath(folder.dir.path());
        w.SetControls(&dtw, &chainview);
        Profiler& p = w.profiler();
        ASSERT_TRUE(p.SetMode(row.mode, "digits", row.lab, row.work).ok);
        auto* window = dynamic_cast<ProfilerWindow*>(w.window());
        ASSERT_NE(window, nullptr);
        if (row.token) {
            p.cmdNext_Click();
            p.Form_KeyDown(TokenKeyDone);
            ASSERT_EQ(p.status, 0);
        }
        if (row.spectrum3D) {
            window->displays().spectrumChooser().setSelected(3);
            window->displays().displaySpectrum();
            window->displayPanes().refresh();
            ASSERT_TRUE(window->displayPanes().picHelp()->isVisibleTo(window));
        }
        window->show();
        QApplication::processEvents();
#ifdef START_SIZE_SCALE
        ASSERT_EQ(window->devicePixelRatio(), START_SIZE_SCALE);
#endif
        // The start size.
        EXPECT_EQ(window->size(), QSize(686, 495));

        // The top of the button row.
        int buttonTop = window->height();
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->isVisibleTo(window))
                buttonTop = std::min(buttonTop, inWindow(b, window).top());
        ASSERT_LT(buttonTop, window->height());

        const QImage shown = window->grab().toImage();
        const qreal scale = shown.devicePixelRatio();
        int checked = 0;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            auto* pane = dynamic_cast<ScenePane*>(child);
            if (!pane || !pane->isVisibleTo(window) || coveredBySibling(pane))
                continue;
            SCOPED_TRACE(pane->objectName().toStdString());
            const QRect r = inWindow(pane, window);
            EXPECT_TRUE(wholeInItsParents(pane, window)) << "cut off by the widget it lies in";
            EXPECT_LE(r.bottom(), buttonTop - 2) << "runs into the button row at " << buttonTop;
            // What the pane draws is what the window shows at its place, to
            // its last row and column.
            const QImage own = pane->grab().toImage();
            const QRect device(qRound(r.left() * scale), qRound(r.top() * scale), own.width(), own.height());
            ASSERT_TRUE(QRect(QPoint(0, 0), shown.size()).contains(device));
            const QImage there = shown.copy(device).convertToFormat(own.format());
            // At a fractional scale the pane lies half a device pixel off
            // the grid its own picture is drawn on: a pixel matches one of
            // its neighbours there, and the outermost pixels are left out.
            const int m = scale == qreal(int(scale)) ? 0 : 1;
            int differing = 0;
            for (int y = m; y < own.height() - m; ++y)
                for (int x = m; x < own.width() - m; ++x) {
                    bool same = false;
                    for (int dy = -m; dy <= m && !same; ++dy)
                        for (int dx = -m; dx <= m && !same; ++dx)
                            same = own.pixel(x, y) == there.pixel(std::clamp(x + dx, 0, own.width() - 1),
                                                                  std::clamp(y + dy, 0, own.height() - 1));
                    differing += !same;
                }
            // (A few at most, where a line's end falls between device pixels.)
            EXPECT_LE(differing, m * own.width() / 20) << "of " << own.width() << " x " << own.height() << " pixels";
            ++checked;
        }
        // The wave, frame and spectrum panes (or the 3-D view) and the six parameter panes.
        EXPECT_GE(checked, 9);
        window->hide();
    }
}

}  // namespace
}  // namespace talvor::analyser
