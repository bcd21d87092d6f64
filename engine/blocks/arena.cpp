// The engine arena: the one reservation of the process and the checked
// conversions between places and their offsets.
#include "engine/blocks/arena.h"

#include <sys/mman.h>

namespace zolva::engine {

Arena::Arena()
{
    void* p = mmap(nullptr, static_cast<size_t>(kReservedBytes), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return;
    base_ = static_cast<std::byte*>(p);
    size_ = kReservedBytes;
    // Nothing may live in the first page: a 0 offset or a small number taken
    // for an offset must fault rather than read block bytes.
    mprotect(p, static_cast<size_t>(kFirstPlace), PROT_NONE);
}

Arena::~Arena()
{
    if (base_ != nullptr)
        munmap(base_, static_cast<size_t>(size_));
}

ArenaOffset Arena::offsetOf(const void* place) const
{
    if (base_ == nullptr || place == nullptr)
        return 0;
    const auto address = reinterpret_cast<uintptr_t>(place);
    const auto start = reinterpret_cast<uintptr_t>(base_);
    if (address < start + kFirstPlace || address >= start + static_cast<uintptr_t>(size_))
        return 0;
    return static_cast<ArenaOffset>(address - start);
}

Arena& engineArena()
{
    static Arena arena;
    return arena;
}

ArenaOffset rtLoc(const void* place)
{
    return engineArena().offsetOf(place);
}

std::byte* arenaBytes(ArenaOffset offset, int32_t length)
{
    return engineArena().bytesAt(offset, length);
}

}  // namespace zolva::engine
