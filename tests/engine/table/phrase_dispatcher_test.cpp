// Tests of the request phrase dispatcher: its decisions watched through the blocks, with phrase
// parsers of the test's own, and whole parses through the library's REQCTL.
#include "engine/table/phrase_dispatcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/fltblk.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/whrsta.h"
#include "engine/blocks/work_pool.h"
#include "platform/engine/common_phrases.h"
#include "platform/engine/root_fields.h"
#include "request_fixture.h"

// Runs small TABLE requests through the phrase dispatcher and checks what they leave in the engine
// blocks, which parsers were called and what the terminal shows. DispatcherTest hands
// compileRequest the parsers built by testParsers; they log into the global script and then run
// either a body set by the test or a default that fills the blocks the dispatcher reads next.
// LibraryDispatcherTest calls REQCTL instead and does not touch script. Script bodies and block
// settings have to be made after SetUp and before parse, since SetUp starts a new script. Tests
// that loop over cases call SetUp and TearDown themselves for every case, so that no case sees the
// blocks of the one before.
extern "C" void REQCTL();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;

std::string currentWord()
{
    const auto reqsts = engineBlock<REQSTS>();
    // The length is clamped at 0 because a negative one, cast to size_t, would become huge and
    // return the whole word buffer instead of an empty string.
    return std::string(reqsts.currentWord().substr(0, static_cast<size_t>(std::max(reqsts.wordLength(), 0))));
}

bool quoted()
{
    return currentWord().rfind("\"", 0) == 0;
}

// The stop condition shared by the default parsers: no word left, a word STAPH knows as the start
// of a phrase, or a quoted text line. The stopping word stays current and unconsumed, so the
// dispatcher can decide on it next.
bool atPhraseOrEnd()
{
    return engineBlock<REQSTS>().wordLength() == 0 || STAPH() != 0 || quoted();
}

// The parsers of a test. The defaults behave as the real parsers do for the blocks the
// dispatcher reads: display objects become columns, BY and ACROSS fields keys and levels, text
// lines are counted; each leaves the next unparsed word current.
struct Script {
    // Parser names in call order, mixed with entries such as "compile -3" from the computed field
    // compiler.
    std::vector<std::string> calls;
    // Keyed by parser name. A body replaces the default altogether, so one that still needs the
    // default's effect must call it itself, as the row total test does with displayObjects.
    std::map<std::string, std::function<void()>> bodies;
    std::function<void(int32_t&)> compute;
    // What accessMethodType answers whatever it is asked. The WHERE cases use 0 to see WHRTST left
    // out for a test without TOTAL.
    int32_t accessType = -1;
    std::vector<int32_t> textKinds;           // REQSTS +152 as the collector found it
    std::vector<std::string> firstWords;      // what IFTEST read first
    std::vector<int16_t> includesFlags;       // WHRSTA +100 while IFTEST ran
    std::vector<int32_t> compileFlags;        // WHRSTA +0 and +56 while WHRCMP ran
    std::vector<std::string> screeningTexts;  // stored texts IFTEST was given
    // A level not yet seen starts at 0 through operator[], so the first key of a level counts as
    // 1.
    std::map<int, int16_t> levelKeys;         // sort keys per verb level
};
// Global because the parser lambdas capture nothing; they look it up when called, so replacing it
// in SetUp also resets parsers built earlier.
Script script;

// Stands in for the verb's object parser. The first rtNextWord steps over the verb itself; words
// that are not fields give no positive lookup and are passed over without complaint, so a test of
// unknown fields needs the library's own parser.
void displayObjects()
{
    auto holdblk = engineBlock<HOLDBLK>();
    for (rtNextWord(); !atPhraseOrEnd(); rtNextWord())
        if (const int32_t field = rtFieldLookup(currentWord(), 1, 3); field > 0)
            VERBST(field, 0);
    // Set even when no column was added, so the current verb level always ends at the columns
    // known so far.
    holdblk.setLastColumnOfVerb(holdblk.verbLevelCount(), holdblk.dataColumnCount());
}

// Appends one key per call and makes no check of a limit. For BY REGION BY CITY it runs twice: the
// key count goes from 0 to 2, and so does the sort count of the current verb level.
void sortField()
{
    rtNextWord();
    auto brkblk = engineBlock<BRKBLK>();
    const int32_t key = brkblk.sortKeyCount() + 1;
    brkblk.setSortKeyCount(key);
    brkblk.setKeyField(key, static_cast<int16_t>(rtFieldLookup(currentWord(), 1, 3)));
    const int16_t level = engineBlock<HOLDBLK>().verbLevelCount();
    // The count is kept per level, not taken from the total, so keys given under a second verb
    // start again from 1.
    brkblk.setVerbSortCount(level, ++script.levelKeys[level]);
    rtNextWord();
}

// Raises the level count and steps over the field name without looking it up, which is enough for
// decisions that depend on ACROSS being there at all.
void acrossField()
{
    rtNextWord();
    auto acrblk = engineBlock<ACRBLK>();
    acrblk.setAcrossLevels(acrblk.acrossLevels() + 1);
    rtNextWord();
}

// Consumes a phrase without effect. It moves at least one word on, past the phrase word, so the
// dispatcher cannot meet the same word again.
void test()
{
    for (rtNextWord(); !atPhraseOrEnd(); rtNextWord()) {
    }
}

void textLines()
{
    auto reqsts = engineBlock<REQSTS>();
    // The message number field carries the kind of text on entry: 2 counts heading lines, any
    // other value footing lines.
    const int32_t kind = reqsts.messageNumber();
    script.textKinds.push_back(kind);
    // The dispatcher sets the error byte before a heading it did not expect; the collector
    // clears it.
    reqsts.setErrorByte(0);
    auto hdtext = engineBlock<HDTEXT>();
    // For kind 3 the current word is still the one before the text, so one step is needed to reach
    // the quote. A heading arrives with its quoted line already current, and the same step there
    // would lose that line.
    if (kind == 3)
        rtNextWord();
    for (; quoted(); rtNextWord()) {
        if (kind == 2)
            hdtext.setHeadingLines(hdtext.headingLines() + 1);
        else
            hdtext.setFootingLines(hdtext.footingLines() + 1);
    }
    // Cleared because the same field holds the number of a real message, which the tests of
    // refused requests read back.
    reqsts.setMessageNumber(0);
}

void parser(const char* name, const std::function<void()>& fallback)
{
    // Logged before the body runs, so a parser that sets the error byte or ends the parse still
    // shows in the calls.
    script.calls.emplace_back(name);
    const auto body = script.bodies.find(name);
    if (body != script.bodies.end())
        body->second();
    else if (fallback)
        fallback();
}

// Builds the table of parsers that compileRequest calls. Block values which the dispatcher holds
// just for the length of a call are sampled in the lambdas, as they can no longer be seen once the
// parse has returned.
PhraseParsers testParsers()
{
    PhraseParsers parsers;
    parsers.VRBOBJ = [] { parser("VRBOBJ", displayObjects); };
    parsers.BYPHR = [] { parser("BYPHR", sortField); };
    parsers.ACRPHR = [] { parser("ACRPHR", acrossField); };
    parsers.ONPHR = [] { parser("ONPHR", test); };
    parsers.RNKPHR = [] { parser("RNKPHR", sortField); };
    parsers.IFTEST = [] {
        script.includesFlags.push_back(engineBlock<WHRSTA>().includesTest());
        // Taken before any word is read, while the unread count still covers the whole stored
        // text; after the first rtNextWord the start would be missing.
        if (engineBlock<SETPAR>().storedTextsParse() == 1) {
            const auto reqsts = engineBlock<REQSTS>();
            script.screeningTexts.emplace_back(reqsts.lineText().substr(0, static_cast<size_t>(reqsts.unreadCount())));
        }
        // A body scripted for IFTEST skips this part, so firstWords stays empty then, while
        // includesFlags above is still filled.
        parser("IFTEST", [] {
            rtNextWord();
            script.firstWords.push_back(currentWord());
            while (!atPhraseOrEnd())
                rtNextWord();
        });
    };
    parsers.WHRCMP = [] {
        const auto whrsta = engineBlock<WHRSTA>();
        // Two entries go in per call, the compiling flag and then the TOTAL flag, so one WHERE
        // TOTAL reads as {1, 1} and one plain WHERE as {1, 0}.
        script.compileFlags.push_back(whrsta.compiling());
        script.compileFlags.push_back(whrsta.wherePhraseTotal());
        // Field, relation and value, and the next unparsed word current.
        parser("WHRCMP", [] {
            // Four steps from WHERE in WHERE UNITS GT 5 followed by BY REGION: UNITS, GT, 5, BY.
            // With WHERE TOTAL the count comes out right when TOTAL is already the current word at
            // the call.
            for (int i = 0; i < 4; ++i)
                rtNextWord();
        });
    };
    // The field test reads a text of its own and leaves the request's next word to be read.
    parsers.WHRTST = [] { parser("WHRTST", rtUnreadWord); };
    parsers.FORPAR = [] { parser("FORPAR", test); };
    parsers.collectTextLines = [] { parser("collectTextLines", textLines); };
    parsers.compileComputedFields = [](int32_t& mode) {
        // The mode is a reference that the compute hook may change, so it is logged as the
        // dispatcher passed it.
        script.calls.push_back("compile " + std::to_string(mode));
        if (script.compute)
            script.compute(mode);
    };
    parsers.accessMethodType = [](std::string_view) { return script.accessType; };
    return parsers;
}

// Calls compileRequest directly with the scripted parsers, so a failure points to the dispatcher's
// own decisions and not to the parsing of a phrase.
class DispatcherTest : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        // Drops bodies and recordings of the case before; anything scripted earlier than this is
        // lost.
        script = Script{};
    }

    // Parses the request lines (the first is the TABLE FILE line, END is added).
    void parse(std::vector<std::string> lines, int16_t outputKind = OUTKND::kScreen)
    {
        // The caller leaves END out. LibraryDispatcherTest does not add it, and its tests write it
        // themselves.
        lines.push_back("END");
        prepare(std::move(lines), outputKind);
        compileRequest(engineSlots(), parsers_, state_);
    }

    bool called(std::string_view name) const
    {
        // Compares whole entries, so a compile call is found by its mode as well, as in "compile
        // -4".
        return std::find(script.calls.begin(), script.calls.end(), name) != script.calls.end();
    }

    // Uses the same lookup arguments as displayObjects and sortField, so expected numbers match
    // what those stored.
    static int32_t field(std::string_view name) { return rtFieldLookup(name, 1, 3); }
    static int32_t error() { return engineBlock<REQSTS>().errorByte(); }

    PhraseParsers parsers_ = testParsers();
    DispatcherState state_;
};

// The sort keys: their fields and flags.
struct Key {
    int16_t field;
    // Holds the key's order word. The counter key cases expect 0 for a shown key, 2 for PRINT's
    // hidden counter and 4 for the counter of a level without sort keys.
    int16_t flags;
    bool operator==(const Key&) const = default;
};

// Keys are numbered from 1 in BRKBLK, while the returned vector starts at 0.
std::vector<Key> keys()
{
    const auto brkblk = engineBlock<BRKBLK>();
    std::vector<Key> found;
    for (int32_t k = 1; k <= brkblk.sortKeyCount(); ++k)
        found.push_back({brkblk.keyField(k), brkblk.keyOrder(k)});
    return found;
}

// Lets gtest print a failed comparison as (field, flags) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Key& key)
{
    return out << "(" << key.field << ", " << key.flags << ")";
}

// Finds the nth field named LIST, counting from 1 in field order, or 0 when there are fewer. A
// request with several verb levels can own several such fields, so the name alone does not tell
// them apart.
int16_t listField(int32_t nth)
{
    const auto fldtab = engineBlock<FLDTAB>();
    int32_t seen = 0;
    for (int32_t f = 1; f <= fldtab.fieldCount(); ++f)
        if (fldtab.field(f).name() == "LIST        " && ++seen == nth)
            return static_cast<int16_t>(f);
    return 0;
}

TEST_F(DispatcherTest, VerbWordsOpenLevelsOfTheirKinds)
{
    struct Case {
        std::string verb;
        int16_t kind;
        bool counting;
        int16_t holdCode;
    };
    const Case cases[] = {
        {"PRINT", 2, false, 0}, {"LIST", 1, false, 0}, {"SUM", 3, false, 0},        {"WRITE", 3, false, 0},
        {"ADD", 3, false, 0},   {"COUNT", 3, true, 0}, {"MULTI-PASS", 3, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb);
        SetUp();
        parse({"TABLE FILE SALES", c.verb + " UNITS"});
        const auto holdblk = engineBlock<HOLDBLK>();
        EXPECT_EQ(error(), 0);
        EXPECT_EQ(holdblk.verbLevelCount(), 1);
        EXPECT_EQ(holdblk.verbKind(1), c.kind);
        EXPECT_EQ(holdblk.holdFormatCode(), c.holdCode);
        EXPECT_EQ(engineBlock<PAGCNT>().phraseCounter(), 1);
        // Zero stands for no count field; a COUNT verb has one, and its number must lead to a
        // field named COUNT.
        const int16_t count = holdblk.countField(1);
        if (c.counting)
            EXPECT_EQ(engineBlock<FLDTAB>().field(count).name(), "COUNT       ");
        else
            EXPECT_EQ(count, 0);
        TearDown();
    }
}

TEST_F(DispatcherTest, CounterKeysOfTheVerbLevels)
{
    // LIST shows its counter, PRINT hides it; a level with no sort key of its own gets a
    // counter key in front of all keys.
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> keyNames;  // the field of each key, LIST for a counter
        std::vector<int16_t> flags;
        std::vector<int16_t> levelCounts;
    };
    // The level counts take in the keys of the levels before: SUM UNITS then PRINT CITY gives
    // level 1 one key and level 2 two, its own hidden counter after the first level's. SUM with a
    // BY of its own gets no counter at all.
    const Case cases[] = {
        {{"SUM UNITS"}, {"LIST"}, {4}, {1}},
        {{"PRINT UNITS BY REGION"}, {"REGION", "LIST"}, {0, 2}, {2}},
        {{"LIST UNITS BY REGION"}, {"REGION", "LIST"}, {0, 0}, {2}},
        {{"SUM UNITS BY REGION"}, {"REGION"}, {0}, {1}},
        // A second verb over a request without sort keys: the first level's counter key comes
        // from the LIST rule, the second level's counter key follows it, hidden.
        {{"SUM UNITS", "PRINT CITY"}, {"LIST", "LIST"}, {4, 2}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.front() + (c.lines.size() > 1 ? " / " + c.lines.back() : ""));
        SetUp();
        std::vector<std::string> lines{"TABLE FILE SALES"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        parse(lines);
        ASSERT_EQ(error(), 0) << terminalText();
        const auto found = keys();
        // Must hold before the loop, which indexes keyNames and flags by the position of the keys
        // found.
        ASSERT_EQ(found.size(), c.keyNames.size());
        int32_t counters = 0;
        for (size_t k = 0; k < found.size(); ++k) {
            // The counter moves on for LIST keys alone, so the first LIST key is expected to name
            // the first LIST field and the second key the second.
            const int16_t expected = c.keyNames[k] == "LIST" ? listField(++counters) : field(c.keyNames[k]);
            EXPECT_EQ(found[k], (Key{expected, c.flags[k]})) << "key " << k + 1;
        }
        for (size_t v = 0; v < c.levelCounts.size(); ++v)
            EXPECT_EQ(engineBlock<BRKBLK>().verbSortCount(static_cast<int32_t>(v + 1)), c.levelCounts[v])
                << "level " << v + 1;
        TearDown();
    }
}

// Without a verb the dispatcher opens a level itself and gives it one column on the first sort
// field. The column is marked as not printed, since REGION already shows as the sort key.
TEST_F(DispatcherTest, OnlySortPhrasesDisplayTheFirstSortField)
{
    parse({"TABLE FILE SALES", "BY REGION"});
    EXPECT_EQ(error(), 0) << terminalText();
    const auto holdblk = engineBlock<HOLDBLK>();
    EXPECT_EQ(holdblk.verbLevelCount(), 1);
    EXPECT_EQ(holdblk.dataColumnCount(), 1);
    EXPECT_EQ(holdblk.columnListCount(), 1);
    EXPECT_EQ(holdblk.lastColumnOfVerb(1), 1);
    EXPECT_EQ(holdblk.columnField(1), field("REGION"));
    EXPECT_TRUE(holdblk.columnNoPrint(1));
}

TEST_F(DispatcherTest, RefusedRequests)
{
    struct Case {
        std::string name;
        std::vector<std::string> lines;
        int32_t message;
        // Runs between SetUp and parse, the one place where a script body or block setting is
        // neither reset nor too late.
        std::function<void()> before;
        int16_t outputKind = OUTKND::kScreen;
    };
    // Each request is well formed up to the one rule it breaks. In the message 23 case, for
    // instance, the first verb has two sort keys and the second just one.
    const Case cases[] = {
        {"nothing to show", {"IF UNITS GT 5"}, 7, {}},
        {"33 sort keys",
         {"PRINT UNITS BY REGION"},
         10,
         [] {
             // One real BY, then the count is raised to 32. PRINT adds its hidden counter key
             // after the BY keys, and that one would be the 33rd.
             script.bodies["BYPHR"] = [] {
                 sortField();
                 engineBlock<BRKBLK>().setSortKeyCount(32);
             };
         }},
        {"fewer sort keys than the verb before", {"SUM UNITS BY REGION BY CITY", "SUM UNITS BY REGION"}, 23, {}},
        {"LIST before another verb", {"LIST UNITS", "SUM UNITS"}, 24, {}},
        {"unsorted with two verbs", {"SUM UNITS", "PRINT CITY"}, 37, [] { engineBlock<HOLDBLK>().setSkipSortFlag(1); }},
        {"unsorted with ACROSS", {"SUM UNITS ACROSS REGION"}, 37, [] { engineBlock<HOLDBLK>().setSkipSortFlag(1); }},
        {"ACROSS in a request of passes", {"SUM UNITS ACROSS REGION"}, 70, {}, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.before)
            c.before();
        std::vector<std::string> lines{"TABLE FILE SALES"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        parse(lines, c.outputKind);
        EXPECT_EQ(error(), 1);
        EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), c.message);
        char number[16];
        // Padded to three digits as the terminal shows it: message 7 is looked for as (ZOL007).
        std::snprintf(number, sizeof number, "(ZOL%03d)", c.message);
        EXPECT_TRUE(printed({number})) << terminalText();
        TearDown();
    }
}

TEST_F(DispatcherTest, RowTotalIsCompiledInItsMode)
{
    struct Case {
        std::string line;
        std::string call;
        int16_t flag;
    };
    // Without ACROSS the total is compiled in mode -3 and the flag is back at 0 afterwards; with
    // ACROSS the mode is -4 and the flag stays 1. The page block records the row total in both
    // cases.
    const Case cases[] = {
        {"SUM UNITS", "compile -3", 0},
        {"SUM UNITS ACROSS REGION", "compile -4", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        script.bodies["VRBOBJ"] = [] {
            // The body replaces the default, so the columns must still be made here before the
            // flag is set.
            displayObjects();
            engineBlock<HOLDBLK>().setRowTotalFlag(1);
        };
        parse({"TABLE FILE SALES", c.line});
        EXPECT_EQ(error(), 0);
        EXPECT_TRUE(called(c.call));
        EXPECT_EQ(engineBlock<HOLDBLK>().rowTotalFlag(), c.flag);
        EXPECT_EQ(engineBlock<SSPAGEBLOCK>().rowTotal(), 1);
        TearDown();
    }
}

TEST_F(DispatcherTest, FootingOptionsPlaceTheFooting)
{
    struct Case {
        std::string line;
        int16_t placement;
    };
    // CENTER alone gives 5, BOTTOM alone 7 and both 6 in either order; a repeated CENTER changes
    // nothing.
    const Case cases[] = {
        {"FOOTING", 0},
        {"FOOTING CENTER", 5},
        {"FOOTING BOTTOM", 7},
        {"FOOTING CENTER BOTTOM", 6},
        {"FOOTING BOTTOM CENTER", 6},
        {"FOOTING CENTER CENTER", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        // The BY after the footing text shows that the parse goes on from the right word once the
        // text is collected.
        parse({"TABLE FILE SALES", "SUM UNITS", c.line, "\"PAGE FOOT\"", "BY REGION"});
        EXPECT_EQ(error(), 0) << terminalText();
        EXPECT_EQ(engineBlock<HDTEXT>().footingPlacement(), c.placement);
        EXPECT_EQ(script.textKinds, std::vector<int32_t>{3});
        EXPECT_EQ(engineBlock<HDTEXT>().footingLines(), 1);
        EXPECT_TRUE(called("BYPHR"));
        TearDown();
    }
}

TEST_F(DispatcherTest, FootingOptionThatIsNoneIsASyntaxError)
{
    parse({"TABLE FILE SALES", "SUM UNITS", "FOOTING LEFT", "\"PAGE FOOT\""});
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL089)", "LEFT"})) << terminalText();
    EXPECT_FALSE(called("collectTextLines"));
}

TEST_F(DispatcherTest, HeadingLines)
{
    parse({"TABLE FILE SALES", "HEADING CENTER", "\"SALES BY REGION\"", "SUM UNITS"});
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(engineBlock<HDTEXT>().headingPlacement(), 5);
    EXPECT_EQ(script.textKinds, std::vector<int32_t>{2});
    EXPECT_EQ(engineBlock<HDTEXT>().headingLines(), 1);
    // HEADING and SUM count as one phrase each; the text line is part of the heading.
    EXPECT_EQ(engineBlock<PAGCNT>().phraseCounter(), 2);
}

// HEADING has to be followed by a quoted line. The message names the word found in its place, and
// the collector is not called.
TEST_F(DispatcherTest, HeadingWithoutTextLineIsASyntaxError)
{
    parse({"TABLE FILE SALES", "HEADING", "SUM UNITS"});
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL9002)", "SUM"})) << terminalText();
    EXPECT_FALSE(called("collectTextLines"));
}

// A bare quoted line opens the heading in first place only. The later one, after the verb, is
// refused as an unknown phrase word, and the error ends the parse before BY.
TEST_F(DispatcherTest, QuotedFirstLineStartsTheHeadingOnlyOnce)
{
    parse({"TABLE FILE SALES", "\"SALES BY REGION\"", "SUM UNITS", "\"LATER\"", "BY REGION"});
    EXPECT_EQ(script.textKinds, std::vector<int32_t>{2});
    EXPECT_EQ(engineBlock<HDTEXT>().headingLines(), 1);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL002)", "LATER"})) << terminalText();
    EXPECT_FALSE(called("BYPHR"));
}

TEST_F(DispatcherTest, WherePhrasesGoToTheirParsers)
{
    struct Case {
        std::string line;
        int32_t accessType;
        std::vector<std::string> calls;
        std::vector<int32_t> compileFlags;   // WHRSTA +0 and +56 during WHRCMP
        std::vector<int16_t> includesFlags;  // WHRSTA +100 during IFTEST
        std::vector<std::string> firstWords;
    };
    // Record limits and INCLUDES go to IFTEST, other tests to WHRCMP. WHRTST follows WHRCMP except
    // where the access type is 0 and the test is not on a TOTAL.
    const Case cases[] = {
        {"WHERE RECORDLIMIT EQ 5", -1, {"VRBOBJ", "IFTEST", "BYPHR"}, {}, {0}, {"RECORDLIMIT"}},
        {"WHERE READLIMIT EQ 5", -1, {"VRBOBJ", "IFTEST", "BYPHR"}, {}, {0}, {"READLIMIT"}},
        {"WHERE REGION INCLUDES EAST", -1, {"VRBOBJ", "IFTEST", "BYPHR"}, {}, {1}, {"REGION"}},
        {"WHERE UNITS GT 5", -1, {"VRBOBJ", "WHRCMP", "WHRTST", "BYPHR"}, {1, 0}, {}, {}},
        {"WHERE UNITS GT 5", 0, {"VRBOBJ", "WHRCMP", "BYPHR"}, {1, 0}, {}, {}},
        {"WHERE TOTAL UNITS GT 5", 0, {"VRBOBJ", "WHRCMP", "WHRTST", "BYPHR"}, {1, 1}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.line << " type " << c.accessType);
        SetUp();
        script.accessType = c.accessType;
        parse({"TABLE FILE SALES", "SUM UNITS", c.line, "BY REGION"});
        EXPECT_EQ(error(), 0) << terminalText();
        EXPECT_EQ(script.calls, c.calls);
        EXPECT_EQ(script.compileFlags, c.compileFlags);
        EXPECT_EQ(script.includesFlags, c.includesFlags);
        EXPECT_EQ(script.firstWords, c.firstWords);
        const auto whrsta = engineBlock<WHRSTA>();
        // Both flags are raised for the length of the call and must be down again, or a later
        // phrase would be parsed as if it were still inside the WHERE.
        EXPECT_EQ(whrsta.compiling(), 0);
        EXPECT_EQ(whrsta.includesTest(), 0);
        TearDown();
    }
}

TEST_F(DispatcherTest, EveryPhraseIsCounted)
{
    parse({"TABLE FILE SALES", "SUM UNITS BY REGION BY CITY", "IF UNITS GT 5", "ON REGION SKIP-LINE"});
    EXPECT_EQ(error(), 0) << terminalText();
    // SUM, two BY, IF and ON make 5: every BY counts, even on the verb's line.
    EXPECT_EQ(engineBlock<PAGCNT>().phraseCounter(), 5);
}

TEST_F(DispatcherTest, TailForcesTheRecordLimitsOfAGoodRequest)
{
    auto setpar = engineBlock<SETPAR>();
    setpar.setLimitForce(1);
    setpar.setAllSetting(2);
    script.bodies["IFTEST"] = [] {
        test();
        // Limits of 0 and 250 both come out as 100, so the forcing replaces a limit that is not
        // set as well as one that is too high.
        engineBlock<RETCNT>().setReadLimit(0);
        engineBlock<RETCNT>().setRecordLimit(250);
    };
    parse({"TABLE FILE SALES", "SUM UNITS", "IF RECORDLIMIT EQ 250"});
    ASSERT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(engineBlock<RETCNT>().readLimit(), 100);
    EXPECT_EQ(engineBlock<RETCNT>().recordLimit(), 100);
    const auto all = engineBlock<RETSTA>().allSegments();
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](std::byte b) { return b == std::byte{0xFF}; }));
}

// A parser that sets this end state stops the parse at once: BY is not reached and the closing
// message 9 stays away, even if the parser also set the error byte, which is kept.
TEST_F(DispatcherTest, EndState3EndsTheParseWithoutComplaint)
{
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "parser failed" : "parser ended");
        SetUp();
        // Static so that the lambda can read it without a capture. It keeps its value between
        // rounds, hence the separate assignment on every pass.
        static bool fail;
        fail = failing;
        script.bodies["IFTEST"] = [] {
            test();
            engineBlock<REQSTS>().setEndState(REQSTS::kEndAfterParse);
            if (fail)
                engineBlock<REQSTS>().setErrorByte(1);
        };
        parse({"TABLE FILE SALES", "SUM UNITS", "IF UNITS GT 5", "BY REGION"});
        EXPECT_EQ(error(), failing ? 1 : 0);
        EXPECT_FALSE(printed({"(ZOL009)"})) << terminalText();
        EXPECT_FALSE(called("BYPHR"));
        TearDown();
    }
}

// Stored screening texts in the work pool: int32 length, 8-character segment name at +4, the
// IF text from +17.
PoolOffset storeTexts(const std::vector<std::pair<std::string, std::string>>& texts)
{
    // Starts at 4 for the zero length that closes the list. The four texts of the test below take
    // 28, 27, 30 and 43 bytes, 132 with the end mark.
    int32_t size = 4;
    for (const auto& text : texts)
        size += 17 + static_cast<int32_t>(text.second.size());
    PoolOffset offset = 0;
    int32_t status = 0;
    rtPoolAlloc(size, offset, status);
    std::byte* place = rtPoolPlace(offset, size);
    int32_t at = 0;
    for (const auto& [segment, text] : texts) {
        // Counts the 17 bytes ahead of the text too, so it is also the distance to the next
        // record: BUDGET GT 0 has 11 characters and its record 28 bytes.
        const int32_t length = 17 + static_cast<int32_t>(text.size());
        storeLittle<int32_t>(place + at, length);
        std::string name = segment;
        // Pads short segment names with blanks and cuts long ones, so the copy of 8 bytes below
        // stays inside the string.
        name.resize(8, ' ');
        std::memcpy(place + at + 4, name.data(), 8);
        std::memcpy(place + at + 17, text.data(), text.size());
        at += length;
    }
    // A length of 0 ends the list; without it a reader would take whatever follows in the pool for
    // another record.
    storeLittle<int32_t>(place + at, 0);
    return offset;
}

TEST_F(DispatcherTest, StoredScreeningTextsOfTheSegmentsUsed)
{
    struct Case {
        std::string shown;
        std::vector<std::string> applied;
    };
    // Texts apply in stored order when their segment is used, directly or as a parent. Those under
    // SYSTEM apply in both cases, and the one for NOSEG in neither.
    const Case cases[] = {
        // A field of the root: its texts and the system's.
        {"DEPT_NAME", {"BUDGET GT 0", "SALARY GT 0 OR SALARY LT 0"}},
        // A pay field: its segment and every parent are used.
        {"GROSS", {"BUDGET GT 0", "GROSS GT 0", "SALARY GT 0 OR SALARY LT 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        SetUp();
        auto fltblk = engineBlock<FLTBLK>();
        fltblk.setTextsActive(1);
        fltblk.setTextsStored(1);
        fltblk.setFirstRecord(storeTexts({{"DEPT", "BUDGET GT 0"},
                                          {"PAYREC", "GROSS GT 0"},
                                          {"NOSEG", "LOCATION EQ X"},
                                          {"SYSTEM", "SALARY GT 0 OR SALARY LT 0"}}));
        parse({"TABLE FILE EMPLOYEE", "PRINT " + c.shown});
        EXPECT_EQ(error(), 0) << terminalText();
        EXPECT_EQ(script.screeningTexts, c.applied);
        // The mark that stored texts are being parsed must be down again, and the request must
        // still count as ended after this extra parsing.
        EXPECT_EQ(engineBlock<SETPAR>().storedTextsParse(), 0);
        EXPECT_EQ(engineBlock<REQSTS>().endState(), REQSTS::kRequestEnded);
        TearDown();
    }
}

// Goes through REQCTL with the library's own parsers, so these tests cover whole requests,
// including the messages that the scripted parsers above do not give.
class LibraryDispatcherTest : public RequestFixture {
protected:
    void parse(std::vector<std::string> lines)
    {
        prepare(std::move(lines));
        REQCTL();
    }
    static int32_t error() { return engineBlock<REQSTS>().errorByte(); }
};

TEST_F(LibraryDispatcherTest, UnknownPhraseWordIsRefusedWithItsWord)
{
    parse({"TABLE FILE SALES", "SHOW UNITS BY REGION", "END"});
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL002)", "SHOW"})) << terminalText();
    EXPECT_FALSE(printed({"(ZOL009)"}));
    // The word is refused before it counts as a phrase.
    EXPECT_EQ(engineBlock<PAGCNT>().phraseCounter(), 0);
}

TEST_F(LibraryDispatcherTest, FilePhraseInsideTheRequestIsOutOfPlace)
{
    parse({"TABLE FILE SALES", "FILE SALES", "PRINT UNITS", "END"});
    EXPECT_EQ(error(), 1);
    // FILE is a known phrase word, so it gets message 12 for its place and not message 2 for an
    // unknown word.
    EXPECT_TRUE(printed({"(ZOL012)", "FILE"})) << terminalText();
    EXPECT_FALSE(printed({"(ZOL9001)"})) << terminalText();
}

TEST_F(LibraryDispatcherTest, UnknownFieldIsRefusedWithItsWord)
{
    struct Case {
        std::string line;
        std::string word;
    };
    // The bad name sits in different places: among the objects, behind a prefix, after a title and
    // AND, and after WITHIN. With a prefix the message shows the word as written, AVE.NOSUCH.
    const Case cases[] = {
        {"PRINT UNITS NOSUCH BY REGION", "NOSUCH"},
        {"SUM AVE.NOSUCH", "AVE.NOSUCH"},
        {"SUM UNITS AS 'UNITS SOLD' AND NOSUCH", "NOSUCH"},
        {"PRINT UNITS WITHIN NOSUCH", "NOSUCH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        parse({"TABLE FILE SALES", c.line, "END"});
        EXPECT_EQ(error(), 1);
        EXPECT_TRUE(printed({"(ZOL003)", c.word})) << terminalText();
        EXPECT_FALSE(printed({"(ZOL9001)"})) << terminalText();
        EXPECT_TRUE(printed({"(ZOL009)"})) << terminalText();
        TearDown();
    }
}

TEST_F(LibraryDispatcherTest, VerbPhrasesOfEveryKindParse)
{
    struct Case {
        std::string line;
        int16_t kind;
    };
    const Case cases[] = {
        {"PRINT UNITS AND REGION", 2},
        {"LIST UNITS", 1},
        {"SUM AVE.UNITS RPCT.UNITS", 3},
        {"SUM PCT.CNT.UNITS/I8 AS 'X'", 3},
        {"WRITE UNITS OVER CITY", 3},
        {"ADD UNITS NOPRINT", 3},
        {"COUNT *", 3},
        {"MULTI-PASS UNITS", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        parse({"TABLE FILE SALES", c.line, "END"});
        EXPECT_EQ(error(), 0);
        // The bare start of a message number matches any engine message, so this asks for a
        // terminal without one.
        EXPECT_FALSE(printed({"(ZOL"})) << terminalText();
        EXPECT_EQ(engineBlock<HOLDBLK>().verbLevelCount(), 1);
        EXPECT_EQ(engineBlock<HOLDBLK>().verbKind(1), c.kind);
        EXPECT_EQ(engineBlock<PAGCNT>().phraseCounter(), 1);
        TearDown();
    }
}

TEST_F(LibraryDispatcherTest, EmptyRequestFails)
{
    parse({"TABLE FILE SALES", "END"});
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(engineBlock<PAGCNT>().phraseCounter(), 0);
    EXPECT_EQ(engineBlock<REQSTS>().endState(), REQSTS::kRequestEnded);
}

TEST_F(LibraryDispatcherTest, MissingMasterEndsTheParse)
{
    parse({"TABLE FILE NOSUCH", "PRINT UNITS", "END"});
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"NOSUCH"})) << terminalText();
    // Message 2 would mean that the lines after the failed FILE were still being read as phrases.
    EXPECT_FALSE(printed({"(ZOL002)"})) << terminalText();
    EXPECT_FALSE(printed({"(ZOL9001)"})) << terminalText();
}

TEST_F(LibraryDispatcherTest, EveryReportHasItsPageAndLineNumbers)
{
    parse({"TABLE FILE SALES", "PRINT UNITS", "END"});
    const auto fldtab = engineBlock<FLDTAB>();
    const int32_t page = engineBlock<PAGCNT>().pageNumberField();
    // Above the source fields, so the page number was added by the engine and is not a field of
    // the file; the line number takes the very next place.
    ASSERT_GT(page, fldtab.sourceFieldCount());
    EXPECT_EQ(fldtab.field(page).name(), "TABPAGENO   ");
    EXPECT_EQ(fldtab.field(page + 1).name(), "TABLINENO   ");
}

TEST_F(LibraryDispatcherTest, CrossReferenceIsResolvedToItsHostField)
{
    parse({"TABLE FILE EMPLOYEE", "PRINT JOB_DESC", "END"});
    EXPECT_FALSE(printed({"(ZOL370)"})) << terminalText();
    EXPECT_FALSE(printed({"(ZOL731)"})) << terminalText();
    const int32_t jobs = rtSegmentFind("JOBSEG");
    const int32_t employee = rtSegmentFind("EMPLOYEE");
    // Checked first because jobs is used as an index into the segment table below.
    ASSERT_GT(jobs, 0);
    const int16_t host = engineBlock<SEGTAB>().segment(jobs).crossReferenceField();
    EXPECT_EQ(engineBlock<FLDTAB>().field(host).name(), "JOBCODE     ");
    // The host field belongs to EMPLOYEE, the segment that refers to JOBSEG, and not to JOBSEG
    // itself.
    EXPECT_EQ(engineBlock<FLDTAB>().field(host).segment(), employee);
}

TEST_F(LibraryDispatcherTest, QuotedFirstLineGoesToTheTextCollector)
{
    parse({"TABLE FILE SALES", "\"SALES BY REGION\"", "SUM UNITS", "END"});
    EXPECT_EQ(engineBlock<HDTEXT>().headingLines(), 1);
    // The heading collected, the rest of the request parses.
    EXPECT_EQ(error(), 0);
    EXPECT_FALSE(printed({"(ZOL"})) << terminalText();
}

}  // namespace
}  // namespace zolva::engine::table
