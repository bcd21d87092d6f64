// Icon images, the icon patch and the runtime marker, every read checked against the bytes.
#include "deploy/packager/icon_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace zolva::deploy {
namespace {

// Recognises icon images, finds the first icon resource in a 16-bit Windows (NE) program, and
// overwrites it in place with the image from an icon file. Numbers are read and written low byte
// first by small helpers that do not check bounds, so callers must first make sure that two or
// four bytes exist at the offset. Patching reads the program whole, locates the resource, loads
// the new image and writes only when it fits. The rest builds a one-image icon file, searches for
// the runtime marker and composes the marker text.
std::uint16_t word(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t dword(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

void putWord(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putDword(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    putWord(out, static_cast<std::uint16_t>(value & 0xFFFF));
    putWord(out, static_cast<std::uint16_t>(value >> 16));
}

// Bitmap rows are padded to whole 32-bit units. A row 32 pixels wide takes 4 bytes at 1 bit and 16
// at 4 bits.
std::size_t rowBytes(int width, int bits)
{
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

std::optional<std::vector<std::uint8_t>> readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

}  // namespace

// Accepts an uncompressed image with a 40-byte header in one of the five listed shapes and works
// out the size of its parts; anything else gives nullopt.
std::optional<IconImageLayout> ClassifyIconImage(std::span<const std::uint8_t> image)
{
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
    if (image.size() >= 4 && std::memcmp(image.data(), png, 4) == 0)
        return std::nullopt;
    if (image.size() < 40 || dword(image, 0) != 40)
        return std::nullopt;
    const auto width = static_cast<std::int32_t>(dword(image, 4));
    const auto headerHeight = static_cast<std::int32_t>(dword(image, 8));
    const int bits = word(image, 14);
    struct Kind {
        int kind, width, height, bits;
    };
    // Sizes here are those of the visible picture. The height in the header covers colour rows and
    // mask rows together, so a 32 by 32 icon says 64 there.
    static constexpr Kind kinds[] = {{1, 32, 16, 1}, {2, 32, 32, 1}, {3, 32, 32, 4}, {6, 32, 32, 8}, {5, 64, 64, 4}};
    for (const Kind& k : kinds) {
        if (width != k.width || headerHeight != 2 * k.height || bits != k.bits)
            continue;
        IconImageLayout layout;
        layout.kind = k.kind;
        layout.width = k.width;
        layout.height = k.height;
        layout.bits = k.bits;
        // Four bytes for each of the 2^bits colours: 64 bytes at 4 bits.
        layout.colourTableBytes = 4u << k.bits;
        layout.colourBitsBytes = rowBytes(k.width, k.bits) * static_cast<std::size_t>(k.height);
        layout.maskBytes = rowBytes(k.width, 1) * static_cast<std::size_t>(k.height);
        // The parts must really be there. A 32 by 32 image at 4 bits needs 40 + 64 + 512 + 128 =
        // 744 bytes; surplus bytes are tolerated.
        if (40 + layout.colourTableBytes + layout.colourBitsBytes + layout.maskBytes > image.size())
            return std::nullopt;
        return layout;
    }
    return std::nullopt;
}

// Takes the image that the first directory entry points to; further entries are ignored. The file
// must hold the 6-byte header and one 16-byte entry.
std::optional<std::vector<std::uint8_t>> IconImageOfBytes(std::span<const std::uint8_t> file)
{
    if (file.size() < 6 + 16 || word(file, 0) != 0 || word(file, 2) != 1 || word(file, 4) == 0)
        return std::nullopt;
    const std::uint32_t bytes = dword(file, 6 + 8);
    const std::uint32_t offset = dword(file, 6 + 12);
    // The offset is tested before it is subtracted, so the difference cannot wrap around. Empty
    // images and those of 64 KB or more are refused.
    if (bytes == 0 || bytes >= 65536 || offset > file.size() || bytes > file.size() - offset)
        return std::nullopt;
    return std::vector<std::uint8_t>(file.begin() + offset, file.begin() + offset + bytes);
}

std::optional<std::vector<std::uint8_t>> ReadIconImage(const std::string& path)
{
    const auto file = readWhole(path);
    if (!file)
        return std::nullopt;
    return IconImageOfBytes(*file);
}

// The layout must be the one ClassifyIconImage gave for this image, since the directory entry is
// filled from it without a check.
std::vector<std::uint8_t> IconFileBytes(std::span<const std::uint8_t> image, const IconImageLayout& layout)
{
    std::vector<std::uint8_t> out;
    putWord(out, 0);
    putWord(out, 1);  // an icon
    putWord(out, 1);  // one image
    out.push_back(static_cast<std::uint8_t>(layout.width));
    out.push_back(static_cast<std::uint8_t>(layout.height));
    // The colour count is a single byte: 2 or 16 for the small depths, while 256 does not fit and
    // is written as 0.
    out.push_back(static_cast<std::uint8_t>(layout.bits < 8 ? 1 << layout.bits : 0));
    out.push_back(0);
    putWord(out, 1);
    putWord(out, static_cast<std::uint16_t>(layout.bits));
    putDword(out, static_cast<std::uint32_t>(image.size()));
    // The image starts right after the 6-byte header and the 16-byte entry.
    putDword(out, 22);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// Walks from the DOS header to the NE header and on through its resource table. The caller must
// look at error first, as offset and length may already be filled in when a later check fails.
IconResourcePlace FindFirstIconResource(std::span<const std::uint8_t> program, int runningVersion)
{
    IconResourcePlace place;
    auto refuse = [&place](int error) {
        place.error = error;
        return place;
    };
    const std::size_t size = program.size();
    if (size < 64)
        return refuse(iconpatch::ReadOrSeek);
    if (program[0] != 'M' || program[1] != 'Z')
        return refuse(iconpatch::NotExecutable);
    const std::uint32_t newHeader = dword(program, 60);
    // Leaves room for the full 64-byte NE header. The subtraction cannot wrap because the size was
    // checked above.
    if (newHeader < 64 || newHeader > size - 64)
        return refuse(iconpatch::NotExecutable);
    const auto ne = program.subspan(newHeader, 64);
    if (ne[0] != 'N' || ne[1] != 'E')
        return refuse(iconpatch::UnsupportedType);
    // The target system byte; 2 stands for Windows.
    if (ne[54] != 2)
        return refuse(iconpatch::UnsupportedType);
    const int expected = word(ne, 62);
    // The version the program expects, major number in the high byte, so 0x300 is 3.0. Programs
    // made for a newer version than the running one are refused.
    if (expected < 0x300 || expected > runningVersion)
        return refuse(iconpatch::UnsupportedVersion);
    const std::uint16_t tableOffset = word(ne, 36);
    if (tableOffset == 0)
        return refuse(iconpatch::InvalidResourceTable);
    std::size_t at = std::size_t{newHeader} + tableOffset;
    if (at + 2 > size)
        return refuse(iconpatch::ReadOrSeek);
    // Offsets and lengths in the table are counted in units of 2^shift bytes: with a shift of 4,
    // an offset of 0x120 means byte 0x1200.
    const int shift = word(program, at);
    if (shift > 16)
        return refuse(iconpatch::InvalidResourceTable);
    at += 2;
    bool found = false;
    for (;;) {
        if (at + 2 > size)
            return refuse(iconpatch::ReadOrSeek);
        const std::uint16_t type = word(program, at);
        // A type of zero ends the table, so just two bytes are required up to this point; a real
        // block needs its 8-byte header.
        if (type == 0)
            break;
        if (at + 8 > size)
            return refuse(iconpatch::ReadOrSeek);
        const std::uint16_t count = word(program, at + 2);
        at += 8;
        // Checks all 12-byte entries of the block at once, so the reads and the step over them
        // stay inside the file.
        if (static_cast<std::uint64_t>(count) * 12 > size - at)
            return refuse(iconpatch::ReadOrSeek);
        // 0x8003 is the icon type with the bit that marks a numeric id. The walk continues after a
        // hit, so a table cut short further on is still refused.
        if (type == 0x8003 && count > 0 && !found) {
            found = true;
            place.offset = static_cast<std::uint64_t>(word(program, at)) << shift;
            place.length = static_cast<std::uint64_t>(word(program, at + 2)) << shift;
        }
        at += std::size_t{count} * 12;
    }
    if (!found)
        return refuse(iconpatch::NoIcons);
    if (place.offset >= size)
        return refuse(iconpatch::ReadOrSeek);
    return place;
}

int PatchProgramIcon(const std::string& programPath, const std::string& iconPath, int runningVersion)
{
    // Opening for both reading and writing neither creates nor empties the file, and a program
    // that cannot be written is reported before anything else is tried.
    std::fstream program(programPath, std::ios::binary | std::ios::in | std::ios::out);
    if (!program)
        return iconpatch::Open;
    const auto bytes = readWhole(programPath);
    if (!bytes)
        return iconpatch::ReadOrSeek;
    const IconResourcePlace place = FindFirstIconResource(*bytes, runningVersion);
    if (place.error != iconpatch::Patched)
        return place.error;
    const auto image = ReadIconImage(iconPath);
    if (!image)
        return iconpatch::IconUnreadable;
    // The image replaces the resource in place: one longer than the resource, or reaching past
    // the file's end, would overwrite what follows.
    if (image->size() > place.length || place.offset + image->size() > bytes->size())
        return iconpatch::ImageTooLong;
    // Everything has been checked by now, so a refusal leaves the program untouched. A shorter
    // image leaves the tail of the old resource as it was.
    program.seekp(static_cast<std::streamoff>(place.offset));
    program.write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()));
    program.flush();
    // The stream state after the flush covers the seek and the write as well.
    return program ? iconpatch::Patched : iconpatch::ReadOrSeek;
}

std::optional<std::size_t> FindMarker(std::span<const std::uint8_t> image, std::string_view marker)
{
    // 29 characters are compared, not 30: a stub whose last marker byte differs still matches.
    constexpr std::size_t compared = 29;
    // Ensures that the comparison stays within the marker and that the subtraction below cannot
    // wrap.
    if (marker.size() < compared || image.size() <= 30)
        return std::nullopt;
    // The last position tried is size - 31, so an image of 31 bytes is tested at position 0 alone.
    for (std::size_t p = 0; p < image.size() - 30; ++p) {
        if (std::memcmp(image.data() + p, marker.data(), compared) == 0)
            return p;
    }
    return std::nullopt;
}

std::string MarkerAreaText(std::string_view outputName)
{
    std::string text = "ZVPDS ";
    text += "\b\t ";
    // Names are cut to eight characters: "REPORTS01" gives "REPORTS0.SET". A shorter name is used
    // whole.
    text += outputName.substr(0, 8);
    text += ".SET";
    // The zero byte is part of the string and counts in its size, so it must be copied by length
    // and not as a C string.
    text += '\0';
    return text;
}

}  // namespace zolva::deploy
