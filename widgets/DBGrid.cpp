#include "widgets/DBGrid.h"

#include "db/Errors.h"
#include "widgets/DBGridDelegate.h"
#include "widgets/DBGridHeaders.h"
#include "widgets/FallbackDialogs.h"

#include <QEvent>
#include <QLineEdit>
#include <algorithm>

// Construction, columns and fonts, the error and question boxes, and keeping
// the grid's current row and the dataset's cursor together. The edit cycle is
// in DBGridEditing.cpp, the key map and the mouse in DBGridInput.cpp, cell
// painting in DBGridDelegate.cpp.

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new DBGridModel(this))
{
    titleFont_ = font();
    setHorizontalHeader(new DBGridTitleHeader(this));
    setVerticalHeader(new DBGridIndicatorHeader(this));
    horizontalHeader()->setFont(titleFont_);
    setModel(model_);
    QItemSelectionModel* initial = selectionModel();
    setSelectionModel(new DBGridSelectionModel(model_, this));
    delete initial;
    setItemDelegate(new DBGridDelegate(this));

    // The current cell is the selection; editors open only through our keys.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTextElideMode(Qt::ElideNone);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);

    connect(model_, &DBGridModel::layoutRebuilt, this, [this] {
        applyColumnWidths();
        followDataSet();
    });
    connect(model_, &DBGridModel::cursorMoved, this, &TDBGrid::followDataSet);
    applyColumnWidths();
    // Whoever moves or posts the dataset gets the editor's text first.
    model_->setUpdateRecordHandler([this] { updateRecord(); });
}

TDBGrid::~TDBGrid() = default;

TDataSource* TDBGrid::DataSource() const { return model_->DataSource(); }

void TDBGrid::setDataSource(TDataSource* source) { model_->setDataSource(source); }

TDataSet* TDBGrid::DataSet() const { return model_->DataSet(); }

void TDBGrid::setColumns(const QList<TColumn>& columns) { model_->setColumns(columns); }

void TDBGrid::setColumnsFollowDataSet(bool follow) { model_->setColumnsFollowDataSet(follow); }

int TDBGrid::defaultColumnWidth(const TField* field, const QString& title) const
{
    if (!field)
        return kDefaultWidth;
    const int data = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * field->DisplayWidth() + 4;
    const int titled = QFontMetrics(titleFont_).horizontalAdvance(title) + 4;
    return std::max(data, titled);
}

void TDBGrid::applyColumnWidths()
{
    QHeaderView* header = horizontalHeader();
    const auto& columns = model_->columns();
    if (columns.empty()) {
        header->resizeSection(0, kDefaultWidth);
        return;
    }
    for (int i = 0; i < int(columns.size()); ++i) {
        const int stored = columns[size_t(i)].width;
        header->resizeSection(i, stored > 0 ? stored
                                            : defaultColumnWidth(model_->columnField(i),
                                                                 model_->columnFieldName(i)));
    }
}

void TDBGrid::setClearDataFontStyle(bool on)
{
    clearDataFontStyle_ = on;
    viewport()->update();
}

void TDBGrid::setTitleFont(const QFont& font)
{
    titleFont_ = font;
    titleFontSet_ = true;
    horizontalHeader()->setFont(font);
    updateGeometries();
    applyColumnWidths();
}

QFont TDBGrid::dataFont() const
{
    QFont f = font();
    if (clearDataFontStyle_) {
        f.setBold(false);
        f.setItalic(false);
        f.setUnderline(false);
        f.setStrikeOut(false);
    }
    return f;
}

void TDBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
        if (!titleFontSet_) {
            titleFont_ = font();
            horizontalHeader()->setFont(titleFont_);
        }
        applyColumnWidths();
    }
}

void TDBGrid::setEditorCharFilter(const QString& fieldName, std::function<bool(QChar)> accepts)
{
    if (accepts)
        charFilters_.insert(fieldName.toLower(), std::move(accepts));
    else
        charFilters_.remove(fieldName.toLower());
}

std::function<bool(QChar)> TDBGrid::charFilterFor(const QString& fieldName) const
{
    return charFilters_.value(fieldName.toLower());
}

QLineEdit* TDBGrid::cellEditor() const
{
    // A released editor is hidden at once but deleted later.
    return editor_ && !editor_->isHidden() ? editor_.data() : nullptr;
}

bool TDBGrid::isCurrentCellFocused() const
{
    return hasFocus() || (editor_ && editor_->hasFocus());
}

void TDBGrid::reportError(const Exception& e)
{
    ++reporting_;
    fallback::reportError(this, onError, e);
    --reporting_;
}

bool TDBGrid::confirmText(const QString& question) { return fallback::confirm(this, confirm, question); }

// --- the current row ---

bool TDBGrid::allowCurrentChange(QModelIndex& to)
{
    if (syncing_ || moving_ || !to.isValid() || !model_->active())
        return true;
    TDataSet* ds = DataSet();
    if (cellEditor() && QModelIndex(editIndex_) != to && !commitEditor())
        return false;
    if (to.row() != ds->currentRow()) {
        int target = to.row();
        moving_ = true;
        try {
            // Leaving the row first posts it, or drops an untouched new row,
            // which shifts the rows below it up by one.
            const int from = ds->currentRow();
            const bool dropsNewRow = ds->State() == dsInsert && !ds->Modified();
            ds->CheckBrowseMode();
            if (dropsNewRow && target > from)
                --target;
            ds->setRecNo(target + 1);
        } catch (const Exception& e) {
            moving_ = false;
            reportError(e);
            if (QLineEdit* editor = cellEditor())
                editor->setFocus();
            return false;
        }
        moving_ = false;
        to = model_->index(ds->currentRow(), to.column());
    }
    if (cellEditor() && QModelIndex(editIndex_) != to)
        discardEditor();
    return true;
}

void TDBGrid::followDataSet()
{
    if (moving_ || !model_->active())
        return;
    const int row = DataSet()->currentRow();
    if (row < 0 || row >= model_->rowCount()) {
        viewport()->update();
        return;
    }
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex target = model_->index(row, column);
    if (target == currentIndex()) {
        viewport()->update();
        return;
    }
    // The dataset moved under an open editor: its text has no row any more.
    if (cellEditor() && editIndex_.row() != row)
        discardEditor();
    syncing_ = true;
    // Code may walk thousands of rows in one go (the export does): scroll once,
    // when control is back in the event loop, rather than at every row - each
    // scroll asks the window system where the mouse is.
    const bool autoScrolling = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    setAutoScroll(autoScrolling);
    syncing_ = false;
    if (!scrollPending_) {
        scrollPending_ = true;
        QMetaObject::invokeMethod(this, [this] {
            scrollPending_ = false;
            if (currentIndex().isValid())
                scrollTo(currentIndex());
        }, Qt::QueuedConnection);
    }
}
