#include "workbench/SmallWindows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/ScreenFit.h"

namespace talvor::workbench {

ModelsDialog::ModelsDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Model Parameters"));
    auto* frame = new QGroupBox;
    m_numFiles = new QLabel;
    m_files = new QLabel;
    m_files->setWordWrap(true);
    m_files->setTextFormat(Qt::PlainText);
    m_states = new QLabel;
    m_mixtures = new QLabel;
    m_features = new QLabel;
    auto* boxes = new QGridLayout;
    for (int i = 0; i < kFeatureCount; ++i) {
        auto* b = new QCheckBox(QString::fromUtf8(featureBoxCaption(i)));
        // For display: the models' features cannot be changed here.
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
        b->setFocusPolicy(Qt::NoFocus);
        m_feature[std::size_t(i)] = b;
        const int column = i < 8 ? 0 : i < 16 ? 1 : 2;
        const int row = i < 16 ? i % 8 : i - 16;
        boxes->addWidget(b, row, column);
    }
    boxes->setHorizontalSpacing(24);
    auto* layout = new QVBoxLayout(frame);
    for (QLabel* l : {m_numFiles, m_files, m_states, m_mixtures, m_features})
        layout->addWidget(l);
    layout->addSpacing(8);
    layout->addLayout(boxes);
    auto* ok = new QPushButton(tr("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::hide);
    auto* outer = new QVBoxLayout(this);
    // On a screen too small for the frame it scrolls, OK staying in view.
    outer->addWidget(new platform::ScrollWhenSmall(frame));
    outer->addWidget(ok, 0, Qt::AlignHCenter);
}

void ModelsDialog::setParameters(const ModelParameters& p)
{
    m_numFiles->setText(QString::fromStdString(p.lblNumFiles));
    m_files->setText(QString::fromStdString(p.lblFiles));
    m_states->setText(QString::fromStdString(p.lblStates));
    m_mixtures->setText(QString::fromStdString(p.lblMixtures));
    m_features->setText(QString::fromStdString(p.lblFeatures));
    for (int i = 0; i < kFeatureCount; ++i)
        m_feature[std::size_t(i)]->setChecked(p.chkFeature[std::size_t(i)]);
}

RestoreWindow::RestoreWindow(std::function<void()> restore) : m_restore(std::move(restore))
{
    setWindowTitle(QStringLiteral("TalvorII"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    // While the workbench is hidden this is all of it that shows: it says
    // whose it is and how to bring the rest back, whole at the font in use.
    m_title = new QLabel(QStringLiteral("TALVOR II workbench"));
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    m_title->setFont(bold);
    m_hint = new QLabel(tr("Double-click to bring it back"));
    for (QLabel* l : {m_title, m_hint}) {
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText);
    }
    setToolTip(tr("The workbench is hidden while it listens. Double-click to bring it back."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_hint);
    setFixedSize(layout->sizeHint().expandedTo(QSize(72, 48)));
}

void RestoreWindow::placeTopRight()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // As near the corner as the screen's free area allows, frame included.
    const QRect area = screen->availableGeometry();
    platform::centreOnScreen(*this, QRect(area.topRight(), QSize(1, 1)));
}

void RestoreWindow::mouseDoubleClickEvent(QMouseEvent*)
{
    if (m_restore)
        m_restore();
}

void RestoreWindow::closeEvent(QCloseEvent* event)
{
    // Closing restores, as the double click does.
    event->ignore();
    if (m_restore)
        m_restore();
}

}  // namespace talvor::workbench
