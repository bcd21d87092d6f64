// The held columns of a report row and the editing and file naming the HOLD writers share.
#include "engine/output/hold/held_columns.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/blocks/arena.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/srtblk.h"
#include "engine/output/level_totals.h"
#include "platform/engine/hold_services.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/row_format.h"
#include "platform/engine/screening.h"
#include "platform/schema/master_format.h"
#include "platform/win/dos_find.h"
#include "platform/win/names.h"

namespace zolva::engine::output {

namespace {

struct FormatSizes {
    int16_t type = 0, internal = 0, formatWidth = 0, display = 0, decimals = 0;
};

FormatSizes sizesOf(std::string_view format)
{
    FormatSizes s;
    const std::string padded = win::blankPadded(format.substr(0, std::min<size_t>(format.size(), 8)), 8);
    FSIZE(padded.c_str(), &s.type, &s.internal, &s.formatWidth, &s.display, &s.decimals);
    return s;
}

}  // namespace

std::string heldFormatOf(std::string_view format)
{
    const schema::FormatCheck check = schema::checkUsage(format);
    if (!check.ok)
        return std::string(format);
    const schema::FormatInfo& info = check.info;
    std::string held(1, info.type);
    if (!info.dateFormat.empty()) {
        // A date is held as its digits in the format's order, as a data file gives them; an
        // integer date keeps its leading zeros (010195 for I6MDY).
        held += std::to_string(info.width);
        if (info.type == 'I')
            held += 'L';
        return held;
    }
    held += std::to_string(info.width);
    if (info.decimals > 0)
        held += "." + std::to_string(info.decimals);
    // Commas, currency signs, brackets, CR, percent signs and blanks for zero are what the
    // report adds around a number; leading zeros and the exponent form read back as they are.
    for (const char o : info.editOptions)
        if (o == 'L' || o == 'E')
            held += o;
    return held;
}

std::vector<HeldRecordColumn> heldColumns()
{
    const std::vector<TotalColumn> row = totalColumns();
    const FLDTAB fields = engineBlock<FLDTAB>();
    const SRTBLK srt = engineBlock<SRTBLK>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    std::vector<HeldRecordColumn> held;
    for (size_t j = 0; j < row.size(); ++j) {
        const TotalColumn& t = row[j];
        // NOPRINT sort and display columns are left out, as is a slot of no column.
        if (t.keyLevel > 0 && (srt.key(t.keyLevel).orderOrOperator() & 2) != 0)
            continue;
        if (t.keyLevel == 0 && (t.descriptor == 0 || hold.columnNoPrint(t.descriptor)))
            continue;
        if (t.field <= 0 || t.field > fields.fieldCount())
            continue;
        HeldRecordColumn c;
        c.locator = static_cast<int32_t>(j) + 1;
        c.field = t.field;
        c.keyLevel = t.keyLevel;
        c.acrossCell = t.acrossCell;
        c.op = t.op;
        c.type = t.type;
        c.length = t.length;
        const auto f = fields.field(c.field);
        c.format = std::string(win::trimTrailingSpaces(f.formatText()));
        c.mayBeMissing = f.mayBeMissing();
        if (c.op == 16)
            c.format = "F6.2";
        const FormatSizes s = sizesOf(c.format);
        c.width = s.display > 0 ? s.display : s.formatWidth;
        c.date = (s.decimals & 0x4000) != 0;
        c.edit = "(" + c.format + ")";
        std::string plain = c.format;
        if (!c.date) {
            plain.clear();
            size_t i = 0;
            while (i < c.format.size() &&
                   (i == 0 || std::isdigit(static_cast<unsigned char>(c.format[i])) || c.format[i] == '.'))
                plain += c.format[i++];
            for (; i < c.format.size(); ++i)
                if (std::string_view("CMNBR").find(c.format[i]) == std::string_view::npos)
                    plain += c.format[i];
        }
        c.plainEdit = "(" + plain + ")";
        c.plainWidth = sizesOf(plain).display;
        c.heldFormat = heldFormatOf(c.format);
        c.heldEdit = "(" + c.heldFormat + ")";
        const FormatSizes h = sizesOf(c.heldFormat);
        c.heldWidth = h.display > 0 ? h.display : h.formatWidth;
        held.push_back(std::move(c));
    }
    return held;
}

ValueLocator columnLocator(const HeldRecordColumn& column)
{
    return engineBlock<ROWVAL>().locator(column.locator);
}

bool columnMissing(const HeldRecordColumn& column)
{
    if (!column.mayBeMissing)
        return false;
    const ValueLocator locator = columnLocator(column);
    if (hasMark(locator, kLocatorNotPresent))
        return true;
    // A sort key holds the missing value itself; a text's is blanks, which read back as missing.
    if (column.keyLevel <= 0 || column.type == 6 || column.length <= 0)
        return false;
    const std::byte* bytes = arenaBytes(locatorPlace(locator), column.length);
    return bytes != nullptr && isMissingValue(column.type, {bytes, static_cast<size_t>(column.length)});
}

namespace {

// An edit compiled once and applied to every row: the compiled form depends on the edit's text
// alone. Not usable when the edit does not compile or does not fit an image; rtFormatRow then
// answers each row as before.
struct PreparedEdit {
    std::string edit;
    std::vector<std::byte> image;
    bool usable = false;
};

const PreparedEdit& preparedEdit(std::string_view edit)
{
    // A request holds few columns; the list is emptied when it grows past them.
    static std::vector<PreparedEdit> prepared;
    for (const PreparedEdit& p : prepared)
        if (p.edit == edit)
            return p;
    if (prepared.size() >= 64)
        prepared.clear();
    PreparedEdit p;
    p.edit = std::string(edit);
    p.image.resize(kFormatImageBytes);
    p.usable = rtFormatPrepare(2, edit, p.image).status == FormatStatus::ok;
    prepared.push_back(std::move(p));
    return prepared.back();
}

// The value edited into buffer, its characters answered: what the edit writes, blanks after it
// up to width.
std::string_view editInto(std::string& buffer, std::string_view edit, int32_t width, ValueLocator locator)
{
    const size_t room = static_cast<size_t>(std::max(width, 1)) + 64;
    buffer.assign(room, ' ');
    const std::array<ValueLocator, 1> values = {locator};
    const PreparedEdit& prepared = preparedEdit(edit);
    const FormatResult r =
        prepared.usable ? rtFormatApply(prepared.image, values, buffer) : rtFormatRow(edit, values, buffer);
    size_t n = static_cast<size_t>(std::clamp<int32_t>(r.length, 0, static_cast<int32_t>(room)));
    if (n < static_cast<size_t>(width)) {
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.begin() + width, ' ');
        n = static_cast<size_t>(width);
    }
    return {buffer.data(), n};
}

// The buffer of the edits that are appended to a line.
std::string& editBuffer()
{
    static std::string buffer;
    return buffer;
}

std::string edited(std::string_view edit, int32_t width, ValueLocator locator)
{
    std::string text;
    return std::string(editInto(text, edit, width, locator));
}

}  // namespace

std::string editedValue(const HeldRecordColumn& column, ValueLocator locator)
{
    return edited(column.edit.empty() ? "(" + column.format + ")" : column.edit, column.width, locator);
}

std::string heldValue(const HeldRecordColumn& column, ValueLocator locator)
{
    return edited(column.heldEdit, column.heldWidth, locator);
}

std::string plainNumber(const HeldRecordColumn& column)
{
    return std::string(win::trimBlanks(edited(column.plainEdit, column.plainWidth, columnLocator(column))));
}

void appendEditedValue(std::string& line, const HeldRecordColumn& column, ValueLocator locator)
{
    if (column.edit.empty())
        line += editedValue(column, locator);
    else
        line += editInto(editBuffer(), column.edit, column.width, locator);
}

void appendPlainNumber(std::string& line, const HeldRecordColumn& column, ValueLocator locator)
{
    line += win::trimBlanks(editInto(editBuffer(), column.plainEdit, column.plainWidth, locator));
}

std::string fieldName(int32_t field)
{
    std::array<char, 80> out{};
    const int32_t n = rtFieldName(field, out);
    return std::string(out.data(), static_cast<size_t>(std::clamp<int32_t>(n, 0, 80)));
}

std::string fieldAlias(int32_t field)
{
    std::array<char, 80> out{};
    const int32_t n = rtFieldNameEnd(field, out);
    return std::string(out.data(), static_cast<size_t>(std::clamp<int32_t>(n, 0, 80)));
}

std::string fieldTitle(int32_t field)
{
    std::array<char, 256> out{};
    const int32_t n = field > 0 ? rtFieldTitle(field, out) : 0;
    return std::string(out.data(), static_cast<size_t>(std::clamp<int32_t>(n, 0, 256)));
}

std::string columnTitle(const HeldRecordColumn& column)
{
    std::string title = fieldTitle(column.field);
    if (title.empty())
        return fieldName(column.field);
    std::replace(title.begin(), title.end(), ',', ' ');
    return title;
}

std::string heldFilePath(std::string_view name, std::string_view type)
{
    const std::string base(win::trimTrailingSpaces(name));
    const std::string file = base + "." + std::string(type);
    const std::string directory = heldFilesDirectory();
    const std::optional<std::string> onDisk = win::findNameNoCase(directory, file);
    const std::string found = onDisk ? *onDisk : file;
    return directory == "." ? found : directory + "/" + found;
}

bool mayReplaceHeldFiles(std::string_view name)
{
    const std::string base(win::trimTrailingSpaces(name));
    const std::string directory = heldFilesDirectory();
    const std::optional<std::string> master = win::findNameNoCase(directory, base + ".MAS");
    if (!master)
        return true;
    if (writtenByHold(directory == "." ? *master : directory + "/" + *master))
        return true;
    REQSTS reqsts = engineBlock<REQSTS>();
    reqsts.setMessageNumber(msg::kNotWrittenByHold);
    rtMessage(msg::kNotWrittenByHold, *master);
    reqsts.setErrorByte(1);
    return false;
}

void reportWriteFailure(std::string_view name)
{
    REQSTS reqsts = engineBlock<REQSTS>();
    reqsts.setCurrentWord(win::blankPadded(name.substr(0, std::min<size_t>(name.size(), 8)), 8));
    reqsts.setMessageNumber(msg::kCannotWrite);
    rtMessage(msg::kCannotWrite, win::trimTrailingSpaces(name));
    reqsts.setErrorByte(1);
}

}  // namespace zolva::engine::output
