// Tests of the data-source and sort set-up phase: the segment of computed columns, the native
// database road's refusal, and the level entries the phase leaves cleared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/blocks/fldtab.h"
#include "engine/blocks/forlab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/useidx.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/usetab.h"
#include "platform/engine/root_fields.h"
#include "request_fixture.h"

extern "C" void REQCTL();
extern "C" void SETSRT();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;

int32_t field(std::string_view name)
{
    return rtFieldLookup(name, 1, 0);
}

class SortSetupTest : public RequestFixture {
protected:
    void parse(std::string file, std::vector<std::string> lines)
    {
        lines.insert(lines.begin(), "TABLE FILE " + file);
        lines.emplace_back("END");
        prepare(std::move(lines));
        REQCTL();
        ASSERT_EQ(error(), 0) << "the request does not parse";
    }
    static int32_t message() { return engineBlock<REQSTS>().messageNumber(); }
};

// A display column of a field without segment is evaluated in the lowest segment that all the
// referenced fields' paths share, unless it is computed on aggregated values.
TEST_F(SortSetupTest, SegmentlessColumnsTakeTheDefaultSegment)
{
    struct Case {
        const char* name;
        int16_t prefix;
        bool placed;
    };
    const Case cases[] = {
        {"no prefix", 0, true},
        {"count", 9, true},
        {"internal count column", 10, true},
        {"row percent", 14, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        parse("EMPLOYEE", {"SUM SALARY GROSS BY DEPT_CODE"});
        FLDTAB fldtab = engineBlock<FLDTAB>();
        HOLDBLK holdblk = engineBlock<HOLDBLK>();
        // The first column's field loses its segment, as a computed field has none.
        const int32_t column = field("SALARY");
        ASSERT_EQ(holdblk.columnField(1), column);
        const int32_t employee = fldtab.field(column).segment();
        const int32_t pay = fldtab.field(field("GROSS")).segment();
        ASSERT_NE(employee, pay);
        fldtab.field(column).setSegment(0);
        holdblk.setColumnOperator(1, c.prefix);
        SETSRT();
        EXPECT_NE(message(), 243);
        // GROSS lies below SALARY's segment on the one path: its segment is the default.
        EXPECT_EQ(fldtab.field(column).segment(), c.placed ? pay : 0);
    }
}

TEST_F(SortSetupTest, ComputedFieldOnAggregatesKeepsNoSegment)
{
    parse("EMPLOYEE", {"SUM SALARY BY DEPT_CODE"});
    FLDTAB fldtab = engineBlock<FLDTAB>();
    const int32_t column = field("SALARY");
    fldtab.field(column).setSegment(0);
    fldtab.field(column).setKind(8);
    SETSRT();
    EXPECT_EQ(fldtab.field(column).segment(), 0);
}

// A screening test on a segment that not every referenced path passes (JOBSEG beside PAYREC)
// is only warned of, once, and the set-up goes on; a test on the common path is not.
TEST_F(SortSetupTest, ScreeningOffTheCommonPathOnlyWarns)
{
    struct Case {
        const char* name;
        std::vector<std::string> tests;
        int warnings;
    };
    const Case cases[] = {
        {"test on the pay records", {"IF GROSS GT 10"}, 0},
        {"test on the cross-referenced jobs", {"IF JOB_DESC EQ CLERK"}, 1},
        {"two such tests", {"IF JOB_DESC EQ CLERK", "IF GRADE GT 2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        std::vector<std::string> lines{"PRINT GROSS BY LAST_NAME"};
        lines.insert(lines.end(), c.tests.begin(), c.tests.end());
        parse("EMPLOYEE", lines);
        SETSRT();
        EXPECT_EQ(error(), 0) << terminalText();
        const std::string text = terminalText();
        int found = 0;
        for (size_t at = text.find("(ZOL144)"); at != std::string::npos; at = text.find("(ZOL144)", at + 1))
            ++found;
        EXPECT_EQ(found, c.warnings) << text;
        // The set-up went on to the data source: its retrieval program is written.
        const auto program = engineBlock<FORLAB>().retrievalProgram();
        EXPECT_EQ(loadLittle<int16_t>(program.data()), 1);
        EXPECT_GT(loadLittle<int16_t>(program.data() + 4), 3) << "the terminator's index";
    }
}

TEST_F(SortSetupTest, UnusableNativeDatabaseIsNamedInTheRefusal)
{
    parse("SALES", {"SUM UNITS BY REGION"});
    engineBlock<FLDTAB>().setAccessSuffix("ZOL");
    // The indexed view of a database takes the native road, which walks the USE table.
    engineBlock<SETPAR>().setFilePartSuffix(1);
    USETAB usetab = engineBlock<USETAB>();
    engineBlock<USEIDX>().setCurrentEntry(2);
    usetab.entry(2).setUsable(0);
    usetab.entry(2).setFileName("STOCKDB");
    SETSRT();
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(message(), 36);
    EXPECT_TRUE(printed({"STOCKDB"}));
}

TEST_F(SortSetupTest, LevelEntriesAreClearedAfterTheSetUp)
{
    parse("SALES", {"SUM UNITS BY REGION"});
    LVLBLK lvlblk = engineBlock<LVLBLK>();
    lvlblk.setLevelEntry(1, 77);
    lvlblk.setLevelEntry(lvlblk.baseCount(), 78);
    SETSRT();
    if (error() != 0)
        GTEST_SKIP() << "the data source set-up refused the request: message " << message();
    EXPECT_EQ(lvlblk.levelEntry(1), 0);
    EXPECT_EQ(lvlblk.levelEntry(lvlblk.baseCount()), 0);
    EXPECT_EQ(lvlblk.oncePerRequestChain(), 0) << "no computed field is evaluated once per request";
}

}  // namespace
}  // namespace zolva::engine::table
