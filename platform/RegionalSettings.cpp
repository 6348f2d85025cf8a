#include "platform/RegionalSettings.h"

#include <atomic>

namespace platform::regional {
namespace {

// 0 means "not read yet".
std::atomic<char16_t> g_decimal{0};
std::atomic<char16_t> g_time{0};

void loadIfNeeded()
{
    if (g_decimal.load() == 0 || g_time.load() == 0)
        reload();
}

} // namespace

QChar decimalSeparatorOf(const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.front();
}

QChar timeSeparatorOf(const QLocale& locale)
{
    // Qt offers no time separator of its own, so take the first character
    // that follows the hour in the short time format ("H:mm", "H.mm",
    // "h:mm AP"). Quoted literals such as "HH'h'mm" are not separators.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && format.at(i) != u'h' && format.at(i) != u'H')
        ++i;
    while (i < format.size() && (format.at(i) == u'h' || format.at(i) == u'H'))
        ++i;
    if (i < format.size()) {
        const QChar c = format.at(i);
        if (!c.isLetterOrNumber() && !c.isSpace() && c != u'\'')
            return c;
    }
    return u':';
}

QChar decimalSeparator()
{
    loadIfNeeded();
    return QChar(g_decimal.load());
}

QChar timeSeparator()
{
    loadIfNeeded();
    return QChar(g_time.load());
}

void reload()
{
    const QLocale system = QLocale::system();
    g_decimal.store(decimalSeparatorOf(system).unicode());
    g_time.store(timeSeparatorOf(system).unicode());
}

void setDecimalSeparator(QChar separator)
{
    loadIfNeeded();
    g_decimal.store(separator.unicode());
}

void setTimeSeparator(QChar separator)
{
    loadIfNeeded();
    g_time.store(separator.unicode());
}

} // namespace platform::regional

namespace platform {

ScopedRegionalSettings::ScopedRegionalSettings(QChar decimalSeparator, QChar timeSeparator)
    : m_previousDecimal(regional::decimalSeparator())
    , m_previousTime(regional::timeSeparator())
{
    regional::setDecimalSeparator(decimalSeparator);
    regional::setTimeSeparator(timeSeparator);
}

ScopedRegionalSettings::~ScopedRegionalSettings()
{
    regional::setDecimalSeparator(m_previousDecimal);
    regional::setTimeSeparator(m_previousTime);
}

} // namespace platform
