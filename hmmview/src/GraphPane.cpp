/*
 * Draws one pane of a model-match view: a description area on the left with a combo of model names
 * and labels for the match order and score, and on the right the trellis picture of that pane's
 * record. All content is read from the shared ChainviewModel by the pane's index each time it is
 * needed. refresh() must therefore run after the model changes to bring the combo and labels up to
 * date. A user's pick in the combo is passed out through m_changedModel with the old and new model
 * index. setGraphOffset scrolls the picture sideways under the fixed description area.
 */
#include "hmmview/GraphPane.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

#include "platform/Colors.h"

namespace talvor::hmmview {

namespace {

// Turns a Colour value into its 32-bit number and then into a QColor through the platform helper.
QColor colourOf(Colour c) { return platform::toQColor(static_cast<std::uint32_t>(c)); }

}  // namespace

GraphPane::GraphPane(const ChainviewModel& model, int index, TwipScale scale, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_index(index)
    , m_scale(scale)
    , m_combo(new QComboBox(this))
    , m_order(new QLabel(this))
    , m_score(new QLabel(this))
{
    m_combo->setToolTip(QStringLiteral("Selected model to match."));
    m_order->setToolTip(QStringLiteral("Order of current recognition match."));
    m_score->setToolTip(QStringLiteral("Score of current match."));
    m_order->setTextFormat(Qt::PlainText);
    m_score->setTextFormat(Qt::PlainText);
    setToolTip(QStringLiteral("HMM match between curent word and selected model"));
    // Only a pick by the user raises ChangedModel; the program's own
    // selections go through refresh() under the guard.
    QObject::connect(m_combo, &QComboBox::activated, this, [this](int newIndex) {
        if (m_guard)
            return;
        // The old index is read from the model before the callback runs, so the receiver gets both
        // sides of the change; if no callback is set, nothing happens.
        const int oldIndex = m_model.pane(m_index).modelIndex;
        if (m_changedModel)
            m_changedModel(m_index, oldIndex, newIndex);
    });
    // Fills the combo and labels from the model at once, so the pane shows its state before any
    // outside refresh.
    refresh();
}

int GraphPane::leftGraphPosPx() const { return m_scale.pxRound(m_model.settings().leftGraphPos); }

int GraphPane::paneHeight() const
{
    const ChainviewPane& p = m_model.pane(m_index);
    // A negative row count is treated as zero.
    const int rows = std::max(p.heightRows, 0);
    // Never lower than the combo and the two labels need.
    const int text = m_combo->sizeHint().height() + 2 * fontMetrics().height() + 8;
    // The graph height is rows * grStpY + grpsh in twips, rounded to pixels; e.g. a combo hint of
    // 24 px and a font height of 16 px give a text floor of 24 + 32 + 8 = 64, so a 40 px graph
    // still yields 64.
    return std::max(m_scale.pxRound(static_cast<double>(rows) * m_model.settings().grStpY + m_model.settings().grpsh), text);
}

int GraphPane::pictureWidth() const
{
    const ChainviewPane& p = m_model.pane(m_index);
    return trellisPictureSize(p.record, p.heightRows, m_model.settings(), m_scale).width();
}

QRect GraphPane::pictureRect() const
{
    // The picture starts at the description border and moves left by the scroll offset: a border
    // of 120 and an offset of 30 put its left edge at 90, under the description area, where
    // paintEvent clips it away.
    return QRect(leftGraphPosPx() - m_offset, 0, pictureWidth(), height());
}

void GraphPane::setGraphOffset(int offsetPx)
{
    // A negative offset is ignored, and an unchanged one skips the repaint.
    if (offsetPx < 0 || offsetPx == m_offset)
        return;
    m_offset = offsetPx;
    update();
}

void GraphPane::refresh()
{
    // A pane index past the model's panes leaves the widget as it is.
    if (m_index >= m_model.paneCount())
        return;
    const ChainviewPane& p = m_model.pane(m_index);
    const std::vector<std::string> words = m_model.modelNames();
    m_guard = true;
    // The combo is rebuilt only when the name list differs from the one last shown, so a refresh
    // with the same names keeps the list untouched.
    if (words != m_shownWords) {
        m_combo->clear();
        for (const std::string& w : words)
            m_combo->addItem(QString::fromStdString(w));
        m_shownWords = words;
    }
    // An index outside the combo's range selects nothing (-1).
    m_combo->setCurrentIndex(p.modelIndex >= 0 && p.modelIndex < m_combo->count() ? p.modelIndex : -1);
    m_guard = false;
    // The combo is disabled while the model reports busy, so no pick can arrive then.
    m_combo->setEnabled(!m_model.busy());
    m_order->setText(QString::fromStdString(p.order));
    m_score->setText(QString::fromStdString(p.score));
    // The order and score labels take the model text colour as WindowText, and the combo takes it
    // as Text and ButtonText.
    QPalette text = m_order->palette();
    text.setColor(QPalette::WindowText, colourOf(m_model.settings().clrModelText));
    m_order->setPalette(text);
    m_score->setPalette(text);
    QPalette combo = m_combo->palette();
    combo.setColor(QPalette::Text, colourOf(m_model.settings().clrModelText));
    combo.setColor(QPalette::ButtonText, colourOf(m_model.settings().clrModelText));
    m_combo->setPalette(combo);
    placeChildren();
    update();
}

void GraphPane::placeChildren()
{
    const int border = leftGraphPosPx();
    const int margin = 4;
    // The children fill the description area less a 4 px margin on each side, but are never
    // narrower than 20 px; the combo comes first, then one text line each for the order and the
    // score.
    const int w = std::max(border - 2 * margin, 20);
    const int h = m_combo->sizeHint().height();
    m_combo->setGeometry(margin, margin, w, h);
    const int line = fontMetrics().height();
    m_order->setGeometry(margin, margin + h, w, line);
    m_score->setGeometry(margin, margin + h + line, w, line);
}

void GraphPane::resizeEvent(QResizeEvent*) { placeChildren(); }

void GraphPane::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const DisplaySettings& s = m_model.settings();
    const QRect all = rect();
    // Only the dirty rectangle is filled: first the whole widget in the sheet border colour, then
    // the description strip over it.
    painter.fillRect(all.intersected(event->rect()), colourOf(s.clrModelSheetBorder));
    const int border = leftGraphPosPx();
    // The description area behind the combo and the labels.
    painter.fillRect(QRect(0, 0, border, height()).intersected(event->rect()), colourOf(s.clrModelTextBorder));
    if (m_index >= m_model.paneCount())
        return;
    const ChainviewPane& p = m_model.pane(m_index);
    // The picture never covers the description area.
    const QRect graphArea = QRect(border, 0, std::max(width() - border, 0), height()).intersected(event->rect());
    // A model that is never matched has no trellis: its pane says why.
    if (const std::string problem = m_model.modelProblem(p.modelIndex); !problem.empty()) {
        painter.fillRect(graphArea, colourOf(s.clrStateBorder));
        painter.setPen(colourOf(s.clrModelText));
        const QRect text = QRect(border, 0, std::max(width() - border, 0), height()).adjusted(6, 4, -6, -4);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(problem));
        return;
    }
    const QRect picture = pictureRect();
    // A record that is neither painted nor has frames is laid out across the whole visible graph
    // area instead of at its own picture width.
    const int pictureWidthPx = p.record.painted || p.record.frames > 0 ? picture.width() : graphArea.width();
    // graphArea is passed as the clip, so the trellis never spills left of the description border.
    paintTrellis(painter, p.record, picture.topLeft(), pictureWidthPx, height(), s, m_scale, graphArea);
}

}  // namespace talvor::hmmview
