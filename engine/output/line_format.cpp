// The line format builder of ACROSS heading lines and total labels, the line router, the WHEN
// test and the row-expression runner.
#include "engine/output/line_format.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/smlbuf.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/value_locator.h"
#include "engine/blocks/whntab.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/report_output.h"
#include "platform/engine/report_pieces.h"
#include "platform/engine/root_terminal.h"

namespace zolva::engine::output {
namespace {

constexpr int16_t kAlignLikeAlpha = 0x0200;  // FLDTAB flag word bit 9
constexpr int32_t kLabelTableWords = 1210;

// Places text into line at position (1-based), as far as the line reaches; its length.
int32_t place(std::span<char> line, int32_t position, std::string_view text)
{
    if (position < 1 || position > static_cast<int32_t>(line.size()))
        return 0;
    const size_t n = std::min(text.size(), line.size() - static_cast<size_t>(position - 1));
    std::memcpy(line.data() + position - 1, text.data(), n);
    return static_cast<int32_t>(n);
}

}  // namespace

void bindRowValues()
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    const ROWVAL row = engineBlock<ROWVAL>();
    const FLDTAB fld = engineBlock<FLDTAB>();
    FORVAL recbuf = engineBlock<FORVAL>();
    const auto bind = [&](int32_t field, int32_t index, int32_t length) {
        if (field <= 0 || index < 1 || length <= 0)
            return;
        const ValueLocator loc = row.locator(index);
        const std::byte* value = arenaBytes(locatorPlace(loc), length);
        const auto slot = recbuf.bytes(fld.field(field).valueOffset(), length);
        if (loc == 0 || hasMark(loc, kLocatorNotPresent) || value == nullptr || slot.empty())
            return;
        std::memcpy(slot.data(), value, static_cast<size_t>(length));
    };
    for (int32_t k = 1; k <= srt.sortLevels() - srt.acrossLevels(); ++k)
        bind(srt.descriptorField(k), srt.key(k).runningCount(), srt.key(k).internalLength());
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m)
        bind(srt.descriptorField(SRTBLK::kMaxKeys + m), srt.descriptor(m).runningCount(),
             srt.descriptor(m).internalLength());
}

void BLDFMT(int32_t level)
{
    PAGCNT pag = engineBlock<PAGCNT>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const ACRBLK acr = engineBlock<ACRBLK>();
    const FLDTAB fld = engineBlock<FLDTAB>();
    const auto bytes = pag.lineFormatBuffer();
    const std::span<char> buffer{reinterpret_cast<char*>(bytes.data()), bytes.size()};
    std::fill(buffer.begin(), buffer.end(), ' ');
    buffer[1] = '(';
    int32_t position = 4;
    const int32_t lead = std::max<int32_t>(pag.acrossStart(), 2) - 1;
    position = PPADD(buffer, position, lead, "  X,");
    position += place(buffer, position, "(");
    const auto dataField = fld.field(hold.columnField(1));
    const auto acrossField = fld.field(acr.levelField(level));
    int32_t rightAlign = 0;
    if ((dataField.flagWord() & kAlignLikeAlpha) == 0 && hold.dataColumnCount() == 1 && dataField.dataType() >= 1 &&
        dataField.dataType() <= 4) {
        const int32_t width = hold.columnOperator(1) == 16 ? 6 : dataField.displayLength();
        if (acrossField.displayLength() < width)
            rightAlign = width - acrossField.displayLength();
    }
    if (rightAlign > 0)
        position = PPADD(buffer, position, rightAlign, "  X,");
    // The value texts come edited (a date with its separators, a number with its decimals),
    // each as wide as the field's display: a text item of that width places them. The field's
    // own descriptor is no item for a text and is narrower than the edited date, which ran the
    // values together over the wrong column groups.
    const std::string item = "A" + std::to_string(std::max<int32_t>(acrossField.displayLength(), 1));
    position += place(buffer, position, item);
    position += place(buffer, position, ",");
    const int32_t step = pag.acrossSpacing() + std::max<int32_t>(pag.acrossColumnWidth(), 0) - rightAlign;
    if (step > 0)
        position = PPADD(buffer, position, step, "  X,");
    // A trailing "," before the closing parentheses is not a piece of its own.
    if (position > 1 && buffer[static_cast<size_t>(position - 2)] == ',')
        --position;
    place(buffer, position, "))");
}

int32_t BLDFMT(std::span<char> line, int32_t position, int32_t level, int32_t column, int32_t labelFound,
               int32_t& outputLength)
{
    const SMLBUF scratch = engineBlock<SMLBUF>();
    const auto table = scratch.acrossLabelTable();
    int32_t at = 0;  // bytes into the table
    while (at + 6 <= static_cast<int32_t>(table.size()) && at / 2 < kLabelTableWords) {
        const int16_t length = loadLittle<int16_t>(table.data() + at);
        if (length < 0)
            break;
        const int16_t levelKey = loadLittle<int16_t>(table.data() + at + 2);
        const int16_t columnKey = loadLittle<int16_t>(table.data() + at + 4);
        if (at + 6 + length > static_cast<int32_t>(table.size()))
            break;
        if (levelKey == level && columnKey == column) {
            // The label takes the 8 places that start 7 before the position.
            const int32_t from = position - 7;
            for (int32_t i = 0; i < 8; ++i)
                if (from + i >= 1 && from + i <= static_cast<int32_t>(line.size()))
                    line[static_cast<size_t>(from + i - 1)] = ' ';
            place(line, std::max(from, 1),
                  {reinterpret_cast<const char*>(table.data()) + at + 6, static_cast<size_t>(length)});
            outputLength = length - 7;
            return outputLength;
        }
        at += 2 * ((length + 7) / 2);
    }
    // A column without a label number (the word is 0: nothing in the request gave one) has no
    // label either; a "0" in the total line would mean nothing.
    const int32_t labelNumber = engineBlock<BRKBLK>().labelNumberWord(column);
    if (labelFound == 0 || labelNumber == 0) {
        outputLength = -1;
        return -1;
    }
    const std::string number = std::to_string(labelNumber);
    outputLength = place(line, position, number);
    return outputLength;
}

int32_t BLDFM2(std::span<char> line, int32_t position, int32_t item, int32_t& outputLength, int32_t column)
{
    const TTLARE ttl = engineBlock<TTLARE>();
    for (int32_t r = 1; r <= 256; ++r) {
        const auto record = ttl.acrossValueText(r);
        if (record.size() < 4)
            break;
        if (loadLittle<int32_t>(record.data()) != item)
            continue;
        std::string_view text(reinterpret_cast<const char*>(record.data()) + 4, record.size() - 4);
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        outputLength = place(line, position, text);
        return outputLength;
    }
    // An item without text shows its number.
    const std::string number = std::to_string(item != 0 ? item : column);
    outputLength = place(line, position, number);
    return outputLength;
}

namespace {

// The routing test of the line writers: a line whose carriage control is not one of the
// report's own ("1", blank, "0") is a text line for the text writer when the flag is 1.
bool textLine(std::string_view line, int32_t flag)
{
    if (flag == 0 || line.empty())
        return false;
    return line[0] != '1' && line[0] != ' ' && line[0] != '0';
}

void route(int32_t length, std::string_view line, int32_t kind, int32_t flag)
{
    const std::string_view text =
        line.substr(0, static_cast<size_t>(std::clamp<int32_t>(length, 0, static_cast<int32_t>(line.size()))));
    if (textLine(text, flag))
        rtPutText(text);
    else
        TABPAN(static_cast<int32_t>(text.size()), text, kind);
}

}  // namespace

void LINOUT(int32_t length, std::string_view line, int32_t kind)
{
    route(length, line, kind, 0);
}
void LINOU1(int32_t length, std::string_view line, int32_t kind)
{
    route(length, line, kind, 1);
}

int32_t WHNTST(int32_t item, int32_t level, int32_t kind)
{
    (void)kind;
    const WHNTAB whn = engineBlock<WHNTAB>();
    if (whn.conditionCount() == 0)
        return 1;
    const int16_t field = whn.computedField(item, level);
    if (field <= 0)
        return 1;
    bindRowValues();
    if (evaluateComputedField(field) != ComputeStatus::Done)
        return 0;
    const auto f = engineBlock<FLDTAB>().field(field);
    const auto value = engineBlock<FORVAL>().bytes(f.valueOffset(), std::max<int32_t>(f.internalLength(), 1));
    if (value.empty())
        return 0;
    switch (f.dataType()) {
        case 1:
            return loadLittle<int32_t>(value.data()) != 0 ? 1 : 0;
        case 2: {
            float v;
            std::memcpy(&v, value.data(), 4);
            return v != 0 ? 1 : 0;
        }
        case 3: {
            double v;
            std::memcpy(&v, value.data(), 8);
            return v != 0 ? 1 : 0;
        }
        default:
            return std::any_of(value.begin(), value.end(),
                               [](std::byte b) { return b != std::byte{0} && b != std::byte{' '}; })
                       ? 1
                       : 0;
    }
}

int32_t ROWEXP(PoolOffset expression)
{
    if (expression == 0)
        return 0;
    bindRowValues();
    return XQPOL(expression);
}

}  // namespace zolva::engine::output
