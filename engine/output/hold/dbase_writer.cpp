// The dBASE writer of HOLD FORMAT DBASE2 (dBASE II) and DBASE ... DBASEIV (dBASE III): the
// table header with unique field names, then one record per output row.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/retcnt.h"
#include "engine/output/hold/extract_columns.h"
#include "engine/output/hold/extract_file.h"
#include "engine/output/hold/extract_writers.h"
#include "platform/engine/hold_services.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"

namespace zolva::engine::output {

namespace {

constexpr int16_t kFormatDbase2 = 30;
constexpr int32_t kDbase2RecordLimit = 65535;
constexpr int32_t kRecordLimit = 1000000000;
constexpr size_t kNameLength = 10;

// The field-name table: names made unique within 10 characters.
enum NameResult : int32_t {
    kNamesDone = 0,
    kTooManyFields = -4,
    kSameFullName = -6,
    kNoUniqueName = -7,
};

int32_t nameTableMessage(int32_t code)
{
    switch (code) {
        case kTooManyFields:
            return msg::kDbaseTooManyColumns;
        case kSameFullName:
            return msg::kDbaseSameName;
        case kNoUniqueName:
            return msg::kDbaseNamesNotUnique;
        default:
            return msg::kDbaseNamesNotSetUp;
    }
}

// Makes the short names unique: a later name whose first 10 characters equal an earlier one's
// gets "0" ... "9" as its 10th character.
int32_t uniqueShortNames(const std::vector<std::string>& full, std::vector<std::string>& shortNames)
{
    shortNames.clear();
    for (const std::string& name : full)
        shortNames.push_back(name.substr(0, kNameLength));
    for (size_t i = 0; i < full.size(); ++i)
        for (size_t j = i + 1; j < full.size(); ++j) {
            if (!full[i].empty() && full[i] == full[j])
                return kSameFullName;
            if (shortNames[i] != shortNames[j])
                continue;
            bool made = false;
            for (char digit = '0'; digit <= '9' && !made; ++digit) {
                std::string candidate = shortNames[j];
                candidate.resize(kNameLength, '_');
                candidate[kNameLength - 1] = digit;
                const bool clash = std::any_of(shortNames.begin(), shortNames.end(),
                                               [&](const std::string& other) { return other == candidate; });
                if (!clash) {
                    shortNames[j] = candidate;
                    made = true;
                }
            }
            if (!made)
                return kNoUniqueName;
        }
    return kNamesDone;
}

struct DbaseField {
    char type = 'C';
    int32_t length = 0;
    int32_t decimals = 0;
    std::string numberFormat;  // the unedited FORMAT a number is written with
};

void putLE(std::string& bytes, size_t at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct DbaseState {
    bool version2 = false;
    bool finished = true;  // no extract under way
    ExtractFile file;
    std::vector<ExtractColumn> columns;
    std::vector<DbaseField> fields;
    int32_t recordLength = 1;
    int32_t records = 0;
    int32_t expected = 0;  // the record count the header was written with
};

DbaseState& state()
{
    static DbaseState current;
    return current;
}

DbaseField fieldOf(const ExtractColumn& column, bool version2)
{
    DbaseField field;
    const int32_t width = std::max<int32_t>(1, column.parsed.formatWidth);
    if (column.date == DateClass::fullDate) {
        field = {version2 ? 'C' : 'D', 8, 0, {}};
    } else if (column.date == DateClass::partial) {
        field = {'C', width, 0, {}};
    } else if (!column.format.empty() && column.format.front() == 'A') {
        field = {'C', width, column.parsed.options & 0xFF, {}};
    } else {
        field = {'N', width, column.parsed.options & 0xFF, uneditedFormat(column.format)};
    }
    field.length = std::min<int32_t>(field.length, 254);
    return field;
}

// The writer's failure: the file is dropped and the request fails with the message.
void fail(int32_t& status, int32_t message)
{
    DbaseState& s = state();
    s.file.discard();
    s.finished = true;
    failExtract(message, holdName());
    status = message;
}

std::string headerBytes(const DbaseState& s, const std::vector<std::string>& names, int32_t count)
{
    const size_t n = s.fields.size();
    std::string header(s.version2 ? 521 : 32 * n + 33, '\0');
    if (s.version2) {
        header[0] = 2;
        putLE(header, 1, static_cast<uint32_t>(count), 2);
        putLE(header, 6, static_cast<uint32_t>(s.recordLength), 2);
        for (size_t i = 0; i < n; ++i) {
            const size_t at = 8 + 16 * i;
            std::memcpy(&header[at], names[i].data(), std::min(names[i].size(), kNameLength));
            header[at + 11] = s.fields[i].type;
            header[at + 12] = static_cast<char>(s.fields[i].length);
            header[at + 15] = static_cast<char>(s.fields[i].decimals);
        }
        header[8 + 16 * n] = 0x0D;
    } else {
        header[0] = 3;
        putLE(header, 4, static_cast<uint32_t>(count), 4);
        putLE(header, 8, static_cast<uint32_t>(32 * n + 33), 2);
        putLE(header, 10, static_cast<uint32_t>(s.recordLength), 2);
        for (size_t i = 0; i < n; ++i) {
            const size_t at = 32 * (i + 1);
            std::memcpy(&header[at], names[i].data(), std::min(names[i].size(), kNameLength));
            header[at + 11] = s.fields[i].type;
            header[at + 16] = static_cast<char>(s.fields[i].length);
            header[at + 17] = static_cast<char>(s.fields[i].decimals);
        }
        header[32 * n + 32] = 0x0D;
    }
    return header;
}

// Creates the file and writes its header: the layout of the held columns and their names.
bool start(int32_t& status)
{
    DbaseState& s = state();
    s.version2 = engineBlock<HOLDBLK>().holdFormatCode() % 100 == kFormatDbase2;
    s.finished = false;
    s.records = 0;
    s.columns = heldColumns(true);
    s.fields.clear();
    s.recordLength = 1;
    for (const ExtractColumn& column : s.columns) {
        s.fields.push_back(fieldOf(column, s.version2));
        s.recordLength += s.fields.back().length;
    }
    const size_t maxFields = s.version2 ? 32 : 128;
    if (s.columns.size() > maxFields) {
        fail(status, nameTableMessage(kTooManyFields));
        return false;
    }
    std::vector<std::string> full;
    int32_t totals = 0;
    for (const ExtractColumn& column : s.columns) {
        // Named also when no record was retrieved: a table's fields need their names.
        std::string name = heldColumnName(column);
        name.resize(STRIPB(name, '_'));
        std::replace(name.begin(), name.end(), ',', '_');
        // The total columns have no title of their own; a field without a name is no field to
        // the readers.
        if (!column.named())
            name = ++totals == 1 ? "TOTAL" : "TOTAL" + std::to_string(totals);
        full.push_back(name);
    }
    std::vector<std::string> names;
    if (const int32_t code = uniqueShortNames(full, names); code != kNamesDone) {
        fail(status, nameTableMessage(code));
        return false;
    }
    if (!s.file.create("DBF")) {
        s.finished = true;
        failExtract(msg::kCannotWrite, holdName());
        status = msg::kCannotWrite;
        return false;
    }
    s.expected = engineBlock<RETCNT>().reportLines();
    if (!s.file.write(headerBytes(s, names, s.expected))) {
        fail(status, msg::kCannotWrite);
        return false;
    }
    return true;
}

std::string recordBytes(const DbaseState& s)
{
    std::string record(static_cast<size_t>(s.recordLength), ' ');
    size_t at = 1;
    for (size_t i = 0; i < s.columns.size(); ++i) {
        const ExtractColumn& column = s.columns[i];
        const DbaseField& field = s.fields[i];
        const auto length = static_cast<size_t>(field.length);
        std::string value;
        if (!valueMissing(column)) {
            if (column.date != DateClass::none)
                value = dateText(column);
            else if (field.type == 'C')
                value = alphanumericValue(column);
            else
                value = formattedValue(column, field.numberFormat);
        }
        if (field.type == 'N' && value.size() < length)
            value.insert(0, length - value.size(), ' ');
        // Every value fills its declared field, whatever length its text has, so that the next
        // field starts at its own place.
        value.resize(length, ' ');
        record.replace(at, length, value);
        at += length;
    }
    return record;
}

// Puts the final record count into the header and closes the file.
void finish(int32_t& status)
{
    DbaseState& s = state();
    if (s.finished)
        return;
    s.finished = true;
    if (!s.file.close()) {
        failExtract(msg::kCannotWrite, holdName());
        status = msg::kCannotWrite;
        return;
    }
    // The header was written with the count the report expected: when the records held are
    // as many, the file is whole. Otherwise the count is put right in place, which only a
    // plain file allows: a pipe or a device has had its bytes, and the request fails.
    if (s.records == s.expected)
        return;
    struct stat target {};
    if (::stat(s.file.path().c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
        failExtract(msg::kCannotWrite, holdName());
        rtMessage(msg::kHeaderRewrite);
        status = msg::kCannotWrite;
        return;
    }
    std::string start(s.version2 ? 6 : 8, '\0');
    start[0] = s.version2 ? 2 : 3;
    if (s.version2)
        putLE(start, 1, static_cast<uint32_t>(s.records), 2);
    else
        putLE(start, 4, static_cast<uint32_t>(s.records), 4);
    if (!s.file.rewriteStart(start)) {
        failExtract(msg::kCannotWrite, holdName());
        rtMessage(msg::kHeaderRewrite);
        status = msg::kCannotWrite;
    }
}

}  // namespace

void dbaseWriter(int32_t& context, int32_t& status, int32_t& phase)
{
    static constexpr WriterSteps steps{
        .start = [](int32_t&, int32_t& status) { return start(status); },
        // Ended at a record limit: later rows are not held (the file is closed already).
        .active = [] { return !state().finished; },
        .row =
            [](int32_t&, int32_t& status) {
                DbaseState& s = state();
                if ((s.version2 && s.records >= kDbase2RecordLimit) || s.records >= kRecordLimit) {
                    rtMessage(s.version2 ? msg::kDbase2Records : msg::kRecordLimit);
                    finish(status);
                    return false;
                }
                if (!s.file.write(recordBytes(s))) {
                    fail(status, msg::kCannotWrite);
                    return false;
                }
                ++s.records;
                return true;
            },
        .finish = [](int32_t&, int32_t& status) { finish(status); },
    };
    runWriter(steps, context, status, phase);
}

}  // namespace zolva::engine::output
