// The style page block per TABLE call: settings saved and restored, and the choice of a
// styled report by output kind, HOLD format and driver kind.
#include <gtest/gtest.h>

#include "engine/blocks/holdblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/table/phases.h"
#include "platform/engine/settings.h"
#include "engine/output/styled_hooks.h"
#include "engine/style/styled_records.h"
#include "style_fixture.h"

namespace zolva::engine::style::testing {
namespace {

// Drives the styled-report setup of a TABLE call and reads the outcome from the page block in
// ENGSLOTS. The order is ssSavePageSetup, then ssSelectStyledMode for a request, then
// ssRestorePageSetup, which brings back the saved values. The choice between styled and plain
// rests on the output, HOLD, option and parameter blocks, which the tests fill by hand. The
// activation tests further down set the page block themselves and call ssActivate directly. SET
// values and blocks are shared state, so set-up and tear-down reset them.
class PageSetupTest : public StyleTest {
protected:
    void SetUp() override
    {
        StyleTest::SetUp();
        ensureSettingsDefaults();
        // An output kind or HOLD format left by an earlier test would otherwise steer the choice
        // between styled and plain.
        for (int slot : {OUTKND::kSlot, HOLDBLK::kSlot})
            clearBlock(ENGSLOTS, slot);
        blockOf<SETOPT>(ENGSLOTS).setStyledOutputSuppressed(0);
        blockOf<REQSTS>(ENGSLOTS).setErrorByte(0);
    }
    // SET values are not part of the fixture, so they are put back by command before the base
    // class tears down.
    void TearDown() override
    {
        runSetCommand("SET UNITS = INCHES");
        runSetCommand("SET ORIENTATION = PORTRAIT");
        runSetCommand("SET PAGESIZE = LETTER");
        runSetCommand("SET STYLESHEET = ");
        StyleTest::TearDown();
    }
    // Returned by value, but as a view: a setter called on the temporary changes the shared block,
    // and the next page() reads the change.
    SSPAGEBLOCK page() { return blockOf<SSPAGEBLOCK>(ENGSLOTS); }
};

TEST_F(PageSetupTest, EveryRequestOfACallStartsFromTheSavedSettings)
{
    ASSERT_EQ(runSetCommand("SET PAGESIZE = A4"), 0);
    ASSERT_EQ(runSetCommand("SET ORIENTATION = LANDSCAPE"), 0);
    ASSERT_EQ(runSetCommand("SET STYLESHEET = sales"), 0);
    // Copies the SET values into the page block. The margins and units were not set here, so 36
    // and 1 are defaults.
    table::ssSavePageSetup();
    EXPECT_EQ(page().pageSize(), 12);
    EXPECT_EQ(page().orientation(), 1);
    EXPECT_EQ(page().units(), 1);
    EXPECT_EQ(page().leftMargin(), 36);
    // The name is held in upper case, padded with blanks to eight characters.
    EXPECT_EQ(page().styleSheet(), "SALES   ");
    // The first request's sheet changes the page; the second starts again from the saved page.
    page().setPageSize(3);
    page().setOrientation(0);
    page().setUnits(2);
    page().setTopMargin(99);
    // The request's own setting counts from its parse on; the call's comes back at the end.
    ASSERT_EQ(runSetCommand("SET STYLESHEET = OFF"), 0);
    // Selection picks up the STYLESHEET value in force now, OFF, and not the one saved for the
    // call.
    table::ssSelectStyledMode();
    EXPECT_EQ(page().styleSheet(), "OFF     ");
    // Brings back what ssSavePageSetup recorded, so the sheet is SALES again although the last SET
    // said OFF, and the top margin goes from 99 back to 36.
    table::ssRestorePageSetup();
    EXPECT_EQ(page().styleSheet(), "SALES   ");
    EXPECT_EQ(page().pageSize(), 12);
    EXPECT_EQ(page().orientation(), 1);
    EXPECT_EQ(page().units(), 1);
    EXPECT_EQ(page().topMargin(), 36);
    EXPECT_EQ(page().active(), 0);
}

TEST_F(PageSetupTest, OnlyScreenPrinterAndFileOutputWithAKindBecomeStyled)
{
    ssRegisterDriver(kDriverPostScript, &testDriver());
    struct Case {
        const char* name;
        int16_t outputKind;
        int16_t holdCode;
        int16_t suppressed;
        int16_t kindNoLen;
        int32_t active;
    };
    // The second case is the styled baseline. The others change one input of it: the default kind,
    // the output kind, the HOLD code or the suppression option.
    const Case cases[] = {
        {"no default kind: plain", OUTKND::kScreen, 0, 0, 0, 0},
        {"screen with a kind", OUTKND::kScreen, 0, 0, kDriverPostScript, 1},
        {"printer with a kind", OUTKND::kPrinter, 0, 0, kDriverPostScript, 1},
        {"file with a kind", OUTKND::kFile, 0, 0, kDriverPostScript, 1},
        {"HOLD output kind", 4, 0, 0, kDriverPostScript, 0},
        {"HOLD format above 1", OUTKND::kScreen, 2, 0, kDriverPostScript, 0},
        {"styled output suppressed", OUTKND::kScreen, 0, 1, kDriverPostScript, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        blockOf<OUTKND>(ENGSLOTS).setOutputKind(c.outputKind);
        blockOf<HOLDBLK>(ENGSLOTS).setHoldFormatCode(c.holdCode);
        blockOf<SETOPT>(ENGSLOTS).setStyledOutputSuppressed(c.suppressed);
        // With the page length at 0, the kind given to setDefaultKindNoLen is enough to make
        // screen, printer and file output styled.
        blockOf<SETPAR>(ENGSLOTS).setPageLength(0);
        page().setDefaultKindNoLen(c.kindNoLen);
        table::ssSelectStyledMode();
        EXPECT_EQ(page().active(), c.active);
        // Falling back to plain output is a normal outcome and must not mark the request as
        // failed.
        EXPECT_EQ(blockOf<REQSTS>(ENGSLOTS).errorByte(), 0);
        // Cleared so that the next case cannot pass on a value left by this one.
        page().setActive(0);
    }
    // Withdrawing the test driver puts the built-in PostScript driver back for later tests.
    ssRegisterDriver(kDriverPostScript, nullptr);
    page().setDefaultKindNoLen(0);
}

TEST_F(PageSetupTest, APostScriptHoldTakesTheBuiltInDriverAndAMissingDriverPrintsPlain)
{
    blockOf<OUTKND>(ENGSLOTS).setOutputKind(OUTKND::kFile);
    // The pending HOLD and its driver kind are set directly in the page block, and this test
    // registers no PostScript driver of its own.
    page().setPsHoldPending(1);
    page().setDriverKind(kDriverPostScript);
    table::ssSelectStyledMode();
    EXPECT_EQ(page().active(), 1);
    EXPECT_EQ(page().driverKind(), kDriverPostScript);
    table::ssRestorePageSetup();
    // The pending mark lasts for one call; left set, it would carry over into the next.
    EXPECT_EQ(page().psHoldPending(), 0);
    // The viewer's kind without its driver: the report prints plain, without a message.
    ssRegisterDriver(kDriverWindows, nullptr);
    blockOf<OUTKND>(ENGSLOTS).setOutputKind(OUTKND::kScreen);
    blockOf<SETPAR>(ENGSLOTS).setViewerOutput(1);
    page().setDefaultKindNoLen(kDriverWindows);
    // Emptied so that the check below speaks for this selection alone.
    lines_.clear();
    table::ssSelectStyledMode();
    EXPECT_EQ(page().active(), 0);
    EXPECT_EQ(blockOf<REQSTS>(ENGSLOTS).errorByte(), 0);
    EXPECT_TRUE(lines_.empty());
    blockOf<SETPAR>(ENGSLOTS).setViewerOutput(0);
    page().setDefaultKindNoLen(0);
    table::ssRestorePageSetup();
}

}  // namespace
}  // namespace zolva::engine::style::testing

namespace zolva::engine::style::testing {
namespace {

class ActivationTest : public PageSetupTest {
protected:
    // Leaves the page block as a successful selection would, then loads the sheet. The error byte
    // is cleared first, so a value found afterwards comes from ssActivate.
    void activate(const char* sheet)
    {
        page().setStyleSheet(sheet);
        page().setActive(1);
        page().setDriverKind(kDriverWindows);
        blockOf<REQSTS>(ENGSLOTS).setErrorByte(0);
        ssActivate();
    }
};

TEST_F(ActivationTest, ASheetLoadsIntoThePageBlockAndIsReleasedAtTheEnd)
{
    // The first record has no TYPE and sets the page; the second declares a node.
    write("WIDE.STY", "PAGESIZE=A4, ORIENTATION=LANDSCAPE, $\nTYPE=DATA, LABEL=R1, COLOR=RED, $\n");
    table::ssSavePageSetup();
    activate("WIDE");
    EXPECT_EQ(page().active(), 1);
    EXPECT_EQ(page().mode(), 0);
    EXPECT_EQ(page().pageSize(), 12);
    EXPECT_EQ(page().orientation(), 1);
    ASSERT_NE(page().root(), 0);
    // The current node starts at the root of the loaded tree.
    EXPECT_EQ(page().current(), page().root());
    EXPECT_EQ(page().typeFlags(2), 237);
    EXPECT_EQ(page().typeFlags(21), 2);
    EXPECT_EQ(page().label(), -1);
    // Columns registered out of order land in their own records.
    ssClearColumns();
    ssAddFieldColumn(7, 5, 2);
    ssAddColumnText("Units", 10, 5);
    ssAddAcrossColumn(1, 4, 3);
    // The count is 1 although records 1 and 3 are both filled, so it is no upper bound for column
    // numbers.
    EXPECT_EQ(page().columnCount(), 1);
    EXPECT_EQ(ssColumn(3)->field, 7);
    EXPECT_EQ(ssColumn(3)->titleCount, 1);
    EXPECT_TRUE(ssColumn(1)->flags & kColAcross);
    // Besides putting the saved page back, size 0 being LETTER, this releases the tree and the
    // column block and zeroes their links.
    table::ssRestorePageSetup();
    EXPECT_EQ(page().pageSize(), 0);
    EXPECT_EQ(page().root(), 0);
    EXPECT_EQ(page().cols(), 0);
}

TEST_F(ActivationTest, OffGivesModeFiveAndABrokenSheetStopsTheRequest)
{
    activate("OFF");
    // OFF still runs as a styled request: active stays 1 and there is a root, with mode 5 where a
    // loaded sheet gives 0.
    EXPECT_EQ(page().mode(), 5);
    EXPECT_EQ(page().active(), 1);
    EXPECT_NE(page().root(), 0);
    // The OFF request holds a tree, so it is released before the next activation. No setup was
    // saved in this test, hence no ssRestorePageSetup.
    ssReleaseStyledRequest();
    write("BROKEN.STY", "TYPE=DATA, SIZE=0, $\n");
    activate("BROKEN");
    // Unlike a missing driver, a bad sheet is an error: styling is switched off, the error byte is
    // set and no tree remains.
    EXPECT_EQ(page().active(), 0);
    EXPECT_EQ(blockOf<REQSTS>(ENGSLOTS).errorByte(), 1);
    EXPECT_EQ(blockOf<REQSTS>(ENGSLOTS).messageNumber(), 3202);
    EXPECT_EQ(page().root(), 0);
    // The message gives the record number and quotes the setting that was refused.
    EXPECT_EQ(lines_.back(), "(ZOL3202) STYLESHEET: INVALID VALUE AT RECORD 1  SIZE=0");
    ssReleaseStyledRequest();
}

}  // namespace
}  // namespace zolva::engine::style::testing
