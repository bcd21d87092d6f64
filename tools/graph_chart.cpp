// The graph's points, its looks, and the chart drawn from them.
#include "tools/graph_chart.h"

#include "platform/win/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace zolva::tools {

namespace {

// Reads the engine's graph file and a look file into plain structures and paints them as bars or a
// pie. Both readers decode their bytes through oemText, and a file with a bad line yields an error
// text instead of a half-filled result. DrawGraph is the one painting routine: the widget, the
// picture and the printer each hand it a painter and a rectangle. It indexes the series by point
// without checking, so it depends on the equal counts that ParseGraphPoints enforces. Saving goes
// through GraphPicture, which paints into an image first.
QString oemText(const QByteArray& bytes)
{
    return QString::fromStdString(zolva::win::oemToUtf8(std::string_view(bytes.constData(), bytes.size())));
}

// Leaves out untouched and answers false for anything but the two words, so the caller can report
// the line as bad.
bool onOff(const QString& value, bool& out)
{
    if (value.compare(QStringLiteral("on"), Qt::CaseInsensitive) == 0)
        out = true;
    else if (value.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0)
        out = false;
    else
        return false;
    return true;
}

// A step of the value axis: 1, 2 or 5 times a power of ten, for about five lines.
double niceStep(double range)
{
    // Without a range there is no logarithm to take; a step of 1 still gives a usable axis.
    if (range <= 0)
        return 1;
    // A range of 37 gives rough 7.4 and power 1; 1, 2 and 5 are too small, so the step is 10. A
    // range of 15 gives rough 3 and the step 5.
    const double rough = range / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (rough <= m * power)
            return m * power;
    }
    return 10 * power;
}

// Values within 1e-9 of a whole number lose their decimals, which hides the drift of repeatedly
// added steps: 30 gives "30", 2.5 gives "2.50".
QString numberText(double value)
{
    return std::fabs(value - std::round(value)) < 1e-9 ? QString::number(static_cast<long long>(std::llround(value)))
                                                       : QString::number(value, 'f', 2);
}

}  // namespace

// Accepts the file only as a whole: a wrong first line, an unknown keyword or a series of the
// wrong length leaves points unset and error filled. HEADING, FOOTING and SERIES lines add up; for
// the other keywords the last line wins.
GraphPointsRead ParseGraphPoints(const QByteArray& bytes)
{
    GraphPointsRead read;
    const QStringList lines = oemText(bytes).split(u'\n');
    if (lines.isEmpty() || lines[0].trimmed() != u"ZOLVA GRAPH 1") {
        read.error = QStringLiteral("not a graph file");
        return read;
    }
    GraphPoints points;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        QString line = lines[n];
        // Only the carriage return is cut. Trimming would also take a tab at the end, and with it
        // an empty last value: "X", "Year", "A" and an empty field must stay two points.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(u'\t');
        const QString& key = parts[0];
        // Empty when the line has no tab, so a keyword alone is not an error.
        const QString value = parts.value(1);
        if (key == u"HEADING") {
            points.heading.append(value);
        } else if (key == u"FOOTING") {
            points.footing.append(value);
        } else if (key == u"PIE") {
            points.pie = value == u"ON";
        } else if (key == u"ORIENT") {
            points.horizontal = value == u"BY";
        } else if (key == u"LOOK") {
            points.look = value;
        } else if (key == u"OUTPUT") {
            // An output word that is not one of the three named here means the screen.
            points.output = value == u"PRINTER" ? GraphPoints::Output::Printer
                            : value == u"FILE"  ? GraphPoints::Output::File
                            : value == u"FORM"  ? GraphPoints::Output::Form
                                                : GraphPoints::Output::Screen;
            points.target = parts.value(2);
        } else if (key == u"X") {
            points.xTitle = value;
            points.x = parts.mid(2);
        } else if (key == u"SERIES") {
            GraphSeries series;
            series.title = value;
            for (const QString& number : parts.mid(2)) {
                bool ok = false;
                const double v = number.toDouble(&ok);
                // A number that cannot be read counts as 0 rather than being skipped, so the later
                // values keep their points: "1", "", "3" becomes 1, 0, 3.
                series.values.push_back(ok ? v : 0.0);
            }
            points.series.push_back(series);
        } else {
            read.error = QStringLiteral("line %1 is not understood: %2").arg(n + 1).arg(line);
            return read;
        }
    }
    // Checked after all lines are read, since a SERIES line may come before the X line. Three
    // points with a series of two values fail here; DrawGraph would otherwise read past the end of
    // the values.
    for (const GraphSeries& series : points.series) {
        if (series.values.size() != static_cast<std::size_t>(points.x.size())) {
            read.error = QStringLiteral("the series %1 has %2 values for %3 points")
                             .arg(series.title)
                             .arg(series.values.size())
                             .arg(points.x.size());
            return read;
        }
    }
    read.points = points;
    return read;
}

GraphPointsRead ReadGraphPoints(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        GraphPointsRead read;
        read.error = file.errorString();
        return read;
    }
    return ParseGraphPoints(file.readAll());
}

// Fills a local look and hands it over only when every line was understood. After any failure the
// caller gets the standard look together with the error, so the result can be drawn either way.
GraphLookRead ReadGraphLook(const QString& path)
{
    GraphLookRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), file.errorString());
        return read;
    }
    GraphLook look;
    const QStringList lines = oemText(file.readAll()).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // A line that begins with "#" is a comment (colours begin with it too).
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // The first "=" divides the line, so the value may contain more of them. A line without
        // one, or with nothing before it, ends as an error below.
        const qsizetype equals = line.indexOf(u'=');
        const QString key = equals > 0 ? line.left(equals).trimmed().toLower() : QString();
        const QString value = equals > 0 ? line.mid(equals + 1).trimmed() : QString();
        bool ok = equals > 0 && !value.isEmpty();
        if (ok && key == u"background") {
            look.background = QColor::fromString(value);
            ok = look.background.isValid();
        } else if (ok && key == u"foreground") {
            look.foreground = QColor::fromString(value);
            ok = look.foreground.isValid();
        } else if (ok && key == u"colours") {
            // The list replaces the standard colours instead of adding to them.
            look.colours.clear();
            for (const QString& name : value.split(u',')) {
                const QColor colour = QColor::fromString(name.trimmed());
                // One bad name makes the whole line bad, even when good ones follow it. The
                // invalid colour is still stored, but the look holding it is then dropped.
                ok = ok && colour.isValid();
                look.colours.push_back(colour);
            }
        } else if (ok && key == u"font") {
            look.font = value;
        } else if (ok && (key == u"heading size" || key == u"text size")) {
            const int size = value.toInt(&ok);
            // Sizes from 4 to 72 are taken. The value is stored before ok is tested, which does no
            // harm because a bad line discards the look.
            ok = ok && size >= 4 && size <= 72;
            (key == u"heading size" ? look.headingSize : look.textSize) = size;
        } else if (ok && (key == u"grid" || key == u"legend")) {
            ok = onOff(value, key == u"grid" ? look.grid : look.legend);
        } else {
            ok = false;
        }
        if (!ok) {
            read.error =
                QStringLiteral("%1, line %2: %3").arg(QFileInfo(path).fileName()).arg(n + 1).arg(lines[n].trimmed());
            read.look = GraphLook();
            return read;
        }
    }
    read.look = look;
    return read;
}

// An empty name is no error and gives the standard look. A name without a file gives the standard
// look too, but with an error text.
GraphLookRead LookOfName(const QString& name, const QString& directory)
{
    if (name.isEmpty())
        return {};
    const QDir dir(directory);
    // The directory is searched instead of opening name plus ".tdl", so that "BLUE" finds
    // "blue.tdl" on a file system that tells case apart.
    for (const QString& file : dir.entryList({QStringLiteral("*.tdl")}, QDir::Files)) {
        if (QFileInfo(file).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return ReadGraphLook(dir.filePath(file));
    }
    GraphLookRead read;
    read.error = QStringLiteral("no look %1").arg(name);
    return read;
}

// Lays the chart out by shrinking inner step by step: heading lines off the top, footing lines off
// the bottom, the legend off the right. The plot gets what is left, so these steps must come
// before it is measured. Each way out restores the painter saved at the start.
void DrawGraph(QPainter& painter, const QRect& area, const GraphPoints& points, const GraphLook& look)
{
    painter.save();
    painter.fillRect(area, look.background);
    painter.setPen(look.foreground);
    QFont headingFont(look.font, look.headingSize, QFont::Bold);
    QFont textFont(look.font, look.textSize);
    QRect inner = area.adjusted(16, 12, -16, -12);
    painter.setFont(headingFont);
    // Measured for the painter's own device, because the same point size covers far more pixels on
    // a printer than on a screen.
    const int headingHeight = QFontMetrics(headingFont, painter.device()).height();
    for (const QString& line : points.heading) {
        painter.drawText(QRect(inner.left(), inner.top(), inner.width(), headingHeight), Qt::AlignHCenter, line);
        inner.setTop(inner.top() + headingHeight);
    }
    // Room between the heading and the chart's top line.
    if (!points.heading.isEmpty())
        inner.setTop(inner.top() + headingHeight / 2);
    painter.setFont(textFont);
    const QFontMetrics text(textFont, painter.device());
    // Runs backwards, since each line is set at the bottom of the room left: the last line comes
    // lowest and the first ends on top.
    for (qsizetype n = points.footing.size() - 1; n >= 0; --n) {
        painter.drawText(QRect(inner.left(), inner.bottom() - text.height(), inner.width(), text.height()),
                         Qt::AlignHCenter, points.footing[n]);
        inner.setBottom(inner.bottom() - text.height());
    }
    // Colours repeat when they run out: with six, the entry at index 6 takes the colour at index
    // 0. A look without colours draws in grey.
    const auto colour = [&](std::size_t n) {
        return look.colours.empty() ? Qt::gray : look.colours[n % look.colours.size()];
    };

    // The legend: one entry a series (a slice for a pie).
    const bool pie = points.pie;
    // The place of an entry here is also its colour number, so the order must match the order in
    // which slices or bars are drawn.
    QStringList legend;
    if (pie) {
        legend = points.x;
    } else {
        for (const GraphSeries& series : points.series)
            legend.append(series.title);
    }
    if (look.legend && !legend.isEmpty()) {
        int widest = 0;
        for (const QString& entry : legend)
            widest = std::max(widest, text.horizontalAdvance(entry));
        // Room for the widest entry, its colour box and a gap, but at most a third of the width;
        // longer entries are elided.
        const int legendWidth = std::min(widest + text.height() + 12, inner.width() / 3);
        QRect box(inner.right() - legendWidth, inner.top() + 8, legendWidth, text.height());
        // Entries below the bottom of the room are left out rather than drawn over the footing.
        for (qsizetype n = 0; n < legend.size() && box.bottom() < inner.bottom(); ++n) {
            painter.fillRect(QRect(box.left(), box.top() + 2, text.height() - 4, text.height() - 4),
                             colour(static_cast<std::size_t>(n)));
            painter.drawText(box.adjusted(text.height() + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             text.elidedText(legend[n], Qt::ElideRight, legendWidth - text.height() - 2));
            box.translate(0, text.height() + 2);
        }
        inner.setRight(inner.right() - legendWidth - 12);
    }
    // With nothing to plot, the heading, footing and legend title entries already drawn remain.
    if (points.x.isEmpty() || points.series.empty()) {
        painter.restore();
        return;
    }

    if (pie) {
        // The slices of the first series.
        const std::vector<double>& values = points.series.front().values;
        // Negative values count as 0 here and in the spans below, so they take no part of the
        // circle. With a total of 0 no slice is drawn, which also keeps the division from a zero
        // divisor.
        double total = 0;
        for (double v : values)
            total += std::max(v, 0.0);
        const int side = std::min(inner.width(), inner.height()) - 20;
        const QRect circle(inner.center().x() - side / 2, inner.center().y() - side / 2, side, side);
        // Qt measures pie angles in sixteenths of a degree, counterclockwise from three o'clock.
        // So this starts at twelve, and negative spans run clockwise: values 1 and 3 give -1440
        // and -4320, together the full -5760.
        int start = 90 * 16;
        for (std::size_t n = 0; n < values.size() && total > 0; ++n) {
            const int span = static_cast<int>(std::lround(-360.0 * 16 * std::max(values[n], 0.0) / total));
            painter.setBrush(colour(n));
            painter.drawPie(circle, start, span);
            start += span;
        }
        painter.restore();
        return;
    }

    // Both ends start from 0, so the axis contains zero even when all values lie on one side of
    // it; the bars grow from there.
    double low = 0;
    double high = 0;
    for (const GraphSeries& series : points.series) {
        for (double v : series.values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    const double step = niceStep(high - low);
    // The ends move outwards to whole steps. Values from -3 to 12 have the range 15 and the step
    // 5, so the axis runs from -5 to 15.
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    // When all values are 0 both ends are 0; the axis then runs from 0 to 1, and position has a
    // range to divide by.
    if (high <= low)
        high = low + step;
    const bool across = points.horizontal;
    // Room for the value labels and the point labels.
    int valueWidth = 0;
    // The half step of slack keeps the top line when added steps end slightly above high. The loop
    // that draws the lines uses the same bound, so each label drawn there was measured here.
    for (double v = low; v <= high + step / 2; v += step)
        valueWidth = std::max(valueWidth, text.horizontalAdvance(numberText(v)));
    int labelWidth = 0;
    for (const QString& x : points.x)
        labelWidth = std::max(labelWidth, text.horizontalAdvance(x));
    QRect plot = inner;
    if (across) {
        // Point labels stand on the left here, and may take at most a quarter of the width; the
        // values go below the plot.
        plot.setLeft(plot.left() + std::min(labelWidth, inner.width() / 4) + 8);
        plot.setBottom(plot.bottom() - text.height() - 4);
    } else {
        plot.setLeft(plot.left() + valueWidth + 8);
        plot.setBottom(plot.bottom() - text.height() - 4);
    }
    // Maps a value to a pixel along the value axis. Upright charts subtract from the bottom
    // because y grows downwards: with an axis from 0 to 40, the value 10 lies a quarter of the
    // height above it.
    const auto position = [&](double v) {
        const double share = (v - low) / (high - low);
        return across ? plot.left() + share * plot.width() : plot.bottom() - share * plot.height();
    };
    // The value lines.
    for (double v = low; v <= high + step / 2; v += step) {
        const int at = static_cast<int>(std::lround(position(v)));
        // Without a grid the lines are drawn transparent, and the value labels still appear.
        painter.setPen(look.grid ? QColor(look.foreground.red(), look.foreground.green(), look.foreground.blue(), 60)
                                 : Qt::transparent);
        if (across)
            painter.drawLine(at, plot.top(), at, plot.bottom());
        else
            painter.drawLine(plot.left(), at, plot.right(), at);
        painter.setPen(look.foreground);
        if (across)
            painter.drawText(QRect(at - 40, plot.bottom() + 2, 80, text.height()), Qt::AlignHCenter, numberText(v));
        else
            painter.drawText(QRect(inner.left(), at - text.height() / 2, valueWidth, text.height()),
                             Qt::AlignRight | Qt::AlignVCenter, numberText(v));
    }
    // The bars: a group for each point, a bar for each series.
    const int groups = static_cast<int>(points.x.size());
    const int seriesCount = static_cast<int>(points.series.size());
    // Bars fill 80 per cent of a group, with a tenth free on each side. A plot 600 wide with 3
    // points and 2 series has groups of 200 and bars of 80, the first group's starting at 20 and
    // 100.
    const double groupSize = (across ? plot.height() : plot.width()) / static_cast<double>(groups);
    const double barSize = std::max(1.0, groupSize * 0.8 / seriesCount);
    const double zero = position(std::clamp(0.0, low, high));
    painter.setPen(Qt::NoPen);
    for (int g = 0; g < groups; ++g) {
        const double groupStart = (across ? plot.top() : plot.left()) + g * groupSize + groupSize * 0.1;
        for (int s = 0; s < seriesCount; ++s) {
            const double v = points.series[static_cast<std::size_t>(s)].values[static_cast<std::size_t>(g)];
            const double end = position(v);
            const double from = groupStart + s * barSize;
            // Taking the smaller end and the absolute length keeps the rectangle's size positive
            // for values below zero, whose bars lie on the other side of the zero line.
            QRectF bar = across ? QRectF(std::min(zero, end), from, std::fabs(end - zero), barSize)
                                : QRectF(from, std::min(zero, end), barSize, std::fabs(end - zero));
            painter.fillRect(bar, colour(static_cast<std::size_t>(s)));
        }
        // The bars need no pen but the label does, so the pen is switched on here and off again
        // for the next group.
        painter.setPen(look.foreground);
        const QString& label = points.x[g];
        // Upright groups narrower than the height of a text line get no label; wider ones get
        // theirs elided to the group's width.
        if (across)
            painter.drawText(QRectF(inner.left(), groupStart, plot.left() - inner.left() - 4, groupSize * 0.8),
                             Qt::AlignRight | Qt::AlignVCenter, label);
        else if (groupSize >= text.height())
            painter.drawText(QRectF(groupStart - groupSize * 0.1, plot.bottom() + 2, groupSize, text.height()),
                             Qt::AlignHCenter, text.elidedText(label, Qt::ElideRight, static_cast<int>(groupSize)));
        painter.setPen(Qt::NoPen);
    }
    // The axes come last so that the bars do not cover them.
    painter.setPen(look.foreground);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.restore();
}

QImage GraphPicture(const GraphPoints& points, const GraphLook& look, const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(look.background);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawGraph(painter, picture.rect(), points, look);
    return picture;
}

QString SaveGraphPicture(const GraphPoints& points, const GraphLook& look, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A picture that fails to encode must not be committed: cancelling keeps whatever stood at
    // path before.
    if (!GraphPicture(points, look).save(&file, "PNG")) {
        file.cancelWriting();
        return QStringLiteral("the picture cannot be written");
    }
    // Errors held back while writing, such as a full disk, show up here, so success is known only
    // after the commit.
    if (!file.commit())
        return file.errorString();
    return {};
}

// The painter's viewport is the drawing area in device pixels. The result is also false when the
// painter cannot finish.
bool PrintGraph(const GraphPoints& points, const GraphLook& look, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    DrawGraph(painter, painter.viewport(), points, look);
    return painter.end();
}

// Keeps its own points and look, so the chart does not depend on the caller's objects living on.
CGraphChartView::CGraphChartView(GraphPoints points, GraphLook look, QWidget* parent)
    : QWidget(parent),
      points_(std::move(points)),
      look_(std::move(look))
{
    setMinimumSize(320, 240);
    resize(720, 520);
}

// Lays out the whole chart anew from the stored points at the current size, so resizing needs no
// code of its own.
void CGraphChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawGraph(painter, rect(), points_, look_);
}

}  // namespace zolva::tools
