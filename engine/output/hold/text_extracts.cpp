// XTRWRT: the DIF and comma-delimited extracts of the HOLD pass, and the held files' output.
#include "engine/output/hold/text_extracts.h"

#include <algorithm>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/srtblk.h"
#include "engine/output/hold/extract_writers.h"
#include "engine/output/hold/held_columns.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/report_headings.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "platform/win/directories.h"
#include "platform/win/names.h"

namespace zolva::engine::output {

// An output that goes out of scope uncommitted takes its unfinished file with it, so an early
// return needs no clean-up of its own.
HeldOutput::~HeldOutput()
{
    discard();
}
HeldOutput::HeldOutput(HeldOutput&&) noexcept = default;
// start() relies on this assignment when it resets the whole state: taking over the new, empty
// pointer destroys a replacement still held by the old one, and a replacement destroyed
// uncommitted is dropped.
HeldOutput& HeldOutput::operator=(HeldOutput&&) noexcept = default;

bool HeldOutput::open(const std::string& path, bool toTerminal)
{
    // discard() first, so one object can be opened again. It does not clear failed_, which is why
    // the next line does: a write error of an earlier file would otherwise make line() refuse the
    // new one.
    discard();
    failed_ = false;
    if (toTerminal) {
        terminal_ = true;
        return true;
    }
    // The replacement is tested before it moves into file_, so after a failed open isOpen() stays
    // false and line() answers false.
    auto file = std::make_unique<win::FileReplacement>(win::FileReplacement::begin(path));
    if (!*file)
        return false;
    file_ = std::move(file);
    return true;
}

namespace {
// line() and bytes() gather records in pending_ until it holds at least this many bytes, then hand
// it on in one write.
constexpr size_t kOutputBlock = 64 * 1024;
}

bool HeldOutput::flush()
{
    // pending_ can hold bytes only while file_ is set, because line() and bytes() return before
    // appending without one. After a failed write the bytes are dropped and failed_ stays set, so
    // a later piece cannot land behind a gap.
    if (!pending_.empty() && !failed_)
        failed_ = !file_->write(pending_);
    pending_.clear();
    return !failed_;
}

bool HeldOutput::line(std::string_view text)
{
    if (terminal_)
        return rtPutText(" " + std::string(text)) == 0 || true;
    if (file_ == nullptr || failed_)
        return false;
    pending_.append(text);
    pending_ += '\n';
    // Most lines only reach pending_, so true means the line was taken, not that it is on disk. A
    // write error shows at the line that fills the block, or at commit().
    return pending_.size() < kOutputBlock || flush();
}

bool HeldOutput::bytes(std::string_view data)
{
    if (terminal_)
        return true;
    if (file_ == nullptr || failed_)
        return false;
    pending_.append(data);
    return pending_.size() < kOutputBlock || flush();
}

bool HeldOutput::commit()
{
    if (terminal_) {
        terminal_ = false;
        return true;
    }
    if (file_ == nullptr)
        return false;
    // The last partial block must be written before the file is put in place, and the && keeps a
    // file with a failed write from replacing the old one. The reset then drops a replacement that
    // was not committed.
    const bool ok = flush() && static_cast<bool>(file_->commit());
    file_.reset();
    return ok;
}

void HeldOutput::discard()
{
    terminal_ = false;
    pending_.clear();
    file_.reset();  // a replacement dropped uncommitted leaves the old file as it was
}

namespace {

// Counts both quotes, so 246 characters of text fit in a record.
constexpr int32_t kDifLimit = 248;
// Counts the line end too, so a line keeps at most 4089 characters.
constexpr int32_t kCommaLimit = 4090;

// What the start, row and finish steps share. start() rebuilds it and the finish step empties it.
// labels is filled for DIF alone and runs parallel to columns.
struct ExtractState {
    bool dif = false;
    bool comma = false;
    bool missingOn = true;
    std::string name;
    HeldOutput out;
    std::vector<HeldRecordColumn> columns;
    std::vector<std::string> labels;
    std::string tuples;  // the DIF data part, written behind the header at the end
    // The DIF header states the number of rows ahead of the data, so it can be written only when
    // the last row is known; that is why tuples waits in memory.
    int32_t tupleCount = 0;
};
ExtractState state;

bool terminalName(std::string_view name)
{
    return win::trimTrailingSpaces(name) == "TERM";
}

// A DIF text record: the text quoted, cut so that the record keeps its closing quote.
std::string difText(std::string_view text)
{
    std::string record = "\"";
    // A text of 300 characters would make a record of 302; it is cut to 246, which with the two
    // quotes gives exactly 248.
    if (static_cast<int32_t>(text.size()) + 2 > kDifLimit) {
        text = text.substr(0, kDifLimit - 2);
        rtPutText(kLineTruncated);
    }
    record += text;
    record += '"';
    return record;
}

// The labels of the columns: the title, and before it the ACROSS value of a repeated column.
std::vector<std::string> columnLabels(const std::vector<HeldRecordColumn>& columns)
{
    std::vector<std::string> acrossValues;
    if (engineBlock<SRTBLK>().acrossLevels() > 0) {
        std::string place(4096, ' ');
        int32_t count = 0;
        // The values are taken from place as count fields of equal width: a length of 30 with 3
        // values gives fields of 10, the second at offsets 10 to 19. With a count or length of 0
        // the labels get no prefix.
        const int32_t length = ACRHD(1, count, place);
        if (count > 0 && length > 0) {
            const int32_t width = length / count;
            for (int32_t i = 0; i < count; ++i)
                acrossValues.emplace_back(win::trimBlanks(
                    std::string_view(place).substr(static_cast<size_t>(i * width), static_cast<size_t>(width))));
        }
    }
    std::vector<std::string> labels;
    for (const HeldRecordColumn& c : columns) {
        std::string label(win::trimBlanks(columnTitle(c)));
        // Sort keys and columns with op 13 stand under no single ACROSS value and keep their bare
        // title; so does every column when there is just one value. acrossCell counts from 1, the
        // vector from 0.
        if (c.keyLevel == 0 && c.op != 13 && acrossValues.size() > 1 && c.acrossCell >= 1 &&
            c.acrossCell <= static_cast<int32_t>(acrossValues.size()))
            label = acrossValues[static_cast<size_t>(c.acrossCell - 1)] + " " + label;
        labels.push_back(label);
    }
    return labels;
}

bool start()
{
    const HLDNAM hldnam = engineBlock<HLDNAM>();
    const int16_t code = engineBlock<HOLDBLK>().holdFormatCode();
    state = ExtractState{};
    state.dif = code == 7 || code == 107;
    state.comma = code == 9 || code == 109;
    state.missingOn = hldnam.missingFlag() != 0;
    state.name = std::string(win::trimTrailingSpaces(hldnam.holdName()));
    state.columns = heldColumns();
    if (state.dif)
        state.labels = columnLabels(state.columns);
    const bool toTerminal = terminalName(state.name);
    // The name TERM must not reach heldFilePath(), or a file of that name would be made instead of
    // terminal lines.
    if (!toTerminal && !state.out.open(heldFilePath(state.name, state.dif ? "DIF" : "PRN"), false))
        return false;
    if (toTerminal)
        state.out.open({}, true);
    return true;
}

void difRow()
{
    std::string& t = state.tuples;
    // Each value takes two lines behind the BOT pair. A row of 12.5 and a missing number becomes
    // -1,0 / BOT / 0,12.5 / V / 0,0 / NA.
    t += "-1,0\nBOT\n";
    for (const HeldRecordColumn& c : state.columns) {
        const ValueLocator locator = columnLocator(c);
        const bool missing = columnMissing(c);
        // Dates go as their edited text, which spreadsheets read as dates.
        if (c.type == 6 || c.date) {
            if (missing || hasMark(locator, kLocatorNotPresent))
                t += "1,0\nNA\n";
            else {
                const std::string text = editedValue(c, locator);
                t += "1,0\n" + difText(c.date ? win::trimBlanks(text) : std::string_view(text)) + "\n";
            }
            continue;
        }
        const std::string number = missing ? std::string() : plainNumber(c);
        // An empty number text is treated like a missing value, since "0," with nothing behind it
        // would be no DIF number.
        if (number.empty())
            t += "0,0\nNA\n";
        else
            t += "0," + number + "\nV\n";
    }
    ++state.tupleCount;
}

bool commaRow()
{
    // One line's storage for every row, and the text of a value before its quotes are doubled.
    static std::string line, text;
    line.clear();
    for (const HeldRecordColumn& c : state.columns) {
        const ValueLocator locator = columnLocator(c);
        const bool missing = columnMissing(c);
        if (c.type == 6) {
            if (missing) {
                // A missing text is a quoted blank whatever missingOn says; that switch governs
                // the numbers alone.
                line += "\" \",";
                continue;
            }
            text.clear();
            appendEditedValue(text, c, locator);
            line += '"';
            for (char ch : text) {
                // A quote inside a quoted value is doubled, so 5" pipe is written as "5"" pipe"
                // and the reader does not end the value early.
                line += ch;
                if (ch == '"')
                    line += '"';
            }
            line += "\",";
            continue;
        }
        if (missing) {
            line += state.missingOn ? "," : "0,";
        } else {
            appendPlainNumber(line, c, locator);
            line += ',';
        }
    }
    // Each value above ends with its comma, so exactly one is too many at the end of the line.
    if (!line.empty())
        line.pop_back();
    if (static_cast<int32_t>(line.size()) + 1 > kCommaLimit) {
        line.resize(kCommaLimit - 1);
        rtPutText(kLineTruncated);
    }
    return state.out.line(line);
}

bool finishDif()
{
    HeldOutput& out = state.out;
    const auto n = static_cast<int32_t>(state.columns.size());
    bool ok = out.line("TABLE") && out.line("0,1") && out.line("\"\"") && out.line("VECTORS") &&
              out.line("0," + std::to_string(n)) && out.line("\"\"") && out.line("TUPLES") &&
              out.line("0," + std::to_string(state.tupleCount)) && out.line("\"\"");
    for (int32_t i = 0; ok && i < n; ++i)
        ok = out.line("LABEL") && out.line(std::to_string(i + 1) + ",0") &&
             out.line(difText(state.labels[static_cast<size_t>(i)]));
    ok = ok && out.line("DATA") && out.line("0,0") && out.line("\"\"");
    if (ok && !state.tuples.empty()) {
        std::string_view rest = state.tuples;
        // The last tuple ends with a line end; without removing it the loop would write an empty
        // line before the end mark. From "a\nb\n" the loop takes a at 0 and b at 2, and then at is
        // 4, past the 3 characters left.
        rest.remove_suffix(1);
        size_t at = 0;
        while (ok && at <= rest.size()) {
            const size_t end = std::min(rest.find('\n', at), rest.size());
            ok = out.line(rest.substr(at, end - at));
            at = end + 1;
        }
    }
    return ok && out.line("-1,0") && out.line("EOD");
}

void fail(int32_t& status)
{
    // The half-written file goes before the message, and state.name is still needed for it, so the
    // state must not be reset ahead of this call.
    state.out.discard();
    reportWriteFailure(state.name);
    status = msg::kCannotWrite;
}

}  // namespace

// Comma rows go to the output as they come, so the row step can fail. DIF rows are only gathered
// in memory, and their output and its errors come in the finish step.
void XTRWRT(int32_t& context, int32_t& status, int32_t& phase)
{
    static constexpr WriterSteps steps{
        .start =
            [](int32_t&, int32_t& status) {
                if (!start()) {
                    fail(status);
                    return false;
                }
                return true;
            },
        .row =
            [](int32_t& context, int32_t& status) {
                if (context == 0)
                    context = 1;
                if (state.dif) {
                    difRow();
                } else if (!commaRow()) {
                    fail(status);
                    return false;
                }
                return true;
            },
        .finish =
            [](int32_t&, int32_t& status) {
                const bool ok = state.dif ? finishDif() : true;
                if (!ok || !state.out.commit())
                    return fail(status);
                state = ExtractState{};
            },
    };
    runWriter(steps, context, status, phase);
}

}  // namespace zolva::engine::output
