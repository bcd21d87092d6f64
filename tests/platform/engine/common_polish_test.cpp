// The Polish-code evaluator: results of hand-written codes and refusal of corrupt ones.
#include "platform/engine/common_polish.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace zolva::engine;

namespace {

// Fields 1..values.size(); anything else is outside the area.
struct Fields : ValueSource {
    // Field numbers start at 1, so field 1 is values[0].
    std::vector<Value> values;
    // A false return means there is no such field, which the evaluator reports as BadField; a
    // field that exists without a value returns true with a missing Value instead.
    bool field(int32_t number, Value& out) const override
    {
        // The test for less than 1 comes first, so a negative number is never cast to size_t,
        // where it would become a huge one.
        if (number < 1 || static_cast<size_t>(number) > values.size())
            return false;
        out = values[static_cast<size_t>(number) - 1];
        return true;
    }
};

// Without a second argument there are no fields, which suits codes built from constants alone.
PolishResult run(const PolishWriter& w, const Fields& f = {})
{
    return evaluatePolish(w.bytes, f);
}

}  // namespace

TEST(CommonPolishTest, ArithmeticHasDefinedResultsForEveryOperand)
{
    // The largest finite double is also the expected limit: results beyond it come back as plus or
    // minus this value, not as infinity.
    const double big = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        double a, b;
        PolishOp op;
        double expected;
    };
    // Each row has a finite answer where plain floating-point arithmetic would give infinity or
    // NaN, apart from the first, an ordinary division. Dividing by zero gives 0, 10 to the power
    // 400 is cut to the largest double, and the root of -8 gives 0.
    const Case cases[] = {
        {"divide", 7, 2, PolishOp::Div, 3.5},
        {"divide by zero", 7, 0, PolishOp::Div, 0},
        {"overflow", big, big, PolishOp::Mul, big},
        {"negative overflow", -big, big, PolishOp::Sub, -big},
        {"power overflow", 10, 400, PolishOp::Power, big},
        {"zero to a negative power", 0, -1, PolishOp::Power, big},
        {"root of a negative", -8, 0.5, PolishOp::Power, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolishWriter w;
        // The left operand is pushed first, so 7 then 2 with Div gives 3.5.
        w.number(c.a);
        w.number(c.b);
        w.op(c.op);
        w.op(PolishOp::End);
        PolishResult r = run(w);
        ASSERT_EQ(r.status, PolishStatus::Ok) << polishStatusName(r.status);
        ASSERT_EQ(r.value.kind, Value::Kind::Number);
        EXPECT_DOUBLE_EQ(r.value.number, c.expected);
    }
}

TEST(CommonPolishTest, MissingFieldsGiveMissingResultsAndFalseComparisons)
{
    Fields f;
    f.values = {Value::missing(), Value::ofNumber(3)};
    struct Case {
        PolishOp op;
        Value::Kind kind;
        double number;
    };
    // A missing operand makes arithmetic missing, but comparisons give a number. Eq and Ne are
    // both 0, so Ne is not the opposite of Eq here. Or and And treat the missing value as false:
    // with 3 as the other operand they give 1 and 0.
    const Case cases[] = {
        {PolishOp::Add, Value::Kind::Missing, 0}, {PolishOp::Div, Value::Kind::Missing, 0},
        {PolishOp::Eq, Value::Kind::Number, 0},   {PolishOp::Ne, Value::Kind::Number, 0},
        {PolishOp::Or, Value::Kind::Number, 1},   {PolishOp::And, Value::Kind::Number, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        PolishWriter w;
        w.field(1);
        w.field(2);
        w.op(c.op);
        w.op(PolishOp::End);
        PolishResult r = run(w, f);
        ASSERT_EQ(r.status, PolishStatus::Ok);
        EXPECT_EQ(r.value.kind, c.kind);
        if (c.kind == Value::Kind::Number) {
            EXPECT_EQ(r.value.number, c.number);
        }
    }
}

TEST(CommonPolishTest, CorruptCodeIsRefusedWithItsOffset)
{
    auto code = [](std::initializer_list<uint8_t> b) { return std::vector<uint8_t>(b); };
    PolishWriter one;
    one.number(1);
    // The number takes 9 bytes, its opcode and 8 bytes of value, so the jump starts at offset 9.
    // Its target is 4 bytes, lowest first; target 0 lies before the jump and would allow a loop.
    std::vector<uint8_t> jumpBack = one.bytes;  // Number 1; Jump 0; End
    jumpBack.insert(jumpBack.end(), {0x50, 0, 0, 0, 0, 0x00});
    // The whole code is 9 + 5 + 1 = 15 bytes long, so target 200 lies outside it.
    std::vector<uint8_t> jumpPast = one.bytes;  // Number 1; Jump 200; End
    jumpPast.insert(jumpPast.end(), {0x50, 200, 0, 0, 0, 0x00});
    // The two length bytes give 65535. The code is also too short for that, but the expected
    // status is BadConstant, so the limit on length has to be tested before the bytes are counted.
    std::vector<uint8_t> longText = {0x02, 0xFF, 0xFF, 'A', 0x00};
    std::vector<uint8_t> shortText = {0x02, 5, 0, 'A', 'B'};
    std::vector<uint8_t> overflow;
    // The loop runs one time more than the limit. Each 0x03 pushes one value, so the push at
    // offset kPolishStackLimit is the first that does not fit.
    for (size_t i = 0; i <= kPolishStackLimit; ++i)
        overflow.push_back(0x03);
    overflow.push_back(0x00);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        PolishStatus status;
        // The offset is where the refused instruction starts, not the byte at which reading
        // failed: a number cut short at the start of the code reports 0.
        uint32_t offset;
    };
    // Offsets follow from instruction lengths. In the text in arithmetic, the text takes 4 bytes
    // (opcode, two for the length, one letter) and the number 9, so the operator stands at 13.
    // SUBSTR of a number has two numbers and three single-byte pushes before it, 9 + 9 + 3 = 21.
    // SUBSTR needs five values, so four are an underflow.
    const std::vector<Case> cases = {
        {"empty code", {}, PolishStatus::CodeOverrun, 0},
        {"bad opcode", code({0x03, 0x7F, 0x00}), PolishStatus::BadOpcode, 1},
        {"no End", code({0x03}), PolishStatus::CodeOverrun, 1},
        {"cut number", code({0x01, 0, 0, 0}), PolishStatus::CodeOverrun, 0},
        {"cut field number", code({0x04, 1, 0}), PolishStatus::CodeOverrun, 0},
        {"unknown field", code({0x04, 9, 0, 0, 0, 0x00}), PolishStatus::BadField, 0},
        {"negative field", code({0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}), PolishStatus::BadField, 0},
        {"text beyond the code", shortText, PolishStatus::CodeOverrun, 0},
        {"text longer than allowed", longText, PolishStatus::BadConstant, 0},
        {"jump backwards", jumpBack, PolishStatus::BadJump, 9},
        {"jump out of the code", jumpPast, PolishStatus::BadJump, 9},
        {"operator on empty stack", code({0x10, 0x00}), PolishStatus::StackUnderflow, 0},
        {"one operand for two", code({0x03, 0x10, 0x00}), PolishStatus::StackUnderflow, 1},
        {"jump-if-false on empty stack", code({0x51, 6, 0, 0, 0, 0x00, 0x03, 0x00}), PolishStatus::StackUnderflow, 0},
        {"stack too deep", overflow, PolishStatus::StackOverflow, static_cast<uint32_t>(kPolishStackLimit)},
        {"End with two values", code({0x03, 0x03, 0x00}), PolishStatus::BadEnd, 2},
        {"End with none", code({0x00}), PolishStatus::BadEnd, 0},
        {"text in arithmetic", code({0x02, 1, 0, 'A', 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x00}),
         PolishStatus::TypeMismatch, 13},
        {"SUBSTR of four values", code({0x03, 0x03, 0x03, 0x03, 0x6A, 0x00}), PolishStatus::StackUnderflow, 4},
        {"SUBSTR of a number",
         code({0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x03, 0x03, 0x6A, 0x00}),
         PolishStatus::TypeMismatch, 21},
        {"ABS of a text", code({0x02, 1, 0, 'A', 0x62, 0x00}), PolishStatus::TypeMismatch, 4},
        {"UPCASE of a number", code({0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x6B, 0x00}),
         PolishStatus::TypeMismatch, 18},
        {"MAX of texts", code({0x02, 0, 0, 0x02, 0, 0, 0x68, 0x00}), PolishStatus::TypeMismatch, 6},
        {"number concatenated", code({0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x00}),
         PolishStatus::TypeMismatch, 18},
    };
    Fields f;
    // One field is enough: field 1 exists for the cut field number, while 9 and -1 lie outside.
    f.values = {Value::ofNumber(1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolishResult r = evaluatePolish(c.bytes, f);
        EXPECT_EQ(r.status, c.status) << polishStatusName(r.status);
        EXPECT_EQ(r.offset, c.offset);
    }
}

TEST(CommonPolishTest, EveryTruncationOfAValidCodeIsRefusedWithoutReadingBeyondIt)
{
    // The code mixes fields, texts, a list, a range and jumps, so that cuts fall inside many kinds
    // of operand. With field 1 = X, the text XABC contains B, X is not Y or Z, X is like %, and 1
    // lies in 0 to 2. The four conditions joined by And give 1.
    PolishWriter w;
    w.field(1);
    w.text("ABC");
    w.op(PolishOp::Concat);
    w.text("B");
    w.op(PolishOp::Contains);
    w.field(1);
    w.valueList(PolishOp::NotInList, "LIST", std::vector<Value>{Value::ofText("Y"), Value::ofText("Z")});
    w.op(PolishOp::And);
    w.field(1);
    w.text("%");
    w.op(PolishOp::Like);
    w.op(PolishOp::And);
    w.number(1);
    w.number(0);
    w.number(2);
    w.op(PolishOp::Range);
    w.op(PolishOp::And);
    // The target is not known yet, so jump returns a handle that patch later fills with the
    // current end of the code.
    size_t j = w.jump(PolishOp::JumpFalse);
    w.number(1);
    size_t e = w.jump(PolishOp::Jump);
    // Patched after the Jump has been written, so a false condition lands on the number 2; the
    // true branch runs number 1 and jumps over it to End.
    w.patch(j);
    w.number(2);
    w.patch(e);
    w.op(PolishOp::End);
    Fields f;
    f.values = {Value::ofText("X")};
    PolishResult whole = run(w, f);
    ASSERT_EQ(whole.status, PolishStatus::Ok);
    // The value 1 shows that the true branch ran; the other branch would have left 2.
    EXPECT_EQ(whole.value.number, 1);
    // The full length is left out, since that code is valid. Each shorter one lacks at least the
    // End, so none may return Ok.
    for (size_t n = 0; n < w.bytes.size(); ++n) {
        // A copy of exactly n bytes, so that a read past it is seen by the sanitizer.
        std::vector<uint8_t> cut(w.bytes.begin(), w.bytes.begin() + static_cast<std::ptrdiff_t>(n));
        PolishResult r = evaluatePolish(cut, f);
        EXPECT_NE(r.status, PolishStatus::Ok) << "length " << n;
    }
}

TEST(CommonPolishTest, LikePatternsMatchRunsAndSingleCharacters)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    };
    // Trailing blanks of the text may be left over or matched. PAPER fits the padded text although
    // three blanks remain, and P_P_R___ uses up all 8 characters, but a fourth underscore at the
    // end finds nothing. In the same way _APER_ needs the first blank and fails without padding. A
    // percent sign also matches an empty run, and letter case counts.
    const Case cases[] = {
        {"PAPER   ", "PA%", true},
        {"PAPER   ", "PA", false},
        {"PAPER   ", "PAPER", true},
        {"PAPER   ", "PAPER%", true},
        {"PAPER   ", "%PER", true},
        {"PAPER   ", "%PE%R", true},
        {"PAPER   ", "P_P_R", true},
        {"PAPER   ", "P_P_R___", true},
        {"PAPER   ", "P_P_R____", false},
        {"PAPER   ", "_APER_", true},
        {"PAPER", "_APER_", false},
        {"   ", "%", true},
        {"", "", true},
        {"", "_", false},
        {"A B", "A_B", true},
        {"A B", "A%%B", true},
        {"AXXB", "A%B", true},
        {"AXXC", "A%B", false},
        {"100%", "100%", true},
        {"ABC", "abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
        EXPECT_EQ(likeMatches(c.text, c.pattern), c.matches);
    }
}

TEST(CommonPolishTest, SelectionInstructionsTestTheirOperands)
{
    Fields f;
    f.values = {Value::ofNumber(15), Value::missing(), Value::ofText("ROME")};
    const std::vector<Value> numbers = {Value::ofNumber(10), Value::ofNumber(15)};
    // The blanks behind ROME are deliberate: field 3 holds it without them and still has to be
    // found in the list.
    const std::vector<Value> texts = {Value::ofText("PARIS"), Value::ofText("ROME  ")};
    struct Case {
        const char* name;
        int32_t field;
        PolishOp op;
        bool truth;
    };
    // A missing value fails both Range and OutOfRange, and both InList and NotInList, so the
    // negative forms are not simple opposites. 15 counts as inside 10 to 15, which makes the upper
    // bound inclusive.
    const Case cases[] = {
        {"15 in range", 1, PolishOp::Range, true},
        {"15 out of range", 1, PolishOp::OutOfRange, false},
        {"missing in range", 2, PolishOp::Range, false},
        {"missing out of range", 2, PolishOp::OutOfRange, false},
        {"15 in list", 1, PolishOp::InList, true},
        {"15 not in list", 1, PolishOp::NotInList, false},
        {"missing in list", 2, PolishOp::InList, false},
        {"missing not in list", 2, PolishOp::NotInList, false},
        {"ROME in list", 3, PolishOp::InList, true},
        {"ROME not in list", 3, PolishOp::NotInList, false},
        {"missing is missing", 2, PolishOp::IsMissing, true},
        {"15 is missing", 1, PolishOp::IsMissing, false},
        {"missing not missing", 2, PolishOp::NotMissing, false},
        {"ROME not missing", 3, PolishOp::NotMissing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolishWriter w;
        w.field(c.field);
        // A range takes its bounds from the stack, pushed behind the tested value, low before
        // high.
        if (c.op == PolishOp::Range || c.op == PolishOp::OutOfRange) {
            w.number(10);
            w.number(15);
            w.op(c.op);
        } else if (c.op == PolishOp::InList || c.op == PolishOp::NotInList) {
            // The list is part of the instruction and is not pushed. Its values must be of the
            // same kind as the field, so ROME is tested against the texts.
            w.valueList(c.op, "VALUES", c.field == 3 ? texts : numbers);
        } else {
            w.op(c.op);
        }
        w.op(PolishOp::End);
        const PolishResult r = run(w, f);
        ASSERT_EQ(r.status, PolishStatus::Ok) << polishStatusName(r.status);
        EXPECT_EQ(r.value.number, c.truth ? 1.0 : 0.0);
    }
    // The list keeps the file's name and its values for the tree of the expression.
    PolishWriter w;
    // The name has 9 characters and a list keeps 8, so CITYFILE is expected back.
    w.valueList(PolishOp::InList, "CITYFILE9", texts);
    PolishList list;
    size_t end = 0;
    // Reading starts at 1, behind the opcode. The end it reports is the place of the next
    // instruction, here the size of the code.
    ASSERT_TRUE(readPolishList(w.bytes, 1, list, end));
    EXPECT_EQ(list.name, "CITYFILE");
    ASSERT_EQ(list.values.size(), 2u);
    // The blanks stay in the stored value; they are ignored when values are compared, not removed
    // when the list is written.
    EXPECT_EQ(list.values[1].text, "ROME  ");
    EXPECT_EQ(end, w.bytes.size());

    // Operands of the wrong kind are refused; malformed list operands too.
    auto refused = [&](std::vector<uint8_t> bytes, PolishStatus status) {
        EXPECT_EQ(evaluatePolish(bytes, f).status, status);
    };
    PolishWriter text;
    text.field(3);
    text.number(1);
    text.number(2);
    text.op(PolishOp::Range);
    text.op(PolishOp::End);
    refused(text.bytes, PolishStatus::TypeMismatch);
    PolishWriter like;
    like.field(1);
    like.text("1%");
    like.op(PolishOp::Like);
    like.op(PolishOp::End);
    refused(like.bytes, PolishStatus::TypeMismatch);
    PolishWriter mixed;
    mixed.field(3);
    mixed.valueList(PolishOp::InList, "N", numbers);
    mixed.op(PolishOp::End);
    refused(mixed.bytes, PolishStatus::TypeMismatch);
    // Pushes field 1, the number 15: the opcode, then the field number in 4 bytes, lowest first.
    const std::vector<uint8_t> field1 = {0x04, 1, 0, 0, 0};
    // Wraps raw list operands into an otherwise complete code: field 1, InList, the operands, End.
    // The operands are a name length, the name, a byte for the kind of value, a count in two bytes
    // and then the values.
    auto withList = [&](std::vector<uint8_t> operands) {
        std::vector<uint8_t> b = field1;
        b.push_back(static_cast<uint8_t>(PolishOp::InList));
        b.insert(b.end(), operands.begin(), operands.end());
        b.push_back(0x00);
        return b;
    };
    refused(withList({9, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 0, 1, 0}),
            PolishStatus::CodeOverrun);                                                        // name > 8
    refused(withList({0, 2, 1, 0}), PolishStatus::CodeOverrun);                                // no such kind
    refused(withList({0, 0, 0, 0}), PolishStatus::CodeOverrun);                                // no value
    // The count says 2, but a single number follows. That number is 15 and equals field 1, yet the
    // code is refused, so a match on the first value does not hide a list cut short.
    refused(withList({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x2E, 0x40}), PolishStatus::CodeOverrun);  // one of two
}

TEST(CommonPolishTest, IntegerFormatsTruncateOnStore)
{
    EXPECT_EQ(storeNumber(Value::ofNumber(2.9), true).number, 2);
    // Truncation goes toward zero: -2.9 becomes -2, where rounding down would give -3.
    EXPECT_EQ(storeNumber(Value::ofNumber(-2.9), true).number, -2);
    // A number too large for a 32-bit integer is held at the limit, 2147483647, since converting
    // it directly would be undefined in C++.
    EXPECT_EQ(storeNumber(Value::ofNumber(1e12), true).number, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(storeNumber(Value::ofNumber(2.9), false).number, 2.9);
    // A missing value stays missing even for an integer format; it does not turn into 0.
    EXPECT_TRUE(storeNumber(Value::missing(), true).isMissing());
}
