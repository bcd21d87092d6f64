// The plain and formatted content blocks of the rich-text control, written and read byte for byte.
#include "platform/richedit/text_block.h"

#include <algorithm>

#include "platform/win/codepage.h"

namespace zolva::richedit {

namespace {

// Encodes lines of text, their font indexes and the font records into one flat run of bytes, and
// decodes such a run again. The two writers share the layout rules of the small helpers, and
// readBlock walks the same sections in the same order, up to the font table. No section has an
// offset stored: each starts where the one before it ends, so a change to what a writer appends
// has to be matched in formattedLayoutSize and in the reader. Numbers wider than a byte go low
// byte first.
void appendWord(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

// Appends 1 + 2 + 4 + 31 = 38 bytes whatever the face's length, since the reader steps from record
// to record by that fixed size.
void appendFontRecord(std::vector<std::uint8_t>& out, const FontRecord& font)
{
    out.push_back(font.style);
    appendWord(out, font.size);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((font.colour >> shift) & 0xFF));
    // One byte is held back for the NUL, so a longer face is cut to 30 bytes. "Times New Roman"
    // puts 15 bytes and then 16 zeros.
    const std::size_t kept = std::min(font.face.size(), kFaceNameBytes - 1);
    for (std::size_t i = 0; i < kFaceNameBytes; ++i)
        out.push_back(i < kept ? static_cast<std::uint8_t>(font.face[i]) : 0);
}

FontRecord readFontRecord(std::span<const std::uint8_t, kFontRecordSize> bytes)
{
    FontRecord font;
    font.style = bytes[0];
    font.size = static_cast<std::uint16_t>(bytes[1] | (bytes[2] << 8));
    font.colour = 0;
    // Each byte is widened before the shift, so that the top one, moved by 24 bits, stays
    // unsigned. Bytes 00 00 FF 00 give 0x00FF0000.
    for (int i = 0; i < 4; ++i)
        font.colour |= static_cast<std::uint32_t>(bytes[3 + i]) << (8 * i);
    // A new FontRecord starts with the default face, which the appended characters would otherwise
    // follow.
    font.face.clear();
    for (std::size_t i = 7; i < kFontRecordSize && bytes[i] != 0; ++i)
        font.face.push_back(static_cast<char>(bytes[i]));
    return font;
}

LineFormat lineFormatOf(std::span<const std::uint8_t> indexes, std::uint8_t emptyIndex)
{
    // Cutting first keeps the count within one byte, and lets a line whose first 255 indexes are
    // equal take the short form whatever comes after them.
    if (indexes.size() > static_cast<std::size_t>(kMaxLineChars))
        indexes = indexes.first(kMaxLineChars);
    if (indexes.empty())
        return {1, emptyIndex};
    if (std::all_of(indexes.begin(), indexes.end(), [&](std::uint8_t i) { return i == indexes.front(); }))
        return {1, indexes.front()};
    // Here the line has 2 to 255 indexes, so its count cannot be mistaken for the 0 or 1 of the
    // short forms. Indexes 3, 3, 5 become the bytes 3, 3, 3, 5.
    LineFormat format;
    format.reserve(indexes.size() + 1);
    format.push_back(static_cast<std::uint8_t>(indexes.size()));
    format.insert(format.end(), indexes.begin(), indexes.end());
    return format;
}

std::size_t lineFormatBytes(std::uint8_t countByte)
{
    return countByte < 2 ? 2 : std::size_t(countByte) + 1;
}

// "AB" and "C" become 41 42 00 43 00. A zero byte inside a line would split it when the block is
// read.
std::vector<std::uint8_t> writePlainBlock(const std::vector<std::string>& lines)
{
    std::vector<std::uint8_t> block;
    for (const std::string& line : lines) {
        block.insert(block.end(), line.begin(), line.end());
        block.push_back(kSeparator);
    }
    // No lines at all gives the same single byte as one empty line, and readBlock returns it as
    // one empty line.
    if (block.empty())
        block.push_back(kSeparator);
    return block;
}

namespace {

// Both the size calculation and the writer ask here, so they agree on lines without a format. The
// default is static because a reference to it is returned.
const LineFormat& formatOfLine(const std::vector<LineFormat>& formats, std::size_t line)
{
    static const LineFormat wholeLineDefault{1, 0};
    return line < formats.size() && !formats[line].empty() ? formats[line] : wholeLineDefault;
}

}  // namespace

std::size_t formattedLayoutSize(const std::vector<std::string>& lines, const std::vector<LineFormat>& formats,
                                std::size_t fontCount)
{
    // The 36 bytes are the marker line (23) with its separator, three section ends, the font count
    // byte and the four closing words (8). Each line adds 2 more for its separator and its zero
    // byte. One line "AB" with a two-byte format and one font takes 36 + 38 + 2 + 2 + 2 = 80.
    std::size_t size = 36 + kFontRecordSize * std::min(fontCount, std::size_t(kMaxFontRecords));
    for (std::size_t i = 0; i < lines.size(); ++i)
        size += lines[i].size() + 2 + formatOfLine(formats, i).size();
    return size;
}

std::vector<std::uint8_t> writeFormattedBlock(const std::vector<std::string>& lines,
                                              const std::vector<LineFormat>& formats,
                                              const std::vector<FontRecord>& fonts)
{
    std::vector<std::uint8_t> block;
    block.reserve(formattedLayoutSize(lines, formats, fonts.size()));
    for (const std::string& line : lines) {
        block.insert(block.end(), line.begin(), line.end());
        block.push_back(kSeparator);
    }
    block.insert(block.end(), kMarkerLine.begin(), kMarkerLine.end());
    block.push_back(kSeparator);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineFormat& format = formatOfLine(formats, i);
        block.insert(block.end(), format.begin(), format.end());
    }
    block.push_back(kSectionEnd);
    // The cap keeps the count within its single byte. The indexes in the line formats are written
    // as given, not checked against it.
    const std::size_t fontCount = std::min(fonts.size(), std::size_t(kMaxFontRecords));
    block.push_back(static_cast<std::uint8_t>(fontCount));
    for (std::size_t i = 0; i < fontCount; ++i)
        appendFontRecord(block, fonts[i]);
    block.push_back(kSectionEnd);
    block.insert(block.end(), lines.size(), 0);
    block.push_back(kSectionEnd);
    for (std::uint16_t word : {1, 0, 0, 0})
        appendWord(block, word);
    return block;
}

ReadBlock readBlock(std::span<const std::uint8_t> block)
{
    ReadBlock read;
    std::size_t at = 0;
    while (at < block.size()) {
        const auto end = std::find(block.begin() + static_cast<std::ptrdiff_t>(at), block.end(), kSeparator);
        std::string line(block.begin() + static_cast<std::ptrdiff_t>(at), end);
        // When the last line has no separator, this leaves the position one past the block's size.
        // The later steps therefore compare it with the size before they subtract.
        at = static_cast<std::size_t>(end - block.begin()) + 1;  // past the separator (or the end)
        if (line == kMarkerLine) {
            read.formatted = true;
            break;
        }
        read.lines.push_back(std::move(line));
    }
    if (!read.formatted)
        return read;

    for (std::size_t i = 0; i < read.lines.size(); ++i) {
        if (at >= block.size())
            return read;
        const std::size_t length = lineFormatBytes(block[at]);
        // Subtracting from the size is sound because the position is below it here. A format cut
        // short ends the reading, with the formats before it kept and formatsComplete still false.
        if (length > block.size() - at)
            return read;
        read.formats.emplace_back(block.begin() + static_cast<std::ptrdiff_t>(at),
                                  block.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    if (at >= block.size() || block[at] != kSectionEnd)
        return read;
    read.formatsComplete = true;
    ++at;
    if (at >= block.size())
        return read;
    const std::size_t fontCount = block[at++];
    // The count byte is only an upper bound: with a count of 3 and 100 bytes left, two records are
    // read.
    for (std::size_t i = 0; i < fontCount && block.size() - at >= kFontRecordSize; ++i) {
        read.fonts.push_back(readFontRecord(block.subspan(at).first<kFontRecordSize>()));
        at += kFontRecordSize;
    }
    return read;
}

std::string toBlockText(const QString& text)
{
    // Each character becomes one code point of the UTF-8 text handed to the code page
    // conversion, so that the block keeps one byte per character.
    QString oneByEach = text;
    for (QChar& c : oneByEach) {
        // Replacing in place keeps the length, so a character outside the basic plane, held as two
        // surrogates, becomes two default characters and the indexes still line up.
        if (c.isSurrogate())
            c = QLatin1Char(win::kDefaultChar);
        else if (c.isNull())
            c = QLatin1Char(' ');
    }
    return win::utf8ToAnsi(oneByEach.toStdString());
}

QString fromBlockText(std::string_view bytes)
{
    return QString::fromStdString(win::ansiToUtf8(bytes));
}

}  // namespace zolva::richedit
