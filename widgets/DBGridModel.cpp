/*
 * Adapts a TDataSet, found through a TDataSource, to QAbstractTableModel without copying rows.
 * setDataSource watches the source for a dataset change; bindDataSet then resets the model, links
 * and connects to the dataset, and rebuild derives columns, bound fields, the row count and the
 * indicator row. The dataset's row signals arrive after the fact, so onRowInserted and
 * onRowRemoved keep rows_ and indicatorRow_ themselves and set announcingInsert_ or
 * announcingRemove_ while the views are told, letting dataSetRow map view rows to where the data
 * now sits. Read-only flags live both in the columns and in readOnlyByName_, which survives
 * rebuilds.
 */
#include "widgets/DBGridModel.h"

#include "db/Errors.h"

#include <QScopedValueRollback>

DBGridModel::DBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

DBGridModel::~DBGridModel()
{
    // unbindDataSet leaves the source connection alone, so it is dropped here separately.
    unbindDataSet();
    disconnect(sourceConnection_);
}

void DBGridModel::setDataSource(TDataSource* source)
{
    if (source_ == source)
        return;
    // The old source's connection goes first, so a dataset change on the old source no longer
    // rebinds this model.
    disconnect(sourceConnection_);
    source_ = source;
    if (source_)
        sourceConnection_ = connect(source_, &TDataSource::dataSetChanged, this,
                                    [this] { bindDataSet(); });
    // Runs for a null source too, which clears the columns and rows to the closed shape.
    bindDataSet();
}

TDataSet* DBGridModel::DataSet() const { return boundDataSet_; }

bool DBGridModel::active() const
{
    TDataSet* ds = DataSet();
    return ds && ds->Active();
}

void DBGridModel::unbindDataSet()
{
    // Only the link and connections go; the columns stay until the caller rebuilds them inside its
    // model reset.
    for (auto& c : connections_)
        disconnect(c);
    connections_.clear();
    if (boundDataSet_)
        boundDataSet_->removeDataLink(this);
    boundDataSet_ = nullptr;
}

void DBGridModel::bindDataSet()
{
    // The reset starts before unbinding, so views stop reading cells while fields_ still holds the
    // old dataset's fields.
    beginResetModel();
    unbindDataSet();
    boundDataSet_ = source_ ? source_->DataSet() : nullptr;
    if (TDataSet* ds = boundDataSet_) {
        ds->addDataLink(this);
        connections_ = {
            connect(ds, &TDataSet::opened, this, &DBGridModel::onOpened),
            connect(ds, &TDataSet::closed, this, &DBGridModel::onClosed),
            connect(ds, &TDataSet::stateChanged, this, &DBGridModel::onStateChanged),
            connect(ds, &TDataSet::currentChanged, this, &DBGridModel::onCurrentChanged),
            connect(ds, &TDataSet::rowChanged, this, &DBGridModel::onRowChanged),
            connect(ds, &TDataSet::rowInserted, this, &DBGridModel::onRowInserted),
            connect(ds, &TDataSet::rowRemoved, this, &DBGridModel::onRowRemoved),
            // The dataset may go before the grid; the model must not keep its fields.
            connect(ds, &QObject::destroyed, this, [this] {
                // The same sequence as bindDataSet without relinking, leaving the model in its
                // closed shape.
                beginResetModel();
                unbindDataSet();
                rebuild();
                endResetModel();
                emit layoutRebuilt();
            }),
        };
    }
    rebuild();
    endResetModel();
    emit layoutRebuilt();
}

void DBGridModel::rebuild()
{
    // Everything is recomputed; rows_ and indicatorRow_ stay 0 and -1 unless the dataset is open.
    columns_.clear();
    fields_.clear();
    rows_ = 0;
    indicatorRow_ = -1;
    TDataSet* ds = DataSet();
    const bool open = ds && ds->Active();
    if (follow_) {
        if (open) {
            for (int i = 0; i < ds->FieldCount(); ++i) {
                TField& f = ds->Fields(i);
                if (!f.Visible())
                    continue;
                // The column's own read-only flag starts false; a flag set earlier by field name
                // still applies through readOnlyByName_ in columnReadOnly.
                columns_.push_back(TColumn{f.FieldName(), 0, false});
                fields_.push_back(&f);
            }
        }
    } else {
        // Stored columns stay in place while the dataset is closed, titled but
        // without rows, as the designer laid them out.
        for (const TColumn& c : stored_) {
            columns_.push_back(c);
            // A stored column whose field the dataset lacks gets null, so it shows a title but
            // empty cells and is never editable.
            fields_.push_back(open ? ds->FindField(c.fieldName) : nullptr);
        }
    }
    if (open) {
        // Read once here; afterwards onRowInserted and onRowRemoved keep the count in step.
        rows_ = ds->RecordCount();
        indicatorRow_ = ds->currentRow();
    }
}

void DBGridModel::resync()
{
    beginResetModel();
    rebuild();
    endResetModel();
    emit layoutRebuilt();
}

void DBGridModel::setColumns(const QList<TColumn>& columns)
{
    stored_ = columns;
    // While following the dataset the stored list is only kept, for a later switch back.
    if (!follow_)
        resync();
}

void DBGridModel::setColumnsFollowDataSet(bool follow)
{
    if (follow_ == follow)
        return;
    follow_ = follow;
    resync();
}

TField* DBGridModel::columnField(int column) const
{
    // Null whenever the dataset is not active, so no caller reaches a field of a closed dataset
    // through a stale pointer.
    if (column < 0 || size_t(column) >= fields_.size() || !active())
        return nullptr;
    return fields_[size_t(column)];
}

QString DBGridModel::columnFieldName(int column) const
{
    if (column < 0 || size_t(column) >= columns_.size())
        return {};
    // A bound field's own name wins; the stored name serves while closed, which keeps stored
    // columns titled.
    if (TField* f = columnField(column))
        return f->FieldName();
    return columns_[size_t(column)].fieldName;
}

int DBGridModel::columnForField(const QString& fieldName) const
{
    // Case-insensitive; with two columns on one field the first wins.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void DBGridModel::setColumnReadOnly(int column, bool readOnly)
{
    if (column < 0 || size_t(column) >= columns_.size())
        return;
    columns_[size_t(column)].readOnly = readOnly;
    // A named column also records its flag by name, which survives rebuilds; an unnamed column's
    // flag lives only in columns_ and is lost at the next rebuild.
    if (!columns_[size_t(column)].fieldName.isEmpty())
        readOnlyByName_.insert(key(columns_[size_t(column)].fieldName), readOnly);
}

void DBGridModel::setColumnReadOnly(const QString& fieldName, bool readOnly)
{
    // Recorded even when no column names the field yet, so columns built at a later open pick it
    // up.
    readOnlyByName_.insert(key(fieldName), readOnly);
    for (TColumn& c : columns_)
        if (key(c.fieldName) == key(fieldName))
            c.readOnly = readOnly;
}

bool DBGridModel::columnReadOnly(int column) const
{
    if (column < 0 || size_t(column) >= columns_.size())
        return true;
    const TColumn& c = columns_[size_t(column)];
    auto it = readOnlyByName_.constFind(key(c.fieldName));
    // The by-name entry overrides the column's own flag: a column with readOnly true whose field
    // was set false by name counts as writable.
    return it != readOnlyByName_.constEnd() ? it.value() : c.readOnly;
}

bool DBGridModel::columnEditable(int column) const
{
    TField* f = columnField(column);
    // columnField is null while closed, which also guarantees DataSet() is non-null at the last
    // line.
    if (!f || readOnly_ || f->ReadOnly() || columnReadOnly(column))
        return false;
    if (source_ && !source_->Enabled())
        return false;
    return DataSet()->CanModify();
}

void DBGridModel::refreshRow(int row)
{
    // Rows beyond the announced count are ignored; columnCount is at least 1, so the range is
    // never empty.
    if (row < 0 || row >= rows_)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int DBGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DBGridModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return qMax(1, int(columns_.size()));
}

int DBGridModel::dataSetRow(int row) const
{
    // The dataset reports a row after it came or went; until the views have
    // been told, the model must still show the rows as they were.
    if (announcingInsert_ >= 0 && row >= announcingInsert_)
        return row + 1;
    if (announcingRemove_ >= 0 && row >= announcingRemove_)
        return row == announcingRemove_ ? -1 : row - 1;
    return row;
}

QString DBGridModel::cellText(int viewRow, int column) const
{
    TField* f = columnField(column);
    TDataSet* ds = DataSet();
    const int row = dataSetRow(viewRow);
    // A gone row (-1) or one past the dataset's count reads empty.
    if (!f || row < 0 || row >= ds->RecordCount())
        return {};
    try {
        return f->DisplayTextAt(row);
    } catch (const Exception&) {
        // A cell that cannot be read shows empty; painting must go on.
        return {};
    }
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        TField* f = columnField(index.column());
        // Numeric fields align right, everything else, including a column without a field, left.
        const Qt::Alignment h = f && f->isNumeric() ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(Qt::Alignment(h | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return columnFieldName(section);
    TDataSet* ds = DataSet();
    // Only the current row's section has text; every other row, and every row while closed, gets
    // an empty string.
    if (!active() || section != ds->currentRow())
        return QString();
    switch (ds->State()) {
    case dsEdit:
        return editIndicator();
    case dsInsert:
        return insertIndicator();
    default:
        return browseIndicator();
    }
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Editability is decided per column, alike for every row; the grid's canEditCell further
    // limits editing to the current row.
    if (columnEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

void DBGridModel::onOpened() { resync(); }

void DBGridModel::onClosed() { resync(); }

void DBGridModel::onRowInserted(int row)
{
    if (!active())
        return;
    // A row outside 0..rows_ (rows_ itself is an append) means the count drifted, and a full reset
    // recovers.
    if (row < 0 || row > rows_) {
        resync();
        return;
    }
    {
        // The shift holds only while beginInsertRows runs, when views may still read with the old
        // count; the rollback restores -1 at block end, before rows_ grows.
        const QScopedValueRollback announcing(announcingInsert_, row);
        beginInsertRows({}, row, row);
    }
    // For example, with the current row at 5, an insert at 3 moves the indicator to 6.
    ++rows_;
    if (indicatorRow_ >= row)
        ++indicatorRow_;
    endInsertRows();
    emit cursorMoved();
}

void DBGridModel::onRowRemoved(int row)
{
    if (!active())
        return;
    if (row < 0 || row >= rows_) {
        resync();
        return;
    }
    {
        // As with inserts, dataSetRow hides the removed row only while beginRemoveRows runs.
        const QScopedValueRollback announcing(announcingRemove_, row);
        beginRemoveRows({}, row, row);
    }
    --rows_;
    // Removing the current row leaves no indicator until the next state or current change; a
    // current row below it moves up by one.
    if (indicatorRow_ == row)
        indicatorRow_ = -1;
    else if (indicatorRow_ > row)
        --indicatorRow_;
    endRemoveRows();
    emit cursorMoved();
}

void DBGridModel::onRowChanged(int row) { refreshRow(row); }

void DBGridModel::onStateChanged()
{
    if (!active())
        return;
    // The indicator follows the dataset's current row, in case the state change also moved it.
    const int row = DataSet()->currentRow();
    updateIndicator(row);
    // Leaving edit state may have dropped the edit buffer: show the row again.
    refreshRow(row);
}

void DBGridModel::onCurrentChanged(int row)
{
    if (!active())
        return;
    updateIndicator(row);
    emit cursorMoved();
}

void DBGridModel::updateIndicator(int row)
{
    const int old = indicatorRow_;
    indicatorRow_ = row;
    // The old section repaints only if still in range and different; moving from 4 to 7 repaints
    // sections 4 and 7, and an old -1 repaints only the new one.
    if (old >= 0 && old < rows_ && old != row)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rows_)
        emit headerDataChanged(Qt::Vertical, row, row);
}
