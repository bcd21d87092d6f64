// The fuzz target's entry on the icon file reader and the program-file walk, shared with the
// test that runs the kept corpus through it.
#pragma once

#include "deploy/packager/icon_file.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace zolva::deploy::fuzz {

// Any bytes as an .ico file (its first image classified and written back as a one-image file)
// and as a program image (its first icon resource found, its marker looked for).
inline void runIconInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto image = IconImageOfBytes(bytes)) {
        if (const auto layout = ClassifyIconImage(*image))
            (void)IconFileBytes(*image, *layout);
    }
    (void)ClassifyIconImage(bytes);
    (void)FindFirstIconResource(bytes);
    (void)FindMarker(bytes);
}

}  // namespace zolva::deploy::fuzz
