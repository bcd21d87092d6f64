// The work pool WRKPOL (slot 9): pieces taken and given back by byte offset
// from the pool's start, for everything a request borrows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "engine/blocks/arena.h"

namespace zolva::engine {

// The output side calls the pool DYNARE and its services rtGetSpace and
// rtFreeSpace; they are rtPoolAlloc and rtPoolFree below, so that a piece
// taken on one side can be released on the other (the driver releases the
// FORMAT areas the output side took).

// Status answers of the pool.
inline constexpr int32_t kPoolOk = 0;
inline constexpr int32_t kPoolNoRoom = 1;        // no free piece is large enough
inline constexpr int32_t kPoolBadSize = 2;       // size 0, negative or beyond the pool
inline constexpr int32_t kPoolNotTaken = 3;      // the offset is no piece in use (double or foreign free)
inline constexpr int32_t kPoolSizeMismatch = 4;  // the size differs from the piece's
inline constexpr int32_t kPoolUnavailable = 5;   // the engine arena could not be reserved

// First-fit allocation over [kGranule, capacity) with neighbouring free pieces
// merged on release. Sizes are rounded up to kGranule; offsets are multiples
// of it, never 0. The bookkeeping lives outside the pool's bytes, so nothing
// a phase writes into the pool can damage it, and a release that does not
// name a piece in use is refused.
class WorkPool {
public:
    static constexpr int32_t kGranule = 8;

    explicit WorkPool(int32_t capacity);

    // A piece of size bytes: kPoolOk and its offset, or a failure status and 0.
    int32_t allocate(int32_t size, PoolOffset& offset);
    // Gives back the piece at offset, taken with the same size.
    int32_t release(int32_t size, PoolOffset offset);
    // Everything free again.
    void reset();

    int32_t capacity() const { return capacity_; }
    int32_t bytesFree() const;
    int32_t largestFree() const;
    int32_t piecesInUse() const { return static_cast<int32_t>(used_.size()); }
    // The rounded size of the piece in use at offset, 0 when none.
    int32_t pieceSize(PoolOffset offset) const;

private:
    static int32_t rounded(int32_t size) { return (size + kGranule - 1) / kGranule * kGranule; }

    int32_t capacity_;
    std::map<int32_t, int32_t> free_;  // offset -> length, no two adjacent
    std::map<int32_t, int32_t> used_;  // offset -> length
};

// Bytes of the pool: WRKPOL's size in the arena.
inline constexpr int32_t kWorkPoolBytes = 4 * 1024 * 1024;

// rtPoolAlloc: a piece of the engine's pool. status 0 and the piece's offset
// (its bytes zeroed), or a non-zero status and offset 0.
void rtPoolAlloc(int32_t size, PoolOffset& offset, int32_t& status);

// rtPoolFree: gives a piece back; answers 0, or the status of a refused
// release (which changes nothing).
int32_t rtPoolFree(int32_t size, PoolOffset offset);

// Frees every piece. The engine calls it where nothing taken earlier is
// still held: DEFINE records and stored screening texts live in the pool
// from one request to the next.
void rtPoolReset();

// The bytes of a pool piece: length bytes at a pool offset, nullptr when
// they do not lie inside the pool.
std::byte* rtPoolPlace(PoolOffset offset, int32_t length);

// A piece of size bytes and its bytes together: the bytes, with offset set; or
// nullptr and offset 0 when the pool has no room (nothing is kept taken).
std::byte* rtPoolTake(int32_t size, PoolOffset& offset);

// The engine pool's bookkeeping, for the engine's own checks and tests.
WorkPool& engineWorkPool();

}  // namespace zolva::engine
