// The rich-text control's two content blocks, written and read byte for byte: the plain text
// block (each line ended by the separator byte) and the formatted text block (the lines, the
// marker line, one font index per character, the font table and the trailer).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::richedit {

inline constexpr std::uint8_t kSeparator = 0;
// Ends the line formats, the font table and the per-line zero bytes.
inline constexpr std::uint8_t kSectionEnd = 0xBE;
// The line that parts the text of a formatted block from its formatting.
inline constexpr std::string_view kMarkerLine = "~`!@#$%^&*()-+|=-TeCfMt";
inline constexpr std::size_t kFontRecordSize = 38;
inline constexpr std::size_t kFaceNameBytes = 31;  // NUL included
// A line's count byte is one byte, so a line holds at most this many characters; the font
// indexes are bytes and the table's count is one byte, so it holds at most this many records.
inline constexpr int kMaxLineChars = 255;
inline constexpr int kMaxFontRecords = 255;
// What an owner adds to a formatted block's layout when it allocates it.
inline constexpr std::size_t kBlockSlack = 20;

// Style bits of a font record.
inline constexpr std::uint8_t kStyleUnderline = 1;
inline constexpr std::uint8_t kStyleBold = 2;
inline constexpr std::uint8_t kStyleItalic = 4;
inline constexpr std::uint8_t kStyleStrikeOut = 8;
inline constexpr std::uint8_t kStyleField = 64;  // the characters are a field reference

// A font record, 38 bytes in a block: style byte (+0), size in points (+1, 16-bit), text colour
// 0x00BBGGRR (+3, 32-bit), face name NUL-terminated (+7, 31 bytes). The default values are the
// default record: 10-point Times New Roman, colour 0, no style.
struct FontRecord {
    std::uint8_t style = 0;
    std::uint16_t size = 10;
    std::uint32_t colour = 0;
    std::string face = "Times New Roman";  // code page 1252, at most 30 bytes kept
    bool operator==(const FontRecord&) const = default;
};

void appendFontRecord(std::vector<std::uint8_t>& out, const FontRecord& font);
FontRecord readFontRecord(std::span<const std::uint8_t, kFontRecordSize> bytes);

// A line's format: the count byte, then font index bytes. Count 1: one index for the whole
// line (an empty line too); otherwise the count is the line's length and one index follows
// for each character. A reader also meets count 0 with one byte: that line has no formatting.
using LineFormat = std::vector<std::uint8_t>;

// The format of a line from its characters' font indexes: one index when they are all equal
// (or there is at most one), else one per character. Indexes past kMaxLineChars are dropped;
// an empty span takes emptyIndex.
LineFormat lineFormatOf(std::span<const std::uint8_t> indexes, std::uint8_t emptyIndex = 0);

// Bytes a line format takes in a block, as a reader passes over it: 2 when its count byte is
// below 2, else count + 1.
std::size_t lineFormatBytes(std::uint8_t countByte);

std::vector<std::uint8_t> writePlainBlock(const std::vector<std::string>& lines);

// The layout's size: sum of the line lengths + 2 × lines + format bytes + 38 × fonts + 36.
std::size_t formattedLayoutSize(const std::vector<std::string>& lines, const std::vector<LineFormat>& formats,
                                std::size_t fontCount);

// The formatted block, exactly its layout's size. A line without a format gets count 1 and
// index 0; at most kMaxFontRecords records are written.
std::vector<std::uint8_t> writeFormattedBlock(const std::vector<std::string>& lines,
                                              const std::vector<LineFormat>& formats,
                                              const std::vector<FontRecord>& fonts);

// What a block holds, read without ever passing its end: a format, the font table or a record
// that the block cuts short is left out.
struct ReadBlock {
    std::vector<std::string> lines;
    bool formatted = false;        // the marker line was found
    bool formatsComplete = false;  // the byte 0xBE followed one line format per line
    std::vector<LineFormat> formats;
    std::vector<FontRecord> fonts;
};
ReadBlock readBlock(std::span<const std::uint8_t> block);

// The block's characters are code page 1252 bytes, one byte per character of the text: a
// character the code page lacks becomes a similar one or '?', and a NUL a blank (a NUL would
// end the line).
std::string toBlockText(const QString& text);
QString fromBlockText(std::string_view bytes);

}  // namespace zolva::richedit
