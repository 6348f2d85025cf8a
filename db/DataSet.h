#pragma once
// TDataSet: a query's rows held in memory, with a cursor and an edit buffer.
//
// Views that may hold typed text (grids) register as data links; every post,
// move and browse-mode check first asks them to hand that text over.
//
// Where the cursor stands (as a caller sees it):
//  - after Open: on the first row (RecNo 1), Bof true; Eof true only when empty;
//  - Next on the last row: stays there and sets Eof; Prior on the first sets Bof;
//  - every move (First, Next, Prior, Last, MoveBy, setRecNo, Locate) first
//    leaves edit or insert state: a row holding a change is posted, one holding
//    none is dropped. If that post fails, the move does not happen.
//  - Close drops a pending change without posting.
//
// The statement is a list of lines (a caller may replace a line before an open,
// typically in BeforeOpen). Named parameters ":name" are bound by name and sent
// as real parameters. Declared fields (addField) are matched to the result's
// columns by name, case-insensitively; without declared fields the result's
// columns become the fields.
//
// A dataset whose statement reads one table ("SELECT * FROM t ...") is
// updatable: a posted insert, edit or delete becomes one INSERT ... RETURNING,
// UPDATE or DELETE of that row, identified by its key field ("kod") (see
// RowWriter). Rows are kept in a RowStore, decoded when read.

#include "db/DataLink.h"
#include "db/Field.h"
#include "db/Params.h"
#include "db/Connection.h"
#include "db/RowStore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class PgResult;
struct RowWriter;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    // Name used in messages ("ZQuery1: Cannot perform ..."): the object name.
    QString Name() const { return objectName(); }

    // The connection the dataset reads and writes through. The dataset
    // follows it: its Disconnect closes the dataset; once it is destroyed the
    // dataset has none.
    TZConnection* Connection() const { return connection_; }
    void setConnection(TZConnection* c);

    QStringList& SQL() { return sql_; }
    const QStringList& SQL() const { return sql_; }
    void setSQL(const QStringList& lines) { sql_ = lines; }
    void setSQL(const QString& text) { sql_ = text.split(QLatin1Char('\n')); }

    // Parameters found in the current statement text; refreshed on demand.
    TParams& Params();
    TParam& ParamByName(const QString& name) { return Params().byName(name); }

    // Declared fields; call before the first open.
    TField& addField(const FieldDef& def);
    void clearFieldDefs();

    // The key that identifies a row in posted changes.
    QString KeyField() const { return keyField_; }
    void setKeyField(const QString& name) { keyField_ = name; }

    // Runs before every open, ahead of anything that talks to the server.
    std::function<void(TDataSet&)> BeforeOpen;

    void Open();
    // Opens with rows its statement brought back on another session (the
    // caller bound the parameters and checked they are the ones sent):
    // no BeforeOpen, no server check, no statement.
    void OpenWith(PgResult result);
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void setActive(bool a) { a ? Open() : Close(); }
    TDataSetState State() const { return state_; }

    // Navigation (see the header comment for where the cursor ends up).
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    int RecNo() const;              // 1-based; 0 when empty or closed
    void setRecNo(int recNo);
    int RecordCount() const;
    // Moves to the first row whose field equals the value; false (cursor
    // unchanged) when none does.
    bool Locate(const QString& fieldName, const QVariant& value);

    // Posts a pending change (a refused post raises and leaves the dataset
    // open and in edit), closes, opens again and returns to the row with the
    // same key; when that row is gone the first row is current.
    void ReopenKeepingRow();

    // Fields.
    int FieldCount() const { return int(fields_.size()); }
    TField& Fields(int i) const { return *fields_.at(size_t(i)); }
    TField* FindField(const QString& name) const;
    TField& FieldByName(const QString& name) const; // raises when unknown

    // Editing.
    bool CanModify() const;
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return modified_; }
    // Posts a pending change, or drops an unchanged edit; the rule every move
    // applies first.
    void CheckBrowseMode();

    // Views holding typed text (see TDataLink). A link removes itself before
    // it goes.
    void addDataLink(TDataLink* link);
    void removeDataLink(TDataLink* link);
    // Asks every link to hand over typed text; a refusal raises.
    void UpdateRecord();

    // Inserts posted while CachedUpdates is on are kept and sent together by
    // ApplyUpdates, in one COPY, and not read back: the keys and defaults the
    // database gives them show only after the next open. Edits and deletes
    // are always sent at once.
    bool CachedUpdates() const { return cachedUpdates_; }
    void setCachedUpdates(bool on);
    void ApplyUpdates();
    int PendingInsertCount() const { return int(pendingInserts_.size()); }

    // Read access to any row for views; returns the edit buffer for the row
    // being edited.
    QVariant valueAt(int row, int field) const;
    int currentRow() const { return current_; } // 0-based; -1 when none

    // Raises the closed-dataset error when not open.
    void CheckActive() const;

    // Current record access for TField.
    QVariant activeValue(int field) const { return valueAt(current_, field); }
    void setActiveValue(int field, const QVariant& v);

signals:
    void opened();
    void closed();
    void stateChanged(TDataSetState state);
    void currentChanged(int row);
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);

protected:
    // The step before an open: BeforeOpen, then whatever a subclass adds.
    virtual void DoBeforeOpen();
    [[noreturn]] void raise(const QString& text) const;

private:
    void becomeOpen(); // the rows are loaded: on the first row, browsing
    void setState(TDataSetState s);
    void setCurrent(int row);
    QString statementText() const;
    QString updateTable() const;
    void loadResult(PgResult r);
    void startNewRow(int pos);
    RowWriter writer() const;
    void takeStoredRow(const PgResult& r, Row row);
    void postInsert();
    void postEdit();
    void checkFieldsWritable() const;

    QPointer<TZConnection> connection_;
    QMetaObject::Connection followsConnection_;
    QStringList sql_;
    TParams params_;
    QString paramsParsedFrom_;
    bool fieldsDeclared_ = false;
    std::vector<std::unique_ptr<TField>> fields_;
    QString keyField_ = QStringLiteral("kod");

    RowStore rows_;
    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    TDataSetState state_ = dsInactive;
    Row buffer_;            // the edit buffer of the current row
    bool modified_ = false;

    std::vector<TDataLink*> links_;
    bool updatingRecord_ = false;

    bool cachedUpdates_ = false;
    std::vector<int> pendingInserts_; // row indexes, in insertion order
};
