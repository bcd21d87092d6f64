// JOIN statements: how they are read, and the joined file as a child segment of its host in
// the reports of zavize, for keys of every data type, unique and multiple, and their refusals.
#include "platform/engine/join_list.h"
#include "platform/engine/procedure_session.h"

#include "tests/support/odbc_sources.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_place.h"
#include "zavize_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

// JOIN is tested from the text inwards and then from the outside. The first tests call parseJoin
// and joinText alone, the next one works on the join list kept in the process, and the rest run
// whole procedures in zavize and look for rows in the report with its blanks squeezed. The
// expected rows are written out for the small fixture files; for comma-delimited cross files and
// for the sample, sqlite3 joins the same files and its sums are the measure. The run tests work on
// copies in a scratch folder, so they may rewrite a data file.
TEST(JoinParseTest, ReadsEveryFormOfTheStatement)
{
    // An empty with or name means that the statement does not give that part.
    struct Case {
        const char* text;
        std::vector<std::string> host;
        const char* with;
        const char* hostFile;
        bool all;
        std::vector<std::string> cross;
        const char* crossFile;
        const char* name;
    };
    // The lower-case statement is expected in upper case, and a comma before AS is allowed. ALL is
    // kept as a flag and does not appear among the cross fields.
    const Case cases[] = {
        {"JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1",
         {"PRODUCT"},
         "",
         "SALES",
         false,
         {"PROD_CODE"},
         "PRODUCTS",
         "J1"},
        {"join car in carfile to all car in dealers", {"CAR"}, "", "CARFILE", true, {"CAR"}, "DEALERS", ""},
        {"JOIN CAR IN CARFILE TO CAR IN DEALERS, AS J1", {"CAR"}, "", "CARFILE", false, {"CAR"}, "DEALERS", "J1"},
        {"JOIN A AND B IN H TO ALL C AND D IN X AS J2", {"A", "B"}, "", "H", true, {"C", "D"}, "X", "J2"},
        {"JOIN PK WITH PRODUCT IN SALES TO PROD_CODE IN PRODUCTS",
         {"PK"},
         "PRODUCT",
         "SALES",
         false,
         {"PROD_CODE"},
         "PRODUCTS",
         ""},
        // Names holding IN, ALL, AS, AND or WITH are whole names.
        {"JOIN MAIN AND BAND IN INFO TO TALL AND LAST IN WITHIN AS ASK",
         {"MAIN", "BAND"},
         "",
         "INFO",
         false,
         {"TALL", "LAST"},
         "WITHIN",
         "ASK"},
    };
    for (const Case& c : cases) {
        const JoinParse parsed = parseJoin(c.text);
        // The statement is read through the pointer-like member on the next line, so a failed
        // parse must stop here.
        ASSERT_TRUE(parsed.statement) << c.text << ": " << parsed.error;
        const JoinStatement& s = *parsed.statement;
        EXPECT_EQ(s.hostFields, c.host) << c.text;
        EXPECT_EQ(s.withField, c.with) << c.text;
        EXPECT_EQ(s.hostFile, c.hostFile) << c.text;
        EXPECT_EQ(s.all, c.all) << c.text;
        EXPECT_EQ(s.crossFields, c.cross) << c.text;
        EXPECT_EQ(s.crossFile, c.crossFile) << c.text;
        EXPECT_EQ(s.name, c.name) << c.text;
    }
}

TEST(JoinParseTest, RefusesWhatIsNoStatement)
{
    struct Case {
        const char* text;
        const char* why;
    };
    // The first case has five fields on both sides, so it fails on the limit of four and not on a
    // difference in number. LONGNAME9 has nine characters, one over the limit.
    const Case cases[] = {
        {"JOIN A AND B AND C AND D AND E IN H TO V AND W AND X AND Y AND Z IN X", "MORE THAN FOUR"},
        {"JOIN A AND B IN H TO C IN X", "DIFFER IN NUMBER"},
        {"JOIN A H TO C IN X", "IN EXPECTED"},
        {"JOIN A IN H C IN X", "TO EXPECTED"},
        {"JOIN A IN H TO C IN X AS J1 MORE", "TEXT AFTER"},
        {"JOIN A IN H TO C IN X AS", "NAME EXPECTED"},
        {"JOIN A IN H TO C IN X AS LONGNAME9", "LONGER THAN 8"},
        {"JOIN CLEAR", "CLEAR WITHOUT"},
        {"JOIN", "HOST FIELD EXPECTED"},
    };
    for (const Case& c : cases) {
        const JoinParse parsed = parseJoin(c.text);
        EXPECT_FALSE(parsed.statement) << c.text;
        EXPECT_NE(parsed.error.find(c.why), std::string::npos) << c.text << ": " << parsed.error;
    }
    // CLEAR gives no statement but a flag and the names in their order. The star is kept as a name
    // like J1; its meaning is left to clearJoins.
    const JoinParse clear = parseJoin("JOIN CLEAR J1 *");
    EXPECT_TRUE(clear.clear);
    EXPECT_EQ(clear.clearNames, (std::vector<std::string>{"J1", "*"}));
}

TEST(JoinParseTest, WritesTheStatementBackAsItIsRead)
{
    // The texts are already in the written form, with upper case and single blanks, so reading and
    // writing must give them back unchanged. The first covers ALL and AS, the second AND, WITH and
    // a join without a name.
    for (const char* text :
         {"JOIN PRODUCT IN SALES TO ALL PROD_CODE IN PRODUCTS AS J1", "JOIN A AND B WITH C IN H TO D AND E IN X"}) {
        const JoinParse parsed = parseJoin(text);
        ASSERT_TRUE(parsed.statement) << text;
        EXPECT_EQ(joinText(*parsed.statement), text);
    }
}

TEST(JoinListTest, TheWorkbenchClearForgetsTheFilesJoinsWithItsDefines)
{
    // The list belongs to the process and not to the test, so joins left by an earlier test would
    // spoil the counts below.
    clearJoins("*");
    // Four statements leave three joins: J1, the unnamed one and J2, whose second statement takes
    // the place of the first.
    for (const char* text : {"JOIN A IN SALES TO B IN X AS J1", "JOIN A IN OTHER TO B IN X AS J2",
                             "JOIN C IN SALES TO D IN Y", "JOIN A IN OTHER TO B IN X AS J2"}) {
        const JoinParse parsed = parseJoin(text);
        ASSERT_TRUE(parsed.statement) << text;
        addJoin(*parsed.statement);
    }
    ASSERT_EQ(joins().size(), 3u) << "a join of the same name replaces the earlier one";
    // The file name is given in lower case and must still match. SALES is the host of J1 and of
    // the unnamed join, so both go, and J2, hosted by OTHER, stays.
    forgetJoinsAndDefines("sales");
    ASSERT_EQ(joins().size(), 1u);
    EXPECT_EQ(joins().front().name, "J2");
    // The return value is the number of joins dropped, and the call also leaves the list empty for
    // whatever test runs next.
    EXPECT_EQ(clearJoins("*"), 1u);
}

// Each test gets its own copy of the fixture files, so a test that rewrites one, as the unclosed
// quote test does with CPRODS.FTM, does not disturb the others.
class JoinRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(zolva::test::zavizeProgram()))
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        scratch_.emplace("zolva-join");
        // copy_file takes plain files only, so a folder inside the fixture directory would make
        // SetUp throw.
        for (const auto& entry : fs::directory_iterator(fs::path(ZOLVA_FIXTURES) / "engine" / "join"))
            fs::copy_file(entry.path(), scratch_->path() / entry.path().filename());
    }
    zolva::test::ZavizeRun run(const std::string& procedure)
    {
        return zolva::test::runZavize(scratch_->path(), procedure);
    }
    std::optional<zolva::test::ScratchDir> scratch_;
};

// SALES holds P1/1/2.50/20240105/10, P2/2/3.75/20240106/20, P1/(missing)/2.50/20240105/5 and
// P3/3/9.99/20240107/7; each joined file keys on another type, in another width or format.
TEST_F(JoinRunTest, AJoinedFileIsReadByItsKeyForEveryType)
{
    struct Case {
        const char* what;
        const char* join;
        const char* by;
        std::vector<std::string> lines;  // report lines, blanks squeezed
    };
    // The expected sums follow from the four SALES records. By supplier, the two P1 records give
    // ACME 10 + 5 = 15 and P2 gives BOLT 20. P3 has no product, so its supplier is blank and the
    // squeezed line is just 7. By city, the record without a store stands alone with 5. By event,
    // both P1 records share a date and give OPEN 15, while P2 finds no day and leaves 20 without a
    // name.
    const Case cases[] = {
        {"alpha A4 to A6",
         "JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1",
         "SUPPLIER",
         {"\n7\n", "\nACME 15\n", "\nBOLT 20\n"}},
        {"integer I3 to I6 with leading zeros, a missing host key joins nothing",
         "JOIN STORE IN SALES TO STORE_NO IN STORES AS J1",
         "CITY",
         {"\n5\n", "\nEAST 7\n", "\nNORTH 10\n", "\nSOUTH 20\n"}},
        {"packed P8.2 to decimal D10.2",
         "JOIN PRICE IN SALES TO LIST_PRICE IN PRICES AS J1",
         "BAND",
         {"\n7\n", "\nLOW 15\n", "\nMID 20\n"}},
        {"alpha and date together; a bad date joins nothing",
         "JOIN PRODUCT AND SOLD IN SALES TO DAY_CODE AND DAY IN DAYS AS J1",
         "EVENT",
         {"\n20\n", "\nCLOSE 7\n", "\nOPEN 15\n"}},
    };
    for (const Case& c : cases) {
        // The report names fields of both files while its TABLE FILE names only the host, which is
        // how the joined file appears as a segment of it.
        const auto result =
            run(std::string(c.join) + "\nTABLE FILE SALES\nSUM UNITS BY " + c.by + "\nEND\nJOIN CLEAR J1\n");
        const std::string report = zolva::test::squeezeBlanks(result.output);
        EXPECT_EQ(result.status, 0) << c.what << "\n" << result.output;
        for (const std::string& line : c.lines)
            EXPECT_NE(report.find(line), std::string::npos) << c.what << ": " << line << "\n" << report;
    }
}

TEST_F(JoinRunTest, ToAllGivesARecordForEachJoinedRecordAndToTheFirstOnly)
{
    // P1 has two host records and two suppliers, which makes four lines; P2 and P3 make one each,
    // so six in all. P3 has no product but keeps its line. The BY value is printed only on the
    // first line of its group, so the line for DUPE starts with 10 and not with P1.
    const auto multiple =
        run("JOIN PRODUCT IN SALES TO ALL PROD_CODE IN PRODUCTS AS J1\nTABLE FILE SALES\nPRINT UNITS SUPPLIER BY "
            "PRODUCT\nEND\n");
    const std::string all = zolva::test::squeezeBlanks(multiple.output);
    ASSERT_EQ(multiple.status, 0) << multiple.output;
    for (const char* line : {"\nP1 10 ACME\n", "\n10 DUPE\n", "\n5 ACME\n", "\n5 DUPE\n", "\nP2 20 BOLT\n", "\nP3 7\n"})
        EXPECT_NE(all.find(line), std::string::npos) << line << "\n" << all;
    EXPECT_NE(all.find("LINES= 6"), std::string::npos) << all;

    const auto unique =
        run("JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1\nTABLE FILE SALES\nPRINT UNITS SUPPLIER BY "
            "PRODUCT\nEND\n");
    const std::string first = zolva::test::squeezeBlanks(unique.output);
    // Without ALL each host record gives one line, four in all, and the second P1 product, DUPE,
    // must not be seen at all.
    EXPECT_EQ(first.find("DUPE"), std::string::npos) << first;
    EXPECT_NE(first.find("LINES= 4"), std::string::npos) << first;
}

TEST_F(JoinRunTest, ACommaDelimitedHostKeysOnItsColumn)
{
    // With ALL the units of P1 count once for each supplier: ACME 15 and DUPE 15. The sums
    // therefore add up to 57, though the host file holds only 42 units.
    const auto result = run(
        "JOIN PRODUCT IN CSALES TO ALL PROD_CODE IN PRODUCTS AS J1\nTABLE FILE CSALES\nSUM UNITS BY SUPPLIER\nEND\n");
    const std::string report = zolva::test::squeezeBlanks(result.output);
    EXPECT_EQ(result.status, 0) << result.output;
    for (const char* line : {"\n7\n", "\nACME 15\n", "\nBOLT 20\n", "\nDUPE 15\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

TEST_F(JoinRunTest, WithKeysOnADefineFieldWhetherTheReportNamesItOrNot)
{
    // PK turns P3 into P2, so the 7 units of P3 join to BOLT and make 20 + 7 = 27. Joined by
    // PRODUCT itself they would stand without a supplier.
    const std::string define =
        "DEFINE FILE SALES\nPK/A4 = IF PRODUCT EQ 'P3' THEN 'P2' ELSE PRODUCT;\nEND\n"
        "JOIN PK WITH PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1\n";
    // The first report does not mention PK, yet the join needs its value, so the field must be
    // computed for the key alone. In the second, PK comes before the supplier on the line, which
    // is why the texts below do not start with a line break.
    for (const char* by : {"SUPPLIER", "PK BY SUPPLIER"}) {
        const auto result = run(define + "TABLE FILE SALES\nSUM UNITS BY " + by + "\nEND\n");
        const std::string report = zolva::test::squeezeBlanks(result.output);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_NE(report.find("ACME 15\n"), std::string::npos) << by << "\n" << report;
        EXPECT_NE(report.find("BOLT 27\n"), std::string::npos) << by << "\n" << report;
    }
    // A DEFINE field as key without WITH is refused, and the message asks for it.
    const auto withless =
        run("DEFINE FILE SALES\nPK/A4 = PRODUCT;\nEND\n"
            "JOIN PK IN SALES TO PROD_CODE IN PRODUCTS AS J1\n? JOIN\n");
    EXPECT_NE(withless.output.find("IS A DEFINE FIELD: WITH NAMES ITS SEGMENT"), std::string::npos) << withless.output;
}

TEST_F(JoinRunTest, TheBlockFormReadsAsTheLine)
{
    // JOIN alone on its line opens a block that runs to END. Its lines are put together into one
    // statement, and the query shows it on one line without the comma.
    const auto result =
        run("JOIN\nPRODUCT IN SALES TO\nPROD_CODE IN PRODUCTS, AS J1\nEND\n? JOIN\nTABLE FILE SALES\nSUM UNITS BY "
            "SUPPLIER\nEND\n");
    const std::string report = zolva::test::squeezeBlanks(result.output);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(report.find("JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1"), std::string::npos) << report;
    EXPECT_NE(report.find("ACME 15"), std::string::npos) << report;
    // The block never reaches END, so the procedure must fail with a message of its own instead of
    // taking the join.
    const auto unended = run("JOIN\nPRODUCT IN SALES TO PROD_CODE IN PRODUCTS\n");
    EXPECT_NE(unended.status, 0);
    EXPECT_NE(unended.output.find("(ZOL10732)"), std::string::npos) << unended.output;
}

TEST_F(JoinRunTest, BadStatementsTakeNothing)
{
    struct Case {
        const char* join;
        const char* why;
    };
    // The case with five host fields also differs in number from its single cross field, but the
    // limit is the reason expected, so it must be reported first.
    const Case cases[] = {
        {"JOIN NOPE IN SALES TO PROD_CODE IN PRODUCTS AS J1", "FIELD NOPE IS NOT IN SALES"},
        {"JOIN PRODUCT IN SALES TO NOPE IN PRODUCTS AS J1", "FIELD NOPE IS NOT IN THE ROOT SEGMENT OF PRODUCTS"},
        {"JOIN PRODUCT IN NOFILE TO PROD_CODE IN PRODUCTS AS J1", "HOST FILE NOFILE"},
        {"JOIN PRODUCT IN SALES TO PROD_CODE IN NOFILE AS J1", "CROSS-REFERENCED FILE NOFILE"},
        {"JOIN PRODUCT AND UNITS AND STORE AND PRICE AND SOLD IN SALES TO PROD_CODE IN PRODUCTS AS J1",
         "MORE THAN FOUR"},
        {"JOIN PRODUCT IN SALES TO PROD_CODE IN SALES AS J1", "A FILE IS NOT JOINED TO ITSELF"},
    };
    for (const Case& c : cases) {
        // The query after each refusal shows that the list stayed empty and that the procedure
        // went on past the error.
        const auto result = run(std::string(c.join) + "\n? JOIN\n");
        EXPECT_NE(result.status, 0) << c.join;
        EXPECT_NE(result.output.find("(ZOL10730) JOIN NOT TAKEN: " + std::string(c.why)), std::string::npos)
            << c.join << "\n"
            << result.output;
        EXPECT_NE(result.output.find(" NO JOINS"), std::string::npos) << c.join << "\n" << result.output;
    }
}

TEST_F(JoinRunTest, JoinClearDropsTheJoinAndItsFields)
{
    // One procedure goes through the whole life of the joins. After CLEAR J1 the query lists J2
    // only; CLEAR NOSUCH gives its message; the report then fails, because SUPPLIER came in
    // through J1; CLEAR * empties the list. The errors make the status nonzero but do not keep the
    // later lines from running.
    const auto result =
        run("JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1\nJOIN STORE IN SALES TO STORE_NO IN STORES AS J2\n"
            "JOIN CLEAR J1\n? JOIN\nJOIN CLEAR NOSUCH\nTABLE FILE SALES\nSUM UNITS BY SUPPLIER\nEND\n"
            "JOIN CLEAR *\n? JOIN\n");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("  JOIN STORE IN SALES TO STORE_NO IN STORES AS J2"), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("AS J1\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("(ZOL10731) NO JOIN OF THE NAME: NOSUCH"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("FIELDNAME IS NOT RECOGNIZED: SUPPLIER"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(" NO JOINS"), std::string::npos) << result.output;
}

// sqlite3's sums of UNITS over SALES (the fixture's fixed records, or CSALES's values) left-joined
// to a comma-delimited file read by sqlite3's own CSV import, grouped by one of its columns: the
// lines "value|sum". unique keeps only the first record of each key, as TO does.
std::vector<std::string> sqliteJoinSums(const fs::path& folder, const std::string& crossFile,
                                        const std::string& columns, const std::string& crossKey,
                                        const std::string& hostKey, const std::string& by, bool unique)
{
    std::ostringstream sql;
    // SALES.FTM has fixed columns, so each line is loaded whole into a table of one column and cut
    // up by the view: product in 1-4, store in 5-7, price in 8-15, date in 16-23, units in 24-28.
    // A blank store becomes NULL, which equals nothing and so joins nothing. The left join keeps
    // sales without a partner, and coalesce puts them under an empty value. For unique, the lowest
    // rowid of each key is its first record, since rows are numbered as they are imported.
    sql << "CREATE TABLE raw(line);\n.mode tabs\n.import '" << (folder / "SALES.FTM").string() << "' raw\n"
        << "CREATE VIEW s AS SELECT trim(substr(line,1,4)) AS product, NULLIF(trim(substr(line,5,3)),'') AS store, "
           "CAST(trim(substr(line,8,8)) AS REAL) AS price, substr(line,16,8) AS sold, "
           "CAST(trim(substr(line,24,5)) AS INTEGER) AS units FROM raw;\n"
        << "CREATE TABLE c(" << columns << ");\n.import --csv '" << (folder / (crossFile + ".FTM")).string()
        << "' c\n.mode list\n.separator |\n"
        << "SELECT coalesce(trim(c." << by << "),''), sum(s.units) FROM s LEFT JOIN (SELECT * FROM c"
        << (unique ? " WHERE rowid IN (SELECT min(rowid) FROM c GROUP BY " + crossKey + ")" : std::string())
        << ") AS c ON " << crossKey << " = " << hostKey << " GROUP BY 1 ORDER BY 1;\n";
    const fs::path script = folder / "join.sql";
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before sqlite3 reads it.
    std::ofstream(script) << sql.str();
    std::string out = zolva::test::commandOutput({"sqlite3", ":memory:", ".read '" + script.string() + "'"});
    // The script lies in the folder where zavize will run, so it is taken away before the reports.
    fs::remove(script);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// A comma-delimited file is joined to by its values' places, for keys of every type and in any
// column, a key it lacks joining nothing; each report's sums are sqlite3's join of the same files.
TEST_F(JoinRunTest, ACommaDelimitedFileIsJoinedToByKeyAsSqliteJoinsIt)
{
    // join is the statement for zavize; columns, crossKey and hostKey say the same to sqlite3. The
    // two must describe one join, and unique must be false exactly where the statement says ALL.
    struct Case {
        const char* what;
        const char* join;
        const char* crossFile;
        const char* columns;   // sqlite3's names for the file's values
        const char* crossKey;  // the key over c (the cross file) and over s (SALES), for sqlite3
        const char* hostKey;
        const char* by;
        bool unique;
    };
    // Number keys are cast on both sides so that sqlite3 compares values and not digits. The key
    // of two fields is compared as one text with a bar between them; the date and code columns
    // stand after the event in the file, while the statement names the code first.
    const Case cases[] = {
        {"alpha A4 to A6, quoted values, P3 in no record", "JOIN PRODUCT IN SALES TO PROD_CODE IN CPRODS AS J1",
         "CPRODS", "code, supplier", "trim(c.code)", "s.product", "SUPPLIER", true},
        {"alpha to all", "JOIN PRODUCT IN SALES TO ALL PROD_CODE IN CPRODS AS J1", "CPRODS", "code, supplier",
         "trim(c.code)", "s.product", "SUPPLIER", false},
        {"integer I3 to I6 in the second column, a missing host key",
         "JOIN STORE IN SALES TO STORE_NO IN CSTORES AS J1", "CSTORES", "city, store_no", "CAST(c.store_no AS INTEGER)",
         "CAST(s.store AS INTEGER)", "CITY", true},
        {"packed P8.2 to packed P10.2", "JOIN PRICE IN SALES TO LIST_PRICE IN CPRICES AS J1", "CPRICES", "price, band",
         "CAST(c.price AS REAL)", "s.price", "BAND", true},
        {"alpha and date, the key's fields after the others",
         "JOIN PRODUCT AND SOLD IN SALES TO DAY_CODE AND DAY IN CDAYS AS J1", "CDAYS", "event, day, code",
         "c.code || '|' || c.day", "s.product || '|' || s.sold", "EVENT", true},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> expected =
            sqliteJoinSums(scratch_->path(), c.crossFile, c.columns, c.crossKey, c.hostKey, c.by, c.unique);
        // If sqlite3 is absent or fails there are no lines, and the loop over them would pass
        // without checking anything.
        ASSERT_GE(expected.size(), 3u) << c.what << ": sqlite3 gave no join";
        const auto result =
            run(std::string(c.join) + "\nTABLE FILE SALES\nSUM UNITS BY " + c.by + "\nEND\nJOIN CLEAR J1\n");
        const std::string report = zolva::test::squeezeBlanks(result.output);
        EXPECT_EQ(result.status, 0) << c.what << "\n" << result.output;
        // The loop below only finds expected rows; the line count shows that the report has no
        // others.
        EXPECT_NE(report.find("LINES= " + std::to_string(expected.size())), std::string::npos) << c.what << "\n"
                                                                                               << report;
        for (const std::string& line : expected) {
            // The last bar is the separator, since a sum holds none, even if the value does.
            const size_t bar = line.rfind('|');
            const std::string value = line.substr(0, bar), sum = line.substr(bar + 1);
            // BOLT|20 becomes the row BOLT 20, and |7 becomes 7 alone, as squeezing leaves nothing
            // of a blank value.
            const std::string row = "\n" + (value.empty() ? sum : value + " " + sum) + "\n";
            EXPECT_NE(report.find(row), std::string::npos) << c.what << ": " << line << "\n" << report;
        }
    }
}

TEST_F(JoinRunTest, ACommaDelimitedHostJoinsACommaDelimitedFile)
{
    // Both files are comma-delimited, so each side finds its key by the place of the value in the
    // record. The rows are those of the fixed host joined to all: four for P1, one for P2 and one
    // for P3. ACME, INC holds a comma and must come through as one value.
    const auto result =
        run("JOIN PRODUCT IN CSALES TO ALL PROD_CODE IN CPRODS AS J1\nTABLE FILE CSALES\nPRINT UNITS SUPPLIER BY "
            "PRODUCT\nEND\n");
    const std::string report = zolva::test::squeezeBlanks(result.output);
    EXPECT_EQ(result.status, 0) << result.output;
    for (const char* line : {"\nP1 10 ACME, INC\n", "\n10 DUPE\n", "\n5 ACME, INC\n", "\n5 DUPE\n", "\nP2 20 BOLT\n",
                             "\nP3 7\n", "LINES= 6"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

TEST_F(JoinRunTest, AJoinedRecordWhoseQuoteIsNotClosedIsSaidAndJoinsNothing)
{
    // The quote opened in the first record is never closed. The fault must end with that record:
    // BOLT in the second is still found, and P1 joins to the third, which gives DUPE 10 + 5 = 15.
    // The run still ends with status 0, so the message is a warning and not a failure.
    scratch_->write("CPRODS.FTM", "P1,\"ACME\nP2,BOLT\nP1,DUPE\n");
    const auto result =
        run("JOIN PRODUCT IN SALES TO PROD_CODE IN CPRODS AS J1\nTABLE FILE SALES\nSUM UNITS BY SUPPLIER\nEND\n");
    const std::string report = zolva::test::squeezeBlanks(result.output);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(report.find("(ZOL10555) QUOTED VALUE NOT CLOSED, RECORD NUMBER 1 OF "), std::string::npos) << report;
    for (const char* line : {"\nBOLT 20\n", "\nDUPE 15\n", "\n7\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

TEST_F(JoinRunTest, ACommaDelimitedFileOfSeveralSegmentsIsNotJoinedTo)
{
    // LOW hangs under TOP, which makes two segments. No CTREE.FTM is written, as the description
    // alone is enough for the refusal.
    scratch_->write("CTREE.MAS",
                    "FILENAME=CTREE, SUFFIX=COM, $\nSEGNAME=TOP, SEGTYPE=S0, $\n"
                    "FIELDNAME=PROD_CODE, ALIAS=PC, USAGE=A6, ACTUAL=A6, $\n"
                    "SEGNAME=LOW, SEGTYPE=S0, PARENT=TOP, $\nFIELDNAME=NOTE, ALIAS=NT, USAGE=A6, ACTUAL=A6, $\n");
    const auto result = run("JOIN PRODUCT IN SALES TO PROD_CODE IN CTREE AS J1\n? JOIN\n");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("(ZOL10730) JOIN NOT TAKEN: CROSS-REFERENCED FILE CTREE HAS SUFFIX=COM AND MORE "
                                 "THAN ONE SEGMENT"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find(" NO JOINS"), std::string::npos) << result.output;
}

// The sample's SALES joined to its comma-delimited PRODUCTS as the JOIN tool writes it: the sums by
// supplier are sqlite3's join of the two sample files.
TEST(JoinSampleTest, SalesByTheSuppliersOfTheCommaDelimitedProductsAreSqlitesJoin)
{
    if (!fs::exists(zolva::test::zavizeProgram()))
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    const zolva::test::ScratchDir folder("zolva-join-sample");
    for (const char* name : {"SALES.MAS", "SALES.FTM", "PRODUCTS.MAS", "PRODUCTS.FTM"})
        fs::copy_file(fs::path(ZOLVA_EXAMPLES) / name, folder.path() / name);
    // The product code is cut from columns 22-24 of a sale and the units from columns 41-45. The
    // first query gives one line with a bar for each supplier; the second gives the bare number of
    // sales whose product is unknown.
    const std::string sql =
        "CREATE TABLE p(code, name, category, price, cost, supplier, reorder);\n.import --csv '" +
        (folder.path() / "PRODUCTS.FTM").string() + "' p\nCREATE TABLE s(line);\n.mode tabs\n.import '" +
        (folder.path() / "SALES.FTM").string() +
        "' s\n.mode list\n.separator |\n"
        "SELECT p.supplier, SUM(CAST(trim(substr(s.line, 41, 5)) AS INTEGER)) FROM s JOIN p "
        "ON substr(s.line, 22, 3) = p.code GROUP BY p.supplier;\n"
        "SELECT count(*) FROM s LEFT JOIN p ON substr(s.line, 22, 3) = p.code WHERE p.code IS NULL;\n";
    folder.write("join.sql", sql);
    const std::string sums =
        zolva::test::commandOutput({"sqlite3", ":memory:", ".read '" + (folder.path() / "join.sql").string() + "'"});
    fs::remove(folder.path() / "join.sql");
    std::vector<std::pair<std::string, std::string>> expected;
    std::istringstream in(sums);
    // Lines without a bar are passed over, which keeps the count of the second query out of the
    // expected sums.
    for (std::string line; std::getline(in, line);)
        if (const size_t bar = line.rfind('|'); bar != std::string::npos)
            expected.emplace_back(line.substr(0, bar), line.substr(bar + 1));
    ASSERT_GE(expected.size(), 3u) << sums;
    // The inner join of the first query leaves out sales without a product, whereas the report
    // keeps them under a blank supplier. The two can agree only if that count is 0.
    ASSERT_NE(sums.find("\n0\n"), std::string::npos) << "every sale's product is in PRODUCTS\n" << sums;

    const auto result =
        zolva::test::runZavize(folder.path(),
                               "JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1\nTABLE FILE SALES\nSUM UNITS BY "
                               "SUPPLIER\nEND\n");
    const std::string report = zolva::test::squeezeBlanks(result.output);
    ASSERT_EQ(result.status, 0) << result.output;
    // One line for each supplier and no more; the loop then finds each of them with its sum.
    EXPECT_NE(report.find("LINES= " + std::to_string(expected.size())), std::string::npos) << report;
    for (const auto& [supplier, sum] : expected)
        EXPECT_NE(report.find("\n" + supplier + " " + sum + "\n"), std::string::npos) << supplier << " " << sum << "\n"
                                                                                      << report;
}

}  // namespace
