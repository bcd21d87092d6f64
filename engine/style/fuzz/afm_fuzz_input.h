// One fuzz input for the AFM reader: the first byte gives the request flags (its low six
// bits), the rest is the metrics file. Every block the read took must be released again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/blocks/engslots.h"
#include "engine/style/afm_reader.h"
#include "engine/style/checked_heap.h"
#include "engine/library_frame.h"

namespace zolva::engine::style::fuzz {

// The reader's result, or 1 for an empty input.
inline int16_t runAfmInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        layOutEngineBlocks(ENGSLOTS);
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 1;
    const auto flags = static_cast<int16_t>(data[0] & 0x3f);
    const int32_t live = ssLiveBlocks();
    // fmemopen wants a buffer of at least one byte.
    static const char empty = 0;
    std::FILE* stream = size > 1 ? ::fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "r")
                                 : ::fmemopen(const_cast<char*>(&empty), 0, "r");
    if (stream == nullptr)
        return 1;
    StyleLink font = 0;
    const int16_t result = afmRead(stream, font, flags);
    std::fclose(stream);
    afmFree(font);
    if (ssLiveBlocks() != live)
        std::abort();
    return result;
}

}  // namespace zolva::engine::style::fuzz
