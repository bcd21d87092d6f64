// Tests of the phrase tables: statement phrases, ON TABLE words, prefix words, and the store
// that appends display columns.
#include "platform/engine/common_phrases.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"

namespace zolva::engine {
namespace {

// Checks the tables that turn request words into numbers, and the store that adds display columns.
// STAPH reads its word from REQSTS, while TABPH and OPTPH get word and length as arguments; a
// result of 0 means no match. VERBST takes a field number and an operator code, checks the field
// against the count in FLDTAB, enters the column in HOLDBLK and marks the field in RETSTA. It
// returns 0 or a message number, which it also leaves in REQSTS.
class PhraseTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The blocks outlive a single test, so columns, counts and field marks left by one test
        // would change the results of the next.
        for (int slot : {REQSTS::kSlot, HOLDBLK::kSlot, FLDTAB::kSlot, RETSTA::kSlot})
            clearBlock(engineSlots(), slot);
    }
};

TEST_F(PhraseTables, StatementPhraseNumbers)
{
    struct Case {
        std::string word;
        int32_t phrase;
    };
    const Case cases[] = {
        {"FILE", 1},
        {"HEADING", 2},
        {"PRINT", 3},
        {"SUM", 4},
        {"MULTI-PASS", 5},
        {"WRITE", 6},
        {"ADD", 7},
        {"COUNT", 8},
        {"BY", 9},
        {"ACROSS", 10},
        {"IF", 11},
        {"ON", 12},
        {"LIST", 13},
        {"FOOTING", 14},
        {"FOR", 15},
        {"RANKED", 16},
        {"WHERE", 17},
        // Words that only begin or end like a phrase word, other case, fields.
        {"PRINTS", 0},
        {"PRIN", 0},
        {"print", 0},
        {"BYE", 0},
        {"REGION", 0},
        {"\"TITLE\"", 0},
        // Longer than 12 characters: never a phrase, whatever it begins with.
        {"HEADINGTEXTS1", 0},
    };
    auto reqsts = engineBlock<REQSTS>();
    for (const auto& c : cases) {
        reqsts.setCurrentWord(c.word);
        EXPECT_EQ(STAPH(), c.phrase) << c.word;
    }
}

TEST_F(PhraseTables, NoCurrentWordIsNoPhrase)
{
    auto reqsts = engineBlock<REQSTS>();
    reqsts.setCurrentWord("PRINT");
    reqsts.setWordLength(0);  // the reader's "no further word", the old word still in the area
    EXPECT_EQ(STAPH(), 0);
    reqsts.setWordLength(3);  // only "PRI" is the word
    // The area still holds PRINT, but with length 3 the word is PRI; STAPH has to go by the length
    // and not by the text it finds.
    EXPECT_EQ(STAPH(), 0);
}

TEST_F(PhraseTables, TableWordCodes)
{
    struct Case {
        std::string word;
        int32_t length;
        int32_t code;
    };
    // COLUMN-TOTALS gives 2 because its first 8 characters, COLUMN-T, are those of COLUMN-TOTAL.
    // HOLDING with length 4 is cut to HOLD and gives 5, while length 7 compares the whole word and
    // fails. A length of 99 goes beyond the text and still finds HOLD.
    const Case cases[] = {
        {"RECAP", 5, 1},
        {"COLUMN-TOTAL", 12, 2},
        {"SUMMARIZE", 9, 3},
        {"ROW-TOTAL", 9, 4},
        {"HOLD", 4, 5},
        {"SAVE", 4, 6},
        {"SAVB", 4, 7},
        {"SUBHEAD", 7, 8},
        {"SUBFOOT", 7, 9},
        {"PAGE-BREAK", 10, 10},
        {"NOTOTAL", 7, 11},
        {"SET", 3, 12},
        {"PCHOLD", 6, 13},
        // Compared on 8 characters: longer forms of a word match it.
        {"COLUMN-TOTALS", 13, 2},
        {"ROW-TOTALS", 10, 4},
        // The length says where the word ends.
        {"HOLDING", 4, 5},
        {"HOLDING", 7, 0},
        {"SETTING", 3, 12},
        {"TABLE", 5, 0},
        {"HOL", 3, 0},
        {"HOLD", 0, 0},
        {"HOLD", 99, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TABPH(c.length, c.word), c.code) << c.word << " length " << c.length;
}

TEST_F(PhraseTables, PrefixWordCodes)
{
    struct Case {
        std::string word;
        int32_t code;
    };
    // The whole word has to match: PCT.CNT. has its own code 16 and is not taken as PCT. with code
    // 4. The codes 10 and 13 have no word in this list.
    const Case cases[] = {
        {"AVE.", 1},
        {"MAX.", 2},
        {"MIN.", 3},
        {"PCT.", 4},
        {"FST.", 5},
        {"LST.", 6},
        {"ASQ.", 7},
        {"TOT.", 8},
        {"CNT.", 9},
        {"SUM.", 11},
        {"ALL.", 12},
        {"RPCT.", 14},
        {"SEG.", 15},
        {"PCT.CNT.", 16},
        // A prefix with its field is no prefix word; nor is an operator without its dot.
        {"AVE.UNITS", 0},
        {"PCT.CNT.UNITS", 0},
        {"AVE", 0},
        {"CNT*", 0},
        {"XYZ.", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OPTPH(static_cast<int32_t>(c.word.size()), c.word), c.code) << c.word;
}

TEST_F(PhraseTables, AppendedColumnsFollowTheDisplayColumns)
{
    // The fixture leaves the count at 0, and VERBST refuses field numbers above the count, so it
    // must be raised before columns are added.
    engineBlock<FLDTAB>().setFieldCount(20);
    auto holdblk = engineBlock<HOLDBLK>();

    EXPECT_EQ(VERBST(7, 0), 0);
    EXPECT_EQ(VERBST(3, 1), 0);

    EXPECT_EQ(holdblk.dataColumnCount(), 2);
    EXPECT_EQ(holdblk.runningColumnCount(), 2);
    EXPECT_EQ(holdblk.columnListCount(), 2);
    // Columns stand in the order of the calls, not of the field numbers: field 7 came first and is
    // column 1.
    EXPECT_EQ(holdblk.columnField(1), 7);
    EXPECT_EQ(holdblk.columnOperator(1), 0);
    EXPECT_EQ(holdblk.columnField(2), 3);
    EXPECT_EQ(holdblk.columnOperator(2), 1);
    EXPECT_TRUE(engineBlock<RETSTA>().fieldReferenced(7));
    EXPECT_TRUE(engineBlock<RETSTA>().fieldReferenced(3));
    EXPECT_FALSE(engineBlock<RETSTA>().fieldReferenced(4));
}

TEST_F(PhraseTables, TrailingEntriesMoveUpForANewColumn)
{
    engineBlock<FLDTAB>().setFieldCount(20);
    auto holdblk = engineBlock<HOLDBLK>();
    // One display column, one ACROSS computation, then two trailing entries.
    const int16_t fields[] = {5, 6, 11, 12};
    const int16_t operators[] = {0, 0, 8, 9};
    for (int j = 1; j <= 4; ++j) {
        // Columns are numbered from 1 and the arrays from 0, hence the j - 1.
        holdblk.setColumnField(j, fields[j - 1]);
        holdblk.setColumnOperator(j, operators[j - 1]);
    }
    // The four counts have to agree with the list: 1 display column, 1 ACROSS computation and 1 +
    // 1 trailing entries make the 4 entries filled above.
    holdblk.setDataColumnCount(1);
    holdblk.setRowTotalColumns(1);
    holdblk.setRunningColumnCount(4);
    holdblk.setColumnListCount(4);
    holdblk.setFirstExtraColumns(1);
    holdblk.setSecondExtraColumns(1);

    ASSERT_EQ(VERBST(9, 2), 0);

    // Field 9 enters as column 3, behind 5 and 6. Field 11 moves from 3 to 4 and field 12 from 4
    // to 5, and their operators 8 and 9 must move with them.
    const int16_t expectedFields[] = {5, 6, 9, 11, 12};
    const int16_t expectedOperators[] = {0, 0, 2, 8, 9};
    for (int j = 1; j <= 5; ++j) {
        EXPECT_EQ(holdblk.columnField(j), expectedFields[j - 1]) << "column " << j;
        EXPECT_EQ(holdblk.columnOperator(j), expectedOperators[j - 1]) << "column " << j;
    }
    EXPECT_EQ(holdblk.dataColumnCount(), 2);
    EXPECT_EQ(holdblk.columnListCount(), 5);
}

TEST_F(PhraseTables, SixtyFifthColumnIsRefused)
{
    // With 100 fields, number 65 is a valid field, so the refusal below comes from the full column
    // list (5) and not from the field check (3).
    engineBlock<FLDTAB>().setFieldCount(100);
    auto holdblk = engineBlock<HOLDBLK>();
    for (int32_t f = 1; f <= HOLDBLK::kMaxColumns; ++f)
        ASSERT_EQ(VERBST(f, 0), 0) << "column " << f;

    EXPECT_EQ(VERBST(65, 0), 5);
    EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 5);
    // A refused column leaves no trace: the counts stay at 64 and the field is not marked as
    // referenced.
    EXPECT_EQ(holdblk.columnListCount(), 64);
    EXPECT_EQ(holdblk.dataColumnCount(), 64);
    EXPECT_FALSE(engineBlock<RETSTA>().fieldReferenced(65));
}

TEST_F(PhraseTables, ColumnOfNoFieldIsRefused)
{
    engineBlock<FLDTAB>().setFieldCount(4);
    // With 4 fields, 5 lies above the range and -1 below it; both give message 3 and add nothing
    // to the list.
    EXPECT_EQ(VERBST(5, 0), 3);
    EXPECT_EQ(VERBST(-1, 0), 3);
    EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 3);
    EXPECT_EQ(engineBlock<HOLDBLK>().columnListCount(), 0);
    // Field 0 is a column that shows no field.
    EXPECT_EQ(VERBST(0, 10), 0);
    EXPECT_EQ(engineBlock<HOLDBLK>().columnField(1), 0);
}

}  // namespace
}  // namespace zolva::engine
