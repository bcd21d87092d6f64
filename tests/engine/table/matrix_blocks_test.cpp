// Tests of the work-file block allocator and of strings of blocks: numbering, the far map,
// records written whole into blocks, read back in order, and a string's tail linked on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/strhdr.h"
#include "engine/blocks/work_pool.h"
#include "engine/blocks/wrkare.h"
#include "engine/table/output_phases.h"
#include "engine/table/matrix_blocks.h"
#include "platform/engine/work_file.h"

// The routines are internal to the library: the test program gets them only when their
// source is built into it, and skips otherwise. The block table is the library's when its
// frame is built in too, else this one.
namespace zolva::engine::table {
[[gnu::weak]] EngSlotTable ENGSLOTS{};
int32_t GETBLK() __attribute__((weak));
void BITCLR(int32_t) __attribute__((weak));
int32_t GETREC(int16_t) __attribute__((weak));
int32_t NXTWRK(MatrixCursor&, int32_t) __attribute__((weak));
int32_t PUTREC(const StringRecordHeader&) __attribute__((weak));
int32_t PUTLVL(const StringRecordHeader&, std::span<const ArenaOffset>) __attribute__((weak));
void ENDSTR(int16_t) __attribute__((weak));
}  // namespace zolva::engine::table

namespace zolva::engine::table {
namespace {

constexpr int32_t kBlockBytes = 64;       // 3 records of 16 bytes fit after the header
constexpr int32_t kRecordBytes = 12;      // keys at 0 and 4, values to 12
constexpr int32_t kOutputBuffer = 65536;  // work-area byte positions
constexpr int32_t kInputBuffer1 = 65536 + 1024;
constexpr int32_t kInputBuffer2 = 65536 + 2048;
constexpr int32_t kSource = 65536 + 4096;

class MatrixBlocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (&GETBLK == nullptr)
            GTEST_SKIP() << "matrix_blocks.cpp is not built into this program";
        ASSERT_TRUE(layOutEngineBlocks(ENGSLOTS));
        mat = blockOf<MATBLK>(ENGSLOTS);
        wrk = blockOf<WRKARE>(ENGSLOTS);
        LVLBLK lvl = blockOf<LVLBLK>(ENGSLOTS);
        savedBlockSize = lvl.blockSize();
        releaseFarMap(mat);
        mat.clear();
        lvl.setBlockSize(kBlockBytes);
        blockOf<REQSTS>(ENGSLOTS).setErrorByte(0);
        mat.setLevelOffset(1, 0);
        mat.setLevelOffset(2, 4);
        mat.setLevelOffset(3, kRecordBytes);
        mat.setRecordLength(kRecordBytes);
        for (int32_t k = 1; k <= MATBLK::kMaxInputStrings; ++k)
            mat.setStringRecordLength(k, kRecordBytes);
        mat.setOutputBuffer(kOutputBuffer);
    }
    void TearDown() override
    {
        if (&GETBLK == nullptr)
            return;
        releaseFarMap(mat);
        mat.clear();
        blockOf<LVLBLK>(ENGSLOTS).setBlockSize(savedBlockSize);
        endRequestWorkFile();
    }

    // Writes records {key1, key2, value} with the given first levels as one string; answers
    // its first block.
    int32_t writeString(const std::vector<std::array<int32_t, 4>>& records)
    {
        mat.setWritingBlock(0);
        for (const auto& r : records) {
            int32_t values[3] = {r[1], r[2], r[3]};
            std::memcpy(wrk.bytes(kSource, kRecordBytes).data(), values, kRecordBytes);
            EXPECT_EQ(PUTREC({kSource, static_cast<int16_t>(r[0]), 2}), 1);
        }
        closeOutput(0);
        return mat.stringFirstBlock();
    }
    void closeOutput(int32_t next)
    {
        auto buffer = wrk.bytes(kOutputBuffer, kBlockBytes);
        STRHDR head{buffer};
        head.setNextBlock(next);
        head.setDataEnd(mat.writeOffset());
        ASSERT_EQ(rtBlockWrite(1, head.ownNumber(), buffer), kWorkFileOk);
    }
    void openInput(int16_t k, int32_t buffer, int32_t firstBlock)
    {
        mat.setInputBuffer(k, buffer);
        mat.setInputNext(k, 0);
        mat.setInputBlock(k, firstBlock);
    }
    // Reads string k whole: per record its first level and its stored int32 values.
    std::vector<std::vector<int32_t>> readString(int16_t k)
    {
        std::vector<std::vector<int32_t>> out;
        while (const int32_t at = GETREC(k)) {
            const auto prefix = wrk.bytes(at, 4);
            const int16_t f = loadLittle<int16_t>(prefix.data());
            std::vector<int32_t> r{f};
            for (int32_t off = mat.levelOffset(f); off < kRecordBytes; off += 4) {
                r.push_back(loadLittle<int32_t>(wrk.bytes(at + 4 + off - mat.levelOffset(f), 4).data()));
            }
            out.push_back(r);
        }
        return out;
    }
    int32_t blocksInUse()
    {
        int32_t n = 0;
        for (int32_t b = 1; b <= MATBLK::kInlineBits; ++b)
            n += mat.inlineBit(b) ? 1 : 0;
        return n;
    }

    MATBLK mat;
    WRKARE wrk;
    int32_t savedBlockSize = 0;
};

TEST_F(MatrixBlocksTest, BlocksAreNumberedFromTwoAndFreedNumbersComeBack)
{
    EXPECT_EQ(GETBLK(), 2);
    EXPECT_EQ(GETBLK(), 3);
    EXPECT_EQ(GETBLK(), 4);
    BITCLR(3);
    BITCLR(0);
    BITCLR(-4);
    BITCLR(2000);
    EXPECT_EQ(GETBLK(), 3);
    EXPECT_EQ(GETBLK(), 5);
    EXPECT_TRUE(mat.inlineBit(1)) << "block 1 stays reserved";
    EXPECT_EQ(mat.highestBlock(), 5);
    EXPECT_GE(mat.workFileBlocks(), 5);
    EXPECT_EQ(mat.workFileBlocks() % 5, 0);
}

TEST_F(MatrixBlocksTest, TheFarMapTakesOverAndGrowsWithFreedNumbersComingBack)
{
    for (int32_t expected = 2; expected <= 992; ++expected)
        ASSERT_EQ(GETBLK(), expected);
    EXPECT_EQ(mat.farMap(), 0);
    EXPECT_EQ(GETBLK(), 993);
    ASSERT_NE(mat.farMap(), 0);
    BITCLR(500);  // now cleared in the far map
    EXPECT_EQ(GETBLK(), 500);
    // Past the first far map's 8192 bits, a word's 32767 and 65535: the map doubles as it fills,
    // and a freed number comes back, the lowest first.
    for (int32_t expected = 994; expected <= 70000; ++expected)
        ASSERT_EQ(GETBLK(), expected);
    EXPECT_EQ(mat.highestBlock(), 70000);
    EXPECT_GE(mat.workFileBlocks(), 70000);
    EXPECT_GE(workFileState().fileBytes, int64_t{70000} * kBlockBytes);
    const struct {
        std::vector<int32_t> freed;
        std::vector<int32_t> handedOut;  // the next numbers GETBLK gives
    } cases[] = {
        {{8193}, {8193, 70001}},
        {{65536, 32768, 40000}, {32768, 40000, 65536, 70002}},
        {{69999, 65535, 32767}, {32767, 65535, 69999, 70003}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freed.front());
        for (const int32_t n : c.freed)
            BITCLR(n);
        for (const int32_t n : c.handedOut)
            ASSERT_EQ(GETBLK(), n);
    }
    BITCLR(9000000);  // beyond the map: nothing
    EXPECT_EQ(GETBLK(), 70004);
    EXPECT_EQ(blockOf<REQSTS>(ENGSLOTS).errorByte(), 0);
}

// A string whose blocks lie beyond a word's reach is written, chained and read back whole:
// by the merge's reader (GETREC, freeing each block) and by the output pass's cursor (NXTWRK).
TEST_F(MatrixBlocksTest, StringsOfBlocksBeyondAWordAreChainedAndReadBack)
{
    for (const int32_t below : {32766, 65534, 65536}) {
        SCOPED_TRACE(below);
        TearDown();  // a new request: no blocks in use, a new work file
        SetUp();
        int32_t n = 0;
        while ((n = GETBLK()) != 0 && n < below) {
        }  // every number up to below is in use
        ASSERT_EQ(n, below);
        std::vector<std::array<int32_t, 4>> records;
        for (int32_t i = 1; i <= 12; ++i)
            records.push_back({1, i, 1, 100 * i});  // three to a block
        const int32_t first = writeString(records);
        EXPECT_EQ(first, below + 1);
        EXPECT_EQ(mat.highestBlock(), below + 4);
        // The chain by its headers.
        std::vector<int32_t> chain;
        std::vector<std::byte> block(kBlockBytes);
        for (int32_t b = first; b != 0 && chain.size() < 10; b = STRHDR{std::span<std::byte>(block)}.nextBlock()) {
            chain.push_back(b);
            ASSERT_EQ(rtBlockRead(1, b, block), kWorkFileOk);
            EXPECT_EQ(STRHDR{std::span<std::byte>(block)}.ownNumber(), b);
        }
        EXPECT_EQ(chain, (std::vector<int32_t>{below + 1, below + 2, below + 3, below + 4}));
        if (&NXTWRK != nullptr) {
            SRTBLK srt = blockOf<SRTBLK>(ENGSLOTS);
            srt.setSortLevels(2);
            SRTKEY k1 = srt.key(1), k2 = srt.key(2);
            k1.setRecordPosition(1);
            k2.setRecordPosition(2);
            MatrixCursor cursor{kInputBuffer2, 0, 0, first};
            std::vector<int32_t> keys;
            while (const int32_t at = NXTWRK(cursor, kRecordBytes))
                keys.push_back(loadLittle<int32_t>(wrk.bytes(at + 4, 4).data()));
            EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
            srt.setSortLevels(0);
        }
        openInput(1, kInputBuffer1, first);
        const auto back = readString(1);
        ASSERT_EQ(back.size(), records.size());
        EXPECT_EQ(back.back(), (std::vector<int32_t>{1, 12, 1, 1200}));
        // The reader freed the string's blocks: the lowest of them comes back first.
        EXPECT_EQ(GETBLK(), below + 1);
        EXPECT_EQ(blockOf<REQSTS>(ENGSLOTS).errorByte(), 0);
    }
}

TEST_F(MatrixBlocksTest, RecordsGoWholeIntoBlocksAndComeBackInOrder)
{
    const std::vector<std::array<int32_t, 4>> records = {{1, 10, 1, 100}, {2, 0, 2, 200}, {1, 20, 1, 300},
                                                         {2, 0, 5, 400},  {2, 0, 6, 500}, {1, 30, 1, 600}};
    const int32_t first = writeString(records);
    ASSERT_EQ(first, 2);
    // Stored lengths 16, 12, 16, 12, 12, 16: the first three fill 56 of the 64 bytes, so the
    // fourth goes whole into a second block, which the rest fill.
    EXPECT_EQ(mat.highestBlock(), 3);
    EXPECT_EQ(blocksInUse(), 3);
    openInput(1, kInputBuffer1, first);
    const auto back = readString(1);
    const std::vector<std::vector<int32_t>> expected = {{1, 10, 1, 100}, {2, 2, 200}, {1, 20, 1, 300},
                                                        {2, 5, 400},     {2, 6, 500}, {1, 30, 1, 600}};
    EXPECT_EQ(back, expected);
    // Every block read is freed, the last one too; the string stays exhausted.
    EXPECT_EQ(blocksInUse(), 1);
    EXPECT_EQ(GETREC(1), 0);
    EXPECT_EQ(blocksInUse(), 1);
}

TEST_F(MatrixBlocksTest, EndOfMergeLinksTheRestOfTheLastStringUncopied)
{
    const std::vector<std::array<int32_t, 4>> records = {
        {1, 1, 1, 1}, {1, 2, 1, 2}, {1, 3, 1, 3}, {1, 4, 1, 4}, {1, 5, 1, 5}};
    struct Case {
        const char* name;
        int32_t readBeforeEnd;  // records taken from the input before ENDSTR
    };
    const Case cases[] = {{"nothing read", 0}, {"inside the first block", 1}, {"first block used up", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t input = writeString(records);
        openInput(1, kInputBuffer1, input);
        mat.setWritingBlock(0);
        int32_t values[3] = {0, 9, 9};
        std::memcpy(wrk.bytes(kSource, kRecordBytes).data(), values, kRecordBytes);
        ASSERT_EQ(PUTREC({kSource, 1, 2}), 1);  // the merge's own output first
        for (int32_t i = 0; i < c.readBeforeEnd; ++i) {
            const int32_t at = GETREC(1);
            ASSERT_NE(at, 0);
            ASSERT_EQ(PUTREC({at + 4, 1, 2}), 1);
        }
        ENDSTR(1);
        openInput(2, kInputBuffer2, mat.stringFirstBlock());
        std::vector<int32_t> keys;
        for (const auto& r : readString(2))
            keys.push_back(r[1]);
        EXPECT_EQ(keys, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(blocksInUse(), 1) << "every block of both strings is freed once read";
    }
}

TEST_F(MatrixBlocksTest, LevelSlicesComeFromTheirGroupRecordsUpToANullAddress)
{
    const ArenaOffset base = rtLoc(wrk.bytes(kSource, 16).data());
    int32_t groups[4] = {111, 222, 333, 444};  // level 1 key, level 2 key, values
    std::memcpy(wrk.bytes(kSource, 16).data(), groups, 16);
    mat.setWritingBlock(0);
    const ArenaOffset both[2] = {base, base + 4};
    ASSERT_EQ(PUTLVL({0, 1, 2}, both), 1);
    const ArenaOffset upperOnly[2] = {base + 8, 0};
    ASSERT_EQ(PUTLVL({0, 1, 2}, upperOnly), 1);
    closeOutput(0);
    openInput(1, kInputBuffer1, mat.stringFirstBlock());
    const std::vector<std::vector<int32_t>> expected = {{1, 111, 222, 333}, {1, 333, 0, 0}};
    EXPECT_EQ(readString(1), expected);
}

TEST_F(MatrixBlocksTest, DescriptionChainsSpanBlocksAndComeBackWhole)
{
    // 12-byte entries: two fit a 64-byte block behind its 40-byte header.
    struct Case {
        size_t entries;
        int32_t blocks;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{5, 3}}) {
        SCOPED_TRACE(c.entries);
        std::vector<std::byte> written(c.entries * 12);
        for (size_t i = 0; i < written.size(); ++i)
            written[i] = std::byte{static_cast<unsigned char>(i * 7 + 1)};
        const int32_t first = writeDescriptionChain(written, 12);
        ASSERT_NE(first, 0);
        EXPECT_EQ(blocksInUse(), 1 + c.blocks);
        std::vector<std::byte> read;
        EXPECT_EQ(readDescriptionChain(first, 12, read), static_cast<int32_t>(c.entries));
        EXPECT_EQ(read, written);
        EXPECT_EQ(blocksInUse(), 1) << "the chain's blocks are freed as they are read";
    }
    // A block freed after its chain was read holds no chain any more, whatever its bytes say.
    const int32_t freed = writeDescriptionChain(std::vector<std::byte>(24), 12);
    std::vector<std::byte> read;
    ASSERT_EQ(readDescriptionChain(freed, 12, read), 2);
    EXPECT_EQ(readDescriptionChain(freed, 12, read), -1);
    EXPECT_EQ(blockOf<REQSTS>(ENGSLOTS).errorByte(), 1);
}

}  // namespace
}  // namespace zolva::engine::table
