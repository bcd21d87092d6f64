// LET words: how statements are read, how later lines are changed, and a report of zavize
// through LET words that reads as its expansion does.
#include "platform/engine/let_words.h"

#include "tests/support/scratch_dir.h"
#include "tests/support/test_place.h"
#include "zavize_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

// Checks LET words at two levels: the parsing and replacing functions are called directly, then
// the zavize program is run on whole requests. applyLetStatement takes what parseLetLine read and
// changes the words that substituteLetWords and letWords see. Those words outlive a call, so the
// test that applies statements clears them first and last. wordsOf flattens a statement into
// WORD=phrase strings, so one vector comparison covers words, phrases and their order.
std::vector<std::string> wordsOf(const LetStatement& s)
{
    std::vector<std::string> out;
    for (const LetWord& w : s.set)
        out.push_back(w.word + "=" + w.phrase);
    return out;
}

TEST(LetWordsTest, ReadsLinesAndBlocks)
{
    struct Case {
        const char* text;
        std::vector<std::string> set;
    };
    // A word given in lower case comes back in upper case, while its phrase keeps its case and its
    // quotes. A semicolon inside quotes does not end the statement.
    const Case cases[] = {
        {"DAYS = 365", {"DAYS=365"}},
        {"A = 1; B = 2", {"A=1", "B=2"}},
        {"a = 'x; y';", {"A='x; y'"}},
        {"T = SUM UNITS BY PRODUCT", {"T=SUM UNITS BY PRODUCT"}},
    };
    for (const Case& c : cases) {
        const LetStatement s = parseLetLine(c.text);
        EXPECT_TRUE(s.error.empty()) << c.text << ": " << s.error;
        EXPECT_EQ(wordsOf(s), c.set) << c.text;
    }
    // Without a semicolon a statement runs on into the next line, joined by one blank: "T = FIRST"
    // and "SECOND;" make one phrase. The last statement of a block needs no semicolon.
    const std::vector<std::string> block = {"T = FIRST", "SECOND;", "U = 3"};
    EXPECT_EQ(wordsOf(parseLetBlock(block)), (std::vector<std::string>{"T=FIRST SECOND", "U=3"}));
    const LetStatement clear = parseLetLine("CLEAR A B");
    EXPECT_EQ(clear.cleared, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(parseLetLine("CLEAR").clearAll);
    // In turn: a quote left open, no equals sign, a blank inside the word, and no word at all.
    for (const char* bad : {"X = 'open", "NO EQUALS HERE", "MY WORD = 1", "= 1"})
        EXPECT_FALSE(parseLetLine(bad).error.empty()) << bad;
}

TEST(LetWordsTest, ReplacesWholeWordsOutsideQuotesOnce)
{
    applyLetStatement(parseLetLine("CLEAR"));
    // UNITS is both the phrase of N and a word itself, so a second pass over a line would turn SUM
    // N into SUM RETURNS.
    applyLetStatement(parseLetLine("N = UNITS; UNITS = RETURNS; Q = 'IN QUOTES'"));
    struct Case {
        const char* line;
        const char* read;
    };
    // A word matches in either case, but only whole: a neighbouring letter, digit, underscore or
    // leading ampersand makes it another word, while parentheses and a plus sign bound it.
    const Case cases[] = {
        {"SUM N BY PRODUCT", "SUM UNITS BY PRODUCT"},  // the phrase is not read again
        {"sum n", "sum UNITS"},
        {"PRINT NN N1 N_ &N", "PRINT NN N1 N_ &N"},
        {"IF X EQ 'N' OR Y EQ \"N\" THEN N", "IF X EQ 'N' OR Y EQ \"N\" THEN UNITS"},
        {"Q", "'IN QUOTES'"},
        {"(N+N)", "(UNITS+UNITS)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(substituteLetWords(c.line), c.read) << c.line;
    applyLetStatement(parseLetLine("CLEAR N"));
    EXPECT_EQ(substituteLetWords("SUM N"), "SUM N");
    applyLetStatement(parseLetLine("CLEAR"));
    EXPECT_TRUE(letWords().empty());
}

TEST(LetWordsTest, AReportThroughLetWordsIsItsExpansion)
{
    if (!fs::exists(zolva::test::zavizeProgram()))
        ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
    zolva::test::ScratchDir scratch("zolva-let");
    for (const auto& entry : fs::directory_iterator(fs::path(ZOLVA_FIXTURES) / "engine" / "join"))
        fs::copy_file(entry.path(), scratch.path() / entry.path().filename());
    const std::string expanded = "TABLE FILE SALES\nSUM UNITS BY PRODUCT\nWHERE PRODUCT NE 'P3'\nEND\n";
    const auto plain = zolva::test::runZavize(scratch.path(), expanded);
    // Both forms of LET are used: two words on one line, then a block up to END whose phrase for
    // SKIP spans two lines.
    const auto through = zolva::test::runZavize(scratch.path(),
                                                "LET TOTAL = SUM UNITS; KEY = PRODUCT\nLET\nSKIP = WHERE PRODUCT\nNE "
                                                "'P3';\nEND\nTABLE FILE SALES\nTOTAL BY KEY\nSKIP\nEND\n");
    // The expanded request must succeed first, or two equal failures would pass the comparison of
    // outputs.
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_EQ(through.status, 0) << through.output;
    EXPECT_EQ(through.output, plain.output);

    // A refused LET defines nothing, and the run goes on to answer the ? LET after it.
    const auto unclosed = zolva::test::runZavize(scratch.path(), "LET A = 'OPEN\n? LET\n");
    EXPECT_NE(unclosed.status, 0);
    EXPECT_NE(unclosed.output.find("(ZOL10735) LET NOT UNDERSTOOD: QUOTE NOT CLOSED"), std::string::npos)
        << unclosed.output;
    EXPECT_NE(unclosed.output.find(" NO LET WORDS"), std::string::npos) << unclosed.output;
    // Here the input ends before the END that closes a block.
    const auto unended = zolva::test::runZavize(scratch.path(), "LET\nA = 1\n");
    EXPECT_NE(unended.output.find("(ZOL10736)"), std::string::npos) << unended.output;
}

}  // namespace
