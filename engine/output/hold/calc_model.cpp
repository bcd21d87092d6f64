// HOLD FORMAT CALC, CALCC and CALCB: the ZOLCALC model procedure (NAME.ZEX) and, for CALC and
// CALCB, its data file (NAME.DAT), both of 80-column records.
#include "engine/output/hold/calc_model.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/reqsts.h"
#include "engine/output/hold/extract_writers.h"
#include "engine/output/hold/held_columns.h"
#include "engine/output/hold/text_extracts.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"
#include "platform/win/dos_find.h"
#include "platform/win/names.h"

namespace zolva::engine::output {

namespace {

constexpr size_t kRecord = 80;
constexpr int32_t kOnnRow = 700;

// Text cut into 80-column records: a line goes on in the next record when it is longer, and the
// rest of its last record is blank.
class CardFile {
public:
    bool open(const std::string& path) { return out_.open(path, false); }
    bool line(std::string_view text)
    {
        do {
            std::string record(text.substr(0, std::min(text.size(), kRecord)));
            record.resize(kRecord, ' ');
            if (!out_.line(record))
                return false;
            text.remove_prefix(std::min(text.size(), kRecord));
        } while (!text.empty());
        return true;
    }
    bool commit() { return out_.commit(); }
    void discard() { out_.discard(); }

private:
    HeldOutput out_;
};

struct CalcState {
    int32_t variant = 0;  // 0 CALC, 2 CALCC, 3 CALCB
    bool titles = false;
    std::string name;      // the HOLD name: the model's and the data's file name
    std::string dataName;  // the data's ddname: the HOLD name with "$" as its second character
    std::string startText;
    int32_t startRow = 0, startColumn = 0;
    int32_t row = 0;  // the model's next row (CALCC) or the data's next row
    std::vector<HeldRecordColumn> columns;
    CardFile model, data;
};
CalcState calc;

// NUMSLT: the number right-aligned in a 4-character slot.
std::string slot(int32_t value)
{
    std::string digits = std::to_string(value);
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), ' ');
    return digits.substr(digits.size() - 4);
}

std::string cellMove(int32_t row, int32_t column)
{
    return ">" + slot(row) + "," + slot(column) + "#/";
}

// The model's start cell: "." is row 0, column 0; else "row,column".
void readStartCell(std::string_view text)
{
    calc.startText = win::blankPadded(text.substr(0, std::min<size_t>(text.size(), 8)), 8);
    calc.startRow = calc.startColumn = 0;
    if (text.empty() || text.front() == '.') {
        calc.startText = win::blankPadded("0,0", 8);
        return;
    }
    const std::string cell(win::trimBlanks(text));
    const size_t comma = cell.find(',');
    calc.startRow = std::max(0, std::atoi(cell.substr(0, comma).c_str()));
    if (comma != std::string::npos)
        calc.startColumn = std::max(0, std::atoi(cell.substr(comma + 1).c_str()));
}

// A model of the name may be replaced only when a HOLD wrote it: its first record is "CALC".
bool mayReplaceModel(const std::string& name)
{
    const std::optional<std::string> model = win::findNameNoCase(".", name + ".ZEX");
    if (!model)
        return true;
    std::ifstream in(*model, std::ios::binary);
    std::string first;
    std::getline(in, first);
    if (win::trimTrailingSpaces(first) == "CALC")
        return true;
    REQSTS reqsts = engineBlock<REQSTS>();
    reqsts.setMessageNumber(msg::kNotWrittenByHold);
    rtMessage(msg::kNotWrittenByHold, *model);
    reqsts.setErrorByte(1);
    return false;
}

std::string item(const HeldRecordColumn& c, std::string_view end)
{
    if (columnMissing(c))
        return calc.variant == 2 ? std::string(end) : "'  " + std::string(end);
    if (c.type == 6 || c.date)
        return "'" + std::string(win::trimTrailingSpaces(editedValue(c, columnLocator(c)))) + std::string(end);
    return plainNumber(c) + std::string(end);
}

// Row-total columns are totals the model computes: the spreadsheet sums the row, so the data
// leave their cells empty for the formula.
bool rowTotal(const HeldRecordColumn& c)
{
    return c.op == 13 && c.type != 6 && !c.date;
}

bool numeric(const HeldRecordColumn& c)
{
    return c.type != 6 && !c.date;
}

// The first data row of the model, and the model column of held column i (shifted: before the
// typed model moves its start column right by one).
int32_t firstDataRow()
{
    return calc.startRow + (calc.titles ? 2 : 0);
}

int32_t modelColumn(size_t i, bool shifted)
{
    return calc.startColumn + (shifted ? 1 : 0) + static_cast<int32_t>(i);
}

// A formula in pieces, written 75 characters a line.
bool pieces(const std::vector<std::string>& parts)
{
    std::string line;
    bool ok = true;
    for (const std::string& part : parts) {
        if (!line.empty() && line.size() + part.size() > 75) {
            ok = ok && calc.model.line(line);
            line.clear();
        }
        line += part;
    }
    return ok && (line.empty() || calc.model.line(line));
}

// The first totals part: the formula of every row-total column in the first data row, the sum
// of that row's value cells; the totals part copies it to the other rows.
bool firstTotals()
{
    const bool typed = calc.variant == 2;
    const int32_t row = firstDataRow();
    bool ok = true;
    for (size_t t = 0; ok && t < calc.columns.size(); ++t) {
        if (!rowTotal(calc.columns[t]))
            continue;
        std::vector<std::string> parts = {">" + slot(row) + "," + slot(modelColumn(t, typed)) + "#//FJR#/", "SUM("};
        for (size_t i = 0; i < calc.columns.size(); ++i)
            if (calc.columns[i].keyLevel == 0 && numeric(calc.columns[i]) && !rowTotal(calc.columns[i]))
                parts.push_back("{" + slot(row) + "," + slot(modelColumn(i, typed)) + "},");
        parts.push_back(")#/");
        ok = pieces(parts);
    }
    return ok;
}

bool start()
{
    HLDNAM hldnam = engineBlock<HLDNAM>();
    calc = CalcState{};
    calc.variant = hldnam.calcVariant();
    calc.titles = hldnam.calcTitles() != 0;
    calc.name = std::string(win::trimTrailingSpaces(hldnam.holdName()));
    calc.dataName = calc.name;
    if (calc.dataName.size() >= 2)
        calc.dataName[1] = '$';
    readStartCell(win::trimTrailingSpaces(hldnam.calcStartCell()));
    calc.columns = heldColumns();
    if (!mayReplaceModel(calc.name))
        return false;
    if (!calc.model.open(heldFilePath(calc.name, "ZEX")))
        return false;
    if (calc.variant != 2 && !calc.data.open(heldFilePath(calc.name, "DAT")))
        return false;
    bool ok = calc.model.line("CALC") && calc.model.line("#Q#/");
    if (ok && hldnam.calcOption() != 0)
        ok = calc.model.line("/SR CALCTEMP.MOD#//FI#/");
    if (ok && calc.startRow >= kOnnRow)
        ok = calc.model.line("/ONN");
    if (ok && std::any_of(calc.columns.begin(), calc.columns.end(), rowTotal))
        ok = firstTotals();
    ok = ok && calc.model.line(">" + calc.startText + "#/");
    calc.row = calc.startRow;
    if (calc.variant == 2) {
        ++calc.startColumn;
    } else {
        ok = ok && calc.model.line("/SIDD " + calc.dataName + ".DAT#/") && calc.data.line(",$");
    }
    if (ok && calc.titles) {
        // The column titles as labels, then an empty row: the data rows start two rows lower.
        std::string titles;
        if (calc.variant == 2)
            ok = calc.model.line(cellMove(calc.row, calc.startColumn));
        for (const HeldRecordColumn& c : calc.columns) {
            const std::string label = "'" + std::string(win::trimBlanks(columnTitle(c)));
            if (calc.variant == 2)
                ok = ok && calc.model.line(label + "#/#R");
            else
                titles += label + ",";
        }
        if (calc.variant != 2)
            ok = ok && calc.data.line(titles + "$") && calc.data.line("$");
        calc.row += 2;
    }
    return ok;
}

bool row()
{
    // The row totals are the model's formulas: the row stops before them (they are the last
    // columns).
    if (calc.variant == 2) {
        bool ok = calc.model.line(cellMove(calc.row, calc.startColumn));
        for (const HeldRecordColumn& c : calc.columns)
            if (!rowTotal(c))
                ok = ok && calc.model.line(item(c, "#/#R"));
        ++calc.row;
        return ok;
    }
    std::string line;
    for (const HeldRecordColumn& c : calc.columns)
        if (!rowTotal(c))
            line += item(c, ",");
    ++calc.row;
    return calc.data.line(line + "$");
}

// The totals part: the row-total formulas of the first data row copied to the other rows, a
// TOTAL label under the first column and a column sum under every numeric column: each run of
// neighbouring numeric columns gets the sum of its first column, copied across the others.
// Then the recalculation and the return to the start cell.
bool finish()
{
    const int32_t firstData = firstDataRow();
    const int32_t lastData = calc.row - 1;
    const int32_t totalRow = calc.row + 1;
    const int32_t firstColumn = calc.startColumn;
    bool ok = true;
    for (size_t t = 0; ok && t < calc.columns.size(); ++t) {
        if (!rowTotal(calc.columns[t]))
            continue;
        // The typed model's columns have moved right by now.
        const std::string column = slot(modelColumn(t, false));
        for (int32_t row = firstData + 1; ok && row <= lastData; ++row)
            ok = calc.model.line("/CE" + slot(firstData) + ".." + slot(firstData) + "," + column + "#/" + slot(row) +
                                 "," + column + "#/");
    }
    if (ok && lastData >= firstData && !calc.columns.empty()) {
        ok = calc.model.line(cellMove(totalRow, firstColumn) + "'TOTAL#/");
        for (size_t i = 0; ok && i < calc.columns.size();) {
            if (!numeric(calc.columns[i])) {
                ++i;
                continue;
            }
            size_t last = i;
            while (last + 1 < calc.columns.size() && numeric(calc.columns[last + 1]))
                ++last;
            const int32_t column = firstColumn + static_cast<int32_t>(i);
            ok = calc.model.line(">" + slot(totalRow) + "," + slot(column) + "#//FJR#/SUM({" + slot(firstData) + "," +
                                 slot(column) + ".." + slot(lastData) + "})#/");
            if (ok && last > i)
                ok = calc.model.line("/CE" + slot(totalRow) + "," + slot(column) + "#/" + slot(totalRow) + "," +
                                     slot(column + 1) + ".." + slot(firstColumn + static_cast<int32_t>(last)) + "#/");
            i = last + 1;
        }
    }
    ok = ok && calc.model.line("#CALC") && calc.model.line(">" + calc.startText + "#/") && calc.model.line("RUN");
    engineBlock<HLDNAM>().setCalcStartCell(".");
    return ok && (calc.variant == 2 || calc.data.commit()) && calc.model.commit();
}

void fail(int32_t& status)
{
    calc.model.discard();
    calc.data.discard();
    if (engineBlock<REQSTS>().errorByte() == 0)
        reportWriteFailure(calc.name);
    status = msg::kCannotWrite;
}

}  // namespace

void calcModelWriter(int32_t& context, int32_t& status, int32_t& phase)
{
    static constexpr WriterSteps steps{
        .start =
            [](int32_t& context, int32_t& status) {
                if (!start()) {
                    fail(status);
                    return false;
                }
                context = 1;
                return true;
            },
        .row =
            [](int32_t&, int32_t& status) {
                if (!row()) {
                    fail(status);
                    return false;
                }
                return true;
            },
        .finish =
            [](int32_t&, int32_t& status) {
                if (!finish())
                    return fail(status);
                calc = CalcState{};
            },
    };
    runWriter(steps, context, status, phase);
}

}  // namespace zolva::engine::output
