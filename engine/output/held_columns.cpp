// The held columns of a report row and the editing and file naming the HOLD writers share.
#include "engine/output/held_columns.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>

#include "engine/blocks/arena.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/rowval.h"
#include "engine/output/level_totals.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/row_format.h"
#include "platform/win/dos_find.h"
#include "platform/win/names.h"

namespace zolva::engine::output {

namespace {

// One value piece of the detail FORMAT text: the descriptor, or none for a not-printed value.
struct Slot {
    bool printed = false;
    std::string descriptor;
};

// Reads the value pieces of a FORMAT text in order, groups repeated.
class SlotReader {
public:
    explicit SlotReader(std::string_view text) : text_(text) {}
    std::vector<Slot> read()
    {
        while (at_ < text_.size() && text_[at_] != '(')
            ++at_;
        if (at_ >= text_.size())
            return {};
        ++at_;
        return group();
    }

private:
    std::string_view text_;
    size_t at_ = 0;

    int32_t number()
    {
        int32_t n = 0;
        bool any = false;
        while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == ' ')) {
            if (text_[at_] != ' ') {
                n = std::min(n * 10 + (text_[at_] - '0'), 4096);
                any = true;
            }
            ++at_;
        }
        return any ? n : -1;
    }

    std::vector<Slot> group()
    {
        std::vector<Slot> slots;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == ')') {
                ++at_;
                return slots;
            }
            if (c == ',' || c == '/') {
                ++at_;
                continue;
            }
            if (c == '\'') {
                ++at_;
                while (at_ < text_.size()) {
                    if (text_[at_] == '\'' && (at_ + 1 >= text_.size() || text_[at_ + 1] != '\''))
                        break;
                    at_ += text_[at_] == '\'' ? 2 : 1;
                }
                ++at_;
                continue;
            }
            if (c == '\0') {
                at_ += 2;
                slots.push_back({});
                continue;
            }
            if (c == ' ' || std::isdigit(static_cast<unsigned char>(c))) {
                const int32_t n = number();
                if (at_ >= text_.size())
                    break;
                const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_])));
                if (kind == '(') {
                    ++at_;
                    const std::vector<Slot> inner = group();
                    for (int32_t i = 0; i < std::max(n, 1); ++i)
                        slots.insert(slots.end(), inner.begin(), inner.end());
                } else if (kind == 'H') {
                    at_ += 1 + static_cast<size_t>(std::max(n, 0));
                } else {
                    ++at_;  // X, Q
                }
                continue;
            }
            size_t end = at_;
            while (end < text_.size() && text_[end] != ',' && text_[end] != ')')
                ++end;
            std::string descriptor(win::trimBlanks(text_.substr(at_, end - at_)));
            slots.push_back({true, descriptor});
            at_ = end;
        }
        return slots;
    }
};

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

std::vector<HeldColumn> heldColumns()
{
    const std::vector<TotalColumn> row = totalColumns();
    const std::vector<Slot> slots = SlotReader(detailFormatText()).read();
    const FLDTAB fields = engineBlock<FLDTAB>();
    std::vector<HeldColumn> held;
    for (size_t j = 0; j < row.size(); ++j) {
        const TotalColumn& t = row[j];
        HeldColumn c;
        if (j < slots.size()) {
            if (!slots[j].printed)
                continue;
            c.format = slots[j].descriptor;
        } else if (t.hidden) {
            continue;
        }
        c.locator = static_cast<int32_t>(j) + 1;
        c.field = t.field;
        c.keyLevel = t.keyLevel;
        c.acrossCell = t.acrossCell;
        c.op = t.op;
        c.type = t.type;
        c.length = t.length;
        if (c.field > 0 && c.field <= fields.fieldCount()) {
            const auto f = fields.field(c.field);
            if (c.format.empty())
                c.format = std::string(win::trimTrailingSpaces(f.formatText()));
            c.mayBeMissing = f.mayBeMissing();
        }
        if (c.op == 16)
            c.format = "F6.2";
        const FormatSizes s = sizesOf(c.format);
        c.width = s.display > 0 ? s.display : s.formatWidth;
        c.date = (s.decimals & 0x4000) != 0;
        held.push_back(std::move(c));
    }
    return held;
}

ValueLocator columnLocator(const HeldColumn& column)
{
    return engineBlock<ROWVAL>().locator(column.locator);
}

bool columnMissing(const HeldColumn& column)
{
    return hasMark(columnLocator(column), kLocatorNotPresent) && column.mayBeMissing;
}

std::string editedValue(const HeldColumn& column, ValueLocator locator)
{
    std::string text(static_cast<size_t>(std::max(column.width, 1)) + 64, ' ');
    const std::string format = "(" + column.format + ")";
    const std::array<ValueLocator, 1> values = {locator};
    const FormatResult r = rtFormatRow(format, values, text);
    text.resize(static_cast<size_t>(std::clamp<int32_t>(r.length, 0, static_cast<int32_t>(text.size()))));
    if (static_cast<int32_t>(text.size()) < column.width)
        text.resize(static_cast<size_t>(column.width), ' ');
    return text;
}

std::string plainNumber(const HeldColumn& column)
{
    HeldColumn plain = column;
    if (!column.date) {
        std::string format;
        size_t i = 0;
        while (i < column.format.size() &&
               (i == 0 || std::isdigit(static_cast<unsigned char>(column.format[i])) || column.format[i] == '.'))
            format += column.format[i++];
        for (; i < column.format.size(); ++i)
            if (std::string_view("CMNBR").find(column.format[i]) == std::string_view::npos)
                format += column.format[i];
        plain.format = format;
        plain.width = sizesOf(format).display;
    }
    return std::string(win::trimBlanks(editedValue(plain, columnLocator(column))));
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

std::string columnTitle(const HeldColumn& column)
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
    const std::optional<std::string> onDisk = win::findNameNoCase(".", file);
    return onDisk ? *onDisk : file;
}

bool mayReplaceHeldFiles(std::string_view name)
{
    const std::string base(win::trimTrailingSpaces(name));
    const std::optional<std::string> master = win::findNameNoCase(".", base + ".MAS");
    if (!master)
        return true;
    std::ifstream in(*master, std::ios::binary);
    std::string first;
    std::getline(in, first);
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    if (first == kHeldMasterMark)
        return true;
    REQSTS reqsts = engineBlock<REQSTS>();
    reqsts.setMessageNumber(kNotWrittenByHold);
    rtMessage(kNotWrittenByHold, *master);
    reqsts.setErrorByte(1);
    return false;
}

void reportWriteFailure(std::string_view name)
{
    REQSTS reqsts = engineBlock<REQSTS>();
    reqsts.setCurrentWord(win::blankPadded(name.substr(0, std::min<size_t>(name.size(), 8)), 8));
    reqsts.setMessageNumber(kCannotWrite);
    rtMessage(kCannotWrite, win::trimTrailingSpaces(name));
    reqsts.setErrorByte(1);
}

}  // namespace zolva::engine::output
