// The arena access the workbench needs to hand the report library a style sheet record and to
// follow the links between the records it builds: C entry points of the run-time library.
#include <cstring>

#include "engine/blocks/arena.h"
#include "engine/blocks/work_pool.h"
#include "platform/styletab/font_table.h"

using namespace zolva::engine;

extern "C" {

__attribute__((visibility("default"))) void* ZVPOOLTAKE(int32_t size, int32_t* offset)
{
    PoolOffset taken = 0;
    std::byte* bytes = rtPoolTake(size, taken);
    if (offset != nullptr)
        *offset = taken;
    if (bytes != nullptr)
        std::memset(bytes, 0, static_cast<size_t>(size));
    return bytes;
}

__attribute__((visibility("default"))) int32_t ZVPOOLFREE(int32_t size, int32_t offset)
{
    return rtPoolFree(size, offset);
}

__attribute__((visibility("default"))) void* ZVARENABYTES(int32_t link, int32_t length)
{
    return link == 0 ? nullptr : arenaBytes(link, length);
}

__attribute__((visibility("default"))) int32_t ZVARENALINK(const void* place)
{
    return place == nullptr ? 0 : rtLoc(place);
}

// The face name of a font number of the engine's font table (the table the style nodes'
// numbers belong to); "" for a number it does not have.
__attribute__((visibility("default"))) const char* ZVFONTNAME(int16_t number)
{
    const zolva::styletab::StyleFont* font = zolva::styletab::SGETFONTFROMNUM(number);
    return font != nullptr ? font->faceName.c_str() : "";
}

}  // extern "C"
