// Renders the analyser window with its word displays into PNGs:
//     QT_QPA_PLATFORM=offscreen build/analyser/analyser_window_render OUTDIR [WAV]
// window-token.png: Speech Recording, after a token that the word detector cut
// out of WAV (by default a spoken "seven" of the engine's fixtures);
// window-stored.png: Signal Exploring, the same word stored and shown from the
// word list; window-3d.png: the stored word with the 3-D spectrum view.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "TokenEngine.h"
#include "TokenFixture.h"
#include "analyser/Profiler.h"
#include "analyser/UscWavescope.h"
#include "analyser/WordDisplays.h"
#include "common/DataTree.h"
#include "platform/Dialogs.h"
#include "../../src/ProfilerWindow.h"

namespace {

using namespace talvor;

using analyser::testing::TokenEngine;

}  // namespace

// Builds two separate windows in turn and grabs three pictures from them. It returns 2 when OUTDIR
// is missing, 1 when no word is detected or any picture fails to save, and 0 only when all three
// PNGs were written.
int main(int argc, char** argv)
{
    // The platform plugin is chosen when QApplication is constructed, so this has to come first. A
    // platform already set in the environment is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: analyser_window_render OUTDIR [WAV]\n");
        return 2;
    }
    const std::string out = argv[1];
    std::filesystem::create_directories(out);
    const char* source = std::getenv("TALVOR_SOURCE_DIR");
    // Without a WAV argument, the fixture is looked up under TALVOR_SOURCE_DIR, or under the
    // current directory when that is unset.
    const std::string wav =
        argc > 2 ? argv[2] : std::string(source ? source : ".") + "/engine/tests/fixtures/seven_en-us.wav";
    const analyser::testing::RecordedToken token = analyser::testing::recordToken(wav);
    // The store below copies samples from 800 before startSample (ten frames of 80 samples), so a
    // failing status or a word that starts before frame 10 ends the run.
    if (token.status != 0 || token.wStart < 10) {
        std::fprintf(stderr, "no word in %s (status %d) %s\n", wav.c_str(), token.status, token.error.c_str());
        return 1;
    }
    platform::ScopedScriptedDialogs dialogs;  // every box answered at once

    // A program folder with the vocabulary "digits" and the word stored as "seven.lab".
    const std::string root = (std::filesystem::path(out) / "program").string();
    // Removing the folder first means a rerun starts from an empty program folder and no older
    // word data is picked up.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(std::filesystem::path(root) / "DATA");
    DataTree tree(root);
    tree.createVocabulary("digits", {"seven"});
    worddata::WordDataStore store;
    store.SetNewVoc({"seven"}, 1);
    // The stored word keeps ten frames after wStop. For example, wStop 50 gives 60 frames: 1200
    // features at 20 per frame and 4800 samples at 80 per frame.
    const std::size_t frames = std::size_t(token.wStop + 10);
    store.PutWordData(1, std::span<const float>(token.featureBuf).first(frames * 20),
                      std::span<const std::int16_t>(token.sampleBuf).subspan(std::size_t(token.startSample - 800),
                                                                             frames * 80),
                      std::int32_t(frames), "seven");
    store.Save_Data((std::filesystem::path(root) / "DATA" / "digits" / "seven.lab").string());

    int written = 0;
    // The window is shown and events are processed so layout and painting happen before the grab.
    // Only pictures that save are counted and printed, and the window is hidden again for the next
    // scene.
    auto shoot = [&](UscWavescope& w, const std::string& name) {
        QWidget* win = w.window();
        win->show();
        QApplication::processEvents();
        const std::string path = out + "/" + name + ".png";
        if (win->grab().save(QString::fromStdString(path))) {
            std::printf("%s\n", path.c_str());
            ++written;
        }
        win->hide();
    };

    {
        // Each scene has its own scope, so every window and engine is destroyed before the next
        // one is built and no mode state carries over.
        UscWavescope w(std::make_unique<TokenEngine>(token));
        w.SetAppPath(root);
        analyser::Profiler& p = w.profiler();
        if (p.SetMode(0, "digits", "take1", "")) {
            p.caption = std::string(kCaptionWavescope) + w.state().ModeNames(0);
            p.cmdNext_Click();
            p.Form_KeyDown(analyser::TokenKeyDone);
            shoot(w, "window-token");
        } else {
            std::fprintf(stderr, "Speech Recording refused\n");
        }
    }
    {
        UscWavescope w(std::make_unique<TokenEngine>(token));
        w.SetAppPath(root);
        analyser::Profiler& p = w.profiler();
        // Mode 1 with lab "seven" opens the word file saved above and shows its word.
        if (p.SetMode(1, "digits", "seven", "")) {
            p.caption = std::string(kCaptionWavescope) + w.state().ModeNames(1);
            shoot(w, "window-stored");
            auto* window = dynamic_cast<analyser::ProfilerWindow*>(w.window());
            if (window) {
                // Choosing entry 3 of the spectrum chooser selects the 3-D view, and Display()
                // redraws before the next grab.
                window->displays().spectrumChooser().setSelected(3);
                window->Display();
                shoot(w, "window-3d");
            }
        } else {
            // The last scripted dialog's text says why the mode was refused. An empty string is
            // printed when no dialog was shown.
            std::fprintf(stderr, "Signal Exploring refused: %s\n",
                         dialogs.shown.empty() ? "" : dialogs.shown.back().text.c_str());
        }
    }
    return written == 3 ? 0 : 1;
}
