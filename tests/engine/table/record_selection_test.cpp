// Tests of record selection: IF and WHERE phrases compiled through REQCTL into the screening
// tests of RETSTA, and whole requests over the sample SALES file whose selected groups and totals
// are checked against an independent filter of the data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/blocks/fldtab.h"
#include "tests/support/scratch_dir.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/whrsta.h"
#include "engine/blocks/wrkare.h"
#include "platform/engine/root_bits.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/screening.h"
#include "request_fixture.h"

// The three stages take no arguments and hand their results on through the engine blocks, so their
// order matters: REQCTL compiles the prepared request, then SETSRT and GOSORT work from what it
// left. A test that only inspects stored selection tests stops after REQCTL.
extern "C" void REQCTL();
extern "C" void SETSRT();
extern "C" void GOSORT();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;

// Field numbers belong to the request being compiled, so call this after the request has been
// through REQCTL. Names such as WH$$$0001 are added during that compilation and have no number
// before it.
int32_t field(std::string_view name)
{
    return rtFieldLookup(name, 1, 0);
}

// One record of SALES.FTM, read from its fixed columns.
struct Sale {
    // The texts keep the blank padding of their columns, so filters must compare with the padded
    // form: REGION is five wide and East is "EAST ", not "EAST". Either pad the literal or trim
    // the field first.
    std::string region, city, product, category;
    int32_t date = 0, units = 0;
    double price = 0;
    // Empty when the column is blank, which is how the file expresses a missing value. This keeps
    // a missing count apart from a real 0, a difference several filters depend on.
    std::optional<int32_t> returns;
};

// Strips trailing blanks only; leading blanks are kept, and a string of blanks becomes empty. The
// argument is taken by value, so the caller's record keeps its padding.
std::string trim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Decodes the file with fixed column offsets and without the engine, so that expected results do
// not depend on the code under test. If the file cannot be opened the result is an empty list, not
// an error, so callers should check the size.
std::vector<Sale> readSales()
{
    std::vector<Sale> sales;
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
    std::string line;
    while (std::getline(in, line)) {
        // A carriage return left on a line that ends after the price would land in the returns
        // column, look like a non-blank value there and make std::stoi throw.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Price ends at column 52, so a shorter line lacks part of a required field and is
        // skipped. Returns is the one column that may be absent.
        if (line.size() < 52)
            continue;
        // Pads or cuts the line to its full width of 55, so a line that ends after the price gives
        // three blanks for returns and is read as missing.
        line.resize(55, ' ');
        Sale s;
        s.region = line.substr(0, 5);
        s.city = line.substr(9, 12);
        s.product = line.substr(21, 3);
        s.category = line.substr(24, 8);
        s.date = std::stoi(line.substr(32, 8));
        s.units = std::stoi(line.substr(40, 5));
        s.price = std::stod(line.substr(45, 7));
        const std::string r = line.substr(52, 3);
        if (r.find_first_not_of(' ') != std::string::npos)
            s.returns = std::stoi(r);
        sales.push_back(s);
    }
    return sales;
}

// A group of the sorted matrix: its first key and its int32 values.
struct Group {
    // The key is trimmed. Under the usual SUM line the values are the sum of UNITS followed by the
    // record count, for example EAST with 340 and 21. Equality compares the number of values too,
    // so an extra matrix column makes two groups differ.
    std::string key;
    std::vector<int32_t> values;
    bool operator==(const Group&) const = default;
};

// Lets a failed comparison print groups in readable form, such as {EAST 340 21}, instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Group& g)
{
    os << "{" << g.key;
    for (int32_t v : g.values)
        os << " " << v;
    return os << "}";
}

// Walks the level table of the finished sort to rebuild the groups in sorted order. It is
// meaningful only after GOSORT has run without error. Data columns are read as int32 whatever
// their type, so for a column of another type the value is just its first four bytes.
std::vector<Group> matrixGroups()
{
    const auto srt = engineBlock<SRTBLK>();
    std::byte* arena = engineArena().base();
    std::byte* wrk = engineBlock<WRKARE>().origin();
    const int32_t n = srt.sortLevels();
    if (n < 1)
        return {};
    // The table runs downward from its start towards the end of the matrix, with n words per
    // entry. With start 1000, matrix end 991 and two levels this gives 9 / 2 + 1 = 5 possible
    // entries; it is an upper bound, since a zero entry ends the walk sooner.
    const int32_t entries = (srt.levelTableStart() - srt.matrixEnd()) / n + 1;
    std::vector<Group> groups;
    for (int32_t j = 0; j < entries; ++j) {
        // Word numbers are 1-based, hence the minus one. With start 1000 and n = 2, entry 0 lies
        // at byte 3996 and entry 1 at byte 3988. The int64_t operands keep the byte offset from
        // overflowing int32.
        const std::byte* entry = wrk + 4 * (int64_t{srt.levelTableStart()} - 1) - 4 * int64_t{n} * j;
        ArenaOffset a = 0;
        std::memcpy(&a, entry, 4);
        // A zero offset marks an unused entry, so the groups end here.
        if (a == 0)
            break;
        Group g;
        g.key = trim(
            std::string(reinterpret_cast<const char*>(arena + a), static_cast<size_t>(srt.key(1).internalLength())));
        // The entry points at the first key inside the record, not at the record's start. Stepping
        // back by the key's 1-based word position gives the start, from which the descriptor
        // positions count. A key at position 3 means going back 8 bytes.
        const std::byte* base = arena + a - 4 * (srt.key(1).recordPosition() - 1);
        for (int32_t i = 1; i <= srt.descriptorCount(); ++i) {
            int32_t v = 0;
            std::memcpy(&v, base + 4 * (srt.descriptor(i).recordPosition() - 1), 4);
            g.values.push_back(v);
        }
        groups.push_back(g);
    }
    return groups;
}

// SUM UNITS CNT.UNITS BY REGION over the sales that pass.
std::vector<Group> expectedGroups(const std::vector<Sale>& sales, const std::function<bool(const Sale&)>& pass)
{
    // The map keeps keys in ascending order, which is the order in which the matrix is walked, so
    // the two vectors can be compared directly. A region with no passing sale gets no entry, just
    // as it should have no group in the matrix.
    std::map<std::string, std::pair<int32_t, int32_t>> sums;
    for (const auto& s : sales)
        if (pass(s)) {
            sums[trim(s.region)].first += s.units;
            sums[trim(s.region)].second += 1;
        }
    std::vector<Group> g;
    for (const auto& [k, v] : sums)
        g.push_back({k, {v.first, v.second}});
    return g;
}

// The header of the test at word s as the test area holds it.
struct TestHeader {
    // A link of 0 ends the chain. The positions in first and link are halfword numbers in the test
    // area, like s itself. A TOTAL test has field 0 and keeps its report column in slot.
    int32_t field = 0, relation = 0, type = 0, count = 0, slot = 0, length = 0, first = 0, link = 0;
};

TestHeader headerAt(int32_t s)
{
    const auto retsta = engineBlock<RETSTA>();
    // Halfword s begins at byte 526 + 2 * s of the block, so test 1 begins at byte 528. Fields are
    // copied out with memcpy because the byte span promises no alignment for wider types.
    const auto b = retsta.bytes(526 + 2 * s, 16);
    TestHeader h;
    int16_t w = 0;
    std::memcpy(&w, b.data(), 2);
    h.field = w;
    h.relation = static_cast<uint8_t>(b[2]);
    h.type = static_cast<uint8_t>(b[3]);
    std::memcpy(&w, b.data() + 4, 2);
    h.count = w;
    std::memcpy(&w, b.data() + 6, 2);
    h.slot = w;
    // The length is stored less one, so a single byte covers lengths 1 to 256.
    h.length = static_cast<uint8_t>(b[8]) + 1;
    // The position of the first value takes three bytes, lowest first, so it is put together by
    // hand. Bytes 0x10, 0x01, 0x00 give 16 + 256 = 272.
    h.first = static_cast<uint8_t>(b[9]) | (static_cast<uint8_t>(b[10]) << 8) | (static_cast<uint8_t>(b[11]) << 16);
    std::memcpy(&w, b.data() + 12, 2);
    h.link = w;
    return h;
}

// Value k (0-based) of the test at s, as text (its internal bytes).
std::string valueText(int32_t s, int32_t k)
{
    const TestHeader h = headerAt(s);
    // Values start on halfword boundaries, so odd lengths round up: length 3 takes 2 halfwords.
    // For CONTAINS and OMITS (relations 9 and 10) each value has one more halfword in front, which
    // is skipped below. With length 12 and first = 20 the texts start at 21 and 28. The index k is
    // not checked against the count.
    const int32_t words = (h.length + 1) / 2 + ((h.relation == 9 || h.relation == 10) ? 1 : 0);
    const int32_t at = h.first + k * words + ((h.relation == 9 || h.relation == 10) ? 1 : 0);
    const auto b = engineBlock<RETSTA>().bytes(526 + 2 * at, h.length);
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Reads the leading four bytes as an int32. A value shorter than that fills only the first bytes
// of v and leaves the others zero.
int32_t valueInt(int32_t s, int32_t k)
{
    const std::string t = valueText(s, k);
    int32_t v = 0;
    std::memcpy(&v, t.data(), std::min<size_t>(4, t.size()));
    return v;
}

// The tests of a chain, in chain order.
std::vector<int32_t> chain(int32_t head)
{
    // Stops at a link of 0 or below. The limit of 100 tests ends the walk if a damaged chain links
    // back to itself, so the test then fails on its size instead of hanging.
    std::vector<int32_t> tests;
    for (int32_t s = head; s > 0 && tests.size() < 100; s = headerAt(s).link)
        tests.push_back(s);
    return tests;
}

// Builds the tag that identifies a message in the terminal text, padded to three digits: 6 gives
// (ZOL006) and 128 gives (ZOL128).
std::string mark(int32_t number)
{
    std::string digits = std::to_string(number);
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return "(ZOL" + digits + ")";
}

// A selection and the filter of the data that gives the same records.
struct SelectionCase {
    // When the first line begins with "SUM " it takes the place of the default SUM line, which is
    // how ranges on the sort phrase are tested. Such a line must still give the sum of UNITS and
    // then the count, or the groups cannot match.
    std::vector<std::string> selection;
    std::function<bool(const Sale&)> pass;
};

// The suite shares one scratch directory holding value files and two small masters, written once
// and not changed by the tests. A test that makes more than one request calls again() before each
// further one, because the engine blocks are shared state.
class RecordSelectionTest : public RequestFixture {
protected:
    static void SetUpTestSuite()
    {
        RequestFixture::SetUpTestSuite();
        scratch() = std::make_unique<zolva::test::ScratchDir>("e6-values");
        dir() = scratch()->path();
        // The value files cover different spellings: PRODLIST mixes bare and quoted values,
        // UNITLIST has a number with leading blanks, and NOVALUES is created empty just by opening
        // it. The temporary streams close at the end of each statement, so the contents are on
        // disk before a request reads them.
        std::ofstream(dir() / "PRODLIST.FTM") << "F31\nT51\n'A10'\n";
        std::ofstream(dir() / "NOVALUES.FTM");
        std::ofstream(dir() / "UNITLIST.FTM") << "19\n  12\n";
        // Repeats A0 to A9 until there are 1600 values. PRODUCT values take two halfwords each, so
        // the list asks for 3200 halfwords of test area, which the full-area test relies on to
        // overflow it.
        std::ofstream many(dir() / "MANY.FTM");
        for (int i = 0; i < 1600; ++i)
            many << "A" << (i % 10) << "\n";
        // A flat file with a packed field, needed because the sign variants of packed values are
        // tested on such files.
        std::ofstream(dir() / "PACKS.MAS") << "FILENAME=PACKS, SUFFIX=FIX, $\n"
                                              "SEGNAME=PACKS, SEGTYPE=S0, $\n"
                                              "FIELDNAME=AMOUNT, ALIAS=AMT, USAGE=P7, ACTUAL=P4, $\n";
        // Two segments that differ in type: the tests expect keyed relations for K in DETAIL but
        // not for ID in ROOT, so the segment types here decide the expected codes.
        std::ofstream(dir() / "KEYS.MAS") << "FILENAME=KEYS, SUFFIX=ZOL, $\n"
                                             "SEGNAME=ROOT, SEGTYPE=S1, $\n"
                                             "FIELDNAME=ID, ALIAS=ID, USAGE=A4, ACTUAL=A4, $\n"
                                             "SEGNAME=DETAIL, SEGTYPE=U, PARENT=ROOT, $\n"
                                             "FIELDNAME=K, ALIAS=K, USAGE=A4, ACTUAL=A4, $\n"
                                             "FIELDNAME=V, ALIAS=V, USAGE=I5, ACTUAL=A5, $\n";
        // Puts the scratch directory beside the examples, so requests can name both SALES and the
        // files written above.
        setenv("ZOLPATH", (std::string(ZOLVA_EXAMPLES) + ":" + dir().string()).c_str(), 1);
    }
    static void TearDownTestSuite() { scratch().reset(); }
    // A function-local static is built on first use, which avoids any dependence on initialization
    // order between source files. Holding it by pointer lets the suite teardown destroy the
    // directory object before the program exits.
    static std::unique_ptr<zolva::test::ScratchDir>& scratch()
    {
        static std::unique_ptr<zolva::test::ScratchDir> made;
        return made;
    }
    static std::filesystem::path& dir()
    {
        static std::filesystem::path d;
        return d;
    }

    // Frames the lines as a request on SALES and compiles it, without retrieving data. An error is
    // left for the caller to check, since many tests expect one. Requests on other masters call
    // prepare and REQCTL themselves.
    void parse(std::vector<std::string> lines)
    {
        lines.insert(lines.begin(), "TABLE FILE SALES");
        lines.emplace_back("END");
        prepare(std::move(lines));
        REQCTL();
    }
    // Takes a request through retrieval and sorting. Each stage runs only if the one before left
    // no error, because it would otherwise work on blocks that were only partly set up.
    void run(std::vector<std::string> lines)
    {
        parse(std::move(lines));
        if (error() == 0)
            SETSRT();
        if (error() == 0)
            GOSORT();
    }
    // SALES requests hang their record tests on segment 1. For KEYS and EMPLOYEE the tests look up
    // the segment of the field instead.
    static int32_t segmentChain() { return engineBlock<RETSTA>().screeningChain(1); }

    // Runs each selection under "SUM UNITS CNT.UNITS BY REGION" (or as its own SUM line) and
    // compares the groups and the count of records retrieved with an independent filter of the
    // data file.
    void expectSelections(const std::vector<SelectionCase>& cases)
    {
        const auto sales = readSales();
        // Guards the comparison itself: with an unreadable file the expected groups would be empty
        // and could agree with an empty matrix.
        ASSERT_EQ(sales.size(), 432u);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.selection.front());
            again();
            std::vector<std::string> lines;
            if (!c.selection.front().starts_with("SUM "))
                lines.emplace_back("SUM UNITS CNT.UNITS BY REGION");
            lines.insert(lines.end(), c.selection.begin(), c.selection.end());
            run(lines);
            EXPECT_EQ(error(), 0) << terminalText();
            // A failed request leaves no matrix worth comparing, so the loop goes on to the next
            // selection and still reports on the others.
            if (error() != 0)
                continue;
            const auto expected = expectedGroups(sales, c.pass);
            EXPECT_EQ(matrixGroups(), expected);
            // The second value of each group is its count, so the sum is the number of sales that
            // passed. This shows that the retrieved count covers passing records, not the records
            // read.
            int32_t records = 0;
            for (const auto& g : expected)
                records += g.values[1];
            EXPECT_EQ(engineBlock<RETCNT>().recordsRetrieved(), records);
        }
    }
};

TEST_F(RecordSelectionTest, ValueListsRangesAndMasksAreStoredAsOneTest)
{
    struct Case {
        std::string phrase;
        int32_t relation;
        std::vector<std::string> values;  // texts of alphanumeric values, in order
        std::vector<int32_t> numbers;     // or int32 values
    };
    // A mask needs a $ to be recognised. PA$* becomes relation 2 with the star filling the
    // eight-wide CATEGORY as PA$$$$$$, while 'A*' stays a plain equality on the text "A* ".
    // Synonyms share a code, such as IS-MORE-THAN and EXCEEDS with 8, and AND joins values of a
    // list just as OR does.
    const std::vector<Case> cases = {
        {"IF UNITS EQ 1 OR 2 AND 3", 1, {}, {1, 2, 3}},
        {"IF UNITS FROM 5 TO 9", 14, {}, {5, 9}},
        {"IF UNITS NOT-FROM 5 TO 9", 13, {}, {5, 9}},
        {"IF UNITS IS-MORE-THAN 7", 8, {}, {7}},
        {"IF UNITS EXCEEDS 7", 8, {}, {7}},
        {"IF UNITS LE 7", 5, {}, {7}},
        {"IF CATEGORY EQ PA$*", 2, {"PA$$$$$$"}, {}},
        {"IF PRODUCT NE 'A$C'", 4, {"A$C"}, {}},
        {"IF PRODUCT EQ 'A*'", 1, {"A* "}, {}},
        {"IF CITY CONTAINS 'PORT'", 9, {"PORT        "}, {}},
        {"IF CITY OMITS VALE", 10, {"VALE        "}, {}},
        {"IF REGION IS-NOT EAST", 3, {"EAST "}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase);
        again();
        parse({"PRINT UNITS", c.phrase});
        ASSERT_EQ(error(), 0) << terminalText();
        const auto tests = chain(segmentChain());
        ASSERT_EQ(tests.size(), 1u);
        const TestHeader h = headerAt(tests[0]);
        EXPECT_EQ(h.relation, c.relation);
        // A case fills either values or numbers, so the expected count comes from whichever is not
        // empty.
        const size_t count = c.values.empty() ? c.numbers.size() : c.values.size();
        ASSERT_EQ(h.count, static_cast<int32_t>(count));
        for (size_t k = 0; k < c.values.size(); ++k)
            EXPECT_EQ(valueText(tests[0], static_cast<int32_t>(k)), c.values[k]);
        for (size_t k = 0; k < c.numbers.size(); ++k)
            EXPECT_EQ(valueInt(tests[0], static_cast<int32_t>(k)), c.numbers[k]);
    }
}

TEST_F(RecordSelectionTest, MissingIsMovedFirstAndStoredAsThePattern)
{
    // MISSING is written last but must be value 0 of the stored test, with the number 1 moved to
    // second place.
    parse({"PRINT UNITS", "IF RETURNS EQ 1 OR MISSING"});
    ASSERT_EQ(error(), 0) << terminalText();
    const auto tests = chain(segmentChain());
    ASSERT_EQ(tests.size(), 1u);
    ASSERT_EQ(headerAt(tests[0]).count, 2);
    const std::string missing = valueText(tests[0], 0);
    EXPECT_TRUE(isMissingValue(1, std::as_bytes(std::span(missing.data(), missing.size()))));
    EXPECT_EQ(valueInt(tests[0], 1), 1);

    // A MISSING of a later phrase on the line stays there.
    again();
    // The chain comes out in reverse order of the phrases, RETURNS before UNITS, because a test on
    // a data field goes to the head of the chain.
    parse({"PRINT UNITS", "IF UNITS EQ 5 IF RETURNS EQ MISSING"});
    ASSERT_EQ(error(), 0) << terminalText();
    const auto both = chain(segmentChain());
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(headerAt(both[1]).field, field("UNITS"));
    EXPECT_EQ(valueInt(both[1], 0), 5);
    EXPECT_EQ(headerAt(both[0]).field, field("RETURNS"));

    again();
    // MISSING can be tested for equality but has no place in an ordering, so GT is refused.
    parse({"PRINT UNITS", "IF RETURNS GT MISSING"});
    EXPECT_NE(error(), 0);
    EXPECT_TRUE(printed({mark(6)})) << terminalText();
}

TEST_F(RecordSelectionTest, TestsOnDataFieldsLeadTheChainAndVirtualFieldsFollow)
{
    // Data field tests go in at the head and virtual field tests at the tail. REVENUE, UNITS,
    // REGION, NET_REVENUE as written therefore become REGION, UNITS, REVENUE, NET_REVENUE, and
    // records can be rejected on stored data before a virtual field is computed.
    parse({"PRINT UNITS", "IF REVENUE GT 100", "IF UNITS GT 5", "IF REGION EQ EAST", "IF NET_REVENUE GT 1"});
    ASSERT_EQ(error(), 0) << terminalText();
    std::vector<int32_t> fields;
    for (int32_t s : chain(segmentChain()))
        fields.push_back(headerAt(s).field);
    const std::vector<int32_t> expected = {field("REGION"), field("UNITS"), field("REVENUE"), field("NET_REVENUE")};
    EXPECT_EQ(fields, expected);
    for (int32_t f : expected)
        EXPECT_TRUE(engineBlock<RETSTA>().fieldReferenced(f));
}

TEST_F(RecordSelectionTest, PackedValuesOfFlatFilesTakeTheirSignVariants)
{
    struct Case {
        std::string phrase;
        int32_t relation;
        std::vector<int> signs;
    };
    // Packed decimals allow A, C, E and F as positive signs and B and D as negative ones, so the
    // same number can be stored in several forms. Equality lists one value per form: four for 5,
    // two for -5. A range takes the extremes of the positive signs, 0xA on its low bound and 0xF
    // on its high one.
    const std::vector<Case> cases = {
        {"IF AMOUNT EQ 5", 1, {0xC, 0xA, 0xE, 0xF}},
        {"IF AMOUNT EQ -5", 1, {0xD, 0xB}},
        {"IF AMOUNT LE 5", 5, {0xF}},
        {"IF AMOUNT GE -5", 7, {0xB}},
        {"IF AMOUNT GT 5", 8, {0xA}},
        {"IF AMOUNT FROM 5 TO 9", 14, {0xA, 0xF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase);
        again();
        prepare({"TABLE FILE PACKS", "PRINT AMOUNT", c.phrase, "END"});
        REQCTL();
        ASSERT_EQ(error(), 0) << terminalText();
        const auto tests = chain(segmentChain());
        ASSERT_EQ(tests.size(), 1u);
        const TestHeader h = headerAt(tests[0]);
        EXPECT_EQ(h.relation, c.relation);
        ASSERT_EQ(h.count, static_cast<int32_t>(c.signs.size()));
        // The sign of a packed value is the low half of its last byte.
        for (size_t k = 0; k < c.signs.size(); ++k)
            EXPECT_EQ(static_cast<uint8_t>(valueText(tests[0], static_cast<int32_t>(k)).back()) & 0x0F, c.signs[k])
                << k;
    }
}

TEST_F(RecordSelectionTest, KeyTestsOfTheOwnFormatAreKeyedWithSortedValues)
{
    struct Case {
        std::string phrase;
        std::string fieldName;
        int32_t relation;
        std::vector<std::string> values;
    };
    // A keyed test has 32 added to its plain relation: EQ goes from 1 to 33 and LE from 5 to 37.
    // Its values are sorted, so B, A, C are stored as A, B, C. GT and masks on K keep their plain
    // codes, and ID keeps both the plain code and the order in which the values were written.
    const std::vector<Case> cases = {
        {"IF K EQ 'B' OR 'A' OR 'C'", "K", 33, {"A   ", "B   ", "C   "}},
        {"IF K LT 'B'", "K", 38, {"B   "}},
        {"IF K LE 'B'", "K", 37, {"B   "}},
        {"IF K GT 'B'", "K", 8, {"B   "}},
        {"IF K EQ 'B$'", "K", 2, {"B$  "}},
        {"IF ID EQ 'B' OR 'A'", "ID", 1, {"B   ", "A   "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase);
        again();
        prepare({"TABLE FILE KEYS", "PRINT V", c.phrase, "END"});
        REQCTL();
        ASSERT_EQ(error(), 0) << terminalText();
        const int32_t seg = engineBlock<FLDTAB>().field(field(c.fieldName)).segment();
        const auto tests = chain(engineBlock<RETSTA>().screeningChain(seg));
        ASSERT_EQ(tests.size(), 1u);
        EXPECT_EQ(headerAt(tests[0]).relation, c.relation);
        std::vector<std::string> values;
        for (int32_t k = 0; k < headerAt(tests[0]).count; ++k)
            values.push_back(valueText(tests[0], k));
        EXPECT_EQ(values, c.values);
    }
}

TEST_F(RecordSelectionTest, TotalTestsApplyToTheirColumns)
{
    // TOTAL tests stay in the order of their phrases and refer to report columns by number:
    // CNT.UNITS is column 2 and UNITS column 1. They leave the segment chain empty, since they
    // cannot reject single records.
    parse({"SUM UNITS CNT.UNITS BY REGION", "IF TOTAL CNT.UNITS GT 100", "IF TOTAL UNITS LT 5000"});
    ASSERT_EQ(error(), 0) << terminalText();
    const auto tests = chain(engineBlock<RETSTA>().totalTestChain());
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(headerAt(tests[0]).slot, 2);
    EXPECT_EQ(headerAt(tests[0]).relation, 8);
    EXPECT_EQ(headerAt(tests[1]).slot, 1);
    EXPECT_EQ(headerAt(tests[0]).field, 0);
    EXPECT_EQ(segmentChain(), 0);

    again();
    // The column must be one the request already has. AVE.UNITS is not among the SUM columns, so
    // the phrase is refused.
    parse({"SUM UNITS BY REGION", "IF TOTAL AVE.UNITS GT 2"});
    EXPECT_NE(error(), 0);
    EXPECT_TRUE(printed({mark(33)})) << terminalText();
}

TEST_F(RecordSelectionTest, AFullTestAreaFailsTheRequest)
{
    parse({"PRINT UNITS", "IF PRODUCT EQ (MANY)"});
    EXPECT_NE(error(), 0);
    EXPECT_TRUE(printed({mark(17)})) << terminalText();
    // Besides the message, the mark of used words must not have run on past the area, which shows
    // that storing stopped when the space ran out.
    EXPECT_LE(engineBlock<RETSTA>().testWordsUsed(), RETSTA::kTestAreaWords + 1);
}

TEST_F(RecordSelectionTest, RetrievalLimitsKeepTheSmallest)
{
    struct Case {
        std::vector<std::string> phrases;
        int32_t readLimit, recordLimit;
        bool warns;
    };
    // The smaller limit wins whichever phrase comes first, and 0 stands for a limit that was not
    // given. GT makes no sense for a limit, so GT 10 is taken as 10 with warning 128. IS-LESS-THAN
    // 40 keeps 40, not 39, and gives no warning.
    const std::vector<Case> cases = {
        {{"IF READLIMIT EQ 500", "IF READLIMIT EQ 200"}, 200, 0, false},
        {{"IF READLIMIT EQ 200", "IF READLIMIT IS 500"}, 200, 0, false},
        {{"WHERE RECORDLIMIT EQ 50", "IF READLIMIT LE 70"}, 70, 50, false},
        {{"IF READLIMIT GT 10"}, 10, 0, true},
        // The relation words of a limit are known by their first two characters.
        {{"IF RECORDLIMIT IS-LESS-THAN 40"}, 0, 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrases.front());
        again();
        std::vector<std::string> lines = {"PRINT UNITS"};
        lines.insert(lines.end(), c.phrases.begin(), c.phrases.end());
        parse(lines);
        ASSERT_EQ(error(), 0) << terminalText();
        EXPECT_EQ(engineBlock<RETCNT>().readLimit(), c.readLimit);
        EXPECT_EQ(engineBlock<RETCNT>().recordLimit(), c.recordLimit);
        EXPECT_EQ(printed({mark(128)}), c.warns) << terminalText();
    }
}

TEST_F(RecordSelectionTest, MalformedSelectionsAreRefusedWithTheirMessages)
{
    struct Case {
        std::vector<std::string> lines;
        int32_t message;
    };
    // A message of 0 means only that the request must fail. Among the less obvious cases, UNIT
    // begins both UNITS and UNIT_PRICE, 'ABCD' is one character too long for PRODUCT, TO is
    // accepted after FROM but not after EQ, and a READLIMIT of 0 is refused.
    const std::vector<Case> cases = {
        {{"PRINT UNITS", "IF UNITS XX 5"}, 11},
        {{"PRINT UNITS", "IF NOSUCH EQ 5"}, 3},
        {{"PRINT UNITS", "IF UNITS EQ ABC"}, 6},
        {{"PRINT UNITS", "IF PRODUCT EQ 'ABCD'"}, 15},
        {{"PRINT UNITS", "IF PRODUCT EQ (NOSUCH)"}, 226},
        {{"PRINT UNITS", "IF PRODUCT EQ (NOVALUES)"}, 38},
        {{"PRINT UNITS", "IF READLIMIT EQ 0"}, 6},
        {{"PRINT UNITS", "IF TOTAL PRODUCT EQ 'A10'"}, 33},
        {{"SUM UNITS BY REGION", "IF TOTAL AVE.NOSUCH GT 5"}, 33},
        {{"SUM UNITS BY REGION", "IF TOTAL NOSUCH GT 5"}, 33},
        {{"PRINT UNITS", "IF UNIT GT 5"}, 16},
        {{"PRINT UNITS", "IF UNITS EQ 5 6"}, 2},
        {{"PRINT UNITS", "IF UNITS EQ 5 TO 9"}, 2},
        {{"PRINT UNITS", "IF UNITS GT"}, 0},
        {{"PRINT UNITS", "WHERE (UNITS GT 5;"}, 0},
        {{"PRINT UNITS", "WHERE UNITS GT 'ABC';"}, 0},
        {{"PRINT UNITS", "WHERE PRODUCT EQ (NOSUCH);"}, 226},
        {{"PRINT UNITS", "WHERE PRODUCT NE (NOVALUES);"}, 38},
        {{"PRINT UNITS", "WHERE UNITS EQ (PRODLIST);"}, 6},
        {{"PRINT UNITS", "WHERE UNITS FROM 10;"}, 9},
        {{"PRINT UNITS", "WHERE UNITS LIKE '1%';"}, 6},
        {{"PRINT UNITS", "WHERE UNITS GT MISSING;"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        again();
        parse(c.lines);
        EXPECT_NE(error(), 0) << terminalText();
        if (c.message != 0) {
            EXPECT_TRUE(printed({mark(c.message)})) << terminalText();
        }
    }
    // The empty value file is named in the message.
    again();
    parse({"PRINT UNITS", "IF PRODUCT EQ (NOVALUES)"});
    EXPECT_TRUE(printed({mark(38), "NOVALUES"})) << terminalText();
}

TEST_F(RecordSelectionTest, WherePhrasesBecomeFieldsWithTrueTests)
{
    // Each WHERE is turned into a numbered virtual field, and the record test merely asks whether
    // that field is true: one value, relation 1. The OR between two fields therefore needs just
    // one test. Being virtual, the fields join the tail of the chain and keep the order in which
    // they were written.
    parse({"PRINT UNITS", "WHERE UNITS GT 5 OR REGION EQ 'EAST';", "WHERE REVENUE GT 10;"});
    ASSERT_EQ(error(), 0) << terminalText();
    const int32_t first = field("WH$$$0001");
    const int32_t second = field("WH$$$0002");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    EXPECT_EQ(engineBlock<WHRSTA>().whereFields(), 2);
    EXPECT_EQ(engineBlock<WHRSTA>().firstWhereField(), first);
    std::vector<int32_t> fields;
    for (int32_t s : chain(segmentChain())) {
        fields.push_back(headerAt(s).field);
        EXPECT_EQ(headerAt(s).relation, 1);
        EXPECT_EQ(headerAt(s).count, 1);
    }
    EXPECT_EQ(fields, (std::vector<int32_t>{first, second}));
    // The fields the expressions read are read from the records.
    EXPECT_TRUE(engineBlock<RETSTA>().fieldReferenced(field("UNITS")));
    EXPECT_TRUE(engineBlock<RETSTA>().fieldReferenced(field("REGION")));
    // A nonzero code link shows that the field has a compiled expression attached to compute it.
    EXPECT_NE(engineBlock<FLDTAB>().field(first).codeLink(), 0);
}

TEST_F(RecordSelectionTest, AWhereIsPlacedAtTheLowestSegmentOfItsFields)
{
    struct Case {
        std::string where;
        std::string segmentOf;  // a field of the segment it is evaluated at; empty: refused
    };
    // An expression can be computed only where the fields it reads are all available, so the WHERE
    // field must land on the segment of the deeper one, and its test on that segment's chain.
    // GROSS with JOB_DESC offers no such place and gives message 62.
    const std::vector<Case> cases = {
        {"WHERE SALARY GT 1000 AND DEPT_CODE EQ 'SALE';", "SALARY"},
        {"WHERE GROSS GT 1000 OR LOCATION EQ 'X';", "GROSS"},
        {"WHERE GROSS GT 1000 OR JOB_DESC EQ 'X';", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        again();
        prepare({"TABLE FILE EMPLOYEE", "PRINT LAST_NAME", c.where, "END"});
        REQCTL();
        if (c.segmentOf.empty()) {
            EXPECT_NE(error(), 0);
            EXPECT_TRUE(printed({mark(62)})) << terminalText();
            continue;
        }
        ASSERT_EQ(error(), 0) << terminalText();
        const int32_t seg = engineBlock<FLDTAB>().field(field(c.segmentOf)).segment();
        EXPECT_EQ(engineBlock<FLDTAB>().field(field("WH$$$0001")).segment(), seg);
        EXPECT_EQ(chain(engineBlock<RETSTA>().screeningChain(seg)).size(), 1u);
    }
}

TEST_F(RecordSelectionTest, WhereTotalMakesAHiddenColumnAndATotalTest)
{
    // The condition is computed per report line, so its field needs a column of its own: column 1
    // is UNITS and the no-print column 2 holds the truth value. The test then looks like one from
    // IF TOTAL, with field 0 and slot 2. The T in the field name keeps it apart from record-level
    // WHERE fields.
    parse({"SUM UNITS BY REGION", "WHERE TOTAL UNITS GT 1000;"});
    ASSERT_EQ(error(), 0) << terminalText();
    const int32_t f = field("WH$$$T0001");
    ASSERT_GT(f, 0);
    EXPECT_EQ(engineBlock<WHRSTA>().firstWhereField(), f);
    EXPECT_EQ(engineBlock<WHRSTA>().totalFields(), 1);
    const auto hold = engineBlock<HOLDBLK>();
    ASSERT_EQ(hold.dataColumnCount(), 2);
    EXPECT_EQ(hold.columnField(2), f);
    EXPECT_TRUE(hold.columnNoPrint(2));
    const auto tests = chain(engineBlock<RETSTA>().totalTestChain());
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(headerAt(tests[0]).field, 0);
    EXPECT_EQ(headerAt(tests[0]).slot, 2);
    EXPECT_EQ(segmentChain(), 0);
}

TEST_F(RecordSelectionTest, SelectedGroupsMatchAnIndependentFilterOfTheData)
{
    // Each filter restates its selection on the raw record. A list after NE must differ from both
    // values, a missing RETURNS fails LT 1 although it is no larger number, and 1995/02/01 means
    // the same date as 19950201. The price filter allows 1e-9 so that 9.90 is not lost to binary
    // rounding.
    const std::vector<SelectionCase> cases = {
        {{"IF REGION EQ EAST OR WEST"}, [](const Sale& s) { return s.region == "EAST " || s.region == "WEST "; }},
        {{"IF REGION NE EAST OR WEST"}, [](const Sale& s) { return s.region != "EAST " && s.region != "WEST "; }},
        {{"IF UNITS GT 20"}, [](const Sale& s) { return s.units > 20; }},
        {{"IF UNITS FROM 10 TO 20"}, [](const Sale& s) { return s.units >= 10 && s.units <= 20; }},
        {{"IF UNITS NOT-FROM 10 TO 20"}, [](const Sale& s) { return s.units < 10 || s.units > 20; }},
        {{"IF UNITS EQ 12", "IF REGION EQ WEST"}, [](const Sale& s) { return s.units == 12 && s.region == "WEST "; }},
        {{"IF UNIT_PRICE GE 9.9"}, [](const Sale& s) { return s.price >= 9.9 - 1e-9; }},
        {{"IF CITY CONTAINS 'PORT'"}, [](const Sale& s) { return s.city.find("PORT") != std::string::npos; }},
        {{"IF CITY OMITS PORT"}, [](const Sale& s) { return s.city.find("PORT") == std::string::npos; }},
        {{"IF PRODUCT EQ 'F3$'"}, [](const Sale& s) { return s.product.starts_with("F3"); }},
        {{"IF CATEGORY EQ PA$*"}, [](const Sale& s) { return s.category.starts_with("PA"); }},
        {{"IF SALE_DATE GE 19950401"}, [](const Sale& s) { return s.date >= 19950401; }},
        {{"IF SALE_DATE LT 1995/02/01"}, [](const Sale& s) { return s.date < 19950201; }},
        {{"IF RETURNS IS MISSING"}, [](const Sale& s) { return !s.returns; }},
        {{"IF RETURNS NE MISSING", "IF RETURNS GT 0"}, [](const Sale& s) { return s.returns && *s.returns > 0; }},
        {{"IF RETURNS LT 1"}, [](const Sale& s) { return s.returns && *s.returns < 1; }},
        {{"IF PRODUCT EQ (PRODLIST)"},
         [](const Sale& s) { return s.product == "F31" || s.product == "T51" || s.product == "A10"; }},
        {{"IF UNITS EQ (UNITLIST)"}, [](const Sale& s) { return s.units == 19 || s.units == 12; }},
        {{"WHERE UNITS GT 20 AND REGION NE 'EAST';"},
         [](const Sale& s) { return s.units > 20 && s.region != "EAST "; }},
        {{"WHERE UNITS LT 5 OR CITY CONTAINS 'PORT';"},
         [](const Sale& s) { return s.units < 5 || s.city.find("PORT") != std::string::npos; }},
        {{"WHERE (UNITS GT 20) AND (REGION EQ 'EAST' OR REGION EQ 'WEST');"},
         [](const Sale& s) { return s.units > 20 && (s.region == "EAST " || s.region == "WEST "); }},
        {{"WHERE NOT (UNITS GT 20);"}, [](const Sale& s) { return s.units <= 20; }},
        // The ranges of a sort phrase.
        {{"SUM UNITS CNT.UNITS BY REGION FROM NORTH TO SOUTH"},
         [](const Sale& s) { return s.region >= "NORTH" && s.region <= "SOUTH"; }},
        {{"SUM UNITS CNT.UNITS BY REGION TO NORTH"}, [](const Sale& s) { return s.region <= "NORTH"; }},
        // An expression over several fields stays a WHERE field computed on every record.
        {{"WHERE UNITS * UNIT_PRICE GT 200;"}, [](const Sale& s) { return s.units * s.price > 200; }},
    };
    expectSelections(cases);
}

TEST_F(RecordSelectionTest, WhereRelationsOfEveryKindMatchAnIndependentFilterOfTheData)
{
    // Covers only patterns of the form prefix%; patterns with a leading % or with _ have their own
    // filters below.
    const auto like = [](std::string text, std::string_view prefix) { return trim(text).starts_with(prefix); };
    const auto units10to20 = [](const Sale& s) { return s.units >= 10 && s.units <= 20; };
    const auto inProdlist = [](const Sale& s) {
        return s.product == "F31" || s.product == "T51" || s.product == "A10";
    };
    // The filters capture the helpers above by reference, so the cases must not outlive this test.
    // In RETURNS NE 0 OR UNITS LT 0 the second half adds no records but makes the condition a
    // compound one. With 12 units and 3 returns, UNITS - RETURNS is 9 and passes; with blank
    // returns the difference is missing and the record fails.
    const std::vector<SelectionCase> cases = {
        // MISSING: RETURNS is blank on some records.
        {{"WHERE RETURNS IS MISSING;"}, [](const Sale& s) { return !s.returns; }},
        {{"WHERE RETURNS EQ MISSING;"}, [](const Sale& s) { return !s.returns; }},
        {{"WHERE RETURNS IS-NOT MISSING;"}, [](const Sale& s) { return s.returns.has_value(); }},
        {{"WHERE RETURNS NE MISSING AND RETURNS GT 0;"}, [](const Sale& s) { return s.returns && *s.returns > 0; }},
        // A missing value passes no NE test, in an IF phrase as in a WHERE.
        {{"IF RETURNS NE 0"}, [](const Sale& s) { return s.returns && *s.returns != 0; }},
        {{"WHERE RETURNS NE 0;"}, [](const Sale& s) { return s.returns && *s.returns != 0; }},
        {{"WHERE RETURNS NE 0 OR UNITS LT 0;"}, [](const Sale& s) { return s.returns && *s.returns != 0; }},
        {{"WHERE RETURNS IS MISSING OR UNITS GT 40;"}, [](const Sale& s) { return !s.returns || s.units > 40; }},
        {{"WHERE UNITS - RETURNS LT 10;"}, [](const Sale& s) { return s.returns && s.units - *s.returns < 10; }},
        // LIKE, translated to a mask or kept in the WHERE field.
        {{"WHERE CATEGORY LIKE 'PA%';"}, [&](const Sale& s) { return like(s.category, "PA"); }},
        {{"WHERE CATEGORY NOT LIKE 'PA%';"}, [&](const Sale& s) { return !like(s.category, "PA"); }},
        {{"WHERE CATEGORY LIKE '%ER';"}, [](const Sale& s) { return trim(s.category).ends_with("ER"); }},
        {{"WHERE PRODUCT LIKE 'F_1';"}, [](const Sale& s) { return s.product[0] == 'F' && s.product[2] == '1'; }},
        {{"WHERE CITY LIKE 'PORT_ALDER';"}, [](const Sale& s) { return trim(s.city) == "PORT ALDER"; }},
        // FROM ... TO and NOT-FROM ... TO.
        {{"WHERE UNITS FROM 10 TO 20;"}, units10to20},
        {{"WHERE UNITS NOT-FROM 10 TO 20;"}, [&](const Sale& s) { return !units10to20(s); }},
        {{"WHERE UNITS FROM 10 TO 20 AND CATEGORY IS-NOT 'FILING';"},
         [&](const Sale& s) { return units10to20(s) && trim(s.category) != "FILING"; }},
        {{"WHERE NOT (UNITS FROM 10 TO 20) AND (REGION IS 'EAST' OR REGION IS 'WEST');"},
         [&](const Sale& s) { return !units10to20(s) && (s.region == "EAST " || s.region == "WEST "); }},
        // Value files.
        {{"WHERE PRODUCT EQ (PRODLIST);"}, inProdlist},
        {{"WHERE PRODUCT NE (PRODLIST);"}, [&](const Sale& s) { return !inProdlist(s); }},
        {{"WHERE UNITS IS (UNITLIST) OR RETURNS IS MISSING;"},
         [](const Sale& s) { return s.units == 19 || s.units == 12 || !s.returns; }},
    };
    expectSelections(cases);
}

TEST_F(RecordSelectionTest, SelectionsOnTheMastersDefineFieldsMatchTheData)
{
    // The same condition goes in once as a direct test on the virtual field and once through a
    // WHERE field that reads it. Both must agree with units times price computed here.
    const std::vector<SelectionCase> cases = {
        {{"IF REVENUE GT 200"}, [](const Sale& s) { return s.units * s.price > 200; }},
        {{"WHERE REVENUE GT 200;"}, [](const Sale& s) { return s.units * s.price > 200; }},
    };
    expectSelections(cases);
}

TEST_F(RecordSelectionTest, RecordAndReadLimitsStopTheRetrieval)
{
    const auto sales = readSales();
    // READLIMIT counts records read, RECORDLIMIT records that pass.
    run({"SUM UNITS CNT.UNITS BY REGION", "IF UNITS GT 20", "IF READLIMIT EQ 100"});
    ASSERT_EQ(error(), 0) << terminalText();
    // The read limit applies before screening, so the expected groups come from the first 100
    // records of the file, of which only those over 20 units count. This relies on retrieval in
    // file order.
    std::vector<Sale> firstRead(sales.begin(), sales.begin() + 100);
    EXPECT_EQ(matrixGroups(), expectedGroups(firstRead, [](const Sale& s) { return s.units > 20; }));

    again();
    run({"SUM UNITS CNT.UNITS BY REGION", "IF UNITS GT 20", "WHERE RECORDLIMIT EQ 30"});
    ASSERT_EQ(error(), 0) << terminalText();
    // The record limit applies after screening, so the first 30 passing sales are collected here
    // and the groups are then built without a further filter.
    std::vector<Sale> firstPassing;
    for (const auto& s : sales)
        if (s.units > 20 && firstPassing.size() < 30)
            firstPassing.push_back(s);
    EXPECT_EQ(matrixGroups(), expectedGroups(firstPassing, [](const Sale&) { return true; }));
}

TEST_F(RecordSelectionTest, IncludesTestsTakeTenHeaderWordsAndMarkTheirSegment)
{
    prepare({"TABLE FILE EMPLOYEE", "PRINT LAST_NAME", "IF JOBCODE INCLUDES A01 OR B02", "END"});
    REQCTL();
    ASSERT_EQ(error(), 0) << terminalText();
    const auto retsta = engineBlock<RETSTA>();
    const int32_t seg = engineBlock<FLDTAB>().field(field("JOBCODE")).segment();
    const auto tests = chain(retsta.screeningChain(seg));
    ASSERT_EQ(tests.size(), 1u);
    const TestHeader h = headerAt(tests[0]);
    EXPECT_EQ(h.relation, 11);
    EXPECT_EQ(h.count, 2);
    // The values of an INCLUDES test begin ten halfwords after the start of the test, so code that
    // assumes a fixed header size would read the wrong place. Following the position stored in the
    // header, as valueText does, works for this form too.
    EXPECT_EQ(h.first, tests[0] + 10);
    EXPECT_EQ(valueText(tests[0], 1), "B02");
    std::array<std::byte, 8> segments{};
    // These eight bytes are a bit map of segments that carry such tests, and the bit of JOBCODE's
    // segment must be set. They are copied into an array because the bit test is given fixed-size
    // storage.
    const auto marked = retsta.bytes(3608, 8);
    std::copy(marked.begin(), marked.end(), segments.begin());
    EXPECT_TRUE(rtBitTest(seg, segments));

    // Not on the cross-reference segment.
    again();
    prepare({"TABLE FILE EMPLOYEE", "PRINT LAST_NAME", "IF JOB_DESC EXCLUDES 'X'", "END"});
    REQCTL();
    EXPECT_NE(error(), 0);
    EXPECT_TRUE(printed({mark(60)})) << terminalText();
}

TEST_F(RecordSelectionTest, TotalTestsScreenTheAggregatedLines)
{
    const auto sales = readSales();
    run({"SUM UNITS CNT.UNITS BY REGION", "IF TOTAL UNITS GT 1000"});
    ASSERT_EQ(error(), 0) << terminalText();
    // The matrix holds every group; the TOTAL chain decides which lines are reported.
    const auto groups = matrixGroups();
    ASSERT_EQ(groups, expectedGroups(sales, [](const Sale&) { return true; }));
    for (const auto& g : groups) {
        SCOPED_TRACE(g.key);
        const int32_t sum = g.values[0];
        // The screening asks for values by column number, and the callback answers with their
        // bytes. Only column 1 is tested here, so others give an empty span. The span points into
        // groups, which stays alive during the call.
        const bool passes = passesTotalTests([&](int32_t column) -> std::span<const std::byte> {
            if (column != 1)
                return {};
            return std::as_bytes(std::span(&g.values[0], 1));
        });
        EXPECT_EQ(passes, sum > 1000);
    }

    // With a WHERE TOTAL beside an IF TOTAL on a CNT column: the line passes when the count
    // passes and the WHERE TOTAL field, computed on the line, is true.
    again();
    run({"SUM UNITS CNT.UNITS BY REGION", "IF TOTAL CNT.UNITS GT 100", "WHERE TOTAL UNITS GT 2700;"});
    ASSERT_EQ(error(), 0) << terminalText();
    // Two visible columns and the hidden one for WHERE TOTAL, so the truth value is asked for as
    // column 3.
    ASSERT_EQ(engineBlock<HOLDBLK>().dataColumnCount(), 3);
    for (const auto& g : matrixGroups()) {
        SCOPED_TRACE(g.key);
        // The truth value is computed here and handed over as a double, so the hidden column of
        // the matrix plays no part in the result. A line with a sum of 2800 and a count of 90
        // satisfies the WHERE TOTAL but still fails on the count.
        const double truth = g.values[0] > 2700 ? 1 : 0;
        const bool passes = passesTotalTests([&](int32_t column) -> std::span<const std::byte> {
            if (column == 2)
                return std::as_bytes(std::span(&g.values[1], 1));
            if (column == 3)
                return std::as_bytes(std::span(&truth, 1));
            return {};
        });
        EXPECT_EQ(passes, g.values[1] > 100 && g.values[0] > 2700);
    }
}

}  // namespace
}  // namespace zolva::engine::table
