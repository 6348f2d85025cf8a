#pragma once
// The month a report covers, and the dates and texts derived from it.

#include <QDate>
#include <QDateTime>
#include <QString>

struct Period {
    int year = 2023;
    int month = 1;

    QDate firstDay() const { return QDate(year, month, 1); }
    QDate lastDay() const { return firstDay().addMonths(1).addDays(-1); }
    // The last day as DD/MM/YYYY: 28/02/2023.
    QString reportDateText() const
    {
        const QDate d = lastDay();
        return QStringLiteral("%1/%2/%3")
            .arg(d.day(), 2, 10, QLatin1Char('0'))
            .arg(d.month(), 2, 10, QLatin1Char('0'))
            .arg(d.year());
    }
    // "2025_03": the part of the report file names that names the month.
    QString fileNamePart() const
    {
        return QStringLiteral("%1_%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
    }
    // The month of the moment 15 days (of 24 hours) before now: at the start
    // of a month the clerk still reports the previous one.
    static Period fifteenDaysBefore(const QDateTime& now)
    {
        const QDate d = now.addSecs(-15LL * 24 * 3600).date();
        return Period{d.year(), d.month()};
    }
    friend bool operator==(const Period&, const Period&) = default;
};
