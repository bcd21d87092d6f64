// The HOLD options of HOLD, SAVE, SAVB and PCHOLD: the format table and the parser HOLPAR
// (exported, entry_points.h) that fills HOLDBLK and HLDNAM from them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/qnparse/request_words.h"

namespace zolva::engine::output {

// The HOLD format table (HOLDFMTTAB) is the request language's shared table: the status HOLPAR
// answers, the output kind stored in OUTKND in parse mode 0 (when not 0) and the HOLD format
// code (when not 0), in the table's order (entry n is element n - 1).
using qnparse::HoldFormatEntry;
using qnparse::kHoldFormats;

// The 1-based entry of a FORMAT word (compared on 8 characters, blank-padded); 0 = none.
int32_t holdFormatEntry(std::string_view word);

// The statistics transfer component's open: nonzero when the component can be used. HOLPAR
// refuses the statistics formats (codes 50 to 59) when it answers 0. By default it is the
// engine's STAT_TRANSFEROPEN; nullptr sets that back.
using StatisticsTransferOpen = uint8_t (*)();
void setStatisticsTransferOpen(StatisticsTransferOpen open);

// A name of a held file that would leave the working directory or make a file type of its own
// ("/", "\", ".", ".."): such names are refused like a name with a period.
bool heldNameRefused(std::string_view name);

}  // namespace zolva::engine::output
