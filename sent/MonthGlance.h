#pragma once
// The month at a glance: a set of report files set against the last set sent
// for the month before, read from the files alone (the archive keeps them), so
// the same lines come after an export and from "--summary".
//
// What it tells, in the clerk's words, one line each:
//   - the sales rows and quantity totals of both sales files, and the
//     inventory file's rows and total, with the month before's beside them;
//   - items new in the inventory file and items gone from it;
//   - quantities that changed by more than a factor of 3 and by at least 10
//     units (a zero counts as any factor);
//   - negative quantities;
//   - items sold in the month (sell-out file) with no row in the inventory file.
// Without an earlier set, it says so and tells what needs none.
// Long lists name the first few items and count the rest.

#include "sent/SentArchive.h"

#include <QStringList>
#include <optional>

namespace sent {

inline constexpr int kItemsNamed = 10;
inline constexpr double kChangeFactor = 3.0;
inline constexpr double kChangeUnits = 10.0;

// set compared with previous, the last set sent for previousMonth (nullopt
// when none was).
QStringList monthAtAGlance(const SentSet& set, const std::optional<SentSet>& previous, const Period& previousMonth);

// The same from the archive: the last set sent for month against the last one
// of the month before. Says so when month has none.
QStringList monthAtAGlance(const QString& root, const Period& month);

Period monthBefore(const Period& month);

} // namespace sent
