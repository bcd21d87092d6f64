// ZOLVA databases end to end through the engine program: a HOLD FORMAT ZOLVA loads one that a
// report reads with the flat file's figures, and bad input loses nothing.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <map>

#include "tests/examples/engine_run.h"
#include "tests/support/sample_data.h"
#include "tests/support/test_place.h"

namespace zolva::examples {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kHold = {"TABLE FILE SALES", "SUM UNITS BY REGION BY HIGHEST PRODUCT",
                                        "ON TABLE HOLD AS SALESDB FORMAT ZOLVA INDEX REGION PRODUCT", "END"};

// The report's lines from its first column heading on: the same for any file of the same fields.
std::string reportBody(const std::string& output)
{
    const size_t at = output.find("\n PAGE");
    return at == std::string::npos ? std::string() : output.substr(at);
}

std::vector<std::string> sqlColumn(const fs::path& file, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                rows.emplace_back(text != nullptr ? text : "NULL");
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

class ZolvaDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!run_.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    }
    EngineRun run_;
};

TEST_F(ZolvaDatabaseTest, AHeldDatabaseGivesTheFlatFilesReport)
{
    const Outcome held = run_.run(kHold);
    ASSERT_TRUE(held.messages.empty()) << held.output;
    const fs::path db = run_.directory() / "SALESDB.ZOL";
    for (const char* gone : {"ZOL$HOLD.FTM", "ZOL$HOLD.MAS"})
        EXPECT_FALSE(fs::exists(run_.directory() / gone)) << gone;
    EXPECT_EQ(sqlColumn(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(sqlColumn(db, "SELECT type FROM pragma_table_info('SH2') WHERE name = 'UNITS'"),
              std::vector<std::string>{"INTEGER"});
    EXPECT_EQ(sqlColumn(db, "SELECT count(*) FROM pragma_index_list('S1') WHERE name = 'zol_index_REGION'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(sqlColumn(db, "SELECT count(*) FROM pragma_index_list('SH2') WHERE name = 'zol_index_PRODUCT'"),
              std::vector<std::string>{"1"});
    // The sums per region equal those of the flat file's records.
    std::map<std::string, int64_t> flat;
    for (const auto& record : engine::testing::salesLines())
        flat[record.region] += record.units;
    const auto sums = sqlColumn(db, "SELECT \"REGION\" || '=' || sum(\"UNITS\") FROM \"S1\" JOIN \"SH2\" ON "
                                    "\"SH2\".\"#parent\" = \"S1\".\"#instance\" GROUP BY \"REGION\" ORDER BY 1");
    std::vector<std::string> expected;
    for (const auto& [region, units] : flat)
        expected.push_back(region + "=" + std::to_string(units));
    EXPECT_EQ(sums, expected);

    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"BY HIGHEST keeps its order", {"SUM UNITS BY REGION BY HIGHEST PRODUCT"}},
        {"a test on the root", {"SUM UNITS BY PRODUCT", "WHERE REGION EQ 'WEST'"}},
        {"a test on the child", {"SUM UNITS BY PRODUCT", "IF PRODUCT EQ A10 OR W20"}},
        {"a count of the root", {"COUNT REGION"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> onFlat = {"TABLE FILE SALES"}, onDatabase = {"TABLE FILE SALESDB"};
        for (const std::string& line : c.lines) {
            onFlat.push_back(line);
            onDatabase.push_back(line);
        }
        onFlat.push_back("END");
        onDatabase.push_back("END");
        const Outcome a = run_.run(onFlat);
        const Outcome b = run_.run(onDatabase);
        EXPECT_TRUE(b.messages.empty()) << c.name << "\n" << b.output;
        if (std::string(c.name) != "a count of the root")
            EXPECT_EQ(reportBody(a.output), reportBody(b.output)) << c.name;
        else
            EXPECT_NE(b.output.find("       4"), std::string::npos) << b.output;
    }
}

TEST_F(ZolvaDatabaseTest, BadInputGivesAMessageAndLosesNothing)
{
    ASSERT_TRUE(run_.run(kHold).messages.empty());
    const fs::path db = run_.directory() / "SALESDB.ZOL";
    const auto instances = [&] { return sqlColumn(db, "SELECT count(*) FROM \"SH2\""); };
    const auto before = instances();
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a phrase this engine lacks",
         {"MODIFY FILE SALESDB", "FIXFORM FROM SALES ALIAS", "MATCH *", "ON MATCH UPDATE UNITS", "DATA ON SALES",
          "END"},
         "(ZOL10705)"},
        {"a database in use for reading only",
         {"USE", "SALESDB.ZOL READ", "END", "MODIFY FILE SALESDB", "FIXFORM FROM SALES ALIAS", "MATCH *",
          "ON NOMATCH INCLUDE", "DATA ON SALES", "END"},
         "(ZOL10702)"},
        {"a load into a database that is not there", {"CREATE FILE NOSUCH"}, "(ZOL10709)"},
    };
    for (const Case& c : cases) {
        const Outcome o = run_.run(c.lines);
        ASSERT_FALSE(o.messages.empty()) << c.name;
        EXPECT_EQ(o.messages.front().rfind(c.message, 0), 0u) << c.name << "\n" << o.output;
        EXPECT_EQ(instances(), before) << c.name;
    }

    // A changed master names REBUILD; a file that is no database is refused by a report.
    {
        std::ofstream(run_.directory() / "SALESDB.MAS", std::ios::app)
            << "FIELDNAME=EXTRA, ALIAS=EX, USAGE=I4, $\n";
        const Outcome o = run_.run({"TABLE FILE SALESDB", "PRINT UNITS", "END"});
        ASSERT_FALSE(o.messages.empty()) << o.output;
        EXPECT_EQ(o.messages.front().rfind("(ZOL10701)", 0), 0u) << o.output;
        // REORG carries every instance into the changed layout.
        const Outcome reorg = run_.run({"REBUILD", "REORG", "DUMP", "SALESDB", "NO", "REBUILD", "REORG", "LOAD",
                                        "SALESDB", "NO"});
        EXPECT_TRUE(reorg.messages.empty()) << reorg.output;
        EXPECT_EQ(instances(), before);
        const Outcome check = run_.run({"REBUILD", "CHECK", "SALESDB"});
        EXPECT_TRUE(check.messages.empty()) << check.output;
        EXPECT_NE(check.output.find("CHECK COMPLETE"), std::string::npos) << check.output;
    }

    // A HOLD over a database that no HOLD made keeps it and writes nothing.
    EngineRun other;
    std::ofstream(other.directory() / "SALESDB.ZOL") << "not a database\n";
    const Outcome refused = other.run(kHold);
    ASSERT_FALSE(refused.messages.empty()) << refused.output;
    EXPECT_EQ(refused.messages.front().rfind("(ZOL10054)", 0), 0u) << refused.output;
    EXPECT_EQ(slurp(other.directory() / "SALESDB.ZOL"), "not a database\n");
    for (const char* none : {"SALESDB.MAS", "ZOL$HOLD.FTM", "ZOL$HOLD.MAS"})
        EXPECT_FALSE(fs::exists(other.directory() / none)) << none;
}

}  // namespace
}  // namespace zolva::examples
