// The ODBC adapter on a private SQLite-ODBC data source: brace-quoted connection values, bound
// values and quoted names, NULL, and the driver's refusal without the password.
#include "platform/odbc/odbc_connection.h"

#include <gtest/gtest.h>

#include "tests/support/odbc_sources.h"
#include "tests/support/test_place.h"

namespace zolva::odbc {
namespace {

// Each case pairs the four parts of a connection with the exact string handed to the driver
// manager.
TEST(OdbcConnection, ValuesAreBraceQuoted)
{
    struct Case {
        ConnectionParts parts;
        const char* expected;
    };
    // A value is wrapped in braces when it holds ; or = or starts with a blank, and a } inside the
    // braces is doubled, so a;b}c becomes {a;b}}c}. Without this, X;DRIVER=evil would add a
    // keyword of its own. An empty part leaves its keyword out altogether.
    const Case cases[] = {
        {{"ZTEST", "", "", ""}, "DSN=ZTEST;"},
        {{"PG", "sales", "ann", "a;b}c"}, "DSN=PG;DATABASE=sales;UID=ann;PWD={a;b}}c};"},
        {{"X;DRIVER=evil", "", "", ""}, "DSN={X;DRIVER=evil};"},
        {{"A", "", "x=y", " pw"}, "DSN=A;UID={x=y};PWD={ pw};"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(connectionString(c.parts), c.expected) << c.expected;
}

TEST(OdbcConnection, StatementsRunWithBoundValuesAndQuotedNames)
{
    test::OdbcSources sources;
    if (!sources.ready())
        ZOLVA_SKIP_MISSING() << "libsqliteodbc is not installed";
    std::string diagnostic;
    auto c = Connection::open({"ZTEST", "", "", ""}, diagnostic);
    ASSERT_TRUE(c) << diagnostic;
    // A double quote inside a quoted name is doubled, so this column is really called a";b.
    ASSERT_TRUE(c->run("CREATE TABLE \"O'Brien\" (\"a\"\";b\" TEXT, n INTEGER)", {}, nullptr, nullptr, diagnostic))
        << diagnostic;
    // The values are bound, so the apostrophe needs no escaping, and std::nullopt is stored as
    // NULL.
    ASSERT_TRUE(c->run("INSERT INTO \"O'Brien\" VALUES (?, ?)", {std::string("O'Brien"), std::nullopt}, nullptr,
                       nullptr, diagnostic))
        << diagnostic;
    std::vector<Row> rows;
    std::vector<std::string> columns;
    ASSERT_TRUE(c->run("SELECT \"a\"\";b\", n FROM \"O'Brien\"", {}, &rows, &columns, diagnostic)) << diagnostic;
    EXPECT_EQ(columns, (std::vector<std::string>{"a\";b", "n"}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], std::optional<std::string>("O'Brien"));
    // NULL comes back as an optional without a value, distinct from an empty string.
    EXPECT_FALSE(rows[0][1]);
    EXPECT_FALSE(c->run("SELECT * FROM nosuch", {}, &rows, nullptr, diagnostic));
    EXPECT_NE(diagnostic.find("nosuch"), std::string::npos) << diagnostic;
}

TEST(OdbcConnection, ARefusalGivesTheDriversMessageWithoutThePassword)
{
    test::OdbcSources sources;
    if (!sources.ready())
        ZOLVA_SKIP_MISSING() << "libsqliteodbc is not installed";
    std::string diagnostic;
    EXPECT_FALSE(Connection::open({"NOSUCH", "", "ann", "Pa55word!"}, diagnostic));
    // IM002 is the ODBC state for a data source name that cannot be found.
    EXPECT_NE(diagnostic.find("IM002"), std::string::npos) << diagnostic;
    EXPECT_EQ(diagnostic.find("Pa55word!"), std::string::npos) << diagnostic;
}

}  // namespace
}  // namespace zolva::odbc
