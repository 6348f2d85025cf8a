#pragma once

// The user's regional separators, read once and kept for the whole process so
// that every number written by the program uses the same separator. The
// application calls reload() when the system announces a change of its
// regional settings (QEvent::LocaleChange). Meant for the user-interface
// thread; values are stored atomically, so a stray reader elsewhere is safe.

#include <QChar>
#include <QLocale>

namespace platform::regional {

// Taken from QLocale::system() at first use.
QChar decimalSeparator();
// ':' when the locale's time format has no separator.
QChar timeSeparator();

// Takes both separators again from QLocale::system(); drops any override.
void reload();

// Overrides, mainly for tests; stay until reload() or the next set call.
void setDecimalSeparator(QChar separator);
void setTimeSeparator(QChar separator);

// How the separators are derived from a locale (used by reload()).
QChar decimalSeparatorOf(const QLocale& locale);
QChar timeSeparatorOf(const QLocale& locale);

} // namespace platform::regional

namespace platform {

// Sets both separators for the life of the object and puts the previous
// values back afterwards, so one test cannot leak its settings into the next.
class ScopedRegionalSettings
{
public:
    ScopedRegionalSettings(QChar decimalSeparator, QChar timeSeparator);
    ~ScopedRegionalSettings();
    ScopedRegionalSettings(const ScopedRegionalSettings&) = delete;
    ScopedRegionalSettings& operator=(const ScopedRegionalSettings&) = delete;

private:
    QChar m_previousDecimal;
    QChar m_previousTime;
};

} // namespace platform
