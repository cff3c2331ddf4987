/*
 * Runs a speech-analysis window in one of several numbered operating modes: recording vocabulary
 * words, browsing stored recordings, and handing a spoken token to a statwalk window, a DTW
 * comparer or an HMM chain viewer. SetMode checks names, files and peers before it commits, then
 * SetProfilerMode lays out the buttons and opens the mode's label file through the word store. An
 * utterance starts with StartListening and ends when Form_KeyDown receives TokenKeyDone and calls
 * Recorded. Recorded reads the token into the shared featureBuf and sampleBuf, sets wStart, wStop
 * and status, and passes the token on; in run-time mode it keeps listening. m_exits counts exits,
 * so code that has called a peer can tell that the window was left meanwhile.
 */
#include "analyser/Profiler.h"

#include "common/DataTree.h"
#include "common/FileNames.h"
#include "common/NameCheck.h"
#include "common/VocabularyFile.h"
#include "common/WordSetFile.h"
#include "worddata/Recording.h"

#include <algorithm>
#include <span>

namespace talvor::analyser {

// The interfaces' virtual destructors are defined here, once, out of line.
AnalyserEngine::~AnalyserEngine() = default;
ProfilerHost::~ProfilerHost() = default;
ProfilerView::~ProfilerView() = default;

namespace {

constexpr const char* kSay = "SAY: ";
constexpr const char* kSayAWord = "SAY A WORD ";
constexpr const char* kSayAString = "SAY A STRING OF WORDS: ...";
constexpr const char* kPressSpeak = "Press 'SPEAK' button";
constexpr const char* kRecognized = "Recognized: ";
// Stop's caption is also copied to Next when the speak layout puts Next in Stop's place.
constexpr const char* kStopCaption = "S&top";

// The word data store's failures, shown through the analyser's host.
class HostMessages final : public worddata::MessageOutput {
public:
    explicit HostMessages(ProfilerHost& host) : m_host(host) {}
    void showError(const std::string& text) override
    {
        // Every store failure becomes a critical box with a fixed title and only an OK button.
        m_host.messageBox(text, "Vocabulary operations", BoxIcon::Critical, BoxButtons::Ok);
    }

private:
    ProfilerHost& m_host;
};

// These are the modes that show stored recordings through the word list: SetProfilerMode gives
// each of them the browse layout, and Next and Previous step through the list.
bool isBrowsingMode(std::int32_t m)
{
    return m == 1 || m == 5 || m == 6 || m == 10;
}

// The folder of the recording browsing mode `m` shows: the word-string
// recordings' folder in mode 10, the recording folder Signal Exploring was
// given, else the vocabulary folder.
std::string browsedFolder(std::int32_t m, const std::string& vocabularyFolder, const std::string& recordingFolder)
{
    if (m == 10)
        return joinPath(vocabularyFolder, kStringsFolder);
    // In mode 1 recordingFolder is the normalized folder SetMode accepted, so a non-empty name is
    // joined under the vocabulary folder.
    if (m == 1 && !recordingFolder.empty())
        return joinPath(vocabularyFolder, recordingFolder);
    return vocabularyFolder;
}

}  // namespace

// Copies abs(count) values. A positive count copies upward, and a zero or negative count copies
// from the top down, which keeps an overlapping source intact when the destination lies above it.
// Both ranges are checked first; for example, a dst of size 10 with dstStart 8 and count 3 gives
// 11 > 10, so the call returns false and copies nothing.
bool CopyIntegerBlock(std::span<std::int16_t> dst, std::int64_t dstStart, std::int64_t count,
                      std::span<const std::int16_t> src, std::int64_t srcStart)
{
    const std::int64_t n = count < 0 ? -count : count;
    if (dstStart < 0 || srcStart < 0 || dstStart + n > std::int64_t(dst.size()) ||
        srcStart + n > std::int64_t(src.size()))
        return false;
    if (count > 0) {
        for (std::int64_t i = 0; i < n; ++i)
            dst[std::size_t(dstStart + i)] = src[std::size_t(srcStart + i)];
    } else {
        for (std::int64_t i = n - 1; i >= 0; --i)
            dst[std::size_t(dstStart + i)] = src[std::size_t(srcStart + i)];
    }
    return true;
}

// Both buffers keep their fixed size for the object's life: the engine, the store and tokenWord
// write into them and slice them by index.
Profiler::Profiler(AnalyserEngine& engine, ProfilerHost& host, ModuleState& module)
    : sampleBuf(kSampleBufSize, 0),
      featureBuf(kFeatureBufSize, 0.0f),
      m_engine(engine),
      m_host(host),
      m_module(module),
      m_storeMessages(std::make_unique<HostMessages>(host))
{
    // Store failures reach the user through the host while the Profiler lives, because it owns the
    // message object.
    m_store.setMessageOutput(m_storeMessages.get());
    // captions[b] becomes buttons[b].caption, so this order must follow the button index order,
    // from Next to Exit.
    const char* captions[kButtonCount] = {"&Next word", kStopCaption, "&Repeat", "&Play", "&Save",
                                          "&DTW",       "&HMM",       "&TALVOR", "E&xit"};
    for (int b = 0; b < kButtonCount; ++b)
        buttons[b].caption = captions[b];
}

// A listening still in progress is stopped before the input device is released.
Profiler::~Profiler()
{
    if (m_listening)
        m_engine.StopTokenProces();
    m_engine.ReleaseSoundCardIn();
}

// List indexes are 0-based and store rows are 1-based, so list entry 0 is row 1. Nearly every
// state change ends here, and this is how the view hears of it.
void Profiler::changed()
{
    // The word data editor's current word is the list's selected word.
    if (listIsSelectable() && m_store.currentRow() != listIndex + 1)
        m_store.setCurrentRow(listIndex + 1);
    if (m_view)
        m_view->stateChanged();
}

void Profiler::fail(const std::string& text)
{
    m_host.messageBox(text, kWavescopeTitle, BoxIcon::Critical, BoxButtons::Ok);
}

// Only the flag changes here; the view decides how to show or hide the window.
void Profiler::setShown(bool shown)
{
    windowShown = shown;
    if (m_view)
        m_view->windowChanged();
}

void Profiler::setEnabled(bool enabled)
{
    windowEnabled = enabled;
    if (m_view)
        m_view->windowChanged();
}

// ---------------------------------------------------------------------------
// Start-up and set-up

void Profiler::Form_Load()
{
    // Later calls do nothing, so SetMode can call this safely before each mode change.
    if (m_loaded)
        return;
    m_loaded = true;
    userPicksWord = false;
    waitingResult = false;
    status = StatusNoToken;
    isSavedData = false;
    // a8 = 1 keeps the normal layout: Next shows but is disabled until a mode enables it.
    SetCmd(0, 0, 0, 0, 0, 0, 0, 1);
    m_engine.InitSoundCard();
    selFeat.fill(false);
    m_module.InitModeNames();
    // The button layout: Next and Stop share the left place, then Repeat to
    // TALVOR one button width each; the Exit button never shows.
    for (int b = BtnStop; b <= BtnTalvor; ++b)
        buttons[b].slot = b - BtnStop;
    buttons[BtnNext].slot = 0;
    buttons[BtnExit].visible = false;
    userPicksWord = true;
    changed();
}

// a1 to a7 enable Next, Repeat, Play, Save, DTW, HMM and TALVOR in that order, and a7 also enables
// the Talvor menu item. a8 only takes part in choosing the layout.
void Profiler::SetCmd(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8)
{
    const int flags[] = {a1, a2, a3, a4, a5, a6, a7};
    const ButtonId ids[] = {BtnNext, BtnRepeat, BtnPlay, BtnSave, BtnDtw, BtnHmm, BtnTalvor};
    for (int k = 0; k < 7; ++k)
        buttons[ids[k]].enabled = flags[k] != 0;
    miTalvorEnabled = a7 != 0;
    // Leaving is by TALVOR, the System menu's Talvor, the close box or key 26672.
    buttons[BtnExit].enabled = false;
    miExitEnabled = false;
    // All eight flags zero means a listening is under way: Stop shows and is enabled in Next's
    // place. For example, cmdRepeat_Click's SetCmd(0,0,0,0,0,0,0,0) shows Stop, and any non-zero
    // flag shows Next again.
    const bool listeningLayout = !(a1 || a2 || a3 || a4 || a5 || a6 || a7 || a8);
    buttons[BtnStop].visible = listeningLayout;
    buttons[BtnStop].enabled = listeningLayout;
    buttons[BtnNext].visible = !listeningLayout;
    changed();
}

void Profiler::clearStopRequest()
{
    // A stop asked for during an earlier run-time loop is forgotten, so a fresh listening is not
    // ended after its first token.
    if (oldStatus == StatusStopped)
        oldStatus = 0;
}

// Returns a failure, with its text also shown in a box, for a bad mode, name, file or peer. A
// running listening and the input device are stopped before the checks. Mode state changes only
// after every check has passed.
ControlResult Profiler::SetMode(std::int32_t pMode, const std::string& vName, const std::string& lName,
                                const std::string& wParh)
{
    auto refuse = [&](const std::string& text) {
        fail(text);
        return ControlResult::failure(text);
    };
    if (pMode < 0 || pMode >= kModeCount)
        return refuse("There is no operating mode " + std::to_string(pMode) + ".");
    // nameProblem gives a reason when the name is unacceptable; the reason is copied into *why for
    // refuse.
    auto checked = [&](const std::string& name, NameKind kind, std::string* why) {
        if (auto problem = nameProblem(name, kind)) {
            *why = *problem;
            return false;
        }
        return true;
    };

    // A listening still running from the last mode ends first.
    if (m_listening) {
        m_engine.StopTokenProces();
        m_listening = false;
    }
    StopCapture();
    if (!m_loaded)
        Form_Load();

    // Everything is checked and read before anything changes.
    std::string why;
    // The vocabulary folder is <AppPath>/DATA/<vName>; the .voc file and the label files lie under
    // it.
    const std::string dataFolder = joinPath(m_module.AppPath, "DATA");
    const std::string newPathVoc = joinPath(dataFolder, vName);
    // Modes that do not set a work path keep the current one.
    std::string newPathWork = pathWork;
    std::optional<std::vector<std::string>> vocWords;
    std::optional<FeatureSelection> mask;
    // Mode 12 uses a vocabulary only when one is named, and only modes 0, 1, 5, 6 and 10 take a
    // label file name.
    const bool usesVocabulary =
        pMode == 0 || pMode == 1 || pMode == 5 || pMode == 6 || pMode == 7 || pMode == 8 || pMode == 10 ||
        (pMode == 12 && !vName.empty());
    const bool usesLabel = pMode == 0 || pMode == 1 || pMode == 5 || pMode == 6 || pMode == 10;
    const bool usesFiles = usesVocabulary || usesLabel || pMode == 12;
    if (usesFiles && m_module.AppPath.empty())
        return refuse("The program folder is not known: SetAppPath comes before LoadMode.");
    if (usesVocabulary && !checked(vName, NameKind::Vocabulary, &why))
        return refuse(why);
    if (usesLabel && !checked(lName, NameKind::File, &why))
        return refuse(why);

    // Writes the mask only into the local optional. selFeat changes only at commit, so a later
    // failed check leaves the old selection in place.
    auto readMask = [&](const std::string& folder) -> bool {
        const std::string file = joinPath(folder, "Statwalk1.edf");
        std::string text;
        if (!readFileWhole(resolveFileName(file), &text)) {
            why = "Cannot read the feature selection: " + file + " is missing.";
            return false;
        }
        const std::vector<std::string> items = statwalkItems(text);
        // The file is read as items: the ninth (index 8) must begin with "Features:", and the
        // tenth must hold the mask itself.
        if (items.size() < 9 || items[8].compare(0, 9, "Features:") != 0) {
            why = "Cannot read the feature selection from " + file + ": its ninth item is not \"Features:\".";
            return false;
        }
        FeatureSelection f{};
        if (items.size() < 10 || !parseFeatureMask(items[9], &f)) {
            why = "Cannot read the feature selection from " + file +
                  ": the mask is not 20 characters \"0\" or \"1\".";
            return false;
        }
        mask = f;
        return true;
    };
    // Reads DATA/<vName>/<vName>.voc. A vocabulary that reads correctly but holds no words is
    // refused too.
    auto readWords = [&]() -> bool {
        const std::string file = joinPath(newPathVoc, vName + ".voc");
        Vocabulary voc;
        std::string error;
        if (!readVocabularyFile(file, &voc, &error)) {
            why = "Cannot read the vocabulary: " + error;
            return false;
        }
        if (voc.empty()) {
            why = "The vocabulary " + file + " holds no words.";
            return false;
        }
        vocWords = vocabularyWords(voc);
        return true;
    };

    switch (pMode) {
    case 0:
    case 1:
    case 5: {
        // The recordings' folder: "" (the vocabulary folder) or "_strings",
        // with or without a separator after it.  Mode 5 reads its recording
        // from the vocabulary folder whatever the argument says.
        std::string folder = normalizeSeparators(wParh);
        // Trailing separators are dropped, so "_strings/" and "_strings" are accepted alike.
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        if (pMode != 5 && !folder.empty() && !isStringsFolderName(folder))
            return refuse("The recording folder \"" + wParh + "\" is neither the vocabulary folder nor \"_strings\".");
        // Recording into the vocabulary folder needs the vocabulary's words. Recording into a
        // folder instead needs words the store already holds.
        if (pMode == 0) {
            if (wParh.empty()) {
                if (!readWords())
                    return refuse(why);
            } else {
                std::vector<std::string> names;
                std::int32_t n = 0;
                m_store.GetWordNames(names, n);
                if (n < 1)
                    return refuse("There are no words to record.");
            }
        }
        // Modes 0 and 1 keep the folder name itself, not a full path, as the work path.
        newPathWork = pMode == 5 ? std::string() : folder;
        break;
    }
    case 6:
    case 8:
        // Mode 6 needs only the comparer, and its LoadDTW comes after the remaining checks. Mode 8
        // also needs a work directory and the vocabulary's words, as mode 7 does.
        if (!uDTW)
            return refuse("Mode " + modeNameTable(pMode) + " needs the DTW comparer, and none was handed over.");
        if (pMode == 6)
            break;
        [[fallthrough]];
    case 7:
        if (!checked(wParh, NameKind::WorkDirectory, &why))
            return refuse(why);
        // The work path is DATA/<vName>/<wParh>. Only mode 7 reads its feature mask from it; mode
        // 8 takes its mask from the comparer below.
        newPathWork = joinPath(newPathVoc, wParh);
        if (pMode == 7 && !readMask(newPathWork))
            return refuse(why);
        if (!readWords())
            return refuse(why);
        break;
    case 10:
    case 12: {
        if (!uChainview)
            return refuse("Mode " + modeNameTable(pMode) + " needs the HMM viewer, and none was handed over.");
        // The argument is "vocabulary/work", split at the first separator; for example,
        // "digits/hmm1" gives the work path DATA/digits/hmm1. This vocabulary is read from the
        // argument, independently of vName.
        const std::string path = normalizeSeparators(wParh);
        const auto slash = path.find('/');
        const std::string voc = slash == std::string::npos ? std::string() : path.substr(0, slash);
        const std::string work = slash == std::string::npos ? path : path.substr(slash + 1);
        if (slash == std::string::npos)
            return refuse("The work directory \"" + wParh + "\" does not name its vocabulary (vocabulary/work directory).");
        if (!checked(voc, NameKind::Vocabulary, &why) || !checked(work, NameKind::WorkDirectory, &why))
            return refuse(why);
        newPathWork = joinPath(joinPath(dataFolder, voc), work);
        if (!readMask(newPathWork))
            return refuse(why);
        break;
    }
    default:
        break;
    }

    // The recording a browsing mode shows must hold words it can show: an
    // empty or broken one is refused with the reason, not shown as blank panes.
    if (isBrowsingMode(pMode)) {
        // For example, mode 10 checks <vocabulary folder>/<strings folder>/<lName>, and mode 5
        // checks <vocabulary folder>/<lName>.
        const std::string recording = joinPath(browsedFolder(pMode, newPathVoc, newPathWork), lName);
        if (const std::string problem = worddata::recordingProblem(recording); !problem.empty())
            return refuse("The recording " + lName + " cannot be used: " + problem);
    }

    // The peers' set-up comes last among the checks: a failing peer leaves
    // the window as it was.
    if (pMode == 6 || pMode == 8) {
        // LoadDTW runs for both DTW modes; a refusal here still leaves the previous mode in place.
        const ControlResult r = uDTW->LoadDTW();
        if (!r)
            return refuse("The DTW comparer could not load its word sets: " + r.error);
        if (pMode == 8) {
            std::array<bool, kFeaturesPerFrame> sf{};
            const ControlResult g = uDTW->GetSelectedFeature(sf);
            if (!g)
                return refuse("The DTW comparer did not give its features: " + g.error);
            // Mode 8 compares with the comparer's own feature selection, so that selection
            // replaces selFeat when the mode is committed.
            mask = sf;
        }
    }

    profilerMode = pMode;
    // For modes 0 and 1 this is the normalized folder; for the others it is the raw argument.
    m_wParh = pMode == 0 || pMode == 1 ? newPathWork : wParh;
    m_maxWordFrames = m_engine.ChangeTokenMaxFrames(0);
    lblWordFontSize = 14;
    // Modes that use no vocabulary keep the previous names and paths.
    if (usesVocabulary || pMode == 12) {
        nameVoc = vName;
        pathVoc = newPathVoc;
        nameLab = lName;
        pathWork = newPathWork;
    }
    // Recording into the vocabulary folder limits a word to 130 frames; noWordReason reports that
    // limit as 1.3 s.
    if (pMode == 0) {
        if (newPathWork.empty())
            m_maxWordFrames = m_engine.ChangeTokenMaxFrames(130);
        else
            lblWordFontSize = 8;
    }
    if (mask)
        selFeat = *mask;
    // Only modes 7 and 8 keep this list, because AllCls in SetProfilerMode clears it for the other
    // modes, which refill it from the store.
    if (vocWords) {
        wordList = *vocWords;
        listIndex = 0;
    }
    SetProfilerMode(profilerMode);
    return ControlResult::success();
}

void Profiler::SetWordNames()
{
    std::vector<std::string> names;
    std::int32_t n = 0;
    m_store.GetWordNames(names, n);
    if (n < 1)
        return;
    // The store's name list is 1-based: for n = 3 the words are names[1] to names[3]. When n < 1
    // the current list is left unchanged.
    wordList.assign(names.begin() + 1, names.begin() + 1 + n);
    listIndex = 0;
    changed();
}

void Profiler::wordTableChanged()
{
    std::vector<std::string> names;
    std::int32_t n = 0;
    m_store.GetWordNames(names, n);
    // Unlike SetWordNames, an empty table empties the list here.
    wordList.assign(names.begin() + 1, names.begin() + 1 + std::max<std::int32_t>(n, 0));
    const std::int32_t row = m_store.currentRow() - 1;
    // The store's current row becomes the selection when it names a listed word; otherwise the
    // first word is selected, or -1 when the list is empty. For example, row 4 with 3 words gives
    // listIndex 0.
    listIndex = row >= 0 && row < std::int32_t(wordList.size()) ? row : (wordList.empty() ? -1 : 0);
    changed();
    // Where the panes show stored words they show the word now current (an
    // empty table leaves nothing to show).
    if (!isBrowsingMode(profilerMode))
        return;
    if (listIsSelectable()) {
        itemIndex = listIndex;
        ShowStoredWord();
    } else {
        status = StatusNoToken;
        if (m_view)
            m_view->clearPanes();
    }
}

void Profiler::wordDataEditorOpened()
{
    if (listIsSelectable())
        m_store.setCurrentRow(listIndex + 1);
}

void Profiler::wordPickedInEditor(std::int32_t index)
{
    // Setting userPicksWord makes cboWordName_Click treat the pick as the user's and show the
    // stored word.
    if (busy() || m_listening || index < 0 || index >= std::int32_t(wordList.size()) || index == listIndex)
        return;
    userPicksWord = true;
    cboWordName_Click(index);
    changed();
}

void Profiler::SetNewVoc(const std::vector<std::string>& words, std::int32_t nWords)
{
    m_store.SetNewVoc(words, nWords);
}

void Profiler::AllCls()
{
    if (m_view)
        m_view->clearPanes();
    status = StatusNoToken;
    // In modes 7 and 8 the list holds the vocabulary that results are named from, so it survives a
    // clear.
    if (profilerMode != 7 && profilerMode != 8) {
        wordList.clear();
        listIndex = -1;
    }
    lblWord.text = " ";
    lblSay.text = "Word: ";
    changed();
}

void Profiler::SetProfilerMode(std::int32_t pm)
{
    // Modes outside 0 to 12 are ignored, leaving the current mode and layout as they are.
    if (pm < 0 || pm > 12)
        return;
    profilerMode = pm;
    caption = kCaptionWavescope + m_module.ModeNames(pm);
    AllCls();
    buttons[BtnNext].caption = "&Next word";
    buttons[BtnRepeat].caption = "&Repeat";
    // Every mode starts from the default slots and captions; speakLayout and browseLayout then
    // change only what they need.
    for (int b = BtnStop; b <= BtnTalvor; ++b)
        buttons[b].slot = b - BtnStop;
    buttons[BtnNext].slot = 0;
    lblSay.visible = true;
    lblWord.visible = true;
    lblWordOverFramePane = false;
    wordListVisible = false;

    // Repeat becomes Speak in the first place, and Stop and Next share the second, with Next
    // showing Stop's caption.
    auto speakLayout = [&] {
        buttons[BtnRepeat].caption = "Sp&eak";
        buttons[BtnRepeat].slot = 0;
        buttons[BtnStop].slot = 1;
        buttons[BtnNext].slot = 1;
        buttons[BtnNext].caption = buttons[BtnStop].caption;
    };
    // Repeat steps backwards as Previous, and the word list replaces the word label.
    auto browseLayout = [&] {
        buttons[BtnRepeat].caption = "Pre&vious";
        wordListVisible = true;
        lblWord.visible = false;
    };
    const std::string lab = nameLab + ".lab";
    switch (pm) {
    case 0:
        SetCmd(1, 0, 0, 0, 0, 0, 0, 1);
        // Only recording into the vocabulary folder starts a new label; recording into a folder
        // uses the words already in the store.
        if (m_wParh.empty())
            m_store.NewLab(joinPath(pathVoc, nameVoc), nameLab);
        SetWordNames();
        // -1 means no item has been said yet; the first Next moves to item 0.
        itemIndex = -1;
        changed();
        m_host.messageBox(kReadyToRecord, kWavescopeTitle, BoxIcon::Information, BoxButtons::Ok);
        break;
    case 1: {
        SetCmd(1, 1, 1, 0, 0, 0, 1, 1);
        browseLayout();
        const std::string file = joinPath(browsedFolder(pm, pathVoc, pathWork), lab);
        // A label file that cannot be opened stops the set-up before the list is filled and before
        // any word is shown.
        if (m_store.Open_Data(file, lab) == -1) {
            changed();
            m_host.messageBox(kCannotFind + file, kTalvorTitle, BoxIcon::Critical, BoxButtons::Ok);
            return;
        }
        SetWordNames();
        ShowStoredWord();
        break;
    }
    case 5:
    case 6:
        // The two modes differ only in their peer button: mode 5 enables HMM, and mode 6 enables
        // DTW.
        if (pm == 5)
            SetCmd(1, 1, 1, 0, 0, 1, 1, 1);
        else
            SetCmd(1, 1, 1, 0, 1, 0, 1, 1);
        browseLayout();
        m_store.Open_Data(joinPath(browsedFolder(pm, pathVoc, pathWork), lab), lab);
        SetWordNames();
        ShowStoredWord();
        changed();
        if (pm == 5)
            hideStatwalk();
        break;
    case 7:
    case 8:
        SetCmd(0, 1, 0, 0, 0, 0, 1, 1);
        speakLayout();
        lblSay.text = "";
        changed();
        if (pm == 7)
            hideStatwalk();
        break;
    case 10:
        SetCmd(1, 1, 1, 0, 0, 1, 1, 1);
        browseLayout();
        lblSay.visible = false;
        m_store.Open_Data(joinPath(browsedFolder(pm, pathVoc, pathWork), lab), lab);
        SetWordNames();
        ShowStoredWord();
        break;
    case 12:
        SetCmd(0, 1, 0, 0, 0, 0, 1, 1);
        m_store.NewVoc(5);
        lblSay.visible = false;
        lblWordOverFramePane = true;
        lblWord.text = kPressSpeak;
        speakLayout();
        break;
    default:
        break;
    }
    changed();
}

void Profiler::hideStatwalk()
{
    // FindWindowByCaption has already told the user when the window is missing, so nothing is
    // hidden then.
    if (const std::uint32_t h = FindWindowByCaption(statwalkCaption()))
        m_host.hidePeerWindow(h);
}

std::uint32_t Profiler::FindWindowByCaption(const std::string& captionText)
{
    // 0 means no window has that caption; callers test for 0 before sending anything to it.
    const std::uint32_t h = m_host.findWindow(captionText);
    if (h == 0)
        m_host.messageBox(kCannotFindWindow + captionText, kWavescopeTitle, BoxIcon::None, BoxButtons::Ok);
    return h;
}

// ---------------------------------------------------------------------------
// Recording cycle

void Profiler::failedTokenButtons()
{
    // Only Repeat, in its Speak role, is enabled in every case here, so the user can try again.
    switch (profilerMode) {
    case 0:
        // A take without a word leaves nothing to play; Save stays only for
        // the words recorded before it.
        SetCmd(0, 1, 0, hasWordToSave() ? 1 : 0, 0, 0, 1, 1);
        break;
    case 7:
    case 8:
        SetCmd(0, 1, 0, 0, 0, 0, 1, 1);
        break;
    // In mode 10, TALVOR stays disabled as well.
    case 10:
        SetCmd(0, 1, 0, 0, 0, 0, 0, 1);
        break;
    case 12:
        SetCmd(0, 1, 0, 0, 0, 0, 1, 1);
        lblWord.text = kPressSpeak;
        changed();
        break;
    default:
        break;
    }
}

void Profiler::StopCapture()
{
    m_engine.ReleaseSoundCardIn();
}

bool Profiler::StartListening(bool continuing)
{
    // A playback still timed must not close the new recording's input.
    m_host.stopPlayTimer();
    // The output device is closed before the input opens.
    m_engine.CloseSoundCardOut();
    const std::uint32_t window = m_host.ownWindow();
    if (window == 0)  // the engine could not tell us about the word
        m_host.messageBox("The analyser window is not registered: it cannot listen.", kWavescopeTitle,
                          BoxIcon::Critical, BoxButtons::Ok);
    if (window == 0 || (continuing ? m_engine.ContinueTokenProces(window) : m_engine.TokenProces(window)) == 0) {
        // The engine has shown the device's own text.
        m_listening = false;
        // Status 1 marks the failure, so Save_Lb_Pr, tokenWord's users and miPutWord_Click, which
        // all require status 0, refuse the empty take.
        status = 1;
        failedTokenButtons();
        showNoWord(kInputDidNotStart);
        return false;
    }
    m_listening = true;
    // No token exists until Recorded reads one from the engine.
    status = StatusNoToken;
    return true;
}

void Profiler::StopListening()
{
    if (!m_listening)
        return;
    // In run-time mode the stop only marks the request: Recorded sees it and does not restart
    // listening. Otherwise the token collected so far is read at once.
    if (m_module.runTime.RTmode >= 1) {
        // The utterance under way is still finished and passed on; the
        // listening loop ends after it.
        oldStatus = StatusStopped;
        return;
    }
    Recorded();
}

void Profiler::cmdRepeat_Click()
{
    if (busy() || m_listening)
        return;
    clearStopRequest();
    switch (profilerMode) {
    case 0:
    case 7:
    case 8:
    case 12:
        showListeningPrompt();
        if (StartListening())
            SetCmd(0, 0, 0, 0, 0, 0, 0, 0);
        break;
    case 1:
    case 5:
    case 6:
    case 10:
        // Here Repeat acts as Previous, and on the first word it does nothing.
        if (listIndex >= 1) {
            PreviousWord();
            if (listIsSelectable())
                lblWord.text = wordList[std::size_t(listIndex)];
            changed();
        }
        break;
    default:
        break;
    }
}

void Profiler::showListeningPrompt()
{
    // Modes that do not listen return without any notification.
    switch (profilerMode) {
    case 0:
        lblSay.text = kSay;
        lblSay.color = kRed;
        // The item to be said, in place of a failed token's reason.
        if (itemIndex >= 0 && itemIndex < std::int32_t(wordList.size()))
            lblWord.text = wordList[std::size_t(itemIndex)];
        lblWord.color = kRed;
        break;
    case 7:
    case 8:
        lblSay.text = kSayAWord;
        lblSay.color = kRed;
        lblWord.text = "";
        break;
    case 12:
        lblWord.text = kSayAString;
        lblWord.color = kRed;
        break;
    default:
        return;
    }
    changed();
}

std::optional<TokenWord> Profiler::tokenWord() const
{
    // With 10 margin frames, a token from wStart 30 to wStop 80 gives first 20 and 70 frames,
    // which is 10 frames each side of the word.
    const std::int64_t first = std::int64_t(wStart) - kMarginFrames;
    const std::int64_t frames = std::int64_t(wStop) - wStart + 2 * kMarginFrames;
    const std::int64_t firstSample = std::int64_t(startSample) - kMarginFrames * kSamplesPerFrame;
    // The engine delivers frames 0 .. wStop + 9 and samples 0 .. endSample + 800.
    if (first < 0 || wStop <= wStart || firstSample < 0)
        return std::nullopt;
    if ((first + frames) * kFeaturesPerFrame > std::int64_t(featureBuf.size()) ||
        first + frames > std::int64_t(wStop) + kMarginFrames)
        return std::nullopt;
    // The samples cover the same stretch as the frames, counted at kSamplesPerFrame per frame from
    // startSample's margin.
    const std::int64_t samples = frames * kSamplesPerFrame;
    if (firstSample + samples > std::int64_t(sampleBuf.size()) ||
        firstSample + samples > std::int64_t(endSample) + 801)
        return std::nullopt;
    TokenWord w;
    w.nFrames = std::int32_t(frames);
    w.v.assign(featureBuf.begin() + first * kFeaturesPerFrame,
               featureBuf.begin() + (first + frames) * kFeaturesPerFrame);
    w.s.assign(std::size_t(samples), 0);
    // Copied upward into the fresh vector; a range outside sampleBuf gives no word.
    if (!CopyIntegerBlock(w.s, 0, samples, sampleBuf, firstSample))
        return std::nullopt;
    return w;
}

bool Profiler::Save_Lb_Pr(std::string* error)
{
    // Only a valid token (status 0) is written.
    if (status != 0) {
        if (error)
            *error = "there is no valid token";
        return false;
    }
    if (wStart < 0 || wStop <= wStart || std::int64_t(wStop) * kFeaturesPerFrame > std::int64_t(featureBuf.size())) {
        if (error)
            *error = "the token's frames " + std::to_string(wStart) + " to " + std::to_string(wStop) +
                     " lie outside the recording";
        return false;
    }
    // Unlike tokenWord, no margin frames are included: from wStart 10 to wStop 60 the token has 50
    // frames.
    const std::span<const float> frames(featureBuf.data() + std::size_t(wStart) * kFeaturesPerFrame,
                                        std::size_t(wStop - wStart) * kFeaturesPerFrame);
    // Only the features marked in selFeat are written, and selectedFeatureCount gives their number
    // per frame.
    const std::vector<float> values = selectedFeatureValues(frames, selFeat);
    const WordSetEntry word{1, 0, wStop - wStart, 0};
    return writeTokenWordSet(joinPath(pathWork, "x.lb"), joinPath(pathWork, "x.pr"), word,
                             selectedFeatureCount(selFeat), values, error);
}

std::string Profiler::noWordReason() const
{
    switch (status) {
    case -1:
        if (m_discarded == 2) {
            // The maximum word length in seconds: 200 frames "2", 130 "1.3"
            // (an engine that stored nothing below 15 keeps its 200).
            const std::int32_t frames = m_maxWordFrames >= 15 ? m_maxWordFrames : 200;
            std::string seconds = std::to_string(frames / 100);
            if (frames % 100 != 0) {
                // The hundredths keep their leading zero and lose a trailing one: 130 frames gives
                // "130".substr(1) = "30", then "3", so "1.3"; 205 frames gives "05", so "2.05";
                // 200 frames gives no decimal part and yields "2".
                std::string hundredths = std::to_string(100 + frames % 100).substr(1);
                if (hundredths.back() == '0')
                    hundredths.pop_back();
                seconds += "." + hundredths;
            }
            return "too long (over " + seconds + " s)";
        }
        // The engine's discard code 1 means too short; codes other than 1 and 2 report that no
        // speech was found.
        return m_discarded == 1 ? kTooShort : kNoSpeechFound;
    case -2:
        return kStartedTooSoon;
    case 1:
        return kStoppedBeforeTheEnd;
    default:
        return kNoSpeechFound;
    }
}

void Profiler::showNoWord(const std::string& reason)
{
    // Modes 0, 7 and 8 split the message over both labels. Mode 12 has no say label, so it puts
    // the reason and the Speak prompt into the word label.
    switch (profilerMode) {
    case 0:
    case 7:
    case 8:
        lblSay.text = kNoWord;
        lblWord.text = reason;
        lblSay.color = kBlack;
        lblWord.color = kBlack;
        break;
    case 12:
        lblWord.text = std::string(kNoWord) + reason + ".  " + kPressSpeak;
        lblWord.color = kDarkBlue;
        lblWord.visible = true;
        break;
    default:
        return;
    }
    changed();
}

void Profiler::endRunTimeLoop()
{
    // Recorded tests for this value and does not restart run-time listening.
    oldStatus = StatusStopped;
}

void Profiler::Recorded()
{
    // Only the first notification of a listening is handled, so a queued duplicate cannot read a
    // second token.
    if (!m_listening)
        return;
    m_listening = false;
    m_engine.StopTokenProces();
    // The engine fills both buffers and the token bounds; the status it returns is 0 for a valid
    // word.
    status = m_engine.GetTokenParam(featureBuf.data(), &wStart, &wStop, sampleBuf.data(), &startSample,
                                    &endSample);
    m_discarded = m_engine.GetTokenDiscard();
    // The samples held run to 800 past the token's end, capped at the buffer size: an endSample of
    // 12000 gives 12800. A non-positive sum leaves the previous count.
    if (std::int64_t(endSample) + 800 > 0)
        sampleCount = std::int32_t(std::min<std::int64_t>(std::int64_t(endSample) + 800, std::int64_t(sampleBuf.size())));

    // Modes below 7 label a recorded word. Modes 7 and above keep the prompt label until a result
    // is shown.
    if (profilerMode < 7)
        lblSay.text = "WORD: ";
    lblSay.color = kBlack;
    lblWord.color = kBlack;
    changed();
    if (status != 0) {
        if (m_view) {
            m_view->clearPanes();
            m_view->redrawWave();
        }
    } else {
        if (m_view)
            m_view->Display();
        if (miReplayChecked)
            PlayToken();
    }

    // Any peer call below can let the window be left, because Exitus increments m_exits. After
    // each such call the count is compared, and if it has changed nothing more is touched.
    const std::uint64_t exits = m_exits;
    const bool valid = status == 0;
    bool produced = valid;  // a result that run-time output may pass on
    // No message box for a token without a word (run-time listening goes
    // on): the reason stands where the word would.
    if (!valid)
        showNoWord(noWordReason());
    // Also ends the run-time loop, so a failure is shown once, not after every utterance.
    auto tokenFailed = [&](const std::string& text) {
        produced = false;
        failedTokenButtons();
        endRunTimeLoop();  // no message box per utterance
        m_host.messageBox(text, kWavescopeTitle, BoxIcon::Critical, BoxButtons::Ok);
    };
    auto showResultLabel = [&] {
        lblWord.color = kDarkBlue;
        lblWord.visible = true;
    };

    switch (profilerMode) {
    case 0:
        if (!valid) {
            failedTokenButtons();
            return;
        }
        // After the last item, for example item 2 of 3, Next stays disabled and the user is told
        // that all words are recorded. Otherwise Next is enabled and TALVOR is disabled until
        // then.
        if (itemIndex >= std::int32_t(wordList.size()) - 1) {
            SetCmd(0, 1, 1, 1, 0, 0, 1, 1);
            m_host.messageBox(kAllRecorded, kWavescopeTitle, BoxIcon::None, BoxButtons::Ok);
        } else {
            SetCmd(1, 1, 1, 1, 0, 0, 0, 1);
        }
        break;
    case 7:
        if (!valid) {
            SetCmd(0, 1, 0, 0, 0, 0, 1, 1);
            break;
        }
        showResultLabel();
        {
            std::string error;
            // The statwalk window reads the token from x.lb and x.pr in the work path, so they
            // must be written before it is asked.
            if (!Save_Lb_Pr(&error)) {
                tokenFailed("The token could not be written: " + error);
                break;
            }
        }
        // waitingResult is set so that the recogniser's answer, which arrives as a word index in
        // Form_KeyDown, is shown as the result.
        if (const std::uint32_t h = FindWindowByCaption(statwalkCaption())) {
            waitingResult = true;
            BusyScope busyScope(*this);
            m_host.sendMessage(h, StatwalkCommand, CommandRecognise, 0);
        } else {
            // Nothing can recognise the token; in run-time listening the loop
            // ends here rather than showing the box after every word.
            produced = false;
            endRunTimeLoop();
        }
        if (m_exits != exits)
            return;  // the window was left while the recogniser had the token
        SetCmd(0, 1, 1, 0, 0, 1, 1, 1);
        break;
    case 8: {
        if (!valid) {
            SetCmd(0, 1, 0, 0, 0, 0, 1, 1);
            break;
        }
        showResultLabel();
        std::string error;
        if (!Save_Lb_Pr(&error)) {
            tokenFailed("The token could not be written: " + error);
            break;
        }
        // A missing comparer, a failed call or an index outside the list all leave -1, shown as an
        // empty word; only a real index counts as a result.
        std::int32_t index = -1;
        if (uDTW) {
            BusyScope busyScope(*this);
            if (!uDTW->GetRecogWord(index))
                index = -1;
        }
        if (m_exits != exits)
            return;
        if (index < 0 || index >= std::int32_t(wordList.size()))
            index = -1;
        wIndex = index;
        waitingResult = false;
        lblSay.text = kRecognized;
        lblSay.color = kDarkBlue;
        lblWord.text = index >= 0 ? wordList[std::size_t(index)] : std::string();
        produced = index >= 0;
        SetCmd(0, 1, 1, 0, 1, 0, 1, 1);
        break;
    }
    case 10:
        if (valid) {
            showResultLabel();
            SetCmd(0, 1, 1, 0, 0, 0, 0, 1);
        } else {
            SetCmd(0, 1, 0, 0, 0, 0, 0, 1);
        }
        break;
    case 12: {
        showResultLabel();
        if (!valid) {
            SetCmd(0, 1, 0, 0, 0, 0, 1, 1);
            break;
        }
        // The chain viewer takes the token with its margins as word 1 and names the match; a
        // result of 0 counts as a produced result.
        const std::optional<TokenWord> word = tokenWord();
        if (!word || !uChainview) {
            tokenFailed("The token lies outside the recording and cannot be matched.");
            break;
        }
        std::string name;
        std::int32_t result = -1;
        {
            BusyScope busyScope(*this);
            uChainview->PutWordData(1, word->v, word->s, word->nFrames, name, result);
        }
        if (m_exits != exits)
            return;
        waitingResult = false;
        lblWord.text = name;
        produced = result == 0;
        SetCmd(0, 1, 1, 0, 0, 1, 1, 1);
        break;
    }
    default:
        break;
    }
    changed();

    // A new token makes the exit question about unsaved data apply again.
    isSavedData = false;
    // Read before oldStatus is overwritten. A stop set earlier by StopListening or tokenFailed, or
    // one set during run-time output, ends the loop after this token.
    const bool stopRequested = oldStatus == StatusStopped;
    oldStatus = status;
    if (m_module.runTime.RTmode >= 1) {
        if (produced)
            runTimeOutputEndOfRecording();
        if (m_exits != exits)
            return;
        if (!stopRequested && oldStatus != StatusStopped) {
            // Listening continues through ContinueTokenProces instead of starting afresh.
            if (StartListening(true)) {
                SetCmd(0, 0, 0, 0, 0, 0, 0, 0);
                // Listening goes on, so the failed token's "No word" (which
                // asks for Speak) gives way to the prompt; a result stays.
                if (!valid)
                    showListeningPrompt();
            }
        } else {
            StopCapture();  // the run-time loop is over
        }
    }
}

void Profiler::Form_KeyDown(std::int32_t keyCode)
{
    if (keyCode == TokenKeyDone) {
        // A notification queued before the listening ended is not a second token.
        if (m_listening)
            Recorded();
        return;
    }
    // The engine's buffer filled before a word ended. Listening restarts in continuing form, and a
    // failed restart is handled as in StartListening.
    if (keyCode == TokenKeyBufferFull) {
        if (!m_listening)
            return;
        m_engine.StopTokenProces();
        if (m_engine.ContinueTokenProces(m_host.ownWindow()) == 0) {
            m_listening = false;
            status = 1;
            failedTokenButtons();
            showNoWord(kInputDidNotStart);
        }
        return;
    }
    // While a result is awaited, any code from 0 to the word count minus one is taken as the
    // recognised word's index, before the command keys are tested.
    if (waitingResult && keyCode >= 0 && keyCode < std::int32_t(wordList.size())) {
        waitingResult = false;
        lblSay.text = kRecognized;
        lblSay.color = kDarkBlue;
        lblWord.text = wordList[std::size_t(keyCode)];
        changed();
        if (m_module.runTime.RTmode >= 1)
            runTimeOutputAnswerKey(keyCode);
        return;
    }
    // KeyBringBack and KeyEnable re-enable the window that cmdHmm_Click disabled while a statwalk
    // window had control.
    switch (keyCode) {
    case KeyBringBack:
        setEnabled(true);
        if (m_view)
            m_view->raiseAndRepaint();
        break;
    case KeyExit:
        Exitus();
        break;
    case KeyHide:
        setShown(false);
        break;
    case KeyEnable:
        setEnabled(true);
        break;
    default:
        break;
    }
}

void Profiler::PlayToken()
{
    // A playback still timed is cut off before the new one opens the output.
    m_host.stopPlayTimer();
    m_engine.CloseSoundCardOut();
    // The input stays open during a listening, so playback does not end the capture.
    if (!m_listening)
        m_engine.CloseSoundCardIn();
    std::int64_t start = 0;
    std::int64_t count = sampleCount;
    // A valid token plays 400 samples either side of the word: startSample 1000 and endSample 9000
    // give start 600 and count 8800. Otherwise every sample held is played from 0.
    if (status == 0) {
        start = std::int64_t(startSample) - 400;
        count = std::int64_t(endSample) - startSample + 800;
    }
    // Only a stretch that lies inside the samples held is played.
    if (count <= 0 || start < 0 || start + count > std::int64_t(sampleBuf.size()))
        return;
    if (m_engine.OpenSoundCardOut(sampleBuf.data() + start, std::int32_t(count)) == 0)
        return;
    // The timer runs for the playback's length at 8000 samples per second: 8800 samples give 1100
    // ms, after which playTimerTick closes the output.
    m_host.startPlayTimer(int(count * 1000 / 8000));
}

void Profiler::playTimerTick()
{
    m_host.stopPlayTimer();
    m_engine.CloseSoundCardOut();
}

// ---------------------------------------------------------------------------
// Commands

void Profiler::selectEntry(std::int32_t index)
{
    // An index outside the list leaves the selection as it was, but the view is still notified.
    if (index >= 0 && index < std::int32_t(wordList.size()))
        listIndex = index;
    changed();
}

void Profiler::cmdNext_Click()
{
    if (busy() || m_listening)
        return;
    const std::int32_t count = std::int32_t(wordList.size());
    if (profilerMode == 0) {
        // The take for the current item goes into the store before the next item; with no item yet
        // (-1) there is nothing to store.
        if (itemIndex != -1)
            miPutWord_Click();
        // After the last item Next does nothing more.
        if (itemIndex + 1 >= count)
            return;
        ++itemIndex;
        selectEntry(itemIndex);
        lblWord.text = wordList[std::size_t(itemIndex)];
        changed();
        // Selecting the item starts listening for it at once, as the Speak button would.
        cmdRepeat_Click();
    } else if (isBrowsingMode(profilerMode)) {
        // Stepping is clamped at the last word, so Next on it does nothing.
        if (listIndex < count - 1) {
            NextWord();
            if (listIsSelectable())
                lblWord.text = wordList[std::size_t(listIndex)];
            changed();
        }
    }
}

void Profiler::cmdSave_Click()
{
    if (busy())
        return;
    // The current token goes into the store before the label file is written, so the take just
    // made is saved too.
    if (profilerMode == 0 || profilerMode == 10) {
        miPutWord_Click();
        miSaveVoc_Click();
    }
}

void Profiler::cmdDtw_Click()
{
    if (busy() || !uDTW)
        return;
    BusyScope busyScope(*this);
    // Mode 6 makes the selected stored word the comparer's pattern before showing it. Mode 8 shows
    // the comparison from the last recognition.
    if (profilerMode == 6) {
        if (!listIsSelectable())
            return;
        if (uDTW->SetPMword(listIndex))
            uDTW->ShowDTW(1);
    } else if (profilerMode == 8) {
        uDTW->ShowDTW(1);
    }
}

void Profiler::cmdHmm_Click()
{
    if (busy())
        return;
    switch (profilerMode) {
    case 5:
    case 7: {
        // Mode 5 sends the selected list index to the statwalk window; mode 7 sends its HMM
        // command.
        if (profilerMode == 5 && !listIsSelectable())
            return;
        const std::int32_t picked = listIndex;
        if (const std::uint32_t h = FindWindowByCaption(statwalkCaption())) {
            // The window stays disabled until a KeyEnable or KeyBringBack key code comes back
            // through Form_KeyDown.
            setEnabled(false);
            BusyScope busyScope(*this);
            if (profilerMode == 5)
                m_host.sendMessage(h, StatwalkPick, std::uint32_t(picked), 0);
            else
                m_host.sendMessage(h, StatwalkCommand, CommandHmmButton, 0);
        }
        break;
    }
    case 10:
    case 12: {
        // Only a valid token can be passed to the chain viewer.
        if (status != 0 || !uChainview)
            return;
        if (profilerMode == 10 && !listIsSelectable())
            return;
        const std::optional<TokenWord> word = tokenWord();
        if (!word)
            return;
        // In mode 10 the viewer gets the stored word's 1-based row and its name; in mode 12 it
        // gets row 1 and an empty name.
        const std::int32_t i = profilerMode == 10 ? listIndex + 1 : 1;
        std::string name = profilerMode == 10 ? wordList[std::size_t(listIndex)] : std::string();
        std::int32_t result = -1;
        BusyScope busyScope(*this);
        uChainview->PutWordData(i, word->v, word->s, word->nFrames, name, result);
        uChainview->ShowChainview(1);
        break;
    }
    default:
        break;
    }
}

void Profiler::cmdExit_Click()
{
    if (!busy())
        Exitus();
}

void Profiler::miTalvor_Click()
{
    if (!busy())
        Exitus();
}

void Profiler::miReplay_Click()
{
    // When checked, each token in Recorded and each word shown by ShowStoredWord is played back
    // automatically.
    miReplayChecked = !miReplayChecked;
    changed();
}

void Profiler::chooseColour(std::uint32_t& colour)
{
    if (busy())
        return;
    // An empty result means the user cancelled, and the colour is left unchanged.
    if (const std::optional<std::uint32_t> c = m_host.chooseColor(colour)) {
        colour = *c;
        if (m_view)
            m_view->redrawShown();
    }
}

void Profiler::cboWordName_DropDown()
{
    // Opening the list marks the next click as the user's own pick, so that click loads the stored
    // word.
    if (isBrowsingMode(profilerMode))
        userPicksWord = true;
}

void Profiler::cboWordName_Click(std::int32_t index)
{
    if (busy() || index < 0 || index >= std::int32_t(wordList.size()))
        return;
    listIndex = index;
    // Selection events the code itself causes only move the index. Only a user pick shows the
    // word, and it clears the flag.
    if (!userPicksWord)
        return;
    userPicksWord = false;
    itemIndex = index;
    // In modes 7 and 8 the list holds vocabulary words that have no stored recording to show.
    if (profilerMode != 7 && profilerMode != 8)
        ShowStoredWord();
}

bool Profiler::Form_Unload()
{
    // false keeps the window open.
    if (busy())
        return false;
    return Exitus();
}

bool Profiler::miPutWord_Click()
{
    // Requires a valid token and a selected word; the token is stored, margins included, in row
    // listIndex + 1 under the listed name.
    if (status != 0 || !listIsSelectable())
        return false;
    const std::optional<TokenWord> word = tokenWord();
    if (!word)
        return false;
    const std::string name = wordList[std::size_t(listIndex)];
    return m_store.PutWordData(listIndex + 1, word->v, word->s, word->nFrames, name) == 0;
}

bool Profiler::hasWordToSave() const
{
    // True when the store already holds recorded words, or when the current token could be put
    // into it.
    return m_store.wordsWithData() > 0 || (status == 0 && listIsSelectable() && tokenWord().has_value());
}

bool Profiler::miSaveVoc_Click()
{
    const std::string lab = nameLab + ".lab";
    std::string folder = pathVoc;
    // In modes 0 and 1 pathWork holds the folder name itself, so it is joined under the vocabulary
    // folder.
    if (profilerMode == 10)
        folder = joinPath(pathVoc, kStringsFolder);
    else if (!pathWork.empty())
        folder = joinPath(pathVoc, pathWork);
    const bool saved = m_store.SaveFiles(joinPath(folder, lab), lab) == 0;
    // Only a successful write stops Exitus from asking about unsaved data.
    if (saved)
        isSavedData = true;
    return saved;
}

bool Profiler::Exitus()
{
    auto exitQuestion = [&] {
        return m_host.messageBox(kExitQuestion, kWavescopeTitle, BoxIcon::Question, BoxButtons::YesNo) ==
               BoxAnswer::Yes;
    };
    // Every branch returns false when the user declines, leaving the mode and devices as they
    // were.
    switch (profilerMode) {
    case 0:
        // Without a word to save there is nothing to ask about: a take that
        // brought no word is never written as an empty recording.
        if (!isSavedData && hasWordToSave()) {
            const BoxAnswer a =
                m_host.messageBox(kNotSavedQuestion, kWavescopeTitle, BoxIcon::Question, BoxButtons::YesNoCancel);
            if (a == BoxAnswer::Cancel)
                return false;
            if (a == BoxAnswer::Yes) {
                miPutWord_Click();
                if (!miSaveVoc_Click())
                    return false;  // the store said why; nothing is lost
            }
        }
        if (!exitQuestion())
            return false;
        break;
    case 1:
    case 6:
    case 8:
    case 10:
    case 12:
        if (!exitQuestion())
            return false;
        break;
    case 5:
    case 7:
        if (!exitQuestion())
            return false;
        if (const std::uint32_t h = FindWindowByCaption(statwalkCaption())) {
            BusyScope busyScope(*this);
            m_host.sendMessage(h, StatwalkCommand, CommandClose, 0);
        }
        break;
    default:
        break;
    }

    // Counted first, so that Recorded, still waiting on a peer call, sees the exit and leaves the
    // window state alone.
    ++m_exits;
    if (m_view)
        m_view->unloadHelpers();
    if (m_listening) {
        m_engine.StopTokenProces();
        m_listening = false;
    }
    m_host.stopPlayTimer();
    waitingResult = false;
    endRunTimeLoop();
    StopCapture();
    m_engine.CloseSoundCardOut();
    setEnabled(true);
    // The window is re-enabled before it is hidden, so it is not left disabled by a statwalk
    // window that had control.
    setShown(false);
    return true;
}

// ---------------------------------------------------------------------------
// Word browsing

void Profiler::ShowStoredWord()
{
    // Loads store row listIndex + 1 into the same buffers and bounds a recorded token uses, so
    // Play, HMM and Save treat it as one.
    if (!listIsSelectable())
        return;
    std::int32_t k = listIndex + 1;
    std::int32_t frames = 0;
    std::int32_t st = 0;
    std::string name;
    m_store.GetWordData(k, featureBuf, sampleBuf, frames, name, st);
    // The store delivers features and samples for a status of 0 or below,
    // except for an empty table (status -2 and no frames); a word is shown
    // only with 10 margin frames on each side and one frame between them.
    const bool delivered = st <= 0 && frames > 0;
    // For example, 50 frames give status 0, wStart 10 and wStop 40. Fifteen frames give
    // StatusNoToken and wStop 5, below wStart, which tokenWord refuses. A positive store status is
    // kept.
    status = delivered && frames >= 2 * kMarginFrames + 1 ? 0 : (st > 0 ? st : StatusNoToken);
    if (k - 1 >= 0 && k - 1 < std::int32_t(wordList.size()))
        wordList[std::size_t(k - 1)] = name;
    sampleCount = delivered ? std::int32_t(std::min<std::int64_t>(std::int64_t(frames) * kSamplesPerFrame,
                                                                  std::int64_t(sampleBuf.size())))
                            : 0;
    // The stored word already carries its 10 margin frames, so the word proper lies between them.
    wStop = frames - kMarginFrames;
    wStart = kMarginFrames;
    startSample = kMarginFrames * kSamplesPerFrame;
    endSample = (frames - kMarginFrames) * kSamplesPerFrame;
    changed();
    if (m_view)
        m_view->Display();
    if (miReplayChecked && sampleCount > 0)
        PlayToken();
}

void Profiler::PreviousWord()
{
    if (wordList.empty())
        return;
    const std::int32_t last = std::int32_t(wordList.size()) - 1;
    const std::int32_t i = listIndex;
    // An index past the end moves to the last word, and the first word stays selected but is shown
    // again.
    if (i > last)
        listIndex = last;
    else if (i > 0)
        listIndex = i - 1;
    else
        listIndex = 0;
    ShowStoredWord();
}

void Profiler::NextWord()
{
    // A step is never a user pick, so a later programmatic selection event does not reload a word.
    userPicksWord = false;
    if (wordList.empty())
        return;
    const std::int32_t last = std::int32_t(wordList.size()) - 1;
    const std::int32_t i = listIndex;
    // From -1 the step goes to the first word. At or past the last word it stays on the last,
    // which is shown again.
    if (i < last)
        listIndex = i >= 0 ? i + 1 : 0;
    else
        listIndex = last;
    ShowStoredWord();
}

}  // namespace talvor::analyser
