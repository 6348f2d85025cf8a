/*
 * Holds one query's rows in memory with a field list, a current row and an edit buffer, and writes
 * edits back to the single table the statement reads. Open runs the statement through the
 * connection (OpenWith takes a ready result), loadResult maps result columns to fields, and the
 * cursor moves with Bof/Eof flags. In dsEdit and dsInsert the current row's values come from
 * buffer_; Post sends them through a RowWriter, or, with cached updates, keeps inserted rows
 * locally in pendingInserts_ until ApplyUpdates sends them in one COPY. Every move and post first
 * calls CheckBrowseMode, which asks the data links for typed text and then posts a modified edit
 * or cancels an untouched one.
 */
#include "db/DataSet.h"

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/PgResult.h"
#include "db/ResultDecoding.h"
#include "db/RowWriter.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <algorithm>

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

TDataSet::~TDataSet() = default;

// The old connection's closingDataSets link is cut before a new one is made, so only the current
// connection can close this dataset; a null connection leaves it unlinked.
void TDataSet::setConnection(TZConnection* c)
{
    if (connection_ == c)
        return;
    disconnect(followsConnection_);
    connection_ = c;
    if (!c)
        return;
    followsConnection_ = connect(c, &TZConnection::closingDataSets, this, [this] {
        try {
            Close();
        } catch (...) {
            // One dataset's trouble must not keep the others open.
        }
    });
}

QString TDataSet::statementText() const { return sql_.join(QLatin1Char('\n')); }

TParams& TDataSet::Params()
{
    // Parsing is cached against the text it came from, so repeated calls on an unchanged statement
    // return the same parsed TParams.
    const QString text = statementText();
    if (text != paramsParsedFrom_) {
        params_.parse(text);
        paramsParsedFrom_ = text;
    }
    return params_;
}

TField& TDataSet::addField(const FieldDef& def)
{
    if (Active())
        raise(QStringLiteral("Cannot perform this operation on an open dataset"));
    // Declared fields fix the column set: loadResult then finds them by name in the result instead
    // of rebuilding the list from the result's columns.
    fieldsDeclared_ = true;
    fields_.push_back(std::make_unique<TField>(this, def, int(fields_.size())));
    return *fields_.back();
}

void TDataSet::clearFieldDefs()
{
    if (Active())
        raise(QStringLiteral("Cannot perform this operation on an open dataset"));
    fieldsDeclared_ = false;
    fields_.clear();
}

void TDataSet::raise(const QString& text) const
{
    throw EDatabaseError(Name() + QStringLiteral(": ") + text);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        raise(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::DoBeforeOpen()
{
    if (BeforeOpen)
        BeforeOpen(*this);
}

void TDataSet::Open()
{
    if (Active())
        return;
    // BeforeOpen runs before the connection is checked, so a handler can still set the connection
    // or the statement.
    DoBeforeOpen();
    if (!connection_)
        raise(QStringLiteral("Missing connection"));
    TParams& params = Params();
    if (!connection_->Connected())
        connection_->Connect();
    // If execute or loadResult throws, becomeOpen is never reached and the dataset stays
    // dsInactive.
    loadResult(connection_->execute(params.positionalText(), params.values()));
    becomeOpen();
}

void TDataSet::OpenWith(PgResult result)
{
    if (Active())
        return;
    loadResult(std::move(result));
    becomeOpen();
}

void TDataSet::becomeOpen()
{
    // Eof is true right after opening only for an empty result, where the cursor is -1.
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    modified_ = false;
    state_ = dsBrowse;
    emit opened();
    emit stateChanged(state_);
    emit currentChanged(current_);
}

void TDataSet::loadResult(PgResult r)
{
    std::vector<RowStore::Column> columns;
    // Without declared fields, field f is made from column f, so the mapping is positional;
    // declared fields are matched by name, e.g. declared id, name on a result with columns name,
    // id gives column indexes 1 and 0.
    if (!fieldsDeclared_) {
        fields_.clear();
        for (int c = 0; c < r.columns(); ++c)
            fields_.push_back(std::make_unique<TField>(this, fieldDefFromColumn(r, c), c));
    }
    for (size_t f = 0; f < fields_.size(); ++f) {
        const TField& field = *fields_[f];
        const int c = fieldsDeclared_ ? r.columnIndex(field.FieldName()) : int(f);
        // A missing column raises before rows_.load, so the previous rows stay untouched.
        if (c < 0)
            raise(QStringLiteral("Field '%1' not found").arg(field.FieldName()));
        columns.push_back({c, field.DataType(), field.Size()});
    }
    rows_.load(std::move(r), std::move(columns));
}

void TDataSet::Close()
{
    if (!Active())
        return;
    state_ = dsInactive;
    rows_.clear();
    buffer_.clear();
    // Cached inserts not yet applied are dropped here without reaching the server.
    pendingInserts_.clear();
    modified_ = false;
    current_ = -1;
    bof_ = eof_ = true;
    // Declared fields outlive a close; fields built from a result are rebuilt on the next open.
    if (!fieldsDeclared_)
        fields_.clear();
    emit closed();
    emit stateChanged(state_);
}

void TDataSet::setState(TDataSetState s)
{
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged(s);
}

void TDataSet::setCurrent(int row)
{
    if (current_ == row)
        return;
    current_ = row;
    emit currentChanged(row);
}

// ---- navigation ----

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    bof_ = true;
    eof_ = rows_.empty();
    setCurrent(rows_.empty() ? -1 : 0);
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    eof_ = true;
    bof_ = rows_.empty();
    setCurrent(int(rows_.size()) - 1);
}

void TDataSet::Next()
{
    CheckActive();
    CheckBrowseMode();
    if (current_ + 1 < int(rows_.size())) {
        bof_ = eof_ = false;
        setCurrent(current_ + 1);
    } else {
        // At the last row the cursor stays where it is; setCurrent would not signal, hence the
        // explicit emit.
        eof_ = true;
        emit currentChanged(current_); // Eof changed: views re-read it
    }
}

void TDataSet::Prior()
{
    CheckActive();
    CheckBrowseMode();
    if (current_ > 0) {
        bof_ = eof_ = false;
        setCurrent(current_ - 1);
    } else {
        bof_ = true;
        emit currentChanged(current_);
    }
}

void TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (rows_.empty())
        return;
    // Example: 3 rows, current 1, MoveBy(5) targets 6, clamped to row 2, with Eof true and Bof
    // false; MoveBy(-4) gives -3, row 0, Bof true.
    const int target = std::clamp(current_ + distance, 0, int(rows_.size()) - 1);
    bof_ = current_ + distance < 0;
    eof_ = current_ + distance >= int(rows_.size());
    setCurrent(target);
}

bool TDataSet::Eof() const { return !Active() || eof_; }
bool TDataSet::Bof() const { return !Active() || bof_; }
bool TDataSet::IsEmpty() const { return rows_.empty(); }
int TDataSet::RecNo() const { return Active() && current_ >= 0 ? current_ + 1 : 0; }
int TDataSet::RecordCount() const { return Active() ? int(rows_.size()) : 0; }

void TDataSet::setRecNo(int recNo)
{
    CheckActive();
    // Asking for the row already current returns before CheckBrowseMode, so an open edit stays
    // open.
    if (rows_.empty() || recNo - 1 == current_)
        return;
    CheckBrowseMode();
    bof_ = eof_ = false;
    // RecNo is 1-based and clamped: on 3 rows, 0 selects row 0 and 9 selects row 2.
    setCurrent(std::clamp(recNo, 1, int(rows_.size())) - 1);
}

bool TDataSet::Locate(const QString& fieldName, const QVariant& value)
{
    CheckActive();
    CheckBrowseMode();
    const TField& field = FieldByName(fieldName);
    // The value is converted to the field's type first, so the comparison is type for type; the
    // first matching row wins, and without one the cursor stays put.
    const QVariant wanted = field.coerce(value);
    for (int r = 0; r < rows_.size(); ++r) {
        if (sameValue(rows_.value(r, field.Index()), wanted)) {
            bof_ = eof_ = false;
            setCurrent(r);
            return true;
        }
    }
    return false;
}

void TDataSet::ReopenKeepingRow()
{
    QVariant key;
    if (Active()) {
        // The key is read after CheckBrowseMode, so it is the posted value; with no key field, no
        // current row or a null key, the reopened dataset stays on its first row.
        CheckBrowseMode();
        if (const TField* k = FindField(keyField_); k && current_ >= 0)
            key = k->Value();
    }
    Close();
    Open();
    if (!key.isNull())
        Locate(keyField_, key);
}

// ---- fields ----

TField* TDataSet::FindField(const QString& name) const
{
    for (const auto& f : fields_)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField& TDataSet::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name))
        return *f;
    raise(QStringLiteral("Field '%1' not found").arg(name));
}

QVariant TDataSet::valueAt(int row, int field) const
{
    // Out-of-range row or field gives an invalid QVariant rather than raising.
    if (row < 0 || row >= rows_.size() || field < 0 || size_t(field) >= fields_.size())
        return {};
    if (row == current_ && (state_ == dsEdit || state_ == dsInsert))
        return buffer_[size_t(field)];
    return rows_.value(row, field);
}

void TDataSet::setActiveValue(int field, const QVariant& v)
{
    if (state_ != dsEdit && state_ != dsInsert)
        raise(QStringLiteral("Dataset not in edit or insert mode"));
    const TField& f = Fields(field);
    if (f.ReadOnly())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f.FieldName()));
    buffer_[size_t(field)] = v;
    // Any assignment marks the row modified, even one that repeats the stored value, so
    // CheckBrowseMode will post rather than cancel.
    modified_ = true;
    emit rowChanged(current_);
}

// ---- editing ----

QString TDataSet::updateTable() const
{
    // Only a statement that reads one whole table can be written back.
    static const QRegularExpression singleTable(
        QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(?:$|;|where\\b|order\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    // Example: "select * from orders where id = $1" yields orders; a column list, a join or a
    // qualified name such as a.b does not match and gives an empty name, so the dataset is
    // read-only.
    const QRegularExpressionMatch m = singleTable.match(statementText());
    return m.hasMatch() ? m.captured(1) : QString();
}

bool TDataSet::CanModify() const
{
    // Writable only when open, reading a single table, having the key field, and holding at least
    // one field that is not read-only.
    if (!Active() || updateTable().isEmpty() || !FindField(keyField_))
        return false;
    for (const auto& f : fields_)
        if (!f->ReadOnly())
            return true;
    return false;
}

void TDataSet::checkFieldsWritable() const
{
    if (!CanModify())
        raise(QStringLiteral("Cannot modify a read-only dataset"));
}

void TDataSet::Edit()
{
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    checkFieldsWritable();
    // Editing an empty dataset starts a new appended row instead.
    if (rows_.empty()) {
        Append();
        return;
    }
    buffer_ = rows_.row(current_);
    // An edit nobody changes stays unmodified, so CheckBrowseMode cancels rather than posts it.
    modified_ = false;
    setState(dsEdit);
}

void TDataSet::Insert()
{
    CheckActive();
    checkFieldsWritable();
    CheckBrowseMode();
    // The new row goes before the current one, read after CheckBrowseMode may have posted; on an
    // empty dataset it goes to position 0.
    startNewRow(rows_.empty() ? 0 : current_);
}

void TDataSet::Append()
{
    CheckActive();
    checkFieldsWritable();
    CheckBrowseMode();
    startNewRow(rows_.size());
}

void TDataSet::startNewRow(int pos)
{
    // Pending cached inserts at or after pos move down one so each still names its row: pending
    // {2, 5}, insert at 2, becomes {3, 6}.
    if (pos < rows_.size()) {
        for (int& p : pendingInserts_)
            if (p >= pos)
                ++p;
    }
    rows_.insert(pos, Row(fields_.size()));
    buffer_ = Row(fields_.size());
    modified_ = false;
    // Until posted, the inserted row in rows_ is an empty placeholder; views read the buffer.
    state_ = dsInsert; // before the signals, so views read the buffer
    current_ = pos;
    bof_ = eof_ = false;
    emit rowInserted(pos);
    emit currentChanged(pos);
    emit stateChanged(state_);
}

void TDataSet::addDataLink(TDataLink* link)
{
    // Adding a link twice keeps one entry; links are not owned here.
    if (std::find(links_.begin(), links_.end(), link) == links_.end())
        links_.push_back(link);
}

void TDataSet::removeDataLink(TDataLink* link)
{
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TDataSet::UpdateRecord()
{
    // A link puts the dataset into edit, which must not ask the links again.
    if (updatingRecord_ || !Active())
        return;
    const QScopedValueRollback updating(updatingRecord_, true);
    // The loop runs over a copy, so a link added or removed during it does not disturb the
    // iteration.
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links)
        link->UpdateRecord();
}

void TDataSet::CheckBrowseMode()
{
    UpdateRecord();
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    // An inserted row nobody typed into is cancelled, so it disappears from rows_.
    if (modified_)
        Post();
    else
        Cancel();
}

void TDataSet::Post()
{
    CheckActive();
    UpdateRecord();
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    // Required fields are checked before anything is sent; the key field is exempt.
    for (const auto& f : fields_) {
        // The database gives the key of a new row.
        if (f->Required() && buffer_[size_t(f->Index())].isNull()
            && f->FieldName().compare(keyField_, Qt::CaseInsensitive) != 0)
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->FieldName()));
    }
    // A cached insert only stores the buffer in rows_ and records its position for ApplyUpdates.
    if (state_ == dsInsert && cachedUpdates_) {
        rows_.set(current_, buffer_);
        pendingInserts_.push_back(current_);
    } else {
        try {
            if (state_ == dsInsert)
                postInsert();
            else
                postEdit();
        } catch (EZSQLException& e) {
            if (!e.sessionLost())
                throw;
            // The row stays in edit with what the clerk typed; the error says
            // so, since the server's own message reads as if all were lost.
            e.markRowKept(Name());
            throw;
        }
    }
    // Reached only after success; on any throw the state and buffer stay as they were, so the user
    // can retry or cancel.
    modified_ = false;
    setState(dsBrowse);
    emit rowChanged(current_);
}

RowWriter TDataSet::writer() const
{
    // FieldByName raises when the key field does not exist.
    return RowWriter{*connection_, updateTable(), fields_, FieldByName(keyField_)};
}

void TDataSet::takeStoredRow(const PgResult& r, Row row)
{
    // The row as the database stored it: defaults, the key, cut texts; and
    // the text of each field as the server sent it, for the next update.
    std::vector<ServerCell> delivered;
    // An empty result leaves the row as sent, with no server texts; fields absent from the result
    // keep the buffer's value, and null columns leave their ServerCell as constructed.
    if (r.rows() > 0) {
        delivered.resize(fields_.size());
        for (const auto& f : fields_) {
            const int c = r.columnIndex(f->FieldName());
            if (c < 0)
                continue; // keeps what the row held
            row[size_t(f->Index())] = decodeValue(r, 0, c, f->DataType(), f->Size());
            if (!r.isNull(0, c))
                delivered[size_t(f->Index())] = {false, QByteArray(r.rawValue(0, c), r.rawLength(0, c))};
        }
    }
    rows_.set(current_, std::move(row), std::move(delivered));
}

void TDataSet::postInsert()
{
    takeStoredRow(writer().insert(buffer_), buffer_);
}

void TDataSet::postEdit()
{
    const RowWriter w = writer();
    const PgResult r = w.update(rows_, current_, buffer_);
    // A null result means the buffer matched the stored row; Post still returns to browse.
    if (!r)
        return; // nothing changed
    if (r.rows() == 0) {
        // An earlier post of this edit may have been stored and its answer
        // lost with the session: a row that holds what was sent is saved.
        if (const PgResult stored = w.holding(rows_, current_, buffer_); stored.rows() > 0) {
            takeStoredRow(stored, buffer_);
            return;
        }
        // Another session changed or deleted the row since it was read: what
        // was typed stays in the edit buffer.
        QList<ERowChangedError::TypedValue> typed;
        // Only fields whose buffer value differs from the row as read are listed in the error,
        // with their displayed text and whether the typed value is null.
        for (const auto& f : fields_) {
            const QVariant& v = buffer_[size_t(f->Index())];
            if (!sameValue(v, rows_.value(current_, f->Index())))
                typed.append({f->FieldName(), f->DisplayTextAt(current_), v.isNull()});
        }
        throw ERowChangedError(Name(), w.key.FieldName(), rows_.value(current_, w.key.Index()), typed);
    }
    takeStoredRow(r, buffer_);
}

void TDataSet::Cancel()
{
    if (state_ == dsInsert) {
        const int pos = current_;
        rows_.erase(pos);
        buffer_.clear();
        modified_ = false;
        state_ = dsBrowse;
        emit rowRemoved(pos);
        // Forces setCurrent to signal even when the new index equals pos; e.g. cancelling a row
        // inserted at 2 of 3 leaves 2 rows and current min(2, 1) = 1.
        current_ = -2; // force the notification below
        eof_ = rows_.empty();
        setCurrent(rows_.empty() ? -1 : std::min(pos, rows_.size() - 1));
        emit stateChanged(state_);
    } else if (state_ == dsEdit) {
        // Cancelling an edit only drops the buffer; the stored row was never changed.
        buffer_.clear();
        modified_ = false;
        setState(dsBrowse);
        emit rowChanged(current_);
    }
}

void TDataSet::Delete()
{
    CheckActive();
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (rows_.empty())
        raise(QStringLiteral("Cannot perform this operation on an empty dataset"));
    checkFieldsWritable();
    // An open edit is cancelled first, so the row is deleted as stored, not as typed.
    if (state_ == dsEdit)
        Cancel();
    const int pos = current_;
    const auto pending = std::find(pendingInserts_.begin(), pendingInserts_.end(), pos);
    // A cached insert never reached the server, so it is only forgotten; any other row is deleted
    // on the server by key before it leaves rows_, so a failed delete keeps it.
    if (pending != pendingInserts_.end())
        pendingInserts_.erase(pending);
    else
        writer().remove(rows_.value(pos, FieldByName(keyField_).Index()));
    rows_.erase(pos);
    // Pending positions after the deleted row move up one to follow their rows.
    for (int& p : pendingInserts_)
        if (p > pos)
            --p;
    emit rowRemoved(pos);
    current_ = -2;
    eof_ = rows_.empty();
    bof_ = rows_.empty();
    setCurrent(rows_.empty() ? -1 : std::min(pos, rows_.size() - 1));
}

void TDataSet::setCachedUpdates(bool on)
{
    // Turning cached updates off sends pending inserts first; if that throws, cached updates stay
    // on.
    if (!on && !pendingInserts_.empty())
        ApplyUpdates();
    cachedUpdates_ = on;
}

void TDataSet::ApplyUpdates()
{
    CheckActive();
    CheckBrowseMode();
    if (pendingInserts_.empty())
        return;
    // All pending rows go in one copy; the list is cleared only after it succeeds, so a failure
    // keeps them for another try.
    writer().copy(rows_, pendingInserts_);
    pendingInserts_.clear();
}
