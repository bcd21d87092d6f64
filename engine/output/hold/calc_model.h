// The ZOLCALC model writer of HOLD FORMAT CALC, CALCC and CALCB, under the writer protocol of
// extract_writers.h.
#pragma once

#include <cstdint>

namespace zolva::engine::output {

void calcModelWriter(int32_t& context, int32_t& status, int32_t& phase);

}  // namespace zolva::engine::output
