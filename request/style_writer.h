// The style sheet writer: the look of a painted report (page settings, fonts, colours, grids,
// images, the styles of headings, footings, columns and break lines) as the text of a style
// sheet. The canvas describes its report in a PaintedReport; the writer emits the declarations
// in their fixed order.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "request/request_model.h"
#include "request/style_records.h"

namespace zolva::request {

// The style of one report item: its font and text colour, its grids and whether each follows
// the report's setting, and its background colour.
struct PaintedItemStyle {
    CFontColor font;
    std::int16_t hGrid = 0;
    std::int16_t vGrid = 0;
    bool hGridFollowsReport = true;
    bool vGridFollowsReport = true;
    std::uint32_t back = kWhite;
};

// A heading, footing, sub-heading or sub-footing item: its style and its elements.
struct PaintedHeading {
    PaintedItemStyle style;
    std::vector<const CHeadingElement*> elements;
};

// One column of the sort/group list order.
struct PaintedColumn {
    enum Kind : int { kAcross = 0, kBy = 1, kPrint = 3, kSum = 4, kFor = 21 };
    int kind = kSum;
    bool visible = true;
    bool reserved = false;  // a verb column the layout keeps a place for
    PaintedItemStyle title;
    PaintedItemStyle data;
    std::vector<PaintedHeading> subheads;
    std::vector<PaintedHeading> subfoots;
    std::vector<PaintedItemStyle> subtotals;
    std::vector<PaintedItemStyle> recaps;
};

// One column of the canvas's display order, for the order lines.
struct PaintedOrder {
    enum Kind : int { kBy, kVerb, kRowTotal, kOther };
    int kind = kOther;
    bool hidden = false;
    bool acrossMember = false;
    bool reserved = false;
    int columnNumber = 0;
    int sequenceNumber = 0;
};

// The per-kind styles of the painter's report settings: 0 PRINT, 1 SUM, 2 to 4 the sort kinds.
struct PainterKindStyle {
    CFontColor titleFont;
    CFontColor dataFont;
    std::uint32_t titleBack = kWhite;
    std::uint32_t dataBack = kWhite;
};

struct PaintedReport {
    // Page settings.
    int paperIndex = 0;
    bool landscape = false;
    std::int16_t units = 0;  // 0 inches, 1 centimetres, other points
    bool squeeze = false;
    float topMargin = 0.5f;
    float bottomMargin = 0.5f;
    double leftMarginInches = 0.5;
    double rightMarginInches = 0.5;
    int printerPixelsPerInchY = 300;

    // The report's own style.
    CFontColor defaultFont;
    std::array<PainterKindStyle, 5> kindStyles;
    std::int16_t hGrid = 0;
    std::int16_t vGrid = 0;
    std::uint32_t back = kWhite;

    const CPainterObList* images = nullptr;  // the request's CReportImage records
    PaintedHeading pageHeading;
    PaintedHeading pageFooting;
    bool hasAcross = false;
    bool countsVerbColumns = false;
    bool countsPrintColumns = false;
    int byColumnCount = 0;
    PaintedItemStyle rowTotalTitle;
    PaintedItemStyle rowTotal;
    CFontColor columnTotalFont;
    std::vector<PaintedColumn> columns;  // in sort/group list order
    std::vector<PaintedOrder> order;     // the display order; empty when it cannot be built
};

// The style sheet text of the report (each declaration ending in "$", lines in CR LF). The
// colour names come from the style library's table; paperName gives the page setup's paper
// name of an index.
QString WriteStyleSheetBody(const PaintedReport& report, const std::function<QString(int)>& paperName);

// The paper name of the engine's page-size table at that index (empty outside the table).
QString EnginePaperName(int index);

// The style library's name of a colour (the nearest of its table), as the writer writes it.
QString ColourName(std::uint32_t rgb);

}  // namespace zolva::request
