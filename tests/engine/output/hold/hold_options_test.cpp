// Tests of the HOLD options: the phrases after HOLD, SAVE, SAVB and PCHOLD read through the
// real word reader, in a TABLE request (mode 1) and as the engine program's own command (mode 0).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setopt.h"
#include "engine/output/hold/held_index.h"
#include "engine/output/hold/hold_options.h"
#include "engine/entry_points.h"
#include "platform/engine/stat_transfer_calls.h"
#include "platform/win/names.h"
#include "tests/engine/table/request_fixture.h"

namespace zolva::engine::output {
namespace {

using testing::RequestFixture;

// Runs option phrases through the reader and compares what they leave in the engine blocks and on
// the terminal. parseInRequest reaches the reader through REQCTL inside a request, while
// parseCommand parses a report first and then calls HOLPAR itself; expectCase judges both by the
// same table row. The blocks are shared state, so the loops call again() before each phrase. The
// defaults in a row are those of a plain HOLD, and a negative missing or titles, or a null
// savedName, switches that check off.
struct Case {
    const char* phrase;  // the verb and its options
    int16_t code;        // HOLD format code afterwards
    int32_t message;     // the message issued, 0 none
    const char* holdName = "ZOL$HOLD";
    int32_t missing = 1;
    int32_t variant = 0;  // ZOLCALC variant, titles and start cell
    int32_t titles = -1;
    const char* startCell = nullptr;
    const char* savedName = nullptr;
    std::vector<const char*> index = {};
};

// The options as both modes read them; cases marked mode1 differ in mode 0.
const std::vector<Case> kCases = {
    {"HOLD", 2, 0},
    {"HOLD AS SALESH MISSING OFF", 2, 0, "SALESH", 0},
    {"SAVE AS X FORMAT DIF", 7, 0, "X", 0},
    {"SAVE FORMAT DIF AS X", 7, 0, "X", 0},
    {"SAVB FORMAT DIF", 4, 2, "ZOL$HOLD", 0},
    {"PCHOLD FORMAT WKS", 29, 160},
    {"PCHOLD FORMAT COMMA", 109, 0, "ZOL$HOLD", -1},
    {"PCHOLD FORMAT DIF", 107, 0, "ZOL$HOLD", -1},
    {"PCHOLD", 29, 0, "ZOL$HOLD", -1},
    {"HOLD FORMAT CALCC IN 5,3", 17, 0, "ZOL$HOLD", 1, 2, 1, "5,3     "},
    {"HOLD FORMAT CALC NOTITLES", 17, 0, "ZOL$HOLD", 1, 0, 0, ".       "},
    {"HOLD FORMAT ZOLVA AS SALES INDEX REGION PRODUCT",
     2,
     0,
     "ZOL$HOLD",
     1,
     0,
     -1,
     nullptr,
     "SALES   ",
     {"REGION", "PRODUCT"}},
    {"HOLD AS T FORMAT ZOLVA INDEX REGION", 2, 0, "ZOL$HOLD", 1, 0, -1, nullptr, "T       ", {"REGION"}},
    {"HOLD FORMAT ZOLVA INDEX NOSUCH", 2, 3},
    {"HOLD AS A.B", 2, 10052, "A.B"},
    {"HOLD AS A/B", 2, 10052, "A/B"},
    {"HOLD AS A\\B", 2, 10052, "A\\B"},
    {"SAVE AS ../X", 3, 10052, "ZOL$HOLD", 0},
    {"HOLD FORMAT NOSUCH", 2, 160},
    {"HOLD FORMAT", 2, 9},
    {"HOLD AS", 2, 9},
    {"HOLD AS X AS Y", 2, 2, "X"},
    {"HOLD FORMAT DIF FORMAT COMMA", 7, 2},
    {"HOLD MISSING ON MISSING OFF", 2, 2},
    {"HOLD MISSING MAYBE", 2, 169},
    {"HOLD FORMAT ALPHA AND MISSING OFF", 2, 0, "ZOL$HOLD", 0},
    {"HOLD FORMAT DBASE", 31, 0},
    // PostScript: the driver writes the file of the HOLD name; no HOLD format code.
    {"HOLD FORMAT POST", 0, 0},
    {"HOLD FORMAT PS AS PSREPORT", 0, 0, "PSREPORT"},
};

// The mark of a message on the terminal: "(ZOL002)", "(ZOL10052)".
std::string messageMark(int32_t number)
{
    std::string digits = std::to_string(number);
    // Pads short numbers to three digits: 2 becomes "002", while 160 and 10052 stay as they are.
    // The size test also keeps the unsigned subtraction from wrapping for five digits.
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return "(ZOL" + digits + ")";
}

class HoldOptionsTest : public RequestFixture {
protected:
    void TearDown() override
    {
        // Takes away the hook a test may have set, so that it does not decide the statistics
        // formats of the next test.
        setStatisticsTransferOpen(nullptr);
        RequestFixture::TearDown();
    }

    // Mode 1: the phrase in ON TABLE of a request, HEADING after it.
    void parseInRequest(const std::string& phrase)
    {
        // HEADING follows the options on purpose: if the reader stops at the wrong word, the
        // heading line is lost and PhrasesInARequest notices it.
        prepare({"TABLE FILE SALES", "SUM UNITS BY REGION", "ON TABLE " + phrase, "HEADING", "\"AFTER\"", "END"});
        REQCTL();
    }

    // Mode 0: the phrase as the engine program's command after a report, the HOLD name set as
    // the program sets it.
    int16_t parseCommand(const std::string& phrase, int32_t context = 1)
    {
        // A phrase of one word has no blank, so verbEnd is npos and substr takes the whole phrase
        // as the verb.
        const size_t verbEnd = phrase.find(' ');
        const std::string verb = phrase.substr(0, verbEnd);
        // HOLPAR gets the verb as a number, not as text: SAVE is 1, SAVB 2, PCHOLD 3 and anything
        // else, here HOLD, is 0.
        const int16_t kind = verb == "SAVE" ? 1 : verb == "SAVB" ? 2 : verb == "PCHOLD" ? 3 : 0;
        // The fields are those of the report just run.
        prepare({"TABLE FILE SALES", "SUM UNITS BY REGION", "END"});
        REQCTL();
        engineBlock<OUTKND>().setCommandContext(context);
        engineBlock<HLDNAM>().setHoldName("ZOL$HOLD");
        // HOLD and PCHOLD start with the flag at 1, SAVE and SAVB at 0. This is why the SAVE rows
        // of the table expect 0 without any MISSING option.
        engineBlock<HLDNAM>().setMissingFlag(kind == 0 || kind == 3 ? 1 : 0);
        // Reading starts just behind the verb, since the verb already went into kind. For "SAVE AS
        // X" that is position 4; for "HOLD" alone it is the end of the text, so no option follows.
        setRequestText({phrase}, 0, verbEnd == std::string::npos ? phrase.size() : verbEnd);
        const int16_t mode = 0;
        int16_t status = -1;
        HOLPAR(&kind, &mode, &status);
        return status;
    }

    // defaultName: the HOLD name before the options, "ZOL$HOLD" in both modes.
    void expectCase(const Case& c, std::string_view defaultName)
    {
        const HOLDBLK hold = engineBlock<HOLDBLK>();
        const HLDNAM names = engineBlock<HLDNAM>();
        if (c.message != 0) {
            // A refused phrase must show its message mark and also set the error byte, which later
            // phases of a request depend on.
            EXPECT_TRUE(printed({messageMark(c.message)})) << terminalText();
            EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 1);
        } else {
            // Looks for the start of the mark without a number, so any engine message at all fails
            // a row that expects none.
            EXPECT_FALSE(printed({"(ZOL"})) << terminalText();
        }
        if (c.message == 9001)
            return;
        EXPECT_EQ(hold.holdFormatCode(), c.code);
        // The name is compared for accepted phrases and for message 10052 only. That message can
        // leave the refused name in place, as "HOLD AS A.B" does, or the default, as "SAVE AS
        // ../X" does. After other messages only the format code has been checked.
        if (c.message == 0 || c.message == 10052) {
            const std::string_view name =
                std::string_view(c.holdName) == "ZOL$HOLD" && !c.savedName ? defaultName : c.holdName;
            // The block keeps the name at a fixed width of eight, so "X" is compared as X and
            // seven blanks.
            EXPECT_EQ(std::string(names.holdName()), win::blankPadded(name, 8));
        }
        if (c.message == 0) {
            if (c.missing >= 0) {
                EXPECT_EQ(names.missingFlag(), c.missing);
            }
            // A row that gives titles must give startCell as well, because comparing a std::string
            // with a null pointer is undefined.
            if (c.titles >= 0) {
                EXPECT_EQ(names.calcVariant(), c.variant);
                EXPECT_EQ(names.calcTitles(), c.titles);
                EXPECT_EQ(std::string(names.calcStartCell()), c.startCell);
            }
            if (c.savedName) {
                EXPECT_EQ(hold.zolvaLoadFlag(), 1);
                EXPECT_EQ(std::string(names.savedName()), c.savedName);
            }
            std::vector<int16_t> expected;
            // Field numbers are looked up in the parsed request instead of being written in the
            // table. The order counts: REGION PRODUCT must give the number of REGION first. A row
            // without INDEX expects an empty list.
            for (const char* name : c.index)
                expected.push_back(static_cast<int16_t>(rtFieldLookup(name, 0, 3)));
            const auto list = heldIndexList();
            EXPECT_EQ(std::vector<int16_t>(list.begin(), list.end()), expected);
        }
    }
};

TEST_F(HoldOptionsTest, PhrasesInARequest)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.phrase);
        again();
        parseInRequest(c.phrase);
        expectCase(c, "ZOL$HOLD");
        // An accepted phrase must end exactly before HEADING, which then yields its one line. A
        // refused phrase is left out, as the rest of its request need not be read.
        if (c.message == 0) {
            EXPECT_EQ(engineBlock<HDTEXT>().headingLines(), 1) << terminalText();
        }
    }
}

TEST_F(HoldOptionsTest, PhrasesAsCommands)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.phrase);
        again();
        const int16_t status = parseCommand(c.phrase);
        expectCase(c, "ZOL$HOLD");
        if (c.message == 9001) {
            EXPECT_EQ(status, 0);
        }
    }
}

TEST_F(HoldOptionsTest, FormatStatusAndOutputKindOfCommands)
{
    struct Kind {
        const char* phrase;
        int16_t status;
        int16_t outputKind;  // OUTKND afterwards, from 1
    };
    // Status and output kind vary separately: WP and RTF give 3 with kind 16, EXCEL gives 1 with
    // the same kind 16, and DIF and ALPHA leave both at 1.
    const std::vector<Kind> kinds = {
        {"HOLD", 1, 1},
        {"HOLD FORMAT DIF", 1, 1},
        {"HOLD FORMAT WP", 3, 16},
        {"HOLD FORMAT EXCEL", 1, 16},
        {"HOLD FORMAT ALPHA", 1, 1},
        {"HOLD FORMAT RTF", 3, 16},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.phrase);
        again();
        // Set to 1 beforehand, so that a 16 found afterwards shows a change and not a leftover of
        // the previous row.
        engineBlock<OUTKND>().setOutputKind(1);
        EXPECT_EQ(parseCommand(k.phrase), k.status);
        EXPECT_EQ(engineBlock<OUTKND>().outputKind(), k.outputKind);
    }
}

TEST_F(HoldOptionsTest, RequestWordsEndThePhraseOnlyInARequest)
{
    // Inside a request BY closes the options and starts a sort phrase, so the name X stands and no
    // error is raised. The same words as a command have no request to return to, and BY is refused
    // with message 2.
    parseInRequest("HOLD AS X BY CATEGORY");
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    EXPECT_EQ(std::string(engineBlock<HLDNAM>().holdName()), "X       ");
    again();
    parseCommand("HOLD AS X BY CATEGORY");
    EXPECT_TRUE(printed({"(ZOL002)", "BY"})) << terminalText();
}

TEST_F(HoldOptionsTest, CommandsOutsideAReportAreRefused)
{
    // Context 0 means no report to hold: the command is refused before the name is taken, so the
    // default name stays. Context 25 below is accepted like the default context 1.
    parseCommand("HOLD AS X", 0);
    EXPECT_TRUE(printed({"(ZOL026)"})) << terminalText();
    EXPECT_EQ(std::string(engineBlock<HLDNAM>().holdName()), "ZOL$HOLD");
    again();
    parseCommand("HOLD AS X", 25);
    EXPECT_EQ(std::string(engineBlock<HLDNAM>().holdName()), "X       ");
}

TEST_F(HoldOptionsTest, StatisticsFormatsNeedTheTransferComponent)
{
    parseCommand("HOLD FORMAT SAS");
    EXPECT_EQ(engineBlock<HOLDBLK>().holdFormatCode(), 52);
    again();
    // A hook that returns 0 says the component did not open. The format word is then refused by
    // name and the code ends at 2, the one a plain HOLD gets, instead of 52.
    setStatisticsTransferOpen([]() -> uint8_t { return 0; });
    parseCommand("HOLD FORMAT SAS");
    EXPECT_TRUE(printed({"(ZOL160)", "SAS"})) << terminalText();
    EXPECT_EQ(engineBlock<HOLDBLK>().holdFormatCode(), 2);
}

// Without the hook HOLPAR asks the engine's own open, which fails when the component's library
// cannot be loaded: every statistics format is refused like an unknown word, in both modes.
TEST_F(HoldOptionsTest, AComponentThatCannotBeLoadedRefusesTheStatisticsFormats)
{
    // The directory does not exist, so the component's library cannot be loaded from it.
    setStatTransferDirectory("/nonexistent-zolstat-directory");
    for (const char* format : {"SAS", "SPSS", "STATA", "PARADOX"}) {
        SCOPED_TRACE(format);
        again();
        parseCommand(std::string("HOLD FORMAT ") + format);
        EXPECT_TRUE(printed({"(ZOL160)", format})) << terminalText();
        again();
        parseInRequest(std::string("HOLD FORMAT ") + format);
        EXPECT_TRUE(printed({"(ZOL160)", format})) << terminalText();
    }
    // This fixture's TearDown resets the hook but not the directory, so the test puts the default
    // back itself. The SAS phrase after it must give 52 again, which shows that a failed load is
    // not remembered.
    setStatTransferDirectory(nullptr);
    again();
    parseCommand("HOLD FORMAT SAS");
    EXPECT_FALSE(printed({"(ZOL160)"})) << terminalText();
    EXPECT_EQ(engineBlock<HOLDBLK>().holdFormatCode(), 52);
}

TEST(HoldFormatTable, WordsAreComparedOnEightCharacters)
{
    EXPECT_EQ(holdFormatEntry("DIF"), 1);
    EXPECT_EQ(holdFormatEntry("DBASE"), 14);
    EXPECT_EQ(holdFormatEntry("DBASEIII"), 10);
    // Nine letters are refused and not cut to the eight of DBASEIII. "DI" below is refused too, so
    // a word must match an entry in full and a leading part is not enough.
    EXPECT_EQ(holdFormatEntry("DBASEIIII"), 0);
    EXPECT_EQ(holdFormatEntry("ALPHA"), 32);
    EXPECT_EQ(holdFormatEntry("DI"), 0);
    // A dot, a slash or a backslash anywhere is enough to refuse a name, which keeps a held file
    // in its directory and its extension fixed. The dollar sign of the default name is allowed.
    for (const char* refused : {"A/B", "..", "A\\B", "A.B", "../X"})
        EXPECT_TRUE(heldNameRefused(refused)) << refused;
    EXPECT_FALSE(heldNameRefused("ZOL$HOLD"));
}

}  // namespace
}  // namespace zolva::engine::output
