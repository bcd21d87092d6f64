// Tests of the multi-pass matrix: the keys two passes share, the join merge of the matrix with a
// pass's rows under every ON MATCH word (against a join worked out apart from the merge), and
// DMINIT's messages 63 and 20.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/wrkare.h"
#include "engine/entry_points.h"
#include "engine/library_frame.h"
#include "engine/table/matrix_blocks.h"
#include "engine/table/multi_pass.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/work_file.h"

namespace zolva::engine::table {
namespace {

constexpr int32_t kBlockBytes = 96;  // a few rows a block, so that strings span blocks
constexpr int32_t kOutputBuffer = 65536;
constexpr int32_t kInputBuffer = 65536 + 1024;
constexpr int32_t kRowPosition = 65536 + 2048;
constexpr int32_t kSource = 65536 + 4096;
constexpr int16_t kAlpha = 6;

// A key of 4 characters.
MatrixKey key(std::string_view name, int32_t offset, int16_t type = kAlpha, int16_t length = 4)
{
    MatrixKey k;
    k.name.fill(' ');
    std::copy(name.begin(), name.end(), k.name.begin());
    k.type = type;
    k.length = length;
    k.offset = offset;
    k.endsGroup = 1;
    return k;
}

// Old rows: REGION (0), a value (4), presence (8). New rows: REGION (0), CAT (4), a value (8),
// presence (12).
MatrixLayout oldLayout()
{
    MatrixLayout l;
    l.keyCount = 1;
    l.recordBytes = 12;
    l.keys[0] = key("REGION", 0);
    return l;
}
MatrixLayout newLayout()
{
    MatrixLayout l;
    l.keyCount = 2;
    l.recordBytes = 16;
    l.keys[0] = key("REGION", 0);
    l.keys[1] = key("CAT", 4);
    return l;
}

struct OldRow {
    std::string region;
    int32_t value;
};
struct NewRow {
    std::string region;
    std::string cat;
    int32_t value;
};
// A joined row as it reads: the old part (region and value, or empty), the new part.
using Joined = std::tuple<std::string, int32_t, std::string, int32_t>;

class MultiPassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(layOutEngineBlocks(ENGSLOTS));
        mat = blockOf<MATBLK>(ENGSLOTS);
        wrk = blockOf<WRKARE>(ENGSLOTS);
        LVLBLK lvl = blockOf<LVLBLK>(ENGSLOTS);
        savedBlockSize = lvl.blockSize();
        releaseFarMap(mat);
        mat.clear();
        lvl.setBlockSize(kBlockBytes);
        blockOf<REQSTS>(ENGSLOTS).setErrorByte(0);
        mat.setOutputBuffer(kOutputBuffer);
        setTerminalDestination(TerminalKind::memory);
    }
    void TearDown() override
    {
        releaseFarMap(mat);
        mat.clear();
        blockOf<LVLBLK>(ENGSLOTS).setBlockSize(savedBlockSize);
        blockOf<HOLDBLK>(ENGSLOTS).setTargetType(-1);
        endRequestWorkFile();
        closeTerminalDestination();
    }

    void useLayout(const MatrixLayout& l)
    {
        for (int32_t level = 1; level <= l.keyCount; ++level)
            mat.setLevelOffset(level, static_cast<int16_t>(l.levelOffset(level)));
        mat.setLevelOffset(l.keyCount + 1, static_cast<int16_t>(l.recordBytes));
        mat.setRecordLength(static_cast<int16_t>(l.recordBytes));
    }
    // Writes full rows as a string, each coded against the one before; answers its first block.
    int32_t writeRows(const MatrixLayout& l, const std::vector<std::vector<std::byte>>& rows)
    {
        useLayout(l);
        mat.setWritingBlock(0);
        mat.setStringFirstBlock(0);
        std::vector<std::byte> previous;
        for (const auto& row : rows) {
            int16_t first = static_cast<int16_t>(l.keyCount);
            for (int32_t level = 1; level < l.keyCount; ++level)
                if (previous.empty() ||
                    std::memcmp(row.data() + l.levelOffset(level), previous.data() + l.levelOffset(level),
                                static_cast<size_t>(l.levelOffset(level + 1) - l.levelOffset(level))) != 0) {
                    first = static_cast<int16_t>(level);
                    break;
                }
            std::memcpy(wrk.bytes(kSource, l.recordBytes).data(), row.data(), row.size());
            EXPECT_EQ(PUTREC({kSource, first, static_cast<int16_t>(l.keyCount)}), 1);
            previous = row;
        }
        if (rows.empty())
            return 0;
        auto buffer = wrk.bytes(kOutputBuffer, kBlockBytes);
        STRHDR head{buffer};
        head.setNextBlock(0);
        head.setDataEnd(mat.writeOffset());
        EXPECT_EQ(rtBlockWrite(1, head.ownNumber(), buffer), kWorkFileOk);
        return mat.stringFirstBlock();
    }
    static void put(std::vector<std::byte>& row, int32_t at, std::string_view text)
    {
        std::string padded(text);
        padded.resize(4, ' ');
        std::memcpy(row.data() + at, padded.data(), 4);
    }
    static void put(std::vector<std::byte>& row, int32_t at, int32_t value) { std::memcpy(row.data() + at, &value, 4); }
    MatrixLayout oldMatrix(const std::vector<OldRow>& rows)
    {
        std::vector<std::vector<std::byte>> bytes;
        for (const OldRow& r : rows) {
            std::vector<std::byte> row(12, std::byte{0});
            put(row, 0, r.region);
            put(row, 4, r.value);
            row[8] = std::byte{0x80};
            bytes.push_back(row);
        }
        MatrixLayout l = oldLayout();
        l.firstBlock = writeRows(l, bytes);
        return l;
    }
    MatrixLayout newMatrix(const std::vector<NewRow>& rows)
    {
        std::vector<std::vector<std::byte>> bytes;
        for (const NewRow& r : rows) {
            std::vector<std::byte> row(16, std::byte{0});
            put(row, 0, r.region);
            put(row, 4, r.cat);
            put(row, 8, r.value);
            row[12] = std::byte{0xC0};
            bytes.push_back(row);
        }
        MatrixLayout l = newLayout();
        l.firstBlock = writeRows(l, bytes);
        return l;
    }
    // The joined string, row by row.
    std::vector<Joined> readJoined(const MatrixLayout& l)
    {
        useLayout(l);
        mat.setStringRecordLength(1, static_cast<int16_t>(l.recordBytes));
        mat.setInputBuffer(1, kInputBuffer);
        mat.setInputNext(1, 0);
        mat.setInputBlock(1, l.firstBlock);
        std::vector<Joined> out;
        std::vector<std::byte> row(static_cast<size_t>(l.recordBytes), std::byte{0});
        if (l.firstBlock == 0)
            return out;
        while (const int32_t at = GETREC(1)) {
            const int16_t f = loadLittle<int16_t>(wrk.bytes(at, 2).data());
            const int32_t from = l.levelOffset(f);
            std::memcpy(row.data() + from, wrk.bytes(at + 4, l.recordBytes - from).data(),
                        static_cast<size_t>(l.recordBytes - from));
            const auto text = [&](int32_t o) {
                std::string s(reinterpret_cast<const char*>(row.data()) + o, 4);
                s.erase(s.find_last_not_of(" \0", std::string::npos, 2) + 1);
                return s;
            };
            const auto number = [&](int32_t o) { return loadLittle<int32_t>(row.data() + o); };
            // Old part 0..12, new part 12..28: the new part is present when its level 2 is.
            const bool hasNew = (static_cast<uint8_t>(row[24]) & 0x40) != 0 || number(20) != 0;
            const bool hasOld = number(4) != 0;
            out.emplace_back(hasOld ? text(0) : "", number(4), hasNew ? text(16) : "", number(20));
        }
        return out;
    }

    MATBLK mat;
    WRKARE wrk;
    int32_t savedBlockSize = 0;
};

// The join worked out apart from the merge: region by region, the rows of the two passes side by
// side; a region in both passes gives code 3 to all its rows, one in the old pass only 2, one in
// the new pass only 1. A row that goes on along the region's key path is written from its own
// level on, so the reader keeps the region's columns from the row before it.
std::vector<Joined> expectedJoin(const std::vector<OldRow>& olds, const std::vector<NewRow>& news, int16_t kind)
{
    std::map<std::string, std::pair<std::vector<OldRow>, std::vector<NewRow>>> regions;
    for (const OldRow& r : olds)
        regions[r.region].first.push_back(r);
    for (const NewRow& r : news)
        regions[r.region].second.push_back(r);
    std::vector<Joined> out;
    for (const auto& [region, sides] : regions) {
        const auto& [o, n] = sides;
        const int32_t code = (o.empty() ? 0 : kOldOnly) | (n.empty() ? 0 : kNewOnly);
        if (!joinKeeps(kind, code))
            continue;
        for (size_t i = 0; i < std::max(o.size(), n.size()); ++i) {
            const OldRow* above = o.empty() ? nullptr : &o[std::min(i, o.size() - 1)];
            out.emplace_back(above != nullptr ? above->region : "", above != nullptr ? above->value : 0,
                             i < n.size() ? n[i].cat : "", i < n.size() ? n[i].value : 0);
        }
    }
    return out;
}

TEST_F(MultiPassTest, EveryJoinWordKeepsTheRowsOfAnIndependentJoin)
{
    const std::vector<OldRow> olds{{"EAST", 10}, {"NORT", 20}, {"WEST", 40}};
    const std::vector<NewRow> news{{"NORT", "A", 1}, {"NORT", "B", 2}, {"NORT", "C", 3},
                                   {"SOUT", "A", 4}, {"SOUT", "B", 5}, {"WEST", "A", 6}};
    struct Case {
        int16_t kind;
        const char* word;
        size_t rows;
    };
    const std::vector<Case> cases{{0, "none", 7},        {1, "OLD-OR-NEW", 7},  {2, "OLD-AND-NEW", 4},
                                  {3, "OLD-NOR-NEW", 3}, {4, "OLD-NOT-NEW", 1}, {5, "NEW-NOT-OLD", 2},
                                  {6, "NEW", 6},         {7, "OLD", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const MatrixLayout old = oldMatrix(olds);
        const MatrixLayout fresh = newMatrix(news);
        MatrixLayout combined = combinedLayout(old, fresh, 1);
        ASSERT_EQ(combined.keyCount, 2);
        const int32_t before = mat.highestBlock();
        EXPECT_EQ(joinMatrices(old, fresh, 1, c.kind, combined, kRowPosition), static_cast<int32_t>(c.rows));
        EXPECT_EQ(combined.lines, static_cast<int32_t>(c.rows));
        EXPECT_EQ(readJoined(combined), expectedJoin(olds, news, c.kind));
        EXPECT_EQ(blockOf<REQSTS>(ENGSLOTS).errorByte(), 0);
        // The streams' blocks went back as they were read, and so did the joined string's.
        for (int32_t b = 2; b <= std::max(before, mat.highestBlock()); ++b)
            EXPECT_FALSE(mat.inlineBit(b)) << "block " << b;
    }
}

TEST_F(MultiPassTest, AJoinOfEmptyStreamsWritesNoRow)
{
    const MatrixLayout old = oldMatrix({});
    const MatrixLayout fresh = newMatrix({{"WEST", "A", 6}});
    MatrixLayout combined = combinedLayout(old, fresh, 1);
    EXPECT_EQ(joinMatrices(old, fresh, 1, 2, combined, kRowPosition), 0);
    EXPECT_EQ(combined.firstBlock, 0);
    MatrixLayout again = combinedLayout(old, fresh, 1);
    EXPECT_EQ(joinMatrices(old, newMatrix({{"WEST", "A", 6}}), 1, 5, again, kRowPosition), 1);
}

TEST_F(MultiPassTest, SharedKeysStopAtTheFirstPairThatDiffers)
{
    struct Case {
        const char* name;
        MatrixKey second;  // the current pass's second key; the first is REGION in both
        int32_t count;
        int32_t mismatch;
    };
    MatrixKey descending = key("CAT", 4);
    descending.order = 1;
    MatrixKey packed = key("CAT", 4, 4, 8);
    packed.flagWord = 7;
    const std::vector<Case> cases{
        {"same name, type and length", key("CAT", 4), 2, 0},
        {"another name", key("PRODUCT", 4), 1, 0},
        {"another direction", descending, 1, 0},
        {"another length", key("CAT", 4, kAlpha, 8), 1, 2},
        {"another type", key("CAT", 4, 1, 4), 1, 2},
        {"a packed key of another display length", packed, 1, 0},
    };
    for (const Case& c : cases) {
        MatrixLayout previous = newLayout();
        previous.keys[1] = c.second.type == 4 ? key("CAT", 4, 4, 8) : key("CAT", 4);
        MatrixLayout current = newLayout();
        current.keys[1] = c.second;
        const SharedKeys shared = matchKeys(previous, current);
        EXPECT_EQ(shared.count, c.count) << c.name;
        EXPECT_EQ(shared.mismatch, c.mismatch) << c.name;
    }
    // More keys than a row holds are refused.
    MatrixLayout wide = newLayout();
    wide.keyCount = 20;
    EXPECT_EQ(combinedLayout(wide, wide, 2).keyCount, 0);
    EXPECT_EQ(combinedLayout(wide, wide, 8).keyCount, 32);
}

// DMINIT over the blocks as a pass's sort leaves them: field 1 REGION is the sort key.
class DminitTest : public MultiPassTest {
protected:
    void pass(int16_t counter, int16_t keyLength, const std::vector<std::vector<std::byte>>& rows)
    {
        auto srt = blockOf<SRTBLK>(ENGSLOTS);
        auto fld = blockOf<FLDTAB>(ENGSLOTS);
        fld.field(1).setName("REGION");
        fld.setFieldCount(std::max(fld.fieldCount(), 1));
        blockOf<BRKBLK>(ENGSLOTS).setSortKeyCount(1);
        blockOf<BRKBLK>(ENGSLOTS).setKeyField(1, 1);
        srt.setSortLevels(1);
        srt.key(1).setDataType(kAlpha);
        srt.key(1).setInternalLength(keyLength);
        srt.key(1).setOrderOrOperator(0);
        srt.setDescriptorField(1, 1);
        MatrixLayout l = oldLayout();
        srt.setFinalStringBlock(writeRows(l, rows));
        blockOf<RETCNT>(ENGSLOTS).setReportLines(static_cast<int32_t>(rows.size()));
        mat.setPassCounter(counter);
        DMINIT();
    }
    static std::vector<std::byte> row(std::string_view region, int32_t value)
    {
        std::vector<std::byte> r(12, std::byte{0});
        put(r, 0, region);
        put(r, 4, value);
        r[8] = std::byte{0x80};
        return r;
    }
};

TEST_F(DminitTest, PassesAreJoinedAndTheirKeysChecked)
{
    const auto error = [] { return blockOf<REQSTS>(ENGSLOTS).errorByte(); };
    // Two passes sharing REGION: the matrix has every region once.
    pass(1, 4, {row("EAST", 1), row("WEST", 2)});
    EXPECT_EQ(error(), 0);
    EXPECT_NE(mat.matrixDescription(), 0);
    EXPECT_EQ(blockOf<RETCNT>(ENGSLOTS).joinedMatrixLines(), 2);
    pass(2, 4, {row("NORT", 3), row("WEST", 4)});
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(blockOf<HOLDBLK>(ENGSLOTS).sharedSortKeys(), 1);
    EXPECT_EQ(blockOf<RETCNT>(ENGSLOTS).joinedMatrixLines(), 3);

    // The same key of another length in the next pass: 63 naming it.
    pass(3, 8, {row("WEST", 5)});
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(capturedTerminalLines().back(), messageLine(63, "REGION"));

    // No shared key where the join needs one: 20.
    TearDown();
    SetUp();
    pass(1, 4, {row("EAST", 1)});
    blockOf<FLDTAB>(ENGSLOTS).field(1).setName("CITY");
    blockOf<HOLDBLK>(ENGSLOTS).setTargetType(0);
    auto srt = blockOf<SRTBLK>(ENGSLOTS);
    srt.setFinalStringBlock(writeRows(oldLayout(), {row("EAST", 1)}));
    mat.setPassCounter(-2);
    DMINIT();
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(capturedTerminalLines().back(), messageLine(20));
    EXPECT_EQ(blockOf<REQSTS>(ENGSLOTS).messageNumber(), 20);
}

TEST_F(DminitTest, TheLastPassLaysTheMatrixOverTheSortTables)
{
    pass(1, 4, {row("EAST", 1), row("WEST", 2)});
    pass(-2, 4, {row("NORT", 3), row("WEST", 4)});
    ASSERT_EQ(blockOf<REQSTS>(ENGSLOTS).errorByte(), 0);
    // One shared key; the joined rows are both passes' rows whole, 12 + 12 bytes.
    const auto srt = blockOf<SRTBLK>(ENGSLOTS);
    EXPECT_EQ(srt.sortLevels(), 1);
    EXPECT_EQ(srt.recordLength(), 6);
    EXPECT_GT(srt.finalStringBlock(), 0);
    EXPECT_EQ(blockOf<BRKBLK>(ENGSLOTS).sortKeyCount(), 1);
    EXPECT_EQ(blockOf<RETCNT>(ENGSLOTS).joinedMatrixLines(), 3);
    // Nothing is kept for a further pass.
    EXPECT_EQ(mat.matrixDescription(), 0);
}

}  // namespace
}  // namespace zolva::engine::table
