// The rich-text control's content blocks byte for byte: font records, line formats, the plain
// and the formatted layout with its size, reading every cut-short block without overrun, and
// the one-byte-a-character text.
#include "platform/richedit/text_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zolva::richedit;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// appendFontRecord adds to a buffer, so starting from an empty one leaves just the bytes of this
// record.
Bytes recordBytes(const FontRecord& font)
{
    Bytes out;
    appendFontRecord(out, font);
    return out;
}

}  // namespace

TEST(TextBlock, FontRecordIsThirtyEightBytesAndReadsBack)
{
    // The record is the style byte (0x42 for the two flags), the size in two bytes and the colour
    // in four, both low byte first, so 0x00112233 is stored as 33 22 11 00. That is 7 bytes, which
    // leaves 31 for the face and its zero padding.
    const FontRecord font{kStyleBold | kStyleField, 12, 0x00112233, "Arial"};
    Bytes expected{0x42, 12, 0, 0x33, 0x22, 0x11, 0x00, 'A', 'r', 'i', 'a', 'l'};
    expected.resize(kFontRecordSize, 0);
    const Bytes written = recordBytes(font);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(readFontRecord(std::span<const std::uint8_t, kFontRecordSize>(written.data(), kFontRecordSize)), font);

    // A face longer than the record holds keeps 30 bytes and its NUL.
    const FontRecord longFace{0, 10, 0, std::string(40, 'F')};
    const Bytes cut = recordBytes(longFace);
    // Stops the test on a wrong size, because the fixed-size span below reads kFontRecordSize
    // bytes from the pointer without checking.
    ASSERT_EQ(cut.size(), kFontRecordSize);
    EXPECT_EQ(cut.back(), 0);
    EXPECT_EQ(readFontRecord(std::span<const std::uint8_t, kFontRecordSize>(cut.data(), kFontRecordSize)).face,
              std::string(30, 'F'));
}

TEST(TextBlock, LineFormatsCollapseAndNeverPassTheCountByte)
{
    struct Case {
        const char* name;
        Bytes indexes;
        Bytes expected;
    };
    // The first byte counts the font indexes after it. Equal indexes collapse to one, so {4, 4, 4,
    // 4} gives {1, 4}, while {0, 1, 1} keeps one per character. An empty line still carries one
    // index, taken from the second argument, here 3.
    const std::vector<Case> cases{
        {"empty line", {}, {1, 3}},
        {"one character", {2}, {1, 2}},
        {"all in one font", {4, 4, 4, 4}, {1, 4}},
        {"two fonts", {0, 1, 1}, {3, 0, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineFormatOf(c.indexes, 3), c.expected) << c.name;

    // The first index differs from the rest so that the line can't collapse. One count byte
    // reaches 255 at most, so 300 characters give 1 + 255 = 256 bytes.
    Bytes long_(300, 1);
    long_[0] = 0;
    const LineFormat cut = lineFormatOf(long_);
    EXPECT_EQ(cut.size(), 256u);
    EXPECT_EQ(cut[0], 255);

    EXPECT_EQ(lineFormatBytes(0), 2u);
    EXPECT_EQ(lineFormatBytes(1), 2u);
    EXPECT_EQ(lineFormatBytes(7), 8u);
}

TEST(TextBlock, PlainBlockIsTheLinesEachEndedBySeparator)
{
    // The second of the two adjacent zeros is the empty middle line. A list without lines still
    // writes one separator.
    EXPECT_EQ(writePlainBlock({"AB", "", "C"}), (Bytes{'A', 'B', 0, 0, 'C', 0}));
    EXPECT_EQ(writePlainBlock({}), (Bytes{0}));
    const ReadBlock read = readBlock(Bytes{'A', 'B', 0, 0, 'C', 0});
    EXPECT_FALSE(read.formatted);
    EXPECT_EQ(read.lines, (std::vector<std::string>{"AB", "", "C"}));
    // A last line without its separator is still a line.
    EXPECT_EQ(readBlock(Bytes{'A', 0, 'B'}).lines, (std::vector<std::string>{"A", "B"}));
}

TEST(TextBlock, FormattedBlockByteForByteWithItsSize)
{
    const FontRecord bold{kStyleBold, 12, 0x000000FF, "Arial"};
    const std::vector<std::string> lines{"Ab", ""};
    // "Ab" has A in font 0 and b in font 1; the empty line names font 0 alone.
    const std::vector<LineFormat> formats{{2, 0, 1}, {1, 0}};
    const std::vector<FontRecord> fonts{FontRecord{}, bold};

    Bytes expected = bytesOf("Ab");
    expected.push_back(0);
    expected.push_back(0);
    append(expected, bytesOf(kMarkerLine));
    expected.push_back(0);
    // The formats follow one another without separators, each measured by its own count byte. 0xBE
    // ends them and the font count comes next.
    append(expected, {2, 0, 1, 1, 0, 0xBE, 2});
    append(expected, recordBytes(FontRecord{}));
    append(expected, recordBytes(bold));
    append(expected, {0xBE, 0, 0, 0xBE, 1, 0, 0, 0, 0, 0, 0, 0});

    const Bytes block = writeFormattedBlock(lines, formats, fonts);
    EXPECT_EQ(block, expected);
    // (sum of line lengths) + 2 × lines + format bytes + 38 × fonts + 36
    EXPECT_EQ(block.size(), 2u + 2 * 2 + 5 + 38 * 2 + 36);
    // The size is computed from the lines, the formats and the font count alone, so it must be
    // kept in step with what the writer emits.
    EXPECT_EQ(formattedLayoutSize(lines, formats, fonts.size()), block.size());

    const ReadBlock read = readBlock(block);
    EXPECT_TRUE(read.formatted);
    EXPECT_TRUE(read.formatsComplete);
    EXPECT_EQ(read.lines, lines);
    EXPECT_EQ(read.formats, formats);
    EXPECT_EQ(read.fonts, fonts);
}

TEST(TextBlock, SizeFormulaHoldsForEveryShape)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<LineFormat> formats;
        std::size_t fonts;
    };
    // A line with no format of its own counts as two format bytes. "abc" in two fonts gives 36 +
    // 76 + 3 + 2 + 4 = 121. The 255 equal indexes of the full line collapse, so it adds 255 + 2 +
    // 2.
    const std::vector<Case> cases{
        {"no lines", {}, {}, 1},
        {"one empty line", {""}, {{1, 0}}, 1},
        {"per-character line", {"abc"}, {{3, 0, 1, 0}}, 2},
        {"a line without a format", {"xy", "z"}, {{1, 0}}, 3},
        {"a full line", {std::string(255, 'x')}, {lineFormatOf(Bytes(255, 0))}, 1},
    };
    for (const Case& c : cases) {
        const std::vector<FontRecord> fonts(c.fonts);
        std::size_t formula = 36 + 38 * c.fonts;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            formula += c.lines[i].size() + 2 + (i < c.formats.size() ? c.formats[i].size() : 2);
        EXPECT_EQ(writeFormattedBlock(c.lines, c.formats, fonts).size(), formula) << c.name;
        EXPECT_EQ(formattedLayoutSize(c.lines, c.formats, c.fonts), formula) << c.name;
    }
}

TEST(TextBlock, EveryCutShortBlockReadsWithoutOverrun)
{
    const std::vector<std::string> lines{"Sales for <REGION ", "", "x"};
    // The last character, a space, gets another font, which keeps the format at one index per
    // character: 19 bytes with its count.
    Bytes perChar(18, 1);
    perChar[17] = 0;
    const std::vector<LineFormat> formats{lineFormatOf(perChar), {1, 0}, {1, 2}};
    const std::vector<FontRecord> fonts{
        FontRecord{}, {kStyleField, 10, 0, "Times New Roman"}, {kStyleBold, 14, 0, "X"}};
    const Bytes block = writeFormattedBlock(lines, formats, fonts);
    // Offset of the 0xBE after the formats: 22 bytes of lines with separators, 24 of marker line
    // with its separator, then 19 + 2 + 2 of formats, 69 in all.
    const std::size_t formatsEnd = 18 + 1 + 1 + 2 + 24 + formats[0].size() + 2 + 2;
    for (std::size_t length = 0; length <= block.size(); ++length) {
        // Read from a copy of exactly that many bytes, so that a read past it is caught.
        const Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
        const ReadBlock read = readBlock(cut);
        // A cut through the marker line leaves its start as one more plain line.
        EXPECT_LE(read.lines.size(), lines.size() + 1) << length;
        EXPECT_LE(read.formats.size(), lines.size()) << length;
        EXPECT_LE(read.fonts.size(), fonts.size()) << length;
        // Completeness depends on the 0xBE alone: it needs 70 bytes here, and from there on it
        // holds even while the font records are still cut off.
        EXPECT_EQ(read.formatsComplete, length > formatsEnd) << length;
    }

    // Count bytes that promise more than the block holds, and a font count of 255 with two
    // records present.
    Bytes lying = bytesOf("ab");
    lying.push_back(0);
    append(lying, bytesOf(kMarkerLine));
    // The leading 0 ends the marker line. The count then promises 200 indexes where two bytes
    // remain.
    append(lying, {0, 200, 0, 1});
    EXPECT_FALSE(readBlock(lying).formatsComplete);
    Bytes fewFonts = bytesOf("ab");
    fewFonts.push_back(0);
    append(fewFonts, bytesOf(kMarkerLine));
    append(fewFonts, {0, 1, 0, 0xBE, 255});
    append(fewFonts, recordBytes(FontRecord{}));
    append(fewFonts, recordBytes(FontRecord{}));
    // Ten more bytes are too few for a third 38-byte record, so reading must stop at two whatever
    // the count says.
    fewFonts.resize(fewFonts.size() + 10, 0);
    const ReadBlock read = readBlock(fewFonts);
    EXPECT_TRUE(read.formatsComplete);
    EXPECT_EQ(read.fonts.size(), 2u);

    // No 0xBE after the formats: the text is read, the formatting is not complete.
    Bytes noEnd = bytesOf("ab");
    noEnd.push_back(0);
    append(noEnd, bytesOf(kMarkerLine));
    append(noEnd, {0, 1, 0, 0x00, 1});
    const ReadBlock noFormats = readBlock(noEnd);
    EXPECT_EQ(noFormats.lines, (std::vector<std::string>{"ab"}));
    EXPECT_FALSE(noFormats.formatsComplete);
}

TEST(TextBlock, TextIsOneByteACharacter)
{
    struct Case {
        const char* name;
        QString text;
        std::string bytes;
    };
    // The "e" stands in a literal of its own because a hex escape takes every hex digit that
    // follows, and \xDFe would be one escape. NUL becomes a space, since a zero byte would end the
    // line in a block. The character outside the basic plane is two UTF-16 units and gives two
    // question marks.
    const std::vector<Case> cases{
        {"ascii", QStringLiteral("Sales <A"), "Sales <A"},
        {"code page letters", QString::fromUtf8("Grüße"),
         "Gr\xFC\xDF"
         "e"},
        {"a character the code page lacks", QString::fromUtf8("a\u0416b"), "a?b"},
        {"outside the basic plane", QString::fromUtf8("x\U0001F600y"), "x??y"},
        {"NUL", QString(QChar(0)) + QStringLiteral("z"), " z"},
    };
    for (const Case& c : cases) {
        const std::string bytes = toBlockText(c.text);
        EXPECT_EQ(bytes, c.bytes) << c.name;
        // One byte per UTF-16 unit keeps positions in the QString valid as positions in the block
        // text, which per-character font indexes rely on.
        EXPECT_EQ(bytes.size(), std::size_t(c.text.size())) << c.name;
    }
    EXPECT_EQ(fromBlockText("Gr\xFC\xDF"
                            "e"),
              QString::fromUtf8("Grüße"));
}
