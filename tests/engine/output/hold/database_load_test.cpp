// HOLD FORMAT ZOLVA: the load procedure ZOL$HOLD.ZEX for a new and an existing database (goldens
// reviewed by hand), the database description through the HOLD record routines, and the
// engine program running the procedure's lines: a failed database verb stops it before it
// deletes the held records.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/blocks/setpar.h"
#include "engine/output/hold/database_load.h"
#include "tests/engine/output/hold/held_extract.h"
#include "tests/support/sample_data.h"
#include "tests/examples/engine_run.h"

namespace zolva::engine::output {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;

// Checks the database load in three stages: the procedure lines built from a LoadProcedure, the
// files HLDLOD writes for a prepared request, and the engine program running such lines. lines()
// and golden() turn generated and expected text into lists of lines, so a newline at the end of a
// file makes no difference. The procedure deletes itself by its path, which depends on the run, so
// the HLDLOD tests put the actual path into the golden lines before comparing.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::vector<std::string> golden(const char* name)
{
    return lines(fileBytes(fs::path(ZOLVA_FIXTURES) / "holdbin" / name));
}

TEST(LoadProcedureTest, LinesForANewAndAnExistingDatabase)
{
    // Only the database name is set; the variants below start from these defaults and switch
    // single flags off.
    LoadProcedure fresh;
    fresh.database = "SALESDB";
    EXPECT_EQ(loadProcedureLines(fresh), golden("zol_hold_new.zex"));
    LoadProcedure existing = fresh;
    existing.newDatabase = false;
    existing.messagesWereOn = false;  // messages were off already: they stay off
    EXPECT_EQ(loadProcedureLines(existing), golden("zol_hold_existing.zex"));
    // Columns of the records: the words at 1, "FILE" at 10, the name at 16.
    const auto all = loadProcedureLines(fresh);
    // CREATE fills columns 1 to 6, three blanks bring FILE to column 10, and two more bring
    // SALESDB to column 16.
    EXPECT_NE(std::find(all.begin(), all.end(), "CREATE   FILE  SALESDB"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "FIXFORM FROM ZOL$HOLD ALIAS"), all.end());
    LoadProcedure keptSettings = fresh;
    keptSettings.turnZol441Off = false;
    // With the flag off, no line may mention the message at all, neither to silence it nor to
    // restore it.
    for (const std::string& line : loadProcedureLines(keptSettings))
        EXPECT_EQ(line.find("ZOL441"), std::string::npos);
}

// Points TEMP at the test's own directory, so that the procedure HLDLOD writes lands there, and
// puts the variable back afterwards.
class DatabaseLoadTest : public testing::HeldExtractTest {
protected:
    void SetUp() override
    {
        HeldExtractTest::SetUp();
        const char* temp = std::getenv("TEMP");
        // The value is copied because setenv may invalidate the pointer from getenv. An unset
        // variable is kept apart from an empty one, so TearDown can unset it again.
        savedTemp_ = temp ? std::optional<std::string>(temp) : std::nullopt;
        setenv("TEMP", directory().c_str(), 1);
    }
    void TearDown() override
    {
        if (savedTemp_)
            setenv("TEMP", savedTemp_->c_str(), 1);
        else
            unsetenv("TEMP");
        HeldExtractTest::TearDown();
    }
    // Prepares the request before filling the HOLD blocks, then runs HLDLOD. The tests pass -1 for
    // a new database and 0 for an existing one. A failed ASSERT_TRUE leaves only this helper, not
    // the test that called it.
    void load(int32_t targetType)
    {
        ASSERT_TRUE(prepareRequest({"SUM UNITS REVENUE", "BY REGION", "BY PRODUCT"}, 2));
        engineBlock<HOLDBLK>().setZolvaLoadFlag(1);
        engineBlock<HOLDBLK>().setTargetType(targetType);
        // The hold name is that of the extract the procedure reads; the saved name is the
        // database, and the description file is named after it.
        engineBlock<HLDNAM>().setHoldName("ZOL$HOLD");
        engineBlock<HLDNAM>().setSavedName("SALESDB");
        HLDLOD();
    }
    std::optional<std::string> savedTemp_;
};

TEST_F(DatabaseLoadTest, ANewDatabaseGetsItsDescriptionAndProcedure)
{
    load(-1);
    ASSERT_EQ(error(), 0) << terminalText();
    // Each BY field gets a segment of its own, PRODUCT's being the child of REGION's, and the
    // summed fields join the lowest one. A column title goes on a continuation line.
    EXPECT_EQ(fileBytes(directory() / "SALESDB.MAS"),
              "$ HELD FILE: written by HOLD\n"
              "FILENAME=SALESDB, SUFFIX=ZOL, $\n"
              "SEGNAME=S1, SEGTYPE=S1, $\n"
              "FIELDNAME=REGION, ALIAS=RGN, USAGE=A5, $\n"
              "SEGNAME=S2, SEGTYPE=S1, PARENT=S1, $\n"
              "FIELDNAME=PRODUCT, ALIAS=PCODE, USAGE=A3,\n   TITLE='Product,Code', $\n"
              "FIELDNAME=UNITS, ALIAS=UNT, USAGE=I5,\n   TITLE='Units,Sold', $\n"
              "FIELDNAME=REVENUE, ALIAS=, USAGE=D12.2, $\n");
    const std::string path = loadProcedurePath();
    ASSERT_FALSE(path.empty());
    // Going up twice from the file must give the TEMP directory, so the procedure lies exactly one
    // directory below it.
    EXPECT_EQ(fs::path(path).parent_path().parent_path(), directory()) << "in the private directory";
    auto expected = golden("zol_hold_new.zex");
    // The golden names the procedure without a directory, while the written one deletes itself by
    // its full path.
    for (std::string& line : expected)
        if (line == "DOS DEL ZOL$HOLD.ZEX")
            line = "DOS DEL " + path;
    EXPECT_EQ(lines(fileBytes(path)), expected);
    EXPECT_EQ(testing::trimmedText(std::string(engineBlock<HLDNAM>().holdName())), "ZOL$HOLD");
    EXPECT_EQ(testing::trimmedText(std::string(engineBlock<HLDNAM>().savedName())), "SALESDB");
}

TEST_F(DatabaseLoadTest, AnExistingDatabaseKeepsItsDescription)
{
    {
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // load looks for it.
        std::ofstream(directory() / "SALESDB.MAS") << "FILENAME=SALESDB, SUFFIX=ZOL, $\n";
    }
    // With this setting the procedure must equal the golden that the first test gets with
    // messagesWereOn false.
    engineBlock<SETPAR>().setMessageSetting(1);
    load(0);
    ASSERT_EQ(error(), 0) << terminalText();
    // The one-line description must come back byte for byte; a rewritten one would list segments
    // and fields.
    EXPECT_EQ(fileBytes(directory() / "SALESDB.MAS"), "FILENAME=SALESDB, SUFFIX=ZOL, $\n");
    auto expected = golden("zol_hold_existing.zex");
    for (std::string& line : expected)
        if (line == "DOS DEL ZOL$HOLD.ZEX")
            line = "DOS DEL " + loadProcedurePath();
    EXPECT_EQ(lines(fileBytes(loadProcedurePath())), expected);
}

// The engine program runs the procedure lines: a refused step sets &RETCODE and the -IF skips
// to the label, past the deletes; DOS DEL deletes by path, with no shell between.
TEST(LoadProcedureRun, AFailedStepStopsTheLoadBeforeTheDeletes)
{
    examples::EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    const auto touch = [&](const char* name) { std::ofstream(run.directory() / name) << "x\n"; };
    touch("ZOL$HOLD.FTM");
    touch("ZOL$HOLD.MAS");
    auto procedure = golden("zol_hold_new.zex");
    // The directory has no SALESDB description, so the CREATE line fails and the held files must
    // outlive the run.
    const auto outcome = run.run(procedure);
    EXPECT_TRUE(outcome.exited);
    EXPECT_TRUE(fs::exists(run.directory() / "ZOL$HOLD.FTM")) << outcome.output;
    EXPECT_TRUE(fs::exists(run.directory() / "ZOL$HOLD.MAS")) << outcome.output;

    struct Case {
        const char* name;
        std::vector<std::string> present;  // files made before the run
        std::vector<std::string> left;     // files there after it
    };
    // A shell would expand $B in A$B.TXT and delete some other name, so the first case also shows
    // that the path is passed as written. In the second case that file is absent, its delete
    // fails, and the jump to SKIP leaves C.TXT in place.
    const std::vector<Case> cases = {
        {"both deletes run", {"A$B.TXT", "C.TXT"}, {}},
        {"a failed delete skips to the label", {"C.TXT"}, {"C.TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new run for each case, so files left by one cannot satisfy the checks of the next.
        examples::EngineRun each;
        for (const auto& name : c.present)
            std::ofstream(each.directory() / name) << "x\n";
        const auto done = each.run(
            {"DOS DEL A$B.TXT", "-IF &RETCODE NE 0 GOTO SKIP;", "DOS DEL C.TXT", "-SKIP", "-TYPE AFTER THE LABEL"});
        // The text after the label must appear in both cases, which shows that a failed delete
        // skips lines but does not end the procedure.
        EXPECT_NE(done.output.find("AFTER THE LABEL"), std::string::npos) << done.output;
        for (const char* name : {"A$B.TXT", "C.TXT"}) {
            const bool expected = std::find(c.left.begin(), c.left.end(), name) != c.left.end();
            EXPECT_EQ(fs::exists(each.directory() / name), expected) << name << "\n" << done.output;
        }
    }
}

TEST(LoadProcedureRun, FailedDatabaseVerbsSetTheReturnCode)
{
    examples::EngineRun run;
    if (!run.available())
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    // No SALESDB master: CREATE fails with 10709; a MODIFY without MATCH is refused before it
    // reads anything (10705); USE ... NEW is taken.
    const auto outcome =
        run.run({"CREATE FILE SALESDB", "-IF &RETCODE EQ 10709 GOTO REFUSED;", "-TYPE NOT REFUSED", "-REFUSED",
                 "MODIFY FILE SALESDB", "FIXFORM FROM ZOL$HOLD ALIAS", "DATA ON ZOL$HOLD", "END",
                 "-IF &RETCODE NE 10705 GOTO NOWHERE;", "USE REPLACE", "SALESDB.ZOL NEW", "END",
                 "-IF &RETCODE NE 0 GOTO NOWHERE;", "-TYPE ALL REFUSED", "-GOTO MISSING", "-TYPE NOT REACHED"});
    EXPECT_EQ(outcome.output.find("NOT REFUSED"), std::string::npos) << outcome.output;
    // Printed only if both jumps to NOWHERE were passed by, that is, after 10705 from MODIFY and 0
    // from USE.
    EXPECT_NE(outcome.output.find("ALL REFUSED"), std::string::npos) << outcome.output;
    // MISSING is not a label of the procedure, so the run must not go on to the line after that
    // -GOTO.
    EXPECT_EQ(outcome.output.find("NOT REACHED"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("(ZOL10709)"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("(ZOL10705)"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("(ZOL10439)"), std::string::npos) << outcome.output;
    // USE with NEW only announces the database; it must not create the file.
    EXPECT_FALSE(fs::exists(run.directory() / "SALESDB.ZOL"));
}

}  // namespace
}  // namespace zolva::engine::output
