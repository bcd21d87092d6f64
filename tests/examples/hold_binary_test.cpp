// The binary HOLD formats written by real HOLD requests through the engine program: the sample
// requests held as dBASE II and III, the four worksheets, Excel, Quattro Pro and the statistics
// and database packages, each file opened by its real reader with the report's figures; the refusals of the
// binary formats; and the database load the engine runs after a HOLD FORMAT ZOLVA.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/examples/hold_readers.h"

namespace zolva::examples {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Two BY keys and a missing RETURNS (EAST, 4 January).
const std::vector<std::string> kDetail = {"PRINT UNITS RETURNS UNIT_PRICE", "BY REGION BY SALE_DATE",
                                          "IF STORE_CODE EQ E102 OR N302", "IF SALE_DATE LT 19950120"};
// ACROSS with ROW-TOTAL.
const std::vector<std::string> kAcross = {"SUM UNITS AND REVENUE", "BY REGION ACROSS CATEGORY ROW-TOTAL",
                                          "IF CATEGORY EQ DESK OR PAPER"};

// A binary format, the tag of its HOLD names (A for the ACROSS request, D for the detail one)
// and the type its file gets.
struct Format {
    const char* word;
    const char* tag;
    const char* type;
};
const std::vector<Format> kFormats = {
    {"DBASE2", "D2", "DBF"}, {"DBASE", "D3", "DBF"}, {"WKS", "WS", "WKS"},    {"WK1", "W1", "WK1"},
    {"WRK", "WR", "WRK"},    {"WR1", "R1", "WR1"},   {"EXCEL", "XL", "XLS"},  {"SAS", "SA", "sas7bdat"},
    {"SPSS", "SP", "sav"},   {"STATA", "ST", "dta"}, {"PARADOX", "PX", "db"}, {"QUATTRO", "QP", "wb1"},
    {"SYSTAT", "SY", "syd"},
};

std::vector<std::string> request(const std::vector<std::string>& body, const std::string& hold)
{
    std::vector<std::string> lines = {"TABLE FILE SALES"};
    lines.insert(lines.end(), body.begin(), body.end());
    if (!hold.empty())
        lines.push_back("ON TABLE " + hold);
    lines.push_back("END");
    return lines;
}

bool isRegion(const std::string& text)
{
    return text == "EAST" || text == "NORTH" || text == "SOUTH" || text == "WEST";
}

// The rows of a reader's output that hold figures: those that begin with a region.
Rows dataRows(const Rows& rows)
{
    Rows out;
    for (const auto& row : rows)
        if (!row.empty() && isRegion(row[0]))
            out.push_back(row);
    return out;
}

Rows splitRows(const std::string& text, char separator)
{
    Rows rows;
    for (const std::string& line : linesOf(text))
        if (!line.empty())
            rows.push_back(figures(cellsOf(line, separator)));
    return rows;
}

bool missingCell(const std::string& cell)
{
    return cell.empty() || cell == "NA" || cell == "#N/A" || cell == ".";
}

// A reader's detail rows against the fixed HOLD file's: region, units, returns and price (the
// date's form is each reader's own); the first row's RETURNS is missing.
void expectDetail(const Rows& rows, const Rows& reference, const std::string& reader)
{
    SCOPED_TRACE(reader);
    ASSERT_EQ(rows.size(), reference.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(rows[r].size(), 5u);
        EXPECT_EQ(rows[r][0], reference[r][0]);
        EXPECT_EQ(rows[r][2], reference[r][2]);
        if (r == 0)
            EXPECT_TRUE(missingCell(rows[r][3])) << rows[r][3];
        else
            EXPECT_EQ(rows[r][3], reference[r][3]);
        EXPECT_EQ(rows[r][4], reference[r][4]);
    }
}

class HoldBinaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    }
    const fs::path& dir() const { return engine_.directory(); }
    std::string name(char request, const Format& f) const { return std::string(1, request) + f.tag; }
    std::string file(char request, const Format& f) const { return name(request, f) + "." + f.type; }

    EngineRun engine_;
};

TEST_F(HoldBinaryTest, EveryBinaryFormatIsReadWithTheReportsFigures)
{
    std::vector<std::string> lines = request(kAcross, "");
    const auto add = [&](const std::vector<std::string>& more) { lines.insert(lines.end(), more.begin(), more.end()); };
    add(request(kDetail, "HOLD AS HA"));
    for (const Format& f : kFormats) {
        add(request(kAcross, "HOLD AS " + name('A', f) + " FORMAT " + f.word));
        add(request(kDetail, "HOLD AS " + name('D', f) + " FORMAT " + f.word));
    }
    const Outcome outcome = engine_.run(lines);
    ASSERT_TRUE(outcome.messages.empty()) << outcome.output;
    for (const Format& f : kFormats)
        for (const char r : {'A', 'D'})
            ASSERT_TRUE(fs::is_regular_file(dir() / file(r, f))) << file(r, f) << "\n" << outcome.output;

    // The report's rows of the ACROSS request: region, two cells of two columns, the row total.
    Rows across;
    for (const std::string& line : linesOf(outcome.output)) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() == 6 && isRegion(words[0]))
            across.push_back(figures(words));
    }
    ASSERT_EQ(across.size(), 4u) << outcome.output;
    // The detail request as the fixed HOLD file holds it: region, date, units, returns, price.
    Rows detail;
    for (const std::string& record : linesOf(slurp(dir() / "HA.FTM")))
        detail.push_back(figures({record.substr(0, 5), record.substr(5, 10), record.substr(15, 5), record.substr(20, 3),
                                  record.substr(23, 7)}));
    ASSERT_EQ(detail.size(), 8u);

    const auto check = [&](char r, const Rows& rows, const std::string& reader) {
        if (r == 'A') {
            SCOPED_TRACE(reader);
            EXPECT_EQ(dataRows(rows), across);
        } else {
            expectDetail(dataRows(rows), detail, reader);
        }
    };
    const auto format = [](const char* word) {
        return *std::find_if(kFormats.begin(), kFormats.end(),
                             [&](const Format& f) { return std::string(f.word) == word; });
    };

    // dBASE II: no outside reader knows it; our checker of the published layout.
    for (const char r : {'A', 'D'}) {
        const DbaseTwo table = readDbaseTwo(slurp(dir() / file(r, format("DBASE2"))));
        ASSERT_EQ(table.fault, "");
        Rows rows;
        for (const auto& row : table.rows)
            rows.push_back(figures(row));
        check(r, rows, "dBASE II checker");
    }

    // LibreOffice: one run for every file it reads, with a profile of its own.
    if (onPath("soffice")) {
        std::vector<std::string> command = {
            "soffice",    "-env:UserInstallation=file://" + (dir() / "profile").string(),
            "--headless", "--convert-to",
            "csv",        "--outdir",
            "lo"};
        std::vector<std::pair<char, std::string>> read;
        for (const char* word : {"DBASE", "WKS", "WK1", "EXCEL"})
            for (const char r : {'A', 'D'}) {
                command.push_back(file(r, format(word)));
                read.emplace_back(r, name(r, format(word)));
            }
        ASSERT_EQ(runReader(command, dir()), 0) << slurp(dir() / "reader.log");
        for (const auto& [r, stem] : read)
            check(r, splitRows(slurp(dir() / "lo" / (stem + ".csv")), ','), "LibreOffice " + stem);
    }
    // gnumeric: the worksheets it alone reads, and the ACROSS files of the others.
    if (onPath("ssconvert")) {
        std::vector<std::pair<char, const char*>> files = {{'A', "WRK"}, {'D', "WRK"}, {'A', "WR1"},   {'D', "WR1"},
                                                           {'A', "WKS"}, {'A', "WK1"}, {'A', "EXCEL"}, {'A', "DBASE"}};
        for (const auto& [r, word] : files) {
            const std::string out = "gn-" + name(r, format(word)) + ".csv";
            ASSERT_EQ(runReader({"ssconvert", "--export-type=Gnumeric_stf:stf_csv", file(r, format(word)), out}, dir()),
                      0)
                << slurp(dir() / "reader.log");
            check(r, splitRows(slurp(dir() / out), ','), "ssconvert " + name(r, format(word)));
        }
    }
    // dbfread and xlrd: one python run each for both requests' files.
    const auto python = [&](const char* module, const char* script, const char* word) {
        if (!havePythonModule(module))
            return;
        const std::string out = std::string(module) + ".txt";
        std::vector<std::string> command = {"/usr/bin/python3", "-c", script, out};
        for (const char r : {'A', 'D'})
            command.push_back(file(r, format(word)));
        ASSERT_EQ(runReader(command, dir()), 0) << slurp(dir() / "reader.log");
        // The files' rows one after the other, each file's ended by a line "=".
        std::vector<std::string> parts(1);
        for (const std::string& line : linesOf(slurp(dir() / out))) {
            if (line == "=")
                parts.emplace_back();
            else
                parts.back() += line + "\n";
        }
        ASSERT_GE(parts.size(), 2u);
        check('A', splitRows(parts[0], '|'), module);
        check('D', splitRows(parts[1], '|'), module);
    };
    python("dbfread", R"(import sys, dbfread
with open(sys.argv[1], 'w') as out:
    for name in sys.argv[2:]:
        for r in dbfread.DBF(name, char_decode_errors='strict'):
            out.write('|'.join('' if v is None else str(v) for v in r.values()) + '\n')
        out.write('=\n')
)",
           "DBASE");
    python("xlrd", R"(import sys, xlrd
with open(sys.argv[1], 'w') as out:
    for name in sys.argv[2:]:
        s = xlrd.open_workbook(name).sheet_by_index(0)
        for r in range(s.nrows):
            out.write('|'.join(str(c.value) for c in s.row(r)) + '\n')
        out.write('=\n')
)",
           "EXCEL");

    // readstat for the three packages, pspp-convert for SPSS.
    if (onPath("readstat")) {
        for (const char* word : {"SAS", "SPSS", "STATA"})
            for (const char r : {'A', 'D'}) {
                const std::string out = "rs-" + name(r, format(word)) + ".csv";
                ASSERT_EQ(runReader({"readstat", file(r, format(word)), out}, dir()), 0) << slurp(dir() / "reader.log");
                check(r, splitRows(slurp(dir() / out), ','), "readstat " + name(r, format(word)));
            }
    }
    // gnumeric's Paradox and Quattro Pro importers.
    if (onPath("ssconvert")) {
        for (const char* word : {"PARADOX", "QUATTRO"})
            for (const char r : {'A', 'D'}) {
                const std::string out = "gn-" + name(r, format(word)) + ".csv";
                const std::vector<std::string> command = {"ssconvert", "--export-type=Gnumeric_stf:stf_csv",
                                                          file(r, format(word)), out};
                // gnumeric's Paradox importer now and then fails to read the header of a sound
                // file (the same bytes open on the next try): it is given a few tries.
                int status = runReader(command, dir());
                for (int attempt = 1; status != 0 && std::string(word) == "PARADOX" && attempt < 12; ++attempt)
                    status = runReader(command, dir());
                ASSERT_EQ(status, 0) << slurp(dir() / "reader.log");
                check(r, splitRows(slurp(dir() / out), ','), "ssconvert " + name(r, format(word)));
            }
    }
    // R's foreign package: a SYSTAT file holds its numbers before its texts, so the region, its
    // last column, is put first again.
    if (onPath("Rscript")) {
        for (const char r : {'A', 'D'}) {
            const std::string out = "r-" + name(r, format("SYSTAT")) + ".csv";
            const std::string script = "library(foreign); d <- read.systat('" + file(r, format("SYSTAT")) +
                                       "'); d <- d[, c(ncol(d), 1:(ncol(d) - 1))]; "
                                       "write.csv(d, '" +
                                       out + "', row.names = FALSE)";
            ASSERT_EQ(runReader({"Rscript", "-e", script}, dir()), 0) << slurp(dir() / "reader.log");
            check(r, splitRows(slurp(dir() / out), ','), "R " + name(r, format("SYSTAT")));
        }
    }
    if (onPath("pspp-convert")) {
        for (const char r : {'A', 'D'}) {
            const std::string out = "pspp-" + name(r, format("SPSS")) + ".csv";
            ASSERT_EQ(runReader({"pspp-convert", file(r, format("SPSS")), out}, dir()), 0)
                << slurp(dir() / "reader.log");
            check(r, splitRows(slurp(dir() / out), ','), "pspp-convert " + name(r, format("SPSS")));
        }
    }
}

// A sort key of a field that may be missing is an empty cell where its value is missing, read
// by each format's reader; a key of 0 stays 0.
TEST_F(HoldBinaryTest, AMissingSortKeyIsAnEmptyCell)
{
    const std::vector<std::string> keyed = {"PRINT SALE_DATE", "BY RETURNS", "IF STORE_CODE EQ E102",
                                            "IF SALE_DATE LT 19950110"};
    const std::vector<const char*> words = {"DBASE2", "DBASE", "WKS", "WK1", "EXCEL", "SAS", "SPSS", "STATA"};
    std::vector<std::string> lines;
    const auto format = [](const char* word) {
        return *std::find_if(kFormats.begin(), kFormats.end(),
                             [&](const Format& f) { return std::string(f.word) == word; });
    };
    for (const char* word : words) {
        const std::vector<std::string> more = request(keyed, "HOLD AS " + name('K', format(word)) + " FORMAT " + word);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    const Outcome outcome = engine_.run(lines);
    ASSERT_TRUE(outcome.messages.empty()) << outcome.output;
    // The key cells of the last two rows: missing, then 0.
    const auto check = [](const Rows& rows, const std::string& reader) {
        SCOPED_TRACE(reader);
        ASSERT_GE(rows.size(), 2u);
        const auto& missing = rows[rows.size() - 2];
        const auto& zero = rows.back();
        ASSERT_FALSE(missing.empty());
        ASSERT_FALSE(zero.empty());
        EXPECT_TRUE(missingCell(missing[0])) << missing[0];
        EXPECT_EQ(zero[0], "0.00");
    };
    const DbaseTwo table = readDbaseTwo(slurp(dir() / file('K', format("DBASE2"))));
    ASSERT_EQ(table.fault, "");
    Rows rows;
    for (const auto& row : table.rows)
        rows.push_back(figures(row));
    check(rows, "dBASE II checker");

    if (!onPath("soffice") || !onPath("readstat"))
        ZOLVA_SKIP_MISSING() << "LibreOffice or readstat is not installed";
    std::vector<std::string> command = {"soffice",    "-env:UserInstallation=file://" + (dir() / "profile").string(),
                                        "--headless", "--convert-to",
                                        "csv",        "--outdir",
                                        "lo"};
    for (const char* word : {"DBASE", "WKS", "WK1", "EXCEL"})
        command.push_back(file('K', format(word)));
    ASSERT_EQ(runReader(command, dir()), 0) << slurp(dir() / "reader.log");
    for (const char* word : {"DBASE", "WKS", "WK1", "EXCEL"})
        check(splitRows(slurp(dir() / "lo" / (name('K', format(word)) + ".csv")), ','),
              std::string("LibreOffice ") + word);
    for (const char* word : {"SAS", "SPSS", "STATA"}) {
        const std::string out = "rs-" + name('K', format(word)) + ".csv";
        ASSERT_EQ(runReader({"readstat", file('K', format(word)), out}, dir()), 0) << slurp(dir() / "reader.log");
        check(splitRows(slurp(dir() / out), ','), std::string("readstat ") + word);
    }
}

// What the binary formats refuse, through real requests: the message, no HOLDING line and no file
// (nor a temporary one) left.
TEST_F(HoldBinaryTest, RefusedBinaryHoldsLeaveNothing)
{
    // 33 columns, a few to a line.
    std::vector<std::string> many = {"SUM"};
    for (int i = 1; i <= 33; ++i) {
        if (i % 6 == 1)
            many.emplace_back();
        many.back() += " UNITS AS 'U" + std::to_string(i) + "'";
    }
    struct Case {
        const char* name;
        std::vector<std::string> body;
        std::string hold;
        const char* message;
        std::vector<std::string> blocked;  // directories where the files would go
    };
    const std::vector<Case> cases = {
        {"33 dBASE II columns", many, "HOLD AS H FORMAT DBASE2", "10214", {}},
        {"equal names", {"SUM UNITS UNITS", "BY REGION"}, "HOLD AS H FORMAT DBASE", "10215", {}},
        {"unwritable PARADOX", {"SUM UNITS", "BY REGION"}, "HOLD AS H FORMAT PARADOX", "350", {"H.db"}},
        {"unwritable dBASE", {"SUM UNITS", "BY REGION"}, "HOLD AS H FORMAT DBASE", "350", {"H.DBF"}},
        {"unwritable worksheet", {"SUM UNITS", "BY REGION"}, "HOLD AS H FORMAT WK1", "350", {"H.WK1"}},
        {"unwritable Excel", {"SUM UNITS", "BY REGION"}, "HOLD AS H FORMAT EXCEL", "350", {"H.XLS"}},
        {"unwritable SPSS", {"SUM UNITS", "BY REGION"}, "HOLD AS H FORMAT SPSS", "350", {"H.sav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun run;
        for (const std::string& blocked : c.blocked)
            fs::create_directory(run.directory() / blocked);
        const Outcome outcome = run.run(request(c.body, c.hold));
        bool found = false;
        for (const std::string& m : outcome.messages)
            found = found || m.find("(ZOL" + std::string(c.message) + ")") != std::string::npos;
        EXPECT_TRUE(found) << outcome.output;
        EXPECT_EQ(outcome.output.find("HOLDING"), std::string::npos) << outcome.output;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(run.directory()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = c.blocked;
        expected.insert(expected.end(), {"P.ZEX", "out"});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
}

// HOLD FORMAT ZOLVA, in a request or as a command after the report: the engine runs the load
// procedure the HOLD wrote as its next command; it makes the database, loads the held records
// and deletes the held file, its master and itself.
TEST_F(HoldBinaryTest, TheLoadProcedureRunsAfterTheHold)
{
    std::vector<std::string> command = request({"SUM UNITS", "BY REGION"}, "");
    command.push_back("HOLD AS SALESDB FORMAT ZOLVA");
    for (const auto& lines : {request({"SUM UNITS", "BY REGION"}, "HOLD AS SALESDB FORMAT ZOLVA"), command}) {
        SCOPED_TRACE(lines.back());
        EngineRun run;
        const Outcome outcome = run.run(lines);
        EXPECT_NE(outcome.output.find("\n HOLDING... ZOLVA FILE\n"), std::string::npos) << outcome.output;
        EXPECT_TRUE(outcome.messages.empty()) << outcome.output;
        EXPECT_FALSE(fs::exists(run.directory() / "ZOL$HOLD.FTM")) << outcome.output;
        EXPECT_FALSE(fs::exists(run.directory() / "ZOL$HOLD.MAS")) << outcome.output;
        EXPECT_TRUE(fs::exists(run.directory() / "SALESDB.MAS")) << outcome.output;
        EXPECT_TRUE(fs::exists(run.directory() / "SALESDB.ZOL")) << outcome.output;
    }
}

}  // namespace
}  // namespace zolva::examples
