// The WHERE-field maker: the internal field whose value is the truth of a WHERE expression, a
// WHERE TOTAL expression or a WHEN condition, made before the expression is compiled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zolva::engine::table {

// WHRFLD: names, defines and describes the internal field of the expression about to be
// compiled, and fills its expression control record (the code area of WRKARE). The name is a
// prefix and a four-digit counter: "WH$$$" during a WHERE phrase (counter WHRSTA's WHERE
// fields, compile mode 12), "WH$$$T" during a WHERE TOTAL phrase (WHRSTA's total fields, mode
// 3) and "WH@@@" outside a WHERE phrase (WHNCTL's WHEN field count, mode 3); it goes to the
// field name and its length of WHRSTA (WHERE phrases) or WHNCTL, and the mode to EXPCTX's
// compile mode. A field of that name already there gives its FORMAT and its value slot to the
// new field and its number to existingField; otherwise the FORMAT is D12.2 and existingField is
// 0. The record gets the mode, the field's value descriptor and its number (CodeRecord). Answers
// 0; a field table without room leaves the
// error byte set (rtDefineField's message) and answers 2.
int32_t WHRFLD(std::span<std::byte> controlRecord, int32_t& existingField);

}  // namespace zolva::engine::table
