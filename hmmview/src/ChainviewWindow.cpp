/*
 * Hosts the Chainview window: a row of match buttons, a report box and a scrollable stack of
 * GraphPane widgets, all drawn from one ChainviewModel. Buttons and menus call into the model, and
 * the model calls back through the listener methods viewerChanged, paneChanged and panesChanged,
 * which refresh or rebuild the widgets. Form_Resize lays out everything top to bottom and sets the
 * horizontal scroll range. placePanes then stacks the panes from the vertical scroll bar's value,
 * which is the index of the first pane shown. m_tearingDown silences every callback once
 * destruction starts, and the m_hidden callback runs on a programmatic hide and on destruction.
 */
#include "hmmview/ChainviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QHideEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "common/FileNames.h"
#include "hmmview/ConfigDialog.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"

namespace talvor::hmmview {

namespace {

// Thickness of both scroll bars. It is also the strip that a dragged report may never cover at the
// bottom of the window.
constexpr int kScrollBarTwips = 255;
// Space between the report (or the button row when the report is hidden) and the top of the pane
// frame.
constexpr int kFrameGapTwips = 60;
// Form_Resize does nothing when either side of the window is below tw of this value, so a very
// small window keeps its last layout.
constexpr int kMinLayoutTwips = 5000;
constexpr int kReportLines = 2;  // text lines the report shows at the default size

}  // namespace

// The order matters. The listener is set before rebuildPanes so later model changes reach the
// window. The panes exist before SetDefSize because Form_Resize reads the first pane's picture
// width. refresh comes last to set captions and enabled states.
ChainviewWindow::ChainviewWindow(ChainviewModel& model, TwipScale scale, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_scale(scale)
{
    setWindowTitle(QStringLiteral("Chainview"));
    m_menuBar = new QMenuBar(this);
    // A non-native bar stays a child of this widget, so Form_Resize can place it at the top with
    // its own size hint height.
    m_menuBar->setNativeMenuBar(false);
    buildMenus();

    m_match = new QPushButton(QStringLiteral("&Match"), this);
    m_words = new QComboBox(this);
    m_words->setPlaceholderText(QStringLiteral("Matched word"));
    m_next = new QPushButton(QStringLiteral("Next &Word"), this);
    m_animate = new QPushButton(QString::fromUtf8(kAnimateCaption), this);
    m_pause = new QPushButton(QString::fromUtf8(kPauseCaption), this);
    m_back = new QPushButton(QString::fromUtf8(kReturnTalvorCaption), this);
    m_report = new QPlainTextEdit(this);
    m_report->setReadOnly(true);
    m_report->setPlaceholderText(QStringLiteral("Reports and context help"));
    m_report->document()->setDocumentMargin(1);
    m_frame = new QWidget(this);
    m_frame->setAutoFillBackground(false);
    m_scrModel = new QScrollBar(Qt::Vertical, this);
    m_scrGraph = new QScrollBar(Qt::Horizontal, this);

    // The window is laid out again after a match so the horizontal range and the pane stack follow
    // the panes' new contents.
    QObject::connect(m_match, &QPushButton::clicked, this, [this] {
        m_model.cmdMatch_Click();
        Form_Resize();
    });
    QObject::connect(m_words, &QComboBox::activated, this, [this](int index) { m_model.cmboWords_Click(index); });
    QObject::connect(m_next, &QPushButton::clicked, this, [this] { m_model.cmdNextWord_Click(); });
    QObject::connect(m_animate, &QPushButton::clicked, this, [this] {
        // Read before the click. The window is laid out again only when no animation was running
        // before, and not once the destructor has set m_tearingDown.
        const bool starting = !m_model.onAnimate();
        m_model.cmdAnimate_Click();
        if (starting && !m_tearingDown)
            Form_Resize();
    });
    QObject::connect(m_pause, &QPushButton::clicked, this, [this] { m_model.cmdPause_Click(); });
    QObject::connect(m_back, &QPushButton::clicked, this, [this] { returnButton_Click(); });
    // The vertical bar's value is the index of the first pane shown, so every change restacks the
    // panes.
    QObject::connect(m_scrModel, &QScrollBar::valueChanged, this, [this](int) { placePanes(); });
    QObject::connect(m_scrGraph, &QScrollBar::valueChanged, this, [this](int v) { scrGraph_Change(v); });

    setMouseTracking(true);
    m_frame->setMouseTracking(true);
    m_report->viewport()->setMouseTracking(true);
    // With these filters, mouse moves over the report text and the frame reach the report-edge
    // drag, and wheel turns over the frame reach the pane stack.
    m_report->viewport()->installEventFilter(this);
    m_frame->installEventFilter(this);

    // The destructor clears this again before the window's members go away.
    m_model.setListener(this);
    rebuildPanes();
    SetDefSize();
    refresh();
}

ChainviewWindow::~ChainviewWindow()
{
    // Set first, so any callback that stopAnimation sets off finds the flag and does nothing, and
    // closeEvent accepts.
    m_tearingDown = true;
    m_model.stopAnimation();
    m_model.setListener(nullptr);
    // The hidden callback also fires on destruction, because hideEvent reports only hides made by
    // calls.
    if (m_hidden)
        m_hidden();
}

void ChainviewWindow::buildMenus()
{
    QMenu* file = m_menuBar->addMenu(QStringLiteral("&File"));
    QMenu* view = m_menuBar->addMenu(QStringLiteral("&View"));
    QMenu* recognition = m_menuBar->addMenu(QStringLiteral("&Recognition"));
    QMenu* help = m_menuBar->addMenu(QStringLiteral("&Help"));
    // refresh disables all four top menus through this list while the model is busy.
    m_menus = {file, view, recognition, help};

    QObject::connect(file->addAction(QStringLiteral("&Open LAB file")), &QAction::triggered, this,
                     [this] { miOpenLabFile_Click(0); });
    m_saveLab = file->addAction(QStringLiteral("Save LAB file"));
    QObject::connect(m_saveLab, &QAction::triggered, this, [this] { miOpenLabFile_Click(1); });
    QObject::connect(file->addAction(QStringLiteral("Add file with &model ")), &QAction::triggered, this,
                     [this] { miAddModFile_Click(); });

    m_isReport = view->addAction(QStringLiteral("Show &Report Window"));
    m_isReport->setCheckable(true);
    m_isReport->setChecked(true);
    QObject::connect(m_isReport, &QAction::triggered, this, [this] { miIsReport_Click(); });
    QObject::connect(view->addAction(QStringLiteral("&Sort models by vocabulary order")), &QAction::triggered, this,
                     [this] { miSortMod_Click(0); });
    QObject::connect(view->addAction(QStringLiteral("&Sort models by current score")), &QAction::triggered, this,
                     [this] { miSortMod_Click(1); });

    QMenu* method = recognition->addMenu(QStringLiteral("Recognitiom method"));
    auto* group = new QActionGroup(this);
    // There are three method entries. The index m goes to setRecogMethod and is compared with
    // recogMethod() in refresh. The action group keeps one entry checked.
    for (int m = 0; m < 3; ++m) {
        QAction* a = method->addAction(QString::fromUtf8(kMethodNames[m]));
        a->setCheckable(true);
        group->addAction(a);
        QObject::connect(a, &QAction::triggered, this, [this, m] {
            m_model.setRecogMethod(m);
            refresh();
        });
        // Stored so refresh can check and enable each entry.
        m_methods[static_cast<std::size_t>(m)] = a;
    }
    QObject::connect(recognition->addAction(QStringLiteral("Test all to all")), &QAction::triggered, this,
                     [this] { miTestAll_Click(); });
    QObject::connect(recognition->addAction(QStringLiteral("Put windows image to clipboard")), &QAction::triggered,
                     this, [this] { miPutToClipBoard_Click(); });
    QObject::connect(recognition->addAction(QStringLiteral("Properties")), &QAction::triggered, this,
                     [this] { miProperties_Click(); });
    (void)help;  // no entries of its own
}

// Ignored while busy. Both dialogs start in the DATA folder under the application path. A
// cancelled dialog does nothing, and a failed read or write shows the model's error text.
void ChainviewWindow::miOpenLabFile_Click(int index)
{
    if (m_model.busy())
        return;
    const std::string folder = joinPath(m_model.appPath(), "DATA");
    const std::string filter = "Labs file (*.LAB) | *.lab";
    if (index == 0) {
        const std::optional<std::string> path = platform::dialogs().openFile("Open", folder, filter);
        if (!path)
            return;
        const ControlResult r = m_model.openLabFile(*path);
        if (!r)
            platform::dialogs().messageBox(r.error, "Chainview", platform::MessageIcon::Critical,
                                           platform::MessageButtons::Ok);
        return;
    }
    const std::optional<std::string> path = platform::dialogs().saveFile("Save", folder, filter);
    if (!path)
        return;
    const ControlResult r = m_model.saveLabFile(*path);
    if (!r)
        platform::dialogs().messageBox(r.error, "Chainview", platform::MessageIcon::Critical,
                                       platform::MessageButtons::Ok);
}

void ChainviewWindow::miAddModFile_Click()
{
    if (m_model.busy())
        return;
    const std::optional<std::string> path =
        platform::dialogs().openFile("Open file with HMM parameters", m_model.appPath(), "*.Mod|*.mod");
    if (!path)
        return;
    // A model file that cannot be read still gets its pane and the report
    // says why; a refusal (no pane) is said in a message.
    const int models = m_model.modelCount();
    const ControlResult r = m_model.addModelFile(*path);
    if (!r && m_model.modelCount() == models)
        platform::dialogs().messageBox(r.error, "Chainview", platform::MessageIcon::Warning,
                                       platform::MessageButtons::Ok);
}

void ChainviewWindow::miIsReport_Click()
{
    // The window keeps its own flag and puts the check mark in step with it. Form_Resize then
    // hides the box and moves the frame up to close the gap.
    m_reportVisible = !m_reportVisible;
    m_isReport->setChecked(m_reportVisible);
    Form_Resize();
}

void ChainviewWindow::miSortMod_Click(int index)
{
    if (index == 0)
        m_model.sortModelsByVocabulary();
    else
        m_model.sortModelsByScore();
    // Sorting reorders the panes, so the stack is laid out again.
    Form_Resize();
}

void ChainviewWindow::miTestAll_Click()
{
    const ControlResult r = m_model.TestAllToAll();
    if (!r)
        platform::dialogs().messageBox(r.error, "Test all to all", platform::MessageIcon::Critical,
                                       platform::MessageButtons::Ok);
}

// Builds one picture of every pane, scrolled out or not, stacked without model gaps. The width
// comes from the first pane: its left column plus the trellis width. The height is the sum of the
// pane heights, for example three panes of 200 px give 600. Each pane gets its model name in the
// left column and its trellis from leftGraphPosPx. Returns a null image after saying why, if it
// cannot be made.
QImage ChainviewWindow::windowImage()
{
    if (m_panes.empty())
        return {};
    const GraphPane* first = m_panes.front();
    const int width = first->leftGraphPosPx() + first->pictureWidth();
    // The sum is kept in a long long so that many tall panes cannot overflow before the size
    // check, and the cast to int below stays in range.
    long long height = 0;
    for (const GraphPane* p : m_panes)
        height += p->paneHeight();
    if (width > kMaxImageSide || height > kMaxImageSide) {
        platform::dialogs().messageBox("The picture of the panes would be " + std::to_string(width) + " x " +
                                           std::to_string(height) + " pixels: too large for the clipboard.",
                                       "Chainview", platform::MessageIcon::Warning, platform::MessageButtons::Ok);
        return {};
    }
    QImage image(width, static_cast<int>(height), QImage::Format_RGB32);
    // A null image here means the pixel buffer could not be allocated.
    if (image.isNull()) {
        platform::dialogs().messageBox("There is no memory for the picture of the panes.", "Chainview",
                                       platform::MessageIcon::Warning, platform::MessageButtons::Ok);
        return {};
    }
    const DisplaySettings& s = m_model.settings();
    // The border colour fills the background, so any part a pane's trellis does not paint shows in
    // that colour.
    image.fill(platform::toQColor(static_cast<std::uint32_t>(s.clrStateBorder)));
    QPainter painter(&image);
    int top = 0;
    for (const GraphPane* p : m_panes) {
        const ChainviewPane& pane = m_model.pane(p->index());
        const int h = p->paneHeight();
        painter.setPen(platform::toQColor(static_cast<std::uint32_t>(s.clrModelText)));
        const std::string name = m_model.modelName(pane.modelIndex);
        painter.drawText(QRect(0, top, p->leftGraphPosPx(), h), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(name));
        paintTrellis(painter, pane.record, QPoint(p->leftGraphPosPx(), top), p->pictureWidth(), h, s, m_scale,
                     QRect(p->leftGraphPosPx(), top, p->pictureWidth(), h));
        top += h;
    }
    return image;
}

void ChainviewWindow::miPutToClipBoard_Click()
{
    if (m_model.busy())
        return;
    if (m_model.paneCount() == 0) {
        platform::dialogs().messageBox("There is no model pane to put on the clipboard: no models are loaded.",
                                       "Chainview", platform::MessageIcon::Warning, platform::MessageButtons::Ok);
        return;
    }
    // windowImage has already shown its own message when it returns a null image.
    const QImage image = windowImage();  // says why when it cannot be made
    if (image.isNull())
        return;
    QClipboard* c = QApplication::clipboard();
    if (!c) {
        platform::dialogs().messageBox("There is no clipboard to put the picture on.", "Chainview",
                                       platform::MessageIcon::Warning, platform::MessageButtons::Ok);
        return;
    }
    c->clear();
    c->setImage(image);
}

void ChainviewWindow::miProperties_Click()
{
    if (m_model.busy())
        return;
    // The dialog shows the pacer delay divided by 10 with integer division, so a delay of 255
    // shows as 25. Its callback writes straight to the pacer.
    ConfigDialog dialog(m_model.settings(), m_model.appPath(),
                        static_cast<int>(m_model.pacer().animationDelay() / 10),
                        [this](int v) { m_model.pacer().SetAnimationDelay(v); }, m_scale, this);
    dialog.exec();
    if (!dialog.isOK())
        return;
    // Settings are copied back only on OK. The settings feed colours, leftGraphPos, modelGap and
    // grStpX, so the window refreshes, lays out again and repaints every pane.
    m_model.settings() = dialog.settings();
    refresh();
    Form_Resize();
    for (GraphPane* p : m_panes)
        p->update();
}

// Drags the report's bottom edge. A press counts only within 2 px of the edge, strictly: with the
// bottom at 120, y from 119 to 121 arms the drag. While the left button stays down, the height
// follows y, clamped between 0 and the space left above the bottom strip. Only the report moves
// during the drag, and the full relayout runs once when the button is up. Does nothing while the
// report is hidden.
void ChainviewWindow::ResizeReport(Qt::MouseButtons buttons, int y)
{
    if (!m_reportVisible)
        return;
    const int top = m_report->y();
    const int bottom = top + m_report->height();
    const int p = 2;
    const bool left = buttons & Qt::LeftButton;
    if (!m_dragging) {
        if (bottom - p < y && y < bottom + p) {
            setCursor(Qt::SizeVerCursor);
            if (left)
                m_dragging = true;
        } else {
            unsetCursor();
        }
    }
    if (left && m_dragging) {
        const int most = std::max(height() - top - tw(kScrollBarTwips), 0);
        m_reportHeight = std::clamp(y - top, 0, most);
        m_report->setGeometry(m_report->x(), top, m_report->width(), m_reportHeight);
    } else if (!left && m_dragging) {
        m_dragging = false;
        unsetCursor();
        Form_Resize();
    }
}

// The press, move and release handlers all forward the current buttons. On release the left button
// is already gone from buttons(), which ends a drag.
void ChainviewWindow::mouseMoveEvent(QMouseEvent* event)
{
    ResizeReport(event->buttons(), event->position().toPoint().y());
}

void ChainviewWindow::mousePressEvent(QMouseEvent* event)
{
    ResizeReport(event->buttons(), event->position().toPoint().y());
}

void ChainviewWindow::mouseReleaseEvent(QMouseEvent* event)
{
    ResizeReport(event->buttons(), event->position().toPoint().y());
}

bool ChainviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over the pane frame, a pane or a pane's model list scrolls
    // the stack of panes as the scroll bar beside it does (a model list
    // would otherwise take the wheel and swap models on the way).
    if (event->type() == QEvent::Wheel) {
        // A pane counts when the event comes from the pane itself or from one of its direct
        // children.
        if (watched == m_frame || isPartOfAPane(watched)) {
            scrollPanesByWheel(*static_cast<QWheelEvent*>(event));
            // Consumed so that a pane's model list does not also take the turn.
            return true;
        }
    }
    // Moves over the report box and the pane frame reach the drag too.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress ||
        event->type() == QEvent::MouseButtonRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        auto* me = static_cast<QMouseEvent*>(event);
        if (w) {
            // Mapped into window coordinates, so the edge test matches ResizeReport. This band
            // (distance under 3) is one pixel wider on each side than the one ResizeReport arms
            // on.
            const int y = w->mapTo(this, me->position().toPoint()).y();
            const bool nearEdge = std::abs(y - (m_report->y() + m_report->height())) < 3;
            if (m_dragging || nearEdge) {
                ResizeReport(me->buttons(), y);
                // Consumed so the report or frame under the cursor does not also act on the event.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Only direct children count, which matches the filters rebuildPanes installs.
bool ChainviewWindow::isPartOfAPane(const QObject* object) const
{
    for (const GraphPane* p : m_panes)
        if (object == p || object->parent() == p)
            return true;
    return false;
}

// Builds a copy of the event with its horizontal deltas dropped, placed at the centre of the
// vertical bar, and delivers it at once. The bar's value change then restacks the panes through
// placePanes.
void ChainviewWindow::scrollPanesByWheel(const QWheelEvent& event)
{
    // Only the vertical turn of the wheel moves the stack.
    if (event.angleDelta().y() == 0 && event.pixelDelta().y() == 0)
        return;
    const QPointF at = QPointF(m_scrModel->width() / 2.0, m_scrModel->height() / 2.0);
    QWheelEvent forwarded(at, m_scrModel->mapToGlobal(at), QPoint(0, event.pixelDelta().y()),
                          QPoint(0, event.angleDelta().y()), event.buttons(), event.modifiers(), event.phase(),
                          event.inverted(), event.source());
    QCoreApplication::sendEvent(m_scrModel, &forwarded);
}

void ChainviewWindow::SetDefSize()
{
    resize(800, 600);
    // Two whole text lines (the newest result and the word it belongs to)
    // with the box's own frame and margins, never part of a third: a line is
    // as high as the text layout makes it (not the font's line spacing).
    QTextLayout layout(QStringLiteral("Xg"), m_report->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    m_reportHeight = static_cast<int>(std::ceil(kReportLines * line.height())) + 2 * m_report->frameWidth() +
                     2 * static_cast<int>(m_report->document()->documentMargin());
    // Called directly because m_reportHeight changed after the resize above.
    Form_Resize();
}

// The button row is seven equal columns, with the word list taking two. For a width of 800, w =
// round(114.29) = 114, and the return button takes 800 - 684 = 116, so it absorbs the rounding.
// The report sits below the buttons, then the gap, then the frame, with the vertical bar on the
// frame's right and the horizontal bar below it.
void ChainviewWindow::Form_Resize()
{
    const int innerW = width();
    const int innerH = height();
    if (innerW < tw(kMinLayoutTwips) || innerH < tw(kMinLayoutTwips))
        return;
    const int menuH = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, innerW, menuH);
    const int buttonH = m_match->sizeHint().height();
    const int w = static_cast<int>(innerW / 7.0 + 0.5);
    m_match->setGeometry(0, menuH, w, buttonH);
    m_words->setGeometry(w, menuH, 2 * w, buttonH);
    m_next->setGeometry(3 * w, menuH, w, buttonH);
    m_animate->setGeometry(4 * w, menuH, w, buttonH);
    m_pause->setGeometry(5 * w, menuH, w, buttonH);
    m_back->setGeometry(6 * w, menuH, innerW - 6 * w, buttonH);
    const int buttonsBottom = menuH + buttonH;
    m_report->setGeometry(0, buttonsBottom, innerW, m_reportHeight);
    m_report->setVisible(m_reportVisible);

    const int bar = tw(kScrollBarTwips);
    const int frameTop = (m_reportVisible ? buttonsBottom + m_reportHeight : buttonsBottom) + tw(kFrameGapTwips);
    const int frameW = std::max(innerW - bar, 0);
    // When this is zero or less, the frame keeps its previous geometry and the bars follow that.
    const int frameH = innerH - frameTop - bar;
    if (frameH > 0)
        m_frame->setGeometry(0, frameTop, frameW, frameH);
    m_scrModel->setGeometry(frameW, m_frame->y(), bar, m_frame->height());

    // The horizontal scroll bar under the frame, from the trellis' left edge.
    const int graphLeft = tw(m_model.settings().leftGraphPos);
    // The horizontal range is the trellis width that does not fit. A 700 px frame with graphLeft
    // 100 leaves 600 visible, so a 900 px picture scrolls from 0 to 300.
    const int visible = m_frame->width() - graphLeft;
    const int picture = m_panes.empty() ? 0 : m_panes.front()->pictureWidth();
    m_scrGraph->setGeometry(graphLeft, m_frame->y() + m_frame->height(), std::max(frameW - graphLeft, 0), bar);
    if (m_panes.empty() || visible >= picture) {
        m_scrGraph->setRange(0, 0);
        m_scrGraph->setValue(0);
        m_scrGraph->setEnabled(false);
        // When the whole trellis fits, every pane's offset is reset, so none stays scrolled.
        for (GraphPane* p : m_panes)
            p->setGraphOffset(0);
    } else {
        m_scrGraph->setEnabled(true);
        m_scrGraph->setRange(0, picture - visible);
        m_scrGraph->setSingleStep(std::max(tw(m_model.settings().grStpX), 1));
        m_scrGraph->setPageStep(10 * std::max(tw(m_model.settings().grStpX), 1));
    }
    placePanes();
}

// Scrolling turns on once the panes and the gaps between them are at least as tall as the frame.
// The range then runs over pane indices, not pixels. Panes before the first shown index are moved
// above the frame and hidden. The rest stack from the top, and any past the bottom stay shown but
// clipped. With value 2, panes 0 and 1 hide and pane 2 sits at the top.
void ChainviewWindow::placePanes()
{
    const int gap = tw(m_model.settings().modelGap);
    int span = 0;
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        span += m_panes[i]->paneHeight() + (i ? gap : 0);
    const bool scroll = !m_panes.empty() && m_frame->height() <= span;
    m_scrModel->setEnabled(scroll);
    m_scrModel->setRange(0, scroll ? static_cast<int>(m_panes.size()) - 1 : 0);
    const int first = scroll ? m_scrModel->value() : 0;
    int top = 0;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        GraphPane* p = m_panes[i];
        const int h = p->paneHeight();
        if (static_cast<int>(i) < first) {
            p->setGeometry(0, -(h + gap), m_frame->width(), h);
            p->hide();
            continue;
        }
        p->setGeometry(0, top, m_frame->width(), h);
        p->show();
        top += h + gap;
    }
}

// Negative values are ignored, and all panes share one horizontal offset so their trellises line
// up.
void ChainviewWindow::scrGraph_Change(int value)
{
    if (value < 0)
        return;
    for (GraphPane* p : m_panes)
        p->setGraphOffset(value);
}

// Pane widgets are matched to the model by position. Extra ones are deleted from the back, and new
// ones take the next index. Existing widgets are kept, and their refresh reads the model data now
// at that index.
void ChainviewWindow::rebuildPanes()
{
    const int n = m_model.paneCount();
    while (static_cast<int>(m_panes.size()) > n) {
        delete m_panes.back();
        m_panes.pop_back();
    }
    while (static_cast<int>(m_panes.size()) < n) {
        auto* p = new GraphPane(m_model, static_cast<int>(m_panes.size()), m_scale, m_frame);
        // A model picked in a pane's list is passed to the model with the pane index and the new
        // model index. The old index is not used.
        p->setChangedModel([this](int pane, int, int newIndex) { m_model.paneModelPicked(pane, newIndex); });
        // The wheel over any part of a pane is the stack's (the filter
        // sees it before a model list takes it or a label lets it go).
        p->installEventFilter(this);
        // Only direct children get the filter, which is all that isPartOfAPane recognises.
        for (QWidget* part : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            part->installEventFilter(this);
        m_panes.push_back(p);
        p->show();
    }
}

// Mirrors the model's state into the widgets. While busy, the animate button stays enabled only if
// an animation runs, and Pause works only while animating. Menus are off while busy, and the
// string method entry is also off when the model does not allow it.
void ChainviewWindow::refresh()
{
    const bool busy = m_model.busy();
    const ChainviewButtons& b = m_model.buttons();
    const bool animating = m_model.onAnimate();
    // While a match runs only STOP and Pause/Continue are usable.
    m_match->setEnabled(b.match && !busy);
    m_words->setEnabled(b.words && !busy);
    m_next->setEnabled(b.next && !busy);
    m_animate->setEnabled(b.animate && (!busy || animating));
    m_pause->setEnabled(b.pause && animating);
    m_back->setEnabled(b.back && !busy);
    m_animate->setText(QString::fromStdString(m_model.animateCaption()));
    m_pause->setText(QString::fromStdString(m_model.pauseCaption()));
    m_back->setText(QString::fromStdString(m_model.returnCaption()));
    for (QMenu* menu : m_menus)
        menu->menuAction()->setEnabled(!busy);
    m_saveLab->setEnabled(m_model.saveLabEnabled());
    for (int m = 0; m < 3; ++m) {
        QAction* a = m_methods[static_cast<std::size_t>(m)];
        a->setChecked(m_model.recogMethod() == m);
        a->setEnabled(!busy && (m != StringMethod || m_model.stringMethodEnabled()));
    }

    // The word list is rebuilt only when the words differ, because clearing it loses the current
    // selection. The selection is put in step right after.
    if (m_model.words() != m_shownWords) {
        m_words->clear();
        for (const std::string& w : m_model.words())
            m_words->addItem(QString::fromStdString(w));
        m_shownWords = m_model.words();
    }
    if (m_words->currentIndex() != m_model.wordIndex())
        m_words->setCurrentIndex(m_model.wordIndex());

    std::string report = m_model.reportText();
    // The report is set only when its text changed, so the box's scroll position is not reset on
    // every refresh.
    if (report != m_shownReport) {
        m_report->setPlainText(QString::fromStdString(report));
        m_shownReport = std::move(report);
    }

    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::toQColor(static_cast<std::uint32_t>(m_model.settings().clrModelSheetBorder)));
    setPalette(pal);
    // The model-sheet border colour fills the window background behind the controls and panes.
    setAutoFillBackground(true);
    for (GraphPane* p : m_panes)
        p->refresh();
}

void ChainviewWindow::viewerChanged()
{
    if (!m_tearingDown)
        refresh();
}

// The pane index is range-checked, because a callback may name a pane the window does not have.
void ChainviewWindow::paneChanged(int pane)
{
    if (!m_tearingDown && pane >= 0 && pane < paneCount())
        m_panes[static_cast<std::size_t>(pane)]->refresh();
}

// Panes are rebuilt first so refresh reaches the new ones, and layout comes last so it uses their
// heights and picture width.
void ChainviewWindow::panesChanged()
{
    if (m_tearingDown)
        return;
    rebuildPanes();
    refresh();
    Form_Resize();
}

// Ignored while busy. When the model asks for it, the user must answer Yes. The window is then
// hidden, not closed, and hideEvent reports it.
void ChainviewWindow::returnButton_Click()
{
    if (m_model.busy())
        return;
    if (m_model.returnAsks()) {
        const platform::DialogAnswer a = platform::dialogs().messageBox(
            kExitQuestion, "Chainview", platform::MessageIcon::Question, platform::MessageButtons::YesNo);
        if (a != platform::DialogAnswer::Yes)
            return;
    }
    hide();
}

// Outside teardown, a close is always refused. It acts as the return button when that button is
// enabled. Otherwise a message explains only during an animation, and in any other case the close
// is simply dropped.
void ChainviewWindow::closeEvent(QCloseEvent* event)
{
    if (m_tearingDown) {
        event->accept();
        return;
    }
    // A user's close is the return button, when that is usable.
    event->ignore();
    if (m_back->isEnabled()) {
        returnButton_Click();
        return;
    }
    // An animated match holds the window: say how to end it.
    if (m_model.onAnimate())
        platform::dialogs().messageBox(kCloseDuringAnimation, "Chainview", platform::MessageIcon::Information,
                                       platform::MessageButtons::Ok);
}

void ChainviewWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hides that the window system causes, such as minimising, are not reported; only calls like
    // hide() are.
    if (!event->spontaneous() && m_hidden)
        m_hidden();
}

void ChainviewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every size change lays out the whole window again.
    Form_Resize();
}

}  // namespace talvor::hmmview
