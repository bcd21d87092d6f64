// Tests of the WHERE translation: trees of compiled expressions turned into IF tests.
#include "platform/engine/packed_decimal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/blocks/engslots.h"
#include "tests/support/scratch_dir.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/whrsta.h"
#include "engine/library_frame.h"
#include "engine/table/record_selection.h"
#include "platform/engine/common_polish.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/screening.h"
#include "tests/engine/table/request_fixture.h"

// Puts small compiled expressions together byte by byte, has TREPOL make a tree of them and
// whTreeToTests turn the tree into screening tests, then reads those tests back from the RETSTA
// block. The result code and the chain are checked together, since an expression that cannot be
// turned must leave the chain empty. The engine blocks are shared state, so a request has to be
// prepared and run through REQCTL before each translation. Two further tests call lower routines
// directly: whWriteValue for the masks made from LIKE patterns, and SRTVAL for sorting values in
// place.
extern "C" void REQCTL();

namespace zolva::engine::table {
// Being weak, this definition gives way to an ordinary one elsewhere in the program instead of
// clashing with it at link time.
[[gnu::weak]] EngSlotTable ENGSLOTS{};
}

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;

int32_t field(std::string_view name)
{
    return rtFieldLookup(name, 1, 0);
}

// Polish code built by hand.
struct Code {
    std::vector<uint8_t> bytes;
    Code& op(PolishOp o)
    {
        bytes.push_back(static_cast<uint8_t>(o));
        return *this;
    }
    // The field number follows the operation as four bytes, lowest first: 300 (0x12C) is written
    // 2C 01 00 00.
    Code& fieldRef(int32_t f)
    {
        op(PolishOp::Field);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>((f >> (8 * i)) & 0xFF));
        return *this;
    }
    // The eight bytes of the double are copied as they lie in memory, so the code is in the byte
    // order of the machine running the test.
    Code& number(double v)
    {
        op(PolishOp::Number);
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + 8);
        return *this;
    }
    // The operation is followed by a length byte, a zero byte and the characters: "EAST" gives 4,
    // 0, E, A, S, T. With one byte for the length, a text may have at most 255 characters.
    Code& text(std::string_view t)
    {
        op(PolishOp::Text);
        bytes.push_back(static_cast<uint8_t>(t.size()));
        bytes.push_back(0);
        for (char c : t)
            bytes.push_back(static_cast<uint8_t>(c));
        return *this;
    }
};

struct Header {
    int32_t field, relation, count;
};
// The position s counts two-byte words, so s = 1 reads from byte 528. The field is the first word,
// the relation the single byte after it, taken as unsigned, and the count the word at byte 4.
// Copying with memcpy avoids any demand on alignment.
Header headerAt(int32_t s)
{
    const auto b = engineBlock<RETSTA>().bytes(526 + 2 * s, 16);
    int16_t f = 0, n = 0;
    std::memcpy(&f, b.data(), 2);
    std::memcpy(&n, b.data() + 4, 2);
    return {f, static_cast<uint8_t>(b[2]), n};
}
std::vector<Header> chain1()
{
    std::vector<Header> tests;
    const auto retsta = engineBlock<RETSTA>();
    // The word six past a test's start holds the position of the next test, and zero or less ends
    // the chain. The limit of 50 stops the walk if a broken chain runs in a circle, so that the
    // test fails instead of hanging.
    for (int32_t s = retsta.screeningChain(1); s > 0 && tests.size() < 50; s = retsta.testWord(s + 6))
        tests.push_back(headerAt(s));
    return tests;
}

class WhereTranslationTest : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        // The copy follows the fixture's own set-up and precedes REQCTL, so code that reads
        // ENGSLOTS finds the slots of the engine just set up.
        std::memcpy(&ENGSLOTS, &engineSlots(), sizeof ENGSLOTS);
        prepare({"TABLE FILE SALES", "PRINT UNITS", "END"});
        REQCTL();
        ASSERT_EQ(error(), 0) << terminalText();
        // The request line is the reader's again for generated phrases.
        setRequestText({"TABLE FILE SALES", "PRINT UNITS", "END"}, 1, 0);
    }
    // End is added to a copy, so the caller's code stays open and can be used again. When no tree
    // comes out, the expectation has already failed and -1 is returned instead of following an
    // empty pointer.
    int32_t translate(const Code& code)
    {
        auto c = code;
        c.op(PolishOp::End);
        const auto tree = TREPOL(c.bytes);
        EXPECT_TRUE(tree);
        return tree ? whTreeToTests(tree->root) : -1;
    }
};

TEST_F(WhereTranslationTest, SimpleTestsUnderAndBecomeIfTests)
{
    Code c;
    c.fieldRef(field("UNITS"))
        .number(5)
        .op(PolishOp::Gt)
        .fieldRef(field("REGION"))
        .text("EAST")
        .op(PolishOp::Eq)
        .op(PolishOp::And);
    EXPECT_EQ(translate(c), where::kAllTranslated) << terminalText();
    const auto tests = chain1();
    ASSERT_EQ(tests.size(), 2u);
    // The chain runs against the written order: the right side of the And comes first.
    EXPECT_EQ(tests[0].field, field("REGION"));
    EXPECT_EQ(tests[1].field, field("UNITS"));
    EXPECT_EQ(tests[1].relation, 8);
}

// Both equalities name CITY, so they share one test whose count of 2 covers ROME and PARIS; two
// separate tests in the chain would mean AND.
TEST_F(WhereTranslationTest, AnOrOfOneFieldIsOneListTest)
{
    Code c;
    c.fieldRef(field("CITY"))
        .text("ROME")
        .op(PolishOp::Eq)
        .fieldRef(field("CITY"))
        .text("PARIS")
        .op(PolishOp::Eq)
        .op(PolishOp::Or);
    EXPECT_EQ(translate(c), where::kAllTranslated) << terminalText();
    const auto tests = chain1();
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].relation, 1);
    EXPECT_EQ(tests[0].count, 2);
}

// Tests in the chain are joined by AND, which cannot express a choice between two fields. The
// empty chain shows that neither half was left behind.
TEST_F(WhereTranslationTest, AnOrOfTwoFieldsStays)
{
    Code c;
    c.fieldRef(field("CITY"))
        .text("ROME")
        .op(PolishOp::Eq)
        .fieldRef(field("REGION"))
        .text("EAST")
        .op(PolishOp::Eq)
        .op(PolishOp::Or);
    EXPECT_EQ(translate(c), where::kNotTranslated);
    EXPECT_TRUE(chain1().empty());
}

// Rejection differs from not being translated: it also sets the request's error, whereas an
// untranslated expression is simply left as a tree.
TEST_F(WhereTranslationTest, ARejectedPhraseFailsTheRequest)
{
    Code c;
    c.fieldRef(field("PRODUCT")).text("ABCDEF").op(PolishOp::Eq);
    EXPECT_EQ(translate(c), where::kRejected);
    EXPECT_NE(error(), 0);
}

TEST_F(WhereTranslationTest, MissingRangesLikesAndValueFilesBecomeIfTests)
{
    const zolva::test::ScratchDir scratch("r7b-where");
    const std::filesystem::path dir = scratch.path();
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before any case needs it.
    std::ofstream(dir / "CODES.FTM") << "F31\nT51\n";
    setenv("ZOLPATH", (std::string(ZOLVA_EXAMPLES) + ":" + dir.string()).c_str(), 1);
    // The lambdas capture these numbers by reference and use them after SetUp has run again, so a
    // field must keep its number from one set-up to the next.
    const int32_t returns = field("RETURNS");
    const int32_t units = field("UNITS");
    const int32_t category = field("CATEGORY");
    const int32_t product = field("PRODUCT");
    struct Case {
        const char* name;
        std::function<void(PolishWriter&)> code;
        int32_t result;
        std::vector<Header> tests;  // chain order
    };
    // A range becomes two tests on one field, both of which must hold. Its negation would need
    // either bound to fail, an OR the chain cannot hold, so NOT-FROM stays a tree.
    const std::vector<Case> cases = {
        {"IS MISSING",
         [&](PolishWriter& w) {
             w.field(returns);
             w.op(PolishOp::IsMissing);
         },
         where::kAllTranslated,
         {{returns, 1, 1}}},
        {"IS-NOT MISSING",
         [&](PolishWriter& w) {
             w.field(returns);
             w.op(PolishOp::NotMissing);
         },
         where::kAllTranslated,
         {{returns, 3, 1}}},
        {"EQ 5 OR MISSING",
         [&](PolishWriter& w) {
             w.field(returns);
             w.number(5);
             w.op(PolishOp::Eq);
             w.field(returns);
             w.op(PolishOp::IsMissing);
             w.op(PolishOp::Or);
         },
         where::kAllTranslated,
         {{returns, 1, 2}}},
        {"LIKE",
         [&](PolishWriter& w) {
             w.field(category);
             w.text("PA%");
             w.op(PolishOp::Like);
         },
         where::kAllTranslated,
         {{category, 2, 1}}},
        {"FROM TO",
         [&](PolishWriter& w) {
             w.field(units);
             w.number(10);
             w.number(20);
             w.op(PolishOp::Range);
         },
         where::kAllTranslated,
         {{units, 5, 1}, {units, 7, 1}}},
        {"value file",
         [&](PolishWriter& w) {
             w.field(product);
             w.valueList(PolishOp::InList, "CODES", std::vector<Value>{Value::ofText("F31"), Value::ofText("T51")});
         },
         where::kAllTranslated,
         {{product, 1, 2}}},
        {"NOT LIKE",
         [&](PolishWriter& w) {
             w.field(category);
             w.text("PA%");
             w.op(PolishOp::NotLike);
         },
         where::kNotTranslated,
         {}},
        {"NOT-FROM",
         [&](PolishWriter& w) {
             w.field(units);
             w.number(1);
             w.number(2);
             w.op(PolishOp::OutOfRange);
         },
         where::kNotTranslated,
         {}},
        {"NE value file",
         [&](PolishWriter& w) {
             w.field(product);
             w.valueList(PolishOp::NotInList, "CODES", std::vector<Value>{Value::ofText("F31")});
         },
         where::kNotTranslated,
         {}},
        {"a range of an expression",
         [&](PolishWriter& w) {
             // The left side of this range is UNITS * 2, not a plain field, and a test header has
             // room only for a field number.
             w.field(units);
             w.number(2);
             w.op(PolishOp::Mul);
             w.number(1);
             w.number(2);
             w.op(PolishOp::Range);
         },
         where::kNotTranslated,
         {}},
        {"a LIKE that is no mask",
         [&](PolishWriter& w) {
             w.field(category);
             w.text("%ER");
             w.op(PolishOp::Like);
         },
         where::kNotTranslated,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp once for the whole test, so each case repeats it; otherwise
        // the chain would still hold the tests of the case before.
        SetUp();
        Code code;
        PolishWriter w;
        c.code(w);
        code.bytes = w.bytes;
        EXPECT_EQ(translate(code), c.result) << terminalText();
        const auto tests = chain1();
        ASSERT_EQ(tests.size(), c.tests.size());
        for (size_t i = 0; i < tests.size(); ++i) {
            EXPECT_EQ(tests[i].field, c.tests[i].field);
            EXPECT_EQ(tests[i].relation, c.tests[i].relation);
            EXPECT_EQ(tests[i].count, c.tests[i].count);
        }
        // The value file's test names the file by its number in WHRSTA.
        if (std::string_view(c.name) == "value file") {
            // The name is kept padded with blanks to eight characters.
            EXPECT_EQ(engineBlock<WHRSTA>().valueFileName(5), "CODES   ");
        }
    }
    // Later tests in the same process should no longer search the scratch directory.
    setenv("ZOLPATH", ZOLVA_EXAMPLES, 1);
}

// An underscore becomes $ and a closing % becomes $*, or a lone $ where PRODUCT has one character
// left: AB% gives 'AB$*' for CITY but 'AB$' for PRODUCT. A % anywhere but at the end has no mask,
// nor has a pattern with a $ of its own, which the mask would read as a wildcard.
TEST_F(WhereTranslationTest, LikePatternsBecomeMasks)
{
    struct Case {
        std::string pattern;
        std::string_view fieldName;
        int32_t result;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"A_C", "PRODUCT", 0, "'A$C' "}, {"A_C", "REGION", 2, ""},   {"AB%", "CITY", 0, "'AB$*' "},
        {"%AB", "CITY", 2, ""},          {"A%B%", "CITY", 2, ""},    {"A$B", "CITY", 2, ""},
        {"AB%", "PRODUCT", 0, "'AB$' "}, {"ABC%", "PRODUCT", 2, ""}, {"ABCD", "CITY", 0, "'ABCD' "},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.pattern + " on " + std::string(k.fieldName));
        Code c;
        // The code is a single text, so the root of the tree is the pattern itself.
        c.text(k.pattern).op(PolishOp::End);
        const auto tree = TREPOL(c.bytes);
        ASSERT_TRUE(tree);
        std::string out;
        EXPECT_EQ(whWriteValue(tree->root, field(k.fieldName), 51, out), k.result);
        // The written text counts only on result 0; for a refused pattern it is not looked at.
        if (k.result == 0) {
            EXPECT_EQ(out, k.written);
        }
    }
}

}  // namespace
}  // namespace zolva::engine::table

namespace zolva::engine::table {
namespace {

TEST(SortValues, ExchangePassesOrderValuesByType)
{
    struct Case {
        const char* name;
        // 0 sorts upward and 4 downward.
        int32_t direction;
        std::vector<int32_t> in, out;
    };
    const std::vector<Case> cases = {
        {"ascending", 0, {3, -1, 7, 0}, {-1, 0, 3, 7}},
        {"descending", 4, {3, -1, 7, 0}, {7, 3, 0, -1}},
        {"one value", 0, {5}, {5}},
    };
    // SRTVAL needs working space for one value, here the four bytes of an int32_t.
    std::vector<std::byte> work(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> values = c.in;
        SRTVAL(std::as_writable_bytes(std::span(values)), static_cast<int32_t>(values.size()), 4, work, c.direction, 1);
        EXPECT_EQ(values, c.out);
    }
    // Texts compare as unsigned bytes.
    std::vector<uint8_t> bytes = {0x01, 0xFF, 0x7F};
    // As signed bytes 0xFF would be -1 and come first; coming last shows the unsigned comparison.
    SRTVAL(std::as_writable_bytes(std::span(bytes)), 3, 1, work, 0, 6);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x01, 0x7F, 0xFF}));
    // Packed numbers (8 and 16 bytes) order by value, a negative sign nibble and all.
    for (const size_t width : {size_t{8}, size_t{16}}) {
        for (const int32_t direction : {0, 4}) {
            SCOPED_TRACE("packed, " + std::to_string(width) + " bytes, direction " + std::to_string(direction));
            // The values mix signs and digit counts, so comparing the packed bytes from left to
            // right would misplace them: the sign sits in the last nibble, after the digits.
            const std::vector<int64_t> in = {5, -3, 120, 0, -40, 99999};
            std::vector<std::byte> packed(width * in.size());
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_TRUE(packedFromInteger(in[i], std::span(packed).subspan(i * width, width)));
            // The working space grows with the width, as it must hold a whole packed number.
            std::vector<std::byte> wide(width);
            SRTVAL(packed, static_cast<int32_t>(in.size()), static_cast<int32_t>(width), wide, direction, 4);
            std::vector<int64_t> out;
            for (size_t i = 0; i < in.size(); ++i)
                out.push_back(static_cast<int64_t>(*packedToInteger(std::span(packed).subspan(i * width, width))));
            const std::vector<int64_t> ascending = {-40, -3, 0, 5, 120, 99999};
            // No value occurs twice, so the downward order is exactly the upward one reversed.
            EXPECT_EQ(out, direction == 0 ? ascending : std::vector<int64_t>(ascending.rbegin(), ascending.rend()));
        }
    }
}

}  // namespace
}  // namespace zolva::engine::table
