// The TABLE request driver: takes one request through parse, set-up, sort and output, repeats
// the phases for further passes and FILE parts, and reports the counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/blocks/dscnot.h"
#include "engine/blocks/engslots.h"

namespace zolva::engine::table {

// The phases and services the driver calls, in the order of the request. The library binds
// them to its own routines; each phase reports failure through the error byte of REQSTS.
struct DriverPhases {
    void (*REQCTL)() = nullptr;
    void (*FORSET)() = nullptr;
    void (*SETSRT)() = nullptr;
    void (*GOSORT)() = nullptr;
    void (*DMINIT)() = nullptr;
    void (*TABPRT)() = nullptr;
    void (*TABACT)() = nullptr;
    void (*ssSavePageSetup)() = nullptr;
    void (*ssSelectStyledMode)() = nullptr;
    void (*ssRestorePageSetup)() = nullptr;
    // Releases the symbol entries of a finished FILE part of the request.
    void (*releasePartSymbols)() = nullptr;
    // Shows a message box made of a title and a text.
    void (*messageBox)(std::string_view title, std::string_view text) = nullptr;
    // Closes the request's data files and removes its work file, also after an error.
    void (*endRequestFiles)() = nullptr;
};

// The driver's statics: zero when the library is loaded and kept from one call to the next.
struct DriverState {
    // Records of the last report, read by a re-output call and at the end of every call.
    int32_t lastRecordCount = 0;
    // The low words of SETPAR's two driver-kept words, written back at the end of the call.
    int16_t savedSetpar24 = 0;
    int16_t savedSetpar12 = 0;
    // The end state of the last parse.
    int32_t endState = 0;
    // The viewer mode word kept while the viewer runs.
    int16_t savedViewerMode = 0;
    // The database notice for the shell: 32 zero bytes, the database name, the procedure name.
    std::array<std::byte, DSCNOT::kSize> notice{};
    // The message buffer of the count messages and the 80-character line of the printer close.
    std::array<char, 100> messageBuffer{};
    std::array<char, 80> closeLine{};
};

// TABCTL: runs one TABLE request over the blocks of slots.
void runTableRequest(const EngSlotTable& slots, const DriverPhases& phases, DriverState& state);

// XTABCTLD: for a styled report to the screen or printer (output kind 1, 2 or 16) without
// HOLD, opens the viewer (open true) or puts back the viewer mode word saved when it was
// opened (open false); otherwise does nothing.
void runViewerStep(const EngSlotTable& slots, DriverState& state, bool open);

}  // namespace zolva::engine::table
