// The FOR-report line former: the rows of a FOR statement (tag rows with the data of their
// values, text rows, bars, RECAP and DATA rows, page breaks) formed into report lines from the
// row work file and the data rows the sort delivers, with the rows posted to their POST files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/blocks/value_locator.h"
#include "engine/blocks/work_pool.h"

namespace zolva::engine::output {

// One line of a FOR report.
struct ForLine {
    enum class Kind { values, text, bar, pageBreak };
    Kind kind = Kind::values;
    // values: the row's locators, as the report line's FORMAT takes them.
    std::vector<ValueLocator> locators;
    // values: the columns formatted on their own (locator index from 1, its FORMAT text).
    std::vector<std::pair<int32_t, std::string>> ownFormats;
    // text: the text; bar: the bar character.
    std::string text;
    // The row's label (its first 12 characters name the row's style) and its line code as the
    // style sheet sees it (1 tag, 2 text, 3 bar, 4 RECAP, 5 DATA, 6 page break).
    std::string label;
    int32_t lineCode = 1;
};

// How a caller uses it (the print pass, and a HOLD pass the same way without the text, bar and
// page-break lines):
//   ForLineFormer former;
//   if (!former.setUp(detailFormat, currentLocators)) ... (message issued, error byte set)
//   for each data row the sort delivers (ROWVAL current, PAGCNT's heading level set):
//       if (former.startsGroup()) for (line : former.groupLines()) write it;
//       former.addRow();
//   at the end of the data: for (line : former.groupLines()) write it; former.finish();
// A values line is formatted with the report line's FORMAT (formatLine gives the text, with the
// columns formatted on their own in place). finish() writes the POST files whole and releases
// the work space; nothing is kept for the next report.
class ForLineFormer {
public:
    ForLineFormer();
    ~ForLineFormer();
    ForLineFormer(const ForLineFormer&) = delete;
    ForLineFormer& operator=(const ForLineFormer&) = delete;

    // Reads the row records and lays out the row matrix and the column spans, from the report
    // line's FORMAT text and the first data row's locators. False, with the message issued and
    // the error byte set, when the row file cannot be read or there is no work space.
    bool setUp(std::string_view detailFormat, std::span<const ValueLocator> locators, bool forHold = false);
    // True when the current data row begins a new group of FOR rows (a sort field above the
    // FOR field changed) and the previous group's lines are due.
    bool startsGroup() const;
    // Takes the current data row (ROWVAL) into the row matrix.
    void addRow();
    // The lines of the group collected so far, in the order of the rows; the group is then
    // empty. RECAP rows are computed first; POST records are kept for finish().
    std::vector<ForLine> groupLines();
    // The line's text: the values formatted, the columns with their own FORMAT placed in their
    // spans (filled with "*" when they do not fit).
    std::string formatLine(const ForLine& line) const;
    // The report line's FORMAT text.
    const std::string& lineFormat() const;
    // The printed column (from 1) in which a text row starts: the row-label column, else the
    // first.
    int32_t textColumn() const;
    // The line with the values of the sort fields above the FOR field shown again (the first
    // values line of a page).
    void showKeys(ForLine& line) const;
    // A text row's line: the text from the first position of the row-label column (of the first
    // column when the row label is not printed).
    std::string textLine(std::string_view text) const;
    // The bar line: the bar character over the span of every value column.
    std::string barLine(char bar, int32_t length) const;
    // Writes the POST files, each whole through a temporary file; message 350 for one that
    // cannot be written. Releases the work space.
    void finish();

    // The first and last print position (from 1) of each value column's span, 0 when it has none.
    const std::vector<std::pair<int32_t, int32_t>>& spans() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace zolva::engine::output
