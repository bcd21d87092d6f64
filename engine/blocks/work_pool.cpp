// The work pool: first-fit allocation with merging of free neighbours, and
// the engine's pool services over WRKPOL.
#include "engine/blocks/work_pool.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/blocks/engslots.h"

namespace zolva::engine {

// Capacity is cut down to a multiple of 8, and a negative one becomes 0: 100 gives 96. With sizes
// rounded up to the same granule, each split leaves a remainder that is itself a multiple of 8.
WorkPool::WorkPool(int32_t capacity) : capacity_(std::max<int32_t>(capacity / kGranule * kGranule, 0))
{
    reset();
}

void WorkPool::reset()
{
    free_.clear();
    used_.clear();
    // Offset 0 stays out of use: 0 means "none" to every caller.
    if (capacity_ > kGranule)
        free_.emplace(kGranule, capacity_ - kGranule);
}

int32_t WorkPool::allocate(int32_t size, PoolOffset& offset)
{
    offset = 0;
    // Tested before rounding, so rounded() cannot overflow on a huge size.
    if (size <= 0 || size > capacity_ - kGranule)
        return kPoolBadSize;
    const int32_t length = rounded(size);
    // The map is ordered by offset, so the lowest piece that is long enough wins, not the tightest
    // fit.
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second < length)
            continue;
        // Start and rest are copied first because erase invalidates the iterator. A request for 20
        // bytes from a free piece at 8 takes 24 and leaves the rest free from 32.
        const int32_t start = it->first;
        const int32_t rest = it->second - length;
        free_.erase(it);
        if (rest > 0)
            free_.emplace(start + length, rest);
        used_.emplace(start, length);
        offset = start;
        return kPoolOk;
    }
    return kPoolNoRoom;
}

int32_t WorkPool::release(int32_t size, PoolOffset offset)
{
    const auto it = used_.find(offset);
    if (it == used_.end())
        return kPoolNotTaken;
    // Sizes are compared after rounding, so any size from 17 to 24 gives back a 24-byte piece.
    if (size <= 0 || size > capacity_ || rounded(size) != it->second)
        return kPoolSizeMismatch;
    int32_t start = it->first;
    int32_t length = it->second;
    used_.erase(it);

    // Merge with the free piece after and the one before.
    auto next = free_.lower_bound(start);
    if (next != free_.end() && next->first == start + length) {
        length += next->second;
        next = free_.erase(next);
    }
    // Here next is the first free piece beyond the released one, merged or not, so its predecessor
    // is the only candidate in front. Releasing 16..23 between free 8..15 and 24..31 leaves one
    // piece of 24 bytes at 8.
    if (next != free_.begin()) {
        auto before = std::prev(next);
        if (before->first + before->second == start) {
            start = before->first;
            length += before->second;
            free_.erase(before);
        }
    }
    free_.emplace(start, length);
    return kPoolOk;
}

// The sum may be scattered over several pieces, so a request of this size can still fail;
// largestFree gives the size that fits.
int32_t WorkPool::bytesFree() const
{
    int32_t total = 0;
    for (const auto& [offset, length] : free_)
        total += length;
    return total;
}

int32_t WorkPool::largestFree() const
{
    int32_t largest = 0;
    for (const auto& [offset, length] : free_)
        largest = std::max(largest, length);
    return largest;
}

int32_t WorkPool::pieceSize(PoolOffset offset) const
{
    const auto it = used_.find(offset);
    return it == used_.end() ? 0 : it->second;
}

WorkPool& engineWorkPool()
{
    static WorkPool pool(kWorkPoolBytes);
    return pool;
}

namespace {

std::byte* poolBase()
{
    return slotBlock(engineSlots(), kWorkPoolSlot);
}

}  // namespace

void rtPoolAlloc(int32_t size, PoolOffset& offset, int32_t& status)
{
    offset = 0;
    // Checked before allocating, so no piece is booked when there are no bytes behind it.
    std::byte* base = poolBase();
    if (base == nullptr) {
        status = kPoolUnavailable;
        return;
    }
    status = engineWorkPool().allocate(size, offset);
    // A piece starts clean: nothing of an earlier request shows through.
    if (status == kPoolOk)
        std::memset(base + offset, 0, static_cast<size_t>(engineWorkPool().pieceSize(offset)));
}

int32_t rtPoolFree(int32_t size, PoolOffset offset)
{
    if (poolBase() == nullptr)
        return kPoolUnavailable;
    return engineWorkPool().release(size, offset);
}

void rtPoolReset()
{
    // Only the bookkeeping is cleared; bytes are zeroed when rtPoolAlloc next hands them out.
    engineWorkPool().reset();
}

std::byte* rtPoolPlace(PoolOffset offset, int32_t length)
{
    std::byte* base = poolBase();
    // The sum is taken in 64 bits so that a large offset plus length cannot wrap past the limit.
    if (base == nullptr || offset <= 0 || length < 0 || static_cast<int64_t>(offset) + length > kWorkPoolBytes) {
        return nullptr;
    }
    return base + offset;
}

std::byte* rtPoolTake(int32_t size, PoolOffset& offset)
{
    int32_t status = 0;
    rtPoolAlloc(size, offset, status);
    std::byte* place = status == kPoolOk && offset != 0 ? rtPoolPlace(offset, size) : nullptr;
    if (place == nullptr) {
        if (status == kPoolOk && offset != 0)
            rtPoolFree(size, offset);
        offset = 0;
    }
    return place;
}

}  // namespace zolva::engine
