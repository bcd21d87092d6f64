// The expression compiler: values of compiled expressions, refusals with their position and
// message, and random token sequences that must compile or be refused, never crash.
#include "platform/engine/common_expression.h"
#include "platform/engine/message_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace zolva::engine;

namespace {

// Fields: 1 SALARY 1000, 2 BONUS missing, 3 NAME 'SMITH', 4 CITY 'NEW YORK', 5 ZERO 0,
// 6 CODE missing text, 7 PADDED 'AB' and three blanks. Value files: CITIES (texts), NUMS
// (numbers), EMPTY (no record); no other file exists.
struct Record : NameResolver, ValueSource {
    // The number is what compiled code refers to a field by, and the type is what the compiler
    // checks. The value is read only during evaluation, through field().
    struct Entry {
        int32_t number;
        ExprType type;
        Value value;
    };
    // Names are stored in upper case and looked up exactly, so the lower-case "salary / 4" case
    // works only if the compiler folds names before calling resolve(). Numbers must stay unique,
    // because field() returns the first entry with a matching number.
    std::map<std::string, Entry> entries = {
        {"SALARY", {1, ExprType::Number, Value::ofNumber(1000)}},
        {"BONUS", {2, ExprType::Number, Value::missing()}},
        {"NAME", {3, ExprType::Text, Value::ofText("SMITH")}},
        {"CITY", {4, ExprType::Text, Value::ofText("NEW YORK")}},
        {"ZERO", {5, ExprType::Number, Value::ofNumber(0)}},
        {"CODE", {6, ExprType::Text, Value::missing()}},
        {"PADDED", {7, ExprType::Text, Value::ofText("AB   ")}},
    };
    std::map<std::string, std::vector<Value>> files = {
        {"CITIES", {Value::ofText("PARIS"), Value::ofText("NEW YORK")}},
        {"NUMS", {Value::ofNumber(500), Value::ofNumber(1000)}},
        {"EMPTY", {}},
    };
    // Returns 0 on success or a message number on refusal, and leaves the caller's vector
    // untouched when it refuses. EMPTY passes with 0 and no values, so the kNoFileValue refusal
    // expected for it has to come from the compiler.
    int32_t valueFile(std::string_view name, ExprType type, int32_t, std::vector<Value>& values) const override
    {
        auto it = files.find(std::string(name));
        if (it == files.end())
            return msg::kFileNotFound;
        // One record of the wrong type refuses the whole file: CITIES asked for as numbers fails
        // on PARIS. A file without records passes, since there is nothing to compare.
        for (const Value& v : it->second)
            if ((v.kind == Value::Kind::Text) != (type == ExprType::Text))
                return msg::kValueNotSuitable;
        values = it->second;
        return 0;
    }
    bool resolve(std::string_view name, NameInfo& out) const override
    {
        auto it = entries.find(std::string(name));
        if (it == entries.end())
            return false;
        out = {it->second.number, it->second.type};
        return true;
    }
    // The map is keyed by name while compiled code knows only numbers, hence the linear search.
    bool field(int32_t number, Value& out) const override
    {
        for (const auto& [name, e] : entries)
            if (e.number == number) {
                // A missing value still counts as found: BONUS returns true with a Missing value,
                // while false means that no field has this number.
                out = e.value;
                return true;
            }
        return false;
    }
};

}  // namespace

// Several rows pin a choice between plausible rules. INT cuts toward zero, so 2 + -2 gives 0 where
// rounding down would give -1. ROUND takes halves away from zero: 3 - (-3) + 0 = 6. In an EDIT
// mask, 9 keeps a character, $ drops one and other characters are inserted, so 'NEW YORK' under
// '999$999' loses its blank and ends at NEWYOR. SUBSTR pads to its length: characters 4 to 9 of
// SMITH in length 3 give "TH ".
TEST(CommonExpressionTest, CompiledExpressionsGiveTheirValues)
{
    struct Case {
        const char* text;
        Value expected;
    };
    // Missing spreads through arithmetic, || and the functions, but a comparison with a missing
    // operand gives 0, for NE as well as EQ. That is why NOT BONUS GT 0 gives 1 and IF BONUS GT 0
    // takes its ELSE branch.
    const Value missing = Value::missing();
    auto n = [](double v) { return Value::ofNumber(v); };
    auto t = [](const char* v) { return Value::ofText(v); };
    // The operator rows fix precedence and grouping. ** groups from the right, 2 ** (3 ** 2) =
    // 512, and a leading minus binds tighter than **, (-2) ** 2 = 4. AND binds tighter than OR: 1
    // OR (0 AND 0) is 1, while left to right would give 0. ELSE takes everything after it, so IF 1
    // THEN 2 ELSE 3 + 4 is 2 and not 6.
    const std::vector<Case> cases = {
        {"1 + 2 * 3;", n(7)},
        {"(1 + 2) * 3;", n(9)},
        {"10 - 4 - 3;", n(3)},
        {"12 / 3 / 2;", n(2)},
        {"2 ** 3 ** 2;", n(512)},
        {"-2 ** 2;", n(4)},
        {"- - 5;", n(5)},
        {"2 * -3;", n(-6)},
        {"1.5E2 + .5;", n(150.5)},
        {"salary / 4;", n(250)},
        {"SALARY / ZERO;", n(0)},
        {"SALARY / (SALARY - 1000);", n(0)},
        {"SALARY + BONUS;", missing},
        {"-BONUS;", missing},
        {"BONUS EQ 0;", n(0)},
        {"BONUS NE 0;", n(0)},
        {"NOT BONUS GT 0;", n(1)},
        {"1 LT 2 AND 2 LT 3;", n(1)},
        {"1 < 2 OR 3 < 2 AND 0 = 1;", n(1)},
        {"NOT 1 = 2;", n(1)},
        {"NOT 1 = 1 OR 1 = 1;", n(1)},
        {"1 + 1 EQ 2;", n(1)},
        {"3 >= 3;", n(1)},
        {"3 <= 2;", n(0)},
        {"3 <> 2;", n(1)},
        {"NAME EQ 'SMITH';", n(1)},
        {"NAME EQ 'SMITH   ';", n(1)},
        {"NAME LT 'SMYTH';", n(1)},
        {"CITY CONTAINS 'YORK';", n(1)},
        {"CITY OMITS 'YORK';", n(0)},
        {"CODE EQ ' ';", n(0)},
        {"NAME || ', ' || CITY;", t("SMITH, NEW YORK")},
        {"'A''B' || 'C';", t("A'BC")},
        {"'' || NAME;", t("SMITH")},
        {"CODE || 'X';", missing},
        {"IF SALARY GT 500 THEN 1 ELSE 2;", n(1)},
        {"IF SALARY GT 5000 THEN 1 ELSE 2;", n(2)},
        {"IF BONUS GT 0 THEN 1 ELSE 2;", n(2)},
        {"IF 0 THEN 1 ELSE IF 1 THEN 2 ELSE 3;", n(2)},
        {"IF IF 1 THEN 0 ELSE 1 THEN 'A' ELSE 'B';", t("B")},
        {"10 + IF NAME EQ 'SMITH' THEN 5 ELSE 0;", n(15)},
        {"IF 1 THEN 2 ELSE 3 + 4;", n(2)},
        {"IF 0 THEN 2 ELSE 3 + 4;", n(7)},
        {"IF 1 THEN 'YES' ELSE 'NO';", t("YES")},
        {"EDIT(SALARY);", t("1000")},
        {"EDIT(-12.7);", t("-12")},
        {"EDIT('12.50') + 1;", n(13.5)},
        {"EDIT('A-7X');", n(-7)},
        {"EDIT(CITY, '999$999');", t("NEWYOR")},
        {"EDIT('1234', '99-99');", t("12-34")},
        {"EDIT(BONUS);", missing},
        {"1 + 2", n(3)},
        // The common functions.
        {"ABS(-2.5) + ABS(3);", n(5.5)},
        {"INT(2.7) + INT(-2.7);", n(0)},
        {"ROUND(2.5) - ROUND(-2.5) + ROUND(0.4);", n(6)},
        {"SQRT(SALARY / 10);", n(10)},
        {"SQRT(-4);", n(0)},
        {"LOG(EXP(2));", n(2)},
        {"LOG(0);", n(-std::numeric_limits<double>::max())},
        {"EXP(1000);", n(std::numeric_limits<double>::max())},
        {"MAX(SALARY, 2000) + MIN(1, -1);", n(1999)},
        {"MAX(1, 7, 3) * 2;", n(14)},
        {"MIN(SALARY, BONUS);", missing},
        {"ABS(BONUS);", missing},
        {"2 * ABS(1 - 3) ** 2;", n(8)},
        {"SUBSTR(8, CITY, 5, 8, 4, 'A4');", t("YORK")},
        {"SUBSTR(8, CITY, 1, 3, 5, 'A5') || '|';", t("NEW  |")},
        {"SUBSTR(5, NAME, 4, 9, 3, OUT) || '|';", t("TH |")},
        {"SUBSTR(5, NAME, 4, 2, 2, 'A2') || '|';", t("  |")},
        {"SUBSTR(5, CODE, 1, 2, 2, 'A2');", missing},
        {"UPCASE(6, 'Smith', 'A6') || '|';", t("SMITH |")},
        {"UPCASE(2, 'abc', 'A2');", t("AB")},
        {"DECODE NAME('JONES' 1 'SMITH' 2);", n(2)},
        {"DECODE NAME('JONES', 1, 'BROWN', 2 ELSE 9);", n(9)},
        {"DECODE NAME('JONES' 1);", n(0)},
        {"DECODE SALARY(500 'LOW' 1000 'MID' ELSE 'HIGH');", t("MID")},
        {"DECODE SALARY(-1 'NEG' ELSE 'POS') || '!';", t("POS!")},
        {"DECODE SALARY(1 'ONE') || '|';", t("|")},
        {"DECODE BONUS(0 1 ELSE 5);", n(5)},
        {"1 + DECODE ZERO(0 10) * 2;", n(21)},
    };
    // The same record resolves names while compiling and supplies values while evaluating, so the
    // field numbers in the code mean the same fields in both steps.
    Record rec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CompileResult cr = compileExpression(c.text, rec);
        // A refused expression has no code worth evaluating, so the test stops here instead of
        // going on to evaluatePolish.
        ASSERT_TRUE(cr.ok) << "message " << cr.message << " at " << cr.position;
        PolishResult r = evaluatePolish(cr.code, rec);
        ASSERT_EQ(r.status, PolishStatus::Ok) << polishStatusName(r.status);
        // The kind is settled first, because the number or text compared below has a meaning only
        // for its own kind. For a missing result nothing further is compared.
        ASSERT_EQ(r.value.kind, c.expected.kind);
        if (c.expected.kind == Value::Kind::Number) {
            // The comparison allows a few units in the last place, which results such as
            // LOG(EXP(2)) may need.
            EXPECT_DOUBLE_EQ(r.value.number, c.expected.number);
        }
        if (c.expected.kind == Value::Kind::Text) {
            EXPECT_EQ(r.value.text, c.expected.text);
        }
        bool textResult = c.expected.kind == Value::Kind::Text;
        // A missing result does not show which type was compiled: BONUS is a number and CODE ||
        // 'X' a text, yet both evaluate to the same Missing value.
        if (c.expected.kind != Value::Kind::Missing) {
            EXPECT_EQ(cr.type, textResult ? ExprType::Text : ExprType::Number);
        }
    }
}

// Relations give the number 1 or 0 and never a missing value, even when an operand is missing.
TEST(CommonExpressionTest, SelectionRelationsGiveTheirTruth)
{
    struct Case {
        const char* text;
        bool truth;
    };
    // NOT LIKE and NOT-FROM are not plain negations: with a missing operand both they and their
    // positive forms are false. PADDED LIKE '_' fails because the pattern takes only A and leaves
    // B, which is no blank, while 'AB_' takes one blank and leaves two. In FROM 900 + 50 TO 2 *
    // 500 the bounds are full arithmetic, 950 to 1000, and the AND after them starts a new
    // condition.
    const std::vector<Case> cases = {
        {"SALARY IS 1000;", true},
        {"SALARY IS-NOT 1000;", false},
        {"NAME is-not 'JONES';", true},
        // MISSING after EQ, NE, IS, IS-NOT, = and <>.
        {"BONUS IS MISSING;", true},
        {"BONUS EQ MISSING;", true},
        {"CODE = MISSING;", true},
        {"SALARY IS MISSING;", false},
        {"BONUS NE MISSING;", false},
        {"SALARY IS-NOT MISSING;", true},
        {"NAME <> MISSING;", true},
        {"BONUS + 1 IS MISSING;", true},
        {"NOT BONUS IS MISSING;", false},
        {"BONUS IS MISSING OR SALARY LT 0;", true},
        // LIKE: % any run, _ one character, the value's trailing blanks may stay unmatched.
        {"NAME LIKE 'SM%';", true},
        {"NAME LIKE 'S_ITH';", true},
        {"NAME LIKE 'S_TH';", false},
        {"NAME LIKE '%IT%';", true},
        {"NAME LIKE '%';", true},
        {"NAME LIKE 'smith';", false},
        {"CITY LIKE 'NEW%K';", true},
        {"CITY LIKE 'NEW';", false},
        {"PADDED LIKE 'AB';", true},
        {"PADDED LIKE 'AB_';", true},
        {"PADDED LIKE '_';", false},
        {"PADDED LIKE 'A%';", true},
        {"NAME NOT LIKE 'J%';", true},
        {"NAME NOT LIKE 'S%';", false},
        {"CODE LIKE '%';", false},
        {"CODE NOT LIKE 'X%';", false},
        // FROM ... TO and NOT-FROM ... TO, bounds included; a missing value is in no range.
        {"SALARY FROM 500 TO 1000;", true},
        {"SALARY FROM 1001 TO 2000;", false},
        {"SALARY NOT-FROM 500 TO 999;", true},
        {"salary not-from 500 to 1000;", false},
        {"NAME FROM 'S' TO 'T';", true},
        {"BONUS FROM 0 TO 10;", false},
        {"BONUS NOT-FROM 0 TO 10;", false},
        {"SALARY FROM 900 + 50 TO 2 * 500 AND NAME IS 'SMITH';", true},
        // Value files: EQ one of the records, NE none of them; a missing value is neither.
        {"CITY EQ (CITIES);", true},
        {"CITY NE (CITIES);", false},
        {"NAME IS (CITIES);", false},
        {"NAME IS-NOT (CITIES);", true},
        {"SALARY EQ (NUMS);", true},
        {"BONUS EQ (NUMS);", false},
        {"BONUS NE (NUMS);", false},
        // A field in parentheses stays an operand.
        {"SALARY EQ (ZERO);", false},
    };
    Record rec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CompileResult cr = compileExpression(c.text, rec);
        ASSERT_TRUE(cr.ok) << "message " << cr.message << " at " << cr.position;
        // The compiled type is Number even where both operands are texts, as in NAME LIKE 'SM%'.
        EXPECT_EQ(cr.type, ExprType::Number);
        const PolishResult r = evaluatePolish(cr.code, rec);
        ASSERT_EQ(r.status, PolishStatus::Ok) << polishStatusName(r.status);
        ASSERT_EQ(r.value.kind, Value::Kind::Number);
        // Exact equality is intended here: a truth value has to be precisely 1 or 0, not just
        // something nonzero.
        EXPECT_EQ(r.value.number, c.truth ? 1.0 : 0.0);
    }
}

// Positions count characters from 1. An operand of the wrong type is reported at the operator, so
// SALARY LIKE 'A%' gives 8, the L of LIKE. An expression that ends too early is reported where the
// next word was due, so SALARY FROM 1; gives 14, the semicolon.
TEST(CommonExpressionTest, MalformedSelectionRelationsAreRefusedAtTheirPosition)
{
    struct Case {
        const char* text;
        int32_t message;
        int32_t position;
    };
    // MISSING and value files are accepted only after equality relations. After GT both are read
    // as field names, which is why those rows expect kFieldNotRecognized. A second relation on the
    // same level is refused at its own operator, as the second IS at 13 shows.
    const Case cases[] = {
        {"SALARY LIKE 'A%';", msg::kValueNotSuitable, 8},
        {"NAME LIKE 5;", msg::kValueNotSuitable, 6},
        {"SALARY FROM 1;", msg::kIncomplete, 14},
        {"SALARY FROM 1 2;", msg::kWordNotRecognized, 15},
        {"SALARY NOT-FROM 1 TO 'A';", msg::kValueNotSuitable, 8},
        {"SALARY GT MISSING;", msg::kFieldNotRecognized, 11},
        {"SALARY NOT 5;", msg::kWordNotRecognized, 8},
        {"SALARY IS 1 IS 2;", msg::kRelationNotRecognized, 13},
        {"BONUS IS MISSING EQ 1;", msg::kRelationNotRecognized, 18},
        {"CITY EQ (NOFILE);", msg::kFileNotFound, 10},
        {"CITY EQ (EMPTY);", msg::kNoFileValue, 10},
        {"SALARY EQ (CITIES);", msg::kValueNotSuitable, 12},
        {"CITY GT (CITIES);", msg::kFieldNotRecognized, 10},
    };
    Record rec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CompileResult cr = compileExpression(c.text, rec);
        EXPECT_FALSE(cr.ok);
        EXPECT_EQ(cr.message, c.message);
        EXPECT_EQ(cr.position, c.position);
    }
    // A resolver that knows no value files takes the name for an unknown field.
    struct NoFiles : NameResolver {
        bool resolve(std::string_view name, NameInfo& out) const override
        {
            // The type is filled in for every name, so only the return value tells whether the
            // name is known. CITIES must be refused although out says Text.
            out = {1, ExprType::Text};
            return name == "CITY";
        }
    };
    // With Record, an unknown file such as NOFILE gives kFileNotFound. Here the resolver overrides
    // resolve() alone, and the message changes to that of an unknown field.
    const CompileResult cr = compileExpression("CITY EQ (CITIES);", NoFiles{});
    EXPECT_FALSE(cr.ok);
    EXPECT_EQ(cr.message, msg::kFieldNotRecognized);
}

// The end is a zero-based offset just past the semicolon: "SALARY * 2;" takes 11 characters, so 11
// is where a caller can go on reading. Without a semicolon it is the length of the text, trailing
// blank included.
TEST(CommonExpressionTest, CompilationStopsAtTheSemicolon)
{
    Record rec;
    // The part after the semicolon is no valid expression, so compilation succeeds only if it is
    // never looked at.
    const std::string text = "SALARY * 2; NEXT/I5 = 1;";
    CompileResult cr = compileExpression(text, rec);
    ASSERT_TRUE(cr.ok);
    EXPECT_EQ(cr.end, 11u);
    EXPECT_EQ(compileExpression("2 ", rec).end, 2u);
}

TEST(CommonExpressionTest, MalformedExpressionsAreRefusedAtTheirPosition)
{
    struct Case {
        const char* text;
        int32_t message;
        int32_t position;
    };
    // A missing piece at the end of the text is placed one past the last character: 12 for the 11
    // characters of "IF 1 THEN 2", and 1 for an empty text. Type conflicts point at the operator
    // or keyword that joins the operands, such as the ELSE at 15 when the branches differ, while
    // an unsuitable argument of ABS or MAX is reported at the argument itself. An unclosed quote
    // is reported where it opens.
    const Case cases[] = {
        {";", msg::kIncomplete, 1},
        {"", msg::kIncomplete, 1},
        {"1 +;", msg::kIncomplete, 4},
        {"1 + 2)", msg::kWordNotRecognized, 6},
        {"(1 + 2;", msg::kIncomplete, 7},
        {"1 2;", msg::kWordNotRecognized, 3},
        {"SALARY * WAGES;", msg::kFieldNotRecognized, 10},
        {"NAME + 1;", msg::kValueNotSuitable, 6},
        {"NAME || 1;", msg::kValueNotSuitable, 6},
        {"SALARY EQ 'A';", msg::kValueNotSuitable, 8},
        {"SALARY CONTAINS 1;", msg::kValueNotSuitable, 8},
        {"NOT NAME;", msg::kValueNotSuitable, 1},
        {"-NAME;", msg::kValueNotSuitable, 1},
        {"NAME AND 1;", msg::kValueNotSuitable, 6},
        {"1 LT 2 LT 3;", msg::kRelationNotRecognized, 8},
        {"IF 1 THEN 2;", msg::kWordNotRecognized, 12},
        {"IF 1 THEN 2", msg::kIncomplete, 12},
        {"IF 1 2 ELSE 3;", msg::kWordNotRecognized, 6},
        {"IF NAME THEN 1 ELSE 2;", msg::kValueNotSuitable, 1},
        {"IF 1 THEN 'A' ELSE 2;", msg::kValueNotSuitable, 15},
        {"'OPEN QUOTE;", msg::kIncomplete, 1},
        {"1 # 2;", msg::kWordNotRecognized, 3},
        {"1 | 2;", msg::kWordNotRecognized, 3},
        {"SQUARE(4);", msg::kWordNotRecognized, 1},
        {"ABS(NAME);", msg::kValueNotSuitable, 5},
        {"ABS(1, 2);", msg::kWordNotRecognized, 6},
        {"MAX(1);", msg::kWordNotRecognized, 6},
        {"MAX(1, 'A');", msg::kValueNotSuitable, 8},
        {"SUBSTR(8, SALARY, 1, 2, 2, 'A2');", msg::kValueNotSuitable, 11},
        {"SUBSTR(8, CITY, 1, 2, 2);", msg::kWordNotRecognized, 24},
        {"SUBSTR(8, CITY, 1, 2, 2, 3);", msg::kWordNotRecognized, 26},
        {"UPCASE(5, NAME, 'A5';", msg::kIncomplete, 21},
        {"UPCASE(NAME, 5, 'A5');", msg::kValueNotSuitable, 8},
        {"DECODE NAME(1 2);", msg::kValueNotSuitable, 13},
        {"DECODE NAME('A' 1 'B' 'X');", msg::kValueNotSuitable, 23},
        {"DECODE WAGES(1 2);", msg::kFieldNotRecognized, 8},
        {"DECODE NAME();", msg::kWordNotRecognized, 13},
        {"DECODE NAME('A' 1;", msg::kIncomplete, 18},
        {"DECODE NAME('A' NAME);", msg::kWordNotRecognized, 17},
        {"EDIT(1;", msg::kIncomplete, 7},
        {"EDIT(1, 'X');", msg::kValueNotSuitable, 7},
        {"THEN + 1;", msg::kWordNotRecognized, 1},
        {"1 * * 2;", msg::kWordNotRecognized, 5},
    };
    Record rec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CompileResult cr = compileExpression(c.text, rec);
        // These checks do not stop the test, so one run reports every row that deviates.
        EXPECT_FALSE(cr.ok);
        EXPECT_EQ(cr.message, c.message);
        EXPECT_EQ(cr.position, c.position);
    }
}

// Nesting depth, code size and literal length are separate limits that share one message,
// kNoWorkSpace. Each text is well formed apart from its size, so no other refusal can hide the
// limit.
TEST(CommonExpressionTest, DeepNestingAndHugeTextsAreRefusedNotOverflowed)
{
    Record rec;
    // The 200 parentheses are balanced around a single 1, so depth is the only ground for refusal.
    std::string deep(200, '(');
    deep += "1" + std::string(200, ')') + ";";
    CompileResult a = compileExpression(deep, rec);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.message, msg::kNoWorkSpace);

    std::string wide = "1";
    // 3001 operands on one level: nothing is nested, so this is refused for its amount and not its
    // depth.
    for (int i = 0; i < 3000; ++i)
        wide += " + 1";
    CompileResult b = compileExpression(wide + ";", rec);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.message, msg::kNoWorkSpace);

    // One character above the limit, the shortest literal that has to be refused.
    std::string longText = "'" + std::string(kPolishTextLimit + 1, 'X') + "';";
    CompileResult c = compileExpression(longText, rec);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.message, msg::kNoWorkSpace);

    // Right-nested operands that each hold a value on the stack.
    std::string stacked;
    // Each "1 + (" leaves its 1 waiting until the parenthesis closes, so 41 values are held at the
    // deepest point. This must still compile, which puts the accepted depth at 40 or more, against
    // the 200 refused above. The sum of the 41 ones is the expected value.
    for (int i = 0; i < 40; ++i)
        stacked += "1 + (";
    stacked += "1" + std::string(40, ')') + ";";
    CompileResult d = compileExpression(stacked, rec);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(evaluatePolish(d.code, rec).value.number, 41);
}

namespace {

// Builds random well-typed expressions from the grammar, so that the random test reaches deep
// into the compiler and the evaluator and not only its first refusals.
struct Generator {
    // A reference, so the generator and the test draw from one sequence. A copy would replay the
    // numbers that the test draws itself.
    std::mt19937& rng;
    // Gives 0 to n - 1, so n must be at least 1. Calls that index an array pass its element count
    // as a literal, which has to change together with the array.
    int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    // Returns an expression of type Number. Every recursive call, here and in text(), lowers the
    // depth by one, so the mutual recursion ends at the leaves.
    std::string number(int depth)
    {
        // The leaves aim at the edges of evaluation: a missing field, zero as divisor, 1E308 for
        // overflow, and a negative value for SQRT, LOG and **.
        static const char* leaves[] = {"SALARY", "BONUS", "ZERO", "1", "0", "2.5", "1E308", "-3"};
        static const char* ops[] = {" + ", " - ", " * ", " / ", " ** "};
        static const char* rels[] = {" EQ ", " NE ", " < ", " >= ", " LE ", " <> ", " IS ", " IS-NOT "};
        if (depth <= 0)
            return leaves[roll(8)];
        static const char* functions[] = {"ABS(", "INT(", "ROUND(", "SQRT(", "LOG(", "EXP("};
        // Cases 0 to 6 and 9 to 15 are listed, so 7 and 8 reach the default and binary arithmetic
        // comes up in 2 of 16 rolls.
        switch (roll(16)) {
            case 12:
                // Relations are wrapped in parentheses because a second relation on the same level
                // is refused, and the caller may put this result next to one.
                return "(" + number(depth - 1) + (roll(2) ? " FROM " : " NOT-FROM ") + number(depth - 1) + " TO " +
                       number(depth - 1) + ")";
            case 13:
                return "(" + text(depth - 1) + (roll(2) ? " LIKE " : " NOT LIKE ") + text(depth - 1) + ")";
            case 14:
                return "(" + (roll(2) ? number(depth - 1) : text(depth - 1)) +
                       (roll(2) ? " IS MISSING)" : " NE MISSING)");
            case 15:
                // The operand has to match the type of the file's records, numbers for NUMS and
                // texts for CITIES, or valueFile() refuses the name.
                return roll(2) ? "(SALARY EQ (NUMS))" : "(" + text(depth - 1) + " IS-NOT (CITIES))";
            case 9:
                return functions[roll(6)] + number(depth - 1) + ")";
            case 10:
                return (roll(2) ? "MAX(" : "MIN(") + number(depth - 1) + ", " + number(depth - 1) + ")";
            case 11:
                return roll(2) ? "DECODE SALARY(1000 -2.5 0 1 ELSE 7)" : "DECODE NAME('SMITH', 2, 'X' 3)";
            case 0:
                return "(" + number(depth - 1) + ")";
            case 1:
                return "-" + number(depth - 1);
            case 2:
                // Without the parentheses the ELSE branch would take in whatever the caller
                // appends after this expression.
                return "(IF " + number(depth - 1) + " THEN " + number(depth - 1) + " ELSE " + number(depth - 1) + ")";
            case 3:
                return "(" + number(depth - 1) + rels[roll(8)] + number(depth - 1) + ")";
            case 4:
                return "(" + text(depth - 1) + (roll(2) ? " CONTAINS " : " GT ") + text(depth - 1) + ")";
            case 5:
                return "(NOT " + number(depth - 1) + (roll(2) ? " AND " : " OR ") + number(depth - 1) + ")";
            case 6:
                return "EDIT(" + text(depth - 1) + ")";
            default:
                // The operands are left without parentheses on purpose for the test's reach:
                // precedence then regroups them freely, and every grouping is still a number.
                return number(depth - 1) + ops[roll(5)] + number(depth - 1);
        }
    }
    // The counterpart of number() for type Text. Rolls 0, 1, 2, 4 and 5 have cases, and 3 gives
    // the masked EDIT.
    std::string text(int depth)
    {
        static const char* leaves[] = {"NAME", "CITY", "CODE", "'AB'", "''", "'X''Y'"};
        if (depth <= 0)
            return leaves[roll(6)];
        switch (roll(6)) {
            case 4:
                // The start, end and length are arbitrary numeric expressions, so they can be
                // missing, negative or huge, and evaluation must still finish with status Ok.
                return "SUBSTR(" + number(depth - 1) + ", " + text(depth - 1) + ", " + number(depth - 1) + ", " +
                       number(depth - 1) + ", " + number(depth - 1) + ", 'A9')";
            case 5:
                // OUT is no field of Record. The last argument is read as a format word and not
                // resolved as a name.
                return "UPCASE(" + number(depth - 1) + ", " + text(depth - 1) + ", OUT)";
            case 0:
                return text(depth - 1) + " || " + text(depth - 1);
            case 1:
                return "(IF " + number(depth - 1) + " THEN " + text(depth - 1) + " ELSE " + text(depth - 1) + ")";
            case 2:
                return "EDIT(" + number(depth - 1) + ")";
            default:
                // The mask mixes kept, dropped and inserted characters: SMITH would become SI-T.
                return "EDIT(" + text(depth - 1) + ", '9$9-9')";
        }
    }
};

}  // namespace

TEST(CommonExpressionTest, RandomTokenSequencesCompileOrAreRefusedAndNeverFailBounds)
{
    // Besides whole words the list holds fragments such as "EDIT(", an unclosed quote and the
    // unknown name WAGES. Both parentheses appear twice, which doubles their chance of being
    // picked.
    const std::vector<std::string> tokens = {
        "SALARY",   "BONUS",  "NAME",    "CITY",     "ZERO",   "CODE",    "WAGES",    "1",      "0",
        "2.5",      "1E308",  "'AB'",    "''",       "'X''Y'", "+",       "-",        "*",      "/",
        "**",       "||",     "=",       "<>",       "<",      ">",       "<=",       ">=",     "EQ",
        "NE",       "LT",     "GT",      "CONTAINS", "OMITS",  "AND",     "OR",       "NOT",    "IF",
        "THEN",     "ELSE",   "(",       ")",        "(",      ")",       ",",        "EDIT",   "EDIT(",
        ";",        "'OPEN",  "#",       "ABS(",     "MAX(",   "SUBSTR(", "UPCASE(",  "DECODE", "DECODE NAME(",
        "ROUND",    "IS",     "IS-NOT",  "LIKE",     "'A%'",   "FROM",    "NOT-FROM", "TO",     "MISSING",
        "(CITIES)", "(NUMS)", "(EMPTY)",
    };
    // The fixed seed makes a run repeatable with the same toolchain. Another library or compiler
    // may produce other texts, so failures are identified by the printed text and not by the
    // round.
    std::mt19937 rng(20261221);
    std::uniform_int_distribution<size_t> pick(0, tokens.size() - 1);
    std::uniform_int_distribution<int> length(1, 24);
    Generator gen{rng};
    Record rec;
    int compiled = 0;
    for (int i = 0; i < 6000; ++i) {
        std::string text;
        // The 6000 rounds split into three groups of 2000 by i % 3: 0 for loose tokens, 1 for
        // untouched grammatical texts, 2 for grammatical texts with an inserted token.
        if (i % 3 == 0) {
            // Pure random tokens.
            int n = length(rng);
            // The blank after each token keeps neighbours apart, so "<" followed by "=" stays two
            // tokens. No semicolon is added, so these texts also exercise the end of the text
            // without one.
            for (int k = 0; k < n; ++k)
                text += tokens[pick(rng)] + " ";
        } else {
            // A grammatical expression (which must compile), every other one with a random token put
            // in its middle.
            text = gen.roll(2) ? gen.number(gen.roll(6)) : gen.text(gen.roll(6));
            if (i % 3 == 2) {
                // Both ends are included, and inserting at size() appends. The position ignores
                // token borders, so a word or a quoted text can be split.
                size_t at = std::uniform_int_distribution<size_t>(0, text.size())(rng);
                text.insert(at, " " + tokens[pick(rng)] + " ");
            }
            text += ";";
        }
        CompileResult cr = compileExpression(text, rec);
        if (i % 3 == 1) {
            EXPECT_TRUE(cr.ok) << text << ": message " << cr.message << " at " << cr.position;
        }
        if (!cr.ok) {
            EXPECT_GT(cr.message, 0) << text;
            EXPECT_GE(cr.position, 1) << text;
            // One past the last character is allowed, because that is where an unexpected end of
            // the text is reported.
            EXPECT_LE(cr.position, static_cast<int32_t>(text.size()) + 1) << text;
            continue;
        }
        ++compiled;
        PolishResult r = evaluatePolish(cr.code, rec);
        // Compiled code must evaluate whatever the operands are: division by zero, overflow and
        // missing values have to end in a value, not in an error status.
        ASSERT_EQ(r.status, PolishStatus::Ok) << text << ": " << polishStatusName(r.status);
        if (!r.value.isMissing()) {
            EXPECT_EQ(r.value.kind == Value::Kind::Text, cr.type == ExprType::Text) << text;
        }
    }
    // The untouched grammatical texts account for exactly 2000, so passing also needs some texts
    // from the other two groups to compile and be evaluated.
    EXPECT_GT(compiled, 2000);
}
