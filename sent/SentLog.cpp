/*
 * Builds the log-box lines (Hungarian) for collection runs, rebuilds, exports, archiving and
 * interrupted sets. Each function only formats its arguments into one sentence; stamped puts the
 * time in front of any of them.
 */
#include "sent/SentLog.h"

#include "platform/RegionalSettings.h"

namespace sentlog {

QString stamped(const QTime& time, const QString& text)
{
    const QString sep = QString(platform::regional::timeSeparator());
    // The separator is quoted inside the format, so it is taken literally. With '.' the line reads
    // "14.30.05 text".
    return time.toString(QStringLiteral("HH'%1'mm'%1'ss").arg(sep)) + QLatin1Char(' ') + text;
}

QString collection(const Period& month, int sellOut, int indirect, int inventory, bool rebuilt)
{
    // The month is padded to two digits: 2025 and 3 give "2025-03".
    return QStringLiteral("Adatgyűjtés %1-%2: eladás %3 sor, indirekt eladás %4 sor, készlet %5 sor%6.")
        .arg(month.year)
        .arg(month.month, 2, 10, QLatin1Char('0'))
        .arg(sellOut)
        .arg(indirect)
        .arg(inventory)
        .arg(rebuilt ? QStringLiteral(" (újragyűjtve)") : QStringLiteral(" (a korábbi készlet tábla maradt)"));
}

QString rebuildReplaced(int correctedRows, const QString& lastArchiveFolder)
{
    QString text = QStringLiteral("A készlet tábla újragyűjtése %1 javított mennyiséget írt felül.").arg(correctedRows);
    // The folder sentence is added only when a folder is known; lastArchiveFolder returns empty
    // when there is none.
    if (!lastArchiveFolder.isEmpty())
        text += QStringLiteral(" Az utoljára elküldött fájlok: %1").arg(lastArchiveFolder);
    return text;
}

QString exported(const std::array<SentFile, 3>& files, const QString& folder)
{
    QStringList parts;
    for (const SentFile& f : files)
        parts << QStringLiteral("%1 (%2 sor)").arg(f.name).arg(f.rows);
    return QStringLiteral("Fájlok létrehozva: %1, mappa: %2").arg(parts.join(QStringLiteral(", ")), folder);
}

QString archived(const QString& folder, std::optional<int> correctedRows)
{
    // nullopt reads as "nem ismert", like the manifest's "unknown".
    return QStringLiteral("Archiválva: %1 (javított készletsor: %2)")
        .arg(folder, correctedRows ? QString::number(*correctedRows) : QStringLiteral("nem ismert"));
}

QString archiveFailed(const QString& reason)
{
    return QStringLiteral("Az archívum nem írható (%1); a fájlok elkészültek.").arg(reason);
}

QString interruptedSet(const QString& folder, bool completed)
{
    // completed: the new files were kept and the temporaries deleted; otherwise the export was
    // rolled back.
    if (completed)
        return QStringLiteral("Egy félbeszakadt fájl-létrehozás új fájljai mind a helyükön voltak (mappa: %1): a "
                              "program ezeket hagyta meg, és törölte az ideiglenes fájlokat.")
            .arg(folder);
    return QStringLiteral("Egy félbeszakadt fájl-létrehozást a program visszavont (mappa: %1): a korábbi fájlok "
                          "(ha voltak) ismét a helyükön vannak, a félkész újakat törölte.")
        .arg(folder);
}

} // namespace sentlog
