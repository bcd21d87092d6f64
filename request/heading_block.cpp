// Heading elements to the control's lines and font indexes, and the control's content block
// back to the heading's text and elements.
#include "request/heading_block.h"

#include <algorithm>
#include <cmath>

namespace zolva::request {

using richedit::FontRecord;
using richedit::kMaxLineChars;
using richedit::LineFormat;

namespace {

// The characters of the line being built, with their font indexes.
struct LineInProgress {
    // One font index goes with each byte of text, so both members must grow and shrink together;
    // lineFormatOf later reads the indexes as the line's formatting.
    std::string text;
    std::vector<std::uint8_t> indexes;
    int emptyIndex = -1;  // the font of an empty line: its first element's
};

// Padding blanks, empty lines and a full font table all fall back to entry 0, which
// BuildHeadingLines makes sure exists.
constexpr std::uint8_t kDefaultIndex = 0;
constexpr char kBlank = ' ';

// Equal records share one entry, and new ones go at the end, so indexes already handed out keep
// their meaning.
std::uint8_t indexOfFont(const FontRecord& font, std::vector<FontRecord>& fonts)
{
    const auto found = std::find(fonts.begin(), fonts.end(), font);
    if (found != fonts.end())
        return static_cast<std::uint8_t>(found - fonts.begin());
    // Indexes are bytes: a full table gives the default record.
    if (fonts.size() >= std::size_t(richedit::kMaxFontRecords))
        return kDefaultIndex;
    fonts.push_back(font);
    return static_cast<std::uint8_t>(fonts.size() - 1);
}

// BuildHeadingLines and applyMark both finish lines through this class, so the limits hold for the
// empty lines of a skip mark too.
class LineBuilder {
public:
    explicit LineBuilder(HeadingLines& out) : out_(out) {}

    // A line past the heading's limit is dropped, characters past a line's limit are cut:
    // the count byte and the formats hold no more.
    void add(LineInProgress& line)
    {
        if (out_.lines.size() >= std::size_t(kHeadingMaxLines))
            return;
        if (line.text.size() > std::size_t(kMaxLineChars)) {
            line.text.resize(kMaxLineChars);
            line.indexes.resize(kMaxLineChars);
        }
        // Pushed together with the text below, so formats[i] describes lines[i].
        out_.formats.push_back(richedit::lineFormatOf(
            line.indexes, line.emptyIndex < 0 ? kDefaultIndex : static_cast<std::uint8_t>(line.emptyIndex)));
        out_.lines.push_back(line.text);
    }

private:
    HeadingLines& out_;
};

// Makes the line exactly length characters long, cutting the end or adding blanks in the default
// font. The subtraction sits in the branch where length is not below the size, so it cannot wrap.
void padTo(LineInProgress& line, std::size_t length)
{
    if (line.text.size() > length) {
        line.text.resize(length);
        line.indexes.resize(length);
    } else {
        line.indexes.insert(line.indexes.end(), length - line.text.size(), kDefaultIndex);
        line.text.resize(length, kBlank);
    }
}

// Applies a position mark to the current line; answers true when a skip mark ended the line.
bool applyMark(const QString& mark, LineInProgress& line, LineBuilder& builder)
{
    // A mark without a less-than sign, or with a zero right after it, leaves the line as it is.
    const qsizetype less = mark.indexOf(QLatin1Char('<'));
    if (less < 0 || mark.contains(QStringLiteral("<0")))
        return false;
    const QString body = mark.mid(less + 1);
    if (body.isEmpty())
        return false;
    const QChar sign = body.front();
    const bool hasSign = sign == QLatin1Char('+') || sign == QLatin1Char('-') || sign == QLatin1Char('/');
    // The number: the leading digits after the sign. Columns and lines past the limits
    // all come to the same, so the value is capped before it could grow large.
    constexpr long kCap = 100000;
    // "<12" gives 12 and "<+3" gives 3; reading stops at the first character that is not a digit.
    long n = 0;
    for (qsizetype i = hasSign ? 1 : 0; i < body.size() && body[i] >= QLatin1Char('0') && body[i] <= QLatin1Char('9');
         ++i)
        n = std::min(kCap, n * 10 + (body[i].unicode() - '0'));
    if (n == 0)
        return false;
    // n is at least 1 here, so columns - 1 cannot wrap, and the cap keeps padding within
    // kMaxLineChars.
    const std::size_t columns = std::size_t(std::min<long>(n, kMaxLineChars + 1));
    if (!hasSign) {
        // An absolute column: "<10" leaves 9 characters, so the next text starts in column 10. A
        // longer line loses what stood from there on.
        padTo(line, columns - 1);
    } else if (sign == QLatin1Char('-')) {
        // Moves back and cuts: with 10 characters "<-3" leaves 6. A length equal to n is handled
        // apart because length - n - 1 would wrap; a shorter line stays unchanged.
        const std::size_t length = line.text.size();
        if (length > std::size_t(n))
            padTo(line, length - std::size_t(n) - 1);
        else if (length == std::size_t(n))
            padTo(line, 0);
    } else if (sign == QLatin1Char('+')) {
        // Counts the blanks already at the end, since the mark sets the gap after the last visible
        // character. "<+3" aims at 2 blanks: "AB" becomes "AB" and two blanks. A line already
        // ending in 2 or 3 blanks is left alone.
        std::size_t blanks = 0;
        while (blanks < line.text.size() && line.text[line.text.size() - 1 - blanks] == kBlank)
            ++blanks;
        if (blanks > columns || blanks + 1 < columns)
            padTo(line, line.text.size() - blanks + (columns - 1));
    } else {
        // The line is closed first, then n empty lines follow: "</2" after "Title" gives "Title"
        // and two empty lines. The true answer tells BuildHeadingLines that the line has already
        // been added.
        builder.add(line);
        LineInProgress empty;
        for (long k = 0; k < std::min<long>(n, kHeadingMaxLines); ++k)
            builder.add(empty);
        line = {};
        return true;
    }
    return false;
}

// An element belongs to one heading line, so a break inside its text would upset the line count.
// The parts are joined without a blank: "A\r\nB" becomes "AB".
QString withoutLineEnds(QString text)
{
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

}  // namespace

FontRecord FontRecordOf(const CHeadingElement& element)
{
    // The size comes from the element's own size, not from the height of its logical font, so no
    // resolution is needed here.
    FontRecord font;
    font.style = 0;
    if (element.font.weight >= 700)
        font.style |= richedit::kStyleBold;
    if (element.font.italic != 0)
        font.style |= richedit::kStyleItalic;
    if (element.font.underline != 0)
        font.style |= richedit::kStyleUnderline;
    if (element.font.strikeOut != 0)
        font.style |= richedit::kStyleStrikeOut;
    if (element.IsField())
        font.style |= richedit::kStyleField;
    // A negative size becomes 0; cast directly to an unsigned type it would turn into a very large
    // one.
    font.size = static_cast<std::uint16_t>(std::max<int>(0, element.size));
    font.colour = element.textColor;
    font.face = richedit::toBlockText(element.font.faceName).substr(0, richedit::kFaceNameBytes - 1);
    return font;
}

LogFont LogFontOf(const FontRecord& font, int pixelsPerInch)
{
    LogFont logFont;
    // Sizes are points, 72 to the inch, and a negative height asks for character height: size 12
    // at 96 pixels per inch gives -16.
    logFont.height = -static_cast<std::int32_t>(std::lround(double(font.size) * pixelsPerInch / 72.0));
    logFont.weight = (font.style & richedit::kStyleBold) != 0 ? 700 : 400;
    logFont.italic = (font.style & richedit::kStyleItalic) != 0 ? 1 : 0;
    logFont.underline = (font.style & richedit::kStyleUnderline) != 0 ? 1 : 0;
    logFont.faceName = richedit::fromBlockText(font.face);
    return logFont;
}

FontRecord FontRecordOf(const LogFont& font, std::uint32_t colour, int pixelsPerInch)
{
    FontRecord record;
    record.style = 0;
    if (font.weight >= 700)
        record.style |= richedit::kStyleBold;
    if (font.italic != 0)
        record.style |= richedit::kStyleItalic;
    if (font.underline != 0)
        record.style |= richedit::kStyleUnderline;
    if (font.strikeOut != 0)
        record.style |= richedit::kStyleStrikeOut;
    // The inverse of LogFontOf: a height of -16 at 96 pixels per inch gives size 12. The sign is
    // ignored, and the lower bound of 1 keeps a tiny font from rounding to 0. With no height or no
    // resolution the record keeps its default size.
    if (font.height != 0 && pixelsPerInch > 0)
        record.size = static_cast<std::uint16_t>(
            std::clamp<long>(std::lround(std::abs(double(font.height)) * 72.0 / pixelsPerInch), 1, 0xFFFF));
    record.colour = colour;
    record.face = richedit::toBlockText(font.faceName).substr(0, richedit::kFaceNameBytes - 1);
    return record;
}

HeadingLines BuildHeadingLines(const CHeadingElementList& elements, std::vector<FontRecord>& fonts)
{
    // Entry 0 has to be the default record before any element looks up its font, because
    // kDefaultIndex points there.
    if (fonts.empty())
        fonts.push_back(FontRecord{});
    HeadingLines out;
    LineBuilder builder(out);
    LineInProgress line;
    int currentLine = 1;
    // True while the last element was a skip mark that already added its line. Without it,
    // "Title", "</1" and then an element on the next line would get a second empty line instead of
    // one.
    bool skipEnded = false;
    bool lastWasField = false;
    for (int i = 0; i < elements.GetCount(); ++i) {
        const CHeadingElement& element = *elements.Item(i);
        if (element.line != currentLine) {
            if (!skipEnded)
                builder.add(line);
            line = {};
            currentLine = element.line;
            skipEnded = false;
        }
        if (element.mark.isEmpty()) {
            // The indexes are counted from the converted bytes, not from the QString, because the
            // format needs one for each byte in the block.
            const std::string text = richedit::toBlockText(withoutLineEnds(element.text));
            const std::uint8_t index = indexOfFont(FontRecordOf(element), fonts);
            line.text += text;
            line.indexes.insert(line.indexes.end(), text.size(), index);
            // An element without characters adds no index, so its font would be lost for an empty
            // line; the first such font is remembered.
            if (text.empty() && line.emptyIndex < 0)
                line.emptyIndex = index;
            skipEnded = false;
        } else {
            // A mark that does not skip sets the flag back to false, so "</1" followed by "<10"
            // still gets its padded line added.
            skipEnded = applyMark(element.mark, line, builder);
        }
        lastWasField = element.IsField();
    }
    // Looks at the last element of the whole heading, not of each line: after a field the text
    // ends in one blank in the default font.
    if (lastWasField) {
        line.text += kBlank;
        line.indexes.push_back(kDefaultIndex);
    }
    if (!skipEnded)
        builder.add(line);
    return out;
}

namespace {

// Made anew for each line, so item numbers start at 1 again. Text and field elements are counted
// separately: text, field, text gives text 1, field 1, text 2.
class ElementMaker {
public:
    ElementMaker(CHeadingElementList& elements, int line, int pixelsPerInch)
        : elements_(elements),
          line_(line),
          pixelsPerInch_(pixelsPerInch)
    {
    }

    void give(const QString& text, bool field, const FontRecord& font)
    {
        int& counter = field ? fieldItem_ : textItem_;
        auto* element =
            new CHeadingElement(static_cast<std::int16_t>(line_), static_cast<std::int16_t>(counter), {}, text, field);
        ++counter;
        element->font = LogFontOf(font, pixelsPerInch_);
        element->textColor = font.colour;
        // The record's size is unsigned 16-bit and the element's is signed, so larger values stop
        // at 0x7FFF instead of turning negative.
        element->size = static_cast<std::int16_t>(std::min<int>(font.size, 0x7FFF));
        elements_.Append(element);
    }

    // One run of one font split into text and field elements.
    void giveRun(const QString& run, const FontRecord& font)
    {
        const QChar less = QLatin1Char('<');
        const QChar blank = QLatin1Char(' ');
        // An empty run also ends here and gives an empty text element, which keeps the font of an
        // empty line.
        if (!run.contains(less)) {
            give(run, false, font);
            return;
        }
        QString token;
        bool field = false;
        for (qsizetype i = 0; i < run.size();) {
            const QChar c = run[i];
            // A less-than sign closes whatever came before, even a field without a blank after it:
            // "<A<B" gives the fields "<A" and "<B". The sign stays in the element's text.
            if (c == less) {
                if (!token.isEmpty())
                    give(token, field, font);
                token = less;
                field = true;
                ++i;
            } else if (field && c == blank) {
                // The blank ends the field, and all blanks after it are dropped: "Page <NUM of"
                // gives text "Page ", field "<NUM" and text "of".
                give(token, true, font);
                token.clear();
                field = false;
                while (i < run.size() && run[i] == blank)
                    ++i;
            } else {
                token += c;
                ++i;
            }
        }
        if (!token.isEmpty())
            give(token, field, font);
    }

private:
    CHeadingElementList& elements_;
    int line_;
    int pixelsPerInch_;
    int textItem_ = 1;
    int fieldItem_ = 1;
};

}  // namespace

void ReadHeadingBlock(std::span<const std::uint8_t> block, int pixelsPerInch, QStringList& lines, QString& text,
                      CHeadingElementList& elements)
{
    lines.clear();
    text.clear();
    // The outputs are reset before the test for an empty block, so old content does not survive a
    // read that finds nothing.
    shell::DeleteObListContents(&elements);
    if (block.empty())
        return;
    const richedit::ReadBlock read = richedit::readBlock(block);
    for (const std::string& line : read.lines)
        lines << richedit::fromBlockText(line);
    text = lines.join(QStringLiteral("\r\n"));

    // Without formats the elements get the default record. A single empty line gives no element,
    // but two empty lines join to CR LF, which is not empty, and give two.
    if (!read.formatted) {
        if (text.isEmpty())
            return;
        for (qsizetype i = 0; i < lines.size(); ++i)
            ElementMaker(elements, int(i) + 1, pixelsPerInch).give(lines[i], false, FontRecord{});
        return;
    }
    // The loop below takes one format for each line, so an incomplete set gives lines and text but
    // no elements.
    if (!read.formatsComplete)
        return;
    // An index of -1 or one past the font table gives the default record instead of reading
    // outside it.
    const auto fontAt = [&](int index) {
        return index >= 0 && std::size_t(index) < read.fonts.size() ? read.fonts[std::size_t(index)] : FontRecord{};
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LineFormat& format = read.formats[std::size_t(i)];
        const int count = format[0];
        // The line gives no element but still counts, so later elements keep their true line
        // numbers.
        if (count == 0)
            continue;
        ElementMaker maker(elements, int(i) + 1, pixelsPerInch);
        const QString& lineText = lines[i];
        // One index covers the whole line, whatever its length.
        if (count == 1) {
            maker.giveRun(lineText, fontAt(format[1]));
            continue;
        }
        // A character past the count has no index: it is in the default font.
        const auto indexAt = [&](qsizetype column) {
            // Slot 0 holds the count, so column 0 reads slot 1.
            return column < count ? int(format[std::size_t(column) + 1]) : -1;
        };
        // Neighbours with the same index form one run: indexes 1, 1, 2 over "ABC" give "AB" and
        // "C". Each run is split on its own, so a field token is not carried into the next one.
        for (qsizetype from = 0; from < lineText.size();) {
            qsizetype to = from + 1;
            while (to < lineText.size() && indexAt(to) == indexAt(from))
                ++to;
            maker.giveRun(lineText.mid(from, to - from), fontAt(indexAt(from)));
            from = to;
        }
    }
}

// "  <AVE.SALES " gives "SALES". GetWordAtCaret uses this on the selected characters.
bool FieldNameOfSelection(const QString& selected, QString& name)
{
    const QChar blank = QLatin1Char(' ');
    qsizetype at = 0;
    while (at < selected.size() && selected[at] == blank)
        ++at;
    if (at >= selected.size() || selected[at] != QLatin1Char('<'))
        return false;
    const qsizetype start = at + 1;
    const qsizetype end = selected.indexOf(blank, start);
    if (end >= 0) {
        for (qsizetype i = end; i < selected.size(); ++i)
            if (selected[i] != blank)
                return false;
    }
    QString candidate = end < 0 ? selected.mid(start) : selected.mid(start, end - start);
    // The last period counts, so "A.B.C" gives "C". A period in first place is kept as part of the
    // name, and "AVE." leaves nothing and is refused below.
    const qsizetype period = candidate.lastIndexOf(QLatin1Char('.'));
    if (period >= 1)
        candidate = candidate.mid(period + 1);
    // No name, or a second reference, is not one field reference.
    if (candidate.isEmpty() || candidate.contains(QLatin1Char('<')))
        return false;
    // Written on success alone; after false the caller's name is unchanged.
    name = candidate;
    return true;
}

}  // namespace zolva::request
