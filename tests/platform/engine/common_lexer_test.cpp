// The expression lexer: token sequences of COMPUTE and RECAP texts read from
// the word reader's line, names, give-back with its message, statement and
// request ends, and the reader going on behind the lexer.
#include "platform/engine/common_lexer.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/expctx.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/scratch_blocks.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_terminal.h"
#include "tests/platform/engine/scoped_message_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

// Runs the expression lexer over request texts held in memory and compares each token it leaves
// with an expected one. A test loads the lines with request, moves the word reader to COMPUTE or
// RECAP with readUpTo, calls LEXINI and then takes tokens through get. The word reader and the
// lexer share their state through engine blocks: REQSTS holds the place in the line, EXPCTX the
// current token, and ForRowScratch the lexer's own copy of the place. Because of that, several
// tests end by calling nextWord, which shows where the reader goes on behind the lexer.
REQSTS reqsts()
{
    return engineBlock<REQSTS>();
}
// What this returns works on the block itself, not on a snapshot: a test below takes one before
// LEXINI and sees through it that the failure reason has become 0.
EXPCTX expctx()
{
    return engineBlock<EXPCTX>();
}

std::string currentWord()
{
    // The word area can hold more than the word, so the text is cut at the word length; a length
    // of 0 gives "".
    const REQSTS r = reqsts();
    return std::string(r.currentWord().substr(0, static_cast<size_t>(r.wordLength())));
}

std::string nextWord()
{
    // At the end of the request the reader has no further word and this returns "", which the
    // cases below use as their mark for "none".
    rtNextWord();
    return currentWord();
}

// One token as EXPCTX holds it.
struct Tok {
    int16_t tokenClass;
    int16_t code;
    std::string text;
    // The default lets the helpers for ordinary tokens leave the status out; the two ending tokens
    // give their own.
    int16_t status = kLexToken;
    // All four fields take part, so a token with the right text but the wrong status still fails a
    // comparison.
    bool operator==(const Tok&) const = default;
};

// GoogleTest picks this operator up to print a Tok when an expectation fails; without it the
// message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Tok& t)
{
    return out << "{class " << t.tokenClass << ", code " << t.code << ", \"" << t.text << "\", status " << t.status
               << "}";
}

Tok current()
{
    const EXPCTX c = expctx();
    // The length is capped at the size of the text area, so a longer token would compare by its
    // stored characters; a length of 0 gives the empty text that requestEnd expects.
    const auto length = static_cast<size_t>(std::min<int16_t>(c.tokenLength(), EXPCTX::kTokenTextLength));
    return Tok{c.tokenClass(), c.tokenCode(), std::string(c.tokenText().substr(0, length)), c.readerStatus()};
}

Tok get(bool asName = false)
{
    // Both calls leave their result in EXPCTX, so current can read either one. They differ in what
    // counts as a name: LEXGTF returns R-1ST as one token, while LEXGET splits -12 into a minus
    // and a number.
    asName ? LEXGTF() : LEXGET();
    return current();
}

// Tokens up to and including the first one whose status is not kLexToken.
std::vector<Tok> tokensToStop()
{
    std::vector<Tok> tokens;
    // The limit turns a lexer that never reaches an end into a failed comparison instead of an
    // endless test.
    for (int guard = 0; guard < 200; ++guard) {
        tokens.push_back(get());
        // An unusable character does not stop the loop, because the lexer goes on behind it: A ? B
        // gives A, the question mark with kLexNothingUsable, then B. The stopping token is already
        // in the list, so expected lists end with semicolon or requestEnd.
        if (tokens.back().status != kLexToken && tokens.back().status != kLexNothingUsable)
            break;
    }
    return tokens;
}

Tok name(std::string text)
{
    return {kLexClassName, 0, std::move(text)};
}
Tok number(std::string text)
{
    return {kLexClassNumber, 0, std::move(text)};
}
Tok literal(std::string text)
{
    return {kLexClassLiteral, 0, std::move(text)};
}
Tok op(int16_t code, std::string text)
{
    return {kLexClassOperator, code, std::move(text)};
}
// A semicolon is a real operator token that also carries the status for the end of a statement,
// whereas the end of the request has neither class nor text.
const Tok semicolon{kLexClassOperator, kLexSemicolon, ";", kLexStatementEnded};
const Tok requestEnd{kLexClassNone, 0, "", kLexRequestEnded};

// A request whose first line is the file phrase; the reader starts after it.
void request(std::vector<std::string> lines)
{
    // This line is 16 characters long, which is the 16 passed below; a different phrase needs a
    // different number.
    lines.insert(lines.begin(), "TABLE FILE SALES");
    setRequestText(std::move(lines), 0, 16);
}

// Reads words up to and including `word`, where the lexer takes over.
void readUpTo(const std::string& word)
{
    // An empty word also ends the search, so a text without the wanted word returns silently. A
    // caller that depends on the word has to check currentWord afterwards.
    for (int guard = 0; guard < 100; ++guard) {
        const std::string w = nextWord();
        if (w == word || w.empty())
            return;
    }
}

int32_t scratchWord(int64_t offset)
{
    int32_t value = 0;
    // Copying the four bytes avoids reading an int32_t through a pointer to raw block storage,
    // which need not be aligned for it. Offset 0 holds the lexer's read position and offset 4 its
    // count of unread characters.
    std::memcpy(&value, engineBlock<ForRowScratch>().bytes(offset, 4).data(), 4);
    return value;
}

void setScratchWord(int64_t offset, int32_t value)
{
    std::memcpy(engineBlock<ForRowScratch>().bytes(offset, 4).data(), &value, 4);
}

class CommonLexer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages go to memory so that capturedTerminalLines can return them. A failed ASSERT in
        // SetUp keeps the test body from running on blocks that are not there.
        ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
        ASSERT_TRUE(reqsts().valid());
        ASSERT_TRUE(expctx().valid());
        ASSERT_TRUE(engineBlock<ForRowScratch>().valid());
        // Starts from a known 0, so the later check that LEXREP leaves the error byte alone does
        // not depend on an earlier test.
        reqsts().setErrorByte(0);
    }
    void TearDown() override
    {
        closeTerminalDestination();
        // The request text lives outside the fixture, so it is emptied here and not left for the
        // next test to read on.
        setRequestText({}, 0, 0);
    }

    // LEXREP's message is looked up here; %1 takes the text of the refused token, so refusing B
    // gives "TOKEN NOT EXPECTED HERE: B".
    zolva::engine::testing::ScopedMessageFile messages_{"258 TOKEN NOT EXPECTED HERE: %1\n", "lexer"};
};

TEST_F(CommonLexer, TokenSequencesAndWhereTheReaderGoesOn)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // after the TABLE FILE line
        std::vector<Tok> tokens;         // from the word after COMPUTE to the stop
        std::string wordAfter;           // what the reader gives next ("" = none)
        int32_t endStateAfter = REQSTS::kMoreText;
    };
    // The lists also fix less obvious splits: D12.2 stays one name with its dot, a doubled quote
    // inside a literal becomes one quote, and >= -12 gives three tokens. The text written in lower
    // case still yields COMPUTE for the reader and N for the lexer.
    const std::vector<Case> cases = {
        {"a COMPUTE with format, operators and parentheses",
         {"SUM SALES COMPUTE X/D12.2 = A * (B + 1); BY REGION", "END"},
         {name("X"), op(kLexSlash, "/"), name("D12.2"), op(kLexEqual, "="), name("A"), op(kLexStar, "*"),
          op(kLexLeftParen, "("), name("B"), op(kLexPlus, "+"), number("1"), op(kLexRightParen, ")"), semicolon},
         "BY"},
        {"no blanks between tokens",
         {"COMPUTE X=A*(B+1);BY REGION", "END"},
         {name("X"), op(kLexEqual, "="), name("A"), op(kLexStar, "*"), op(kLexLeftParen, "("), name("B"),
          op(kLexPlus, "+"), number("1"), op(kLexRightParen, ")"), semicolon},
         "BY"},
        {"line ends are skipped, a token at the start of a line",
         {"COMPUTE Y = A +", "", "(B);", "  PRINT UNITS", "END"},
         {name("Y"), op(kLexEqual, "="), name("A"), op(kLexPlus, "+"), op(kLexLeftParen, "("), name("B"),
          op(kLexRightParen, ")"), semicolon},
         "PRINT"},
        {"the request ends at END on the next line",
         {"COMPUTE Z = A", "END"},
         {name("Z"), op(kLexEqual, "="), name("A"), requestEnd},
         "",
         REQSTS::kRequestEnded},
        {"END on the same line ends the request; ENDING is a name",
         {"COMPUTE Z = ENDING end", "PRINT X"},
         {name("Z"), op(kLexEqual, "="), name("ENDING"), requestEnd},
         "",
         REQSTS::kRequestEnded},
        {"running out of request lines ends the request",
         {"COMPUTE Z = A"},
         {name("Z"), op(kLexEqual, "="), name("A"), requestEnd},
         "",
         REQSTS::kRequestEnded},
        {"MORE FILE on the next lines ends the FILE part",
         {"COMPUTE Z = A", "MORE", "FILE OTHER", "PRINT B", "END"},
         {name("Z"), op(kLexEqual, "="), name("A"), requestEnd},
         "",
         REQSTS::kFilePartFollows},
        {"literals keep their case, relations and concatenation",
         {"COMPUTE T/A12 = 'O''Brien' || C <> 'x y' ; PRINT X", "END"},
         {name("T"), op(kLexSlash, "/"), name("A12"), op(kLexEqual, "="), literal("O'Brien"), op(kLexConcat, "||"),
          name("C"), op(kLexNotEqual, "<>"), literal("x y"), semicolon},
         "PRINT"},
        {"numbers as written, power and the other relations",
         {"compute n = 1.5E-2 ** 2 < .5 <= 3 > 4 >= -12, 7;", "END"},
         {name("N"), op(kLexEqual, "="), number("1.5E-2"), op(kLexPower, "**"), number("2"), op(kLexLess, "<"),
          number(".5"), op(kLexLessEqual, "<="), number("3"), op(kLexGreater, ">"), number("4"),
          op(kLexGreaterEqual, ">="), op(kLexMinus, "-"), number("12"), op(kLexComma, ","), number("7"), semicolon},
         "",
         REQSTS::kRequestEnded},
        {"a character no token starts with is nothing usable",
         {"COMPUTE Q = A ? B; PRINT X", "END"},
         {name("Q"),
          op(kLexEqual, "="),
          name("A"),
          {kLexClassNone, kLexUnknown, "?", kLexNothingUsable},
          name("B"),
          semicolon},
         "PRINT"},
        {"a quote left open takes the rest of the line",
         {"COMPUTE Q = 'ABC", "B;", "END"},
         {name("Q"), op(kLexEqual, "="), {kLexClassNone, kLexUnknown, "'", kLexNothingUsable}, name("B"), semicolon},
         "",
         REQSTS::kRequestEnded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        request(c.lines);
        readUpTo("COMPUTE");
        ASSERT_EQ(currentWord(), "COMPUTE");
        // LEXINI takes over the reader's present place, so it has to come after readUpTo and
        // before the first token is read.
        LEXINI();
        EXPECT_EQ(tokensToStop(), c.tokens);
        EXPECT_EQ(nextWord(), c.wordAfter);
        // Checked after nextWord because the end may lie behind the semicolon: in the case of the
        // numbers the tokens stop at 7; and END stands on the next line.
        EXPECT_EQ(reqsts().endState(), c.endStateAfter);
    }
}

TEST_F(CommonLexer, LexiniKeepsTheCompileModeAndClearsTheTokenData)
{
    request({"COMPUTE X = 1;", "END"});
    readUpTo("COMPUTE");
    EXPCTX c = expctx();
    // Each value set here differs from what LEXINI leaves in a cleared field, so a field it
    // skipped would show up below.
    c.setCompileMode(3);
    c.setTokenText("OLD");
    c.setTokenLength(3);
    c.setReaderStatus(kLexStatementEnded);
    c.setFailureReason(62);
    LEXINI();
    EXPECT_EQ(c.compileMode(), 3);
    EXPECT_EQ(current(), (Tok{kLexClassNone, 0, "", kLexToken}));
    EXPECT_EQ(c.failureReason(), 0);
    EXPECT_EQ(get(), name("X"));
}

TEST_F(CommonLexer, NamesReadByLexgtf)
{
    // A RECAP head: the label and the format are read as names.
    request({"RECAP R-1ST(2,*)/F8 = X; ROW-TOTAL", "", "  ABCDEFGHIJKLMNOPQ(", "END"});
    readUpTo("RECAP");
    LEXINI();
    // The hyphen and the digit behind it belong to the name when LEXGTF reads it, which a label
    // needs.
    EXPECT_EQ(get(true), name("R-1ST"));
    EXPECT_EQ(get(), op(kLexLeftParen, "("));
    EXPECT_EQ(get(), number("2"));
    EXPECT_EQ(get(), op(kLexComma, ","));
    EXPECT_EQ(get(), op(kLexStar, "*"));
    EXPECT_EQ(get(), op(kLexRightParen, ")"));
    EXPECT_EQ(get(true), op(kLexSlash, "/"));  // a delimiter is read as LEXGET reads it
    EXPECT_EQ(get(true), name("F8"));
    EXPECT_EQ(get(), op(kLexEqual, "="));
    EXPECT_EQ(get(), name("X"));
    EXPECT_EQ(get(), semicolon);
    EXPECT_EQ(get(true), name("ROW-TOTAL"));
    // Across line ends, and a name longer than 12 characters whole, for the caller to refuse.
    EXPECT_EQ(get(true), name("ABCDEFGHIJKLMNOPQ"));
    // A to Q are 17 letters, and the length reports them all; the parenthesis right behind ends
    // the name.
    EXPECT_EQ(expctx().tokenLength(), 17);
    EXPECT_EQ(get(true), op(kLexLeftParen, "("));
    EXPECT_EQ(get(true), requestEnd);
    // Reading on at the end of the request is allowed and gives the same token again.
    EXPECT_EQ(get(true), requestEnd);
}

TEST_F(CommonLexer, LexrepGivesTheTokenBackAndIssuesTheMessage)
{
    request({"COMPUTE X = A B; BY REGION", "END"});
    readUpTo("COMPUTE");
    LEXINI();
    EXPECT_EQ(get(), name("X"));
    EXPECT_EQ(get(), op(kLexEqual, "="));
    EXPECT_EQ(get(), name("A"));
    EXPECT_EQ(get(), name("B"));
    // LEXREP takes its message number from the failure reason, so this must be set before the
    // call.
    expctx().setFailureReason(258);
    LEXREP();
    ASSERT_EQ(capturedTerminalLines().size(), 1u);
    EXPECT_NE(capturedTerminalLines()[0].find("258"), std::string::npos) << capturedTerminalLines()[0];
    EXPECT_NE(capturedTerminalLines()[0].find("TOKEN NOT EXPECTED HERE: B"), std::string::npos)
        << capturedTerminalLines()[0];
    EXPECT_EQ(reqsts().errorByte(), 0);  // the caller's to set

    // Given back once: a second give-back leaves the place as it is.
    expctx().setFailureReason(0);
    LEXREP();
    EXPECT_EQ(capturedTerminalLines().size(), 1u);  // no message for 0
    EXPECT_EQ(get(), name("B"));
    EXPECT_EQ(get(), semicolon);

    // Given back with no message: the word reader reads it too.
    LEXREP();
    EXPECT_EQ(capturedTerminalLines().size(), 1u);
    // The word reader splits at blanks, and a blank follows the semicolon, so the semicolon given
    // back comes out as a word of its own.
    EXPECT_EQ(nextWord(), ";");
    EXPECT_EQ(nextWord(), "BY");
}

TEST_F(CommonLexer, LexrepAfterTheReaderMovedOnChangesNothing)
{
    request({"COMPUTE X = A; BY REGION", "END"});
    readUpTo("COMPUTE");
    LEXINI();
    EXPECT_EQ(get(), name("X"));
    // This word read moves the line on without the lexer, so the token X is no longer the last
    // thing read and LEXREP must not pull the reader back to it.
    EXPECT_EQ(nextWord(), "=");
    LEXREP();
    EXPECT_EQ(nextWord(), "A;");
}

TEST_F(CommonLexer, SlotTwentyEightSetBackByHand)
{
    request({"RECAP R1 = A; OVER", "END"});
    readUpTo("RECAP");
    LEXINI();
    EXPECT_EQ(scratchWord(0), reqsts().readPosition());
    EXPECT_EQ(scratchWord(4), reqsts().unreadCount());
    EXPECT_EQ(get(true), name("R1"));
    EXPECT_EQ(get(), op(kLexEqual, "="));
    EXPECT_EQ(get(), name("A"));
    EXPECT_EQ(get(), semicolon);
    // Taken behind the semicolon and before OVER, so these two values describe the place to return
    // to.
    const int32_t position = scratchWord(0);
    const int32_t remaining = scratchWord(4);
    EXPECT_EQ(get(true), name("OVER"));
    EXPECT_EQ(scratchWord(0), reqsts().readPosition());
    // The RECAP ends at OVER: set back to the word's start, read again.
    setScratchWord(0, position);
    // Position and count describe one place and are set together. The reader itself still stands
    // behind OVER, so getting OVER again shows that the lexer starts from these words.
    setScratchWord(4, remaining);
    EXPECT_EQ(get(true), name("OVER"));
    EXPECT_EQ(get(true), requestEnd);
}

TEST_F(CommonLexer, GeneratedTextPlantedInTheLineArea)
{
    request({"PRINT SALES/D8 BY REGION", "END"});
    EXPECT_EQ(nextWord(), "PRINT");
    // Saves the place behind PRINT, because the planted text below overwrites the read position
    // and the unread count.
    rtReaderSave();
    // The format-change text the object parser builds from +364.
    const std::string text = "SALES/D8=EDIT(SALES,'999') ;";
    REQSTS r = reqsts();
    auto area = r.computeText();
    std::memcpy(area.data(), text.data(), text.size());
    r.setReadPosition(200);
    // The count is the 28 characters of the planted text, so the lexer sees nothing behind its
    // semicolon. Both values must be in place before LEXINI, which takes them over.
    r.setUnreadCount(static_cast<int32_t>(text.size()));
    LEXINI();
    EXPECT_EQ(tokensToStop(), (std::vector<Tok>{name("SALES"), op(kLexSlash, "/"), name("D8"), op(kLexEqual, "="),
                                                name("EDIT"), op(kLexLeftParen, "("), name("SALES"), op(kLexComma, ","),
                                                literal("999"), op(kLexRightParen, ")"), semicolon}));
    rtReaderRestore();
    EXPECT_EQ(nextWord(), "SALES/D8");
    EXPECT_EQ(nextWord(), "BY");
}

}  // namespace
