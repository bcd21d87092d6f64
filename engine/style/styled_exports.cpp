// The C exports of the styled writers for the engine's other modules: the formatted write that
// makes cells, and the panel line writers.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/style/print_pass.h"
#include "engine/output/styled_hooks.h"

using namespace zolva::engine;

extern "C" {

// The sign of *count tells what values points to: zero or more means that many C strings, a
// negative number means that many ValueLocators, so -3 stands for three locators. *written goes in
// as the room in line and comes back as the length of the result, so it must be set before each
// call. The four required pointers are checked first; if one is missing, 0 is returned and neither
// *written nor *formatStatus is touched.
__attribute__((visibility("default"))) int32_t ZVVB(const int32_t* count, const void* values, int32_t* written,
                                                    char* line, const char* format, int32_t* formatStatus,
                                                    const int16_t* firstColumn, const int16_t* columnBase,
                                                    const int32_t* elementCode)
{
    if (written == nullptr || line == nullptr || format == nullptr || count == nullptr)
        return 0;
    const std::span<char> target(line, static_cast<size_t>(std::max(*written, 0)));
    // Without the optional pointers the cells start in column 1 with a column base of 0 and no
    // element type.
    const int16_t first = firstColumn != nullptr ? *firstColumn : 1;
    const int16_t base = columnBase != nullptr ? *columnBase : 0;
    const int32_t code = elementCode != nullptr ? *elementCode : style::kNoElementType;
    FormatResult r;
    if (*count >= 0) {
        std::vector<FormatValue> list;
        const auto* texts = static_cast<const char* const*>(values);
        // A null entry counts as an empty text, so the values after it keep their places in the
        // format.
        for (int32_t i = 0; i < *count && texts != nullptr; ++i)
            list.emplace_back(std::string_view(texts[i] != nullptr ? texts[i] : ""));
        r = style::ZVVB(std::span<const FormatValue>(list), target, format, first, base, code);
    } else {
        const auto* locators = static_cast<const ValueLocator*>(values);
        r = style::ZVVB(std::span<const ValueLocator>(locators, locators == nullptr ? 0 : static_cast<size_t>(-*count)),
                        target, format, first, base, code);
    }
    if (formatStatus != nullptr)
        *formatStatus = static_cast<int32_t>(r.status);
    *written = r.length;
    return r.length;
}

// The line is copied because its first character is overwritten with the carriage control, and the
// caller's text is const. An empty line stays empty, since it has no first character to replace.
__attribute__((visibility("default"))) void SSTBPN(const char* line, const int32_t* length, const char* carriageControl,
                                                   const int32_t* flags)
{
    const int32_t n = length != nullptr && line != nullptr ? std::max(*length, 0) : 0;
    std::string text(line == nullptr ? "" : std::string_view(line, static_cast<size_t>(n)));
    if (carriageControl != nullptr && !text.empty())
        text[0] = *carriageControl;
    style::SSTBPN(n, text, flags != nullptr ? *flags : 0);
}

// Works as SSTBPN does, but hands the line to the heading writer, which in the styled print pass
// takes its columns from the page block.
__attribute__((visibility("default"))) void SSHDPN(const char* line, const int32_t* length, const char* carriageControl,
                                                   const int32_t* flags)
{
    const int32_t n = length != nullptr && line != nullptr ? std::max(*length, 0) : 0;
    std::string text(line == nullptr ? "" : std::string_view(line, static_cast<size_t>(n)));
    if (carriageControl != nullptr && !text.empty())
        text[0] = *carriageControl;
    style::SSHDPN(n, text, flags != nullptr ? *flags : 0);
}

}  // extern "C"
