// The dBASE writer: real requests held as dBASE III (read back by dbfread) and dBASE II (read
// back by a checker of our own), field names made unique, values unedited and in their fields,
// and the failures that leave no file.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/output/hold/held_extract.h"
#include "tests/support/sample_data.h"
#include "tests/examples/hold_readers.h"

namespace zolva::engine::output {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::runProgram;

// Holds real requests through dbaseWriter and checks the resulting HELD.DBF. A test prepares a
// request with one of the two format codes, calls hold(), and reads the file back through dbfread,
// a spreadsheet program, the DbaseTwo reader or its raw bytes. Expected figures are worked out
// from the sample sales records and not from the engine. They are kept in sorted maps, whose order
// is that of the BY fields, so file rows and expected groups can be walked in step.
constexpr int16_t kDbase2 = 30;
constexpr int16_t kDbase3 = 31;

using examples::DbaseTwo;
using examples::readDbaseTwo;

// dbfread's view of a table: a line of field names and types, then one line per record.
const char* kDbfRead = R"(import sys, dbfread
t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')
print('|'.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))
for r in t:
    print('|'.join('' if v is None else str(v) for v in r.values()))
)";

// Splits text into lines and each line into cells at the bars. An empty line gives a row without
// cells.
std::vector<std::vector<std::string>> splitLines(const std::string& text)
{
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream parts(line);
        while (std::getline(parts, cell, '|'))
            cells.push_back(cell);
        // getline reports nothing after a final bar, so a last empty cell would be lost: "EAST|5|"
        // yields two cells in the loop and needs this third one.
        if (!line.empty() && line.back() == '|')
            cells.emplace_back();
        out.push_back(cells);
    }
    return out;
}

// Expected totals of one group. Money is summed in whole cents to stay exact, and anyReturns tells
// a group with no RETURNS value from one whose values add up to 0.
struct Sums {
    int64_t units = 0, cents = 0, returns = 0;
    bool anyReturns = false;
    std::string lastDate;  // YYYY-MM-DD, as dbfread shows a date
};

// Adds up the sample sales by region and product. The dates are read from SALES.FTM itself and
// joined to salesLines() by position, so both must give the same records in the same order.
std::map<std::pair<std::string, std::string>, Sums> sumsByRegionProduct()
{
    std::map<std::pair<std::string, std::string>, Sums> sums;
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
    std::vector<std::string> dates;
    // Only lines of at least 52 characters count as records. The date is eight digits from offset
    // 32, so 19950630 becomes 1995-06-30.
    for (std::string line; std::getline(in, line);)
        if (line.size() >= 52)
            dates.push_back(line.substr(32, 4) + "-" + line.substr(36, 2) + "-" + line.substr(38, 2));
    size_t n = 0;
    for (const auto& s : testing::salesLines()) {
        Sums& t = sums[{s.region, s.product}];
        // With year, month and day in that order and zero-filled, comparing the strings compares
        // the dates.
        t.lastDate = std::max(t.lastDate, dates[n++]);
        t.units += s.units;
        t.cents += s.cents;
        if (s.returns) {
            t.returns += *s.returns;
            t.anyReturns = true;
        }
    }
    return sums;
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class DbaseWriterTest : public testing::HeldExtractTest {};

TEST_F(DbaseWriterTest, DbaseThreeIsReadBackByDbfreadWithTheReportFigures)
{
    // Looks for the module's directory, so a machine without dbfread skips the test instead of
    // failing in the script.
    if (!testing::haveProgram("python3") || ::access("/usr/lib/python3/dist-packages/dbfread", F_OK) != 0)
        ZOLVA_SKIP_MISSING() << "python3-dbfread is not installed";
    ASSERT_TRUE(prepareRequest({"SUM UNITS RETURNS REVENUE MAX.SALE_DATE", "BY REGION", "BY PRODUCT"}, kDbase3));
    const auto driven = hold(dbaseWriter);
    ASSERT_EQ(driven.status, 0) << terminalText();
    const std::string bytes = fileBytes(directory() / "HELD.DBF");
    const auto sums = sumsByRegionProduct();
    // The header checks below index the bytes directly, so a shorter file must stop the test here.
    ASSERT_GE(bytes.size(), 33u);
    // Header: version 3, no date, the final count, 6 fields, and no end-of-file byte.
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes.substr(1, 3), std::string(3, '\0'));
    // Reads a 16-bit number, low byte first. The casts matter because char may be signed: the
    // header length here is 225, whose low byte 0xE1 would otherwise be read as -31.
    const auto word = [&](size_t at) {
        return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
    };
    EXPECT_EQ(word(4), static_cast<int>(sums.size()));
    EXPECT_EQ(word(8), 32 * 6 + 33);
    // Header length plus count times record length must be the whole file, so one trailing byte
    // would already fail.
    EXPECT_EQ(bytes.size(), static_cast<size_t>(word(8) + word(4) * word(10)));

    const auto run = runProgram({"/usr/bin/python3", "-c", kDbfRead, "HELD.DBF"}, directory());
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = splitLines(run.output);
    ASSERT_EQ(lines.size(), sums.size() + 1) << run.output;
    // Names come from the column titles, with commas made underscores and the result cut to 10
    // characters: "Product,Code" becomes Product_Co, while Units_Sold just fits.
    EXPECT_EQ(lines[0], (std::vector<std::string>{"REGION:C:5:0", "Product_Co:C:3:0", "Units_Sold:N:5:0",
                                                  "RETURNS:N:3:0", "REVENUE:N:12:2", "SALE_DATE:D:8:0"}));
    size_t i = 1;
    for (const auto& [key, s] : sums) {
        SCOPED_TRACE(key.first + " " + key.second);
        ASSERT_EQ(lines[i].size(), 6u);
        EXPECT_EQ(lines[i][0], key.first);
        EXPECT_EQ(lines[i][1], key.second);
        EXPECT_EQ(lines[i][2], std::to_string(s.units));
        // A group without any RETURNS value must be held blank and not as 0; the script prints
        // such a value as an empty cell.
        EXPECT_EQ(lines[i][3], s.anyReturns ? std::to_string(s.returns) : "");
        // Compared in rounded cents, because a decimal amount read into a double is seldom exact.
        EXPECT_EQ(std::llround(std::stod(lines[i][4]) * 100), s.cents);
        EXPECT_EQ(lines[i][5], s.lastDate) << "a full date is a D field";
        ++i;
    }
}

// ACROSS cells: a field per ACROSS value, named by the value and the column's title.
TEST_F(DbaseWriterTest, AcrossCellsAreFieldsOfTheirValue)
{
    if (::access("/usr/lib/python3/dist-packages/dbfread", F_OK) != 0)
        ZOLVA_SKIP_MISSING() << "python3-dbfread is not installed";
    ASSERT_TRUE(prepareRequest({"SUM UNITS", "ACROSS REGION", "BY PRODUCT"}, kDbase3));
    ASSERT_EQ(hold(dbaseWriter).status, 0) << terminalText();
    const auto run = runProgram({"/usr/bin/python3", "-c", kDbfRead, "HELD.DBF"}, directory());
    ASSERT_EQ(run.status, 0) << run.output;
    const auto lines = splitLines(run.output);
    ASSERT_FALSE(lines.empty());
    // The ACROSS value comes before the title and the two are cut together: EAST with "Units,Sold"
    // gives EASTUnits_, and NORTH leaves room only for Units.
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Product_Co:C:3:0", "EASTUnits_:N:5:0", "NORTHUnits:N:5:0",
                                                  "SOUTHUnits:N:5:0", "WESTUnits_:N:5:0"}));
    std::map<std::string, std::map<std::string, int64_t>> units;
    for (const auto& s : testing::salesLines())
        units[s.product][s.region] += s.units;
    ASSERT_EQ(lines.size(), units.size() + 1);
    size_t i = 1;
    for (const auto& [product, byRegion] : units) {
        SCOPED_TRACE(product);
        EXPECT_EQ(lines[i][0], product);
        // Same order as the fields in the file, whose first column is the product; region r is
        // therefore in cell r + 1.
        const char* regions[] = {"EAST", "NORTH", "SOUTH", "WEST"};
        for (size_t r = 0; r < 4; ++r) {
            const auto found = byRegion.find(regions[r]);
            // A product with no sales in a region has a blank cell, not a zero.
            EXPECT_EQ(lines[i][r + 1], found == byRegion.end() ? "" : std::to_string(found->second)) << regions[r];
        }
        ++i;
    }
}

// LibreOffice and ssconvert read the same table: the figures per group.
TEST_F(DbaseWriterTest, DbaseThreeIsReadByTheSpreadsheets)
{
    ASSERT_TRUE(prepareRequest({"SUM UNITS REVENUE", "BY REGION", "BY PRODUCT"}, kDbase3));
    ASSERT_EQ(hold(dbaseWriter).status, 0) << terminalText();
    const auto sums = sumsByRegionProduct();
    // One program that can turn the table into CSV, with its command and the file it writes,
    // relative to the test directory.
    struct Reader {
        const char* program;
        std::vector<std::string> command;
        const char* csv;
    };
    // soffice gets a profile inside the test directory, so the run neither uses nor changes the
    // user's own.
    const std::vector<Reader> readers = {
        {"soffice",
         {"soffice", "-env:UserInstallation=file://" + (directory() / "profile").string(), "--headless", "--convert-to",
          "csv", "--outdir", "lo", "HELD.DBF"},
         "lo/HELD.csv"},
        {"ssconvert", {"ssconvert", "--export-type=Gnumeric_stf:stf_csv", "HELD.DBF", "gnumeric.csv"}, "gnumeric.csv"},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.program);
        // A program that is not installed is passed over, and the other one is still tried.
        if (!testing::haveProgram(reader.program))
            continue;
        const auto run = runProgram(reader.command, directory());
        ASSERT_EQ(run.status, 0) << run.output;
        std::vector<std::vector<std::string>> rows;
        std::istringstream in(fileBytes(directory() / reader.csv));
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> cells;
            std::string cell;
            // Commas between quotes belong to the cell, so "1,234.50" stays one value; the quotes
            // themselves and carriage returns are dropped.
            bool quoted = false;
            for (char c : line) {
                if (c == '"')
                    quoted = !quoted;
                else if (c == ',' && !quoted) {
                    cells.push_back(cell);
                    cell.clear();
                } else if (c != '\r')
                    cell += c;
            }
            // No comma follows the last cell, so it is added after the loop.
            cells.push_back(cell);
            rows.push_back(cells);
        }
        ASSERT_EQ(rows.size(), sums.size() + 1) << fileBytes(directory() / reader.csv);
        // Only the start is compared, so anything a program puts after the field name does no
        // harm.
        EXPECT_EQ(rows[0][0].substr(0, 6), "REGION");
        size_t i = 1;
        for (const auto& [key, s] : sums) {
            SCOPED_TRACE(key.first + " " + key.second);
            ASSERT_GE(rows[i].size(), 4u);
            EXPECT_EQ(rows[i][0], key.first);
            EXPECT_EQ(rows[i][1], key.second);
            EXPECT_EQ(std::stoll(rows[i][2]), s.units);
            // stod stops at a comma and would read 1,234.50 as 1, so thousands separators are
            // taken out first.
            std::string revenue;
            for (char c : rows[i][3])
                if (c != ',')
                    revenue += c;
            EXPECT_EQ(std::llround(std::stod(revenue) * 100), s.cents);
            ++i;
        }
    }
}

TEST_F(DbaseWriterTest, DbaseTwoHoldsDatesAsTextAndEveryValueInItsField)
{
    ASSERT_TRUE(prepareRequest({"PRINT SALE_DATE UNITS RETURNS", "BY REGION", "WHERE CITY EQ 'DUNMORE BAY'"}, kDbase2));
    const auto driven = hold(dbaseWriter);
    ASSERT_EQ(driven.status, 0) << terminalText();
    const std::string bytes = fileBytes(directory() / "HELD.DBF");
    const DbaseTwo table = readDbaseTwo(bytes);
    ASSERT_EQ(table.fault, "");
    ASSERT_EQ(table.fields.size(), 4u);
    // REGION, SALE_DATE, UNITS and RETURNS in turn. The date is eight characters of type C here,
    // where the dBASE III table has a D field.
    const std::vector<std::pair<char, int>> layout = {{'C', 5}, {'C', 8}, {'N', 5}, {'N', 3}};
    for (size_t f = 0; f < layout.size(); ++f) {
        EXPECT_EQ(table.fields[f].type, layout[f].first) << table.fields[f].name;
        EXPECT_EQ(table.fields[f].length, layout[f].second) << table.fields[f].name;
    }
    EXPECT_EQ(table.fields[1].name, "Date_Sold");
    std::vector<std::vector<std::string>> expected;
    for (const auto& s : testing::salesLines())
        if (s.city == "DUNMORE BAY") {
            std::string ret = s.returns ? std::to_string(*s.returns) : "";
            // The date is left blank because salesLines() is not asked for it; the loop below
            // checks that cell by its form alone.
            expected.push_back({s.region, "", std::to_string(s.units), ret});
        }
    ASSERT_EQ(table.rows.size(), expected.size());
    bool sawMissing = false;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        EXPECT_EQ(testing::trimmedText(row[0]), expected[r][0]);
        EXPECT_EQ(row[1].substr(0, 4), "1995") << row[1];
        // A date must be digits throughout, so separators, blanks or a value moved over from the
        // next field would show.
        EXPECT_EQ(row[1].find_first_not_of("0123456789"), std::string::npos) << row[1];
        EXPECT_EQ(testing::trimmedText(row[2]), expected[r][2]);
        EXPECT_EQ(testing::trimmedText(row[3]), expected[r][3]);
        // Remembers whether a missing RETURNS was met, since without one the blank case would go
        // untested.
        sawMissing = sawMissing || expected[r][3].empty();
    }
    EXPECT_TRUE(sawMissing) << "the sample should hold a missing RETURNS for DUNMORE BAY";
}

// Names: blanks and commas become underscores, names equal in 10 characters get a digit, and
// edited numbers are held without their edit characters.
TEST_F(DbaseWriterTest, NamesAreMadeUniqueAndNumbersAreHeldUnedited)
{
    ASSERT_TRUE(prepareRequest({"SUM UNITS AS 'CUSTOMER NAME' RETURNS AS 'CUSTOMER_NUMBER'",
                                "REVENUE/D12.2CM AS 'CUSTOMER,NAMES'", "BY REGION"},
                               kDbase2));
    ASSERT_EQ(hold(dbaseWriter).status, 0) << terminalText();
    const DbaseTwo table = readDbaseTwo(fileBytes(directory() / "HELD.DBF"));
    ASSERT_EQ(table.fault, "");
    std::vector<std::string> names;
    for (const auto& f : table.fields)
        names.push_back(f.name);
    // All three titles begin with CUSTOMER_N once blanks and commas are underscores and the names
    // are cut to 10. The first keeps that name; the later ones have their last character replaced
    // by 0 and 1.
    EXPECT_EQ(names, (std::vector<std::string>{"REGION", "CUSTOMER_N", "CUSTOMER_0", "CUSTOMER_1"}));
    // Without rows the loop below would check nothing.
    ASSERT_FALSE(table.rows.empty());
    for (const auto& row : table.rows)
        EXPECT_EQ(testing::trimmedText(row[3]).find_first_not_of("0123456789.-"), std::string::npos)
            << "'" << row[3] << "'";
}

TEST_F(DbaseWriterTest, FailuresReportTheirMessageAndLeaveNoFile)
{
    std::vector<std::string> many = {"SUM"};
    // Each column gets a different name, U0 to U32, so the number of columns is the only thing
    // that can be refused.
    for (int i = 0; i < 33; ++i)
        many.push_back("UNITS AS 'U" + std::to_string(i) + "'");
    struct Case {
        const char* name;
        std::vector<std::string> request;
        int16_t format;
        int32_t message;
        bool directoryInTheWay;  // a directory where the file should go
    };
    // The second case differs from names that merely agree once cut, which get a digit: the same
    // field is asked for twice without AS, and that is refused.
    const std::vector<Case> cases = {
        {"33 dBASE II columns", many, kDbase2, 10214, false},
        {"equal names", {"SUM UNITS UNITS", "BY REGION"}, kDbase3, 10215, false},
        {"unwritable target", {"SUM UNITS", "BY REGION"}, kDbase3, 350, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        // remove_all clears the target whether the case before left a file, a directory or
        // nothing.
        fs::remove_all(directory() / "HELD.DBF");
        if (c.directoryInTheWay)
            fs::create_directory(directory() / "HELD.DBF");
        ASSERT_TRUE(prepareRequest(c.request, c.format));
        const auto driven = hold(dbaseWriter);
        EXPECT_EQ(driven.status, c.message);
        EXPECT_EQ(error(), 1);
        EXPECT_TRUE(printed({"(ZOL" + std::to_string(c.message) + ")"})) << terminalText();
        // Asks for a regular file and not for mere existence, because in the last case a directory
        // of that name is there by design.
        EXPECT_EQ(fs::is_regular_file(directory() / "HELD.DBF"), false);
        // Counting all entries also catches a temporary file under any other name. Only the
        // directory put in the way may remain.
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(directory())) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(entries, c.directoryInTheWay ? 1u : 0u) << "no temporary file is left";
    }
}

// An empty answer set still gets its file: the header with no records.
TEST_F(DbaseWriterTest, AnEmptyAnswerSetWritesAnEmptyTable)
{
    ASSERT_TRUE(prepareRequest({"SUM UNITS", "BY REGION", "WHERE CITY EQ 'NOWHERE'"}, kDbase3));
    ASSERT_EQ(hold(dbaseWriter).status, 0) << terminalText();
    const std::string bytes = fileBytes(directory() / "HELD.DBF");
    // Two fields, REGION and UNITS, at 32 bytes each plus 33 make 97 bytes, with nothing after the
    // header.
    ASSERT_EQ(bytes.size(), 32u * 2 + 33);
    EXPECT_EQ(bytes[4], 0);
    // Offset 96 is the last byte of the file, the mark that closes the list of fields.
    EXPECT_EQ(bytes[32 * 2 + 32], 0x0D);
}

}  // namespace
}  // namespace zolva::engine::output
