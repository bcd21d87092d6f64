// The painter's request grammar: the clauses of a request as a tree of kinds and tokens in request
// order, the totals of a sort phrase as the table's, the clauses it does not model named, bad
// requests refused with a reason, and no crash on any word sequence.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/qnparse/request_tree.h"
#include "platform/qnparse/request_words.h"

namespace {

using namespace zolva::qnparse;

// The tree in one line: kind:token, children in parentheses, siblings after a blank.
std::string flat(const RequestTree& tree, int32_t node)
{
    std::string out;
    // Node number 0 means no node: it ends the walk along the siblings here and marks a node
    // without children below.
    for (; node != 0; node = tree.node(node).nextSibling) {
        if (!out.empty())
            out += ' ';
        const ParseNode& n = tree.node(node);
        // The kind is printed as its number and the token only when there is one, so a field UNITS
        // reads 66:UNITS and the node around it 65(66:UNITS). The expected strings below are in
        // this form.
        out += std::to_string(n.kind);
        if (!n.token.empty())
            out += ':' + n.token;
        if (n.firstChild != 0)
            out += '(' + flat(tree, n.firstChild) + ')';
    }
    return out;
}

// Parses a request and prints what hangs below the root, so the root itself never shows in an
// expected string. A refusal comes back as text starting with "error: ", which makes the
// comparison in the test fail with the parser's own reason on display.
std::string clauses(std::string_view text)
{
    const RequestParse parse = parseTableRequest(text);
    if (!parse.ok)
        return "error: " + parse.error;
    return flat(parse.tree, parse.tree.node(parse.tree.root()).firstChild);
}

// The numbers in the expected trees are node kinds, so renumbering a kind breaks these cases even
// when the shape of the tree stays right.
TEST(RequestGrammarTest, ClausesBecomeNodesOfTheirKindsInRequestOrder)
{
    struct Case {
        const char* name;
        const char* text;
        const char* tree;
    };
    // In the first case SUM becomes 1, holding one list 64 with a 65 for each field, and BY REGION
    // becomes its sibling 48(47(131:REGION)). Unquoted words come out in upper case (out gives
    // OUT) while quoted titles keep theirs, and A/D12.2 is split into the name 66:A and the format
    // 71:D12.2. The expressions of COMPUTE, RECAP, WHERE and IF leave no nodes, so WHERE U GT 1;
    // is a bare 158. A total on a sort phrase is not nested in it: it follows as its own 117:TABLE
    // node.
    const Case cases[] = {
        {"sum by", "TABLE FILE SALES\nSUM UNITS AND REVENUE\nBY REGION\nEND",
         "67:SALES 1(64(65(66:UNITS) 65(66:REVENUE))) 48(47(131:REGION))"},
        {"lower case words", "table file sales\nsum units\nby region\nend",
         "67:SALES 1(64(65(66:UNITS))) 48(47(131:REGION))"},
        {"titles and noprint",
         "TABLE FILE SALES\nSUM AVE.UNIT_PRICE AS 'Average,Price' UNITS NOPRINT CNT.X AS TOTAL\nEND",
         "67:SALES 1(64(65(66:AVE.UNIT_PRICE 119:'Average,Price') 65(66:UNITS 121:NOPRINT) 65(66:CNT.X 118:TOTAL)))"},
        {"quote in a title", "TABLE FILE S\nPRINT A AS 'It''s'\nEND", "67:S 125(64(65(66:A 119:'It's')))"},
        {"reformat", "TABLE FILE S\nWRITE A/D12.2\nEND", "67:S 151(64(65(66:A 71:D12.2)))"},
        {"print star and count", "TABLE FILE S\nPRINT *\nCOUNT A\nADD B\nEND",
         "67:S 125(64(36:*)) 59(64(65(66:A))) 160(64(65(66:B)))"},
        {"compute in a verb list", "TABLE FILE P\nPRINT A\nAND COMPUTE M/D7.2 = A - B; AS 'Margin'\nCOMPUTE N=A;\nEND",
         "67:P 125(64(65(66:A) 51(66:M 71:D7.2 119:'Margin') 51(66:N)))"},
        {"over", "TABLE FILE S\nPRINT A OVER B\nEND", "67:S 125(64(65(66:A) 122:OVER 65(66:B)))"},
        {"highest with limit and across",
         "TABLE FILE S\nSUM U\nBY HIGHEST 5 U NOPRINT\nACROSS C AS 'Cat' IN-GROUPS-OF 10\nEND",
         "67:S 1(64(65(66:U))) 48(101:HIGHEST(37:5) 47(131:U 121:NOPRINT)) 35(34(131:C 119:'Cat' 108:10))"},
        {"break clauses",
         "TABLE FILE S\nSUM U\nBY R SUB-TOTAL PAGE-BREAK REPAGE SKIP-LINE UNDER-LINE\nBY C SUBTOTAL U AS 'Total' "
         "RECOMPUTE SUMMARIZE MULTILINES\nEND",
         "67:S 1(64(65(66:U))) 48(47(131:R 147 129:PAGE-BREAK 142:SKIP-LINE 154:UNDER-LINE)) "
         "48(47(131:C 150(131:U 42:'Total') 128 152(112:MULTILINES)))"},
        {"on phrase with heading lines and when",
         "TABLE FILE S\nPRINT U\nBY R\nON R SUBHEAD\n\"Region <R\"\n\"second\"\nWHEN U GT 1\nON R SUBFOOT\n\"x\"\nEND",
         "67:S 125(64(65(66:U))) 48(47(131:R)) 116(131:R 149(96(95:\"Region <R\" 95:\"second\")) 156:WHEN) "
         "116(131:R 148(96(95:\"x\")))"},
        {"break compute and recap", "TABLE FILE S\nSUM U\nBY R\nON R COMPUTE X/I5 = U * 2; RECAP Y = U;\nEND",
         "67:S 1(64(65(66:U))) 48(47(131:R)) 116(131:R 50(31(66:X 71:I5)) 127(31(66:Y)))"},
        {"headings", "TABLE FILE S\nHEADING CENTER\n\"a\"\nFOOTING CENTER BOTTOM\n\"b\"\nFOOTING\n\"c\"\nPRINT U\nEND",
         "67:S 98(97:CENTER 96(95:\"a\")) 69(63:CENTER 62:BOTTOM 96(95:\"b\")) 69(96(95:\"c\")) 125(64(65(66:U)))"},
        {"where and if", "TABLE FILE S\nPRINT U\nWHERE U GT 1;\nWHERE IF R EQ 'A B'\nIF C EQ X;Y\nEND",
         "67:S 125(64(65(66:U))) 158 158(14) 106"},
        {"on table outputs",
         "TABLE FILE S\nPRINT U\nON TABLE HOLD AS out FORMAT DBASE3 APPEND\nON TABLE PCHOLD\nON TABLE SAVB AS X\n"
         "ON TABLE SAVE\nEND",
         "67:S 125(64(65(66:U))) 117:TABLE(103:HOLD(102:HOLD 40:OUT 136:DBASE3 39:APPEND)) 117:TABLE(103:PCHOLD) "
         "117:TABLE(134:SAVB(40:X)) 117:TABLE(137:SAVE)"},
        {"on table settings and totals",
         "TABLE FILE S\nSUM U\nON TABLE SET STYLE OFF AND PAGE-NUM = ON\nON TABLE SET SQUEEZE=ON\nON TABLE "
         "COLUMN-TOTAL U ROW-TOTAL\nON TABLE NOTOTAL\nEND",
         "67:S 1(64(65(66:U))) 117:TABLE(138:SET(131:STYLE 131:OFF) 138:SET(131:PAGE-NUM 131:ON)) "
         "117:TABLE(138:SET(131:SQUEEZE 131:ON)) 117:TABLE(49:COLUMN-TOTAL 131:U) 117:TABLE(130:ROW-TOTAL) "
         "117:TABLE(114:NOTOTAL)"},
        {"sort-phrase totals are the table's",
         "TABLE FILE SALES\nSUM REVENUE\nBY REGION ROW-TOTAL\nACROSS CATEGORY COLUMN-TOTAL\nEND",
         "67:SALES 1(64(65(66:REVENUE))) 48(47(131:REGION)) 117:TABLE(130:ROW-TOTAL) 35(34(131:CATEGORY)) "
         "117:TABLE(49:COLUMN-TOTAL)"},
        {"table subfoot", "TABLE FILE S\nPRINT U\nON TABLE SUBFOOT\n\"note\"\nEND",
         "67:S 125(64(65(66:U))) 117:TABLE(148:SUBFOOT(96(95:\"note\")))"},
        {"run ends the request and comments pass", "TABLE FILE S\n-* a note\nPRINT U\nRUN", "67:S 125(64(65(66:U)))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clauses(c.text), c.tree) << c.name;
}

// A clause outside the model is not an error: the parse still succeeds, and a node of kind 900
// carries the name of the clause, so a caller can tell which one stopped the reading.
TEST(RequestGrammarTest, ClausesThePainterDoesNotModelAreNamed)
{
    struct Case {
        const char* name;
        const char* text;
        const char* tree;
    };
    // Clauses before the unknown one keep their nodes, and those after it are dropped. In the
    // multi-pass case even the later SUM U BY R leaves nothing behind. An unknown clause under ON
    // TABLE is reported inside the 117:TABLE node with its full phrase instead of at the top
    // level.
    const Case cases[] = {
        {"multi-pass", "TABLE FILE S\nMULTI-PASS U BY R\nMORE PASS\nSUM U BY R\nEND", "67:S 900:MULTI-PASS"},
        {"ranked", "TABLE FILE S\nPRINT U\nRANKED BY R\nEND", "67:S 125(64(65(66:U))) 900:RANKED"},
        {"fold-line", "TABLE FILE S\nPRINT U\nBY R FOLD-LINE\nEND",
         "67:S 125(64(65(66:U))) 48(47(131:R)) 900:FOLD-LINE"},
        {"what follows is not read", "TABLE FILE S\nSUM U\nRANKED BY R\nON MATCH OLD-OR-NEW\nEND",
         "67:S 1(64(65(66:U))) 900:RANKED"},
        {"table recap", "TABLE FILE S\nSUM U\nON TABLE RECAP X = U * 2;\nEND",
         "67:S 1(64(65(66:U))) 117:TABLE(900:ON TABLE RECAP)"},
        {"verb option", "TABLE FILE S\nSUM U IN 20\nEND", "67:S 1(64(65(66:U))) 900:IN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clauses(c.text), c.tree) << c.name;
}

// These texts break the grammar itself, unlike the clauses above that are merely not modelled, so
// the parse has to fail.
TEST(RequestGrammarTest, BrokenRequestsAreRefusedWithAReason)
{
    // In order: nothing at all, no TABLE FILE, no file name, no END, BY without a field, an
    // unknown word after ON TABLE, a quoted word where a clause should start, a second word after
    // a sort field, and a COMPUTE whose expression is not closed by a semicolon.
    const char* broken[] = {
        "",
        "SUM U\nEND",
        "TABLE FILE\n",
        "TABLE FILE S\nSUM U\n",
        "TABLE FILE S\nBY\nEND",
        "TABLE FILE S\nSUM U\nON TABLE FROBNICATE\nEND",
        "TABLE FILE S\n'quoted'\nEND",
        "TABLE FILE S\nSUM U\nBY R S\nEND",
        "TABLE FILE S\nPRINT COMPUTE X = 1\nEND",
    };
    for (const char* text : broken) {
        const RequestParse parse = parseTableRequest(text);
        EXPECT_FALSE(parse.ok) << text;
        // A refusal without a message would leave the user with nothing to act on, so the reason
        // is required as well as the failure.
        EXPECT_FALSE(parse.error.empty()) << text;
    }
}

TEST(RequestGrammarTest, AnySequenceOfWordsIsReadOrRefusedWithoutACrash)
{
    // The list mixes clause words with awkward pieces: quotes that never close, a lone semicolon,
    // a comment start and a field reference outside any heading.
    std::vector<std::string> words{
        "TABLE", "FILE",  "S",       "SUM", "PRINT", "BY", "ACROSS", "ON",      "TABLE",   "HOLD",      "AS",  "'x'",
        "\"h",   "\"h\"", "WHERE",   "IF",  "WHEN",  ";",  "=",      "COMPUTE", "SUBHEAD", "SUB-TOTAL", "SET", "FORMAT",
        "END",   "RUN",   "HIGHEST", "5",   "<F",    "'",  "\"",     "AND",     "OVER",    "FOR",       "-*"};
    // The fixed seed gives the same 3000 texts on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        // Even rounds start with a valid head so that the words reach the clause rules; odd rounds
        // mostly exercise the refusal of a bad start. With a count of 0 an odd round parses the
        // empty text.
        std::string text = round % 2 == 0 ? "TABLE FILE S\n" : "";
        const int count = static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i) {
            text += words[random() % words.size()];
            // About one word in four ends its line, which varies where quotes, comments and
            // headings are cut off.
            text += random() % 4 == 0 ? '\n' : ' ';
        }
        const RequestParse parse = parseTableRequest(text);
        // Whether a random text is valid is unknown here, so the check is on the rule that holds
        // for both outcomes: an error text is present exactly when the parse failed.
        EXPECT_EQ(parse.ok, parse.error.empty()) << text;
    }
}

TEST(RequestGrammarTest, QuotedWordsFollowTheLanguagesRules)
{
    struct Case {
        const char* line;
        const char* text;
        size_t end;
        bool closed;
    };
    // Single quotes are stripped and a doubled one inside becomes one, so 'it''s' gives it's;
    // double quotes stay in the text. The end is the offset just past the closing quote, 7 for
    // 'it''s', or the length of the line when the quote never closes.
    const Case cases[] = {
        {"'abc' x", "abc", 5, true},
        {"'it''s'", "it's", 7, true},
        {"'open", "open", 5, false},
        {"\"head <F\" x", "\"head <F\"", 9, true},
        {"\"no close", "\"no close", 9, false},
    };
    for (const auto& c : cases) {
        const std::string_view line = c.line;
        const QuotedWord w = scanQuotedWord(line, 0, line.size(), line.size());
        EXPECT_EQ(w.text, c.text) << c.line;
        EXPECT_EQ(w.end, c.end) << c.line;
        EXPECT_EQ(w.closed, c.closed) << c.line;
    }
}

}  // namespace
