// The statistics-package writer of HOLD FORMAT PARADOX, QUATTRO, SAS, SPSS, STATA and SYSTAT: a
// variable per held column handed to the transfer component, then the values row by row.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/holdblk.h"
#include "engine/output/hold/extract_columns.h"
#include "engine/output/hold/extract_file.h"
#include "engine/output/hold/extract_writers.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/stat_transfer_calls.h"

namespace zolva::engine::output {

namespace {

// Passes the rows of a report to the STAT_ transfer calls, which write them to a file. The start
// step collects the held columns, opens the component, declares the named columns as variables and
// creates the file; a row step sets that row's values and writes one record, and the finish step
// closes the transfer. The columns and the active flag stay in one shared state between calls,
// because runHoldPass calls the writer anew for each row. A failed step sets a nonzero status, on
// which runHoldPass stops.
constexpr int16_t kVariableNumeric = 1;
constexpr int16_t kVariableText = 2;
constexpr int16_t kVariableDate = 4;

// Transfer file type by HOLD format code (50 PARADOX ... 55 SYSTAT).
int16_t transferFileType(int16_t code)
{
    // The types do not simply follow the codes: 54 gives 14, but 55 gives 16. Other codes give 2.
    switch (code) {
        case 50:
            return 10;
        case 51:
            return 11;
        case 52:
            return 12;
        case 53:
            return 13;
        case 54:
            return 14;
        case 55:
            return 16;
        default:
            return 2;
    }
}

struct StatisticsState {
    bool active = false;
    std::vector<ExtractColumn> columns;
};

StatisticsState& state()
{
    static StatisticsState current;
    return current;
}

// The component's text of its last failure, as a line of output.
void showTransferError()
{
    std::array<char, 161> text{};
    // Goes in as the room for text, one less than the array, and is read back as the length of the
    // text; 0 or less prints nothing.
    int16_t length = 160;
    STAT_GETERROR(text.data(), &length);
    if (length > 0)
        rtPutText(" " + std::string(text.data(), static_cast<size_t>(length)));
}

// A failed transfer fails the request: its text, then message 350; the component writes no file.
void fail(int32_t& status)
{
    showTransferError();
    state().active = false;
    failExtract(msg::kCannotWrite, holdName());
    status = msg::kCannotWrite;
}

// Declares the variables and then creates the file; false on the first call that fails, which the
// start step turns into a failed request.
bool declare()
{
    StatisticsState& s = state();
    const auto count = static_cast<int16_t>(s.columns.size());
    // Only -1 counts as a failure here, while the later calls fail on anything but 0.
    if (STAT_INITUSERDICTIONARY(&count) == -1)
        return false;
    int32_t index = 0;
    for (const ExtractColumn& column : s.columns) {
        if (column.named()) {
            std::array<char, 256> name{};
            const std::string text = heldColumnName(column);
            // At most 255 bytes go into the zeroed 256, so the name stays zero-terminated.
            std::memcpy(name.data(), text.data(), std::min<size_t>(text.size(), 255));
            int16_t type = kVariableNumeric;
            int16_t length = column.parsed.formatWidth;
            int16_t options = column.parsed.options;
            // The date class is tested before the alphanumeric one, as in writeRow, so a column's
            // declared type and its values agree. A full date has length 8; a partial one is text
            // of its format width.
            if (column.date == DateClass::fullDate) {
                type = kVariableDate;
                length = 8;
                options = 0;
            } else if (column.date == DateClass::partial) {
                type = kVariableText;
                options = 0;
            } else if (column.alphanumeric()) {
                type = kVariableText;
            }
            if (STAT_ADDUSERVARIABLE(&index, name.data(), &type, &length, &options) != 0)
                return false;
        }
        // Also counts columns without a name, so an index means the same column here and in
        // writeRow.
        ++index;
    }
    std::array<char, 256> file{};
    const std::string name = holdName();
    std::memcpy(file.data(), name.data(), std::min<size_t>(name.size(), 8));
    // The remainder drops the hundreds: 52 and 152 would both give type 12.
    const int16_t fileType = transferFileType(engineBlock<HOLDBLK>().holdFormatCode() % 100);
    return STAT_TRANSFERCREATEFILE(&fileType, file.data()) == 0;
}

bool writeRow()
{
    StatisticsState& s = state();
    int32_t index = 0;
    for (const ExtractColumn& column : s.columns) {
        // Stays 0 for a missing value, an empty date text or an unreadable number: the variable is
        // not set, and the row still goes out.
        int16_t result = 0;
        if (!valueMissing(column)) {
            if (column.date != DateClass::none) {
                const std::string text = dateText(column);
                if (!text.empty())
                    result = STAT_SETVARIABLEDATA(&index, text.c_str());
            } else if (column.alphanumeric()) {
                const std::string text = alphanumericValue(column);
                // Text and numbers are handed over as the address of a pointer, date text as the
                // pointer itself.
                const char* address = text.c_str();
                result = STAT_SETVARIABLEDATA(&index, &address);
            } else {
                // The value as the report shows it, rounded to its decimal places, without edit
                // characters that would stop it reading back as a number.
                const std::string shown = formattedValue(column, uneditedFormat(column.format));
                char* end = nullptr;
                const double value = std::strtod(shown.c_str(), &end);
                // An end still at the start means that strtod found no number.
                if (end != shown.c_str()) {
                    const double* address = &value;
                    result = STAT_SETVARIABLEDATA(&index, &address);
                }
            }
        }
        if (result != 0)
            return false;
        ++index;
    }
    return STAT_WRITERECORD() == 0;
}

}  // namespace

void statisticsTransferWriter(int32_t& context, int32_t& status, int32_t& phase)
{
    static constexpr WriterSteps steps{
        .start =
            [](int32_t&, int32_t& status) {
                StatisticsState& s = state();
                // Cleared first, so that a failed open leaves no transfer marked active.
                s.active = false;
                s.columns = heldColumns(true);
                if (!STAT_TRANSFEROPEN()) {
                    XTRMOT(22, 40);
                    failExtract(msg::kNoComponent, holdName());
                    status = msg::kNoComponent;
                    return false;
                }
                s.active = true;
                if (!declare()) {
                    fail(status);
                    return false;
                }
                return true;
            },
        .active = [] { return state().active; },
        .row =
            [](int32_t&, int32_t& status) {
                if (!writeRow()) {
                    fail(status);
                    return false;
                }
                return true;
            },
        .finish =
            [](int32_t& context, int32_t& status) {
                state().active = false;
                if (STAT_TRANSFERCLOSE() != 0)
                    fail(status);
                ++context;
            },
    };
    runWriter(steps, context, status, phase);
}

}  // namespace zolva::engine::output
