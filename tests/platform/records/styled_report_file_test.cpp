// The styled report file: display records written and read back, whole files read, and the
// faults a reader must refuse.
#include "platform/records/styled_report_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace zolva::engine;

namespace {

// Builds a control record for the cases below. The values are copied without a bounds check, so a
// caller must not pass more than the record has room for; the calls here pass five.
DisplayRecord control(uint8_t subtype, std::initializer_list<int16_t> values)
{
    DisplayRecord record;
    record.kind = kControlRecord;
    record.subtype = subtype;
    int i = 0;
    for (const int16_t value : values)
        record.values[i++] = value;
    return record;
}

// Builds a text record whose font, size, style and cell flags are fixed, so that a case only has
// to name what it varies. The fixed values reappear as words 3, 10, 1, 0x40 and 0x10 in the
// expected bytes.
DisplayRecord text(std::string value, int16_t x, int32_t colour = 0x0000ff, int16_t drill = kNoDrill)
{
    DisplayRecord record;
    record.kind = kTextRecord;
    record.font = 3;
    record.size = 10;
    record.style = 1;
    record.colour = colour;
    record.x = x;
    record.cellFlags[0] = 0x40;
    record.cellFlags[1] = 0x10;
    record.drill = drill;
    record.text = std::move(value);
    return record;
}

// Spells out a 16-bit word low byte first, independently of the encoder under test. The cast to
// unsigned comes before the shift so that a negative value gives its two's complement bytes: -300
// is 0xFED4 and becomes D4 FE.
std::string le16(int16_t v)
{
    return {static_cast<char>(v & 0xff), static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xff)};
}

}  // namespace

TEST(StyledReportFile, EveryRecordKindHasItsBytesAndReadsBack)
{
    // The colour takes the place of the third and fourth words, low half first: 0x00c0ffee is
    // written as 0xffee and then 0x00c0. The zeros given here for those two words are therefore
    // not what reaches the file.
    DisplayRecord background = control(kBackgroundRecord, {80, 36, 0, 0, 0});
    background.colour = 0x00c0ffee;
    // The path follows the five words and ends with a zero byte, which is how the reader finds its
    // end, as the record has no length field for it.
    DisplayRecord image = control(kImageRecord, {10, 20, 100, 50, 0});
    image.text = "/data/LOGO.BMP";
    struct Case {
        const char* name;
        DisplayRecord record;
        std::string bytes;  // what the record must be on the wire
    };
    // A control record is the byte 6, its subtype and five words, 12 bytes in all. A text record
    // is 8, 0 and ten words, 22 bytes, followed by its characters without a terminator. The
    // seventh word after the two leading bytes is the length, 5 for "1,234".
    const std::vector<Case> cases = {
        {"line", control(kLineRecord, {14, 0, 12, 0, 0}),
         std::string("\x06\x03", 2) + le16(14) + le16(0) + le16(12) + le16(0) + le16(0)},
        {"move", control(kMoveRecord, {144, 0, 0, 0, 0}),
         std::string("\x06\x02", 2) + le16(144) + le16(0) + le16(0) + le16(0) + le16(0)},
        {"background", background,
         std::string("\x06\x01", 2) + le16(80) + le16(36) + le16(static_cast<int16_t>(0xffee)) + le16(0x00c0) +
             le16(0)},
        {"image", image,
         std::string("\x06\x06", 2) + le16(10) + le16(20) + le16(100) + le16(50) + le16(0) + "/data/LOGO.BMP" +
             std::string(1, '\0')},
        {"rule", control(kRuleRecord, {36, 100, 500, 100, 2}),
         std::string("\x06\x07", 2) + le16(36) + le16(100) + le16(500) + le16(100) + le16(2)},
        {"right-aligned text", text("1,234", -300, 0x0000ff, 1),
         std::string("\x08\x00", 2) + le16(3) + le16(10) + le16(1) + le16(0x00ff) + le16(0) + le16(-300) + le16(5) +
             le16(0x40) + le16(0x10) + le16(1) + "1,234"},
    };
    std::string line;
    for (const Case& c : cases) {
        const std::string bytes = encodeDisplayRecord(c.record);
        EXPECT_EQ(bytes, c.bytes) << c.name;
        // The size is also checked against the published constants, since code that steps through
        // a line by those constants would lose its place if they disagreed with the encoder.
        EXPECT_EQ(bytes.size(), (c.record.isText() ? kTextRecordSize : kControlRecordSize) +
                                    (c.record.isControl(kImageRecord) ? c.record.text.size() + 1 : 0) +
                                    (c.record.isText() ? c.record.text.size() : 0))
            << c.name;
        // The records are joined without separators, so the decoder has to work out each length
        // from the record itself.
        line += bytes;
    }
    // All of them in one display line come back in order with their values.
    const DecodedLine decoded = decodeDisplayLine(line);
    ASSERT_TRUE(decoded.error.empty()) << decoded.error;
    ASSERT_EQ(decoded.records.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const DisplayRecord& got = decoded.records[i];
        const DisplayRecord& want = cases[i].record;
        // Encoding the decoded record again compares every field that reaches the wire in one
        // step.
        EXPECT_EQ(encodeDisplayRecord(got), cases[i].bytes) << cases[i].name;
        EXPECT_EQ(got.text, want.text) << cases[i].name;
        // Only text and background records carry a colour on the wire, so for the other kinds
        // there is nothing to compare.
        if (want.isText() || want.isControl(kBackgroundRecord)) {
            EXPECT_EQ(got.colour, want.colour) << cases[i].name;
        }
    }
    // Index 5 is the text record, the last case; its negative x must come back with its sign.
    EXPECT_EQ(decoded.records[5].x, -300);
    EXPECT_EQ(decoded.records[5].drill, 1);
}

TEST(StyledReportFile, MalformedDisplayLinesAreRefusedWithWhere)
{
    // A line record takes 12 bytes, which is why the faults placed after it are reported at byte
    // 12 and those at the start of a line at byte 0.
    const std::string good = encodeDisplayRecord(control(kLineRecord, {14, 0, 12, 0, 0}));
    std::string longText = encodeDisplayRecord(text("ABC", 10));
    // Bytes 14 and 15 hold the text length, after the two leading bytes and six words. Changing
    // the low byte is enough to claim 9 characters.
    longText[14] = 9;  // claims 9 characters, holds 3
    std::string negative = encodeDisplayRecord(text("ABC", 10));
    // Both bytes at 0xff make the length word -1.
    negative[14] = static_cast<char>(0xff);
    negative[15] = static_cast<char>(0xff);
    struct Case {
        const char* name;
        std::string line;
        const char* error;
    };
    // Each case stops at a different check: 7 of a control record's 12 bytes, 20 of the 22 fixed
    // bytes of a text record, a length past the end, a length below zero, a path without its zero
    // byte, and a subtype and a kind the reader does not know. The byte named is where the faulty
    // record starts, not where the data ran out; 49 is 0x31 in decimal.
    const std::vector<Case> cases = {
        {"control cut short", good + good.substr(0, 7), "a control record is cut short at byte 12"},
        {"text cut short", good + encodeDisplayRecord(text("A", 0)).substr(0, 20),
         "a text record is cut short at byte 12"},
        {"text longer than the line", good + longText, "a text record's text passes the end of the line at byte 12"},
        {"negative text length", negative, "a text record of a negative length at byte 0"},
        {"image path without its end", std::string("\x06\x06", 2) + std::string(10, 'x') + "/a",
         "an image record's path has no end at byte 0"},
        {"unknown subtype", std::string("\x06\x09", 2) + std::string(10, '\0'),
         "a control record of the unknown subtype 9 at byte 0"},
        {"unknown kind", good + "\x31rest", "a record of the unknown kind 49 at byte 12"},
    };
    for (const Case& c : cases) {
        const DecodedLine decoded = decodeDisplayLine(c.line);
        EXPECT_EQ(decoded.error, c.error) << c.name;
        // A fault anywhere discards the whole line: the sound record in front of it is not handed
        // out either.
        EXPECT_TRUE(decoded.records.empty()) << c.name;
    }
}

TEST(StyledReportFile, AWholeFileReadsBackAndAnUnfinishedOneIsRefused)
{
    // The values differ from one another, so two fields swapped between writer and reader would
    // show up.
    StyledReportHeader header;
    header.pageSize = 12;
    header.orientation = 1;
    header.sheetWidth = 842;
    header.sheetHeight = 595;
    header.topMargin = 36;
    header.bottomMargin = 30;
    header.leftMargin = 40;
    header.rightMargin = 20;
    header.fonts = {{3, "Nimbus Sans", "/usr/share/fonts/NimbusSans-Regular.otf"}, {0, "Courier", ""}};
    header.procedures = {{0, "DRILLCTY", {{"COUNTRY", 1}, {"N2", 2}}}};
    // The last three numbers of a column are its left edge, right edge and panel; -1 puts the
    // column on every panel.
    header.columns = {{1, 40, 140, -1}, {2, 150, 260, 1}};
    const std::string line1 =
        encodeDisplayRecord(control(kLineRecord, {14, 0, 12, 0, 0})) + encodeDisplayRecord(text("ENGLAND", 0, -1, 0));
    const std::string line2 = encodeDisplayRecord(control(kRuleRecord, {40, 50, 300, 50, 1}));
    // The order is fixed: the header, the lines, then an end entry holding the number of lines.
    // The 2 must match the two lines written here, as the wrong count case below shows.
    const std::string file = encodeStyledReportHeader(header) + encodeStyledReportLine({true, 1, 0, line1}) +
                             encodeStyledReportLine({false, 1, 7, line2}) + encodeStyledReportEnd(2);
    ASSERT_TRUE(isStyledReport(file));
    EXPECT_FALSE(isStyledReport("1 PAGE 1\nCOUNTRY  CAR\n"));

    const StyledReportRead read = readStyledReport(file);
    ASSERT_TRUE(read.error.empty()) << read.error;
    const StyledReportHeader& got = read.report.header;
    EXPECT_EQ(got.pageSize, 12);
    EXPECT_EQ(got.orientation, 1);
    EXPECT_EQ(got.sheetWidth, 842);
    EXPECT_EQ(got.sheetHeight, 595);
    EXPECT_EQ(got.leftMargin, 40);
    EXPECT_EQ(got.bottomMargin, 30);
    ASSERT_EQ(got.fonts.size(), 2u);
    EXPECT_EQ(got.fonts[0].family, "Nimbus Sans");
    EXPECT_EQ(got.fonts[0].file, "/usr/share/fonts/NimbusSans-Regular.otf");
    ASSERT_EQ(got.procedures.size(), 1u);
    EXPECT_EQ(got.procedures[0].name, "DRILLCTY");
    ASSERT_EQ(got.procedures[0].parameters.size(), 2u);
    EXPECT_EQ(got.procedures[0].parameters[1].text, "N2");
    EXPECT_EQ(got.procedures[0].parameters[1].column, 2);
    ASSERT_EQ(got.columns.size(), 2u);
    EXPECT_EQ(got.columns[1].right, 260);
    EXPECT_EQ(got.columns[0].panel, -1);
    EXPECT_EQ(got.columns[1].panel, 1);
    ASSERT_EQ(read.report.lines.size(), 2u);
    EXPECT_TRUE(read.report.lines[0].newPage);
    // The payload of a line comes back as raw bytes; splitting it into records is left to
    // decodeDisplayLine.
    EXPECT_EQ(read.report.lines[0].bytes, line1);
    EXPECT_EQ(read.report.lines[1].secondWord, 7);

    // The size of the header is where the first line starts, which lets the cases cut inside the
    // header or put another line behind it.
    const size_t headerSize = encodeStyledReportHeader(header).size();
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"no end entry", file.substr(0, file.size() - 5), "it has no end: the report was not written whole"},
        {"line cut short", file.substr(0, file.size() - 9), "line 2 is cut short at byte"},
        {"header cut short", file.substr(0, headerSize - 3), "its header is cut short"},
        {"wrong count", file.substr(0, file.size() - 4) + std::string("\x03\0\0\0", 4), "its end entry counts 3 lines"},
        {"bytes after the end", file + "x", "bytes follow its end entry"},
        {"other version", file.substr(0, 12) + le16(3) + file.substr(14), "its version 3 is not known"},
        {"bad display line",
         file.substr(0, headerSize) + encodeStyledReportLine({false, 0, 0, "\x07"}) + encodeStyledReportEnd(1),
         "line 1 holds a record of the unknown kind 7 at byte 0"},
        {"plain text", "1 PAGE 1\n", "it is not a styled report file"},
    };
    for (const Case& c : cases) {
        const StyledReportRead bad = readStyledReport(c.bytes);
        // A search for part of the message is enough, because some cases leave out details such as
        // the byte offset.
        EXPECT_NE(bad.error.find(c.error), std::string::npos) << c.name << ": " << bad.error;
        // As with a single line, nothing is returned from a file with a fault, even when its first
        // lines were sound.
        EXPECT_TRUE(bad.report.lines.empty()) << c.name;
    }
}

// A file made by hand from the documented layout (tests/fixtures/styled_report/make_sales.py):
// the reader takes every field from where the layout puts it, not merely where the writer does.
TEST(StyledReportFile, AHandMadeFileReadsAsItsLayoutSays)
{
    // Binary mode keeps the bytes as they are, with no line-end translation.
    std::ifstream in(std::string(ZOLVA_FIXTURES) + "/styled_report/SALES.STYLED", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const StyledReportRead read = readStyledReport(bytes);
    ASSERT_TRUE(read.error.empty()) << read.error;
    const StyledReportHeader& header = read.report.header;
    // Comparing the eight numbers as one vector shows them all when a single one is wrong.
    EXPECT_EQ((std::vector<int16_t>{header.pageSize, header.orientation, header.sheetWidth, header.sheetHeight,
                                    header.topMargin, header.bottomMargin, header.leftMargin, header.rightMargin}),
              (std::vector<int16_t>{12, 1, 842, 595, 36, 30, 40, 20}));
    ASSERT_EQ(header.fonts.size(), 2u);
    EXPECT_EQ(header.fonts[1].number, 2);
    EXPECT_EQ(header.fonts[1].family, "TIMES NEW ROMAN");
    EXPECT_EQ(header.fonts[1].file, "/no/such/font.otf");
    ASSERT_EQ(header.procedures.size(), 1u);
    EXPECT_EQ(header.procedures[0].name, "CTYDRILL");
    ASSERT_EQ(header.procedures[0].parameters.size(), 2u);
    EXPECT_EQ(header.procedures[0].parameters[1].text, "CAR");
    EXPECT_EQ(header.procedures[0].parameters[1].column, 2);
    ASSERT_EQ(header.columns.size(), 2u);
    EXPECT_EQ(header.columns[1].left, 130);
    EXPECT_EQ(header.columns[1].right, 260);
    EXPECT_EQ(header.columns[1].panel, -1) << "a file of version 1 places its columns on every panel";

    ASSERT_EQ(read.report.lines.size(), 4u);
    EXPECT_TRUE(read.report.lines[0].newPage);
    EXPECT_EQ(read.report.lines[0].firstWord, 9);
    EXPECT_EQ(read.report.lines[3].secondWord, 3);
    struct Want {
        uint8_t kind, subtype;
        int16_t x;  // a text's x, a control record's first value
        // Compared only for text and background records; the -1 given for the other control
        // records is a filler.
        int32_t colour;
        std::string text;
    };
    // One inner list for each display line, in file order. The byte 0x81 in the last text has to
    // come through unchanged, as the reader does not convert characters.
    const std::vector<std::vector<Want>> wanted = {
        {{kControlRecord, kImageRecord, 700, -1, "LOGO.BMP"}},
        {{kControlRecord, kLineRecord, 16, -1, ""},
         {kControlRecord, kBackgroundRecord, 400, 0x80ffff, ""},
         {kTextRecord, 0, 0, -1, "COUNTRY"},
         {kControlRecord, kMoveRecord, 130, -1, ""},
         {kTextRecord, 0, -400, 0x0000ff, "SALES"}},
        {{kControlRecord, kRuleRecord, 40, -1, ""}},
        {{kControlRecord, kLineRecord, 14, -1, ""}, {kTextRecord, 0, 0, -1, "M\x81NCHEN"}},
    };
    for (size_t i = 0; i < wanted.size(); ++i) {
        const DecodedLine line = decodeDisplayLine(read.report.lines[i].bytes);
        ASSERT_TRUE(line.error.empty()) << line.error;
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(line.records.size(), wanted[i].size()) << "line " << i + 1;
        for (size_t r = 0; r < wanted[i].size(); ++r) {
            const DisplayRecord& got = line.records[r];
            const Want& want = wanted[i][r];
            // Adds the line and record number to any failure inside this pass, since the checks
            // themselves do not say where they are.
            SCOPED_TRACE("line " + std::to_string(i + 1) + " record " + std::to_string(r + 1));
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.subtype, want.subtype);
            EXPECT_EQ(got.isText() ? got.x : got.values[0], want.x);
            if (got.isText() || got.isControl(kBackgroundRecord)) {
                EXPECT_EQ(got.colour, want.colour);
            }
            EXPECT_EQ(got.text, want.text);
        }
    }
    // The second record of the last line is the text cell. Its flags and drill number are not in
    // the table above, so they are checked here.
    const DisplayRecord cell = decodeDisplayLine(read.report.lines[3].bytes).records[1];
    EXPECT_EQ(cell.cellFlags[0], 0x40);
    EXPECT_EQ(cell.cellFlags[1], 0x10);
    EXPECT_EQ(cell.drill, 0);
    const DisplayRecord rule = decodeDisplayLine(read.report.lines[2].bytes).records[0];
    EXPECT_EQ((std::vector<int16_t>(rule.values, rule.values + 5)), (std::vector<int16_t>{40, 72, 440, 72, 2}));
}
