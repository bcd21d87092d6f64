// The engine arena: one address range reserved once, which holds every shared
// block, the work pool and every place whose address a block keeps as an offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zolva::engine {

// A place in the arena, as blocks keep it: a byte offset from the arena's
// start. 0 is never a valid place, so 0 means "none".
using ArenaOffset = int32_t;

// A byte offset into the work pool WRKPOL (slot 9), as blocks keep it.
using PoolOffset = int32_t;

class Arena {
public:
    // The whole reservation. Pages are taken from the system only when touched.
    static constexpr int32_t kReservedBytes = 64 * 1024 * 1024;
    // The first page stays unused, so that no place has an offset below it and
    // a stray 0 or small number never reaches a block.
    static constexpr ArenaOffset kFirstPlace = 4096;

    // Reserves the range; a failed reservation leaves an arena of size 0, in
    // which every look-up fails.
    Arena();
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    bool valid() const { return base_ != nullptr; }
    std::byte* base() const { return base_; }
    int32_t size() const { return size_; }

    // The offset of a place inside the arena; 0 when the place lies outside it
    // or in the unused first page.
    ArenaOffset offsetOf(const void* place) const;

    // The bytes [offset, offset + length) when they lie wholly inside the
    // arena at or above kFirstPlace; nullptr otherwise (never a wild pointer).
    std::byte* bytesAt(ArenaOffset offset, int32_t length) const
    {
        if (base_ == nullptr || offset < kFirstPlace || length < 0)
            return nullptr;
        if (static_cast<int64_t>(offset) + length > size_)
            return nullptr;
        return base_ + offset;
    }

private:
    std::byte* base_ = nullptr;
    int32_t size_ = 0;
};

// The engine's one arena, reserved on first use and kept for the process.
Arena& engineArena();

// rtLoc: the arena offset of a place (the engine's linear position: the
// difference of two answers is a length). 0 for a place outside the arena.
ArenaOffset rtLoc(const void* place);

// The bytes of the engine arena at offset, length bytes long; nullptr when the
// range is not wholly inside the arena.
std::byte* arenaBytes(ArenaOffset offset, int32_t length);

// A typed place from an offset: count objects of T at offset. nullptr when the
// range leaves the arena or the offset is not aligned for T. Blocks are packed
// on 2-byte boundaries, so their fields are read through the block views, not
// through this; it serves places the engine lays out itself (tables of int32
// in the pool, records of the work area).
template <class T>
T* arenaPlace(ArenaOffset offset, int32_t count = 1)
{
    static_assert(std::is_trivially_copyable_v<T>, "arena places hold plain data");
    if (count < 1 || offset % static_cast<ArenaOffset>(alignof(T)) != 0)
        return nullptr;
    const int64_t length = static_cast<int64_t>(sizeof(T)) * count;
    if (length > Arena::kReservedBytes)
        return nullptr;
    return reinterpret_cast<T*>(arenaBytes(offset, static_cast<int32_t>(length)));
}

}  // namespace zolva::engine
