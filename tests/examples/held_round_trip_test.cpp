// Held files read back through the engine program: a report on a HOLD, SAVE, SAVB or PCHOLD file
// gives the figures of the report it holds, whatever edit options the columns print with, and a
// held file goes where the FILEDEF of its name points.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/examples/kinds_file.h"

namespace zolva::examples {
namespace {

// One column of a SAVE or SAVB listing: "name [alias] FORMAT LENGTH".
struct ListedField {
    std::string name, format;
    int length = 0;
};

// The fields of the first listing in the output.
std::vector<ListedField> listedFields(const std::string& output)
{
    std::vector<ListedField> fields;
    bool inListing = false;
    for (const std::string& line : linesOf(output)) {
        const auto words = wordsOf(line);
        if (!words.empty() && words[0] == "FIELDNAME") {
            inListing = fields.empty();
            continue;
        }
        if (!inListing)
            continue;
        if (words.empty() || words[0] == "TOTAL")
            break;
        fields.push_back({words.front(), words[words.size() - 2], std::stoi(words.back())});
    }
    return fields;
}

// The master a user writes from a listing: the FORMAT as USAGE and the held record as ACTUAL
// (text of the listed length, or for SAVB the internal value of the FORMAT's type), the fields
// that may be missing marked so.
void writeListedMaster(const fs::path& path, const std::string& name, const std::vector<ListedField>& fields,
                       bool binary)
{
    std::ofstream out(path, std::ios::binary);
    out << "FILENAME=" << name << ", SUFFIX=FIX, $\nSEGNAME=" << name << ", SEGTYPE=S0, $\n";
    for (const ListedField& f : fields) {
        std::string actual = "A" + std::to_string(f.length);
        const char type = f.format.front();
        const bool date = f.format.find_first_of("YMD", 1) != std::string::npos;
        if (binary && type == 'I')
            actual = f.length == 8 && !date ? "P8" : "I4";
        else if (binary && (type == 'P' || type == 'D' || type == 'F'))
            actual = std::string(1, type) + std::to_string(f.length);
        out << "FIELDNAME=" << f.name << ", USAGE=" << f.format << ", ACTUAL=" << actual
            << (f.name == "OPT" ? ", MISSING=ON" : "") << ", $\n";
    }
}

class HeldRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            GTEST_SKIP() << "zavize is not built in " << ZOLVA_BINDIR;
        copyKinds(engine_);
    }
    bool exists(const std::string& name) const { return fs::exists(engine_.directory() / name); }

    EngineRun engine_;
};

std::vector<std::string> request(const std::string& file, const std::string& columns, const std::string& hold)
{
    std::vector<std::string> lines = {"TABLE FILE " + file, "PRINT " + columns};
    if (file == "KINDS")
        lines.push_back("BY CODE NOPRINT");
    if (!hold.empty())
        lines.push_back("ON TABLE " + hold);
    lines.push_back("END");
    return lines;
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Every kind of field under every edit option, held in every fixed-record format and reported on
// again: the report on the held file prints what the report on KINDS printed.
TEST_F(HeldRoundTripTest, AReportOnAHeldFileGivesTheReportsFiguresBack)
{
    const std::vector<std::string> columns = {
        "CODE",         "QTY",          "QTY/I7C",      "QTY/I7L",        "QTY/I7S",      "QTY/I7B",
        "QTY/I7R",      "QTY/I7CM",     "PRICE",        "PRICE/P12.2CM",  "PRICE/P12.2N", "PRICE/P12.2B",
        "PRICE/P12.2R", "PRICE/P12.2S", "PRICE/P12.2%", "PRICE/P12.2CBM", "BIG",          "BIG/I11S",
        "RATE",         "RATE/D10.2C",  "RATE/D10.2M",  "RATE/D12.2E",    "RATE/D10.2B",  "SOLD",
        "MDY",          "ADATE",        "OPT",          "OPT/I5C",        "OPT/I5S",
    };
    enum class Kind { hold, save, savb, pchold };
    struct Format {
        const char* what;
        Kind kind;
    };
    const std::vector<Format> formats = {{"HOLD AS HX", Kind::hold},
                                         {"HOLD AS HX FORMAT ALPHA", Kind::hold},
                                         {"SAVE", Kind::save},
                                         {"SAVB", Kind::savb},
                                         {"PCHOLD", Kind::pchold}};
    for (const std::string& column : columns)
        for (const Format& format : formats) {
            SCOPED_TRACE(column + " held by " + format.what);
            for (const char* name : {"HX.FTM", "HX.MAS", "LS.FTM"})
                fs::remove(engine_.directory() / name);
            Outcome outcome;
            if (format.kind == Kind::hold) {
                outcome = engine_.run(joined(
                    {request("KINDS", column, ""), request("KINDS", column, format.what), request("HX", "*", "")}));
            } else {
                // The user's master follows the listing of a SAVE or SAVB of the same report.
                // SAVE and SAVB hold missing values as zeros unless told otherwise.
                const std::string listed =
                    format.kind == Kind::savb ? "SAVB AS HX MISSING ON" : "SAVE AS LS MISSING ON";
                outcome = engine_.run(joined({request("KINDS", column, ""), request("KINDS", column, listed),
                                              format.kind == Kind::pchold ? request("KINDS", column, "PCHOLD AS HX")
                                                                          : std::vector<std::string>{}}));
                const std::vector<ListedField> fields = listedFields(outcome.output);
                if (!outcome.messages.empty() || fields.empty()) {
                    ADD_FAILURE() << "no listing to write the master from\n" << outcome.output;
                    continue;
                }
                writeListedMaster(engine_.directory() / "HX.MAS", "HX", fields, format.kind == Kind::savb);
                const std::string source = outcome.output;
                std::vector<std::string> lines;
                if (format.kind == Kind::savb) {
                    int length = 0;
                    for (const ListedField& f : fields)
                        length += f.length;
                    lines.push_back("FILEDEF HX DISK HX.FTM RECFM F LRECL " + std::to_string(length));
                } else if (format.kind == Kind::save) {
                    fs::rename(engine_.directory() / "LS.FTM", engine_.directory() / "HX.FTM");
                }
                const auto held = request("HX", "*", "");
                lines.insert(lines.end(), held.begin(), held.end());
                outcome = engine_.run(lines);
                outcome.output = source + outcome.output;
            }
            EXPECT_TRUE(outcome.exited);
            EXPECT_EQ(outcome.status, 0) << outcome.output;
            EXPECT_TRUE(outcome.messages.empty()) << outcome.output;
            const auto reports = reportBodies(outcome.output);
            if (reports.size() != 2) {
                ADD_FAILURE() << "two reports expected\n" << outcome.output;
                continue;
            }
            EXPECT_EQ(reports[0].size(), 8u) << outcome.output;
            EXPECT_EQ(reports[1], reports[0]) << outcome.output;
        }
}

// A HOLD or SAVE name with a FILEDEF is written where the FILEDEF points, as is a SAVB name
// whose FILEDEF gives fixed records of its length; a SAVB name with any other FILEDEF is
// written beside the procedure and defined anew. Either way the next report on the name reads
// what was just held.
TEST_F(HeldRoundTripTest, AHeldFileGoesWhereItsFiledefPoints)
{
    const std::string columns = "CODE QTY PRICE BIG SOLD ADATE OPT";
    struct Case {
        const char* what;
        std::string filedef;
        std::string hold;
        std::string master;  // the user's master for SAVE and SAVB; HOLD writes its own
        bool throughFiledef;
    };
    const std::string text =
        "FIELDNAME=CODE, USAGE=A4, ACTUAL=A4, $\nFIELDNAME=QTY, USAGE=I5, ACTUAL=A5, $\n"
        "FIELDNAME=PRICE, USAGE=P9.2, ACTUAL=A9, $\nFIELDNAME=BIG, USAGE=I11, ACTUAL=A11, $\n"
        "FIELDNAME=SOLD, USAGE=I8YYMD, ACTUAL=A8, $\nFIELDNAME=ADATE, USAGE=A8YYMD, ACTUAL=A8, $\n"
        "FIELDNAME=OPT, USAGE=I5, ACTUAL=A5, MISSING=ON, $\n";
    // 40 bytes: A4 in 4, I5 in 4, the packed P9.2 and I11 in 8 each, the date in 4, A8, I5.
    const std::string binary =
        "FIELDNAME=CODE, USAGE=A4, ACTUAL=A4, $\nFIELDNAME=QTY, USAGE=I5, ACTUAL=I4, $\n"
        "FIELDNAME=PRICE, USAGE=P9.2, ACTUAL=P8, $\nFIELDNAME=BIG, USAGE=I11, ACTUAL=P8, $\n"
        "FIELDNAME=SOLD, USAGE=I8YYMD, ACTUAL=I4, $\nFIELDNAME=ADATE, USAGE=A8YYMD, ACTUAL=A8, $\n"
        "FIELDNAME=OPT, USAGE=I5, ACTUAL=I4, MISSING=ON, $\n";
    const std::vector<Case> cases = {
        {"HOLD", "FILEDEF HM DISK sub/HMX.FTM", "HOLD AS HM", "", true},
        {"HOLD FORMAT ALPHA", "FILEDEF HM DISK sub/HMX.FTM", "HOLD AS HM FORMAT ALPHA", "", true},
        {"SAVE", "FILEDEF HM DISK sub/HMX.FTM", "SAVE AS HM MISSING ON", text, true},
        {"SAVB, fixed records of its length", "FILEDEF HM DISK sub/HMX.FTM RECFM F LRECL 40", "SAVB AS HM MISSING ON",
         binary, true},
        {"SAVB, other records", "FILEDEF HM DISK sub/HMX.FTM", "SAVB AS HM MISSING ON", binary, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(engine_.directory() / "sub");
        fs::create_directories(engine_.directory() / "sub");
        for (const char* name : {"HM.FTM", "HM.MAS"})
            fs::remove(engine_.directory() / name);
        // An older file of other figures stands where the FILEDEF points.
        const std::string old = "OLD     1\n";
        std::ofstream(engine_.directory() / "sub" / "HMX.FTM") << old;
        if (!c.master.empty())
            std::ofstream(engine_.directory() / "HM.MAS") << "FILENAME=HM, SUFFIX=FIX, $\nSEGNAME=HM, SEGTYPE=S0, $\n"
                                                          << c.master;
        const Outcome outcome = engine_.run(joined(
            {{c.filedef}, request("KINDS", columns, ""), request("KINDS", columns, c.hold), request("HM", "*", "")}));
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_TRUE(outcome.messages.empty()) << outcome.output;
        EXPECT_EQ(slurp(engine_.directory() / "sub" / "HMX.FTM") != old, c.throughFiledef);
        EXPECT_EQ(exists("HM.FTM"), !c.throughFiledef);
        const auto reports = reportBodies(outcome.output);
        ASSERT_EQ(reports.size(), 2u) << outcome.output;
        EXPECT_EQ(reports[0].size(), 8u) << outcome.output;
        EXPECT_EQ(reports[1], reports[0]) << outcome.output;
    }
}

// A FILEDEF that points where nothing can be written fails the HOLD: a message, a failing status,
// and no held file beside the procedure.
TEST_F(HeldRoundTripTest, AFiledefIntoAMissingFolderFailsTheHold)
{
    // SAVB keeps a FILEDEF of fixed records of its length: 20 bytes here.
    for (const auto& [hold, options] : std::vector<std::pair<std::string, std::string>>{
             {"HOLD AS HM", ""}, {"SAVE AS HM", ""}, {"SAVB AS HM", " RECFM F LRECL 20"}}) {
        SCOPED_TRACE(hold);
        const Outcome outcome = engine_.run(
            joined({{"FILEDEF HM DISK nowhere/HMX.FTM" + options}, request("KINDS", "CODE QTY PRICE SOLD", hold)}));
        EXPECT_TRUE(outcome.exited);
        EXPECT_NE(outcome.status, 0) << outcome.output;
        EXPECT_TRUE(hasMessageNumber(outcome, "350")) << outcome.output;
        EXPECT_FALSE(exists("HM.FTM"));
        EXPECT_FALSE(exists("nowhere"));
    }
}

}  // namespace
}  // namespace zolva::examples
