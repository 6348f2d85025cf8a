/*
 * Builds a strip of ten tool buttons, each with an icon drawn in code, and sends every click to
 * BtnClick, which runs the matching dataset call. setDataSource watches the data source, and
 * bindDataSet watches that source's current dataset. Every signal they send, and the end of every
 * click, leads to updateButtons, which sets each button's enabled state again from the dataset's
 * state. Exceptions thrown by dataset calls are caught in BtnClick and passed to the fallback
 * error box or the onError hook.
 */
#include "widgets/DBNavigator.h"

#include "db/Errors.h"
#include "widgets/FallbackDialogs.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// Each button's object name and its untranslated tooltip text.
struct ButtonInfo {
    const char* name;
    const char* hint;
};

// Indexed by Button value, so the order must match the enum. QT_TRANSLATE_NOOP only marks the text
// under the "TDBNavigator" context, and tr() in the constructor looks it up there.
constexpr ButtonInfo kButtons[TDBNavigator::kButtonCount] = {
    {"nbFirst", QT_TRANSLATE_NOOP("TDBNavigator", "First record")},
    {"nbPrior", QT_TRANSLATE_NOOP("TDBNavigator", "Prior record")},
    {"nbNext", QT_TRANSLATE_NOOP("TDBNavigator", "Next record")},
    {"nbLast", QT_TRANSLATE_NOOP("TDBNavigator", "Last record")},
    {"nbInsert", QT_TRANSLATE_NOOP("TDBNavigator", "Insert record")},
    {"nbDelete", QT_TRANSLATE_NOOP("TDBNavigator", "Delete record")},
    {"nbEdit", QT_TRANSLATE_NOOP("TDBNavigator", "Edit record")},
    {"nbPost", QT_TRANSLATE_NOOP("TDBNavigator", "Post edit")},
    {"nbCancel", QT_TRANSLATE_NOOP("TDBNavigator", "Cancel edit")},
    {"nbRefresh", QT_TRANSLATE_NOOP("TDBNavigator", "Refresh data")},
};

// Small glyphs drawn in code: the program ships no image files for them.
QPixmap glyph(TDBNavigator::Button b, const QColor& ink)
{
    // All coordinates below lie on this 16 by 16 grid, with the vertical centre at y = 8.
    const int s = 16;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(ink);
    // The tip sits at (tipX, 8) and the base is a vertical edge at baseX from y = 3.5 to 12.5.
    // With tipX below baseX the triangle points left (prior: tip 5, base 11); with tipX above
    // baseX it points right (next: tip 11, base 5).
    auto triangle = [&](qreal tipX, qreal baseX) {
        QPainterPath path;
        path.moveTo(tipX, 8);
        path.lineTo(baseX, 3.5);
        path.lineTo(baseX, 12.5);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (b) {
    case TDBNavigator::nbFirst:
        p.drawLine(QPointF(4, 3.5), QPointF(4, 12.5));
        triangle(5.5, 11.5);
        break;
    case TDBNavigator::nbPrior:
        triangle(5, 11);
        break;
    case TDBNavigator::nbNext:
        triangle(11, 5);
        break;
    case TDBNavigator::nbLast:
        triangle(10.5, 4.5);
        p.drawLine(QPointF(12, 3.5), QPointF(12, 12.5));
        break;
    case TDBNavigator::nbInsert:
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case TDBNavigator::nbDelete:
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case TDBNavigator::nbEdit: {
        QPainterPath path;
        path.moveTo(8, 3.5);
        path.lineTo(12.5, 12);
        path.lineTo(3.5, 12);
        path.closeSubpath();
        // The brush is off, so this triangle is drawn as an outline and looks different from the
        // filled move triangles.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        break;
    }
    case TDBNavigator::nbPost:
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case TDBNavigator::nbCancel:
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TDBNavigator::nbRefresh: {
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree. The arc starts at the top (90°) and sweeps 270°
        // counterclockwise, which leaves the top-right quarter open.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        QPainterPath head;
        head.moveTo(8, 1.5);
        head.lineTo(11, 3);
        head.lineTo(8, 4.5);
        head.closeSubpath();
        // The arrowhead at the top of the arc is filled again and points right toward the gap.
        p.setBrush(ink);
        p.drawPath(head);
        break;
    }
    }
    return pm;
}

// Separate pixmaps for Normal and Disabled make a disabled button show the palette's disabled text
// colour.
QIcon buttonIcon(TDBNavigator::Button b, const QPalette& palette)
{
    QIcon icon;
    icon.addPixmap(glyph(b, palette.color(QPalette::Active, QPalette::ButtonText)), QIcon::Normal);
    icon.addPixmap(glyph(b, palette.color(QPalette::Disabled, QPalette::ButtonText)), QIcon::Disabled);
    return icon;
}

} // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // i serves both as the Button value and as the index into kButtons.
    for (int i = 0; i < kButtonCount; ++i) {
        auto* btn = new QToolButton(this);
        const auto b = Button(i);
        btn->setObjectName(QLatin1String(kButtons[i].name));
        btn->setToolTip(tr(kButtons[i].hint));
        btn->setIcon(buttonIcon(b, palette()));
        btn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        btn->setAutoRaise(false);
        // A click leaves the keyboard with the list the buttons act on.
        btn->setFocusPolicy(Qt::NoFocus);
        // b is captured by value, so each button passes its own Button.
        connect(btn, &QToolButton::clicked, this, [this, b] { BtnClick(b); });
        layout->addWidget(btn);
        buttons_[size_t(i)] = btn;
    }
    // No dataset is bound yet, so every button starts disabled.
    updateButtons();
}

TDBNavigator::~TDBNavigator()
{
    for (auto& c : connections_)
        disconnect(c);
}

void TDBNavigator::setDataSource(TDataSource* source)
{
    // Setting the same source again changes nothing.
    if (source_ == source)
        return;
    // The old source's signals must stop reaching this widget before source_ is replaced.
    disconnect(sourceConnection_);
    disconnect(enabledConnection_);
    source_ = source;
    if (source_) {
        sourceConnection_ = connect(source_, &TDataSource::dataSetChanged, this,
                                    &TDBNavigator::bindDataSet);
        enabledConnection_ = connect(source_, &TDataSource::enabledChanged, this,
                                     &TDBNavigator::updateButtons);
    }
    // This also runs when source is null; it clears dataSet_ and disables every button.
    bindDataSet();
}

void TDBNavigator::bindDataSet()
{
    // Runs again on each dataSetChanged, so the previous dataset's connections are dropped first.
    for (auto& c : connections_)
        disconnect(c);
    connections_.clear();
    // dataSet_ is a QPointer, so it reads null once the dataset is destroyed. The destroyed
    // connection then calls updateButtons, which disables everything.
    dataSet_ = source_ ? source_->DataSet() : nullptr;
    if (TDataSet* ds = dataSet_) {
        auto update = [this] { updateButtons(); };
        connections_ = {
            connect(ds, &TDataSet::opened, this, update),
            connect(ds, &TDataSet::closed, this, update),
            connect(ds, &TDataSet::stateChanged, this, update),
            connect(ds, &TDataSet::currentChanged, this, update),
            connect(ds, &TDataSet::rowInserted, this, update),
            connect(ds, &TDataSet::rowRemoved, this, update),
            connect(ds, &QObject::destroyed, this, update),
        };
    }
    updateButtons();
}

void TDBNavigator::updateButtons()
{
    TDataSet* ds = dataSet_;
    // A data source that exists but is disabled turns every button off, just as a closed dataset
    // does.
    const bool active = ds && ds->Active() && (!source_ || source_->Enabled());
    const bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert);
    const bool canModify = active && ds->CanModify();
    // Bof and Eof count as true when inactive, which keeps the move buttons off without extra
    // checks.
    const bool bof = !active || ds->Bof();
    const bool eof = !active || ds->Eof();
    // Example: an open dataset on the first of several rows has bof true and eof false, so first
    // and prior are disabled while next and last are enabled.
    auto set = [this](Button b, bool on) { buttons_[size_t(b)]->setEnabled(on); };
    set(nbFirst, active && !bof);
    set(nbPrior, active && !bof);
    set(nbNext, active && !eof);
    set(nbLast, active && !eof);
    set(nbInsert, canModify);
    set(nbDelete, canModify && !ds->IsEmpty());
    set(nbEdit, canModify && !editing);
    set(nbPost, canModify && editing);
    set(nbCancel, canModify && editing);
    set(nbRefresh, active);
}

void TDBNavigator::BtnClick(Button b)
{
    TDataSet* ds = dataSet_;
    // Direct calls from code obey the same enabled state as clicks.
    if (!ds || !buttons_[size_t(b)]->isEnabled())
        return;
    try {
        switch (b) {
        case nbFirst: ds->First(); break;
        case nbPrior: ds->Prior(); break;
        case nbNext: ds->Next(); break;
        case nbLast: ds->Last(); break;
        case nbInsert: ds->Insert(); break;
        case nbDelete:
            // When confirmDelete_ is false no question is asked; when the answer is no, nothing is
            // deleted.
            if (!confirmDelete_ || ask(tr("Delete record?")))
                ds->Delete();
            break;
        case nbEdit: ds->Edit(); break;
        case nbPost: ds->Post(); break;
        case nbCancel: ds->Cancel(); break;
        case nbRefresh: refresh(); break;
        }
    } catch (const Exception& e) {
        // Any Exception from the dataset call is reported here instead of being passed on to the
        // caller.
        reportError(e);
    }
    // The state can change even when the call failed, so the buttons are updated and clicked is
    // emitted in both cases.
    updateButtons();
    emit clicked(b);
}

void TDBNavigator::refresh()
{
    // Only reached through BtnClick, which has already checked that dataSet_ is not null.
    dataSet_->ReopenKeepingRow();
}

void TDBNavigator::reportError(const Exception& e) { fallback::reportError(this, onError, e); }

bool TDBNavigator::ask(const QString& question) { return fallback::confirm(this, confirm, question); }
