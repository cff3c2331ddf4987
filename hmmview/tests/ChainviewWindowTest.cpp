// The viewer window offscreen: what the panes paint, the window's state
// during an animated match, the modal show and the close box.
#include <gtest/gtest.h>

#include <fstream>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTimer>
#include <QWindow>

#include "ViewerFixture.h"
#include "common/FileNames.h"
#include "hmmview/ChainviewWindow.h"
#include "hmmview/GraphPane.h"
#include "hmmview/UscChainview.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/ModalWindows.h"

namespace talvor::hmmview {
namespace {

using testing::ProgramFolder;
using testing::ViewerTest;

QRgb rgbOf(Colour c) { return platform::toQColor(static_cast<std::uint32_t>(c)).rgb(); }

struct WindowTest : ::testing::Test {
    ProgramFolder folder;
    // Three pixels a twip-step of 15: cells 40 pixels apart, circles of 10.
    UscChainview chainview{TwipScale{3}};

    void SetUp() override
    {
        ViewerTest::writeStandardFolder(folder);
        ASSERT_TRUE(chainview.SetAppPath(folder.dir.path()));
    }
    QImage paneImage(int k)
    {
        ChainviewWindow& w = chainview.window();
        w.show();
        // At this scale the layout needs a window of 5000 twips = 1667 pixels.
        w.resize(2400, 1800);
        w.Form_Resize();
        QApplication::processEvents();
        return w.pane(k)->grab().toImage();
    }
    QPoint centre(int k, int frame, int row)
    {
        GraphPane* p = chainview.window().pane(k);
        const QPointF c = trellisCellCentre(frame, row, p->height(), chainview.model().settings(), TwipScale{3});
        return QPoint(static_cast<int>(c.x()), static_cast<int>(c.y())) + p->pictureRect().topLeft();
    }
};

TEST_F(WindowTest, PanesPaintTheirRecordsInTheRoleColours)
{
    DisplaySettings& s = chainview.model().settings();
    s.clrStateBorder = rgbColour(250, 240, 200);
    s.clrStateBPrath = rgbColour(200, 0, 40);
    s.clrStateV = rgbColour(180, 0, 180);
    ASSERT_TRUE(chainview.LoadMode(4, folder.voc, "", folder.rec, folder.work));
    chainview.model().MATCH(0);
    QImage img = paneImage(0);
    const ChainviewPane& pane = chainview.model().pane(0);
    ASSERT_FALSE(pane.record.bestPath.empty());

    // The background of the trellis picture, above the top row's circles.
    EXPECT_EQ(img.pixel(centre(0, 0, 0).x() + 20, 2), rgbOf(s.clrStateBorder));
    // Every best-path cell has its centre in the best-path colour.
    for (const PaneRecord::Cell& c : pane.record.bestPath) {
        const QPoint p = centre(0, c.frame, c.row);
        if (img.rect().contains(p)) {
            EXPECT_EQ(img.pixel(p), rgbOf(s.clrStateBPrath)) << c.frame << "," << c.row;
        }
    }
    // The description area in the text border colour.
    EXPECT_EQ(img.pixel(1, img.height() - 2), rgbOf(s.clrModelTextBorder));

    // String decoding: row 0 is the entry state, drawn in clrStateV.
    std::filesystem::create_directories(folder.tree().stringsFolder(folder.voc));
    folder.writeWords({"alpha"}, {40}, 1, folder.tree().stringRecordingBase(folder.voc, folder.rec));
    ASSERT_TRUE(chainview.LoadMode(10, folder.voc, "", folder.rec, folder.work));
    chainview.model().MATCH(0);
    img = paneImage(1);
    const ChainviewPane& stringPane = chainview.model().pane(1);
    ASSERT_TRUE(stringPane.record.entryRow);
    const int r2 = static_cast<int>(2 * s.grStpR / 3);
    int checked = 0;
    for (int t = 0; t < stringPane.record.frames; ++t) {
        const QPoint bottom = centre(1, t, 0) + QPoint(0, r2);
        if (!img.rect().contains(bottom))
            continue;
        EXPECT_EQ(img.pixel(bottom), rgbOf(s.clrStateV)) << t;
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

TEST_F(WindowTest, DuringAnAnimatedMatchOnlyStopAndPauseAreUsable)
{
    ASSERT_TRUE(chainview.LoadMode(4, folder.voc, "", folder.rec, folder.work));
    ChainviewWindow& w = chainview.window();
    w.show();
    bool checked = false;
    QTimer::singleShot(0, &w, [&] {
        checked = true;
        for (QAction* menu : w.menuBar()->actions())
            EXPECT_FALSE(menu->isEnabled()) << menu->text().toStdString();
        EXPECT_FALSE(w.matchButton()->isEnabled());
        EXPECT_FALSE(w.nextButton()->isEnabled());
        EXPECT_FALSE(w.returnButton()->isEnabled());
        EXPECT_FALSE(w.wordList()->isEnabled());
        EXPECT_FALSE(w.pane(0)->modName()->isEnabled());
        EXPECT_TRUE(w.pauseButton()->isEnabled());
        EXPECT_TRUE(w.animateButton()->isEnabled());
        EXPECT_EQ(w.animateButton()->text(), "&STOP");
        // The report's top line says what runs.
        EXPECT_EQ(w.report()->toPlainText().section('\n', 0, 0).toStdString(),
                  "Matching \"alpha\" against 3 models (Sequential HMM) ...");
        // A host call meanwhile fails.
        std::int32_t r = 0;
        EXPECT_FALSE(chainview.SetPruneTreshold(5));
        EXPECT_FALSE(chainview.LoadMode(4, folder.voc, "", folder.rec, folder.work));
        EXPECT_TRUE(chainview.GetResultByOrder(1, r));
        w.animateButton()->click();  // STOP
    });
    w.animateButton()->click();
    EXPECT_TRUE(checked);
    EXPECT_EQ(w.animateButton()->text(), "&Animate");
    EXPECT_TRUE(w.matchButton()->isEnabled());
    EXPECT_FALSE(w.pauseButton()->isEnabled());
    EXPECT_TRUE(w.menuBar()->actions()[2]->isEnabled());
}

TEST_F(WindowTest, ModalShowReturnsWhenTheWindowHides)
{
    ASSERT_TRUE(chainview.LoadMode(4, folder.voc, "", folder.rec, folder.work));
    ChainviewWindow& w = chainview.window();
    bool visibleInside = false;
    QTimer::singleShot(20, &w, [&] {
        visibleInside = w.isVisible();
        // A second show while shown returns at once.
        EXPECT_TRUE(chainview.ShowChainview(1));
        w.returnButton()->click();  // mode 4: hides at once
    });
    EXPECT_TRUE(chainview.ShowChainview(1));
    EXPECT_TRUE(visibleInside);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Chainview in mode: HMM Matching");
}

TEST_F(WindowTest, AModalShowBelongsToTheWindowItOpensOver)
{
    // The window that opened it (the analyser, or the wizard in mode 11)
    // never comes in front of it, and hands the focus on to it.
    QWidget opener;
    opener.show();
    platform::setMainWindow(&opener);
    ASSERT_TRUE(chainview.LoadMode(4, folder.voc, "", folder.rec, folder.work));
    ChainviewWindow& w = chainview.window();
    bool inFront = false, belongs = false;
    QTimer::singleShot(20, &w, [&] {
        inFront = platform::frontModalWindow() == &w;
        belongs = w.windowHandle() && w.windowHandle()->transientParent() == opener.windowHandle();
        w.returnButton()->click();
    });
    EXPECT_TRUE(chainview.ShowChainview(1));
    platform::setMainWindow(nullptr);
    EXPECT_TRUE(inFront);
    EXPECT_TRUE(belongs);
    EXPECT_EQ(platform::frontModalWindow(), nullptr);
}

TEST_F(WindowTest, CloseBoxInModeElevenAsksFirst)
{
    platform::ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(chainview.LoadMode(ModeHmmSequentialParallel, folder.voc, "", folder.rec, folder.work));
    ChainviewWindow& w = chainview.window();
    w.show();
    dialogs.answers = {platform::DialogAnswer::No, platform::DialogAnswer::Yes};
    w.close();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Do you want to exit Chainview ?");
    EXPECT_EQ(dialogs.shown[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(dialogs.shown[0].icon, platform::MessageIcon::Question);
    EXPECT_TRUE(w.isVisible());
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

// How many pixels of the image have the colour.
int pixelsOf(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

// An animated sequential match after a plain one, stopped while it draws the
// first model's best path: while it runs, the panes it has not reached show
// nothing of the match before; after STOP the pane it was drawing is blank
// too (no best path, old or new), and its label says "stopped".
TEST_F(WindowTest, APaneStoppedDuringAnAnimationShowsNoOldPath)
{
    DisplaySettings& s = chainview.model().settings();
    s.clrStateBPrath = rgbColour(200, 0, 40);  // a colour nothing else has
    ASSERT_TRUE(chainview.LoadMode(4, folder.voc, "", folder.rec, folder.work));
    chainview.model().MATCH(0);
    const QRgb path = rgbOf(s.clrStateBPrath);
    for (int k = 0; k < 3; ++k)
        ASSERT_GT(pixelsOf(paneImage(k), path), 0) << k;

    ChainviewWindow& w = chainview.window();
    chainview.model().pacer().SetAnimationDelay(0);
    QImage during2, stoppedAt0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        const ChainviewModel& m = chainview.model();
        if (!m.onAnimate() || m.pane(0).record.bestPath.size() < 3)
            return;
        during2 = w.pane(2)->grab().toImage();
        stoppedAt0 = w.pane(0)->grab().toImage();
        w.animateButton()->click();  // STOP
    });
    poll.start(0);
    w.animateButton()->click();
    poll.stop();
    ASSERT_FALSE(stoppedAt0.isNull());
    // The run had drawn part of the new path when STOP came.
    EXPECT_GT(pixelsOf(stoppedAt0, path), 0);
    EXPECT_EQ(pixelsOf(during2, path), 0);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const QImage after = paneImage(k);
        EXPECT_EQ(pixelsOf(after, path), 0);
        EXPECT_EQ(w.pane(k)->orderLabel()->text(), "stopped");
    }
    // Blank: nothing but the background right of the description area.
    const QImage blank = paneImage(0);
    const int left = w.pane(0)->leftGraphPosPx();
    EXPECT_EQ(pixelsOf(blank.copy(left, 0, blank.width() - left, blank.height()), rgbOf(s.clrStateBorder)) +
                  pixelsOf(blank.copy(left, 0, blank.width() - left, blank.height()), rgbOf(s.clrModelSheetBorder)),
              (blank.width() - left) * blank.height());
    EXPECT_EQ(w.report()->toPlainText().section('\n', 0, 0).toStdString(),
              "Stopped: 0 of 3 models matched; nothing is ranked.");
}

// The close box while an animated match runs says to press STOP first and
// keeps the window and the run; after STOP it closes as before.
TEST_F(WindowTest, ACloseDuringAnAnimationSaysToPressStopFirst)
{
    platform::ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(chainview.LoadMode(4, folder.voc, "", folder.rec, folder.work));
    ChainviewWindow& w = chainview.window();
    w.show();
    bool stillRunning = false;
    QTimer::singleShot(0, &w, [&] {
        w.close();
        stillRunning = chainview.model().onAnimate() && w.isVisible();
        w.animateButton()->click();  // STOP
    });
    w.animateButton()->click();
    EXPECT_TRUE(stillRunning);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "message");
    EXPECT_EQ(dialogs.shown[0].text, "An animated match is running. Press STOP first, then close the window.");
    EXPECT_EQ(dialogs.shown[0].caption, "Chainview");
    EXPECT_TRUE(w.isVisible());
    w.close();  // mode 4: hides at once
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

// A damaged model file in the string modes (and in the others) is named in its
// pane, in place of the word it could not give, and the pane says why it is
// never matched instead of showing an empty trellis.
TEST_F(WindowTest, ADamagedModelIsNamedWithItsReasonInItsPane)
{
    const std::string damaged = folder.workFolder() + "/4four.mod";
    std::ofstream(damaged, std::ios::binary) << "not a model";
    std::filesystem::create_directories(folder.tree().stringsFolder(folder.voc));
    folder.writeWords({"alpha"}, {40}, 1, folder.tree().stringRecordingBase(folder.voc, folder.rec));
    DisplaySettings& s = chainview.model().settings();
    s.clrModelText = rgbColour(10, 90, 30);  // a colour nothing else has
    for (std::int32_t mode : {std::int32_t{ModeStringsPickMatchHmm}, std::int32_t{ModeStringsSpeakRecognizeHmm}, std::int32_t{4}}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(chainview.LoadMode(mode, folder.voc, "", folder.rec, folder.work));
        const ChainviewModel& m = chainview.model();
        ASSERT_EQ(m.modelCount(), 4);
        ASSERT_EQ(m.pane(3).modelIndex, 3);
        const std::string problem = m.modelProblem(3);
        EXPECT_EQ(problem.rfind("4four.mod cannot be used: ", 0), 0u) << problem;
        EXPECT_GT(problem.size(), std::string("4four.mod cannot be used: ").size());
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(m.modelProblem(k), "") << k;
        // Every pane's model list names it by its file.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(chainview.window().pane(k)->modName()->itemText(3), "4four.mod") << k;
        EXPECT_EQ(chainview.window().pane(3)->modName()->currentText(), "4four.mod");
        if (mode != ModeStringsSpeakRecognizeHmm)
            chainview.model().MATCH(0);
        // The reason is written in the pane's picture area; the other panes have no such text.
        const QImage damagedPane = paneImage(3);
        const int left = chainview.window().pane(3)->leftGraphPosPx();
        EXPECT_GT(pixelsOf(damagedPane.copy(left, 0, damagedPane.width() - left, damagedPane.height()),
                           rgbOf(s.clrModelText)),
                  20);
        const QImage good = paneImage(0);
        EXPECT_EQ(pixelsOf(good.copy(left, 0, good.width() - left, good.height()), rgbOf(s.clrModelText)), 0);
    }
}

// "Put windows image to clipboard" without a model pane says why nothing is put there.
TEST_F(WindowTest, AClipboardPictureWithoutPanesSaysWhy)
{
    platform::ScopedScriptedDialogs dialogs;
    const std::string empty = folder.tree().workFolder(folder.voc, "empty");
    std::filesystem::create_directories(empty);
    ASSERT_TRUE(chainview.LoadMode(4, folder.voc, "", folder.rec, "empty"));
    ASSERT_EQ(chainview.model().paneCount(), 0);
    chainview.window().miPutToClipBoard_Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "There is no model pane to put on the clipboard: no models are loaded.");
}

// After a match, the user picks in pane 0 the model of pane 2: each pane then
// looks exactly as the other did (trellis, rank and score went with the model).
TEST_F(WindowTest, SwappedPanesShowWhatTheirModelsShowedBefore)
{
    DisplaySettings& s = chainview.model().settings();
    ASSERT_TRUE(chainview.LoadMode(4, folder.voc, "", folder.rec, folder.work));
    chainview.model().MATCH(0);
    const QImage before0 = paneImage(0);
    const QImage before1 = paneImage(1);
    const QImage before2 = paneImage(2);
    ASSERT_NE(before0, before2);
    // Pane 2 shows a painted trellis: its best path in its colour.
    const ChainviewPane drawn = chainview.model().pane(2);
    ASSERT_FALSE(drawn.record.bestPath.empty());
    const QPoint mark = centre(2, drawn.record.bestPath.front().frame, drawn.record.bestPath.front().row);
    ASSERT_EQ(before2.pixel(mark), rgbOf(s.clrStateBPrath));
    ASSERT_FALSE(chainview.model().pane(2).order.empty());

    QComboBox* combo = chainview.window().pane(0)->modName();
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    const QImage after0 = paneImage(0);
    const QImage after2 = paneImage(2);
    EXPECT_EQ(after0, before2);
    EXPECT_EQ(after2, before0);
    EXPECT_EQ(paneImage(1), before1);
    EXPECT_EQ(chainview.window().pane(0)->orderLabel()->text().toStdString(), drawn.order);
}

// "Add file with model": a picked file of another kind is refused in a
// message and adds no pane; a model file adds its pane without a message.
TEST_F(WindowTest, AddingAFileThatIsNoModelSaysSo)
{
    platform::ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(chainview.LoadMode(4, folder.voc, "", folder.rec, folder.work));
    ChainviewWindow& w = chainview.window();
    w.show();
    const std::string voc = folder.tree().vocabularyFile(folder.voc);
    std::ofstream(voc) << " 1 \r\n0  one\r\n";
    const int panes = chainview.model().paneCount();
    dialogs.texts = {voc};
    w.miAddModFile_Click();
    ASSERT_EQ(dialogs.shown.size(), 2u);  // the open dialog, then the message
    EXPECT_EQ(dialogs.shown[0].buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(dialogs.shown[1].text, voc + " is not a model file: the name of a model file ends in .mod.");
    EXPECT_EQ(chainview.model().paneCount(), panes);

    const std::vector<std::string> models = listFilesWithExtension(folder.workFolder(), ".mod");
    ASSERT_FALSE(models.empty());
    dialogs.texts = {joinPath(folder.workFolder(), models.front())};
    w.miAddModFile_Click();
    EXPECT_EQ(dialogs.shown.size(), 3u);  // only the open dialog
    EXPECT_EQ(chainview.model().paneCount(), panes + 1);
}

TEST_F(WindowTest, PickingAModelInAPaneSwapsItWithThePaneThatShowedIt)
{
    ASSERT_TRUE(chainview.LoadMode(4, folder.voc, "", folder.rec, folder.work));
    ChainviewWindow& w = chainview.window();
    w.show();
    QComboBox* combo = w.pane(1)->modName();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "one");
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(chainview.model().pane(1).modelIndex, 2);
    EXPECT_EQ(chainview.model().pane(2).modelIndex, 1);
    EXPECT_EQ(w.pane(2)->modName()->currentIndex(), 1);
}

}  // namespace
}  // namespace talvor::hmmview

namespace talvor::hmmview {
namespace {

TEST(ViewerWindowLayout, DraggingTheReportEdgeResizesItWithinTheWindow)
{
    testing::ProgramFolder folder;
    testing::ViewerTest::writeStandardFolder(folder);
    UscChainview chainview;
    chainview.SetAppPath(folder.dir.path());
    ASSERT_TRUE(chainview.LoadMode(4, folder.voc, "", folder.rec, folder.work));
    ChainviewWindow& w = chainview.window();
    w.show();
    const int top = w.report()->y();
    const int bottom = top + w.report()->height();
    w.ResizeReport(Qt::LeftButton, bottom);
    w.ResizeReport(Qt::LeftButton, bottom + 100);
    EXPECT_EQ(w.report()->height(), bottom + 100 - top);
    w.ResizeReport(Qt::NoButton, bottom + 100);
    EXPECT_EQ(w.reportHeight(), bottom + 100 - top);
    EXPECT_GE(w.paneFrame()->y(), bottom + 100);  // the frame follows
    // Above the top: height 0; below the window: 255 twips above its bottom.
    const int edge = top + w.report()->height();
    w.ResizeReport(Qt::LeftButton, edge);
    w.ResizeReport(Qt::LeftButton, top - 50);
    EXPECT_EQ(w.report()->height(), 0);
    w.ResizeReport(Qt::LeftButton, w.height() + 300);
    EXPECT_EQ(w.report()->height(), w.height() - top - 17);
    w.ResizeReport(Qt::NoButton, 0);
    // Away from the edge nothing happens.
    const int h = w.report()->height();
    w.ResizeReport(Qt::LeftButton, top + h / 2);
    w.ResizeReport(Qt::LeftButton, top + h / 2 + 40);
    EXPECT_EQ(w.report()->height(), h);
    // Hiding the report lets the frame move up.
    w.ResizeReport(Qt::NoButton, 0);
    w.miIsReport_Click();
    EXPECT_FALSE(w.reportAction()->isChecked());
    EXPECT_LT(w.paneFrame()->y(), top + 10);
}

// The wheel over the pane frame, a pane, its labels or its model list moves
// the stack of panes as the wheel over the scroll bar does; the model list
// keeps its model.
TEST(ViewerWindowLayout, TheWheelScrollsThePaneStackAsTheScrollBarDoes)
{
    testing::ProgramFolder folder;
    folder.writeConfig(testing::fixtureMask(), 3);
    for (int k = 0; k < 12; ++k)
        folder.writeModel("m" + std::to_string(10 + k) + ".mod",
                          testing::randomModel("w" + std::to_string(k), 4, 1, 3, static_cast<unsigned>(20 + k)));
    folder.writeWords({"alpha"}, {40});
    UscChainview chainview;
    chainview.SetAppPath(folder.dir.path());
    ASSERT_TRUE(chainview.LoadMode(4, folder.voc, "", folder.rec, folder.work));
    ChainviewWindow& w = chainview.window();
    w.show();
    QApplication::processEvents();
    QScrollBar* bar = w.paneScrollBar();
    ASSERT_TRUE(bar->isEnabled());
    auto turn = [](QWidget* target, int dy) {
        const QPointF at = QRectF(target->rect()).center();
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    // One notch down over the scroll bar itself.
    turn(bar, -120);
    const int notch = bar->value();
    ASSERT_GT(notch, 0);
    bar->setValue(0);

    GraphPane* pane = w.pane(1);
    const std::vector<std::pair<const char*, QWidget*>> targets = {
        {"frame", w.paneFrame()}, {"pane", pane}, {"order label", pane->orderLabel()}, {"model list", pane->modName()}};
    for (const auto& [name, target] : targets) {
        SCOPED_TRACE(name);
        turn(target, -120);
        EXPECT_EQ(bar->value(), notch);
        // The panes above the value are out of sight; the next one stands on top.
        for (int k = 0; k < notch; ++k)
            EXPECT_FALSE(w.pane(k)->isVisible()) << k;
        EXPECT_TRUE(w.pane(notch)->isVisible());
        EXPECT_EQ(w.pane(notch)->y(), 0);
        turn(target, 120);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(w.pane(0)->y(), 0);
        EXPECT_TRUE(w.pane(0)->isVisible());
    }
    // No model was picked on the way.
    for (int k = 0; k < chainview.model().paneCount(); ++k)
        EXPECT_EQ(chainview.model().pane(k).modelIndex, k);
    EXPECT_EQ(pane->modName()->currentIndex(), 1);
}

TEST(ViewerWindowLayout, ClipboardImageIsRefusedWhenTooLarge)
{
    testing::ProgramFolder folder;
    testing::ViewerTest::writeStandardFolder(folder);
    platform::ScopedScriptedDialogs dialogs;
    UscChainview chainview{TwipScale{1}};
    chainview.SetAppPath(folder.dir.path());
    ASSERT_TRUE(chainview.LoadMode(4, folder.voc, "", folder.rec, folder.work));
    chainview.model().MATCH(0);
    ChainviewWindow& w = chainview.window();
    chainview.model().settings().grStpX = 100;
    QImage fits = w.windowImage();
    EXPECT_FALSE(fits.isNull());
    int panesHeight = 0;
    for (int k = 0; k < w.paneCount(); ++k)
        panesHeight += w.pane(k)->paneHeight();
    EXPECT_EQ(fits.height(), panesHeight);
    EXPECT_TRUE(dialogs.shown.empty());
    chainview.model().settings().grStpX = 2000;  // 20 frames x 2000 pixels
    EXPECT_TRUE(w.windowImage().isNull());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("too large"), std::string::npos);
}

}  // namespace
}  // namespace talvor::hmmview
