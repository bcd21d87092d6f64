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
    std::vector<Value> values;
    bool field(int32_t number, Value& out) const override
    {
        if (number < 1 || static_cast<size_t>(number) > values.size()) return false;
        out = values[static_cast<size_t>(number) - 1];
        return true;
    }
};

PolishResult run(const PolishWriter& w, const Fields& f = {}) { return evaluatePolish(w.bytes, f); }

}  // namespace

TEST(CommonPolishTest, ArithmeticHasDefinedResultsForEveryOperand)
{
    const double big = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        double a, b;
        PolishOp op;
        double expected;
    };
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
    std::vector<uint8_t> jumpBack = one.bytes;  // Number 1; Jump 0; End
    jumpBack.insert(jumpBack.end(), {0x50, 0, 0, 0, 0, 0x00});
    std::vector<uint8_t> jumpPast = one.bytes;  // Number 1; Jump 200; End
    jumpPast.insert(jumpPast.end(), {0x50, 200, 0, 0, 0, 0x00});
    std::vector<uint8_t> longText = {0x02, 0xFF, 0xFF, 'A', 0x00};
    std::vector<uint8_t> shortText = {0x02, 5, 0, 'A', 'B'};
    std::vector<uint8_t> overflow;
    for (size_t i = 0; i <= kPolishStackLimit; ++i) overflow.push_back(0x03);
    overflow.push_back(0x00);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        PolishStatus status;
        uint32_t offset;
    };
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
        {"text in arithmetic", code({0x02, 1, 0, 'A', 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x00}), PolishStatus::TypeMismatch, 13},
        {"SUBSTR of four values", code({0x03, 0x03, 0x03, 0x03, 0x6A, 0x00}), PolishStatus::StackUnderflow, 4},
        {"SUBSTR of a number", code({0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x03, 0x03, 0x6A, 0x00}),
         PolishStatus::TypeMismatch, 21},
        {"ABS of a text", code({0x02, 1, 0, 'A', 0x62, 0x00}), PolishStatus::TypeMismatch, 4},
        {"UPCASE of a number", code({0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x6B, 0x00}),
         PolishStatus::TypeMismatch, 18},
        {"MAX of texts", code({0x02, 0, 0, 0x02, 0, 0, 0x68, 0x00}), PolishStatus::TypeMismatch, 6},
        {"number concatenated", code({0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x00}), PolishStatus::TypeMismatch, 18},
    };
    Fields f;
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
    PolishWriter w;
    w.field(1);
    w.text("ABC");
    w.op(PolishOp::Concat);
    w.text("B");
    w.op(PolishOp::Contains);
    size_t j = w.jump(PolishOp::JumpFalse);
    w.number(1);
    size_t e = w.jump(PolishOp::Jump);
    w.patch(j);
    w.number(2);
    w.patch(e);
    w.op(PolishOp::End);
    Fields f;
    f.values = {Value::ofText("X")};
    PolishResult whole = run(w, f);
    ASSERT_EQ(whole.status, PolishStatus::Ok);
    EXPECT_EQ(whole.value.number, 1);
    for (size_t n = 0; n < w.bytes.size(); ++n) {
        // A copy of exactly n bytes, so that a read past it is seen by the sanitizer.
        std::vector<uint8_t> cut(w.bytes.begin(), w.bytes.begin() + static_cast<std::ptrdiff_t>(n));
        PolishResult r = evaluatePolish(cut, f);
        EXPECT_NE(r.status, PolishStatus::Ok) << "length " << n;
    }
}

TEST(CommonPolishTest, IntegerFormatsTruncateOnStore)
{
    EXPECT_EQ(storeNumber(Value::ofNumber(2.9), true).number, 2);
    EXPECT_EQ(storeNumber(Value::ofNumber(-2.9), true).number, -2);
    EXPECT_EQ(storeNumber(Value::ofNumber(1e12), true).number, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(storeNumber(Value::ofNumber(2.9), false).number, 2.9);
    EXPECT_TRUE(storeNumber(Value::missing(), true).isMissing());
}
