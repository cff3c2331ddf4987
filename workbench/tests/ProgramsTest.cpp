// The workbench against real processes: the binary started twice, an
// external program started from the program folder and found by its window,
// the watch timer, command keys sent from another process, a failed start.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "RegisteredWindowFixture.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "testing/EventLoop.h"

using namespace talvor;
using namespace talvor::workbench;
using talvor::test::serveEventsFor;
using talvor::test::serveEventsUntil;
namespace fs = std::filesystem;

namespace {

// Reads the whole file into one string. A file that cannot be opened gives an empty string, so a
// caller searching it simply finds nothing.
std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// This process's children that have ended and were not reaped.
std::vector<int> zombieChildren()
{
    // Scans /proc for processes that are in state Z and whose parent is this test process.
    std::vector<int> zombies;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        // Only the all-digit entries of /proc are processes; names such as self or sys are
        // skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = readAll(e.path().string() + "/stat");
        // The command name in stat sits in parentheses and may itself hold spaces or ')'. The
        // fields after it are therefore read from the last ')'.
        const std::size_t close = stat.rfind(')');
        // A process that ends between the listing and the read leaves no readable stat, and it is
        // skipped.
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        // Right after the name come the state letter and the parent's pid. Both must be read for
        // the entry to count.
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid() &&
            state == 'Z')
            zombies.push_back(std::stoi(name));
    }
    return zombies;
}

// Puts the test peer into the program folder under an external program's name.
void installPeer(const std::string& folder, const std::string& name)
{
    // The copy goes into the program folder, where the wizard looks for statwalk1 and statwalk2.
    const fs::path to = fs::path(folder) / name;
    // overwrite_existing lets a second install under the same name replace the first.
    fs::copy_file(TALVOR_TEST_PEER, to, fs::copy_options::overwrite_existing);
    // owner_all includes the execute bit, so the copy can be started as a program.
    fs::permissions(to, fs::perms::owner_all);
}

// Each test gets a temporary program folder, and the test peer is steered through environment
// variables. TALVOR_PEER_STOPFILE names a file whose appearance tells a running peer to end.
// TALVOR_PEER_LOG names the file the peer writes to. TALVOR_PEER_CAPTION, TALVOR_PEER_TARGET and
// TALVOR_PEER_KEYS are cleared, so that a test only sets the ones it needs.
class ProgramsFixture : public talvor::workbench::test::RegisteredWindowFixture {
protected:
    std::string stopFile, logFile;

    void SetUp() override
    {
        // External programs are looked for in the program folder, so it is set before the mode
        // names and the window are made.
        state.AppPath = dir.path();
        state.InitModeNames();
        stopFile = dir.path() + "/stop";
        logFile = dir.path() + "/peer.log";
        ::setenv("TALVOR_PEER_STOPFILE", stopFile.c_str(), 1);
        ::setenv("TALVOR_PEER_LOG", logFile.c_str(), 1);
        ::unsetenv("TALVOR_PEER_CAPTION");
        ::unsetenv("TALVOR_PEER_TARGET");
        ::unsetenv("TALVOR_PEER_KEYS");
        // The window is opened only after the peer's environment is set, so programs it starts
        // inherit that environment.
        openWindow();
    }
    void TearDown() override
    {
        // The stop file is written before the window closes, so any peer still running ends
        // instead of outliving the test.
        std::ofstream(stopFile) << "stop";
        closeWindow();
        ::unsetenv("TALVOR_PEER_CAPTION");
        ::unsetenv("TALVOR_PEER_TARGET");
        ::unsetenv("TALVOR_PEER_KEYS");
    }
};

}  // namespace

TEST_F(ProgramsFixture, TrainerIsFoundByItsWindowAndWatchedUntilItEnds)
{
    // The peer stands in for the trainer and opens a window with the caption the wizard waits for
    // in HMM Training.
    installPeer(dir.path(), "statwalk1");
    ::setenv("TALVOR_PEER_CAPTION", "Statwalk in mode: HMM Training", 1);
    Wizard& w = window->wizard();
    w.mode = ModeHmmTraining;
    // startProgram writes the found window's handle into the trainerWindow it is given.
    w.startProgram(StatwalkKind::Training, w.trainerWindow, true);

    EXPECT_NE(w.trainerWindow, 0u);
    EXPECT_EQ(w.trainerWindow, platform::findWindowByCaption("Statwalk in mode: HMM Training"));
    // The streamed text is only evaluated when the check fails, that is, when a dialog was shown,
    // so front() has an element.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Talvor Setup");
    // While hidden, the wizard's window still answers under "Talvor Setup", the caption it set.
    EXPECT_EQ(platform::findWindowByCaption("Talvor Setup"), registration->handle());
    EXPECT_TRUE(window->watchTimerActive());
    // Started from the program folder with no arguments.
    EXPECT_NE(readAll(logFile).find("started in " + dir.path() + "\n"), std::string::npos);

    // The wizard comes back at the first tick after the trainer's window has gone.
    serveEventsFor(300);
    EXPECT_FALSE(window->isVisible());
    // The stop file makes the peer close its window and end. The next tick finds no window and
    // shows the wizard.
    std::ofstream(stopFile) << "stop";
    EXPECT_TRUE(serveEventsUntil([&] { return window->isVisible(); }, 6000));
    EXPECT_FALSE(window->watchTimerActive());
    EXPECT_EQ(platform::findWindowByCaption("Statwalk in mode: HMM Training"), 0u);
    // The trainer that ended is reaped at once, not when the next program starts.
    EXPECT_TRUE(serveEventsUntil([] { return zombieChildren().empty(); }, 5000));
}

TEST_F(ProgramsFixture, MissingProgramGivesCannotStart)
{
    // No peer is installed, so statwalk2 is missing from the program folder.
    Wizard& w = window->wizard();
    w.mode = ModeHmmMatching;
    QElapsedTimer t;
    t.start();
    w.startProgram(StatwalkKind::Recognition, w.recogniserWindow, true);
    // A start that fails at once must not sit in the window wait, which lasts 5 seconds in the
    // next test.
    EXPECT_LT(t.elapsed(), 2000);  // nothing waits for a window
    EXPECT_EQ(w.recogniserWindow, 0u);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const std::string& text = dialogs.shown[0].text;
    // The message is the program's full path, CRLF, and then the system's text, whose wording is
    // not fixed.
    const std::string head = "Cannot start " + dir.path() + "/statwalk2\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_GT(text.size(), head.size());  // the system's description of the error
    EXPECT_EQ(dialogs.shown[0].buttons, platform::MessageButtons::Ok);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->watchTimerActive());
    EXPECT_EQ(window->windowTitle(), "Talvor Setup");
}

TEST_F(ProgramsFixture, ProgramThatOpensNoWindowLeavesTheWizardVisible)
{
    // The peer opens a window under another mode's caption, so the wizard's search for HMM
    // Matching finds nothing.
    installPeer(dir.path(), "statwalk2");
    ::setenv("TALVOR_PEER_CAPTION", "Statwalk in mode: Pick & Match (HMM)", 1);  // not the one looked for
    Wizard& w = window->wizard();
    w.mode = ModeHmmMatching;
    w.startProgram(StatwalkKind::Recognition, w.recogniserWindow, true);
    // After the 5-second wait no handle is kept, and the wizard neither hides nor watches.
    EXPECT_EQ(w.recogniserWindow, 0u);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Cannot start " + dir.path() +
                                         "/statwalk2\r\nIts window \"Statwalk in mode: HMM Matching\" did not open "
                                         "within 5 seconds.");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->watchTimerActive());
    // The program that did not open its window was told to end.
    EXPECT_TRUE(serveEventsUntil([] { return platform::findWindowByCaption("Statwalk in mode: Pick & Match (HMM)") == 0; },
                        5000));
}

// Each row starts a peer that sends its keys to the wizard's window, then waits until the state
// the keys lead to is reached.
TEST_F(ProgramsFixture, CommandKeysFromAnotherProcess)
{
    struct Row {
        const char* keys;
        std::function<bool()> reached;  // the state the keys lead to
    };
    // The rows run in order on one window, and each row starts from the state the one before it
    // left.
    Wizard& w = window->wizard();
    w.mode = ModeHmmMatching;
    // The setup mirrors a running external program: the caption saved from before, the wizard's
    // own "Talvor Setup" caption, and the watch timer.
    w.savedCaption = "TALVOR II Setup";
    window->setCaption("Talvor Setup");
    window->startWatchTimer(kWatchIntervalMs);
    const Row rows[] = {
        {"26672,26674", [&] { return !window->isVisible(); }},  // 26672 is no main-window command
        {"26675", [&] { return window->isVisible() && window->windowTitle() == "TALVOR II Setup"; }},
        {"26674", [&] { return !window->isVisible(); }},
        {"26666", [&] { return window->isVisible() && !window->watchTimerActive(); }},
        {"26673", [&] { return ended == 1; }},
    };
    // The rows go hidden, shown with the saved caption, hidden again, shown with the watch
    // stopped, and finally ended.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys);
        // The log is removed so the peer of this row writes it fresh.
        fs::remove(logFile);
        ::setenv("TALVOR_PEER_TARGET", window->caption().c_str(), 1);
        ::setenv("TALVOR_PEER_KEYS", row.keys, 1);
        // The target is read from the window's caption on each row, because the second row changes
        // that caption.
        std::string error;
        auto peer = platform::ChildProcess::start(TALVOR_TEST_PEER, dir.path(), &error);
        ASSERT_TRUE(peer) << error;
        EXPECT_TRUE(serveEventsUntil(row.reached, 5000));
        // Only the row with 26673 may set ended; every earlier row must leave it at 0.
        EXPECT_EQ(ended, std::string(row.keys) == "26673" ? 1 : 0);
        // The peer is ended and awaited. The stop file is then removed, so the next row's peer
        // does not end at once.
        std::ofstream(stopFile) << "stop";
        EXPECT_TRUE(peer->waitForExit(5000));
        fs::remove(stopFile);
    }
}

TEST(TalvorBinary, SecondStartEndsAtOnceAndKey26673EndsTheFirst)
{
    // A program folder needs only DATA/digits for the binary to open its window.
    talvor::test::TempDir folder;
    fs::create_directories(fs::path(folder.path()) / "DATA" / "digits");
    QProcess first;
    first.start(TALVOR_BINARY, {"--program-folder", QString::fromStdString(folder.path())});
    ASSERT_TRUE(first.waitForStarted(5000));
    // The test waits until the first copy's window exists, so that the second start finds it.
    ASSERT_TRUE(serveEventsUntil([] { return platform::findWindowByCaption("TALVOR II Setup") != 0; }, 10000))
        << first.readAllStandardError().toStdString();
    const platform::WindowHandle h = platform::findWindowByCaption("TALVOR II Setup");

    QProcess second;
    second.start(TALVOR_BINARY, {"--program-folder", QString::fromStdString(folder.path())});
    // The second copy must end by itself, with code 0, leaving the first running with the same
    // window.
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // One line naming the running workbench, whose window answered.
    EXPECT_EQ(second.readAllStandardError().toStdString(),
              "talvor: the workbench is already running (window \"TALVOR II Setup\"); it was brought to the front.\n");
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(platform::findWindowByCaption("TALVOR II Setup"), h);

    // Key 26672 is sent as a message to the first copy's window. That copy must still be running
    // half a second later.
    platform::postMessage(h, platform::WM_KEYDOWN, 26672, 0);  // ignored
    EXPECT_FALSE(first.waitForFinished(500));
    // Key 26673 makes the first copy end normally with code 0, and its window goes away.
    platform::postMessage(h, platform::WM_KEYDOWN, 26673, 0);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);  // an orderly end, not an abort
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(platform::findWindowByCaption("TALVOR II Setup"), 0u);

    // With the first gone, the program starts again.
    QProcess third;
    // Once the first copy is gone, a new start opens a window again. It is then ended the same
    // way.
    third.start(TALVOR_BINARY, {"--program-folder", QString::fromStdString(folder.path())});
    ASSERT_TRUE(serveEventsUntil([] { return platform::findWindowByCaption("TALVOR II Setup") != 0; }, 10000));
    platform::postMessage(platform::findWindowByCaption("TALVOR II Setup"), platform::WM_KEYDOWN, 26673, 0);
    EXPECT_TRUE(third.waitForFinished(10000));
}

TEST_F(ProgramsFixture, ASecondStartBringsTheWizardToTheFront)
{
    // The fixture's window is registered under "TALVOR II Setup".
    const platform::WindowHandle h = platform::findWindowByCaption("TALVOR II Setup");
    ASSERT_NE(h, 0u);
    window->showMinimized();
    ASSERT_TRUE(serveEventsUntil([&] { return window->isMinimized(); }, 2000));
    // As the second start asks (the binary's test sends it from another process).
    EXPECT_EQ(platform::sendMessage(h, kBringToFrontMessage, 0, 0, 5000), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());

    // Hidden while an external program runs: it stays hidden, and says so.
    window->hide();
    // While the wizard is hidden for an external program, the request leaves it hidden and returns
    // a line that says why.
    EXPECT_EQ(bringRunningWorkbenchToFront(),
              "talvor: the workbench is already running (window \"TALVOR II Setup\"); it is hidden while an "
              "external HMM program runs and comes back when it ends.");
    EXPECT_FALSE(window->isVisible());
}

TEST(TalvorBinary, MissingProgramFolderIsReported)
{
    QProcess p;
    // A folder that does not exist ends the binary with code 1 and one line on standard error.
    p.start(TALVOR_BINARY, {"--program-folder", "/nonexistent/talvor"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardError().toStdString(),
              "talvor: the program folder /nonexistent/talvor does not exist\n");
}

TEST(TalvorBinary, AProgramFolderNameIsTakenAsItsBytes)
{
    // A folder name that is not valid UTF-8 reaches the program unchanged (it
    // used to be decoded and re-encoded, and then named no folder).
    const std::string missing = "/nonexistent/talvor-\xff\xfe";
    // fork and execv pass the argument bytes as they are, and the pipe catches the child's
    // standard error.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    // In the child, standard error is moved onto the pipe, and both pipe ends are closed before
    // exec.
    if (child == 0) {
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        // argv must end with a null pointer for execv.
        const char* argv[] = {TALVOR_BINARY, "--program-folder", missing.c_str(), nullptr};
        ::execv(TALVOR_BINARY, const_cast<char* const*>(argv));
        ::_exit(127);
    }
    // If execv fails, the child ends with _exit(127), so it runs none of the parent's exit
    // handlers or tests.
    ASSERT_GT(child, 0);
    ::close(out[1]);
    // The parent closes its write end first, so read returns 0 once the child has exited.
    std::string text;
    char buf[512];
    // Reading stops at the end of the stream, or on an error.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    // waitpid reaps the child and gives its status. The exit code must be 1.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(text, "talvor: the program folder " + missing + " does not exist\n");
}

TEST(TalvorBinary, UnusableRuntimeFolderIsReportedNotTakenForASecondStart)
{
    // The lock's folder cannot be made under a file: that is an error, not
    // "another copy runs" (which ends silently with 0).
    talvor::test::TempDir folder;
    // XDG_RUNTIME_DIR is pointed at a regular file, so making the talvor folder under it fails
    // with "Not a directory".
    const std::string notAFolder = folder.path() + "/file";
    std::ofstream(notAFolder) << "x";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(notAFolder));
    p.setProcessEnvironment(env);
    p.start(TALVOR_BINARY, {"--program-folder", QString::fromStdString(folder.path())});
    // The binary must end with code 1 and the system's reason, not with the silent 0 of a second
    // start.
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardError().toStdString(),
              "talvor: Cannot create the folder " + notAFolder + "/talvor: Not a directory\n");
}

TEST(ProgramFolder, OptionThenEnvironmentThenExecutableFolder)
{
    // The order of precedence is the option, then kProgramFolderVariable, then the executable's
    // folder.
    talvor::test::TempDir a, b, c;
    std::string error;
    ::unsetenv(kProgramFolderVariable);
    // With no option and no variable, the executable's folder given as the second argument is
    // used.
    EXPECT_EQ(programFolder({}, c.path(), &error), c.path());
    ::setenv(kProgramFolderVariable, (b.path() + "/").c_str(), 1);
    // The variable's trailing "/" is dropped.
    EXPECT_EQ(programFolder({}, c.path(), &error), b.path());
    EXPECT_EQ(programFolder({"--program-folder", a.path()}, c.path(), &error), a.path());
    // The "=" form of the option is taken too. The "/./" at its end is removed.
    EXPECT_EQ(programFolder({"--program-folder=" + a.path() + "/./"}, c.path(), &error), a.path());
    // The option without a value gives no folder and an error text.
    EXPECT_FALSE(programFolder({"--program-folder"}, c.path(), &error));
    EXPECT_EQ(error, "--program-folder needs a folder");
    ::unsetenv(kProgramFolderVariable);
}
