// The worksheet writer: one request held as WKS, WK1, WRK, WR1 and Excel, each file opened by the
// real readers (ssconvert for all, LibreOffice for WKS, WK1 and XLS, xlrd for XLS) and its
// figures compared with the data; and the record bytes the readers do not show.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/data_files.h"
#include "tests/engine/output/hold/held_extract.h"
#include "tests/support/sample_data.h"

namespace zolva::engine::output {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::runProgram;

// Each entry ties a format's three uses together: code goes to prepareRequest, word keys the held
// bytes in files_ and labels failures, and name with type gives the file name, such as HWK1.WK1,
// that holdAll reads back.
struct Format {
    const char* word;
    int16_t code;
    const char* name;  // HOLD name: one file name per format, so that the readers' outputs differ
    const char* type;
};
// Positions matter as well as contents: AnEmptyAnswerSetWritesTheTitlesAlone takes entries 1 and 4
// as WK1 and EXCEL, so a new format belongs at the end unless those indexes change too.
const std::vector<Format> kFormats = {
    {"WKS", 20, "HWKS", "WKS"}, {"WK1", 21, "HWK1", "WK1"},   {"WRK", 22, "HWRK", "WRK"},
    {"WR1", 23, "HWR1", "WR1"}, {"EXCEL", 32, "HXLS", "XLS"},
};

// Walks the text once, character by character, with a flag for being inside quotes; commas and
// line ends found there stay in the cell. That keeps a title such as "Product,Code" in one cell.
std::vector<std::vector<std::string>> parseCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    // The any flag says that the current row has begun, even if its cells are still empty, so that
    // a last row without a line end is not lost.
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote must be tested before the closing one: "a""b" gives a"b, while the
            // other order would end the cell after the a.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"')
                quoted = false;
            else
                cell += c;
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            row.push_back(cell);
            cell.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            // CR LF counts as one line end; if the LF were left in place, it would add a row with
            // one empty cell after each real row.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            // A blank line therefore becomes a row with one empty cell, and it counts in the row
            // comparisons.
            row.push_back(cell);
            rows.push_back(row);
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // Text that ends with a line end has any cleared, so no extra row appears here.
    if (any) {
        row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// A figure as a reader shows it: thousands separators and currency signs dropped.
double figure(std::string text)
{
    std::string digits;
    for (char c : text)
        if (c != ',' && c != '$' && c != ' ')
            digits += c;
    // "$1,234.50" gives 1234.5. A cell with nothing left gives NAN, which equals nothing, so an
    // empty cell cannot pass as a zero.
    return digits.empty() ? NAN : std::stod(digits);
}

// A date as a reader shows it ("19950630", "1995-06-30", "06/30/1995") as YYYYMMDD.
std::string dateDigits(const std::string& text)
{
    // Starting with one empty group keeps back() valid, and a new group opens only after digits,
    // so a run of separators does not leave empty groups between the numbers.
    std::vector<std::string> groups(1);
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            groups.back() += c;
        else if (!groups.back().empty())
            groups.emplace_back();
    }
    // A four-digit third group means the year stands last, with the month taken as first: 06, 30,
    // 1995 becomes 19950630. Other shapes are joined in the order they stand, which suits
    // 1995-06-30 and 19950630.
    if (groups.size() == 3 && groups[2].size() == 4)
        return groups[2] + groups[0] + groups[1];
    std::string all;
    for (const auto& g : groups)
        all += g;
    return all;
}

// The figures of one REGION and PRODUCT group. Money is kept in whole cents so that sums stay
// exact, and returns stays without a value until a sale supplies one, which tells a missing value
// from a sum of zero.
struct Expected {
    std::string region, product;
    int64_t units = 0, cents = 0;
    std::optional<int64_t> returns;
    std::string lastDate;  // YYYYMMDD
};

// Sums the sample sales by region and product. The map's key order is also the row order that BY
// REGION, BY PRODUCT must give, so expectFigures can compare row by row without searching.
std::vector<Expected> expectedRows()
{
    std::map<std::pair<std::string, std::string>, Expected> byKey;
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
    std::vector<std::string> dates;
    // The dates are taken straight from the data file, eight characters at offset 32; shorter
    // lines are not counted as records.
    for (std::string line; std::getline(in, line);)
        if (line.size() >= 52)
            dates.push_back(line.substr(32, 8));
    size_t n = 0;
    for (const auto& s : testing::salesLines()) {
        Expected& e = byKey[{s.region, s.product}];
        e.region = s.region;
        e.product = s.product;
        e.units += s.units;
        e.cents += s.cents;
        // The first value present starts the sum from 0; a group whose sales all lack the value
        // keeps an empty optional.
        if (s.returns)
            e.returns = e.returns.value_or(0) + *s.returns;
        // The nth date belongs to the nth sale, so the length filter above must pick the same
        // records, in the same order, as salesLines(). As YYYYMMDD text, the greater string is the
        // later date, and the initial empty string is below them all.
        e.lastDate = std::max(e.lastDate, dates[n++]);
    }
    std::vector<Expected> rows;
    for (auto& [key, e] : byKey)
        rows.push_back(e);
    return rows;
}

// Two sort columns and four values make the six columns that the title check, the last column
// index 5 and the six widths below rely on.
const std::vector<std::string> kRequest = {"SUM UNITS RETURNS REVENUE MAX.SALE_DATE", "BY REGION", "BY PRODUCT"};

// The CSV of a reader compared with the data: the title row, then a row per group.
void expectFigures(const std::vector<std::vector<std::string>>& rows, const std::string& reader)
{
    SCOPED_TRACE(reader);
    const auto expected = expectedRows();
    // The row count is asserted, not just expected, because the loop indexes rows by the expected
    // groups.
    ASSERT_EQ(rows.size(), expected.size() + 1);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"REGION", "Product,Code", "Units,Sold", "RETURNS", "REVENUE", "SALE_DATE"}));
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& row = rows[i + 1];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.region + " " + e.product);
        ASSERT_GE(row.size(), 6u);
        EXPECT_EQ(row[0], e.region);
        EXPECT_EQ(row[1], e.product);
        EXPECT_EQ(figure(row[2]), static_cast<double>(e.units));
        if (e.returns) {
            EXPECT_EQ(figure(row[3]), static_cast<double>(*e.returns));
        } else
            EXPECT_EQ(row[3], "") << "a missing value leaves its cell empty";
        // Rounding to whole cents absorbs the binary fraction of a figure such as 0.29, whose
        // product with 100 need not be exactly 29.
        EXPECT_EQ(std::llround(figure(row[4]) * 100), e.cents);
        EXPECT_EQ(dateDigits(row[5]), e.lastDate) << row[5];
    }
}

class WorksheetWriterTest : public testing::HeldExtractTest {
protected:
    // Holds the same request once per format and keeps the bytes in files_, because again() starts
    // a new case for each format and a test may need all the files together afterwards.
    void holdAll()
    {
        for (const Format& f : kFormats) {
            again();
            ASSERT_TRUE(prepareRequest(kRequest, f.code));
            const fs::path dir = directory();
            ASSERT_EQ(hold(worksheetWriter, f.name).status, 0) << f.word << terminalText();
            files_[f.word] = fileBytes(dir / (std::string(f.name) + "." + f.type));
        }
    }
    std::map<std::string, std::string> files_;
};

TEST_F(WorksheetWriterTest, EveryFormatIsReadBackWithTheFiguresOfTheData)
{
    if (!testing::haveProgram("ssconvert"))
        ZOLVA_SKIP_MISSING() << "gnumeric is not installed";
    holdAll();
    for (const Format& f : kFormats) {
        const std::string file = std::string(f.name) + "." + f.type;
        {
            // The files come back from memory into the present directory. The stream is a
            // temporary, so it is closed and flushed before the reader starts.
            std::ofstream(directory() / file, std::ios::binary) << files_[f.word];
        }
        const auto run = runProgram(
            {"ssconvert", "--export-type=Gnumeric_stf:stf_csv", file, std::string(f.name) + ".csv"}, directory());
        ASSERT_EQ(run.status, 0) << f.word << run.output;
        expectFigures(parseCsv(fileBytes(directory() / (std::string(f.name) + ".csv"))),
                      std::string("ssconvert ") + f.word);
    }
    // Without LibreOffice or xlrd only their own part is left out, whereas a missing ssconvert
    // skips the whole test.
    if (testing::haveProgram("soffice")) {
        // One LibreOffice run for the formats it reads, with a profile of its own.
        std::vector<std::string> command = {
            "soffice",    "-env:UserInstallation=file://" + (directory() / "profile").string(),
            "--headless", "--convert-to",
            "csv",        "--outdir",
            "lo"};
        // WRK and WR1 are not passed to LibreOffice. The file names still come from kFormats, so
        // they are not spelled twice.
        for (const char* word : {"WKS", "WK1", "EXCEL"})
            for (const Format& f : kFormats)
                if (std::string(f.word) == word)
                    command.push_back(std::string(f.name) + "." + f.type);
        const auto run = runProgram(command, directory());
        ASSERT_EQ(run.status, 0) << run.output;
        for (const char* name : {"HWKS", "HWK1", "HXLS"})
            expectFigures(parseCsv(fileBytes(directory() / "lo" / (std::string(name) + ".csv"))),
                          std::string("LibreOffice ") + name);
    }
    // The package is looked for at the system path because the script runs under /usr/bin/python3.
    if (::access("/usr/lib/python3/dist-packages/xlrd", F_OK) == 0) {
        // The script prints a line of tab-separated cells per row, with dates already as YYYYMMDD
        // and numbers through repr, then one FONTS line. xlrd fills its font list only when
        // formatting_info is set.
        const char* script = R"(import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
for r in range(s.nrows):
    out = []
    for c in range(s.ncols):
        cell = s.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_DATE:
            y, m, d, _, _, _ = xlrd.xldate_as_tuple(cell.value, b.datemode)
            out.append('%04d%02d%02d' % (y, m, d))
        elif cell.ctype == xlrd.XL_CELL_NUMBER:
            out.append(repr(cell.value))
        else:
            out.append(cell.value)
    print('\t'.join(out))
print('FONTS', len(b.font_list), 'BOLD', b.font_list[1].bold)
)";
        const auto run = runProgram({"/usr/bin/python3", "-c", script, "HXLS.XLS"}, directory());
        ASSERT_EQ(run.status, 0) << run.output;
        std::vector<std::vector<std::string>> rows;
        std::istringstream in(run.output);
        std::string fonts;
        for (std::string line; std::getline(in, line);) {
            // The font line is kept apart; among the rows it would break the row count in
            // expectFigures.
            if (line.rfind("FONTS", 0) == 0) {
                fonts = line;
                continue;
            }
            std::vector<std::string> row;
            std::string cell;
            std::istringstream parts(line);
            while (std::getline(parts, cell, '\t'))
                row.push_back(cell);
            // Reading up to each tab loses an empty cell at the end of a line, so short rows are
            // filled up to the six columns.
            while (row.size() < 6)
                row.emplace_back();
            rows.push_back(row);
        }
        expectFigures(rows, "xlrd");
        EXPECT_EQ(fonts, "FONTS 2 BOLD 1") << "the titles' font 1 is written";
    }
}

// The bytes the readers pass over: opening records, the range as last indexes, the label text
// converted alone, and the Excel widths, formats and title attributes.
TEST_F(WorksheetWriterTest, RecordsCarryTheirFormatsAndRanges)
{
    holdAll();
    // Reads a 16-bit number, low byte first. The casts to unsigned char keep a byte such as 0xF2
    // from being extended as a negative number.
    const auto word = [](const std::string& b, size_t at) {
        return static_cast<int>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
    };
    // Walks the records: type -> list of data.
    const auto records = [&](const std::string& b) {
        // A record is a type word, a length word and that many bytes of data. The bytes 00 00 02
        // 00 04 04 give type 0 with the data 04 04, and the next record starts at offset 6.
        std::vector<std::pair<int, std::string>> out;
        for (size_t at = 0; at + 4 <= b.size();) {
            const int type = word(b, at), length = word(b, at + 4 - 2);
            out.emplace_back(type, b.substr(at + 4, static_cast<size_t>(length)));
            at += 4 + static_cast<size_t>(length);
        }
        return out;
    };
    // The title row is row 0, so the number of groups is also the index of the last row.
    const int groups = static_cast<int>(expectedRows().size());
    const std::map<std::string, int> versions = {{"WKS", 0x0404}, {"WK1", 0x0406}, {"WRK", 0x0405}, {"WR1", 0x0406}};
    for (const auto& [format, version] : versions) {
        SCOPED_TRACE(format);
        const auto r = records(files_[format]);
        ASSERT_GE(r.size(), 3u);
        EXPECT_EQ(r[0].first, 0);
        EXPECT_EQ(word(r[0].second, 0), version);
        EXPECT_EQ(r[1].first, 6);
        EXPECT_EQ(word(r[1].second, 4), 5) << "last column index";
        EXPECT_EQ(word(r[1].second, 6), groups) << "last row index (the title row is row 0)";
        // The walk goes from length to length, so ending on the type 1 record also shows that the
        // lengths before it fit the data.
        EXPECT_EQ(r.back().first, 1);
        int labels = 0, dates = 0;
        for (const auto& [type, data] : r) {
            // A label's data starts with a format byte, a column word and a row word; the
            // alignment apostrophe follows at offset 5, and a zero byte ends the text.
            if (type == 15) {
                ++labels;
                EXPECT_EQ(data[5], '\'');
                EXPECT_EQ(data.back(), '\0');
            }
            if (type == 14 && static_cast<unsigned char>(data[0]) == 0xF2)
                ++dates;
            // Columns count from 0, so 4 is REVENUE; the word stands at offset 1, after the format
            // byte.
            if (type == 14 && word(data, 1) == 4) {
                EXPECT_EQ(static_cast<unsigned char>(data[0]), 0xC2) << "REVENUE D12.2 is comma, 2 places";
            }
        }
        // Six titles, then a region and a product label for each group: 3 groups would give 12
        // labels.
        EXPECT_EQ(labels, 6 + 2 * groups);
        EXPECT_EQ(dates, groups);
    }
    const auto x = records(files_["EXCEL"]);
    ASSERT_GE(x.size(), 4u);
    EXPECT_EQ(x[0].first, 9);
    EXPECT_EQ(x[0].second, std::string("\x02\x00\x10\x00", 4));
    int formats = 0, widths = 0;
    for (const auto& [type, data] : x) {
        if (type == 30)
            ++formats;
        // The first data byte is the column the width starts at, and the width itself is the word
        // at offset 2.
        if (type == 36) {
            ++widths;
            if (data[0] == 1) {
                // The title has 12 characters; one more is added and each counts 350, which gives
                // 4550.
                EXPECT_EQ(word(data, 2), (12 + 1) * 350) << "title 'Product,Code' is wider than A3";
            }
        }
        // In the Excel records the row word comes first, then the column word, then three
        // attribute bytes at offsets 4 to 6. Row 0 picks out the titles.
        if (type == 4 && word(data, 0) == 0) {
            EXPECT_EQ(data.substr(5, 2), std::string("\x66\x41", 2));
        }
        // Row 0 is excluded to leave the data rows, and column 5 is SALE_DATE; column 4 below is
        // REVENUE.
        if (type == 3 && word(data, 0) > 0 && word(data, 2) == 5) {
            EXPECT_EQ(static_cast<unsigned char>(data[5]), 1) << "YYMD date, yyyymmdd";
        }
        if (type == 3 && word(data, 0) > 0 && word(data, 2) == 4) {
            EXPECT_EQ(static_cast<unsigned char>(data[5]), 32);
        }
    }
    EXPECT_EQ(formats, 39);
    EXPECT_EQ(widths, 6);
}

// An empty answer set still gets its worksheet: the title row alone.
TEST_F(WorksheetWriterTest, AnEmptyAnswerSetWritesTheTitlesAlone)
{
    if (!testing::haveProgram("ssconvert"))
        ZOLVA_SKIP_MISSING() << "gnumeric is not installed";
    for (const Format& f : {kFormats[1], kFormats[4]}) {
        SCOPED_TRACE(f.word);
        again();
        ASSERT_TRUE(prepareRequest({"SUM UNITS", "BY REGION", "WHERE CITY EQ 'NOWHERE'"}, f.code));
        ASSERT_EQ(hold(worksheetWriter, f.name).status, 0) << terminalText();
        const std::string file = std::string(f.name) + "." + f.type;
        const auto run =
            runProgram({"ssconvert", "--export-type=Gnumeric_stf:stf_csv", file, "empty.csv"}, directory());
        ASSERT_EQ(run.status, 0) << run.output;
        // The whole parse is compared, so even a blank row after the titles would fail.
        EXPECT_EQ(parseCsv(fileBytes(directory() / "empty.csv")),
                  (std::vector<std::vector<std::string>>{{"REGION", "Units,Sold"}}));
    }
}

// Only a label's text is converted to the worksheet's character set: the length byte of a
// 255-character label stays 255 (0xFF would become 0xA0 as a character).
TEST_F(WorksheetWriterTest, OnlyTheLabelTextIsConverted)
{
    for (const auto& [code, type] : std::vector<std::pair<int16_t, std::string>>{{32, "XLS"}, {21, "WK1"}}) {
        SCOPED_TRACE(type);
        again();
        // The fixture is copied after again(), into the directory of the case that is about to
        // run.
        for (const char* name : {"LONGTEXT.MAS", "LONGTEXT.FTM"})
            fs::copy_file(fs::path(ZOLVA_FIXTURES) / "holdbin" / name, directory() / name);
        // The data file's default definition of an earlier case names that case's directory.
        const std::array<std::string_view, 4> clear = {"FILEDEF", "LONGTEXT", "CLEAR", kCommandEnd};
        rtCommand(clear);
        ASSERT_TRUE(prepareRequest({"PRINT NOTE", "BY CODE"}, code, "LONGTEXT"));
        ASSERT_EQ(hold(worksheetWriter).status, 0) << terminalText();
        const std::string b = fileBytes(directory() / ("HELD." + type));
        std::string label;
        // The same record walk as in the test above, here keeping only the label that holds the
        // converted letter, so that titles and other labels are passed over.
        for (size_t at = 0; at + 4 <= b.size();) {
            const int t = static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
            const int n = static_cast<unsigned char>(b[at + 2]) | static_cast<unsigned char>(b[at + 3]) << 8;
            const std::string data = b.substr(at + 4, static_cast<size_t>(n));
            // Excel labels are type 4 and WK1 labels type 15. The letter t is no hex digit, so the
            // escape ends at e9.
            if ((t == 4 || t == 15) && data.find("\xe9t") != std::string::npos)
                label = data;
            at += 4 + static_cast<size_t>(n);
        }
        ASSERT_FALSE(label.empty()) << "the OEM letter is converted to code page 1252";
        if (type == "XLS") {
            EXPECT_EQ(label.substr(4, 4), std::string("\x28\x00\x01\xff", 4)) << "attributes and length 255 as written";
            // Row, column, attributes and the length byte take 8 bytes before the text, and
            // nothing follows it.
            EXPECT_EQ(label.size(), 8u + 255);
        } else {
            // The WK1 format byte is 0xFF too, so converting the whole record instead of its text
            // would show here.
            EXPECT_EQ(static_cast<unsigned char>(label[0]), 0xFF);
            // Five bytes of format, column and row, the apostrophe and the closing zero byte make
            // the 7 around the text.
            EXPECT_EQ(label.size(), 7u + 255);
        }
        // The closing zero byte of WK1 moves the last four characters one place further from the
        // end.
        EXPECT_EQ(label.substr(label.size() - (type == "XLS" ? 4 : 5), 4), "\xe9ND!");
    }
    // Cleared once more so that the definition naming this case's directory does not outlive the
    // test.
    const std::array<std::string_view, 4> clear = {"FILEDEF", "LONGTEXT", "CLEAR", kCommandEnd};
    rtCommand(clear);
}

}  // namespace
}  // namespace zolva::engine::output
