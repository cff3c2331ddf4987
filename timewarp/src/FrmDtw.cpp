/*
 * Builds the Qt window over a DtwSession. Widgets are made in the constructor and kept in
 * name-keyed maps, and buttons and menus call the session's commands. After each action refresh
 * copies the session's label texts, enables and timer need onto the widgets. Each picture is a
 * PictureBox that shows a session Canvas, turned into a QImage when painted and repainted only
 * after the canvas revision changes. A 20 ms timer drives the path animation, and dialogs, exit
 * and hiding are passed to the host through the onDialog, onExit and onHidden callbacks.
 */
#include "timewarp/FrmDtw.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPainter>
#include <QFileInfo>
#include <QBuffer>
#include <QVBoxLayout>

#include <filesystem>

#include "common/FileNames.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/ScreenFit.h"

namespace talvor::timewarp {

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// Sets the text only when it differs, so refresh does not set every label again.
void setText(QLabel* l, const std::string& text)
{
    if (l->text() != qs(text))
        l->setText(qs(text));
}

}  // namespace

// Returns an empty string on success, otherwise a sentence saying why nothing was saved. The path
// is checked before encoding: no file name, a parent that is missing or not a folder, or a path
// that is itself a folder each get their own message. The image is encoded as BMP in memory and
// written whole, and a write error gets a capital first letter and a full stop.
std::string savePicture(const QImage& image, const std::string& path)
{
    const std::filesystem::path p(path);
    const std::filesystem::path parent = p.parent_path();
    std::error_code ec;
    if (p.filename().empty())
        return "The name " + path + " names no file.";
    // Filesystem errors go into ec, so these checks read as false instead of throwing.
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
        return std::filesystem::exists(parent, ec) ? parent.string() + " is not a folder."
                                                   : "The folder " + parent.string() + " does not exist.";
    if (std::filesystem::is_directory(p, ec))
        return path + " is a folder.";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP"))
        return "The picture could not be made into a bitmap.";
    std::string error;
    if (!writeFileWhole(path, std::string_view(bytes.constData(), std::size_t(bytes.size())), &error)) {
        if (!error.empty() && error[0] >= 'a' && error[0] <= 'z')
            error[0] = char(error[0] - 'a' + 'A');
        return error + ".";
    }
    return {};
}

// The wait cursor is set only when the application object is a QApplication, and the destructor
// restores only what was set, so the pair stays balanced.
BusyCursor::BusyCursor()
    : m_set(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
{
    if (m_set)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    if (m_set)
        QApplication::restoreOverrideCursor();
}

// Unpacks each pixel, first value in the low byte, then the next two, into an RGB32 image row by
// row. The canvas texts are then drawn on top with the application font at each text's size and
// weight. The font ascent is added because drawText places text by its baseline, while the canvas
// gives the top.
QImage canvasImage(const Canvas& canvas)
{
    QImage image(canvas.width(), canvas.height(), QImage::Format_RGB32);
    const auto& px = canvas.pixels();
    for (int y = 0; y < canvas.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            const std::uint32_t c = px[std::size_t(y) * std::size_t(canvas.width()) + std::size_t(x)];
            line[x] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
        }
    }
    if (!canvas.texts().empty()) {
        QPainter p(&image);
        for (const CanvasText& t : canvas.texts()) {
            QFont f = QApplication::font();
            f.setPointSize(t.pointSize);
            f.setBold(t.bold);
            p.setFont(f);
            p.setPen(platform::toQColor(t.color));
            p.drawText(QPoint(t.x, t.y + QFontMetrics(f).ascent()), qs(t.text));
        }
    }
    return image;
}

PictureBox::PictureBox(const Canvas& canvas, QWidget* parent)
    : QWidget(parent)
    , m_canvas(canvas)
{
    setFixedSize(canvas.width(), canvas.height());
}

QSize PictureBox::sizeHint() const
{
    return {m_canvas.width(), m_canvas.height()};
}

void PictureBox::sync()
{
    // Asks for a repaint only when the canvas revision differs from the one paintEvent last drew.
    if (m_shown != m_canvas.revision())
        update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The whole canvas is converted on each paint.
    p.drawImage(0, 0, canvasImage(m_canvas));
    m_shown = m_canvas.revision();
}

void PictureBox::mousePressEvent(QMouseEvent*)
{
    if (onClick)
        onClick();
}

FrmDtw::FrmDtw(DtwSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    setWindowTitle(kWindowCaptionDesign);
    m_timer.setTimerType(Qt::PreciseTimer);
    // The timer is only set up here; refresh starts and stops it as the session's enables ask.
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { timerTick(); });

    auto* menuBar = new QMenuBar(this);
    QMenu* system = menuBar->addMenu("&System");
    m_menus["mnuSystem"] = system->menuAction();
    m_menus["mniSave"] = system->addAction("&Save Picture", this, [this] { mniSave_Click(); });
    m_menus["mniLine"] = system->addSeparator();
    m_menus["mniExit"] = system->addAction("&Exit", this, [this] { mniExit_Click(); });
    m_menus["mniFeat"] = menuBar->addAction("&Features ", this, [this] {
        if (onDialog)
            onDialog("feat");
    });
    m_menus["mniMethod"] = menuBar->addAction("M&ethod", this, [this] {
        if (onDialog)
            onDialog("method");
    });
    m_menus["mniPlot"] = menuBar->addAction("Plo&t", this, [this] {
        if (onDialog)
            onDialog("plot");
    });

    DtwPictures& pics = m_session.pictures();
    auto* tracks = new QGridLayout;
    tracks->setHorizontalSpacing(6);
    tracks->setVerticalSpacing(2);
    int row = 0;
    // Adds a caption line above a track: the caption, the bold word name taking the spare width,
    // the feature name, then the frame count.
    auto captionRow = [&](const char* caption, const char* nameLabel, const char* framesCaption,
                          const char* framesLabel, const char* featLabel) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(caption));
        QLabel* name = addLabel(nameLabel);
        name->setContentsMargins(4, 0, 0, 0);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        line->addWidget(name, 1);
        line->addWidget(addLabel(featLabel));
        line->addSpacing(12);
        line->addWidget(new QLabel(framesCaption));
        QLabel* frames = addLabel(framesLabel);
        frames->setContentsMargins(4, 0, 0, 0);
        frames->setMinimumWidth(30);
        line->addWidget(frames);
        tracks->addLayout(line, row++, 0);
    };
    captionRow("Tested:", "lblTestName", "Frames:", "lblTestFrames", "lblFeatName0");
    tracks->addWidget(addPicture("picTest", pics.test), row++, 0);
    captionRow("Reference:", "lblRefName", "Frames:", "lblRefFrames", "lblFeatName1");
    tracks->addWidget(addPicture("picRef", pics.ref), row++, 0);
    {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel("After warping:"));
        line->addStretch(1);
        line->addWidget(new QLabel("Frames: "));
        line->addWidget(addLabel("lblWarpTestFrames"));
        // refresh shows the slash only while warp frame counts are set.
        line->addWidget(addLabel("lblWarpSlash", "/"));
        line->addWidget(addLabel("lblWarpRefFrames"));
        tracks->addLayout(line, row++, 0);
    }
    tracks->addWidget(addPicture("picTestWarp", pics.testWarp), row++, 0);
    tracks->addWidget(addPicture("picRefWarp", pics.refWarp), row++, 0);
    tracks->addWidget(addPicture("picDist", pics.dist), row++, 0);
    {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel("Distance:"));
        QLabel* d = addLabel("lblDistance");
        d->setContentsMargins(4, 0, 0, 0);
        QFont bold = d->font();
        bold.setBold(true);
        d->setFont(bold);
        line->addWidget(d, 1);
        tracks->addLayout(line, row++, 0);
    }
    tracks->addWidget(addPicture("picCurBar", pics.bar), row++, 0);
    tracks->setRowStretch(row, 1);

    auto* plot = new QVBoxLayout;
    QLabel* caption = addLabel("lblDtwCaption");
    QFont big = caption->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    caption->setFont(big);
    caption->setAlignment(Qt::AlignHCenter);
    plot->addWidget(caption);
    plot->addWidget(addPicture("picDtw", pics.dtw));
    plot->addStretch(1);

    auto* panes = new QHBoxLayout;
    panes->addLayout(tracks);
    panes->addSpacing(8);
    panes->addLayout(plot);

    auto* buttons = new QHBoxLayout;
    addButton("cmdMatch", "&Match", &FrmDtw::cmdMatch_Click);
    addButton("cmdPause", "&Pause", &FrmDtw::cmdPause_Click);
    addButton("cmdContinue", "&Continue", &FrmDtw::cmdContinue_Click);
    addButton("cmdForward", "S&tep", &FrmDtw::cmdForward_Click);
    addButton("cmdNextWord", "Next &Word", &FrmDtw::cmdNextWord_Click);
    addButton("cmdNextRef", "Select &Reference", &FrmDtw::cmdNextRef_Click);
    addButton("cmdSpeak", "&TALVOR", &FrmDtw::cmdSpeak_Click);
    // Speak is left out of this loop so the stretch below can push it to the right edge.
    for (const char* name : {"cmdMatch", "cmdPause", "cmdContinue", "cmdForward", "cmdNextWord", "cmdNextRef"})
        buttons->addWidget(m_buttons[name]);
    buttons->addStretch(1);
    buttons->addWidget(m_buttons["cmdSpeak"]);

    QLabel* status = addLabel("lblStatusLine");
    status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status->setTextFormat(Qt::PlainText);
    status->setMinimumHeight(22);

    // The pictures keep their size: where the screen is too small for them
    // they scroll, the buttons and the status line staying in view.
    auto* paneArea = new QWidget;
    paneArea->setLayout(panes);
    panes->setContentsMargins(0, 0, 0, 0);

    auto* top = new QVBoxLayout(this);
    top->setMenuBar(menuBar);
    top->addWidget(new platform::ScrollWhenSmall(paneArea), 1);
    top->addLayout(buttons);
    top->addWidget(status);
    // Every label shows plain text, so word and file names are never read as markup.
    for (auto& [name, l] : m_labels)
        l->setTextFormat(Qt::PlainText);
    // The feature names over the tracks come in the track colours.
    m_labels["lblFeatName0"]->setStyleSheet("color: #3060a0");
    m_labels["lblFeatName1"]->setStyleSheet("color: #a04040");

    // Clicks on a track picture go to the session, and refresh then shows what changed.
    m_pictures["picTest"]->onClick = [this] {
        m_session.picTestClick();
        refresh();
    };
    m_pictures["picRef"]->onClick = [this] {
        m_session.picRefClick();
        refresh();
    };
    // FormLoad runs again now the widgets exist, and refresh copies its labels. The session draws
    // nothing until showEvent marks it shown.
    m_session.FormLoad();
    refresh();
}

FrmDtw::~FrmDtw()
{
    m_timer.stop();
}

QPushButton* FrmDtw::addButton(const char* name, const char* caption, void (FrmDtw::*slot)())
{
    auto* b = new QPushButton(QString::fromUtf8(caption));
    b->setObjectName(name);
    // The member pointer is captured and called on this window when the button is clicked.
    QObject::connect(b, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
    m_buttons[name] = b;
    return b;
}

QLabel* FrmDtw::addLabel(const char* name, const QString& text)
{
    auto* l = new QLabel(text);
    l->setObjectName(name);
    m_labels[name] = l;
    return l;
}

PictureBox* FrmDtw::addPicture(const char* name, const Canvas& canvas)
{
    auto* p = new PictureBox(canvas);
    p->setObjectName(name);
    m_pictures[name] = p;
    return p;
}

// These lookups return nullptr for an unknown name and add nothing to the map.
QPushButton* FrmDtw::button(const std::string& name) const
{
    auto it = m_buttons.find(name);
    return it == m_buttons.end() ? nullptr : it->second;
}

QLabel* FrmDtw::label(const std::string& name) const
{
    auto it = m_labels.find(name);
    return it == m_labels.end() ? nullptr : it->second;
}

QAction* FrmDtw::menu(const std::string& name) const
{
    auto it = m_menus.find(name);
    return it == m_menus.end() ? nullptr : it->second;
}

PictureBox* FrmDtw::picture(const std::string& name) const
{
    auto it = m_pictures.find(name);
    return it == m_pictures.end() ? nullptr : it->second;
}

// Pulls everything from the session after each action: label texts, the Speak caption, button and
// menu enables, and whether the timer runs. Each picture then repaints if its canvas changed. The
// session only updates its own data, so nothing on screen changes until refresh runs.
void FrmDtw::refresh()
{
    const DtwLabels& l = m_session.labels();
    setText(m_labels["lblFeatName0"], l.featName[0]);
    setText(m_labels["lblFeatName1"], l.featName[1]);
    setText(m_labels["lblTestName"], l.testName);
    setText(m_labels["lblRefName"], l.refName);
    setText(m_labels["lblTestFrames"], l.testFrames);
    setText(m_labels["lblRefFrames"], l.refFrames);
    setText(m_labels["lblDtwCaption"], l.dtwCaption);
    setText(m_labels["lblDistance"], l.distance);
    setText(m_labels["lblWarpTestFrames"], l.warpTestFrames);
    setText(m_labels["lblWarpRefFrames"], l.warpRefFrames);
    m_labels["lblWarpSlash"]->setVisible(!l.warpTestFrames.empty());
    setText(m_labels["lblStatusLine"], l.statusLine);
    if (m_buttons["cmdSpeak"]->text() != qs(l.speakCaption))
        m_buttons["cmdSpeak"]->setText(qs(l.speakCaption));

    const WindowEnables e = m_session.enables();
    m_buttons["cmdMatch"]->setEnabled(e.match);
    m_buttons["cmdPause"]->setEnabled(e.pause);
    m_buttons["cmdContinue"]->setEnabled(e.resume);
    m_buttons["cmdForward"]->setEnabled(e.forward);
    m_buttons["cmdNextWord"]->setEnabled(e.nextWord);
    m_buttons["cmdNextRef"]->setEnabled(e.nextRef);
    m_menus["mniPlot"]->setEnabled(e.menus);
    m_menus["mniFeat"]->setEnabled(e.menus);
    m_menus["mniMethod"]->setEnabled(e.menus);
    m_menus["mniSave"]->setEnabled(e.save);
    // The timer is started or stopped only when its state must change, so a running timer is not
    // restarted on every refresh.
    if (e.timer && !m_timer.isActive())
        m_timer.start();
    else if (!e.timer && m_timer.isActive())
        m_timer.stop();
    for (auto& [name, p] : m_pictures)
        p->sync();
}

void FrmDtw::centre()
{
    adjustSize();
    platform::centreOnScreen(*this);
}

void FrmDtw::cmdMatch_Click()
{
    {
        BusyCursor busy;
        m_session.cmdMatch();
    }
    refresh();
}

void FrmDtw::cmdPause_Click()
{
    m_session.cmdPause();
    refresh();
}

void FrmDtw::cmdContinue_Click()
{
    m_session.cmdContinue();
    refresh();
}

void FrmDtw::cmdForward_Click()
{
    m_session.cmdForward();
    refresh();
}

void FrmDtw::cmdNextWord_Click()
{
    {
        BusyCursor busy;
        m_session.cmdNextWord();
    }
    refresh();
}

void FrmDtw::cmdNextRef_Click()
{
    // Opens the reference dialog through the host only when the session allows a reference to be
    // chosen.
    if (!m_session.enables().nextRef)
        return;
    if (onDialog)
        onDialog("ref");
}

void FrmDtw::cmdSpeak_Click()
{
    // Carries out the session's choice; in mode 2 the window hides only on a Yes answer.
    switch (m_session.cmdSpeak()) {
    case DtwSession::SpeakAction::AskThenHide:
        if (platform::dialogs().messageBox(kAskExitDtw, kMessageCaption, platform::MessageIcon::Question,
                                           platform::MessageButtons::YesNo)
            == platform::DialogAnswer::Yes)
            hide();
        break;
    case DtwSession::SpeakAction::Hide:
        hide();
        break;
    case DtwSession::SpeakAction::Nothing:
        break;
    }
}

// Saves the DTW plot as a bitmap. A cancelled dialog or an empty name is reported with the same
// warning as a failed save.
void FrmDtw::mniSave_Click()
{
    if (!m_session.enables().save)
        return;
    const std::string folder = m_session.state().appPath;
    const auto path = platform::dialogs().saveFile("Save Picture", folder, kSaveFilter);
    std::string why;
    if (!path || path->empty()) {
        why = "No file name was chosen.";
    } else {
        BusyCursor busy;
        // A name without an extension is given the filter's; a relative name
        // is taken in the folder the dialog opened in.
        std::string name = std::filesystem::path(*path).is_absolute() ? *path : joinPath(folder, *path);
        // A name that already ends in a dot does not get .bmp added.
        if (QFileInfo(QString::fromStdString(name)).suffix().isEmpty() && !name.ends_with('.'))
            name += ".bmp";
        why = savePicture(canvasImage(m_session.pictures().dtw), name);
    }
    if (!why.empty())
        platform::dialogs().messageBox(std::string(kCannotSave) + "\n" + why, kMessageCaption,
                                       platform::MessageIcon::Warning, platform::MessageButtons::Ok);
}

void FrmDtw::mniExit_Click()
{
    // No is the default answer. On Yes the animation and timer stop before the host's onExit runs.
    if (platform::dialogs().messageBox(kAskExit, kMessageCaption, platform::MessageIcon::Question,
                                       platform::MessageButtons::YesNo, platform::DialogAnswer::No)
        != platform::DialogAnswer::Yes)
        return;
    m_session.stopAnimation();
    m_timer.stop();
    if (onExit)
        onExit();
}

void FrmDtw::timerTick()
{
    m_session.timerTick();
    refresh();
}

void FrmDtw::closeEvent(QCloseEvent* event)
{
    // The close box returns to the host like cmdSpeak; it never unloads.
    event->ignore();
    // Modes with a Speak action go the same way as the button, so mode 2 asks first.
    if (m_session.cmdSpeak() == DtwSession::SpeakAction::Nothing)
        hide();
    else
        cmdSpeak_Click();
}

void FrmDtw::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing carries out the drawings deferred while hidden.
    m_session.setShown(true);
    refresh();
}

void FrmDtw::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hides that come from the window system leave the animation running. Only hides the program
    // asks for mark the session hidden, stop the animation and timer, and tell the host.
    if (event->spontaneous())
        return;
    m_session.setShown(false);
    m_session.stopAnimation();
    m_timer.stop();
    refresh();
    if (onHidden)
        onHidden();
}

}  // namespace talvor::timewarp
