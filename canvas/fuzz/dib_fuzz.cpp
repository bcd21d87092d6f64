// libFuzzer entry on the BMP reader: each input is read as a BMP file or bare DIB and, when
// accepted, converted to a bitmap and back as the bitmap shapes do.
#include "canvas/dib.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const HDIB dib = LoadDibFile(std::span(data, size));
    if (!dib)
        return 0;
    const DibPalette palette = PaletteFromDib(dib);
    const QImage bitmap = ConvertDibToBitmap(dib, palette);
    if (!bitmap.isNull())
        ConvertBitmapToDib(bitmap, BI_RGB, dib->Header().bitCount, palette);
    return 0;
}
