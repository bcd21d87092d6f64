// HOLD files written by the engine program: each text format byte for byte against a golden
// file, held files reported on again, and the names and targets a HOLD refuses.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "tests/examples/engine_run.h"

namespace zolva::examples {
namespace {

const fs::path kGoldens = fs::path(ZOLVA_FIXTURES) / "hold";

// Two BY keys and a missing RETURNS (EAST, 4 January).
std::vector<std::string> detailRequest(const std::string& hold)
{
    return {"TABLE FILE SALES",
            "PRINT UNITS RETURNS UNIT_PRICE CITY",
            "BY REGION BY SALE_DATE",
            "IF STORE_CODE EQ E102 OR N302",
            "IF SALE_DATE LT 19950120",
            "ON TABLE " + hold,
            "END"};
}

// ACROSS with ROW-TOTAL.
std::vector<std::string> acrossRequest(const std::string& hold)
{
    std::vector<std::string> lines = {"TABLE FILE SALES", "SUM UNITS AND REVENUE",
                                      "BY REGION ACROSS CATEGORY ROW-TOTAL", "IF CATEGORY EQ DESK OR PAPER"};
    if (!hold.empty())
        lines.push_back("ON TABLE " + hold);
    lines.push_back("END");
    return lines;
}

// Texts with quotes and a long note, numbers edited with commas, "$", brackets and "CR".
std::vector<std::string> textsRequest(const std::string& hold)
{
    return {"TABLE FILE TEXTS", "PRINT AMOUNT DEBT NOTE", "BY LABEL", "ON TABLE " + hold, "END"};
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

bool hasMessage(const Outcome& outcome, std::string_view number)
{
    for (const std::string& m : outcome.messages)
        if (m.find("(ZOL" + std::string(number) + ")") != std::string::npos)
            return true;
    return false;
}

// No message but the note that TOTAL tests were applied to the report lines.
bool onlyNotes(const Outcome& outcome)
{
    return std::all_of(outcome.messages.begin(), outcome.messages.end(),
                       [](const std::string& m) { return m.starts_with("(ZOL10222)"); });
}

class HoldFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        fs::copy_file(kGoldens / "TEXTS.MAS", engine_.directory() / "TEXTS.MAS");
        fs::copy_file(kGoldens / "TEXTS.FTM", engine_.directory() / "TEXTS.FTM");
    }
    std::string file(const std::string& name) const { return slurp(engine_.directory() / name); }
    bool exists(const std::string& name) const { return fs::exists(engine_.directory() / name); }
    // The names in the run's directory other than the procedure, its output and the fixture.
    std::vector<std::string> written() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(engine_.directory())) {
            const std::string name = entry.path().filename().string();
            if (name != "P.ZEX" && name != "out" && name.rfind("TEXTS.", 0) != 0)
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    EngineRun engine_;
};

TEST_F(HoldFilesTest, EveryTextFormatMatchesItsGoldenFile)
{
    const Outcome outcome = engine_.run(joined({
        detailRequest("HOLD AS HA"),
        detailRequest("HOLD AS HA FORMAT DIF"),
        detailRequest("HOLD AS HA FORMAT COMMA"),
        acrossRequest("HOLD AS HB FORMAT COMMA"),
        acrossRequest("HOLD AS HB FORMAT DIF"),
        textsRequest("HOLD AS TX FORMAT COMMA"),
        textsRequest("HOLD AS TX FORMAT DIF"),
    }));
    ASSERT_TRUE(outcome.exited) << outcome.output;
    for (const char* name : {"HA.FTM", "HA.MAS", "HA.DIF", "HA.PRN", "HB.DIF", "HB.PRN", "TX.DIF", "TX.PRN"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(file(name), slurp(kGoldens / name));
    }
    // The DIF text of 255 characters was cut to a record of 248 that keeps its closing quote.
    EXPECT_NE(outcome.output.find("LINE LENGTH EXCEEDED,LINE WAS TRUNCATED"), std::string::npos);
    EXPECT_EQ(written(), (std::vector<std::string>{"HA.DIF", "HA.FTM", "HA.MAS", "HA.PRN", "HB.DIF", "HB.PRN", "TX.DIF",
                                                   "TX.PRN"}));
}

TEST_F(HoldFilesTest, TheHoldingLineNamesTheFormat)
{
    const Outcome outcome =
        engine_.run(joined({acrossRequest("HOLD AS HB FORMAT DIF"), acrossRequest("HOLD AS HB FORMAT COMMA"),
                            acrossRequest("HOLD AS TERM FORMAT COMMA"), acrossRequest("HOLD AS TERM FORMAT DIF")}));
    const std::vector<std::string> lines = linesOf(outcome.output);
    std::vector<std::string> holding;
    for (const std::string& line : lines)
        if (line.find("HOLDING...") != std::string::npos)
            holding.push_back(line);
    // HOLD AS TERM shows its lines instead.
    EXPECT_EQ(holding, (std::vector<std::string>{" HOLDING... DIF FILE", " HOLDING... COMMA-DELIMITED .PRN FILE"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\"EAST \",338,2275.05,1830,9347.15,13790.20"), lines.end())
        << outcome.output;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "VECTORS"), lines.end()) << outcome.output;
    EXPECT_EQ(written(), (std::vector<std::string>{"HB.DIF", "HB.PRN"}));
}

// Held files reported on again give the figures of the report they hold: a HOLD under the
// master it writes, SAVE, SAVB and PCHOLD under masters written from their listings.
TEST_F(HoldFilesTest, HeldFilesAreReportedOnAgain)
{
    const std::vector<std::string> sum = {"SUM UNITS RETURNS REVENUE", "BY REGION BY CATEGORY", "IF REGION EQ EAST"};
    const auto request = [&](const std::string& file, const std::string& hold) {
        std::vector<std::string> lines = {"TABLE FILE " + file};
        lines.insert(lines.end(), sum.begin(), sum.end());
        if (!hold.empty())
            lines.push_back("ON TABLE " + hold);
        lines.push_back("END");
        return lines;
    };
    {
        std::ofstream(engine_.directory() / "SV.MAS")
            << "FILENAME=SV, SUFFIX=FIX, $\nSEGNAME=SV, SEGTYPE=S0, $\n"
               "FIELDNAME=REGION, USAGE=A5, ACTUAL=A5, $\nFIELDNAME=CATEGORY, USAGE=A8, ACTUAL=A8, $\n"
               "FIELDNAME=UNITS, USAGE=I5, ACTUAL=A5, $\nFIELDNAME=RETURNS, USAGE=I3, ACTUAL=A3, $\n"
               "FIELDNAME=REVENUE, USAGE=D12.2, ACTUAL=A12, $\n";
        std::ofstream(engine_.directory() / "SB.MAS")
            << "FILENAME=SB, SUFFIX=FIX, $\nSEGNAME=SB, SEGTYPE=S0, $\n"
               "FIELDNAME=REGION, USAGE=A5, ACTUAL=A8, $\nFIELDNAME=CATEGORY, USAGE=A8, ACTUAL=A8, $\n"
               "FIELDNAME=UNITS, USAGE=I5, ACTUAL=I4, $\nFIELDNAME=RETURNS, USAGE=I3, ACTUAL=I4, $\n"
               "FIELDNAME=REVENUE, USAGE=D12.2, ACTUAL=D8, $\n";
        fs::copy_file(engine_.directory() / "SV.MAS", engine_.directory() / "PC.MAS");
        std::string pc = slurp(engine_.directory() / "PC.MAS");
        for (const char* from : {"FILENAME=SV", "SEGNAME=SV"}) {
            const size_t at = pc.find(from);
            pc.replace(at + std::string_view(from).size() - 2, 2, "PC");
        }
        std::ofstream(engine_.directory() / "PC.MAS") << pc;
    }
    const Outcome outcome =
        engine_.run(joined({request("SALES", ""), request("SALES", "HOLD AS HELD"), request("HELD", ""),
                            request("SALES", "SAVE AS SV"), request("SV", ""), request("SALES", "SAVB AS SB"),
                            request("SB", ""), request("SALES", "PCHOLD AS PC"), request("PC", "")}));
    ASSERT_TRUE(outcome.messages.empty()) << outcome.output;
    // The report lines of each request: its rows of figures, in the order the reports wrote them.
    std::vector<std::vector<std::string>> reports;
    bool inReport = false;
    for (const std::string& line : linesOf(outcome.output)) {
        if (line.find(" PAGE     1") != std::string::npos) {
            reports.emplace_back();
            inReport = true;
        } else if (line.find("RECORDS=") != std::string::npos) {
            inReport = false;
        } else if (inReport && !line.empty() && std::isdigit(static_cast<unsigned char>(line.back()))) {
            reports.back().push_back(line);
        }
    }
    ASSERT_EQ(reports.size(), 5u) << outcome.output;
    ASSERT_EQ(reports[0].size(), 5u) << outcome.output;
    for (size_t r = 1; r < reports.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(reports[r], reports[0]);
    }
    // SAVB's records are binary, 32 bytes each with no line end: A5 and A8 in 8 bytes, I4, I4, D8.
    EXPECT_EQ(fs::file_size(engine_.directory() / "SB.FTM"), 5u * 32u);
}

TEST_F(HoldFilesTest, SaveListsTheRecordAndItsDefinition)
{
    const Outcome outcome =
        engine_.run({"TABLE FILE SALES", "SUM UNITS REVENUE", "BY REGION", "ON TABLE SAVE AS SV", "END",
                     "TABLE FILE SALES", "SUM UNITS REVENUE", "BY REGION", "ON TABLE SAVB AS SB", "END"});
    const std::string expected =
        " ASCII RECORD NAMED  SV\n"
        "\n"
        " FIELDNAME     ALIAS         FORMAT        LENGTH\n"
        " REGION        RGN           A5              5\n"
        " UNITS         UNT           I5              5\n"
        " REVENUE                     D12.2          12\n"
        " TOTAL                                      22\n"
        "\n"
        " DEFAULT FILEDEF ISSUED\n"
        " SV DISK SV FTM A\n";
    EXPECT_NE(outcome.output.find(expected), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find(" INTERNAL RECORD NAMED  SB"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find(" TOTAL                                      20\n"), std::string::npos);
    EXPECT_NE(outcome.output.find(" SB DISK SB FTM A RECFM F LRECL 20"), std::string::npos);
}

// An answer set without rows writes the empty file of its format over a stale one.
TEST_F(HoldFilesTest, AnEmptyAnswerSetWritesEmptyFiles)
{
    for (const char* stale : {"E.DIF", "E.PRN", "E.FTM"})
        std::ofstream(engine_.directory() / stale) << "stale\n";
    const auto none = [](const std::string& hold) {
        return std::vector<std::string>{"TABLE FILE SALES",  "SUM UNITS",        "BY REGION",
                                        "IF REGION EQ NONE", "ON TABLE " + hold, "END"};
    };
    const Outcome outcome =
        engine_.run(joined({none("HOLD AS E FORMAT DIF"), none("HOLD AS E FORMAT COMMA"), none("HOLD AS E")}));
    EXPECT_EQ(file("E.DIF"),
              "TABLE\n0,1\n\"\"\nVECTORS\n0,2\n\"\"\nTUPLES\n0,0\n\"\"\nLABEL\n1,0\n\"REGION\"\nLABEL\n"
              "2,0\n\"Units Sold\"\nDATA\n0,0\n\"\"\n-1,0\nEOD\n");
    EXPECT_EQ(file("E.PRN"), "");
    EXPECT_EQ(file("E.FTM"), "");
    EXPECT_TRUE(exists("E.MAS"));
    // A HOLD command after an empty report writes the same empty files, not none.
    std::vector<std::string> commands = none("HOLD AS X");
    commands.erase(commands.end() - 2);
    commands.insert(commands.end(), {"HOLD AS C FORMAT DIF", "HOLD AS C FORMAT COMMA", "HOLD AS C"});
    const Outcome commanded = engine_.run(commands);
    EXPECT_EQ(commanded.status, 0) << commanded.output;
    for (const char* type : {".DIF", ".PRN", ".FTM"}) {
        ASSERT_TRUE(exists(std::string("C") + type)) << type << "\n" << commanded.output;
        EXPECT_EQ(file(std::string("C") + type), file(std::string("E") + type)) << type;
    }
}

TEST_F(HoldFilesTest, RefusedNamesAndTargetsWriteNothing)
{
    struct Case {
        std::string hold;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"SAVE AS ../X", "10052"},  {"HOLD AS A/B", "10052"},
        {"HOLD AS A.B", "10052"},   {"HOLD AS A\\B", "10052"},
        {"SAVB FORMAT DIF", "002"}, {"PCHOLD FORMAT WKS", "160"},
        {"HOLD AS OWN", "10054"},   {"HOLD AS OWN FORMAT COMMA", ""},
        {"HOLD AS BLOCKED", "350"}, {"HOLD AS BLOCKED FORMAT DIF", "350"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold);
        EngineRun run;
        fs::copy_file(kGoldens / "TEXTS.MAS", run.directory() / "OWN.MAS");
        fs::create_directory(run.directory() / "BLOCKED.FTM");
        fs::create_directory(run.directory() / "BLOCKED.DIF");
        const Outcome outcome = run.run(acrossRequest(c.hold));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(run.directory()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = {"BLOCKED.DIF", "BLOCKED.FTM", "OWN.MAS", "P.ZEX", "out"};
        if (c.message.empty()) {
            // A comma file beside a master of another file is no master or data file.
            expected.insert(expected.begin() + 3, "OWN.PRN");
            EXPECT_TRUE(outcome.messages.empty()) << outcome.output;
        } else {
            EXPECT_TRUE(hasMessage(outcome, c.message)) << outcome.output;
            EXPECT_EQ(outcome.output.find("HOLDING..."), std::string::npos) << outcome.output;
        }
        EXPECT_EQ(names, expected);
        EXPECT_EQ(slurp(run.directory() / "OWN.MAS"), slurp(kGoldens / "TEXTS.MAS"));
    }
}

TEST_F(HoldFilesTest, AHeldMasterIsReplacedByTheNextHold)
{
    const Outcome outcome = engine_.run(
        joined({acrossRequest("HOLD AS HB"), detailRequest("HOLD AS HB"), {"TABLE FILE HB", "PRINT CITY", "END"}}));
    EXPECT_TRUE(outcome.messages.empty()) << outcome.output;
    EXPECT_EQ(file("HB.MAS").substr(0, 28), "$ HELD FILE: written by HOLD");
    EXPECT_NE(file("HB.MAS").find("FIELDNAME=CITY"), std::string::npos);
}

}  // namespace
}  // namespace zolva::examples

namespace zolva::examples {
namespace {

// HOLD, SAVE, SAVB and PCHOLD as commands of their own hold the report that ran last.
TEST_F(HoldFilesTest, HoldCommandsHoldTheLastReport)
{
    const Outcome outcome =
        engine_.run({"HOLD AS EARLY", "TABLE FILE SALES", "SUM UNITS", "BY REGION", "END", "HOLD AS HC FORMAT COMMA",
                     "SAVB AS HS", "PCHOLD FORMAT WKS", "HOLD AS HX BY CATEGORY"});
    // Words of a request are no options of the command.
    EXPECT_TRUE(hasMessage(outcome, "002")) << outcome.output;
    EXPECT_TRUE(hasMessage(outcome, "026")) << outcome.output;
    EXPECT_TRUE(hasMessage(outcome, "160")) << outcome.output;
    EXPECT_EQ(file("HC.PRN"), "\"EAST \",3701\n\"NORTH\",4230\n\"SOUTH\",4230\n\"WEST \",4848\n");
    EXPECT_EQ(fs::file_size(engine_.directory() / "HS.FTM"), 4u * 12u);
    EXPECT_EQ(written(), (std::vector<std::string>{"HC.PRN", "HS.FTM"}));
}

}  // namespace
}  // namespace zolva::examples

namespace zolva::examples {
namespace {

// MISSING OFF writes a missing number as 0 and a missing text as blanks; MISSING ON leaves the
// missing symbol in fixed records and an empty item in comma files.
TEST_F(HoldFilesTest, MissingOnAndOff)
{
    const auto east = [](const std::string& hold) {
        return std::vector<std::string>{
            "TABLE FILE SALES",         "PRINT RETURNS",    "BY SALE_DATE", "IF STORE_CODE EQ E102",
            "IF SALE_DATE LT 19950110", "ON TABLE " + hold, "END"};
    };
    const Outcome outcome =
        engine_.run(joined({east("HOLD AS ON"), east("HOLD AS OFF MISSING OFF"), east("HOLD AS CON FORMAT COMMA"),
                            east("HOLD AS COFF FORMAT COMMA MISSING OFF")}));
    ASSERT_TRUE(outcome.messages.empty()) << outcome.output;
    EXPECT_EQ(file("ON.FTM"), "19950104  .\n19950109  0\n");
    EXPECT_EQ(file("OFF.FTM"), "19950104  0\n19950109  0\n");
    EXPECT_EQ(file("CON.PRN"), "1995/01/04,\n1995/01/09,0\n");
    EXPECT_EQ(file("COFF.PRN"), "1995/01/04,0\n1995/01/09,0\n");
    EXPECT_NE(file("ON.MAS").find("MISSING=ON"), std::string::npos);
    EXPECT_EQ(file("OFF.MAS").find("MISSING=ON"), std::string::npos);

    // A sort key that may be missing is held as the other columns are.
    const auto keyed = [](const std::string& hold) {
        return std::vector<std::string>{
            "TABLE FILE SALES",         "PRINT SALE_DATE",  "BY RETURNS", "IF STORE_CODE EQ E102",
            "IF SALE_DATE LT 19950110", "ON TABLE " + hold, "END"};
    };
    const Outcome keys =
        engine_.run(joined({keyed("HOLD AS KON"), keyed("HOLD AS KOFF MISSING OFF"), keyed("HOLD AS KCON FORMAT COMMA"),
                            keyed("HOLD AS KCOFF FORMAT COMMA MISSING OFF"), keyed("HOLD AS KD FORMAT DIF")}));
    ASSERT_TRUE(keys.messages.empty()) << keys.output;
    EXPECT_EQ(file("KON.FTM"), "  .19950104\n  019950109\n");
    EXPECT_EQ(file("KOFF.FTM"), "  019950104\n  019950109\n");
    EXPECT_EQ(file("KCON.PRN"), ",1995/01/04\n0,1995/01/09\n");
    EXPECT_EQ(file("KCOFF.PRN"), "0,1995/01/04\n0,1995/01/09\n");
    EXPECT_NE(file("KD.DIF").find("BOT\n0,0\nNA\n1,0\n\"1995/01/04\"\n-1,0\nBOT\n0,0\nV\n"), std::string::npos)
        << file("KD.DIF");
}

}  // namespace
}  // namespace zolva::examples

namespace zolva::examples {
namespace {

// PCHOLD writes its format: fixed records to NAME.FTM, comma lines to NAME.PRN, DIF to NAME.DIF.
TEST_F(HoldFilesTest, PcholdWritesItsFormat)
{
    const auto units = [](const std::string& hold) {
        return std::vector<std::string>{"TABLE FILE SALES",          "SUM UNITS",        "BY REGION",
                                        "IF REGION EQ EAST OR WEST", "ON TABLE " + hold, "END"};
    };
    const Outcome outcome = engine_.run(
        joined({units("PCHOLD AS PF"), units("PCHOLD AS PM FORMAT COMMA"), units("PCHOLD AS PD FORMAT DIF")}));
    ASSERT_TRUE(outcome.messages.empty()) << outcome.output;
    EXPECT_EQ(file("PF.FTM"), "EAST  3701\nWEST  4848\n");
    EXPECT_EQ(file("PM.PRN"), "\"EAST \",3701\n\"WEST \",4848\n");
    EXPECT_EQ(file("PD.DIF"),
              "TABLE\n0,1\n\"\"\nVECTORS\n0,2\n\"\"\nTUPLES\n0,2\n\"\"\nLABEL\n1,0\n\"REGION\"\nLABEL\n2,0\n"
              "\"Units Sold\"\nDATA\n0,0\n\"\"\n-1,0\nBOT\n1,0\n\"EAST \"\n0,3701\nV\n-1,0\nBOT\n1,0\n\"WEST \"\n"
              "0,4848\nV\n-1,0\nEOD\n");
    EXPECT_EQ(written(), (std::vector<std::string>{"PD.DIF", "PF.FTM", "PM.PRN"}));
    // PCHOLD FORMAT COMMA ends its printer output with an empty line before the HOLDING line;
    // HOLD FORMAT COMMA and the other PCHOLD formats have none.
    const Outcome lines = engine_.run(
        joined({units("PCHOLD AS PM FORMAT COMMA"), units("HOLD AS HM FORMAT COMMA"), units("PCHOLD AS PF")}));
    const std::string counts = " RECORDS=       216  LINES=         2\n\n";
    EXPECT_EQ(lines.output.substr(lines.output.find(" RECORDS=")),
              counts + "\n HOLDING... COMMA-DELIMITED .PRN FILE\n" + counts +
                  " HOLDING... COMMA-DELIMITED .PRN FILE\n" + counts + " HOLDING...\n")
        << lines.output;
}

}  // namespace
}  // namespace zolva::examples

namespace zolva::examples {
namespace {

// The ZOLCALC model and data: SALES's data file is loaded under the ddname S$LES; CALCC types the
// values into the model from the start cell given; a start row of 700 or more adds /ONN.
TEST_F(HoldFilesTest, ZolcalcModelsAndTheirData)
{
    const auto regions = [](const std::string& hold) {
        return std::vector<std::string>{"TABLE FILE SALES", "SUM UNITS AND REVENUE", "BY REGION", "ON TABLE " + hold,
                                        "END"};
    };
    std::ofstream(engine_.directory() / "OWN.ZEX") << "-TYPE A procedure of the user's\n";
    const Outcome outcome =
        engine_.run(joined({regions("HOLD AS SALES FORMAT CALC"), regions("HOLD AS HC FORMAT CALCC IN 5,3"),
                            regions("HOLD AS HN FORMAT CALCB IN 700,2"), regions("HOLD AS HT FORMAT CALC NOTITLES"),
                            regions("HOLD AS OWN FORMAT CALC")}));
    for (const char* name : {"SALES.ZEX", "SALES.DAT", "HC.ZEX"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(file(name), slurp(kGoldens / name));
    }
    EXPECT_NE(file("HN.ZEX").find("/ONN"), std::string::npos);
    EXPECT_NE(file("HN.ZEX").find("/SIDD H$.DAT#/"), std::string::npos);
    EXPECT_EQ(file("HT.DAT").substr(0, 162),
              std::string(",$").append(78, ' ') + "\n'EAST,3701,18294.45,$" + std::string(59, ' ') + "\n");
    // A procedure of the model's name that no HOLD wrote stays.
    EXPECT_TRUE(hasMessage(outcome, "10054")) << outcome.output;
    EXPECT_EQ(file("OWN.ZEX"), "-TYPE A procedure of the user's\n");
    EXPECT_FALSE(exists("OWN.DAT"));
    EXPECT_FALSE(exists("HC.DAT"));
}

// A row total is the model's own formula: the first totals part enters the sum of the first data
// row's cells before the data load, the totals part copies it to the other rows and each column
// sum across its neighbours; the data leave the row-total cells empty.
TEST_F(HoldFilesTest, ZolcalcModelsComputeTheirRowTotals)
{
    const auto across = [](const std::string& hold) {
        return std::vector<std::string>{"TABLE FILE SALES",
                                        "SUM UNITS AND REVENUE",
                                        "BY REGION ACROSS CATEGORY ROW-TOTAL",
                                        "IF CATEGORY EQ DESK OR PAPER",
                                        "ON TABLE " + hold,
                                        "END"};
    };
    const Outcome outcome = engine_.run(joined({across("HOLD AS RT FORMAT CALC"), across("HOLD AS RC FORMAT CALCC")}));
    ASSERT_TRUE(outcome.messages.empty()) << outcome.output;
    const auto records = [&](const std::string& name) {
        std::vector<std::string> lines;
        for (const std::string& line : linesOf(file(name)))
            lines.emplace_back(line.substr(0, line.find_last_not_of(' ') + 1));
        return lines;
    };
    EXPECT_EQ(
        records("RT.ZEX"),
        (std::vector<std::string>{
            "CALC", "#Q#/", ">   2,   5#//FJR#/SUM({   2,   1},{   2,   2},{   2,   3},{   2,   4},)#/", ">0,0     #/",
            "/SIDD R$.DAT#/", "/CE   2..   2,   5#/   3,   5#/", "/CE   2..   2,   5#/   4,   5#/",
            "/CE   2..   2,   5#/   5,   5#/", ">   7,   0#/'TOTAL#/", ">   7,   1#//FJR#/SUM({   2,   1..   5})#/",
            "/CE   7,   1#/   7,   2..   5#/", "#CALC", ">0,0     #/", "RUN"}));
    EXPECT_EQ(records("RT.DAT")[3], "'EAST,338,2275.05,1830,9347.15,$");
    // The typed model: its columns start one to the right of the start cell.
    const std::vector<std::string> typed = records("RC.ZEX");
    ASSERT_GE(typed.size(), 3u);
    EXPECT_EQ(typed[2], ">   2,   6#//FJR#/SUM({   2,   2},{   2,   3},{   2,   4},{   2,   5},)#/");
    EXPECT_NE(std::find(typed.begin(), typed.end(), "/CE   2..   2,   6#/   5,   6#/"), typed.end());
    EXPECT_EQ(std::find(typed.begin(), typed.end(), "13790.20#/#R"), typed.end()) << "no typed row total";
}

}  // namespace
}  // namespace zolva::examples

namespace zolva::examples {
namespace {

// A HOLD while printer output is asked for (SET PRINT=OFFLINE) says so once; it still holds.
TEST_F(HoldFilesTest, AHoldUnderOfflineSaysOffline)
{
    const auto units = [](const std::string& hold) {
        return std::vector<std::string>{"TABLE FILE SALES", "SUM UNITS", "BY REGION", "ON TABLE " + hold, "END"};
    };
    const Outcome outcome = engine_.run(joined({{"SET PRINT=OFFLINE"},
                                                units("HOLD AS HO FORMAT COMMA"),
                                                {"SET PRINT=ONLINE"},
                                                units("HOLD AS HN FORMAT COMMA")}));
    ASSERT_TRUE(outcome.messages.empty()) << outcome.output;
    const std::vector<std::string> lines = linesOf(outcome.output);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " OFFLINE..."), 1) << outcome.output;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " HOLDING... COMMA-DELIMITED .PRN FILE"), 2) << outcome.output;
    EXPECT_EQ(file("HO.PRN"), file("HN.PRN"));
}

}  // namespace
}  // namespace zolva::examples

namespace zolva::examples {
namespace {

// HOLD and PCHOLD without AS write the default held file ZOL$HOLD, which is reported on again.
TEST_F(HoldFilesTest, WithoutAsTheDefaultHeldFileIsZolHold)
{
    struct Case {
        std::vector<std::string> request;
        std::vector<std::string> written;
    };
    const std::vector<Case> cases = {
        {{"TABLE FILE SALES", "SUM UNITS", "BY REGION", "ON TABLE HOLD", "END", "TABLE FILE ZOL$HOLD", "PRINT UNITS",
          "BY REGION", "END"},
         {"ZOL$HOLD.FTM", "ZOL$HOLD.MAS"}},
        {{"TABLE FILE SALES", "SUM UNITS HOLD", "BY REGION", "END"}, {"ZOL$HOLD.FTM", "ZOL$HOLD.MAS"}},
        {{"TABLE FILE SALES", "SUM UNITS", "BY REGION", "ON TABLE PCHOLD FORMAT COMMA", "END"}, {"ZOL$HOLD.PRN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request[1] + " " + c.request[3]);
        EngineRun run;
        const Outcome outcome = run.run(c.request);
        EXPECT_TRUE(outcome.messages.empty()) << outcome.output;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(run.directory()))
            if (entry.path().filename() != "P.ZEX" && entry.path().filename() != "out")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.written);
    }
}

}  // namespace
}  // namespace zolva::examples

namespace zolva::examples {
namespace {

// A HOLD command holds the report as it was shown: after a command that could change what the
// report reads there is no report to hold; lines that change nothing keep it.
// A HOLD command after a report writes the rows the report kept: the same file as the request's
// own ON TABLE phrase, without a second retrieval (one count line for the report and all the
// commands after it), for the detail (alphanumeric, integer, date, missing), ACROSS and packed
// requests and each file kind.
TEST_F(HoldFilesTest, AHoldCommandWritesTheKeptReportWithoutReadingAgain)
{
    const auto ledger = [](const std::string& hold) {
        std::vector<std::string> lines = {"TABLE FILE LEDGER", "SUM AMOUNT QUANTITY", "BY BRANCH BY ACCOUNT"};
        if (!hold.empty())
            lines.push_back("ON TABLE " + hold);
        lines.push_back("END");
        return lines;
    };
    const auto without = [](std::vector<std::string> lines) {
        lines.erase(lines.end() - 2);  // the ON TABLE line
        return lines;
    };
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(const std::string&)> request;
        std::vector<std::string> files;  // held as C (the command) and as R (the request)
    };
    const std::vector<Case> cases = {
        {"detail", [&](const std::string& h) { return detailRequest(h); }, {".FTM", ".MAS"}},
        {"across", [&](const std::string& h) { return acrossRequest(h.empty() ? "HOLD AS X" : h); }, {".FTM"}},
        {"packed", [&](const std::string& h) { return ledger(h.empty() ? "HOLD AS X" : h); }, {".FTM"}},
    };
    const std::vector<std::pair<std::string, std::string>> kinds = {{"HOLD AS %", ".FTM"},
                                                                    {"HOLD AS % FORMAT COMMA", ".PRN"},
                                                                    {"HOLD AS % FORMAT DIF", ".DIF"},
                                                                    {"SAVE AS %", ".FTM"},
                                                                    {"SAVB AS %", ".FTM"}};
    for (const Case& c : cases) {
        for (const auto& [kind, type] : kinds) {
            SCOPED_TRACE(std::string(c.name) + ": " + kind);
            EngineRun run;
            fs::copy_file(kGoldens / "TEXTS.MAS", run.directory() / "TEXTS.MAS");
            fs::copy_file(kGoldens / "TEXTS.FTM", run.directory() / "TEXTS.FTM");
            const auto named = [&](const std::string& name) {
                std::string text = kind;
                text.replace(text.find('%'), 1, name);
                return text;
            };
            std::vector<std::string> lines = without(c.request(named("R")));
            lines.push_back(named("C"));
            const Outcome commanded = run.run(lines);
            size_t counts = 0;
            for (size_t at = commanded.output.find("RECORDS="); at != std::string::npos;
                 at = commanded.output.find("RECORDS=", at + 1))
                ++counts;
            EXPECT_EQ(counts, 1u) << commanded.output;
            const Outcome requested = run.run(c.request(named("R")));
            EXPECT_EQ(requested.status, 0) << requested.output;
            ASSERT_TRUE(fs::exists(run.directory() / ("C" + type))) << commanded.output;
            EXPECT_EQ(slurp(run.directory() / ("C" + type)), slurp(run.directory() / ("R" + type)));
            EXPECT_GT(fs::file_size(run.directory() / ("C" + type)), 0u);
        }
    }
}

// A WHERE test ends at the next phrase without a ";": the request with the WHERE line before an
// ON TABLE, BY, IF or WHERE line gives what it gives with the WHERE line last.
TEST_F(HoldFilesTest, AWhereLineIsFollowedByAnyPhrase)
{
    struct Case {
        const char* type;
        const char* file;
        const char* by;
        const char* where;
    };
    const std::vector<Case> cases = {
        {"alpha", "SALES", "REGION", "WHERE REGION NE 'EAST'"},
        {"integer", "SALES", "REGION", "WHERE UNITS GT 20"},
        {"date", "SALES", "REGION", "WHERE SALE_DATE LT 19950301"},
        {"missing", "SALES", "REGION", "WHERE RETURNS IS MISSING"},
        {"two fields", "SALES", "REGION", "WHERE UNITS GT RETURNS * 5"},
        {"packed", "LEDGER", "BRANCH", "WHERE AMOUNT LT 0"},
        {"total", "SALES", "REGION", "WHERE TOTAL UNITS GT 3600"},
    };
    const std::vector<std::string> phrases = {"ON TABLE HOLD AS W",    "ON TABLE HOLD AS W FORMAT COMMA",
                                              "ON TABLE SAVE AS W",    "ON TABLE SET PAGE-NUM OFF",
                                              "ON TABLE COLUMN-TOTAL", "BY CATEGORY",
                                              "IF CATEGORY NE PAPER",  "WHERE CATEGORY NE 'PAPER'"};
    for (const Case& c : cases) {
        for (const std::string& phrase : phrases) {
            const bool ledger = std::string_view(c.file) == "LEDGER";
            std::string next = phrase;
            if (ledger && next.find("CATEGORY") != std::string::npos)
                next = next.starts_with("BY")   ? "BY ACCOUNT"
                       : next.starts_with("IF") ? "IF ACCOUNT NE 6010"
                                                : "WHERE ACCOUNT NE '6010'";
            SCOPED_TRACE(std::string(c.type) + ": " + next);
            const std::string sum = ledger ? "SUM AMOUNT QUANTITY" : "SUM UNITS";
            const auto request = [&](bool whereFirst) {
                std::vector<std::string> lines = {std::string("TABLE FILE ") + c.file, sum, std::string("BY ") + c.by};
                if (whereFirst)
                    lines.insert(lines.end(), {c.where, next});
                else
                    lines.insert(lines.end(), {next, c.where});
                lines.push_back("END");
                return lines;
            };
            EngineRun first;
            EngineRun last;
            const Outcome before = first.run(request(true));
            const Outcome after = last.run(request(false));
            EXPECT_EQ(before.status, 0) << before.output;
            EXPECT_TRUE(onlyNotes(before)) << before.output;
            EXPECT_EQ(before.output, after.output);
            for (const char* type : {".FTM", ".MAS", ".PRN"}) {
                EXPECT_EQ(fs::exists(first.directory() / (std::string("W") + type)),
                          fs::exists(last.directory() / (std::string("W") + type)))
                    << type;
                EXPECT_EQ(slurp(first.directory() / (std::string("W") + type)),
                          slurp(last.directory() / (std::string("W") + type)))
                    << type;
            }
        }
    }
}

// A HOLD command after a request with a WHERE test: with records it writes the kept report, with
// none it runs the request again with the command after the WHERE line.
TEST_F(HoldFilesTest, AHoldCommandFollowsAWhereRequest)
{
    struct Case {
        const char* where;
        const char* held;  // the comma file
    };
    const std::vector<Case> cases = {
        {"WHERE UNITS GT 20", "\"EAST \",3296\n\"NORTH\",3786\n\"SOUTH\",3843\n\"WEST \",4407\n"},
        {"WHERE REGION EQ 'NONE'", ""},
        {"WHERE TOTAL UNITS GT 4100", "\"NORTH\",4230\n\"SOUTH\",4230\n\"WEST \",4848\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EngineRun run;
        const Outcome outcome = run.run(
            {"TABLE FILE SALES", "SUM UNITS", "BY REGION", c.where, "END", "HOLD AS C FORMAT COMMA", "HOLD AS C"});
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_TRUE(onlyNotes(outcome)) << outcome.output;
        ASSERT_TRUE(fs::exists(run.directory() / "C.PRN")) << outcome.output;
        EXPECT_EQ(slurp(run.directory() / "C.PRN"), c.held);
        EXPECT_TRUE(fs::exists(run.directory() / "C.FTM")) << outcome.output;
        EXPECT_TRUE(fs::exists(run.directory() / "C.MAS")) << outcome.output;
    }
}

TEST_F(HoldFilesTest, AHoldCommandHoldsOnlyTheReportAsShown)
{
    struct Case {
        const char* between;
        bool held;
    };
    const std::vector<Case> cases = {
        {"-TYPE A LINE BETWEEN", true},          {"-* A COMMENT", true},       {"SET PRINT=ONLINE", false},
        {"FILEDEF SALES DISK SALES.FTM", false}, {"DEFINE FILE SALES", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        EngineRun run;
        std::vector<std::string> lines = {"TABLE FILE SALES", "SUM UNITS", "BY REGION", "END", c.between};
        if (std::string_view(c.between).starts_with("DEFINE"))
            lines.insert(lines.end(), {"DOUBLE/I5 = UNITS * 2;", "END"});
        lines.push_back("HOLD AS HC FORMAT COMMA");
        const Outcome outcome = run.run(lines);
        EXPECT_EQ(fs::exists(run.directory() / "HC.PRN"), c.held) << outcome.output;
        EXPECT_EQ(hasMessage(outcome, "026"), !c.held) << outcome.output;
    }
}

}  // namespace
}  // namespace zolva::examples
