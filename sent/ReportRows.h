#pragma once
// A report file read back: its header names the columns, every line after it
// is a row of values joined by ";". Only what the comparison needs: per item
// (SKU) the quantity (QTY), summed when an item has several rows.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace sent {

struct ReportRows {
    int rows = 0;        // data rows read
    int unreadable = 0;  // rows with more or fewer values than the header has columns
    double total = 0;    // of the quantities
    QMap<QString, double> quantityBySku; // an item without a quantity is there with 0
    QMap<QString, bool> hasQuantity;     // false: every row of the item had an empty QTY
};

// bytes: a report file as written (Windows-1250, CR LF). A quantity is read
// with either separator, so files written under other regional settings read
// the same.
ReportRows readReportRows(const QByteArray& bytes);

} // namespace sent
