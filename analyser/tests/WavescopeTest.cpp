// The analyser's control and window over the platform layer: modal and
// hidden shows, remote keys, the real engine library with WAV input, and the
// external recogniser's window protocol against the fake statwalk2.
#include "ProfilerFakes.h"
#include "analyser/Profiler.h"
#include "analyser/UscWavescope.h"
#include "common/DataTree.h"
#include "common/FileNames.h"
#include "common/StatwalkConfig.h"
#include "common/WordSetFile.h"
#include "platform/Audio.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "testing/EventLoop.h"
#include "testing/TempDir.h"
#include "worddata/WordDataStore.h"

#include <QApplication>
#include <QScreen>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace talvor {
namespace {

namespace fs = std::filesystem;
using analyser::Profiler;

// An engine that never hears anything (the window tests need no sound).
class QuietEngine final : public analyser::AnalyserEngine {
public:
    // Counts the calls to TokenProces. HiddenRunTimeModeReturnsAtOnceAndListens expects 1 after a
    // single listening LoadMode, so each start of listening goes through TokenProces exactly once.
    int starts = 0;
    std::int32_t InitSoundCard() override { return 0; }
    // Pre-increments, so the first call returns 1 and the value returned is never zero.
    std::intptr_t TokenProces(std::uint32_t) override { return ++starts; }
    std::int32_t StopTokenProces() override { return 0; }
    // Fills only the four integer outputs with zero and leaves the float and int16 buffers as they
    // are.
    std::int32_t GetTokenParam(float*, std::int32_t* a, std::int32_t* b, std::int16_t*, std::int32_t* c,
                               std::int32_t* d) override
    {
        *a = *b = *c = *d = 0;
        return 1;
    }
    // Accepts any frame count and returns it unchanged.
    std::int32_t ChangeTokenMaxFrames(std::int32_t f) override { return f; }
    std::intptr_t OpenSoundCardOut(const std::int16_t*, std::int32_t) override { return 0; }
    std::int32_t CloseSoundCardOut() override { return 0; }
    std::int32_t CloseSoundCardIn() override { return 0; }
};

// A temporary data tree with the four-word digits vocabulary, its work folder, and two recordings.
// dir is declared before tree so tree is built on a folder that already exists.
struct Folder {
    talvor::test::TempDir dir;
    DataTree tree{dir.path()};
    Folder()
    {
        // Later code names the work folder both as "work1" and as "digits/work1", depending on the
        // mode.
        analyser::test::createDigitsWithWorkFolder(tree, {"zero", "one", "two", "three"});
        // The recordings the browsing modes show.
        tree.ensureStringsFolder("digits");
        // take1 goes in the vocabulary folder and is what modes 0, 1, 5, 6 and 8 load. s1, written
        // next into the strings folder, is what mode 10 loads.
        analyser::test::writeRecording(tree.vocabularyFolder("digits"), "take1", {"zero", "one"});
        analyser::test::writeRecording(tree.stringsFolder("digits"), "s1", {"one two"});
    }
};

// LoadMode in a non-hidden run-time mode blocks in a modal show until a remote exit key closes the
// window. The window is then hidden and kept.
TEST(UscWavescope, LoadModeReturnsOnlyWhenTheWindowIsLeft)
{
    Folder f;
    platform::ScopedScriptedDialogs dialogs;
    // The window is created lazily, so windowCreated() is false until something asks for it.
    UscWavescope w(std::make_unique<QuietEngine>());
    EXPECT_FALSE(w.windowCreated());
    w.SetAppPath(f.dir.path());
    // The first argument is 0 here. HiddenRunTimeModeReturnsAtOnceAndListens passes 2, and there
    // LoadMode returns without showing anything.
    w.SetRunTimeMode(0, "result.txt", "TALVOR recog", 1025, 0, "127.0.0.1", 11111, 0, 0);
    bool shownWhileWaiting = false;
    // A remote exit (key 26672 through the platform) while LoadMode waits.
    QTimer::singleShot(50, [&] {
        // This lambda runs from the timer while LoadMode is still inside its modal wait. So the
        // window must already be visible and flagged modal at this point.
        shownWhileWaiting = w.window()->isVisible() && w.inModalShow();
        const platform::WindowHandle h = platform::findWindowByCaption("Wavescope in mode: Speech Recording");
        EXPECT_NE(h, 0u);
        // The scripted Yes answers the exit confirmation that the posted key raises.
        dialogs.answers = {platform::DialogAnswer::Yes};  // exit (nothing was recorded: nothing to save)
        platform::postMessage(h, platform::WM_KEYDOWN, analyser::KeyExit, 0);
    });
    // This call only returns once the posted exit key has ended the modal show.
    const ControlResult r = w.LoadMode(0, "digits", "take1", "");
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_FALSE(w.window()->isVisible());
    EXPECT_FALSE(w.inModalShow());
    EXPECT_EQ(w.window()->windowTitle().toStdString(), "Wavescope in mode: Speech Recording");
    // Hidden, not destroyed: the state stays for the next LoadMode.
    EXPECT_TRUE(w.windowCreated());
    // The word list keeps the four words of the digits vocabulary after the window is left.
    EXPECT_EQ(w.profiler().wordList.size(), 4u);
}

// In the hidden run-time mode, LoadMode returns at once. It either refuses or starts listening,
// and never shows the window.
TEST(UscWavescope, HiddenRunTimeModeReturnsAtOnceAndListens)
{
    Folder f;
    platform::ScopedScriptedDialogs dialogs;
    auto engine = std::make_unique<QuietEngine>();
    QuietEngine* e = engine.get();
    UscWavescope w(std::move(engine));
    w.SetAppPath(f.dir.path());
    w.SetRunTimeMode(2, "result.txt", "TALVOR recog", 1025, 0, "127.0.0.1", 11111, 1, 0);
    // A non-zero RTcount shows that the second SetRunTimeMode call resets it to 0.
    w.state().runTime.RTcount = 5;
    w.SetRunTimeMode(2, "result.txt", "TALVOR recog", 1025, 0, "127.0.0.1", 11111, 1, 0);
    EXPECT_EQ(w.state().runTime.RTcount, 0);
    // Set beforehand so the test can show that a listening LoadMode clears it.
    w.profiler().miReplayChecked = true;
    const ControlResult r = w.LoadMode(12, "digits", "", "digits/work1");
    // Mode 12 needs the HMM viewer: refused, no window shown.
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(w.window()->isVisible());

    // Mode 7 is accepted without the HMM viewer. It starts listening hidden, and the engine's
    // starts becomes 1.
    const ControlResult r8 = w.LoadMode(7, "digits", "", "work1");
    EXPECT_TRUE(r8.ok) << r8.error;
    EXPECT_FALSE(w.window()->isVisible());
    EXPECT_TRUE(w.profiler().listening());
    EXPECT_EQ(e->starts, 1);
    EXPECT_FALSE(w.profiler().miReplayChecked);
}

TEST(UscWavescope, ShowWavescopeCaptionsAndModalFlag)
{
    Folder f;
    platform::ScopedScriptedDialogs dialogs;
    UscWavescope w(std::make_unique<QuietEngine>());
    w.SetAppPath(f.dir.path());
    // The control reports its own compiled revision constant.
    EXPECT_EQ(w.revision(), UscWavescope::kRevision);
    EXPECT_TRUE(w.ShowWavescope().ok);  // modeless: returns at once
    EXPECT_TRUE(w.window()->isVisible());
    EXPECT_EQ(w.window()->windowTitle().toStdString(), "Wavescope in mode: Speech Recording");
    // An argument of 2 is refused, while the default and 0 are accepted.
    EXPECT_FALSE(w.ShowWavescope(2).ok);
    const std::vector<std::string> words{"a", "b"};
    // The count must equal the number of words given: 3 for two words fails, 2 succeeds.
    EXPECT_FALSE(w.SetNewVoc(words, 3).ok);
    EXPECT_TRUE(w.SetNewVoc(words, 2).ok);
    // Typed keys never reach Form_KeyDown; only platform messages do.
    const platform::WindowHandle h = platform::findWindowByCaption("Wavescope in mode: Speech Recording");
    ASSERT_NE(h, 0u);
    // KeyHide through the platform's message path hides the window. serveEventsUntil pumps events
    // for up to 3000 ms until it is hidden.
    platform::postMessage(h, platform::WM_KEYDOWN, analyser::KeyHide, 0);
    EXPECT_TRUE(talvor::test::serveEventsUntil([&] { return !w.window()->isVisible(); }, 3000));
}

// The close box asks for confirmation. No keeps the window open. Yes hides it but keeps the same
// object, which ShowWavescope shows again.
TEST(ProfilerWindow, TheCloseBoxAsksAndHidesWithoutDestroying)
{
    Folder f;
    platform::ScopedScriptedDialogs dialogs;
    UscWavescope w(std::make_unique<QuietEngine>());
    w.SetAppPath(f.dir.path());
    Profiler& p = w.profiler();
    ASSERT_TRUE(p.SetMode(1, "digits", "take1", "").ok);
    w.ShowWavescope(0);
    QWidget* win = w.window();
    // Clears earlier dialogs so only the exit prompt is counted below.
    dialogs.shown.clear();
    dialogs.answers = {platform::DialogAnswer::No};
    // With No scripted, the close request is refused and the window stays visible.
    win->close();
    EXPECT_TRUE(win->isVisible());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Do you want to exit Wavescope ?");
    dialogs.answers = {platform::DialogAnswer::Yes};
    win->close();
    EXPECT_FALSE(win->isVisible());
    // Closing does not replace the window: window() returns the same pointer.
    EXPECT_EQ(w.window(), win);  // the same window comes back
    EXPECT_TRUE(w.ShowWavescope(0).ok);
    EXPECT_TRUE(win->isVisible());
}

TEST(ProfilerWindow, EachModeShowsItsButtonsAndCaptions)
{
    Folder f;
    platform::ScopedScriptedDialogs dialogs;
    UscWavescope w(std::make_unique<QuietEngine>());
    w.SetAppPath(f.dir.path());
    Profiler& p = w.profiler();
    QWidget* win = w.window();
    // Looks buttons up by object name; a missing name yields nullptr.
    auto button = [&](const char* name) { return win->findChild<QPushButton*>(name); };
    ASSERT_TRUE(p.SetMode(7, "digits", "", "work1").ok);
    w.ShowWavescope(0);
    EXPECT_EQ(win->windowTitle().toStdString(), "Wavescope in mode: Speak & Recognize (HMM)");
    EXPECT_EQ(button("cmdRepeat")->text().toStdString(), "Sp&eak");
    EXPECT_TRUE(button("cmdRepeat")->isEnabled());
    EXPECT_FALSE(button("cmdPlay")->isEnabled());
    EXPECT_FALSE(button("cmdExit")->isVisible());
    // In mode 7, Speak sits to the left of Next.
    EXPECT_LT(button("cmdRepeat")->x(), button("cmdNext")->x());
    // QuietEngine never reports a token, so after the click the profiler stays listening. Stop is
    // shown and Next is hidden.
    button("cmdRepeat")->click();
    EXPECT_TRUE(button("cmdStop")->isVisible());
    EXPECT_FALSE(button("cmdNext")->isVisible());
    EXPECT_EQ(win->findChild<QLabel*>("lblSay")->text().toStdString(), "SAY A WORD ");

    ASSERT_TRUE(p.SetMode(0, "digits", "take1", "").ok);
    EXPECT_EQ(win->windowTitle().toStdString(), "Wavescope in mode: Speech Recording");
    EXPECT_EQ(button("cmdNext")->text().toStdString(), "&Next word");
    EXPECT_FALSE(win->findChild<QComboBox*>("cboWordName")->isVisible());
    // Programmatic selections do not run the list's click handler.
    EXPECT_EQ(p.itemIndex, -1);
}

// A DTW comparer and an HMM viewer that accept everything.
class QuietDtw final : public DtwControl {
public:
    // Every call succeeds with a default ControlResult. GetRecogWord always reports index 0.
    std::string version() const override { return "1.0.0"; }
    void setVersion(const std::string&) override {}
    std::int32_t revision() const override { return 0; }
    void setRevision(std::int32_t) override {}
    ControlResult SetAppPath(const std::string&) override { return {}; }
    ControlResult ShowDTW(std::int32_t) override { return {}; }
    ControlResult LoadDTW() override { return {}; }
    ControlResult LoadMode(std::int32_t, const std::string&, const std::string&, std::int32_t,
                           std::span<const std::int16_t>, const std::vector<std::string>&,
                           const std::string&) override
    {
        return {};
    }
    ControlResult SetPMword(std::int32_t) override { return {}; }
    ControlResult GetRecogWord(std::int32_t& i) override
    {
        i = 0;
        return {};
    }
    ControlResult GetSelectedFeature(std::span<bool>) override { return {}; }
};

// Every call succeeds. PutWordData always names the word "zero" with result 0, and both lookups
// answer -1.
class QuietChainview final : public ChainviewControl {
public:
    std::int32_t revision() const override { return 0; }
    void setRevision(std::int32_t) override {}
    ControlResult SetAppPath(const std::string&) override { return {}; }
    ControlResult ShowChainview(std::int32_t) override { return {}; }
    ControlResult LoadMode(std::int32_t, const std::string&, const std::string&, const std::string&,
                           const std::string&) override
    {
        return {};
    }
    ControlResult PutWordData(std::int32_t, std::span<const float>, std::span<const std::int16_t>, std::int32_t,
                              std::string& name, std::int32_t& result) override
    {
        name = "zero";
        result = 0;
        return {};
    }
    ControlResult SetPruneTreshold(std::int32_t) override { return {}; }
    ControlResult GetResultByOrder(std::int32_t, std::int32_t& r) override
    {
        r = -1;
        return {};
    }
    ControlResult GetModelVocabularyIndex(std::int32_t, std::int32_t& v) override
    {
        v = -1;
        return {};
    }
};

// For every mode, the window's widgets must mirror the Profiler's state, once idle and once
// listening: button captions, enabled and visible flags, slot positions, labels and word list.
TEST(ProfilerWindow, WidgetsFollowTheStateInEveryMode)
{
    Folder f;
    platform::ScopedScriptedDialogs dialogs;
    QuietDtw dtw;
    QuietChainview chainview;
    UscWavescope w(std::make_unique<QuietEngine>());
    w.SetAppPath(f.dir.path());
    // With both controls set, mode 12 is accepted here. Without the HMM viewer, it is refused in
    // HiddenRunTimeModeReturnsAtOnceAndListens.
    w.SetControls(&dtw, &chainview);
    Profiler& p = w.profiler();
    QWidget* win = w.window();
    // The order must match Profiler::buttons, since the same index b reads both arrays.
    const char* names[analyser::kButtonCount] = {"cmdNext", "cmdStop", "cmdRepeat", "cmdPlay", "cmdSave",
                                                 "cmdDtw",  "cmdHmm",  "cmdTalvor", "cmdExit"};
    // Each row is a mode with its vocabulary, recording and work path. Empty strings mark what
    // that mode does not use. Modes 10 and 12 take the work path with the vocabulary prefix.
    const struct {
        int mode;
        const char* v;
        const char* l;
        const char* wp;
    } modes[] = {{0, "digits", "take1", ""}, {1, "digits", "take1", ""}, {2, "", "", ""},
                 {5, "digits", "take1", "work1"}, {6, "digits", "take1", "work1"}, {7, "digits", "", "work1"},
                 {8, "digits", "x", "work1"}, {10, "digits", "s1", "digits/work1"},
                 {12, "digits", "", "digits/work1"}};
    // SCOPED_TRACE tags any failure with the mode, and with the button name below it.
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        ASSERT_TRUE(p.SetMode(m.mode, m.v, m.l, m.wp).ok);
        w.ShowWavescope(0);
        for (int listening = 0; listening < 2; ++listening) {
            // The second pass clicks Repeat so the same checks run while listening.
            if (listening)
                p.cmdRepeat_Click();
            EXPECT_EQ(win->windowTitle().toStdString(), "Wavescope in mode: " + modeNameTable(m.mode));
            // The platform layer must find the window by the caption it shows.
            EXPECT_EQ(platform::findWindowByCaption(win->windowTitle().toStdString()) != 0, true);
            for (int b = 0; b < analyser::kButtonCount; ++b) {
                SCOPED_TRACE(names[b]);
                const QPushButton* button = win->findChild<QPushButton*>(names[b]);
                const analyser::ButtonState& s = p.buttons[std::size_t(b)];
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text().toStdString(), s.caption);
                EXPECT_EQ(button->isEnabled(), s.enabled);
                EXPECT_EQ(button->isVisible(), s.visible);
                // Buttons sit in equal-width slots from the left edge, so slot 2 starts at 2 ×
                // width. The next check requires the slot to end inside paneArea.
                EXPECT_EQ(button->x(), s.slot * button->width());
                EXPECT_LE(button->x() + button->width(), win->findChild<QWidget*>("paneArea")->width());
            }
            EXPECT_EQ(win->findChild<QLabel*>("lblSay")->text().toStdString(), p.lblSay.text);
            EXPECT_EQ(win->findChild<QLabel*>("lblWord")->text().toStdString(), p.lblWord.text);
            EXPECT_EQ(win->findChild<QLabel*>("lblWord")->isVisible(), p.lblWord.visible);
            EXPECT_EQ(win->findChild<QComboBox*>("cboWordName")->isVisible(), p.wordListVisible);
            EXPECT_EQ(win->findChild<QComboBox*>("cboWordName")->count(), int(p.wordList.size()));
        }
        // Stops listening so the next mode's SetMode starts from idle.
        p.StopListening();
    }
}

// ---------------------------------------------------------------------------
// With the engine library

std::string fixture(const char* name)
{
    // Builds the path of a WAV fixture under the source tree named by TALVOR_SOURCE_DIR.
    return std::string(std::getenv("TALVOR_SOURCE_DIR")) + "/engine/tests/fixtures/" + name;
}

// Points the platform audio at a WAV file for input, discards output and runs at fast pace for as
// long as the object lives. It must outlive the wait for listening to end, hence the inner scopes
// below.
struct AudioFromFile {
    explicit AudioFromFile(const std::string& wav)
    {
        ::setenv("TALVOR_AUDIO_IN", wav.c_str(), 1);
        ::setenv("TALVOR_AUDIO_OUT", "null", 1);
        ::setenv("TALVOR_AUDIO_PACE", "fast", 1);
    }
    // Only the input is set back to "null". Output and pace keep the values set above.
    ~AudioFromFile() { ::setenv("TALVOR_AUDIO_IN", "null", 1); }
};

// Two spoken words recorded in mode 0 are saved. Each stored word's features must line up with the
// token's start frame found by the engine.
TEST(WithTheEngine, SpeechRecordingStoresTwoWordsFromTheirStartFrame)
{
    Folder f;
    platform::ScopedScriptedDialogs dialogs;
    // Replaces the digits vocabulary with two words, three and seven, in the order of the two
    // fixture recordings used below.
    writeFileWhole(f.tree.vocabularyFile("digits"), " 2 \r\n0  three\r\n1  seven\r\n");
    // The default constructor uses the engine library rather than a test engine.
    UscWavescope w;  // the engine library
    w.SetAppPath(f.dir.path());
    Profiler& p = w.profiler();
    ASSERT_TRUE(p.SetMode(0, "digits", "take1", "").ok);
    w.ShowWavescope(0);
    std::vector<std::vector<float>> tokenFrames;
    for (const char* wav : {"three_en-gb-f3.wav", "seven_en-us.wav"}) {
        SCOPED_TRACE(wav);
        AudioFromFile audio(fixture(wav));
        // Next starts listening for the next word. The loop waits for the engine to finish the
        // token before the following WAV is set.
        p.cmdNext_Click();
        ASSERT_TRUE(p.listening());
        ASSERT_TRUE(talvor::test::serveEventsUntil([&] { return !p.listening(); }, 15000, 5));
        ASSERT_EQ(p.status, 0);
        // The start frame must be at least 10, because the stored word is checked from offset 200
        // = 10 frames × 20 features.
        EXPECT_GE(p.wStart, 10);
        // Each frame holds 20 features, so frame wStart is elements wStart*20 to wStart*20+19.
        // With wStart = 14, that is 280 to 299.
        tokenFrames.emplace_back(p.featureBuf.begin() + p.wStart * 20, p.featureBuf.begin() + p.wStart * 20 + 20);
    }
    p.cmdSave_Click();
    ASSERT_TRUE(p.isSavedData);

    worddata::WordDataStore fresh;
    ASSERT_EQ(fresh.Open_Data(joinPath(f.tree.vocabularyFolder("digits"), "take1.lab"), "take1.lab"), 0);
    // After saving two words the file holds three rows. The loop below reads rows 1 and 2.
    ASSERT_EQ(fresh.Rows(), 3);
    for (int k = 0; k < 2; ++k) {
        worddata::WordData word;
        word.i = k + 1;
        // Seeded with -9 so a call that never writes the status fails the check.
        std::int32_t st = -9;
        fresh.GetWordData(word, st);
        ASSERT_EQ(st, 0);
        EXPECT_EQ(word.name, k == 0 ? "three" : "seven");
        // Elements 200 to 219 are the stored word's frame 10. They must equal the token's start
        // frame, so each word is stored beginning 10 frames before wStart.
        EXPECT_EQ(std::vector<float>(word.v.begin() + 200, word.v.begin() + 220), tokenFrames[std::size_t(k)]);
    }
}

TEST(WithTheEngine, SpeakAndRecogniseWithTheFakeRecogniser)
{
    Folder f;
    platform::ScopedScriptedDialogs dialogs;
    // Copies the recogniser program to the place the data tree names for it. Its settings come
    // from the statwalk config written next and from fakestatwalk.cfg.
    const std::string program = f.tree.externalProgram(StatwalkKind::Recognition);
    fs::copy_file(FAKE_STATWALK2, program, fs::copy_options::overwrite_existing);
    StatwalkConfig c;
    c.kind = StatwalkKind::Recognition;
    c.mode = 7;
    c.vocabulary = "digits";
    c.workDirectory = "work1";
    // Only features 0 and 19 are selected, so x.pr holds two floats per frame.
    c.features[0] = c.features[19] = true;
    c.featureCount = 2;
    // The single file name "x" is why the work folder gets x.pr.
    c.files = {"x"};
    ASSERT_TRUE(writeStatwalkConfig(f.tree.statwalkConfigFile(StatwalkKind::Recognition), c));
    const std::string caption = "Statwalk in mode: Speak & Recognize (HMM)";
    const std::string logPath = joinPath(f.dir.path(), "statwalk2.log");

    UscWavescope w;  // the engine library
    w.SetAppPath(f.dir.path());
    Profiler& p = w.profiler();
    // The answer comes back as a posted key after the command, or as a key
    // sent while the recognise command is still being handled.
    const struct {
        const char* delivery;
        int answer;
        const char* word;
    } runs[] = {{"post", 2, "two"}, {"send", 3, "three"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.delivery);
        // The program reads its answer and delivery mode from this file at start.
        ASSERT_TRUE(writeFileWhole(joinPath(f.dir.path(), "fakestatwalk.cfg"),
                                   "answer " + std::to_string(run.answer) + "\nanswer_by " + run.delivery + "\n"));
        // Removes the previous run's log so the checks below see only this run's messages.
        fs::remove(logPath);
        std::string err;
        auto child = platform::ChildProcess::start(program, f.dir.path(), &err);
        ASSERT_TRUE(child) << err;
        // Waits up to 10 s for the recogniser's window caption before SetMode, so the analyser can
        // find that window.
        ASSERT_NE(platform::waitForNewWindow(caption, 0, 10000), 0u);

        ASSERT_TRUE(p.SetMode(7, "digits", "", "work1").ok);
        w.ShowWavescope(0);
        {
            AudioFromFile audio(fixture("three_en-gb-f3.wav"));
            p.cmdRepeat_Click();
            ASSERT_TRUE(talvor::test::serveEventsUntil([&] { return !p.listening(); }, 15000, 5));
        }
        ASSERT_EQ(p.status, 0);
        // waitingResult clears only once the recogniser's answer has arrived, whether posted or
        // sent.
        ASSERT_TRUE(talvor::test::serveEventsUntil([&] { return !p.waitingResult; }, 10000, 5));
        EXPECT_EQ(p.lblWord.text, run.word);
        EXPECT_EQ(p.lblSay.text, "Recognized: ");
        // x.pr holds the token's frames in the models' layout: features 0 and 19.
        std::string pr;
        ASSERT_TRUE(readFileWhole(joinPath(f.tree.workFolder("digits", "work1"), "x.pr"), &pr));
        // The size is frames × 2 features × 4 bytes, plus a 17-byte trailer. For example, 50
        // frames give 400 + 17 = 417 bytes.
        EXPECT_EQ(pr.size(), std::size_t(p.wStop - p.wStart) * 2 * 4 + 17);  // and the stamp's trailer
        const std::vector<float> values = parseFeatureFile(pr);
        ASSERT_GE(values.size(), 2u);
        // The first two values are features 0 and 19 of the token's first frame.
        EXPECT_EQ(values[0], p.featureBuf[std::size_t(p.wStart) * 20]);
        EXPECT_EQ(values[1], p.featureBuf[std::size_t(p.wStart) * 20 + 19]);

        dialogs.answers = {platform::DialogAnswer::Yes};
        // Exitus, with Yes scripted, ends the session, and the recogniser must then exit within 10
        // s.
        EXPECT_TRUE(p.Exitus());
        EXPECT_TRUE(child->waitForExit(10000));
        std::string log;
        readFileWhole(logPath, &log);
        // The log must record both messages the program received during the run.
        EXPECT_NE(log.find("received 26666 26687"), std::string::npos) << log;
        EXPECT_NE(log.find("received 26666 26672"), std::string::npos) << log;
    }

    // No recogniser: its message, and nothing waits.
    dialogs.shown.clear();
    {
        // The last run's recogniser has exited, so no window carries its caption.
        AudioFromFile audio(fixture("three_en-gb-f3.wav"));
        p.cmdRepeat_Click();
        ASSERT_TRUE(talvor::test::serveEventsUntil([&] { return !p.listening(); }, 15000, 5));
    }
    EXPECT_FALSE(p.waitingResult);
    ASSERT_FALSE(dialogs.shown.empty());
    // The expected text has two spaces after "window", exactly as the analyser builds it.
    EXPECT_EQ(dialogs.shown.back().text, "Cannot find window  Statwalk in mode: Speak & Recognize (HMM)");
}

// A recording of `quietMs` of a quiet room, a 500 Hz tone of `toneMs`, then
// the quiet room again (never 11 zero samples in a row, which the detector
// would take for samples not yet delivered).
std::string toneWav(const std::string& folder, const char* name, int quietMs, int toneMs)
{
    // 8 samples per millisecond, so 8000 samples per second: 800 ms of quiet is 6400 samples.
    std::vector<std::int16_t> s;
    auto quiet = [&](int ms) {
        // Alternates between 3 and -3 so the quiet part never has a zero sample.
        for (int n = 0; n < ms * 8; ++n)
            s.push_back(std::int16_t(n % 2 ? 3 : -3));
    };
    quiet(quietMs);
    for (int n = 0; n < toneMs * 8; ++n)
        s.push_back(std::int16_t(std::lround(8000.0 * std::sin(2 * 3.14159265358979 * 500.0 * n / 8000.0))));
    // Every recording ends with 1.5 s of quiet, whatever toneMs is.
    quiet(1500);
    const std::string path = joinPath(folder, name);
    std::string error;
    // writeWav reports failure through its return and error text, which EXPECT_TRUE shows.
    EXPECT_TRUE(platform::writeWav(path, s.data(), s.size(), &error)) << error;
    return path;
}

// For each sound and each listening mode (0, 7, 12), a failed token must leave a non-zero status
// and say why, in the labels mode 12 or the other modes use.
TEST(WithTheEngine, AFailedTokenSaysWhyInEveryListeningMode)
{
    Folder f;
    platform::ScopedScriptedDialogs dialogs;
    analyser::test::FakeChainview chainview;
    UscWavescope w;  // the engine library
    w.SetAppPath(f.dir.path());
    // Only the HMM viewer is given, which mode 12 needs. No DTW control is set.
    w.SetControls(nullptr, &chainview);
    Profiler& p = w.profiler();
    const struct {
        const char* what;
        int quietMs, toneMs;
        const char* reason;
        // nullptr means a word is expected. The 1.6 s sound fails only in mode 0, where the limit
        // is 1.3 s rather than 2 s.
        const char* reasonInSpeechRecording;  // its words may be 1.3 s long
    } cases[] = {
        {"a quiet room", 0, 0, "no speech found", "no speech found"},
        {"a click of 0.1 s", 800, 100, "too short", "too short"},
        {"a sound of 2.5 s", 800, 2500, "too long (over 2 s)", "too long (over 1.3 s)"},
        {"a sound of 1.6 s", 800, 1600, nullptr, "too long (over 1.3 s)"},
        {"a sound right after the start", 40, 600, "started too soon after Speak", "started too soon after Speak"},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same tone.wav, before the three modes use it.
        const std::string wav = toneWav(f.dir.path(), "tone.wav", c.quietMs, c.toneMs);
        for (int mode : {0, 7, 12}) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
            // Mode 0 has its own, shorter length limit, so it takes the second reason.
            const char* reason = mode == 0 ? c.reasonInSpeechRecording : c.reason;
            switch (mode) {
            case 0: ASSERT_TRUE(p.SetMode(0, "digits", "take1", "").ok); break;
            case 7: ASSERT_TRUE(p.SetMode(7, "digits", "", "work1").ok); break;
            default: ASSERT_TRUE(p.SetMode(12, "digits", "", "digits/work1").ok); break;
            }
            w.ShowWavescope(0);
            AudioFromFile audio(wav);
            if (mode == 0)
                p.cmdNext_Click();
            else
                p.cmdRepeat_Click();
            ASSERT_TRUE(p.listening());
            ASSERT_TRUE(talvor::test::serveEventsUntil([&] { return !p.listening(); }, 15000, 5));
            // Only the 1.6 s sound reaches this branch, in modes 7 and 12.
            if (!reason) {  // a word for modes 7 and 12
                EXPECT_EQ(p.status, 0);
                continue;
            }
            EXPECT_NE(p.status, 0);
            // Mode 12 puts the whole message in lblWord. Modes 0 and 7 put "No word: " in lblSay
            // and the reason alone in lblWord.
            if (mode == 12) {
                EXPECT_EQ(p.lblWord.text, std::string("No word: ") + reason + ".  Press 'SPEAK' button");
                EXPECT_EQ(w.window()->findChild<QLabel*>("lblWord")->text().toStdString(), p.lblWord.text);
            } else {
                EXPECT_EQ(p.lblSay.text, "No word: ");
                EXPECT_EQ(p.lblWord.text, reason);
                EXPECT_EQ(w.window()->findChild<QLabel*>("lblSay")->text().toStdString(), "No word: ");
            }
        }
    }
}

// Opens the vocabulary editor from the analyser's menu. An insertion there must change the
// analyser's own word list and word data.
TEST(ProfilerWindow, VocabularyOperationsEditsTheAnalysersOwnStore)
{
    Folder f;
    platform::ScopedScriptedDialogs dialogs;
    UscWavescope w(std::make_unique<QuietEngine>());
    w.SetAppPath(f.dir.path());
    Profiler& p = w.profiler();
    ASSERT_TRUE(p.SetMode(0, "digits", "take1", "").ok);
    w.ShowWavescope(0);
    ASSERT_EQ(p.wordList, (std::vector<std::string>{"zero", "one", "two", "three"}));

    QAction* entry = w.window()->findChild<QAction*>("miVocabulary");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text().toStdString(), "Vocabulary operations");
    entry->trigger();
    QWidget* editor = nullptr;
    // The editor is a separate top-level window, found by its title among the visible ones.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowTitle() == "Vocabulary operations" && top->isVisible())
            editor = top;
    ASSERT_NE(editor, nullptr);
    auto* grid = editor->findChild<QTableWidget*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 4);
    // Column 4 holds the word name: row 2 is "two".
    EXPECT_EQ(grid->item(2, 4)->text().toStdString(), "two");

    // Insert before "two": the analyser's list follows, the new row selected.
    grid->setCurrentCell(2, 0);
    // The row made current just before makes the insertion go at index 2.
    for (QAction* a : editor->findChildren<QAction*>())
        if (a->text() == "&Insert new word")
            a->trigger();
    // An empty name is inserted at index 2, and the analyser's listIndex moves to it. The word
    // data then has six rows for five words.
    EXPECT_EQ(p.wordList, (std::vector<std::string>{"zero", "one", "", "two", "three"}));
    EXPECT_EQ(p.listIndex, 2);
    EXPECT_EQ(p.wordData().Rows(), 6);
}

TEST(ProfilerWindow, VocabularyOperationsIsCentredAndKeepsInStepWithTheWordList)
{
    Folder f;
    platform::ScopedScriptedDialogs dialogs;
    // A stored recording, browsed in Signal Exploring.
    {
        // Writes a four-word take1.lab with data, so mode 1 has stored words to browse.
        worddata::WordDataStore store;
        store.SetNewVoc({"zero", "one", "two", "three"}, 4);
        const std::vector<std::string> names{"zero", "one", "two", "three"};
        for (int k = 0; k < 4; ++k) {
            // Frames 30 to 33, one length per word. Each frame has 20 features and 80 samples.
            const int frames = 30 + k;
            std::vector<float> v(std::size_t(frames) * 20, 0.5f);
            std::vector<std::int16_t> s(std::size_t(frames) * 80);
            for (std::size_t n = 0; n < s.size(); ++n)
                s[n] = std::int16_t((n * 37) % 2000 - 1000);
            ASSERT_EQ(store.PutWordData(k + 1, v, s, frames, names[std::size_t(k)]), 0);
        }
        ASSERT_EQ(store.SaveFiles(joinPath(f.tree.vocabularyFolder("digits"), "take1.lab"), "take1.lab"), 0);
    }
    UscWavescope w(std::make_unique<QuietEngine>());
    w.SetAppPath(f.dir.path());
    Profiler& p = w.profiler();
    ASSERT_TRUE(p.SetMode(1, "digits", "take1", "").ok);
    w.ShowWavescope(0);
    // Away from the screen's middle, with room for the editor round it.
    const QRect area = w.window()->screen()->availableGeometry();
    // Moves the analyser off-centre so that centring on it can be told apart from centring on the
    // screen.
    w.window()->move(area.topLeft() + QPoint(20, 10));
    w.window()->findChild<QAction*>("miVocabulary")->trigger();
    QWidget* editor = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowTitle() == "Vocabulary operations" && top->isVisible())
            editor = top;
    ASSERT_NE(editor, nullptr);
    // The editor's centre must lie within 2 pixels (Manhattan distance) of the analyser's centre.
    EXPECT_LE((editor->frameGeometry().center() - w.window()->frameGeometry().center()).manhattanLength(), 2);
    // Opened over an analyser partly off the screen, it is moved onto it.
    editor->hide();
    // Near the bottom-right corner the analyser is partly off-screen. The editor opened over it
    // must still fit inside the available area.
    w.window()->move(area.bottomRight() - QPoint(200, 150));
    w.window()->findChild<QAction*>("miVocabulary")->trigger();
    // Lets the move and show events settle before the geometry is read.
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(editor->frameGeometry()));
    // No bare "Label1": the word data file it shows.
    QStringList texts;
    // The editor's labels must show the word data file's full path rather than a bare "Label1".
    for (QLabel* l : editor->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_FALSE(texts.contains("Label1"));
    EXPECT_TRUE(texts.contains(QString::fromStdString(joinPath(f.tree.vocabularyFolder("digits"), "take1.lab"))))
        << texts.join('|').toStdString();

    auto* grid = editor->findChild<QTableWidget*>();
    auto* currentWord = editor->findChild<QLineEdit*>();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(currentWord, nullptr);
    // The analyser's Next moves the editor's current word ...
    ASSERT_EQ(p.listIndex, 0);
    // Two Next clicks move listIndex from 0 to 2. The editor's current row and current word
    // follow.
    p.cmdNext_Click();
    p.cmdNext_Click();
    ASSERT_EQ(p.listIndex, 2);
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(currentWord->text().toStdString(), "two");
    // ... and a row picked in the editor moves the analyser, which shows it.
    grid->setCurrentCell(1, 0);
    // Picking row 1 in the editor moves the analyser's listIndex and its word combo box to 1.
    EXPECT_EQ(p.listIndex, 1);
    EXPECT_EQ(w.window()->findChild<QComboBox*>("cboWordName")->currentIndex(), 1);
    EXPECT_EQ(currentWord->text().toStdString(), "one");
}

}  // namespace
}  // namespace talvor
