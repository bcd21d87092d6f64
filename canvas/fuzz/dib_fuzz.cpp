// libFuzzer entry on the BMP reader: each input is read as a BMP file or bare DIB and, when
// accepted, converted to a bitmap and back as the bitmap shapes do.
#include "canvas/dib.h"

#include <cstddef>
#include <cstdint>

using zolva::canvas::BI_RGB;
using zolva::canvas::ConvertBitmapToDib;
using zolva::canvas::ConvertDibToBitmap;
using zolva::canvas::DibPalette;
using zolva::canvas::HDIB;
using zolva::canvas::LoadDibFile;
using zolva::canvas::PaletteFromDib;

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
