// The block views: texts are blank-padded, bits count from the high bit,
// out-of-range entries and missing blocks touch nothing, and the per-request
// resets of the blocks keep what they must keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/strhdr.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/whntab.h"

namespace zolva::engine {
namespace {

// An empty vector also counts as all zero, so callers must pass a block of real size for the
// answer to mean anything.
bool allZero(const std::vector<std::byte>& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
}

TEST(BlockViews, TextsAreBlankPaddedAndCut)
{
    // A byte vector built from a size alone starts with every byte zero; the neighbour checks at
    // bytes 43 and 52 depend on that.
    std::vector<std::byte> block(FLDTAB::kSize);
    FLDTAB fields{block.data()};
    fields.setFileName("SALES");
    EXPECT_EQ(fields.fileName(), "SALES   ");
    EXPECT_EQ(block[51], std::byte{' '});  // the last byte of +44 ... +51
    // Eleven characters go into an eight-byte text, so the last three are dropped. The shorter
    // "SALES" was filled up with three blanks instead.
    fields.setFileName("TOOLONGNAME");
    EXPECT_EQ(fields.fileName(), "TOOLONGN");
    EXPECT_EQ(block[43], std::byte{0}) << "nothing written before the text";
    EXPECT_EQ(block[52], std::byte{0}) << "nothing written beyond the text";

    // The current word and its length go together.
    std::vector<std::byte> req(REQSTS::kSize);
    REQSTS status{req.data()};
    status.setCurrentWord("SUM");
    // The length counts only the characters given, here 3, while the word itself reads back at its
    // full width of 80 with blanks behind it. A reader needs the length to know where the word
    // ends.
    EXPECT_EQ(status.wordLength(), 3);
    EXPECT_EQ(status.currentWord().substr(0, 4), "SUM ");
    EXPECT_EQ(status.currentWord().size(), 80u);
}

TEST(BlockViews, BitStringsCountFromTheHighBitOfTheFirstByte)
{
    std::vector<std::byte> block(RETSTA::kSize);
    RETSTA state{block.data()};
    // Fields count from 1: field n sits in byte 144 + (n - 1) / 8 under the mask 0x80 >> ((n - 1)
    // % 8). Field 1 therefore gives 0x80 in byte 144, and field 10 gives byte 145 with 0x80 >> 1 =
    // 0x40.
    state.setFieldReferenced(1, true);
    state.setFieldReferenced(10, true);
    EXPECT_EQ(block[144], std::byte{0x80});
    EXPECT_EQ(block[145], std::byte{0x40});
    EXPECT_TRUE(state.fieldReferenced(10));
    EXPECT_FALSE(state.fieldReferenced(9));
    state.setFieldReferenced(1, false);
    EXPECT_EQ(block[144], std::byte{0});
    // Bits beyond the string are clear and cannot be set.
    state.setFieldReferenced(0, true);
    // This number would be the high bit of the byte right behind the string, which is why that
    // byte is checked for zero below.
    state.setFieldReferenced(RETSTA::kReferencedBytes * 8 + 1, true);
    EXPECT_FALSE(state.fieldReferenced(RETSTA::kReferencedBytes * 8 + 1));
    EXPECT_EQ(block[144 + RETSTA::kReferencedBytes], std::byte{0});

    std::vector<std::byte> fld(FLDTAB::kSize);
    FLDTAB{fld.data()}.field(1).setMayBeMissing(true);
    // Counted from 1, bit 13 has index 12: the second byte of the marks, mask 0x80 >> 4 = 0x08.
    // The marks thus take bytes 52 and 53 of the entry, and the entry of field 1 starts at byte
    // 72.
    EXPECT_EQ(fld[72 + 53], std::byte{0x08});  // bit 13 of the 2-byte marks
}

TEST(BlockViews, EntriesOutsideTheirRunTouchNothing)
{
    // The write takes a bare block pointer so that views of different types fit in one table; each
    // case builds its own view inside the lambda.
    struct Case {
        std::string name;
        int32_t size;
        std::function<void(std::byte*)> write;
    };
    // The values written are -1 or a letter, never 0, because a stray zero could not be seen in a
    // block that is zero already.
    const Case cases[] = {
        {"LVLBLK level entry 0", LVLBLK::kSize, [](std::byte* b) { LVLBLK{b}.setLevelEntry(0, -1); }},
        {"LVLBLK level entry 65", LVLBLK::kSize, [](std::byte* b) { LVLBLK{b}.setLevelEntry(65, -1); }},
        {"LVLBLK level word 65", LVLBLK::kSize, [](std::byte* b) { LVLBLK{b}.setLevelWord(65, -1); }},
        {"HOLDBLK column 65", HOLDBLK::kSize, [](std::byte* b) { HOLDBLK{b}.setColumnField(65, -1); }},
        {"HOLDBLK verb kind 7", HOLDBLK::kSize, [](std::byte* b) { HOLDBLK{b}.setVerbKind(7, -1); }},
        {"ACRBLK level 6", ACRBLK::kSize, [](std::byte* b) { ACRBLK{b}.setLevelField(6, -1); }},
        {"ACRBLK group entry 6", ACRBLK::kSize, [](std::byte* b) { ACRBLK{b}.groupEntry(6).setLevel(-1); }},
        {"FLDTAB field 0", FLDTAB::kSize, [](std::byte* b) { FLDTAB{b}.field(0).setSegment(-1); }},
        {"FLDTAB field past the table", FLDTAB::kSize,
         [](std::byte* b) { FLDTAB{b}.field(FLDTAB::kMaxFields + 1).setName("X"); }},
        {"USETAB entry 21", USETAB::kSize, [](std::byte* b) { USETAB{b}.entry(21).setUsable(-1); }},
        {"SRTBLK key 33", SRTBLK::kSize, [](std::byte* b) { SRTBLK{b}.key(33).setSegment(-1); }},
        {"SRTBLK descriptor field 97", SRTBLK::kSize, [](std::byte* b) { SRTBLK{b}.setDescriptorField(97, -1); }},
        {"ROWVAL locator 0", ROWVAL::kSize, [](std::byte* b) { ROWVAL{b}.setLocator(0, -1); }},
        {"ROWVAL locator 513", ROWVAL::kSize, [](std::byte* b) { ROWVAL{b}.setLocator(513, -1); }},
        {"REQSTS answer word 3", REQSTS::kSize, [](std::byte* b) { REQSTS{b}.setAnswerWord(3, -1); }},
        {"WHNTAB option 16", WHNTAB::kSize, [](std::byte* b) { WHNTAB{b}.setWhenField(16, 1, -1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh block, so a stray write is reported under its own name and cannot
        // spill into the next case.
        std::vector<std::byte> block(static_cast<size_t>(c.size));
        c.write(block.data());
        EXPECT_TRUE(allZero(block));
    }
    std::vector<std::byte> levels(LVLBLK::kSize);
    // With every byte nonzero, a result of 0 can come only from the range check and not from the
    // contents of the block.
    std::fill(levels.begin(), levels.end(), std::byte{0x7F});
    EXPECT_EQ(LVLBLK{levels.data()}.levelEntry(0), 0);
    EXPECT_EQ(LVLBLK{levels.data()}.levelWord(65), 0);
}

TEST(BlockViews, ResetsKeepWhatTheRequestKeeps)
{
    std::vector<std::byte> hold(HOLDBLK::kSize);
    // The nonzero fill tells bytes the reset clears from bytes it leaves: a cleared field reads 0,
    // an untouched byte still reads 0x33.
    std::fill(hold.begin(), hold.end(), std::byte{0x33});
    HOLDBLK h{hold.data()};
    h.setSkipSortFlag(1);
    h.resetForRequest();
    EXPECT_EQ(h.skipSortFlag(), 1);
    EXPECT_EQ(h.verbKind(1), 3);
    EXPECT_EQ(h.holdFormatCode(), 0);
    EXPECT_EQ(h.columnNoPrint(1), false);
    // -1 is neither the fill nor a cleared value, so the reset has to store it as a start value in
    // addition to clearing.
    EXPECT_EQ(h.targetType(), -1);
    EXPECT_EQ(hold[HOLDBLK::kClearedPerRequest], std::byte{0x33});  // beyond the clearing

    std::vector<std::byte> titles(TTLARE::kSize);
    TTLARE t{titles.data()};
    t.setBytesUsed(99);
    t.resetForRequest();
    EXPECT_EQ(t.bytesUsed(), 0);
    // The reset leaves an empty title list: the very first length is already the end mark.
    EXPECT_EQ(t.firstTitleLength(), -1);
    EXPECT_TRUE(TTLARE::endsTitleList(t.firstTitleLength()));
    // The filled run starts at byte 24, so this is the first byte behind it, still zero from the
    // start.
    EXPECT_EQ(titles[24 + TTLARE::kFilledPerRequest], std::byte{0});

    std::vector<std::byte> when(WHNTAB::kSize);
    WHNTAB w{when.data()};
    w.setConditionCount(4);
    w.setWhenField(1, 1, 9);
    w.resetForRequest();
    EXPECT_EQ(w.whenField(1, 1), 0);
    EXPECT_EQ(w.conditionCount(), 0);
    // The reset fills bytes 1920 to 2399 with 1, not 0. The checks take both ends of the run and
    // the first byte after it.
    EXPECT_EQ(when[1920], std::byte{1});
    EXPECT_EQ(when[2399], std::byte{1});
    EXPECT_EQ(when[2400], std::byte{0});

    std::vector<std::byte> matrix(MATBLK::kSize);
    std::fill(matrix.begin(), matrix.end(), std::byte{0x44});
    MATBLK m{matrix.data()};
    // The length decides whether the pass counter survives. It lies in bytes 628 and 629, so 628
    // stops just before it and 630 takes it in. The work file's block count is kept with either
    // length.
    m.clearKeepingBlocks(628);
    EXPECT_EQ(m.workFileBlocks(), 0x44444444);
    // These words read 0 although the length given stops before the pass counter, so they are
    // cleared apart from that length.
    EXPECT_EQ(m.writingBlock(), 0);  // the 32-bit block words behind the pass counter
    EXPECT_EQ(m.highestBlock(), 0);
    EXPECT_EQ(matrix[612], std::byte{0});  // the multi-pass words are cleared with the rest
    EXPECT_EQ(m.farMap(), 0);
    EXPECT_EQ(m.passCounter(), 0x4444);  // 628 bytes leave the pass counter
    m.clearKeepingBlocks(630);
    EXPECT_EQ(m.passCounter(), 0);
    EXPECT_EQ(m.workFileBlocks(), 0x44444444);

    std::vector<std::byte> headings(HDTEXT::kSize);
    HDTEXT{headings.data()}.resetForRequest();
    // The blanks run from byte 20 to byte 1099, 1080 in all; bytes 19 and 1100 show that the fill
    // stops at both edges.
    EXPECT_EQ(headings[19], std::byte{0});
    EXPECT_EQ(headings[20], std::byte{' '});
    EXPECT_EQ(headings[1099], std::byte{' '});
    EXPECT_EQ(headings[1100], std::byte{0});
}

TEST(BlockViews, SortEntriesNumberKeysThenAggregationEntries)
{
    std::vector<std::byte> block(SRTBLK::kSize);
    SRTBLK sort{block.data()};
    // Comparing origins shows that an entry is the same storage as the key or descriptor, not a
    // copy. Numbers 1 to 32 are keys, and from 33 on entry n is descriptor n - 32, so entry 96 is
    // descriptor 64.
    EXPECT_EQ(sort.entry(1).origin(), sort.key(1).origin());
    EXPECT_EQ(sort.entry(32).origin(), sort.key(32).origin());
    EXPECT_EQ(sort.entry(33).origin(), sort.descriptor(1).origin());
    EXPECT_EQ(sort.entry(96).origin(), sort.descriptor(64).origin());
    EXPECT_FALSE(sort.entry(97).valid());
    EXPECT_FALSE(sort.entry(0).valid());
    // The last key ends where the first descriptor starts.
    EXPECT_EQ(sort.key(32).origin() + 28, sort.descriptor(1).origin());
}

// A block of 32768 bytes has data offsets past 32767: they read back unsigned.
TEST(BlockViews, StringBlockHeaderKeepsFullBlockOffsets)
{
    std::vector<std::byte> block(32768, std::byte{0x55});
    STRHDR head{std::span<std::byte>(block)};
    head.clear();
    // Block numbers beyond a word's reach.
    head.setNextBlock(70001);
    head.setDataStart(12);
    head.setDataEnd(32768 - 4);
    head.setOwnNumber(65536);
    // The values are read through new views on the same bytes, so they must have been stored in
    // the block and not in the view that wrote them.
    EXPECT_EQ(STRHDR{block.data()}.nextBlock(), 70001);
    EXPECT_EQ(STRHDR{block.data()}.dataStart(), 12);
    EXPECT_EQ(STRHDR{block.data()}.dataEnd(), 32764);
    EXPECT_EQ(STRHDR{block.data()}.ownNumber(), 65536);
    EXPECT_EQ(block[STRHDR::kSize], std::byte{0x55}) << "the records after the header are left alone";

    // One byte less than the header makes the view invalid as a whole: the write is dropped and
    // reads give 0, even for fields that would still fit.
    std::vector<std::byte> tooShort(STRHDR::kSize - 1, std::byte{0x55});
    STRHDR none{std::span<std::byte>(tooShort)};
    none.setNextBlock(9);
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.dataEnd(), 0);
    EXPECT_EQ(tooShort[0], std::byte{0x55});
}

// The final string's block takes 32 bits; the output side's paged-matrix flag is its sign.
TEST(BlockViews, FinalStringBlockKeepsItsSignInThePagedMatrixWord)
{
    std::vector<std::byte> block(SRTBLK::kSize);
    SRTBLK sort{block.data()};
    // The flag must follow the sign of all 32 bits. The low 16 bits alone would mislead: 32768
    // would turn negative, and -40000 would become 25536, which is positive.
    const struct {
        int32_t block;
        int16_t flag;
    } cases[] = {{70000, 1}, {32768, 1}, {2, 1}, {0, 0}, {-1, -1}, {-40000, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        sort.setFinalStringBlock(c.block);
        EXPECT_EQ(sort.finalStringBlock(), c.block);
        EXPECT_EQ(sort.pagedMatrixFlag(), c.flag);
    }
}

// A screening node is the test words from its number on: its field is word t, its kind the low
// byte of word t + 1, its link word t + 6; its data address takes three bytes and no more.
TEST(BlockViews, ScreeningNodesLieOnTheTestWords)
{
    std::vector<std::byte> block(RETSTA::kSize);
    RETSTA retsta{block.data()};
    SCRNODE node = retsta.testNode(100);
    node.setField(17);
    node.setKind(SCRNODE::kEvaluationNode);
    // The address is stored after the field and the kind, so the checks on words 100 and 101 also
    // show that it overwrote neither.
    node.setDataAddress(0x00ABCDEF);
    node.setLink(40);
    EXPECT_EQ(retsta.testWord(100), 17);
    EXPECT_EQ(retsta.testWord(101) & 0xFF, SCRNODE::kEvaluationNode);
    EXPECT_EQ(retsta.testWord(106), 40);
    EXPECT_EQ(retsta.testNode(100).dataAddress(), 0x00ABCDEF);
    EXPECT_EQ(retsta.testWord(106), 40) << "the address leaves the link alone";

    // Test words count from 1 and kTestAreaWords is the last one, so 0 and kTestAreaWords + 1 are
    // the nearest numbers outside.
    EXPECT_FALSE(retsta.testNode(0).valid());
    EXPECT_FALSE(retsta.testNode(RETSTA::kTestAreaWords + 1).valid());
    // The run starts on the last word and needs one more. It is refused whole, not shortened to
    // the one word that exists.
    EXPECT_TRUE(retsta.testWords(RETSTA::kTestAreaWords, 2).empty()) << "words past the test area";
}

}  // namespace
}  // namespace zolva::engine
