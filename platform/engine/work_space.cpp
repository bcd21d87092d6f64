// The report work space: each handle keeps the pool blocks taken under it so
// that FREESP can give them all back at once.
#include "platform/engine/work_space.h"

#include <map>
#include <utility>
#include <vector>

#include "engine/blocks/work_pool.h"

namespace zolva::engine {

namespace {

struct Spaces {
    std::map<WorkSpaceHandle, std::vector<std::pair<PoolOffset, int32_t>>> held;
    WorkSpaceHandle next = 1;
};

Spaces& spaces()
{
    static Spaces s;
    return s;
}

}  // namespace

void GETSP(WorkSpaceHandle& handle, int32_t size, PoolOffset& result)
{
    result = 0;
    if (size <= 0)
        return;
    Spaces& s = spaces();
    PoolOffset offset = 0;
    int32_t status = 0;
    rtPoolAlloc(size, offset, status);
    if (status != kPoolOk)
        return;
    if (handle == 0 || !s.held.contains(handle)) {
        // A stale or new handle starts a new work space; numbers are never
        // reused, so a released handle cannot reach another's blocks.
        handle = s.next++;
        if (s.next <= 0)
            s.next = 1;
    }
    s.held[handle].emplace_back(offset, size);
    result = offset;
}

void FREESP(WorkSpaceHandle& handle)
{
    Spaces& s = spaces();
    const auto it = s.held.find(handle);
    if (it != s.held.end()) {
        for (const auto& [offset, size] : it->second)
            rtPoolFree(size, offset);  // a block the pool reset already freed is refused harmlessly
        s.held.erase(it);
    }
    handle = 0;
}

int32_t workSpaceBlocks(WorkSpaceHandle handle)
{
    const Spaces& s = spaces();
    const auto it = s.held.find(handle);
    return it == s.held.end() ? 0 : static_cast<int32_t>(it->second.size());
}

void rtGetSpace(int32_t& status, PoolOffset& offset, int32_t size)
{
    rtPoolAlloc(size, offset, status);
}

void rtFreeSpace(int32_t& status, PoolOffset offset, int32_t size)
{
    status = rtPoolFree(size, offset);
}

}  // namespace zolva::engine
