// Tests of the HOLD output pass that need no data file: the FOR report it cannot hold yet.
#include <gtest/gtest.h>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/table/entry_points.h"
#include "tests/engine/table/request_fixture.h"

namespace zolva::engine::output {
namespace {

using HoldPassTest = testing::RequestFixture;

// A FOR report is held through the FOR-report line former; until it is there the pass refuses the
// request and writes nothing.
TEST_F(HoldPassTest, AForReportIsRefused)
{
    for (const int16_t code : {2, 7, 9, 3}) {
        SCOPED_TRACE(code);
        again();
        engineBlock<HOLDBLK>().setHoldFormatCode(code);
        engineBlock<ACRBLK>().setForColumn(1);
        TABACT();
        EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 1);
        EXPECT_TRUE(printed({"(ZOL9001)", "FOR"})) << terminalText();
        EXPECT_FALSE(printed({"HOLDING"})) << terminalText();
    }
}

}  // namespace
}  // namespace zolva::engine::output
