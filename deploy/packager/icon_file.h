// Icon files and program files, byte by byte and bounds-checked: the first image of an .ico file,
// its kind, a one-image .ico written back, the icon patch of a 16-bit program's first icon
// resource, and the runtime stub's marker. Plain C++, so that the fuzz target builds on it alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::deploy {

// The image kinds the icon chooser lists (0: unsupported): width, icon height, bits per pixel.
//   1: 32 x 16 x 1   2: 32 x 32 x 1   3: 32 x 32 x 4   6: 32 x 32 x 8   5: 64 x 64 x 4
struct IconImageLayout {
    int kind = 0;
    int width = 0;
    int height = 0;  // the icon's height (the header's counts the colour and mask halves)
    int bits = 0;
    std::size_t colourTableBytes = 0;
    std::size_t colourBitsBytes = 0;  // rows of the colour (XOR) bits, each a multiple of 4 bytes
    std::size_t maskBytes = 0;        // rows of the 1-bit mask (AND) bits
};

// The layout of an icon image (a 40-byte bitmap header, colour table, colour and mask bits)
// when its kind is supported and its bytes hold all of it; none for PNG images, other headers,
// other sizes or depths, and images cut short.
std::optional<IconImageLayout> ClassifyIconImage(std::span<const std::uint8_t> image);

// The first image of an icon file: the 6-byte header (type 1, at least one image) and the first
// 16-byte directory entry must be whole, the image's byte count below 65536 and its bytes inside
// the file. None otherwise (the image itself is not judged here).
std::optional<std::vector<std::uint8_t>> ReadIconImage(const std::string& path);
std::optional<std::vector<std::uint8_t>> IconImageOfBytes(std::span<const std::uint8_t> file);

// The bytes of a one-image .ico file holding image (a supported kind).
std::vector<std::uint8_t> IconFileBytes(std::span<const std::uint8_t> image, const IconImageLayout& layout);

// Why PatchProgramIcon refused (0: patched).
namespace iconpatch {
inline constexpr int Patched = 0;
inline constexpr int Allocation = 1;
inline constexpr int MemoryAccess = 2;
inline constexpr int Open = 3;
inline constexpr int ReadOrSeek = 4;
inline constexpr int NotExecutable = 5;
inline constexpr int UnsupportedType = 6;
inline constexpr int UnsupportedVersion = 7;
inline constexpr int InvalidResourceTable = 8;
inline constexpr int NoIcons = 9;
inline constexpr int IconUnreadable = 10;
inline constexpr int ImageTooLong = 11;
}  // namespace iconpatch

// The running system version the patch compares a program with (major x 256 + minor): 3.10.
inline constexpr int kRunningSystemVersion = 0x30A;

// Where the first icon resource of a new-format program image lies (offset and length in bytes),
// or the refusal: MZ header, new header (NE, Windows, version 3.0 up to the running one, a
// resource table), the resource table's alignment shift (at most 16) and records, each inside
// the image.
struct IconResourcePlace {
    int error = iconpatch::Patched;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};
IconResourcePlace FindFirstIconResource(std::span<const std::uint8_t> program,
                                        int runningVersion = kRunningSystemVersion);

// Writes the first image of the icon file over the program's first icon resource. An image
// longer than the resource is refused, so nothing after it is overwritten.
int PatchProgramIcon(const std::string& programPath, const std::string& iconPath,
                     int runningVersion = kRunningSystemVersion);

// The runtime stub's marker and the text Make EXE writes over it.
inline constexpr std::string_view kRuntimeMarker = "PIKE_AND_HERON_AND_OWL_AND_ELK";
// The first position p (0 <= p < size - 30) where the marker's first 29 characters stand.
std::optional<std::size_t> FindMarker(std::span<const std::uint8_t> image, std::string_view marker = kRuntimeMarker);
// "ZVPDS ", backspace, tab, blank, the output name (1 to 8 characters), ".SET" and a NUL.
std::string MarkerAreaText(std::string_view outputName);

}  // namespace zolva::deploy
