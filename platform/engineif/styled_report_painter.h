// A styled report file laid out in pages and painted with QPainter: the report window shows
// it and prints it with the same code.
#pragma once

#include "platform/records/styled_report_file.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace zolva::engineif {

// A text cell of the report: the display line and the record in it.
struct StyledCell {
    int line = 0;
    int record = 0;
};

// What a double click on a drill-down cell runs: the procedure and its parameters, each the
// parameter's name and the value of the column it names on the cell's line (trailing blanks
// dropped; empty when the line has no cell in that column).
struct DrillCall {
    QString procedure;
    std::vector<std::pair<QString, QString>> parameters;
};

class StyledReportPages {
public:
    explicit StyledReportPages(engine::StyledReport report);

    int pageCount() const { return static_cast<int>(pages_.size()); }
    // The sheet in points as it lies (landscape wider than tall). A screen page (the SCREEN
    // page size) is as wide as the report's widest line.
    QSizeF pageSize() const { return pageSize_; }
    const engine::StyledReportHeader& header() const { return report_.header; }

    // Paints one page on a painter whose units are points, the sheet's corner at 0, 0. The
    // sheet's paper colour is the caller's.
    void paintPage(QPainter& painter, int page) const;

    // The text cell under a point of a page (points), if any.
    std::optional<StyledCell> cellAt(int page, QPointF point) const;
    // The cell's text as shown.
    QString cellText(StyledCell cell) const;
    // The drill-down call of the cell; none when its style names no procedure of the report.
    std::optional<DrillCall> drillAt(StyledCell cell) const;

    // The report's texts: a line's cells in their order separated by two blanks, lines by a
    // line end, pages by a form feed.
    QString text() const;

private:
    struct PlacedLine {
        int line = 0;
        qreal top = 0;
        qreal height = 0;
        qreal bottom = 0;  // the line's text bottom: its height less the space below
    };

    struct StyledFont {
        QFont font;
        QFontMetricsF metrics;
    };
    QFont fontOf(const engine::DisplayRecord& record) const;
    // The font of a record's font number, size and style, made once.
    const StyledFont& styledFont(const engine::DisplayRecord& record) const;
    // Where a text record's text lies, in points of the page.
    QRectF textRect(const PlacedLine& placed, const engine::DisplayRecord& record) const;
    // Its horizontal extent in text positions (from the left margin), as the columns give theirs.
    std::pair<qreal, qreal> textExtent(const engine::DisplayRecord& record) const;
    const QImage& image(const QString& path) const;

    engine::StyledReport report_;
    std::vector<std::vector<engine::DisplayRecord>> records_;  // the decoded lines
    std::vector<std::vector<PlacedLine>> pages_;
    QSizeF pageSize_;
    QHash<int, QString> families_;  // font number to family
    mutable QHash<QString, QImage> images_;
    mutable QHash<quint64, StyledFont> fonts_;
};

}  // namespace zolva::engineif
