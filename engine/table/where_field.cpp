// The WHERE-field maker: defines the internal field (WH$$$nnnn, WH$$$Tnnnn, WH@@@nnnn) that holds
// the truth of a WHERE expression or WHEN condition and fills its expression control record.
#include "engine/table/where_field.h"

#include <algorithm>
#include <string>

#include "engine/blocks/expctx.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/whnctl.h"
#include "engine/blocks/whrsta.h"
#include "engine/library_frame.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_values.h"

namespace zolva::engine::table {
namespace {

constexpr std::string_view kDefaultFormat = "D12.2   ";
constexpr int16_t kWhereMode = 12;
constexpr int16_t kOtherMode = 3;

// The counter's last four digits, with leading zeros.
std::string fourDigits(int32_t counter)
{
    std::string digits = std::to_string(std::abs(counter) % 10000);
    return std::string(4 - digits.size(), '0') + digits;
}

}  // namespace

int32_t WHRFLD(std::span<std::byte> controlRecord, int32_t& existingField)
{
    existingField = 0;
    auto whrsta = blockOf<WHRSTA>(ENGSLOTS);
    auto whnctl = blockOf<WHNCTL>(ENGSLOTS);
    auto fldtab = blockOf<FLDTAB>(ENGSLOTS);
    const bool wherePhrase = whrsta.compiling() == 1;
    const bool whereTotal = wherePhrase && whrsta.wherePhraseTotal() == 1;

    std::string name;
    int32_t counter = 0;
    int32_t nameLength = 9;
    int16_t mode = kOtherMode;
    if (whereTotal) {
        name = "WH$$$T";
        counter = whrsta.totalFields() + 1;
        whrsta.setTotalFields(counter);
        nameLength = 10;
    } else if (wherePhrase) {
        name = "WH$$$";
        counter = whrsta.whereFields() + 1;
        whrsta.setWhereFields(counter);
        mode = kWhereMode;
    } else {
        name = "WH@@@";
        // WHNCTL +4 counts the WH@@@ fields of the request.
        counter = whnctl.whenFieldCount() + 1;
        whnctl.setWhenFieldCount(counter);
    }
    blockOf<EXPCTX>(ENGSLOTS).setCompileMode(mode);
    name += fourDigits(counter);
    name.resize(12, ' ');
    if (wherePhrase) {
        whrsta.setFieldNameLength(nameLength);
        whrsta.setFieldName(name);
    } else {
        whnctl.setFieldNameLength(nameLength);
        whnctl.setFieldName(name);
    }

    // A field of the name already there: a later field of the same name is the one in force.
    std::string format(kDefaultFormat);
    int32_t existing = rtFieldLookup(name, 0, 0);
    if (existing > 0) {
        if (const int32_t later = rtFieldByName(name, existing, fldtab.fieldCount()); later > existing)
            existing = later;
        format = std::string(fldtab.field(existing).formatText());
        if (!rtParseFormat(format).valid())
            format = kDefaultFormat;
        existingField = existing;
    }
    const ParsedFormat parsed = rtParseFormat(format);
    const int32_t field = rtDefineField(name, format, 0, 0);
    if (field <= 0) {
        blockOf<REQSTS>(ENGSLOTS).setErrorByte(1);
        return 2;
    }
    // The first field made during a WHERE phrase, WHERE TOTAL included, numbers the WHERE fields.
    if (wherePhrase && whrsta.firstWhereField() == 0)
        whrsta.setFirstWhereField(field);
    if (existing > 0 && fldtab.field(existing).internalLength() == fldtab.field(field).internalLength())
        fldtab.field(field).setValueOffset(fldtab.field(existing).valueOffset());

    CodeRecord record(controlRecord);
    record.setMode(mode);
    record.setField(static_cast<int16_t>(field));
    record.setResultType(CodeRecord::kResultNumber);
    const auto descriptor = record.valueDescriptor();
    if (rtStoreFormatHead(descriptor, name, format, parsed))
        storeLittle<int32_t>(descriptor.data(), fldtab.field(field).valueOffset());
    if (!whereTotal)
        whrsta.setWhereFieldBit(field - whrsta.firstWhereField() + 1, true);
    return 0;
}

}  // namespace zolva::engine::table
