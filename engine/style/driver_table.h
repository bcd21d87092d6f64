// The output driver table SSDRIVER: 23 operation entries (0 never filled) that ssdrv fills for
// the driver kind of the page block. The drivers themselves register their tables here.
#pragma once

#include <cstdint>

#include "engine/style/style_records.h"

namespace zolva::engine::style {

// Driver kinds of the page block.
inline constexpr int16_t kDriverPostScript = 2;
inline constexpr int16_t kDriverWindows = 4;

// Measure result of operation 3.
struct SSMEASURE {
    int16_t width, height, ascent, descent, leading;
    int16_t available;  // in: available width
    int16_t fitMode;    // in: 6 = break at a blank
    int16_t fitCount;   // out
};

// Entries 1 to 22 in their numbers; entry 0 is never filled. An empty entry is nullptr.
struct SSDRIVER {
    void* entry0 = nullptr;
    int32_t (*defaultAttributes)(SSTEXTATTR& attributes) = nullptr;  // 1
    int32_t (*pageSize)(int16_t* page) = nullptr;                    // 2
    int32_t (*measure)(const char* text, int16_t length, SSTEXTATTR& attributes, SSMEASURE* result,
                       int16_t what) = nullptr;                                                 // 3
    int32_t (*styleBits)(const char* word, int16_t length) = nullptr;                           // 4
    int32_t (*realizeFont)(SSTEXTATTR& attributes) = nullptr;                                   // 5
    int32_t (*colorByName)(const char* name, int16_t length, int32_t& colour) = nullptr;        // 6
    int32_t (*fontByName)(const char* name, int16_t length, SSTEXTATTR& attributes) = nullptr;  // 7
    int32_t (*setSize)(int16_t size, SSTEXTATTR& attributes) = nullptr;                         // 8
    int32_t (*open)() = nullptr;                                                                // 9
    void (*pageBottom)() = nullptr;                                                             // 10
    int32_t (*nodeDefaults)(SSNODE& node) = nullptr;                                            // 11
    void (*sendLine)(int32_t length, const char* line, int16_t a, int16_t b) = nullptr;         // 12
    void (*skipDown)(int16_t height, int16_t flag) = nullptr;                                   // 13
    // The line's cells are the items of the page block's column records that the panel prints.
    int32_t (*writeLine)(char* buffer, int16_t room, int16_t panel, int16_t xOffset,
                         const SSNODE* node) = nullptr;                           // 14
    void (*close)() = nullptr;                                                    // 15
    void (*entry16)() = nullptr;                                                  // 16
    void (*pageStart)() = nullptr;                                                // 17
    void (*rawOutput)(int32_t length, const char* text, int32_t code) = nullptr;  // 18
    void (*entry19)() = nullptr;                                                  // 19
    int32_t (*prepareImage)(SSIMAGE& image) = nullptr;                            // 20
    int32_t (*drawImage)(SSIMAGE& image, char* buffer, int16_t room) = nullptr;   // 21
    int32_t (*drawRule)(const void* rule, char* buffer, int16_t room) = nullptr;  // 22
};

// The library's one table.
SSDRIVER& driverTable();

// Makes table the operations of a driver kind (the output drivers and tests); nullptr
// withdraws it.
void ssRegisterDriver(int16_t kind, const SSDRIVER* table);

// ssdrv: empties the table and fills it for the page block's driver kind; a kind without a
// driver leaves it empty and writes " ssdrv: unknown driver".
void ssdrv();

// True when a driver of the kind is registered.
bool ssHasDriver(int16_t kind);

// The shared style-word routine of both drivers: NORMAL 0, BOLD 1, ITALIC 2, UNDERLINE 4,
// OUTLINE 8, else -1.
int32_t ssStyleBits(const char* word, int16_t length);

}  // namespace zolva::engine::style
