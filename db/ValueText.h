#pragma once
// How values travel to the server as text: as statement parameters and as the
// rows of a COPY. Numbers are written locale-independently and exactly (the
// shortest text that reads back as the same double).

#include <QByteArray>
#include <QVariant>
#include <libpq-fe.h>
#include <vector>

struct ServerText {
    bool null = true;
    QByteArray text;
    Oid type = 0; // 0: the server decides from the statement
};

ServerText serverText(const QVariant& v);

// A statement's parameters as libpq takes them: text values (NULL for a null)
// with their types. Holds the texts the pointers point into.
struct EncodedParams {
    std::vector<ServerText> texts;
    std::vector<const char*> values;
    std::vector<Oid> types;

    explicit EncodedParams(const QList<QVariant>& params);
    int count() const { return int(values.size()); }
};

// Appends one value in COPY's text format: NULL as \N; backslash, tab, line
// feed and carriage return escaped.
void appendCopyValue(QByteArray& line, const QVariant& v);
