// Starting every operating mode from the End page against hosted controls that
// record their calls: the order of the calls, the files made under the program
// folder, the programs started, and where the wizard ends; then the working
// copies byte for byte, the reading of a model configuration, and every way a
// start can fail.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>

#include "FakeControls.h"
#include "WizardFixture.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/ResultFile.h"
#include "common/StatwalkConfig.h"
#include "common/VocabularyFile.h"
#include "common/WordSetFile.h"

using namespace talvor;
using namespace talvor::workbench;
using namespace talvor::workbench::test;
namespace fs = std::filesystem;

namespace {

// Stored feature value of frame f, feature i of a recording: tells every
// frame and feature apart.
float storedValue(int recording, int frame, int feature)
{
    // The value encodes recording, frame and feature as decimal places, plus 0.25. For example,
    // recording 1, frame 40, feature 19 gives 10000 + 4000 + 19 + 0.25 = 14019.25. The values stay
    // distinct while frame and feature are below 100, which holds for the recordings here.
    return float(recording * 10000 + frame * 100 + feature) + 0.25f;
}

// These are the four number columns of one .lab line, in file order.
struct LabWord {
    int number, label, length, offset;
};

// Each word gives one tab-separated line: the four numbers, the text "word", a trailing tab and
// CRLF. No count line precedes them.
std::string labText(const std::vector<LabWord>& words)
{
    std::string s;
    for (const LabWord& w : words)
        s += signedDecimal(std::int64_t(w.number)) + "\t" + signedDecimal(std::int64_t(w.label)) + "\t" + signedDecimal(std::int64_t(w.length)) + "\t" +
             signedDecimal(std::int64_t(w.offset)) + "\tword\t\r\n";
    return s;
}

// Each frame holds 20 native floats of 4 bytes, so 80 bytes per frame. parBytes(1, 60) is 4800
// bytes.
std::string parBytes(int recording, int frames)
{
    std::string s;
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < 20; ++i) {
            const float v = storedValue(recording, f, i);
            char b[4];
            std::memcpy(b, &v, 4);
            s.append(b, 4);
        }
    return s;
}

// The recordings of the tree: s1 with a gap between its words (so .lab
// offsets are not running sums), s2 with one word.
const std::vector<LabWord> kS1{{0, 0, 3, 0}, {1, 2, 2, 30}};
// s2 has one word of label 1 and 4 frames. With the 10 margin frames it reads stored frames 10 to
// 13 of its 24.
const std::vector<LabWord> kS2{{0, 1, 4, 0}};

// Everything under a folder: relative path -> content ("<dir>" for folders).
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    // Folders are recorded as "<dir>", so a folder that is made or removed shows up as a change.
    // The map is keyed and ordered by relative path.
    std::map<std::string, std::string> m;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory()) {
            m[rel] = "<dir>";
        } else {
            std::string bytes;
            readFileWhole(e.path().string(), &bytes);
            m[rel] = bytes;
        }
    }
    return m;
}

// The paths created or changed between two snapshots (removed ones with "-").
std::vector<std::string> changes(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after)
{
    // Paths that are new or whose content differs come first, in sorted order, followed by the
    // removed ones. For example, before {a:x, c:z} and after {a:y, b:z} give [a, b, -c].
    std::vector<std::string> out;
    for (const auto& [k, v] : after) {
        auto it = before.find(k);
        if (it == before.end() || it->second != v)
            out.push_back(k);
    }
    for (const auto& [k, v] : before)
        if (!after.count(k))
            out.push_back("-" + k);
    return out;
}

// A name not in the list gives -1. Set as a list index, that leaves the list with nothing
// selected.
int indexOf(const std::vector<std::string>& list, const std::string& s)
{
    auto it = std::find(list.begin(), list.end(), s);
    return it == list.end() ? -1 : int(it - list.begin());
}

class RunModeFixture : public WizardFixture {
protected:
    FakeControls controls;
    std::vector<std::string> reportSeen;  // every report line shown while the test ran

    void SetUp() override
    {
        WizardFixture::SetUp();
        // The log is given the program folder. The expected calls below write that folder as APP.
        controls.log.appPath = dir.path();
        // The fixture's w is given the three fake controls, whose calls are logged by name and
        // arguments.
        w.setControls(&controls.wavescope, &controls.dtw, &controls.chainview);
        // Every distinct non-empty report line is kept as the report changes, because later lines
        // can replace earlier ones and the final text alone would miss them.
        host.onChange = [this] {
            for (const std::string& line : w.report.lines())
                if (!line.empty() && std::find(reportSeen.begin(), reportSeen.end(), line) == reportSeen.end())
                    reportSeen.push_back(line);
        };
    }

    // A line counts as seen if it contains the text anywhere.
    bool sawReport(const std::string& text) const
    {
        return std::any_of(reportSeen.begin(), reportSeen.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    fs::path voc() const { return data() / "digits"; }

    // The run tree as it was first made: DATA and the job files of an earlier
    // case go first.
    void remakeRunTree()
    {
        // Both job files at the top of the program folder are removed with DATA. Otherwise an
        // earlier row's files would already be there and would not show as changes.
        fs::remove_all(dir.path() + "/DATA");
        for (const char* f : {"STATWALK1.EDF", "STATWALK2.EDF"})
            fs::remove(dir.path() + "/" + f);
        makeRunTree();
    }

    // DATA/digits: three words, recordings s1 and s2 (.lab, .par, .rec), the
    // work directories dtw1 and hmm1 (trained with c1 and ene, 5 states, 2
    // mixtures), and the word-string recording w1.
    void makeRunTree()
    {
        // A vocabulary file is a count line followed by index/word lines, each ended by CRLF.
        writeFile(voc() / "digits.voc", " 3 \r\n0  one\r\n1  two\r\n2  three\r\n");
        writeFile(voc() / "s1.lab", labText(kS1));
        // s1 uses stored frames 10 to 12 and 40 to 41 of its 60 frames: each .lab offset plus the
        // 10 margin frames.
        writeFile(voc() / "s1.par", parBytes(1, 60));
        // s1.rec holds 60 × 160 zero bytes.
        writeFile(voc() / "s1.rec", std::string(60 * 160, '\0'));
        writeFile(voc() / "s2.lab", labText(kS2));
        writeFile(voc() / "s2.par", parBytes(2, 24));
        // dtw1 starts empty. hmm1 holds the trainer's configuration copy, which marks it as a
        // folder of models.
        fs::create_directories(voc() / "dtw1");
        writeFile(voc() / "hmm1" / "STATWALK1.EDF", modelCopy());
        // The word-string recording lives under _strings: one word of 2 frames in 22 stored
        // frames.
        writeFile(voc() / "_strings" / "w1.lab", labText({{0, 0, 2, 0}}));
        writeFile(voc() / "_strings" / "w1.par", parBytes(3, 22));
    }

    // The configuration names s3, which has no recording. Reading a configuration only counts and
    // lists the names, giving "Number of training files:  3".
    static StatwalkConfig modelConfig()
    {
        StatwalkConfig c;
        c.mode = ModeHmmTraining;
        c.vocabulary = "digits";
        c.workDirectory = "hmm1";
        c.features[0] = c.features[19] = true;
        c.featureCount = 2;
        c.files = {"s1", "s2", "s3"};
        c.states = 5;
        c.mixtures = 2;
        return c;
    }
    static std::string modelCopy()
    {
        std::string text;
        // A failure here is reported against the test that called modelCopy.
        EXPECT_TRUE(statwalkConfigText(modelConfig(), &text));
        return text;
    }

    // Saves an experiment of mode m (vocabulary digits, reference s1 and s2,
    // features c1 and ene) with a scratch wizard; returns its path.
    std::string experiment(int m, const std::string& work)
    {
        // The experiment is saved by a separate wizard with its own host, programs and state, so
        // the wizard under test is left untouched.
        FakeHost h;
        FakePrograms p;
        ModuleState st;
        st.AppPath = dir.path();
        Wizard x(h, p, st);
        x.Form_Load();
        x.mode = m;
        x.vocName = "digits";
        x.sourceFile = "s1";
        x.workDir = work;
        x.controls.lstRefSelected = {"s1", "s2"};
        x.controls.chkFeature[0] = x.controls.chkFeature[19] = true;
        // Each mode's experiment goes to exp<m>.cfv in the program folder. A second call for the
        // same mode writes over it.
        const std::string path = dir.path() + "/exp" + std::to_string(m) + ".cfv";
        EXPECT_TRUE(x.Save_CFV(path));
        return path;
    }

};

}  // namespace

namespace {

// How a row of the mode table walks the wizard.
struct Pass {
    // The fields say how each page is filled. Fields that are empty or false leave that choice as
    // the page has it.
    int mode = 0;
    bool newVocabulary = false;   // mode 0: New, named "animals" with "cat" and "dog"
    bool wordStrings = false;     // word strings of an existing vocabulary
    std::string file;             // page 3: typed (mode 0) or chosen
    std::vector<std::string> refs;  // page 4
    std::string newDirectory;     // page 5: typed; else `workDir` chosen
    std::string workDir;
    std::string experiment;       // mode 13: the experiment file to load
    bool hide = false;            // page 8: hide the wizard (run-time output)
};

// Walks from page 0 to the End page, filling each page as a user would;
// false when a page stays.
bool walkTo(Wizard& w, const Pass& p, FakeHost& host)
{
    WizardControls& c = w.controls;
    for (int step = 0; step < 12 && w.currentPage() != PageEnd; ++step) {
        switch (w.currentPage()) {
        case PageBegin:
            c.optMode = p.mode;
            if (!p.experiment.empty())
                host.fileAnswers.push_back(p.experiment);
            break;
        case PageVocabulary:
            // digits is picked by name, since the order of the list is the wizard's.
            c.lstVocIndex = indexOf(c.lstVoc, "digits");
            w.lstVoc_Click();
            if (p.newVocabulary)
                w.optVocab_Click(1);
            if (p.wordStrings)
                w.optVocStr_Click(1);
            break;
        case PageNewVocabulary:
            // optVocStr 0 means a new vocabulary of typed words. Otherwise the first two word
            // strings are picked by double-click.
            if (c.optVocStr == 0) {
                c.txtVocName = "animals";
                w.txtVocName_Change();
                for (const char* word : {"cat", "dog"}) {
                    c.txtWord = word;
                    w.txtWord_Enter();
                }
            } else {
                c.lstStrTextIndex = 0;
                w.lstStrText_DblClick();
                c.lstStrTextIndex = 1;
                w.lstStrText_DblClick();
            }
            break;
        case PageFile:
            // A name box that is enabled means a new recording, and its name is typed. Otherwise
            // an existing recording is picked from the list.
            if (c.txtFileNameEnabled) {
                c.txtFileName = p.file;
                w.txtFileName_Change();
            } else {
                c.lstFilesIndex = indexOf(c.lstFiles, p.file);
            }
            break;
        case PageReferences:
            for (const std::string& r : p.refs) {
                c.lstRefAvailableIndex = indexOf(c.lstRefAvailable, r);
                w.cmdAdd_Click();
            }
            break;
        case PageWorkDir:
            // Option 0 is a new directory, whose name is typed. Option 1 picks an existing one by
            // name.
            if (!p.newDirectory.empty()) {
                w.optDirectory_Click(0);
                c.txtWorkDir = p.newDirectory;
            } else {
                w.optDirectory_Click(1);
                c.lstWorkDirIndex = indexOf(c.lstWorkDir, p.workDir);
            }
            break;
        case PageFeatures:
            // The features used are indexes 0 and 19, which become the two 1s of kMask.
            c.chkFeature.fill(false);
            c.chkFeature[0] = c.chkFeature[19] = true;
            w.chkFeature_Click();
            break;
        case PageOther:
            // A user can tick or untick only a box that is not greyed.
            if (c.resultPassingEnabled && c.chcRThideEnabled)
                c.chcRThide = p.hide;
            break;
        default:
            break;
        }
        // A page that refuses Next keeps its number. The walk then gives up so the caller can
        // print the host's messages.
        const int before = w.currentPage();
        w.cmdNext_Click();
        if (w.currentPage() == before)
            return false;
    }
    return w.currentPage() == PageEnd;
}

// One row gives a mode's walk and everything its final Next must produce.
struct ModeRow {
    const char* name;
    Pass pass;
    std::vector<std::string> calls;
    std::vector<std::string> files;  // created or changed under the program folder
    std::vector<std::string> started;
    int page;
    bool visible;
    std::string caption;
    bool timer;
    std::vector<std::string> report;  // lines shown on the way
};

// The three strings share the same arguments except the first (0 or 1) and the second to last (0,
// or 1 when the wizard hides).
const std::string kRt0 = "wavescope.SetRunTimeMode(0,result.txt,TALVOR recog,1025,0,127.0.0.1,11111,0,0)";
const std::string kRt1 = "wavescope.SetRunTimeMode(1,result.txt,TALVOR recog,1025,0,127.0.0.1,11111,0,0)";
const std::string kRt1Hide = "wavescope.SetRunTimeMode(1,result.txt,TALVOR recog,1025,0,127.0.0.1,11111,1,0)";
const std::string kHead1 = "wavescope.SetControls(dtw,chainview)";
const std::string kHead2 = "chainview.SetPruneTreshold(500)";
const std::string kHead3 = "wavescope.SetAppPath(APP)";
// The string has 21 characters: the flags of features 0 to 19, then one more 0.
const std::string kMask = "100000000000000000010";  // c1 and ene, then the closing 0

// These are the four calls every start makes first, in this order. The mode's own calls follow.
std::vector<std::string> head(const std::string& rt) { return {kHead1, kHead2, kHead3, rt}; }
// a is taken by value, so each row builds its own list.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string kDesign = kDesignCaption;

}  // namespace

TEST_F(RunModeFixture, EveryModeStartsWithItsCallsFilesAndPrograms)
{
    // These are the prefixes of the word sets of s1 and s2 in dtw1. The LB or PR ending is added
    // per row.
    const std::string s1 = "DATA/digits/dtw1/s1.", s2 = "DATA/digits/dtw1/s2.";
    const ModeRow rows[] = {
        {"0 with words", {.mode = 0, .file = "s3"}, plus(head(kRt0), {"wavescope.LoadMode(0,digits,s3,)"}), {}, {}, 0,
         true, kDesign, false, {}},
        {"0 with strings", {.mode = 0, .wordStrings = true, .file = "w2"},
         plus(head(kRt0), {"wavescope.SetNewVoc(one_two,1)", "wavescope.LoadMode(0,digits,w2,_strings/)"}), {}, {},
         0, true, kDesign, false, {}},
        {"0 with a new vocabulary", {.mode = 0, .newVocabulary = true, .file = "a1"},
         plus(head(kRt0), {"wavescope.LoadMode(0,animals,a1,)"}), {"DATA/animals", "DATA/animals/animals.voc"}, {}, 0,
         true, kDesign, false, {"New vocabulary and subdirectory animals has been created."}},
        {"1", {.mode = 1, .file = "s1"}, plus(head(kRt0), {"wavescope.LoadMode(1,digits,s1,)"}), {}, {}, 0, true,
         kDesign, false, {}},
        {"2", {.mode = 2, .file = "s1", .refs = {"s2"}, .workDir = "dtw1"},
         plus(head(kRt0), {"dtw.LoadMode(2,digits,dtw1,2," + kMask + ",s2,s1)", "dtw.LoadDTW()"}),
         {s1 + "LB", s1 + "PR", s2 + "LB", s2 + "PR"}, {}, 0, true, kDesign, false,
         {"Configuration structure has been created", "Making working copies of: s1  s2  "}},
        {"3 with a new directory", {.mode = 3, .refs = {"s1", "s2"}, .newDirectory = "hmm2"}, head(kRt0),
         {"DATA/digits/hmm2", "DATA/digits/hmm2/STATWALK1.EDF", "DATA/digits/hmm2/s1.LB", "DATA/digits/hmm2/s1.PR",
          "DATA/digits/hmm2/s2.LB", "DATA/digits/hmm2/s2.PR", "STATWALK1.EDF"},
         {"APP/statwalk1"}, 0, false, "Talvor Setup", true,
         {"Subdirectory hmm2 has been created.", "Configuration file 'STATWALK1.EDF' has been created",
          "Making working copies of: s1  s2  "}},
        {"3 existing", {.mode = 3, .refs = {"s2"}, .workDir = "dtw1"}, head(kRt0),
         {"DATA/digits/dtw1/STATWALK1.EDF", s2 + "LB", s2 + "PR", "STATWALK1.EDF"}, {"APP/statwalk1"}, 0, false,
         "Talvor Setup", true, {"Configuration file 'STATWALK1.EDF' has been created"}},
        {"4", {.mode = 4, .file = "s1", .workDir = "hmm1"}, head(kRt0),
         {"DATA/digits/hmm1/s1.LB", "DATA/digits/hmm1/s1.PR", "STATWALK2.EDF"}, {"APP/statwalk2"}, 0, false,
         "Talvor Setup", true, {"Configuration file 'STATWALK2.EDF' has been created", "Making working copies of: s1  "}},
        {"5", {.mode = 5, .file = "s1", .workDir = "hmm1"}, plus(head(kRt0), {"wavescope.LoadMode(5,digits,s1,hmm1)"}),
         {"DATA/digits/hmm1/s1.LB", "DATA/digits/hmm1/s1.PR", "STATWALK2.EDF"}, {"APP/statwalk2"}, 0, true, kDesign,
         false, {}},
        {"6", {.mode = 6, .file = "s1", .refs = {"s1", "s2"}, .workDir = "dtw1"},
         plus(head(kRt0), {"dtw.LoadMode(6,digits,dtw1,2," + kMask + ",s1|s2,s1)",
                           "wavescope.LoadMode(6,digits,s1,dtw1)"}),
         {s1 + "LB", s1 + "PR", s2 + "LB", s2 + "PR"}, {}, 0, true, kDesign, false, {}},
        {"7", {.mode = 7, .workDir = "hmm1"}, plus(head(kRt0), {"wavescope.LoadMode(7,digits,,hmm1)"}),
         {"STATWALK2.EDF"}, {"APP/statwalk2"}, 0, true, kDesign, false, {}},
        {"8", {.mode = 8, .refs = {"s1", "s2"}, .workDir = "dtw1"},
         plus(head(kRt0), {"dtw.LoadMode(8,digits,dtw1,2," + kMask + ",s1|s2,x)",
                           "wavescope.LoadMode(8,digits,x,dtw1)"}),
         {s1 + "LB", s1 + "PR", s2 + "LB", s2 + "PR"}, {}, 0, true, kDesign, false,
         {"Configuration structure has been created"}},
        {"10", {.mode = 10, .wordStrings = true, .file = "w1", .workDir = "hmm1"},
         plus(head(kRt0), {"chainview.LoadMode(10,digits,APP/DATA/digits/_strings/w1,w1,hmm1)",
                           "wavescope.LoadMode(10,digits,w1,digits/hmm1)"}),
         {}, {}, 0, true, kDesign, false, {}},
        {"11", {.mode = 11, .file = "s1", .workDir = "hmm1"},
         plus(head(kRt0), {"chainview.LoadMode(11,digits,,s1,hmm1)", "chainview.ShowChainview(1)"}), {}, {}, 0, true,
         kDesign, false, {}},
        {"12", {.mode = 12, .workDir = "hmm1"},
         plus(head(kRt1), {"chainview.LoadMode(12,digits,,,hmm1)", "wavescope.LoadMode(12,digits,,digits/hmm1)"}), {},
         {}, 0, true, kDesign, false, {}},
        {"13 with a loaded mode-8 experiment", {.mode = 13, .experiment = "8"},
         plus(head(kRt1), {"dtw.LoadMode(8,digits,dtw1,2," + kMask + ",s1|s2,x)",
                           "wavescope.LoadMode(8,digits,x,dtw1)"}),
         {s1 + "LB", s1 + "PR", s2 + "LB", s2 + "PR"}, {}, 0, true, kDesign, false, {}},
        {"hidden", {.mode = 13, .experiment = "8", .hide = true},
         plus(head(kRt1Hide), {"dtw.LoadMode(8,digits,dtw1,2," + kMask + ",s1|s2,x)",
                               "wavescope.LoadMode(8,digits,x,dtw1)"}),
         {s1 + "LB", s1 + "PR", s2 + "LB", s2 + "PR"}, {}, 0, false, kDesign, false, {}},
    };
    makeRunTree();
    for (const ModeRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh program folder and wizard for every row.
        remakeRunTree();
        // The row is copied, because a number in experiment is replaced by the path of an
        // experiment saved for that mode.
        Pass pass = row.pass;
        if (!pass.experiment.empty())
            pass.experiment = experiment(std::stoi(pass.experiment), "dtw1");
        FakeHost h;
        // A do-nothing handler serves while x is built and loaded. The collecting handler needs x
        // and is set once x exists.
        h.onChange = [&] {};
        FakePrograms p;
        // The fake programs open a window with the caption the wizard waits for in the row's mode.
        p.opensCaption = std::string("Statwalk in mode: ") + state.ModeNames(pass.mode);
        Wizard x(h, p, state);
        x.Form_Load();
        x.setControls(&controls.wavescope, &controls.dtw, &controls.chainview);
        reportSeen.clear();
        h.onChange = [&] {
            for (const std::string& line : x.report.lines())
                if (!line.empty() && std::find(reportSeen.begin(), reportSeen.end(), line) == reportSeen.end())
                    reportSeen.push_back(line);
        };
        // The snapshot is taken after the walk, just before the final Next. The changes then cover
        // only what the start does.
        ASSERT_TRUE(walkTo(x, pass, h)) << "stayed on page " << x.currentPage() << ": " << joined(h.messages);
        const auto before = snapshot(dir.path());
        // Calls made during the walk are cleared, so only the start's calls are compared.
        controls.log.calls.clear();
        x.cmdNext_Click();
        EXPECT_EQ(h.messages, std::vector<std::string>{});
        EXPECT_EQ(controls.log.calls, row.calls);
        std::vector<std::string> changed = changes(before, snapshot(dir.path()));
        std::vector<std::string> want = row.files;
        std::sort(changed.begin(), changed.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(changed, want);
        std::vector<std::string> started;
        // The program folder is written as APP, as in the rows.
        for (std::string s : p.started)
            started.push_back("APP" + s.substr(dir.path().size()));
        EXPECT_EQ(started, row.started);
        EXPECT_EQ(x.currentPage(), row.page);
        EXPECT_EQ(h.visible, row.visible);
        // The restore window is shown exactly when the walk ticked the hide box.
        EXPECT_EQ(h.restoreShown, row.pass.hide);
        EXPECT_EQ(h.windowCaption, row.caption);
        EXPECT_EQ(h.timerActive, row.timer);
        EXPECT_FALSE(x.busy());
        for (const std::string& line : row.report)
            EXPECT_TRUE(sawReport(line)) << line << " not in:\n" << joined(reportSeen, "\n");
        if (row.page == PageEnd)
            EXPECT_FALSE(x.controls.cmdNextEnabled);
    }
}

TEST_F(RunModeFixture, WordSetsHoldTheSelectedFeaturesOfEachWordAtRunningOffsets)
{
    makeRunTree();
    w.vocName = "digits";
    w.workDir = "dtw1";
    w.controls.chkFeature.fill(false);
    // Three features are chosen, so each frame of a word set holds three floats.
    w.controls.chkFeature[1] = w.controls.chkFeature[8] = w.controls.chkFeature[19] = true;
    const std::vector<int> features{1, 8, 19};
    // An older, longer working copy is replaced whole.
    writeFile(voc() / "dtw1" / "s1.PR", std::string(4096, 'z'));
    writeFile(voc() / "dtw1" / "s1.LB", " 9 \r\n");

    std::string error;
    ASSERT_TRUE(w.MakeLbPrFiles("s1", &error)) << error;
    LabelFileContents lb;
    ASSERT_TRUE(readLabelFile((voc() / "dtw1" / "s1.LB").string(), &lb, &error)) << error;
    EXPECT_EQ(lb.count, 2);
    // Offsets are the running sums of the lengths, whatever the .lab says.
    EXPECT_EQ(lb.words, (std::vector<WordSetEntry>{{0, 0, 3, 0}, {1, 2, 2, 3}}));
    std::string text;
    readFileWhole((voc() / "dtw1" / "s1.LB").string(), &text);
    EXPECT_EQ(text, " 2 \r\n 0   0   3   0 \r\n 1   2   2   3 \r\n");

    // Each word's frames start behind its 10 stored margin frames.
    std::string expected;
    // For word 1, frame 0 reads stored frame 30 + 10 = 40. Features 1, 8 and 19 follow in that
    // order for each frame.
    for (const LabWord& word : kS1)
        for (int f = 0; f < word.length; ++f)
            for (int i : features) {
                const float v = storedValue(1, word.offset + 10 + f, i);
                char b[4];
                std::memcpy(b, &v, 4);
                expected.append(b, 4);
            }
    std::string pr;
    ASSERT_TRUE(readFileWhole((voc() / "dtw1" / "s1.PR").string(), &pr));
    // The size is (3 + 2) frames × 3 features × 4 bytes = 60.
    EXPECT_EQ(pr.size(), std::size_t(5 * 3 * 4));
    EXPECT_EQ(pr, expected);
    // The report lists each recording copied, each followed by two spaces.
    EXPECT_EQ(w.report.text(), "s1  ");

    // The 4-byte values go over as they are, whatever they hold.
    std::string par = parBytes(2, 24);
    const char nan[4] = {'\x01', '\x00', '\xa0', '\x7f'};  // a signalling NaN
    std::memcpy(&par[std::size_t((10 * 20 + 19) * 4)], nan, 4);
    writeFile(voc() / "s2.par", par);
    ASSERT_TRUE(w.MakeLbPrFiles("s2", &error)) << error;
    ASSERT_TRUE(readFileWhole((voc() / "dtw1" / "s2.PR").string(), &pr));
    EXPECT_EQ(pr.substr(8, 4), std::string(nan, 4));
}

TEST_F(RunModeFixture, WordSetsRefuseWhatWouldGiveAWrongCopy)
{
    makeRunTree();
    w.vocName = "digits";
    w.workDir = "dtw1";
    // One feature is enough to make a copy, and every row must fail before any copy is written.
    w.controls.chkFeature[0] = true;
    struct Row {
        const char* name;
        std::string lab;  // "" : no .lab file
        int parFrames;    // -1: no .par file
        const char* why;
    };
    const Row rows[] = {
        {"no .lab", "", 60, "s9.lab cannot be read."},
        {"no .par", labText({{0, 0, 3, 0}}), -1, "s9.par is missing."},
        {"offset beyond the .par", labText({{0, 0, 3, 0}, {1, 1, 3, 100}}), 60, "line 2 of s9.lab: the word's frames"},
        {"last frame one past the end", labText({{0, 0, 41, 10}}), 60, "line 1 of s9.lab: the word's frames"},
        {"negative offset", labText({{0, 0, 3, -11}}), 60, "line 1 of s9.lab: the word's frames"},
        {"length 0", labText({{0, 0, 0, 0}}), 60, "line 1 of s9.lab has a length below 1."},
        {"not a number", " 0\t one\t 3\t 0\tw\t\r\n", 60, "line 1 of s9.lab holds a cell that is not a whole number."},
        {"no words", "\r\n", 60, "s9.lab holds no words."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both files of s9 are removed before each row, so a row's "no file" case is real.
        fs::remove(voc() / "s9.lab");
        fs::remove(voc() / "s9.par");
        if (!row.lab.empty())
            writeFile(voc() / "s9.lab", row.lab);
        if (row.parFrames >= 0)
            writeFile(voc() / "s9.par", parBytes(9, row.parFrames));
        std::string error;
        EXPECT_FALSE(w.MakeLbPrFiles("s9", &error));
        EXPECT_NE(error.find(row.why), std::string::npos) << error;
        EXPECT_EQ(error.rfind("Cannot make the working copy of s9: ", 0), 0u) << error;
        // A refused copy leaves neither word-set file behind.
        EXPECT_FALSE(fs::exists(voc() / "dtw1" / "s9.LB"));
        EXPECT_FALSE(fs::exists(voc() / "dtw1" / "s9.PR"));
    }
    // The last frame exactly at the end is fine: 9 + 10 + 41 = 60 frames.
    writeFile(voc() / "s9.lab", labText({{0, 0, 41, 9}}));
    std::string error;
    EXPECT_TRUE(w.MakeLbPrFiles("s9", &error)) << error;
}

TEST_F(RunModeFixture, ModelConfigurationIsTakenWholeOrNotAtAll)
{
    makeRunTree();
    w.vocName = "digits";
    w.workDir = "hmm1";
    // A good copy sets the wizard and the dialog.
    ASSERT_TRUE(w.ReadModelEdf());
    // A good configuration sets numFeat, nStates, nMixtures and the feature boxes together.
    EXPECT_EQ(w.numFeat, 2);
    EXPECT_EQ(w.nStates, 5);
    EXPECT_EQ(w.nMixtures, 2);
    std::array<bool, 20> mask{};
    mask[0] = mask[19] = true;
    EXPECT_EQ(w.controls.chkFeature, mask);
    EXPECT_EQ(w.modelParameters.chkFeature, mask);
    EXPECT_EQ(w.modelParameters.lblNumFiles, "Number of training files:  3");
    EXPECT_EQ(w.modelParameters.lblFiles, "s1  s2  s3  ");
    EXPECT_EQ(w.modelParameters.lblStates, "Number of states:  5");
    EXPECT_EQ(w.modelParameters.lblMixtures, "Number of mixtures:  2");
    EXPECT_EQ(w.modelParameters.lblFeatures, "Number of features:  2");

    // Broken copies change nothing.
    w.controls.chkFeature.fill(false);
    w.controls.chkFeature[4] = true;
    w.numFeat = 1;
    w.nStates = 8;
    w.nMixtures = 1;
    w.modelParameters = {};
    const auto unchanged = [&] {
        return w.numFeat == 1 && w.nStates == 8 && w.nMixtures == 1 && w.controls.chkFeature[4] &&
               std::count(w.controls.chkFeature.begin(), w.controls.chkFeature.end(), true) == 1 &&
               w.modelParameters.lblStates.empty();
    };
    const std::string good = modelCopy();
    // Cut after every item (every line end).
    for (std::size_t at = good.find("\r\n"); at != std::string::npos && at + 2 < good.size();
         at = good.find("\r\n", at + 2)) {
        SCOPED_TRACE("cut at " + std::to_string(at));
        writeFile(voc() / "hmm1" / "STATWALK1.EDF", good.substr(0, at + 2));
        EXPECT_FALSE(w.ReadModelEdf());
        EXPECT_TRUE(unchanged());
    }
    // Only the first place where the given text occurs is replaced.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // Each broken text is refused and the reason is given. The mask one has 19 flags, where the
    // count line says otherwise.
    const std::pair<const char*, std::string> broken[] = {
        {"count not a number", replaced("   3 \r\n  s1", "  three\r\n  s1")},
        {"feature count differs from the mask", replaced("features:\r\n   2 ", "features:\r\n   3 ")},
        {"no states", replaced("states:\r\n   5 ", "states:\r\n   0 ")},
        {"no mixtures", replaced("mixtures:\r\n   2 ", "mixtures:\r\n  -1 ")},
        {"mask too short", replaced("10000000000000000001", "1000000000000000001")},
        {"fewer names than counted", replaced("   3 \r\n  s1", "   4 \r\n  s1")},
    };
    for (const auto& [name, text] : broken) {
        SCOPED_TRACE(name);
        writeFile(voc() / "hmm1" / "STATWALK1.EDF", text);
        std::string why;
        EXPECT_FALSE(w.ReadModelEdf(&why));
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(unchanged());
    }
    // No copy at all: false and no reason beyond "no models".
    fs::remove(voc() / "hmm1" / "STATWALK1.EDF");
    // why starts non-empty, to show that it is cleared when there is no copy at all.
    std::string why = "x";
    EXPECT_FALSE(w.ReadModelEdf(&why));
    EXPECT_EQ(why, "");
    // A copy named in another letter case is found.
    writeFile(voc() / "hmm1" / "Statwalk1.edf", good);
    EXPECT_TRUE(w.ReadModelEdf());
}

TEST_F(RunModeFixture, ConfigurationFilesOfTheHmmPrograms)
{
    makeRunTree();
    w.mode = ModeHmmTraining;
    w.vocName = "digits";
    w.workDir = "dtw1";
    // numFeat matches the three boxes ticked. States 8 and mixtures 1 are the wizard's own values,
    // which this test leaves as loaded.
    w.numFeat = 3;
    w.controls.chkFeature[0] = w.controls.chkFeature[8] = w.controls.chkFeature[19] = true;
    w.controls.lstRefSelected = {"s1", "s2", "s3"};
    std::string error;
    ASSERT_TRUE(w.MakeMarkovTrainEdf(&error)) << error;
    std::string main, copy;
    ASSERT_TRUE(readFileWhole(dir.path() + "/STATWALK1.EDF", &main));
    ASSERT_TRUE(readFileWhole((voc() / "dtw1" / "STATWALK1.EDF").string(), &copy));
    // The program folder's file and the work directory's copy hold the same bytes.
    EXPECT_EQ(main, copy);
    EXPECT_EQ(main, "Operation Mode:\r\n   3 \r\nVocabulary:\r\n  digits\r\nWork Directory:\r\n  dtw1\r\n"
                    "Number of features:\r\n   3 \r\nFeatures:\r\n  10000000100000000001\r\n"
                    "Number of training files:\r\n   3 \r\n  s1\r\n  s2\r\n  s3\r\nNumber of states:\r\n   8 \r\n"
                    "Number of mixtures:\r\n   1 \r\n");
    EXPECT_EQ(w.report.text(), "Configuration file 'STATWALK1.EDF' has been created");

    // Recognition: the chosen file, or "X" in Speak & Recognize (HMM).
    for (int m : {ModeHmmMatching, ModeSpeakRecognizeHmm}) {
        w.mode = m;
        w.sourceFile = "s2";
        ASSERT_TRUE(w.MakeMarkovTestEdf(&error)) << error;
        StatwalkConfig c;
        ASSERT_TRUE(readStatwalkConfig(dir.path() + "/STATWALK2.EDF", &c, &error)) << error;
        EXPECT_EQ(c.kind, StatwalkKind::Recognition);
        EXPECT_EQ(c.files, std::vector<std::string>{m == ModeSpeakRecognizeHmm ? "X" : "s2"});
    }

    // A copy that cannot be written (the work directory is gone) fails, with
    // the report line of the file that was written and none for the copy.
    w.report.clear();
    w.mode = ModeHmmTraining;
    // The main file is written first. The copy into the missing folder then fails, and the error
    // names that folder.
    w.workDir = "gone";
    EXPECT_FALSE(w.MakeMarkovTrainEdf(&error));
    EXPECT_NE(error.find("gone"), std::string::npos) << error;
}

// The prune threshold box takes a whole number or nothing; anything else is
// refused with a message that names the box, and the box keeps its value,
// which is what the HMM viewer gets.
TEST_F(RunModeFixture, PruneThresholdBoxRefusesWhatIsNotANumber)
{
    // Only digits are taken, at most nine of them. A leading space, a sign or a point is refused,
    // and an empty box is taken.
    const struct {
        const char* typed;
        bool taken;
    } rows[] = {
        {"abc", false},       {"12a", false},     {"-5", false},       {"1.5", false}, {" 750", false},
        {"1000000000", false}, {"750", true},      {"999999999", true}, {"", true},     {"0", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.typed + "\"");
        // A fresh wizard per row makes every row start from the box's loaded value, 500.
        Wizard x(host, programs, state);
        x.Form_Load();
        ASSERT_EQ(x.controls.txtConf, "500");
        host.messages.clear();
        EXPECT_EQ(x.txtConf_Change(row.typed), row.taken);
        if (row.taken) {
            EXPECT_TRUE(host.messages.empty());
            EXPECT_EQ(x.controls.txtConf, row.typed);
            continue;
        }
        EXPECT_EQ(x.controls.txtConf, "500");
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find("\"Prunning treshold :\""), std::string::npos) << host.messages[0];
        EXPECT_NE(host.messages[0].find(std::string("\"") + row.typed + "\" was not taken"), std::string::npos)
            << host.messages[0];
        EXPECT_NE(host.messages[0].find("keeps 500"), std::string::npos) << host.messages[0];
        // A refused value leaves the box at 500, so the run-time page finds nothing wrong with it.
        EXPECT_EQ(x.runTimePageProblem(), "");
    }
}

TEST_F(RunModeFixture, RunTimePageRefusesOutputsThatCannotWork)
{
    makeRunTree();
    fs::create_directories(dir.path() + "/results");
    // Names that are there already but are no regular files.
    ASSERT_EQ(::mkfifo((dir.path() + "/pipe").c_str(), 0600), 0);
    { std::ofstream(dir.path() + "/old.txt") << "one\r\n"; }
    fs::create_symlink(dir.path() + "/old.txt", dir.path() + "/link.txt");
    // This limit comes from the folder. The rows use it exactly and one character over.
    const std::size_t longest = longestResultFileName(dir.path());
    struct Row {
        const char* name;
        int kind;
        std::function<void(WizardControls&)> set;
        const char* problem;  // "" : accepted
    };
    // kind selects the output: 0 for none, 1 for a text file, 2 for a window message. Names are
    // not looked at when there is no output.
    const Row rows[] = {
        {"defaults, text file", 1, [](WizardControls&) {}, ""},
        {"defaults, window message", 2, [](WizardControls&) {}, ""},
        {"nine digits", 0, [](WizardControls& c) { c.txtConf = "999999999"; }, ""},
        {"ten digits", 0, [](WizardControls& c) { c.txtConf = "1000000000"; }, "at most 9 digits"},
        {"empty boxes read 0", 0, [](WizardControls& c) { c.txtConf.clear(); c.txtRunTimeMsg[2].clear(); }, ""},
        {"port of ten digits", 0, [](WizardControls& c) { c.txtRunTimeMsg[2] = "1234567890"; }, "at most 9 digits"},
        {"message 256", 2, [](WizardControls& c) { c.txtRunTimeMsg[0] = "256"; }, "1024 or more"},
        {"message 1023", 2, [](WizardControls& c) { c.txtRunTimeMsg[0] = "1023"; }, "1024 or more"},
        {"message 1024", 2, [](WizardControls& c) { c.txtRunTimeMsg[0] = "1024"; }, ""},
        {"message 26666", 2, [](WizardControls& c) { c.txtRunTimeMsg[0] = "26666"; }, "neither 26666 nor 26686"},
        {"message 26686", 2, [](WizardControls& c) { c.txtRunTimeMsg[0] = "26686"; }, "neither 26666 nor 26686"},
        {"empty message box", 2, [](WizardControls& c) { c.txtRunTimeMsg[0].clear(); }, "1024 or more"},
        {"no caption", 2, [](WizardControls& c) { c.txtRunTimeWind.clear(); }, "caption"},
        {"no file name", 1, [](WizardControls& c) { c.txtRunTimeFile.clear(); }, "type its name"},
        {"control character", 1, [](WizardControls& c) { c.txtRunTimeFile = "a\tb.txt"; }, "control character"},
        {"a folder", 1, [](WizardControls& c) { c.txtRunTimeFile = "RESULTS"; }, "is a folder"},
        {"ends in a slash", 1, [](WizardControls& c) { c.txtRunTimeFile = "new/"; }, "is a folder"},
        {"a named pipe", 1, [](WizardControls& c) { c.txtRunTimeFile = "pipe"; }, "is a named pipe, not a regular file"},
        {"a device", 1, [](WizardControls& c) { c.txtRunTimeFile = "/dev/null"; }, "is a device, not a regular file"},
        {"a link", 1, [](WizardControls& c) { c.txtRunTimeFile = "LINK.txt"; }, "is a symbolic link"},
        {"an earlier result", 1, [](WizardControls& c) { c.txtRunTimeFile = "old.txt"; }, ""},
        {"the longest name", 1, [&](WizardControls& c) { c.txtRunTimeFile = std::string(longest, 'n'); }, ""},
        {"a name too long", 1, [&](WizardControls& c) { c.txtRunTimeFile = std::string(longest + 1, 'n'); },
         "too long a name"},
        {"a name too long in a folder", 1,
         [&](WizardControls& c) { c.txtRunTimeFile = "results\\" + std::string(longest + 1, 'n'); }, "too long a name"},
        {"no output: the name is not looked at", 0, [](WizardControls& c) { c.txtRunTimeFile.clear(); }, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Wizard x(host, programs, state);
        x.Form_Load();
        x.runTimeMode = row.kind;
        x.controls.optRunTime = row.kind;
        row.set(x.controls);
        const std::string problem = x.runTimePageProblem();
        // An empty problem text means the row must be accepted.
        if (*row.problem == 0)
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(row.problem), std::string::npos) << problem;
    }
    // The page says why and stays.
    w.controls.optMode = ModeRuntime;
    // The queued experiment answers the file question that Next from Begin asks in the run-time
    // mode.
    host.fileAnswers.push_back(experiment(ModeSpeakRecognizeDtw, "dtw1"));
    w.cmdNext_Click();  // page 8, with the experiment loaded
    ASSERT_EQ(w.currentPage(), PageOther);
    w.optRunTime_Click(2);
    w.controls.txtRunTimeMsg[0] = "256";
    host.messages.clear();
    // A message number below 1024 keeps the page and gives one message. 1025 then passes to the
    // End page.
    w.cmdNext_Click();
    EXPECT_EQ(w.currentPage(), PageOther);
    ASSERT_EQ(host.messages.size(), 1u);
    w.controls.txtRunTimeMsg[0] = "1025";
    w.cmdNext_Click();
    EXPECT_EQ(w.currentPage(), PageEnd);
}

TEST_F(RunModeFixture, AStartThatFailsStopsAtTheFirstFailure)
{
    struct Row {
        const char* name;
        Pass pass;
        std::function<void()> before;  // after the walk, before Next on the End page
        std::string message;                          // shown (a part of it)
        std::vector<std::string> calls;               // every control call made
        std::vector<std::string> files;               // created or changed
        std::vector<std::string> started;
        int page;
    };
    // This is the start of the message when a working copy cannot be made. The recording's name
    // follows it.
    const std::string pre = "Cannot make the working copy of ";
    const Row rows[] = {
        // A recording that cannot be used stops the start before anything
        // is called or written.
        {"missing .PAR", {.mode = 2, .file = "s1", .refs = {"s2"}, .workDir = "dtw1"},
         [this] { fs::remove(voc() / "s2.par"); }, "The recording s2 cannot be used: s2.par is missing.", {}, {}, {},
         PageEnd},
        {"offset beyond the .PAR", {.mode = 8, .refs = {"s1", "s2"}, .workDir = "dtw1"},
         [this] { writeFile(voc() / "s1.lab", labText({{0, 0, 3, 100}})); },
         "The recording s1 cannot be used: line 1 of s1.lab: the word's frames lie outside s1.par (60 frames).", {},
         {}, {}, PageEnd},
        {"empty recording", {.mode = 3, .refs = {"s1", "s2"}, .workDir = "dtw1"},
         [this] { writeFile(voc() / "s2.lab", ""); }, "The recording s2 cannot be used: s2.lab holds no words.", {},
         {}, {}, PageEnd},
        // A start that fails half-way takes back every file it wrote: the
        // training configuration, its copy and the word sets go, and an older
        // word set is put back.
        {"word set cannot be written", {.mode = 3, .refs = {"s1", "s2"}, .workDir = "dtw1"},
         [this] {
             // An older s1 word set, to be put back. A folder in the place of s2.LB makes the
             // second write fail.
             writeFile(voc() / "dtw1" / "s1.LB", "older");
             fs::create_directories(voc() / "dtw1" / "s2.LB");
         },
         pre + "s2: ", head(kRt0), {}, {}, PageEnd},
        {"comparer refusing the word sets", {.mode = 2, .file = "s1", .refs = {"s2"}, .workDir = "dtw1"},
         [this] { controls.log.failures["dtw.LoadDTW"] = "The word sets do not fit."; }, "The word sets do not fit.",
         plus(head(kRt0), {"dtw.LoadMode(2,digits,dtw1,2," + kMask + ",s2,s1)", "dtw.LoadDTW()"}), {}, {}, PageEnd},
        {"analyser refusing after the copies", {.mode = 6, .file = "s1", .refs = {"s1", "s2"}, .workDir = "dtw1"},
         [this] { controls.log.failures["wavescope.LoadMode"] = "Not now."; }, "Not now.",
         plus(head(kRt0), {"dtw.LoadMode(6,digits,dtw1,2," + kMask + ",s1|s2,s1)",
                           "wavescope.LoadMode(6,digits,s1,dtw1)"}),
         {}, {}, PageEnd},
        // Once the recogniser has been started on them, the files are its own.
        {"analyser refusing after the recogniser started", {.mode = 5, .file = "s1", .workDir = "hmm1"},
         [this] { controls.log.failures["wavescope.LoadMode"] = "Not now."; }, "Not now.",
         plus(head(kRt0), {"wavescope.LoadMode(5,digits,s1,hmm1)"}),
         {"DATA/digits/hmm1/s1.LB", "DATA/digits/hmm1/s1.PR", "STATWALK2.EDF"}, {"APP/statwalk2"}, PageBegin},
        {"existing vocabulary for New", {.mode = 0, .newVocabulary = true, .file = "a1"},
         [this] { fs::create_directories(data() / "Animals"); }, "The vocabulary animals exists already.",
         {kHead1, kHead2}, {}, {}, PageEnd},
        {"uncreatable new directory", {.mode = 3, .refs = {"s1"}, .newDirectory = "hmm2"},
         [this] { writeFile(voc() / "hmm2", "in the way"); }, "DATA/digits/hmm2: a file of that name is in the way.",
         {kHead1, kHead2}, {}, {}, PageEnd},
        {"control failing", {.mode = 2, .file = "s1", .refs = {"s2"}, .workDir = "dtw1"},
         [this] { controls.log.failures["dtw.LoadMode"] = "The vocabulary file is short."; },
         "The vocabulary file is short.", plus(head(kRt0), {"dtw.LoadMode(2,digits,dtw1,2," + kMask + ",s2,s1)"}), {},
         {}, PageEnd},
        {"analyser failing", {.mode = 8, .refs = {"s1"}, .workDir = "dtw1"},
         [this] { controls.log.failures["wavescope.SetRunTimeMode"] = "No."; }, "No.",
         {kHead1, kHead2, kHead3, kRt0}, {}, {}, PageEnd},
        {"statwalk missing", {.mode = 3, .refs = {"s1"}, .workDir = "dtw1"},
         [this] { programs.failWith = "No such file or directory"; },
         "Cannot start APP/statwalk1\r\nNo such file or directory", head(kRt0),
         {"DATA/digits/dtw1/STATWALK1.EDF", "DATA/digits/dtw1/s1.LB", "DATA/digits/dtw1/s1.PR", "STATWALK1.EDF"},
         {"APP/statwalk1"}, PageBegin},
        {"vocabulary gone", {.mode = 1, .file = "s1"}, [this] { fs::remove_all(voc()); },
         "The vocabulary digits does not exist.", {}, {}, {}, PageEnd},
        {"recording gone", {.mode = 6, .file = "s1", .refs = {"s2"}, .workDir = "dtw1"},
         [this] { fs::remove(voc() / "s2.lab"); },
         "The recording s2 does not exist in the vocabulary digits.", {}, {}, {}, PageEnd},
        {"new recording made meanwhile", {.mode = 0, .file = "s3"},
         [this] { writeFile(voc() / "S3.LAB", ""); },
         "The recording s3 exists already in the vocabulary digits.", {}, {}, {}, PageEnd},
        {"models gone", {.mode = 4, .file = "s1", .workDir = "hmm1"},
         [this] { fs::remove(voc() / "hmm1" / "STATWALK1.EDF"); },
         "There are no models in the work directory hmm1.", {}, {}, {}, PageEnd},
        {"no DTW comparer", {.mode = 8, .refs = {"s1"}, .workDir = "dtw1"},
         [this] { w.setControls(&controls.wavescope, nullptr, &controls.chainview); },
         "The DTW comparer is not part of this program.", {}, {}, {}, PageEnd},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        remakeRunTree();
        controls.log.failures.clear();
        // Answers and failures of the previous row are dropped.
        programs = FakePrograms{};
        programs.opensCaption = std::string("Statwalk in mode: ") + state.ModeNames(row.pass.mode);
        // setControls is called again because the "no DTW comparer" row removes the comparer.
        w.setControls(&controls.wavescope, &controls.dtw, &controls.chainview);
        // The wizard goes back to Begin, so each row walks its own pass from the first page.
        w.cmdPrevious_Click();
        host.messages.clear();
        ASSERT_TRUE(walkTo(w, row.pass, host)) << joined(host.messages);
        row.before();
        const auto before = snapshot(dir.path());
        controls.log.calls.clear();
        // A question about the work directory is answered OK, so only the row's own failure stops
        // the start.
        host.okAnswers = {true};  // a question about the work directory: go on
        w.cmdNext_Click();
        ASSERT_EQ(host.messages.size(), 1u) << joined(host.messages);
        std::string shown = host.messages[0];
        // Every occurrence of the program folder in the message is replaced by APP.
        for (std::size_t p; (p = shown.find(dir.path())) != std::string::npos;)
            shown.replace(p, dir.path().size(), "APP");
        EXPECT_NE(shown.find(row.message), std::string::npos) << shown;
        EXPECT_EQ(controls.log.calls, row.calls);
        std::vector<std::string> changed = changes(before, snapshot(dir.path()));
        std::vector<std::string> want = row.files;
        std::sort(changed.begin(), changed.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(changed, want);
        std::vector<std::string> started;
        for (const std::string& s : programs.started)
            started.push_back("APP" + s.substr(dir.path().size()));
        EXPECT_EQ(started, row.started);
        EXPECT_EQ(w.currentPage(), row.page);
        // The wizard stays in view and can be used again.
        EXPECT_TRUE(host.visible);
        EXPECT_FALSE(host.timerActive);
        EXPECT_TRUE(w.controls.cmdNextEnabled);
        EXPECT_FALSE(w.busy());
        // The report's line before the last, or the one before that when the line before the last
        // is empty, repeats the message shown.
        if (row.page == PageEnd && !row.calls.empty())
            EXPECT_EQ(w.report.lines().end()[-2].empty() ? w.report.lines().end()[-3] : w.report.lines().end()[-2],
                      host.messages[0]);
    }
}

// An empty recording (a .lab of no bytes) or one whose .par is missing, left
// on the disk from earlier, is named by every mode's start before anything is
// called or written: no half-made work folder.
TEST_F(RunModeFixture, AnUnusableRecordingStopsEveryStartBeforeAnythingIsWritten)
{
    struct Row {
        const char* name;
        Pass pass;
        std::string broken;  // the recording that is then broken
        bool strings;
    };
    const Row rows[] = {
        {"1 Signal Exploring", {.mode = 1, .file = "s1"}, "s1", false},
        {"2 DTW Matching, the test", {.mode = 2, .file = "s1", .refs = {"s2"}, .workDir = "dtw1"}, "s1", false},
        {"2 DTW Matching, a reference", {.mode = 2, .file = "s1", .refs = {"s2"}, .workDir = "dtw1"}, "s2", false},
        {"3 HMM Training", {.mode = 3, .refs = {"s1", "s2"}, .workDir = "dtw1"}, "s2", false},
        {"3 HMM Training, new directory", {.mode = 3, .refs = {"s1", "s2"}, .newDirectory = "hmm2"}, "s2", false},
        {"4 HMM Matching", {.mode = 4, .file = "s1", .workDir = "hmm1"}, "s1", false},
        {"5 Pick & Match (HMM)", {.mode = 5, .file = "s1", .workDir = "hmm1"}, "s1", false},
        {"6 Pick & Match (DTW)", {.mode = 6, .file = "s2", .refs = {"s1"}, .workDir = "dtw1"}, "s1", false},
        {"8 Speak & Recognize (DTW)", {.mode = 8, .refs = {"s1", "s2"}, .workDir = "dtw1"}, "s1", false},
        {"10 STRINGS: Pick & Match (HMM)", {.mode = 10, .wordStrings = true, .file = "w1", .workDir = "hmm1"}, "w1",
         true},
        {"11 sequential and parallel", {.mode = 11, .file = "s1", .workDir = "hmm1"}, "s1", false},
    };
    // Each mode is tried with an empty .lab and with a missing .par.
    for (const Row& row : rows)
        for (const bool emptyLab : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (emptyLab ? ", empty .lab" : ", no .par"));
            remakeRunTree();
            w.cmdPrevious_Click();
            host.messages.clear();
            ASSERT_TRUE(walkTo(w, row.pass, host)) << joined(host.messages);
            // Word-string recordings are broken under _strings, the others in the vocabulary's own
            // folder.
            const fs::path base = (row.strings ? voc() / "_strings" : voc()) / row.broken;
            if (emptyLab)
                writeFile(fs::path(base.string() + ".lab"), "");
            else
                fs::remove(fs::path(base.string() + ".par"));
            const auto before = snapshot(dir.path());
            controls.log.calls.clear();
            w.cmdNext_Click();
            ASSERT_EQ(host.messages.size(), 1u) << joined(host.messages);
            EXPECT_EQ(host.messages[0], "The recording " + row.broken + " cannot be used: " + row.broken +
                                            (emptyLab ? ".lab holds no words." : ".par is missing."));
            EXPECT_TRUE(controls.log.calls.empty()) << joined(controls.log.calls);
            EXPECT_EQ(changes(before, snapshot(dir.path())), std::vector<std::string>{});
            EXPECT_EQ(w.currentPage(), PageEnd);
            EXPECT_TRUE(w.controls.cmdNextEnabled);
            // A new directory chosen in this pass stays chosen, so the next try makes it.
            EXPECT_EQ(w.newDirectoryThisPass(), !row.pass.newDirectory.empty());
        }
}

// A start that fails after it has written takes back what it wrote: a work
// directory it made goes (and is made again by the next try), a file it
// replaced gets its old content back.
TEST_F(RunModeFixture, AStartThatFailsHalfWayTakesBackWhatItWrote)
{
    makeRunTree();
    // A new directory, dtw2, is made by this start before its word sets are written.
    ASSERT_TRUE(walkTo(w, {.mode = 2, .file = "s1", .refs = {"s2"}, .newDirectory = "dtw2"}, host))
        << joined(host.messages);
    const auto before = snapshot(dir.path());
    // The comparer refuses only after the folder and the word sets exist. They must all go again.
    controls.log.failures["dtw.LoadDTW"] = "The word sets do not fit.";
    host.messages.clear();
    w.cmdNext_Click();
    ASSERT_EQ(host.messages, std::vector<std::string>{"The word sets do not fit."});
    EXPECT_TRUE(sawReport("Subdirectory dtw2 has been created."));
    EXPECT_EQ(changes(before, snapshot(dir.path())), std::vector<std::string>{});
    EXPECT_TRUE(w.newDirectoryThisPass());
    // The next try makes the directory again and goes through.
    controls.log.failures.clear();
    host.messages.clear();
    // Without the failure the same pass goes through and makes dtw2 again.
    w.cmdNext_Click();
    EXPECT_TRUE(host.messages.empty()) << joined(host.messages);
    EXPECT_TRUE(fs::exists(voc() / "dtw2" / "s1.LB"));
    EXPECT_TRUE(fs::exists(voc() / "dtw2" / "s2.PR"));
    EXPECT_EQ(w.currentPage(), PageBegin);

    // Training over an earlier configuration: the program folder's
    // STATWALK1.EDF and an older word set get their content back.
    writeFile(fs::path(dir.path()) / "STATWALK1.EDF", "the last training");
    writeFile(voc() / "dtw1" / "s1.PR", "older values");
    // s1.PR is replaced first. The folder at s2.LB then stops the start, and s1.PR and
    // STATWALK1.EDF get their old bytes back.
    fs::create_directories(voc() / "dtw1" / "s2.LB");  // the second word set cannot be written
    ASSERT_TRUE(walkTo(w, {.mode = 3, .refs = {"s1", "s2"}, .workDir = "dtw1"}, host)) << joined(host.messages);
    const auto beforeTraining = snapshot(dir.path());
    host.messages.clear();
    w.cmdNext_Click();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind("Cannot make the working copy of s2: ", 0), 0u) << host.messages[0];
    EXPECT_TRUE(sawReport("Configuration file 'STATWALK1.EDF' has been created"));
    EXPECT_EQ(changes(beforeTraining, snapshot(dir.path())), std::vector<std::string>{});
    // No program is started when the copies fail.
    EXPECT_TRUE(programs.started.empty());
}

TEST_F(RunModeFixture, ANewDirectoryThatExistsIsRefusedOnItsPage)
{
    makeRunTree();
    w.controls.optMode = ModeHmmTraining;
    w.cmdNext_Click();
    w.controls.lstVocIndex = indexOf(w.controls.lstVoc, "digits");
    w.cmdNext_Click();
    w.cmdRefData_Click(0);
    w.cmdNext_Click();
    ASSERT_EQ(w.currentPage(), PageWorkDir);
    // "_Strings" matches the existing _strings folder, and "DTW1" matches dtw1, so names are
    // compared without regard to letter case. Each is refused on the Work Dir page.
    for (const char* name : {"_Strings", "dtw1", "DTW1"}) {
        SCOPED_TRACE(name);
        host.messages.clear();
        w.optDirectory_Click(0);
        w.controls.txtWorkDir = name;
        w.cmdNext_Click();
        EXPECT_EQ(w.currentPage(), PageWorkDir);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_FALSE(w.newDirectoryThisPass());
    }
    // The message repeats the name as it was typed.
    EXPECT_EQ(host.messages[0], "The directory DTW1 exists already. Type another name.");
    w.controls.txtWorkDir = "fresh";
    w.cmdNext_Click();
    EXPECT_EQ(w.currentPage(), PageFeatures);
    EXPECT_TRUE(w.newDirectoryThisPass());
}

TEST_F(RunModeFixture, NewVocabularyAndDirectoryBelongToThePassThatChoseThem)
{
    makeRunTree();
    // Pass 1 makes the vocabulary animals.
    ASSERT_TRUE(walkTo(w, {.mode = 0, .newVocabulary = true, .file = "a1"}, host));
    EXPECT_TRUE(w.newVocabularyThisPass());
    w.cmdNext_Click();
    ASSERT_TRUE(fs::exists(data() / "animals" / "animals.voc"));
    EXPECT_FALSE(w.newVocabularyThisPass());
    // Pass 2 makes the work directory hmm2, but Begin again drops it.
    ASSERT_TRUE(walkTo(w, {.mode = 3, .refs = {"s1"}, .newDirectory = "hmm2"}, host));
    EXPECT_TRUE(w.newDirectoryThisPass());
    w.cmdPrevious_Click();
    EXPECT_FALSE(w.newDirectoryThisPass());
    // Pass 3, the run-time mode loading a mode-3 experiment: the New options
    // of earlier passes are still on, but nothing is created.
    const std::string exp = experiment(ModeHmmTraining, "dtw1");
    ASSERT_EQ(w.controls.optVocab, 0);
    programs.opensCaption = "Statwalk in mode: HMM Training";
    // New-vocabulary and new-directory options are left set, as if from earlier passes. The loaded
    // experiment still creates nothing.
    w.controls.optVocab = 1;     // as a literal option left over would be
    w.controls.optDirectory = 0;
    host.messages.clear();
    ASSERT_TRUE(walkTo(w, {.mode = 13, .experiment = exp}, host)) << joined(host.messages);
    const auto before = snapshot(dir.path());
    w.cmdNext_Click();
    EXPECT_EQ(host.messages, std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(data() / "animals" / "hmm2"));
    EXPECT_FALSE(fs::exists(voc() / "hmm2"));
    std::vector<std::string> changed = changes(before, snapshot(dir.path()));
    // Only the training configuration, its copy in dtw1 and the two word sets change.
    EXPECT_EQ(changed, (std::vector<std::string>{"DATA/digits/dtw1/STATWALK1.EDF", "DATA/digits/dtw1/s1.LB",
                                                 "DATA/digits/dtw1/s1.PR", "DATA/digits/dtw1/s2.LB",
                                                 "DATA/digits/dtw1/s2.PR", "STATWALK1.EDF"}));
}

TEST_F(RunModeFixture, EndRequestsWhileAModeIsOpenAreRefusedAtOnceAndNeverCarriedOutLater)
{
    struct Row {
        const char* name;
        Pass pass;
        const char* modalCall;  // the call that "runs" the mode's window
    };
    const Row rows[] = {
        {"the analyser", {.mode = 1, .file = "s1"}, "wavescope.LoadMode"},
        {"the DTW comparer", {.mode = 2, .file = "s1", .refs = {"s2"}, .workDir = "dtw1"}, "dtw.LoadDTW"},
        {"the HMM viewer", {.mode = 11, .file = "s1", .workDir = "hmm1"}, "chainview.ShowChainview"},
        {"the analyser from the restore window", {.mode = 13, .experiment = "8", .hide = true},
         "wavescope.ShowWavescope"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(data());
        makeRunTree();
        FakeHost h;
        FakePrograms p;
        Wizard x(h, p, state);
        x.Form_Load();
        x.setControls(&controls.wavescope, &controls.dtw, &controls.chainview);
        Pass pass = row.pass;
        if (!pass.experiment.empty())
            pass.experiment = experiment(std::stoi(pass.experiment), "dtw1");
        ASSERT_TRUE(walkTo(x, pass, h)) << joined(h.messages);
        // The messages name the mode the walk ended in. For the run-time row, that is the
        // experiment's mode.
        const std::string name = state.ModeNames(x.mode);
        const std::string message = "The workbench cannot end while the mode \"" + name +
                                    "\" is open. Leave the mode first (TALVOR in the analyser, or close the mode's "
                                    "window), then end the workbench.";
        const std::string line = "Not ended: leave the mode \"" + name + "\" first.";
        bool inside = false, endedInside = true;
        std::vector<std::string> messagesAfterExit, messagesAfterKey, linesInside;
        controls.log.during.clear();
        // The hook runs while the modal call is in progress. From there, Exit and the end key are
        // both tried.
        controls.log.during[row.modalCall] = [&] {
            inside = x.busy();
            h.messages.clear();
            x.cmdExit_Click();  // Exit, or the close box
            messagesAfterExit = h.messages;
            x.Form_KeyDown(KeyEndProgram);  // the same asked by another program: a line, no box
            messagesAfterKey = h.messages;
            endedInside = h.ended;
            linesInside = x.report.lines();
        };
        // The run-time mode first hides the wizard. The analyser's modal window opens from the
        // restore window's double-click.
        if (pass.mode == ModeRuntime) {
            x.cmdNext_Click();  // hands over the settings and hides the wizard
            ASSERT_TRUE(h.restoreShown);
            x.frmV_DblClick();  // the analyser's window, modal
        } else {
            x.cmdNext_Click();
        }
        controls.log.during.clear();
        EXPECT_TRUE(inside);
        EXPECT_FALSE(endedInside);
        EXPECT_EQ(messagesAfterExit, std::vector<std::string>{message});
        EXPECT_EQ(messagesAfterKey, std::vector<std::string>{message});
        // One line is written for each of the two end requests.
        EXPECT_EQ(std::count(linesInside.begin(), linesInside.end(), line), 2);
        // Leaving the mode does not end the workbench; a later Exit does.
        EXPECT_FALSE(h.ended);
        EXPECT_FALSE(x.busy());
        // After leaving the mode, Exit ends the workbench.
        x.cmdExit_Click();
        EXPECT_TRUE(h.ended);
    }
}

TEST_F(RunModeFixture, RestoreWindowBringsBackTheWizardAndTheAnalyser)
{
    makeRunTree();
    const std::string exp = experiment(ModeSpeakRecognizeDtw, "dtw1");
    ASSERT_TRUE(walkTo(w, {.mode = 13, .experiment = exp, .hide = true}, host));
    w.cmdNext_Click();
    EXPECT_FALSE(host.visible);
    EXPECT_TRUE(host.restoreShown);
    controls.log.calls.clear();
    // The double-click shows the wizard, hides the restore window and reopens the analyser's
    // window.
    w.frmV_DblClick();
    EXPECT_TRUE(host.visible);
    EXPECT_FALSE(host.restoreShown);
    EXPECT_EQ(controls.log.calls, std::vector<std::string>{"wavescope.ShowWavescope(1)"});
}

TEST_F(RunModeFixture, AHideTickOfTheRunTimeModeHidesNoModeStartedFromBegin)
{
    makeRunTree();
    programs.opensCaption = std::string("Statwalk in mode: ") + state.ModeNames(ModeSpeakRecognizeHmm);
    // The run-time mode runs a Speak & Recognize (DTW) experiment hidden;
    // the user brings the workbench back and stops.
    const std::string exp = experiment(ModeSpeakRecognizeDtw, "dtw1");
    // The run-time mode hides the wizard, and the restore window brings it back.
    ASSERT_TRUE(walkTo(w, {.mode = 13, .experiment = exp, .hide = true}, host));
    w.cmdNext_Click();
    ASSERT_FALSE(host.visible);
    ASSERT_TRUE(host.restoreShown);
    w.frmV_DblClick();
    ASSERT_TRUE(host.visible);

    // Then modes are started from Begin, the user leaving the greyed
    // result-passing frame alone: none hides the workbench or tells the
    // analyser to hide; the string mode still writes its results to the file.
    struct Row {
        Pass pass;
        std::string runTime;  // the SetRunTimeMode call
    };
    const Row rows[] = {
        {{.mode = 7, .workDir = "hmm1"}, kRt0},
        {{.mode = 8, .refs = {"s1"}, .workDir = "dtw1"}, kRt0},
        {{.mode = 12, .workDir = "hmm1"}, kRt1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(state.ModeNames(row.pass.mode));
        host.messages.clear();
        ASSERT_TRUE(walkTo(w, row.pass, host)) << joined(host.messages);
        // For mode 12 the result-passing frame is greyed, and its box is left as loaded.
        if (row.pass.mode == ModeStringsSpeakRecognizeHmm) {
            EXPECT_FALSE(w.controls.resultPassingEnabled);
            EXPECT_FALSE(w.controls.chcRThide);
        }
        controls.log.calls.clear();
        w.cmdNext_Click();
        EXPECT_EQ(host.messages, std::vector<std::string>{});
        ASSERT_GE(controls.log.calls.size(), 4u);
        // The fourth call is SetRunTimeMode, after the three head calls. Its hide argument must be
        // 0.
        EXPECT_EQ(controls.log.calls[3], row.runTime);
        EXPECT_TRUE(host.visible);
        EXPECT_FALSE(host.restoreShown);
        EXPECT_EQ(w.currentPage(), PageBegin);
    }

    // The run-time mode itself still hides when its box is ticked.
    ASSERT_TRUE(walkTo(w, {.mode = 13, .experiment = exp, .hide = true}, host));
    controls.log.calls.clear();
    w.cmdNext_Click();
    ASSERT_GE(controls.log.calls.size(), 4u);
    EXPECT_EQ(controls.log.calls[3], kRt1Hide);
    EXPECT_FALSE(host.visible);
    EXPECT_TRUE(host.restoreShown);
}

TEST_F(RunModeFixture, AWorkDirectoryOfTheOtherKindIsNamedBeforeItsWordSetsAreReplaced)
{
    struct Row {
        const char* name;
        Pass pass;
        bool dtwSets;          // dtw1 holds word sets of an earlier DTW start
        std::string question;  // empty: none is asked
    };
    // The question names the folder's kind, what the mode writes and replaces there, and what OK
    // and Cancel do.
    const std::string hmm = "The work directory hmm1 holds HMM models (made by HMM Training), not DTW references. ";
    const std::string hmmEnd = "; the models stay.\r\nOK goes on; Cancel changes nothing, and a DTW work directory (or "
                               "a New Directory) can be chosen on the Work Dir page.";
    const std::string dtwEnd = ", and its models.\r\nOK goes on; Cancel changes nothing, and another work directory "
                               "(or a New Directory) can be chosen on the Work Dir page.";
    const Row rows[] = {
        {"DTW Matching in the models' folder",
         {.mode = 2, .file = "s1", .refs = {"s2"}, .workDir = "hmm1"}, false,
         hmm + "DTW Matching writes its word sets there with the features chosen for it and replaces the word sets "
               "s1, s2 there" + hmmEnd},
        {"Pick & Match (DTW) in the models' folder",
         {.mode = 6, .file = "s1", .refs = {"s1", "s2"}, .workDir = "hmm1"}, false,
         hmm + "Pick & Match (DTW) writes its word sets there with the features chosen for it and replaces the word "
               "sets s1, s2 there" + hmmEnd},
        {"Speak & Recognize (DTW) in the models' folder", {.mode = 8, .refs = {"s2"}, .workDir = "hmm1"}, false,
         hmm + "Speak & Recognize (DTW) writes its word sets there with the features chosen for it and replaces the "
               "word set s2 there" + hmmEnd},
        {"run-time mode with a DTW experiment in the models' folder", {.mode = 13, .experiment = "hmm1", .hide = true},
         false,
         hmm + "Speak & Recognize (DTW) writes its word sets there with the features chosen for it and replaces the "
               "word sets s1, s2 there" + hmmEnd},
        {"HMM Training in a DTW folder", {.mode = 3, .refs = {"s2"}, .workDir = "dtw1"}, true,
         "The work directory dtw1 holds DTW word sets, not HMM models. HMM Training writes its word sets there with "
         "the features chosen for it and replaces the word set s2 there" + dtwEnd},
        {"HMM Training in the models' folder", {.mode = 3, .refs = {"s2"}, .workDir = "hmm1"}, false, ""},
        {"HMM Training in an empty folder", {.mode = 3, .refs = {"s2"}, .workDir = "dtw1"}, false, ""},
        {"DTW Matching in a DTW folder", {.mode = 2, .file = "s1", .refs = {"s2"}, .workDir = "dtw1"}, true, ""},
        {"DTW Matching among models without their trainer configuration",
         {.mode = 2, .file = "s1", .refs = {"s2"}, .workDir = "hmm2"}, false,
         "The work directory hmm2 holds HMM models (made by HMM Training), not DTW references. DTW Matching writes "
         "its word sets there with the features chosen for it" + hmmEnd},
    };
    for (const Row& row : rows) {
        for (const bool ok : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (ok ? ", OK" : ", Cancel"));
            remakeRunTree();
            // The models' folder as training leaves it: models and the word
            // sets they were trained on.
            writeFile(voc() / "hmm1" / "one.mod", "model");
            for (const char* f : {"s1.LB", "s1.PR", "s2.LB", "s2.PR"})
                writeFile(voc() / "hmm1" / f, "HMM features");
            // Models whose folder lost its copy of the trainer configuration.
            writeFile(voc() / "hmm2" / "two.mod", "model");
            if (row.dtwSets)
                for (const char* f : {"s2.LB", "s2.PR", "x.lb", "x.pr"})
                    writeFile(voc() / "dtw1" / f, "DTW features");
            Pass pass = row.pass;
            if (!pass.experiment.empty())
                pass.experiment = experiment(ModeSpeakRecognizeDtw, pass.experiment);
            FakeHost h;
            FakePrograms p;
            p.opensCaption = std::string("Statwalk in mode: ") + state.ModeNames(ModeHmmTraining);
            Wizard x(h, p, state);
            x.Form_Load();
            x.setControls(&controls.wavescope, &controls.dtw, &controls.chainview);
            ASSERT_TRUE(walkTo(x, pass, h)) << joined(h.messages);
            const auto before = snapshot(dir.path());
            controls.log.calls.clear();
            // The one question is answered with the row's OK or Cancel.
            h.okAnswers = {ok};
            x.cmdNext_Click();
            EXPECT_EQ(h.questions, row.question.empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{row.question});
            EXPECT_EQ(h.messages, std::vector<std::string>{});
            // Without a question, or with OK, the start writes word sets and returns to Begin.
            if (row.question.empty() || ok) {
                // Started: the word sets were written.
                EXPECT_NE(snapshot(dir.path()), before);
                EXPECT_EQ(x.currentPage(), PageBegin);
                continue;
            }
            // Cancelled: nothing written, nothing handed to the controls, the
            // wizard shown on its End page, ready to start again.
            EXPECT_EQ(changes(before, snapshot(dir.path())), std::vector<std::string>{});
            EXPECT_EQ(controls.log.calls, std::vector<std::string>{});
            EXPECT_EQ(p.started, std::vector<std::string>{});
            EXPECT_EQ(x.currentPage(), PageEnd);
            EXPECT_TRUE(x.controls.cmdNextEnabled);
            EXPECT_TRUE(h.visible);
            EXPECT_FALSE(h.restoreShown);
            EXPECT_NE(x.report.text().find("Not started: the work directory " + x.workDir + " is kept as it is."),
                      std::string::npos)
                << x.report.text();
        }
    }
}

TEST_F(RunModeFixture, ModelsButtonShowsTheModelsParameters)
{
    makeRunTree();
    w.vocName = "digits";
    w.controls.lstWorkDir = {"dtw1", "hmm1"};
    w.controls.lstWorkDirIndex = 1;
    // hmm1 holds a configuration copy, so the dialog opens and fills in the model parameters.
    w.cmdModels_Click();
    EXPECT_EQ(host.modelDialogs, 1);
    EXPECT_EQ(w.modelParameters.lblNumFiles, "Number of training files:  3");
    EXPECT_EQ(w.nStates, 5);
    w.controls.lstWorkDirIndex = 0;
    // dtw1 has no models, so no dialog is opened and one message is shown.
    w.cmdModels_Click();
    EXPECT_EQ(host.modelDialogs, 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "There are no models in this subdirectory. Select another subdirectory or train new "
                                "models in a new subdirectory.");
}

TEST_F(RunModeFixture, StartUpGivesEachControlTheProgramFolder)
{
    // Each of the three controls is given the program folder, in the order dtw, chainview,
    // wavescope.
    w.SetAppPathOnControls();
    EXPECT_EQ(controls.log.calls, (std::vector<std::string>{"dtw.SetAppPath(APP)", "chainview.SetAppPath(APP)",
                                                            "wavescope.SetAppPath(APP)"}));
    controls.log.failures["chainview.SetAppPath"] = "The viewer cannot start.";
    // A control that refuses gives one message with its own text.
    w.SetAppPathOnControls();
    EXPECT_EQ(host.messages, std::vector<std::string>{"The viewer cannot start."});
}
