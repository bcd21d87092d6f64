// ZOLVA databases end to end through the engine program: a HOLD FORMAT ZOLVA loads one that a
// report reads with the flat file's figures, and bad input loses nothing.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>

#include <csignal>
#include <sys/resource.h>
#include <cstring>

#include "tests/examples/engine_run.h"
#include "tests/support/sample_data.h"
#include "tests/support/test_place.h"

namespace zolva::examples {
namespace {

namespace fs = std::filesystem;

// The hold that several tests start from. Its two BY levels become two segment tables: S1 with one
// row per REGION, and under it SH2 with PRODUCT and the summed UNITS. The queries below name those
// tables, so a change of the BY phrases here changes the tables they must ask for.
const std::vector<std::string> kHold = {"TABLE FILE SALES", "SUM UNITS BY REGION BY HIGHEST PRODUCT",
                                        "ON TABLE HOLD AS SALESDB FORMAT ZOLVA INDEX REGION PRODUCT", "END"};

// The report's lines from its first column heading on: the same for any file of the same fields.
std::string reportBody(const std::string& output)
{
    // The match begins at the line break before PAGE, so whatever the engine prints ahead of the
    // first page falls away. Output without a page heading gives an empty string, and two such
    // outputs would compare equal; a caller that compares bodies also needs a check that a report
    // was printed.
    const size_t at = output.find("\n PAGE");
    return at == std::string::npos ? std::string() : output.substr(at);
}

// Asks sqlite3 directly, past the engine, and returns the first column of each row as text. A file
// that does not open or a statement that does not prepare gives an empty list, which differs from
// an expected list that has an entry, so the failure shows in the caller's comparison.
std::vector<std::string> sqlColumn(const fs::path& file, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // Opened for reading only so that a look at the database cannot change it, and so that a
    // missing file is an error instead of being created empty.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                // The text belongs to sqlite3 and lasts until the next step, so it is copied into
                // the row at once. An SQL NULL comes back as a null pointer and is written as the
                // word NULL, which keeps it apart from an empty text.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                rows.emplace_back(text != nullptr ? text : "NULL");
            }
        // Finalizing a null statement does nothing, so this also serves a failed prepare. The
        // close below stands outside the branch because sqlite3 usually hands out a handle even
        // when the open fails.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

class ZolvaDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests drive the built program, so without it there is nothing to run and the setup
        // ends here.
        if (!run_.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    }
    // googletest makes a new fixture object for each test, so each has its own EngineRun. Runs
    // within one test share its directory: a master or database that one run leaves there is found
    // by the next.
    EngineRun run_;
};

TEST_F(ZolvaDatabaseTest, AHeldDatabaseGivesTheFlatFilesReport)
{
    const Outcome held = run_.run(kHold);
    ASSERT_TRUE(held.messages.empty()) << held.output;
    const fs::path db = run_.directory() / "SALESDB.ZOL";
    // The hold's own working files must be gone once the database stands.
    for (const char* gone : {"ZOL$HOLD.FTM", "ZOL$HOLD.MAS"})
        EXPECT_FALSE(fs::exists(run_.directory() / gone)) << gone;
    // sqlite3 answers a sound database with the single row "ok". A database that could not be
    // opened gives no row, so it fails here too.
    EXPECT_EQ(sqlColumn(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(sqlColumn(db, "SELECT type FROM pragma_table_info('SH2') WHERE name = 'UNITS'"),
              std::vector<std::string>{"INTEGER"});
    // An index goes to the table of the segment that holds its field: REGION is in S1 and PRODUCT
    // in SH2, so the two names of the INDEX phrase end up on different tables.
    EXPECT_EQ(sqlColumn(db, "SELECT count(*) FROM pragma_index_list('S1') WHERE name = 'zol_index_REGION'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(sqlColumn(db, "SELECT count(*) FROM pragma_index_list('SH2') WHERE name = 'zol_index_PRODUCT'"),
              std::vector<std::string>{"1"});
    // The sums per region equal those of the flat file's records.
    std::map<std::string, int64_t> flat;
    // The expected sums are added up from the sample records in C++, so they do not depend on the
    // engine's own arithmetic.
    for (const auto& record : engine::testing::salesLines())
        flat[record.region] += record.units;
    // REGION is stored in S1 and UNITS in SH2, so the sum needs the join: a child row keeps its
    // parent's "#instance" number in "#parent". The rows are sorted by their joined text and the
    // map by region. Both use byte order, so the lists line up as long as no region name is the
    // beginning of another.
    const auto sums = sqlColumn(db,
                                "SELECT \"REGION\" || '=' || sum(\"UNITS\") FROM \"S1\" JOIN \"SH2\" ON "
                                "\"SH2\".\"#parent\" = \"S1\".\"#instance\" GROUP BY \"REGION\" ORDER BY 1");
    std::vector<std::string> expected;
    for (const auto& [region, units] : flat)
        expected.push_back(region + "=" + std::to_string(units));
    EXPECT_EQ(sums, expected);

    // One request, given without its TABLE FILE and END lines so that the same lines can be put to
    // the flat file and to the database.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    // The first three must print the same on both files. The tests on REGION and on PRODUCT pick
    // by a field of the parent and by one of the child, so the two segments of the database are
    // each put to a selection.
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
        // The count is the one figure that rightly differs. The flat file repeats REGION in its
        // records, while S1 has one instance for a region, so on the database COUNT REGION gives
        // 4, the number of regions.
        if (std::string(c.name) != "a count of the root")
            EXPECT_EQ(reportBody(a.output), reportBody(b.output)) << c.name;
        else
            EXPECT_NE(b.output.find("       4"), std::string::npos) << b.output;
    }
}

// A second HOLD of the name with other columns makes its master and database again.
TEST_F(ZolvaDatabaseTest, AHoldOfOtherColumnsMakesTheDatabaseAgain)
{
    ASSERT_TRUE(run_.run(kHold).messages.empty());
    // This hold drops PRODUCT, adds RETURNS and has one BY level instead of two, so neither the
    // old master nor the old tables could serve it.
    const Outcome again =
        run_.run({"TABLE FILE SALES", "SUM UNITS RETURNS BY REGION", "ON TABLE HOLD AS SALESDB FORMAT ZOLVA", "END"});
    ASSERT_TRUE(again.messages.empty()) << again.output;
    const std::string report = "SUM UNITS RETURNS BY REGION";
    const Outcome flat = run_.run({"TABLE FILE SALES", report, "END"});
    const Outcome held = run_.run({"TABLE FILE SALESDB", report, "END"});
    EXPECT_TRUE(held.messages.empty()) << held.output;
    EXPECT_EQ(reportBody(flat.output), reportBody(held.output));
    // PRODUCT was in the first master. Its absence shows that the master was written anew and not
    // kept or added to.
    EXPECT_EQ(slurp(run_.directory() / "SALESDB.MAS").find("PRODUCT"), std::string::npos);
}

TEST_F(ZolvaDatabaseTest, BadInputGivesAMessageAndLosesNothing)
{
    ASSERT_TRUE(run_.run(kHold).messages.empty());
    const fs::path db = run_.directory() / "SALESDB.ZOL";
    // The query runs again at each call, so a comparison with the count taken before sees what the
    // latest run did to the stored rows.
    const auto instances = [&] { return sqlColumn(db, "SELECT count(*) FROM \"SH2\""); };
    const auto before = instances();
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* message;
    };
    // The cases run in turn against the one database made above, and the row count is compared
    // after each of them. The second opens the file through a USE list with READ and then asks
    // MODIFY to add to it.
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
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this tests what the message begins with. Only the first message is tested, and others
        // may follow it.
        EXPECT_EQ(o.messages.front().rfind(c.message, 0), 0u) << c.name << "\n" << o.output;
        EXPECT_EQ(instances(), before) << c.name;
    }

    // A changed master names REBUILD; a file that is no database is refused by a report.
    {
        // The stream is a temporary, closed at the end of this statement, so the added field is on
        // disk before the engine reads the master. The database was made without EXTRA, and that
        // difference is what the report must refuse.
        std::ofstream(run_.directory() / "SALESDB.MAS", std::ios::app) << "FIELDNAME=EXTRA, ALIAS=EX, USAGE=I4, $\n";
        const Outcome o = run_.run({"TABLE FILE SALESDB", "PRINT UNITS", "END"});
        ASSERT_FALSE(o.messages.empty()) << o.output;
        EXPECT_EQ(o.messages.front().rfind("(ZOL10701)", 0), 0u) << o.output;
        // REORG carries every instance into the changed layout.
        const Outcome reorg =
            run_.run({"REBUILD", "REORG", "DUMP", "SALESDB", "NO", "REBUILD", "REORG", "LOAD", "SALESDB", "NO"});
        // The dump and the load went in as one run. Afterwards the row count must be the old one,
        // and CHECK must complete without a message on the database that the load made.
        EXPECT_TRUE(reorg.messages.empty()) << reorg.output;
        EXPECT_EQ(instances(), before);
        const Outcome check = run_.run({"REBUILD", "CHECK", "SALESDB"});
        EXPECT_TRUE(check.messages.empty()) << check.output;
        EXPECT_NE(check.output.find("CHECK COMPLETE"), std::string::npos) << check.output;
    }

    // A HOLD over a database that no HOLD made keeps it and writes nothing.
    EngineRun other;
    // The second EngineRun works in its own directory, so this planted text file meets nothing of
    // the database above and the hold finds it under the name it wants to write.
    std::ofstream(other.directory() / "SALESDB.ZOL") << "not a database\n";
    const Outcome refused = other.run(kHold);
    ASSERT_FALSE(refused.messages.empty()) << refused.output;
    EXPECT_EQ(refused.messages.front().rfind("(ZOL10054)", 0), 0u) << refused.output;
    // The planted bytes must still be there unchanged. The loop below looks for a master and for
    // the hold's working files, so a refusal that came only after some of them were written would
    // fail.
    EXPECT_EQ(slurp(other.directory() / "SALESDB.ZOL"), "not a database\n");
    for (const char* none : {"SALESDB.MAS", "ZOL$HOLD.FTM", "ZOL$HOLD.MAS"})
        EXPECT_FALSE(fs::exists(other.directory() / none)) << none;
}

// The sample procedures that read SALES, on the same records loaded by CREATE and MODIFY into a
// database of a master with the same fields (the price packed, RETURNS missing where blank),
// give their checked-in reports.
TEST_F(ZolvaDatabaseTest, SampleProceduresOnADatabaseGiveTheirReports)
{
    // CREATE needs the master in the run's directory first. The database goes by the name ZSALES,
    // so the flat file SALES stays reachable beside it and the load can read from it.
    fs::copy_file(fs::path(ZOLVA_FIXTURES) / "zoldb" / "ZSALES.MAS", run_.directory() / "ZSALES.MAS");
    const Outcome load = run_.run({"CREATE FILE ZSALES", "MODIFY FILE ZSALES", "FIXFORM FROM SALES", "MATCH *",
                                   "ON NOMATCH INCLUDE", "DATA ON SALES", "END"});
    ASSERT_TRUE(load.messages.empty()) << load.output;
    // The load reports its own tally. With 432 read, 432 accepted and none rejected, a difference
    // in a later report cannot come from a record lost on the way in.
    EXPECT_NE(load.output.find("TOTAL =     432  ACCEPTED=     432  REJECTED=       0"), std::string::npos)
        << load.output;
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(ZOLVA_EXAMPLES)) {
        if (entry.path().extension() != ".ZEX")
            continue;
        std::vector<std::string> lines = linesOf(slurp(entry.path()));
        const std::string text = slurp(entry.path());
        // The name must be followed by a space or a line end, so a procedure that reads a file
        // whose name merely starts with SALES is passed over.
        if (text.find("FILE SALES\n") == std::string::npos && text.find("FILE SALES ") == std::string::npos)
            continue;
        bool readsSales = false;
        for (std::string& line : lines) {
            // Turns the word SALES into ZSALES throughout the line. In "TABLE FILE SALES" it is
            // found at 11, the insert makes "TABLE FILE ZSALES", and the search goes on at 17,
            // just past the longer name, so a changed word is not met again. A start beyond the
            // end of the line simply finds nothing.
            for (size_t at = line.find("SALES"); at != std::string::npos; at = line.find("SALES", at + 6)) {
                // A letter or digit on either side means that SALES is part of a longer name,
                // which stays as it is; an underscore or a dot counts as the end of the word. The
                // casts are needed because isalnum is undefined for a negative char.
                const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(line[at - 1]));
                const bool after = at + 5 == line.size() || !std::isalnum(static_cast<unsigned char>(line[at + 5]));
                if (before && after) {
                    line.insert(at, "Z");
                    readsSales = true;
                }
            }
        }
        if (!readsSales)
            continue;
        // Names the procedure in a failure, since the checks below are the same lines for all of
        // them.
        SCOPED_TRACE(entry.path().filename().string());
        ++compared;
        // The changed lines are run, but the parameters are looked up by the path of the sample
        // itself.
        const Outcome outcome = run_.run(lines, sampleParameters(entry.path()));
        // The flat file's report begins with the default FILEDEF the database does not need.
        std::string expected = slurp(fs::path(ZOLVA_FIXTURES) / "reports" / (entry.path().stem().string() + ".txt"));
        const std::string filedef = "\n DEFAULT FILEDEF ISSUED FOR SALES FTM *";
        // The removed text starts with its line break and stops short of the next one, so a whole
        // line goes: "\n DEFAULT FILEDEF ... *\n PAGE" becomes "\n PAGE". Each pass takes out one
        // occurrence, and the loop ends when none is left.
        for (size_t at; (at = expected.find(filedef)) != std::string::npos;)
            expected.erase(at, filedef.size());
        // A single line break at the front of the expected text is dropped as well, because the
        // comparison below is of the whole output, character for character.
        if (!expected.empty() && expected.front() == '\n')
            expected.erase(0, 1);
        EXPECT_EQ(outcome.output, expected);
    }
    // Without a lower bound the test would pass with nothing compared, for example if the
    // directory held no procedure that reads SALES.
    EXPECT_GE(compared, 5);
}

// The USE list names the database files of a master: NEW ones for CREATE, READ ones that take no
// change, and several of one name read in turn. A file another run is writing answers busy.
TEST_F(ZolvaDatabaseTest, UseListsNameTheDatabaseFiles)
{
    fs::copy_file(fs::path(ZOLVA_FIXTURES) / "zoldb" / "ZSALES.MAS", run_.directory() / "ZSALES.MAS");
    // SALES.FTM in three parts, one a database.
    const std::vector<std::string> records = linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "SALES.FTM"));
    const char* parts[] = {"PART1", "PART2", "PART3"};
    for (size_t p = 0; p < 3; ++p) {
        std::ofstream out(run_.directory() / (std::string(parts[p]) + ".FTM"), std::ios::binary);
        // Deals the records out like cards: record i goes to part i modulo 3. With 432 records
        // each part gets 144. The counts below expect exactly a third, so the number of records
        // must stay divisible by 3.
        for (size_t i = p; i < records.size(); i += 3)
            out << records[i] << "\n";
    }
    // Builds the run that loads one part. The AS name ties the file to the master ZSALES, so one
    // master serves all three databases, while DATA ON names the part's own records.
    const auto load = [&](const std::string& part) {
        return std::vector<std::string>{"USE",
                                        part + ".ZOL AS ZSALES NEW",
                                        "END",
                                        "CREATE FILE ZSALES",
                                        "MODIFY FILE ZSALES",
                                        "FIXFORM FROM SALES",
                                        "MATCH *",
                                        "ON NOMATCH INCLUDE",
                                        "DATA ON " + part,
                                        "END"};
    };
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* message;  // the first message, none when empty
    };
    // The order matters. The first three cases make the files that the last case and the checks
    // after the loop use, and nothing makes PART4. In the last case the script jumps over its
    // -TYPE line when the return code is 10702, so the code is tested along with the message.
    const std::vector<Case> cases = {
        {"NEW makes the file CREATE fills", load("PART1"), ""},
        {"a second NEW file", load("PART2"), ""},
        {"a third NEW file", load("PART3"), ""},
        {"a file not there without NEW", {"USE", "PART4.ZOL AS ZSALES", "END"}, "USE FILE NOT FOUND"},
        {"READ takes no change",
         {"USE", "PART1.ZOL AS ZSALES READ", "END", "MODIFY FILE ZSALES", "FIXFORM FROM SALES", "MATCH *",
          "ON NOMATCH INCLUDE", "DATA ON PART2", "END", "-IF &RETCODE EQ 10702 GOTO KEPT;", "-TYPE CHANGED", "-KEPT"},
         "(ZOL10702)"},
    };
    for (const Case& c : cases) {
        const Outcome o = run_.run(c.lines);
        if (*c.message == 0) {
            EXPECT_TRUE(o.messages.empty()) << c.name << "\n" << o.output;
        } else {
            EXPECT_NE(o.output.find(c.message), std::string::npos) << c.name << "\n" << o.output;
            // The word CHANGED is printed only if the jump on the return code was not taken.
            EXPECT_EQ(o.output.find("CHANGED"), std::string::npos) << c.name << "\n" << o.output;
        }
    }
    // Counted after the refused change too: PART1 must still hold its 144 records, not 288 with
    // those of PART2 added.
    for (const char* part : parts)
        EXPECT_EQ(sqlColumn(run_.directory() / (std::string(part) + ".ZOL"), "SELECT count(*) FROM \"SALES\""),
                  std::vector<std::string>{std::to_string(records.size() / 3)})
            << part;
    // The three files in turn give the whole file's sums.
    const Outcome whole = run_.run({"TABLE FILE SALES", "SUM UNITS BY REGION", "END"});
    // Three entries with one AS name are read as if they were one file. They carry no NEW here,
    // since the files now exist.
    const Outcome inTurn = run_.run({"USE", "PART1.ZOL AS ZSALES", "PART2.ZOL AS ZSALES", "PART3.ZOL AS ZSALES", "END",
                                     "TABLE FILE ZSALES", "SUM UNITS BY REGION", "END"});
    EXPECT_TRUE(inTurn.messages.empty()) << inTurn.output;
    EXPECT_EQ(reportBody(whole.output), reportBody(inTurn.output)) << inTurn.output;

    // Another run holds the write lock: the change answers busy and keeps nothing; a report reads.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open((run_.directory() / "PART1.ZOL").c_str(), &writer), SQLITE_OK);
    // BEGIN IMMEDIATE takes sqlite3's write lock at once, without writing a row. Other connections
    // may still read, but none can start a write, which is just the difference between the two
    // runs below.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Outcome busy = run_.run({"USE", "PART1.ZOL AS ZSALES", "END", "MODIFY FILE ZSALES", "FIXFORM FROM SALES",
                                   "MATCH *", "ON NOMATCH INCLUDE", "DATA ON PART2", "END"});
    const Outcome reading = run_.run({"USE", "PART1.ZOL AS ZSALES", "END", "TABLE FILE ZSALES", "COUNT REGION", "END"});
    // The lock is given back before the results are looked at. Both runs had to happen while it
    // was held, and an ASSERT that fails leaves the test at once, which would skip the rollback
    // and the close.
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    ASSERT_FALSE(busy.messages.empty()) << busy.output;
    EXPECT_EQ(busy.messages.front().rfind("(ZOL10704)", 0), 0u) << busy.output;
    EXPECT_TRUE(reading.messages.empty()) << reading.output;
    EXPECT_EQ(sqlColumn(run_.directory() / "PART1.ZOL", "SELECT count(*) FROM \"SALES\""),
              std::vector<std::string>{std::to_string(records.size() / 3)});
}

// The query command describes a database: "? FDT" its stored segments and each field's column
// and index, "? FILE" its instances and size, "? USE" each database entry in one line. The counts
// are sqlite3's own; a file that is no database gives its message and stays as it was.
TEST_F(ZolvaDatabaseTest, TheQueryCommandDescribesADatabase)
{
    // Chosen for its mix of columns: REV is a computed D12.2 field, SALE_DATE a date that serves
    // as a sort key, and REGION the one indexed field. With UNITS and UNIT_PRICE that makes the 5
    // fields that "? FILE" must report.
    const std::vector<std::string> hold = {"DEFINE FILE SALES",
                                           "REV/D12.2 = UNITS * UNIT_PRICE;",
                                           "END",
                                           "TABLE FILE SALES",
                                           "SUM UNITS REV UNIT_PRICE BY REGION BY HIGHEST SALE_DATE",
                                           "ON TABLE HOLD AS SALESDB FORMAT ZOLVA INDEX REGION",
                                           "END"};
    ASSERT_TRUE(run_.run(hold).messages.empty());
    const fs::path db = run_.directory() / "SALESDB.ZOL";
    // The use of at() makes a failed query throw and fail the test, where indexing an empty list
    // would be undefined.
    const std::string roots = sqlColumn(db, "SELECT count(*) FROM \"S1\"").at(0);
    const std::string children = sqlColumn(db, "SELECT count(*) FROM \"SH2\"").at(0);
    // The engine's total counts the instances of both segments, so it is the sum of the two
    // tables' rows.
    const std::string total = std::to_string(std::stoll(roots) + std::stoll(children));

    const Outcome fdt = run_.run({"? FDT SALESDB"});
    EXPECT_TRUE(fdt.messages.empty()) << fdt.output;
    const Outcome file = run_.run({"? FILE SALESDB"});
    EXPECT_TRUE(file.messages.empty()) << file.output;
    // A text to look for and the run it must appear in. The pointer lets one list serve both
    // commands; it refers to the outcomes above, which outlive the list.
    struct Line {
        const Outcome* outcome;
        std::string text;
    };
    // The texts include the padding between columns, so a change of column width shows here. The
    // line ends after INTEGER and REAL also prove that nothing, INDEXED included, follows them.
    // The UNITS entry stops after the I, which leaves its width open.
    const std::vector<Line> lines = {
        {&fdt, "  DATABASE: " + db.string() + "\n"},
        {&fdt, "  MADE BY HOLD\n"},
        {&fdt, "  LAYOUT: AS ITS MASTER\n"},
        {&fdt, "  INSTANCES: " + total + " IN 2 SEGMENTS\n"},
        {&fdt, "  SEGMENT S1           SEGTYPE=S1   PARENT=(ROOT)       INSTANCES=" + roots + "\n"},
        {&fdt, "  SEGMENT SH2          SEGTYPE=SH1  PARENT=S1           INSTANCES=" + children + "\n"},
        {&fdt, "   REGION       A5       TEXT     INDEXED\n"},
        {&fdt, "   SALE_DATE    I8YYMD   INTEGER  \n"},
        {&fdt, "   UNITS        I"},
        {&fdt, "   REV          D12.2    REAL     \n"},
        {&file, "  FIELDS: 5  SEGMENTS: 2\n"},
        {&file, "  INSTANCES: " + total + " IN 2 SEGMENTS\n"},
        {&file, "  SEGMENT S1           INSTANCES=" + roots + "\n"},
        {&file, "  SIZE: " + std::to_string(fs::file_size(db)) + " BYTES\n"},
    };
    for (const Line& line : lines)
        EXPECT_NE(line.outcome->output.find(line.text), std::string::npos) << line.text << "\n" << line.outcome->output;
    // REGION is a text column and the only indexed one, so no integer column may carry the mark.
    EXPECT_EQ(fdt.output.find("INTEGER  INDEXED"), std::string::npos) << fdt.output;

    // A database CREATE made and MODIFY loaded: a packed field kept as exact decimal text, one that
    // may be missing, and an unkeyed segment.
    fs::copy_file(fs::path(ZOLVA_FIXTURES) / "zoldb" / "ZSALES.MAS", run_.directory() / "ZSALES.MAS");
    // This database differs from the held one in how it was made: CREATE builds it from a master
    // and MODIFY fills it. Its single segment must be reported with SEGTYPE=S0 and with the row
    // count that sqlite3 gives.
    ASSERT_TRUE(run_.run({"CREATE FILE ZSALES", "MODIFY FILE ZSALES", "FIXFORM FROM SALES", "MATCH *",
                          "ON NOMATCH INCLUDE", "DATA ON SALES", "END"})
                    .messages.empty());
    const fs::path created = run_.directory() / "ZSALES.ZOL";
    const std::string sales = sqlColumn(created, "SELECT count(*) FROM \"SALES\"").at(0);
    const Outcome loaded = run_.run({"? FDT ZSALES"});
    EXPECT_TRUE(loaded.messages.empty()) << loaded.output;
    for (const std::string& text :
         {std::string("  MADE BY CREATE\n"), "  INSTANCES: " + sales + " IN 1 SEGMENTS\n",
          "  SEGMENT SALES        SEGTYPE=S0   PARENT=(ROOT)       INSTANCES=" + sales + "\n",
          std::string("   UNIT_PRICE   P7.2     DECIMAL  \n"), std::string("   RETURNS      I3       INTEGER  \n")})
        EXPECT_NE(loaded.output.find(text), std::string::npos) << text << "\n" << loaded.output;

    // The USE list: a database read, and a NEW one not made yet.
    const Outcome use = run_.run({"USE", "SALESDB.ZOL AS SALESDB READ", "OTHER.ZOL AS SALESDB NEW", "END", "? USE"});
    // The entry for a file that does not exist yet must not produce a message, because NEW
    // announces it.
    EXPECT_TRUE(use.messages.empty()) << use.output;
    for (const std::string& text : {"    ZOLVA DATABASE: " + total + " INSTANCES IN 2 SEGMENTS, MADE BY HOLD\n",
                                    std::string("    ZOLVA DATABASE NOT MADE YET\n")})
        EXPECT_NE(use.output.find(text), std::string::npos) << text << "\n" << use.output;

    // A changed master, a file that is no database, and a cut one.
    const std::string master = slurp(run_.directory() / "SALESDB.MAS");
    // The bytes of the database as they stand now. They supply the cut copy below, and at the end
    // of the test they show that none of the queries wrote to the file.
    const std::string stored = slurp(db);
    std::ofstream(run_.directory() / "TEXT.ZOL", std::ios::binary) << "REGION,UNITS\nEAST,3\n";
    // The first 2000 bytes take in the 100-byte sqlite3 header, so the copy starts like a real
    // database but lacks the pages that should follow.
    std::ofstream(run_.directory() / "CUT.ZOL", std::ios::binary) << stored.substr(0, 2000);
    // Besides the text, a case says whether the run must end with a nonzero status.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* text;  // in the output
        bool fails;
    };
    // The same text file is asked for twice. "? FILE" is about that one database and so fails,
    // while "? USE" shows the message as a line of its list and ends normally. The cut copy is
    // held only to the start of the message number, so another message with that beginning would
    // do.
    const std::vector<Case> cases = {
        {"not a database",
         {"USE", "TEXT.ZOL AS SALESDB", "END", "? FILE SALESDB"},
         "(ZOL10700) FILE IS NOT A ZOLVA DATABASE: ",
         true},
        {"a cut database", {"USE", "CUT.ZOL AS SALESDB", "END", "? FDT SALESDB"}, "(ZOL107", true},
        {"in the USE list",
         {"USE", "TEXT.ZOL AS SALESDB", "END", "? USE"},
         "    (ZOL10700) FILE IS NOT A ZOLVA DATABASE",
         false},
    };
    for (const Case& c : cases) {
        const Outcome o = run_.run(c.lines);
        EXPECT_NE(o.output.find(c.text), std::string::npos) << c.name << "\n" << o.output;
        EXPECT_EQ(o.status != 0, c.fails) << c.name << "\n" << o.output;
    }
    // Left until last, because from here on the master no longer fits the database, and the
    // earlier queries expect LAYOUT: AS ITS MASTER.
    std::ofstream(run_.directory() / "SALESDB.MAS", std::ios::app) << "FIELDNAME=EXTRA, ALIAS=EX, USAGE=A4, $\n";
    const Outcome changed = run_.run({"? FDT SALESDB"});
    EXPECT_NE(changed.output.find("  LAYOUT: NOT ITS MASTER'S, REBUILD IT WITH REORG\n"), std::string::npos)
        << changed.output;
    EXPECT_EQ(slurp(db), stored);
    EXPECT_EQ(slurp(run_.directory() / "TEXT.ZOL"), "REGION,UNITS\nEAST,3\n");
}

// REBUILD CHECK on a HOLD's copy of every SALES record counts the instances of each segment, and
// finds an orphan planted with sqlite3; the check changes nothing.
TEST_F(ZolvaDatabaseTest, RebuildCheckCountsACopyAndFindsAnOrphan)
{
    // PRINT holds the records one by one where SUM would add them together, so the copy has as
    // many instances as the file has records.
    const Outcome held =
        run_.run({"TABLE FILE SALES", "PRINT STORE_CODE CITY PRODUCT CATEGORY SALE_DATE UNITS UNIT_PRICE RETURNS",
                  "BY REGION", "ON TABLE HOLD AS SALESDB FORMAT ZOLVA", "END"});
    ASSERT_TRUE(held.messages.empty()) << held.output;
    const fs::path db = run_.directory() / "SALESDB.ZOL";
    const std::string records = std::to_string(engine::testing::salesLines().size());
    // Pins the size of the sample, so that a change to the sample data fails here first.
    ASSERT_EQ(records, "432");
    // One BY level: one segment keyed by REGION holds every record.
    const std::vector<std::string> tables =
        sqlColumn(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'zol_layout'");
    // The segment's table name is read from sqlite3's catalogue, with the engine's zol_layout
    // table left out. Exactly one name must remain before front() may be used.
    ASSERT_EQ(tables.size(), 1u);
    const std::string segment = tables.front();
    EXPECT_EQ(sqlColumn(db, "SELECT count(*) FROM \"" + segment + "\""), std::vector<std::string>{records});
    const Outcome check = run_.run({"REBUILD", "CHECK", "SALESDB"});
    EXPECT_TRUE(check.messages.empty()) << check.output;
    for (const std::string& line :
         {" SEGMENT " + segment + " " + records + " INSTANCES\n", " CHECK COMPLETE: " + db.string() + "\n"})
        EXPECT_NE(check.output.find(line), std::string::npos) << line << "\n" << check.output;

    // An instance whose parent is gone.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &writer), SQLITE_OK);
    const std::string child = segment;
    // The new row claims parent 999. The database has a single segment, the root, so there is no
    // parent instance for it to belong to.
    const std::string plant = "INSERT INTO \"" + child + "\" (\"#parent\", \"UNITS\") VALUES (999, 7)";
    ASSERT_EQ(sqlite3_exec(writer, plant.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // The connection is closed before the file is read and checked, so that it holds no lock and
    // the planted row is part of the bytes compared.
    sqlite3_close(writer);
    // Taken after the planting, so the comparison at the end covers the work of CHECK alone.
    const std::string before = slurp(db);
    const Outcome orphan = run_.run({"REBUILD", "CHECK", "SALESDB", "-TYPE RETCODE &RETCODE"});
    ASSERT_EQ(orphan.messages.size(), 1u) << orphan.output;
    // The message names the table and the number of orphans, so exactly the one planted row must
    // be found. The script's last line prints the return code, which is tested next.
    EXPECT_EQ(orphan.messages[0].rfind("(ZOL10711) DATABASE CHECK FOUND FAULTS: ORPHANS " + child + ": 1", 0), 0u)
        << orphan.output;
    EXPECT_NE(orphan.output.find("RETCODE 10711"), std::string::npos) << orphan.output;
    EXPECT_EQ(slurp(db), before);
}

// A load killed in the middle leaves the database as it was before it: the change is one
// transaction, undone when the database is next opened.
TEST_F(ZolvaDatabaseTest, AKilledLoadLeavesTheOldDatabase)
{
    fs::copy_file(fs::path(ZOLVA_FIXTURES) / "zoldb" / "ZSALES.MAS", run_.directory() / "ZSALES.MAS");
    const std::vector<std::string> records = linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "SALES.FTM"));
    {
        std::ofstream big(run_.directory() / "BIG.FTM", std::ios::binary);
        // A thousand copies of 432 records make 432,000, enough to keep the load busy while the
        // test looks for its journal. The enclosing block closes the file before the load reads
        // it.
        for (int copy = 0; copy < 1000; ++copy)
            for (const std::string& record : records)
                big << record << "\n";
    }
    ASSERT_TRUE(run_.run({"CREATE FILE ZSALES", "MODIFY FILE ZSALES", "FIXFORM FROM SALES", "MATCH *",
                          "ON NOMATCH INCLUDE", "DATA ON SALES", "END"})
                    .messages.empty());
    {
        std::ofstream(run_.directory() / "K.ZEX") << "MODIFY FILE ZSALES\nFIXFORM FROM SALES\nMATCH *\n"
                                                     "ON NOMATCH INCLUDE\nDATA ON BIG\nEND\n";
    }
    // The program is started directly because the test needs its process id and must go on while
    // it runs.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions take effect in the child in the order they are added. Standard output goes to
    // /dev/null before standard error is made a copy of it, and the change of directory lets the
    // child find K.ZEX and the database by their bare names.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, run_.directory().c_str());
    std::vector<std::string> environment;
    // An inherited ZOLPATH is left out before the test's own is added. With two entries of one
    // name, a lookup would usually find the first, which is the old one.
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "ZOLPATH=", 8) != 0)
            environment.emplace_back(*variable);
    environment.push_back(std::string("ZOLPATH=") + ZOLVA_EXAMPLES);
    // The pointers are taken once the list of strings is complete. Adding a string later could
    // move the others and leave pointers to their old places. The array must end with a null
    // pointer.
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = (fs::path(ZOLVA_BINDIR) / "zavize").string(), procedure = "K.ZEX";
    char* argv[] = {program.data(), procedure.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns 0 or an error number; it does not report through errno.
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Killed once its transaction has begun writing (its journal is there).
    bool killed = false;
    // Looks about once a millisecond, up to 20,000 times, so it gives up after some 20 seconds.
    // Each turn first asks, without waiting, whether the load has ended by itself; then there is
    // nothing left to kill, and the check after the loop fails.
    for (int wait = 0; wait < 20000 && !killed; ++wait) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        // sqlite3 keeps the old pages in this journal while a transaction changes the database.
        // The further 50 milliseconds let the load get on with its writing.
        if (fs::exists(run_.directory() / "ZSALES.ZOL-journal")) {
            ::usleep(50000);
            // SIGKILL cannot be caught, so the program has no chance to roll back or tidy up. The
            // wait that follows returns once the process is gone, and with it the locks it held.
            killed = ::kill(pid, SIGKILL) == 0;
            ::waitpid(pid, &status, 0);
        } else {
            ::usleep(1000);
        }
    }
    ASSERT_TRUE(killed) << "the load ended before it could be killed";
    // The engine must open the database before sqlColumn does. A journal left by a killed writer
    // has to be rolled back first, and sqlite3 cannot do that through a read-only connection such
    // as the one sqlColumn opens.
    const Outcome report = run_.run({"TABLE FILE ZSALES", "COUNT REGION", "END"});
    EXPECT_TRUE(report.messages.empty()) << report.output;
    EXPECT_NE(report.output.find(std::to_string(records.size())), std::string::npos) << report.output;
    EXPECT_EQ(sqlColumn(run_.directory() / "ZSALES.ZOL", "SELECT count(*) FROM \"SALES\""),
              std::vector<std::string>{std::to_string(records.size())});
    EXPECT_EQ(sqlColumn(run_.directory() / "ZSALES.ZOL", "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // The next load goes on from the old records.
    EXPECT_TRUE(
        run_.run({"MODIFY FILE ZSALES", "FIXFORM FROM SALES", "MATCH *", "ON NOMATCH INCLUDE", "DATA ON SALES", "END"})
            .messages.empty());
    // ZSALES has an unkeyed segment, so loading the same records again adds them beside the old
    // ones: twice 432 is 864. The figure also shows that nothing of the killed load came back.
    EXPECT_EQ(sqlColumn(run_.directory() / "ZSALES.ZOL", "SELECT count(*) FROM \"SALES\""),
              std::vector<std::string>{std::to_string(2 * records.size())});
}

// A load that meets the file size limit (ulimit -f) fails with a message, and the database
// keeps what it held before.
TEST_F(ZolvaDatabaseTest, ALoadBeyondTheFileSizeLimitKeepsTheOldDatabase)
{
    fs::copy_file(fs::path(ZOLVA_FIXTURES) / "zoldb" / "ZSALES.MAS", run_.directory() / "ZSALES.MAS");
    const std::vector<std::string> records = linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "SALES.FTM"));
    {
        std::ofstream big(run_.directory() / "BIG.FTM", std::ios::binary);
        // A hundred copies make 43,200 records. The limit set below leaves 65,536 bytes for them,
        // about one and a half bytes a record, so the load is sure to run into it.
        for (int copy = 0; copy < 100; ++copy)
            for (const std::string& record : records)
                big << record << "\n";
    }
    ASSERT_TRUE(run_.run({"CREATE FILE ZSALES", "MODIFY FILE ZSALES", "FIXFORM FROM SALES", "MATCH *",
                          "ON NOMATCH INCLUDE", "DATA ON SALES", "END"})
                    .messages.empty());
    // The size after the first load is the base for the limit, so the database as it stands still
    // fits under it.
    const auto before = fs::file_size(run_.directory() / "ZSALES.ZOL");
    {
        // The script goes to its label when the return code is 10703 and otherwise prints NOT
        // REFUSED, so the output tells whether the code was set as well as the message.
        std::ofstream(run_.directory() / "L.ZEX") << "MODIFY FILE ZSALES\nFIXFORM FROM SALES\nMATCH *\n"
                                                     "ON NOMATCH INCLUDE\nDATA ON BIG\nEND\n"
                                                     "-IF &RETCODE EQ 10703 GOTO KEPT;\n-TYPE NOT REFUSED\n-KEPT\n";
    }
    const std::string out = (run_.directory() / "out").string();
    const std::string program = (fs::path(ZOLVA_BINDIR) / "zavize").string();
    // Built before the fork and kept in a named string, because putenv stores the pointer it is
    // given and does not copy the text.
    const std::string zolpath = std::string("ZOLPATH=") + ZOLVA_EXAMPLES;
    // A plain fork, since the ignored signal and the size limit must be set in the child before
    // the program starts. Both carry over through exec, and the test's own process stays without
    // them.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The limit a little above the database's size; a write past it fails rather than kills.
        ::signal(SIGXFSZ, SIG_IGN);
        // The soft and the hard limit are the same. The limit holds for each file the child
        // writes, so it covers the journal and the captured output as well as the database.
        const rlimit limit{static_cast<rlim_t>(before + 65536), static_cast<rlim_t>(before + 65536)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Both output streams go to one file, which the parent reads once the child has ended.
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        // The child leaves with _exit so that it does not run the test program's exit handlers or
        // flush buffers copied from the parent. The code 127 stands for a program that could not
        // be started.
        if (::chdir(run_.directory().c_str()) != 0)
            ::_exit(127);
        ::putenv(const_cast<char*>(zolpath.c_str()));
        ::execl(program.c_str(), program.c_str(), "L.ZEX", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The status is not examined. The captured output decides: if the program did not start, its
    // message is missing there and the check fails.
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string output = slurp(out);
    EXPECT_NE(output.find("(ZOL10703)"), std::string::npos) << output;
    EXPECT_EQ(output.find("NOT REFUSED"), std::string::npos) << output;
    EXPECT_EQ(sqlColumn(run_.directory() / "ZSALES.ZOL", "SELECT count(*) FROM \"SALES\""),
              std::vector<std::string>{std::to_string(records.size())});
    EXPECT_EQ(sqlColumn(run_.directory() / "ZSALES.ZOL", "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// A field that may be missing stays so in the held database: its master says MISSING=ON, the
// missing values are kept as NULL, and a report on the database shows them as the one on the
// flat file does, for text, integer, packed, floating and date fields, as sort keys and under
// them. MISSING OFF holds them as zeros and blanks, with a master that says nothing of them.
TEST_F(ZolvaDatabaseTest, AHeldDatabaseKeepsItsMissingValues)
{
    for (const char* name : {"MISS.MAS", "MISS.FTM"})
        fs::copy_file(fs::path(ZOLVA_FIXTURES) / "missing" / name, run_.directory() / name);
    // ITEM is left out on purpose: it is held too, and its entry in the new master must not say
    // MISSING=ON.
    const std::vector<std::string> mayBeMissing = {"NOTE", "QTY", "COST", "RATE", "DUE"};
    // A report without its TABLE FILE and END lines, and the fields to look for in the master that
    // the hold writes.
    struct Case {
        const char* name;
        std::vector<std::string> report;
        std::vector<std::string> held;  // the fields the database holds
    };
    const std::vector<Case> cases = {
        {"in entry order", {"PRINT ITEM NOTE QTY COST RATE DUE"}, {"ITEM", "NOTE", "QTY", "COST", "RATE", "DUE"}},
        {"under a key", {"PRINT NOTE QTY COST RATE DUE", "BY ITEM"}, {"ITEM", "NOTE", "QTY", "COST", "RATE", "DUE"}},
        {"a text key that may be missing", {"SUM QTY COST RATE", "BY NOTE"}, {"NOTE", "QTY", "COST", "RATE"}},
        {"a date key that may be missing", {"SUM QTY COST", "BY DUE"}, {"DUE", "QTY", "COST"}},
    };
    // Puts the same report lines between TABLE FILE and END for whichever file is named. A null
    // hold leaves the phrase out, so the request prints a report instead of making a database.
    const auto lines = [](const std::string& file, const std::vector<std::string>& report, const char* hold) {
        std::vector<std::string> request = {"TABLE FILE " + file};
        request.insert(request.end(), report.begin(), report.end());
        if (hold != nullptr)
            request.emplace_back(hold);
        request.emplace_back("END");
        return request;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome held = run_.run(lines("MISS", c.report, "ON TABLE HOLD AS MISSDB FORMAT ZOLVA"));
        ASSERT_TRUE(held.messages.empty()) << held.output;
        const std::string master = slurp(run_.directory() / "MISSDB.MAS");
        for (const std::string& field : c.held) {
            const size_t at = master.find("FIELDNAME=" + field + ",");
            ASSERT_NE(at, std::string::npos) << master;
            // A field's entry runs from its FIELDNAME to the dollar sign that closes it, so a
            // MISSING=ON of the next field is not counted for this one.
            const std::string line = master.substr(at, master.find('$', at) - at);
            const bool missing = std::find(mayBeMissing.begin(), mayBeMissing.end(), field) != mayBeMissing.end();
            // Compared both ways: the mark must be there for the fields that may be missing and
            // must not be there for ITEM.
            EXPECT_EQ(line.find("MISSING=ON") != std::string::npos, missing) << line;
        }
        const Outcome flat = run_.run(lines("MISS", c.report, nullptr));
        const Outcome database = run_.run(lines("MISSDB", c.report, nullptr));
        EXPECT_TRUE(database.messages.empty()) << database.output;
        // Makes sure that a report was printed at all, since two empty bodies would pass the
        // comparison that follows.
        EXPECT_FALSE(reportBody(flat.output).empty()) << flat.output;
        EXPECT_EQ(reportBody(database.output), reportBody(flat.output)) << database.output;
    }
    // The second record's values are NULL, the fourth's QTY and RATE.
    ASSERT_TRUE(run_.run(lines("MISS", cases[0].report, "ON TABLE HOLD AS MISSDB FORMAT ZOLVA")).messages.empty());
    // The first case was held again just above because the loop ended with the one keyed by DUE,
    // which has no ITEM column to name the records by.
    const fs::path db = run_.directory() / "MISSDB.ZOL";
    // Two records lack both QTY and RATE. The loop below shows that NOTE, COST and DUE are NULL in
    // A002 alone, so B004 kept those values.
    EXPECT_EQ(sqlColumn(db, "SELECT \"ITEM\" FROM \"S1\" WHERE \"QTY\" IS NULL AND \"RATE\" IS NULL ORDER BY 1"),
              (std::vector<std::string>{"A002", "B004"}));
    for (const char* field : {"NOTE", "COST", "DUE"})
        EXPECT_EQ(sqlColumn(db, std::string("SELECT \"ITEM\" FROM \"S1\" WHERE \"") + field + "\" IS NULL"),
                  std::vector<std::string>{"A002"})
            << field;

    const Outcome off = run_.run(lines("MISS", cases[0].report, "ON TABLE HOLD AS MISSDB FORMAT ZOLVA MISSING OFF"));
    ASSERT_TRUE(off.messages.empty()) << off.output;
    EXPECT_EQ(slurp(run_.directory() / "MISSDB.MAS").find("MISSING"), std::string::npos);
    // Joining with a NULL gives NULL in SQL, so this one text proves that none of the three is
    // NULL. "0//0" reads as QTY 0, an empty NOTE and DUE 0.
    EXPECT_EQ(sqlColumn(db, "SELECT \"QTY\" || '/' || \"NOTE\" || '/' || \"DUE\" FROM \"S1\" WHERE \"ITEM\" = 'A002'"),
              std::vector<std::string>{"0//0"});
}

// A missing sort key prints as a missing value does, blank, not as the digits of the value that
// stands for it (a row of stars), for text, integer, packed, floating and date keys, on the flat
// file and on the database held from it; the row keeps its other values.
TEST_F(ZolvaDatabaseTest, AMissingSortKeyPrintsBlank)
{
    for (const char* name : {"MISS.MAS", "MISS.FTM"})
        fs::copy_file(fs::path(ZOLVA_FIXTURES) / "missing" / name, run_.directory() / name);
    ASSERT_TRUE(run_.run({"TABLE FILE MISS", "PRINT ITEM NOTE QTY COST RATE DUE",
                          "ON TABLE HOLD AS MISSDB FORMAT ZOLVA", "END"})
                    .messages.empty());
    struct Case {
        const char* key;
        const char* present;  // how B003's key prints
    };
    // The values are written as the report prints them, with the decimals and the date form of
    // each field, since they are compared with printed words.
    const Case cases[] = {{"NOTE", "BLUE"}, {"QTY", "-2"}, {"COST", "0.25"}, {"RATE", "-0.50"}, {"DUE", "1995/12/31"}};
    for (const Case& c : cases) {
        for (const char* file : {"MISS", "MISSDB"}) {
            SCOPED_TRACE(std::string(c.key) + " on " + file);
            const Outcome out =
                run_.run({std::string("TABLE FILE ") + file, "PRINT ITEM", std::string("BY ") + c.key, "END"});
            ASSERT_TRUE(out.messages.empty()) << out.output;
            const std::string body = reportBody(out.output);
            // Two stars side by side are enough to tell a row of stars, whatever the width of the
            // key's column.
            EXPECT_EQ(body.find('*' + std::string("*")), std::string::npos) << body;
            std::istringstream in(body);
            bool missingRow = false, presentRow = false;
            // Each line is cut into words at its spaces, so the column widths do not matter. A
            // blank key leaves no word, and the row of A002 is then the single word A002; with a
            // key printed it would have two. The row of B003 must be its key followed by the item,
            // such as BLUE B003.
            for (std::string line; std::getline(in, line);) {
                std::istringstream words(line);
                std::vector<std::string> w;
                for (std::string x; words >> x;)
                    w.push_back(x);
                missingRow = missingRow || w == std::vector<std::string>{"A002"};
                presentRow = presentRow || w == std::vector<std::string>{c.present, "B003"};
            }
            EXPECT_TRUE(missingRow) << body;
            EXPECT_TRUE(presentRow) << body;
        }
    }
}

}  // namespace
}  // namespace zolva::examples
