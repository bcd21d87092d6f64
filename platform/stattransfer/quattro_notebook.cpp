// The Quattro Pro notebook writer: records of a type word, a length word and the data, little
// endian; a cell's data starts with its column byte, page byte, row word and attribute word.
#include "platform/stattransfer/stat_transfer.h"
#include "platform/stattransfer/transfer_table.h"

#include "platform/win/codepage.h"

#include <algorithm>
#include <cstring>

namespace zolva::stattransfer {

namespace {

constexpr uint16_t kBeginningOfFile = 0;
constexpr uint16_t kEndOfFile = 1;
constexpr uint16_t kFloatingCell = 14;
constexpr uint16_t kLabelCell = 15;
constexpr uint16_t kBeginningOfPage = 202;
constexpr uint16_t kEndOfPage = 203;
constexpr uint16_t kNotebookVersion = 0x1001;  // the first notebook format, WB1
// A record is at most this long: a longer label is cut.
constexpr size_t kLongestLabel = 0x1000;

void putWord(std::string& out, uint16_t word)
{
    out += static_cast<char>(word & 0xFF);
    out += static_cast<char>(word >> 8);
}

void record(std::string& out, uint16_t type, const std::string& data)
{
    putWord(out, type);
    putWord(out, static_cast<uint16_t>(data.size()));
    out += data;
}

std::string cellHead(size_t column, size_t row)
{
    std::string data;
    data += static_cast<char>(column);
    data += '\0';  // the page
    putWord(data, static_cast<uint16_t>(row));
    putWord(data, 0);  // the attribute: the notebook's default style
    return data;
}

// A label: left aligned (the "'" prefix), the text in the notebook's Latin-1, ended by a zero.
void label(std::string& out, size_t column, size_t row, const std::string& utf8)
{
    std::string text = win::oemToAnsi(win::utf8ToOem(utf8));
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    text.resize(std::min(text.size(), kLongestLabel));
    record(out, kLabelCell, cellHead(column, row) + '\'' + text + '\0');
}

void number(std::string& out, size_t column, size_t row, double value)
{
    char bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);
    record(out, kFloatingCell, cellHead(column, row) + std::string(bytes, sizeof bytes));
}

}  // namespace

std::string quattroNotebook(const TransferTable& table)
{
    std::string out;
    std::string version;
    putWord(version, kNotebookVersion);
    record(out, kBeginningOfFile, version);
    record(out, kBeginningOfPage, {});
    for (size_t c = 0; c < table.variables.size(); ++c)
        label(out, c, 0, table.variables[c].name);
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        for (size_t c = 0; c < row.size() && c < table.variables.size(); ++c) {
            const Value& value = row[c];
            if (!value.set)
                continue;  // a missing value is an empty cell
            if (table.variables[c].type == kStatNumeric)
                number(out, c, r + 1, value.number);
            else
                label(out, c, r + 1, value.text);
        }
    }
    record(out, kEndOfPage, {});
    record(out, kEndOfFile, {});
    return out;
}

}  // namespace zolva::stattransfer
