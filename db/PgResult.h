#pragma once
// An owned PGresult: freed exactly once, by whoever holds it last.

#include "db/PqLibrary.h"

#include <QString>
#include <memory>

class PgResult {
public:
    PgResult() = default;
    PgResult(const PqApi* api, PGresult* result)
        : api_(api), result_(result, Deleter{api}) {}

    explicit operator bool() const { return result_ != nullptr; }
    PGresult* get() const { return result_.get(); }

    int rows() const { return result_ ? api_->ntuples(result_.get()) : 0; }
    int columns() const { return result_ ? api_->nfields(result_.get()) : 0; }
    QString columnName(int c) const { return QString::fromUtf8(api_->fname(result_.get(), c)); }
    Oid columnType(int c) const { return api_->ftype(result_.get(), c); }
    int columnModifier(int c) const { return api_->fmod(result_.get(), c); }
    bool isNull(int r, int c) const { return api_->getisnull(result_.get(), r, c) != 0; }
    const char* rawValue(int r, int c) const { return api_->getvalue(result_.get(), r, c); }
    int rawLength(int r, int c) const { return api_->getlength(result_.get(), r, c); }
    QString text(int r, int c) const { return QString::fromUtf8(rawValue(r, c), rawLength(r, c)); }
    // The number of rows an INSERT, UPDATE or DELETE touched.
    int affectedRows() const;
    // Index of the column with this name (case-insensitive), or -1.
    int columnIndex(const QString& name) const;

private:
    struct Deleter {
        const PqApi* api;
        void operator()(PGresult* r) const { if (r) api->clear(r); }
    };
    const PqApi* api_ = nullptr;
    std::unique_ptr<PGresult, Deleter> result_{nullptr, Deleter{nullptr}};
};
