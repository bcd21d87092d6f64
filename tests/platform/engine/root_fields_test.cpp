// The field services over the sample masters: look-ups, internal fields, names and titles, and
// the format size and value display services FSIZE and ZVV.
#include "platform/engine/root_fields.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/xrftab.h"
#include "platform/engine/common_setpl1.h"
#include "platform/engine/root_terminal.h"

#include "tests/platform/engine/scoped_variable.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace zolva::engine;

namespace {

// Names and formats come back from the engine's blocks padded with blanks, so tests cut the
// padding before comparing with a short literal. Leading blanks stay, and text of blanks alone
// gives an empty string.
std::string trimmed(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return std::string(text);
}

// The engine's blocks are shared state reached through engineBlock, so whatever one test leaves in
// them would be seen by the next. SetUp therefore clears the tables and the error byte, while
// FLDTAB is filled by each test's own call of describe.
class RootFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The terminal goes to memory so that a test can read the engine's messages back with
        // capturedTerminalLines. The assertion ends SetUp if that destination cannot be set.
        ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
        engineBlock<USETAB>().clear();
        engineBlock<XRFTAB>().clear();
        engineBlock<REQSTS>().setErrorByte(0);
    }
    void TearDown() override { closeTerminalDestination(); }

    // Loads a master the way a request does: the file name goes into FLDTAB first, then SETPL1 is
    // called with the name as the block holds it. Field numbers in the tests count from this load.
    // The assertion ends only this helper, so after a failed load the calling test still runs on
    // and its later failures follow from this one.
    static void describe(std::string_view file)
    {
        engineBlock<FLDTAB>().setFileName(file);
        SETPL1(engineBlock<FLDTAB>().fileName());
        ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0);
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so ZOLPATH names the
    // examples directory for the whole of each test.
    zolva::engine::testing::ScopedVariable zolpath_{"ZOLPATH", std::string(ZOLVA_EXAMPLES)};
};

// The token generated request text names field f by: a blank, then "(I7L)" of 100000 + f with
// its first digit made a NUL, in 8 characters.
std::string token(int32_t field)
{
    // Adding 100000 keeps the leading zeros, so the width stays fixed: field 8 gives 100008
    // between two blanks, and with the 1 overwritten the text is a blank, a NUL, 00008 and a
    // blank.
    std::string text = " " + std::to_string(100000 + field) + " ";
    text[1] = '\0';
    return text;
}

TEST_F(RootFieldsTest, LooksUpNamesAliasesQualifiedNamesAndTokens)
{
    describe("EMPLOYEE");
    // The position counts characters from 1, and 0 also starts at the first. The expected answer
    // is a field number, 0 when nothing matches, or -1 when an abbreviation fits fields of
    // different names.
    struct Case {
        std::string text;
        int32_t position;
        int32_t field;
    };
    // A full name or alias wins over an abbreviation, and an abbreviation may fit several fields
    // as long as they share one name: JOBC gives 11 although 17 is also a JOBCODE. Position 7 of
    // SALARY lies just past its six characters, so nothing is left to look up. The last text is
    // written as two literals because \012 would be read as one octal escape, and its length is
    // given because a plain C string would end at the NUL.
    const Case cases[] = {
        {"LAST_NAME", 1, 8},
        {"last_name", 1, 8},
        {"  LAST_NAME  ", 1, 8},
        {"LN", 1, 8},        // alias
        {"JOBCODE", 1, 11},  // the first of two fields of that name
        {"JC", 1, 11},
        {"EMPLOYEE.JOBCODE", 1, 11},
        {"JOBSEG.JOBCODE", 1, 17},  // the qualified name reaches the second
        {"JOBSEG.JC", 1, 17},
        {"jobseg.job_desc", 1, 18},
        {"RECTYPE", 1, 1},
        {"PAYREC.RECTYPE", 1, 13},
        {"NET_PAY", 1, 22},  // a DEFINE field
        {"HIRE", 1, 10},     // the one name it begins
        {"JOBC", 1, 11},     // two fields, one name
        {"PAYREC.GR", 1, 15},
        {"DEPT_", 1, -1},       // DEPT_CODE or DEPT_NAME
        {"JOB", 1, -1},         // JOBCODE or JOB_DESC
        {"P", 1, 14},           // PAY_DATE: "P" is PAYREC's record type, no alias
        {"SUM.SALARY", 5, 12},  // from character 5
        {"SUM.SALARY", 1, 0},   // SUM is no segment
        {"SALARY", 0, 12},
        {"SALARY", 7, 0},
        {"NOSUCH", 1, 0},
        {"NOSEG.SALARY", 1, 0},
        {"", 1, 0},
        {token(8), 1, 8},
        {token(8).substr(1, 6), 1, 8},  // the word the reader makes of it
        {token(99), 1, 0},
        {std::string("\0"
                     "12X",
                     4),
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" from " + std::to_string(c.position));
        // For these names the three modes must agree, so each case runs under all of them.
        for (int32_t mode : {0, 1, 3})
            EXPECT_EQ(rtFieldLookup(c.text, c.position, mode), c.field);
    }
}

TEST_F(RootFieldsTest, InternalFieldsAreFoundByTheirWholeName)
{
    describe("SALES");
    // Names are passed in 12 characters and formats in 8, blank-padded. The look-ups below use the
    // bare name.
    const int32_t page = rtDefineField("TABPAGENO   ", "I5      ", 0, 8);
    const int32_t where = rtDefineField("WH$$$0001   ", "D12.2   ", 0, 0);
    EXPECT_EQ(rtFieldLookup("TABPAGENO", 1, 3), page);
    EXPECT_EQ(rtFieldLookup("WH$$$0001", 1, 0), where);
    // HIRE is enough to find a field of the master, but a field added by rtDefineField is not
    // found by the beginning of its name: TABPAGE gives 0 although only TABPAGENO starts with it.
    EXPECT_EQ(rtFieldLookup("TABPAGE", 1, 3), 0);
    // A token carries the number, so it reaches the internal field without any name matching.
    EXPECT_EQ(rtFieldLookup(token(page), 1, 3), page);
}

TEST_F(RootFieldsTest, DefinesTheRequestsInternalFields)
{
    describe("SALES");
    // This object is a view of the block and not a snapshot: the loop reads through it the count
    // and the entries of fields defined after this line.
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    // Taken before the first definition, because the offset depends on how many fields there are.
    const int32_t firstFree = freeValueOffset(fldtab.fieldCount());
    struct Case {
        const char* name;
        const char* format;
        int32_t kind;
        int16_t type, internalLength, displayLength;
    };
    const Case cases[] = {
        {"TABPAGENO   ", "I5      ", 8, 1, 4, 5},   {"TABLINENO   ", "I6      ", 8, 1, 4, 6},
        {"COUNT       ", "I5      ", 1, 1, 4, 5},   {"LIST        ", "I5      ", 1, 1, 4, 5},
        {"    TOTAL   ", "D12.2   ", 11, 3, 8, 12},
    };
    // Each new field must start where the one before it ends. The four integer fields take 4 bytes
    // each, so they stand at firstFree + 0, 4, 8 and 12, and the D12.2 total starts at firstFree +
    // 16 and takes 8.
    int32_t expectedOffset = firstFree;
    int32_t expectedField = fldtab.fieldCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t field = rtDefineField(c.name, c.format, 0, c.kind);
        // Numbers are handed out in sequence, one past the current count, and the count must
        // follow at once.
        EXPECT_EQ(field, ++expectedField);
        EXPECT_EQ(fldtab.fieldCount(), field);
        const FLDTAB::Field f = fldtab.field(field);
        EXPECT_EQ(f.name(), c.name);
        EXPECT_EQ(f.formatText(), c.format);
        EXPECT_EQ(f.dataType(), c.type);
        EXPECT_EQ(f.internalLength(), c.internalLength);
        // Units are words of 4 bytes, rounded up: length 4 gives (4 + 3) / 4 = 1 and length 8
        // gives 11 / 4 = 2.
        EXPECT_EQ(f.internalUnits(), (c.internalLength + 3) / 4);
        EXPECT_EQ(f.displayLength(), c.displayLength);
        // An internal field belongs to no segment and has no place in a record, hence the zeros
        // here and for the record position and stored length.
        EXPECT_EQ(f.segment(), 0);
        EXPECT_EQ(f.kind(), c.kind);
        // The present bit is the field's own number. A count field differs: it takes the bit of
        // the field it counts.
        EXPECT_EQ(f.presentBit(), field);
        EXPECT_EQ(f.valueOffset(), expectedOffset);
        EXPECT_EQ(f.recordPosition(), 0);
        EXPECT_EQ(f.storedLength(), 0);
        expectedOffset += 4 * f.internalUnits();
    }
    // Only the total count grows. The source count must stay as loaded, because the reset below is
    // computed from it.
    EXPECT_EQ(fldtab.sourceFieldCount(), 9);
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 0);

    // A new request drops them: the next internal field takes the first free slot again.
    engineBlock<FLDTAB>().setFieldCount(fldtab.sourceFieldCount() + fldtab.virtualFieldCount());
    EXPECT_EQ(fldtab.field(rtDefineField("LIST        ", "I5      ", 0, 1)).valueOffset(), firstFree);
}

TEST_F(RootFieldsTest, RefusesAFormatThatIsNotOne)
{
    describe("SALES");
    // A refused format must leave no trace in the table: the answer is 0, the count is unchanged,
    // the error byte is 1 and exactly one message is written.
    const int32_t before = engineBlock<FLDTAB>().fieldCount();
    EXPECT_EQ(rtDefineField("BAD         ", "Q5      ", 0, 1), 0);
    EXPECT_EQ(engineBlock<FLDTAB>().fieldCount(), before);
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 1);
    // Fatal on purpose, since the next line indexes the first captured line.
    ASSERT_EQ(capturedTerminalLines().size(), 1u);
    EXPECT_NE(capturedTerminalLines()[0].find("(ZOL253)"), std::string::npos);
}

TEST_F(RootFieldsTest, CountFieldsNamesAndTitles)
{
    describe("SALES");
    const int32_t units = rtFieldLookup("UNITS", 1, 3);
    ASSERT_EQ(units, 7);
    // The count field is a field of its own, but it takes its name, segment and present bit from
    // UNITS and gets I5 when no format is given. Field 0 cannot be counted and answers 0.
    const int32_t count = rtDefineCount(units);
    const FLDTAB::Field c = engineBlock<FLDTAB>().field(count);
    EXPECT_EQ(trimmed(c.name()), "UNITS");
    EXPECT_EQ(trimmed(c.formatText()), "I5");
    EXPECT_EQ(c.segment(), 1);
    EXPECT_EQ(c.presentBit(), units);
    EXPECT_EQ(c.kind(), 1);
    EXPECT_EQ(trimmed(engineBlock<FLDTAB>().field(rtDefineCount(units, "I9")).formatText()), "I9");
    EXPECT_EQ(rtDefineCount(0), 0);
    const int32_t page = rtDefineField("TABPAGENO   ", "I5      ", 0, 8);

    // One buffer serves all the name calls and is not cleared between them, so only the returned
    // length tells which characters belong to the latest answer.
    std::array<char, 40> out{};
    // The service call is the argument, so it has filled the buffer by the time this body reads
    // it.
    const auto text = [&](int32_t length) { return std::string(out.data(), static_cast<size_t>(length)); };
    struct Case {
        int32_t field;
        const char* name;
        const char* qualified;
        const char* alias;
        const char* title;
    };
    // A field without a segment, such as TABPAGENO, has no qualifier in its qualified name. The
    // alias is empty when the field has none, and a number that is no field, 999, is answered with
    // its own digits but with an empty title.
    const Case cases[] = {
        {units, "UNITS", "SALES.UNITS", "UNT", "Units,Sold"},
        {3, "CITY", "SALES.CITY", "CTY", ""},
        {10, "REVENUE", "SALES.REVENUE", "", ""},
        {page, "TABPAGENO", "TABPAGENO", "", ""},
        {999, "999", "999", "999", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(text(rtFieldName(k.field, out)), k.name);
        EXPECT_EQ(text(rtFieldName2(k.field, out)), k.qualified);
        EXPECT_EQ(text(rtFieldNameEnd(k.field, out)), k.alias);
        EXPECT_EQ(text(rtFieldTitle(k.field, out)), k.title);
    }
    // The counted star's title; a short buffer takes what fits.
    setFieldTitle(count, "COUNT *");
    EXPECT_EQ(text(rtFieldTitle(count, out)), "COUNT *");
    // Cut to five characters, SALES.UNITS leaves SALES, and the answer is the length written, not
    // the length needed.
    EXPECT_EQ(rtFieldName2(units, std::span<char>(out).first(5)), 5);
    EXPECT_EQ(text(5), "SALES");
    // A number handed out again forgets the title of the field that had it.
    engineBlock<FLDTAB>().setFieldCount(count - 1);
    // The count was set back to count - 1, so LIST receives the number that carried the title
    // COUNT *. Length 0 shows that defining a field clears the title kept under its number.
    EXPECT_EQ(rtFieldTitle(rtDefineField("LIST        ", "I5      ", 0, 1), out), 0);
}

// rtFieldFind goes upward and starts after the given number, so passing each answer back in walks
// RECTYPE through 1, 6, 13 and then 0. rtFieldByName answers the highest match between its two
// bounds: 13 within 1 to 21, but 6 within 1 to 12.
TEST_F(RootFieldsTest, SearchesByNameForwardAndDownward)
{
    describe("EMPLOYEE");
    EXPECT_EQ(rtFieldFind("RECTYPE", 0), 1);
    EXPECT_EQ(rtFieldFind("RECTYPE     ", 1), 6);
    EXPECT_EQ(rtFieldFind("RECTYPE", 6), 13);
    EXPECT_EQ(rtFieldFind("RECTYPE", 13), 0);
    EXPECT_EQ(rtFieldByName("RECTYPE", 1, 21), 13);
    EXPECT_EQ(rtFieldByName("RECTYPE", 1, 12), 6);
    EXPECT_EQ(rtFieldByName("RECTYPE", 2, 5), 0);
    // The upper bound may lie beyond the last field. The answer is the second JOBCODE, where
    // rtFieldLookup gives the first, 11.
    EXPECT_EQ(rtFieldByName("JOBCODE", 1, 100), 17);
    EXPECT_EQ(rtFieldByName("LN", 1, 21), 0);  // names only
    EXPECT_EQ(rtSegmentFind("PAYREC"), 3);
    // Segment names match in either case and with trailing blanks, but only as a whole: PAY does
    // not reach PAYREC.
    EXPECT_EQ(rtSegmentFind("payrec  "), 3);
    EXPECT_EQ(rtSegmentFind("PAY"), 0);
    EXPECT_EQ(rtSegmentFind(""), 0);
}

// ---- FSIZE and ZVV ----

TEST(RootFieldsFormatSize, AnswersTypeSizesAndDateMarks)
{
    struct Case {
        std::string format;
        int16_t type, internalLength, formatWidth, displayLength;
        uint16_t decimals;
    };
    // Format width and display width part only for dates, where the two slashes are added: I8YYMD
    // goes from 8 to 10 and A6MDY from 6 to 8. Their decimals hold mark bits instead of a number
    // of places. A NUL ends the format text just as a blank does.
    const Case cases[] = {
        {"I5      ", 1, 4, 5, 5, 0},
        {"D12.2   ", 3, 8, 12, 12, 2},
        {"D12.2     ", 3, 8, 12, 12, 2},  // padded to 10
        {std::string("F6.1\0   ", 8), 2, 4, 6, 6, 1},
        {"P7.2    ", 4, 8, 7, 7, 2},
        {"A20     ", 6, 20, 20, 20, 0},
        {"I8YYMD  ", 1, 4, 8, 10, 0xC000},
        {"A6MDY   ", 6, 6, 6, 8, 0x4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Starting at -1 makes an output that FSIZE did not write show up as a mismatch.
        int16_t type = -1, internalLength = -1, formatWidth = -1, displayLength = -1, decimals = -1;
        FSIZE(c.format.c_str(), &type, &internalLength, &formatWidth, &displayLength, &decimals);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(internalLength, c.internalLength);
        EXPECT_EQ(formatWidth, c.formatWidth);
        EXPECT_EQ(displayLength, c.displayLength);
        // 0xC000 is negative in the int16_t that FSIZE fills, so both sides are compared as
        // unsigned.
        EXPECT_EQ(static_cast<uint16_t>(decimals), c.decimals);
    }
    int16_t type = -1, length = -1, decimals = -1;
    // The three length outputs may share one variable here because none of them is written for an
    // unknown type. Only the type is set, to 0.
    FSIZE("Q12     ", &type, &length, &length, &length, &decimals);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(decimals, -1);  // left as it was: not numeric to the painter
}

// Gives the value's bytes in the machine's own order, as they lie in memory. std::bit_cast
// requires a trivially copyable type.
template <class T>
std::vector<std::byte> bytesOfValue(T value)
{
    const auto raw = std::bit_cast<std::array<std::byte, sizeof(T)>>(value);
    return {raw.begin(), raw.end()};
}

// Lets a case list packed or zoned bytes as plain hexadecimal numbers, without a cast on each one.
std::vector<std::byte> rawBytes(std::initializer_list<unsigned> values)
{
    std::vector<std::byte> out;
    for (unsigned v : values)
        out.push_back(static_cast<std::byte>(v));
    return out;
}

// Takes the characters alone, without a terminating NUL, since a value is as long as its bytes.
std::vector<std::byte> textBytes(std::string_view text)
{
    const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
    return {bytes.begin(), bytes.end()};
}

TEST(RootFieldsDisplay, EditsValuesByTheirFormat)
{
    struct Case {
        const char* format;
        std::vector<std::byte> value;
        const char* shown;
    };
    const int32_t day = dayCountFromCivil({1995, 1, 15});
    // A value that does not fit fills the width with asterisks: 1111111.11 with commas needs 12
    // places and D10.2C has 10. Packed bytes 00 12 34 5C hold the digits 0012345 and the sign C,
    // so two decimals give 123.45; a final D is negative. M puts the dollar sign next to the
    // number, N at the left edge. I6MDY reads the digits of the number itself, supplying the lost
    // zero of 011595, while plain YYMD and MDY read a day count.
    const Case cases[] = {
        {"I5", bytesOfValue<int32_t>(42), "   42"},
        {"I5", bytesOfValue<int32_t>(-42), "  -42"},
        {"I5", bytesOfValue<int32_t>(123456), "*****"},
        {"I5L", bytesOfValue<int32_t>(42), "00042"},
        {"I9C", bytesOfValue<int32_t>(1234567), "1,234,567"},
        {"I5S", bytesOfValue<int32_t>(0), "     "},
        {"D12.2", bytesOfValue(1234.5), "     1234.50"},
        {"D12.2C", bytesOfValue(1234567.891), "1,234,567.89"},
        {"D10.2C", bytesOfValue(1111111.11), "**********"},
        {"D7.2B", bytesOfValue(-12.5), "(12.50)"},
        {"D8.2R", bytesOfValue(-12.5), " 12.50CR"},
        {"D8.2M", bytesOfValue(12.5), "  $12.50"},
        {"D8.2N", bytesOfValue(12.5), "$  12.50"},
        {"D6.2%", bytesOfValue(12.5), "12.50%"},
        {"D6.2", bytesOfValue(-0.001), "  0.00"},
        {"D10.2E", bytesOfValue(1234.5), "  1.23E+03"},
        {"F6.1", bytesOfValue(3.14159f), "   3.1"},
        {"P7.2", rawBytes({0x00, 0x12, 0x34, 0x5C}), " 123.45"},
        {"P6", rawBytes({0x00, 0x12, 0x34, 0x5D}), "-12345"},
        {"P6", rawBytes({0x00, 0x12, 0x34, 0xAC}), "******"},  // not packed digits
        // A value slot's 8 bytes, as the engine keeps a packed field.
        {"P9.2", rawBytes({0x00, 0x00, 0x00, 0x01, 0x23, 0x45, 0x67, 0x8C}), "123456.78"},
        {"Z5", rawBytes({0xF0, 0xF0, 0xF1, 0xF2, 0xD3}), " -123"},
        {"A5", textBytes("ABCDE"), "ABCDE"},
        {"I8YYMD", bytesOfValue<int32_t>(19950115), "1995/01/15"},
        {"I6MDY", bytesOfValue<int32_t>(11595), "01/15/95"},
        {"A6MDY", textBytes("011595"), "01/15/95"},
        {"YYMD", bytesOfValue<int32_t>(day), "1995/01/15"},
        {"MDY", bytesOfValue<int32_t>(1), "01/01/01"},
        {"Q5", bytesOfValue<int32_t>(1), ""},
        {"I5", rawBytes({0x01}), ""},  // too short for its format
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatFieldValue(c.format, c.value), c.shown);
    }
}

// The engine's day count plus 366 is the worksheet serial: 1995-01-15 is serial 34714.
TEST(RootFieldsDisplay, DayCountMeetsTheWorksheetSerial)
{
    // Day 1 is 1901-01-01, which the worksheet counts as 367, and the distance of 366 holds from
    // there on: 34348 + 366 = 34714.
    EXPECT_EQ(dayCountFromCivil({1995, 1, 15}) + 366, 34714);
    EXPECT_EQ(dayCountFromCivil({1901, 1, 1}), 1);
    // The sum 33704 must survive the way to a date and back, which ties the two conversions to
    // each other.
    const CivilDate date = civilFromDayCount(33672 + 32);
    EXPECT_EQ(dayCountFromCivil(date), 33672 + 32);
    // 2000 is divisible by 400 and so is a leap year. The day must come back as 29 February and
    // not as 1 March.
    const CivilDate leap = civilFromDayCount(dayCountFromCivil({2000, 2, 29}));
    EXPECT_EQ(leap.year, 2000);
    EXPECT_EQ(leap.month, 2);
    EXPECT_EQ(leap.day, 29);
}

// The painter's sample value of a date column: FSIZE marks it, the format loses its first two
// characters, and ZVV shows the day count in the date's order.
TEST(RootFieldsDisplay, ZvvShowsThePaintersSampleValues)
{
    int16_t type = 0, internalLength = 0, formatWidth = 0, length = 0, decimals = -1;
    FSIZE("I8YYMD  ", &type, &internalLength, &formatWidth, &length, &decimals);
    ASSERT_NE(decimals & 0x4000, 0);
    // Dropping I8 leaves YYMD, which makes ZVV take the value as a day count. The parentheses
    // belong to the conversion text, as in (D12.2) below.
    const std::string conversion = "(" + std::string("I8YYMD").substr(2) + ")";
    const int32_t one = 1, days = dayCountFromCivil({1995, 1, 15});
    std::array<std::byte, 16> value{};
    // The buffer holds raw bytes and receives an integer here and a double later, so values are
    // copied in rather than stored through a cast pointer.
    std::memcpy(value.data(), &days, sizeof days);
    std::array<char, 32> text{};
    int32_t written = -1;
    ZVV(&one, value.data(), &written, text.data(), conversion.c_str(), &one);
    EXPECT_EQ(std::string(text.data(), static_cast<size_t>(written)), "1995/01/15");
    // The display length FSIZE announced, 10, must equal what ZVV writes, or a column sized by one
    // would not fit the other.
    EXPECT_EQ(written, length);

    // This sample fills D12.2 exactly, with nine digits, a point and two decimals. The two commas
    // of D12.2C would make it 14, so the second call gives twelve asterisks.
    const double sample = 111111111.11;
    std::memcpy(value.data(), &sample, sizeof sample);
    ZVV(&one, value.data(), &written, text.data(), "(D12.2)", &one);
    EXPECT_EQ(std::string(text.data(), static_cast<size_t>(written)), "111111111.11");
    ZVV(&one, value.data(), &written, text.data(), "(D12.2C)", &one);
    EXPECT_EQ(std::string(text.data(), static_cast<size_t>(written)), "************");
    ZVV(&one, value.data(), &written, text.data(), "(NOTONE)", &one);
    // Neither an unknown conversion nor a missing value is fatal: the written length is set to 0.
    EXPECT_EQ(written, 0);
    ZVV(&one, nullptr, &written, text.data(), "(D12.2)", &one);
    EXPECT_EQ(written, 0);
}

}  // namespace
