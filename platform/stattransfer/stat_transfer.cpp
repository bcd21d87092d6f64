// The statistics transfer component: the dictionary and rows are gathered in memory (the package
// files carry their row count in front) and written at the close, over libreadstat for SAS, SPSS
// and STATA, through pxlib for PARADOX, by our own writers for QUATTRO and SYSTAT; and the
// reader of SAS transport, SPSS portable and STATA files over libreadstat's parser.
#include "platform/stattransfer/stat_transfer.h"

#include <readstat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/stattransfer/transfer_table.h"
#include "platform/win/codepage.h"
#include "platform/win/directories.h"

// Keeps the entry points visible to callers of the shared library even when it is built with
// hidden symbols by default.
#define ZOLSTAT_EXPORT __attribute__((visibility("default")))

namespace {

using zolva::stattransfer::TransferTable;
using zolva::stattransfer::Value;
using zolva::stattransfer::Variable;

// The state that the entry points build up in turn: open, dictionary, variables, create, then
// values and a record for each row, and the close. row collects the record being filled and rows
// holds the finished ones; created is what allows records to be written and the file to be closed.
struct Transfer {
    bool open = false;
    bool created = false;
    int16_t fileType = 0;
    std::string path;
    std::vector<Variable> variables;
    std::vector<Value> row;
    std::vector<std::vector<Value>> rows;
    std::string error;
};

// The process has one transfer, shared by all the entry points, so two transfers cannot be
// interleaved. STAT_READFILE uses only its error text.
Transfer& transfer()
{
    static Transfer current;
    return current;
}

// Answers 1, the failure code of the entry points, so that a caller can record the reason and
// return in one statement. The text stays for STAT_GETERROR until another failure, an open or a
// read replaces it.
int16_t fail(std::string text)
{
    transfer().error = std::move(text);
    return 1;
}

// Also serves as the test for a supported package: null makes STAT_TRANSFERCREATEFILE refuse the
// type.
const char* packageName(int16_t type)
{
    switch (type) {
        case kStatParadox:
            return "PARADOX";
        case kStatQuattro:
            return "QUATTRO";
        case kStatSas:
            return "SAS";
        case kStatSpss:
            return "SPSS";
        case kStatStata:
            return "STATA";
        case kStatSystat:
            return "SYSTAT";
        default:
            return nullptr;
    }
}

// The longest name of a package's variables and the words it keeps for itself.
size_t nameLimit(int16_t type)
{
    switch (type) {
        case kStatSpss:
            return 64;
        case kStatParadox:
            return 25;
        case kStatSystat:
            return 8;
        // SAS and STATA. QUATTRO names do not pass through validName, so no limit applies to them.
        default:
            return 32;
    }
}

const char* extension(int16_t type)
{
    switch (type) {
        case kStatSas:
            return ".sas7bdat";
        case kStatSpss:
            return ".sav";
        case kStatParadox:
            return ".db";
        case kStatQuattro:
            return ".wb1";
        case kStatSystat:
            return ".syd";
        // Stands for STATA alone, as packageName has already turned away unknown types.
        default:
            return ".dta";
    }
}

bool reserved(int16_t type, const std::string& name)
{
    static const std::set<std::string> kSpss = {"ALL", "AND", "BY",  "EQ", "GE", "GT",  "LE",
                                                "LT",  "NE",  "NOT", "OR", "TO", "WITH"};
    static const std::set<std::string> kStata = {"_all",  "_b",  "byte",  "_coef", "_cons", "double", "float",
                                                 "if",    "in",  "int",   "long",  "_n",    "_N",     "_pi",
                                                 "_pred", "_rc", "_skip", "strL",  "using", "with"};
    // SPSS words are compared in upper case, so "And" is reserved too. STATA words are compared as
    // given, because STATA tells cases apart.
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    if (type == kStatSpss)
        return kSpss.count(upper) != 0;
    // Besides the listed words STATA keeps str followed by digits, its text types: str8 is
    // reserved, while str and street are not.
    if (type == kStatStata)
        return kStata.count(name) != 0 || (name.size() >= 3 && name.compare(0, 3, "str") == 0 &&
                                           std::all_of(name.begin() + 3, name.end(), ::isdigit) && name.size() > 3);
    return false;
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A name the package takes: letters, digits and "_", a letter or "_" first, within the package's
// length, not one of its own words, and unique without regard to case.
std::string validName(int16_t type, const std::string& given, size_t index, std::set<std::string>& used)
{
    std::string name;
    for (char c : given) {
        const auto u = static_cast<unsigned char>(c);
        name += (std::isalnum(u) && u < 0x80) || c == '_' ? c : '_';
    }
    // A name padded with blanks has just had them turned into "_"; they are taken off again, so
    // "COST  " gives COST. The last character always stays.
    while (name.size() > 1 && name.back() == '_' && given.size() > 0 && given.back() == ' ')
        name.pop_back();
    // 2024 becomes V2024, and for SPSS _X becomes V_X.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())) ||
        (type == kStatSpss && name.front() == '_'))
        name = "V" + name;
    // A name of underscores alone takes its place in the dictionary, counted from 1: "___" as the
    // third STATA variable becomes V3.
    if (name.find_first_not_of('_') == std::string::npos)
        name = "V" + std::to_string(index + 1);
    const size_t limit = nameLimit(type);
    if (name.size() > limit)
        name.resize(limit);
    // The cut to limit - 1 leaves room for the added underscore: ALL becomes ALL_ for SPSS.
    if (reserved(type, name))
        name = name.substr(0, limit - 1) + "_";
    // Each try shortens the name, not the suffix, so the result stays within the limit. For
    // SYSTAT, TEMPERATURE is cut to TEMPERAT, and a second one becomes TEMPER_2.
    std::string candidate = name;
    for (int n = 2; used.count(lowerCase(candidate)) != 0; ++n) {
        const std::string suffix = "_" + std::to_string(n);
        candidate = name.substr(0, std::min(name.size(), limit - suffix.size())) + suffix;
    }
    // Stored in lower case to match the lookup above, so Cost and COST count as the same name for
    // STATA as well.
    used.insert(lowerCase(candidate));
    return candidate;
}

// Days from 1 January 1960 (SAS and STATA dates).
std::optional<double> daysSince1960(const std::string& text)
{
    // Answers nothing for a text that is not eight digits or has a month or day out of range; the
    // close then writes a missing value.
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return std::nullopt;
    int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(4, 2)), d = std::stoi(text.substr(6, 2));
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    // The year is counted from March, so that a leap day falls at its end and the month formula
    // needs no leap year case. January and February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int unixDays = era * 146097 + doe - 719468;
    // Moves the zero day from 1 January 1970 to 1 January 1960, 3653 days earlier. For 19600101
    // the year is 1959, era 4, yoe 359, doy 306 and doe 131427, so unixDays is -3653 and the
    // answer 0.
    return unixDays + 3653;
}

// readstat's output callback. context is the file replacement given to the readstat_begin_writing
// call, and -1 makes readstat stop with a write error.
ssize_t writeBytes(const void* bytes, size_t length, void* context)
{
    auto* file = static_cast<zolva::win::FileReplacement*>(context);
    return file->write(std::string_view(static_cast<const char*>(bytes), length)) ? static_cast<ssize_t>(length) : -1;
}

// The low byte of options holds the decimals, kept below the width. Length 8 with 2 decimals gives
// F8.2 for SPSS, %8.2f for STATA and 8.2 for SAS.
std::string numberFormat(int16_t type, const Variable& v)
{
    const int width = std::clamp<int>(v.length, 1, 40);
    const int decimals = std::min<int>(v.options & 0xFF, std::max(0, width - 1));
    switch (type) {
        case kStatSpss:
            return "F" + std::to_string(width) + "." + std::to_string(decimals);
        case kStatStata:
            return "%" + std::to_string(width) + "." + std::to_string(decimals) + "f";
        default:
            return std::to_string(width) + "." + std::to_string(decimals);
    }
}

const char* dateFormat(int16_t type)
{
    switch (type) {
        case kStatSpss:
            return "DATE11";
        case kStatStata:
            return "%td";
        default:
            return "YYMMDD10.";
    }
}

std::string readstatText(readstat_error_t error)
{
    return readstat_error_message(error);
}

// PARADOX, QUATTRO and SYSTAT: the names made valid, the file's bytes made whole, then written
// by replacement.
int16_t closeOwnWriter(Transfer& t)
{
    TransferTable table;
    std::set<std::string> used;
    for (size_t i = 0; i < t.variables.size(); ++i) {
        Variable v = t.variables[i];
        // The worksheet's title row shows the names as the report gives them.
        v.name = t.fileType == kStatQuattro ? (v.declared ? zolva::win::oemToUtf8(v.name) : "V" + std::to_string(i + 1))
                                            : validName(t.fileType, v.declared ? v.name : std::string{}, i, used);
        // A variable that was never declared is written as a numeric column, so the columns keep
        // their numbers.
        if (!v.declared)
            v.type = kStatNumeric;
        table.variables.push_back(std::move(v));
    }
    table.rows = std::move(t.rows);
    t.rows.clear();
    std::string why;
    const std::string bytes = t.fileType == kStatQuattro  ? zolva::stattransfer::quattroNotebook(table)
                              : t.fileType == kStatSystat ? zolva::stattransfer::systatFile(table, why)
                                                          : zolva::stattransfer::paradoxTable(table, why);
    // The bytes are complete before the replacement is begun, so a writer that fails leaves the
    // file at t.path alone. Only the SYSTAT and PARADOX writers fill why; a notebook is never
    // empty, as it has at least its opening and closing records.
    if (bytes.empty())
        return fail(why);
    auto file = zolva::win::FileReplacement::begin(t.path);
    if (!file || !file.write(bytes) || !file.commit())
        return fail("CANNOT WRITE TO FILE " + t.path);
    return 0;
}

}  // namespace

extern "C" {

// Starts from a fresh state: variables, rows and the error of an earlier transfer are gone.
ZOLSTAT_EXPORT bool STAT_TRANSFEROPEN()
{
    transfer() = Transfer{};
    transfer().open = true;
    return true;
}

// Sizes the dictionary and the current record together, so that one index serves both. Unlike the
// other entry points it answers -1 on failure.
ZOLSTAT_EXPORT int16_t STAT_INITUSERDICTIONARY(const int16_t* count)
{
    Transfer& t = transfer();
    if (!t.open || count == nullptr || *count <= 0) {
        t.error = "THE DICTIONARY NEEDS AT LEAST ONE VARIABLE";
        return -1;
    }
    t.variables.assign(static_cast<size_t>(*count), Variable{});
    t.row.assign(t.variables.size(), Value{});
    return 0;
}

// index counts from 0, and the variables may be declared in any order. A null options counts as 0,
// and a length below 1 becomes 1.
ZOLSTAT_EXPORT int16_t STAT_ADDUSERVARIABLE(const int32_t* index, const char* name, const int16_t* type,
                                            const int16_t* length, const int16_t* options)
{
    Transfer& t = transfer();
    if (index == nullptr || *index < 0 || static_cast<size_t>(*index) >= t.variables.size())
        return fail("VARIABLE NUMBER OUTSIDE THE DICTIONARY");
    if (name == nullptr || type == nullptr || length == nullptr ||
        (*type != kStatNumeric && *type != kStatText && *type != kStatDate))
        return fail("VARIABLE TYPE NOT KNOWN");
    Variable& v = t.variables[static_cast<size_t>(*index)];
    v.declared = true;
    v.name = std::string(name, strnlen(name, 255));
    v.type = *type;
    v.length = std::max<int16_t>(1, *length);
    v.options = options ? *options : 0;
    return 0;
}

// Touches no file yet: it only fixes the package and the path, and the file is written at the
// close. The name comes without extension or directory, its trailing blanks are dropped, and the
// package decides the extension.
ZOLSTAT_EXPORT int16_t STAT_TRANSFERCREATEFILE(const int16_t* fileType, const char* name)
{
    Transfer& t = transfer();
    const int16_t type = fileType ? *fileType : 0;
    const char* package = packageName(type);
    if (package == nullptr)
        return fail("THIS PACKAGE'S FILES CANNOT BE WRITTEN HERE");
    std::string stem(name ? name : "", name ? strnlen(name, 256) : 0);
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    if (stem.empty() || stem.find_first_of("/\\") != std::string::npos || stem.find("..") != std::string::npos)
        return fail("THE FILE NAME IS NOT VALID: " + stem);
    t.fileType = type;
    t.path = stem + extension(type);
    t.created = true;
    return 0;
}

// What data points to depends on the declared type: for a date the characters themselves, for a
// text or a number a pointer to the value. The variable must therefore be declared before its data
// is set.
ZOLSTAT_EXPORT int16_t STAT_SETVARIABLEDATA(const int32_t* index, const void* data)
{
    Transfer& t = transfer();
    if (index == nullptr || *index < 0 || static_cast<size_t>(*index) >= t.variables.size() || data == nullptr)
        return fail("VARIABLE NUMBER OUTSIDE THE DICTIONARY");
    const Variable& v = t.variables[static_cast<size_t>(*index)];
    Value& value = t.row[static_cast<size_t>(*index)];
    value.set = true;
    switch (v.type) {
        case kStatDate:
            value.text.assign(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), 8));
            break;
        case kStatText: {
            const char* text = *static_cast<const char* const*>(data);
            // Reads exactly the declared length without stopping at a zero byte, so the caller's
            // buffer must be at least that long. The padding of blanks and zeros is then removed,
            // before the conversion.
            value.text.assign(text, static_cast<size_t>(v.length));
            while (!value.text.empty() && (value.text.back() == ' ' || value.text.back() == '\0'))
                value.text.pop_back();
            // The engine's texts are in the OEM code page; the package files hold UTF-8.
            value.text = zolva::win::oemToUtf8(value.text);
            break;
        }
        default:
            value.number = **static_cast<const double* const*>(data);
            break;
    }
    return 0;
}

ZOLSTAT_EXPORT int16_t STAT_WRITERECORD()
{
    Transfer& t = transfer();
    if (!t.created)
        return fail("NO FILE WAS CREATED");
    t.rows.push_back(t.row);
    // Every value starts as unset again, so one that is not given for the next record is written
    // as missing and not carried over from this one.
    t.row.assign(t.variables.size(), Value{});
    return 0;
}

ZOLSTAT_EXPORT int16_t STAT_TRANSFERCLOSE()
{
    Transfer& t = transfer();
    if (!t.created) {
        t.open = false;
        // An error recorded earlier, such as a refused file name, is kept, since it explains
        // better why there is no file.
        return t.error.empty() ? fail("NO FILE WAS CREATED") : 1;
    }
    // Cleared before anything is written, so a second close cannot write the file again, whatever
    // the outcome of this one.
    t.created = false;
    t.open = false;
    if (t.fileType == kStatParadox || t.fileType == kStatQuattro || t.fileType == kStatSystat)
        return closeOwnWriter(t);
    readstat_writer_t* writer = readstat_writer_init();
    if (writer == nullptr)
        return fail("NO MEMORY FOR THE TRANSFER");
    auto file = zolva::win::FileReplacement::begin(t.path);
    if (!file) {
        readstat_writer_free(writer);
        return fail("CANNOT WRITE TO FILE " + t.path);
    }
    readstat_set_data_writer(writer, writeBytes);
    // One handle for each variable, in dictionary order; the row loop finds the handle of a value
    // by the same index.
    std::vector<readstat_variable_t*> handles(t.variables.size(), nullptr);
    std::set<std::string> used;
    for (size_t i = 0; i < t.variables.size(); ++i) {
        const Variable& v = t.variables[i];
        const std::string name = validName(t.fileType, v.declared ? v.name : std::string{}, i, used);
        const bool text = v.declared && v.type == kStatText;
        // A text variable is as wide as the field, or as its longest value in UTF-8 bytes (a
        // letter outside ASCII takes two or three of them).
        size_t width = text ? static_cast<size_t>(std::max<int16_t>(v.length, 1)) : 0;
        // The rows are all in memory, so the widest text is known before the variable is added:
        // readstat needs the width then, ahead of the first row.
        if (text)
            for (const auto& row : t.rows)
                width = std::max(width, row[i].text.size());
        handles[i] =
            readstat_add_variable(writer, name.c_str(), text ? READSTAT_TYPE_STRING : READSTAT_TYPE_DOUBLE, width);
        // A name that had to be changed lives on as the label: TOTAL COST is written as TOTAL_COST
        // with the label "TOTAL COST".
        if (v.declared && v.name != name)
            readstat_variable_set_label(handles[i], zolva::win::oemToUtf8(v.name).c_str());
        if (v.declared && v.type == kStatDate)
            readstat_variable_set_format(handles[i], dateFormat(t.fileType));
        else if (!text)
            readstat_variable_set_format(handles[i], numberFormat(t.fileType, v).c_str());
    }
    const long count = static_cast<long>(t.rows.size());
    readstat_error_t error = t.fileType == kStatSas    ? readstat_begin_writing_sas7bdat(writer, &file, count)
                             : t.fileType == kStatSpss ? readstat_begin_writing_sav(writer, &file, count)
                                                       : readstat_begin_writing_dta(writer, &file, count);
    for (const auto& row : t.rows) {
        // Also catches a failure of the begin call above, so that no row is started on a file that
        // did not open properly.
        if (error != READSTAT_OK)
            break;
        error = readstat_begin_row(writer);
        for (size_t i = 0; i < row.size() && error == READSTAT_OK; ++i) {
            const Variable& v = t.variables[i];
            const Value& value = row[i];
            if (!value.set) {
                error = readstat_insert_missing_value(writer, handles[i]);
            } else if (v.type == kStatText) {
                error = readstat_insert_string_value(writer, handles[i], value.text.c_str());
            } else if (v.type == kStatDate) {
                auto days = daysSince1960(value.text);
                // SPSS keeps dates as seconds, the others as days. 1 January 1960 is day 0 here
                // and becomes 137775 * 86400 = 11903760000.
                if (days && t.fileType == kStatSpss)
                    *days = (*days + 137775) * 86400.0;  // seconds from 14 October 1582
                error = days ? readstat_insert_double_value(writer, handles[i], *days)
                             : readstat_insert_missing_value(writer, handles[i]);
            } else {
                error = readstat_insert_double_value(writer, handles[i], value.number);
            }
        }
        if (error == READSTAT_OK)
            error = readstat_end_row(writer);
    }
    if (error == READSTAT_OK)
        error = readstat_end_writing(writer);
    readstat_writer_free(writer);
    if (error != READSTAT_OK)
        return fail("THE FILE CANNOT BE WRITTEN: " + readstatText(error));
    // Reached only when readstat has finished without an error, so a partly written file is not
    // put in place.
    if (!file.commit())
        return fail("CANNOT WRITE TO FILE " + t.path);
    t.rows.clear();
    return 0;
}

namespace {

// Passed to readstat as its user pointer: the caller's two callbacks with their own context, and
// readstat's last message.
struct ReadContext {
    void* context = nullptr;
    StatVariableCall variable = nullptr;
    StatValueCall value = nullptr;
    std::string parseError;
};

// Passes each variable on to the caller; a non-zero answer stops the read. Only text and numeric
// are told apart, so a date column arrives as numeric.
int readVariable(int index, readstat_variable_t* variable, const char*, void* context)
{
    auto& read = *static_cast<ReadContext*>(context);
    const bool text = readstat_variable_get_type_class(variable) == READSTAT_TYPE_CLASS_STRING;
    const char* name = readstat_variable_get_name(variable);
    return read.variable(read.context, index, name ? name : "", text ? kStatText : kStatNumeric,
                         static_cast<int32_t>(readstat_variable_get_storage_width(variable)))
               ? READSTAT_HANDLER_ABORT
               : READSTAT_HANDLER_OK;
}

int readValue(int row, readstat_variable_t* variable, readstat_value_t value, void* context)
{
    auto& read = *static_cast<ReadContext*>(context);
    const int index = readstat_variable_get_index(variable);
    // A missing value of any kind reaches the caller as a null pointer, which keeps it distinct
    // from an empty text.
    if (readstat_value_is_system_missing(value) || readstat_value_is_tagged_missing(value) ||
        readstat_value_is_defined_missing(value, variable))
        return read.value(read.context, row, index, nullptr) ? READSTAT_HANDLER_ABORT : READSTAT_HANDLER_OK;
    std::string text;
    if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
        const char* chars = readstat_string_value(value);
        text = chars ? chars : "";
    } else {
        char number[40];
        // Fifteen digits give back a decimal such as 0.1 as "0.1", where seventeen would show
        // 0.10000000000000001.
        std::snprintf(number, sizeof number, "%.15g", readstat_double_value(value));
        text = number;
    }
    // The characters belong to the local text, so the callback must copy them if it needs them
    // after it returns.
    return read.value(read.context, row, index, text.c_str()) ? READSTAT_HANDLER_ABORT : READSTAT_HANDLER_OK;
}

// The last message wins; STAT_READFILE adds it to the text of readstat's error code.
void readError(const char* message, void* context)
{
    if (message != nullptr)
        static_cast<ReadContext*>(context)->parseError = message;
}

}  // namespace

// The file is read within this call, with the callbacks run from inside it. A read that a callback
// stops also ends as a failure, because readstat reports the abort as an error. The gathered
// dictionary and rows are left alone.
ZOLSTAT_EXPORT int16_t STAT_READFILE(const char* path, const int16_t* kind, void* context, StatVariableCall variable,
                                     StatValueCall value)
{
    transfer().error.clear();
    if (path == nullptr || kind == nullptr || variable == nullptr || value == nullptr)
        return fail("READ WITHOUT A FILE");
    ReadContext read{context, variable, value, {}};
    readstat_parser_t* parser = readstat_parser_init();
    if (parser == nullptr)
        return fail("NO MEMORY FOR THE READER");
    readstat_set_variable_handler(parser, readVariable);
    readstat_set_value_handler(parser, readValue);
    readstat_set_error_handler(parser, readError);
    readstat_error_t error = READSTAT_ERROR_PARSE;
    switch (*kind) {
        case kStatReadSasTransport:
            error = readstat_parse_xport(parser, path, &read);
            break;
        case kStatReadSpssPortable:
            error = readstat_parse_por(parser, path, &read);
            break;
        case kStatReadStata:
            error = readstat_parse_dta(parser, path, &read);
            break;
        default:
            readstat_parser_free(parser);
            return fail("FILE KIND NOT KNOWN");
    }
    readstat_parser_free(parser);
    if (error != READSTAT_OK) {
        std::string why = readstatText(error);
        if (!read.parseError.empty())
            why += ": " + read.parseError;
        return fail(why);
    }
    return 0;
}

// length is the room in text on entry and the number of bytes given on return. No ending zero is
// added, and a longer message is cut: with room for 10, a message of 19 characters gives its first
// 10. The message is kept, so it can be asked for again.
ZOLSTAT_EXPORT void STAT_GETERROR(char* text, int16_t* length)
{
    if (length == nullptr)
        return;
    const std::string& error = transfer().error;
    const auto n =
        static_cast<int16_t>(std::min<size_t>(error.size(), static_cast<size_t>(std::max<int16_t>(0, *length))));
    if (text != nullptr && n > 0)
        std::memcpy(text, error.data(), static_cast<size_t>(n));
    *length = n;
}

}  // extern "C"
