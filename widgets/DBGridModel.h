#pragma once
// DBGridModel: the table model behind TDBGrid, an adapter over a data source's
// dataset. It copies no rows: every cell is read from the dataset when a view
// asks for it, so a list of any length opens as fast as the dataset itself.
//
// State kept here: the column list (stored with the grid, or rebuilt from the
// dataset's visible fields at every open), the columns' read-only flags, and
// the row count last announced to the views (the dataset reports its changes
// only after they happened, so the model counts them itself to keep Qt's
// begin/end contract).
//
// While the dataset is closed (or there is none) the model has one untitled,
// empty column and no rows.

#include "db/DataSource.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <vector>

// One column as stored with a grid. Width 0 means the default width for the
// field (see TDBGrid::defaultColumnWidth).
struct TColumn {
    QString fieldName;
    int width = 0;
    bool readOnly = false;
};

class DBGridModel : public QAbstractTableModel, private TDataLink {
    Q_OBJECT
public:
    explicit DBGridModel(QObject* parent = nullptr);
    ~DBGridModel() override;

    TDataSource* DataSource() const { return source_; }
    void setDataSource(TDataSource* source);
    // The dataset of the source; null when none.
    TDataSet* DataSet() const;
    bool active() const;

    // Columns stored with the grid; used while columns do not follow the dataset.
    void setColumns(const QList<TColumn>& columns);
    QList<TColumn> storedColumns() const { return stored_; }
    // One column per visible field, in field order, rebuilt at every open.
    void setColumnsFollowDataSet(bool follow);
    bool columnsFollowDataSet() const { return follow_; }

    // The columns in force (none while closed, although the model then shows
    // one placeholder column).
    const std::vector<TColumn>& columns() const { return columns_; }
    TField* columnField(int column) const;
    QString columnFieldName(int column) const;
    int columnForField(const QString& fieldName) const; // -1 when none

    // Read-only flags. A flag set by field name also holds for the columns
    // rebuilt at later opens.
    void setColumnReadOnly(int column, bool readOnly);
    void setColumnReadOnly(const QString& fieldName, bool readOnly);
    bool columnReadOnly(int column) const;
    // Whether the user may edit cells of the column now: the column, its
    // field and the dataset all allow it, and the source is enabled.
    bool columnEditable(int column) const;
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool readOnly() const { return readOnly_; }

    // Repaints one row (after a value was written into the edit buffer).
    void refreshRow(int row);
    // Re-reads the whole dataset shape; used when it changed without telling.
    void resync();

    // What the bound dataset's "update record" request runs (the grid hands
    // over its open editor's text); it raises when the field refuses it.
    void setUpdateRecordHandler(std::function<void()> handler) { updateRecord_ = std::move(handler); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text a cell shows.
    QString cellText(int row, int column) const;
    // The dataset row behind a model row; differs only while a row that the
    // dataset already inserted or removed is being announced (-1: gone).
    int dataSetRow(int row) const;

    // The row indicator texts (vertical header of the current row).
    static QString browseIndicator() { return QStringLiteral("\u25B6"); }
    static QString editIndicator() { return QStringLiteral("I"); }
    static QString insertIndicator() { return QStringLiteral("*"); }

signals:
    // After every rebuild caused by an open or a close of the dataset.
    void layoutRebuilt();
    // The dataset's cursor may stand on another row (moved, or rows came or went).
    void cursorMoved();

private:
    void UpdateRecord() override
    {
        if (updateRecord_)
            updateRecord_();
    }
    void bindDataSet();
    void unbindDataSet();
    void rebuild();
    void onOpened();
    void onClosed();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    void onStateChanged();
    void onCurrentChanged(int row);
    void updateIndicator(int row);
    static QString key(const QString& fieldName) { return fieldName.toLower(); }

    QPointer<TDataSource> source_;
    QPointer<TDataSet> boundDataSet_;
    std::vector<QMetaObject::Connection> connections_;
    QMetaObject::Connection sourceConnection_;

    bool follow_ = false;
    bool readOnly_ = false;
    QList<TColumn> stored_;
    std::vector<TColumn> columns_;   // in force while open
    std::vector<TField*> fields_;    // bound at open; null for a missing field
    QHash<QString, bool> readOnlyByName_;
    int rows_ = 0;
    int indicatorRow_ = -1;
    int announcingInsert_ = -1; // between beginInsertRows and endInsertRows
    int announcingRemove_ = -1; // between beginRemoveRows and endRemoveRows
    std::function<void()> updateRecord_;
};
