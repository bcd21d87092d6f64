// Tests of the screening tests: headers written by PACTES, the evaluation of every relation on
// record images in FORVAL, missing values, the TOTAL chain on report lines, value files, the
// date-value converter and the WHERE expression tree.
#include "platform/engine/screening.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/work_pool.h"
#include "platform/engine/common_polish.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_values.h"

#include "tests/platform/engine/master_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace zolva::engine {
namespace {

using Bytes = std::vector<std::byte>;

// Cuts text longer than length and pads shorter text with blanks, so text("EAST", 5) is "EAST "
// and an empty text gives a wholly blank field.
Bytes text(std::string_view t, size_t length)
{
    Bytes b(length, std::byte{' '});
    std::memcpy(b.data(), t.data(), std::min(t.size(), length));
    return b;
}
// Copies the value as it lies in memory, in the machine's byte order, because the tests compare
// record images and not printed numbers.
Bytes int32(int32_t v)
{
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
Bytes real(double v)
{
    Bytes b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}
// A packed value of 8 bytes: 15 digits and the sign nibble.
Bytes packed(int64_t digits, int sign)
{
    // The last byte takes the lowest digit and the sign, and each byte before it takes two more
    // digits, filled from right to left. For 12345 with sign 0xC the last three bytes are 12 34 5C
    // and the rest stay zero. The digits must not be negative: the sign comes in through the
    // nibble alone.
    Bytes b(8, std::byte{0});
    b[7] = static_cast<std::byte>(((digits % 10) << 4) | sign);
    digits /= 10;
    for (int i = 6; i >= 0; --i) {
        b[static_cast<size_t>(i)] = static_cast<std::byte>(((digits / 10) % 10) << 4 | (digits % 10));
        digits /= 100;
    }
    return b;
}

// The helpers write tests and record values straight into the engine's blocks, where
// passesScreeningTests and passesTotalTests find them. They can be static because that state
// belongs to the engine and not to the fixture object, which is also why it has to be cleared
// between cases.
class ScreeningTest : public testing::MasterFixture {
protected:
    ScreeningTest() : MasterFixture("zolva-screening") {}

    void SetUp() override
    {
        MasterFixture::SetUp();
        rtPoolReset();
        setUp("SALES");
        // When a test body calls SetUp itself, a failure here leaves SetUp but not the body, which
        // then runs on without the clearing below.
        ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
        auto retsta = engineBlock<RETSTA>();
        // Tests that call SetUp again for each case count on empty chains here. Otherwise the
        // tests of earlier cases would still be chained and would have to pass as well.
        retsta.zeroBytes(0, RETSTA::kClearedPerRequest);
        // The first test starts at word 1 because 0 as a chain head or link means that no test
        // follows. A header at word 0 could not be told from an empty chain.
        retsta.setTestWordsUsed(1);
    }

    static int32_t field(std::string_view name) { return rtFieldLookup(name, 1, 0); }

    // Writes a test on field (or a TOTAL test on a column when field is 0) with its values and
    // puts it at the end of the chain of segment 1 (or of the TOTAL chain). For CONTAINS and
    // OMITS each value gets its length word; length is the value width.
    static int32_t addTest(int32_t field, int32_t relationCode, int32_t type, int32_t length,
                           const std::vector<Bytes>& values, int32_t column = 0, std::vector<int32_t> parts = {})
    {
        // A test takes eight header words at s and then its values, each rounded up to whole
        // words. With s = 1 and two values of 4 bytes, the values start at words 9 and 11, and the
        // next test starts at 13.
        auto retsta = engineBlock<RETSTA>();
        const int32_t s = retsta.testWordsUsed();
        int32_t at = s + 8;
        const int32_t words = (length + 1) / 2;
        for (size_t k = 0; k < values.size(); ++k) {
            if (!parts.empty()) {
                // The length word holds the length minus 1, so a part of 3 characters is stored as
                // 2. When parts is given it needs an entry for each value.
                retsta.setTestWord(at, static_cast<int16_t>(parts[k] - 1));
                ++at;
            }
            // Word n of the test area starts at byte 526 + 2n. The blank fill also covers the
            // spare byte of an odd length: a 5-byte value takes three words and ends in a blank.
            // The copy is not cut to the area, so a value must fit its rounded width.
            auto area = retsta.bytes(526 + 2 * at, 2 * words);
            std::fill(area.begin(), area.end(), std::byte{' '});
            std::copy(values[k].begin(), values[k].end(), area.begin());
            at += words;
        }
        // The used count moves past the last value, which keeps the next test from overlapping
        // this one. PACTES then fills the eight words left free at s and is told that the values
        // begin at s + 8.
        retsta.setTestWordsUsed(at);
        PACTES(s, field, relationCode, type, static_cast<int32_t>(values.size()), 0, column, length, s + 8, 0);
        // Append to the chain.
        const int32_t head = field == 0 ? retsta.totalTestChain() : retsta.screeningChain(1);
        // Field 0 chooses the TOTAL chain, any other field the chain of segment 1. An empty chain
        // takes this test as its head.
        if (head == 0) {
            if (field == 0)
                retsta.setTotalTestChain(s);
            else
                retsta.setScreeningChain(1, static_cast<int16_t>(s));
        } else {
            // Word 6 of a header links to the next test and is 0 in the last one. With tests at
            // words 1 and 11, word 7 receives 11. The walk relies on a new header having 0 in that
            // word.
            int32_t p = head;
            while (retsta.testWord(p + 6) != 0)
                p = retsta.testWord(p + 6);
            retsta.setTestWord(p + 6, static_cast<int16_t>(s));
        }
        return s;
    }

    // Puts a value where the record's field is read from. A value shorter than the field leaves
    // binary zeros behind it, not blanks, so text has to come in already padded to the field's
    // width; a longer value is cut.
    static void setValue(int32_t f, const Bytes& value)
    {
        const auto entry = engineBlock<FLDTAB>().field(f);
        auto slot = engineBlock<FORVAL>().bytes(entry.valueOffset(), entry.internalLength());
        std::fill(slot.begin(), slot.end(), std::byte{0});
        std::copy_n(value.begin(), std::min(value.size(), slot.size()), slot.begin());
    }
};

TEST_F(ScreeningTest, PactesWritesTheHeaderThatTheChainsRead)
{
    const int32_t s = addTest(field("UNITS"), relation::kGt, kTypeInteger, 4, {int32(5), int32(9)});
    const auto retsta = engineBlock<RETSTA>();
    const auto header = retsta.bytes(526 + 2 * s, 16);
    int16_t w = 0;
    std::memcpy(&w, header.data(), 2);
    EXPECT_EQ(w, field("UNITS"));
    EXPECT_EQ(static_cast<int>(header[2]), relation::kGt);
    EXPECT_EQ(static_cast<int>(header[3]), kTypeInteger);
    // The third word counts the values, two here.
    std::memcpy(&w, header.data() + 4, 2);
    EXPECT_EQ(w, 2);
    // The length is stored minus 1, so 4 bytes appear as 3.
    EXPECT_EQ(static_cast<int>(header[8]), 3);
    // The start of the values sits at an odd byte, so it is put together from two bytes, low byte
    // first. For s = 1 it is 9.
    EXPECT_EQ(static_cast<int>(header[9]) | static_cast<int>(header[10]) << 8, s + 8);
    // A header outside the area is not written.
    PACTES(kTestAreaWords - 2, 1, 1, 1, 1, 0, 0, 4, 1, 0);
    // An eight-word header does not fit at two words before the end. The call passes field 1, so a
    // header written in spite of that would leave 1 in this word instead of 0.
    EXPECT_EQ(retsta.testWord(kTestAreaWords - 2), 0);
}

TEST_F(ScreeningTest, EveryRelationOnIntegers)
{
    const int32_t units = field("UNITS");
    struct Case {
        const char* name;
        int32_t relation;
        std::vector<int32_t> values;
        int32_t record;
        bool passes;
    };
    // Most cases sit on or next to a limit, where a wrong comparison shows. The limits of a range
    // belong to it: 9 passes FROM 5 TO 9, and 5 fails NOT-FROM 5 TO 9. The keyed form of EQ must
    // give the same answer as plain EQ.
    const std::vector<Case> cases = {
        {"EQ one of the list", relation::kEq, {3, 7, 9}, 7, true},
        {"EQ none of the list", relation::kEq, {3, 7, 9}, 8, false},
        {"keyed EQ as EQ", relation::kEq + relation::kKeyed, {3, 7}, 7, true},
        {"NE none of the list", relation::kNe, {3, 7}, 8, true},
        {"NE one of the list", relation::kNe, {3, 7}, 3, false},
        {"LT", relation::kLt, {10}, 9, true},
        {"LT equal", relation::kLt, {10}, 10, false},
        {"LE equal", relation::kLe, {10}, 10, true},
        {"GT", relation::kGt, {10}, 11, true},
        {"GT equal", relation::kGt, {10}, 10, false},
        {"GE equal", relation::kGe, {10}, 10, true},
        {"GE negative", relation::kGe, {-3}, -4, false},
        {"FROM TO inside", relation::kFromTo, {5, 9}, 9, true},
        {"FROM TO below", relation::kFromTo, {5, 9}, 4, false},
        {"NOT-FROM outside", relation::kNotFrom, {5, 9}, 10, true},
        {"NOT-FROM inside", relation::kNotFrom, {5, 9}, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty chain, since tests left on it would be combined with the
        // new one.
        SetUp();
        std::vector<Bytes> values;
        for (int32_t v : c.values)
            values.push_back(int32(v));
        addTest(units, c.relation, kTypeInteger, 4, values);
        setValue(units, int32(c.record));
        EXPECT_EQ(passesScreeningTests(1), c.passes);
    }
}

TEST_F(ScreeningTest, TextsMasksContainsAndOtherTypes)
{
    const int32_t city = field("CITY");  // A12
    struct Case {
        const char* name;
        int32_t relation;
        std::vector<std::string> values;
        std::vector<int32_t> parts;
        std::string record;
        bool passes;
    };
    // Values and records are both padded to 12 characters, so EQ "PORT" means PORT and eight
    // blanks and fails on PORT ALDER. A $ in a mask stands for any one character, the trailing
    // blanks included. For CONTAINS and OMITS the parts give the length to look for, which keeps
    // the padding of "ALD" out of the search.
    const std::vector<Case> cases = {
        {"EQ text", relation::kEq, {"PORT ALDER"}, {}, "PORT ALDER", true},
        {"EQ padded text", relation::kEq, {"PORT"}, {}, "PORT ALDER", false},
        {"mask", relation::kEqMask, {"PORT$$$$$$$$"}, {}, "PORT ALDER", true},
        {"mask inside", relation::kEqMask, {"P$RT ALDER"}, {}, "PORT ALDER", true},
        {"mask fails", relation::kEqMask, {"X$$$"}, {}, "PORT ALDER", false},
        {"NE mask", relation::kNeMask, {"PORT$$$$$$$$"}, {}, "CALDER VALE", true},
        {"CONTAINS", relation::kContains, {"ALD"}, {3}, "PORT ALDER", true},
        {"CONTAINS a blank", relation::kContains, {"T A"}, {3}, "PORT ALDER", true},
        {"CONTAINS none", relation::kContains, {"XY", "ZZ"}, {2, 2}, "PORT ALDER", false},
        {"OMITS", relation::kOmits, {"VALE"}, {4}, "PORT ALDER", true},
        {"OMITS held", relation::kOmits, {"PORT"}, {4}, "PORT ALDER", false},
        {"text GT", relation::kGt, {"MARSH"}, {}, "PORT ALDER", true},
        {"similar", relation::kSimilar, {"port alder"}, {}, "PORT ALDER", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<Bytes> values;
        for (const auto& v : c.values)
            values.push_back(text(v, 12));
        addTest(city, c.relation, kTypeAlpha, 12, values, 0, c.parts);
        setValue(city, text(c.record, 12));
        EXPECT_EQ(passesScreeningTests(1), c.passes);
    }

    // A double and the packed sign variants compare by value.
    SetUp();
    const int32_t price = field("UNIT_PRICE");
    // The upper limit 9.9 passes because record and test hold the same double, while 9.91 lies
    // just above it.
    addTest(price, relation::kFromTo, kTypeDouble, 8, {real(2.5), real(9.9)});
    setValue(price, real(9.9));
    EXPECT_TRUE(passesScreeningTests(1));
    setValue(price, real(9.91));
    EXPECT_FALSE(passesScreeningTests(1));

    SetUp();
    // Sign nibbles 0xB and 0xD both mean minus and 0xC means plus, so the list holds -5 in two
    // forms and +5 must fail. passesTest takes the value directly, so no record field has to be
    // set.
    const int32_t s = addTest(price, relation::kEq, kTypePacked, 8, {packed(5, 0xD), packed(5, 0xB)});
    EXPECT_TRUE(passesTest(s, packed(5, 0xB)));
    EXPECT_TRUE(passesTest(s, packed(5, 0xD)));
    EXPECT_FALSE(passesTest(s, packed(5, 0xC)));
    // Comparing raw bytes would give the wrong order here: +4 ends in 4C, below the 5B of -5, yet
    // passes GE, and -6 ends in 6D, above it, yet fails.
    const int32_t ge = addTest(price, relation::kGe, kTypePacked, 8, {packed(5, 0xB)});
    EXPECT_TRUE(passesTest(ge, packed(4, 0xC)));
    EXPECT_FALSE(passesTest(ge, packed(6, 0xD)));
}

TEST_F(ScreeningTest, MissingValuesPassOnlyTheTestsForMissing)
{
    const int32_t returns = field("RETURNS");
    Bytes missing(4);
    storeMissingValue(kTypeInteger, missing);
    // Missing is a value of its own: an integer 0 is not missing, and neither is a blank text.
    EXPECT_TRUE(isMissingValue(kTypeInteger, missing));
    EXPECT_FALSE(isMissingValue(kTypeInteger, int32(0)));
    Bytes text8(12);
    storeMissingValue(kTypeAlpha, text8);
    EXPECT_TRUE(isMissingValue(kTypeAlpha, text8));
    EXPECT_FALSE(isMissingValue(kTypeAlpha, text("", 12)));

    struct Case {
        const char* name;
        int32_t relation;
        bool missingValue;  // the test's value is MISSING
        bool passes;        // on a missing record value
    };
    // A missing record value passes EQ MISSING and fails the rest, NE 0 included. The limits -5
    // and 5 are chosen so that a missing value taken for 0 would pass GT and LT and be noticed.
    const std::vector<Case> cases = {
        {"IS MISSING", relation::kEq, true, true}, {"NE MISSING", relation::kNe, true, false},
        {"EQ 0", relation::kEq, false, false},     {"NE 0", relation::kNe, false, false},
        {"GT -5", relation::kGt, false, false},    {"LT 5", relation::kLt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addTest(returns, c.relation, kTypeInteger, 4,
                {c.missingValue ? missing
                                : int32(c.relation == relation::kGt ? -5 : (c.relation == relation::kLt ? 5 : 0))});
        setValue(returns, missing);
        EXPECT_EQ(passesScreeningTests(1), c.passes);
    }

    // MVMISS puts the text form into the current word.
    MVMISS(3);
    const auto word = engineBlock<REQSTS>().word();
    ASSERT_EQ(word.size(), 3u);
    // The text form is recognised at 3 characters here and at 12 above, so it does not depend on
    // one width.
    EXPECT_TRUE(isMissingValue(kTypeAlpha, std::as_bytes(std::span(word.data(), word.size()))));
}

TEST_F(ScreeningTest, ChainsNeedEveryTestAndTotalTestsReadTheirColumns)
{
    const int32_t units = field("UNITS");
    const int32_t region = field("REGION");
    addTest(units, relation::kGt, kTypeInteger, 4, {int32(10)});
    // Values within one test are alternatives, while tests on a chain must all pass. EAST or WEST
    // satisfies this test, but the record also needs UNITS above 10.
    addTest(region, relation::kEq, kTypeAlpha, 5, {text("EAST", 5), text("WEST", 5)});
    struct Case {
        int32_t units;
        std::string region;
        bool passes;
    };
    // The second case fails on REGION alone and the third on UNITS alone, so each test is shown to
    // count.
    for (const Case& c : std::vector<Case>{{11, "EAST", true}, {11, "NORTH", false}, {10, "WEST", false}}) {
        SCOPED_TRACE(c.region + std::to_string(c.units));
        setValue(units, int32(c.units));
        setValue(region, text(c.region, 5));
        EXPECT_EQ(passesScreeningTests(1), c.passes);
    }
    EXPECT_TRUE(passesScreeningTests(2));  // a segment without tests

    // Field 0 puts these two on the TOTAL chain, and the column argument says which value of the
    // report line each one reads.
    addTest(0, relation::kGt, kTypeInteger, 4, {int32(1000)}, 2);
    addTest(0, relation::kLe, kTypeInteger, 4, {int32(50)}, 3);
    // Builds the reader that passesTotalTests asks for a column's bytes. The array is static
    // because the returned span must outlive the call. It is filled again at each call, so the
    // readers can share it. Columns other than 2 and 3 give an empty span.
    auto line = [](int32_t second, int32_t third) {
        return [=](int32_t column) -> std::span<const std::byte> {
            static int32_t values[4];
            values[2] = second;
            values[3] = third;
            return column >= 2 && column <= 3 ? std::as_bytes(std::span(&values[column], 1))
                                              : std::span<const std::byte>{};
        };
    };
    // 1001 is above 1000 and 50 still satisfies LE 50. The next two lines each break one of these
    // limits: 1000 is not greater, and 51 is too large.
    EXPECT_TRUE(passesTotalTests(line(1001, 50)));
    EXPECT_FALSE(passesTotalTests(line(1000, 50)));
    EXPECT_FALSE(passesTotalTests(line(2000, 51)));
}

TEST_F(ScreeningTest, ValueFilesAreReadRecordByRecord)
{
    // The stream is a temporary, so the file is closed and complete before SETFIL opens it. Its
    // contents cover a CR LF ending, a quoted value, an empty line and a last line without an
    // ending.
    std::ofstream(root_ / "VALS.FTM") << "EAST\r\n'WEST'\n\nNORTH";
    ASSERT_EQ(SETFIL("VALS    "), 0);
    std::vector<std::string> records;
    std::array<char, 8> buffer{};
    // The result is the record's length, so 0 is a real, empty record and only a negative result
    // ends the loop. Line ends are dropped and quotes are kept.
    for (int32_t n; (n = readValueRecord(buffer)) >= 0;)
        records.emplace_back(buffer.data(), static_cast<size_t>(n));
    EXPECT_EQ(records, (std::vector<std::string>{"EAST", "'WEST'", "", "NORTH"}));
    EXPECT_EQ(readValueRecord(buffer), -1);

    // A file that cannot be found gives 1 and sets the error byte, and a read after that reports
    // the end at once.
    EXPECT_EQ(SETFIL("NOSUCH  "), 1);
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 1);
    EXPECT_EQ(readValueRecord(buffer), -1);
}

TEST_F(ScreeningTest, DatesAreReadInTheirFormatsOrder)
{
    struct Case {
        std::string text, format;
        int32_t type;
        bool ok;
        int32_t value;
        std::string textValue;
    };
    // A two-digit year 95 becomes 1995, and slashes are accepted between the parts. As an integer
    // 04/01/1995 loses its leading zero and becomes 4011995, while the alpha form keeps 010495
    // whole. Refused are month 13, a date of two parts, a word, a number too long for a year, and
    // a format that names no date order.
    const std::vector<Case> cases = {
        {"19950401", "I8YYMD  ", kTypeInteger, true, 19950401, ""},
        {"1995/04/01", "I8YYMD  ", kTypeInteger, true, 19950401, ""},
        {"950401", "I8YYMD  ", kTypeInteger, true, 19950401, ""},
        {"04/01/1995", "I8MDYY  ", kTypeInteger, true, 4011995, ""},
        {"010495", "A6DMY   ", kTypeAlpha, true, 0, "010495"},
        {"19951301", "I8YYMD  ", kTypeInteger, false, 0, ""},
        {"1995-4", "I8YYMD  ", kTypeInteger, false, 0, ""},
        {"APRIL", "I8YYMD  ", kTypeInteger, false, 0, ""},
        {"19950000000000000/1/1", "I8YYMD  ", kTypeInteger, false, 0, ""},
        {"19950401", "I8      ", kTypeInteger, false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " " + c.format);
        Bytes out(8, std::byte{0});
        // The output width follows the type: 6 characters for A6DMY and 4 bytes for an integer.
        const bool ok = convertDateValue(c.text, c.format, c.type, c.type == kTypeAlpha ? 6 : 4, out);
        EXPECT_EQ(ok, c.ok);
        if (ok && c.type == kTypeInteger) {
            int32_t v = 0;
            std::memcpy(&v, out.data(), 4);
            EXPECT_EQ(v, c.value);
        }
        if (ok && c.type == kTypeAlpha) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), 6), c.textValue);
        }
    }
}

TEST_F(ScreeningTest, TheTreeOfAnExpressionHasItsNodesBeforeTheirRoots)
{
    // UNITS GT 5 AND REGION EQ 'EAST'
    std::vector<uint8_t> code;
    // The code is postfix: both operands come before their relation, and both relations before the
    // And. Integers and the text length go in low byte first, so 7 is 07 00 00 00 and the length
    // of EAST is 04 00.
    auto op = [&](PolishOp o) { code.push_back(static_cast<uint8_t>(o)); };
    auto i32 = [&](int32_t v) {
        for (int i = 0; i < 4; ++i)
            code.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
    };
    op(PolishOp::Field);
    i32(7);
    op(PolishOp::Number);
    const double five = 5;
    for (int i = 0; i < 8; ++i)
        code.push_back(reinterpret_cast<const uint8_t*>(&five)[i]);
    op(PolishOp::Gt);
    op(PolishOp::Field);
    i32(1);
    op(PolishOp::Text);
    code.push_back(4);
    code.push_back(0);
    for (char c : std::string("EAST"))
        code.push_back(static_cast<uint8_t>(c));
    op(PolishOp::Eq);
    op(PolishOp::And);
    op(PolishOp::End);

    const auto tree = TREPOL(code);
    ASSERT_TRUE(tree);
    // Seven nodes: two fields, two constants, two relations and the And.
    ASSERT_EQ(tree->count, 7);
    // Links between nodes are arena offsets, not pointers. As the checks below use them, offset 0
    // leads to the parent, 4 to the first child, 8 to the next sibling and 12 to the descriptor,
    // whose first byte is the kind. A link of 0 means there is none.
    auto node = [](ArenaOffset at, int32_t off) {
        int32_t v = 0;
        std::memcpy(&v, arenaBytes(at + off, 4), 4);
        return v;
    };
    auto kind = [&](ArenaOffset at) { return static_cast<int>(*arenaBytes(node(at, 12), 1)); };
    const ArenaOffset root = tree->root;
    // The root is the last of the seven, six node lengths after the first, because a node is
    // placed after its operands.
    EXPECT_EQ(root, tree->nodes + 6 * kTreeNodeBytes);
    EXPECT_EQ(kind(root), 41);
    int16_t flags = 0;
    std::memcpy(&flags, arenaBytes(root + 22, 2), 2);
    EXPECT_EQ(flags & 0x100, 0x100);
    EXPECT_EQ(node(root, 0), 0);
    // GT is the first child of the And, and EQ is reached as its sibling. EQ has no further
    // sibling, which closes the list of operands.
    const ArenaOffset gt = node(root, 4);
    const ArenaOffset eq = node(gt, 8);
    EXPECT_EQ(kind(gt), 36);
    EXPECT_EQ(kind(eq), 33);
    EXPECT_EQ(node(eq, 8), 0);
    EXPECT_EQ(node(gt, 0), root);
    // Both relations are simple tests (mark bit 2).
    EXPECT_NE(static_cast<int>(*arenaBytes(gt + 16, 1)) & 0x40, 0);
    // The mark bits are counted from the high end starting at 1, which makes bit 2 the mask 0x40.
    EXPECT_NE(static_cast<int>(*arenaBytes(eq + 16, 1)) & 0x40, 0);
    // The text constant: its length minus 1 and its characters at the text base.
    const ArenaOffset east = node(node(eq, 4), 8);
    // From EQ the first child is the REGION field and its sibling is the constant, whose
    // descriptor is read here.
    const std::byte* d = arenaBytes(node(east, 12), 16);
    EXPECT_EQ(static_cast<int>(d[1]), kTypeAlpha);
    EXPECT_EQ(static_cast<int>(d[2]), 3);
    int16_t off = 0;
    // The descriptor holds the place of the characters relative to the text base, and the node
    // keeps that base at offset 24, so the two are added to reach EAST.
    std::memcpy(&off, d + 6, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(arenaBytes(node(east, 24) + off, 4)), 4), "EAST");
    releaseTree(*tree);

    // A code the tree cannot show.
    EXPECT_FALSE(TREPOL(std::vector<uint8_t>{static_cast<uint8_t>(PolishOp::Gt), 0}));
}

}  // namespace
}  // namespace zolva::engine
