// Output the engine program cannot write, or writes into something other than a plain file, run
// through the real zavize: PostScript HOLD and styled OFFLINE files on a full device or below a
// file, PostScript written through links, pipes and devices, statistics files with text outside
// ASCII read back by readstat and pspp, record files without line ends, POST and OFFLINE files
// that cannot be written, dBASE into a pipe, and the fields of a styled heading.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/examples/hold_readers.h"

namespace zolva::examples {
namespace {

const fs::path kHoldFixtures = fs::path(ZOLVA_FIXTURES) / "hold";

bool contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

long countOf(const std::string& text, const std::string& piece)
{
    long n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// The names in a directory that are not the run's own files (the procedure, its output).
std::vector<std::string> namesIn(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name != "P.ZEX" && name != "out" && name != "reader.log")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Reads a pipe to its end in a thread of its own, as another program would.
class PipeReader {
public:
    explicit PipeReader(const fs::path& fifo) : thread_([this, fifo] { bytes_ = slurp(fifo); }) {}
    ~PipeReader()
    {
        if (thread_.joinable())
            thread_.join();
    }
    const std::string& bytes()
    {
        if (thread_.joinable())
            thread_.join();
        return bytes_;
    }

private:
    std::string bytes_;
    std::thread thread_;
};

// Ghostscript's verdict on a PostScript file: it renders every page without an error.
bool ghostscriptReads(const fs::path& file, const fs::path& directory)
{
    return runReader({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=nullpage", file.string()}, directory) ==
           0;
}

// A report of every data type the PostScript driver writes: alpha, date, integer, packed
// (LEDGER's amounts) and a missing RETURNS.
const std::vector<std::string> kSalesBody = {"PRINT UNITS RETURNS UNIT_PRICE BY REGION BY SALE_DATE",
                                             "IF STORE_CODE EQ E102", "IF SALE_DATE LT 19950110"};

class WriteFailuresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            GTEST_SKIP() << "zavize is not built in " << ZOLVA_BINDIR;
    }
    const fs::path& dir() const { return engine_.directory(); }

    EngineRun engine_;
};

// HOLD FORMAT PS and a styled OFFLINE report whose file cannot be written: a full device (a
// link to /dev/full), or a link into a directory that is a plain file (refused to root too).
TEST_F(WriteFailuresTest, PostScriptThatCannotBeWrittenFailsTheRequest)
{
    struct Case {
        const char* name;
        const char* file;    // the output file the request writes
        const char* target;  // what the link at its place points to
        std::vector<std::string> lines;
    };
    std::vector<std::string> hold = {"TABLE FILE SALES"};
    hold.insert(hold.end(), kSalesBody.begin(), kSalesBody.end());
    hold.insert(hold.end(), {"ON TABLE HOLD AS HPS FORMAT PS", "END"});
    std::vector<std::string> offline = {"SET PRINT = OFFLINE",       "SET STYLESHEET = SALES",
                                        "TABLE FILE LEDGER",         "SUM AMOUNT QUANTITY BY BRANCH BY ENTRY_DATE",
                                        "IF ENTRY_DATE LT 19950105", "END"};
    const std::vector<Case> cases = {
        {"HOLD PS on a full device", "HPS.PS", "/dev/full", hold},
        {"HOLD PS below a plain file", "HPS.PS", "plain/HPS.PS", hold},
        {"styled OFFLINE on a full device", "OFFLINE.FTM", "/dev/full", offline},
        {"styled OFFLINE below a plain file", "OFFLINE.FTM", "plain/OFFLINE.FTM", offline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun run;
        {
            std::ofstream(run.directory() / "plain") << "a plain file\n";
        }
        fs::create_symlink(c.target, run.directory() / c.file);
        const Outcome outcome = run.run(c.lines);
        ASSERT_TRUE(outcome.exited) << outcome.output;
        EXPECT_NE(outcome.status, 0) << outcome.output;
        EXPECT_TRUE(contains(outcome.messages, std::string("(ZOL350) CANNOT WRITE TO FILE ") + c.file))
            << outcome.output;
        // The link stays, and no temporary file is left beside it.
        EXPECT_TRUE(fs::is_symlink(run.directory() / c.file));
        EXPECT_EQ(namesIn(run.directory()), (std::vector<std::string>{c.file, "plain"})) << outcome.output;
        EXPECT_EQ(slurp(run.directory() / "plain"), "a plain file\n");
    }
}

// The PostScript writer replaces the file through a temporary file as every writer does: a link
// is followed to its file and stays, a pipe and a device are written into and stay.
TEST_F(WriteFailuresTest, PostScriptIsWrittenThroughLinksPipesAndDevices)
{
    if (!onPath("gs"))
        GTEST_SKIP() << "Ghostscript is not installed";
    enum class Place { plain, link, fifo, device };
    struct Case {
        const char* name;
        Place place;
    };
    const std::vector<Case> cases = {
        {"a new file", Place::plain},
        {"a link to a file in another directory", Place::link},
        {"a named pipe", Place::fifo},
        {"a link to a device", Place::device},
    };
    std::vector<std::string> lines = {"TABLE FILE SALES"};
    lines.insert(lines.end(), kSalesBody.begin(), kSalesBody.end());
    lines.insert(lines.end(), {"ON TABLE HOLD AS HPS FORMAT PS", "END"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun run;
        const fs::path file = run.directory() / "HPS.PS";
        const fs::path elsewhere = run.directory() / "sub" / "kept.ps";
        fs::create_directories(elsewhere.parent_path());
        std::unique_ptr<PipeReader> reader;
        if (c.place == Place::link) {
            {
                std::ofstream(elsewhere) << "old\n";
            }
            fs::permissions(elsewhere, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            fs::create_symlink("sub/kept.ps", file);
        } else if (c.place == Place::fifo) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            reader = std::make_unique<PipeReader>(file);
        } else if (c.place == Place::device) {
            fs::create_symlink("/dev/null", file);
        }
        const Outcome outcome = run.run(lines);
        ASSERT_TRUE(outcome.exited) << outcome.output;
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        std::string written;
        switch (c.place) {
            case Place::plain:
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
                written = slurp(file);
                break;
            case Place::link:
                EXPECT_TRUE(fs::is_symlink(file));
                EXPECT_EQ(fs::read_symlink(file), "sub/kept.ps");
                // The file keeps its permissions.
                EXPECT_EQ(fs::status(elsewhere).permissions() & fs::perms::all,
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
                written = slurp(elsewhere);
                break;
            case Place::fifo:
                EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file)));
                written = reader->bytes();
                break;
            case Place::device:
                EXPECT_TRUE(fs::is_symlink(file));
                EXPECT_TRUE(fs::is_character_file(fs::status(file)));
                break;
        }
        if (c.place != Place::device) {
            EXPECT_EQ(written.rfind("%!PS-Adobe-3.0", 0), 0u);
            EXPECT_NE(written.find("%%EOF"), std::string::npos);
            const fs::path copy = run.directory() / "copy.ps";
            {
                std::ofstream(copy, std::ios::binary) << written;
            }
            EXPECT_TRUE(ghostscriptReads(copy, run.directory())) << slurp(run.directory() / "reader.log");
        }
        // Nothing else beside the file: no temporary file left.
        for (const std::string& name : namesIn(run.directory()))
            EXPECT_TRUE(name == "HPS.PS" || name == "sub" || name == "copy.ps") << name;
    }
}

// SAS, SPSS and Stata files hold their text in UTF-8, as their readers expect: every row of a
// fixture with accented letters, Greek and symbols of the OEM code page reads back whole, with
// its integer, packed, date and missing values.
TEST_F(WriteFailuresTest, StatisticsFilesHoldTheirTextInUtf8)
{
    fs::copy_file(kHoldFixtures / "CAFES.MAS", dir() / "CAFES.MAS");
    fs::copy_file(kHoldFixtures / "CAFES.FTM", dir() / "CAFES.FTM");
    struct Case {
        const char* format;
        const char* file;
    };
    const std::vector<Case> cases = {{"SAS", "CS.sas7bdat"}, {"SPSS", "CP.sav"}, {"STATA", "CT.dta"}};
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        const std::string name = fs::path(c.file).stem().string();
        lines.insert(lines.end(), {"TABLE FILE CAFES", "PRINT NAME TOWN VISITS TAKINGS OPENED RATING",
                                   "ON TABLE HOLD AS " + name + " FORMAT " + c.format, "END"});
    }
    const Outcome outcome = engine_.run(lines);
    ASSERT_TRUE(outcome.exited) << outcome.output;
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    if (!fs::exists(dir() / "CS.sas7bdat"))
        GTEST_SKIP() << "the statistics transfer component is not built";
    // Name and town as UTF-8, visits, takings, and the rating (missing in the second row).
    const std::vector<std::vector<std::string>> expected = {
        {"Café Müller", "Zürich", "120.00", "1520.50", "4.00"},
        {"Crème Brûlée", "Málaga", "75.00", "980.25", ""},
        {"\u03a3\u2265\u00bd Corner", "Århus", "9.00", "-12.75", "2.00"},
        {"Plain Tea", "Leeds", "31.00", "0.00", "5.00"},
    };
    const auto check = [&](const std::vector<std::vector<std::string>>& rows, const std::string& reader,
                           const std::vector<std::string>& dates) {
        SCOPED_TRACE(reader);
        ASSERT_EQ(rows.size(), expected.size() + 1);  // the names, then every row
        EXPECT_EQ(rows[0], (std::vector<std::string>{"NAME", "TOWN", "VISITS", "TAKINGS", "OPENED", "RATING"}));
        for (size_t r = 0; r < expected.size(); ++r) {
            SCOPED_TRACE(r);
            const auto& row = rows[r + 1];
            ASSERT_EQ(row.size(), 6u);
            EXPECT_EQ(row[0], expected[r][0]);
            EXPECT_EQ(row[1], expected[r][1]);
            EXPECT_EQ(row[2], expected[r][2]);
            EXPECT_EQ(row[3], expected[r][3]);
            EXPECT_EQ(row[4], dates[r]);
            EXPECT_EQ(row[5], expected[r][4]);
        }
    };
    if (onPath("readstat")) {
        // readstat gives dates as days since 1960 (SAS, Stata) or seconds since 1582 (SPSS).
        const std::vector<std::string> days = {"12478.00", "12798.00", "12418.00", "12935.00"};
        const std::vector<std::string> seconds = {"12981859200.00", "13009507200.00", "12976675200.00",
                                                  "13021344000.00"};
        for (const Case& c : cases) {
            const std::string out = std::string("readstat-") + c.format + ".csv";
            ASSERT_EQ(runReader({"readstat", c.file, out}, dir()), 0) << slurp(dir() / "reader.log");
            check(csvFigures(dir() / out), std::string("readstat ") + c.file,
                  std::string(c.format) == "SPSS" ? seconds : days);
        }
    }
    if (onPath("pspp-convert")) {
        ASSERT_EQ(runReader({"pspp-convert", "CP.sav", "pspp.csv"}, dir()), 0) << slurp(dir() / "reader.log");
        check(csvFigures(dir() / "pspp.csv"), "pspp-convert CP.sav",
              {"03/01/1994", "01/15/1995", "12/31/1993", "06/01/1995"});
    }
}

// A help text or a style sheet that never ends a line (a device such as /dev/zero, or a file
// with an overlong line) is read up to the record that is too long, with a message, and the
// run goes on at once.
TEST_F(WriteFailuresTest, RecordFilesStopAtARecordLongerThanTheirLength)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* message;   // the message that says where the reading stopped
        const char* shown;     // a text the run shows, or empty
        const char* notShown;  // a text past the stop, never shown, or empty
    };
    {
        std::ofstream help(dir() / "LONG.HLP", std::ios::binary);
        help << "First line of help\n" << std::string(5000, 'x') << "\nNever shown\n";
        std::ofstream sheet(dir() / "LONG.STY", std::ios::binary);
        sheet << "TYPE=REPORT, GRID=OFF, $\n" << std::string(300, ' ') << "TYPE=DATA, $\nTYPE=TITLE, $\n";
    }
    fs::create_symlink("/dev/zero", dir() / "ZERO.STY");
    const std::vector<Case> cases = {
        {"HELP through a FILEDEF to /dev/zero",
         {"FILEDEF ZH DISK /dev/zero", "HELP ZH"},
         "(ZOL10560) RECORD LONGER THAN ITS LENGTH: THE FILE IS READ UP TO IT: /dev/zero, RECORD NUMBER 1",
         "",
         ""},
        {"HELP of a file with a long line", {"HELP LONG"}, "RECORD NUMBER 2", "First line of help", "Never shown"},
        {"CHECK STYLE of a sheet that is /dev/zero",
         {"CHECK STYLE ZERO"},
         "(ZOL10560) RECORD LONGER THAN ITS LENGTH: THE FILE IS READ UP TO IT: ZERO.STY, RECORD NUMBER 1",
         "",
         "NO ERRORS"},
        {"CHECK STYLE of a sheet with a long line", {"CHECK STYLE LONG"}, "LONG.STY, RECORD NUMBER 2", "", "NO ERRORS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        const Outcome outcome = engine_.run(c.lines);
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(outcome.exited) << outcome.output.substr(0, 2000);
        EXPECT_LT(took, std::chrono::seconds(5));
        EXPECT_LT(outcome.output.size(), 20000u);
        EXPECT_TRUE(contains(outcome.messages, c.message)) << outcome.output.substr(0, 2000);
        if (*c.shown != '\0') {
            EXPECT_NE(outcome.output.find(c.shown), std::string::npos);
        }
        if (*c.notShown != '\0') {
            EXPECT_EQ(outcome.output.find(c.notShown), std::string::npos);
        }
        // A long help line is shown cut at the record length.
        if (std::string(c.name) == "HELP of a file with a long line") {
            EXPECT_NE(outcome.output.find(std::string(4095, 'x')), std::string::npos);
            EXPECT_EQ(outcome.output.find(std::string(4096, 'x')), std::string::npos);
        }
    }
}

// A POST file that cannot be written fails the request once the report is printed whole; an
// OFFLINE file that cannot be made says so once; a dBASE file held into a pipe is the same
// stream as a plain file holds; a styled heading takes its embedded fields.
TEST_F(WriteFailuresTest, PostOfflineDbaseAndStyledHeadings)
{
    {
        SCOPED_TRACE("POST to a full device");
        EngineRun run;
        fs::create_symlink("/dev/full", run.directory() / "BALPOST.FTM");
        const Outcome outcome =
            run.run({"TABLE FILE LEDGER", "SUM AMOUNT QUANTITY", "FOR ACCOUNT",
                     "4010 AS 'Sales' LABEL SALES POST TO BALPOST OVER", "4020 AS 'Service' LABEL SERV POST TO BALPOST",
                     "FOOTING", "\"End of the list\"", "END"});
        ASSERT_TRUE(outcome.exited) << outcome.output;
        EXPECT_NE(outcome.status, 0) << outcome.output;
        EXPECT_TRUE(contains(outcome.messages, "(ZOL350) CANNOT WRITE TO FILE BALPOST.FTM")) << outcome.output;
        // The report goes on to its end: both rows (packed sums) and the footing.
        EXPECT_NE(outcome.output.find("761161.99"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("190621.06"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("End of the list"), std::string::npos) << outcome.output;
        EXPECT_TRUE(fs::is_symlink(run.directory() / "BALPOST.FTM"));
    }
    {
        SCOPED_TRACE("OFFLINE file below a plain file");
        EngineRun run;
        {
            std::ofstream(run.directory() / "plain") << "x\n";
        }
        const Outcome outcome =
            run.run({"FILEDEF OFFLINE DISK plain/OUT.PRN", "SET PRINT = OFFLINE", "TABLE FILE SALES",
                     "PRINT UNITS RETURNS UNIT_PRICE BY REGION BY SALE_DATE", "IF UNITS GT 80", "END"});
        ASSERT_TRUE(outcome.exited) << outcome.output;
        EXPECT_NE(outcome.status, 0) << outcome.output;
        EXPECT_EQ(countOf(outcome.output, "(ZOL10610) PRINTER FILE CANNOT BE WRITTEN"), 1) << outcome.output;
    }
    {
        SCOPED_TRACE("DBASE held into a pipe");
        const std::string request = "PRINT UNITS RETURNS UNIT_PRICE BY REGION BY SALE_DATE";
        EngineRun run;
        ASSERT_EQ(::mkfifo((run.directory() / "HP.DBF").c_str(), 0600), 0);
        PipeReader reader(run.directory() / "HP.DBF");
        const Outcome outcome =
            run.run({"TABLE FILE SALES", request, "IF STORE_CODE EQ E102", "ON TABLE HOLD AS HP FORMAT DBASE", "END",
                     "TABLE FILE SALES", request, "IF STORE_CODE EQ E102", "ON TABLE HOLD AS HF FORMAT DBASE", "END"});
        ASSERT_TRUE(outcome.exited) << outcome.output;
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        const std::string plain = slurp(run.directory() / "HF.DBF");
        ASSERT_FALSE(plain.empty());
        EXPECT_EQ(reader.bytes(), plain);
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(run.directory() / "HP.DBF")));
        if (havePythonModule("dbfread")) {
            {
                std::ofstream(run.directory() / "piped.dbf", std::ios::binary) << reader.bytes();
            }
            // Every record read back, as many as the report has lines.
            ASSERT_EQ(runReader({"/usr/bin/python3", "-c",
                                 "import sys, dbfread\n"
                                 "print(len(list(dbfread.DBF(sys.argv[1], char_decode_errors='strict'))))",
                                 "piped.dbf"},
                                run.directory()),
                      0)
                << slurp(run.directory() / "reader.log");
            const auto counted = linesOf(slurp(run.directory() / "reader.log"));
            ASSERT_FALSE(counted.empty());
            const std::string lines = wordsOf(outcome.output.substr(outcome.output.find("LINES="))).at(1);
            EXPECT_EQ(counted.back(), lines);
        }
    }
    {
        SCOPED_TRACE("fields of a styled heading");
        EngineRun run;
        const Outcome outcome =
            run.run({"SET PRINT = OFFLINE", "SET STYLESHEET = SALES", "TABLE FILE SALES", "HEADING",
                     "\"Units of <REGION in <CITY from <SALE_DATE\"", "SUM UNITS BY REGION BY CITY BY SALE_DATE",
                     "IF STORE_CODE EQ E102", "IF SALE_DATE LT 19950105", "END"});
        ASSERT_TRUE(outcome.exited) << outcome.output;
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_EQ(outcome.output.find("bad pobject"), std::string::npos) << outcome.output;
        const std::string ps = slurp(run.directory() / "OFFLINE.FTM");
        EXPECT_NE(ps.find("(Units of ) SH"), std::string::npos);
        EXPECT_NE(ps.find("(EAST ) SH"), std::string::npos) << ps.substr(0, 3000);
        EXPECT_NE(ps.find(" in ) SH"), std::string::npos);
    }
}

}  // namespace
}  // namespace zolva::examples
