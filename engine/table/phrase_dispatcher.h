// The request phrase dispatcher: reads a TABLE request phrase by phrase, hands each phrase to
// its parser, and completes or refuses the request.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/blocks/engslots.h"

namespace zolva::engine::table {

// The phrase parsers and services the dispatcher calls. The library binds them to its own
// routines; each parser starts with its phrase word current, leaves the next unparsed word
// current and reports failure through the error byte of REQSTS.
struct PhraseParsers {
    void (*VRBOBJ)() = nullptr;  // the objects of a verb phrase
    void (*BYPHR)() = nullptr;   // BY
    void (*ACRPHR)() = nullptr;  // ACROSS
    void (*ONPHR)() = nullptr;   // ON
    void (*RNKPHR)() = nullptr;  // RANKED
    void (*IFTEST)() = nullptr;  // IF, and the WHERE forms it takes
    void (*WHRCMP)() = nullptr;  // WHERE compilation
    void (*WHRTST)() = nullptr;  // the WHERE field test
    void (*FORPAR)() = nullptr;  // FOR
    // The heading and footing text collector: REQSTS's message number word holds the kind, 2 heading, 3 footing.
    void (*collectTextLines)() = nullptr;
    // The computed-field compiler in mode m (here -3 or -4: the ROW-TOTAL column).
    void (*compileComputedFields)(int32_t& mode) = nullptr;
    // NTGTYP: the type of the access method of a suffix, -1 when it has no generic interface.
    int32_t (*accessMethodType)(std::string_view suffix) = nullptr;
};

// The dispatcher's static: set when the LIST rule made the first sort key of a request.
struct DispatcherState {
    bool verbSeen = false;
};

// REQCTL: parses the request (or its next FILE part) from the word reader's position into the
// request tables of the blocks of slots.
void compileRequest(const EngSlotTable& slots, const PhraseParsers& parsers, DispatcherState& state);

}  // namespace zolva::engine::table
