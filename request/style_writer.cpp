// The style sheet writer's declarations, in their order.
#include "request/style_writer.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/engineif/czolva.h"
#include "platform/styletab/colour_table.h"
#include "request/style_sheet.h"

namespace zolva::request {

namespace {

// Closes a declaration. The style blocks begin each attribute with a comma, so a declaration is
// its selectors, then the blocks, then this.
const QString kEnd = QStringLiteral(", $\r\n");

QString fixed2(double value)
{
    QString text;
    CReportStyleSheet::AppendFixed(text, value, 2);
    return text;
}

QString integer(int value)
{
    return QString::number(value);
}

// Null for a grid code without a word, such as -1 for unset; callers then leave the attribute out.
const char* gridWord(std::int16_t grid)
{
    switch (grid) {
        case 0:
            return "OFF";
        case 1:
            return "ON";
        case 2:
            return "HEAVY";
        default:
            return nullptr;
    }
}

// Appends to the caller's text and holds both the report and the text by reference, so both must
// outlive it. The entry point is run; the other methods add to the same text in the order in which
// they are called.
class Writer {
public:
    Writer(const PaintedReport& report, QString& out) : r_(report), out_(out) {}

    // Appends the font attributes to a declaration that the caller has begun. A negative size asks
    // for the point size to be worked out from the font's height.
    void fontBlock(const LogFont& font, std::uint32_t color, int size)
    {
        out_ += QStringLiteral(", FONT=") + font.faceName;
        if (size < 0) {
            const int ppi = r_.printerPixelsPerInchY > 0 ? r_.printerPixelsPerInchY : 72;
            // Height -13 at 96 pixels per inch is 13 * 72 / 96 = 9.75, written as 10. Without a
            // known resolution 72 is used, and the size equals the height without its sign.
            size = static_cast<int>(std::lround(-static_cast<double>(font.height) * 72.0 / ppi));
        }
        out_ += QStringLiteral(", SIZE=") + integer(size);
        QStringList words;
        // Only a weight of exactly 700 is written as BOLD; 600 is not.
        if (font.weight == 700)
            words << QStringLiteral("BOLD");
        if (font.italic != 0)
            words << QStringLiteral("ITALIC");
        if (font.underline != 0)
            words << QStringLiteral("UNDERLINE");
        // STYLE is written even for a plain font, as NORMAL; several words are joined as in
        // BOLD+ITALIC.
        out_ += QStringLiteral(", STYLE=") + (words.isEmpty() ? QStringLiteral("NORMAL") : words.join(u'+'));
        out_ += QStringLiteral(", COLOR=") + ColourName(color);
    }

    void itemGridBlock(const PaintedItemStyle& item)
    {
        // Equal grids are folded into a single GRID attribute. Otherwise each direction is written
        // on its own, and one that follows the report is left out.
        if (!item.hGridFollowsReport && item.hGrid == item.vGrid) {
            if (const char* word = gridWord(item.hGrid))
                out_ += QStringLiteral(", GRID=") + QLatin1String(word);
            return;
        }
        if (!item.hGridFollowsReport)
            if (const char* word = gridWord(item.hGrid))
                out_ += QStringLiteral(", HGRID=") + QLatin1String(word);
        if (!item.vGridFollowsReport)
            if (const char* word = gridWord(item.vGrid))
                out_ += QStringLiteral(", VGRID=") + QLatin1String(word);
    }

    void backgroundBlock(std::uint32_t back)
    {
        const QString name = ColourName(back);
        // White is written as NONE, and so is any colour whose nearest table entry has a name
        // starting with WHITE.
        out_ +=
            QStringLiteral(", BACKCOLOR=") + (name.startsWith(QLatin1String("WHITE")) ? QStringLiteral("NONE") : name);
    }

    void itemStyle(const PaintedItemStyle& item)
    {
        fontBlock(item.font.font, item.font.color, -1);
        itemGridBlock(item);
        backgroundBlock(item.back);
        out_ += kEnd;
    }

    // A grid is written when both directions agree and differ from both of the report's own grids.
    // Callers pass -1 twice to write none, because -1 has no word.
    void recordStyle(const CFontColor& font, std::int16_t hGrid, std::int16_t vGrid, std::uint32_t back)
    {
        fontBlock(font.font, font.color, -1);
        if (hGrid == vGrid && hGrid != r_.hGrid && hGrid != r_.vGrid)
            if (const char* word = gridWord(hGrid))
                out_ += QStringLiteral(", GRID=") + QLatin1String(word);
        backgroundBlock(back);
        out_ += kEnd;
    }

    void elementStyle(const CHeadingElement& element)
    {
        // An element with its own size keeps it; a negative size, as ReadFontColorSize may store,
        // is replaced by one worked out from the height.
        fontBlock(element.font, element.textColor, element.size >= 0 ? element.size : -1);
        out_ += kEnd;
    }

    // Writes one declaration for the block's grid and background, then one for each element with
    // its font. The prefix must end in "LINE=", since the line number follows directly:
    // "TYPE=HEADING, LINE=1, OBJECT=TEXT, ITEM=2 " and then the font.
    void headingBlock(const QString& type, const QString& prefix, const PaintedHeading& heading)
    {
        out_ += type;
        itemGridBlock(heading.style);
        backgroundBlock(heading.style.back);
        out_ += kEnd;
        // Elements with a position mark are skipped here, just as ReadElementStyles skips them
        // when a sheet is loaded.
        for (const CHeadingElement* element : heading.elements) {
            if (element == nullptr || !element->mark.isEmpty())
                continue;
            out_ += prefix + integer(element->line) +
                    (element->isField != 0 ? QStringLiteral(", OBJECT=FIELD") : QStringLiteral(", OBJECT=TEXT")) +
                    QStringLiteral(", ITEM=") + integer(element->item) + QLatin1Char(' ');
            elementStyle(*element);
        }
    }

    // Writes the declarations from the general to the particular: page block, report, images, page
    // heading and footing, totals, then the C* and B* defaults before the single columns, and the
    // column order last.
    void run(const std::function<QString(int)>& paperName)
    {
        // The page block.
        const double left = r_.leftMarginInches;
        const double right = r_.rightMarginInches;
        // The side margins are held in inches and converted to the sheet's units: 0.5 becomes 0.50
        // in inches, 1.27 in centimetres and 36 in points, where adding 0.5 rounds to a whole
        // number.
        const auto margin = [&](double inches) {
            if (r_.units == 0)
                return fixed2(inches);
            if (r_.units == 1)
                return fixed2(inches * 2.54);
            return integer(static_cast<int>(72.0 * inches + 0.5));
        };
        out_ += QStringLiteral("UNITS=") + (r_.units == 0   ? QStringLiteral("INCHES")
                                            : r_.units == 1 ? QStringLiteral("CM")
                                                            : QStringLiteral("PTS"));
        out_ += QStringLiteral(", LEFTMARGIN=") + margin(left) + QStringLiteral(", RIGHTMARGIN=") + margin(right);
        out_ += QStringLiteral(", TOPMARGIN=") + fixed2(r_.topMargin) + QStringLiteral(", BOTTOMMARGIN=") +
                fixed2(r_.bottomMargin) + kEnd;
        out_ += QStringLiteral("SQUEEZE=") + (r_.squeeze ? QStringLiteral("ON") : QStringLiteral("OFF")) +
                QStringLiteral(", ORIENTATION=") +
                (r_.landscape ? QStringLiteral("LANDSCAPE") : QStringLiteral("PORTRAIT")) + kEnd;
        // An empty function is allowed and leaves the value after PAGESIZE= blank.
        out_ += QStringLiteral("PAGESIZE=") + (paperName ? paperName(r_.paperIndex) : QString()) + kEnd;

        // The report's own style.
        out_ += QStringLiteral("TYPE=REPORT");
        fontBlock(r_.defaultFont.font, r_.defaultFont.color, -1);
        // For the report itself grids are written when on or heavy; off and unset are left out.
        if (const char* word = r_.hGrid == 1 || r_.hGrid == 2 ? gridWord(r_.hGrid) : nullptr)
            out_ += QStringLiteral(", HGRID=") + QLatin1String(word);
        if (const char* word = r_.vGrid == 1 || r_.vGrid == 2 ? gridWord(r_.vGrid) : nullptr)
            out_ += QStringLiteral(", VGRID=") + QLatin1String(word);
        backgroundBlock(r_.back);
        out_ += kEnd;

        if (r_.images != nullptr)
            for (int i = 1; i <= r_.images->GetCount(); ++i) {
                // GetAt counts from 1, which is why the loop does too. The cast relies on the list
                // holding nothing but CReportImage objects.
                const auto* image = static_cast<const CReportImage*>(r_.images->GetAt(i));
                out_ += QStringLiteral("TYPE=REPORT, IMAGE=") + image->GetFileName() + QStringLiteral(", POSITION=(") +
                        fixed2(image->GetX()) + QLatin1Char(' ') + fixed2(image->GetY()) + QLatin1Char(')');
                // The size is left out unless both dimensions are nonzero.
                if (image->GetWidth() != 0 && image->GetHeight() != 0)
                    out_ += QStringLiteral(", SIZE=(") + fixed2(image->GetWidth()) + QLatin1Char(' ') +
                            fixed2(image->GetHeight()) + QLatin1Char(')');
                out_ += kEnd;
            }

        headingBlock(QStringLiteral("TYPE=HEADING"), QStringLiteral("TYPE=HEADING, LINE="), r_.pageHeading);
        headingBlock(QStringLiteral("TYPE=FOOTING"), QStringLiteral("TYPE=FOOTING, LINE="), r_.pageFooting);

        if (!r_.hasAcross) {
            out_ += QStringLiteral("TYPE=TITLE, COLUMN=ROWTOTAL");
            itemStyle(r_.rowTotalTitle);
            out_ += QStringLiteral("TYPE=DATA, COLUMN=ROWTOTAL");
            itemStyle(r_.rowTotal);
        }
        out_ += QStringLiteral("TYPE=GRANDTOTAL");
        // Grid 0 in both directions yields GRID=OFF, but only when neither of the report's grids
        // is 0.
        recordStyle(r_.columnTotalFont, 0, 0, 0x00FFFFFF);

        // Entry 1 is used when verb columns are counted and print columns are not; in the other
        // three combinations it is entry 0.
        const PainterKindStyle& verbStyle = r_.kindStyles[r_.countsVerbColumns && !r_.countsPrintColumns ? 1 : 0];
        out_ += QStringLiteral("TYPE=TITLE, COLUMN=C*");
        recordStyle(verbStyle.titleFont, -1, -1, verbStyle.titleBack);
        out_ += QStringLiteral("TYPE=DATA, COLUMN=C*");
        recordStyle(verbStyle.dataFont, -1, -1, verbStyle.dataBack);
        const PainterKindStyle& byStyle = r_.kindStyles[2];
        out_ += QStringLiteral("TYPE=TITLE, COLUMN=B*");
        recordStyle(byStyle.titleFont, -1, -1, byStyle.titleBack);
        out_ += QStringLiteral("TYPE=DATA, COLUMN=B*");
        recordStyle(byStyle.dataFont, -1, -1, byStyle.dataBack);

        columns();
        orderLines();
    }

    // Numbers each column as the sheet will name it. The counters are: a across, b BY and FOR, v
    // verbs before the first across, w verbs after it, u the unreserved ones among v, and p the
    // visible columns.
    void columns()
    {
        int a = 0, b = 0, v = 0, w = 0, u = 0, p = 0;
        bool acrossSeen = false;
        for (const PaintedColumn& column : r_.columns) {
            int n = 0;
            QString titlePrefix, dataPrefix;
            if (column.kind == PaintedColumn::kAcross) {
                acrossSeen = true;
                n = ++a;
                titlePrefix = QStringLiteral("TYPE=ACROSSTITLE, ACROSS=");
                dataPrefix = QStringLiteral("TYPE=ACROSSVALUE, ACROSS=");
            } else if (column.kind == PaintedColumn::kBy || column.kind == PaintedColumn::kFor) {
                n = ++b;
                titlePrefix = QStringLiteral("TYPE=TITLE, COLUMN=P");
                dataPrefix = QStringLiteral("TYPE=DATA, COLUMN=P");
            } else if (acrossSeen) {
                n = ++w;
                titlePrefix = QStringLiteral("TYPE=TITLE, ACROSSCOLUMN=P");
                dataPrefix = QStringLiteral("TYPE=DATA, ACROSSCOLUMN=P");
            } else {
                if (!column.reserved)
                    ++u;
                n = ++v;
                titlePrefix = QStringLiteral("TYPE=TITLE, COLUMN=P");
                dataPrefix = QStringLiteral("TYPE=DATA, COLUMN=P");
            }
            if (column.visible) {
                ++p;
                // Without an across, the number is the position among visible columns: for a
                // visible BY, a hidden verb and a visible verb, the last gets P2. From the first
                // across on, it is the column's own counter plus u.
                const int number = acrossSeen ? n + u : p;
                out_ += titlePrefix + integer(number);
                itemStyle(column.title);
                out_ += dataPrefix + integer(number);
                itemStyle(column.data);
            }
            // This comes after the visibility test, so a hidden BY still writes its subheads,
            // subfoots, subtotals and recaps.
            if (column.kind != PaintedColumn::kBy)
                continue;
            // The counter b also advances for FOR columns, so a BY that follows one FOR is written
            // as BY=2.
            const QString m = integer(b);
            for (const PaintedHeading& heading : column.subheads)
                headingBlock(QStringLiteral("TYPE=SUBHEAD"),
                             QStringLiteral("TYPE=SUBHEAD, BY=") + m + QStringLiteral(", LINE="), heading);
            for (const PaintedHeading& heading : column.subfoots)
                headingBlock(QStringLiteral("TYPE=SUBFOOT"),
                             QStringLiteral("TYPE=SUBFOOT, BY=") + m + QStringLiteral(", LINE="), heading);
            for (const PaintedItemStyle& item : column.subtotals) {
                out_ += QStringLiteral("TYPE=SUBTOTAL, BY=") + m;
                itemStyle(item);
            }
            for (const PaintedItemStyle& item : column.recaps) {
                out_ += QStringLiteral("TYPE=RECAP, BY=") + m;
                itemStyle(item);
            }
        }
    }

    // Writes the SEQUENCE lines, closing the gaps that hidden columns leave: with sequences 1, 2
    // and 3 and the second hidden, the third is written as 3 - 1 = 2. That holds when r_.order
    // runs in sequence order, since h counts the hidden columns met so far.
    void orderLines()
    {
        int h = 0, c = 0;
        for (const PaintedOrder& column : r_.order) {
            // Tested before the hidden flag, so an across member does not add to h, whether hidden
            // or not.
            if (column.acrossMember)
                continue;
            if (column.hidden) {
                ++h;
                continue;
            }
            char line[96];
            if (column.kind == PaintedOrder::kVerb && !column.reserved)
                ++c;
            switch (column.kind) {
                case PaintedOrder::kBy:
                    std::snprintf(line, sizeof line, "TYPE=REPORT, COLUMN=%c%d, SEQUENCE=%d,$", 'B',
                                  column.columnNumber, column.sequenceNumber - h);
                    break;
                case PaintedOrder::kVerb:
                    // With c 1, columnNumber 2 and two BY columns, the verb is written as C1.
                    std::snprintf(line, sizeof line, "TYPE=REPORT, COLUMN=%c%d, SEQUENCE=%d,$", 'C',
                                  c + column.columnNumber - r_.byColumnCount, column.sequenceNumber - h);
                    break;
                case PaintedOrder::kRowTotal:
                    std::snprintf(line, sizeof line, "TYPE=REPORT, COLUMN=ROWTOTAL, SEQUENCE=%d,$",
                                  column.sequenceNumber - h);
                    break;
                default:
                    // Goes on to the next column without appending, because line has not been
                    // filled for this kind.
                    continue;
            }
            out_ += QString::fromLatin1(line) + QStringLiteral("\r\n");
        }
    }

private:
    const PaintedReport& r_;
    QString& out_;
};

}  // namespace

QString EnginePaperName(int index)
{
    const char* const* table = engineif::CZOLVA().GETPAGESIZETABLE();
    if (table == nullptr || index < 0)
        return {};
    // The table ends with a null entry and gives no length, so it is walked from the start; an
    // index past the end yields an empty name and not a read beyond the table.
    for (int i = 0; table[i] != nullptr; ++i)
        if (i == index)
            return QString::fromLatin1(table[i]);
    return {};
}

// Finds the table colour with the smallest sum of squared differences over the three channels. An
// exact match has distance 0, and of two equally near colours the one with the lower index wins,
// because the comparison is strict. The name is empty if the table has no usable entry.
QString ColourName(std::uint32_t rgb)
{
    int best = -1;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (int16_t i = 0; i < styletab::kColourCount; ++i) {
        const int32_t value = styletab::GETRGBFROMINDEX(i);
        // A negative entry holds no colour and is no candidate.
        if (value < 0)
            continue;
        // The channels are widened to a signed type so that their difference can be negative; an
        // unsigned subtraction would wrap.
        const auto channel = [](std::uint32_t v, int shift) { return static_cast<long long>((v >> shift) & 0xFF); };
        long long distance = 0;
        for (int shift : {0, 8, 16}) {
            const long long d = channel(static_cast<std::uint32_t>(value), shift) - channel(rgb, shift);
            distance += d * d;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    if (best < 0)
        return {};
    QString name = QString::fromLatin1(styletab::colourName(static_cast<int16_t>(best)));
    // Trailing blanks and end-of-file marks are not part of the name.
    while (!name.isEmpty() && (name.back() == u' ' || name.back() == QChar(0x1A)))
        name.chop(1);
    return name;
}

QString WriteStyleSheetBody(const PaintedReport& report, const std::function<QString(int)>& paperName)
{
    QString out;
    // The Writer is a temporary that ends with this statement, so its references to the report and
    // the text do not outlast them.
    Writer(report, out).run(paperName);
    return out;
}

}  // namespace zolva::request
