// The style-sheet records (platform/records/style_records.h) with the engine's accessors: the
// record at a link and the link of a record, both in the engine's arena.
#pragma once

#include "engine/blocks/arena.h"
#include "platform/records/style_records.h"

namespace zolva::engine::style {

// Records are packed on 2-byte boundaries: an int32 field is read by value, never bound to a
// reference (EXPECT_EQ(+node.text.textColor, ...)).

// The record of type R at a link; nullptr for 0 or a link outside the arena. Records of the
// checked heap lie on 8-byte boundaries, so the result is aligned.
// The engine's arena, looked up once: every record of a styled report is reached through it.
inline const Arena& styleArena()
{
    static const Arena& arena = engineArena();
    return arena;
}

template <class R>
R* styleRecord(StyleLink link)
{
    if (link == 0)
        return nullptr;
    return reinterpret_cast<R*>(styleArena().bytesAt(link, static_cast<int32_t>(sizeof(R))));
}

// The link of a record that lies in the arena; 0 for nullptr.
inline StyleLink styleLink(const void* record)
{
    return record == nullptr ? 0 : rtLoc(record);
}

}  // namespace zolva::engine::style
