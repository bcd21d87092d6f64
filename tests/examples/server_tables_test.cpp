// Server tables through the engine program: AUTOODBC.ZEX beside zavize writes a master and an
// access file per table of the ODBC source, reports read the tables with the figures the server's
// own client gives, USE ... ON reads a table on another source, and nothing is written over a
// master DESCRIBE did not write. Run on a private SQLite-ODBC source and a private PostgreSQL.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/schema/master_field.h"
#include "platform/schema/master_file.h"
#include "platform/schema/master_segment.h"
#include "tests/examples/engine_run.h"
#include "tests/platform/engine/scoped_variable.h"
#include "tests/support/odbc_sources.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/sample_data.h"
#include "tests/support/test_place.h"

namespace zolva::examples {
namespace {

namespace fs = std::filesystem;

// The same table on both servers: every kind of column, a quote in a value and in a column's
// name, and NULLs.
const char* const kCreate =
    "CREATE TABLE staff (id INTEGER NOT NULL, name VARCHAR(20), dept CHAR(4), salary NUMERIC(9,2), "
    "hired DATE, rate DOUBLE PRECISION, \"a\"\";b\" VARCHAR(5))";
const char* const kInsert =
    "INSERT INTO staff VALUES (1, 'O''Brien', 'SALE', 52000.50, '1995-01-03', 1.5, 'x'), "
    "(2, 'Ng', 'SALE', NULL, '1996-02-29', 2.25, NULL), (3, 'Kay', 'ADMN', 61000.00, NULL, NULL, 'y;z'), "
    "(4, 'Ruiz', 'ADMN', 48250.25, '2001-12-31', 0.75, 'w')";
const char* const kSums = "SELECT dept || '=' || sum(salary) FROM staff GROUP BY dept ORDER BY dept";

std::string zavizeFolder()
{
    return fs::path(ZOLVA_BINDIR).string();
}

// The lines of the report whose first word is a value of BY DEPT: "DEPT=sum".
std::vector<std::string> reportSums(const std::string& output)
{
    std::vector<std::string> sums;
    for (const std::string& line : linesOf(output)) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() == 2 && (words[0] == "ADMN" || words[0] == "SALE"))
            sums.push_back(words[0] + "=" + words[1]);
    }
    return sums;
}

std::vector<std::string> sqliteColumn(const std::string& file, const std::string& sql)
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

bool sqliteRun(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A field of a generated master as the master reader gives it.
struct Field {
    const char* name;
    const char* alias;
    const char* usage;
    bool missing;
};

void expectMaster(const fs::path& path, const std::vector<Field>& fields)
{
    const schema::CMASTERFILE master{path};
    ASSERT_EQ(master.GETERROR(), 0) << master.GETPARSEERRORMSG();
    EXPECT_EQ(master.GETSUFFIX(), "SQLODBC");
    ASSERT_EQ(master.segments().size(), 1u);
    const auto masterFields = master.segments().front()->fields();
    ASSERT_EQ(masterFields.size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(masterFields[i]->GETNAME(), fields[i].name);
        EXPECT_EQ(masterFields[i]->GETALIAS(), fields[i].alias) << fields[i].name;
        EXPECT_EQ(masterFields[i]->GETFORMAT(), fields[i].usage) << fields[i].name;
        EXPECT_EQ(masterFields[i]->GETMISSING() != 0, fields[i].missing) << fields[i].name;
    }
}

// The sums of "DEPT=sum" lines with two decimals, as the report and the servers write them
// differently (52000.5000, 52000.5).
std::vector<std::string> inCents(const std::vector<std::string>& sums)
{
    std::vector<std::string> out;
    for (const std::string& sum : sums) {
        const size_t equals = sum.find('=');
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", std::strtod(sum.c_str() + equals + 1, nullptr));
        out.push_back(sum.substr(0, equals + 1) + text);
    }
    return out;
}

// The ODBC driver the engine loads keeps memory to the end by design and is unloaded before the
// leak check runs, where no suppression can name it (its frames are an unknown module): these
// tests' engine runs are checked by the sanitizer for everything but leaks, as the ODBC layer's
// own tests are.
std::string withoutLeakChecks()
{
    const char* now = std::getenv("ASAN_OPTIONS");
    return (now != nullptr && *now != '\0' ? std::string(now) + ":" : std::string()) + "detect_leaks=0";
}

class ServerTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!run_.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        if (!sources_.ready())
            ZOLVA_SKIP_MISSING() << "libsqliteodbc is not installed";
        ASSERT_TRUE(sqliteRun(sources_.databasePath(), std::string(kCreate) + ";" + kInsert + ";"));
    }
    engine::testing::ScopedVariable noDriverLeaks_{"ASAN_OPTIONS", withoutLeakChecks()};
    EngineRun run_;
    test::OdbcSources sources_;
};

TEST_F(ServerTablesTest, DescribedTablesAreReadWithTheServersFigures)
{
    const std::string autoconnect = zavizeFolder() + "/AUTOODBC.ZEX";
    ASSERT_TRUE(fs::exists(autoconnect));
    const Outcome described = run_.run({"SQL SQLODBC SET SOURCE ZTEST", "EX " + autoconnect});
    ASSERT_EQ(described.messages.size(), 2u) << described.output;
    EXPECT_EQ(described.messages[1],
              "(ZOL10722) SERVER TABLE DESCRIBED, MASTER WRITTEN: " + (run_.directory() / "STAFF.MAS").string())
        << described.output;

    // The master, read by the master reader: a field per column, by its name, of its kind (the
    // SQLite driver describes NUMERIC as DOUBLE, and every column as one that may be NULL).
    expectMaster(run_.directory() / "STAFF.MAS", {{"ID", "id", "I11", true},
                                                  {"NAME", "name", "A20", true},
                                                  {"DEPT", "dept", "A4", true},
                                                  {"SALARY", "salary", "D20.4", true},
                                                  {"HIRED", "hired", "I8YYMD", true},
                                                  {"RATE", "rate", "D20.4", true},
                                                  {"A__B", "a\";b", "A5", true}});
    EXPECT_NE(slurp(run_.directory() / "STAFF.ACX").find("TABLENAME='staff'"), std::string::npos);
    const Outcome fdt = run_.run({"? FDT STAFF"});
    EXPECT_TRUE(fdt.messages.empty()) << fdt.output;
    for (const char* line :
         {" FILE STAFF  SUFFIX=SQLODBC\n", "  A__B         a\";b         A5", "  SERVER TABLE: staff ON ZTEST\n"})
        EXPECT_NE(fdt.output.find(line), std::string::npos) << line << "\n" << fdt.output;

    // Reports: every kind of value, missing where NULL, and the sums of the server's GROUP BY.
    const Outcome detail = run_.run(
        {"SQL SQLODBC SET SOURCE ZTEST", "TABLE FILE STAFF", "PRINT NAME SALARY HIRED RATE A__B BY ID", "END"});
    EXPECT_EQ(detail.messages.size(), 1u) << detail.output;
    struct Row {
        const char* id;
        std::vector<std::string> words;
    };
    const Row rows[] = {
        {"1", {"1", "O'Brien", "52000.5000", "1995/01/03", "1.5000", "x"}},
        {"2", {"2", "Ng", "1996/02/29", "2.2500"}},
        {"3", {"3", "Kay", "61000.0000", "y;z"}},
        {"4", {"4", "Ruiz", "48250.2500", "2001/12/31", "0.7500", "w"}},
    };
    for (const Row& row : rows) {
        bool found = false;
        for (const std::string& line : linesOf(detail.output))
            found = found || wordsOf(line) == row.words;
        EXPECT_TRUE(found) << "row " << row.id << "\n" << detail.output;
    }
    const Outcome sums = run_.run({"SQL SQLODBC SET SOURCE ZTEST", "TABLE FILE STAFF", "SUM SALARY BY DEPT", "END"});
    EXPECT_EQ(sums.messages.size(), 1u) << sums.output;
    EXPECT_EQ(inCents(reportSums(sums.output)), inCents(sqliteColumn(sources_.databasePath(), kSums)));
    EXPECT_EQ(sqliteColumn(sources_.databasePath(), "SELECT count(*) FROM staff"), std::vector<std::string>{"4"});
}

// A master DESCRIBE did not write is kept; one it wrote is written again; no table, no source and
// a table gone give their messages, and &RETCODE holds the number.
TEST_F(ServerTablesTest, DescribeKeepsOtherMastersAndRefusesWhatItCannotRead)
{
    const std::string own = "FILENAME=STAFF, SUFFIX=FIX, $\nSEGNAME=STAFF, $\nFIELDNAME=X, USAGE=A1, ACTUAL=A1, $\n";
    std::ofstream(run_.directory() / "STAFF.MAS", std::ios::binary) << own;
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> messages;  // the beginnings of the message lines, in order
    };
    const std::vector<Case> cases = {
        {"a master of its own is kept",
         {"SQL SQLODBC SET SOURCE ZTEST", "SQL SQLODBC DESCRIBE st*", "-TYPE RETCODE &RETCODE"},
         {"(ZOL10718)", "(ZOL10723) MASTER FILE WAS NOT WRITTEN BY DESCRIBE AND IS KEPT: "}},
        {"no table matches",
         {"SQL SQLODBC SET SOURCE ZTEST", "SQL SQLODBC DESCRIBE nothing*", "-TYPE RETCODE &RETCODE"},
         {"(ZOL10718)", "(ZOL10725) NO SERVER TABLE MATCHES: nothing*"}},
        {"no source",
         {"SQL SQLODBC SET SOURCE NOSUCH", "SQL SQLODBC DESCRIBE *"},
         {"(ZOL10719)", "(ZOL10719) SERVER NOT CONNECTED: SQLODBC NOSUCH: IM002"}},
    };
    for (const Case& c : cases) {
        const Outcome o = run_.run(c.lines);
        ASSERT_EQ(o.messages.size(), c.messages.size()) << c.name << "\n" << o.output;
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(o.messages[i].rfind(c.messages[i], 0), 0u) << c.name << "\n" << o.messages[i];
        if (c.lines.back().starts_with("-TYPE")) {
            EXPECT_NE(o.output.find("RETCODE " + c.messages.back().substr(4, 5)), std::string::npos) << o.output;
        }
    }
    EXPECT_EQ(slurp(run_.directory() / "STAFF.MAS"), own);
    EXPECT_FALSE(fs::exists(run_.directory() / "STAFF.ACX"));

    // Written by DESCRIBE, it is written again; with the table gone, a report says so.
    fs::remove(run_.directory() / "STAFF.MAS");
    ASSERT_EQ(run_.run({"SQL SQLODBC SET SOURCE ZTEST", "SQL SQLODBC DESCRIBE staff"}).messages.size(), 2u);
    const Outcome again = run_.run({"SQL SQLODBC SET SOURCE ZTEST", "SQL SQLODBC DESCRIBE staff"});
    EXPECT_EQ(again.messages.back().rfind("(ZOL10722)", 0), 0u) << again.output;
    // A source no driver knows, named by USE ... ON or by the access file, is named in the
    // refusal of a report and of a HOLD.
    const fs::path accessFile = run_.directory() / "STAFF.ACX";
    const std::string access = slurp(accessFile);
    const size_t source = access.find("SOURCE='ZTEST'");
    ASSERT_NE(source, std::string::npos) << access;
    std::string elsewhere = access;
    elsewhere.replace(source, 14, "SOURCE='ELSEWHERE'");
    struct Refusal {
        const char* name;
        std::vector<std::string> lines;
        std::string accessText;
        const char* source;
    };
    const std::vector<Refusal> refusals = {
        {"USE ON a source",
         {"SQL SQLODBC SET SOURCE ZTEST", "USE", "STAFF ON NOSUCH", "END", "TABLE FILE STAFF", "PRINT NAME", "END"},
         access,
         "NOSUCH"},
        {"the access file's source", {"TABLE FILE STAFF", "PRINT NAME", "END"}, elsewhere, "ELSEWHERE"},
        {"a HOLD on the access file's source",
         {"TABLE FILE SALES", "SUM UNITS BY REGION", "ON TABLE HOLD AS STAFF FORMAT SQLODBC", "END"},
         elsewhere,
         "ELSEWHERE"},
    };
    for (const Refusal& r : refusals) {
        std::ofstream(accessFile, std::ios::binary) << r.accessText;
        const Outcome refused = run_.run(r.lines);
        ASSERT_FALSE(refused.messages.empty()) << r.name << "\n" << refused.output;
        EXPECT_EQ(refused.messages.back().rfind(
                      std::string("(ZOL10719) SERVER NOT CONNECTED: SQLODBC ") + r.source + ": IM002", 0),
                  0u)
            << r.name << "\n"
            << refused.output;
    }
    std::ofstream(accessFile, std::ios::binary) << access;
    ASSERT_TRUE(sqliteRun(sources_.databasePath(), "ALTER TABLE staff RENAME TO gone"));
    const Outcome missing = run_.run({"SQL SQLODBC SET SOURCE ZTEST", "TABLE FILE STAFF", "PRINT NAME", "END"});
    ASSERT_FALSE(missing.messages.empty()) << missing.output;
    EXPECT_EQ(missing.messages.back().rfind("(ZOL10726) SERVER TABLE CANNOT BE READ: staff", 0), 0u) << missing.output;
    fs::remove(run_.directory() / "STAFF.ACX");
    const Outcome noAccess = run_.run({"SQL SQLODBC SET SOURCE ZTEST", "TABLE FILE STAFF", "PRINT NAME", "END"});
    ASSERT_FALSE(noAccess.messages.empty()) << noAccess.output;
    EXPECT_EQ(noAccess.messages.back().rfind("(ZOL10727) SERVER MASTER HAS NO ACCESS FILE", 0), 0u) << noAccess.output;
}

// HOLD FORMAT SQLODBC makes a table of the held records on the interface's source, whose rows
// are the report's; a second HOLD of the name is refused and adds nothing.
TEST_F(ServerTablesTest, AHoldMakesATableOnce)
{
    const std::vector<std::string> hold = {"SQL SQLODBC SET SOURCE ZTEST", "TABLE FILE SALES",
                                           "SUM UNITS BY REGION BY PRODUCT", "ON TABLE HOLD AS REGSUM FORMAT SQLODBC",
                                           "END"};
    const Outcome held = run_.run(hold);
    ASSERT_EQ(held.messages.size(), 1u) << held.output;
    for (const char* gone : {"ZOL$HOLD.FTM", "ZOL$HOLD.MAS"})
        EXPECT_FALSE(fs::exists(run_.directory() / gone)) << gone;
    std::map<std::string, int64_t> flat;
    for (const auto& record : engine::testing::salesLines())
        flat[record.region] += record.units;
    std::vector<std::string> expected;
    for (const auto& [region, units] : flat)
        expected.push_back(region + "=" + std::to_string(units));
    const std::string sums = "SELECT \"RGN\" || '=' || sum(\"UNT\") FROM \"REGSUM\" GROUP BY \"RGN\" ORDER BY 1";
    EXPECT_EQ(sqliteColumn(sources_.databasePath(), sums), expected) << held.output;
    const std::string rows = sqliteColumn(sources_.databasePath(), "SELECT count(*) FROM \"REGSUM\"").at(0);

    // The report on the table is the report on the flat file.
    const Outcome onFlat = run_.run({"TABLE FILE SALES", "SUM UNITS BY REGION BY PRODUCT", "END"});
    const Outcome onTable =
        run_.run({"SQL SQLODBC SET SOURCE ZTEST", "TABLE FILE REGSUM", "SUM UNITS BY REGION BY PRODUCT", "END"});
    EXPECT_EQ(onTable.messages.size(), 1u) << onTable.output;
    const auto body = [](const std::string& output) {
        return output.substr(std::min(output.find("\n PAGE"), output.size()));
    };
    EXPECT_EQ(body(onTable.output), body(onFlat.output));

    const Outcome again = run_.run(hold);
    ASSERT_EQ(again.messages.size(), 2u) << again.output;
    EXPECT_EQ(again.messages[1].rfind("(ZOL10728) SERVER TABLE EXISTS, NOTHING IS ADDED: REGSUM", 0), 0u);
    EXPECT_EQ(sqliteColumn(sources_.databasePath(), "SELECT count(*) FROM \"REGSUM\"").at(0), rows);

    // APPEND after the format is refused before anything is held.
    std::vector<std::string> append = hold;
    append[3] = "ON TABLE HOLD AS REGSUM FORMAT SQLODBC APPEND";
    const Outcome appended = run_.run(append);
    ASSERT_GE(appended.messages.size(), 2u) << appended.output;
    EXPECT_EQ(appended.messages[1].rfind("(ZOL10712) APPEND IS NOT AVAILABLE AFTER A SQL HOLD FORMAT", 0), 0u)
        << appended.output;
    EXPECT_EQ(sqliteColumn(sources_.databasePath(), "SELECT count(*) FROM \"REGSUM\"").at(0), rows);

    // The interfaces without an SQL connection are no HOLD formats.
    for (const char* format : {"ZDX", "BTRIEVE"}) {
        std::vector<std::string> other = hold;
        other[3] = std::string("ON TABLE HOLD AS OTHER FORMAT ") + format;
        const Outcome refused = run_.run(other);
        ASSERT_GE(refused.messages.size(), 2u) << format << "\n" << refused.output;
        EXPECT_EQ(refused.messages[1].rfind("(ZOL160) HOLD FORMAT NOT SUPPORTED", 0), 0u) << refused.output;
        EXPECT_FALSE(fs::exists(run_.directory() / "OTHER.MAS")) << format;
    }

    // A HOLD named as a described table keeps its master and access file and adds nothing.
    ASSERT_EQ(run_.run({"SQL SQLODBC SET SOURCE ZTEST", "SQL SQLODBC DESCRIBE staff"}).messages.size(), 2u);
    const std::string master = slurp(run_.directory() / "STAFF.MAS");
    const std::string access = slurp(run_.directory() / "STAFF.ACX");
    std::vector<std::string> overTable = hold;
    overTable[3] = "ON TABLE HOLD AS STAFF FORMAT SQLODBC";
    const Outcome over = run_.run(overTable);
    ASSERT_FALSE(over.messages.empty()) << over.output;
    EXPECT_EQ(over.messages.back().rfind("(ZOL10728) SERVER TABLE EXISTS, NOTHING IS ADDED: staff", 0), 0u)
        << over.output;
    EXPECT_EQ(slurp(run_.directory() / "STAFF.MAS"), master);
    EXPECT_EQ(slurp(run_.directory() / "STAFF.ACX"), access);
    EXPECT_EQ(sqliteColumn(sources_.databasePath(), "SELECT count(*) FROM staff"), std::vector<std::string>{"4"});
}

// The psql of the installed PostgreSQL client, found from the server package.
std::optional<std::string> psqlProgram()
{
    const std::string depends = test::commandOutput({"dpkg-query", "-W", "-f=${Depends}", "postgresql"});
    const std::string server = depends.substr(0, depends.find_first_of(" ,("));
    const size_t dash = server.rfind('-');
    if (dash == std::string::npos)
        return std::nullopt;
    return test::packageFile("postgresql-client" + server.substr(dash), "/bin/psql");
}

// The same table on PostgreSQL: described on the SQLite source, then read with USE ... ON the
// PostgreSQL source, its sums those of psql; the password is in no file DESCRIBE wrote.
TEST_F(ServerTablesTest, UseOnASourceReadsItsTable)
{
    const auto driver = test::packageFile("odbc-postgresql", "/psqlodbcw.so");
    ASSERT_TRUE(driver) << "odbc-postgresql is not installed";
    const auto psql = psqlProgram();
    ASSERT_TRUE(psql) << "psql is not installed";
    test::PgCluster cluster;
    std::string error;
    ASSERT_TRUE(cluster.start(error)) << error;
    sources_.addSource(
        "ZPG", "ZPostgreSQL", *driver,
        "Servername=127.0.0.1\nPort=" + std::to_string(cluster.port()) + "\nDatabase=postgres\nSSLmode=disable\n");
    ::setenv("PGPASSWORD", cluster.password().c_str(), 1);
    const auto query = [&](const std::string& sql) {
        return linesOf(
            test::commandOutput({*psql, "-X", "-q", "-At", "-h", "127.0.0.1", "-p", std::to_string(cluster.port()),
                                 "-U", cluster.user(), "-d", "postgres", "-v", "ON_ERROR_STOP=1", "-c", sql}));
    };
    query(kCreate);
    query(kInsert);
    query("UPDATE staff SET salary = salary * 2 WHERE dept = 'SALE'");
    const std::vector<std::string> expected = query(kSums);
    ::unsetenv("PGPASSWORD");
    ASSERT_EQ(expected.size(), 2u);

    const std::string logon = "SQL SQLODBC SET USER " + cluster.user();
    const std::string password = "SQL SQLODBC SET PASSWORD " + cluster.password();
    const Outcome described = run_.run({"SQL SQLODBC SET SOURCE ZPG", logon, password, "SQL SQLODBC DESCRIBE staff"});
    ASSERT_EQ(described.messages.back().rfind("(ZOL10722)", 0), 0u) << described.output;
    EXPECT_NE(slurp(run_.directory() / "STAFF.ACX").find("SCHEMA='public'"), std::string::npos);
    expectMaster(run_.directory() / "STAFF.MAS", {{"ID", "id", "I11", false},
                                                  {"NAME", "name", "A20", true},
                                                  {"DEPT", "dept", "A4", true},
                                                  {"SALARY", "salary", "P11.2", true},
                                                  {"HIRED", "hired", "I8YYMD", true},
                                                  {"RATE", "rate", "D20.4", true},
                                                  {"A__B", "a\";b", "A5", true}});
    for (const char* file : {"STAFF.MAS", "STAFF.ACX"})
        EXPECT_EQ(slurp(run_.directory() / file).find(cluster.password()), std::string::npos) << file;

    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* use;  // the "? USE" line
    };
    const std::vector<Case> cases = {
        {"the source it was described on", {"SQL SQLODBC SET SOURCE ZPG", logon, password}, " NO USE LIST"},
        {"described on SQLite, USE ON the PostgreSQL source",
         {"SQL SQLODBC SET SOURCE ZTEST", logon, password, "SQL SQLODBC DESCRIBE staff", "USE", "STAFF ON ZPG", "END"},
         "  STAFF AS STAFF ON ZPG"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = c.lines;
        lines.insert(lines.end(), {"? USE", "TABLE FILE STAFF", "SUM SALARY BY DEPT", "END"});
        const Outcome o = run_.run(lines);
        EXPECT_EQ(o.output.find("(ZOL10726)"), std::string::npos) << c.name << "\n" << o.output;
        EXPECT_NE(o.output.find(std::string(c.use) + "\n"), std::string::npos) << c.name << "\n" << o.output;
        EXPECT_EQ(inCents(reportSums(o.output)), inCents(expected)) << c.name << "\n" << o.output;
        EXPECT_EQ(o.output.find(cluster.password()), std::string::npos) << c.name;
    }
    // A HOLD makes a table on PostgreSQL of the report on STAFF, which its access file reads from
    // the SQLite source it was last described on; the columns are the fields' aliases, here the
    // columns DESCRIBE found.
    const Outcome held = run_.run({"SQL SQLODBC SET SOURCE ZPG", logon, password, "TABLE FILE STAFF",
                                   "SUM SALARY BY DEPT", "ON TABLE HOLD AS DEPTSUM FORMAT SQLODBC", "END"});
    EXPECT_EQ(held.output.find("(ZOL1072"), std::string::npos) << held.output;
    EXPECT_EQ(held.output.find(cluster.password()), std::string::npos);

    // Every table is still there, as it was.
    ::setenv("PGPASSWORD", cluster.password().c_str(), 1);
    EXPECT_EQ(inCents(query("SELECT dept || '=' || salary FROM \"DEPTSUM\" ORDER BY 1")),
              inCents(sqliteColumn(sources_.databasePath(), kSums)));
    EXPECT_EQ(query(kSums), expected);
    ::unsetenv("PGPASSWORD");
    EXPECT_EQ(sqliteColumn(sources_.databasePath(), "SELECT count(*) FROM staff"), std::vector<std::string>{"4"});

    // With the server down, a report on its table gives the driver's message at once.
    ASSERT_EQ(run_.run({"SQL SQLODBC SET SOURCE ZPG", logon, password, "SQL SQLODBC DESCRIBE staff"})
                  .messages.back()
                  .rfind("(ZOL10722)", 0),
              0u);
    cluster.stop();
    const auto started = std::chrono::steady_clock::now();
    const Outcome down =
        run_.run({"SQL SQLODBC SET SOURCE ZPG", logon, password, "TABLE FILE STAFF", "SUM SALARY BY DEPT", "END"});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    ASSERT_FALSE(down.messages.empty()) << down.output;
    EXPECT_EQ(down.messages.back().rfind("(ZOL10719) SERVER NOT CONNECTED: SQLODBC ZPG: ", 0), 0u) << down.output;
    EXPECT_EQ(down.output.find(cluster.password()), std::string::npos);
}

}  // namespace
}  // namespace zolva::examples
