// The SYSTAT file writer: a Fortran unformatted sequential file, each record framed by its
// length byte before and after; a record longer than 128 bytes goes in packets of 128 marked
// 0x81, the last packet marked by its own length. The file starts with 0x4B and ends with 0x82.
#include "platform/stattransfer/stat_transfer.h"
#include "platform/stattransfer/transfer_table.h"

#include <algorithm>
#include <cstring>

namespace zolva::stattransfer {

namespace {

constexpr size_t kPacket = 128;
constexpr size_t kTextWidth = 12;  // names and text values
constexpr size_t kNameLength = 8;  // the ninth character of a text variable's name is "$"
constexpr double kMissing = -1.0e36;
constexpr size_t kMostVariables = 8192;

// One record in its packets.
void record(std::string& out, const std::string& data)
{
    size_t at = 0;
    while (data.size() - at > kPacket) {
        out += '\x81';
        out.append(data, at, kPacket);
        out += '\x81';
        at += kPacket;
    }
    const auto length = static_cast<char>(data.size() - at);
    out += length;
    out.append(data, at, std::string::npos);
    out += length;
}

std::string shorts(int16_t a, int16_t b, int16_t c)
{
    std::string data;
    for (const int16_t word : {a, b, c}) {
        data += static_cast<char>(word & 0xFF);
        data += static_cast<char>((word >> 8) & 0xFF);
    }
    return data;
}

// A text of exactly width bytes: cut (not inside a UTF-8 letter) or blank-filled.
std::string fixed(const std::string& text, size_t width)
{
    size_t length = std::min(text.size(), width);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    std::string result = text.substr(0, length);
    result.resize(width, ' ');
    return result;
}

// The number of a date "YYYYMMDD", or none.
bool dateNumber(const std::string& text, double& value)
{
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = std::stod(text);
    return true;
}

}  // namespace

std::string systatFile(const TransferTable& table, std::string& why)
{
    std::vector<size_t> numbers;
    std::vector<size_t> texts;
    for (size_t i = 0; i < table.variables.size(); ++i)
        (table.variables[i].type == kStatText ? texts : numbers).push_back(i);
    if (table.variables.size() > kMostVariables) {
        why = "A SYSTAT FILE HOLDS AT MOST 8192 VARIABLES";
        return {};
    }
    const auto count = static_cast<int16_t>(table.variables.size());
    std::string out(1, '\x4B');
    // A first header whose kinds are 0 says that comment lines follow, up to one that begins with
    // "$"; then the dictionary's counts (variables, 1 = rectangular, 2 = double precision) and
    // the names in file order.
    record(out, shorts(count, 0, 0));
    record(out, fixed("$", 72));
    record(out, shorts(count, 1, 2));
    for (const size_t i : numbers)
        record(out, fixed(table.variables[i].name, kTextWidth));
    for (const size_t i : texts)
        record(out, fixed(table.variables[i].name.substr(0, kNameLength), kNameLength) + fixed("$", 4));
    for (const auto& row : table.rows) {
        std::string data;
        for (const size_t i : numbers) {
            double value = kMissing;
            if (i < row.size() && row[i].set) {
                if (table.variables[i].type == kStatDate) {
                    if (!dateNumber(row[i].text, value))
                        value = kMissing;
                } else {
                    value = row[i].number;
                }
            }
            char bytes[8];
            std::memcpy(bytes, &value, sizeof bytes);
            data.append(bytes, sizeof bytes);
        }
        // A missing text is blank, as the package reads it.
        for (const size_t i : texts)
            data += fixed(i < row.size() && row[i].set ? row[i].text : std::string(), kTextWidth);
        record(out, data);
    }
    out += '\x82';
    return out;
}

}  // namespace zolva::stattransfer
