// Tests of the report work space (GETSP, FREESP) and the root's pool names.
#include "platform/engine/work_space.h"

#include "engine/blocks/work_pool.h"

#include <gtest/gtest.h>

namespace zolva::engine {
namespace {

TEST(WorkSpace, FreespGivesBackEveryBlockOfItsHandleOnly)
{
    const int32_t freeBefore = engineWorkPool().bytesFree();
    WorkSpaceHandle first = 0;
    WorkSpaceHandle second = 0;
    PoolOffset a = 0, b = 0, c = 0;
    GETSP(first, 274, a);
    GETSP(first, 256, b);
    GETSP(second, 100, c);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_NE(c, 0);
    EXPECT_NE(first, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(workSpaceBlocks(first), 2);
    EXPECT_EQ(*rtPoolPlace(b, 1), std::byte{0});  // blocks come zeroed

    FREESP(first);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(engineWorkPool().pieceSize(a), 0);
    EXPECT_EQ(engineWorkPool().pieceSize(b), 0);
    EXPECT_NE(engineWorkPool().pieceSize(c), 0);
    EXPECT_EQ(workSpaceBlocks(second), 1);

    // Releasing again, or a handle that holds nothing, changes nothing.
    FREESP(first);
    WorkSpaceHandle none = 0;
    FREESP(none);
    EXPECT_NE(engineWorkPool().pieceSize(c), 0);
    FREESP(second);
    EXPECT_EQ(engineWorkPool().bytesFree(), freeBefore);
}

TEST(WorkSpace, NoSpaceAnswersZeroAndTakesNothing)
{
    const int32_t freeBefore = engineWorkPool().bytesFree();
    struct Case {
        const char* name;
        int32_t size;
    };
    for (const Case& c : {Case{"zero", 0}, Case{"negative", -8}, Case{"beyond the pool", kWorkPoolBytes + 8}}) {
        SCOPED_TRACE(c.name);
        WorkSpaceHandle handle = 0;
        PoolOffset result = 77;
        GETSP(handle, c.size, result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(handle, 0);
    }
    // A handle that already holds blocks keeps them when a later block fails.
    WorkSpaceHandle handle = 0;
    PoolOffset a = 0, none = 0;
    GETSP(handle, 64, a);
    GETSP(handle, kWorkPoolBytes, none);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(workSpaceBlocks(handle), 1);
    FREESP(handle);
    EXPECT_EQ(engineWorkPool().bytesFree(), freeBefore);
}

TEST(WorkSpace, ReleasedHandleNumbersAreNotReused)
{
    WorkSpaceHandle old = 0;
    PoolOffset a = 0;
    GETSP(old, 16, a);
    const WorkSpaceHandle stale = old;
    FREESP(old);
    WorkSpaceHandle fresh = 0;
    PoolOffset b = 0;
    GETSP(fresh, 16, b);
    EXPECT_NE(fresh, stale);
    // A caller that kept the stale number cannot release the new space.
    WorkSpaceHandle copy = stale;
    FREESP(copy);
    EXPECT_EQ(workSpaceBlocks(fresh), 1);
    FREESP(fresh);
}

TEST(WorkSpace, RootSpaceServices)
{
    int32_t status = -1;
    PoolOffset offset = 0;
    rtGetSpace(status, offset, 2800);
    EXPECT_EQ(status, 0);
    ASSERT_NE(offset, 0);
    rtFreeSpace(status, offset, 2800);
    EXPECT_EQ(status, 0);
    rtFreeSpace(status, offset, 2800);  // a second release is refused
    EXPECT_EQ(status, kPoolNotTaken);
    rtGetSpace(status, offset, 0);
    EXPECT_NE(status, 0);
    EXPECT_EQ(offset, 0);
}

}  // namespace
}  // namespace zolva::engine
