// libFuzzer entry on the style sheet reader (check and workbench parse).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/style/fuzz/sheet_fuzz_input.h"
#include "platform/engine/root_terminal.h"

namespace zolva::engine::table {
EngSlotTable ENGSLOTS{};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Sheets are written into a directory of the run's own; messages go nowhere.
    const auto directory = std::filesystem::temp_directory_path() / ("zolva-sheet-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    std::filesystem::current_path(directory);
    zolva::engine::setTerminalSink([](std::string_view) {});
    zolva::engine::setTerminalDestination(zolva::engine::TerminalKind::sink);
    zolva::engine::style::setStyleTraceSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zolva::engine::style::fuzz::runSheetInput(data, size);
    return 0;
}
