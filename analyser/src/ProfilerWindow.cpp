/*
 * Presents a Profiler's state in a Qt main window and passes the user's actions back to it; the
 * PlatformHost gives that Profiler message boxes, the colour dialog, peer windows and a play
 * timer. The constructor builds the menus and controls, registers a message endpoint under the
 * Profiler's caption and pushes the state once, links the host's play tick, and only then becomes
 * the Profiler's view; the destructor undoes these links. Control runs both ways: widget signals
 * call the Profiler's handlers, and the Profiler calls back through stateChanged, windowChanged
 * and the display methods. While stateChanged writes state into the widgets, m_updating is set,
 * and the word list and replay handlers then skip the Profiler.
 */
#include "ProfilerWindow.h"

#include "analyser/DisplayChooserDialogs.h"
#include "analyser/WordDisplayPanes.h"
#include "platform/ScreenFit.h"
#include "analyser/ProfilerWord.h"
#include "analyser/WordDisplays.h"

#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "worddata/WordDataWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

namespace talvor::analyser {

// ---------------------------------------------------------------------------
// PlatformHost

BoxAnswer PlatformHost::messageBox(const std::string& text, const std::string& caption, BoxIcon icon,
                                   BoxButtons buttons)
{
    using platform::MessageButtons;
    using platform::MessageIcon;
    // Starts at None, so an icon value outside the switch shows no icon.
    MessageIcon i = MessageIcon::None;
    switch (icon) {
    case BoxIcon::None: i = MessageIcon::None; break;
    case BoxIcon::Information: i = MessageIcon::Information; break;
    case BoxIcon::Warning: i = MessageIcon::Warning; break;
    case BoxIcon::Critical: i = MessageIcon::Critical; break;
    case BoxIcon::Question: i = MessageIcon::Question; break;
    }
    // Every BoxButtons value other than Ok and YesNo becomes YesNoCancel.
    const MessageButtons b = buttons == BoxButtons::Ok      ? MessageButtons::Ok
                             : buttons == BoxButtons::YesNo ? MessageButtons::YesNo
                                                            : MessageButtons::YesNoCancel;
    // Any answer other than Yes, No or Cancel, Ok included, comes back as Ok.
    switch (platform::dialogs().messageBox(text, caption, i, b)) {
    case platform::DialogAnswer::Yes: return BoxAnswer::Yes;
    case platform::DialogAnswer::No: return BoxAnswer::No;
    case platform::DialogAnswer::Cancel: return BoxAnswer::Cancel;
    default: return BoxAnswer::Ok;
    }
}

std::optional<std::uint32_t> PlatformHost::chooseColor(std::uint32_t initial)
{
    return platform::dialogs().chooseColor(initial);
}

std::uint32_t PlatformHost::findWindow(const std::string& caption)
{
    return platform::findWindowByCaption(caption);
}

std::int32_t PlatformHost::sendMessage(std::uint32_t window, std::uint32_t msg, std::uint32_t wParam,
                                       std::int32_t lParam)
{
    return platform::sendMessage(window, msg, wParam, lParam);
}

void PlatformHost::hidePeerWindow(std::uint32_t window)
{
    platform::requestWindow(window, platform::WindowRequest::Hide);
}

void PlatformHost::startPlayTimer(int intervalMs)
{
    // The timer is made on the first start and reused by later starts.
    if (!m_timer)
        m_timer = platform::Timer::create();
    // The interval is at least 1 ms, so 0 or a negative value gives 1. m_tick is read on each
    // firing, so once setPlayTick(nullptr) has cleared it, later firings do nothing.
    m_timer->start(std::max(intervalMs, 1), [this] {
        if (m_tick)
            m_tick();
    });
}

void PlatformHost::stopPlayTimer()
{
    // Stopping before any start does nothing, since no timer exists yet.
    if (m_timer)
        m_timer->stop();
}

// ---------------------------------------------------------------------------
// WordListBox

void WordListBox::showPopup()
{
    // onOpen runs before the popup opens, so whatever the Profiler's drop-down handler changes is
    // in place when the list appears.
    if (onOpen)
        onOpen();
    QComboBox::showPopup();
}

void WordListBox::focusInEvent(QFocusEvent* e)
{
    // Giving the box the focus counts as opening it as well.
    if (onOpen)
        onOpen();
    QComboBox::focusInEvent(e);
}

void WordListBox::keyPressEvent(QKeyEvent* e)
{
    // Every key is accepted without calling the base class, so typing never changes the selection.
    e->accept();
}

// ---------------------------------------------------------------------------
// ProfilerWindow

ProfilerWindow::ProfilerWindow(Profiler& profiler, PlatformHost& host) : m_profiler(profiler), m_host(host)
{
    setObjectName("frmProfile");
    buildMenus();
    // Building the controls also registers the endpoint and pushes the state once; both happen
    // before the view is set.
    buildControls();
    m_host.setPlayTick([this] { m_profiler.playTimerTick(); });
    // Set last, so the Profiler's callbacks arrive only once every widget exists.
    m_profiler.setView(this);
}

ProfilerWindow::~ProfilerWindow()
{
    // Clears each link made in the constructor, so neither the Profiler, the host nor the timer
    // calls back into this window after it is gone.
    m_profiler.setView(nullptr);
    m_host.setEndpoint(nullptr);
    m_host.setPlayTick(nullptr);
}

void ProfilerWindow::buildMenus()
{
    QMenu* system = menuBar()->addMenu("&System");
    system->setObjectName("mnuSystem");
    m_miTalvor = system->addAction("&Talvor", [this] { m_profiler.miTalvor_Click(); });
    m_miTalvor->setObjectName("miTalvor");
    // The one way to the word data editor: it shows the analyser's own store.
    m_miVocabulary = system->addAction("Vocabulary operations", [this] { showWordDataEditor(); });
    m_miVocabulary->setObjectName("miVocabulary");
    m_miExit = system->addAction("E&xit");
    m_miExit->setObjectName("miExit");

    QMenu* options = menuBar()->addMenu("&Options");
    options->setObjectName("mnuOptions");
    QMenu* colours = options->addMenu("Color setting");
    colours->setObjectName("miOptColorSet");
    colours->addAction("Frame", [this] { m_profiler.miFrame_Click(); })->setObjectName("miFrame");
    colours->addAction("Signal", [this] { m_profiler.miSig_Click(); })->setObjectName("miSig");
    colours->addAction("Signal out of speech", [this] { m_profiler.miOkraj_Click(); })->setObjectName("miOkraj");
    colours->addAction("Parameter out of valid frames", [this] { m_profiler.miOkrajParam_Click(); })
        ->setObjectName("miOkrajParam");
    m_miReplay = options->addAction("Replay when get word ");
    m_miReplay->setObjectName("miReplay");
    m_miReplay->setCheckable(true);
    // The replay item's handler skips the Profiler while stateChanged is setting the check mark.
    connect(m_miReplay, &QAction::triggered, this, [this] {
        if (!m_updating)
            m_profiler.miReplay_Click();
    });
}

void ProfilerWindow::buildControls()
{
    m_central = new QWidget;
    // The inner widget keeps a fixed size, so every control keeps the geometry set below.
    m_central->setFixedSize(kInnerWidth, kInnerHeight);
    // The controls keep their places: where the screen is too small for
    // them they scroll.
    setCentralWidget(new platform::ScrollWhenSmall(m_central, this));

    m_lblSay = new QLabel(m_central);
    m_lblSay->setObjectName("lblSay");
    m_lblSay->setTextFormat(Qt::PlainText);
    m_lblSay->setGeometry(8, 6, 130, 30);
    m_lblWord = new QLabel(m_central);
    m_lblWord->setObjectName("lblWord");
    m_lblWord->setTextFormat(Qt::PlainText);
    m_cboWordName = new WordListBox(m_central);
    m_cboWordName->setObjectName("cboWordName");
    m_cboWordName->setEditable(false);
    // The word list sits over the frame pane, with the same left edge and width.
    m_cboWordName->setGeometry(kFramePaneLeft, 8, kFramePaneWidth, 26);
    m_cboWordName->onOpen = [this] { m_profiler.cboWordName_DropDown(); };
    // Only the user's picks reach the word list's click handler.
    connect(m_cboWordName, &QComboBox::activated, this, [this](int index) {
        if (!m_updating)
            m_profiler.cboWordName_Click(index);
    });

    // The display panes' place: from the wave pane at 600 twips down to the
    // bottom of the spectrum container at 6555 twips (437 pixels), two
    // pixels above the button row.
    m_panes = new QWidget(m_central);
    m_panes->setObjectName("paneArea");
    // Spans y 40 to two pixels above the buttons: 440 - 2 - 40 = 398 pixels high.
    m_panes->setGeometry(0, 40, kInnerWidth, kButtonTop - 2 - 40);
    m_displays = std::make_unique<WordDisplays>();
    m_displays->frameChooser().setSelected(1);  // both views start at type 1
    m_displays->spectrumChooser().setSelected(1);
    // The panes get the area's position (0, 40) within the inner widget.
    m_displayPanes = std::make_unique<WordDisplayPanes>(m_panes, *m_displays, m_panes->pos());
    m_choosers = std::make_unique<DisplayChoosers>(*m_displays, *m_displayPanes, this);

    // The nine names are in the order of the Btn indices that are used to wire the buttons below,
    // so the two must stay in step.
    const char* names[kButtonCount] = {"cmdNext", "cmdStop", "cmdRepeat", "cmdPlay", "cmdSave",
                                       "cmdDtw",  "cmdHmm",  "cmdTalvor", "cmdExit"};
    for (int b = 0; b < kButtonCount; ++b) {
        auto* button = new QPushButton(m_central);
        button->setObjectName(names[b]);
        m_buttons[std::size_t(b)] = button;
    }
    connect(m_buttons[BtnNext], &QPushButton::clicked, this, [this] { m_profiler.cmdNext_Click(); });
    connect(m_buttons[BtnStop], &QPushButton::clicked, this, [this] { m_profiler.cmdStop_Click(); });
    connect(m_buttons[BtnRepeat], &QPushButton::clicked, this, [this] { m_profiler.cmdRepeat_Click(); });
    connect(m_buttons[BtnPlay], &QPushButton::clicked, this, [this] { m_profiler.cmdPlay_Click(); });
    connect(m_buttons[BtnSave], &QPushButton::clicked, this, [this] { m_profiler.cmdSave_Click(); });
    connect(m_buttons[BtnDtw], &QPushButton::clicked, this, [this] { m_profiler.cmdDtw_Click(); });
    connect(m_buttons[BtnHmm], &QPushButton::clicked, this, [this] { m_profiler.cmdHmm_Click(); });
    connect(m_buttons[BtnTalvor], &QPushButton::clicked, this, [this] { m_profiler.cmdTalvor_Click(); });
    connect(m_buttons[BtnExit], &QPushButton::clicked, this, [this] { m_profiler.cmdExit_Click(); });
    // The endpoint is registered before the first stateChanged, so that call compares the caption
    // with the registered one.
    registerEndpoint();
    stateChanged();
}

void ProfilerWindow::registerEndpoint()
{
    // Uses the Profiler's caption when it has one; otherwise kCaptionWavescope followed by the
    // mode name.
    const std::string caption = m_profiler.caption.empty()
                                    ? std::string(kCaptionWavescope) + m_profiler.modeName()
                                    : m_profiler.caption;
    std::string error;
    // Only the platform's WM_KEYDOWN messages reach Form_KeyDown; keys typed
    // into the window never do.
    m_endpoint = platform::WindowEndpoint::create(
        caption,
        [this](std::uint32_t msg, std::uint32_t wParam, std::int32_t) -> std::int32_t {
            // Every other message is ignored, and 0 is returned for all of them.
            if (msg == platform::WM_KEYDOWN)
                m_profiler.Form_KeyDown(std::int32_t(wParam));
            return 0;
        },
        &error);
    // On failure the window runs on without an endpoint: the host keeps a null endpoint, so
    // ownWindow returns 0, and m_registeredCaption stays empty.
    if (!m_endpoint) {
        platform::dialogs().messageBox("The analyser window cannot be registered: " + error +
                                           "\r\nThe engine and the recogniser cannot reach it.",
                                       kWavescopeTitle, platform::MessageIcon::Critical,
                                       platform::MessageButtons::Ok);
        return;
    }
    m_registeredCaption = caption;
    // Show, hide, enable and disable requests only set the Profiler's flags; the widgets change
    // only through what the Profiler does next.
    m_endpoint->setRequestHandler([this](platform::WindowRequest r) {
        switch (r) {
        case platform::WindowRequest::Hide: m_profiler.setShown(false); break;
        case platform::WindowRequest::Show: m_profiler.setShown(true); break;
        case platform::WindowRequest::Enable: m_profiler.setEnabled(true); break;
        case platform::WindowRequest::Disable: m_profiler.setEnabled(false); break;
        }
    });
    // From here on, the host's ownWindow reports this endpoint's handle.
    m_host.setEndpoint(m_endpoint.get());
}

void ProfilerWindow::stateChanged()
{
    m_updating = true;
    const Profiler& p = m_profiler;
    // The word data editor shows the analyser's selected word as its current word.
    if (m_wordDataWindow && m_wordDataWindow->isVisible())
        m_wordDataWindow->refresh();
    // An empty caption leaves both the title and the registered caption as they are.
    if (!p.caption.empty()) {
        setWindowTitle(QString::fromStdString(p.caption));
        // A failed rename leaves m_registeredCaption unchanged, so each later stateChanged tries
        // again and shows the message again.
        if (m_endpoint && p.caption != m_registeredCaption) {
            std::string error;
            if (m_endpoint->setCaption(p.caption, &error))
                m_registeredCaption = p.caption;
            else
                platform::dialogs().messageBox("The analyser window cannot take the caption \"" + p.caption +
                                                   "\": " + error,
                                               kWavescopeTitle, platform::MessageIcon::Critical,
                                               platform::MessageButtons::Ok);
        }
    }

    // Sets text, visibility, colour and a bold font of the given size on one label.
    auto paint = [](QLabel* l, const LabelState& s, int points) {
        l->setText(QString::fromStdString(s.text));
        l->setVisible(s.visible);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, platform::toQColor(s.color));
        l->setPalette(pal);
        QFont f = l->font();
        f.setPointSize(points);
        f.setBold(true);
        l->setFont(f);
    };
    paint(m_lblSay, p.lblSay, 12);
    paint(m_lblWord, p.lblWord, p.lblWordFontSize);
    if (p.lblWordOverFramePane) {
        // Over the frame pane; a text wider than the pane (a long string, a
        // failed token's reason) grows to the left, over the hidden prompt.
        const int right = kFramePaneLeft + kFramePaneWidth;
        // The width needed is the text's advance plus 4. With right = 673: a 100 px text gives
        // left = min(392, 569) = 392 and width 281; a 300 px text gives left 369 and width 304; a
        // 700 px text gives left = max(8, -31) = 8.
        const int wanted = QFontMetrics(m_lblWord->font()).horizontalAdvance(m_lblWord->text()) + 4;
        const int left = std::max(8, std::min(kFramePaneLeft, right - wanted));
        m_lblWord->setGeometry(left, 6, right - left, 30);
    } else
        m_lblWord->setGeometry(140, 6, kFramePaneLeft + kFramePaneWidth - 140, 30);

    m_cboWordName->setVisible(p.wordListVisible);
    QStringList items;
    for (const std::string& w : p.wordList)
        items << QString::fromStdString(w);
    QStringList current;
    for (int i = 0; i < m_cboWordName->count(); ++i)
        current << m_cboWordName->itemText(i);
    // The list is rebuilt only when the items differ, so an unchanged list keeps its items.
    if (current != items) {
        m_cboWordName->clear();
        m_cboWordName->addItems(items);
    }
    // A listIndex of -1 leaves no item selected.
    m_cboWordName->setCurrentIndex(p.listIndex);

    // 686 gives (686 + 3) / 7 = 98 pixels per button column.
    const int w = (kInnerWidth + 3) / 7;  // the inner width / 7, rounded
    for (int b = 0; b < kButtonCount; ++b) {
        QPushButton* button = m_buttons[std::size_t(b)];
        const ButtonState& s = p.buttons[std::size_t(b)];
        button->setText(QString::fromStdString(s.caption));
        button->setEnabled(s.enabled);
        button->setVisible(s.visible);
        // The button's slot picks its column: slot 0 starts at x 0 and slot 6 at 588, which ends
        // at 686.
        button->setGeometry(s.slot * w, kButtonTop, w, kButtonHeight);
    }
    m_miTalvor->setEnabled(p.miTalvorEnabled);
    m_miExit->setEnabled(p.miExitEnabled);
    m_miReplay->setChecked(p.miReplayChecked);
    showNotice(p.runTimeNotice);
    // Cleared only after every widget has been written, including the notice.
    m_updating = false;
}

void ProfilerWindow::showNotice(const std::string& notice)
{
    // A run-time output notice stands in a status line under the buttons; the
    // window grows by the line while it is there.
    const QString text = QString::fromStdString(notice);
    // The label is made when the first non-empty notice arrives; an empty notice before then does
    // nothing.
    if (!m_notice) {
        if (text.isEmpty())
            return;
        m_notice = new QLabel(this);
        m_notice->setObjectName("runTimeNotice");
        m_notice->setTextFormat(Qt::PlainText);
        m_notice->setWordWrap(true);
        m_notice->setFixedWidth(kInnerWidth - 16);
        statusBar()->addWidget(m_notice, 1);
        statusBar()->setSizeGripEnabled(false);
    }
    // The line stands exactly while it has a text, so an unchanged text
    // needs nothing (a hidden window's status bar never reads as visible).
    if (m_notice->text() == text)
        return;
    m_notice->setText(text);
    // The status bar is shown only while there is text; the window then resizes to fit and is kept
    // on the screen.
    statusBar()->setVisible(!text.isEmpty());
    adjustSize();
    platform::keepOnScreen(*this);
}

void ProfilerWindow::windowChanged()
{
    // Enabling follows windowEnabled on every call, whether the window is shown or hidden.
    setEnabled(m_profiler.windowEnabled);
    if (m_profiler.windowShown) {
        // A window shown again keeps its old place in the stacking order
        // under some window systems: bring it to the front, as it was asked for.
        if (!isVisible()) {
            show();
            raise();
            activateWindow();
        }
    } else {
        if (isVisible())
            hide();
        // Runs each time windowShown is false, even when the window was already hidden.
        if (onHidden)
            onHidden();
    }
}

void ProfilerWindow::raiseAndRepaint()
{
    raise();
    activateWindow();
    repaint();
}

void ProfilerWindow::applyColours()
{
    // The Profiler's colours are copied to the displays before each draw, so a colour changed from
    // the menu shows on the next redraw.
    m_displays->setColour(ColourItem::Signal, m_profiler.colSpeech);
    m_displays->setColour(ColourItem::OutOfSpeech, m_profiler.colOutOfSpeech);
    m_displays->setColour(ColourItem::Frame, m_profiler.colFrame);
    m_displays->setColour(ColourItem::ParamOut, m_profiler.colParamOut);
}

void ProfilerWindow::redrawShown()
{
    applyColours();
    // The wait cursor is set only for the redraw and the refresh, then restored.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_displays->redraw();
    m_displayPanes->refresh();
    QApplication::restoreOverrideCursor();
}

void ProfilerWindow::Display()
{
    // The menu's colours, then the word the Profiler holds (a word that is not
    // valid only clears the panes).
    applyColours();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // profilerWord builds the displayed word from the Profiler's current data.
    m_displays->showWord(profilerWord(m_profiler));
    m_displayPanes->refresh();
    QApplication::restoreOverrideCursor();
}

void ProfilerWindow::clearPanes()
{
    m_displays->clearAll();
    m_displayPanes->refresh();
}

void ProfilerWindow::redrawWave()
{
    // Without a valid token the wave pane is only cleared.
    m_displays->clearAll();
    m_displayPanes->refresh();
}

void ProfilerWindow::unloadHelpers()
{
    // The helper windows are hidden, not destroyed, so they reopen in their current state.
    m_choosers->hideAll();
    if (m_wordDataWindow)
        m_wordDataWindow->hide();
}

void ProfilerWindow::showWordDataEditor()
{
    if (!m_wordDataWindow) {
        // Made once, over the Profiler's word data and application path, and the Profiler is told
        // once that the editor exists.
        m_wordDataWindow = std::make_unique<worddata::WordDataWindow>(m_profiler.wordData(), m_profiler.module().AppPath);
        m_wordDataWindow->setTableChanged([this] { m_profiler.wordTableChanged(); });
        // Editor rows count from 1 and the Profiler's from 0, so row 1 becomes 0.
        m_wordDataWindow->setRowPicked([this](std::int32_t row) { m_profiler.wordPickedInEditor(row - 1); });
        m_profiler.wordDataEditorOpened();
    }
    m_wordDataWindow->refresh();
    // Read before show(), so the editor is centred only when a hidden editor opens; later calls
    // just refresh it and raise it.
    const bool opening = !m_wordDataWindow->isVisible();
    m_wordDataWindow->show();
    if (opening) {
        // Centred on the analyser, as its other windows are, as far as the
        // screen allows (placed once shown, when its size is known).
        platform::centreOnScreen(*m_wordDataWindow, frameGeometry());
    }
    m_wordDataWindow->raise();
}

void ProfilerWindow::closeEvent(QCloseEvent* e)
{
    // The close box asks the mode's questions; the window is hidden, never
    // destroyed, when the user leaves.
    e->ignore();
    m_profiler.Form_Unload();
}

}  // namespace talvor::analyser
