// FORDAT and FORDFM: the DATA rows of a FOR statement, whose values are written in the request
// ("DATA 1, 2, $") or picked up from the records an earlier report posted to a file
// ("DATA PICKUP FROM dd id OR id"), laid out for the report's data columns.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forblk.h"
#include "engine/blocks/forrow.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/rowtxt.h"
#include "engine/table/for_statements.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_values.h"
#include "platform/engine/screening.h"
#include "platform/win/names.h"

namespace zolva::engine::table {
namespace {

constexpr int16_t kTypeInteger = 1;
constexpr int16_t kTypeSingle = 2;
constexpr int16_t kTypeDouble = 3;
constexpr int16_t kTypePacked = 4;
constexpr int16_t kTypeAlpha = 6;
constexpr int16_t kTypeShort = 8;
// The identifier area holds 85 slots of 12 characters.
constexpr size_t kMaxIdentifiers = 85;

bool fail(int32_t number, std::string_view insert = {})
{
    return forSyntaxError(number, insert);
}

std::string eightOf(std::string_view word)
{
    std::string eight(word.substr(0, std::min<size_t>(word.size(), 8)));
    eight.resize(8, ' ');
    return eight;
}

// The data columns of the report, in order, as their fields (0: no value goes there).
std::vector<int32_t> dataColumns()
{
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const int32_t count = hold.columnListCount() - hold.firstExtraColumns() - hold.secondExtraColumns();
    std::vector<int32_t> fields;
    // A column that is not printed (a reformatted column's own copy, NOPRINT) takes no value.
    for (int32_t j = 1; j <= std::min<int32_t>(count, HOLDBLK::kMaxColumns); ++j)
        fields.push_back(hold.columnNoPrint(j) ? 0 : hold.columnField(j));
    return fields;
}

// Adds a picked-up value into the one already in the slot, by the column's data type.
void addValue(std::span<std::byte> slot, std::span<const std::byte> value, int16_t type)
{
    switch (type) {
        case kTypeInteger:
            storeLittle<int32_t>(slot.data(), loadLittle<int32_t>(slot.data()) + loadLittle<int32_t>(value.data()));
            break;
        case kTypeShort:
            storeLittle<int16_t>(slot.data(), static_cast<int16_t>(loadLittle<int16_t>(slot.data()) +
                                                                   loadLittle<int16_t>(value.data())));
            break;
        case kTypeSingle: {
            float a, b;
            std::memcpy(&a, slot.data(), 4);
            std::memcpy(&b, value.data(), 4);
            a += b;
            std::memcpy(slot.data(), &a, 4);
            break;
        }
        case kTypeDouble: {
            double a, b;
            std::memcpy(&a, slot.data(), 8);
            std::memcpy(&b, value.data(), 8);
            a += b;
            std::memcpy(slot.data(), &a, 8);
            break;
        }
        case kTypePacked:
            packedAdd(slot, value);
            break;
        default:
            break;  // texts are not added: the first record's stays
    }
}

class DataRow {
public:
    void run();

private:
    bool literal(bool first);
    bool pickup();
    bool values(std::string_view text, bool& ended);
    bool value(std::string_view text);
    bool write();
    bool nextColumn();

    REQSTS reqsts_ = engineBlock<REQSTS>();
    FORBLK blk_ = engineBlock<FORBLK>();
    ACRBLK acr_ = engineBlock<ACRBLK>();
    FLDTAB fldtab_ = engineBlock<FLDTAB>();
    std::vector<int32_t> columns_ = dataColumns();
    int32_t w_ = 12;
    size_t column_ = 0;     // index into columns_ of the next value's column
    int32_t position_ = 0;  // next free byte of the values, from the text offset
    int32_t count_ = 0;     // values given
    int32_t matched_ = 0;   // picked-up records matched
    bool needComma_ = false;
    std::vector<std::byte> items_;
};

// The next column with a field, from column_ on, wrapping after the last.
bool DataRow::nextColumn()
{
    for (size_t tries = 0; tries < columns_.size(); ++tries) {
        if (column_ >= columns_.size())
            column_ = 0;
        if (columns_[column_] > 0)
            return true;
        ++column_;
    }
    // No data column has a field: the search for one would never end.
    return fail(msg::kWord);
}

bool DataRow::value(std::string_view text)
{
    if (!nextColumn())
        return false;
    const auto field = fldtab_.field(columns_[column_]);
    const int16_t type = field.dataType();
    const int32_t n = std::max<int16_t>(field.internalLength(), 1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    text = win::trimBlanks(text);
    std::vector<std::byte> item(2, std::byte{0});
    std::vector<std::byte> converted(static_cast<size_t>(n), type == kTypeAlpha ? std::byte{' '} : std::byte{0});
    int16_t kind = 0;
    std::string format;
    if (type == kTypeAlpha) {
        if (static_cast<int32_t>(text.size()) > n)
            return fail(msg::kDataLong, text);
        std::transform(text.begin(), text.end(), converted.begin(), [](char c) { return std::byte(c); });
    } else if (!text.empty()) {
        double number = 0;
        if (FORDFM(columns_[column_], text, number, format)) {
            kind = 1;
            converted.assign(8, std::byte{0});
            std::memcpy(converted.data(), &number, 8);
        } else {
            const int32_t lengthFlags =
                (static_cast<int32_t>(field.internalLength()) << 16) | static_cast<uint16_t>(field.flagWord());
            const int32_t decimals = rtParseFormat(field.formatText()).decimals;
            if (rtToValue(text, type, lengthFlags, converted, decimals) != kValueValid)
                return fail(msg::kDataType, text);
        }
    }
    storeLittle<int16_t>(item.data(), kind);
    item.insert(item.end(), converted.begin(), converted.end());
    if (kind == 1) {
        format.resize(8, ' ');
        std::transform(format.begin(), format.end(), std::back_inserter(item), [](char c) { return std::byte(c); });
        acr_.setRecapRows(static_cast<int16_t>(acr_.recapRows() + 1));
    }
    const auto at = static_cast<size_t>(position_);
    if (matched_ > 1 && at + item.size() <= items_.size()) {
        addValue(std::span<std::byte>(items_).subspan(at + 2, converted.size()), converted,
                 kind == 1 ? kTypeDouble : type);
    } else {
        if (items_.size() > at)
            items_.resize(at);
        items_.insert(items_.end(), item.begin(), item.end());
    }
    position_ += static_cast<int32_t>(item.size());
    ++count_;
    ++column_;
    return true;
}

// One word's values: commas between them, "$" ends them.
bool DataRow::values(std::string_view text, bool& ended)
{
    size_t i = 0;
    if (needComma_) {
        if (text.empty() || text.front() != ',')
            return fail(msg::kWord, text);
        i = 1;
        needComma_ = false;
    }
    while (i < text.size()) {
        if (text[i] == '$') {
            ended = true;
            return true;
        }
        if (text[i] == ',') {
            if (!value({}))
                return false;
            ++i;
            continue;
        }
        size_t end = text.find_first_of(",$", i);
        if (!value(text.substr(i, end == std::string_view::npos ? end : end - i)))
            return false;
        if (end == std::string_view::npos) {
            needComma_ = true;
            return true;
        }
        i = text[end] == ',' ? end + 1 : end;
    }
    return true;
}

bool DataRow::write()
{
    const int32_t fixed = FORROW::kFixedBytes + w_;
    const int32_t length = fixed + static_cast<int32_t>(items_.size());
    if (length > FORBLK::kRowRecordBytes) {
        FORFUL();
        return false;
    }
    const auto record = blk_.rowRecord();
    FORROW row(record, w_);
    std::fill_n(record.begin(), fixed, std::byte{0});
    row.setRowNumber(static_cast<int16_t>(blk_.rowNumber()));
    row.setTextLength(static_cast<int16_t>(matched_ > 1 ? count_ / matched_ : count_));
    row.setKind(FORROW::kData);
    row.setLink(length);
    std::copy(items_.begin(), items_.end(), row.textArea().begin());
    int32_t status = 0;
    FORWRT(status, record.first(static_cast<size_t>(length)));
    if (status != 0)
        return fail(msg::kWorkFile, "ZOLSML  ZOLTEMP");
    acr_.setDataAreaLength(std::max<int16_t>(acr_.dataAreaLength(), static_cast<int16_t>(items_.size() + 1)));
    acr_.setLongestRowRecord(std::max<int16_t>(acr_.longestRowRecord(), static_cast<int16_t>(length)));
    // The row's ordinary record is built afresh in the same area.
    std::fill(record.begin(), record.end(), std::byte{0});
    return true;
}

bool DataRow::literal(bool first)
{
    bool ended = false;
    bool firstWord = first;
    while (!ended) {
        rtNextWord();
        if (reqsts_.wordLength() == 0)
            return fail(msg::kCutOff);
        const std::string word(reqsts_.word());
        if (firstWord && word.compare(0, 4, "PICK") == 0)
            return pickup();
        firstWord = false;
        if (word == "," && needComma_) {
            needComma_ = false;
            continue;
        }
        if (!values(word, ended))
            return false;
    }
    return write();
}

bool DataRow::pickup()
{
    std::string ddname = "ZOLPOST";
    std::vector<std::string> ids;
    bool expectId = true;
    for (;;) {
        rtNextWord();
        if (reqsts_.wordLength() == 0) {
            if (ids.empty())
                return fail(msg::kCutOff);
            break;
        }
        const std::string word(reqsts_.word());
        if (ids.empty() && expectId && eightOf(word).compare(0, 5, "FROM ") == 0) {
            rtNextWord();
            if (reqsts_.wordLength() == 0)
                return fail(msg::kCutOff);
            ddname = std::string(reqsts_.word());
            continue;
        }
        if (!expectId) {
            if (word == "OR") {
                expectId = true;
                continue;
            }
            rtUnreadWord();
            break;
        }
        // The identifier area holds 85: a further one is refused, never written past it.
        if (ids.size() >= kMaxIdentifiers) {
            FORFUL();
            return false;
        }
        std::string id = word.substr(0, std::min<size_t>(word.size(), 12));
        ids.push_back(id);
        expectId = false;
    }
    if (!plainDdname(ddname) || SETFIL(eightOf(ddname)) != 0) {
        reqsts_.setErrorByte(0);
        return fail(msg::kFileNotFound, ddname);
    }
    const auto key = [&](std::string_view text) {
        std::string k(text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(w_))));
        k.resize(static_cast<size_t>(w_), ' ');
        return k;
    };
    std::vector<std::string> wanted;
    for (const std::string& id : ids)
        wanted.push_back(key(id));
    std::vector<char> buffer(4096);
    for (;;) {
        const int32_t got = readValueRecord(buffer);
        if (got < 0)
            break;
        const std::string_view record(buffer.data(), static_cast<size_t>(got));
        if (record.find('$') == std::string_view::npos) {
            closeValueFile();
            std::string insert(record.substr(0, std::min<size_t>(record.size(), 80)));
            return fail(msg::kPickupRecord, insert);
        }
        const size_t comma = record.find(',');
        if (comma == std::string_view::npos)
            continue;
        std::string_view k = record.substr(0, comma);
        while (!k.empty() && k.front() == ' ')
            k.remove_prefix(1);
        if (std::find(wanted.begin(), wanted.end(), key(k)) == wanted.end())
            continue;
        ++matched_;
        position_ = 0;
        column_ = 0;
        needComma_ = false;
        bool ended = false;
        // The rest of the record is read as literal values, word by word.
        std::string_view rest = record.substr(comma + 1);
        while (!rest.empty() && !ended) {
            while (!rest.empty() && rest.front() == ' ')
                rest.remove_prefix(1);
            const size_t blank = rest.find(' ');
            const std::string_view word = rest.substr(0, blank);
            rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank);
            if (word.empty())
                continue;
            if (word == "," && needComma_) {
                needComma_ = false;
                continue;
            }
            if (!values(word, ended)) {
                closeValueFile();
                return false;
            }
        }
    }
    closeValueFile();
    if (matched_ == 0) {
        // No record matched: a record of empty values.
        position_ = 0;
        column_ = 0;
        for (const int32_t f : columns_)
            if (f > 0 && !value({}))
                return false;
        if (columns_.empty() || std::none_of(columns_.begin(), columns_.end(), [](int32_t f) { return f > 0; }))
            return fail(msg::kWord);
    }
    return write();
}

void DataRow::run()
{
    const int32_t width = engineBlock<ROWTXT>().labelWidth();
    w_ = width == ROWTXT::kMaxLabelWidth ? width : 12;
    if (literal(true))
        reqsts_.setErrorByte(0);
}

}  // namespace

bool FORDFM(int32_t field, std::string_view text, double& value, std::string& format)
{
    const auto f = engineBlock<FLDTAB>().field(field);
    if (f.flagWord() > 0)
        return false;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    text = text.substr(0, text.find(' '));
    const size_t point = text.find('.');
    if (point == std::string_view::npos)
        return false;
    int32_t decimals = std::min<int32_t>(static_cast<int32_t>(text.size() - point - 1), 9);
    const auto digits = static_cast<int32_t>(point);
    while (decimals > 0 && digits + decimals + 1 > f.displayLength())
        --decimals;
    std::array<std::byte, 8> converted{};
    if (rtToValue(text, kTypeDouble, 8 << 16, converted) != kValueValid)
        return false;
    std::memcpy(&value, converted.data(), 8);
    format = "D" + std::to_string(std::min(digits + decimals + 1, 99)) + "." + std::to_string(decimals);
    return true;
}

void FORDAT()
{
    DataRow row;
    row.run();
}

}  // namespace zolva::engine::table
