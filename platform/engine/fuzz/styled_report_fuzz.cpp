// libFuzzer target: the styled report file's reader and the display-line decoder take any
// bytes without reading past them.
#include "platform/records/styled_report_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const zolva::engine::StyledReportRead read = zolva::engine::readStyledReport(bytes);
    for (const zolva::engine::StyledReportLine& line : read.report.lines)
        zolva::engine::decodeDisplayLine(line.bytes);
    zolva::engine::decodeDisplayLine(bytes);
    return 0;
}
