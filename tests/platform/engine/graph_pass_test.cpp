// GRAPH requests run by the engine program over the sample sales file: the points it prints
// alone are awk's sums of the data file, under the workbench it sends them as a graph file,
// and what a chart cannot show gets a message and no points.
#include "tests/support/scratch_dir.h"
#include "tests/support/test_place.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A status of -1 stands for a program that could not be started or did not exit normally.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs program with the words in folder, input on standard input.
Outcome runIn(const zolva::test::ScratchDir& folder, const std::vector<std::string>& words, const std::string& input)
{
    // Standard input comes from a file, so the program meets the end of input and cannot wait for
    // a terminal.
    folder.write("in", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (folder / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Actions run in the child in the order they were added, so the three files are opened before
    // the directory changes. Only the child moves; the test process stays where it is.
    posix_spawn_file_actions_addchdir_np(&actions, folder.str().c_str());
    // argv needs pointers to writable characters, so the words are copied. The copies must outlive
    // the spawn call and not be moved once their pointers are taken.
    std::vector<std::string> args = words;
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    // The argument list must end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    // A name without a slash, such as awk, is looked up in PATH. Failure comes back as an error
    // number in the return value.
    const int started = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The status is still -1 here, so a caller that checks for 0 sees the failure.
    if (started != 0)
        return outcome;
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = slurp(folder / "out");
    outcome.err = slurp(folder / "err");
    // The three stream files are removed so that only the test's files and those the program made
    // itself stay in the folder.
    fs::remove(folder / "in");
    fs::remove(folder / "out");
    fs::remove(folder / "err");
    return outcome;
}

// The words of each line.
std::vector<std::vector<std::string>> wordsOfLines(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;)
            row.push_back(word);
        // Lines without words are dropped, so a caller may read the first word of any row.
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

class GraphPassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(fs::path(ZOLVA_BINDIR) / "zavize"))
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        // The engine runs in the scratch folder, so the sample master and its data have to be
        // there.
        for (const char* name : {"SALES.MAS", "SALES.FTM"})
            fs::copy_file(fs::path(ZOLVA_EXAMPLES) / name, folder_ / name);
    }
    // The held rows and graph files of the run are gone from the private directory.
    void TearDown() override
    {
        // The directory's name ends in the user's number: for user 1000 it is zolva-1000 in the
        // temporary directory.
        const fs::path mine = fs::temp_directory_path() / ("zolva-" + std::to_string(::getuid()));
        std::error_code error;
        // With the error code, a directory that does not exist gives an empty loop instead of an
        // exception.
        for (const auto& entry : fs::directory_iterator(mine, error)) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.starts_with("ZG") || name.starts_with("graph")) << name << " is left behind";
        }
    }
    // The procedure is stored as g.zex and called as g, without its suffix. Standard input is
    // empty, so this is a plain run and not a workbench session.
    Outcome engine(const std::string& procedure)
    {
        folder_.write("g.zex", procedure);
        Outcome outcome = runIn(folder_, {std::string(ZOLVA_BINDIR) + "/zavize", "g"}, "");
        fs::remove(folder_ / "g.zex");
        return outcome;
    }
    zolva::test::ScratchDir folder_{"graph-pass"};
};

// Each case: the graph request's lines, and the awk program that sums the same per X value
// (the sales record: REGION 1-5, CITY 10-21, PRODUCT 22-24, CATEGORY 25-32, SALE_DATE 33-40,
// UNITS 41-45, UNIT_PRICE 46-52, RETURNS 53-55, blank when not counted).
TEST_F(GraphPassTest, ThePointsAreTheSumsOfTheDataFile)
{
    struct Case {
        const char* name;
        const char* request;
        const char* awk;
    };
    // awk counts columns from 1, so UNITS in 41-45 is substr($0,41,5). A blank RETURNS adds 0 to
    // its sum. Dates are compared as eight digits, whose text order is the date order, and the key
    // 19950109 is rewritten as 1995/01/09 to match the printed form. "WEST " carries the blank
    // that fills REGION to five characters.
    const Case cases[] = {
        {"integer and defined decimal across an alphanumeric", "SUM UNITS REVENUE\nACROSS REGION\n",
         R"awk({k=substr($0,1,5); u[k]+=substr($0,41,5); r[k]+=substr($0,41,5)*substr($0,46,7)}
            END{for(k in u) printf "%s %d %.2f\n", k, u[k], r[k]})awk"},
        {"a field with missing values by category", "SUM RETURNS AS 'Returned'\nBY CATEGORY\n",
         R"awk({k=substr($0,25,8); r[k]+=substr($0,53,3)} END{for(k in r) printf "%s %d\n", k, r[k]})awk"},
        {"decimal by a date, with a condition", "SUM UNIT_PRICE\nBY SALE_DATE\nWHERE SALE_DATE LT 19950110;\n",
         R"awk(substr($0,33,8)<"19950110"{k=substr($0,33,4)"/"substr($0,37,2)"/"substr($0,39,2);
            p[k]+=substr($0,46,7)} END{for(k in p) printf "%s %.2f\n", k, p[k]})awk"},
        {"a count of an alphanumeric across products", "SUM CNT.CITY\nACROSS PRODUCT\nWHERE REGION EQ 'WEST';\n",
         R"awk(substr($0,1,5)=="WEST "{c[substr($0,22,3)]++} END{for(k in c) printf "%s %d\n", k, c[k]})awk"},
    };
    for (const Case& c : cases) {
        const Outcome graph = engine(std::string("GRAPH FILE SALES\n") + c.request + "END\n");
        ASSERT_EQ(graph.status, 0) << c.name << ": " << graph.err;
        const Outcome awk = runIn(folder_, {"awk", c.awk, "SALES.FTM"}, "");
        ASSERT_EQ(awk.status, 0) << c.name << ": " << awk.err;
        // awk walks its arrays in no set order, so both sides go into maps and are compared by X
        // value.
        std::map<std::string, std::vector<std::string>> expected;
        for (const auto& row : wordsOfLines(awk.out))
            expected[row[0]] = std::vector<std::string>(row.begin() + 1, row.end());
        // The printed points: a title line, then the X value and the series' values.
        std::map<std::string, std::vector<std::string>> printed;
        bool titles = false;
        for (const auto& row : wordsOfLines(graph.out)) {
            // A line of points has the X value and one word for each series: with two series,
            // three words. Lines of another length are passed over, as is the record count.
            if (row.size() != expected.begin()->second.size() + 1 || row[0] == "RECORDS=")
                continue;
            // The first line of the right length holds the column titles, not a point.
            if (!titles) {
                titles = true;
                continue;
            }
            printed[row[0]] = std::vector<std::string>(row.begin() + 1, row.end());
        }
        EXPECT_FALSE(expected.empty()) << c.name;
        // Values are compared as text, so the number of decimals has to agree as well; awk's %.2f
        // sets two of them.
        EXPECT_EQ(printed, expected) << c.name << ":\n" << graph.out;
    }
}

TEST_F(GraphPassTest, WhatAChartCannotShowGetsAMessageAndNoPoints)
{
    struct Case {
        const char* name;
        const char* procedure;
        const char* message;
    };
    // Each row breaks one rule: too many fields to plot against, none at all, no value, a setting
    // or picture name that is refused, or a request that is not complete. Several faults share a
    // number, so the number tells the kind of refusal and not the exact cause.
    const Case cases[] = {
        {"two BY fields", "GRAPH FILE SALES\nSUM UNITS\nBY REGION\nBY CITY\nEND\n", "(ZOL10623)"},
        {"a BY and an ACROSS field", "GRAPH FILE SALES\nSUM UNITS\nACROSS REGION BY CITY\nEND\n", "(ZOL10623)"},
        {"no field to plot against", "GRAPH FILE SALES\nSUM UNITS\nEND\n", "(ZOL915)"},
        {"no value to plot", "GRAPH FILE SALES\nBY REGION\nEND\n", "(ZOL915)"},
        {"a graph setting not known", "GRAPH FILE SALES\nSUM UNITS BY REGION\nON GRAPH SET COLOURS 3\nEND\n",
         "(ZOL10625)"},
        {"a picture name with a directory", "GRAPH FILE SALES\nSUM UNITS BY REGION\nON GRAPH HOLD AS ../X\nEND\n",
         "(ZOL10625)"},
        {"no FILE word", "GRAPH SALES\nSUM UNITS BY REGION\nEND\n", "(ZOL10620)"},
        {"no END", "GRAPH FILE SALES\nSUM UNITS BY REGION\n", "(ZOL10621)"},
        {"a quote not closed", "GRAPH FILE SALES\nHEADING\n\"Sales\nSUM UNITS BY REGION\nEND\n", "(ZOL10625)"},
    };
    for (const Case& c : cases) {
        const Outcome graph = engine(c.procedure);
        EXPECT_NE(graph.status, 0) << c.name;
        // A program that could not be started has a non-zero status too, so it is this message
        // that proves the engine refused the request.
        EXPECT_NE(graph.err.find(c.message), std::string::npos) << c.name << ": " << graph.err;
        // EAST is a REGION value of the sample data and would be printed as an X value, so its
        // absence shows that no points came out.
        EXPECT_EQ(graph.out.find("EAST"), std::string::npos) << c.name << ": " << graph.out;
    }
    EXPECT_FALSE(fs::exists(folder_ / "X.PIC"));
}

// Under the workbench the points go to a graph file in the private directory, named by one
// OUTPUT WRITE GRAPH FILE line; heading, footing, pie, look and output go with them.
TEST_F(GraphPassTest, UnderTheWorkbenchThePointsGoToAGraphFile)
{
    struct Case {
        const char* name;
        const char* request;
        std::vector<std::string> lines;
    };
    // The expected picture path is built from the resolved folder, so a temporary directory
    // reached through a symbolic link still compares equal.
    const std::string here = fs::canonical(folder_.path()).string();
    // Fields are parted by tabs. HEADING, FOOTING and LOOK lines appear only when the request sets
    // them, while PIE and ORIENT are there in each case. Values match the X line by position: EAST
    // is first, so 3701 belongs to it. The look loses its suffix, PLAIN.TDL giving PLAIN, and the
    // held picture gains one, MYFILE giving MYFILE.PIC.
    const Case cases[] = {
        {"printed pie with a heading and a look",
         "HEADING\n\"Units by region\"\nSUM UNITS AS 'Units'\nACROSS REGION AS 'Region'\nON GRAPH SET PIE ON\n"
         "ON GRAPH SET GRAPHLOOK PLAIN.TDL\nON GRAPH SET PRINT OFFLINE\nFOOTING\n\"Half year\"\n",
         {"ZOLVA GRAPH 1", "HEADING\tUnits by region", "FOOTING\tHalf year", "PIE\tON", "ORIENT\tACROSS", "LOOK\tPLAIN",
          "OUTPUT\tPRINTER", "X\tRegion\tEAST\tNORTH\tSOUTH\tWEST", "SERIES\tUnits\t3701\t4230\t4230\t4848"}},
        // A comma that breaks a title into lines is a blank on the chart.
        {"bars across saved as a picture",
         "SUM UNITS AS 'Units,Sold' RETURNS\nBY REGION\nON GRAPH HOLD AS MYFILE\n",
         {"ZOLVA GRAPH 1", "PIE\tOFF", "ORIENT\tBY", "OUTPUT\tFILE\t" + here + "/MYFILE.PIC",
          "X\tREGION\tEAST\tNORTH\tSOUTH\tWEST", "SERIES\tUnits Sold\t3701\t4230\t4230\t4848",
          "SERIES\tRETURNS\t34\t34\t60\t68"}},
        {"a form",
         "SUM UNITS\nBY REGION\nON GRAPH SET GRAPHOUT SALESFRM.CHART\n",
         {"ZOLVA GRAPH 1", "PIE\tOFF", "ORIENT\tBY", "OUTPUT\tFORM\tSALESFRM.CHART",
          "X\tREGION\tEAST\tNORTH\tSOUTH\tWEST", "SERIES\tUNITS\t3701\t4230\t4230\t4848"}},
    };
    for (const Case& c : cases) {
        // The request goes in over standard input, between a LINES line that names it g and a line
        // with a single dot.
        const std::string input = std::string("LINES g\nGRAPH FILE SALES\n") + c.request + "END\n.\n";
        const Outcome session = runIn(folder_, {std::string(ZOLVA_BINDIR) + "/zavize", "NOMENU"}, input);
        EXPECT_EQ(session.status, 0) << c.name;
        const std::string mark = "OUTPUT WRITE GRAPH FILE ";
        const std::size_t at = session.out.find(mark);
        // The cut below counts from this position, so the test stops if the line was not found.
        ASSERT_NE(at, std::string::npos) << c.name << ": " << session.out;
        // The path runs from the end of the mark to the end of the line. The mark is 24 characters
        // long, so with the mark at 40 and the line end at 100 the path has 100 - 40 - 24 = 36
        // characters.
        const std::string path = session.out.substr(at + mark.size(), session.out.find('\n', at) - at - mark.size());
        std::vector<std::string> lines;
        std::istringstream text(slurp(path));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        // The graph file lies in the private directory, outside the scratch folder, and TearDown
        // reports a file left there whose name begins with graph. It is removed only after its
        // lines have been read.
        fs::remove(path);
        EXPECT_EQ(lines, c.lines) << c.name;
        // The search starts one character past the first mark, so it can find only a second one.
        EXPECT_EQ(session.out.find(mark, at + 1), std::string::npos) << c.name;
    }
}

}  // namespace
