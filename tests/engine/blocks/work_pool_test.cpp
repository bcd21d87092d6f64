// The work pool: first fit, merging of freed neighbours, exhaustion, and
// releases that name no piece in use are refused without harm.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/blocks/engslots.h"
#include "engine/blocks/work_pool.h"

namespace zolva::engine {
namespace {

// Checks the pool allocator at two levels: the first five tests each build a small WorkPool of
// their own, and the last drives the one shared engine pool through the rtPool functions. They
// take pieces with allocate, give them back with release, and compare offsets and free-byte counts
// worked out by hand. Those sums rest on two rules: sizes round up to the granule, and one granule
// at offset 0 is held back so that 0 can mean no piece.
TEST(WorkPool, PiecesAreDistinctRoundedAndNeverAtZero)
{
    WorkPool pool(1024);
    PoolOffset a = 0, b = 0;
    ASSERT_EQ(pool.allocate(1, a), kPoolOk);
    ASSERT_EQ(pool.allocate(13, b), kPoolOk);
    EXPECT_NE(a, 0);
    EXPECT_EQ(a % WorkPool::kGranule, 0);
    EXPECT_EQ(b, a + WorkPool::kGranule);
    EXPECT_EQ(pool.pieceSize(b), 16);
    // Size 1 takes 8 bytes and size 13 takes 16; the granule held back at the start does not count
    // as free.
    EXPECT_EQ(pool.bytesFree(), 1024 - WorkPool::kGranule - 8 - 16);
}

TEST(WorkPool, FirstFitReusesTheEarliestHoleThatFits)
{
    WorkPool pool(1024);
    PoolOffset a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(pool.allocate(64, a), kPoolOk);
    ASSERT_EQ(pool.allocate(64, b), kPoolOk);
    ASSERT_EQ(pool.allocate(64, c), kPoolOk);
    ASSERT_EQ(pool.release(64, a), kPoolOk);
    ASSERT_EQ(pool.allocate(32, d), kPoolOk);
    EXPECT_EQ(d, a);
    PoolOffset e = 0;
    ASSERT_EQ(pool.allocate(64, e), kPoolOk);
    EXPECT_GT(e, c);  // the 32-byte rest of the hole is too small
}

TEST(WorkPool, FreedNeighboursMergeIntoOneHole)
{
    // Room for the reserved 8 bytes and exactly three pieces of 64, so that a fourth request of
    // even 8 bytes must fail.
    WorkPool pool(8 + 3 * 64);
    PoolOffset a = 0, b = 0, c = 0;
    ASSERT_EQ(pool.allocate(64, a), kPoolOk);
    ASSERT_EQ(pool.allocate(64, b), kPoolOk);
    ASSERT_EQ(pool.allocate(64, c), kPoolOk);
    PoolOffset none = 0;
    EXPECT_EQ(pool.allocate(8, none), kPoolNoRoom);
    EXPECT_EQ(none, 0);

    // Freed in an order that needs merging on both sides.
    ASSERT_EQ(pool.release(64, a), kPoolOk);
    ASSERT_EQ(pool.release(64, c), kPoolOk);
    // Two holes of 64 are kept apart by b; only its release can join all three into 192 bytes.
    EXPECT_EQ(pool.largestFree(), 64);
    ASSERT_EQ(pool.release(64, b), kPoolOk);
    EXPECT_EQ(pool.largestFree(), 3 * 64);
    PoolOffset whole = 0;
    ASSERT_EQ(pool.allocate(3 * 64, whole), kPoolOk);
    EXPECT_EQ(whole, a);
}

TEST(WorkPool, RefusedReleasesChangeNothing)
{
    WorkPool pool(1024);
    PoolOffset a = 0, b = 0;
    ASSERT_EQ(pool.allocate(100, a), kPoolOk);
    ASSERT_EQ(pool.allocate(100, b), kPoolOk);
    const int32_t freeBefore = pool.bytesFree();
    struct Case {
        std::string name;
        int32_t size;
        PoolOffset offset;
        int32_t status;
    };
    // Size 100 rounds to 104, so b is a + 104, and b + 200 lies beyond b's end in free space.
    // INT32_MAX cannot be rounded up within 32 bits and must still be answered as a mismatch.
    const Case cases[] = {
        {"offset 0", 100, 0, kPoolNotTaken},
        {"inside a piece", 100, a + 8, kPoolNotTaken},
        {"a free place", 100, b + 200, kPoolNotTaken},
        {"negative offset", 100, -8, kPoolNotTaken},
        {"another size", 200, a, kPoolSizeMismatch},
        {"size 0", 0, a, kPoolSizeMismatch},
        {"huge size", INT32_MAX, a, kPoolSizeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pool.release(c.size, c.offset), c.status);
        EXPECT_EQ(pool.bytesFree(), freeBefore);
        EXPECT_EQ(pool.piecesInUse(), 2);
    }
    // A size that rounds to the piece's own is its size.
    EXPECT_EQ(pool.release(97, a), kPoolOk);
    EXPECT_EQ(pool.release(100, a), kPoolNotTaken);  // the double free
    EXPECT_EQ(pool.piecesInUse(), 1);
}

TEST(WorkPool, BadSizesAndResetting)
{
    WorkPool pool(256);
    // The nonzero start shows that a refused allocate sets its result to 0.
    PoolOffset o = 99;
    EXPECT_EQ(pool.allocate(0, o), kPoolBadSize);
    EXPECT_EQ(o, 0);
    EXPECT_EQ(pool.allocate(-5, o), kPoolBadSize);
    EXPECT_EQ(pool.allocate(INT32_MAX, o), kPoolBadSize);
    ASSERT_EQ(pool.allocate(200, o), kPoolOk);
    pool.reset();
    EXPECT_EQ(pool.piecesInUse(), 0);
    EXPECT_EQ(pool.bytesFree(), 256 - WorkPool::kGranule);
}

TEST(WorkPool, TheEnginePoolLivesInWrkpol)
{
    // The engine pool outlives a single test, so it is emptied before use.
    rtPoolReset();
    PoolOffset offset = 0;
    int32_t status = -1;
    rtPoolAlloc(1028, offset, status);
    ASSERT_EQ(status, kPoolOk);
    ASSERT_NE(offset, 0);
    std::byte* piece = rtPoolPlace(offset, 1028);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece, slotBlock(engineSlots(), kWorkPoolSlot) + offset);
    // Pieces come zeroed, whatever the last owner left.
    std::memset(piece, 0xAB, 1028);
    EXPECT_EQ(rtPoolFree(1028, offset), kPoolOk);
    PoolOffset again = 0;
    rtPoolAlloc(1028, again, status);
    ASSERT_EQ(again, offset);
    // Byte 1027 is the last one asked for, so clearing only the front of the piece would fail
    // here.
    EXPECT_EQ(std::to_integer<int>(rtPoolPlace(again, 1028)[1027]), 0);
    EXPECT_EQ(rtPoolFree(1028, again), kPoolOk);
    EXPECT_EQ(rtPoolFree(1028, again), kPoolNotTaken);

    // The whole pool can be taken, and then nothing more.
    rtPoolAlloc(kWorkPoolBytes - WorkPool::kGranule, offset, status);
    EXPECT_EQ(status, kPoolOk);
    PoolOffset more = 0;
    rtPoolAlloc(8, more, status);
    EXPECT_EQ(status, kPoolNoRoom);
    EXPECT_EQ(more, 0);
    rtPoolReset();

    EXPECT_EQ(rtPoolPlace(0, 4), nullptr);
    // A span of 8 from here would run 4 bytes past the end, while the next one ends exactly on it.
    // The pool was just reset, so the range alone decides, not whether a piece is in use.
    EXPECT_EQ(rtPoolPlace(kWorkPoolBytes - 4, 8), nullptr);
    EXPECT_NE(rtPoolPlace(kWorkPoolBytes - 8, 8), nullptr);
}

}  // namespace
}  // namespace zolva::engine
