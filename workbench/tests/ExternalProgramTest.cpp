// Starting an external program and finding its window, the watch timer and
// the main window's command keys, against recording fakes.
#include "WizardFixture.h"

using namespace talvor;
using namespace talvor::workbench;
using talvor::workbench::test::WizardFixture;

TEST_F(WizardFixture, FailedStartShowsTheErrorAndDoesNotWait)
{
    programs.failWith = "No such file or directory";
    // The handle starts non-zero so that the check below proves a failed start resets it to 0
    // instead of leaving the old value in place.
    WindowHandle h = 5;
    w.mode = ModeHmmMatching;
    w.StartAndFindWindow(h, dir.path() + "/statwalk2", w.StatwalkWindowTitle());
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(programs.waits, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Cannot start " + dir.path() + "/statwalk2\r\nNo such file or directory");
}

// A watched start saves the design caption, retitles the wizard "Talvor Setup", hides it and
// starts a 2000 ms timer; each tick of tmpMarkov_Timer shows the wizard again only once the
// program's window can no longer be found.
TEST_F(WizardFixture, WatchedProgramHidesTheWizardUntilItsWindowGoes)
{
    w.mode = ModeHmmTraining;
    programs.opensCaption = "Statwalk in mode: HMM Training";
    w.startProgram(StatwalkKind::Training, w.trainerWindow, true);
    EXPECT_EQ(programs.started, std::vector<std::string>{dir.path() + "/statwalk1"});
    // The handle of the window found by its caption is kept in trainerWindow for the timer's later
    // checks.
    EXPECT_EQ(w.trainerWindow, 77u);
    EXPECT_EQ(w.savedCaption, kDesignCaption);
    EXPECT_EQ(host.windowCaption, "Talvor Setup");
    EXPECT_FALSE(host.visible);
    EXPECT_TRUE(host.timerActive);
    EXPECT_EQ(host.timerInterval, 2000);
    EXPECT_TRUE(host.messages.empty());

    w.tmpMarkov_Timer();  // window still there
    EXPECT_FALSE(host.visible);
    EXPECT_TRUE(host.timerActive);
    // Emptying the fake's window list makes the next tick find no window, so the wizard is shown
    // and the timer stops, but the saved caption is not put back.
    programs.windows.clear();
    w.tmpMarkov_Timer();
    EXPECT_TRUE(host.visible);
    EXPECT_FALSE(host.timerActive);
    EXPECT_EQ(host.windowCaption, "Talvor Setup");  // only key 26675 restores it
}

// Pick & Match and Speak & Recognize (HMM) start the recogniser beside the
// analyser: the wizard stays as it is, with its caption, and nothing watches.
TEST_F(WizardFixture, UnwatchedProgramLeavesTheWizardAsItIs)
{
    // The host and the fake's lists are reset on each pass, so visibility, timer and caption come
    // from this start alone; savedCaption is cleared so an unwatched start is seen to save
    // nothing.
    for (int m : {ModePickMatchHmm, ModeSpeakRecognizeHmm}) {
        SCOPED_TRACE(m);
        host = {};
        programs.started.clear();
        programs.windows.clear();
        w.mode = m;
        w.savedCaption.clear();
        programs.opensCaption = w.StatwalkWindowTitle();
        w.startProgram(StatwalkKind::Recognition, w.recogniserWindow, false);
        EXPECT_EQ(programs.started, std::vector<std::string>{dir.path() + "/statwalk2"});
        EXPECT_EQ(w.recogniserWindow, 77u);
        EXPECT_TRUE(host.visible);
        EXPECT_FALSE(host.timerActive);
        EXPECT_EQ(host.windowCaption, kDesignCaption);
        EXPECT_EQ(w.savedCaption, "");
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST_F(WizardFixture, ProgramWithoutItsWindowLeavesTheWizardVisible)
{
    // One way a watched start can fail to find its window, with the single message the wizard must
    // show for it.
    struct Row {
        const char* name;
        std::string opens;        // caption the program registers
        // Whether the fake program exits right after it is started.
        bool endsAtOnce;
        bool windowBefore;        // a window with the caption exists already
        std::string message;
    };
    const std::string title = "Statwalk in mode: HMM Matching";
    const std::string cmd = dir.path() + "/statwalk2";
    // The first two rows end with the same message: a window with another title counts as no
    // window. In the third row, the existing window stops the start before any program runs, so
    // started stays empty.
    const Row rows[] = {
        {"ends without a window", "", true, false,
         "Cannot start " + cmd + "\r\nThe program ended without opening its window \"" + title + "\"."},
        {"opens another window", "Statwalk in mode: HMM Training", true, false,
         "Cannot start " + cmd + "\r\nThe program ended without opening its window \"" + title + "\"."},
        {"caption taken before the start", "", false, true,
         "Cannot start " + cmd + "\r\nA window titled \"" + title + "\" is open already."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host = {};
        programs.windows.clear();
        programs.started.clear();
        programs.opensCaption = row.opens;
        if (row.windowBefore)
            programs.windows[title] = 12;
        programs.endsAtStart = row.endsAtOnce;
        w.mode = ModeHmmMatching;
        // A non-zero handle before the start shows that every failed start clears it to 0.
        w.recogniserWindow = 9;
        w.startProgram(StatwalkKind::Recognition, w.recogniserWindow, true);
        EXPECT_EQ(w.recogniserWindow, 0u);
        EXPECT_EQ(programs.started.size(), row.windowBefore ? 0u : 1u);
        EXPECT_TRUE(host.visible);
        EXPECT_FALSE(host.timerActive);
        EXPECT_EQ(host.windowCaption, "Talvor Setup");
        EXPECT_EQ(host.messages, std::vector<std::string>{row.message});
    }
}

TEST_F(WizardFixture, CommandKeys)
{
    w.mode = ModeHmmMatching;
    programs.opensCaption = "Statwalk in mode: HMM Matching";
    w.startProgram(StatwalkKind::Recognition, w.recogniserWindow, true);
    ASSERT_FALSE(host.visible);

    // Unknown keys, including 0, change nothing: the wizard stays hidden, the watch goes on and
    // the program does not end.
    w.Form_KeyDown(26672);  // not a command of the main window
    w.Form_KeyDown(0);
    EXPECT_FALSE(host.visible);
    EXPECT_TRUE(host.timerActive);
    EXPECT_FALSE(host.ended);

    w.Form_KeyDown(26675);  // shown again, with its old caption
    EXPECT_TRUE(host.visible);
    EXPECT_EQ(host.windowCaption, kDesignCaption);
    // Key 26674 hides the wizard again; the watch timer is still running until 26666 ends it
    // below.
    w.Form_KeyDown(26674);
    EXPECT_FALSE(host.visible);
    w.Form_KeyDown(26666);  // shown, the watch ends
    EXPECT_TRUE(host.visible);
    EXPECT_FALSE(host.timerActive);
    // Key 26673 ends the program itself, with the recogniser still being watched.
    w.Form_KeyDown(26673);
    EXPECT_TRUE(host.ended);
}

// Before any watched start, the restore key only shows the wizard, and its caption stays the
// design caption.
TEST_F(WizardFixture, RestoreKeyBeforeAnyStartKeepsTheCaption)
{
    host.visible = false;
    w.Form_KeyDown(26675);
    EXPECT_TRUE(host.visible);
    EXPECT_EQ(host.windowCaption, kDesignCaption);
}
