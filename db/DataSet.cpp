#include "db/DataSet.h"

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/PgResult.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>

namespace {

constexpr Oid kInt2Oid = 21, kInt4Oid = 23, kInt8Oid = 20, kOidOid = 26;
constexpr Oid kFloat4Oid = 700, kFloat8Oid = 701, kNumericOid = 1700;
constexpr Oid kVarcharOid = 1043, kBpcharOid = 1042;

// Values arrive as text; numbers are read locale-independently.
QVariant readValue(const PgResult& r, int row, int col, TFieldType type, int size)
{
    if (r.isNull(row, col))
        return {};
    const char* raw = r.rawValue(row, col);
    const int len = r.rawLength(row, col);
    switch (type) {
    case TFieldType::Integer: {
        qint64 n = 0;
        std::from_chars(raw, raw + len, n);
        return n;
    }
    case TFieldType::Float: {
        double d = 0;
        std::from_chars(raw, raw + len, d);
        return d;
    }
    case TFieldType::String: {
        QString s = QString::fromUtf8(raw, len);
        if (size > 0 && s.size() > size)
            s.truncate(size);
        return s;
    }
    }
    return {};
}

FieldDef fieldFromColumn(const PgResult& r, int c)
{
    FieldDef def;
    def.name = r.columnName(c);
    switch (r.columnType(c)) {
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid:
        def.type = TFieldType::Integer;
        break;
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid:
        def.type = TFieldType::Float;
        break;
    case kVarcharOid:
    case kBpcharOid:
        def.size = r.columnModifier(c) > 4 ? r.columnModifier(c) - 4 : 0;
        break;
    default:
        break;
    }
    return def;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// Added to the error of a post that could not reach the server.
QString keptChangeNote()
{
    return QStringLiteral("A módosítás megmaradt: a sor szerkesztés alatt áll, és a következő mentéskor, "
                          "frissítéskor vagy a fájlok létrehozásakor kerül az adatbázisba, amint a szerver "
                          "újra elérhető (Esc: a módosítás elvetése).");
}

QString quoted(const QString& identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

TDataSet::~TDataSet()
{
    if (connection_)
        connection_->unregisterDataSet(this);
}

void TDataSet::setConnection(TZConnection* c)
{
    if (connection_ == c)
        return;
    if (connection_)
        connection_->unregisterDataSet(this);
    connection_ = c;
    if (connection_)
        connection_->registerDataSet(this);
}

QString TDataSet::statementText() const { return sql_.join(QLatin1Char('\n')); }

TParams& TDataSet::Params()
{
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
    declared_.push_back(def);
    fields_.push_back(std::make_unique<TField>(this, def, int(fields_.size())));
    return *fields_.back();
}

void TDataSet::clearFieldDefs()
{
    if (Active())
        raise(QStringLiteral("Cannot perform this operation on an open dataset"));
    declared_.clear();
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
    DoBeforeOpen();
    if (!connection_)
        raise(QStringLiteral("Missing connection"));
    TParams& params = Params();
    if (!connection_->Connected())
        connection_->Connect();
    const PgResult result = connection_->execute(params.positionalText(), params.values());
    loadResult(result);
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    modified_ = false;
    state_ = dsBrowse;
    emit opened();
    emit stateChanged(state_);
    emit currentChanged(current_);
}

void TDataSet::loadResult(const PgResult& r)
{
    std::vector<int> columnOf;
    if (declared_.empty()) {
        fields_.clear();
        for (int c = 0; c < r.columns(); ++c) {
            fields_.push_back(std::make_unique<TField>(this, fieldFromColumn(r, c), c));
            columnOf.push_back(c);
        }
    } else {
        for (const auto& f : fields_) {
            const int c = r.columnIndex(f->FieldName());
            if (c < 0)
                raise(QStringLiteral("Field '%1' not found").arg(f->FieldName()));
            columnOf.push_back(c);
        }
    }
    const int n = r.rows();
    const size_t width = fields_.size();
    std::vector<Row> rows(static_cast<size_t>(n), Row(width));
    for (int row = 0; row < n; ++row)
        for (size_t f = 0; f < width; ++f)
            rows[size_t(row)][f] = readValue(r, row, columnOf[f], fields_[f]->DataType(), fields_[f]->Size());
    rows_ = std::move(rows);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    state_ = dsInactive;
    rows_.clear();
    buffer_.clear();
    pendingInserts_.clear();
    modified_ = false;
    current_ = -1;
    bof_ = eof_ = true;
    if (declared_.empty())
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
    if (rows_.empty() || recNo - 1 == current_)
        return;
    CheckBrowseMode();
    bof_ = eof_ = false;
    setCurrent(std::clamp(recNo, 1, int(rows_.size())) - 1);
}

bool TDataSet::Locate(const QString& fieldName, const QVariant& value)
{
    CheckActive();
    CheckBrowseMode();
    const TField& field = FieldByName(fieldName);
    const QVariant wanted = field.coerce(value);
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (sameValue(rows_[r][size_t(field.Index())], wanted)) {
            bof_ = eof_ = false;
            setCurrent(int(r));
            return true;
        }
    }
    return false;
}

void TDataSet::ReopenKeepingRow()
{
    QVariant key;
    if (Active()) {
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
    if (row < 0 || row >= int(rows_.size()) || field < 0 || size_t(field) >= fields_.size())
        return {};
    if (row == current_ && (state_ == dsEdit || state_ == dsInsert))
        return buffer_[size_t(field)];
    return rows_[size_t(row)][size_t(field)];
}

void TDataSet::setActiveValue(int field, const QVariant& v)
{
    if (state_ != dsEdit && state_ != dsInsert)
        raise(QStringLiteral("Dataset not in edit or insert mode"));
    const TField& f = Fields(field);
    if (f.ReadOnly())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f.FieldName()));
    buffer_[size_t(field)] = v;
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
    const QRegularExpressionMatch m = singleTable.match(statementText());
    return m.hasMatch() ? m.captured(1) : QString();
}

bool TDataSet::CanModify() const
{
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
    if (rows_.empty()) {
        Append();
        return;
    }
    buffer_ = rows_[size_t(current_)];
    modified_ = false;
    setState(dsEdit);
}

void TDataSet::Insert()
{
    CheckActive();
    checkFieldsWritable();
    CheckBrowseMode();
    const int pos = rows_.empty() ? 0 : current_;
    rows_.insert(rows_.begin() + pos, Row(fields_.size()));
    for (int& p : pendingInserts_)
        if (p >= pos)
            ++p;
    buffer_ = Row(fields_.size());
    modified_ = false;
    state_ = dsInsert; // before the signals, so views read the buffer
    current_ = pos;
    bof_ = eof_ = false;
    emit rowInserted(pos);
    emit currentChanged(pos);
    emit stateChanged(state_);
}

void TDataSet::Append()
{
    CheckActive();
    checkFieldsWritable();
    CheckBrowseMode();
    const int pos = int(rows_.size());
    rows_.push_back(Row(fields_.size()));
    buffer_ = Row(fields_.size());
    modified_ = false;
    state_ = dsInsert;
    current_ = pos;
    bof_ = eof_ = false;
    emit rowInserted(pos);
    emit currentChanged(pos);
    emit stateChanged(state_);
}

void TDataSet::addDataLink(TDataLink* link)
{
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
    updatingRecord_ = true;
    try {
        const std::vector<TDataLink*> links = links_;
        for (TDataLink* link : links)
            link->UpdateRecord();
    } catch (...) {
        updatingRecord_ = false;
        throw;
    }
    updatingRecord_ = false;
}

void TDataSet::CheckBrowseMode()
{
    UpdateRecord();
    if (state_ != dsEdit && state_ != dsInsert)
        return;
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
    for (const auto& f : fields_) {
        // The database gives the key of a new row.
        if (f->Required() && buffer_[size_t(f->Index())].isNull()
            && f->FieldName().compare(keyField_, Qt::CaseInsensitive) != 0)
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->FieldName()));
    }
    if (state_ == dsInsert && cachedUpdates_) {
        rows_[size_t(current_)] = buffer_;
        pendingInserts_.push_back(current_);
    } else {
        try {
            if (state_ == dsInsert)
                postInsert();
            else
                postEdit();
        } catch (const EZSQLException& e) {
            if (!e.sessionLost())
                throw;
            // The row stays in edit with what the clerk typed; say so, since
            // the server's own message reads as if all were lost.
            throw EZSQLException(e.message() + QLatin1Char('\n') + keptChangeNote(), e.sqlState(), e.statement())
                .markSessionLost();
        }
    }
    modified_ = false;
    setState(dsBrowse);
    emit rowChanged(current_);
}

void TDataSet::applyReturnedRow(const PgResult& r, int resultRow, Row& target)
{
    for (const auto& f : fields_) {
        const int c = r.columnIndex(f->FieldName());
        if (c >= 0)
            target[size_t(f->Index())] = readValue(r, resultRow, c, f->DataType(), f->Size());
    }
}

void TDataSet::postInsert()
{
    QStringList columns, placeholders;
    QList<QVariant> values;
    for (const auto& f : fields_) {
        const QVariant& v = buffer_[size_t(f->Index())];
        if (v.isNull())
            continue; // let the table's default (the key's sequence) apply
        columns << quoted(f->FieldName());
        values << v;
        placeholders << QLatin1Char('$') + QString::number(values.size());
    }
    const QString table = quoted(updateTable());
    // Checked before sending: an INSERT that failed on its way is never sent
    // again by itself, since it may have been committed.
    connection_->CheckSessionForWrite();
    const QString sql = columns.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING *").arg(table)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING *")
              .arg(table, columns.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')));
    const PgResult r = connection_->execute(sql, values);
    Row row = buffer_;
    if (r.rows() > 0)
        applyReturnedRow(r, 0, row);
    rows_[size_t(current_)] = row;
}

void TDataSet::postEdit()
{
    const Row& original = rows_[size_t(current_)];
    QStringList assignments;
    QList<QVariant> values;
    for (const auto& f : fields_) {
        const size_t i = size_t(f->Index());
        if (sameValue(buffer_[i], original[i]))
            continue;
        values << buffer_[i];
        assignments << quoted(f->FieldName()) + QStringLiteral("=$") + QString::number(values.size());
    }
    if (assignments.isEmpty())
        return;
    const TField& key = FieldByName(keyField_);
    values << original[size_t(key.Index())];
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=$%4 RETURNING *")
                            .arg(quoted(updateTable()), assignments.join(QLatin1Char(',')),
                                 quoted(key.FieldName()), QString::number(values.size()));
    connection_->CheckSessionForWrite();
    const PgResult r = connection_->execute(sql, values);
    if (r.rows() == 0)
        raise(QStringLiteral("The row to update no longer exists"));
    Row row = buffer_;
    applyReturnedRow(r, 0, row);
    rows_[size_t(current_)] = row;
}

void TDataSet::Cancel()
{
    if (state_ == dsInsert) {
        const int pos = current_;
        rows_.erase(rows_.begin() + pos);
        buffer_.clear();
        modified_ = false;
        state_ = dsBrowse;
        emit rowRemoved(pos);
        current_ = -2; // force the notification below
        eof_ = rows_.empty();
        setCurrent(rows_.empty() ? -1 : std::min(pos, int(rows_.size()) - 1));
        emit stateChanged(state_);
    } else if (state_ == dsEdit) {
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
    if (state_ == dsEdit)
        Cancel();
    const int pos = current_;
    const auto pending = std::find(pendingInserts_.begin(), pendingInserts_.end(), pos);
    if (pending != pendingInserts_.end()) {
        pendingInserts_.erase(pending);
    } else {
        const TField& key = FieldByName(keyField_);
        connection_->CheckSessionForWrite();
        connection_->execute(QStringLiteral("DELETE FROM %1 WHERE %2=$1")
                                 .arg(quoted(updateTable()), quoted(key.FieldName())),
                             {rows_[size_t(pos)][size_t(key.Index())]});
    }
    rows_.erase(rows_.begin() + pos);
    for (int& p : pendingInserts_)
        if (p > pos)
            --p;
    emit rowRemoved(pos);
    current_ = -2;
    eof_ = rows_.empty();
    bof_ = rows_.empty();
    setCurrent(rows_.empty() ? -1 : std::min(pos, int(rows_.size()) - 1));
}

void TDataSet::setCachedUpdates(bool on)
{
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
    // A few multi-row INSERTs instead of a round trip per row; the server's
    // limit is 65535 parameters per statement.
    const size_t perRow = std::max<size_t>(1, fields_.size());
    const size_t chunk = std::max<size_t>(1, 30000 / perRow);
    std::vector<int> rows = pendingInserts_;
    for (size_t start = 0; start < rows.size(); start += chunk) {
        const std::vector<int> part(rows.begin() + long(start),
                                    rows.begin() + long(std::min(rows.size(), start + chunk)));
        flushInserts(part);
        pendingInserts_.erase(pendingInserts_.begin(), pendingInserts_.begin() + long(part.size()));
    }
}

void TDataSet::flushInserts(const std::vector<int>& rows)
{
    // Columns: every field except the key, which the database assigns.
    std::vector<const TField*> columns;
    QStringList names;
    for (const auto& f : fields_) {
        if (f->FieldName().compare(keyField_, Qt::CaseInsensitive) == 0)
            continue;
        columns.push_back(f.get());
        names << quoted(f->FieldName());
    }
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                      .arg(quoted(updateTable()), names.join(QLatin1Char(',')));
    QList<QVariant> values;
    values.reserve(qsizetype(rows.size() * columns.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        sql += r ? QStringLiteral(",(") : QStringLiteral("(");
        for (size_t c = 0; c < columns.size(); ++c) {
            values << rows_[size_t(rows[r])][size_t(columns[c]->Index())];
            if (c)
                sql += QLatin1Char(',');
            sql += QLatin1Char('$') + QString::number(values.size());
        }
        sql += QLatin1Char(')');
    }
    sql += QStringLiteral(" RETURNING *");
    connection_->CheckSessionForWrite();
    const PgResult result = connection_->execute(sql, values);
    // A multi-row VALUES list returns its rows in the order given.
    for (int r = 0; r < result.rows() && size_t(r) < rows.size(); ++r) {
        applyReturnedRow(result, r, rows_[size_t(rows[size_t(r)])]);
        emit rowChanged(rows[size_t(r)]);
    }
}
