// Headings to the rich-text control's lines and back, byte for byte: the field line with its
// closing blank, the marks, whole-line formats, blocks without the marker line, the runs and
// tokens, unknown font indexes, the line, character and font limits, and the field name of a
// selection.
#include "request/heading_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "request/request_text.h"
#include "tests/request/request_fixture.h"

using namespace zolva::request;
using zolva::richedit::FontRecord;
using zolva::richedit::LineFormat;

namespace {

using Bytes = std::vector<std::uint8_t>;
// The dots per inch given to ReadHeadingBlock, which turns point sizes back into heights. At 96, a
// 10 point record comes back with height -13, since 10 * 96 / 72 is 13.3; another value here
// breaks the height checks.
constexpr int kDpi = 96;

// The face, weight, size and height that the default record reads back as. Elements made with it
// at size 10 and colour 0 land on font index 0, which the tests rely on when they look for default
// text.
LogFont timesRoman()
{
    LogFont font;
    font.height = -13;
    font.weight = 400;
    font.faceName = QStringLiteral("Times New Roman");
    return font;
}

// The item number is 1 for every element made here, whatever its place in the line; the numbers
// checked after a read are counted afresh by the reader. The size is set apart from the font's
// height, and it is the size that ends up in the font record, so the two have to be kept in step
// by the caller.
CHeadingElement* element(int line, const QString& text, bool field = false, const QString& mark = {},
                         const LogFont& font = timesRoman(), std::int16_t size = 10, std::uint32_t colour = 0)
{
    auto* made = new CHeadingElement(static_cast<std::int16_t>(line), 1, mark, text, field);
    made->font = font;
    made->size = size;
    made->textColor = colour;
    return made;
}

// Height -16 is 12 points at 96 dots per inch, which is why most callers pass 12 as the size with
// it. Any record made from it differs from the default one, so it takes an index other than 0.
LogFont boldArial()
{
    LogFont font;
    font.height = -16;
    font.weight = 700;
    font.faceName = QStringLiteral("Arial");
    return font;
}

// The elements as "line/item:T|F:text" lines.
std::vector<std::string> described(const CHeadingElementList& elements)
{
    std::vector<std::string> out;
    for (int i = 0; i < elements.GetCount(); ++i) {
        const CHeadingElement& e = *elements.Item(i);
        out.push_back(std::to_string(e.line) + "/" + std::to_string(e.item) + (e.IsField() ? ":F:" : ":T:") +
                      e.text.toStdString());
    }
    return out;
}

// Writes the built lines the way the control would be handed them, then adds kBlockSlack zero
// bytes at the end. The byte for byte test expects that tail to be 20 bytes long.
Bytes blockOf(const HeadingLines& built, const std::vector<FontRecord>& fonts)
{
    Bytes block = zolva::richedit::writeFormattedBlock(built.lines, built.formats, fonts);
    block.resize(block.size() + zolva::richedit::kBlockSlack, 0);
    return block;
}

}  // namespace

// Follows one heading all the way: elements to lines and formats, to bytes, and back to elements.
// A failure in the early checks points at the builder, one in the byte comparison at the writer,
// and one after that at the reader.
TEST(HeadingBlock, FieldAtTheEndGetsOneBlankInTheDefaultFont)
{
    CHeadingElementList elements;
    elements.Append(element(1, QStringLiteral("Sales for ")));
    elements.Append(element(1, QStringLiteral("<REGION"), true));
    std::vector<FontRecord> fonts;
    const HeadingLines built = BuildHeadingLines(elements, fonts);

    ASSERT_EQ(built.lines.size(), 1u);
    EXPECT_EQ(built.lines[0], "Sales for <REGION ");
    // The first byte counts the characters, then comes one font index for each: 10 for "Sales for
    // ", 7 for "<REGION" and 1 for the closing blank, together 18. The blank takes index 0, so it
    // does not belong to the field's run.
    LineFormat expected{18};
    expected.insert(expected.end(), 10, 0);
    expected.insert(expected.end(), 7, 1);
    expected.push_back(0);
    EXPECT_EQ(built.formats[0], expected);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0], FontRecord{});
    // The field has the same face, size and colour as the text before it, yet needs a record of
    // its own because kStyleField is part of the record. That difference is what keeps field and
    // text in separate runs.
    EXPECT_EQ(fonts[1], (FontRecord{zolva::richedit::kStyleField, 10, 0, "Times New Roman"}));

    // The whole block, byte for byte.
    Bytes bytes;
    for (char c : std::string("Sales for <REGION "))
        bytes.push_back(std::uint8_t(c));
    bytes.push_back(0);
    for (char c : zolva::richedit::kMarkerLine)
        bytes.push_back(std::uint8_t(c));
    bytes.push_back(0);
    bytes.insert(bytes.end(), expected.begin(), expected.end());
    bytes.insert(bytes.end(), {0xBE, 2});
    zolva::richedit::appendFontRecord(bytes, fonts[0]);
    zolva::richedit::appendFontRecord(bytes, fonts[1]);
    bytes.insert(bytes.end(), {0xBE, 0, 0xBE, 1, 0, 0, 0, 0, 0, 0, 0});
    // The 2 are the zero bytes after the text and after the marker line, 19 is the format with its
    // count byte, and each font record takes 38. The last 36 are the 23 marker bytes, the 2 that
    // open the font table and the 11 that close the block.
    EXPECT_EQ(bytes.size(), 18u + 2 + 19 + 38 * 2 + 36);
    bytes.resize(bytes.size() + 20, 0);
    const Bytes block = blockOf(built, fonts);
    EXPECT_EQ(block, bytes);

    QStringList lines;
    QString text;
    CHeadingElementList back;
    ReadHeadingBlock(block, kDpi, lines, text, back);
    EXPECT_EQ(text, QStringLiteral("Sales for <REGION "));
    // The closing blank comes back as an element of its own, so a heading of two elements returns
    // as three. Text and fields are numbered separately within a line: the field is field 1, and
    // the blank after it is text 2.
    EXPECT_EQ(described(back), (std::vector<std::string>{"1/1:T:Sales for ", "1/1:F:<REGION", "1/2:T: "}));
    const CHeadingElement& field = *back.Item(1);
    EXPECT_EQ(field.font.faceName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(field.font.height, -13);
    EXPECT_EQ(field.font.weight, 400);
    EXPECT_EQ(field.size, 10);
}

// A mark sits on an element without text and changes what is already on the line, so each case
// puts text before it and a Z after it. The place of the Z shows how far the mark padded or cut.
TEST(HeadingBlock, MarksPadCutAndSkip)
{
    struct Case {
        const char* name;
        std::string before;
        const char* mark;
        std::string after;  // the line's text up to the next element
    };
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    // A plain number is the one-based column where the next text starts: "<20" leaves 19
    // characters, so four are padded with 15 blanks and thirty are cut to 19. A minus also cuts:
    // "<-2" on five characters leaves 2, "<-5" leaves none, and "<-9", which reaches past the
    // start, is skipped. Marks that do not parse leave the line as it was.
    const std::vector<Case> cases{
        {"column 20 after four characters", "abcd", "<20", "abcd" + std::string(15, ' ')},
        {"column 20 after thirty characters", thirty, "<20", thirty.substr(0, 19)},
        {"column 20 closed by >", "abcd", "<20>", "abcd" + std::string(15, ' ')},
        {"+3 after one blank", "ab ", "<+3", "ab  "},
        {"+3 after three blanks", "ab   ", "<+3", "ab   "},
        {"+3 after five blanks", "ab     ", "<+3", "ab  "},
        {"+3 after two blanks", "ab  ", "<+3", "ab  "},
        {"-2 after five characters", "abcde", "<-2", "ab"},
        {"-5 after five characters", "abcde", "<-5", ""},
        {"-9 after five characters", "abcde", "<-9", "abcde"},
        {"a zero after the sign", "ab", "<05", "ab"},
        {"a sign alone", "ab", "<+", "ab"},
        {"no number", "ab", "<x", "ab"},
        {"an empty body", "ab", "<", "ab"},
        {"no less-than sign", "ab", "12", "ab"},
        {"a column past the line's limit", "ab", "<99999999999999", std::string("ab") + std::string(253, ' ')},
    };
    for (const Case& c : cases) {
        CHeadingElementList elements;
        elements.Append(element(1, QString::fromStdString(c.before)));
        elements.Append(element(1, {}, false, QString::fromLatin1(c.mark)));
        // Z has a font of its own so that the index check can tell padding from following text. In
        // the default font, the padding could take either element's index and the test would not
        // notice.
        elements.Append(element(1, QStringLiteral("Z"), false, {}, boldArial(), 12));
        std::vector<FontRecord> fonts;
        const HeadingLines built = BuildHeadingLines(elements, fonts);
        ASSERT_EQ(built.lines.size(), 1u) << c.name;
        // The cut matters in the last case: 2 characters and 253 blanks already make 255, so the Z
        // falls off the end and the whole line is padding.
        const std::string expected = (c.after + "Z").substr(0, zolva::richedit::kMaxLineChars);
        EXPECT_EQ(built.lines[0], expected) << c.name;
        // One index a character: the padding and the text in the default font, Z in its own.
        const LineFormat& format = built.formats[0];
        std::vector<std::uint8_t> indexes;
        // A count byte of 1 stands for one index over the whole line, so it is spread over all
        // characters here. When the line is a single character, as after "<-5", both readings give
        // the same index.
        if (format[0] == 1)
            indexes.assign(expected.size(), format[1]);
        else
            indexes.assign(format.begin() + 1, format.end());
        // Has to stop the test on a mismatch, because the loop below reads indexes by position up
        // to the length of the expected text.
        ASSERT_EQ(indexes.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(indexes[i], i < c.after.size() ? 0 : 1) << c.name << " column " << i;
    }
}

TEST(HeadingBlock, SkipMarkAddsEmptyLines)
{
    CHeadingElementList elements;
    elements.Append(element(1, QStringLiteral("ab")));
    elements.Append(element(1, {}, false, QStringLiteral("</2")));
    elements.Append(element(4, QStringLiteral("cd"), false, {}, boldArial(), 12));
    std::vector<FontRecord> fonts;
    const HeadingLines built = BuildHeadingLines(elements, fonts);
    EXPECT_EQ(built.lines, (std::vector<std::string>{"ab", "", "", "cd"}));
    EXPECT_EQ(built.formats, (std::vector<LineFormat>{{1, 0}, {1, 0}, {1, 0}, {1, 1}}));
}

TEST(HeadingBlock, LinesInOneFontTakeCountByteOne)
{
    CHeadingElementList elements;
    elements.Append(element(1, QStringLiteral("Title "), false, {}, boldArial(), 12));
    elements.Append(element(1, QStringLiteral("Line"), false, {}, boldArial(), 12));
    elements.Append(element(2, {}, false, {}, boldArial(), 12));
    elements.Append(element(3, QStringLiteral("x")));
    std::vector<FontRecord> fonts;
    const HeadingLines built = BuildHeadingLines(elements, fonts);
    EXPECT_EQ(built.lines, (std::vector<std::string>{"Title Line", "", "x"}));
    EXPECT_EQ(built.formats, (std::vector<LineFormat>{{1, 1}, {1, 1}, {1, 0}}));
    EXPECT_EQ(fonts[1], (FontRecord{zolva::richedit::kStyleBold, 12, 0, "Arial"}));
}

TEST(HeadingBlock, ContentWithoutMarkerIsOneTextElementALine)
{
    const Bytes plain = zolva::richedit::writePlainBlock({"One", "Two <X", ""});
    QStringList lines;
    QString text;
    CHeadingElementList elements;
    ReadHeadingBlock(plain, kDpi, lines, text, elements);
    // Lines are joined by a carriage return and a line feed with none after the last one. The
    // break at the end here stands before the empty third line, which still gives an element of
    // its own.
    EXPECT_EQ(text, QStringLiteral("One\r\nTwo <X\r\n"));
    EXPECT_EQ(described(elements), (std::vector<std::string>{"1/1:T:One", "2/1:T:Two <X", "3/1:T:"}));
    EXPECT_EQ(elements.Item(1)->font, timesRoman());

    // The empty content gives no element; no block at all gives nothing.
    ReadHeadingBlock(zolva::richedit::writePlainBlock({}), kDpi, lines, text, elements);
    EXPECT_TRUE(elements.IsEmpty());
    EXPECT_TRUE(text.isEmpty());
    ReadHeadingBlock({}, kDpi, lines, text, elements);
    EXPECT_TRUE(lines.isEmpty());
}

// A run is a stretch of characters with the same font index, and each run is split into tokens by
// itself. The cases therefore depend as much on where the index changes as on the text.
TEST(HeadingBlock, RunsSplitIntoFieldAndTextTokens)
{
    const FontRecord bold{zolva::richedit::kStyleBold, 12, 0, "Arial"};
    const FontRecord italic{zolva::richedit::kStyleItalic, 11, 0x00FF0000, "Arial"};
    struct Case {
        const char* name;
        std::string line;
        LineFormat format;
        std::vector<std::string> elements;
    };
    // Builds a format from pairs of length and index. The count byte is filled in last, once the
    // length is known: {{4, 0}, {13, 1}} gives 17 followed by 17 indexes. The lengths must add up
    // to the line's length and stay within 255, the most one byte holds.
    auto perChar = [](std::initializer_list<std::pair<int, std::uint8_t>> runs) {
        LineFormat format{0};
        for (const auto& [count, index] : runs)
            format.insert(format.end(), std::size_t(count), index);
        format[0] = std::uint8_t(format.size() - 1);
        return format;
    };
    // Blanks between a field and a word in the same run are dropped, so "units" comes back without
    // its two. In the last case the index changes straight after the less-than sign, so that sign
    // alone is the field and "A   " is plain text that keeps its blanks.
    const std::vector<Case> cases{
        {"a field, two blanks and a word in one run",
         "Tot <SALES  units",
         perChar({{4, 0}, {13, 1}}),
         {"1/1:T:Tot ", "1/1:F:<SALES", "1/2:T:units"}},
        {"two fields one after the other",
         "By <SALES<CITY",
         perChar({{3, 0}, {11, 2}}),
         {"1/1:T:By ", "1/1:F:<SALES", "1/2:F:<CITY"}},
        {"text before a field in one run", "ab<X", perChar({{4, 1}}), {"1/1:T:ab", "1/1:F:<X"}},
        {"a whole line in one font", "Total <SALES", {1, 1}, {"1/1:T:Total ", "1/1:F:<SALES"}},
        {"an empty whole line", "", {1, 2}, {"1/1:T:"}},
        {"count byte 0", "ignored", {0, 1}, {}},
        {"a field then blanks to the end", "<A   ", perChar({{1, 0}, {4, 1}}), {"1/1:F:<", "1/1:T:A   "}},
    };
    for (const Case& c : cases) {
        const Bytes block = zolva::richedit::writeFormattedBlock({c.line}, {c.format}, {FontRecord{}, bold, italic});
        QStringList lines;
        QString text;
        CHeadingElementList elements;
        ReadHeadingBlock(block, kDpi, lines, text, elements);
        // The text is checked apart from the elements because they can differ: with count byte 0
        // the line's text is still returned, though it gives no element.
        EXPECT_EQ(text.toStdString(), c.line) << c.name;
        EXPECT_EQ(described(elements), c.elements) << c.name;
    }
}

TEST(HeadingBlock, OneTokenRuleForEveryRun)
{
    // A run with text before a field gives the text out first, in a line of one font or not.
    const Bytes whole = zolva::richedit::writeFormattedBlock({"ab<X cd"}, {{1, 0}}, {FontRecord{}});
    QStringList lines;
    QString text;
    CHeadingElementList elements;
    ReadHeadingBlock(whole, kDpi, lines, text, elements);
    EXPECT_EQ(described(elements), (std::vector<std::string>{"1/1:T:ab", "1/1:F:<X", "1/2:T:cd"}));
    // Index 1 for the z and 0 for the other seven characters. Both records are equal, yet z and ab
    // come back as two elements, so runs are split where the index changes and not where the font
    // looks different.
    LineFormat mixed{8, 1, 0, 0, 0, 0, 0, 0, 0};
    const Bytes several = zolva::richedit::writeFormattedBlock({"zab<X cd"}, {mixed}, {FontRecord{}, FontRecord{}});
    ReadHeadingBlock(several, kDpi, lines, text, elements);
    EXPECT_EQ(described(elements), (std::vector<std::string>{"1/1:T:z", "1/2:T:ab", "1/1:F:<X", "1/3:T:cd"}));
}

TEST(HeadingBlock, UnknownFontIndexReadsAsTheDefaultRecord)
{
    const FontRecord arial{zolva::richedit::kStyleBold, 14, 0x000000FF, "Arial"};
    // The table has one record, so index 7 on the b points past its end. Making record 0 a bold
    // Arial shows that the reader falls back on the default record and not on the first in the
    // table.
    const Bytes block = zolva::richedit::writeFormattedBlock({"ab"}, {{2, 0, 7}}, {arial});
    QStringList lines;
    QString text;
    CHeadingElementList elements;
    ReadHeadingBlock(block, kDpi, lines, text, elements);
    ASSERT_EQ(elements.GetCount(), 2);
    EXPECT_EQ(elements.Item(0)->font.faceName, QStringLiteral("Arial"));
    EXPECT_EQ(elements.Item(0)->font.weight, 700);
    EXPECT_EQ(elements.Item(0)->textColor, 0x000000FFu);
    const CHeadingElement& unknown = *elements.Item(1);
    EXPECT_EQ(unknown.font.faceName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(unknown.size, 10);
    EXPECT_EQ(unknown.font.height, -13);
    EXPECT_EQ(unknown.textColor, 0u);
}

TEST(HeadingBlock, FormattingWithoutItsEndMakesNoElements)
{
    Bytes block = zolva::richedit::writeFormattedBlock({"ab", "cd"}, {{1, 0}, {1, 0}}, {FontRecord{}});
    // The offset is 3 for "ab" and its zero, 3 for "cd" and its zero, 24 for the marker line and
    // its zero, and 4 for the two formats of two bytes. Any change to the lines or formats above
    // moves it.
    block[3 + 3 + 24 + 4] = 0x00;  // the 0xBE after the line formats
    QStringList lines;
    QString text;
    CHeadingElementList elements;
    // An element left from before, so that the empty list at the end shows it was cleared. The
    // text must still come back, as the damage lies behind it.
    elements.Append(element(1, QStringLiteral("old")));
    ReadHeadingBlock(block, kDpi, lines, text, elements);
    EXPECT_EQ(text, QStringLiteral("ab\r\ncd"));
    EXPECT_TRUE(elements.IsEmpty());
}

TEST(HeadingBlock, LimitsCutTheExtraAndNothingPassesTheFormats)
{
    // 60 lines of 300 characters in two fonts by turns.
    CHeadingElementList elements;
    // Three parts of 100 characters pass the limit of 255, so the third keeps 55. Two fonts on a
    // line force one index for each character, which gives the longest format: 255 indexes and the
    // count byte.
    for (int line = 1; line <= 60; ++line)
        for (int part = 0; part < 3; ++part)
            elements.Append(element(line, QString(100, QLatin1Char('a' + part)), part == 1, {},
                                    part == 1 ? boldArial() : timesRoman(), part == 1 ? 12 : 10));
    std::vector<FontRecord> fonts;
    const HeadingLines built = BuildHeadingLines(elements, fonts);
    ASSERT_EQ(built.lines.size(), std::size_t(kHeadingMaxLines));
    for (std::size_t i = 0; i < built.lines.size(); ++i) {
        EXPECT_EQ(built.lines[i].size(), std::size_t(zolva::richedit::kMaxLineChars)) << i;
        EXPECT_EQ(built.formats[i].size(), std::size_t(zolva::richedit::kMaxLineChars) + 1) << i;
        EXPECT_EQ(built.formats[i][0], zolva::richedit::kMaxLineChars) << i;
    }
    const Bytes block = blockOf(built, fonts);
    const zolva::richedit::ReadBlock read = zolva::richedit::readBlock(block);
    EXPECT_TRUE(read.formatsComplete);
    EXPECT_EQ(read.lines.size(), std::size_t(kHeadingMaxLines));

    // More fonts than index bytes: the table stops at 255 records, the rest take the default.
    CHeadingElementList many;
    // Sizes start at 11 so that none matches the default record, and each x needs a new one.
    // Counting x from 1, number n takes index n: the 254th gets 254 and fills the table. The
    // 255th, the last one that fits on the line, finds no room and gets 0.
    for (int i = 0; i < 300; ++i)
        many.Append(element(1, QStringLiteral("x"), false, {}, timesRoman(), std::int16_t(11 + i)));
    std::vector<FontRecord> table;
    const HeadingLines manyFonts = BuildHeadingLines(many, table);
    EXPECT_EQ(table.size(), std::size_t(zolva::richedit::kMaxFontRecords));
    EXPECT_EQ(manyFonts.formats[0].back(), 0);
    EXPECT_EQ(manyFonts.formats[0][254], 254);
}

TEST(HeadingBlock, EveryCutShortHeadingBlockReadsWithoutOverrun)
{
    CHeadingElementList elements;
    elements.Append(element(1, QStringLiteral("Sales for ")));
    elements.Append(element(1, QStringLiteral("<REGION"), true, {}, boldArial(), 12));
    elements.Append(element(2, QStringLiteral("Units <AVE.UNITS  each"), false, {}, boldArial(), 14));
    std::vector<FontRecord> fonts;
    const Bytes block = blockOf(BuildHeadingLines(elements, fonts), fonts);
    for (std::size_t length = 0; length <= block.size(); ++length) {
        // Each length is copied into a vector of its own, so a read past the end leaves the data
        // instead of quietly finding the rest of the full block.
        const Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
        QStringList lines;
        QString text;
        CHeadingElementList back;
        ReadHeadingBlock(cut, kDpi, lines, text, back);
        EXPECT_LE(back.GetCount(), 7) << length;
    }
}

TEST(HeadingBlock, ParsedHeadingLineComesBack)
{
    struct Case {
        const char* line;
        std::vector<std::string> elements;
    };
    // The two blanks after "<CITY" survive here, though they would be dropped inside one run,
    // because the field's record makes the text after it a run of its own. A field at the end
    // gains the closing blank as an extra text element.
    const std::vector<Case> cases{
        {"Sales for <REGION", {"1/1:T:Sales for ", "1/1:F:<REGION", "1/2:T: "}},
        {"<CITY  total <UNITS", {"1/1:F:<CITY", "1/1:T:  total ", "1/2:F:<UNITS", "1/2:T: "}},
        {"Page <TABPAGENO of", {"1/1:T:Page ", "1/1:F:<TABPAGENO", "1/2:T: of"}},
    };
    for (const Case& c : cases) {
        CHeadingElementList parsed;
        SplitHeadingLine(QString::fromLatin1(c.line), 1, parsed);
        std::vector<FontRecord> fonts;
        const Bytes block = blockOf(BuildHeadingLines(parsed, fonts), fonts);
        QStringList lines;
        QString text;
        CHeadingElementList back;
        ReadHeadingBlock(block, kDpi, lines, text, back);
        EXPECT_EQ(described(back), c.elements) << c.line;
    }
}

TEST(HeadingBlock, FieldNameOfTheSelection)
{
    struct Case {
        const char* selected;
        bool found;
        const char* name;
    };
    // Blanks around the reference are ignored, but a blank or a second less-than sign inside it
    // fails. What stands before the last dot is dropped, so "<PCT.CNT.UNITS" gives UNITS; a dot
    // right after the sign stays in the name, and nothing after the dot is a failure.
    const std::vector<Case> cases{
        {"  <AVE.SALES  ", true, "SALES"},
        {"<REGION", true, "REGION"},
        {"<PCT.CNT.UNITS ", true, "UNITS"},
        {"<.X", true, ".X"},
        {"SALES", false, ""},
        {"x <SALES", false, ""},
        {"<SALES units", false, ""},
        {"<SALES<CITY", false, ""},
        {"<", false, ""},
        {"<AVE.", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        QString name;
        EXPECT_EQ(FieldNameOfSelection(QString::fromLatin1(c.selected), name), c.found) << c.selected;
        // The name is compared only on success; these cases set no rule for what it holds after a
        // failure.
        if (c.found) {
            EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.selected;
        }
    }
}
