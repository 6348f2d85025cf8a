#include "widgets/DBGrid.h"

#include "db/Errors.h"
#include "widgets/DBGridDelegate.h"
#include "widgets/DBGridHeaders.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <algorithm>

// Construction, columns and fonts, and keeping the grid's current row and the
// dataset's cursor together. The edit cycle is DBGridEditCycle, the key map and
// the mouse are in DBGridInput.cpp, cell painting in DBGridDelegate.cpp.

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new DBGridModel(this))
{
    titleFont_ = font();
    auto* titles = new DBGridTitleHeader(this);
    setHorizontalHeader(titles);
    setVerticalHeader(new DBGridIndicatorHeader(this));
    horizontalHeader()->setFont(titleFont_);
    connect(titles, &DBGridTitleHeader::titleClicked, this, &TDBGrid::titleClicked);
    setModel(model_);
    QItemSelectionModel* initial = selectionModel();
    selection_ = new DBGridSelectionModel(model_, editCycle_, this);
    setSelectionModel(selection_);
    delete initial;
    auto* delegate = new DBGridDelegate(this);
    setItemDelegate(delegate);
    connect(delegate, &DBGridDelegate::editorCreated, &editCycle_, &DBGridEditCycle::attach);
    connect(&editCycle_, &DBGridEditCycle::closeRequested, this,
            [this](QWidget* editor) { QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint); });
    connect(&editCycle_, &DBGridEditCycle::tabbedOut, this, [this](bool next) { focusNextPrevChild(next); });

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
    model_->setUpdateRecordHandler([this] { editCycle_.takeOver(); });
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

std::function<bool(QChar)> TDBGrid::editorCharFilter(const QString& fieldName) const
{
    return charFilters_.value(fieldName.toLower());
}

bool TDBGrid::showEditor() { return editCycle_.open(currentIndex()); }

void TDBGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    editCycle_.gridLostFocus(event);
}

void TDBGrid::commitData(QWidget*)
{
    // Nothing: the view would write the editor through the model at moments
    // of its own choosing; the edit cycle takes the text over itself.
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint)
{
    editCycle_.viewClosedEditor(editor);
    // No hint: the model keeps no cache to submit, and Tab does not move
    // between cells in this grid.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TDBGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    editCycle_.viewRemovesRows(start, end);
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void TDBGrid::reset()
{
    editCycle_.viewReset();
    QTableView::reset();
}

// --- the current row ---

void TDBGrid::followDataSet()
{
    if (editCycle_.isMovingDataSet() || !model_->active())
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
    if (cellEditor() && editCycle_.editIndex().row() != row)
        editCycle_.discard();
    // Code may walk thousands of rows in one go (the export does): scroll once,
    // when control is back in the event loop, rather than at every row - each
    // scroll asks the window system where the mouse is.
    const bool autoScrolling = hasAutoScroll();
    setAutoScroll(false);
    selection_->follow(target);
    setAutoScroll(autoScrolling);
    if (!scrollPending_) {
        scrollPending_ = true;
        QMetaObject::invokeMethod(this, [this] {
            scrollPending_ = false;
            if (currentIndex().isValid())
                scrollTo(currentIndex());
        }, Qt::QueuedConnection);
    }
}
