// Renders the analyser window in each mode, and while listening, into PNGs:
//     QT_QPA_PLATFORM=offscreen build/analyser/analyser_render OUTDIR
// with a scripted engine, so no sound device is needed.
#include "ProfilerFakes.h"
#include "analyser/Profiler.h"
#include "analyser/UscWavescope.h"
#include "common/DataTree.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <filesystem>

namespace {

using namespace talvor;

// Scripted engine: it opens no device, GetTokenParam always writes the same four values and
// returns status, and GetTokenDiscard returns discard, so each render sees the same token.
class SilentEngine final : public analyser::AnalyserEngine {
public:
    // Zero by default; the failed-token shots set it to -1 so the token read back reports failure.
    std::int32_t status = 0;   // of the next token
    std::int32_t discard = 0;  // GetTokenDiscard
    std::int32_t InitSoundCard() override { return 0; }
    std::intptr_t TokenProces(std::uint32_t) override { return 1; }
    std::int32_t StopTokenProces() override { return 0; }
    std::int32_t GetTokenParam(float*, std::int32_t* a, std::int32_t* b, std::int16_t*, std::int32_t* c,
                               std::int32_t* d) override
    {
        *a = 10;
        *b = 60;
        *c = 1600;
        *d = 5680;
        return status;
    }
    std::int32_t GetTokenDiscard() override { return discard; }
    std::int32_t ChangeTokenMaxFrames(std::int32_t f) override { return f; }
    std::intptr_t OpenSoundCardOut(const std::int16_t*, std::int32_t) override { return 0; }
    std::int32_t CloseSoundCardOut() override { return 0; }
    std::int32_t CloseSoundCardIn() override { return 0; }
};

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks the platform plugin when QApplication is built, so the offscreen default must be
    // set before that, and only if the caller has not chosen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Without an output folder nothing can be written; exit code 2 marks a usage error, apart from
    // the 1 for no images.
    if (argc < 2) {
        std::fprintf(stderr, "usage: analyser_render OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    std::filesystem::create_directories(out);
    platform::ScopedScriptedDialogs dialogs;  // every box answered at once

    // The program tree goes under OUTDIR/program, with its DATA folder made before DataTree opens
    // the root.
    const std::string root = (std::filesystem::path(out) / "program").string();
    std::filesystem::create_directories(std::filesystem::path(root) / "DATA");
    DataTree tree(root);
    // The "digits" vocabulary with five words and a work folder, plus recording "take1" of "zero"
    // and "one", gives the mode 0 and 1 shots something to load.
    analyser::test::createDigitsWithWorkFolder(tree, {"zero", "one", "two", "three", "four"});
    analyser::test::writeRecording(tree.vocabularyFolder("digits"), "take1", {"zero", "one"});

    int written = 0;
    // Shows the window and runs pending events so it is laid out and painted before grab; only a
    // successful save counts, and hiding it keeps the next shot's window alone on screen.
    auto shoot = [&](UscWavescope& w, const std::string& name) {
        QWidget* win = w.window();
        win->show();
        QApplication::processEvents();
        const std::string path = out + "/" + name + ".png";
        if (win->grab().save(QString::fromStdString(path)))
            ++written;
        win->hide();
    };
    // The three strings go to SetMode as its second to fourth arguments, in this order.
    struct Shot {
        int mode;
        const char* v;
        const char* l;
        const char* w;
    };
    // Six modes are tried; shots 0, 3 and 4 (modes 0, 8 and 12) are reused below for the
    // failed-token cases.
    const Shot shots[] = {{0, "digits", "take1", ""}, {1, "digits", "take1", ""}, {7, "digits", "", "work1"},
                          {8, "digits", "", "work1"}, {12, "digits", "", "digits/work1"}, {3, "", "", ""}};
    for (const Shot& s : shots) {
        // A new window and new fakes for each shot keep one mode's state out of the next.
        UscWavescope w(std::make_unique<SilentEngine>());
        analyser::test::FakeDtw dtw;
        analyser::test::FakeChainview chainview;
        w.SetAppPath(root);
        w.SetControls(&dtw, &chainview);
        analyser::Profiler& p = w.profiler();
        // Set up without the modal show.
        if (!p.SetMode(s.mode, s.v, s.l, s.w)) {
            // A refused mode prints the last dialog text, if any, and is skipped with no image, so
            // written only counts saved shots.
            std::fprintf(stderr, "mode %d refused: %s\n", s.mode, dialogs.shown.empty() ? "" : dialogs.shown.back().text.c_str());
            continue;
        }
        p.caption = std::string(kCaptionWavescope) + w.state().ModeNames(s.mode);
        shoot(w, "mode" + std::to_string(s.mode));
        // Modes 0 and 8 add two more images, e.g. "mode0-listening" after Next and
        // "mode0-recorded" after the done key; mode 8 starts with Repeat instead.
        if (s.mode == 0 || s.mode == 8) {
            if (s.mode == 0)
                p.cmdNext_Click();
            else
                p.cmdRepeat_Click();
            shoot(w, "mode" + std::to_string(s.mode) + "-listening");
            p.Form_KeyDown(analyser::TokenKeyDone);
            shoot(w, "mode" + std::to_string(s.mode) + "-recorded");
        }
    }
    // A token the detector gave up (too long: a string of 2.3 s, say), and
    // the same in run-time listening, which goes on: the prompt and Stop.
    struct FailedShot {
        Shot shot;
        std::int32_t rtMode;
        const char* suffix;
    };
    // Each entry pairs a mode with a run-time setting: 0 for plain listening, RTTextFile for
    // run-time listening.
    const FailedShot failed[] = {{shots[0], 0, "-no-word"},
                                 {shots[3], 0, "-no-word"},
                                 {shots[4], 0, "-no-word"},
                                 {shots[3], RTTextFile, "-run-time-no-word"},
                                 {shots[4], RTTextFile, "-run-time-no-word"}};
    for (const FailedShot& f : failed) {
        const Shot& s = f.shot;
        auto engine = std::make_unique<SilentEngine>();
        // Set before the engine is moved into the window, since the unique_ptr is empty after the
        // move.
        engine->status = -1;
        engine->discard = 2;
        UscWavescope w(std::move(engine));
        analyser::test::FakeDtw dtw;
        analyser::test::FakeChainview chainview;
        w.SetAppPath(root);
        w.SetControls(&dtw, &chainview);
        analyser::Profiler& p = w.profiler();
        if (!p.SetMode(s.mode, s.v, s.l, s.w))
            continue;
        // Written straight into the state after SetMode, so the chosen run-time mode applies to
        // this token.
        w.state().runTime.RTmode = f.rtMode;
        p.caption = std::string(kCaptionWavescope) + w.state().ModeNames(s.mode);
        // Mode 0 starts with Next; modes 8 and 12 start with Repeat.
        if (s.mode == 0)
            p.cmdNext_Click();
        else
            p.cmdRepeat_Click();
        p.Form_KeyDown(analyser::TokenKeyDone);
        shoot(w, "mode" + std::to_string(s.mode) + f.suffix);
    }
    // Run-time listening whose words no window takes: the status line says so.
    {
        UscWavescope w(std::make_unique<SilentEngine>());
        analyser::test::FakeDtw dtw;
        analyser::test::FakeChainview chainview;
        w.SetAppPath(root);
        w.SetControls(&dtw, &chainview);
        // Window-message delivery to a receiver name no window has, so the recognised word goes
        // undelivered.
        w.SetRunTimeMode(RTWindowMessage, kDefaultRTfile, "No receiver of the render tool", kDefaultRTmsg, 0,
                         kDefaultRTip, kDefaultRTport, 0, 0);
        analyser::Profiler& p = w.profiler();
        if (p.SetMode(8, "digits", "", "work1")) {
            p.caption = std::string(kCaptionWavescope) + w.state().ModeNames(8);
            // With no modal show, the shown flag and the start of run-time listening are set by
            // hand.
            p.setShown(true);
            p.runTimeListeningStarts();
            p.cmdRepeat_Click();
            p.Form_KeyDown(analyser::TokenKeyDone);
            shoot(w, "mode8-runtime-undelivered");
        }
    }
    std::printf("%d PNGs in %s\n", written, out.c_str());
    // Exits 1 only when no image was saved, so some refused modes still give 0.
    return written > 0 ? 0 : 1;
}
