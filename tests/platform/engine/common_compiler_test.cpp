// The computed-field compiler services: COMPUTE texts read from a request and compiled into the
// code area, their code stored in the work pool and linked to the field, evaluated over set
// field values; the statuses of malformed texts, RLCSA, XQPOL, ZBINS and KVFAST.
#include "platform/engine/common_compiler.h"
#include "tests/support/scratch_dir.h"
#include "platform/engine/packed_decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/blocks/engslots.h"
#include "engine/blocks/expctx.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/work_pool.h"
#include "engine/blocks/wrkare.h"
#include "platform/engine/common_lexer.h"
#include "platform/engine/common_phrases.h"
#include "platform/engine/common_setpl1.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/screening.h"

using namespace zolva::engine;

namespace {

// store() files its pool entries under this blank part name, and TearDown releases them by it. An
// entry made under another name has to be released by its own test.
constexpr std::string_view kPart = "        ";

// Joins everything captured, not just the last case's lines. A test that needs to know whether
// something new was printed compares line counts instead.
std::string terminalText()
{
    std::string text;
    for (const std::string& line : capturedTerminalLines())
        text += line + "\n";
    return text;
}

// The length is held at 0 or above, since a negative one cast to size_t would become huge and
// return the rest of the line.
std::string currentWord()
{
    const REQSTS r = engineBlock<REQSTS>();
    return std::string(r.currentWord().substr(0, static_cast<size_t>(std::max(r.wordLength(), 0))));
}

int32_t field(std::string_view name)
{
    return rtFieldLookup(name, 0, 0);
}

// The span lies directly over the field's bytes in the engine's value area, at the offset and
// internal length from its table entry. Writing through it changes what compiled code reads next.
std::span<std::byte> slot(int32_t f)
{
    const FLDTAB::Field entry = engineBlock<FLDTAB>().field(f);
    return engineBlock<FORVAL>().valueAt(entry.valueOffset(), entry.internalLength());
}

// Writes four bytes whatever the field's length is, so the name has to belong to an integer field.
void setInteger(std::string_view name, int32_t v)
{
    storeLittle<int32_t>(slot(field(name)).data(), v);
}
// Writes eight bytes unchecked, so the name has to belong to a double field.
void setDouble(std::string_view name, double v)
{
    std::memcpy(slot(field(name)).data(), &v, sizeof v);
}
// The field is blanked first, so a short text leaves nothing of the former value behind; a long
// one is cut to the field.
void setText(std::string_view name, std::string_view v)
{
    const auto b = slot(field(name));
    std::memset(b.data(), ' ', b.size());
    std::memcpy(b.data(), v.data(), std::min(v.size(), b.size()));
}

// The digits of a packed value with its decimal point and sign.
std::string packedText(std::span<const std::byte> bytes, int32_t decimals)
{
    // Each byte holds two decimal digits, except that the last half byte is the sign, with 0x0D
    // for negative. It is read and removed before the point goes in.
    std::string digits;
    for (const std::byte b : bytes) {
        digits.push_back(static_cast<char>('0' + (static_cast<uint8_t>(b) >> 4)));
        digits.push_back(static_cast<char>('0' + (static_cast<uint8_t>(b) & 0x0F)));
    }
    const bool negative = digits.back() == '0' + 0x0D;
    digits.pop_back();
    digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
    // Leading zeros go, but one digit stays before the point. "00083" with two decimals becomes
    // "000.83": the first character other than 0 is the point at 3, the digit before it is at 2,
    // and the result is "0.83".
    const size_t first = std::min(digits.find_first_not_of('0'), digits.find('.') - 1);
    return (negative ? "-" : "") + digits.substr(first);
}

// The value of a field as its FORMAT displays it, without the blanks around it.
std::string shown(int32_t f)
{
    // Packed values with decimals are unpacked here, and a pattern that packedToInteger cannot
    // read is reported as "overflow". Other types go through the engine's own formatting. A value
    // that displays as all blanks gives an empty string.
    const FLDTAB::Field entry = engineBlock<FLDTAB>().field(f);
    if (entry.dataType() == kTypePacked && !rtIsPackedIntegerFormat(entry.formatText()))
        return packedToInteger(slot(f)) ? packedText(slot(f), rtParseFormat(entry.formatText()).decimals) : "overflow";
    const std::string text = formatFieldValue(entry.formatText(), slot(f));
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Gives each test a freshly loaded SALES master and an empty pool. A text passes through start(),
// which places the reader and clears the code area, then LHS() for the field and GENPOL() for the
// expression, then store(). compile() does all of these in one call. The code area holds one text
// at a time, so the next start() wipes the field number and code of the one before.
class CommonCompiler : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZOLPATH", ZOLVA_EXAMPLES, 1);
        // The memory terminal comes first, so that messages from loading the master can be shown
        // by the assertion below.
        ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
        rtPoolReset();
        // The error byte is cleared before SETPL1, so a value other than 0 afterwards comes from
        // loading the master.
        engineBlock<REQSTS>().setErrorByte(0);
        engineBlock<REQSTS>().setEndState(0);
        engineBlock<HOLDBLK>().resetForRequest();
        engineBlock<FLDTAB>().setFileName("SALES");
        SETPL1(engineBlock<FLDTAB>().fileName());
        ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
        ASSERT_GT(field("UNITS"), 0);
    }
    void TearDown() override
    {
        // Releases the entries that store() made under kPart while the pool still describes them.
        RLCSA(kPart, 3, 7);
        closeTerminalDestination();
        setRequestText({}, 0, 0);
    }

    // The reader stands behind COMPUTE in a request of these lines; the code area is fresh.
    static void start(std::vector<std::string> lines, int16_t mode = 3)
    {
        lines.insert(lines.begin(), "TABLE FILE SALES");
        setRequestText(std::move(lines), 0, 16);
        rtNextWord();
        ASSERT_EQ(currentWord(), "COMPUTE");
        CodeRecord record = compileArea();
        // Clearing comes first because the area size and the mode are kept in the same bytes and
        // would be wiped with them.
        std::fill(record.bytes().begin(), record.bytes().end(), std::byte{0});
        record.setAreaSize(16384);
        record.setMode(mode);
        // The mode is set in the code record and in the expression context; a test that passes
        // another mode changes both.
        engineBlock<EXPCTX>().setCompileMode(mode);
        LEXINI();
    }

    // Stores the code area's code as the request compiler does: a symbol entry in the pool,
    // its link in the field. Answers the link.
    static int32_t store()
    {
        const CodeRecord record = compileArea();
        const int32_t used = record.usedBytes();
        // The entry needs room for the head in front of the code as well as for the code itself.
        const int32_t s = LKCSA(kPart, used + CodeRecord::kHeadBytes, 3);
        EXPECT_GT(s, 0);
        // The symbol counts in units of four bytes, hence 4 * s as the offset into the pool.
        std::byte* entry = rtPoolPlace(4 * s, used + CodeRecord::kHeadBytes);
        std::memcpy(entry + CodeRecord::kHeadBytes, record.bytes().data(), static_cast<size_t>(used));
        // Read after LKCSA, which sets this position to the entry it has just made. The link skips
        // the head and points at the code copy.
        const int32_t link = engineBlock<LVLBLK>().compiledCodePosition() + CodeRecord::kHeadBytes;
        engineBlock<FLDTAB>().field(record.field()).setCodeLink(link);
        return link;
    }

    // Compiles one COMPUTE text and stores its code; answers the new field (0 when refused).
    static int32_t compile(const std::string& text)
    {
        start({"COMPUTE " + text});
        // The order matters: LHS() reads the name and enters the field, and GENPOL() goes on from
        // there with the expression. When LHS() refuses, GENPOL() is not called.
        if (LHS() != kCompileGoOn || GENPOL() != kCompileGoOn)
            return 0;
        store();
        return compileArea().field();
    }
};

TEST_F(CommonCompiler, ComputeTextIsCompiledLinkedAndEvaluated)
{
    const int32_t before = engineBlock<FLDTAB>().fieldCount();
    start({"COMPUTE X/D12.2 = UNITS * 2; BY REGION"});
    ASSERT_EQ(LHS(), kCompileGoOn) << terminalText();
    const int32_t x = engineBlock<FLDTAB>().fieldCount();
    EXPECT_EQ(x, before + 1);
    const FLDTAB::Field entry = engineBlock<FLDTAB>().field(x);
    // Name and format are stored padded with blanks, so the comparison includes the padding.
    EXPECT_EQ(entry.name(), "X           ");
    EXPECT_EQ(entry.formatText(), "D12.2   ");
    EXPECT_EQ(entry.kind(), 8);
    EXPECT_EQ(compileArea().field(), x);

    ASSERT_EQ(GENPOL(), kCompileGoOn) << terminalText();
    EXPECT_TRUE(compileArea().usesField(field("UNITS")));
    EXPECT_FALSE(compileArea().usesField(field("REGION")));
    // The reader goes on behind the ";".
    rtNextWord();
    EXPECT_EQ(currentWord(), "BY");

    // entry was taken before this call and still answers the new link below, so it is a view on
    // the field table and not a copy.
    const int32_t link = store();
    // The link is the copy behind the symbol entry's 24-byte head; the copy names its field.
    EXPECT_EQ(entry.codeLink(), link);
    EXPECT_EQ(link - engineBlock<LVLBLK>().compiledCodePosition(), 24);

    setInteger("UNITS", 21);
    EXPECT_EQ(evaluateComputedField(x), ComputeStatus::Done);
    EXPECT_EQ(shown(x), "42.00");
    // The same code is run by its link instead of its field number; -4 * 2 gives -8.00.
    setInteger("UNITS", -4);
    EXPECT_EQ(evaluateComputedCode(link), ComputeStatus::Done);
    EXPECT_EQ(shown(x), "-8.00");
}

TEST_F(CommonCompiler, ResultsTakeTheFormatOfTheComputedField)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // The expectations rest on the values set below: UNITS 10, UNIT_PRICE 2.5 and REGION "EAST".
    // So UNITS / 4 is 2.5 and is cut towards zero to 2, or to -2 when negated. UNITS * 300000000
    // is 3000000000, above the int32 limit of 2147483647: an I11 shows it, an I9 shows nine marks.
    // "EAST -X" keeps the blank that pads REGION, since || does not trim its operands.
    const std::vector<Case> cases = {
        {"X/I5 = UNITS / 4;", "2"},  // integers truncate
        {"X/I5 = 0 - UNITS / 4;", "-2"},
        {"X/D12.2 = UNITS / 0;", "0.00"},  // division by zero gives 0
        {"X/D12.2 = UNIT_PRICE * UNITS;", "25.00"},
        {"X/P9.2 = UNIT_PRICE / 3;", "0.83"},  // packed, rounded to its decimals
        {"X/P9.2 = 0 - UNIT_PRICE;", "-2.50"},
        {"X/P15.2 = 1E20;", "overflow"},  // too many digits: the overflow pattern
        {"X/P20.1 = 0 - 1E40;", "overflow"},
        {"X/P33.2 = 1E40;", "overflow"},
        {"X/P15.2 = 9999999999999.99;", "9999999999999.99"},  // the largest that fits
        {"X/I11 = 1E20;", "***********"},                     // beyond the format: the overflow mark
        {"X/I11 = 0 - 1E20;", "***********"},
        {"X/I11 = 99999999999 + 1;", "***********"},  // 12 digits
        {"X/I11 = 2147483647;", "2147483647"},
        {"X/I11 = 0 - 2147483647;", "-2147483647"},
        {"X/I11 = UNITS * 300000000;", "3000000000"},  // beyond the int32, exact
        {"X/I11 = 99999999999;", "99999999999"},
        {"X/I11 = 0 - 9999999999;", "-9999999999"},
        {"X/I10 = 3000000000.9;", "3000000000"},  // wide integers truncate too
        {"X/I11 = 0 - UNITS / 4;", "-2"},
        {"X/I9 = UNITS * 300000000;", "*********"},  // an I9 stays an int32
        {"X/A10 = REGION || '-' || 'X';", "EAST -X"},
        {"X/A3 = 'ABCDEF';", "ABC"},  // texts are cut to the field
        {"X/I5 = IF REGION EQ 'EAST' THEN 1 ELSE 2;", "1"},
        {"X = UNITS + 0.5;", "10.50"},  // D12.2 without a FORMAT
    };
    setInteger("UNITS", 10);
    setDouble("UNIT_PRICE", 2.5);
    setText("REGION", "EAST");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int32_t x = compile(c.text);
        // The field is used by the number compile() answers, and a 0 stops the test before
        // anything is evaluated.
        ASSERT_GT(x, 0) << terminalText();
        EXPECT_EQ(evaluateComputedField(x), ComputeStatus::Done);
        EXPECT_EQ(shown(x), c.expected);
    }
}

TEST_F(CommonCompiler, SelectionRelationsAreEvaluatedOnTheRecord)
{
    // Value files in a directory of their own along ZOLPATH.
    const zolva::test::ScratchDir scratch("r7b-compiler");
    const std::filesystem::path dir = scratch.path();
    // Each stream is a temporary that closes at the end of its statement, so the contents are on
    // disk before the engine looks for them. The third file is created empty on purpose.
    std::ofstream(dir / "CATS.FTM") << "PAPER\n'FILING'\nCOMPUTERS\n";
    std::ofstream(dir / "COUNTS.FTM") << "19\n 12 \n";
    std::ofstream(dir / "NOVALUES.FTM");
    setenv("ZOLPATH", (std::string(ZOLVA_EXAMPLES) + ":" + dir.string()).c_str(), 1);

    // The record: UNITS, RETURNS (missing when absent) and CATEGORY.
    struct Image {
        int32_t units;
        std::optional<int32_t> returns;
        std::string category;
    };
    struct Case {
        std::string expression;
        Image image;
        bool truth;
    };
    // These two images serve most rows. In plain the difference UNITS - RETURNS is 12 - 2 = 10; in
    // blank RETURNS is missing, which is not the same as 0.
    const Image plain{12, 2, "PAPER"};
    const Image blank{12, std::nullopt, "FILING"};
    // A missing operand makes every comparison with a value false, the negated ones too: RETURNS
    // NE 0 and RETURNS NOT-FROM 5 TO 9 both fail on blank. Only the tests for MISSING see it. In
    // 'F_L_NG__' the last two marks match blanks that pad FILING in its field. The COUNTS record "
    // 12 " matches 12 despite its blanks.
    const std::vector<Case> cases = {
        {"RETURNS IS MISSING", blank, true},
        {"RETURNS IS MISSING", {12, 0, "PAPER"}, false},
        {"RETURNS IS-NOT MISSING", {12, 0, "PAPER"}, true},
        {"RETURNS NE MISSING", blank, false},
        {"RETURNS EQ 0", blank, false},
        {"RETURNS NE 0", blank, false},
        {"RETURNS LT 1", blank, false},
        {"UNITS - RETURNS IS MISSING", blank, true},
        {"UNITS - RETURNS EQ 10", plain, true},
        {"CATEGORY LIKE 'PA%'", plain, true},
        {"CATEGORY LIKE 'PA%'", blank, false},
        {"CATEGORY NOT LIKE 'PA%'", blank, true},
        {"CATEGORY LIKE 'FILING'", blank, true},
        {"CATEGORY LIKE 'F_L_NG__'", blank, true},
        {"UNITS FROM 10 TO 20", plain, true},
        {"UNITS FROM 13 TO 20", plain, false},
        {"UNITS NOT-FROM 13 TO 20", plain, true},
        {"RETURNS NOT-FROM 5 TO 9", blank, false},
        // Quoted records lose their quotes, others are cut to the field's display length.
        {"CATEGORY EQ (CATS)", plain, true},
        {"CATEGORY EQ (CATS)", blank, true},
        {"CATEGORY EQ (CATS)", {12, 2, "COMPUTER"}, true},
        {"CATEGORY IS-NOT (CATS)", {12, 2, "DESK"}, true},
        {"UNITS IS (COUNTS)", plain, true},
        {"UNITS IS (COUNTS)", {13, 2, "PAPER"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // A relation used as a value gives 1 or 0, so an I1 field is enough to show its truth.
        const int32_t x = compile("X/I1 = " + c.expression + ";");
        ASSERT_GT(x, 0) << terminalText();
        // The record is filled after compiling: the code reads the fields when it is evaluated.
        setInteger("UNITS", c.image.units);
        if (c.image.returns)
            setInteger("RETURNS", *c.image.returns);
        else
            storeMissingValue(kTypeInteger, slot(field("RETURNS")));
        setText("CATEGORY", c.image.category);
        EXPECT_EQ(evaluateComputedField(x), ComputeStatus::Done);
        EXPECT_EQ(shown(x), c.truth ? "1" : "0");
    }

    // A missing operand makes the result missing: the field holds 0 and the status says so.
    const int32_t net = compile("NET/I5 = UNITS - RETURNS;");
    ASSERT_GT(net, 0) << terminalText();
    storeMissingValue(kTypeInteger, slot(field("RETURNS")));
    // The relations above ended with Done even on missing operands because they turn them into a
    // truth value. Arithmetic has no such answer and passes the missing state on.
    EXPECT_EQ(evaluateComputedField(net), ComputeStatus::Missing);
    EXPECT_EQ(shown(net), "0");

    // Value files that give no values are refused with their messages.
    struct Refusal {
        std::string text;
        std::string message;
    };
    const std::vector<Refusal> refusals = {
        {"X/I1 = CATEGORY EQ (NOSUCH);", "(ZOL226)"},
        {"X/I1 = CATEGORY NE (NOVALUES);", "(ZOL038)"},
        {"X/I1 = UNITS EQ (CATS);", "(ZOL006)"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.text);
        // The refusal before left the error byte set. Without this reset the check below would
        // pass on the old value.
        engineBlock<REQSTS>().setErrorByte(0);
        start({"COMPUTE " + r.text});
        // The left side has to be accepted, so that the refusal is known to come from the value
        // file on the right.
        ASSERT_EQ(LHS(), kCompileGoOn);
        EXPECT_EQ(GENPOL(), kCompileError);
        EXPECT_NE(engineBlock<REQSTS>().errorByte(), 0);
        EXPECT_NE(terminalText().find(r.message), std::string::npos) << terminalText();
    }
    setenv("ZOLPATH", ZOLVA_EXAMPLES, 1);
}

TEST_F(CommonCompiler, MalformedTextsAreRefusedWithTheirStatus)
{
    struct Case {
        std::string text;
        int32_t lhs;
        int32_t genpol;  // when the left side was taken
        std::string message;
    };
    // Two kinds of failure are told apart. kCompileNoText means that there is nothing to compile,
    // as in "X/D12.2 UNITS;" without its "=" or "X = ;" without an expression, and it prints
    // nothing. kCompileError sets the error byte and prints a message. The refused name
    // ABCDEFGHIJKLM has thirteen letters.
    const std::vector<Case> cases = {
        {"X/D12.2 UNITS;", kCompileNoText, 0, ""},
        {"X(1) = 2;", kCompileError, 0, "(ZOL10461)"},
        {"X/D12.2;=2;", kCompileError, 0, "(ZOL10461)"},
        {"ABCDEFGHIJKLM/D12.2 = 1;", kCompileError, 0, "(ZOL10460)"},
        {"X/Q9 = 1;", kCompileError, 0, "(ZOL253)"},
        {"X = UNITS +;", kCompileGoOn, kCompileError, "(ZOL009)"},
        {"X = NOSUCH * 2;", kCompileGoOn, kCompileError, "NOSUCH"},
        {"X/A5 = UNITS;", kCompileGoOn, kCompileError, "(ZOL006)"},
        {"X = 'OPEN;", kCompileGoOn, kCompileError, ""},
        {"X = (UNITS * 2;", kCompileGoOn, kCompileError, "(ZOL009)"},
        {"X = UNITS 2;", kCompileGoOn, kCompileError, "(ZOL002)"},
        {"X = ;", kCompileGoOn, kCompileNoText, ""},
        {"BY REGION", kCompileNoText, 0, ""},
        {"'X' = 1;", kCompileError, 0, "(ZOL10461)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engineBlock<REQSTS>().setErrorByte(0);
        // Counted before the text is started, so that any line printed while it is compiled shows
        // up as growth.
        const size_t linesBefore = capturedTerminalLines().size();
        start({"COMPUTE " + c.text});
        const int32_t lhs = LHS();
        EXPECT_EQ(lhs, c.lhs);
        if (lhs == kCompileGoOn) {
            EXPECT_EQ(GENPOL(), c.genpol);
        }
        // GENPOL's status counts only when the left side was taken. Both the error byte and the
        // printed lines have to agree with this one value, so a silent error and a message without
        // an error each fail.
        const bool refused = lhs == kCompileError || (lhs == kCompileGoOn && c.genpol == kCompileError);
        EXPECT_EQ(engineBlock<REQSTS>().errorByte() != 0, refused);
        EXPECT_EQ(capturedTerminalLines().size() > linesBefore, refused);
        if (!c.message.empty()) {
            EXPECT_NE(terminalText().find(c.message), std::string::npos) << terminalText();
        }
    }
}

TEST_F(CommonCompiler, NoLeftSideLeavesTheWordCurrent)
{
    // LHS() must not use up a word it cannot take as a left side, because the caller goes on to
    // read BY as the next phrase.
    start({"COMPUTE BY REGION"});
    EXPECT_EQ(LHS(), kCompileNoText);
    EXPECT_EQ(currentWord(), "BY");
    rtNextWord();
    EXPECT_EQ(currentWord(), "REGION");

    // COMPUTE is the last word of its line here, and the current word is left empty instead of
    // moving on to END.
    start({"COMPUTE", "END"});
    EXPECT_EQ(LHS(), kCompileNoText);
    EXPECT_EQ(engineBlock<REQSTS>().wordLength(), 0);
}

TEST_F(CommonCompiler, LeftSidesTakeTheirWrittenForms)
{
    // "X/" and "X" are short keys that are expanded below; the other entries are compiled as they
    // stand.
    for (const std::string text : {"X/I5=UNITS;", "X/I5 =UNITS;", "X/I5= UNITS ;", "X /I5 = UNITS;", "X/", "X"}) {
        SCOPED_TRACE(text);
        engineBlock<REQSTS>().setErrorByte(0);
        const std::string full = text == "X/" ? "X/ I5 = UNITS;" : text == "X" ? "X = UNITS;" : text;
        const int32_t x = compile(full);
        ASSERT_GT(x, 0) << terminalText();
        setInteger("UNITS", 7);
        EXPECT_EQ(evaluateComputedField(x), ComputeStatus::Done);
        // Without a format the field becomes D12.2, so 7 shows as "7.00"; with I5 it shows as "7".
        EXPECT_EQ(shown(x), text == "X" ? "7.00" : "7");
    }
}

TEST_F(CommonCompiler, ExpressionsRunOverSeveralLines)
{
    // Each string is a request line of its own. The expression runs on until the ";", so 2 * 3 + 1
    // gives 7 and BY on the fourth line stays unread.
    start({"COMPUTE X/I5 = UNITS", "  * 3", "  + 1;", "BY REGION"});
    ASSERT_EQ(LHS(), kCompileGoOn);
    ASSERT_EQ(GENPOL(), kCompileGoOn) << terminalText();
    store();
    setInteger("UNITS", 2);
    EXPECT_EQ(evaluateComputedField(compileArea().field()), ComputeStatus::Done);
    EXPECT_EQ(shown(compileArea().field()), "7");
    rtNextWord();
    EXPECT_EQ(currentWord(), "BY");
}

TEST_F(CommonCompiler, LastGivesTheValueOfThePreviousEvaluation)
{
    // A counter that grows at each new value of UNITS, as the rank counters are made.
    const int32_t x = compile("X/I5 = IF UNITS EQ LAST UNITS THEN X ELSE X + 1;");
    ASSERT_GT(x, 0) << terminalText();
    // The expression reads its own field, so X needs a known value before the first evaluation.
    setInteger("X", 0);
    std::vector<std::string> counts;
    // The first 3 already counts as new and gives 0 + 1 = 1. The second 3 equals LAST and keeps 1,
    // the first 5 makes it 2, and the final 2 makes it 3. The order of the values decides the
    // result.
    for (const int32_t units : {3, 3, 5, 5, 5, 2}) {
        setInteger("UNITS", units);
        EXPECT_EQ(evaluateComputedField(x), ComputeStatus::Done);
        counts.push_back(shown(x));
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"1", "1", "2", "2", "2", "3"}));
}

TEST_F(CommonCompiler, FieldTokensAndPrefixedNamesResolve)
{
    // Column 1 is set up as UNITS under the AVE. operator, so that the prefixed name has a column
    // to refer to. AVE.NOSUCH below has none and is refused.
    auto holdblk = engineBlock<HOLDBLK>();
    holdblk.setDataColumnCount(1);
    holdblk.setColumnField(1, static_cast<int16_t>(field("UNITS")));
    holdblk.setColumnOperator(1, static_cast<int16_t>(OPTPH(4, "AVE.")));
    // The token of UNITS: a NUL and the digits of 100000 + its number without the leading 1.
    const std::string token = std::string(1, '\0') + std::to_string(100000 + field("UNITS")).substr(1);
    // For field number 5 the token is a NUL and "00005", since 100005 loses its leading 1. Both
    // operands have to lead to UNITS itself, so 4 * 3 gives 12 either way.
    for (const std::string& operand : {token, std::string("AVE.UNITS")}) {
        SCOPED_TRACE(operand == token ? "token" : operand);
        const int32_t x = compile("X/I5 = " + operand + " * 3;");
        ASSERT_GT(x, 0) << terminalText();
        EXPECT_TRUE(compileArea().usesField(field("UNITS")));
        setInteger("UNITS", 4);
        EXPECT_EQ(evaluateComputedField(x), ComputeStatus::Done);
        EXPECT_EQ(shown(x), "12");
    }
    start({"COMPUTE X = AVE.NOSUCH;"});
    ASSERT_EQ(LHS(), kCompileGoOn);
    EXPECT_EQ(GENPOL(), kCompileError);
}

TEST_F(CommonCompiler, DisplayColumnReferencesAreChained)
{
    // UNITS and REGION are the display columns. REGION does not occur in the expression and must
    // not appear in the chain.
    auto holdblk = engineBlock<HOLDBLK>();
    holdblk.setDataColumnCount(2);
    holdblk.setColumnField(1, static_cast<int16_t>(field("UNITS")));
    holdblk.setColumnField(2, static_cast<int16_t>(field("REGION")));
    start({"COMPUTE X/D12.2 = UNITS * 2 + X + UNIT_PRICE + UNITS;"});
    ASSERT_EQ(LHS(), kCompileGoOn);
    ASSERT_EQ(GENPOL(), kCompileGoOn) << terminalText();

    // The chain as the request compiler walks it: head k = (+5048) / 2, column +5036 + 2k,
    // next +5044 + 2k.
    const WRKARE wrkare = engineBlock<WRKARE>();
    // The walk stops after ten links, so a chain that runs in a circle fails the comparison
    // instead of hanging the test.
    std::vector<std::pair<int16_t, int16_t>> references;  // field, column
    for (int32_t k = wrkare.referenceChainHead() / 2; k != 0 && references.size() < 10; k = wrkare.referenceNext(k))
        references.emplace_back(compileArea().referenceField(k), wrkare.referenceColumn(k));
    const int16_t x = compileArea().field();
    // UNITS once, in its column; X itself in column 0; UNIT_PRICE shows in no column.
    const std::vector<std::pair<int16_t, int16_t>> expected = {{static_cast<int16_t>(field("UNITS")), 1}, {x, 0}};
    EXPECT_EQ(references, expected);

    // Outside the display-column modes nothing is chained.
    start({"COMPUTE Y/D12.2 = UNITS;"}, 12);
    ASSERT_EQ(LHS(), kCompileGoOn);
    ASSERT_EQ(GENPOL(), kCompileGoOn);
    EXPECT_EQ(engineBlock<WRKARE>().referenceChainHead(), 0);
}

TEST_F(CommonCompiler, BadLinksAndBadCodeAreRefusedNotRun)
{
    const int32_t x = compile("X/I5 = UNITS + 1;");
    ASSERT_GT(x, 0);
    const int32_t link = engineBlock<FLDTAB>().field(x).codeLink();
    // Besides 0 and values outside the arena, link - 4 and link + 8 lie close to real code but are
    // not the start of a stored copy. The largest int32 would overflow if an offset were added to
    // it.
    for (const int32_t bad : {0, 1, link - 4, link + 8, std::numeric_limits<int32_t>::max(), -5}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(evaluateComputedCode(bad), ComputeStatus::NoCode);
    }
    EXPECT_EQ(evaluateComputedField(0), ComputeStatus::BadField);
    EXPECT_EQ(evaluateComputedField(FLDTAB::kMaxFields + 1), ComputeStatus::BadField);
    // UNITS is a valid field that comes from the file and has no code, so the answer is NoCode and
    // not BadField.
    EXPECT_EQ(evaluateComputedField(field("UNITS")), ComputeStatus::NoCode);

    // A code whose bytes were overwritten is refused by the evaluator.
    const CodeRecord copy(
        std::span<std::byte>(arenaBytes(link, CodeRecord::kCodeOffset + 16), CodeRecord::kCodeOffset + 16));
    // Only the code bytes are overwritten. The link and its pool entry remain good, so the refusal
    // has to come from reading the code itself.
    std::memset(copy.bytes().data() + CodeRecord::kCodeOffset, 0x7F, 4);
    EXPECT_EQ(evaluateComputedCode(link), ComputeStatus::BadCode);
}

TEST_F(CommonCompiler, RlcsaReleasesThePartsEntries)
{
    WorkPool& pool = engineWorkPool();
    // Counts are compared with this one, since loading the master may already hold pieces. The
    // stored code, the LSTPOL entry and the OTHER entry add three.
    const int32_t before = pool.piecesInUse();
    const int32_t x = compile("X/I5 = UNITS + 1;");
    ASSERT_GT(x, 0);
    const int32_t p = LSTPOL(kPart, 3, 7);
    EXPECT_GT(p, 0);
    const int32_t other = LKCSA("OTHER   ", 64, 3);
    EXPECT_GT(other, 0);
    EXPECT_EQ(pool.piecesInUse(), before + 3);

    RLCSA(kPart, 3, 7);
    // Both entries of kPart are gone and the one of OTHER is left. The field still carries its old
    // link, which now answers NoCode.
    EXPECT_EQ(pool.piecesInUse(), before + 1);
    EXPECT_EQ(evaluateComputedField(x), ComputeStatus::NoCode);
    RLCSA(kPart, 3, 7);  // nothing left: no change
    EXPECT_EQ(pool.piecesInUse(), before + 1);
    // The name is given without its padding and still finds the entry made as "OTHER   ".
    RLCSA("OTHER", 3, 7);
    EXPECT_EQ(pool.piecesInUse(), before);
}

TEST_F(CommonCompiler, RlcsaLeavesPiecesThePoolGaveAway)
{
    const int32_t x = compile("X/I5 = UNITS + 1;");
    ASSERT_GT(x, 0);
    const int32_t link = engineBlock<FLDTAB>().field(x).codeLink();
    // Empties the pool behind the back of the field, which keeps its link to the old position.
    rtPoolReset();
    // Someone else's piece now lies where the code was.
    PoolOffset offset = 0;
    int32_t status = 0;
    rtPoolAlloc(4096, offset, status);
    ASSERT_EQ(status, kPoolOk);
    EXPECT_EQ(evaluateComputedCode(link), ComputeStatus::NoCode);
    RLCSA(kPart, 3, 7);
    // The piece still has its full size, so RLCSA did not release memory that now belongs to
    // another owner.
    EXPECT_EQ(engineWorkPool().pieceSize(offset), 4096);
}

TEST_F(CommonCompiler, XqpolRunsAChainAndEndsALoopedOne)
{
    const int32_t a = compile("A/I5 = UNITS + 1;");
    const int32_t b = compile("B/I5 = A * 10;");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    const int32_t linkA = fldtab.field(a).codeLink();
    const int32_t linkB = fldtab.field(b).codeLink();
    // The four bytes at offset 4 of a stored code hold the link of the next one, so this puts B
    // behind A.
    storeLittle<int32_t>(arenaBytes(linkA + 4, 4), linkB);

    setInteger("UNITS", 4);
    // The answer is the number of codes run. B reads the A computed just before it: 4 + 1 = 5,
    // then 5 * 10 = 50.
    EXPECT_EQ(XQPOL(linkA), 2);
    EXPECT_EQ(shown(a), "5");
    EXPECT_EQ(shown(b), "50");

    // B now leads back to A. The run is ended after as many codes as there are fields, a number
    // that a chain without repeats cannot exceed.
    storeLittle<int32_t>(arenaBytes(linkB + 4, 4), linkA);
    EXPECT_EQ(XQPOL(linkA), engineBlock<FLDTAB>().fieldCount());
    EXPECT_EQ(XQPOL(0), 0);
    EXPECT_EQ(XQPOL(12345), 0);
}

TEST_F(CommonCompiler, LkcsaAnswersTheSymbolOfItsPoolEntry)
{
    const int32_t s = LKCSA(kPart, 100, 6);
    ASSERT_GT(s, 0);
    // The symbol is an index in four-byte units from the start of the work pool, so the position
    // is the pool's slot value plus 4 * s.
    EXPECT_EQ(engineBlock<LVLBLK>().compiledCodePosition(), engineSlots()[kWorkPoolSlot] + 4 * s);
    EXPECT_NE(rtPoolPlace(4 * s, 100), nullptr);
    // A size beyond the pool is refused with 417.
    EXPECT_EQ(LKCSA(kPart, kWorkPoolBytes + 1, 6), 0);
    EXPECT_NE(terminalText().find("(ZOL417)"), std::string::npos);
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 1);
}

TEST_F(CommonCompiler, ZbinsEntersALevelUntilTheTableIsFull)
{
    // The second argument is the number of levels already entered, and the answer is the new
    // number. The level goes behind the last one, so ZBINS(7, 63) fills entry 64. A count of 64 or
    // a negative one comes back unchanged.
    EXPECT_EQ(ZBINS(1, 0), 1);
    EXPECT_EQ(engineBlock<LVLBLK>().levelEntry(1), 1);
    EXPECT_EQ(ZBINS(7, 63), 64);
    EXPECT_EQ(engineBlock<LVLBLK>().levelEntry(64), 7);
    EXPECT_EQ(ZBINS(9, 64), 64);
    EXPECT_EQ(ZBINS(9, -1), -1);
}

TEST(CommonCompilerText, KvfastAnswersTheFirstBlank)
{
    struct Case {
        std::string_view text;
        int32_t position;
    };
    // Positions count from 1, so that 0 is free to mean that there is no blank: "AB CD" gives 3,
    // while "ABC" and the empty text give 0.
    for (const Case& c : {Case{"AB CD", 3}, Case{"ABC", 0}, Case{" A", 1}, Case{"", 0}, Case{"ABCDEFGH ", 9}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KVFAST(c.text), c.position);
    }
}

}  // namespace
