#pragma once
// The three report files: how each is named, its header line and the field
// behind each column.

#include "collect/Period.h"

#include <QString>
#include <QStringList>
#include <array>

struct ReportFileLayout {
    QString namePrefix; // "7300048126_SellOut_"
    QString header;     // the header line, columns joined by ";"
    QStringList fields; // one per column, in header order; matched without regard to case

    QStringList columnNames() const { return header.split(QLatin1Char(';')); }
};

const ReportFileLayout& sellOutReport();   // from ZQuery1
const ReportFileLayout& indirectReport();  // from ZQuery2
const ReportFileLayout& inventoryReport(); // from ZQuery4
// The three in the order they are written.
const std::array<const ReportFileLayout*, 3>& reportFiles();

// "7300048126_SellOut_2025_03.csv"
QString reportFileName(const ReportFileLayout& layout, const Period& period);
// programDir (ending with the platform separator) + "Export".
QString reportFolder(const QString& programDir);
// That folder + separator + name.
QString reportFilePath(const QString& programDir, const ReportFileLayout& layout, const Period& period);
