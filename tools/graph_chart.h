// The chart of a graph request's points: read from the engine's graph file, drawn as bars
// (up for ACROSS, across for BY) or as a pie, with the heading, the footing and a look; shown
// in a window, printed, or saved as a picture.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;
class QPrinter;

namespace zolva::tools {

// The points of one graph, as the engine's graph file gives them. The file is text of ours,
// one item a line, a keyword and its value separated by a tab:
//   ZOLVA GRAPH 1            (first line)
//   HEADING / FOOTING text   (one line each of the heading or footing)
//   PIE ON|OFF, ORIENT ACROSS|BY, LOOK name
//   OUTPUT SCREEN | PRINTER | FILE name | FORM form.control
//   X title, then a tab-separated value for every point
//   SERIES title, then a tab-separated number for every point
struct GraphSeries {
    QString title;
    std::vector<double> values;
};
struct GraphPoints {
    QStringList heading;
    QStringList footing;
    bool pie = false;
    bool horizontal = false;  // BY: bars across
    QString look;
    enum class Output { Screen, Printer, File, Form } output = Output::Screen;
    QString target;  // the file or the form.control
    QString xTitle;
    QStringList x;
    std::vector<GraphSeries> series;
};
struct GraphPointsRead {
    std::optional<GraphPoints> points;
    QString error;  // why the file cannot be used
};
GraphPointsRead ReadGraphPoints(const QString& path);
GraphPointsRead ParseGraphPoints(const QByteArray& text);

// A look: key = value lines (a line that begins with "#" is a comment). Keys: background, foreground, colours (a
// comma list), font, heading size, text size, grid (on or off), legend (on or off).
struct GraphLook {
    QColor background = Qt::white;
    QColor foreground = Qt::black;
    std::vector<QColor> colours = {QColor(0x33, 0x66, 0xcc), QColor(0xdc, 0x39, 0x12), QColor(0xff, 0x99, 0x00),
                                   QColor(0x10, 0x96, 0x18), QColor(0x99, 0x00, 0x99), QColor(0x00, 0x99, 0xc6)};
    QString font = QStringLiteral("DejaVu Sans");
    int headingSize = 14;
    int textSize = 9;
    bool grid = true;
    bool legend = true;
};
struct GraphLookRead {
    GraphLook look;
    QString error;  // the line that was not understood, with its number; empty when read
};
GraphLookRead ReadGraphLook(const QString& path);
// The look file of a name (the name as written in the request, its ".tdl" added) in the look
// directory; the standard look when there is none, with the error of a bad one.
GraphLookRead LookOfName(const QString& name, const QString& directory);

// Draws the chart into the rectangle.
void DrawGraph(QPainter& painter, const QRect& area, const GraphPoints& points, const GraphLook& look);
// The chart as a picture of that size.
QImage GraphPicture(const GraphPoints& points, const GraphLook& look, const QSize& size = QSize(800, 600));
// Saves the picture as PNG at path through a temporary file beside it and a rename; an empty
// text when written, else why not (nothing is left behind).
QString SaveGraphPicture(const GraphPoints& points, const GraphLook& look, const QString& path);
// Prints the chart on one page; false when the printer does not start.
bool PrintGraph(const GraphPoints& points, const GraphLook& look, QPrinter& printer);

// The chart window.
class CGraphChartView : public QWidget {
    Q_OBJECT
public:
    CGraphChartView(GraphPoints points, GraphLook look, QWidget* parent = nullptr);
    const GraphPoints& points() const { return points_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GraphPoints points_;
    GraphLook look_;
};

}  // namespace zolva::tools
