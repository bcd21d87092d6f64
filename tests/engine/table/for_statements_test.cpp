// Tests of the FOR statement parsed through REQCTL and the real word reader: the row records of
// ZOLSML, the tag values and ranges of FORVAL, the label table, the sort fields and the messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forblk.h"
#include "engine/blocks/forlab.h"
#include "engine/blocks/forrow.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/smlbuf.h"
#include "engine/table/for_statements.h"
#include "platform/engine/common_polish.h"
#include "platform/engine/root_fields.h"
#include "platform/win/names.h"
#include "request_fixture.h"

// Drives FOR statements from request text to the rows, tag values, labels and calculations they
// produce, and calls some of the write, search and data routines directly. The rows go to a work
// file, which the helpers read back whole and walk by each record's own length. A record leads on
// to shared storage: its entry number selects a label entry, and its link or the entry's link
// gives the arena position of a calculation. A request has to be parsed before any of this is
// read, and the work file remains until removeRowWorkFile is called.
extern "C" void REQCTL();

namespace zolva::engine::table {
namespace {

namespace fs = std::filesystem;
using testing::RequestFixture;

// One row record as read back from ZOLSML.
struct Row {
    // entry is an index into the label table, not a row number; label() turns it into the label's
    // text.
    int16_t number = 0, kind = 0, print = 0, entry = 0;
    std::string label, post, text;
};

class ForStatements : public RequestFixture {
protected:
    // Runs after a failed assertion too, so the work file goes before the fixture itself is taken
    // down, whatever the test reached.
    void TearDown() override
    {
        removeRowWorkFile();
        RequestFixture::TearDown();
    }

    // Does not clear the request status itself, so tests that parse several requests call again()
    // before each one.
    void parse(const std::string& file, std::vector<std::string> lines)
    {
        lines.insert(lines.begin(), "TABLE FILE " + file);
        lines.emplace_back("END");
        prepare(std::move(lines));
        REQCTL();
    }

    // Numbers are filled up to at least three digits, so 3 gives (ZOL003) and 10470 stays whole.
    // The parentheses keep a number from matching inside a longer one.
    static std::string mark(int32_t number)
    {
        std::string digits = std::to_string(number);
        if (digits.size() < 3)
            digits.insert(0, 3 - digits.size(), '0');
        return "(ZOL" + digits + ")";
    }

    // The records of the row work file, read block by block until the zero fill.
    static std::vector<Row> rows()
    {
        std::ifstream in(rowWorkFilePath(), std::ios::binary);
        std::vector<std::byte> bytes;
        // get reads every byte as it is; formatted input would skip the blanks and line ends that
        // binary records may contain.
        for (char c; in.get(c);)
            bytes.push_back(std::byte(c));
        // The file must consist of whole blocks, because the last one is filled up when it is
        // flushed.
        EXPECT_EQ(bytes.size() % kRowBlockBytes, 0u);
        std::vector<Row> out;
        // 36 is the size of a record without its text. The blocks are read into one buffer first,
        // so a record that spans two of them needs no special care.
        for (size_t at = 0; at + 36 <= bytes.size();) {
            FORROW r(std::span<std::byte>(bytes).subspan(at), 12);
            // Both values are tested because a bar also has row number 0; only a kind of 0 with it
            // marks the zero fill.
            if (r.rowNumber() == 0 && r.kind() == 0)
                break;
            // A page-break row leaves its label and post name cleared.
            const auto text = [](std::string_view t) {
                std::string s(t);
                std::replace(s.begin(), s.end(), '\0', ' ');
                return std::string(win::trimBlanks(s));
            };
            out.push_back({r.rowNumber(), r.kind(), r.printOption(), r.labelEntry(), text(r.label()),
                           text(r.postName()), std::string(r.rowText())});
            at += static_cast<size_t>(r.recordLength());
        }
        return out;
    }

    // The tag values of FORVAL's value list (alphanumeric), with their row numbers, in list order.
    static std::vector<std::pair<std::string, int32_t>> tagValues(int32_t count)
    {
        const FORVAL val = engineBlock<FORVAL>();
        // Each list entry is a value of this length followed by a four-byte row number, so
        // four-character values lie eight bytes apart. The caller has to know how many values
        // there are.
        const int32_t n = engineBlock<FORBLK>().valueLength();
        std::vector<std::pair<std::string, int32_t>> out;
        for (int32_t i = 0; i < count; ++i) {
            const auto e = val.bytes(kValueListOffset + i * (n + 4), n + 4);
            out.emplace_back(std::string(reinterpret_cast<const char*>(e.data()), static_cast<size_t>(n)),
                             loadLittle<int32_t>(e.data() + n));
        }
        return out;
    }

    static std::string label(int32_t e) { return std::string(win::trimBlanks(engineBlock<FORLAB>().entry(e).label())); }
};

TEST_F(ForStatements, RowsOfEveryKindLandInTheRowFileInStatementOrder)
{
    // One statement covers the defaults as well. An AS title replaces the tag as row text, a bar
    // without AS prints "-", POST without a name posts to ZOLPOST, and a RECAP uses its name as
    // both label and text. The two bars use up numbers 3 and 4, so the quoted text starts at 5.
    parse("LEDGER", {"SUM AMOUNT", "FOR ACCOUNT", "6010 OVER 4010 OR 4020 AS 'Income' LABEL INC OVER",
                     "BAR OVER BAR AS = OVER \"Costs are", "given by the branches\" OVER",
                     "5010 WHEN EXISTS POST LABEL COST OVER PAGE-BREAK OVER 4010 NOPR POST TO NETS OVER",
                     "RECAP TOTAL = INC - COST;"});
    ASSERT_EQ(error(), 0) << terminalText();
    const std::vector<Row> r = rows();
    struct Want {
        int16_t number, kind, print;
        std::string label, post, text;
    };
    // Every row advances the row counter; bars record row number 0; a quoted text over two
    // lines gives two text rows.
    const std::vector<Want> want = {
        {1, FORROW::kTag, 0, "", "", "6010"},
        {2, FORROW::kTag, 0, "INC", "", "Income"},
        {0, FORROW::kBar, 0, "", "", "-"},
        {0, FORROW::kBar, 0, "", "", "="},
        {5, FORROW::kText, 0, "", "", "Costs are"},
        {6, FORROW::kText, 0, "", "", "given by the branches"},
        {7, FORROW::kTag, FORROW::kPrintWhenExists, "COST", "ZOLPOST", "5010"},
        {8, FORROW::kPageBreak, 0, "", "", ""},
        {9, FORROW::kTag, FORROW::kNoPrint, "", "NETS", "4010"},
        {10, FORROW::kRecap, 0, "TOTAL", "", "TOTAL"},
    };
    // The loop indexes r by the size of want, so the sizes must agree before it starts.
    ASSERT_EQ(r.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].number, want[i].number);
        EXPECT_EQ(r[i].kind, want[i].kind);
        EXPECT_EQ(r[i].print, want[i].print);
        EXPECT_EQ(r[i].label, want[i].label);
        EXPECT_EQ(r[i].post, want[i].post);
        EXPECT_EQ(r[i].text, want[i].text);
    }
    // A data row without LABEL still takes an entry, so entries and row numbers differ.
    EXPECT_EQ(r[0].entry, 1);
    EXPECT_EQ(label(r[1].entry), "INC");
    EXPECT_EQ(label(r[9].entry), "TOTAL");
    EXPECT_EQ(engineBlock<ACRBLK>().postFlag(), 2);
    EXPECT_EQ(engineBlock<ACRBLK>().recapRows(), 1);
    // The row number and row text are the sort fields behind the request's own.
    const BRKBLK brk = engineBlock<BRKBLK>();
    // The request has no BY phrase, so the FOR field takes the first sort position.
    EXPECT_EQ(engineBlock<ACRBLK>().forColumn(), 1);
    EXPECT_EQ(brk.keyField(1), rtFieldLookup("SMLFLD", 1, 0));
    EXPECT_EQ(brk.keyOrder(1), 2);
    // The text field is as wide as the longest row text: "given by the branches" has 21
    // characters.
    EXPECT_EQ(engineBlock<FLDTAB>().field(brk.keyField(2)).formatText().substr(0, 4), "A021");
}

TEST_F(ForStatements, TagValuesAreSortedRangesKeptAndMasksFound)
{
    parse("LEDGER", {"SUM AMOUNT", "FOR ACCOUNT", "6010 OVER 4020 OR 40$0 OVER 5000 TO 5999 OVER 4020 OVER MISSING"});
    ASSERT_EQ(error(), 0) << terminalText();
    // Out-of-order values end up ascending by their bytes ("$" before the digits, the missing
    // value first); equal values keep their rows' order.
    const auto values = tagValues(7);
    // A missing tag is stored as zero bytes over the full value length, which sort before every
    // printable character.
    const std::string missing(4, '\0');
    const std::vector<std::pair<std::string, int32_t>> want = {{missing, 5}, {"40$0", 2}, {"4020", 2}, {"4020", 4},
                                                               {"5000", 3},  {"5999", 3}, {"6010", 1}};
    EXPECT_EQ(values, want);
    // Both bounds of a range stand in the value list under the same row number, here 3, while the
    // range itself is counted once.
    EXPECT_EQ(engineBlock<FORBLK>().rangeCount(), 1);
    // The row search finds exact values first, then masks, then ranges; 0 is no row.
    const int32_t n = 4;
    // The insertions below call this twice for one range, so it must return a view of the shared
    // block; iterators of two copies would not belong together.
    const auto entry = [&](int32_t i) { return engineBlock<FORVAL>().bytes(kValueListOffset + i * (n + 4), n + 4); };
    // Puts together the search table in the order BNYSRC reads it: the number of values, their
    // length, the seven sorted entries, then the mask part with the entry of 40$0, and last the
    // range part with its two bounds.
    std::vector<std::byte> table(8);
    storeLittle<int32_t>(table.data(), 7);
    storeLittle<int32_t>(table.data() + 4, n);
    const auto list = engineBlock<FORVAL>().bytes(kValueListOffset, 7 * (n + 4));
    table.insert(table.end(), list.begin(), list.end());
    const auto number = [&](int32_t v) {
        std::array<std::byte, 4> word{};
        storeLittle<int32_t>(word.data(), v);
        table.insert(table.end(), word.begin(), word.end());
    };
    number(1);
    table.insert(table.end(), entry(1).begin(), entry(1).end());
    number(1);
    number(6);
    table.insert(table.end(), entry(4).begin(), entry(4).end());
    table.insert(table.end(), entry(5).begin(), entry(5).end());
    struct Case {
        std::string value;
        int32_t row;
    };
    // 4020 is listed for rows 2 and 4, and the first one wins. 4090 is not listed but fits 40$0,
    // where "$" stands for one character. 5500 lies between 5000 and 5999. 6020 and 3999 match
    // nothing.
    for (const Case& c :
         std::vector<Case>{{"4020", 2}, {"4090", 2}, {"5500", 3}, {"6010", 1}, {"6020", 0}, {"3999", 0}}) {
        std::vector<std::byte> v(4);
        std::transform(c.value.begin(), c.value.end(), v.begin(), [](char ch) { return std::byte(ch); });
        EXPECT_EQ(BNYSRC(v, table), c.row) << c.value;
    }
}

TEST_F(ForStatements, RangesOfNumbersCompareAsNumbers)
{
    // 9 TO 10: as bytes the bounds are out of order, as integers they are not.
    parse("SALES", {"SUM UNITS", "FOR UNITS", "9 TO 10 OVER 20 TO 5 OVER 30"});
    // The error belongs to 20 TO 5, whose lower bound is above its upper one.
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({mark(84)})) << terminalText();
    EXPECT_FALSE(printed({mark(84), "10"})) << terminalText();
}

TEST_F(ForStatements, StatementErrorsGiveTheirMessages)
{
    struct Case {
        std::string name;
        std::vector<std::string> lines;
        int32_t message;
    };
    // Some faults share a message number, so the name tells the cases apart when one fails. Among
    // the less obvious ones, 40100 has five characters for a four-character field, columns 1 to 2
    // and 2 to 3 overlap in column 2, a step of 3 does not fit the range 1 to 2, and BRANCH is
    // already the BY field.
    const std::vector<Case> cases = {
        {"unknown FOR field", {"FOR NOSUCH", "4010"}, 3},
        {"tag longer than the field", {"FOR ACCOUNT", "40100"}, 15},
        {"word neither option nor phrase", {"FOR ACCOUNT", "4010 SIDEWAYS"}, 80},
        {"lower bound not below", {"FOR ACCOUNT", "5000 TO 4000"}, 84},
        {"label used twice", {"FOR ACCOUNT", "4010 LABEL A OVER 4020 LABEL A"}, 91},
        {"RECAP label differs from its name", {"FOR ACCOUNT", "4010 LABEL A OVER RECAP B = A; LABEL C"}, 91},
        {"label longer than the width", {"FOR ACCOUNT", "4010 LABEL ABCDEFGHIJKLM"}, 92},
        {"value file with a path", {"FOR ACCOUNT", "(../ACC)"}, 226},
        {"value file not found", {"FOR ACCOUNT", "(NOSUCHVF)"}, 226},
        {"label never defined", {"FOR ACCOUNT", "4010 LABEL A OVER RECAP B = A + ZZ;"}, 345},
        {"POST TO a path", {"FOR ACCOUNT", "4010 POST TO ../X"}, 403},
        {"format on a row label", {"FOR ACCOUNT", "4010 LABEL A OVER RECAP A/D8 = 1;"}, 344},
        {"overlapping columns", {"FOR ACCOUNT", "RECAP A(1,2) = 1; OVER RECAP A(2,3) = 2;"}, 344},
        {"RECAP named like a sort field", {"BY BRANCH", "FOR ACCOUNT", "RECAP BRANCH = 1;"}, 344},
        {"cut off after OVER", {"FOR ACCOUNT", "4010 OVER"}, 10470},
        {"cut off after LABEL", {"FOR ACCOUNT", "4010 LABEL"}, 10470},
        {"column list step too large", {"FOR ACCOUNT", "RECAP A(1,2,3) = 1;"}, 343},
        {"column list backwards", {"FOR ACCOUNT", "RECAP A(3,2) = 1;"}, 342},
        {"column list value", {"FOR ACCOUNT", "RECAP A(X) = 1;"}, 341},
        {"bad RECAP format", {"FOR ACCOUNT", "RECAP A/Q9 = 1;"}, 253},
        {"RECAP name too long", {"FOR ACCOUNT", "RECAP ABCDEFGHIJKLM = 1;"}, 259},
    };
    for (const Case& c : cases) {
        // Cases with the same message follow each other, such as the two for 226, so each needs a
        // fresh start or the earlier output could stand in for its own.
        again();
        std::vector<std::string> lines = {"SUM AMOUNT"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        parse("LEDGER", lines);
        EXPECT_EQ(error(), 1) << c.name;
        EXPECT_TRUE(printed({mark(c.message)})) << c.name << "\n" << terminalText();
    }
}

TEST_F(ForStatements, RecapNamesDefinedLaterAndColumnRangesAreAccepted)
{
    parse("LEDGER", {"SUM AMOUNT QUANTITY", "FOR ACCOUNT", "RECAP NET(1,1) = SALES - COST; NET(2,*) = 0;", "OVER",
                     "4010 LABEL SALES OVER 5010 LABEL COST"});
    ASSERT_EQ(error(), 0) << terminalText();
    const FORBLK blk = engineBlock<FORBLK>();
    // SALES and COST are used before their rows are read, so each leaves one reference to be
    // resolved later.
    ASSERT_EQ(blk.referenceCount(), 2);
    // The references are resolved to the entries of the rows that define the labels.
    EXPECT_EQ(label(blk.labelReference(1).slot()), "SALES");
    EXPECT_EQ(label(blk.labelReference(2).slot()), "COST");
    // The row's two calculations: the first's position is the row's, the second is linked.
    const std::vector<Row> r = rows();
    // Both NET calculations belong to one row; the other two rows are 4010 and 5010.
    ASSERT_EQ(r.size(), 3u);
    const FORLAB lab = engineBlock<FORLAB>();
    const int32_t position = lab.entry(r[0].entry).link();
    // The links lead into the arena, and 0 means there is none, so each is checked before it is
    // followed.
    ASSERT_NE(position, 0);
    const FORCALC first(arenaBytes(position, FORCALC::kHeadBytes));
    EXPECT_EQ(first.firstColumn(), 1);
    EXPECT_EQ(first.lastColumn(), 1);
    ASSERT_NE(first.next(), 0);
    const FORCALC second(arenaBytes(first.next(), FORCALC::kHeadBytes));
    EXPECT_EQ(second.firstColumn(), 2);
    // "*" as the last column is stored as 9999, which leaves the range open at the end.
    EXPECT_EQ(second.lastColumn(), 9999);
    // A RECAP without a format gets D12.2.
    EXPECT_EQ(std::string(win::trimBlanks(second.format())), "D12.2");
}

TEST_F(ForStatements, TheLabelTableHoldsTwoHundredFortyNineEntries)
{
    std::vector<std::string> lines = {"SUM AMOUNT", "FOR ACCOUNT"};
    // The tags run from A000 to A249: 1000 + i always has four digits, and substr(1) drops the
    // first, which keeps the leading zeros and the tag at four characters. The last row has no
    // OVER because nothing follows it.
    for (int i = 0; i < 250; ++i)
        lines.push_back("A" + std::to_string(1000 + i).substr(1) + (i < 249 ? " OVER" : ""));
    parse("LEDGER", lines);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({mark(135)})) << terminalText();
    EXPECT_EQ(engineBlock<ACRBLK>().labelEntries(), 250);  // the row counter, not the entries
}

TEST_F(ForStatements, TwentyOneForwardReferencesFillTheReferenceList)
{
    std::string names;
    // Builds "L1 + L2 + ... + L21". No row defines these labels, so each one needs a reference of
    // its own.
    for (int i = 1; i <= 21; ++i)
        names += (i > 1 ? " + L" : "L") + std::to_string(i);
    parse("LEDGER", {"SUM AMOUNT", "FOR ACCOUNT", "RECAP X = " + names + ";"});
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({mark(135)})) << terminalText();
    // The count must end at the list's capacity and not run past it.
    EXPECT_EQ(engineBlock<FORBLK>().referenceCount(), FORBLK::kLabelReferences);
}

TEST_F(ForStatements, ARecordLongerThanABlockSpansTwo)
{
    // The buffer writes a block when it fills and the last, partly used one when flushed.
    engineBlock<REQSTS>().setErrorByte(0);
    forSetUp();
    ASSERT_FALSE(rowWorkFilePath().empty());
    std::vector<std::byte> record(600);
    // The pattern runs from 1 to 251 and has no zero, so record bytes cannot be taken for the zero
    // fill. Its period does not divide 512, so a block written in the wrong place would show: byte
    // 512 is 11, not 1.
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = std::byte(static_cast<uint8_t>(i % 251 + 1));
    // Starts at a failure value, so the 0 expected below must have been set by FORWRT.
    int32_t status = 1;
    FORWRT(status, record);
    EXPECT_EQ(status, 0);
    // Of the 600 bytes, one full block of 512 is in the file and the other 88 wait in the buffer.
    EXPECT_EQ(fs::file_size(rowWorkFilePath()), 512u);
    EXPECT_EQ(engineBlock<SMLBUF>().bufferUsed(), 88);
    // The flush writes the 88 bytes as a full block, which brings the file to 1024 bytes, the last
    // 424 of them zero.
    FORFLU(status);
    EXPECT_EQ(status, 0);
    std::ifstream in(rowWorkFilePath(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 1024u);
    EXPECT_TRUE(
        std::equal(record.begin(), record.end(), bytes.begin(), [](std::byte b, char c) { return b == std::byte(c); }));
    EXPECT_TRUE(std::all_of(bytes.begin() + 600, bytes.end(), [](char c) { return c == 0; }));
}

TEST_F(ForStatements, TheRowFileLivesInThePrivateDirectoryAndGoesAtTheEnd)
{
    const fs::path before = fs::current_path();
    parse("LEDGER", {"SUM AMOUNT", "FOR ACCOUNT", "4010"});
    ASSERT_EQ(error(), 0) << terminalText();
    const fs::path file = rowWorkFilePath();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NE(file.parent_path(), before);
    EXPECT_FALSE(fs::exists(before / "ZOLSML.FTM"));
    // TearDown removes the file again, so the call has to accept one that is already gone.
    removeRowWorkFile();
    EXPECT_FALSE(fs::exists(file));
}

// The DATA record of the first DATA row in ZOLSML: its values per record and the items.
struct DataItem {
    // Kind 1 marks a value that brings its own format; for other kinds format stays empty.
    int16_t kind = 0;
    std::vector<std::byte> value;
    std::string format;
};

class ForDataRows : public ForStatements {
protected:
    // The items of the first DATA record, each with the internal length of its column.
    static std::vector<DataItem> dataItems(int16_t& perRecord, const std::vector<int32_t>& lengths)
    {
        std::ifstream in(rowWorkFilePath(), std::ios::binary);
        std::vector<std::byte> bytes;
        for (char c; in.get(c);)
            bytes.push_back(std::byte(c));
        std::vector<DataItem> items;
        for (size_t at = 0; at + 36 <= bytes.size();) {
            FORROW r(std::span<std::byte>(bytes).subspan(at), 12);
            if (r.rowNumber() == 0 && r.kind() == 0)
                break;
            if (r.kind() == FORROW::kData) {
                // In a DATA record the text length field holds the number of values per record.
                perRecord = r.textLength();
                const auto area = r.textArea();
                size_t p = 0;
                // Items follow each other without a count, so the walk ends with the record's
                // length less its 36 fixed bytes. k goes round the columns: with lengths 4 and 12,
                // the third item is read with length 4 again.
                for (size_t k = 0; p + 2 <= static_cast<size_t>(r.recordLength() - 36); ++k) {
                    DataItem item;
                    item.kind = loadLittle<int16_t>(area.data() + p);
                    // A kind 1 item is an eight-byte double followed by an eight-byte format, 18
                    // bytes with the kind word. Other items hold the column's internal length, so
                    // a four-byte integer takes 6.
                    const size_t n = item.kind == 1 ? 8 : static_cast<size_t>(lengths[k % lengths.size()]);
                    item.value.assign(area.begin() + static_cast<std::ptrdiff_t>(p + 2),
                                      area.begin() + static_cast<std::ptrdiff_t>(p + 2 + n));
                    if (item.kind == 1)
                        item.format = std::string(win::trimBlanks(
                            std::string_view(reinterpret_cast<const char*>(area.data() + p + 2 + 8), 8)));
                    p += 2 + n + (item.kind == 1 ? 8 : 0);
                    items.push_back(std::move(item));
                }
                return items;
            }
            at += static_cast<size_t>(r.recordLength());
        }
        // Without a DATA row the list is empty and perRecord keeps the caller's value, which is
        // why the tests start it at 0.
        return items;
    }
    static int32_t asInt(const std::vector<std::byte>& v) { return loadLittle<int32_t>(v.data()); }
};

TEST_F(ForDataRows, LiteralValuesWrapAndEmptyValuesAreZero)
{
    // UNITS is I5 (4 bytes), CITY A12: "5,,7, X, $" gives UNITS 5, CITY blank, UNITS 7, CITY X.
    parse("SALES", {"PRINT UNITS CITY", "FOR PRODUCT", "DATA 5,,7, X, $ LABEL D1"});
    ASSERT_EQ(error(), 0) << terminalText();
    int16_t perRecord = 0;
    const auto items = dataItems(perRecord, {4, 12});
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(perRecord, 4);
    EXPECT_EQ(asInt(items[0].value), 5);
    // The empty value between the two commas falls to CITY and becomes blanks; 7 then goes back to
    // the first column.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(items[1].value.data()), 12), std::string(12, ' '));
    EXPECT_EQ(asInt(items[2].value), 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(items[3].value.data()), 1), "X");
    // The row's ordinary record follows with the same row number, its entry marked DATA.
    const std::vector<Row> r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].kind, FORROW::kData);
    EXPECT_EQ(r[1].kind, FORROW::kTag);
    EXPECT_EQ(r[1].number, r[0].number);
    EXPECT_EQ(engineBlock<FORLAB>().entry(r[1].entry).rowKind(), FORROW::kData);
}

TEST_F(ForDataRows, PickedUpRecordsAreSummed)
{
    {
        // The inner block closes the stream before the request is parsed, so the whole file is on
        // disk when it is picked up.
        std::ofstream out(fs::current_path() / "PICKT.FTM");
        out << "A           ,   10,$\n"
               "B           ,    5,$\n"
               "no comma here $\n"
               "A           ,   20,$\n";
    }
    // The first row takes both A records, 10 + 20 = 30, while Z matches nothing and the line
    // without a comma is passed over. The second row finds no record at all, which is no error
    // either.
    parse("SALES", {"SUM UNITS", "FOR PRODUCT", "DATA PICKUP FROM PICKT A OR Z OVER", "DATA PICKUP FROM PICKT NOSUCH"});
    // Removed before the assertions, so a failed one leaves no file in the working directory.
    fs::remove(fs::current_path() / "PICKT.FTM");
    ASSERT_EQ(error(), 0) << terminalText();
    int16_t perRecord = 0;
    const auto items = dataItems(perRecord, {4});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(perRecord, 1);  // two records of one value each
    EXPECT_EQ(asInt(items[0].value), 30);
}

TEST_F(ForDataRows, DataRowErrors)
{
    struct Case {
        std::string name;
        std::string file;  // contents of BADPICK.FTM
        std::vector<std::string> lines;
        int32_t message;
    };
    std::vector<std::string> ids = {"SUM UNITS", "FOR PRODUCT", "DATA PICKUP FROM BADPICK"};
    // Writes the 86 identifiers ten to a line, joined by OR: the first gives " I0", the next " OR
    // I1". The nine lines follow the three already in ids.
    for (int i = 0; i < 86; ++i) {
        if (i % 10 == 0)
            ids.emplace_back();
        ids.back() += (i ? " OR I" : " I") + std::to_string(i);
    }
    // CITY holds 12 characters and the value in the first case has 14. In the fourth case the
    // file's record ends after its comma without the closing "$".
    const std::vector<Case> cases = {
        {"a value too long", "", {"PRINT CITY", "FOR PRODUCT", "DATA ABCDEFGHIJKLMN $"}, 209},
        {"a value not a number", "", {"SUM UNITS", "FOR PRODUCT", "DATA 1X $"}, 210},
        {"no comma between values", "", {"SUM UNITS", "FOR PRODUCT", "DATA 1 2 $"}, 80},
        {"a record without $",
         "A           ,   10,\n",
         {"SUM UNITS", "FOR PRODUCT", "DATA PICKUP FROM BADPICK A"},
         147},
        {"no such file", "", {"SUM UNITS", "FOR PRODUCT", "DATA PICKUP FROM NOPICKUP A"}, 226},
        {"a file name with a path", "", {"SUM UNITS", "FOR PRODUCT", "DATA PICKUP FROM ../X A"}, 226},
        {"86 identifiers", "A  ,   10,$\n", ids, 135},
    };
    for (const Case& c : cases) {
        again();
        // The temporary stream is destroyed at the end of its statement, so the file is closed
        // before the parse reads it.
        if (!c.file.empty())
            std::ofstream(fs::current_path() / "BADPICK.FTM") << c.file;
        parse("SALES", c.lines);
        fs::remove(fs::current_path() / "BADPICK.FTM");
        EXPECT_EQ(error(), 1) << c.name;
        EXPECT_TRUE(printed({mark(c.message)})) << c.name << "\n" << terminalText();
    }
}

TEST_F(ForDataRows, ADecimalValueOfAColumnWithoutFlagsTakesItsOwnFormat)
{
    parse("SALES", {"SUM UNITS", "FOR PRODUCT", "DATA 2.50 $"});
    const int32_t units = rtFieldLookup("UNITS", 1, 0);
    // The flag word can be cleared only after the parse, which sets up the fields of SALES that
    // the look-up searches.
    engineBlock<FLDTAB>().field(units).setFlagWord(0);
    double value = 0;
    std::string format;
    ASSERT_TRUE(FORDFM(units, "2.50", value, format));
    EXPECT_DOUBLE_EQ(value, 2.5);
    // The format follows the text as written: "2.50" has four characters, two of them decimals.
    // "250" has no decimal point, so FORDFM declines it.
    EXPECT_EQ(format, "D4.2");
    EXPECT_FALSE(FORDFM(units, "250", value, format));
}

TEST_F(ForDataRows, ColumnsWithoutFieldsRefuseTheRowInsteadOfSearchingForever)
{
    // The column search of a report whose data columns have no field never ended.
    prepare({"TABLE FILE SALES", "1, 2, $", "END"});
    // FORDAT takes no arguments, so what is set through hold has to land in the shared block for
    // it to see two columns without fields.
    HOLDBLK hold = engineBlock<HOLDBLK>();
    hold.setColumnListCount(2);
    hold.setColumnField(1, 0);
    hold.setColumnField(2, 0);
    engineBlock<REQSTS>().setErrorByte(0);
    // Called directly, because a parsed request would have filled the columns with real fields. It
    // must return with an error.
    FORDAT();
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({mark(80)})) << terminalText();
}

TEST_F(ForStatements, ARecapOfAnEarlierNameTakesItsFormatAndIsNotPrinted)
{
    parse("LEDGER", {"SUM AMOUNT QUANTITY", "FOR ACCOUNT", "RECAP A/D10 = 1; OVER RECAP A = 2;"});
    ASSERT_EQ(error(), 0) << terminalText();
    const std::vector<Row> r = rows();
    ASSERT_EQ(r.size(), 2u);
    // The second row's calculation: no new name, so the row only recomputes (print option 2).
    EXPECT_EQ(r[0].entry, r[1].entry);
    EXPECT_EQ(r[1].print, FORROW::kNoPrint);
    EXPECT_EQ(engineBlock<ACRBLK>().twoPhaseFlag(), 1);
    std::ifstream in(rowWorkFilePath(), std::ios::binary);
    std::vector<std::byte> bytes;
    for (char c; in.get(c);)
        bytes.push_back(std::byte(c));
    // The second record starts where the first one's length ends.
    const FORROW second(std::span<std::byte>(bytes).subspan(static_cast<size_t>(FORROW(bytes, 12).recordLength())), 12);
    // Both rows share one label entry, so the second calculation is reached through the link in
    // its own row record.
    const FORCALC calc(arenaBytes(second.link(), FORCALC::kHeadBytes));
    // The second RECAP gives no format and takes over D10 from the first.
    EXPECT_EQ(std::string(win::trimBlanks(calc.format())), "D10");
    EXPECT_LT(calc.step(), 0);
}

}  // namespace
}  // namespace zolva::engine::table
