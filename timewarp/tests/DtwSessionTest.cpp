// The DTW comparer's procedures without a window: configuring, loading,
// pick and match, speak and recognise, Match with its animation, and the
// refusals that must change nothing.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

#include "DtwTree.h"
#include "timewarp/DtwSession.h"

using namespace talvor;
using namespace talvor::timewarp;
using talvor::timewarp::test::DtwTree;

namespace {

// Each test gets a fresh DtwComparerState with its defaults, pointed at the app folder of its own
// DtwTree, and a DtwSession built on that state and the fixture's ModuleState, so no test sees
// another's loads or animation.
class Session : public testing::Test {
public:
    // The order matters: the session is constructed from *m_state, so the state is created, given
    // its defaults and its app path before the session exists.
    void SetUp() override
    {
        m_state = std::make_unique<DtwComparerState>();
        InitDtwDefaults(*m_state);
        // Every later load in the fixture starts from this folder of the test tree, not from a
        // shared location.
        m_state->appPath = m_tree.app();
        m_session = std::make_unique<DtwSession>(*m_state, m_module);
    }

    DtwComparerState& state() { return *m_state; }
    DtwSession& session() { return *m_session; }
    DtwWordStore& store() { return m_state->store; }

    // Passes vocabulary "digits", work directory "dtw1" and the tree's feature count and flags;
    // the tests below check that these, with the source and reference names, end up in the state.
    ControlResult loadMode(int mode, const std::string& source = "test",
                           std::vector<std::string> refs = {"refa", "refb"})
    {
        const auto flags = DtwTree::flags();
        return session().LoadMode(mode, "digits", "dtw1", DtwTree::kFeat, flags, refs, source);
    }

    // LoadMode and LoadDTW; true when the window would now be shown modally.
    bool load(int mode, const std::string& source = "test")
    {
        // EXPECT rather than ASSERT, so a failed load is recorded but the helper still returns,
        // and the caller's later checks report what the failure left behind.
        EXPECT_TRUE(loadMode(mode, source).ok);
        // Starts false, so only LoadDTW can make the helper report a modal showing.
        bool modal = false;
        EXPECT_TRUE(session().LoadDTW(&modal).ok);
        return modal;
    }

    // Runs the timer until the animation ends; the number of ticks.
    int runAnimation()
    {
        // The 1000-tick cap stops a replay that never leaves Animating from hanging the test; the
        // count returned is compared with the number of path steps.
        int ticks = 0;
        while (session().animationState() == AnimationState::Animating && ticks < 1000) {
            session().timerTick();
            ++ticks;
        }
        return ticks;
    }

    // True only when every pixel equals the canvas background and no text was placed; the
    // refused-match tests use it to show that a picture stayed untouched.
    static bool blank(const Canvas& c)
    {
        for (std::uint32_t p : c.pixels())
            if (p != c.background())
                return false;
        return c.texts().empty();
    }

    // Members are destroyed in reverse order of declaration, so the session goes before the state
    // and the module it was built on, and the tree goes last.
    DtwTree m_tree;
    ModuleState m_module;
    std::unique_ptr<DtwComparerState> m_state;
    std::unique_ptr<DtwSession> m_session;
};

TEST_F(Session, LoadModeTakesTheFeatureFlags)
{
    // Mode 6 with the tree's own flags.
    ASSERT_TRUE(loadMode(6).ok);
    // Features 1..8 and 17 stored: the tracks show feature 17, the ninth stored.
    EXPECT_EQ(state().displayedFeature, 17);
    EXPECT_EQ(state().displayedPosition, 9);
    // One character per feature slot, in the order of the flags passed.
    EXPECT_EQ(state().featureFlags, "11111111000000001000");
    EXPECT_EQ(store().nFeat(), 9);
    std::array<bool, 20> sF{};
    sF.fill(true);
    // The array starts all true, so each false entry must have been written by GetSelectedFeature;
    // indices 0..7 and 16 are features 1..8 and 17.
    ASSERT_TRUE(session().GetSelectedFeature(sF).ok);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(sF[std::size_t(k)], k < 8 || k == 16) << k;
    // One element short of the 20 feature slots, so the call is refused.
    std::array<bool, 19> tooFew{};
    EXPECT_FALSE(session().GetSelectedFeature(tooFew).ok);
    // Vocabulary entries follow the word labels, where label 0 is "zero", so index 3 is "three".
    EXPECT_EQ(state().vocabulary[3], "three");
    EXPECT_EQ(state().referenceSetCount, 2);
    // Reference names are counted from 1: index 2 is the second set passed, "refb".
    EXPECT_EQ(state().referenceNames[2], "refb");
}

TEST_F(Session, RefusedConfigurationsChangeNothing)
{
    ASSERT_TRUE(loadMode(6).ok);
    const auto flags = DtwTree::flags();
    // The flag vector without its last element.
    std::vector<std::int16_t> nineteen(flags.begin(), flags.end() - 1);
    std::vector<std::int16_t> tenSet = flags;
    // Switches on feature 20, so ten flags are set while the count stays 9.
    tenSet[19] = 1;
    struct Row {
        const char* why;
        int mode;
        std::string voc;
        int nFeat;
        std::vector<std::int16_t> chk;
        std::vector<std::string> refs;
    };
    const std::vector<std::string> two{"refa", "refb"};
    // Each row differs from an accepted call in a single argument.
    const std::vector<Row> rows = {
        {"mode -1", -1, "digits", 9, flags, two},
        {"mode 14", 14, "digits", 9, flags, two},
        {"19 flags", 2, "digits", 9, nineteen, two},
        {"nFeat 21", 2, "digits", 21, flags, two},
        {"nFeat -1", 2, "digits", -1, flags, two},
        {"nFeat unlike the flags", 2, "digits", 9, tenSet, two},
        {"six reference sets", 2, "digits", 9, flags, {"a", "b", "c", "d", "e", "f"}},
        {"no such vocabulary", 2, "letters", 9, flags, two},
        {"a vocabulary leaving the tree", 2, "..", 9, flags, two},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Work directory "other" and source "y" differ from the accepted load, so any partly
        // applied update would show in the checks below.
        const ControlResult res = session().LoadMode(r.mode, r.voc, "other", r.nFeat, r.chk, r.refs, "y");
        EXPECT_FALSE(res.ok);
        EXPECT_FALSE(res.error.empty());
        EXPECT_EQ(state().mode, 6);
        EXPECT_EQ(state().vocabularyName, "digits");
        EXPECT_EQ(state().workDirectoryName, "dtw1");
        EXPECT_EQ(state().sourceName, "test");
        EXPECT_EQ(store().nFeat(), 9);
        EXPECT_EQ(state().featureFlags, "11111111000000001000");
        EXPECT_EQ(state().referenceSetCount, 2);
    }
}

TEST_F(Session, ModalLoadMatchesTheFirstWordWithItsBestReference)
{
    // Mode 2 loads and asks for a modal showing.
    EXPECT_TRUE(load(2));
    // Five test words, and ten references from refa and refb together.
    EXPECT_EQ(store().testWordCount, 5);
    EXPECT_EQ(store().referenceTotal, 10);
    EXPECT_EQ(store().currentTestWord, 1);
    EXPECT_EQ(store().reference(store().currentReference).label, 0);  // "zero" nearest "zero"
    EXPECT_TRUE(session().pairValid());
    // The name of the set holding the chosen reference appears in the status line.
    const std::string set = state().referenceNames[std::size_t(state().currentReferenceSet)];
    EXPECT_EQ(session().labels().statusLine,
              " Press MATCH to perform a DTW match between \"zero (test)\" and \"zero (" + set + ").\"");
    EXPECT_EQ(session().labels().testName, "zero");
    EXPECT_EQ(session().labels().testFrames, "40");
    EXPECT_EQ(session().labels().featName[0], "dene");
    EXPECT_EQ(m_module.ModeNames(2), "DTW Matching");
    // The caption is built from the module's name for the current mode.
    EXPECT_EQ(session().windowCaption(), "Warpscope in mode: DTW Matching");

    // A second LoadDTW reads the same work folder again.
    bool modal = false;
    // LoadDTW again without a new LoadMode: the same sets are read, and the status line must not
    // report a failure.
    ASSERT_TRUE(session().LoadDTW(&modal).ok);
    EXPECT_EQ(store().referenceTotal, 10);
    EXPECT_EQ(session().labels().statusLine.find("could not"), std::string::npos);
}

TEST_F(Session, PickAndMatchLoadsWithoutShowingAndAnEmptySourceReadsX)
{
    // Mode 6 loads without a modal showing and picks test word 1 but no reference yet.
    EXPECT_FALSE(load(6));
    EXPECT_EQ(store().currentTestWord, 1);
    EXPECT_FALSE(session().refValid());  // the host matches with SetPMword

    // A recorded token with label 4 and 50 frames.
    m_tree.writeToken(4, 50);
    // With an empty source the session reads source "x", and the token becomes the only test word.
    EXPECT_TRUE(load(2, ""));
    EXPECT_EQ(state().sourceName, "x");
    EXPECT_EQ(store().testWordCount, 1);
    EXPECT_EQ(store().testWord(1).label, 4);
}

TEST_F(Session, LoadFailuresAreAbsorbedAndShownInTheStatusLine)
{
    // With one reference file of the work folder gone, the set cannot be read.
    std::filesystem::remove(m_tree.work() + "/refb.pr");
    ASSERT_TRUE(loadMode(6).ok);
    bool modal = true;
    // The failure is absorbed: the call succeeds, modal is reset to false and the reason goes to
    // the status line.
    EXPECT_TRUE(session().LoadDTW(&modal).ok);
    EXPECT_FALSE(modal);
    // rfind from position 0 checks that the line starts with this text.
    EXPECT_EQ(session().labels().statusLine.rfind(" The word sets could not be loaded: ", 0), 0u)
        << session().labels().statusLine;
}

TEST_F(Session, MoreThanFiveHundredReferencesFailLoadDtwWithNothingLoaded)
{
    // Sets of 100 words each: 500 in all still load; one word more fails
    // the call, also when the sets are spread over five files.
    auto setOf = [](int n) {
        // n entries whose first values cycle through 0..4 and whose second is always 20.
        std::vector<std::pair<int, int>> words;
        for (int k = 0; k < n; ++k)
            words.push_back({k % 5, 20});
        return words;
    };
    // Five sets of 100 give exactly the 500 the comparer accepts.
    for (int s = 1; s <= 5; ++s)
        m_tree.writeSet("big" + std::to_string(s), s, setOf(100));
    const std::vector<std::string> five{"big1", "big2", "big3", "big4", "big5"};
    ASSERT_TRUE(loadMode(8, "x", five).ok);
    bool modal = false;
    ASSERT_TRUE(session().LoadDTW(&modal).ok);
    EXPECT_EQ(store().referenceTotal, 500);

    const struct {
        const char* what;
        std::vector<std::string> refs;
        int words;  // big5 rewritten with this many
        const char* total;
    } rows[] = {
        {"five sets, 501 in all", five, 101, "501"},
        {"one set of 2000", {"big5"}, 2000, "2000"},
    };
    // Each row first reloads mode 2 so that its ten references are loaded, then rewrites big5 and
    // tries mode 8; the refused LoadDTW must leave those ten in place.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(loadMode(2, "test").ok);
        ASSERT_TRUE(session().LoadDTW(&modal).ok);
        ASSERT_EQ(store().referenceTotal, 10);
        m_tree.writeSet("big5", 5, setOf(row.words));
        ASSERT_TRUE(loadMode(8, "x", row.refs).ok);
        const ControlResult r = session().LoadDTW(&modal);
        EXPECT_FALSE(r.ok);
        // The total is the sum over the chosen files: 4 x 100 + 101 = 501 in the first row, 2000
        // from big5 alone in the second.
        EXPECT_EQ(r.error, std::string("The reference files hold ") + row.total +
                               " words; the DTW comparer takes at most 500 references. Choose fewer files.");
        EXPECT_NE(session().labels().statusLine.find(r.error), std::string::npos);
        // Nothing of the refused sets was loaded.
        EXPECT_EQ(store().referenceTotal, 10);
    }
}

TEST_F(Session, SetPMwordWrapsAndRefusesWithoutTestWords)
{
    // Mode 8 holds no test words, so SetPMword has nothing to choose from.
    ASSERT_TRUE(loadMode(8).ok);
    bool modal;
    ASSERT_TRUE(session().LoadDTW(&modal).ok);
    EXPECT_FALSE(session().SetPMword(0).ok);
    // The refused call leaves the current test word at 0.
    EXPECT_EQ(store().currentTestWord, 0);

    load(6);
    // The index is counted from 0, so 2 selects word 3; -5, 5 (one past the five words), 1000 and
    // the largest int all fall back to word 1, and selecting word 3 first makes each case start
    // away from 1.
    for (int i : {-5, 5, 1000, 2147483647}) {
        ASSERT_TRUE(session().SetPMword(2).ok);
        ASSERT_EQ(store().currentTestWord, 3);
        ASSERT_TRUE(session().SetPMword(i).ok);
        EXPECT_EQ(store().currentTestWord, 1) << i;
    }
    // Index 3 is word 4, whose best reference carries label 3.
    ASSERT_TRUE(session().SetPMword(3).ok);
    EXPECT_EQ(store().currentTestWord, 4);
    EXPECT_EQ(store().reference(store().currentReference).label, 3);
    EXPECT_TRUE(session().pairValid());
}

TEST_F(Session, SpeakAndRecognise)
{
    // An earlier run's test words must not show in mode 8.
    load(2);
    ASSERT_EQ(store().testWordCount, 5);
    load(8, "");
    EXPECT_EQ(store().testWordCount, 0);
    EXPECT_FALSE(session().testValid());
    // Without a test word or a reference both names are empty in the request.
    EXPECT_EQ(session().labels().statusLine,
              " Press MATCH to perform a DTW match between \"recorded word\" and \" ().\"");

    // A recorded token with label 3 and 57 frames; GetRecogWord matches it against every reference
    // and returns the label of the nearest.
    m_tree.writeToken(3, 57);
    // 99 is no label, so the checks prove the value was written.
    std::int32_t word = 99;
    ASSERT_TRUE(session().GetRecogWord(word).ok);
    EXPECT_EQ(word, 3);
    EXPECT_EQ(store().reference(store().currentReference).label, 3);
    EXPECT_EQ(session().labels().testName, "RECORDING");
    EXPECT_NE(session().labels().statusLine.find("\"recorded word\" and \"three ("), std::string::npos)
        << session().labels().statusLine;

    // The token gone or corrupt: failure, -1, and the last recognition intact.
    const WordRecord before = store().testWord(1);
    const int reference = store().currentReference;
    for (const char* damage : {"missing", "corrupt"}) {
        SCOPED_TRACE(damage);
        // x.lb in the work folder is the token file read for source "x".
        std::filesystem::remove(m_tree.work() + "/x.lb");
        if (std::string(damage) == "corrupt")
            std::ofstream(m_tree.work() + "/x.lb", std::ios::binary) << " 1 \r\n 0 3 abc 0 \r\n";
        word = 99;
        const ControlResult r = session().GetRecogWord(word);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(word, -1);
        EXPECT_EQ(store().testWord(1), before);
        EXPECT_EQ(store().currentReference, reference);
        // N still holds the 57 frames of the last token read.
        EXPECT_EQ(store().N, 57);
    }
}

TEST_F(Session, NoReferenceBelowTheForbiddenScoreKeepsTheCurrentOne)
{
    load(8, "");
    m_tree.writeToken(2, 30);
    std::int32_t word = -1;
    ASSERT_TRUE(session().GetRecogWord(word).ok);
    ASSERT_EQ(word, 2);
    const int reference = store().currentReference;
    // Under Itakura a token more than twice as long as every reference.
    store().method = kMethodItakura;
    // 140 frames is more than twice the 66 of the longest reference, so no reference gets a score
    // below the forbidden one.
    m_tree.writeToken(1, 140);
    word = 99;
    // The call still succeeds: the token is taken as the test word, but -1 is returned and the
    // current reference is kept.
    EXPECT_TRUE(session().GetRecogWord(word).ok);
    EXPECT_EQ(word, -1);
    EXPECT_EQ(store().currentReference, reference);
    EXPECT_EQ(store().testWord(1).frames, 140);
    EXPECT_NE(session().labels().statusLine.find("No reference"), std::string::npos);
}

TEST_F(Session, MatchAnimatesThePathToTheEnd)
{
    load(6);
    // Index 1 is test word 2, which the trace below records.
    ASSERT_TRUE(session().SetPMword(1).ok);
    for (char method : {kMethodGeneral, kMethodItakura, kMethodLinear}) {
        for (char style : {kPlotFlat, kPlotMap, kPlot3D}) {
            SCOPED_TRACE(testing::Message() << method << " " << style);
            store().method = method;
            state().plotStyle = style;
            session().cmdMatch();
            ASSERT_EQ(session().animationState(), AnimationState::Animating);
            EXPECT_EQ(session().labels().dtwCaption, methodTitle(method));
            EXPECT_EQ(store().trace.testWord, 2);
            EXPECT_EQ(store().trace.reference, store().currentReference);
            const int steps = store().trace.steps;
            // The general method's path has its own length; Itakura and linear warping take one
            // step per test frame, N.
            EXPECT_EQ(steps, method == kMethodGeneral ? store().trace.pathLength : store().N);
            const int ticks = runAnimation();
            // cmdMatch draws the first point itself and each tick adds one, so a path of n points
            // takes n - 1 ticks.
            EXPECT_EQ(ticks, steps - 1);
            EXPECT_EQ(session().animationState(), AnimationState::Idle);
            EXPECT_EQ(session().labels().warpTestFrames, std::to_string(steps));
            EXPECT_EQ(session().labels().distance, distanceText(session().replay().accumulated()));
            // The replay's accumulated distance reaches the pair's distance from the match within
            // 1e-4.
            EXPECT_NEAR(session().replay().accumulated(), store().trace.pairDistance, 1e-4);
            EXPECT_FALSE(blank(session().pictures().bar));
            EXPECT_FALSE(blank(session().pictures().dist));
            // The path shows on the plot.
            const auto& px = session().pictures().dtw.pixels();
            // The path is drawn in light red; a flat plot needs at least one such pixel a step,
            // the 3-D plot one for each point the horizon leaves visible.
            const auto red = std::count(px.begin(), px.end(), kColorLightRed);
            int visible = 0;
            for (int k = 1; k <= steps; ++k)
                visible += session().projectedPath().visible[std::size_t(k)];
            EXPECT_GE(red, style == kPlot3D ? visible : steps);
            if (style == kPlot3D) {
                EXPECT_GT(visible, steps / 2);
            }
        }
    }
}

// The first and last pixel columns a picture has drawn in (-1, -1 for none).
std::pair<int, int> drawnColumns(const Canvas& c)
{
    // Scans column by column and stops at the first drawn pixel of a column, so first is the
    // leftmost drawn column and last the rightmost.
    int first = -1, last = -1;
    for (int x = 0; x < c.width(); ++x)
        for (int y = 0; y < c.height(); ++y)
            if (c.pixel(x, y) != c.background()) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST_F(Session, TracksFillTheWidthOfTheirPictures)
{
    load(6);
    ASSERT_TRUE(session().SetPMword(1).ok);  // "one", 55 frames
    for (char method : {kMethodGeneral, kMethodItakura, kMethodLinear}) {
        SCOPED_TRACE(method);
        store().method = method;
        session().cmdMatch();
        runAnimation();
        ASSERT_GT(store().trace.steps, 0);
        const DtwPictures& pics = session().pictures();
        const struct {
            const char* name;
            const Canvas& canvas;
        } tracks[] = {{"picTest", pics.test},         {"picRef", pics.ref},   {"picTestWarp", pics.testWarp},
                      {"picRefWarp", pics.refWarp}, {"picDist", pics.dist}};
        for (const auto& t : tracks) {
            SCOPED_TRACE(t.name);
            const auto [first, last] = drawnColumns(t.canvas);
            // Frame (or step) 1 half a frame in from the left edge, the last
            // one half a frame in from the right.
            EXPECT_GE(first, 0);
            // Up to 4 pixels of margin on each side allow for the half frame before the first
            // point and after the last.
            EXPECT_LE(first, 4);
            EXPECT_GE(last, t.canvas.width() - 5);
        }
    }
}

TEST_F(Session, AfterAMatchTheStatusLineSaysWhatTheWindowShows)
{
    load(6);
    ASSERT_TRUE(session().SetPMword(1).ok);  // "one"
    const std::string set = state().referenceNames[std::size_t(state().currentReferenceSet)];
    const std::string pair = "\"one (test)\" and \"one (" + set + ")\"";
    // The result reaches the status line when the animation has drawn the
    // path's last point, whichever way it gets there (the timer, Step), or
    // when the animation is cut short; until then the line says the path is
    // being drawn.
    enum class Way { Timer, Steps, Stopped };
    for (char method : {kMethodGeneral, kMethodItakura, kMethodLinear}) {
        for (Way way : {Way::Timer, Way::Steps, Way::Stopped}) {
            SCOPED_TRACE(std::string(1, method) + " way " + std::to_string(int(way)));
            store().method = method;
            session().cmdMatch();
            // The expected texts are built per method, since its title opens the line.
            const std::string head = std::string(" ") + methodTitle(method) + " between " + pair + ": ";
            const std::string drawing = head + "drawing the warping path of " + std::to_string(store().trace.steps)
                                        + " points ...";
            const std::string result = head + "distance " + distanceText(store().trace.pairDistance)
                                       + " along a warping path of " + std::to_string(store().trace.steps)
                                       + " points.";
            // More than two steps, so a tick and a pause still leave points to go.
            ASSERT_GT(store().trace.steps, 2);
            EXPECT_EQ(session().labels().statusLine, drawing);
            session().timerTick();
            EXPECT_EQ(session().labels().statusLine, drawing);
            session().cmdPause();
            EXPECT_EQ(session().labels().statusLine, drawing);
            switch (way) {
            case Way::Timer:
                session().cmdContinue();
                // Ticks until next names the last step, so only the final point remains undrawn.
                while (session().replay().next() < store().trace.steps)
                    session().timerTick();
                EXPECT_EQ(session().labels().statusLine, drawing);  // one point to go
                session().timerTick();
                EXPECT_EQ(session().animationState(), AnimationState::Idle);
                break;
            case Way::Steps:
                while (session().replay().next() < store().trace.steps) {
                    session().cmdForward();
                    ASSERT_EQ(session().labels().statusLine, drawing);
                }
                // Drawing the last point by hand finishes the replay and puts the result in the
                // status line at once.
                session().cmdForward();  // the last point
                EXPECT_TRUE(session().replay().finished());
                EXPECT_EQ(session().labels().statusLine, result);
                // A further step after the last point only returns to idle.
                session().cmdForward();  // back to idle
                EXPECT_EQ(session().animationState(), AnimationState::Idle);
                break;
            case Way::Stopped:
                // Cutting the animation short still writes the result.
                session().stopAnimation();  // the window hidden half way
                EXPECT_EQ(session().animationState(), AnimationState::Idle);
                break;
            }
            EXPECT_EQ(session().labels().statusLine, result);
        }
    }

    // Refused: the plot's words.  "two" (30 frames) against "three" of refb (66).
    ASSERT_TRUE(session().SetPMword(2).ok);
    // Index 9 is "three" of refb, 66 frames; Reference() makes it the current pair.
    store().currentReference = 9;
    ASSERT_TRUE(session().Reference());
    EXPECT_EQ(session().labels().statusLine.rfind(" Press MATCH", 0), 0u);
    const struct {
        char method;
        int range;
        const char* words;
    } refusals[] = {{kMethodItakura, 10, "Itakura constraints do not allow a DTW Match!"},
                    {kMethodGeneral, 0, "The band range does not reach the end of both words!"}};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.method);
        store().method = r.method;
        // Range 10 for Itakura and 0 for the general band; both are refused for 30 test frames
        // against 66.
        store().bandRange = std::int16_t(r.range);
        session().cmdMatch();
        EXPECT_EQ(session().labels().statusLine, std::string(" ") + methodTitle(r.method)
                                                     + " between \"two (test)\" and \"three (refb)\": " + r.words);
    }

    // Another pair: back to the request to match.
    session().cmdNextWord();
    EXPECT_EQ(session().labels().statusLine.rfind(" Press MATCH to perform a DTW match between \"three (test)\"", 0),
              0u)
        << session().labels().statusLine;
}

TEST_F(Session, PauseStepAndContinue)
{
    load(6);
    // Index 0 is test word 1.
    ASSERT_TRUE(session().SetPMword(0).ok);
    store().method = kMethodLinear;
    session().cmdMatch();
    session().timerTick();
    session().cmdPause();
    ASSERT_EQ(session().animationState(), AnimationState::Paused);
    // cmdMatch drew point 1 and the tick point 2, so point 3 comes next.
    EXPECT_EQ(session().replay().next(), 3);
    session().timerTick();  // the timer is off while paused
    EXPECT_EQ(session().replay().next(), 3);
    session().cmdForward();
    // Forward draws one point while paused and updates the labels for it.
    EXPECT_EQ(session().replay().next(), 4);
    EXPECT_EQ(session().labels().warpRefFrames, "3");
    session().cmdContinue();
    EXPECT_EQ(session().animationState(), AnimationState::Animating);
    session().cmdPause();
    // Stepping to the last point keeps the state Paused; only the step after it returns to idle
    // and enables Match and the menus again.
    while (!session().replay().finished())
        session().cmdForward();
    EXPECT_EQ(session().animationState(), AnimationState::Paused);
    session().cmdForward();  // after the last point: idle again
    EXPECT_EQ(session().animationState(), AnimationState::Idle);
    EXPECT_TRUE(session().enables().match);
    EXPECT_TRUE(session().enables().menus);
}

TEST_F(Session, RefusedMatchesDrawNoPathAndReturnToIdle)
{
    load(6);
    // Test word "two" (30 frames) against the longest reference, "three" of
    // refb (66 frames).
    ASSERT_TRUE(session().SetPMword(2).ok);
    store().currentReference = 9;
    ASSERT_TRUE(session().Reference());
    // The reference "three" of refb has 66 frames, against the 30 of "two".
    ASSERT_EQ(store().M, 66);
    struct Row {
        char method;
        int range;
        const char* text;
    };
    // The band of range 0 is the diagonal alone, which cannot climb 66
    // reference frames in 30 test frames.
    const Row rows[] = {{kMethodItakura, 10, kItakuraRefused}, {kMethodGeneral, 0, kBandRefused}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.method);
        store().method = r.method;
        store().bandRange = std::int16_t(r.range);
        session().cmdMatch();
        // The refused pair carries the forbidden distance, compared after conversion to float.
        EXPECT_EQ(float(store().trace.pairDistance), kForbidden);
        EXPECT_EQ(session().animationState(), AnimationState::Idle);
        EXPECT_TRUE(session().enables().match);
        EXPECT_TRUE(session().enables().save);
        ASSERT_FALSE(session().pictures().dtw.texts().empty());
        EXPECT_EQ(session().pictures().dtw.texts().back().text, r.text);
        EXPECT_TRUE(blank(session().pictures().bar));
        EXPECT_TRUE(blank(session().pictures().testWarp));
        // No replay is set up and no distance is shown.
        EXPECT_EQ(session().replay().steps(), 0);
        EXPECT_EQ(session().labels().distance, "");
    }
}

TEST_F(Session, MatchWithoutAValidPairSaysWhyAndDrawsNothing)
{
    // Test word 1 is chosen but no reference yet, so Match refuses and draws nothing.
    load(6);  // test word 1, no reference chosen yet
    session().cmdMatch();
    EXPECT_EQ(session().animationState(), AnimationState::Idle);
    EXPECT_TRUE(blank(session().pictures().dtw));
    EXPECT_NE(session().labels().statusLine.find("no reference"), std::string::npos);

    // Before the first recognition mode 8 has no test word to match.
    load(8, "");  // no test word before the first recognition
    session().cmdMatch();
    EXPECT_TRUE(blank(session().pictures().dtw));
    EXPECT_NE(session().labels().statusLine.find("no test word"), std::string::npos);
}

TEST_F(Session, NavigationAndTheHostStopARunningAnimation)
{
    load(6);
    // A token must be present for the GetRecogWord row to act.
    m_tree.writeToken(1, 50);
    struct Row {
        const char* what;
        std::function<void(DtwSession&)> act;
    };
    const std::vector<Row> rows = {
        {"Reference", [](DtwSession& s) { s.Reference(); }},
        {"NextWord", [](DtwSession& s) { s.NextWord(); }},
        {"SetPMword", [](DtwSession& s) { s.SetPMword(1); }},
        {"GetRecogWord", [](DtwSession& s) { std::int32_t w; s.GetRecogWord(w); }},
        {"hiding", [](DtwSession& s) { s.stopAnimation(); }},
        {"reloading the window", [](DtwSession& s) { s.FormLoad(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts a match from the same fresh load and lets one tick run before the
        // action.
        load(6);
        ASSERT_TRUE(session().SetPMword(0).ok);
        session().cmdMatch();
        session().timerTick();
        ASSERT_EQ(session().animationState(), AnimationState::Animating);
        r.act(session());
        EXPECT_EQ(session().animationState(), AnimationState::Idle);
        EXPECT_FALSE(session().enables().timer);
        const int next = session().replay().next();
        // With the timer off, a further tick must not move the replay on.
        session().timerTick();
        EXPECT_EQ(session().replay().next(), next);
    }
}

TEST_F(Session, NextWordSteppingAndModeEight)
{
    load(2);
    // The next test word, 2, brings its nearest reference, label 1.
    session().cmdNextWord();
    EXPECT_EQ(store().currentTestWord, 2);
    EXPECT_EQ(store().reference(store().currentReference).label, 1);
    // Four more steps pass word 5 and come back to word 1.
    for (int k = 0; k < 4; ++k)
        session().cmdNextWord();
    EXPECT_EQ(store().currentTestWord, 1);  // after the last, the first

    load(8, "");
    m_tree.writeToken(2, 33);
    std::int32_t word;
    ASSERT_TRUE(session().GetRecogWord(word).ok);
    // In mode 8 the recording stays the only test word.
    session().cmdNextWord();  // does nothing in mode 8
    EXPECT_EQ(store().currentTestWord, 1);
    EXPECT_EQ(session().labels().testName, "RECORDING");
}

TEST_F(Session, WindowReloadShowsTheCurrentMethodAndTheModesSpeakButton)
{
    struct Row {
        int mode;
        const char* caption;
        DtwSession::SpeakAction action;
    };
    // For each mode, the caption of the speak button and what pressing it does; mode 1 has no
    // speak action.
    const Row rows[] = {{2, "&TALVOR", DtwSession::SpeakAction::AskThenHide},
                        {6, "&Signal", DtwSession::SpeakAction::Hide},
                        {8, "&Signal", DtwSession::SpeakAction::Hide},
                        {1, "&TALVOR", DtwSession::SpeakAction::Nothing}};
    for (const Row& r : rows) {
        ASSERT_TRUE(loadMode(r.mode).ok);
        session().FormLoad();
        EXPECT_EQ(session().labels().speakCaption, r.caption) << r.mode;
        EXPECT_EQ(session().cmdSpeak(), r.action) << r.mode;
    }
    // FormLoad takes the caption of the DTW plot from the method now in the store.
    store().method = kMethodLinear;
    session().FormLoad();
    EXPECT_EQ(session().labels().dtwCaption, "Linear Time Warping");
}

TEST_F(Session, FlexibleRangeFollowsThePair)
{
    load(6);
    ASSERT_TRUE(session().SetPMword(3).ok);  // "three": 62 frames
    store().currentReference = 4;            // "three" of refa: 60 frames
    ASSERT_TRUE(session().Reference());
    // Set before cmdMatch, so the band range is worked out from the frames of the current pair
    // rather than taken from the stored value.
    session().flexibleRange = true;
    store().method = kMethodGeneral;
    session().cmdMatch();
    EXPECT_EQ(store().bandRange, 12);  // round(0.2 sqrt(62 * 60)) = round(12.197)
    EXPECT_EQ(store().trace.range, 12);
}

TEST(DtwSessionText, DistanceAndVersionText)
{
    struct Row {
        double v;
        const char* text;
    };
    // Distances are rounded to two decimals and keep at least one: 99.999 becomes "100.0", 0.004
    // becomes "0.0", 12.25 keeps both.
    const Row rows[] = {{0.0, "0.0"}, {3.0, "3.0"}, {12.5, "12.5"}, {12.25, "12.25"}, {1234.75, "1234.75"},
                        {0.004, "0.0"}, {99.999, "100.0"}, {7.3, "7.3"}};
    for (const Row& r : rows)
        EXPECT_EQ(distanceText(r.v), r.text) << r.v;
    // The forbidden distance is written out in full, without overflow.
    const std::string forbidden = distanceText(1e35);
    EXPECT_EQ(forbidden.size(), 37u) << forbidden;  // 35 digits, ".0"
    EXPECT_EQ(forbidden.substr(forbidden.size() - 2), ".0");
    // The three numbers joined with dots; the library's own constants give "1.0.5".
    EXPECT_EQ(versionText(1, 0, 5), "1.0.5");
    EXPECT_EQ(versionText(kVersionMajor, kVersionMinor, kRevision), "1.0.5");
}

}  // namespace
