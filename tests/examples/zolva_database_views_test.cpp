// Indexed views of ZOLVA databases through the engine program: TABLE FILE NAME.FIELD reads only
// the root instances that the request's EQ test on FIELD names, through FIELD's index, and gives
// the report the whole file gives.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/examples/engine_run.h"
#include "tests/examples/kinds_file.h"
#include "tests/support/test_place.h"

namespace zolva::examples {
namespace {

namespace fs = std::filesystem;

// Runs one statement on the database file with sqlite3, as another program would.
bool sqlExec(const fs::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    bool done = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

class DatabaseViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!run_.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        copyKinds(run_);
        fs::copy_file(fs::path(ZOLVA_FIXTURES) / "zoldb" / "ZKINDS.MAS", run_.directory() / "ZKINDS.MAS");
        const Outcome load = run_.run({"CREATE FILE ZKINDS", "MODIFY FILE ZKINDS", "FIXFORM FROM KINDS", "MATCH *",
                                       "ON NOMATCH INCLUDE", "DATA ON KINDS", "END"});
        ASSERT_TRUE(load.messages.empty()) << load.output;
        ASSERT_NE(load.output.find("ACCEPTED=       8"), std::string::npos) << load.output;
    }
    EngineRun run_;
};

// The view of each kind of indexed field gives the flat file's report for the same test: text,
// integer, packed, a wide integer held packed, floating, both kinds of date and a field that may
// be missing.
TEST_F(DatabaseViewTest, TheViewOfEachKindOfFieldGivesTheFlatFilesReport)
{
    struct Case {
        const char* field;
        const char* test;
        size_t lines;  // report lines the test leaves
    };
    const std::vector<Case> cases = {
        {"CODE", "IF CODE EQ 'A002' OR 'C006'", 2},
        {"QTY", "IF QTY EQ -3 OR 10 OR 11", 2},
        {"PRICE", "IF PRICE EQ 12.5 OR -1000 OR 0", 3},
        {"BIG", "IF BIG EQ 9999999999 OR -2147483649", 2},
        {"RATE", "IF RATE EQ 1.25 OR 100", 2},
        {"SOLD", "IF SOLD EQ 19950101", 2},
        {"ADATE", "IF ADATE EQ '19950315' OR '19941231'", 2},
        {"OPT", "IF OPT EQ 0 OR 12", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string columns = "PRINT CODE QTY PRICE BIG RATE SOLD MDY ADATE OPT";
        const Outcome flat = run_.run({"TABLE FILE KINDS", columns, c.test, "END"});
        const Outcome view = run_.run({"TABLE FILE ZKINDS." + std::string(c.field), columns, c.test, "END"});
        ASSERT_TRUE(view.messages.empty()) << view.output;
        const auto flatBodies = reportBodies(flat.output);
        const auto viewBodies = reportBodies(view.output);
        ASSERT_EQ(flatBodies.size(), 1u) << flat.output;
        ASSERT_EQ(viewBodies.size(), 1u) << view.output;
        EXPECT_EQ(viewBodies[0], flatBodies[0]) << view.output;
        EXPECT_EQ(viewBodies[0].size(), c.lines) << view.output;
    }
}

// The view reads only the instances its values name: an instance that cannot be read (a text
// where a number is kept, planted by another program) is never met by a view of other values,
// while the whole file meets it.
TEST_F(DatabaseViewTest, TheViewReadsOnlyTheInstancesItsValuesName)
{
    const fs::path db = run_.directory() / "ZKINDS.ZOL";
    ASSERT_TRUE(sqlExec(db, "UPDATE \"KINDS\" SET \"PRICE\" = 'many' WHERE \"CODE\" = 'B004'"));
    const std::vector<std::string> request = {"PRINT CODE QTY PRICE", "IF CODE EQ 'A001' OR 'D008'", "END"};
    std::vector<std::string> whole = {"TABLE FILE ZKINDS"}, view = {"TABLE FILE ZKINDS.CODE"};
    whole.insert(whole.end(), request.begin(), request.end());
    view.insert(view.end(), request.begin(), request.end());
    const Outcome all = run_.run(whole);
    EXPECT_FALSE(all.messages.empty()) << all.output;
    const Outcome some = run_.run(view);
    EXPECT_TRUE(some.messages.empty()) << some.output;
    const auto bodies = reportBodies(some.output);
    ASSERT_EQ(bodies.size(), 1u) << some.output;
    ASSERT_EQ(bodies[0].size(), 2u) << some.output;
    EXPECT_EQ(wordsOf(bodies[0][0]).front(), "A001");
    EXPECT_EQ(wordsOf(bodies[0][1]).front(), "D008");

    // In one run, the request after a view reads the whole file again.
    std::vector<std::string> both = view;
    both.insert(both.end(), whole.begin(), whole.end());
    const Outcome again = run_.run(both);
    EXPECT_EQ(again.output.find("(ZOL"), again.output.rfind("(ZOL")) << again.output;
    EXPECT_GT(again.output.find("(ZOL"), again.output.find("RECORDS=")) << again.output;
    EXPECT_EQ(again.messages, all.messages) << again.output;
}

// A view with no EQ test on its field, of a field without an index, of an unknown field or of a
// file that is not a database gives its message and no report.
TEST_F(DatabaseViewTest, AViewThatCannotBeReadGivesItsMessage)
{
    struct Case {
        const char* name;
        std::vector<std::string> request;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no test", {"TABLE FILE ZKINDS.CODE", "PRINT QTY", "END"}, "269"},
        {"no EQ test", {"TABLE FILE ZKINDS.QTY", "PRINT CODE", "IF QTY GT 3", "END"}, "269"},
        {"test on another field", {"TABLE FILE ZKINDS.QTY", "PRINT CODE", "IF CODE EQ 'A001'", "END"}, "269"},
        {"field without an index", {"TABLE FILE ZKINDS.MDY", "PRINT CODE", "IF MDY EQ 10195", "END"}, "10770"},
        {"unknown field", {"TABLE FILE ZKINDS.NOSUCH", "PRINT CODE", "END"}, "003"},
        {"flat file", {"TABLE FILE KINDS.CODE", "PRINT QTY", "IF CODE EQ 'A001'", "END"}, "10770"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run_.run(c.request);
        EXPECT_TRUE(hasMessageNumber(outcome, c.message)) << outcome.output;
        EXPECT_TRUE(reportBodies(outcome.output).empty()) << outcome.output;
    }
}

// A database that a HOLD wrote, with its region index: the view of one region gives that
// region's sums by product from the flat file.
TEST_F(DatabaseViewTest, TheViewOfAHeldDatabaseKeepsItsChildren)
{
    const Outcome held = run_.run({"TABLE FILE SALES", "SUM UNITS BY REGION BY HIGHEST PRODUCT",
                                   "ON TABLE HOLD AS SALESDB FORMAT ZOLVA INDEX REGION", "END"});
    ASSERT_TRUE(held.messages.empty()) << held.output;
    const std::vector<std::string> request = {"SUM UNITS BY REGION BY PRODUCT", "IF REGION EQ 'EAST' OR 'WEST'", "END"};
    std::vector<std::string> flat = {"TABLE FILE SALES"}, view = {"TABLE FILE SALESDB.REGION"};
    flat.insert(flat.end(), request.begin(), request.end());
    view.insert(view.end(), request.begin(), request.end());
    const Outcome expected = run_.run(flat);
    const Outcome outcome = run_.run(view);
    ASSERT_TRUE(outcome.messages.empty()) << outcome.output;
    const auto bodies = reportBodies(outcome.output);
    ASSERT_GT(bodies.size(), 1u) << outcome.output;
    EXPECT_EQ(bodies, reportBodies(expected.output));
    EXPECT_NE(outcome.output.find(" EAST "), std::string::npos);
    EXPECT_NE(outcome.output.find(" WEST "), std::string::npos);
    EXPECT_EQ(outcome.output.find(" NORTH "), std::string::npos);
}

// EMPLOYEE's three record layouts (departments, employees, pay), told apart by their record
// type, loaded by MODIFY into a database whose JOBSEG looks the job code up in JOBS: the sample
// procedure on it gives the flat file's checked-in report, cross-referenced columns included.
TEST(DatabaseLayoutsTest, EmployeeLoadedIntoADatabaseGivesTheSampleReport)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    fs::copy_file(fs::path(ZOLVA_FIXTURES) / "zoldb" / "ZEMPLOY.MAS", run.directory() / "ZEMPLOY.MAS");
    const Outcome load = run.run({"CREATE FILE ZEMPLOY", "MODIFY FILE ZEMPLOY", "FIXFORM FROM EMPLOYEE", "MATCH *",
                                  "ON NOMATCH INCLUDE", "DATA ON EMPLOYEE", "END"});
    ASSERT_TRUE(load.messages.empty()) << load.output;
    const std::vector<std::string> flat = linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "EMPLOYEE.FTM"));
    EXPECT_NE(load.output.find("TOTAL =" + std::string(8 - std::to_string(flat.size()).size(), ' ') +
                               std::to_string(flat.size()) + "  ACCEPTED="),
              std::string::npos)
        << load.output;
    EXPECT_NE(load.output.find("REJECTED=       0"), std::string::npos) << load.output;

    std::string procedure = slurp(fs::path(ZOLVA_EXAMPLES) / "PAYROLL.ZEX");
    for (size_t at; (at = procedure.find("EMPLOYEE")) != std::string::npos;)
        procedure.replace(at, 8, "ZEMPLOY");
    const Outcome report = run.run(linesOf(procedure));
    std::string expected = slurp(fs::path(ZOLVA_FIXTURES) / "reports" / "PAYROLL.txt");
    for (const std::string filedef :
         {"\n DEFAULT FILEDEF ISSUED FOR EMPLOYEE FTM *", "\n DEFAULT FILEDEF ISSUED FOR JOBS FTM *"})
        for (size_t at; (at = expected.find(filedef)) != std::string::npos;)
            expected.erase(at, filedef.size());
    if (!expected.empty() && expected.front() == '\n')
        expected.erase(0, 1);
    EXPECT_EQ(report.output, expected);
}

// A record whose type no layout has, or one below a segment that has no instance yet, is
// rejected by number; the others are kept.
TEST(DatabaseLayoutsTest, ARecordOfNoLayoutOrWithoutItsParentIsRejected)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    fs::copy_file(fs::path(ZOLVA_FIXTURES) / "zoldb" / "ZEMPLOY.MAS", run.directory() / "ZEMPLOY.MAS");
    const std::vector<std::string> flat = linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "EMPLOYEE.FTM"));
    ASSERT_GE(flat.size(), 3u);
    {
        std::ofstream out(run.directory() / "MIXED.FTM", std::ios::binary);
        out << flat[1] << "\n"
            << flat[0] << "\n"
            << "X" << flat[1].substr(1) << "\n"
            << flat[1] << "\n";
    }
    const Outcome load = run.run({"FILEDEF EMPLOYEE DISK MIXED.FTM", "CREATE FILE ZEMPLOY", "MODIFY FILE ZEMPLOY",
                                  "FIXFORM FROM EMPLOYEE", "MATCH *", "ON NOMATCH INCLUDE", "DATA ON EMPLOYEE", "END",
                                  "TABLE FILE ZEMPLOY", "PRINT EMP_ID BY DEPT_CODE", "END"});
    EXPECT_TRUE(hasMessageNumber(load, "10706")) << load.output;
    EXPECT_NE(load.output.find("RECORD NUMBER 1: NO DEPT BEFORE IT"), std::string::npos) << load.output;
    EXPECT_NE(load.output.find("RECORD NUMBER 3: RECTYPE"), std::string::npos) << load.output;
    EXPECT_NE(load.output.find("TOTAL =       4  ACCEPTED=       2  REJECTED=       2"), std::string::npos)
        << load.output;
    const auto bodies = reportBodies(load.output);
    ASSERT_EQ(bodies.size(), 1u) << load.output;
    ASSERT_EQ(bodies[0].size(), 1u) << load.output;
    EXPECT_EQ(wordsOf(bodies[0][0]), (std::vector<std::string>{flat[0].substr(1, 4), flat[1].substr(1, 5)}));
}

// The sample report with its cross-referenced segment in a database: JOBS loaded into ZJOBS,
// whose job code is indexed, and JOBSEG pointed at it, from a database host and from the flat
// file. A cross-referenced database whose key has no index is refused with its message.
TEST(DatabaseLayoutsTest, ACrossReferencedDatabaseIsFoundThroughItsIndex)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    const auto pointAt = [&](const fs::path& from, const std::string& name, const std::string& crossFile) {
        std::string text = slurp(from);
        const size_t at = text.find("CRFILE=JOBS,");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 12, "CRFILE=" + crossFile + ",");
        std::ofstream(run.directory() / (name + ".MAS"), std::ios::binary) << text;
    };
    fs::copy_file(fs::path(ZOLVA_FIXTURES) / "zoldb" / "ZJOBS.MAS", run.directory() / "ZJOBS.MAS");
    pointAt(fs::path(ZOLVA_FIXTURES) / "zoldb" / "ZEMPLOY.MAS", "ZEMPLOY", "ZJOBS");
    pointAt(fs::path(ZOLVA_EXAMPLES) / "EMPLOYEE.MAS", "EMPLOYEE", "ZJOBS");
    const Outcome load =
        run.run({"CREATE FILE ZJOBS", "MODIFY FILE ZJOBS", "FIXFORM FROM JOBS", "MATCH *", "ON NOMATCH INCLUDE",
                 "DATA ON JOBS", "END", "CREATE FILE ZEMPLOY", "MODIFY FILE ZEMPLOY", "FIXFORM FROM EMPLOYEE",
                 "MATCH *", "ON NOMATCH INCLUDE", "DATA ON EMPLOYEE", "END"});
    ASSERT_TRUE(load.messages.empty()) << load.output;

    std::string expected = slurp(fs::path(ZOLVA_FIXTURES) / "reports" / "PAYROLL.txt");
    const std::string second = "\n RECORDS=        42";
    ASSERT_NE(expected.find(second), std::string::npos);
    // The second report, the one that reads JOBSEG: from its count line on.
    expected = expected.substr(expected.find(second));
    const std::string payroll = slurp(fs::path(ZOLVA_EXAMPLES) / "PAYROLL.ZEX");
    for (const std::string host : {"ZEMPLOY", "EMPLOYEE"}) {
        SCOPED_TRACE(host);
        std::string procedure = payroll;
        for (size_t at = procedure.find("EMPLOYEE"); at != std::string::npos;
             at = procedure.find("EMPLOYEE", at + host.size())) {
            procedure.replace(at, 8, host);
        }
        const Outcome report = run.run(linesOf(procedure));
        EXPECT_TRUE(report.messages.empty()) << report.output;
        const size_t at = report.output.find(second);
        ASSERT_NE(at, std::string::npos) << report.output;
        std::string got = report.output.substr(at);
        const std::string filedef = "\n DEFAULT FILEDEF ISSUED FOR EMPLOYEE FTM *";
        for (size_t f; (f = got.find(filedef)) != std::string::npos;)
            got.erase(f, filedef.size());
        EXPECT_EQ(got, expected);
    }

    // Without the index on the job code, the look-up is refused.
    std::string unindexed = slurp(run.directory() / "ZJOBS.MAS");
    unindexed.replace(unindexed.find(" FIELDTYPE=I,"), 13, "");
    std::ofstream(run.directory() / "ZJOBS.MAS", std::ios::binary) << unindexed;
    const Outcome refused = run.run({"REBUILD", "REORG", "DUMP", "ZJOBS", "NO", "REBUILD", "REORG", "LOAD", "ZJOBS",
                                     "NO", "TABLE FILE ZEMPLOY", "PRINT GRADE BY EMP_ID", "END"});
    EXPECT_TRUE(hasMessageNumber(refused, "10770")) << refused.output;
    EXPECT_TRUE(reportBodies(refused.output).empty()) << refused.output;
}

// A linked segment (KL) under a cross-referenced database, from a database host and from the
// flat file: each employee gives a line per skill of its job, in the order they were loaded, and
// one with a blank skill when its job has none.
TEST(DatabaseLayoutsTest, ALinkedSegmentGivesEachInstanceUnderTheCrossReferencedOne)
{
    EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    for (const char* name : {"JOBSKILL.MAS", "JOBSKILL.FTM", "ZJOBSK.MAS"})
        fs::copy_file(fs::path(ZOLVA_FIXTURES) / "zoldb" / name, run.directory() / name);
    // The masters with two segments in place of their JOBSEG.
    const auto linkTo = [&](const fs::path& from, const std::string& name) {
        std::string host = slurp(from);
        const size_t at = host.find("SEGNAME=JOBSEG");
        ASSERT_NE(at, std::string::npos);
        host = host.substr(0, at) +
               "SEGNAME=JOBSEG, SEGTYPE=KU, PARENT=EMPLOYEE, CRFILE=ZJOBSK, CRKEY=JOBCODE, $\n"
               "SEGNAME=SKILLS, SEGTYPE=KL, PARENT=JOBSEG, CRFILE=ZJOBSK, CRSEG=SKILLS, $\n";
        std::ofstream(run.directory() / (name + ".MAS"), std::ios::binary) << host;
    };
    linkTo(fs::path(ZOLVA_FIXTURES) / "zoldb" / "ZEMPLOY.MAS", "ZEMPLOY");
    const Outcome load =
        run.run({"CREATE FILE ZJOBSK", "MODIFY FILE ZJOBSK", "FIXFORM FROM JOBSKILL", "MATCH *", "ON NOMATCH INCLUDE",
                 "DATA ON JOBSKILL", "END", "CREATE FILE ZEMPLOY", "MODIFY FILE ZEMPLOY", "FIXFORM FROM EMPLOYEE",
                 "MATCH *", "ON NOMATCH INCLUDE", "DATA ON EMPLOYEE", "END"});
    ASSERT_TRUE(load.messages.empty()) << load.output;
    linkTo(fs::path(ZOLVA_EXAMPLES) / "EMPLOYEE.MAS", "EMPLOYEE");

    // The lines expected, from the employee records (id at column 2, job at 40) and the skills.
    const std::map<std::string, std::vector<std::string>> skills = {
        {"B32", {"Typing", "Filing"}}, {"P62", {"Payroll"}}, {"W41", {""}}};
    std::map<std::string, std::string> jobs;
    for (const std::string& line : linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "EMPLOYEE.FTM")))
        if (line.size() > 42 && line[0] == 'E')
            jobs[line.substr(1, 5)] = line.substr(39, 3);
    std::vector<std::vector<std::string>> expected;
    for (const auto& [id, job] : jobs) {
        const auto found = skills.find(job);
        bool first = true;
        for (const std::string& skill : found == skills.end() ? std::vector<std::string>{""} : found->second) {
            std::vector<std::string> words;
            if (first)
                words.push_back(id);
            words.push_back(job);
            if (!skill.empty())
                words.push_back(skill);
            expected.push_back(words);
            first = false;
        }
    }
    for (const std::string host : {"ZEMPLOY", "EMPLOYEE"}) {
        SCOPED_TRACE(host);
        const Outcome outcome = run.run({"TABLE FILE " + host, "PRINT JOBCODE SKILL BY EMP_ID", "END"});
        EXPECT_TRUE(outcome.messages.empty()) << outcome.output;
        std::vector<std::vector<std::string>> got;
        for (const auto& body : reportBodies(outcome.output))
            for (const std::string& line : body)
                got.push_back(wordsOf(line));
        EXPECT_EQ(got, expected) << outcome.output;
    }
}

}  // namespace
}  // namespace zolva::examples
