// The virtual fields of the session: the DEFINE FILE fields kept per master file, compiled and
// in order, the DEFINE FILE command that sets them, and the compiled codes of the virtual
// fields of the request's file that the record reader evaluates.
#pragma once

#include "platform/engine/common_expression.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_values.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// Messages of the DEFINE FILE command (the insert in the comment) and of the request set-up.
// SETPL1 refuses the request when a virtual field does not compile over the file's fields
// (the file name, ": ", the field's name, ": " and why).

// One DEFINE FILE field.
struct DefineFileField {
    std::string name;        // upper case, at most 12 characters
    std::string format;      // upper case, a FORMAT rtParseFormat takes
    ParsedFormat parsed;     // what rtParseFormat made of it
    std::string expression;  // the text between "=" and ";", its lines joined by blanks
    // The Polish code (common_polish.h), compiled when the command ran. Its field numbers are
    // FLDTAB's for the file: the data-source fields, the master's DEFINE fields, then the
    // DEFINE FILE fields in this order.
    std::vector<uint8_t> code;
};

// The DEFINE FILE fields of a file (the name's case not counted), in the order they were
// given; empty when it has none. The view holds until the next DEFINE FILE command.
std::span<const DefineFileField> defineFileFields(std::string_view fileName);

// The files that have DEFINE FILE fields, in the order of their names.
std::vector<std::string> filesWithDefineFields();

// Drops the DEFINE FILE fields of a file.
void clearDefineFileFields(std::string_view fileName);

// Why a DEFINE FILE command was refused: the message, its insert and the index in the
// command's lines of the line at fault. message 0: the command ran.
struct DefineFileOutcome {
    int32_t message = 0;
    std::string insert;
    std::size_t line = 0;

    explicit operator bool() const { return message == 0; }
};

// The DEFINE FILE command, from its first line to its END:
//   DEFINE FILE name [ADD]       then field statements, then END
//   DEFINE FILE name CLEAR       alone, or followed by END
// A field statement is "NAME/FORMAT = expression;", blanks around its parts optional, its
// expression running over as many lines as it needs up to the ";" (a line break counts as a
// blank, except inside a quoted text, which goes on with the next line's first character); one
// line may hold several statements. A field without "/FORMAT" is D12.2, as a master's DEFINE. Without ADD the
// block's fields replace the file's earlier ones; ADD puts them after those; CLEAR drops them.
// The file's master must be found (in the working directory, then along ZOLPATH) and
// described as a request would describe it; each FORMAT must be one; each expression is
// compiled over the master's fields and DEFINE fields, the file's DEFINE FILE fields kept
// (ADD) and the block's earlier fields. A field names the latest virtual field of a name
// given before it, else the first data-source field of that name, else SEGMENT.FIELD, else a
// field of that alias. Any fault refuses the whole command and the file's fields stay as they
// were. Lines that are empty take no part (the procedure runner leaves a dialogue line of the
// block so, to keep every line's number).
DefineFileOutcome runDefineFile(std::span<const std::string> lines);

// A field an expression of a virtual field may name, numbered as FLDTAB numbers it.
struct ExpressionField {
    std::string name;         // upper case
    std::string alias;        // upper case; empty when the alias names nothing
    std::string segmentName;  // upper case
    int32_t number = 0;       // the FLDTAB field number
    int32_t segment = 0;      // the segment number
    ExprType type = ExprType::Number;
    bool virtualField = false;  // a DEFINE or DEFINE FILE field
};

// The type an expression has when it gives a value of the FORMAT: text for A, else number.
ExprType expressionTypeOf(const ParsedFormat& parsed);

// The names of the fields an expression may use, as runDefineFile describes, and the fields
// that the expressions compiled since the last forgetUsed named.
class VirtualFieldNames final : public NameResolver {
public:
    void add(ExpressionField field) { fields_.push_back(std::move(field)); }
    bool resolve(std::string_view name, NameInfo& out) const override;
    const std::vector<ExpressionField>& fields() const { return fields_; }
    const std::vector<int32_t>& used() const { return used_; }
    void forgetUsed() { used_.clear(); }

private:
    const ExpressionField* find(std::string_view name) const;

    std::vector<ExpressionField> fields_;
    mutable std::vector<int32_t> used_;  // indexes into fields_
};

// A virtual field's expression compiled for its FORMAT: the code, or the reason it was
// refused (the compiler's message and the word at fault, or msg::kValueNotSuitable when the value's type
// does not suit the FORMAT).
struct VirtualFieldCode {
    bool ok = false;
    std::vector<uint8_t> code;
    int32_t message = 0;
    std::size_t offset = 0;  // offset in the text of the word at fault
    std::string word;        // the word at fault, when there is one
    std::size_t end = 0;     // when ok: offset just past the ";" (the text's length without one)
    bool semicolon = false;  // when ok: the expression ended at a ";"

    // "FIELDNAME IS NOT RECOGNIZED: UNITZ"
    std::string reason() const;
};
VirtualFieldCode compileVirtualField(std::string_view text, const ParsedFormat& format, const NameResolver& names);

// One virtual field of the request's file as SETPL1 compiled it: its FLDTAB number, its
// Polish code and the fields its expression names.
struct VirtualDefinition {
    int32_t field = 0;
    std::vector<uint8_t> code;
    std::vector<int32_t> uses;
};

// How a virtual field is evaluated (word +62 of its definition entry): with each record of its
// own segment (FLDTAB +24), or once per request when its expression reads no record (it names
// no data-source field, and no virtual field that reads one).
inline constexpr int16_t kEvaluatedInOwnSegment = 1;
inline constexpr int16_t kEvaluatedOncePerRequest = 3;

// The definition record of the request's file, which the computed-field placement of the sort
// set-up walks from LVLBLK +572: a 24-byte head in the work pool (+0 the next record, 0; +8 the
// file name; +20 state 0, usable; +22 segment 0, so that every entry is placed by its
// evaluation kind) whose own entry at +24 carries field 0 and only starts the entry list; then
// one entry per virtual field in field order, each the copy of a symbol entry registered under
// the file's name (LKCSA), laid out as common_compiler.h's CodeRecord: +0 the next entry, +20
// the record, +58 the field, +60 its segment, +62 the evaluation kind, +72 the fields its
// expression names, the code from +1536. The entry's arena offset is the field's code link
// (FLDTAB +38), which XQPOL and evaluateComputedField run.
//
// setFileDefinitions keeps the virtual fields SETPL1 compiled, in field order, and releases
// the record of the request before with its entries; layOutFileDefinitions builds the record
// and sets the code links when the placement first needs them, so that a request that uses no
// virtual field takes no pool room for them (and one that fails before its set-up leaves
// none taken). It answers true when the record is there (or nothing is kept, or the table is
// another file's now); false when the pool has no room: message 417, the error byte, no
// record and no code link.
void setFileDefinitions(std::string_view fileName, std::vector<VirtualDefinition> fields);
bool layOutFileDefinitions();

// Releases the definition records that LVLBLK +572 leads to and their entries, clears the
// chain head and forgets the fields kept. The request's release step can give the pool
// back with it; the next SETPL1 releases them anyway.
void releaseFileDefinitions();

// The compiled code of a virtual field of the request's file as setFileDefinitions keeps it;
// empty for any other field.
std::span<const uint8_t> virtualFieldCode(int32_t field);

}  // namespace zolva::engine
