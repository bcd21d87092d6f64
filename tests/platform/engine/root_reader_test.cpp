// The word reader: words, quotes and line ends of a request, the end of the
// request and of a FILE part, text planted by hand, look-ahead, give-back,
// saved states, refused lines and the batch syntax message.
#include "platform/engine/root_reader.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/reqsts.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "tests/platform/engine/scoped_message_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

REQSTS block()
{
    return engineBlock<REQSTS>();
}

// The current word as the parsers see it: the first +0 characters of +8.
std::string currentWord()
{
    const REQSTS r = block();
    return std::string(r.currentWord().substr(0, static_cast<size_t>(r.wordLength())));
}

std::string nextWord()
{
    rtNextWord();
    return currentWord();
}

// Every word up to the end of the request (or of the FILE part).
std::vector<std::string> allWords()
{
    std::vector<std::string> words;
    for (int guard = 0; guard < 1000; ++guard) {
        rtNextWord();
        if (block().wordLength() == 0)
            break;
        words.push_back(currentWord());
    }
    return words;
}

// A request whose first line is the file phrase; the reader starts after it.
void request(std::vector<std::string> lines)
{
    lines.insert(lines.begin(), "TABLE FILE SALES");
    setRequestText(std::move(lines), 0, 16);
}

// Puts a text in the line area by hand, as the parsers do.
void plant(std::string_view text, int32_t position, int32_t remaining)
{
    REQSTS r = block();
    r.setLineText(text);
    r.setReadPosition(position);
    r.setUnreadCount(remaining);
}

std::string lineStart(size_t length)
{
    return std::string(block().lineText().substr(0, length));
}

class RootReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
        ASSERT_TRUE(block().valid());
        block().setErrorByte(0);
    }
    void TearDown() override
    {
        closeTerminalDestination();
        setRequestText({}, 0, 0);
    }

    zolva::engine::testing::ScopedMessageFile messages_{
        "2 WORD NOT RECOGNIZED\n1030 REQUEST LINE LONGER THAN 130 CHARACTERS: %1\n", "reader"};
};

TEST_F(RootReader, WordsQuotesAndLineEnds)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // after the TABLE FILE line
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"blanks between words, several lines",
         {"PRINT  SALES   AND UNITS", "", "   BY REGION SKIP-LINE", "END"},
         {"PRINT", "SALES", "AND", "UNITS", "BY", "REGION", "SKIP-LINE"}},
        {"tabs are blanks", {"SUM\tSALES\t BY REGION", "END"}, {"SUM", "SALES", "BY", "REGION"}},
        {"punctuation stays in the word",
         {"DATA 1,2,,3$ (HOLD) X/D12.2=A;", "END"},
         {"DATA", "1,2,,3$", "(HOLD)", "X/D12.2=A;"}},
        {"literals lose their quotes", {"IF X EQ 'A' OR 'B'", "END"}, {"IF", "X", "EQ", "A", "OR", "B"}},
        {"literal with blanks and a doubled quote", {"'NEW YORK' 'O''BRIEN'", "END"}, {"NEW YORK", "O'BRIEN"}},
        {"empty literal is one blank", {"EQ '' OR", "END"}, {"EQ", " ", "OR"}},
        {"literal without its closing quote runs to the line end", {"EQ 'ABC DEF   ", "END"}, {"EQ", "ABC DEF"}},
        {"word right behind a closing quote", {"'A'B \"C\"D", "END"}, {"A", "B", "\"C\"", "D"}},
        {"heading line keeps its quotes and blanks",
         {"\"PAGE <TABPAGENO OF SALES\" CENTER", "END"},
         {"\"PAGE <TABPAGENO OF SALES\"", "CENTER"}},
        {"open heading line runs to its last non-blank",
         {"\"OPEN HEADING   ", "TEXT\"", "END"},
         {"\"OPEN HEADING", "TEXT\""}},
        {"END inside a longer word does not end",
         {"PRINT ENDING RUNS ENDS", "RUN"},
         {"PRINT", "ENDING", "RUNS", "ENDS"}},
        {"END as a literal or heading does not end",
         {"IF X EQ 'END' \"RUN\"", "END"},
         {"IF", "X", "EQ", "END", "\"RUN\""}},
        {"end in lower case", {"PRINT X", "end", "PRINT Y"}, {"PRINT", "X"}},
        {"words outside quotes in upper case, quoted texts as written",
         {"print Units by region IF city EQ 'Port alder' \"Sales by Region\"", "END"},
         {"PRINT", "UNITS", "BY", "REGION", "IF", "CITY", "EQ", "Port alder", "\"Sales by Region\""}},
        {"END in the middle of a line ends it", {"PRINT X END PRINT Y", "PRINT Z"}, {"PRINT", "X"}},
        {"running out of lines ends the request", {"PRINT X", "   "}, {"PRINT", "X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        request(c.lines);
        EXPECT_EQ(allWords(), c.words);
        EXPECT_EQ(block().endState(), REQSTS::kRequestEnded);
        // Once ended, the reader stays at the end.
        EXPECT_EQ(nextWord(), "");
        EXPECT_EQ(block().endState(), REQSTS::kRequestEnded);
        EXPECT_EQ(block().errorByte(), 0);
    }
}

TEST_F(RootReader, StartsAfterTheFilePhrase)
{
    setRequestText({"TABLE FILE SALES PRINT UNITS", "END"}, 0, 16);
    EXPECT_EQ(block().readPosition(), 16);
    EXPECT_EQ(block().unreadCount(), 130 - 16);
    EXPECT_EQ(block().endState(), 0);
    EXPECT_EQ(allWords(), (std::vector<std::string>{"PRINT", "UNITS"}));
}

// The reader reads the blank behind a word, so the expression lexer starts at
// the COMPUTE text and a word is given back by hand with its length + 1
// (+ 2 for the quotes of a literal).
TEST_F(RootReader, PositionAfterAWordSuitsTheLexerAndHandGiveBack)
{
    request({"COMPUTE X/D12.2 = A * B;", "IF X EQ 'A B' OR Y", "END"});
    EXPECT_EQ(nextWord(), "COMPUTE");
    EXPECT_EQ(block().readPosition(), 8);
    EXPECT_EQ(block().unreadCount(), 130 - 8);
    EXPECT_EQ(block().lineText().substr(8, 16), "X/D12.2 = A * B;");

    REQSTS r = block();
    r.setUnreadCount(r.unreadCount() + 8);
    r.setReadPosition(r.readPosition() - 8);
    EXPECT_EQ(nextWord(), "COMPUTE");

    // Skip to the literal on the next line.
    for (const char* word : {"X/D12.2", "=", "A", "*", "B;", "IF", "X", "EQ"})
        EXPECT_EQ(nextWord(), word);
    EXPECT_EQ(nextWord(), "A B");
    EXPECT_EQ(block().wordLength(), 3);
    r.setUnreadCount(r.unreadCount() + 3 + 1 + 2);
    r.setReadPosition(r.readPosition() - (3 + 1 + 2));
    EXPECT_EQ(nextWord(), "A B");
    EXPECT_EQ(nextWord(), "OR");
}

TEST_F(RootReader, WordLongerThanTheWordAreaIsCut)
{
    const std::string heading = "\"" + std::string(98, 'H') + "\"";
    request({heading + " NEXT", "END"});
    EXPECT_EQ(nextWord(), heading.substr(0, 80));
    EXPECT_EQ(block().wordLength(), 80);
    // The heading line itself is read from the line area.
    EXPECT_EQ(block().lineText().substr(0, heading.size()), heading);
    EXPECT_EQ(nextWord(), "NEXT");
}

TEST_F(RootReader, PeekStaysOnTheLine)
{
    request({"HEADING CENTER", "\"TITLE\"", "END"});
    EXPECT_EQ(nextWord(), "HEADING");
    rtPeekWord();
    EXPECT_EQ(currentWord(), "CENTER");
    rtPeekWord();
    EXPECT_EQ(block().wordLength(), 0);
    EXPECT_EQ(block().endState(), REQSTS::kMoreText);
    EXPECT_EQ(lineStart(14), "HEADING CENTER");  // no line fetched
    EXPECT_EQ(nextWord(), "\"TITLE\"");

    // HEADING alone on its line: the peek finds nothing, the text follows.
    request({"HEADING", "\"TITLE\"", "END"});
    EXPECT_EQ(nextWord(), "HEADING");
    rtPeekWord();
    EXPECT_EQ(block().wordLength(), 0);
    EXPECT_EQ(nextWord(), "\"TITLE\"");
}

TEST_F(RootReader, LookAheadAcrossALineConsumesNothing)
{
    request({"WHERE X", "INCLUDES 'A'", "END"});
    EXPECT_EQ(nextWord(), "WHERE");
    EXPECT_EQ(nextWord(), "X");
    const int32_t position = block().readPosition();
    const int32_t unread = block().unreadCount();

    std::array<char, 12> buffer{};
    EXPECT_EQ(rtLookAhead(buffer), 8);
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), "INCLUDES    ");
    EXPECT_EQ(currentWord(), "X");
    EXPECT_EQ(block().readPosition(), position);
    EXPECT_EQ(block().unreadCount(), unread);
    EXPECT_EQ(lineStart(7), "WHERE X");

    std::array<char, 4> small{};
    EXPECT_EQ(rtLookAhead(small), 4);
    EXPECT_EQ(std::string(small.data(), small.size()), "INCL");

    EXPECT_EQ(nextWord(), "INCLUDES");
    EXPECT_EQ(rtLookAhead(buffer), 1);  // the literal without its quotes
    EXPECT_EQ(buffer[0], 'A');
    EXPECT_EQ(nextWord(), "A");
    EXPECT_EQ(rtLookAhead(buffer), 0);  // END comes next
    EXPECT_EQ(block().endState(), REQSTS::kMoreText);
    EXPECT_EQ(nextWord(), "");
    EXPECT_EQ(block().endState(), REQSTS::kRequestEnded);
}

TEST_F(RootReader, GiveBack)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int readFirst;  // words read before the one given back
        std::string given;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"a word in the line", {"BY REGION SKIP-LINE", "END"}, 1, "REGION", "SKIP-LINE"},
        {"the first word of a fetched line", {"BY", "REGION", "END"}, 1, "REGION", ""},
        {"a literal with a doubled quote", {"EQ 'O''BRIEN' OR", "END"}, 1, "O'BRIEN", "OR"},
        {"a heading line", {"\"A B\" X", "END"}, 0, "\"A B\"", "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        request(c.lines);
        for (int i = 0; i < c.readFirst; ++i)
            rtNextWord();
        EXPECT_EQ(nextWord(), c.given);
        rtUnreadWord();
        EXPECT_EQ(currentWord(), c.given);  // the word stays current
        rtUnreadWord();                     // once only
        EXPECT_EQ(nextWord(), c.given);
        EXPECT_EQ(nextWord(), c.after);
    }

    // A position moved by hand is the parser's: nothing is given back.
    request({"A B C", "END"});
    EXPECT_EQ(nextWord(), "A");
    EXPECT_EQ(nextWord(), "B");
    REQSTS r = block();
    r.setReadPosition(r.readPosition() - 2);
    r.setUnreadCount(r.unreadCount() + 2);
    rtUnreadWord();
    EXPECT_EQ(nextWord(), "B");
    EXPECT_EQ(nextWord(), "C");
}

TEST_F(RootReader, PlantedTextStartsAtPositionZeroOrOne)
{
    struct Case {
        const char* name;
        std::string text;
        int32_t position;
        int32_t remaining;
        std::vector<std::string> words;
    };
    const std::string test = "SMLFLD  NE 0 IF ";
    const std::vector<Case> cases = {
        {"position 0", test, 0, 16, {"SMLFLD", "NE", "0", "IF"}},
        {"position 1", test, 1, 16 + 4, {"SMLFLD", "NE", "0", "IF"}},
        {"position 1 before a blank", " SMLFLD NE 0", 1, 12, {"SMLFLD", "NE", "0"}},
        {"only the planted length counts", "A B C", 0, 3, {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        request({"PRINT X", "BY Y", "END"});
        EXPECT_EQ(nextWord(), "PRINT");
        plant(c.text, c.position, c.remaining);
        for (const std::string& word : c.words)
            EXPECT_EQ(nextWord(), word);
        // Used up, the planted text gives way to the next request line.
        EXPECT_EQ(nextWord(), "BY");
        EXPECT_EQ(block().endState(), REQSTS::kMoreText);
    }

    // Both set to 0: the line counts as read.
    request({"PRINT X", "BY Y", "END"});
    EXPECT_EQ(nextWord(), "PRINT");
    plant("\"TEXT NOT CLOSED", 0, 0);
    EXPECT_EQ(nextWord(), "BY");

    // A word read from a one-character line is not read again.
    request({"PRINT X", "BY Y", "END"});
    plant("Z", 0, 1);
    EXPECT_EQ(nextWord(), "Z");
    EXPECT_EQ(block().readPosition(), 1);
    EXPECT_EQ(nextWord(), "PRINT");
}

TEST_F(RootReader, SaveAndRestoreBracketGeneratedText)
{
    request({"PRINT SALES BY REGION", "END"});
    EXPECT_EQ(nextWord(), "PRINT");
    rtReaderSave();
    plant("REGION EQ 'EAST' BY ", 0, 20);
    EXPECT_EQ(nextWord(), "REGION");
    rtReaderSave();  // nested
    plant("TOTAL LE 5 IF ", 0, 14);
    EXPECT_EQ(nextWord(), "TOTAL");
    block().setErrorByte(1);
    rtReaderRestore();
    EXPECT_EQ(currentWord(), "REGION");
    EXPECT_EQ(nextWord(), "EQ");
    EXPECT_EQ(nextWord(), "EAST");
    rtReaderRestore();
    EXPECT_EQ(currentWord(), "PRINT");
    EXPECT_EQ(lineStart(21), "PRINT SALES BY REGION");
    EXPECT_EQ(block().errorByte(), 1);  // an error in the generated text stays
    EXPECT_EQ(allWords(), (std::vector<std::string>{"SALES", "BY", "REGION"}));
    rtReaderRestore();  // nothing kept: nothing changes
    EXPECT_EQ(block().endState(), REQSTS::kRequestEnded);
}

TEST_F(RootReader, LineLongerThanACardIsRefused)
{
    const std::string card(130, 'C');
    const std::string tooLong = std::string(131, 'L');

    // 130 characters, and trailing blanks past them, are taken.
    request({card, "PRINT X" + std::string(200, ' '), "END"});
    EXPECT_EQ(nextWord(), card.substr(0, 80));
    EXPECT_EQ(nextWord(), "PRINT");
    EXPECT_EQ(nextWord(), "X");
    EXPECT_EQ(nextWord(), "");
    EXPECT_EQ(block().errorByte(), 0);
    EXPECT_TRUE(capturedTerminalLines().empty());

    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"a later line", {"TABLE FILE SALES", "PRINT X", "BY " + tooLong, "END"}, {"PRINT", "X"}},
        {"the file phrase line", {"TABLE FILE SALES " + tooLong, "END"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
        block().setErrorByte(0);
        setRequestText(c.lines, 0, 16);
        EXPECT_EQ(allWords(), c.words);
        EXPECT_EQ(block().endState(), REQSTS::kRequestEnded);
        EXPECT_EQ(block().errorByte(), 1);
        ASSERT_EQ(capturedTerminalLines().size(), 1u);
        const std::string& line = capturedTerminalLines()[0];
        EXPECT_NE(line.find("(ZOL1030) REQUEST LINE LONGER THAN 130 CHARACTERS: "), std::string::npos) << line;
        // Reading on neither reads past the line nor repeats the message.
        EXPECT_EQ(nextWord(), "");
        EXPECT_EQ(capturedTerminalLines().size(), 1u);
        EXPECT_TRUE(block().lineText().find('L') == std::string_view::npos);
    }
}

TEST_F(RootReader, SyntaxMessageShowsTheWordAndSetsTheErrorByte)
{
    request({"PRINT SALES BADWORD", "END"});
    rtNextWord();
    rtNextWord();
    EXPECT_EQ(nextWord(), "BADWORD");
    rtSyntaxMsg(2);
    EXPECT_EQ(block().errorByte(), 1);
    EXPECT_EQ(capturedTerminalLines(), std::vector<std::string>{" (ZOL002) WORD NOT RECOGNIZED: BADWORD"});
    EXPECT_EQ(block().endState(), REQSTS::kMoreText);
}

TEST_F(RootReader, EndWordTestsTheCurrentWord)
{
    struct Case {
        const char* name;
        std::string word;
        int32_t endState;
        int32_t length;
    };
    const std::vector<Case> cases = {
        {"END", "END", REQSTS::kRequestEnded, 0},
        {"RUN in lower case", "run", REQSTS::kRequestEnded, 0},
        {"ENDING", "ENDING", REQSTS::kMoreText, 6},
        {"a field", "SALES", REQSTS::kMoreText, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        request({"PRINT X", "END"});
        block().setCurrentWord(c.word);
        rtEndWord();
        EXPECT_EQ(block().endState(), c.endState);
        EXPECT_EQ(block().wordLength(), c.length);
    }

    // A literal the reader gave is a value, not the end.
    request({"IF X EQ 'END'", "END"});
    for (int i = 0; i < 4; ++i)
        rtNextWord();
    EXPECT_EQ(currentWord(), "END");
    rtEndWord();
    EXPECT_EQ(block().endState(), REQSTS::kMoreText);
    EXPECT_EQ(block().wordLength(), 3);
}

TEST_F(RootReader, NextFilePart)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"boundary on lines of its own", {"PRINT X", "MORE", "FILE ORDERS", "PRINT Y", "END"}},
        {"boundary inside a line", {"PRINT X MORE FILE ORDERS PRINT", "Y", "END"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        request(c.lines);
        EXPECT_EQ(allWords(), (std::vector<std::string>{"PRINT", "X"}));
        EXPECT_EQ(block().endState(), REQSTS::kFilePartFollows);
        EXPECT_EQ(pendingFilePart(), "ORDERS");
        std::array<char, 8> buffer{};
        EXPECT_EQ(rtLookAhead(buffer), 0);
        // Until the driver starts the next part, the reader stays there.
        EXPECT_EQ(nextWord(), "");
        EXPECT_EQ(block().endState(), REQSTS::kFilePartFollows);

        // The driver's start of the next part: "FILE " and the finished
        // part's file name planted, +156 and +160 cleared.
        plant("FILE                SALES", 0, 0);
        EXPECT_EQ(rtLookAhead(buffer), 5);
        EXPECT_EQ(std::string(buffer.data(), 5), "PRINT");
        EXPECT_EQ(nextWord(), "PRINT");
        EXPECT_EQ(block().endState(), REQSTS::kMoreText);
        EXPECT_EQ(pendingFilePart(), "");
        EXPECT_EQ(allWords(), std::vector<std::string>{"Y"});
        EXPECT_EQ(block().endState(), REQSTS::kRequestEnded);
    }

    // MORE without FILE and a name is an ordinary word.
    request({"PRINT MORE", "BY FILE", "END"});
    EXPECT_EQ(allWords(), (std::vector<std::string>{"PRINT", "MORE", "BY", "FILE"}));
    EXPECT_EQ(block().endState(), REQSTS::kRequestEnded);
    EXPECT_EQ(pendingFilePart(), "");
}

TEST_F(RootReader, NextPass)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"boundary on a line of its own", {"SUM X BY R", "MORE PASS", "SUM Y BY R", "END"}},
        {"boundary inside a line, over two lines", {"SUM X BY R MORE", "PASS SUM Y", "BY R", "END"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        request(c.lines);
        EXPECT_EQ(allWords(), (std::vector<std::string>{"SUM", "X", "BY", "R"}));
        EXPECT_EQ(block().endState(), REQSTS::kPassFollows);
        EXPECT_TRUE(passPending());
        EXPECT_EQ(pendingFilePart(), "");
        std::array<char, 8> buffer{};
        EXPECT_EQ(rtLookAhead(buffer), 0);
        EXPECT_FALSE(rtNextLine());
        // Until the driver clears +156 and +160 for the retrieval step, the reader stays there.
        EXPECT_EQ(nextWord(), "");
        EXPECT_EQ(block().endState(), REQSTS::kPassFollows);
        plant("", 0, 0);
        EXPECT_EQ(nextWord(), "SUM");
        EXPECT_EQ(block().endState(), REQSTS::kMoreText);
        EXPECT_FALSE(passPending());
        EXPECT_EQ(allWords(), (std::vector<std::string>{"Y", "BY", "R"}));
        EXPECT_EQ(block().endState(), REQSTS::kRequestEnded);
    }

    // MORE without PASS right behind it is an ordinary word.
    request({"SUM MORE", "BY PASS", "END"});
    EXPECT_EQ(allWords(), (std::vector<std::string>{"SUM", "MORE", "BY", "PASS"}));
    EXPECT_FALSE(passPending());
}

}  // namespace
