/*
 * Holds the state of the time warping window between the host program and the widget. The host's
 * control calls load settings and word sets, pick test words and return a recognised label, while
 * the window's commands match the current test and reference pair and animate its warping path.
 * m_testValid and m_refValid record whether the vectors in the shared DtwComparerState belong to
 * the current run, and status texts and drawings check them. Drawing requests made while hidden
 * become bits in m_pending and are carried out by drawPending once the window is shown. A match
 * draws its fixed parts, then hands the path to a PathReplay that timerTick or cmdForward advance
 * step by step.
 */
#include "timewarp/DtwSession.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/NumberText.h"
#include "timewarp/DtwDialogs.h"
#include "timewarp/DtwMatch.h"

namespace talvor::timewarp {

// Joins the three numbers with dots, so 2, 1 and 0 give "2.1.0".
std::string versionText(int major, int minor, int revision)
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
}

// An unknown method gives an empty title, which FormLoad replaces with the general title.
const char* methodTitle(char method)
{
    switch (method) {
    case kMethodItakura:
        return "Dynamic Time Warping - Itakura";
    case kMethodGeneral:
        return "Dynamic Time Warping - General";
    case kMethodLinear:
        return "Linear Time Warping";
    default:
        return "";
    }
}

const char* refusalText(char method)
{
    return method == kMethodItakura ? kItakuraRefused : kBandRefused;
}

// Trims the refusal text's leading and trailing spaces to fit inside a status sentence. A text
// made only of spaces gives an empty string.
std::string refusalWords(char method)
{
    const std::string words = refusalText(method);
    const auto first = words.find_first_not_of(' ');
    const auto last = words.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : words.substr(first, last - first + 1);
}

// Formats the value with two decimals, then drops one trailing zero unless the decimal point comes
// just before it. So 3.50 gives "3.5", 3.00 gives "3.0" and 3.25 stays "3.25". A failed conversion
// gives an empty string.
std::string distanceText(double value)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    if (r.ec != std::errc())
        return "";
    std::string s(buf, r.ptr);
    if (s.size() >= 2 && s.back() == '0' && s[s.size() - 2] != '.')
        s.pop_back();
    return s;
}

namespace {

constexpr char kQuote = '"';

const DtwFeatureName& displayedFeatureName(const DtwComparerState& state)
{
    // An out-of-range feature number is clamped into 1..kMaxFeatures, so it still selects a name.
    const int f = std::clamp<int>(state.displayedFeature, 1, kMaxFeatures);
    return state.featureNames[std::size_t(f - 1)];
}

}  // namespace

DtwSession::DtwSession(DtwComparerState& state, ModuleState& module)
    : m_state(state)
    , m_module(module)
{
    // Runs at construction so the labels and pending drawings exist before any window reads them.
    FormLoad();
}

// ---------------------------------------------------------------------------
// The control's procedures

ControlResult DtwSession::LoadMode(std::int32_t pMode, const std::string& vName, const std::string& wParh,
                                   std::int32_t nFeat, std::span<const std::int16_t> chkFeat,
                                   const std::vector<std::string>& refFiles, const std::string& sourceFile)
{
    // All arguments are checked before any state changes, so a rejected call leaves the session as
    // it was.
    if (pMode < 0 || pMode >= kModeCount)
        return ControlResult::failure("the mode " + std::to_string(pMode) + " is not one of 0 to "
                                      + std::to_string(kModeCount - 1));
    // At least kMaxFeatures flags are needed; only the first kMaxFeatures are counted and read.
    if (chkFeat.size() < std::size_t(kMaxFeatures))
        return ControlResult::failure(std::to_string(chkFeat.size()) + " feature flags given, "
                                      + std::to_string(kMaxFeatures) + " needed");
    if (refFiles.size() > std::size_t(kMaxReferenceSets))
        return ControlResult::failure(std::to_string(refFiles.size()) + " reference word sets given, at most "
                                      + std::to_string(kMaxReferenceSets));
    if (nFeat < 0 || nFeat > kMaxFeatures)
        return ControlResult::failure("the feature count " + std::to_string(nFeat) + " is not one of 0 to "
                                      + std::to_string(kMaxFeatures));
    // Only flags equal to 1 count as set, and nFeat must equal their number. For example, flags 1,
    // 0, 1 and the rest 0 need nFeat 2.
    const auto flagsSet = std::count(chkFeat.begin(), chkFeat.begin() + kMaxFeatures, std::int16_t(1));
    if (flagsSet != nFeat)
        return ControlResult::failure("the feature count " + std::to_string(nFeat) + " differs from the "
                                      + std::to_string(flagsSet) + " features set");

    // The vocabulary is read first: it changes the state only when it was read.
    const std::string previousVocabulary = m_state.vocabularyName;
    m_state.vocabularyName = vName;
    std::string error;
    if (!ReadVocabulary(m_state, &error)) {
        m_state.vocabularyName = previousVocabulary;
        return ControlResult::failure(error);
    }

    // The animation is stopped only after the vocabulary was read, so a failed read leaves a
    // running animation alone.
    stopAnimation();
    m_state.mode = std::int16_t(pMode);
    m_state.workDirectoryName = wParh;
    m_state.store.setNFeat(nFeat);
    m_state.sourceName = sourceFile.empty() ? std::string("x") : sourceFile;
    for (auto& name : m_state.referenceNames)
        name.clear();
    // Reference set names are stored from index 1. Index 0 and every entry past the given files
    // stay empty after the clear above.
    for (std::size_t s = 0; s < refFiles.size(); ++s)
        m_state.referenceNames[s + 1] = refFiles[s];
    m_state.referenceSetCount = std::int16_t(refFiles.size());

    m_state.displayedPosition = 0;
    m_state.displayedFeature = 1;
    m_state.featureFlags.clear();
    // When the loop ends, displayedPosition is the number of set flags and displayedFeature the
    // last set feature. The last chosen feature is then shown at its column among the stored
    // features. With no flag set they are 0 and 1. featureFlags gets one '1' or '0' per feature.
    for (int k = 1; k <= kMaxFeatures; ++k) {
        if (chkFeat[std::size_t(k - 1)] == 1) {
            ++m_state.displayedPosition;
            m_state.displayedFeature = std::int16_t(k);
            m_state.featureFlags += '1';
        } else {
            m_state.featureFlags += '0';
        }
    }
    // The stored words are read again with the new frame width: the pair
    // must be chosen afresh.
    m_testValid = false;
    m_refValid = false;
    return ControlResult::success();
}

// Loads the word sets for the current mode and prepares the first pair. showModal is set only for
// modes below 6, where the first test word is also matched at once.
ControlResult DtwSession::LoadDTW(bool* showModal)
{
    *showModal = false;
    m_module.InitModeNames();
    stopAnimation();
    std::string error;
    // Other loading failures are shown in the status line and absorbed; a
    // configuration that asks for more references than the comparer holds
    // fails the call, with nothing loaded, so the caller can say so.
    if (std::int64_t total = 0; CountReferences(m_state, &total) && total > kMaxReferences) {
        const std::string text = DtwControl::tooManyReferencesText(total);
        setStatus(" " + text);
        return ControlResult::failure(text);
    }
    const bool loaded = LoadWordData(m_state, &error);
    // The validity flags are cleared only after a successful load; a failed load leaves them as
    // they were.
    if (loaded) {
        m_testValid = false;
        m_refValid = false;
    }
    DtwWordStore& store = m_state.store;
    if (m_state.mode >= 8) {
        // No test word of an earlier run before the first recognition.
        store.testWordCount = 0;
        store.currentTestWord = 0;
        m_testValid = false;
    }
    // Modes 6 and up show the first test word without matching it, or only the status when there
    // is none. NextWord starts at word 1 because the current index is 0 or the last word.
    if (m_state.mode >= 6) {
        if (store.testWordCount >= 1)
            NextWord();
        else
            PrintStatusToMatch();
    } else {
        if (NextWord())
            showBestReference();
        *showModal = true;
    }
    // The load error is set last, so it replaces whatever status NextWord or PrintStatusToMatch
    // wrote.
    if (!loaded)
        setStatus(" The word sets could not be loaded: " + error);
    return ControlResult::success();
}

// Takes a zero-based word index from the host: 0 loads test word 1, and an index outside the
// loaded words falls back to word 1. Widening to 64 bits keeps i + 1 from overflowing at the int32
// maximum.
ControlResult DtwSession::SetPMword(std::int32_t i)
{
    DtwWordStore& store = m_state.store;
    if (store.testWordCount < 1)
        return ControlResult::failure("no test words are loaded");
    stopAnimation();
    std::int64_t w = std::int64_t(i) + 1;
    if (w > store.testWordCount || w < 1)
        w = 1;
    loadTest(int(w));
    PrintStatusToMatch();
    DrawTestVector();
    drawOrDefer(kPendingPlot);
    showBestReference();
    return ControlResult::success();
}

// i stays -1 on every failure, including a recorded word that no reference can match, which still
// returns success. Reference runs either way, so the reference shown is the best match or the one
// kept from before.
ControlResult DtwSession::GetRecogWord(std::int32_t& i)
{
    i = -1;
    stopAnimation();
    std::string error;
    if (!LoadRecordedWord(m_state, &error)) {
        setStatus(" The recorded word could not be read: " + error);
        return ControlResult::failure(error);
    }
    m_state.store.currentTestWord = 1;
    loadTest(1);
    const bool found = matchAndTakeBest();
    Reference();
    if (!found) {
        setStatus(" No reference can be matched with the recorded word by the current method.");
        return ControlResult::success();
    }
    i = m_state.store.best.label;
    return ControlResult::success();
}

// Reads featureFlags one character per feature; positions past the end of the string read as
// false.
ControlResult DtwSession::GetSelectedFeature(std::span<bool> sF) const
{
    if (sF.size() < std::size_t(kMaxFeatures))
        return ControlResult::failure(std::to_string(sF.size()) + " elements given, "
                                      + std::to_string(kMaxFeatures) + " needed");
    for (int k = 0; k < kMaxFeatures; ++k)
        sF[std::size_t(k)] = std::size_t(k) < m_state.featureFlags.size() && m_state.featureFlags[std::size_t(k)] == '1';
    return ControlResult::success();
}

std::string DtwSession::windowCaption() const
{
    return std::string(kCaptionWarpscope) + modeNameTable(m_state.mode);
}

// The flag is set only on success; a failed load leaves it as it was.
bool DtwSession::loadTest(int w)
{
    if (!LoadTestVector(m_state, w))
        return false;
    m_testValid = true;
    return true;
}

bool DtwSession::loadRef(int r)
{
    if (!LoadRefVector(m_state, r))
        return false;
    m_refValid = true;
    return true;
}

// Matches the current test word against every reference, and a negative result means none could be
// matched. On success the best reference becomes current but its vector is not loaded here;
// callers follow with Reference.
bool DtwSession::matchAndTakeBest()
{
    DtwWordStore& store = m_state.store;
    if (!m_testValid)
        return false;
    if (MatchAllReferences(store, store.currentTestWord) < 0)
        return false;
    store.currentReference = store.best.reference;
    return true;
}

// Needs a test word loaded in this run. When no reference matches, Reference still reloads the
// current one, so the previous pair stays on screen.
bool DtwSession::showBestReference()
{
    if (!m_testValid) {
        setStatus(" There is no test word to match: load or choose a test word first.");
        return false;
    }
    const bool found = matchAndTakeBest();
    Reference();
    if (!found)
        setStatus(" No reference can be matched with this word by the current method; the reference is kept.");
    return found;
}

// Copies the displayed feature's column from the stored vectors into the 1-based track arrays,
// capped at kMaxFrames. A position outside 1..nFeat fills zeros. A side that is not valid keeps
// its old track but is still redrawn.
void DtwSession::refillTracks()
{
    DtwWordStore& store = m_state.store;
    const int pos = m_state.displayedPosition;
    const bool stored = pos >= 1 && pos <= store.nFeat();
    if (m_testValid)
        for (int i = 1; i <= store.N && i <= kMaxFrames; ++i)
            m_state.testTrack[std::size_t(i)] = stored ? store.testVector(i, pos) : 0.0f;
    if (m_refValid)
        for (int j = 1; j <= store.M && j <= kMaxFrames; ++j)
            m_state.referenceTrack[std::size_t(j)] = stored ? store.refVector(j, pos) : 0.0f;
    DrawTestVector();
    DrawRefVector();
}

// A pair can be matched only when both vectors belong to this run, both are non-empty, and the
// current indices lie within the loaded word and reference counts.
bool DtwSession::pairValid() const
{
    const DtwWordStore& store = m_state.store;
    return m_testValid && m_refValid && store.N >= 1 && store.M >= 1 && store.currentTestWord >= 1
           && store.currentTestWord <= store.testWordCount && store.currentReference >= 1
           && store.currentReference <= store.referenceTotal;
}

// ---------------------------------------------------------------------------
// The window

void DtwSession::FormLoad()
{
    // Requests every picture to be redrawn or cleared; while hidden this only records the bits in
    // m_pending.
    stopAnimation();
    drawOrDefer(kPendingTest | kPendingRef | kPendingPlot | kPendingWarp);
    m_replay = PathReplay{};
    m_labels = DtwLabels{};
    const char* title = methodTitle(m_state.store.method);
    m_labels.dtwCaption = *title ? title : methodTitle(kMethodGeneral);
    // Modes 6 and 8 name the button Signal; every other mode keeps the default caption.
    m_labels.speakCaption = m_state.mode == 6 || m_state.mode == 8 ? "&Signal" : "&TALVOR";
    if (m_testValid)
        DrawTestVector();
    if (m_refValid)
        DrawRefVector();
    if (m_testValid || m_refValid)
        PrintStatusToMatch();
    else
        setStatus(kStatusDesign);
}

std::string DtwSession::statusTestText() const
{
    const std::string q(1, kQuote);
    // Words not (yet) loaded show empty, never those of an earlier run.
    const std::string testText = m_testValid ? m_state.testWordText : "";
    // Mode 8 names the recorded word instead of a word from a set.
    return m_state.mode == 8 ? q + "recorded word" + q : q + testText + " (" + sourceWordSetName(m_state) + ")" + q;
}

// The set name appears only for a reference loaded in this run with a set index in
// 1..kMaxReferenceSets; otherwise the parentheses stay empty.
std::string DtwSession::statusReferenceText() const
{
    const int set = m_state.currentReferenceSet;
    const std::string setName =
        m_refValid && set >= 1 && set <= kMaxReferenceSets ? m_state.referenceNames[std::size_t(set)] : "";
    const std::string refText = m_refValid ? m_state.referenceWordText : "";
    return refText + " (" + setName + ")";
}

void DtwSession::PrintStatusToMatch()
{
    const std::string q(1, kQuote);
    setStatus(" Press MATCH to perform a DTW match between " + statusTestText() + " and " + q + statusReferenceText()
              + "." + q);
}

std::string DtwSession::statusPairText() const
{
    const std::string q(1, kQuote);
    return std::string(" ") + methodTitle(m_state.store.trace.method) + " between " + statusTestText() + " and " + q
           + statusReferenceText() + q + ": ";
}

// A pair distance equal to kForbidden after conversion to float means the method refused the pair,
// and its refusal words take the place of the distance.
void DtwSession::PrintStatusMatched()
{
    const DtwTrace& t = m_state.store.trace;
    if (float(t.pairDistance) == kForbidden)
        setStatus(statusPairText() + refusalWords(t.method));
    else
        setStatus(statusPairText() + "distance " + distanceText(t.pairDistance) + " along a warping path of "
                  + std::to_string(t.steps) + " points.");
}

// Sets m_resultPending so the result is printed when the replay finishes or the animation is
// stopped.
void DtwSession::PrintStatusDrawing()
{
    setStatus(statusPairText() + "drawing the warping path of " + std::to_string(m_state.store.trace.steps)
              + " points ...");
    m_resultPending = true;
}

void DtwSession::showResultWhenDrawn()
{
    // The result shows only after PrintStatusDrawing asked for it and the replay has drawn its
    // last step.
    if (m_resultPending && m_replay.finished())
        PrintStatusMatched();
}

// Any redraw of a track clears the warp pictures and their labels, because those belong to a match
// of the pair shown before.
void DtwSession::DrawTestVector()
{
    m_labels.featName[0] = displayedFeatureName(m_state).name;
    m_labels.testName = m_state.mode == 8 ? "RECORDING" : m_state.testWordText;
    m_labels.testFrames = m_testValid ? std::to_string(m_state.store.N) : "";
    drawOrDefer(kPendingTest);
    clearWarpPictures();
}

void DtwSession::DrawRefVector()
{
    m_labels.featName[1] = displayedFeatureName(m_state).name;
    m_labels.refName = m_state.referenceWordText;
    m_labels.refFrames = m_refValid ? std::to_string(m_state.store.M) : "";
    drawOrDefer(kPendingRef);
    clearWarpPictures();
}

// Draws the track as a polyline over x = 1..N on the displayed feature's scale. A test word that
// is not valid, or has no frames, leaves the cleared canvas with only its scale set.
void DtwSession::drawTestTrack()
{
    Canvas& c = m_pictures.test;
    c.clear();
    const DtwFeatureName& feature = displayedFeatureName(m_state);
    const int N = m_state.store.N;
    c.setScale(trackScale(feature, N));
    if (m_testValid && N >= 1) {
        c.pset(1, m_state.testTrack[1], kTestTrackColor);
        for (int i = 2; i <= N && i <= kMaxFrames; ++i)
            c.lineTo(i, m_state.testTrack[std::size_t(i)], kTestTrackColor);
    }
}

void DtwSession::drawRefTrack()
{
    Canvas& c = m_pictures.ref;
    c.clear();
    const DtwFeatureName& feature = displayedFeatureName(m_state);
    const int M = m_state.store.M;
    c.setScale(trackScale(feature, M));
    if (m_refValid && M >= 1) {
        c.pset(1, m_state.referenceTrack[1], kRefTrackColor);
        for (int j = 2; j <= M && j <= kMaxFrames; ++j)
            c.lineTo(j, m_state.referenceTrack[std::size_t(j)], kRefTrackColor);
    }
}

// While hidden, the request bits are OR-ed into m_pending and nothing is drawn. While shown, each
// bit redraws or clears its pictures at once; the plot bit only clears the DTW picture.
void DtwSession::drawOrDefer(unsigned which)
{
    if (!m_shown) {
        m_pending |= which;
        return;
    }
    if (which & kPendingTest)
        drawTestTrack();
    if (which & kPendingRef)
        drawRefTrack();
    if (which & kPendingPlot)
        m_pictures.dtw.clear();
    if (which & kPendingWarp)
        for (Canvas* c : {&m_pictures.testWarp, &m_pictures.refWarp, &m_pictures.bar, &m_pictures.dist})
            c->clear();
}

// Takes and zeroes the pending bits, then forces m_shown on for one call so they are carried out
// even while hidden, and restores m_shown afterwards.
void DtwSession::drawPending()
{
    const unsigned which = m_pending;
    m_pending = 0;
    const bool shown = m_shown;
    m_shown = true;
    drawOrDefer(which);
    m_shown = shown;
}

void DtwSession::setShown(bool shown)
{
    m_shown = shown;
    if (shown)
        drawPending();
}

// Loads the current reference's vector, then redraws both tracks and clears the plot because the
// pair has changed. On failure nothing is redrawn.
bool DtwSession::Reference()
{
    stopAnimation();
    if (!loadRef(m_state.store.currentReference)) {
        setStatus(" There is no reference to match: no reference word set was loaded.");
        return false;
    }
    PrintStatusToMatch();
    DrawRefVector();
    DrawTestVector();
    drawOrDefer(kPendingPlot);
    return true;
}

// Moves to the next test word and wraps round: after the last word, or from an index out of range,
// it goes to word 1. Only the test side is reloaded; callers that want a match call
// showBestReference.
bool DtwSession::NextWord()
{
    stopAnimation();
    DtwWordStore& store = m_state.store;
    if (store.testWordCount < 1) {
        setStatus(" There is no test word: no test word set was loaded.");
        return false;
    }
    int w = store.currentTestWord + 1;
    if (w > store.testWordCount || w < 1)
        w = 1;
    loadTest(w);
    PrintStatusToMatch();
    DrawTestVector();
    drawOrDefer(kPendingPlot);
    return true;
}

void DtwSession::clearWarpPictures()
{
    drawOrDefer(kPendingWarp);
    m_labels.distance.clear();
    m_labels.warpTestFrames.clear();
    m_labels.warpRefFrames.clear();
}

void DtwSession::stopAnimation()
{
    // Stopping comes first, so the result printed below is not overwritten by a later animation
    // tick.
    m_animation.stop();
    // A path cut short still has its match: the status line tells its result.
    if (m_resultPending)
        PrintStatusMatched();
}

// ---------------------------------------------------------------------------
// Match and the animation

void DtwSession::cmdMatch()
{
    // The enable check follows the button's state, so a call made while the animation blocks
    // matching does nothing.
    if (!enables().match)
        return;
    if (!pairValid()) {
        setStatus(!m_testValid ? " There is no test word to match: load or choose a test word first."
                               : " There is no reference to match: load or choose a reference first.");
        return;
    }
    // What was left undrawn comes first: the match draws over it.
    drawPending();
    // beginMatch moves the animation into its drawing state before the body runs. Any exception
    // stops it and reports in the status line.
    m_animation.beginMatch();
    try {
        matchBody();
    } catch (...) {
        m_animation.stop();
        setStatus(" The match could not be drawn.");
    }
    // Every way out of the match leaves the buttons usable.
    if (m_animation.state() == AnimationState::Drawing)
        m_animation.stop();
}

// MatchCurrentPair fills store.trace, which every later step reads. The colour step is set before
// any cell is coloured. A refused pair returns before the replay starts, leaving the animation
// refused.
void DtwSession::matchBody()
{
    DtwWordStore& store = m_state.store;
    Canvas& dtw = m_pictures.dtw;
    dtw.clear();
    m_labels.distance.clear();
    m_labels.warpTestFrames.clear();
    m_labels.warpRefFrames.clear();
    // With flexibleRange set, the band width is worked out again from the pair's frame counts
    // before matching.
    if (flexibleRange)
        store.bandRange = flexibleBandRange(store.N, store.M);
    // The flat plots use the unbrightened palette; the 3D view swaps in a brighter one below.
    m_palette = MakePalette(0);
    MatchCurrentPair(store);
    const DtwTrace& t = store.trace;
    m_labels.dtwCaption = methodTitle(t.method);

    // The warped tracks fill their pictures when the animation has drawn its last step.
    const UserScale track = trackScale(displayedFeatureName(m_state), t.steps);
    for (Canvas* c : {&m_pictures.testWarp, &m_pictures.refWarp, &m_pictures.dist}) {
        c->clear();
        c->setScale(track);
    }
    const bool forbidden = float(t.pairDistance) == kForbidden;
    if (!forbidden) {
        m_pictures.bar.clear();
        m_pictures.bar.setScale(barScale(t.pairDistance));
    }
    const int N = t.N;
    const int M = t.M;
    // Spreads the eight colour levels over the trace's maximum. With a maximum of 40 the step is
    // 5, so a cell distance of 12 gets level 2.
    m_colourStep = t.maximum / 8.0f;
    const int S = std::max(N, M);
    const char style = m_state.plotStyle;
    // The style is remembered so path steps keep to this plot's style even if the setting changes
    // during the animation.
    m_plotStyleDrawn = style;
    m_projected = ProjectedPath{};
    if (style == kPlot3D) {
        m_palette = MakePalette(100);
        Draw3DSurface(dtw, t, m_palette, m_colourStep, m_state.rotation, m_state.elevation, &m_projected);
    } else {
        dtw.setScale(gridScale(N, M));
        for (int i = 1; i <= N; ++i) {
            for (int j = 1; j <= M; ++j) {
                // The map style fills each cell's box with its level colour; the other flat style
                // marks each cell with a point.
                if (style == kPlotMap)
                    dtw.fillBox(i - 0.5, j - 0.5, i + 0.5, j + 0.5,
                                m_palette[std::size_t(paletteLevel(t.d(i, j), m_colourStep))]);
                else
                    dtw.pset(i, j, kColorYellow);
            }
        }
        dtw.text(0.7 * N, 0.1 * M, "Test word", 0xE0FFFF);
        dtw.text(0.05 * N, 0.9 * M, "Reference", 0xFFFF00);
    }

    if (forbidden) {
        PrintStatusMatched();
        // The refusal text goes at mid-height. That is half the pixel width in the 3D view, whose
        // scale is in pixels, and half the grid size in the flat views.
        const double y = style == kPlot3D ? dtw.width() / 2.0 : S / 2.0;
        dtw.text(dtw.scale().left, y, refusalText(t.method), kColorLightRed, 11, true);
        m_replay = PathReplay{};
        m_animation.refuse();
        return;
    }

    // The flat views mark both band edges of each test frame for the banded methods.
    if (style != kPlot3D && (t.method == kMethodGeneral || t.method == kMethodItakura)) {
        for (int i = 1; i <= N; ++i) {
            Band b;
            if (bandEdges(t.method, i, N, M, t.range, &b)) {
                dtw.pset(i, b.lo, kColorBrightWhite, 2);
                dtw.pset(i, b.hi, kColorBrightWhite, 2);
            }
        }
    }

    // The replay takes the path and the current tracks. Its first point is drawn here;
    // drawPathStep draws the later ones.
    m_replay.start(t, m_state.testTrack, m_state.referenceTrack);
    if (m_replay.steps() >= 1) {
        m_pictures.testWarp.pset(1, m_replay.testTrack(m_replay.i(1)), kTestTrackColor);
        m_pictures.refWarp.pset(1, m_replay.refTrack(m_replay.j(1)), kRefTrackColor);
        if (style != kPlot3D)
            dtw.pset(m_replay.i(1), m_replay.j(1), kColorLightRed);
        else if (m_projected.visible[1])
            dtw.pset(m_projected.x[1], m_projected.y[1], kColorLightRed);
    }
    // The result goes to the status line when the path has been drawn.
    PrintStatusDrawing();
    // If the replay is already finished, the result replaces the drawing message at once.
    showResultWhenDrawn();
    m_animation.startAnimation();
}

// Draws one path step on every picture. That covers the segment on the plot (or the projected
// point in 3D when visible), step k-1 to k of each warped track, the accumulated distance as bar
// and label, and on the dist picture both tracks with a line between their values. Deferred
// drawings are done first, so any clearing they do comes before the step.
void DtwSession::drawPathStep()
{
    PathStep s;
    if (!m_replay.step(&s))
        return;
    drawPending();
    Canvas& dtw = m_pictures.dtw;
    if (m_plotStyleDrawn == kPlot3D) {
        if (m_projected.visible[std::size_t(s.k)])
            dtw.pset(m_projected.x[std::size_t(s.k)], m_projected.y[std::size_t(s.k)], kColorLightRed, 3);
    } else {
        dtw.line(s.iPrev, s.jPrev, s.i, s.j, kColorLightRed, 2);
    }
    const float ti = m_replay.testTrack(s.i), tiPrev = m_replay.testTrack(s.iPrev);
    const float rj = m_replay.refTrack(s.j), rjPrev = m_replay.refTrack(s.jPrev);
    m_pictures.testWarp.line(s.k - 1, tiPrev, s.k, ti, kTestTrackColor);
    m_pictures.refWarp.line(s.k - 1, rjPrev, s.k, rj, kRefTrackColor);
    m_labels.distance = distanceText(s.accumulated);
    m_pictures.bar.fillBox(0, 0, s.accumulated, 1, kBarColor);
    Canvas& dist = m_pictures.dist;
    dist.line(s.k - 1, tiPrev, s.k, ti, kTestTrackColor);
    dist.line(s.k - 1, rjPrev, s.k, rj, kRefTrackColor);
    dist.line(s.k, rj, s.k, ti, kDifferenceColor);
    m_labels.warpTestFrames = std::to_string(s.k);
    m_labels.warpRefFrames = std::to_string(s.k);
}

void DtwSession::timerTick()
{
    // Does nothing unless animating. tick is told whether the replay has finished so the animation
    // can end.
    if (m_animation.state() != AnimationState::Animating)
        return;
    drawPathStep();
    showResultWhenDrawn();
    m_animation.tick(m_replay.finished());
}

void DtwSession::cmdPause()
{
    m_animation.pause();
}

void DtwSession::cmdContinue()
{
    m_animation.resume();
}

void DtwSession::cmdForward()
{
    // Steps only while paused. Once the replay is finished, the step only tells the animation so.
    if (m_animation.state() != AnimationState::Paused)
        return;
    if (m_replay.finished()) {
        m_animation.forward(true);
        return;
    }
    drawPathStep();
    showResultWhenDrawn();
    m_animation.forward(false);
}

WindowEnables DtwSession::enables() const
{
    WindowEnables e = m_animation.enables();
    // In mode 8, Next Word stays disabled whatever the animation allows.
    if (m_state.mode == 8)
        e.nextWord = false;
    return e;
}

void DtwSession::cmdNextWord()
{
    if (!enables().nextWord)
        return;
    if (NextWord())
        showBestReference();
}

// Chooses what the Speak button does per mode: mode 2 asks before hiding, modes 6 and 8 hide, and
// the rest do nothing. The window carries the action out.
DtwSession::SpeakAction DtwSession::cmdSpeak() const
{
    if (m_state.mode == 2)
        return SpeakAction::AskThenHide;
    if (m_state.mode == 6 || m_state.mode == 8)
        return SpeakAction::Hide;
    return SpeakAction::Nothing;
}

}  // namespace talvor::timewarp
