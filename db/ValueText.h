#pragma once
// How values travel to the server as text: as statement parameters and as the
// rows of a COPY. Numbers are written locale-independently and exactly (the
// shortest text that reads back as the same double).

#include <QByteArray>
#include <QVariant>
#include <libpq-fe.h>

struct ServerText {
    bool null = true;
    QByteArray text;
    Oid type = 0; // 0: the server decides from the statement
};

ServerText serverText(const QVariant& v);

// Appends one value in COPY's text format: NULL as \N; backslash, tab, line
// feed and carriage return escaped.
void appendCopyValue(QByteArray& line, const QVariant& v);
