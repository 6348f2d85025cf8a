/*
 * Gives the grid's view two helpers: a selection model that lets the edit cycle approve, refuse or
 * retarget each change of the current cell, and a delegate that paints data cells and builds their
 * line editors. Painting draws the default look first, then lets the grid's drawDataCell hook
 * change a copy of the style, and paints again only when the copy differs. Each editor gets the
 * data font, an alignment, a length limit and the field's character filter, then is announced
 * through editorCreated so the cycle can attach to it.
 */
#include "widgets/DBGridDelegate.h"

#include <QLineEdit>
#include <QPainter>
#include <QValidator>

namespace {

// Accepts a text only when every character passes the filter; one refused character makes the
// whole input Invalid, so that keystroke or paste is rejected. An empty text is Acceptable.
class CharFilterValidator : public QValidator {
public:
    CharFilterValidator(std::function<bool(QChar)> accepts, QObject* parent)
        : QValidator(parent), accepts_(std::move(accepts)) {}

    State validate(QString& input, int&) const override
    {
        for (QChar c : input)
            if (!accepts_(c))
                return Invalid;
        return Acceptable;
    }

private:
    std::function<bool(QChar)> accepts_;
};

} // namespace

void DBGridSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    // A copy, because allowCurrentChange may retarget it to the row the dataset landed on, e.g.
    // one row up when an untouched new row above it is dropped.
    QModelIndex target = index;
    // With no cycle the change goes through unasked; a refusal leaves the current index as it was.
    if (cycle_ && !cycle_->allowCurrentChange(target))
        return;
    QItemSelectionModel::setCurrentIndex(target, command);
}

void DBGridSelectionModel::follow(const QModelIndex& index)
{
    // Calls the base class directly, so following the dataset never posts or gets refused;
    // NoUpdate leaves the selection untouched.
    QItemSelectionModel::setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void DBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    DBGridModel* model = grid_->gridModel();
    TField* field = model->columnField(index.column());
    const QString text = model->cellText(index.row(), index.column());
    const Qt::Alignment align = (field && field->isNumeric()) ? Qt::AlignRight : Qt::AlignLeft;

    CellState state;
    // A negative row skips the draw hook below.
    state.row = model->dataSetRow(index.row());
    state.selected = index == grid_->currentIndex();
    state.focused = state.selected && grid_->isCurrentCellFocused();
    const QFont font = grid_->dataFont();
    // The style the default look uses, so the hook's changes can be compared against it.
    CellStyle plain;
    plain.bold = font.bold();
    plain.italic = font.italic();
    plain.underline = font.underline();
    plain.strikeOut = font.strikeOut();

    paintCell(*painter, option, text, align, font, plain, state.focused);
    if (!field || !grid_->drawDataCell || state.row < 0)
        return;
    // The hook edits a copy inside save/restore, so its painter changes do not leak into the
    // second pass.
    CellStyle style = plain;
    painter->save();
    grid_->drawDataCell(*grid_, *painter, option.rect, field, state, style);
    painter->restore();
    if (style != plain)
        paintCell(*painter, option, text, align, font, style, state.focused);
}

QWidget* DBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setFont(grid_->dataFont());
    TField* field = grid_->columnField(index.column());
    if (field) {
        editor->setAlignment(field->isNumeric() ? Qt::AlignRight : Qt::AlignLeft);
        // Numeric fields and fields without a positive size get no length limit.
        if (!field->isNumeric() && field->Size() > 0)
            editor->setMaxLength(field->Size());
        if (auto accepts = grid_->editorCharFilter(field->FieldName()))
            editor->setValidator(new CharFilterValidator(accepts, editor));
    }
    emit editorCreated(editor, index);
    return editor;
}

void DBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    // The view refreshes editors whenever their row repaints; what the user
    // has typed so far must survive that.
    if (!line || line->isModified())
        return;
    line->setText(grid_->gridModel()->cellText(index.row(), index.column()));
    // Loaded text counts as untyped: the next refresh may replace it, and takeOver writes nothing
    // back.
    line->setModified(false);
}

void DBGridDelegate::paintCell(QPainter& painter, const QStyleOptionViewItem& option, const QString& text,
                               Qt::Alignment align, QFont font, const CellStyle& style, bool highlight) const
{
    const QPalette& pal = option.palette;
    QColor background = pal.color(QPalette::Base);
    // The highlight overrides any background the hook chose.
    if (highlight)
        background = pal.color(QPalette::Highlight);
    else if (style.background)
        background = *style.background;
    painter.fillRect(option.rect, background);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikeOut);
    painter.save();
    painter.setClipRect(option.rect);
    painter.setFont(font);
    painter.setPen(pal.color(highlight ? QPalette::HighlightedText : QPalette::Text));
    // A 2-pixel inset on each side; the text is clipped to the cell.
    painter.drawText(option.rect.adjusted(2, 0, -2, 0),
                     int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
    painter.restore();
}
