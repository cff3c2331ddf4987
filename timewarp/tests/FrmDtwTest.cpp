// The DTW window and its control offscreen: the plot's pixels after a
// replay, the modal show, Exit and reload, the close box, the path timer,
// Save Picture, and recognition while the window is hidden.
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "DtwTree.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "testing/EventLoop.h"
#include "timewarp/DtwSession.h"
#include "timewarp/FrmDtw.h"
#include "timewarp/UscDtw.h"

using namespace talvor;
using namespace talvor::timewarp;
using talvor::timewarp::test::DtwTree;

namespace {

// Fixture giving each test its own data tree, control and scripted dialog queue. Members are
// destroyed in reverse order: the dialogs first, then the control, then the tree the control was
// pointed at.
class Window : public testing::Test {
public:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works against a
        // control without its program folder.
        ASSERT_TRUE(dtw.SetAppPath(tree.app()).ok);
    }

    // Loads vocabulary "digits", set "dtw1" and references refa and refb in the given mode. Mode 8
    // is called with an empty source throughout, the other modes with "test".
    void loadMode(int mode, const std::string& source = "test")
    {
        const auto flags = DtwTree::flags();
        ASSERT_TRUE(dtw.LoadMode(mode, "digits", "dtw1", DtwTree::kFeat, flags, {"refa", "refb"}, source).ok);
    }

    // Mode 6 with test word `word` (0-based) matched and the window shown.
    FrmDtw& pickAndShow(int word)
    {
        // Loading precedes LoadDTW, SetPMword and ShowDTW. EXPECT rather than ASSERT lets the
        // helper still return the window reference.
        loadMode(6);
        EXPECT_TRUE(dtw.LoadDTW().ok);
        EXPECT_TRUE(dtw.SetPMword(word).ok);
        EXPECT_TRUE(dtw.ShowDTW(0).ok);
        return *dtw.window();
    }

    // Drives the path animation by hand through timerTick until it leaves Animating, so no event
    // loop or real timer is needed. The ASSERT requires the Match click to have started an
    // animation.
    static void replayToTheEnd(FrmDtw& w)
    {
        w.cmdMatch_Click();
        ASSERT_EQ(w.session().animationState(), AnimationState::Animating);
        while (w.session().animationState() == AnimationState::Animating)
            w.timerTick();
    }

    // grab() renders the plot widget offscreen, so the checks read what the widget paints rather
    // than the session's canvas.
    static QImage plotImage(FrmDtw& w) { return w.picture("picDtw")->grab().toImage(); }

    // Converts the pixel to the platform's 32-bit colour so it compares directly with the kColor
    // constants.
    static std::uint32_t at(const QImage& image, int x, int y)
    {
        return platform::fromQColor(QColor(image.pixel(x, y)));
    }

    DtwTree tree;
    UscDtw dtw;
    platform::ScopedScriptedDialogs dialogs;
};

TEST_F(Window, FlatGridShowsThePathInThePathColour)
{
    FrmDtw& w = pickAndShow(1);
    dtw.state().plotStyle = kPlotFlat;
    // All three methods replay in the same window one after another, so each check also covers
    // redrawing over the previous method's plot.
    for (char method : {kMethodGeneral, kMethodItakura, kMethodLinear}) {
        SCOPED_TRACE(method);
        dtw.state().store.method = method;
        replayToTheEnd(w);
        const QImage image = plotImage(w);
        const Canvas& c = dtw.session().pictures().dtw;
        const DtwTrace& t = dtw.state().store.trace;
        ASSERT_GT(t.steps, 1);
        for (int k = 1; k <= t.steps; ++k) {
            // Each path step k maps its test frame q(k) to x and its reference frame p(k) to y.
            const int px = c.toPixelX(t.q(k)), py = c.toPixelY(t.p(k));
            ASSERT_EQ(at(image, px, py), kColorLightRed) << "path point " << k;
        }
        // Grid points away from the path keep their yellow.
        const int px = c.toPixelX(t.N), py = c.toPixelY(1);
        EXPECT_EQ(at(image, px, py), kColorYellow);
        // The caption follows the method; for kMethodLinear it is "Linear Time Warping", as the
        // Exit test also checks.
        EXPECT_EQ(w.label("lblDtwCaption")->text().toStdString(), methodTitle(method));
        // The warped-test frame label shows the number of path steps.
        EXPECT_EQ(w.label("lblWarpTestFrames")->text().toInt(), t.steps);
    }
}

TEST_F(Window, ColourMapCellsCarryTheirPaletteLevel)
{
    FrmDtw& w = pickAndShow(3);
    dtw.state().plotStyle = kPlotMap;
    dtw.state().store.method = kMethodLinear;  // no band edges over the cells
    replayToTheEnd(w);
    const QImage image = plotImage(w);
    const Canvas& c = dtw.session().pictures().dtw;
    const DtwTrace& t = dtw.state().store.trace;
    const Palette palette = MakePalette(0);
    // Flat 201 by 201 table indexed q*201+p, so cell (3,5) is entry 608. It holds every cell only
    // while N and M are at most 200.
    std::vector<bool> onPath(std::size_t(201 * 201), false);
    for (int k = 1; k <= t.steps; ++k)
        onPath[std::size_t(t.q(k) * 201 + t.p(k))] = true;
    int checked = 0;
    std::array<int, 8> levels{};
    for (int i = 1; i <= t.N; ++i) {
        for (int j = 1; j <= t.M; ++j) {
            // Cells next to the path may carry its pen; the texts lie over a
            // few others.
            if (onPath[std::size_t(i * 201 + j)] || onPath[std::size_t((i - 1) * 201 + j)]
                || onPath[std::size_t(i * 201 + j - 1)] || onPath[std::size_t((i - 1) * 201 + j - 1)])
                continue;
            // maximum/8 gives the width of each of eight bands. The level indexes both the palette
            // and the eight counters below.
            const int level = paletteLevel(t.d(i, j), t.maximum / 8.0f);
            const int px = c.toPixelX(i), py = c.toPixelY(j);
            // The canvas's own pixel is checked first, so a mismatch shows whether the drawing or
            // the widget's painting is wrong.
            ASSERT_EQ(c.pixel(px, py), palette[std::size_t(level)]) << i << "," << j;
            bool underText = false;
            for (const CanvasText& text : c.texts())
                underText |= px >= text.x && px < text.x + 90 && py >= text.y && py < text.y + 20;
            if (!underText) {
                ASSERT_EQ(at(image, px, py), palette[std::size_t(level)]) << i << "," << j;
                ++levels[std::size_t(level)];
                ++checked;
            }
        }
    }
    // More than half of all cells must pass the screen check. For a 30 by 40 grid that is over 600
    // of 1200, so the skipping cannot hide a blank plot.
    EXPECT_GT(checked, t.N * t.M / 2);
    // At least four distinct levels must appear, so a map drawn in one colour fails.
    EXPECT_GE(std::count_if(levels.begin(), levels.end(), [](int n) { return n > 0; }), 4);
}

TEST_F(Window, ModalLoadReturnsWhenTheWindowHides)
{
    loadMode(2);
    bool hiddenByTimer = false;
    // The single shot fires inside the event loop that LoadDTW runs while the mode 2 window is
    // shown.
    QTimer::singleShot(50, [&] {
        ASSERT_NE(dtw.window(), nullptr);
        EXPECT_TRUE(dtw.window()->isVisible());
        EXPECT_EQ(dtw.window()->windowTitle().toStdString(), "Warpscope in mode: DTW Matching");
        // A second modal show raises the shown window and returns at once.
        EXPECT_TRUE(dtw.ShowDTW(1).ok);
        EXPECT_TRUE(dtw.LoadDTW().ok);
        hiddenByTimer = true;
        dtw.window()->hide();
    });
    // Returns only after the timer has hidden the window; hiddenByTimer proves the lambda ran
    // before this call came back.
    EXPECT_TRUE(dtw.LoadDTW().ok);
    EXPECT_TRUE(hiddenByTimer);
    ASSERT_NE(dtw.window(), nullptr);
    EXPECT_FALSE(dtw.window()->isVisible());
}

TEST_F(Window, ExitAsksThenUnloadsAndTheNextShowMakesTheWindowAgain)
{
    FrmDtw& w = pickAndShow(0);
    dtw.state().store.method = kMethodLinear;
    w.cmdMatch_Click();
    // Answers are taken in order. The first Exit uses No, and Yes stays queued until the answers
    // are cleared below.
    dialogs.answers = {platform::DialogAnswer::No, platform::DialogAnswer::Yes};
    w.mniExit_Click();
    // One prompt for one Exit click: the No answer keeps the window and the control's pointer to
    // it.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Are you sure you want to exit ?");
    EXPECT_EQ(dialogs.shown[0].caption, "Warpscope");
    EXPECT_EQ(dialogs.shown[0].icon, platform::MessageIcon::Question);
    EXPECT_EQ(dialogs.shown[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(dtw.window(), &w);
    EXPECT_TRUE(w.isVisible());
    // No is the default: Enter (an answer not given) keeps the window.
    dialogs.answers.clear();
    w.mniExit_Click();
    EXPECT_EQ(dtw.window(), &w);
    dialogs.answers = {platform::DialogAnswer::Yes};

    // QPointer turns null when the window object is destroyed, which shows that the unload frees
    // the window and not just hides it.
    QPointer<FrmDtw> old(&w);
    w.mniExit_Click();
    EXPECT_EQ(dtw.window(), nullptr);
    EXPECT_EQ(dtw.session().animationState(), AnimationState::Idle);
    // The window is destroyed only when deferred deletions run, so the null check must come after
    // this flush.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    // The new window shows the Linear method set before the unload, so the method lives in the
    // control's state and not in the window.
    ASSERT_TRUE(dtw.ShowDTW(0).ok);
    ASSERT_NE(dtw.window(), nullptr);
    EXPECT_TRUE(dtw.window()->isVisible());
    EXPECT_EQ(dtw.window()->label("lblDtwCaption")->text().toStdString(), "Linear Time Warping");
    EXPECT_EQ(dtw.window()->button("cmdSpeak")->text().toStdString(), "&Signal");
    EXPECT_EQ(dtw.window()->windowTitle().toStdString(), "Warpscope in mode: Pick & Match (DTW)");
    EXPECT_TRUE(dtw.window()->button("cmdMatch")->isEnabled());
}

TEST_F(Window, CloseBoxActsAsTheSpeakButton)
{
    loadMode(2);
    ASSERT_TRUE(dtw.ShowDTW(0).ok);
    FrmDtw* w = dtw.window();
    // In mode 2 the close box asks first. No keeps the window shown; the queued Yes hides it at
    // the second close.
    dialogs.answers = {platform::DialogAnswer::No, platform::DialogAnswer::Yes};
    w->close();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Do you want to exit DTW ?");
    EXPECT_TRUE(w->isVisible());
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(dtw.window(), w);  // hidden, not unloaded

    loadMode(8, "");
    ASSERT_TRUE(dtw.ShowDTW(0).ok);
    w->close();
    EXPECT_FALSE(w->isVisible());
    // The two prompts are the No and Yes answers above; the mode 8 close added none.
    EXPECT_EQ(dialogs.shown.size(), 2u);  // modes 6 and 8 hide without asking
}

TEST_F(Window, PathTimerRunsTheAnimationAndPauseStopsIt)
{
    FrmDtw& w = pickAndShow(2);
    dtw.state().store.method = kMethodGeneral;
    w.button("cmdMatch")->click();
    EXPECT_TRUE(w.timer().isActive());
    // The path timer ticks every 20 ms. While it runs, Match, Plot and Save are off and Pause is
    // on.
    EXPECT_EQ(w.timer().interval(), 20);
    EXPECT_TRUE(w.button("cmdPause")->isEnabled());
    EXPECT_FALSE(w.button("cmdMatch")->isEnabled());
    EXPECT_FALSE(w.menu("mniPlot")->isEnabled());
    EXPECT_FALSE(w.menu("mniSave")->isEnabled());
    // Serves real events until the replay has passed step 3, so Pause is tested on an animation
    // the timer actually advanced.
    ASSERT_TRUE(talvor::test::serveEventsUntil([&] { return dtw.session().replay().next() > 3; }, 10000));
    w.button("cmdPause")->click();
    EXPECT_FALSE(w.timer().isActive());
    EXPECT_TRUE(w.button("cmdContinue")->isEnabled());
    EXPECT_TRUE(w.button("cmdForward")->isEnabled());
    EXPECT_TRUE(w.menu("mniSave")->isEnabled());
    w.button("cmdContinue")->click();
    ASSERT_TRUE(talvor::test::serveEventsUntil(
        [&] { return dtw.session().animationState() == AnimationState::Idle; }, 20000));
    EXPECT_FALSE(w.timer().isActive());
    EXPECT_TRUE(w.button("cmdMatch")->isEnabled());
    EXPECT_FALSE(w.button("cmdPause")->isEnabled());
    EXPECT_TRUE(w.menu("mniMethod")->isEnabled());
    // At the end, the distance label shows the replay's accumulated distance as formatted by
    // distanceText.
    EXPECT_EQ(w.label("lblDistance")->text().toStdString(), distanceText(dtw.session().replay().accumulated()));

    // The host's next pick stops a running animation and its timer.
    w.button("cmdMatch")->click();
    ASSERT_TRUE(w.timer().isActive());
    // Picking another word while the animation runs stops the timer and turns Match back on.
    ASSERT_TRUE(dtw.SetPMword(4).ok);
    EXPECT_FALSE(w.timer().isActive());
    EXPECT_TRUE(w.button("cmdMatch")->isEnabled());
}

// Next Word steps through the test word set; in Speak & Recognize (DTW) the
// one test word is the recording, so the button is never on there.
TEST_F(Window, NextWordIsOnOnlyWhereThereAreTestWordsToStepThrough)
{
    // Modes 2 and 6 step through the test words; mode 8 has only the recording.
    const struct {
        int mode;
        bool offered;
    } rows[] = {{2, true}, {6, true}, {8, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        loadMode(row.mode, row.mode == 8 ? "" : "test");
        bool modal = false;
        // Calls the session's LoadDTW with a flag to fill, not the control's, which in mode 2
        // returns only when the window hides (see the modal test).
        ASSERT_TRUE(dtw.session().LoadDTW(&modal).ok);
        if (row.mode == 8) {
            // Writes a recording that the control recognises as word 4, as the last test checks.
            tree.writeToken(4, 47);
            std::int32_t word = -1;
            ASSERT_TRUE(dtw.GetRecogWord(word).ok);
        } else {
            ASSERT_TRUE(dtw.SetPMword(0).ok);
        }
        ASSERT_TRUE(dtw.ShowDTW(0).ok);
        FrmDtw& w = *dtw.window();
        EXPECT_EQ(w.button("cmdNextWord")->isEnabled(), row.offered) << "before a match";
        replayToTheEnd(w);
        EXPECT_TRUE(w.button("cmdMatch")->isEnabled());
        EXPECT_EQ(w.button("cmdNextWord")->isEnabled(), row.offered) << "after a match";
        EXPECT_EQ(dtw.session().enables().nextWord, row.offered);
        const std::string before = w.label("lblTestName")->text().toStdString();
        w.cmdNextWord_Click();
        if (row.offered) {
            EXPECT_NE(w.label("lblTestName")->text().toStdString(), before);
        } else {
            EXPECT_EQ(before, "RECORDING");
            EXPECT_EQ(w.label("lblTestName")->text().toStdString(), before);
        }
        // Hidden before the next row loads another mode into the same control.
        w.hide();
    }
}

TEST_F(Window, SavePictureWritesABitmapOrSaysItCannot)
{
    FrmDtw& w = pickAndShow(0);
    replayToTheEnd(w);
    const std::string file = tree.app() + "/plot.bmp";
    // The first save takes the file name. The nullopt stays queued; the failure loop below
    // replaces the queue.
    dialogs.texts = {file, std::nullopt};
    w.mniSave_Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "save");
    EXPECT_EQ(dialogs.shown[0].detail, "Bitmaps (*.bmp)|*.bmp");
    QImage saved(QString::fromStdString(file), "BMP");
    ASSERT_FALSE(saved.isNull());
    // The bitmap is the plot alone, kPlotSize pixels square, not the whole window.
    EXPECT_EQ(saved.size(), QSize(kPlotSize, kPlotSize));
    const Canvas& c = dtw.session().pictures().dtw;
    const DtwTrace& t = dtw.state().store.trace;
    EXPECT_EQ(at(saved, c.toPixelX(t.q(t.steps)), c.toPixelY(t.p(t.steps))), kColorLightRed);

    // A save that fails says why, and writes nothing anywhere.
    std::filesystem::create_directories(tree.app() + "/afolder.bmp");
    const struct {
        const char* what;
        std::optional<std::string> answer;
        std::string message;
    } failures[] = {
        {"cancelled", std::nullopt, "The file cannot be saved!\nNo file name was chosen."},
        {"no such folder", tree.app() + "/no/such/folder/plot.bmp",
         "The file cannot be saved!\nThe folder " + tree.app() + "/no/such/folder does not exist."},
        // A relative name is taken in the program folder the dialog opened in.
        {"relative, no such folder", std::string("nodir/x"),
         "The file cannot be saved!\nThe folder " + tree.app() + "/nodir does not exist."},
        {"a folder", tree.app() + "/afolder.bmp", "The file cannot be saved!\n" + tree.app() + "/afolder.bmp is a folder."},
    };
    // Each failure shows two messages: the save dialog at index 0, then the warning at index 1.
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        dialogs.shown.clear();
        dialogs.texts = {f.answer};
        w.mniSave_Click();
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[1].text, f.message);
        EXPECT_EQ(dialogs.shown[1].caption, "Warpscope");
        EXPECT_EQ(dialogs.shown[1].icon, platform::MessageIcon::Warning);
    }
    // The relative name "nodir/x" must create no folder, neither in the working directory nor in
    // the program folder.
    EXPECT_FALSE(std::filesystem::exists("nodir"));
    EXPECT_FALSE(std::filesystem::exists(tree.app() + "/nodir"));
    dialogs.shown.clear();

    // A name without an extension gets ".bmp"; one with an extension keeps it.
    const struct {
        const char* typed;
        const char* written;
    } names[] = {{"dtwplot", "dtwplot.bmp"}, {"plot2.BMP", "plot2.BMP"}, {"plot.v1", "plot.v1"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.typed);
        dialogs.texts = {tree.app() + "/" + n.typed};
        w.mniSave_Click();
        EXPECT_FALSE(QImage(QString::fromStdString(tree.app() + "/" + n.written), "BMP").isNull());
        if (std::string(n.typed) != n.written) {
            EXPECT_FALSE(std::filesystem::exists(tree.app() + "/" + n.typed));
        }
    }
    // Three saves give three save dialogs and no warning, counted from the clear above.
    EXPECT_EQ(dialogs.shown.size(), 3u);  // no failure message
}

// Run-time recognition with the window hidden (never made, or hidden after a
// match of its own) draws nothing; showing the window then shows the pictures
// and labels of the same recognition made while a window was shown, and the
// same word at the same score.  A match of that pair afterwards draws the
// same plot in both.
TEST_F(Window, RecognitionWhileHiddenDrawsWhenTheWindowIsShown)
{
    // Names in the same order as the canvases lambda returns them, so index k pairs a widget with
    // its canvas.
    const char* const pictures[] = {"picTest", "picRef", "picDtw", "picTestWarp", "picRefWarp", "picDist", "picCurBar"};
    const char* const labels[] = {"lblFeatName0", "lblFeatName1",    "lblTestName",       "lblRefName",
                                  "lblTestFrames", "lblRefFrames",   "lblDtwCaption",     "lblDistance",
                                  "lblWarpTestFrames", "lblWarpRefFrames", "lblStatusLine"};
    auto canvases = [](UscDtw& c) {
        DtwPictures& p = c.session().pictures();
        return std::vector<const Canvas*>{&p.test, &p.ref, &p.dtw, &p.testWarp, &p.refWarp, &p.dist, &p.bar};
    };
    // Compares the two windows at three levels: canvas pixels, canvas texts, and the widgets'
    // rendered images, then every label's text.
    auto expectSameWindow = [&](UscDtw& shown, UscDtw& hidden) {
        const auto a = canvases(shown), b = canvases(hidden);
        for (std::size_t k = 0; k < a.size(); ++k) {
            SCOPED_TRACE(pictures[k]);
            EXPECT_TRUE(a[k]->pixels() == b[k]->pixels());
            ASSERT_EQ(a[k]->texts().size(), b[k]->texts().size());
            for (std::size_t t = 0; t < a[k]->texts().size(); ++t)
                EXPECT_EQ(a[k]->texts()[t].text, b[k]->texts()[t].text);
            EXPECT_EQ(shown.window()->picture(pictures[k])->grab().toImage(),
                      hidden.window()->picture(pictures[k])->grab().toImage());
        }
        for (const char* l : labels)
            EXPECT_EQ(shown.window()->label(l)->text(), hidden.window()->label(l)->text()) << l;
    };

    struct Row {
        const char* what;
        std::function<void(UscDtw&)> before;  // what the hidden control went through first
    };
    const Row rows[] = {
        {"no window made yet", [](UscDtw&) {}},
        {"the window hidden after a match",
         [this](UscDtw& c) {
             // A recording the hidden control recognises and replays before the compared
             // recognition.
             tree.writeToken(1, 52);
             std::int32_t w = -1;
             ASSERT_TRUE(c.ShowDTW(0).ok);
             ASSERT_TRUE(c.GetRecogWord(w).ok);
             replayToTheEnd(*c.window());
             c.window()->hide();
             ASSERT_FALSE(c.window()->isVisible());
         }},
    };
    for (const Row& row : rows) {
        for (char method : {kMethodGeneral, kMethodItakura, kMethodLinear}) {
            SCOPED_TRACE(testing::Message() << row.what << ", method " << method);
            // Two fresh controls per row and method share one data tree. Only "shown" has its
            // window up when recognition runs.
            UscDtw hidden, shown;
            for (UscDtw* c : {&hidden, &shown}) {
                ASSERT_TRUE(c->SetAppPath(tree.app()).ok);
                const auto flags = DtwTree::flags();
                ASSERT_TRUE(c->LoadMode(8, "digits", "dtw1", DtwTree::kFeat, flags, {"refa", "refb"}, "").ok);
                ASSERT_TRUE(c->LoadDTW().ok);
                c->state().store.method = method;
                c->state().plotStyle = kPlotMap;
            }
            // The row's earlier history is applied to the hidden control only.
            row.before(hidden);
            ASSERT_TRUE(shown.ShowDTW(0).ok);

            tree.writeToken(3, 57);
            // Each canvas's revision before recognition; unchanged revisions afterwards show
            // nothing was drawn into it.
            std::vector<std::uint64_t> revisions;
            for (const Canvas* c : canvases(hidden))
                revisions.push_back(c->revision());
            std::int32_t seenWord = -1, hiddenWord = -1;
            ASSERT_TRUE(shown.GetRecogWord(seenWord).ok);
            ASSERT_TRUE(hidden.GetRecogWord(hiddenWord).ok);
            EXPECT_EQ(hiddenWord, seenWord);
            // The recording written above is recognised as word 3 by both controls, with the same
            // best score and reference.
            EXPECT_EQ(hiddenWord, 3);
            EXPECT_EQ(hidden.state().store.best.score, shown.state().store.best.score);
            EXPECT_EQ(hidden.state().store.best.reference, shown.state().store.best.reference);
            // Nothing was drawn.
            const auto after = canvases(hidden);
            for (std::size_t k = 0; k < after.size(); ++k)
                EXPECT_EQ(after[k]->revision(), revisions[k]) << pictures[k];

            // Showing the window is what draws the hidden control's recognition. It must then
            // match the window that was shown all along.
            ASSERT_TRUE(hidden.ShowDTW(0).ok);
            expectSameWindow(shown, hidden);

            // A full replay in each window must again leave identical pictures and labels.
            replayToTheEnd(*shown.window());
            replayToTheEnd(*hidden.window());
            expectSameWindow(shown, hidden);
        }
    }
}

TEST_F(Window, ControlVersionAndRecognitionWithoutAWindow)
{
    EXPECT_EQ(dtw.version(), "1.0.5");
    EXPECT_EQ(dtw.revision(), 5);
    loadMode(8, "");
    ASSERT_TRUE(dtw.LoadDTW().ok);
    EXPECT_EQ(dtw.window(), nullptr);  // modes 6 and 8 do not show it
    tree.writeToken(4, 47);
    // Starting from -5 shows that the call writes the recognised word.
    std::int32_t word = -5;
    ASSERT_TRUE(dtw.GetRecogWord(word).ok);
    EXPECT_EQ(word, 4);
    ASSERT_TRUE(dtw.ShowDTW(0).ok);
    // The test side is named "RECORDING" and the reference side names the recognised word, "four"
    // for word 4.
    EXPECT_EQ(dtw.window()->label("lblTestName")->text().toStdString(), "RECORDING");
    EXPECT_EQ(dtw.window()->label("lblRefName")->text().toStdString(), "four");

    // Two controls keep their own state.
    UscDtw other;
    EXPECT_TRUE(other.state().vocabularyName.empty());
    EXPECT_EQ(other.state().store.referenceTotal, 0);
    // A control with nothing loaded fails recognition and sets the word to -1, overwriting the 7.
    std::int32_t none = 7;
    EXPECT_FALSE(other.GetRecogWord(none).ok);
    EXPECT_EQ(none, -1);
}

}  // namespace
