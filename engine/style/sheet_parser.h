// The style sheet reader: reads declarations record by record, interprets their keyword=value
// pairs in keyword-table order into page settings and style nodes, and reports the first
// error with its message insert.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/style/style_records.h"

namespace zolva::engine::style {

// What the reader asks of the running request in an engine run. The default answers are those
// outside a run: no field is known, no column resolves.
class SheetRequest {
public:
    virtual ~SheetRequest() = default;
    // The field number of a name (0 = unknown).
    virtual int16_t fieldNumber(std::string_view name) const;
    // The engine's sort level of the n-th sort field as written; -1 when there is none.
    virtual int16_t sortLevel(int16_t n) const;
    // The sort level of a field among the request's sort fields; -1 when it is none.
    virtual int16_t sortLevelOfField(int16_t field) const;
    // The ACROSS level of a field among the request's ACROSS fields; -1 when it is none.
    virtual int16_t acrossLevelOfField(int16_t field) const;
    // The position of a field's column within an ACROSS group; -2 when it is none.
    virtual int16_t acrossPositionOfField(int16_t field) const;
    // Resolves a WHEN operand against the report's columns: item, type and length set, or false
    // when the operand names no column of the report.
    virtual bool resolveOperand(SSOPERAND& operand) const;
    // True when the operand is a data column of an ACROSS group.
    virtual bool isAcrossDataOperand(const SSOPERAND& operand) const;
};

// The names of the 35 keywords in their processing order, and their value widths.
inline constexpr int kKeywordCount = 35;
std::string_view sheetKeyword(int index);
int sheetKeywordWidth(int index);
// The offset of a keyword's value slot in the 1,156-character value buffer.
int sheetKeywordSlot(int index);
inline constexpr int kValueBufferLength = 1156;

// The element type code of a TYPE value (REPORT gives -1), or -2 when the value is unknown.
int16_t sheetTypeCode(std::string_view value);

// The page-size table: 43 names and a null pointer.
const char* const* pageSizeTable();

// Parses the sheet whose file key is in the sheet record: reads record 1 on, builds the tree
// (not in check mode) and stores the root and the result in the record. The record's mode,
// page settings and name are set by the caller. request: the running request in an engine
// run, else nullptr. Answers the result (0 or the first error's number).
int16_t ssParseSheet(SSSHEET& sheet, const SheetRequest* request);

// Makes number the sheet's result with text as its offending text (a failure outside the
// declarations: the sheet file not found).
void ssSheetFailure(SSSHEET& sheet, int16_t number, std::string_view text);

// Releases what a parse holds: the tree, the reader's buffers, and the page block's lists of
// labels and drill-down procedures. The record itself stays.
void ssFreeParse(SSSHEET& sheet);

// A drill-down procedure of the sheet (ZOLEXEC): its number in the cells' styles, its name,
// and its parameters as the sheet wrote them with the column each names.
struct SheetDrill {
    int16_t number = 0;
    std::string name;
    std::vector<std::pair<std::string, SSCOLREF>> parameters;
};
// The page block's drill-down procedures, in their order.
std::vector<SheetDrill> ssSheetDrills();

// The variable text of the sheet's error message, built from the parse state: the record
// number and two blanks, the keyword and "=", and the offending text, as the message needs.
std::string ssErrorInsert(const SSSHEET& sheet);

// Reports the sheet's error: the insert in REQSTS's message number and rtMessage.
void ssReportSheetError(const SSSHEET& sheet);

}  // namespace zolva::engine::style
