// The word displays inside the analyser window: a recorded token shown, the
// colour menu, clearing, and stored words that can or cannot be shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstring>
#include <filesystem>

#include "DisplayFixtures.h"
#include "TokenEngine.h"
#include "TokenFixture.h"
#include "analyser/DisplayChooserDialogs.h"
#include "analyser/Profiler.h"
#include "analyser/UscWavescope.h"
#include "analyser/WordDisplayPanes.h"
#include "analyser/WordDisplays.h"
#include "common/DataTree.h"
#include "platform/Dialogs.h"
#include "testing/TempDir.h"
#include "worddata/WordDataWindow.h"
#include "../../src/ProfilerWindow.h"

namespace talvor::analyser {
namespace {

using testing::sevenToken;
using testing::TokenEngine;

// Uses EXPECT rather than ASSERT, because gtest's ASSERT macros return and so only work in
// functions that return void.
ProfilerWindow& windowOf(UscWavescope& w)
{
    auto* window = dynamic_cast<ProfilerWindow*>(w.window());
    EXPECT_NE(window, nullptr);
    return *window;
}

TEST(WindowDisplays, RecordedTokenShownColouredAndCleared)
{
    const auto& token = sevenToken();
    ASSERT_EQ(token.status, 0) << token.error;
    talvor::test::TempDir dir;
    DataTree tree(dir.path());
    tree.createVocabulary("digits", {"zero", "seven"});
    platform::ScopedScriptedDialogs dialogs;
    auto engine = std::make_unique<TokenEngine>(token);
    UscWavescope w(std::move(engine));
    w.SetAppPath(dir.path());
    Profiler& p = w.profiler();
    // Mode 0 is Speech Recording into "take1". No word is shown until the engine delivers a token.
    ASSERT_TRUE(p.SetMode(0, "digits", "take1", ""));
    ProfilerWindow& window = windowOf(w);
    EXPECT_FALSE(window.displays().wordShown());
    // cmdNext_Click starts listening and TokenKeyDone makes the profiler take the TokenEngine's
    // recorded token, which then fills the panes.
    p.cmdNext_Click();
    p.Form_KeyDown(TokenKeyDone);
    ASSERT_EQ(p.status, 0);
    ASSERT_TRUE(window.displays().wordShown());
    EXPECT_FALSE(window.displayPanes().frameCaption()->text().isEmpty());
    // Polyline 1 of the wave scene is the speech run, which is drawn in the default speech colour
    // until the colour menu changes it.
    EXPECT_EQ(window.displays().waveScene().polylines.at(1).colour, kDefaultSpeech);
    // Panes inside the window's pane area, at the window's layout places
    // (among the window's controls, which scroll on a screen too small).
    const QWidget* controls = window.findChild<QWidget*>("paneArea")->parentWidget();
    // Offset 40 is the wave pane's top in the pane layout, measured from the widget that holds the
    // pane area.
    EXPECT_EQ(window.displayPanes().wave()->mapTo(controls, QPoint(0, 0)).y(), 40);

    // The colour menu: the dialog seeded with the current colour, the word redrawn.
    dialogs.colors = {rgbOf(0, 200, 0)};
    p.miSig_Click();
    EXPECT_EQ(dialogs.shown.back().detail, "0012203A");
    EXPECT_EQ(window.displays().waveScene().polylines.at(1).colour, rgbOf(0, 200, 0));

    // Listening for the next word: the last word stays and takes the new colour.
    p.cmdNext_Click();
    // While listening for the next word, a colour change must recolour the last word instead of
    // dropping it.
    ASSERT_TRUE(p.listening());
    dialogs.colors = {rgbOf(200, 0, 0)};
    p.miSig_Click();
    ASSERT_TRUE(window.displays().wordShown());
    EXPECT_EQ(window.displays().waveScene().polylines.at(1).colour, rgbOf(200, 0, 0));
    p.StopListening();

    // Cleared: nothing drawn, also by a later colour change.
    p.AllCls();
    EXPECT_FALSE(window.displays().wordShown());
    dialogs.colors = {rgbOf(0, 0, 200)};
    // After AllCls, a colour change through another menu must not bring the cleared word back into
    // the wave or spectrum scene.
    p.miFrame_Click();
    EXPECT_TRUE(window.displays().waveScene().empty());
    EXPECT_TRUE(window.displays().spectrumScene().empty());
}

TEST(WindowDisplays, LeavingTheWindowClosesAnOpenChooser)
{
    const auto& token = sevenToken();
    talvor::test::TempDir dir;
    DataTree tree(dir.path());
    tree.createVocabulary("digits", {"zero", "seven"});
    platform::ScopedScriptedDialogs dialogs;
    UscWavescope w(std::make_unique<TokenEngine>(token));
    w.SetAppPath(dir.path());
    Profiler& p = w.profiler();
    ASSERT_TRUE(p.SetMode(0, "digits", "take1", ""));
    ProfilerWindow& window = windowOf(w);
    bool wasOpen = false;
    // A zero-delay single shot fires from the event loop that onClick runs while the chooser is
    // open. From there it sees the chooser open and closes it through unloadHelpers, the same way
    // leaving the window does.
    QTimer::singleShot(0, [&] {
        wasOpen = window.displayChoosers().param(2).isVisible();
        window.unloadHelpers();
    });
    window.displayPanes().param(2)->onClick();  // returns once the chooser is hidden
    EXPECT_TRUE(wasOpen);
    EXPECT_FALSE(window.displayChoosers().param(2).isVisible());
    // The pane that opened the chooser is still recorded after the chooser is closed from outside.
    EXPECT_EQ(window.displayChoosers().clickedPane(), 2);
}

TEST(WindowDisplays, StoredWordsShownAndPlayedOnlyWhenDelivered)
{
    const auto& token = sevenToken();
    ASSERT_EQ(token.status, 0) << token.error;
    talvor::test::TempDir dir;
    DataTree tree(dir.path());
    tree.createVocabulary("digits", {"seven", "three"});
    const std::filesystem::path folder = std::filesystem::path(dir.path()) / "DATA" / "digits";
    worddata::WordDataStore store;
    store.SetNewVoc({"seven", "three"}, 2);
    const std::size_t frames = std::size_t(token.wStop + 10);
    for (std::int32_t i : {1, 2})
        ASSERT_EQ(store.PutWordData(i, std::span<const float>(token.featureBuf).first(frames * 20),
                                    std::span<const std::int16_t>(token.sampleBuf)
                                        .subspan(std::size_t(token.startSample - 800), frames * 80),
                                    std::int32_t(frames), i == 1 ? "seven" : "three"),
                  0);
    ASSERT_EQ(store.Save_Data((folder / "take.lab").string()), 0);
    // The same words without their samples file.
    ASSERT_EQ(store.Save_Data((folder / "norec.lab").string()), 0);
    // Only norec's .rec file is removed, leaving norec.lab and both of take's files in place.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().stem() == "norec" && entry.path().extension() == ".rec")
            std::filesystem::remove(entry.path());

    platform::ScopedScriptedDialogs dialogs;
    struct Row {
        const char* lab;
        bool shown;
    };
    for (const Row row : {Row{"norec", false}, Row{"take", true}}) {
        SCOPED_TRACE(row.lab);
        auto engine = std::make_unique<TokenEngine>(token);
        TokenEngine& e = *engine;
        UscWavescope w(std::move(engine));
        w.SetAppPath(dir.path());
        Profiler& p = w.profiler();
        // The replay menu is used before SetMode, so showing the first word already opens playback
        // once, as plays == 1 checks. plays counts OpenSoundCardOut calls.
        p.miReplay_Click();
        ASSERT_TRUE(p.SetMode(1, "digits", row.lab, ""));
        ProfilerWindow& window = windowOf(w);
        EXPECT_EQ(window.displays().wordShown(), row.shown);
        EXPECT_EQ(window.displays().waveScene().empty(), !row.shown);
        EXPECT_EQ(p.status == 0, row.shown);
        // A delivered word has frames * 80 samples, for example 4800 for 60 frames. A word whose
        // samples are missing leaves the count at 0.
        EXPECT_EQ(p.sampleCount, row.shown ? std::int32_t(frames * 80) : 0);
        EXPECT_EQ(e.plays, row.shown ? 1 : 0);
        // Browsing on to the second word.
        p.NextWord();
        // listIndex counts from 0, so the second word of the list is 1.
        EXPECT_EQ(p.listIndex, 1);
        EXPECT_EQ(window.displays().wordShown(), row.shown);
        EXPECT_EQ(e.plays, row.shown ? 2 : 0);
    }
}

// A word data file of `frames.size()` words, word k a tone of its own
// pitch and length, so no two words draw alike.
void saveWords(const std::string& lab, const std::vector<std::string>& names, const std::vector<int>& frames,
               double hz)
{
    // Word k gets frames[k] frames and pitch hz * (k + 1). For example, "three" in take1 is 49
    // frames at 1200 Hz. The ASSERTs stop the helper, and the test records the failure.
    worddata::WordDataStore store;
    ASSERT_EQ(store.SetNewVoc(names, std::int32_t(names.size())), 0);
    for (std::size_t k = 0; k < names.size(); ++k) {
        const auto word = testing::storedWord(frames[k], hz * double(k + 1), 3000.0 + 1000.0 * double(k));
        ASSERT_EQ(store.PutWordData(std::int32_t(k + 1), word.features, word.samples, frames[k], names[k]), 0);
    }
    ASSERT_EQ(store.Save_Data(lab), 0);
}

// The panes show the word data editor's current word, which is the word
// list's selected word: the same wave and parameter tracks as that word
// drawn afresh, or nothing when it holds no data.
void expectCurrentWordDrawn(ProfilerWindow& window, Profiler& p)
{
    const worddata::WordDataStore& store = p.wordData();
    const std::int32_t row = store.currentRow();
    // The store's rows count from 1 and the profiler's list index from 0, so row 4 ("three") pairs
    // with listIndex 3.
    ASSERT_EQ(p.listIndex + 1, row);
    worddata::WordData word;
    word.i = row;
    std::int32_t st = 0;
    store.GetWordData(word, st);
    ASSERT_EQ(p.wordList.at(std::size_t(row - 1)), word.name);
    const WordDisplays& drawn = window.displays();
    // With wStart 10 and wStop nFrames - 10, a word needs at least 21 frames for wStop to lie past
    // wStart. Shorter words, and words that fail to load, must leave the panes empty.
    if (st != 0 || word.nFrames < 21) {
        EXPECT_FALSE(drawn.wordShown()) << "word " << row << " holds no data";
        EXPECT_TRUE(drawn.waveScene().empty());
        EXPECT_TRUE(drawn.paramScene(0).empty());
        return;
    }
    // A separate WordDisplays draws the same data as the reference. It uses ten lead-in and
    // lead-out frames, and 800 samples for ten frames of 80, so 49 frames give wStop 39 and
    // endSample 3120.
    WordDisplays expected;
    WordSource source;
    source.samples = word.s;
    source.sampleCount = std::int32_t(word.s.size());
    source.features = word.v;
    source.wStart = 10;
    source.wStop = word.nFrames - 10;
    source.startSample = 800;
    source.endSample = (word.nFrames - 10) * 80;
    ASSERT_TRUE(expected.showWord(source));
    ASSERT_TRUE(drawn.wordShown());
    // Only x and y of each point are compared, so the comparison covers the drawn shape.
    const auto points = [](std::span<const PolyPoint> ps) {
        std::vector<std::pair<int, int>> out;
        for (const PolyPoint& q : ps)
            out.emplace_back(q.x, q.y);
        return out;
    };
    EXPECT_EQ(points(drawn.wavePoints()), points(expected.wavePoints())) << "word " << row;
    for (int pane = 0; pane < kParamPanes; ++pane) {
        const auto& a = drawn.paramScene(pane).polylines;
        const auto& b = expected.paramScene(pane).polylines;
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k)
            EXPECT_EQ(points(a[k].points), points(b[k].points)) << "word " << row << ", pane " << pane;
    }
}

// The analyser in Signal Exploring on a recording of five words, showing
// "three", with its word data editor ("Vocabulary operations") open.
struct ExploringWithEditor {
    // Member order matters: the dialogs exist before the window is built and outlive it, and p is
    // bound after w exists.
    talvor::test::TempDir dir;
    DataTree tree{dir.path()};
    std::string other;  // another recording of the vocabulary, of three words
    platform::ScopedScriptedDialogs dialogs;
    UscWavescope w{std::make_unique<TokenEngine>(sevenToken())};
    Profiler& p = w.profiler();
    worddata::WordDataWindow* editorWindow = nullptr;

    ExploringWithEditor()
    {
        tree.createVocabulary("digits", {"zero", "one", "two", "three", "four"});
        const std::string folder = tree.vocabularyFolder("digits");
        // All five take1 words have 21 frames or more, so each can be drawn. take2's three words
        // differ in length and pitch, so a switch of file shows up as a different drawing.
        saveWords(folder + "/take1.lab", {"zero", "one", "two", "three", "four"}, {31, 37, 43, 49, 55}, 300.0);
        other = folder + "/take2.lab";
        saveWords(other, {"zero", "one", "two"}, {61, 27, 52}, 450.0);
        w.SetAppPath(dir.path());
        EXPECT_TRUE(p.SetMode(1, "digits", "take1", ""));
        // Three steps from the first word lead to "three", which is list index 3.
        for (int k = 0; k < 3; ++k)
            p.cmdNext_Click();
        EXPECT_EQ(p.listIndex, 3);
        // Triggering the menu action opens the editor as a top-level window, which is then found
        // as the visible WordDataWindow.
        window().findChild<QAction*>("miVocabulary")->trigger();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* e = dynamic_cast<worddata::WordDataWindow*>(top); e && e->isVisible())
                editorWindow = e;
        EXPECT_NE(editorWindow, nullptr);
    }
    ProfilerWindow& window() { return windowOf(w); }
    worddata::WordDataEditor& editor() { return editorWindow->editor(); }
};

TEST(WindowDisplays, WordDataEditorOpensOnTheAnalysersWord)
{
    ExploringWithEditor f;
    ASSERT_NE(f.editorWindow, nullptr);
    EXPECT_EQ(f.editor().txtName(), "three");
    EXPECT_EQ(f.editorWindow->findChild<QLineEdit*>()->text().toStdString(), "three");
    expectCurrentWordDrawn(f.window(), f.p);
}

// Each row starts from a fresh fixture on "three", makes one change through the editor, and checks
// the word the editor then shows, the panes and the window's list. "insert" and "append" leave a
// word with an empty name current.
TEST(WindowDisplays, EveryChangeOfTheWordListDrawsTheWordNowCurrent)
{
    struct Row {
        const char* what;
        std::function<void(ExploringWithEditor&)> change;
        const char* current;  // the word the list then selects
    };
    const Row rows[] = {
        {"open another recording",
         [](ExploringWithEditor& f) {
             // The scripted text answers the open dialog with take2's path, and its first word,
             // "zero", becomes current.
             f.dialogs.texts = {f.other};
             f.editor().miOpen_Click();
         },
         "zero"},
        {"remove the current word", [](ExploringWithEditor& f) { f.editor().miRemove_Click(); }, "four"},
        {"remove the last word",
         [](ExploringWithEditor& f) {
             f.editor().cmbPlayNext_Click();
             // Moving to "four" first makes it the last word, and removing it leaves "three"
             // current.
             f.editor().miRemove_Click();
         },
         "three"},
        {"insert a word", [](ExploringWithEditor& f) { f.editor().miInsert_Click(); }, ""},
        {"append a word", [](ExploringWithEditor& f) { f.editor().miApend_Click(); }, ""},
        {"new vocabulary",
         [](ExploringWithEditor& f) {
             // The scripted text "3" is the answer to the new vocabulary's prompt.
             f.dialogs.texts = {"3"};
             f.editor().miNew_Click();
         },
         "(none)"},
        {"play the next word", [](ExploringWithEditor& f) { f.editor().cmbPlayNext_Click(); }, "four"},
        {"pick a row", [](ExploringWithEditor& f) { f.editor().grdLab_Click(2); }, "one"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExploringWithEditor f;
        ASSERT_NE(f.editorWindow, nullptr);
        expectCurrentWordDrawn(f.window(), f.p);
        row.change(f);
        EXPECT_EQ(f.editor().txtName(), row.current);
        expectCurrentWordDrawn(f.window(), f.p);
        // The window's list shows the same word.
        auto* list = f.window().findChild<QComboBox*>("cboWordName");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->currentIndex(), f.p.listIndex);
    }
}

}  // namespace
}  // namespace talvor::analyser
