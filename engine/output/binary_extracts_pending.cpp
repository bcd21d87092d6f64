// The extract writers this engine does not have yet: each refuses the request with message 9001
// naming itself and writes nothing.
#include "engine/output/extract_writers.h"

#include "engine/table/phases.h"

namespace zolva::engine::output {

namespace {

constexpr int32_t kPhaseNotAvailable = 9001;

void refuseWriter(std::string_view name, int32_t& status)
{
    table::refusePendingPhase(name);
    status = kPhaseNotAvailable;
}

}  // namespace

void statisticsTransferWriter(int32_t&, int32_t& status, int32_t&)
{
    refuseWriter("STATISTICS TRANSFER", status);
}


}  // namespace zolva::engine::output

extern "C" void HLDLOD() { zolva::engine::table::refusePendingPhase("HLDLOD"); }
