// Block views for the routines that run once per record or once per sort record: a view is
// looked up through the library's slot table again only when the table names another place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/blocks/arena.h"
#include "engine/blocks/engslots.h"
#include "engine/library_frame.h"

namespace zolva::engine::table {

// The view of a block of ENGSLOTS, kept from call to call while its slot holds the same offset
// (the arena never moves, so the same offset is the same bytes). An unfilled slot is looked up
// every time and gives a view without bytes, as blockOf does.
template <class View>
[[gnu::always_inline]] inline View boundBlock()
{
    struct Bound {
        ArenaOffset place = 0;
        View view{};
    };
    static Bound bound;
    const ArenaOffset place = ENGSLOTS[View::kSlot];
    if (place != bound.place || place == 0) {
        bound.view = blockOf<View>(ENGSLOTS);
        bound.place = place;
    }
    return bound.view;
}

// The engine arena, reserved once for the process.
inline const Arena& boundArena()
{
    static const Arena& arena = engineArena();
    return arena;
}

// arenaBytes through the kept arena: the bytes [offset, offset + length) or nullptr.
inline std::byte* boundBytes(ArenaOffset offset, int32_t length)
{
    return boundArena().bytesAt(offset, length);
}

}  // namespace zolva::engine::table
