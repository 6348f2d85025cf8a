/*
 * Checks toPositionalParameters. Each :name becomes $n, numbered by the order in which names first
 * appear. Quoted literals, quoted identifiers, :: casts, comments, dollar-quoted text and := are
 * left as they are. Each ParamCase pairs an input with the expected text and the expected list of
 * names; a name's position in that list gives its $ number.
 */
#include "db/Params.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ParamCase {
    const char* sql;
    const char* positional;
    QStringList names;
};

// The statement in a test's name, not the case's bytes (its pointers differ
// from build to build).
void PrintTo(const ParamCase& c, std::ostream* os) { *os << c.sql; }

class NamedParameters : public ::testing::TestWithParam<ParamCase> {};

TEST_P(NamedParameters, BecomePositionalOutsideLiteralsAndCasts)
{
    const ParamCase& c = GetParam();
    const NamedParameterText out = toPositionalParameters(QString::fromUtf8(c.sql));
    EXPECT_EQ(out.positional, QString::fromUtf8(c.positional));
    EXPECT_EQ(out.names, c.names);
}

// In the second case :raktar and :RAKTAR both become $1, and names holds only "raktar", the first
// spelling seen.
INSTANTIATE_TEST_SUITE_P(
    Table, NamedParameters,
    ::testing::Values(
        ParamCase{"select 1 where a >= :datum1 and a <= :datum2", "select 1 where a >= $1 and a <= $2",
                  {"datum1", "datum2"}},
        ParamCase{"x = :raktar or y = :RAKTAR or z = :raktar", "x = $1 or y = $1 or z = $1", {"raktar"}},
        ParamCase{"select kelte::date, ':x' from t where a = :a", "select kelte::date, ':x' from t where a = $1",
                  {"a"}},
        ParamCase{"select 'it''s :no', \"col:x\" from t where b = :b",
                  "select 'it''s :no', \"col:x\" from t where b = $1", {"b"}},
        ParamCase{"select E'\\' :no' -- :comment\n, :yes /* :block */", "select E'\\' :no' -- :comment\n, $1 /* :block */",
                  {"yes"}},
        ParamCase{"select $tag$ :inside $tag$, :out", "select $tag$ :inside $tag$, $1", {"out"}},
        ParamCase{"select a:=1", "select a:=1", {}}));

} // namespace
