// libFuzzer target on the icon file reader and the program-file walk: any bytes as an .ico file
// (its first image classified) and as a program image (its first icon resource found).
#include "deploy/packager/icon_file.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto image = zolva::deploy::IconImageOfBytes(bytes)) {
        if (const auto layout = zolva::deploy::ClassifyIconImage(*image))
            (void)zolva::deploy::IconFileBytes(*image, *layout);
    }
    (void)zolva::deploy::ClassifyIconImage(bytes);
    (void)zolva::deploy::FindFirstIconResource(bytes);
    (void)zolva::deploy::FindMarker(bytes);
    return 0;
}
