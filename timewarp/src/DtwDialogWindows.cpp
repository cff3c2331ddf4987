/*
 * Builds the Qt dialogs of the DTW comparer: reference selection, plot options, warping method and
 * displayed feature. Each dialog is a thin face over a model object that holds the choices. Every
 * widget handler is wrapped by act(), so the model changes first and the dialog then re-reads all
 * its widgets from the model in refresh(). showModal() reloads the model, sizes and centres the
 * dialog and blocks. OK runs the dialog's accept_() and hides it, and accept_() ends with
 * changed(), which calls the one onChanged callback that DtwDialogs gives all four dialogs.
 */
#include "timewarp/DtwDialogWindows.h"
#include "timewarp/FrmDtw.h"
#include "platform/ScreenFit.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace talvor::timewarp {

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// Stacks an up and a down arrow button, 18 by 12 pixels each, with no margin or gap, in a widget
// of their own. The handlers are connected with that widget as context, so they are dropped when
// it is destroyed.
SpinButton makeSpin(QWidget* parent, std::function<void()> up, std::function<void()> down)
{
    SpinButton s;
    s.widget = new QWidget(parent);
    auto* l = new QVBoxLayout(s.widget);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    s.up = new QToolButton(s.widget);
    s.up->setArrowType(Qt::UpArrow);
    s.down = new QToolButton(s.widget);
    s.down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {s.up, s.down}) {
        b->setFixedSize(18, 12);
        l->addWidget(b);
    }
    QObject::connect(s.up, &QToolButton::clicked, s.widget, std::move(up));
    QObject::connect(s.down, &QToolButton::clicked, s.widget, std::move(down));
    return s;
}

// A sunken panel showing a value.
QLabel* panel(QWidget* parent, int minimumWidth)
{
    auto* l = new QLabel(parent);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setTextFormat(Qt::PlainText);
    l->setMinimumWidth(minimumWidth);
    l->setMinimumHeight(22);
    return l;
}

// The score panels' size: a score on one line, or the words of a refused
// pair on at most two, so the dialog keeps its width whatever it shows.
QSize scorePanelSize(const QLabel& panel)
{
    const QFontMetrics metrics(panel.font());
    const int frame = 2 * panel.frameWidth() + 2 * panel.margin() + 4;
    const int twoLines = 2 * metrics.lineSpacing();
    // Starts at 90 pixels and widens in steps of 4 until the refusal words of the Itakura and the
    // general method each fit in two wrapped lines; the frame term leaves room for the frame, the
    // margins and 4 pixels more. The height is those two lines plus the same frame term, never
    // below 22.
    int width = 90;
    for (char method : {kMethodItakura, kMethodGeneral}) {
        const QString words = QString::fromStdString(scorePanelText(kForbidden, method));
        while (metrics.boundingRect(QRect(0, 0, width - frame, 1000), Qt::TextWordWrap, words).height() > twoLines)
            width += 4;
    }
    return {width, std::max(22, twoLines + frame)};
}

// The small pictures of the picture buttons: a flat grid, a 3-D surface, a
// colour map; the three warping methods' paths.
QIcon picture(const char* kind)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::black);
    QPainter p(&pm);
    const std::string k = kind;
    if (k == "flat") {
        p.setPen(Qt::yellow);
        for (int x = 3; x < 32; x += 4)
            for (int y = 3; y < 32; y += 4)
                p.drawPoint(x, y);
    } else if (k == "3d") {
        p.setPen(QColor(198, 255, 234));
        for (int i = 0; i < 6; ++i)
            p.drawLine(2 + 4 * i, 26 - 2 * i, 16 + 4 * i, 12 - 2 * i + (i % 2) * 4);
    } else if (k == "map") {
        // Cell (x, y) takes colour |x - (3 - y)| mod 4, so the cells on the diagonal from the
        // bottom-left to the top-right corner share the first colour: x=0, y=3 and x=3, y=0 both
        // give 0, while the top-left corner x=0, y=0 gives 3.
        const QColor c[4] = {QColor(39, 150, 0), QColor(135, 174, 103), QColor(167, 110, 7), QColor(87, 54, 0)};
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                p.fillRect(x * 8, y * 8, 8, 8, c[std::abs(x - (3 - y)) % 4]);
    } else {
        // Any other kind draws a white outline of its constraint (none for linear) and then a red
        // path: straight for linear, a bent polyline otherwise.
        p.setPen(Qt::white);
        if (k == "itakura")
            p.drawPolygon(QPolygon({QPoint(2, 29), QPoint(9, 9), QPoint(29, 2), QPoint(22, 22)}));
        if (k == "general") {
            p.drawLine(2, 21, 21, 2);
            p.drawLine(10, 29, 29, 10);
        }
        p.setPen(QPen(Qt::red, 2));
        if (k == "linear")
            p.drawLine(2, 29, 29, 2);
        else
            p.drawPolyline(QPolygon({QPoint(2, 29), QPoint(10, 24), QPoint(14, 14), QPoint(22, 10), QPoint(29, 2)}));
    }
    return QIcon(pm);
}

QToolButton* pictureButton(QWidget* parent, const char* kind, QRadioButton* option)
{
    auto* b = new QToolButton(parent);
    b->setIcon(picture(kind));
    b->setIconSize(QSize(32, 32));
    // A click on the picture clicks the option, so the option's own clicked handler, and with it
    // the option's action, runs the same way for both.
    QObject::connect(b, &QToolButton::clicked, option, [option] { option->click(); });
    return b;
}

// A frame of three options, each after its picture button; a click on an
// option runs its action.
QGroupBox* pictureOptions(QWidget* parent, const char* title, const std::array<const char*, 3>& captions,
                          const std::array<const char*, 3>& pictures, const std::array<QRadioButton**, 3>& options,
                          const std::array<std::function<void()>, 3>& actions)
{
    auto* fra = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(fra);
    for (std::size_t k = 0; k < 3; ++k) {
        // Each new option is written through the caller's pointer, so the dialog's members refer
        // to the options once this returns.
        auto* option = new QRadioButton(captions[k], fra);
        *options[k] = option;
        grid->addWidget(pictureButton(fra, pictures[k], option), int(k), 0);
        grid->addWidget(option, int(k), 1);
        QObject::connect(option, &QRadioButton::clicked, fra, actions[k]);
    }
    return fra;
}

}  // namespace

void SpinButton::setEnabled(bool on)
{
    if (widget)
        widget->setEnabled(on);
}

DtwDialog::DtwDialog(QWidget* parent)
    : QDialog(parent)
{
    setModal(true);
    // OK is the default button, so Enter runs it. It applies the choice through accept_() and then
    // hides the dialog, which ends the exec() of showModal().
    m_ok = new QPushButton("OK", this);
    m_ok->setDefault(true);
    QObject::connect(m_ok, &QPushButton::clicked, this, [this] {
        accept_();
        hide();
    });
}

void DtwDialog::showModal()
{
    // load() brings the model up to date with the session before anything is shown. adjustSize()
    // then fits the dialog to the texts it now holds before it is centred, and exec() blocks until
    // OK hides it.
    load();
    adjustSize();
    platform::centreOnScreen(*this);
    exec();
}

void DtwDialog::changed()
{
    if (onChanged)
        onChanged();
}

std::function<void()> DtwDialog::act(std::function<void()> handler)
{
    // Every widget handler runs through this: the model changes, then refresh() shows its new
    // state, so no handler updates widgets itself.
    return [this, handler = std::move(handler)] {
        handler();
        refresh();
    };
}

void DtwDialog::placeFrames(std::initializer_list<QWidget*> frames)
{
    // Lays out the frames top to bottom with OK right-aligned beneath them. It sets the dialog's
    // layout, so each constructor calls it once, after its frames are built.
    auto* top = new QVBoxLayout(this);
    for (QWidget* f : frames)
        top->addWidget(f);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    top->addLayout(buttons);
}

// ---------------------------------------------------------------------------

FrmRefSel::FrmRefSel(DtwSession& session, QWidget* parent)
    : DtwDialog(parent)
    , m_model(session)
{
    setWindowTitle("Reference selection");
    auto* fra = new QGroupBox(" Select a reference for the match", this);
    auto* grid = new QGridLayout(fra);
    grid->addWidget(new QLabel("Score:", fra), 0, 3);
    const char* captions[3] = {"True", "Nearest", "Other"};
    for (int w = 0; w < 3; ++w) {
        // Row w is way w: 0 True, 1 Nearest, 2 Other, matching the index RefSelection::True used
        // in refresh().
        const auto way = RefSelection::Way(w);
        m_opt[std::size_t(w)] = new QRadioButton(captions[w], fra);
        m_word[std::size_t(w)] = panel(fra, 170);
        m_score[std::size_t(w)] = panel(fra, 90);
        m_score[std::size_t(w)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_score[std::size_t(w)]->setWordWrap(true);
        // Fixed at the size from scorePanelSize(), so switching between a score and the refusal
        // words never resizes the dialog.
        m_score[std::size_t(w)]->setFixedSize(scorePanelSize(*m_score[std::size_t(w)]));
        m_spin[std::size_t(w)] = makeSpin(fra, act([this, way] { m_model.spinUp(way); }),
                                          act([this, way] { m_model.spinDown(way); }));
        grid->addWidget(m_opt[std::size_t(w)], w + 1, 0);
        grid->addWidget(m_word[std::size_t(w)], w + 1, 1);
        grid->addWidget(m_spin[std::size_t(w)].widget, w + 1, 2);
        grid->addWidget(m_score[std::size_t(w)], w + 1, 3);
        QObject::connect(m_opt[std::size_t(w)], &QRadioButton::clicked, this,
                         act([this, way] { m_model.optRef_Click(way); }));
        for (QWidget* box : {static_cast<QWidget*>(m_opt[std::size_t(w)]),
                             static_cast<QWidget*>(m_spin[std::size_t(w)].up),
                             static_cast<QWidget*>(m_spin[std::size_t(w)].down)}) {
            // The refWay property marks the radio button and both arrows of row w for
            // eventFilter(), which reads the way back from it.
            box->setProperty("refWay", w);
            box->installEventFilter(this);
        }
    }
    placeFrames({fra});
}

bool FrmRefSel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QVariant w = watched->property("refWay");
        // Up and Down on a marked widget are always consumed, even when its row is not the chosen
        // way, so the arrow keys never move the radio selection between rows. On the chosen row
        // they step its number as the spin arrows do.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && w.isValid()) {
            const auto way = RefSelection::Way(w.toInt());
            // Only the chosen way's number moves; the others are greyed.
            if (m_model.way() == way) {
                if (key == Qt::Key_Up)
                    m_model.spinUp(way);
                else
                    m_model.spinDown(way);
                refresh();
            }
            return true;
        }
    }
    return DtwDialog::eventFilter(watched, event);
}

void FrmRefSel::load()
{
    m_model.Form_Load();
    refresh();
}

void FrmRefSel::refresh()
{
    // Only the chosen way's row is enabled and checked; the other rows still show their current
    // reference and score, greyed.
    for (int w = 0; w < 3; ++w) {
        const auto way = RefSelection::Way(w);
        const bool chosen = m_model.way() == way;
        const RefSelection::Panel p = m_model.panel(way);
        m_word[std::size_t(w)]->setText(qs(p.word));
        m_score[std::size_t(w)]->setText(qs(p.score));
        m_word[std::size_t(w)]->setEnabled(chosen);
        m_score[std::size_t(w)]->setEnabled(chosen);
        m_spin[std::size_t(w)].setEnabled(chosen);
        m_opt[std::size_t(w)]->setChecked(chosen);
    }
    // The True option is disabled whenever the model has no true reference to offer.
    m_opt[RefSelection::True]->setEnabled(m_model.trueAvailable());
}

void FrmRefSel::accept_()
{
    // changed() runs whatever cmdOk_Click() returns, so the owner also refreshes after a refused
    // choice.
    m_model.cmdOk_Click();
    changed();
}

// ---------------------------------------------------------------------------

FrmPlot::FrmPlot(DtwComparerState& state, QWidget* parent)
    : DtwDialog(parent)
    , m_model(state)
{
    setWindowTitle("Plot options");
    QGroupBox* fra = pictureOptions(this, "Plot styles", {"Flat grid surface", "3D surface", "Color map surface"},
                                    {"flat", "3d", "map"}, {&optFlat, &opt3D, &optMap},
                                    {act([this] { m_model.optFlat_Click(); }), act([this] { m_model.opt3D_Click(); }),
                                     act([this] { m_model.optMap_Click(); })});

    auto* angles = new QGridLayout;
    m_lblR = new QLabel("Rot.", this);
    lblRot = panel(this, 40);
    spiRot = makeSpin(this, act([this] { m_model.spiRotUp(); }), act([this] { m_model.spiRotDown(); }));
    m_lblE = new QLabel("Elev.", this);
    lblElev = panel(this, 40);
    spiElev = makeSpin(this, act([this] { m_model.spiElevUp(); }), act([this] { m_model.spiElevDown(); }));
    angles->addWidget(m_lblR, 0, 0);
    angles->addWidget(lblRot, 0, 1);
    angles->addWidget(spiRot.widget, 0, 2);
    angles->addWidget(m_lblE, 1, 0);
    angles->addWidget(lblElev, 1, 1);
    angles->addWidget(spiElev.widget, 1, 2);
    // Row 2 takes the spare height, which keeps the two angle rows at the top.
    angles->setRowStretch(2, 1);

    auto* styles = new QWidget(this);
    auto* row = new QHBoxLayout(styles);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(fra);
    row->addLayout(angles);
    placeFrames({styles});
}

void FrmPlot::refresh()
{
    optFlat->setChecked(m_model.style() == kPlotFlat);
    opt3D->setChecked(m_model.style() == kPlot3D);
    optMap->setChecked(m_model.style() == kPlotMap);
    lblRot->setText(QString::number(m_model.rotation()));
    lblElev->setText(QString::number(m_model.elevation()));
    const bool on = m_model.anglesEnabled();
    for (QWidget* w : {static_cast<QWidget*>(m_lblR), static_cast<QWidget*>(m_lblE), static_cast<QWidget*>(lblRot),
                       static_cast<QWidget*>(lblElev)})
        w->setEnabled(on);
    spiRot.setEnabled(on);
    spiElev.setEnabled(on);
}

void FrmPlot::accept_()
{
    // The plot model writes the style and the angles to the shared state as each is clicked, so OK
    // has nothing left to apply and only reports the change.
    changed();
}

// ---------------------------------------------------------------------------

FrmMethod::FrmMethod(DtwSession& session, QWidget* parent)
    : DtwDialog(parent)
    , m_model(session)
{
    setWindowTitle("Time Warping Methods");
    QGroupBox* fra = pictureOptions(
        this, "Select a method", {"DTW - Itakura constraints", "DTW - general constraints", "Linear time warping"},
        {"itakura", "general", "linear"}, {&OptIta, &optNsc, &optLin},
        {act([this] { m_model.OptIta_Click(); }), act([this] { m_model.optNsc_Click(); }),
         act([this] { m_model.optLin_Click(); })});

    auto* fraRange = new QGroupBox("Global constraints - range", this);
    // Kept so that refresh() can enable or disable the whole range frame at once.
    m_fraRange = fraRange;
    auto* rg = new QGridLayout(fraRange);
    optFixed = new QRadioButton("fixed", fraRange);
    optFlex = new QRadioButton("flexibly adjusted", fraRange);
    lblRange = panel(fraRange, 40);
    spiRange = makeSpin(fraRange, act([this] { m_model.spiRangeUp(); }), act([this] { m_model.spiRangeDown(); }));
    rg->addWidget(optFixed, 0, 0);
    rg->addWidget(lblRange, 0, 1);
    rg->addWidget(spiRange.widget, 0, 2);
    rg->addWidget(optFlex, 1, 0, 1, 3);
    QObject::connect(optFixed, &QRadioButton::clicked, this, act([this] { m_model.optFixed_Click(); }));
    QObject::connect(optFlex, &QRadioButton::clicked, this, act([this] { m_model.optFlex_Click(); }));
    placeFrames({fra, fraRange});
}

void FrmMethod::load()
{
    m_model.Form_Load();
    refresh();
}

void FrmMethod::refresh()
{
    OptIta->setChecked(m_model.method() == kMethodItakura);
    optNsc->setChecked(m_model.method() == kMethodGeneral);
    optLin->setChecked(m_model.method() == kMethodLinear);
    optFixed->setChecked(!m_model.flexible());
    optFlex->setChecked(m_model.flexible());
    lblRange->setText(QString::number(m_model.range()));
    const bool on = m_model.rangeEnabled();
    m_fraRange->setEnabled(on);
}

void FrmMethod::accept_()
{
    BusyCursor busy;  // the test word is matched against every reference again
    m_model.cmdOk_Click();
    changed();
}

// ---------------------------------------------------------------------------

FrmFeat::FrmFeat(DtwSession& session, QWidget* parent)
    : DtwDialog(parent)
    , m_model(session)
{
    setWindowTitle("Feature selection");
    auto* fra = new QGroupBox("Select a feature for display", this);
    auto* grid = new QGridLayout(fra);
    for (int k = 1; k <= 20; ++k) {
        auto* o = new QRadioButton(DtwFeatureNames()[std::size_t(k - 1)].name, fra);
        m_opt[std::size_t(k - 1)] = o;
        // Four columns: cep, dcep, then the energies and svf.
        const int column = k <= 8 ? 0 : k <= 16 ? 1 : 2;
        // Options 1..8 fill column 0, 9..16 column 1 and 17..20 column 2, each from row 0: option
        // 9 lands at row 0, column 1 and option 20 at row 3, column 2.
        const int row = k <= 8 ? k - 1 : k <= 16 ? k - 9 : k - 17;
        grid->addWidget(o, row, column);
        QObject::connect(o, &QRadioButton::clicked, this, act([this, k] { m_model.optFeature_Click(k); }));
    }
    placeFrames({fra});
}

void FrmFeat::load()
{
    m_model.Form_Load();
    refresh();
}

void FrmFeat::refresh()
{
    for (int k = 1; k <= 20; ++k) {
        // An option is enabled only when its feature's flag is set, and checked when it is the
        // model's selection.
        m_opt[std::size_t(k - 1)]->setEnabled(m_model.enabled(k));
        m_opt[std::size_t(k - 1)]->setChecked(m_model.selected() == k);
    }
}

void FrmFeat::accept_()
{
    m_model.cmdOk_Click();
    changed();
}

// ---------------------------------------------------------------------------

DtwDialogs::DtwDialogs(DtwSession& session, std::function<void()> onChanged)
    : refSel(session)
    , plot(session.state())
    , method(session)
    , feat(session)
{
    // All four dialogs report OK through the same callback.
    for (DtwDialog* d : {static_cast<DtwDialog*>(&refSel), static_cast<DtwDialog*>(&plot),
                         static_cast<DtwDialog*>(&method), static_cast<DtwDialog*>(&feat)})
        d->onChanged = onChanged;
}

}  // namespace talvor::timewarp
