// The query command "? subject" of zavize: every subject the Query dialog offers answers, with
// what the engine holds; a drive line does nothing.
#include "tests/support/scratch_dir.h"
#include "tests/support/test_place.h"
#include "zavize_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives each test its own scratch folder with copies of the join fixtures, in which zavize is run;
// a test may move the copies without touching the fixtures.
class QuerySubjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(zolva::test::zavizeProgram()))
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        scratch_.emplace("zolva-query");
        for (const auto& entry : fs::directory_iterator(fs::path(ZOLVA_FIXTURES) / "engine" / "join"))
            fs::copy_file(entry.path(), scratch_->path() / entry.path().filename());
    }
    // Optional because SetUp makes the folder only after it has found zavize; a skipped test
    // leaves it empty.
    std::optional<zolva::test::ScratchDir> scratch_;
};

TEST_F(QuerySubjectsTest, EverySubjectAnswersWithWhatTheEngineHolds)
{
    // These commands put something into the settings, file definitions, DEFINE fields, joins and
    // LET list, so that the answers below have content to show. Subjects they do not touch answer
    // with their empty form, such as NO USE LIST.
    const std::string state =
        "SET LINES = 40\nFILEDEF OUT DISK out.txt LRECL 80\n"
        "DEFINE FILE SALES\nNET/D12.2 = UNITS * 2;\nEND\n"
        "JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1\nLET DAYS = 365\n";
    struct Case {
        const char* subject;
        const char* answer;
    };
    const Case cases[] = {
        {"STAT", "RETCODE OF THE LAST COMMAND = 0"},
        {"SET", " LINES         = 40"},
        {"SET GRAPH", "GRAPH SETTINGS:"},
        {"HOLD", " NO HOLD FILES"},
        {"DEFINE", "  NET          D12.2    = UNITS * 2"},
        {"USE", " NO USE LIST"},
        {"SU", "NO SHARED DATABASE SERVER"},
        {"FILE SALES", "  FIELDS: 8  SEGMENTS: 2"},
        {"FDT SALES", "  SUPPLIER"},
        {"LET", "  DAYS = 365"},
        {"JOIN", "  JOIN PRODUCT IN SALES TO PROD_CODE IN PRODUCTS AS J1"},
        {"RELEASE", "ZOLVA REPORT ENGINE"},
        {"FILEDEF", "LRECL 80"},
        {"LINK", "NO HOST LINK"},
        {"PFKEY", " PF01          = RETURN"},
        {"CONFIG", " ZOLPATH: "},
        {"&&", " &RETCODE = 0"},
        {"DEVICE", " PRINT = ONLINE"},
        {"COMBINE", " NO COMBINED FILES"},
        {"COLOR", " FORECOLOR"},
        {"PATH", " MASTER FILES ARE LOOKED FOR IN:"},
        {"STYLE", " STYLESHEET = "},
    };
    for (const Case& c : cases) {
        // Each subject gets a run of its own, so state is sent again ahead of the query; what one
        // run set is not there in the next.
        const auto result = zolva::test::runZavize(scratch_->path(), state + "? " + c.subject + "\n");
        EXPECT_EQ(result.status, 0) << c.subject << "\n" << result.output;
        EXPECT_NE(result.output.find(c.answer), std::string::npos) << c.subject << "\n" << result.output;
    }
    const auto unknown = zolva::test::runZavize(scratch_->path(), "? NOTHING\n");
    // An unknown subject ends the run with a nonzero status, and the message repeats the subject.
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.output.find("(ZOL10750) QUERY SUBJECT NOT KNOWN: NOTHING"), std::string::npos) << unknown.output;
}

// DAYS is moved into a subfolder so that ? FDT DAYS depends on the CD before it. The line C: and
// the CD back follow, and ? PATH must then report the scratch folder.
TEST_F(QuerySubjectsTest, AFileElsewhereIsDescribedAndTheFolderStays)
{
    fs::create_directories(scratch_->path() / "other");
    fs::rename(scratch_->path() / "DAYS.MAS", scratch_->path() / "other" / "DAYS.MAS");
    fs::rename(scratch_->path() / "DAYS.FTM", scratch_->path() / "other" / "DAYS.FTM");
    const auto result = zolva::test::runZavize(
        scratch_->path(), "CD other\n? FDT DAYS\nC:\nCD " + scratch_->path().string() + "\n? PATH\n");
    EXPECT_EQ(result.status, 0) << result.output;
    for (const char* line : {" FILE DAYS  SUFFIX=FIX", "  DAY_CODE     DC           A4", "  RECORDS: 3", "DATA FILE: "})
        EXPECT_NE(result.output.find(line), std::string::npos) << line << "\n" << result.output;
    EXPECT_NE(result.output.find(" WORKING FOLDER: " + scratch_->path().string() + "\n"), std::string::npos)
        << result.output;
}

}  // namespace
