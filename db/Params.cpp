/*
 * Converts ":name" parameters in SQL text into libpq's "$n" form and keeps a value for each name.
 * toPositionalParameters scans the text once, copying literals, quoted identifiers, comments and
 * dollar-quoted bodies unchanged, and numbers each distinct name in the order it first appears.
 * TParams::parse runs that scan and rebuilds its list in the same order, carrying over the values
 * of names it already had. As a result, values() lines up with $1..$n of positionalText().
 */
#include "db/Params.h"

#include "db/Errors.h"

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Length of the dollar-quote tag starting at i ("$tag$" or "$$"), or 0.
int dollarTagLength(const QString& s, int i)
{
    // For "$ab$" at i, j walks from 'a' to the closing '$' at i+3, giving 4; "$$" gives 2. "$1"
    // gives 0 because a digit cannot start a tag, so positional "$n" text is copied as plain
    // characters.
    int j = i + 1;
    if (j < s.size() && s[j] == QLatin1Char('$'))
        return 2;
    if (j >= s.size() || !isNameStart(s[j]))
        return 0;
    while (j < s.size() && isNameChar(s[j]))
        ++j;
    return (j < s.size() && s[j] == QLatin1Char('$')) ? j - i + 1 : 0;
}

} // namespace

NamedParameterText toPositionalParameters(const QString& sql)
{
    NamedParameterText out;
    QString& text = out.positional;
    text.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    // Appends sql[i, end) and moves i to end; every branch advances i, so the loop ends.
    auto copyUntil = [&](int end) { text += QStringView(sql).mid(i, end - i); i = end; };

    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A literal or quoted identifier; a doubled quote stays inside. An
            // E'' literal may also escape a quote with a backslash.
            const bool backslashEscapes = c == QLatin1Char('\'') && i > 0
                && (sql[i - 1] == QLatin1Char('E') || sql[i - 1] == QLatin1Char('e'))
                && (i < 2 || !isNameChar(sql[i - 2]));
            int j = i + 1;
            while (j < n) {
                if (backslashEscapes && sql[j] == QLatin1Char('\\')) { j += 2; continue; }
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // A backslash skip can step j past n, and an unterminated quote leaves j at n, so the
            // end is clamped and the rest of the text is copied as it stands.
            copyUntil(std::min(j + 1, n));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            copyUntil(j < 0 ? n : j);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            copyUntil(j < 0 ? n : j + 2);
        } else if (c == QLatin1Char('$') && (i == 0 || !isNameChar(sql[i - 1]))
                   && dollarTagLength(sql, i) > 0) {
            const int len = dollarTagLength(sql, i);
            const QString tag = sql.mid(i, len);
            // The closing tag must match exactly, so "$fn$ ... :x ... $fn$" keeps :x as text; with
            // no closing tag the rest of the text is copied.
            int j = int(sql.indexOf(tag, i + len));
            copyUntil(j < 0 ? n : j + len);
        } else if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            // Copying both colons keeps "x::int" from being read as the parameter ":int".
            copyUntil(i + 2); // a cast, not a parameter
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // Lowercasing makes ":Id" and ":ID" one parameter: "a = :id or b = :ID" becomes "a =
            // $1 or b = $1" with names ["id"].
            const QString name = sql.mid(i + 1, j - i - 1).toLower();
            qsizetype number = out.names.indexOf(name);
            if (number < 0) {
                out.names.append(name);
                number = out.names.size() - 1;
            }
            text += QLatin1Char('$') + QString::number(number + 1);
            i = j;
        } else {
            text += c;
            ++i;
        }
    }
    return out;
}

void TParams::parse(const QString& sqlText)
{
    const NamedParameterText parsed = toPositionalParameters(sqlText);
    std::vector<TParam> next;
    next.reserve(size_t(parsed.names.size()));
    for (const QString& name : parsed.names) {
        TParam p(name);
        // find still searches the old list here, because params_ is replaced only after the loop.
        if (TParam* old = find(name))
            p = *old;
        next.push_back(p);
    }
    // Names no longer in the text are dropped together with their values.
    params_ = std::move(next);
    positional_ = parsed.positional;
}

TParam* TParams::find(const QString& name)
{
    // Returned pointers point into params_ and are invalidated by the next parse.
    for (TParam& p : params_)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TParam& TParams::byName(const QString& name)
{
    if (TParam* p = find(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

QList<QVariant> TParams::values() const
{
    QList<QVariant> v;
    v.reserve(qsizetype(params_.size()));
    for (const TParam& p : params_)
        v.append(p.Value());
    return v;
}
