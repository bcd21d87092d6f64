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
#include "style_fixture.h"

namespace zolva::engine::style::testing {
namespace {

class PageSetupTest : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    ensureSettingsDefaults();
    for (int slot : {OUTKND::kSlot, HOLDBLK::kSlot}) clearBlock(table::ENGSLOTS, slot);
    blockOf<SETOPT>(table::ENGSLOTS).setStyledOutputSuppressed(0);
    blockOf<REQSTS>(table::ENGSLOTS).setErrorByte(0);
  }
  void TearDown() override {
    runSetCommand("SET UNITS = INCHES");
    runSetCommand("SET ORIENTATION = PORTRAIT");
    runSetCommand("SET PAGESIZE = LETTER");
    runSetCommand("SET STYLESHEET = ");
    StyleTest::TearDown();
  }
  SSPAGEBLOCK page() { return blockOf<SSPAGEBLOCK>(table::ENGSLOTS); }
};

TEST_F(PageSetupTest, EveryRequestOfACallStartsFromTheSavedSettings) {
  ASSERT_EQ(runSetCommand("SET PAGESIZE = A4"), 0);
  ASSERT_EQ(runSetCommand("SET ORIENTATION = LANDSCAPE"), 0);
  ASSERT_EQ(runSetCommand("SET STYLESHEET = SALES"), 0);
  table::ssSavePageSetup();
  EXPECT_EQ(page().pageSize(), 12);
  EXPECT_EQ(page().orientation(), 1);
  EXPECT_EQ(page().units(), 1);
  EXPECT_EQ(page().leftMargin(), 36);
  EXPECT_EQ(page().styleSheet(), "SALES   ");
  // The first request's sheet changes the page; the second starts again from the saved page.
  page().setPageSize(3);
  page().setOrientation(0);
  page().setUnits(2);
  page().setTopMargin(99);
  table::ssRestorePageSetup();
  EXPECT_EQ(page().pageSize(), 12);
  EXPECT_EQ(page().orientation(), 1);
  EXPECT_EQ(page().units(), 1);
  EXPECT_EQ(page().topMargin(), 36);
  EXPECT_EQ(page().active(), 0);
}

TEST_F(PageSetupTest, OnlyScreenPrinterAndFileOutputWithAKindBecomeStyled) {
  ssRegisterDriver(kDriverPostScript, &testDriver());
  struct Case {
    const char* name;
    int16_t outputKind;
    int16_t holdCode;
    int16_t suppressed;
    int16_t kindNoLen;
    int32_t active;
  };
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
    blockOf<OUTKND>(table::ENGSLOTS).setOutputKind(c.outputKind);
    blockOf<HOLDBLK>(table::ENGSLOTS).setHoldFormatCode(c.holdCode);
    blockOf<SETOPT>(table::ENGSLOTS).setStyledOutputSuppressed(c.suppressed);
    blockOf<SETPAR>(table::ENGSLOTS).setPageLength(0);
    page().setDefaultKindNoLen(c.kindNoLen);
    table::ssSelectStyledMode();
    EXPECT_EQ(page().active(), c.active);
    EXPECT_EQ(blockOf<REQSTS>(table::ENGSLOTS).errorByte(), 0);
    page().setActive(0);
  }
  ssRegisterDriver(kDriverPostScript, nullptr);
  page().setDefaultKindNoLen(0);
}

TEST_F(PageSetupTest, APostScriptHoldWithoutItsDriverIsRefusedNotPrintedPlain) {
  blockOf<OUTKND>(table::ENGSLOTS).setOutputKind(OUTKND::kFile);
  page().setPsHoldPending(1);
  page().setDriverKind(kDriverPostScript);
  table::ssSelectStyledMode();
  EXPECT_EQ(page().active(), 0);
  EXPECT_EQ(blockOf<REQSTS>(table::ENGSLOTS).errorByte(), 1);
  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_.back(), "(ZOL9001) REQUEST PHASE NOT AVAILABLE IN THIS ENGINE: POSTSCRIPT DRIVER");
  table::ssRestorePageSetup();
  EXPECT_EQ(page().psHoldPending(), 0);
}

}  // namespace
}  // namespace zolva::engine::style::testing
