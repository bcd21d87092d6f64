// Tests of the format set-up FORSET: requests made by hand in the blocks for the layout rules,
// and sample requests parsed (and sorted) as the request driver does before it.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/work_pool.h"
#include "engine/output/format_texts.h"
#include "engine/entry_points.h"
#include "platform/engine/report_pieces.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "tests/engine/table/request_fixture.h"

namespace zolva::engine::output {
namespace {

using testing::RequestFixture;

// A column spec as the tests write it into the field table. Nothing derives the width from the
// format text, so both must carry the same number, as "A5" with 5 does; the expected report widths
// are sums of these widths.
struct FieldSpec {
    std::string name;
    std::string format;
    int16_t type;
    int16_t width;
    int16_t flags = 0;
};

const FieldSpec kRegion{"RGN", "A5", 6, 5};
const FieldSpec kUnits{"UNITS", "I5", 1, 5};
const FieldSpec kPrice{"PRICE", "D7.2", 3, 7};

class FormatSetupTest : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        // Runs after the base set-up, so the values begin writes are the ones a test starts from.
        // A test that loops over cases has to repeat this step itself, as SetUp runs once per
        // test.
        begin();
    }

    // A request of one verb command without columns, AS titles or ACROSS, for the screen.
    void begin()
    {
        // Both counters restart together with the blocks: the next field gets number 1 again and
        // overwrites the entry of an earlier case, and the next title goes to the start of the
        // list.
        fields_ = 0;
        titleAt_ = 0;
        // A length of -1 ends the title list, so putting it in the first record makes the list
        // empty.
        engineBlock<TTLARE>().setFirstTitleLength(-1);
        auto par = engineBlock<SETPAR>();
        // The heading text width is the line width the report is measured against. Panel width 0
        // means none was given, and batch 1 keeps FORSET from asking for one; tests of these rules
        // change the values after begin.
        par.setHeadingTextWidth(130);
        par.setPanelWidth(0);
        par.setBatch(1);
        par.setOfflineState(0);
        // The 60 lines per page reappear as a factor in the panel buffer size checked further
        // down.
        par.setLinesPerPage(1, 60);
        par.setLinesPerPage(2, 60);
        engineBlock<OUTKND>().setOutputKind(OUTKND::kScreen);
        auto hold = engineBlock<HOLDBLK>();
        hold.setVerbLevelCount(1);
        hold.setVerbKind(1, 1);
    }

    // Adds a field table entry and returns its number, counted from 1. It makes no column:
    // sortColumn and displayColumn link the number to a sort key or a display column.
    int16_t field(const FieldSpec& spec)
    {
        auto fld = engineBlock<FLDTAB>();
        const auto f = static_cast<int16_t>(++fields_);
        // The count is only ever raised. A table that already holds more fields keeps its count
        // while its first entries are overwritten.
        fld.setFieldCount(std::max(fld.fieldCount(), int32_t{f}));
        auto e = fld.field(f);
        e.setName(spec.name);
        e.setFormatText(spec.format);
        e.setDataType(spec.type);
        e.setDisplayLength(spec.width);
        e.setFlagWord(spec.flags);
        // A hand-made field has no title: none of a master parsed by an earlier test.
        setFieldTitle(f, "");
        return f;
    }

    // Appends a sort key after those already there and gives all keys so far to verb 1. The key
    // count lives in the block and begin does not clear it, so a repeated case relies on again()
    // for that. Order 2 stands for NOPRINT.
    int32_t sortColumn(const FieldSpec& spec, int16_t order = 0)
    {
        auto brk = engineBlock<BRKBLK>();
        const int32_t k = brk.sortKeyCount() + 1;
        brk.setSortKeyCount(k);
        brk.setKeyField(k, field(spec));
        brk.setKeyOrder(k, order);
        brk.setVerbSortCount(1, static_cast<int16_t>(k));
        return k;
    }

    // Appends a display column in the same way and moves the end of verb 1 to it. The block stores
    // the opposite of printed, hence the negation.
    int32_t displayColumn(const FieldSpec& spec, int16_t prefix = 0, bool printed = true)
    {
        auto hold = engineBlock<HOLDBLK>();
        const int32_t c = hold.dataColumnCount() + 1;
        hold.setDataColumnCount(static_cast<int16_t>(c));
        hold.setColumnField(c, field(spec));
        hold.setColumnOperator(c, prefix);
        hold.setColumnNoPrint(c, !printed);
        hold.setLastColumnOfVerb(1, static_cast<int16_t>(c));
        return c;
    }

    // An AS title record of the parser's list.
    void title(int16_t kind, int16_t index, std::string_view text)
    {
        auto ttl = engineBlock<TTLARE>();
        // The record is written over the end mark left by begin or by the title before it.
        auto record = ttl.titleRecord(titleAt_);
        record.setLength(static_cast<int16_t>(text.size()));
        record.setKind(kind);
        record.setIndex(index);
        // The text starts 6 bytes into the record, behind the length, kind and index words.
        std::memcpy(ttl.headingArea().data() + titleAt_ + 6, text.data(), text.size());
        // Text is padded to an even length so that the next record starts on an even offset: 5
        // characters take 6 bytes and move the offset by 12, while 8 characters move it by 14.
        titleAt_ += 6 + static_cast<int32_t>((text.size() + 1) / 2 * 2);
        // Without a new end mark a reader would run on into whatever the area held before.
        ttl.titleRecord(titleAt_).setLength(-1);
    }

    // Returns the stored text with each zero byte shown as '@'. Such bytes occur in the pieces of
    // unprinted columns, and an expected text written as a plain literal would end at the first
    // one.
    static std::string detailFormat()
    {
        std::string s(storedDetailFormat());
        for (char& c : s)
            if (c == '\0')
                c = '@';
        return s;
    }

    static int32_t width() { return engineBlock<PAGCNT>().reportWidth(); }
    // Tells whether a message reached the terminal by building its line the same way and looking
    // for it inside the captured lines. A different insert gives a different line, so the number
    // shown in the message is tested too.
    static bool issued(int32_t message, std::string_view insert = {})
    {
        // The first character is left out of the comparison below, so the built line must not be
        // empty.
        const std::string line = messageLine(message, insert);
        for (const std::string& l : capturedTerminalLines())
            if (l.find(line.substr(1)) != std::string::npos)
                return true;
        return false;
    }

    // Number of the field made last; 0 before the first one.
    int32_t fields_ = 0;
    // Offset of the next title record, which is also where the end mark stands.
    int32_t titleAt_ = 0;
};

TEST_F(FormatSetupTest, OneSortColumnAndTwoDisplayColumns)
{
    sortColumn(kRegion);
    displayColumn(kUnits);
    displayColumn(kPrice);
    FORSET();
    ASSERT_EQ(error(), 0) << terminalText();
    // The width is the sum of the pieces: 2 + 5 for the sort column, 2 + 5 and 2 + 7 for the
    // display columns, 23 in all.
    EXPECT_EQ(detailFormat(), "    (2X,     A5,2X,     (I5,2X, D7.2))");
    const auto pag = engineBlock<PAGCNT>();
    EXPECT_EQ(width(), 23);
    EXPECT_EQ(engineBlock<SETPAR>().reportWidth(), 23);
    // The display part begins after the first gap, the A5 value and its gap: 2 + 5 + 2 = 9.
    EXPECT_EQ(pag.acrossStart(), 9);
    // Counted from 1, the bracket of the display columns is character 25 of the text. Position 21
    // is the first of the four blanks before it, where a repeat count is put when there is an
    // ACROSS.
    EXPECT_EQ(pag.acrossFormatPosition(), 21);
    EXPECT_EQ(pag.columnGap(), 2);
    // Size 0 means that the text stayed in the detail area and took no piece of the pool.
    EXPECT_EQ(pag.longFormatSize(), 0);
    const auto row = engineBlock<ROWVAL>();
    EXPECT_EQ(row.columnMap(1), 1);
    EXPECT_EQ(row.columnMap(2), 2);
    EXPECT_EQ(row.columnMap(3), 3);
}

// A title wider than the value: numbers move right under it, text stays left.
TEST_F(FormatSetupTest, TitlesWiderThanTheirValues)
{
    struct Case {
        const char* name;
        FieldSpec field;
        int16_t prefix;
        std::string_view title;
        std::string text;
        int32_t width;
    };
    // The skip is the title width less the value width, and the wider of the two counts. QUANTITY
    // over I5 gives 8 - 5 = 3X and a width of 2 + 8 = 10. Flag 0x0200 moves the skip behind the
    // number. Prefix 16 prints F6.2 in place of I5, so PERCENTAGE gives 10 - 6 = 4X and 2 + 10 =
    // 12. A title as wide as its value adds no skip.
    const Case cases[] = {
        {"number", kUnits, 0, "QUANTITY", "    (2X,         (3X,I5))", 10},
        {"text", kRegion, 0, "CATEGORY", "    (2X,         (A5,3X,))", 10},
        {"number aligned like text", {"UNITS", "I5", 1, 5, 0x0200}, 0, "QUANTITY", "    (2X,         (I5,3X,))", 10},
        {"PCT.CNT", kUnits, 16, "PERCENTAGE", "    (2X,         (4X,F6.2))", 12},
        {"title no wider", kUnits, 0, "UNITS", "    (2X,         (I5))", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // begin resets neither the sort key count nor the column count, so again has to come
        // first; otherwise the columns of the case before would still be in the request.
        again();
        begin();
        displayColumn(c.field, c.prefix);
        // Kind 4 with index 1 titles the first display column; the sort column case below uses
        // kind 1.
        title(4, 1, c.title);
        FORSET();
        ASSERT_EQ(error(), 0) << terminalText();
        EXPECT_EQ(detailFormat(), c.text);
        EXPECT_EQ(width(), c.width);
    }
    // A sort column's text keeps its skip after the value, so two commas meet.
    again();
    begin();
    sortColumn(kRegion);
    title(1, 1, "REGIONAL");
    displayColumn(kUnits);
    FORSET();
    ASSERT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(detailFormat(), "    (2X,     A5,3X,,2X,     (I5))");
}

TEST_F(FormatSetupTest, HiddenColumnsKeepTheirPlaceInTheMapAndReferencesBecomeOffsets)
{
    engineBlock<HOLDBLK>().setVerbKind(1, 2);  // a detail verb: its last sort column is internal
    sortColumn(kRegion);
    sortColumn(kRegion, 2);  // NOPRINT
    sortColumn(kUnits);
    displayColumn(kUnits);
    displayColumn(kUnits, 0, false);
    displayColumn(kPrice);
    // The references form a chain: the head names entry 1, that one leads to entry 2, and a next
    // of 0 ends it. They are set to display columns 3 and 1, so the chain is not in column order.
    auto refs = engineBlock<RETSTA>();
    refs.setColumnReferenceHead(1);
    refs.setReferenceColumn(1, 3);
    refs.setReferenceNext(1, 2);
    refs.setReferenceColumn(2, 1);
    refs.setReferenceNext(2, 0);
    FORSET();
    ASSERT_EQ(error(), 0) << terminalText();
    // The hidden display column leaves the piece with the zero byte, while the two unprinted sort
    // columns leave just blanks. None of them adds to the width, which stays 2 + 5 + 2 + 5 + 2 + 7
    // = 23.
    EXPECT_EQ(detailFormat(), "    (2X,     A5,2X," + std::string(15, ' ') + "(I5,2X, ,@1 ,    D7.2))");
    EXPECT_EQ(width(), 23);
    const auto row = engineBlock<ROWVAL>();
    for (int32_t c = 1; c <= 6; ++c)
        EXPECT_EQ(row.columnMap(c), c) << "column " << c;
    // FORSET replaces the display column number by an offset that also counts the three sort
    // columns, four to a column. Display column 3 is column 6 overall, giving 20; display column 1
    // is column 4, giving 12.
    EXPECT_EQ(refs.referenceColumn(1), (6 - 1) * 4);
    EXPECT_EQ(refs.referenceColumn(2), (4 - 1) * 4);
}

TEST_F(FormatSetupTest, PanelSplitAfterASortOrADisplayColumn)
{
    // A positive split counts sort columns and a negative one display columns. After sort column 1
    // the fixed part is 2 + 5 + 2 = 9 and the rest 2 + 2 + 5 + 2 + 7 = 18. After display column 1
    // the fixed part is 9 + 5 + 2 = 16 and the rest just 2 + 7 = 9, so the width is raised to 16.
    // The split -1 is written back as 256 + 1 = 257.
    struct Case {
        const char* name;
        int32_t split;
        std::string text;
        int32_t fixed;
        int32_t width;
        int32_t splitAfter;
    };
    // The width counted after the fixed part is never below the fixed part's.
    const Case cases[] = {
        {"after sort column 1", 1, "    (2X,     A5,2X, 2X,2X,    (I5,2X, D7.2))", 9, 18, 1},
        {"after display column 1", -1, "    (2X,     A5,2X,     (I5,2X, 2X,D7.2))", 16, 16, 257},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        begin();
        sortColumn(kRegion);
        displayColumn(kUnits);
        displayColumn(kPrice);
        engineBlock<BRKBLK>().setPanelSplit(c.split);
        // The split written back makes a second set-up the same as the first.
        for (int run = 1; run <= 2; ++run) {
            // The second run starts from the split the first one left, so 257 must be read as the
            // same place as -1.
            FORSET();
            ASSERT_EQ(error(), 0) << terminalText();
            EXPECT_EQ(detailFormat(), c.text) << "run " << run;
            EXPECT_EQ(engineBlock<PAGCNT>().fixedWidth(), c.fixed) << "run " << run;
            EXPECT_EQ(width(), c.width) << "run " << run;
            EXPECT_EQ(engineBlock<BRKBLK>().panelSplit(), c.splitAfter) << "run " << run;
        }
    }
}

TEST_F(FormatSetupTest, AcrossBlockStartAndColumnLimit)
{
    // A width of 0 leaves the width unchecked, and a message other than 0 marks a refused request.
    // One I5 and its gap take 7, less than the 8 + 2 of the ACROSS field, so each group takes 10
    // and three of them add 30 to the start column. The column count is values times columns: 128
    // * 2 = 256 passes, 100 * 3 = 300 does not.
    struct Case {
        const char* name;
        int32_t inPosition;
        int32_t values;
        int32_t columns;
        int32_t start;
        int32_t width;
        int32_t message;
    };
    // An ACROSS group is as wide as its columns or, when wider, the ACROSS field (A8) and a gap.
    const Case cases[] = {
        {"after the sort column", 0, 3, 1, 9, 9 + 3 * 10, 0},
        {"IN 30", 30, 3, 1, 30, 30 + 3 * 10, 0},
        {"256 columns", 0, 128, 2, 9, 0, 0},
        {"300 columns", 0, 100, 3, 0, 0, 153},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        begin();
        sortColumn(kRegion);
        for (int32_t i = 0; i < c.columns; ++i)
            displayColumn(kUnits);
        auto acr = engineBlock<ACRBLK>();
        acr.setAcrossLevels(1);
        // The ACROSS field gets a table entry but is neither a sort key nor a display column. Made
        // last, it takes the number after theirs.
        acr.setLevelField(1, field({"CAT", "A8", 6, 8}));
        acr.setValueCombinations(c.values);
        acr.setInPosition(c.inPosition);
        // Printed offline within a panel width that takes any of these widths.
        engineBlock<SETPAR>().setOfflineState(1);
        engineBlock<SETPAR>().setPanelWidth(4090);
        FORSET();
        // A refused request is checked for its error and message alone, with the product of values
        // and columns as the insert.
        if (c.message != 0) {
            EXPECT_EQ(error(), 1);
            EXPECT_TRUE(issued(c.message, std::to_string(c.values * c.columns))) << terminalText();
            continue;
        }
        ASSERT_EQ(error(), 0) << terminalText();
        const auto pag = engineBlock<PAGCNT>();
        EXPECT_EQ(pag.acrossStart(), c.start);
        // The group of the ACROSS values repeats once per value.
        const std::string text = detailFormat();
        // The position counts from 1, hence the - 1 for the substring.
        const auto at = static_cast<size_t>(pag.acrossFormatPosition());
        // The count stands right-aligned in four places before the bracket: 3 gives "   3(" and
        // 128 gives " 128(". The padding works for counts of up to four digits.
        std::string count = std::to_string(c.values) + "(";
        count.insert(0, 5 - count.size(), ' ');
        EXPECT_EQ(text.substr(at - 1, 5), count) << text;
        if (c.width > 0) {
            EXPECT_EQ(width(), c.width);
        }
    }
}

TEST_F(FormatSetupTest, WidthsAroundTheLineWidth)
{
    // The first column takes 2 + 38 and the second 2 + 38 or 2 + 39, so the widths are 80 and 81
    // on a line of 80. Without a panel width, 81 is brought down to 80 by narrowing the gap
    // between the columns to 1; the leading 2 stays. With a panel width the gap is kept and the
    // panels are rounded up: 81 in panels of 40 makes 3. A width within the panel width makes
    // none.
    struct Case {
        const char* name;
        int16_t second;
        int32_t panelWidth;
        int32_t width;
        int32_t gap;
        int32_t panels;
    };
    const Case cases[] = {
        {"80 fits", 38, 0, 80, 2, 0},
        {"81 fits with one blank between columns", 39, 0, 80, 1, 0},
        {"80 in panels of 40", 38, 40, 80, 2, 2},
        {"81 in panels of 40", 39, 40, 81, 2, 3},
        {"81 within a panel width of 100", 39, 100, 81, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        begin();
        // The panel buffer comes from the pool, so each case starts with an empty one.
        rtPoolReset();
        auto par = engineBlock<SETPAR>();
        par.setHeadingTextWidth(80);
        par.setPanelWidth(c.panelWidth);
        displayColumn({"A", "A38", 6, 38});
        displayColumn({"B", "A" + std::to_string(c.second), 6, c.second});
        FORSET();
        ASSERT_EQ(error(), 0) << terminalText();
        const auto pag = engineBlock<PAGCNT>();
        EXPECT_EQ(width(), c.width);
        EXPECT_EQ(par.reportWidth(), c.width);
        EXPECT_EQ(pag.columnGap(), c.gap);
        EXPECT_EQ(pag.panelCount(), c.panels);
        if (c.panels > 0) {
            // Per line of the page the buffer holds what lies beyond the first panel, plus 2. For
            // 80 in panels of 40 that is 60 * 42 = 2520, for 81 it is 60 * 43 = 2580.
            EXPECT_EQ(pag.panelBufferSize(), 60 * (c.width - c.panelWidth + 2));
            EXPECT_EQ(pag.panelRecordBuffer(1), pag.panelBufferOffset());
            EXPECT_EQ(pag.panelRecordOne(1), 1);
            EXPECT_EQ(pag.panelRecordWidth(4), c.panelWidth);
            EXPECT_EQ(pag.panelPass(), 0);
        }
    }
}

TEST_F(FormatSetupTest, TooWideWithoutAPrompt)
{
    // The columns need 2 + 38 + 2 + 45 = 87. One blank between them still leaves 86, over the line
    // of 80, and in batch no panel width can be asked for.
    engineBlock<SETPAR>().setHeadingTextWidth(80);
    displayColumn({"A", "A38", 6, 38});
    displayColumn({"B", "A45", 6, 45});
    FORSET();
    EXPECT_EQ(error(), 1);
    // The message gives the width after narrowing, 86 and not 87.
    EXPECT_TRUE(issued(34, "86")) << terminalText();
    // The width is still stored for whoever reports it.
    EXPECT_EQ(engineBlock<SETPAR>().reportWidth(), 86);
}

TEST_F(FormatSetupTest, PanelPromptAnswers)
{
    // The answers are handed out in order, and an empty optional stands for the end of the input.
    // An answer that is no number or lies outside 40 to 130 brings the prompt again. 0 ends with
    // an error but without message 34, whereas an empty answer or the end of the input ends like a
    // batch run, with the message.
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> answers;
        int32_t error;
        int32_t message;
        int32_t prompts;
        int32_t panels;
    };
    const Case cases[] = {
        {"letters and 20 ask again, 0 ends", {"ABC", "20", "0"}, 1, 0, 3, 0},
        {"60 gives panels of 60", {"60"}, 0, 0, 1, 2},
        {"an empty answer", {""}, 1, 34, 1, 0},
        {"the input ends", {std::nullopt}, 1, 34, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        begin();
        auto par = engineBlock<SETPAR>();
        par.setHeadingTextWidth(80);
        // Batch 0 is what allows the prompt.
        par.setBatch(0);
        displayColumn({"A", "A38", 6, 38});
        displayColumn({"B", "A45", 6, 45});
        size_t next = 0;
        // Once the answers are used up the source reports the end of the input, so a prompt too
        // many shows in the count instead of reading past the list.
        setAnswerSource([&]() { return next < c.answers.size() ? c.answers[next++] : std::nullopt; });
        FORSET();
        // The source refers to locals of this loop pass, so it must be taken away before they go
        // out of scope.
        setAnswerSource({});
        EXPECT_EQ(error(), c.error);
        int32_t prompts = 0;
        int32_t widthLines = 0;
        for (const std::string& line : capturedTerminalLines()) {
            prompts += line.find("TO PROCEED ENTER A PANEL WIDTH (40-130) OR 0 TO END=") != std::string::npos;
            widthLines += line.find("REPORT WIDTH IS  86 IT EXCEEDS TERMINAL PRINT LINE OF  80") != std::string::npos;
        }
        EXPECT_EQ(prompts, c.prompts) << terminalText();
        // The width line comes once, even when the prompt is repeated.
        EXPECT_EQ(widthLines, 1) << terminalText();
        EXPECT_EQ(issued(34, "86"), c.message == 34) << terminalText();
        EXPECT_EQ(engineBlock<PAGCNT>().panelCount(), c.panels);
    }
}

TEST_F(FormatSetupTest, PanelCountLimit)
{
    struct Case {
        const char* name;
        int32_t panelWidth;
        int32_t panels;
        int32_t message;
    };
    // Three columns of 98 with their gaps make 3 * 100 = 300, just the line width, yet the panel
    // width still splits the report. Panels of 80 need 4, which is accepted; panels of 70 would
    // need 5, which is refused and leaves the panel count at 0.
    const Case cases[] = {{"panels of 80", 80, 4, 0}, {"panels of 70", 70, 0, 65}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        begin();
        // The check for no pieces in use below counts the whole pool, so nothing from an earlier
        // case may be left in it.
        rtPoolReset();
        auto par = engineBlock<SETPAR>();
        par.setHeadingTextWidth(300);
        par.setPanelWidth(c.panelWidth);
        for (const char* name : {"A", "B", "C"})
            displayColumn({name, "A98", 6, 98});
        FORSET();
        EXPECT_EQ(width(), 300);
        EXPECT_EQ(engineBlock<PAGCNT>().panelCount(), c.panels);
        EXPECT_EQ(error(), c.message != 0 ? 1 : 0);
        if (c.message != 0) {
            EXPECT_TRUE(issued(c.message, "300")) << terminalText();
            // A refused report holds no panel buffer.
            EXPECT_EQ(engineWorkPool().piecesInUse(), 0);
        }
    }
}

TEST_F(FormatSetupTest, HeldReportsAndWordProcessingText)
{
    struct Case {
        const char* name;
        int16_t holdCode;
        int32_t error;
    };
    // A held report is never compared with the line; a word-processing text is laid out like a
    // printed report and keeps its code.
    const Case cases[] = {{"HOLD", 2, 0}, {"FORMAT WP", 10, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        begin();
        // Both cases lay out the columns of 38 and 45, 86 wide at best. Hold code 2 passes without
        // an error, while code 10 is refused with message 34 as a printed report would be.
        engineBlock<SETPAR>().setHeadingTextWidth(80);
        engineBlock<HOLDBLK>().setHoldFormatCode(c.holdCode);
        engineBlock<ACRBLK>().setHoldSortColumn(1);  // something to lay out for the held file
        displayColumn({"A", "A38", 6, 38});
        displayColumn({"B", "A45", 6, 45});
        FORSET();
        EXPECT_EQ(error(), c.error) << terminalText();
        EXPECT_EQ(engineBlock<HOLDBLK>().holdFormatCode(), c.holdCode);
        if (c.error == 0) {
            EXPECT_FALSE(detailFormat().empty());
        } else {
            EXPECT_TRUE(issued(34, "86")) << terminalText();
        }
    }
}

TEST_F(FormatSetupTest, NoDisplayColumnsNoText)
{
    sortColumn(kRegion);
    // Cleared by hand so that the empty text checked below cannot be hidden by one an earlier
    // set-up stored.
    engineBlock<PAGCNT>().setDetailFormat("");
    FORSET();
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(detailFormat(), "");
    EXPECT_EQ(engineBlock<SETPAR>().reportWidth(), 0);
}

// Sample requests over SALES, parsed (and sorted for ACROSS) before the set-up.
class SampleLayoutTest : public RequestFixture {};

TEST_F(SampleLayoutTest, SumByRegionAndCity)
{
    // REQCTL takes in the prepared lines and fills the blocks that FORSET reads, so an error there
    // has to stop the test first. No sort is needed, as the request has no ACROSS.
    prepare({"TABLE FILE SALES", "SUM UNITS AND REVENUE", "BY REGION", "BY CITY", "END"});
    REQCTL();
    ASSERT_EQ(error(), 0) << terminalText();
    FORSET();
    ASSERT_EQ(error(), 0) << terminalText();
    // REGION's name is one wider than its A5 values; the master titles of UNITS fit.
    EXPECT_EQ(std::string(storedDetailFormat()), "    (2X,     A5,1X,,2X, A12,2X,     (I5,2X, D12.2))");
    // The sum is 2 + 6 for REGION, 2 + 12 for CITY, 2 + 5 for UNITS and 2 + 12 for REVENUE, 43 in
    // all.
    EXPECT_EQ(engineBlock<PAGCNT>().reportWidth(), 43);
    const auto row = engineBlock<ROWVAL>();
    for (int32_t c = 1; c <= 4; ++c)
        EXPECT_EQ(row.columnMap(c), c);
}

TEST_F(SampleLayoutTest, SumAcrossCategoryAfterTheSort)
{
    prepare({"TABLE FILE SALES", "SUM UNITS BY REGION ACROSS CATEGORY", "END"});
    REQCTL();
    ASSERT_EQ(error(), 0) << terminalText();
    // The number of ACROSS values depends on the data, so the sort has to run before FORSET can
    // write the repeat count.
    SETSRT();
    GOSORT();
    ASSERT_EQ(error(), 0) << terminalText();
    FORSET();
    ASSERT_EQ(error(), 0) << terminalText();
    const int32_t values = engineBlock<ACRBLK>().valueCombinations();
    ASSERT_GT(values, 1);
    EXPECT_EQ(acrossValueCount(), values);
    const auto pag = engineBlock<PAGCNT>();
    const std::string text(storedDetailFormat());
    // Three blanks, one digit and the bracket fill the five characters, so the sample data must
    // give fewer than ten categories.
    EXPECT_EQ(text.substr(static_cast<size_t>(pag.acrossFormatPosition()) - 1, 5), "   " + std::to_string(values) + "(")
        << text;
    // REGION and its gap, then one group of I5 per category, at least CATEGORY's A8 wide.
    EXPECT_EQ(pag.acrossStart(), 2 + 6 + 2);
    EXPECT_EQ(pag.acrossGroupWidth(), 8 + 2);
    EXPECT_EQ(pag.reportWidth(), pag.acrossStart() + values * 10);
}

}  // namespace
}  // namespace zolva::engine::output

namespace zolva::engine::output {
namespace {

TEST_F(SampleLayoutTest, OverStacksTheColumnsWithTheirTitles)
{
    prepare({"TABLE FILE SALES", "SUM UNITS OVER RETURNS BY REGION", "END"});
    REQCTL();
    ASSERT_EQ(error(), 0) << terminalText();
    // Makes sure that the request was taken as an OVER, since the text below has no meaning
    // otherwise.
    ASSERT_NE(engineBlock<HOLDBLK>().overCount(), 0);
    FORSET();
    ASSERT_EQ(error(), 0) << terminalText();
    std::string text(storedDetailFormat());
    // One line per column: its title literal (the master title's lines joined by a blank),
    // padded to the title column, then the value; each line ends at the OVER mark and the next
    // starts at the ACROSS start column.
    EXPECT_EQ(text, "    (2X,     A5,1X,,2X,      ,'Units Sold',2X,(I5),'~',/,10X,,'RETURNS',5X,(2X,I3),'~',/))");
    const auto pag = engineBlock<PAGCNT>();
    // The widest printed title is "Units Sold": at least two blanks stand before every value.
    EXPECT_EQ(pag.overTitleWidth(), 10 + 2);
    // The widest stacked value, the I5 of UNITS, sets this width for all lines.
    EXPECT_EQ(pag.overFieldWidth(), 5);
}

}  // namespace
}  // namespace zolva::engine::output
