// One fuzz input for the style sheet reader: the first byte picks the check command (odd) or
// the workbench's parse (even), the rest is the sheet file SHEET.STY, written in the working
// directory. Every block the parse took must be released again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/blocks/engslots.h"
#include "engine/style/checked_heap.h"
#include "engine/style/driver_table.h"
#include "engine/style/sheet_loading.h"
#include "engine/library_frame.h"
#include "platform/engine/record_files.h"

namespace zolva::engine::style::fuzz {

// A driver of fixed answers: every font and colour name of up to 8 characters is known.
inline int32_t fuzzDefaults(SSTEXTATTR& a)
{
    a.size = 10;
    a.font = 1;
    a.style = 0;
    a.textColor = 0;
    return 0;
}
inline int32_t fuzzColour(const char*, int16_t length, int32_t& colour)
{
    colour = length;
    return length <= 8 ? 0 : 3202;
}
inline int32_t fuzzFont(const char* name, int16_t length, SSTEXTATTR& a)
{
    a.font = static_cast<int16_t>(length > 0 ? name[0] : 0);
    return 0;
}
inline const SSDRIVER& fuzzDriver()
{
    static SSDRIVER d = [] {
        SSDRIVER t;
        t.defaultAttributes = fuzzDefaults;
        t.colorByName = fuzzColour;
        t.fontByName = fuzzFont;
        return t;
    }();
    return d;
}

inline void runSheetInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        layOutEngineBlocks(ENGSLOTS);
        ssRegisterDriver(kDriverWindows, &fuzzDriver());
        return true;
    }();
    (void)ready;
    const bool check = size > 0 && (data[0] & 1) != 0;
    {
        std::ofstream out("SHEET.STY", std::ios::binary | std::ios::trunc);
        if (size > 1)
            out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const int32_t live = ssLiveBlocks();
    if (check) {
        SSCSTY(5, "SHEET");
    } else {
        StyleLink link = 0;
        SSSHEET* sheet = ssNew<SSSHEET>(link);
        StyleLink name = ssGetMemory(6);
        std::memcpy(ssBytes(name, 6), "SHEET", 6);
        sheet->name = name;
        _SSPGO(sheet);
        _FREEPARSE(sheet);
        ssFreeMemory(name);
        ssFreeMemory(link);
    }
    rtDropRecordFiles();
    if (ssLiveBlocks() != live) {
        std::fprintf(stderr, "style sheet parse left %d blocks live\n", ssLiveBlocks() - live);
        std::abort();
    }
}

}  // namespace zolva::engine::style::fuzz
