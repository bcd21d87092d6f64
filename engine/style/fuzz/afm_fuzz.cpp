// libFuzzer entry on the AFM font metrics reader.
#include <string_view>

#include "engine/style/fuzz/afm_fuzz_input.h"
#include "platform/engine/root_terminal.h"

namespace zolva::engine::table {
// The engine's global block table, defined here for this program; runAfmInput lays out its blocks
// on the first input.
EngSlotTable ENGSLOTS{};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Both sinks drop their text, so messages about malformed input cost a run no output.
    zolva::engine::setTerminalSink([](std::string_view) {});
    zolva::engine::setTerminalDestination(zolva::engine::TerminalKind::sink);
    zolva::engine::style::setStyleTraceSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zolva::engine::style::fuzz::runAfmInput(data, size);
    return 0;
}
