// Tests of the line format builder and the WHEN test: total labels from the ACROSS label table,
// the ACROSS value line FORMAT and conditions that are absent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/smlbuf.h"
#include "engine/blocks/whntab.h"
#include "engine/output/line_format.h"
#include "tests/engine/table/request_fixture.h"

namespace zolva::engine::output {
namespace {

// The fixture for both forms of BLDFMT and for WHNTST. The tests write the engine blocks directly
// instead of running a request, so each one sets the fields its call depends on.
class LineFormatTest : public testing::RequestFixture {
protected:
    // Writes the label table entries (level, column, text) and the end mark.
    static void labels(const std::vector<std::tuple<int16_t, int16_t, std::string>>& entries)
    {
        // The table is zeroed first so that nothing of a longer, earlier table stays behind the
        // new entries.
        const auto table = engineBlock<SMLBUF>().acrossLabelTable();
        std::fill(table.begin(), table.end(), std::byte{0});
        size_t at = 0;
        for (const auto& [level, column, text] : entries) {
            // An entry is three 16-bit words, the text length, level and column, with the text
            // from byte 6.
            storeLittle<int16_t>(table.data() + at, static_cast<int16_t>(text.size()));
            storeLittle<int16_t>(table.data() + at + 2, level);
            storeLittle<int16_t>(table.data() + at + 4, column);
            std::memcpy(table.data() + at + 6, text.data(), text.size());
            // The six bytes and the text are rounded up to an even size: 8 characters take 14
            // bytes, and 3 characters take 10, not 9.
            at += 2 * ((text.size() + 7) / 2);
        }
        // The end mark stands where the next entry's length would be.
        storeLittle<int16_t>(table.data() + at, -1);
    }
};

TEST_F(LineFormatTest, TotalLabelComesFromItsEntryOrIsAbsent)
{
    // Both entries are for column 3, so only the level can tell them apart.
    labels({{1, 3, "*REGION*"}, {2, 3, "*PRODUCT TOTAL"}});
    struct Case {
        const char* name;
        int32_t level, column, labelFound;
        int32_t result;
        std::string line;  // the first 24 characters after the call
    };
    const std::vector<Case> cases = {
        {"first entry", 1, 3, 0, 1, "  *TOTAL *REGION*        "},
        {"later entry", 2, 3, 0, 7, "  *TOTAL *PRODUCT TOTAL  "},
        {"no entry, no number", 3, 3, 0, -1, "  *TOTAL                "},
    };
    // The line is built afresh for each case because BLDFMT writes the label into it, one blank
    // after "*TOTAL"; without an entry the text stays as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line = "  *TOTAL" + std::string(40, ' ');
        int32_t length = 0;
        EXPECT_EQ(BLDFMT(line, 17, c.level, c.column, c.labelFound, length), c.result);
        EXPECT_EQ(length, c.result);
        EXPECT_EQ(line.substr(0, c.line.size()), c.line);
    }
    // With no entries the end mark is the first word, so the search ends at once with -1.
    labels({});
    std::string line(20, ' ');
    int32_t length = 0;
    EXPECT_EQ(BLDFMT(line, 10, 1, 1, 0, length), -1);
}

TEST_F(LineFormatTest, AcrossValueFormatRightAlignsOverACountColumn)
{
    // One data column whose operator is 16 (a count) takes 6 places: an ACROSS value of 3
    // places stands 3 to the right.
    auto hold = engineBlock<HOLDBLK>();
    auto fld = engineBlock<FLDTAB>();
    auto acr = engineBlock<ACRBLK>();
    auto pag = engineBlock<PAGCNT>();
    struct Case {
        const char* name;
        int16_t op;
        std::string format;
    };
    // The across start of 21 gives 20X. The plain column is 5 wide, so a 3-place value gets 2X
    // before it; the count's 6 places give 3X.
    const std::vector<Case> cases = {
        {"count column", 16, " ( 20X,(3X,A3,2X))"},
        {"plain column", 0, " ( 20X,(2X,A3,2X))"},
    };
    const int32_t data = 1;
    const int32_t across = 2;
    fld.field(data).setDataType(1);
    fld.field(data).setDisplayLength(5);
    fld.field(across).setDataType(6);
    fld.field(across).setDisplayLength(3);
    fld.field(across).setFormatText("A3");
    hold.setColumnField(1, static_cast<int16_t>(data));
    hold.setDataColumnCount(1);
    acr.setLevelField(1, static_cast<int16_t>(across));
    pag.setAcrossStart(21);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hold.setColumnOperator(1, c.op);
        // The spacing equals the blanks around a value in the expected text: 3X and 2X make 5 for
        // the count, 2X and 2X make 4 otherwise.
        pag.setAcrossSpacing(c.op == 16 ? 5 : 4);
        BLDFMT(1);
        const auto buffer = pag.lineFormatBuffer();
        std::string text(reinterpret_cast<const char*>(buffer.data()), buffer.size());
        // The buffer has a fixed size, so the blanks after the text are cut before comparing.
        text.erase(text.find_last_not_of(' ') + 1);
        EXPECT_EQ(text, c.format);
    }
}

TEST_F(LineFormatTest, ItemWithoutConditionHolds)
{
    auto whn = engineBlock<WHNTAB>();
    whn.setConditionCount(0);
    EXPECT_EQ(WHNTST(3, 1, 3), 1);
    // Conditions elsewhere, none for this item and level.
    whn.setConditionCount(1);
    // The count now says that a condition exists, so the answer 1 must come from the zero entry
    // for item 4 at level 2, not from an empty table.
    whn.setComputedField(4, 2, 0);
    EXPECT_EQ(WHNTST(4, 2, 4), 1);
    EXPECT_EQ(WHNTST(9, 1, 9), 1);
}

}  // namespace
}  // namespace zolva::engine::output
