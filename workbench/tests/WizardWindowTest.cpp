// The wizard window over its model: widgets write the user's input into the
// model, the tabs follow the page switch, the command keys and the watch
// timer act on the real window.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "WizardFixture.h"
#include "platform/Dialogs.h"
#include "testing/EventLoop.h"
#include "common/StatwalkConfig.h"
#include "workbench/SmallWindows.h"
#include "workbench/WizardWindow.h"

using namespace talvor;
using namespace talvor::workbench;
using talvor::test::serveEventsFor;
using talvor::test::serveEventsUntil;
using talvor::workbench::test::FakeControls;
using talvor::workbench::test::FakePrograms;
using talvor::workbench::test::writeFile;

namespace {

// Fixture shared by every test. It builds one vocabulary, digits, before the window exists, along
// with its word list, one file s1 and an empty dtw1 subdirectory. It then shows a real
// WizardWindow whose hosted controls and started programs are fakes and whose dialogs are
// scripted.
class WindowFixture : public ::testing::Test {
protected:
    // Temporary folder that stands as the program folder (AppPath), with the DATA tree written
    // under it.
    talvor::test::TempDir dir;
    ModuleState state;
    FakePrograms programs;
    // Fake hosted controls; their log records each call as text and can run a hook while a named
    // call is in progress.
    FakeControls hosted;
    // Scripted dialogs: shown records each dialog's kind, text and buttons; answers and texts
    // queue the replies, and with none queued a dialog is cancelled.
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<WizardWindow> window;
    // Counts calls of the end-program callback, so a test can tell whether closing or a key really
    // ended the program.
    int ended = 0;

    void SetUp() override
    {
        const std::filesystem::path data = std::filesystem::path(dir.path()) / "DATA";
        writeFile(data / "digits" / "digits.voc", " 2 \r\n0  one\r\n1  two\r\n");
        writeFile(data / "digits" / "s1.lab", " 0\t 1\t 2\t 0\ttwo\t\r\n");
        // A parameter file of zero bytes, 22 * 80 = 1760 of them, so s1 has a .par next to its
        // .lab and .voc entry.
        writeFile(data / "digits" / "s1.par", std::string(22 * 80, '\0'));
        std::filesystem::create_directories(data / "digits" / "dtw1");
        state.AppPath = dir.path();
        // The window is made only after the data files exist, and the hosted controls are attached
        // before it is shown, so any page that calls them reaches the fakes.
        window = std::make_unique<WizardWindow>(programs, state);
        window->wizard().setControls(&hosted.wavescope, &hosted.dtw, &hosted.chainview);
        window->setEndProgram([this] { ++ended; });
        window->show();
    }
    // The widget of tab p, so that child searches stay inside one page and do not find equal texts
    // on other pages.
    QWidget* page(int p) { return window->tabs()->widget(p); }
};

}  // namespace

TEST_F(WindowFixture, StepsThroughDtwMatchingWithTheWidgets)
{
    QTabWidget* tabs = window->tabs();
    ASSERT_EQ(tabs->count(), kPageCount);
    EXPECT_EQ(tabs->tabText(0), "Begin ");
    EXPECT_EQ(tabs->tabText(9), "End");
    EXPECT_EQ(window->windowTitle(), "TALVOR II Setup");
    // Qt takes a single & as a mnemonic marker, so the text must hold && for one & to show.
    EXPECT_EQ(window->modeOption(10)->text(), "Pick && Match (HMM)");  // shown as one "&"

    window->modeOption(ModeDtwMatching)->click();
    window->nextButton()->click();
    EXPECT_EQ(tabs->currentIndex(), PageVocabulary);
    // Only the page being shown has an enabled tab, so the user moves only through Next and Begin
    // Again and never by clicking a tab.
    for (int p = 0; p < kPageCount; ++p)
        EXPECT_EQ(tabs->isTabEnabled(p), p == PageVocabulary) << p;
    EXPECT_EQ(window->reportPane()->toPlainText(), " Mode: DTW Matching");

    // Each Next here keeps the default choice of its page; the ASSERTs stop the test at once if a
    // page refused to go on.
    window->nextButton()->click();  // digits is the first vocabulary
    ASSERT_EQ(tabs->currentIndex(), PageFile);
    window->nextButton()->click();  // s1 is selected
    ASSERT_EQ(tabs->currentIndex(), PageReferences);
    // Next stays off until at least one reference is chosen; Select all turns it on.
    EXPECT_FALSE(window->nextButton()->isEnabled());
    for (QPushButton* b : page(PageReferences)->findChildren<QPushButton*>())
        if (b->text() == "Select all")
            b->click();
    EXPECT_TRUE(window->nextButton()->isEnabled());
    window->nextButton()->click();
    ASSERT_EQ(tabs->currentIndex(), PageWorkDir);
    window->nextButton()->click();
    ASSERT_EQ(tabs->currentIndex(), PageFeatures);
    for (QCheckBox* b : page(PageFeatures)->findChildren<QCheckBox*>())
        if (b->text() == "svf")
            b->click();
    window->nextButton()->click();
    ASSERT_EQ(tabs->currentIndex(), PageEnd);
    // The report pane grows one line per answered page, and the feature choice is the last line on
    // the End page.
    EXPECT_EQ(window->reportPane()->toPlainText().split('\n').last(), " Features: svf ");

    // Next on the End page starts the DTW comparer, whose window is modal:
    // meanwhile the wizard's buttons and pages are off.  Then it begins again.
    bool anyOn = true;
    // The hook runs while the fake dtw.LoadDTW call has not yet returned, the time its modal
    // window would be open, so it samples the widgets in that state.
    hosted.log.during["dtw.LoadDTW"] = [&] {
        anyOn = window->nextButton()->isEnabled() || window->beginAgainButton()->isEnabled() ||
                window->tabs()->isEnabled();
    };
    window->nextButton()->click();
    EXPECT_FALSE(anyOn);
    EXPECT_EQ(tabs->currentIndex(), PageBegin);
    // The streamed text is only evaluated when the expectation fails, that is when shown is not
    // empty, so index 0 is valid there.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    EXPECT_EQ(hosted.log.calls.back(), "dtw.LoadDTW()");
    EXPECT_TRUE(window->nextButton()->isEnabled());
    // Starting the comparer wrote the reference file s1.PR into the chosen work directory dtw1.
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/DATA/digits/dtw1/s1.PR"));
    // After the run the wizard is back on Begin with the report cleared, while the mode option
    // keeps its check.
    EXPECT_EQ(window->reportPane()->toPlainText(), "");
    EXPECT_TRUE(window->modeOption(ModeDtwMatching)->isChecked());  // the choice is kept
}

TEST_F(WindowFixture, OtherConfigurationsShowsTheOnePromptOfTheMode)
{
    // Finds the label whose tooltip is the given help key on the Other page and returns whether it
    // is shown. It records a failure and answers false when no such label exists.
    auto promptOn = [&](const char* key) {
        for (QLabel* l : page(PageOther)->findChildren<QLabel*>())
            if (l->toolTip() == key)
                return !l->isHidden();
        ADD_FAILURE() << "no prompt " << key;
        return false;
    };
    for (int mode : {int(ModeSpeakRecognizeDtw), int(ModeRuntime)}) {
        SCOPED_TRACE(mode);
        // The mode is set on the model directly, so refresh() is needed afterwards to bring the
        // widgets in line before they are read.
        window->wizard().mode = mode;
        window->wizard().SSTab1_Click(PageOther);  // mode 13 asks for an experiment file: cancelled
        window->refresh();
        EXPECT_EQ(promptOn("Help 0008"), mode != ModeRuntime);
        EXPECT_EQ(promptOn("Help 0016"), mode == ModeRuntime);
    }
}

TEST_F(WindowFixture, NewVocabularyWithoutANameGreysTheWholeWordEditor)
{
    window->modeOption(ModeSpeechRecording)->click();
    window->nextButton()->click();
    for (QRadioButton* r : page(PageVocabulary)->findChildren<QRadioButton*>())
        if (r->text() == "New")
            r->click();
    window->nextButton()->click();
    ASSERT_EQ(window->tabs()->currentIndex(), PageNewVocabulary);
    QWidget* p = page(PageNewVocabulary);
    std::vector<QWidget*> editor;
    QLineEdit* name = nullptr;
    // Each of the three editor labels brings its buddy widget along, giving six widgets. The name
    // box is then the visible line edit that is none of them.
    for (QLabel* l : p->findChildren<QLabel*>())
        if (l->text() == "Enter vocabulary items:" || l->text() == "List:" || l->text() == "Size:") {
            editor.push_back(l);
            editor.push_back(l->buddy());
        }
    for (QLineEdit* e : p->findChildren<QLineEdit*>())
        if (std::find(editor.begin(), editor.end(), e) == editor.end() && e->isVisibleTo(p))
            name = e;
    ASSERT_EQ(editor.size(), 6u);
    ASSERT_NE(name, nullptr);
    // With no name typed, every editor widget, labels included, starts disabled.
    for (QWidget* x : editor)
        EXPECT_FALSE(x->isEnabled()) << x->metaObject()->className();
    QTest::keyClicks(name, "animals");
    for (QWidget* x : editor)
        EXPECT_TRUE(x->isEnabled()) << x->metaObject()->className();
    // Clearing the name through the keyboard greys the editor again, so the enabling follows every
    // edit and not only the first one.
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);  // the name typed away again
    for (QWidget* x : editor)
        EXPECT_FALSE(x->isEnabled()) << x->metaObject()->className();
}

TEST_F(WindowFixture, MessageOfAKeptPageComesThroughTheDialogs)
{
    window->modeOption(ModeSpeechRecording)->click();
    window->nextButton()->click();
    window->nextButton()->click();  // Existing digits, words
    ASSERT_EQ(window->tabs()->currentIndex(), PageFile);
    // Next depends on the file name box and stays off while it is empty.
    EXPECT_FALSE(window->nextButton()->isEnabled());  // no name typed yet
    auto* name = page(PageFile)->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->insert("S1");  // as typed: the model hears of it
    EXPECT_TRUE(window->nextButton()->isEnabled());
    // The fixture already holds s1, and the typed S1 is treated as that same name: Next is
    // refused, the page stays, and the one message comes through the scripted dialogs.
    window->nextButton()->click();
    EXPECT_EQ(window->tabs()->currentIndex(), PageFile);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "This file already exists. Type another name.");
}

// What the Vocabulary page leaves out stands under its lists; a Next that
// keeps the Work Dir page says why in a box.
TEST_F(WindowFixture, LeftOutDataAndRefusalsShowOnThePages)
{
    const std::filesystem::path data = std::filesystem::path(dir.path()) / "DATA";
    // An empty .voc makes the broken vocabulary unusable; an empty e1.lab makes e1 unusable in
    // digits. Both are written before Next, when the page is filled.
    writeFile(data / "broken" / "broken.voc", "");
    writeFile(data / "digits" / "e1.lab", "");
    window->modeOption(ModeHmmTraining)->click();
    window->nextButton()->click();
    ASSERT_EQ(window->tabs()->currentIndex(), PageVocabulary);
    QWidget* vocabulary = page(PageVocabulary);
    QListWidget* list = nullptr;
    for (QLabel* l : vocabulary->findChildren<QLabel*>())
        if (l->text() == "List of vocabularies:")
            list = qobject_cast<QListWidget*>(l->buddy());
    ASSERT_NE(list, nullptr);
    // Only digits is listed; broken is reported in the note under the list instead.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "digits");
    auto* vocNote = vocabulary->findChild<QLabel*>("lblVocNote");
    auto* previewNote = vocabulary->findChild<QLabel*>("lblPreviewNote");
    ASSERT_NE(vocNote, nullptr);
    ASSERT_NE(previewNote, nullptr);
    EXPECT_TRUE(vocNote->isVisible());
    EXPECT_EQ(vocNote->text(), "Not listed because it cannot be used: broken (broken.voc: it is empty). Database "
                               "Maintenance can delete it.");
    EXPECT_TRUE(previewNote->isVisible());
    EXPECT_EQ(previewNote->text(), "Not listed because it cannot be used: e1 (e1.lab holds no words). Database "
                                   "Maintenance can delete it.");

    window->nextButton()->click();
    ASSERT_EQ(window->tabs()->currentIndex(), PageReferences);
    for (QPushButton* b : page(PageReferences)->findChildren<QPushButton*>())
        if (b->text() == "Select all")
            b->click();
    window->nextButton()->click();
    ASSERT_EQ(window->tabs()->currentIndex(), PageWorkDir);
    for (QRadioButton* r : page(PageWorkDir)->findChildren<QRadioButton*>())
        if (r->text() == "New Directory")
            r->click();
    ASSERT_TRUE(window->nextButton()->isEnabled());
    // Earlier dialogs are cleared, so the count below holds only what this Next shows.
    dialogs.shown.clear();
    window->nextButton()->click();
    EXPECT_EQ(window->tabs()->currentIndex(), PageWorkDir);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Type a name for the new directory into the box under \"New Directory\".");
    // With a name it goes on.
    auto* name = page(PageWorkDir)->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "hmm2");
    window->nextButton()->click();
    EXPECT_EQ(window->tabs()->currentIndex(), PageFeatures);
    // Still one: with a name typed, Next goes on without any further message.
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(WindowFixture, PruneThresholdBoxRefusesTextWithAMessage)
{
    // Model set directly and switched in code; the box is expected enabled with its starting value
    // 500.
    window->wizard().mode = ModeHmmMatching;
    window->wizard().switchToPage(PageOther);
    auto* box = page(PageOther)->findChild<QLineEdit*>("txtConf");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    ASSERT_EQ(box->text(), "500");
    box->setFocus();
    box->selectAll();
    box->insert("abc");  // as pasted over the value
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // The message quotes the box's label as the window spells it; the streamed text shows the
    // whole message if the quote is not found.
    EXPECT_NE(dialogs.shown[0].text.find("\"Prunning treshold :\""), std::string::npos) << dialogs.shown[0].text;
    // Refused text is rolled back in both the widget and the model's txtConf, so the two never
    // disagree.
    EXPECT_EQ(box->text(), "500");
    EXPECT_EQ(window->wizard().controls.txtConf, "500");
    // A key typed after the value is refused the same way and gives a second message.
    QTest::keyClick(box, Qt::Key_X);  // typed after the value
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(box->text(), "500");
    box->selectAll();
    // Digits typed over a selection are accepted without any message and reach the model.
    QTest::keyClicks(box, "750");
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(box->text(), "750");
    EXPECT_EQ(window->wizard().controls.txtConf, "750");
}

TEST_F(WindowFixture, DescriptionTurnsQuotesIntoStars)
{
    window->wizard().switchToPage(PageEnd);
    auto* text = page(PageEnd)->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    // setPlainText goes through the change signal like typing, so the box and the model's
    // txtDescription both show the quotes swapped for stars.
    text->setPlainText("say \"one\"");
    EXPECT_EQ(text->toPlainText(), "say *one*");
    EXPECT_EQ(window->wizard().controls.txtDescription, "say *one*");
}

TEST_F(WindowFixture, CommandKeysActOnTheWindow)
{
    Wizard& w = window->wizard();
    w.mode = ModeHmmTraining;
    // The fake program opens its window with this caption, which the wizard looks for while it is
    // hidden.
    programs.opensCaption = "Statwalk in mode: HMM Training";
    // Starting a program hides the wizard, changes its title to the short form and starts the
    // watch timer.
    w.startProgram(StatwalkKind::Training, w.trainerWindow, true);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Talvor Setup");
    EXPECT_TRUE(window->watchTimerActive());

    // Each command key acts on the real window: it restores the title, hides, shows and stops the
    // watch, or calls the end-program callback once.
    w.Form_KeyDown(KeyShowAndRestoreCaption);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "TALVOR II Setup");
    w.Form_KeyDown(KeyHideWindow);
    EXPECT_FALSE(window->isVisible());
    w.Form_KeyDown(KeyShowAndStopWatch);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->watchTimerActive());
    w.Form_KeyDown(KeyEndProgram);
    EXPECT_EQ(ended, 1);
}

TEST_F(WindowFixture, WatchTimerShowsTheWizardWhenTheProgramsWindowHasGone)
{
    Wizard& w = window->wizard();
    w.mode = ModeHmmMatching;
    programs.opensCaption = "Statwalk in mode: HMM Matching";
    w.startProgram(StatwalkKind::Recognition, w.recogniserWindow, true);
    ASSERT_FALSE(window->isVisible());
    // While the window is there, the ticks change nothing.
    serveEventsFor(2300);
    EXPECT_FALSE(window->isVisible());
    // Dropping the fake's windows makes the program's window gone. Within 3 s a tick shows the
    // wizard and stops the timer, and the title stays the short form.
    programs.windows.clear();
    EXPECT_TRUE(serveEventsUntil([&] { return window->isVisible(); }, 3000));
    EXPECT_FALSE(window->watchTimerActive());
    EXPECT_EQ(window->windowTitle(), "Talvor Setup");
}

TEST_F(WindowFixture, ClosingTheWindowEndsTheProgram)
{
    // Closing the window with no mode open calls the end-program callback exactly once.
    window->close();
    EXPECT_EQ(ended, 1);
}

TEST_F(WindowFixture, ClosingTheWindowWhileAModeIsOpenIsRefusedAtOnceAndNotCarriedOutLater)
{
    // Signal Exploring with s1, to the End page with the widgets.
    window->modeOption(ModeSignalExploring)->click();
    // Three Next clicks go from the mode choice, through the vocabulary and file defaults, to the
    // End page.
    for (int i = 0; i < 3; ++i)
        window->nextButton()->click();
    ASSERT_EQ(window->tabs()->currentIndex(), PageEnd);
    bool accepted = true, visibleInside = false;
    int endedInside = -1;
    std::vector<std::string> shownInside;
    QString reportInside;
    // The hook runs while the fake wavescope.LoadMode call has not returned, standing for the
    // analyser's window still being open. It records what close() does at that moment.
    hosted.log.during["wavescope.LoadMode"] = [&] {
        // The analyser's window is open (its call has not returned).
        accepted = window->close();
        endedInside = ended;
        visibleInside = window->isVisible();
        for (const auto& d : dialogs.shown)
            shownInside.push_back(d.text);
        reportInside = window->reportPane()->toPlainText();
    };
    window->nextButton()->click();
    // The hook is removed, so it cannot run on any later LoadMode call.
    hosted.log.during.clear();
    // close() refused, the callback was not called, the window stayed visible, one message
    // explained why, and the report ends with the refusal line.
    EXPECT_FALSE(accepted);
    EXPECT_EQ(endedInside, 0);
    EXPECT_TRUE(visibleInside);
    EXPECT_EQ(shownInside, std::vector<std::string>{
                               "The workbench cannot end while the mode \"Signal Exploring\" is open. Leave the mode "
                               "first (TALVOR in the analyser, or close the mode's window), then end the workbench."});
    EXPECT_TRUE(reportInside.endsWith("Not ended: leave the mode \"Signal Exploring\" first.")) << reportInside.toStdString();
    // The mode was left: the workbench goes on, and a later close ends it.
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(window->tabs()->currentIndex(), PageBegin);
    EXPECT_TRUE(window->isVisible());
    // The refusal is not kept and replayed later: ended is still 0 after the mode returned, and a
    // fresh close then ends the program once.
    window->close();
    EXPECT_EQ(ended, 1);
}

TEST_F(WindowFixture, RuntimeModeAfterACancelledExperimentDialogOffersLoad)
{
    window->modeOption(ModeRuntime)->click();
    window->nextButton()->click();  // the experiment dialog opens and is cancelled
    ASSERT_EQ(window->tabs()->currentIndex(), PageOther);
    QPushButton* load = nullptr;
    // The Load button is searched over the whole window by its text, & mnemonic included.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == "&Load")
            load = b;
    ASSERT_NE(load, nullptr);
    // The open dialog was cancelled, and a message followed saying that an experiment file is
    // needed.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, "open");
    EXPECT_EQ(dialogs.shown[1].kind, "message");
    EXPECT_NE(dialogs.shown[1].text.find("an experiment file is needed"), std::string::npos);
    EXPECT_TRUE(load->isEnabled());
    EXPECT_TRUE(window->nextButton()->isEnabled());
    // With no experiment loaded, Next stays enabled but only shows a third message and keeps the
    // page.
    window->nextButton()->click();  // nowhere to go: says so
    EXPECT_EQ(window->tabs()->currentIndex(), PageOther);
    EXPECT_EQ(dialogs.shown.size(), 3u);
    EXPECT_TRUE(window->nextButton()->isEnabled());

    // Load an experiment of Speak & Recognize (DTW) from this page.
    Wizard& w = window->wizard();
    w.mode = ModeSpeakRecognizeDtw;
    w.vocName = "digits";
    w.workDir = "dtw1";
    w.controls.lstRefSelected = {"s1"};
    w.controls.chkFeature[0] = true;
    // Save_CFV writes a Speak & Recognize (DTW) experiment from the model fields set above. The
    // mode is then put back to Runtime so Load runs in run-time mode.
    ASSERT_TRUE(w.Save_CFV(dir.path() + "/run.cfv"));
    w.mode = ModeRuntime;
    // The queued text is the path the next open dialog returns.
    dialogs.texts.push_back(dir.path() + "/run.cfv");
    load->click();
    // From 3 to 4 dialogs: Load added only its open dialog and no message.
    EXPECT_EQ(dialogs.shown.size(), 4u);  // the open dialog only
    EXPECT_EQ(window->tabs()->currentIndex(), PageOther);
    EXPECT_FALSE(load->isEnabled());
    // The page keeps the run-time prompt over the result options.
    for (QLabel* l : page(PageOther)->findChildren<QLabel*>()) {
        if (l->toolTip() == "Help 0016" || l->toolTip() == "Help 0008") {
            EXPECT_EQ(l->isHidden(), l->toolTip() == "Help 0008") << l->toolTip().toStdString();
        }
    }
    window->nextButton()->click();
    EXPECT_EQ(window->tabs()->currentIndex(), PageEnd);
}

TEST_F(WindowFixture, StartsOnTheFirstPageInTheMiddleOfTheScreen)
{
    EXPECT_EQ(window->tabs()->currentIndex(), PageBegin);
    for (int p = 0; p < kPageCount; ++p)
        EXPECT_EQ(window->tabs()->isTabEnabled(p), p == 0) << p;
    // Centred in the screen's free area, frame included, from wherever it
    // was; its size is kept where it fits there, else it is made as large as
    // the area allows (the test platform's screen is smaller than the window).
    const QRect area = window->screen()->availableGeometry();
    // Starting positions: the origin, partly off the screen, and almost past the bottom-right
    // corner of the free area.
    for (const QPoint start : {QPoint(0, 0), QPoint(-300, -200), QPoint(area.right() - 10, area.bottom() - 10)}) {
        const QSize size = window->size();
        window->move(start);
        window->CenterForm();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(area.contains(frame));
        EXPECT_NEAR(frame.center().x(), area.center().x(), 1);
        EXPECT_NEAR(frame.center().y(), area.center().y(), 1);
        EXPECT_GE(window->width(), window->minimumWidth());
        EXPECT_GE(window->height(), window->minimumHeight());
        // The size kept is the old size, bounded by the free area less the frame's margins. For
        // example, with an area of 800x600, a frame adding 2x30 and a window of 1000x500, the
        // result is 798x500.
        EXPECT_EQ(window->size(), size.boundedTo(area.size() - (frame.size() - window->size())));
    }
}

TEST_F(WindowFixture, ModelsButtonOnTheWorkDirPageOfTheHmmMatchingModes)
{
    Wizard& w = window->wizard();
    QPushButton* models = nullptr;
    // The Models button is found on the Work Dir page before any mode shows it, so it exists even
    // while hidden.
    for (QPushButton* b : page(PageWorkDir)->findChildren<QPushButton*>())
        if (b->text() == "Models")
            models = b;
    ASSERT_NE(models, nullptr);

    w.mode = ModeDtwMatching;
    w.vocName = "digits";
    w.switchToPage(PageWorkDir);
    EXPECT_TRUE(models->isHidden());

    w.mode = ModeHmmMatching;
    // SSTab1_Click re-runs the page's setup for the new mode, and refresh() then shows the button
    // in the widgets.
    w.SSTab1_Click(PageWorkDir);
    window->refresh();
    ASSERT_FALSE(models->isHidden());
    // Pressing Models on dtw1, which holds no model file, gives only the message and stays on Work
    // Dir.
    models->click();  // dtw1 holds no models
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "There are no models in this subdirectory. Select another subdirectory or train "
                                     "new models in a new subdirectory.");
    EXPECT_EQ(window->tabs()->currentIndex(), PageWorkDir);
}

TEST_F(WindowFixture, SmallWindowsShowModelsAndRestoreTheHiddenWizard)
{
    // The Models button: the dialog shows the models' parameters modally
    // until OK hides it.
    StatwalkConfig models;
    models.vocabulary = "digits";
    models.workDirectory = "hmm1";
    // Features 2 and 17 are set and featureCount matches them. The text written as STATWALK1.EDF
    // under hmm1 is what the dialog reads.
    models.features[2] = models.features[17] = true;
    models.featureCount = 2;
    models.files = {"s1", "s2"};
    models.states = 6;
    std::string text;
    ASSERT_TRUE(statwalkConfigText(models, &text));
    writeFile(std::filesystem::path(dir.path()) / "DATA" / "digits" / "hmm1" / "STATWALK1.EDF", text);
    Wizard& w = window->wizard();
    w.vocName = "digits";
    w.controls.lstWorkDir = {"dtw1", "hmm1"};
    // Index 1 picks hmm1 from the list, the directory that holds the model file.
    w.controls.lstWorkDirIndex = 1;
    std::vector<std::string> shown;
    bool checked = false;
    // cmdModels_Click shows the dialog modally and returns only once it is hidden. The zero-delay
    // timer therefore runs inside that modal loop, reads the dialog and presses OK.
    QTimer::singleShot(0, [&] {
        ModelsDialog* d = window->modelsDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->windowTitle(), "Model Parameters");
        for (QLabel* l : {d->numFiles(), d->files(), d->states(), d->mixtures(), d->features()})
            shown.push_back(l->text().toStdString());
        checked = d->feature(2)->isChecked() && d->feature(17)->isChecked() && !d->feature(0)->isChecked();
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == "OK")
                b->click();
    });
    w.cmdModels_Click();
    // The mixture count was not set in the config above, yet the dialog shows 1 for it.
    EXPECT_EQ(shown, (std::vector<std::string>{"Number of training files:  2", "s1  s2  ", "Number of states:  6",
                                               "Number of mixtures:  1", "Number of features:  2"}));
    EXPECT_TRUE(checked);
    EXPECT_FALSE(window->modelsDialog()->isVisible());

    // The restore window at the top right; a double click and closing it
    // both bring back the wizard and the analyser's window.
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how == 0 ? "double click" : "close");
        window->hideWindow();
        window->showRestoreWindow();
        RestoreWindow* v = window->restoreWindow();
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(v->windowTitle(), "TalvorII");
        // Its label says whose it is and what a double click does, every
        // line whole inside the window.
        EXPECT_EQ(v->title()->text(), "TALVOR II workbench");
        EXPECT_EQ(v->hint()->text(), "Double-click to bring it back");
        for (QLabel* l : {v->title(), v->hint()}) {
            SCOPED_TRACE(l->text().toStdString());
            EXPECT_TRUE(l->isVisible());
            // Each label must be wide and tall enough for its text in its own font and must lie
            // wholly inside the restore window.
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
            EXPECT_GE(l->height(), l->fontMetrics().height());
            EXPECT_TRUE(v->rect().contains(l->geometry())) << l->geometry().x() << "," << l->geometry().width();
        }
        // The frame sits at the top-right corner of the full screen geometry, not of the free
        // area.
        const QRect screen = v->screen()->geometry();
        EXPECT_EQ(v->frameGeometry().right(), screen.right());
        EXPECT_EQ(v->frameGeometry().top(), screen.top());
        // Calls are cleared so the check below counts only what restoring did.
        hosted.log.calls.clear();
        if (how == 0) {
            QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(v, &e);
        } else {
            v->close();
        }
        EXPECT_FALSE(v->isVisible());
        EXPECT_TRUE(window->isVisible());
        // Either way of restoring hides the small window, shows the wizard and calls
        // ShowWavescope(1) exactly once on the analyser.
        EXPECT_EQ(hosted.log.calls, std::vector<std::string>{"wavescope.ShowWavescope(1)"});
    }
}

TEST_F(WindowFixture, KeyboardAboutBoxHelpFileAndDataPage)
{
    // The help-caption file was written into the program folder at start.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) / "Talvor_II.c_h"));

    // Enter presses Next; Exit takes no focus from the keyboard.
    window->modeOption(ModeDatabaseMaintenance)->click();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return sent to the window acts as Next; with Database Maintenance chosen, it leads to the
    // Data page.
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_EQ(window->tabs()->currentIndex(), PageData);
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == "&Exit")
            EXPECT_EQ(b->focusPolicy(), Qt::ClickFocus);

    // Delete asks, Cancel is the default answer, and nothing goes.
    QPushButton* del = nullptr;
    for (QPushButton* b : page(PageData)->findChildren<QPushButton*>())
        if (b->text() == "Delete")
            del = b;
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->toolTip(), QStringLiteral("Delete selected item."));
    // With no answer queued, the question is cancelled, so digits stays on disk.
    del->click();
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().buttons, platform::MessageButtons::OkCancel);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) / "DATA" / "digits"));
    // Queuing Ok makes the second Delete confirm, and the digits folder is removed.
    dialogs.answers = {platform::DialogAnswer::Ok};
    del->click();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()) / "DATA" / "digits"));

    // The about box opens modally on a click on the logo of the first page;
    // a double click on its link opens the README with the desktop's handler.
    window->beginAgainButton()->click();
    QLabel* logo = nullptr;
    for (QLabel* l : page(PageBegin)->findChildren<QLabel*>())
        if (l->toolTip() == "About TALVOR")
            logo = l;
    ASSERT_NE(logo, nullptr);
    QStringList texts;
    bool modal = false;
    std::vector<QUrl> opened;
    // The link opener is replaced so that the double click is recorded and no desktop handler
    // runs.
    window->setLinkOpener([&](const QUrl& url) { opened.push_back(url); });
    // The mouse click below shows the about box modally and does not return until it is hidden.
    // This zero-delay timer runs inside that loop, checks the box, double-clicks the link and
    // hides the box.
    QTimer::singleShot(0, [&] {
        QDialog* box = window->aboutBox();
        ASSERT_NE(box, nullptr);
        modal = box->isVisible() && QApplication::activeModalWidget() == box;
        for (QLabel* l : box->findChildren<QLabel*>())
            texts << l->text();
        auto* link = box->findChild<QLabel*>("aboutLink");
        ASSERT_NE(link, nullptr);
        QTest::mouseDClick(link, Qt::LeftButton);
        box->hide();
    });
    QTest::mouseClick(logo, Qt::LeftButton);  // returns once the box is hidden
    EXPECT_TRUE(modal);
    EXPECT_FALSE(window->aboutBox()->isVisible());
    EXPECT_TRUE(texts.contains("Software for graphic presentation of"));
    EXPECT_TRUE(texts.contains("speech recognations algorithms"));
    EXPECT_TRUE(texts.contains(QString::fromStdString(aboutVersionLine())));
    EXPECT_TRUE(texts.contains(QString::fromUtf8(WizardWindow::kAboutLink)));
    // The version line is also checked as a fixed text, not only as whatever aboutVersionLine()
    // returns.
    EXPECT_EQ(aboutVersionLine(), "Version: 2.0.0.1");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromUtf8(WizardWindow::kAboutLink)));
    // kAboutLink is a relative path, checked against the working directory of the test run.
    EXPECT_TRUE(std::filesystem::exists(WizardWindow::kAboutLink));
}
