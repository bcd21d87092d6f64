// The INDEX list of HOLD FORMAT ZOLVA and of the database targets, as the HOLD options read it.
#pragma once

#include <cstdint>
#include <span>

namespace zolva::engine::output {

// The field numbers after INDEX, in the order given (at most 1023); empty without INDEX.
std::span<const int16_t> heldIndexList();

}  // namespace zolva::engine::output
