// Loading a style sheet into a sheet record for the three callers: the engine run of a styled
// request, the workbench's parse (_SSPGO) and the check command (SSCSTY).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/style/sheet_parser.h"

namespace zolva::engine::style {

// Loads the sheet of an 8-character name (blank-padded) into the sheet record, whose mode and
// page settings the caller has set: "ON" and "OFF" read no file (a default root, none in check
// mode); otherwise NAME.STY is parsed (3204 with "NAME.STY" when it cannot be read) and
// closed. Answers the result.
int16_t ssLoadSheet(SSSHEET& sheet, std::string_view name, const SheetRequest* request);

// The page block's page settings into a sheet record (engine run and check), with the
// report gaps 0 and 18.
void ssSheetSettingsFromPage(SSSHEET& sheet);

}  // namespace zolva::engine::style

extern "C" {
// The page-size table: 43 names and a null pointer.
const char* const* _GETPAGESIZETABLE();
// The workbench's parse of a sheet: the record's name link names a zero-terminated name in
// the arena (0 or empty: "ON").
void _SSPGO(zolva::engine::style::SSSHEET* sheet);
// The check command: the sheet of the name (cut to 8 characters) checked, its first error
// reported or " NO ERRORS IN STYLESHEET" written.
void SSCSTY(int16_t length, const char* name);
// The message line of a failed parse (without its line control) into buffer, NUL-terminated;
// answers its length, 0 when the parse succeeded.
int32_t _SSERRORTEXT(const zolva::engine::style::SSSHEET* sheet, char* buffer, int32_t size);
// Releases a parse: its tree, buffers and lists.
void _FREEPARSE(zolva::engine::style::SSSHEET* sheet);
}
