// The pages of a styled report: lines placed down the sheet, page marks and overflow taken,
// and every display record painted: backgrounds, rules, images and texts in their fonts.
#include "platform/engineif/styled_report_painter.h"

#include "platform/win/codepage.h"

#include <QColor>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace zolva::engineif {
namespace {

using engine::DisplayRecord;

// Wider than any paper: the sheet of a report shown on the screen, as wide as its lines.
constexpr qreal kScreenWidth = 14400;
// A report with this page size, or with a sheet at least kScreenWidth wide, gets its width from
// its lines instead of from its header.
constexpr int kScreenPageSize = 42;
// Used in styledFont() for a record whose size is zero or negative.
constexpr int kDefaultSize = 10;

// Red is the lowest byte, then green, then blue: 255 is pure red and 16711680 (0xFF0000) pure
// blue. A negative number means that no colour was set and gives the fallback.
QColor colourOf(int32_t colour, QColor fallback)
{
    if (colour < 0)
        return fallback;
    return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

QString shown(const std::string& oem)
{
    return QString::fromStdString(win::oemToUtf8(oem));
}

// The family a font file holds, loaded once per file for the whole program.
QString familyOfFile(const QString& file)
{
    // A file that is missing or holds no usable font is entered with an empty family, so it is not
    // tried again; the constructor then falls back to the family name in the report.
    static QHash<QString, QString> loaded;
    if (const auto found = loaded.constFind(file); found != loaded.constEnd())
        return *found;
    QString family;
    if (QFileInfo(file).isFile()) {
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            family = families.first();
    }
    loaded.insert(file, family);
    return family;
}

// The first line record counts. Without one the constructor gives the line no height, so the next
// line starts at the same place.
const DisplayRecord* lineRecordOf(const std::vector<DisplayRecord>& records)
{
    for (const DisplayRecord& record : records)
        if (record.isControl(engine::kLineRecord))
            return &record;
    return nullptr;
}

}  // namespace

// Decodes every line once and places it on a page, measuring as it goes. The families must be
// entered first, because measuring a text makes and caches its font from them.
StyledReportPages::StyledReportPages(engine::StyledReport report) : report_(std::move(report))
{
    const engine::StyledReportHeader& header = report_.header;
    for (const engine::StyledReportFont& font : header.fonts) {
        QString family = font.file.empty() ? QString() : familyOfFile(QString::fromStdString(font.file));
        if (family.isEmpty())
            family = shown(font.family);
        families_.insert(font.number, family);
    }
    const bool screen = header.pageSize == kScreenPageSize || header.sheetWidth >= kScreenWidth;
    const qreal sheetHeight = header.sheetHeight;
    // The lowest point a line may reach, kept at least one point below the top margin. A sheet of
    // 792 with a bottom margin of 36 gives 756; a sheet of 40 with margins of 20 above and 30
    // below gives 21, not 10.
    const qreal foot = std::max<qreal>(sheetHeight - header.bottomMargin, header.topMargin + 1);

    records_.reserve(report_.lines.size());
    pages_.emplace_back();
    qreal y = header.topMargin;
    qreal widest = 0;
    for (size_t i = 0; i < report_.lines.size(); ++i) {
        const engine::StyledReportLine& line = report_.lines[i];
        // One entry for each report line, in the same order, so that a placed line's number serves
        // as index into both records_ and report_.lines.
        records_.push_back(engine::decodeDisplayLine(line.bytes).records);
        const std::vector<DisplayRecord>& records = records_.back();
        const DisplayRecord* lineRecord = lineRecordOf(records);
        PlacedLine placed;
        placed.line = static_cast<int>(i);
        placed.height = lineRecord != nullptr ? std::max<int16_t>(lineRecord->values[0], 0) : 0;
        // How far below the line's top its texts end: the record's own value when positive, else
        // the line's height.
        placed.bottom = lineRecord != nullptr && lineRecord->values[2] > 0 ? lineRecord->values[2] : placed.height;
        // A page mark starts a page; a line that would pass the page's foot does too.
        const bool overflow = placed.height > 0 && y + placed.height > foot;
        // With the foot at 756, a line of 12 at 750 would end at 762 and moves to a new page. A
        // page that is still empty takes any line, so a first page mark leaves no blank page and a
        // line taller than the page cannot start pages for ever.
        if (!pages_.back().empty() && (line.newPage || overflow)) {
            pages_.emplace_back();
            y = header.topMargin;
        }
        placed.top = y;
        y += placed.height;
        pages_.back().push_back(placed);
        for (const DisplayRecord& record : records) {
            if (record.isText()) {
                widest = std::max(widest, textRect(placed, record).right());
            } else if (record.isControl(engine::kBackgroundRecord)) {
                // A background holds its width first and its left edge second, so their sum is its
                // right edge; an image below is left edge plus width, and a rule ends at the
                // greater of its two x values.
                widest = std::max<qreal>(widest, record.values[1] + record.values[0]);
            } else if (record.isControl(engine::kRuleRecord)) {
                widest = std::max<qreal>(widest, std::max(record.values[0], record.values[2]));
            } else if (record.isControl(engine::kImageRecord)) {
                widest = std::max<qreal>(widest, record.values[0] + record.values[2]);
            }
        }
    }
    // A screen report is as wide as its widest record plus the right margin, which counts as at
    // least 18, and never narrower than 72: 500 with a margin of 10 gives 518.
    const qreal width = screen ? std::max<qreal>(widest + std::max<int16_t>(header.rightMargin, 18), 72)
                               : static_cast<qreal>(header.sheetWidth);
    pageSize_ = QSizeF(width, sheetHeight);
}

QFont StyledReportPages::fontOf(const DisplayRecord& record) const
{
    return styledFont(record).font;
}

// Fonts and their metrics are made on first use and cached, since layout, painting and hit tests
// ask for the same few over and over.
const StyledReportPages::StyledFont& StyledReportPages::styledFont(const DisplayRecord& record) const
{
    // Packs number, size and style into 16 bits each: font 2, size 10, style 1 gives 0x2000A0001.
    // The casts to unsigned keep a negative value from spilling into its neighbours.
    const quint64 key = static_cast<quint64>(static_cast<uint16_t>(record.font)) << 32 |
                        static_cast<quint64>(static_cast<uint16_t>(record.size)) << 16 |
                        static_cast<uint16_t>(record.style);
    if (const auto found = fonts_.constFind(key); found != fonts_.constEnd())
        return *found;
    QFont font(families_.value(record.font, QStringLiteral("Times New Roman")));
    // Sizes are points and the painter's units are points, so a point is a pixel here.
    font.setPixelSize(record.size > 0 ? record.size : kDefaultSize);
    // The style is a set of bits, so 5 is bold and underlined. Bit 8, outlined text, is no
    // property of the font and is handled in paintPage().
    font.setBold((record.style & 1) != 0);
    font.setItalic((record.style & 2) != 0);
    font.setUnderline((record.style & 4) != 0);
    // The same widths on the screen, the printer and in the layout.
    font.setHintingPreference(QFont::PreferNoHinting);
    return *fonts_.insert(key, StyledFont{font, QFontMetricsF(font)});
}

// A negative x gives the text's right edge: -200 with a width of 50 spans 150 to 200. The left
// margin is left out here, because drillAt() compares the extent with the columns as the header
// gives them.
std::pair<qreal, qreal> StyledReportPages::textExtent(const DisplayRecord& record) const
{
    const qreal width = styledFont(record).metrics.horizontalAdvance(shown(record.text));
    if (record.x < 0)
        return {-record.x - width, -record.x};
    return {record.x, record.x + width};
}

QRectF StyledReportPages::textRect(const PlacedLine& placed, const DisplayRecord& record) const
{
    // The reference stays good through the call of textExtent() below, which asks for the same
    // record's font and so finds it cached.
    const QFontMetricsF& metrics = styledFont(record).metrics;
    const auto [left, right] = textExtent(record);
    // The text hangs up from its bottom, so sizes mixed in one line share a lower edge: top 100,
    // bottom 12 and a font height of 11 give 101 to 112. A line without a bottom uses the font's
    // height.
    const qreal bottom = placed.top + (placed.bottom > 0 ? placed.bottom : metrics.height());
    return QRectF(report_.header.leftMargin + left, bottom - metrics.height(), right - left, metrics.height());
}

const QImage& StyledReportPages::image(const QString& path) const
{
    // A null image is cached like any other, so an unreadable file is tried once and not at every
    // repaint.
    auto found = images_.find(path);
    if (found == images_.end()) {
        // The reader checks the file's sizes and refuses what it cannot read: a null image.
        QImageReader reader(path);
        found = images_.insert(path, reader.read());
    }
    return *found;
}

// Paints in points from the sheet's corner at 0,0; the scale is left to the caller's painter.
// Records go in line order, so later ones cover earlier ones. A page number out of range paints
// nothing.
void StyledReportPages::paintPage(QPainter& painter, int page) const
{
    if (page < 0 || page >= pageCount())
        return;
    const QRectF sheet(QPointF(0, 0), pageSize_);
    painter.save();
    // Set after save(), so that restore() takes back the clip together with the pens and fonts
    // changed below.
    painter.setClipRect(sheet);
    for (const PlacedLine& placed : pages_[static_cast<size_t>(page)]) {
        for (const DisplayRecord& record : records_[static_cast<size_t>(placed.line)]) {
            if (record.isControl(engine::kBackgroundRecord)) {
                // Here a negative colour means no background at all, so nothing is filled.
                if (record.colour >= 0)
                    painter.fillRect(QRectF(record.values[1], placed.top, record.values[0], placed.height),
                                     colourOf(record.colour, Qt::white));
            } else if (record.isControl(engine::kRuleRecord)) {
                QPen pen(Qt::black);
                pen.setWidthF(record.values[4] > 0 ? record.values[4] : 0.5);
                pen.setCapStyle(Qt::FlatCap);
                painter.setPen(pen);
                // Both ends are places on the sheet, not offsets from the line's top; the same
                // holds for an image's corner.
                painter.drawLine(QPointF(record.values[0], record.values[1]),
                                 QPointF(record.values[2], record.values[3]));
            } else if (record.isControl(engine::kImageRecord)) {
                const QImage& picture = image(QString::fromStdString(record.text));
                if (picture.isNull())
                    continue;
                QSizeF size(record.values[2], record.values[3]);
                // If either side is missing both are replaced, at three quarters of a point for
                // each pixel: a picture of 200 by 100 becomes 150 by 75.
                if (size.width() <= 0 || size.height() <= 0)
                    size = QSizeF(picture.width() * 0.75, picture.height() * 0.75);
                // The clip cuts what passes the sheet.
                painter.drawImage(QRectF(QPointF(record.values[0], record.values[1]), size), picture);
            } else if (record.isText() && !record.text.empty()) {
                const QFont font = fontOf(record);
                const QRectF where = textRect(placed, record);
                // The painter wants the baseline, which lies the font's descent above the bottom
                // of the text's rectangle.
                const qreal baseline = where.bottom() - styledFont(record).metrics.descent();
                const QColor colour = colourOf(record.colour, Qt::black);
                // Outlined text is drawn as the contour of its letters with a half-point pen, and
                // the loop goes on so that it is not filled as well.
                if ((record.style & 8) != 0) {
                    QPainterPath path;
                    path.addText(QPointF(where.left(), baseline), font, shown(record.text));
                    painter.strokePath(path, QPen(colour, 0.5));
                    continue;
                }
                painter.setFont(font);
                painter.setPen(colour);
                painter.drawText(QPointF(where.left(), baseline), shown(record.text));
            }
        }
    }
    painter.restore();
}

// The point is in sheet points, as paintPage() draws. The first text whose rectangle holds it
// wins. The cell names its line by the number in the whole report, so cellText() and drillAt()
// need no page.
std::optional<StyledCell> StyledReportPages::cellAt(int page, QPointF point) const
{
    if (page < 0 || page >= pageCount())
        return std::nullopt;
    for (const PlacedLine& placed : pages_[static_cast<size_t>(page)]) {
        const std::vector<DisplayRecord>& records = records_[static_cast<size_t>(placed.line)];
        for (size_t r = 0; r < records.size(); ++r) {
            if (!records[r].isText() || records[r].text.empty())
                continue;
            if (textRect(placed, records[r]).contains(point))
                return StyledCell{placed.line, static_cast<int>(r)};
        }
    }
    return std::nullopt;
}

// Trailing spaces are cut and leading ones kept. A cell out of range gives an empty text.
QString StyledReportPages::cellText(StyledCell cell) const
{
    if (cell.line < 0 || static_cast<size_t>(cell.line) >= records_.size())
        return {};
    const std::vector<DisplayRecord>& records = records_[static_cast<size_t>(cell.line)];
    if (cell.record < 0 || static_cast<size_t>(cell.record) >= records.size())
        return {};
    QString text = shown(records[static_cast<size_t>(cell.record)].text);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// Finds the procedure that the cell's style names and fills its parameters from the other cells of
// the same line. Nothing is answered for a bad cell or one without a known procedure.
std::optional<DrillCall> StyledReportPages::drillAt(StyledCell cell) const
{
    if (cell.line < 0 || static_cast<size_t>(cell.line) >= records_.size())
        return std::nullopt;
    const std::vector<DisplayRecord>& records = records_[static_cast<size_t>(cell.line)];
    if (cell.record < 0 || static_cast<size_t>(cell.record) >= records.size())
        return std::nullopt;
    const int16_t number = records[static_cast<size_t>(cell.record)].drill;
    const auto& procedures = report_.header.procedures;
    const auto procedure =
        std::find_if(procedures.begin(), procedures.end(),
                     [number](const engine::StyledReportProcedure& p) { return p.number == number; });
    // A negative number means no drill-down, whatever the list holds. This test must come before
    // the procedure is read.
    if (number < 0 || procedure == procedures.end())
        return std::nullopt;
    DrillCall call;
    call.procedure = shown(procedure->name);
    // A line of a report wider than its page is on one panel; a column has its place on the
    // panels that print it, and no cell on the others.
    const int16_t panel = report_.lines[static_cast<size_t>(cell.line)].secondWord;
    for (const engine::StyledReportParameter& parameter : procedure->parameters) {
        QString value;
        const auto& columns = report_.header.columns;
        // A column with a negative panel belongs to every panel; one with panel 1 matches only
        // lines whose second word is 1.
        const auto column = std::find_if(columns.begin(), columns.end(), [&](const engine::StyledReportColumn& c) {
            return c.column == parameter.column && (c.panel < 0 || c.panel == panel);
        });
        if (column != columns.end()) {
            // The line's cell in the column: the text that lies within the column's extent.
            for (size_t r = 0; r < records.size(); ++r) {
                if (!records[r].isText() || records[r].text.empty())
                    continue;
                const auto [left, right] = textExtent(records[r]);
                // The middle decides, so a text that sticks out a little still counts: one from
                // 125 to 165 has its middle at 145 and belongs to a column from 100 to 160.
                const qreal middle = (left + right) / 2;
                if (middle >= column->left && middle <= column->right) {
                    value = cellText(StyledCell{cell.line, static_cast<int>(r)});
                    break;
                }
            }
        }
        // A parameter without a column or a matching text is still passed, with an empty value, so
        // the call keeps all its parameters in order.
        call.parameters.emplace_back(shown(parameter.text), value);
    }
    return call;
}

// Form feeds stand between pages, so three pages have two. Cells of a line follow in record order
// with two spaces between them, and a line without text leaves no empty line.
QString StyledReportPages::text() const
{
    QString out;
    for (size_t p = 0; p < pages_.size(); ++p) {
        if (p > 0)
            out += QLatin1Char('\f');
        for (const PlacedLine& placed : pages_[p]) {
            QStringList cells;
            const std::vector<DisplayRecord>& records = records_[static_cast<size_t>(placed.line)];
            for (size_t r = 0; r < records.size(); ++r)
                if (records[r].isText() && !records[r].text.empty())
                    cells << cellText(StyledCell{placed.line, static_cast<int>(r)});
            if (!cells.isEmpty())
                out += cells.join(QStringLiteral("  ")) + QLatin1Char('\n');
        }
    }
    return out;
}

}  // namespace zolva::engineif
