// libFuzzer entry on the application file reader: each input is read as a .QSN file's bytes. An
// accepted file must write back to a text that reads as the same content, and text that has an
// OEM form must keep it, so that a save never changes what the user had.
#include "platform/engineif/czolapp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace zolva::engineif;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString text = applicationFileText(bytes);
    QString bad;
    if (applicationFileBytes(text, bad) != std::string(bytes))
        std::abort();
    const ApplicationFileParse parsed = parseApplicationFile(text);
    if (!parsed.content)
        return 0;
    const QString written = formatApplicationFile(*parsed.content);
    const ApplicationFileParse again = parseApplicationFile(written);
    if (!again.content || !(*again.content == *parsed.content))
        std::abort();
    return 0;
}
