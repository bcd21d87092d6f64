// The engine's settings: the defaults of SETPAR and SETOPT, the SET command on
// each parameter the blocks hold, its name rules, and what it refuses.
#include "platform/engine/message_numbers.h"
#include "platform/engine/settings.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/recprm.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zolva::engine;

namespace {

// The block is fetched anew on each call, so a read made after a command sees what that command
// stored.
SETPAR par()
{
    return engineBlock<SETPAR>();
}
SETOPT opt()
{
    return engineBlock<SETOPT>();
}

// The settings belong to the process, not to a test, so the defaults are put back on both sides of
// each one. SetUp keeps a test independent of what ran before it, and TearDown keeps a changed
// page length or a suppressed message from reaching tests outside this fixture.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { putSettingsDefaults(); }
    void TearDown() override { putSettingsDefaults(); }
};

struct Field {
    const char* name;
    // A callable and not a number, because the tables are built before the command runs: a stored
    // number would be the value from before the change.
    std::function<int32_t()> read;
    int32_t expected;
};

// The number fields go through the table. The text fields are compared on their own below, since
// Field holds an int32_t.
TEST_F(SettingsTest, BlocksStartWithTheDocumentedDefaults)
{
    const std::vector<Field> fields = {
        {"read mode", [] { return par().readMode(); }, 0},
        {"line width", [] { return par().headingTextWidth(); }, 160},
        {"page length", [] { return par().pageLength(); }, 22},
        {"report width", [] { return par().reportWidth(); }, 0},
        {"text width 80", [] { return par().textWidth80(); }, 0},
        {"quiet", [] { return par().quiet(); }, 0},
        {"ALL", [] { return par().allSetting(); }, 0},
        {"limit forcing", [] { return par().limitForce(); }, 0},
        {"panel width", [] { return par().panelWidth(); }, 0},
        {"lines per page 1", [] { return par().linesPerPage(1); }, 24},
        {"lines per page 2", [] { return par().linesPerPage(2); }, 24},
        {"lines per screen", [] { return par().linesPerScreen(); }, 24},
        {"work-line length", [] { return par().workLineLength(); }, 130},
        {"page-number mode", [] { return par().pageNumberMode(); }, 0},
        {"batch", [] { return par().batch(); }, 1},
        {"screen output", [] { return par().screenOutput(); }, 0},
        {"message setting", [] { return par().messageSetting(); }, 0},
        {"printer mode", [] { return par().offlineState(); }, 0},
        {"collating switch", [] { return opt().collatingSwitch(); }, 0},
        {"output mode", [] { return opt().outputMode(); }, 0},
        {"viewer mode", [] { return opt().viewerMode(); }, -1},
        {"report without records", [] { return opt().reportWithoutRecords(); }, 0},
        {"output medium", [] { return opt().outputMedium(); }, 0},
        {"RUNSET line width", [] { return opt().lineWidth(); }, 2048},
        {"ZOL441 state", [] { return opt().zol441State(); }, 0},
        {"RECLEN", [] { return engineBlock<RECPRM>().recordLength(); }, 2048},
    };
    // EXPECT and not ASSERT, so that one run names each field that differs instead of stopping at
    // the first.
    for (const auto& f : fields)
        EXPECT_EQ(f.read(), f.expected) << f.name;
    // The text fields have a fixed width and are compared with their blanks: "A" comes back as
    // four characters, an unset read routine as eight blanks and an unset form control name as 32.
    // A getter that trimmed its text would fail here.
    EXPECT_EQ(par().fileMode(), "A   ");
    EXPECT_EQ(par().readRoutine(), "        ");
    EXPECT_EQ(opt().overLineEnd(), "~");
    EXPECT_EQ(opt().formControlName(), std::string(32, ' '));
}

// One parameter can move several fields: PAPER = 66 sets both lines-per-page entries and the lines
// per screen, and MESSAGE = OFF sets the message setting, the suppression and quiet together. A
// stored 1 does not mean "on" throughout: SCREEN = ON stores 1, but so do MESSAGE = OFF and ZOL441
// = OFF, whose defaults are 0. PAGE-NUM counts its choices away from the default 0: OFF is 1,
// NOPAGE 2 and NOLEAD 3.
TEST_F(SettingsTest, SetsEachParameterTheBlocksHold)
{
    struct Case {
        const char* text;
        std::vector<Field> fields;
    };
    const std::vector<Case> cases = {
        {"SET LINES = 60", {{"page length", [] { return par().pageLength(); }, 60}}},
        {"SET LINES = 999", {{"page length", [] { return par().pageLength(); }, 999}}},
        {"SET PAPER = 66",
         {{"lines per page 1", [] { return par().linesPerPage(1); }, 66},
          {"lines per page 2", [] { return par().linesPerPage(2); }, 66},
          {"lines per screen", [] { return par().linesPerScreen(); }, 66}}},
        {"SET WIDTH = 80", {{"line width", [] { return par().headingTextWidth(); }, 80}}},
        {"SET PANEL = 0", {{"panel width", [] { return par().panelWidth(); }, 0}}},
        {"SET PAGE-NUM = OFF", {{"page-number mode", [] { return par().pageNumberMode(); }, 1}}},
        {"SET PAGE-NUM = NOPAGE", {{"page-number mode", [] { return par().pageNumberMode(); }, 2}}},
        {"SET PAGE-NUM = NOLEAD", {{"page-number mode", [] { return par().pageNumberMode(); }, 3}}},
        {"SET PRINT = OFFLINE", {{"printer mode", [] { return par().offlineState(); }, 1}}},
        {"SET SCREEN = ON", {{"screen output", [] { return par().screenOutput(); }, 1}}},
        {"SET MESSAGE = OFF",
         {{"message setting", [] { return par().messageSetting(); }, 1},
          {"message suppression", [] { return par().messageSuppression(); }, 1},
          {"quiet", [] { return par().quiet(); }, 1}}},
        {"SET ALL = ON", {{"ALL", [] { return par().allSetting(); }, 1}}},
        {"SET ALL = PASS", {{"ALL", [] { return par().allSetting(); }, 2}}},
        {"SET EMPTYREPORT = ON", {{"report without records", [] { return opt().reportWithoutRecords(); }, 1}}},
        {"SET FORMFEED = END", {{"output medium", [] { return opt().outputMedium(); }, 1}}},
        {"SET FORMFEED = BOTH", {{"output medium", [] { return opt().outputMedium(); }, 2}}},
        {"SET FORMFEED = NONE", {{"output medium", [] { return opt().outputMedium(); }, 3}}},
        {"SET ZOL441 = OFF", {{"ZOL441 state", [] { return opt().zol441State(); }, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this, a field could still hold the value of an earlier case, and a command that
        // stored nothing might pass on it.
        putSettingsDefaults();
        const SetOutcome outcome = setCommand(c.text);
        // An outcome tests true when the command was taken. On a refusal its message number and
        // insert are printed, which tells why.
        EXPECT_TRUE(outcome) << outcome.message << " " << outcome.insert;
        for (const auto& f : c.fields)
            EXPECT_EQ(f.read(), f.expected) << f.name;
    }
}

TEST_F(SettingsTest, TurningBackRestoresTheDefaultFields)
{
    // ASSERT, because if this command were refused the fields would still be at their defaults and
    // the checks below would pass without anything having been turned back.
    ASSERT_TRUE(setCommand("SET MESSAGE = OFF, PRINT = OFFLINE, SCREEN = ON"));
    ASSERT_TRUE(setCommand("SET MESSAGE = ON, PRINT = ONLINE, SCREEN = OFF"));
    // MESSAGE = OFF had set both quiet and the suppression, so ON has to clear both.
    EXPECT_EQ(par().quiet(), 0);
    EXPECT_EQ(par().messageSuppression(), 0);
    EXPECT_EQ(par().offlineState(), 0);
    EXPECT_EQ(par().screenOutput(), 0);
}

// Each command is read back through settingValue, which gives the settled form and not the text as
// typed: "+41" becomes 41, "white" becomes WHITE, and PRIN, MSG and TAB are found under PRINT,
// MESSAGE and MERVATAB. A short name need not be unique: P is taken as PAGE-NUM although PRINT and
// PAUSE also begin with it.
TEST_F(SettingsTest, ReadsTheFormsItIsGiven)
{
    struct Case {
        const char* text;
        const char* parameter;
        const char* value;
    };
    // Quotes are treated by parameter. NODATA loses them, and the comma inside them does not start
    // a new assignment, while CURRENCYSYM and BACKPATTERN literals are kept with quotes, added
    // where the command had none: DM becomes 'DM'. A keyword such as OFF stays bare. The command
    // with two assignments is listed twice so that both parameters are read back.
    const std::vector<Case> cases = {
        {"SET LINES=40", "LINES", "40"},
        {"set lines = +41", "LINES", "41"},
        {"SET PAGE-NUM OFF", "PAGE-NUM", "OFF"},
        {"SET PRIN=OFFLINE", "PRINT", "OFFLINE"},
        {"SET P = NOPAGE", "PAGE-NUM", "NOPAGE"},
        {"SET MSG=OFF", "MESSAGE", "OFF"},
        {"SET TAB = ENTER", "MERVATAB", "ENTER"},
        {"SET STYLE = SALES", "STYLESHEET", "SALES"},
        {"SET STYLESHEET =", "STYLESHEET", ""},
        {"SET PRINT = OFFLINE, PAGE-NUM = OFF", "PAGE-NUM", "OFF"},
        {"SET PRINT = OFFLINE, PAGE-NUM = OFF", "PRINT", "OFFLINE"},
        // The text that ON TABLE SET hands the SET step.
        {"PAGE-NUM        =       NOLEAD          ,$      ", "PAGE-NUM", "NOLEAD"},
        {"SET NODATA = 'N/A, -' $", "NODATA", "N/A, -"},
        {"SET CURRENCYSYM = DM", "CURRENCYSYM", "'DM'"},
        {"SET CURRENCYSYM = 'EUR'", "CURRENCYSYM", "'EUR'"},
        {"SET BACKPATTERN = #", "BACKPATTERN", "'#'"},
        {"SET BACKPATTERN = off", "BACKPATTERN", "OFF"},
        {"SET BOTTOMMARGIN = 1.25", "BOTTOMMARGIN", "1.25"},
        {"SET PAUSE = 12", "PAUSE", "12"},
        {"SET ACCEPTFORE = white", "ACCEPTFORE", "WHITE"},
        {"SET PAGESIZE = A4", "PAGESIZE", "A4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        putSettingsDefaults();
        const SetOutcome outcome = setCommand(c.text);
        EXPECT_TRUE(outcome) << outcome.message << " " << outcome.insert;
        EXPECT_EQ(settingValue(c.parameter), std::string(c.value));
    }
}

// LINES, WIDTH and the switches are also held as numbers in the blocks, so these texts have to
// agree with the defaults checked there: 22 and 160 are the same values, and PAGE-NUM's ON is the
// stored 0.
TEST_F(SettingsTest, KeptParametersStartWithTheSetToolsDefaults)
{
    struct Case {
        const char* parameter;
        const char* value;
    };
    const std::vector<Case> cases = {
        {"NODATA", "."},        {"STYLESHEET", ""}, {"ONLINE-FMT", "STYLED"}, {"ORIENTATION", "PORTRAIT"},
        {"CURRENCYSYM", "'$'"}, {"LINES", "22"},    {"WIDTH", "160"},         {"PAGE-NUM", "ON"},
        {"PRINT", "ONLINE"},    {"SCREEN", "OFF"},  {"FORMFEED", "START"},    {"ZOL441", "ON"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingValue(c.parameter), std::string(c.value)) << c.parameter;
    // An unknown or empty name gives no value at all, which differs from STYLESHEET above, a known
    // parameter whose value is the empty text.
    EXPECT_FALSE(settingValue("FOO"));
    EXPECT_FALSE(settingValue(""));
}

// A command is taken whole or not at all. In "LINES = 40, FOO = 1" the first assignment is good,
// yet the page length stays 22 because the second is refused. The order of the assignments
// therefore must not decide what gets stored.
TEST_F(SettingsTest, RefusesWhatItCannotTakeAndChangesNothing)
{
    struct Case {
        const char* text;
        int32_t message;
        const char* insert;
    };
    // The insert depends on the message: an unknown parameter gives the name alone, a bad value
    // gives NAME=VALUE without blanks, and text that cannot be read gives the piece where reading
    // failed, such as "50" after "LINES = 40". A number too large for 32 bits is refused as a bad
    // value and not wrapped into range.
    const std::vector<Case> cases = {
        {"SET FOO = 1", msg::kSetParameterUnknown, "FOO"},
        {"SET REPORTOUT = FORM.CTL", msg::kSetParameterUnknown, "REPORTOUT"},
        {"SET LINES = 40, FOO = 1", msg::kSetParameterUnknown, "FOO"},
        {"SET LINES = ABC", msg::kSetValueNotValid, "LINES=ABC"},
        {"SET LINES = 0", msg::kSetValueNotValid, "LINES=0"},
        {"SET LINES = 40, WIDTH = 5000", msg::kSetValueNotValid, "WIDTH=5000"},
        {"SET LINES = 99999999999", msg::kSetValueNotValid, "LINES=99999999999"},
        {"SET LINES =", msg::kSetValueNotValid, "LINES="},
        {"SET PAGE-NUM = MAYBE", msg::kSetValueNotValid, "PAGE-NUM=MAYBE"},
        {"SET PRINT = TAPE", msg::kSetValueNotValid, "PRINT=TAPE"},
        {"SET LEFTMARGIN = 1.2.3", msg::kSetValueNotValid, "LEFTMARGIN=1.2.3"},
        {"SET CURRENCYSYM = DOLLAR", msg::kSetValueNotValid, "CURRENCYSYM=DOLLAR"},
        {"SET BACKPATTERN = ##", msg::kSetValueNotValid, "BACKPATTERN=##"},
        {"SET PRINT", msg::kSetNotUnderstood, "PRINT"},
        {"SET", msg::kSetNotUnderstood, "SET"},
        {"SET LINES = 40 50", msg::kSetNotUnderstood, "50"},
        {"SET = 40", msg::kSetNotUnderstood, "= 40"},
        {"SET NODATA = 'N/A", msg::kSetNotUnderstood, "NODATA = 'N/A"},
        {"SET LINES = 40 $ WIDTH = 80", msg::kSetNotUnderstood, "$ WIDTH = 80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        putSettingsDefaults();
        const SetOutcome outcome = setCommand(c.text);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.insert, c.insert);
        // These hold for each case, whichever parameter it names, because the defaults were put
        // back just before the command.
        EXPECT_EQ(par().pageLength(), 22);
        EXPECT_EQ(par().headingTextWidth(), 160);
        EXPECT_EQ(settingValue("NODATA"), std::string("."));
    }
}

TEST_F(SettingsTest, RunSetCommandIssuesTheMessageOfARefusal)
{
    // Terminal lines are kept in memory from here, so the message can be compared as text. They
    // are collected before the destination is closed.
    setTerminalDestination(TerminalKind::memory);
    EXPECT_EQ(runSetCommand("SET LINES = 44"), 0);
    EXPECT_EQ(runSetCommand("SET LINES = 45, FROB = 2"), 1);
    const std::vector<std::string> lines = capturedTerminalLines();
    closeTerminalDestination();
    // A single line is expected for two commands: the accepted one writes nothing.
    EXPECT_EQ(lines, std::vector<std::string>{messageLine(msg::kSetParameterUnknown, "FROB")});
    // The refused command leaves the 44 of the command before it, neither its own 45 nor the
    // default 22.
    EXPECT_EQ(par().pageLength(), 44);
}

TEST_F(SettingsTest, KeptValuesCanBePutBackAfterARequest)
{
    ASSERT_TRUE(setCommand("SET NODATA = NONE"));
    // Taken after NODATA was changed, so putting it back must give NONE and not the default ".".
    // STYLESHEET was still empty at this point and must become empty again.
    const KeptSettings before = keptSettings();
    ASSERT_TRUE(setCommand("SET NODATA = ?, STYLESHEET = SALES"));
    restoreKeptSettings(before);
    EXPECT_EQ(settingValue("NODATA"), std::string("NONE"));
    EXPECT_EQ(settingValue("STYLESHEET"), std::string(""));
    // A copy that is not of this table changes nothing.
    restoreKeptSettings(KeptSettings{{"X"}});
    EXPECT_EQ(settingValue("NODATA"), std::string("NONE"));
}

TEST_F(SettingsTest, EnsuringTheDefaultsLaterChangesNothing)
{
    ASSERT_TRUE(setCommand("SET LINES = 33"));
    // SetUp has already placed the defaults, so this call has nothing to do. If it placed them
    // again, as putSettingsDefaults does, the page length would fall back from 33 to 22.
    ensureSettingsDefaults();
    EXPECT_EQ(par().pageLength(), 33);
}

}  // namespace
