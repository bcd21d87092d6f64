// The HOLD output pass (TABACT, exported through entry_points.h).
#pragma once

namespace zolva::engine::output {

// The pass itself: the held file of the request's HOLD format from the rows SORTT delivers.
void runHoldPass();

}  // namespace zolva::engine::output
