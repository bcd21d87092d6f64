// FORINI, the set-up and finish of a FOR statement: the FOR field, the row work file ZOLSML and
// its block buffer, the tag values sorted into a search table, the row-number and row-text sort
// fields and the link that gives every retrieved record its row number.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forblk.h"
#include "engine/blocks/forlab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/rowtxt.h"
#include "engine/blocks/smlbuf.h"
#include "engine/blocks/work_pool.h"
#include "engine/table/for_statements.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/common_polish.h"
#include "platform/engine/engine_commands.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/screening.h"
#include "platform/win/directories.h"
#include "platform/win/names.h"
#include "platform/win/run_files.h"

namespace zolva::engine::table {
namespace {

constexpr std::string_view kPartName = "        ";
constexpr int32_t kListKind = 3;
constexpr int32_t kElementKind = 7;
constexpr int16_t kRecapMode = 7;
constexpr int16_t kNotPrinted = 2;
// The FLDTAB kind of SMLFLD: computed by the screening test that reads it.
constexpr uint8_t kRowLinkKind = kForRowLinkKind;
// Slot 42 +44: 6 after an area-full report.
constexpr int32_t kScratchSlot = 42;

// The row work file's name in the private directory: the prefix, the run's tag, six characters.
constexpr std::string_view kRowWorkFilePrefix = "ZOLSML";

// State of the row work file, kept from the set-up until the next removal. The path stays after
// the file is closed, so that the rows can still be found through rowWorkFilePath().
struct RowWorkFile {
    win::PrivateFile file;
    std::string path;
    // Stays set once creation, a write or the close has gone wrong, and goes back to false in
    // removeRowWorkFile(). forFinish() reads it, so a failure seen by FORWRT is still reported
    // there.
    bool failed = false;
    int registration = -1;  // its place among the run's files
};
RowWorkFile& workFile()
{
    static RowWorkFile w;
    return w;
}

// This and the three accessors below return a light handle on a shared engine block, not a copy of
// its data: a setter called on one handle shows in the next one fetched. That is why
// reqsts().setErrorByte(1) on a temporary has a lasting effect.
FORBLK forblk()
{
    return engineBlock<FORBLK>();
}
FORLAB forlab()
{
    return engineBlock<FORLAB>();
}
ACRBLK acrblk()
{
    return engineBlock<ACRBLK>();
}
REQSTS reqsts()
{
    return engineBlock<REQSTS>();
}

// The error byte of REQSTS carries failure between the steps. FORFUL() and parseError() answer
// nothing, so code that calls them, directly or through another routine, has to ask here before it
// goes on.
bool failed()
{
    return reqsts().errorByte() != 0;
}

void parseError(int32_t number)
{
    forSyntaxError(number);
}

// A width other than kMaxLabelWidth counts as 12. StatementParse::run() works out its own width by
// the same rule, and the two must agree: the set-up sizes the fixed part of a row record from this
// one, and the parser lays its fields out with the other.
int32_t labelWidth()
{
    const int32_t w = engineBlock<ROWTXT>().labelWidth();
    return w == ROWTXT::kMaxLabelWidth ? w : 12;
}

// The file of the statement before goes first, which also resets the failed mark and the
// registration. When creation fails nothing is reported here: the path stays empty, failed is set,
// and FORWRT answers status 1 for the first record.
void openWorkFile()
{
    removeRowWorkFile();
    RowWorkFile& w = workFile();
    // The name tells the run that made it, so that one left by a killed run is removed here;
    // a run ended by SIGTERM, SIGINT or SIGHUP removes its own.
    win::removeAbandonedPrivateFiles(kRowWorkFilePrefix);
    const win::HeldRunSignals held;  // made and registered as one step
    w.file = win::createUniquePrivateFile(std::string(kRowWorkFilePrefix) + win::runTag());
    w.failed = !w.file;
    if (w.file) {
        w.path = w.file.path();
        w.registration = win::registerRunFile(AT_FDCWD, w.path);
    }
}

// A failing close can be the first sign that data was not stored, so it counts like a failed
// write. The test of the handle lets forFinish() close the file and finishFailed() come here again
// afterwards.
void closeWorkFile()
{
    RowWorkFile& w = workFile();
    if (w.file && !w.file.close())
        w.failed = true;
}

// Two label entries for every sort field and every ACROSS field, so that RECAP expressions can
// name them: the field's name, then its alias.
void addFieldEntries()
{
    const BRKBLK brk = engineBlock<BRKBLK>();
    ACRBLK acr = acrblk();
    FORLAB lab = forlab();
    // Makes both entries of one field. Field 7, for example, gets two entries whose link is 107,
    // one under its name and one under its alias.
    const auto add = [&](int32_t field) {
        for (int kind = 0; kind < 2; ++kind) {
            const int32_t e = acr.labelEntries() + 1;
            // FORFUL() sets the error byte, which ends the loops below before their next field.
            if (e > kMaxLabelEntries)
                return FORFUL();
            acr.setLabelEntries(e);
            std::array<char, 12> name{};
            const int32_t n = kind == 0 ? rtFieldName(field, name) : rtFieldNameEnd(field, name);
            // A negative length from the name routines is taken as 0 and gives an empty label.
            lab.entry(e).setLabel(std::string_view(name.data(), static_cast<size_t>(std::max(n, 0))));
            lab.entry(e).setLink(field + 100);
        }
    };
    const int32_t keys = std::min(brk.sortKeyCount(), BRKBLK::kMaxSortKeys);
    for (int32_t j = 1; j <= keys && !failed(); ++j)
        add(brk.keyField(j));
    // The sort fields' entries come first, from 1 to this bound. With 3 sort keys and 2 ACROSS
    // levels the keys own entries 1 to 6 and the ACROSS fields 7 to 10. The level bound is then 6,
    // while the across bound set below is 4, a count of entries and not the last index.
    acr.setLevelBound(static_cast<int16_t>(2 * keys));
    const int32_t across = std::min(acr.acrossLevels(), ACRBLK::kMaxLevels);
    for (int32_t j = 1; j <= across && !failed(); ++j)
        add(acr.levelField(j));
    acr.setAcrossBound(static_cast<int16_t>(2 * across));
}

// Appends a field as the next sort key of the current verb level.
int32_t appendSortField(int32_t field, int16_t order)
{
    // Answers the key's position counted from 1, or 0 when the key table is full; the error byte
    // is then set and nothing has been changed.
    BRKBLK brk = engineBlock<BRKBLK>();
    const int32_t j = brk.sortKeyCount() + 1;
    if (j > BRKBLK::kMaxSortKeys) {
        parseError(msg::kForAreaFull);
        return 0;
    }
    brk.setSortKeyCount(j);
    brk.setKeyField(j, static_cast<int16_t>(field));
    brk.setKeyOrder(j, order);
    // With no verb level counted yet the key is booked on level 1.
    const int16_t verb = std::max<int16_t>(engineBlock<HOLDBLK>().verbLevelCount(), 1);
    brk.setVerbSortCount(verb, static_cast<int16_t>(brk.verbSortCount(verb) + 1));
    return j;
}

// Reserves a symbol entry of the work pool and answers the arena offset of its body (behind
// the 24-byte head), 0 when the pool is full.
ArenaOffset reserve(int32_t bodyBytes, std::byte*& body)
{
    const int32_t size = bodyBytes + CodeRecord::kHeadBytes;
    // LKCSA answers a symbol number, and the pool is addressed in bytes, hence the factor 4. A
    // symbol of 0 or less, or a place that cannot be had, gives the answer 0 and leaves body as it
    // was.
    const int32_t symbol = LKCSA(kPartName, size, kRecapMode);
    std::byte* entry = symbol > 0 ? rtPoolPlace(4 * symbol, size) : nullptr;
    if (entry == nullptr)
        return 0;
    body = entry + CodeRecord::kHeadBytes;
    // The position belongs to the entry LKCSA has just made, so it has to be read before anything
    // else is reserved.
    return engineBlock<LVLBLK>().compiledCodePosition() + CodeRecord::kHeadBytes;
}

// The search table: N, n, the N sorted entries, the masks, the ranges.
std::vector<std::byte> searchTable(int32_t forField)
{
    // An example of the layout: 3 values of length 8 make entries of 12 bytes, since a row number
    // of 4 bytes follows each value. The table is then 8 + 36 bytes, 4 for the mask count and 4
    // for the range count, 52 in all. One range adds a type word and two entries, 28 bytes more.
    const FORBLK blk = forblk();
    const FORVAL val = engineBlock<FORVAL>();
    const auto f = engineBlock<FLDTAB>().field(forField);
    const int32_t n = blk.valueLength();
    const int32_t entry = n + 4;
    const int32_t count = blk.tagValues();
    auto values = val.bytes(kValueListOffset, std::max(count, 0) * entry);
    // The sort works in place, so the value list in FORVAL itself is in sorted order from here on.
    // The range list is a separate copy made by closeRange() and keeps its pairs.
    if (count >= 2)
        FORSRT(values, count, n);
    std::vector<std::byte> table(8);
    storeLittle<int32_t>(table.data(), count);
    storeLittle<int32_t>(table.data() + 4, n);
    table.insert(table.end(), values.begin(), values.end());
    std::vector<std::byte> masks;
    int32_t maskCount = 0;
    // Masks are looked for in alphanumeric fields alone. A value with a '$' is repeated in the
    // mask list and also keeps its place among the sorted entries.
    if (f.dataType() == 6)
        for (int32_t i = 0; i < count; ++i) {
            const auto e = values.subspan(static_cast<size_t>(i * entry), static_cast<size_t>(entry));
            // The search stops before the row number. Row 36 is stored with the byte 0x24, which
            // is the code of '$', and would turn a plain value into a mask.
            if (std::find(e.begin(), e.begin() + n, std::byte{'$'}) != e.begin() + n) {
                masks.insert(masks.end(), e.begin(), e.end());
                ++maskCount;
            }
        }
    std::array<std::byte, 4> word{};
    storeLittle<int32_t>(word.data(), maskCount);
    table.insert(table.end(), word.begin(), word.end());
    table.insert(table.end(), masks.begin(), masks.end());
    const int32_t ranges = blk.rangeCount();
    storeLittle<int32_t>(word.data(), ranges);
    table.insert(table.end(), word.begin(), word.end());
    // The data type word is there only when ranges follow, so a reader of the table must look at
    // the count before it skips ahead.
    if (ranges > 0) {
        storeLittle<int32_t>(word.data(), f.dataType());
        table.insert(table.end(), word.begin(), word.end());
        const auto list = val.bytes(kRangeListOffset, ranges * 2 * entry);
        table.insert(table.end(), list.begin(), list.end());
    }
    // The 16 bytes are the two head words and the two counts. Masks and ranges come on top of the
    // values, so a value list that fitted its own area can still be too large here. The empty
    // answer tells forFinish() to give up.
    if (static_cast<int32_t>(table.size()) > kValueListCapacity + 16) {
        FORFUL();
        return {};
    }
    return table;
}

// FORLNK: the row number of each record comes from a binary search of the table, compiled as
// the code of SMLFLD, which its selection test evaluates.
bool FORLNK(int32_t forField, int32_t rowField, std::span<const std::byte> table)
{
    // Two pool entries are made: first the table, whose offset the code needs, then the code
    // record. A false answer may come without a message; forFinish() reports the area as full if
    // the error byte is still clear.
    std::byte* tableBody = nullptr;
    const ArenaOffset tableAt = reserve(static_cast<int32_t>(table.size()), tableBody);
    if (tableAt == 0)
        return false;
    std::memcpy(tableBody, table.data(), table.size());
    forgetRowSearch();
    CodeRecord record = compileArea();
    if (!record.valid())
        return false;
    // The head is cleared first, so that the head fields not set below read as zero and not as
    // what an earlier compilation left in the shared area.
    std::fill(record.bytes().begin(), record.bytes().begin() + CodeRecord::kCodeOffset, std::byte{0});
    record.setAreaSize(static_cast<int16_t>(CodeRecord::kAreaBytes));
    record.setMode(kRecapMode);
    record.setField(static_cast<int16_t>(rowField));
    record.setUsesField(forField);
    PolishWriter code;
    code.rowSearch(forField, static_cast<uint32_t>(tableAt));
    code.op(PolishOp::End);
    if (!record.setCode(code.bytes))
        return false;
    // The record is built in the compile area and only its used part goes to the pool. Its length
    // has to be known before the second entry can be reserved.
    const int32_t used = record.usedBytes();
    const int32_t element = LSTPOL(kPartName, kListKind, kElementKind);
    std::byte* body = nullptr;
    const ArenaOffset link = reserve(used, body);
    if (link == 0)
        return false;
    std::memcpy(body, record.bytes().data(), static_cast<size_t>(used));
    // The node position is that of the entry's head, not of its body. With the 24-byte head, a
    // body at offset 424 gets node position 400. It is set in the pool copy, after the bytes have
    // been moved.
    CodeRecord(std::span<std::byte>(body, static_cast<size_t>(used))).setNodePosition(link - CodeRecord::kHeadBytes);
    // The field gets its link once the code is complete in the pool, so no link to a half-built
    // record is left when a reservation fails.
    engineBlock<FLDTAB>().field(rowField).setCodeLink(link);
    // The list element is optional: without one the code is still reached through the field's code
    // link.
    if (element != 0)
        if (std::byte* e = rtPoolPlace(4 * element, 4))
            std::memcpy(e, &link, 4);
    return true;
}

// The selection test "SMLFLD NE 0", compiled by the IF parser from planted text.
void selectionTest()
{
    REQSTS r = reqsts();
    // The reader still stands in the user's request. Its state is put aside while the planted line
    // is read and restored afterwards, so that parsing goes on where it was.
    rtReaderSave();
    r.setLineText("SMLFLD  NE 0 IF ");
    r.setReadPosition(0);
    // The count is the length of the planted text including its last blank; change both together.
    r.setUnreadCount(16);
    r.setEndState(0);
    r.setCurrentWord("IF");
    IFTEST();
    rtReaderRestore();
}

// Sets the error byte itself because some callers come here after a refusal that set none, such as
// a field that could not be defined. The work file is closed but not deleted.
void finishFailed()
{
    reqsts().setErrorByte(1);
    closeWorkFile();
}

// forSetUp() starts the row counter at 1, so after a statement that got that far the entry count
// is not zero, and FORINI() does not take the next call for a new set-up.
void lastStep()
{
    ACRBLK acr = acrblk();
    acr.setLabelEntries(std::max(acr.labelEntries(), forblk().rowCounter()));
}

}  // namespace

// Reports and marks the failure but does not stop the caller, which has to return by itself. The
// scratch slot is marked only when its block exists.
void FORFUL()
{
    REQSTS r = reqsts();
    r.setMessageNumber(msg::kForAreaFull);
    rtMessage(msg::kForAreaFull);
    if (std::byte* scratch = slotBlock(engineSlots(), kScratchSlot))
        storeLittle<int32_t>(scratch + 44, 6);
    r.setErrorByte(1);
}

// The zeros matter as well as the counters: FORFLU writes the whole block, and what follows the
// last record in it must not be left over from an earlier block.
void FORCLR()
{
    SMLBUF buffer = engineBlock<SMLBUF>();
    buffer.setBufferBlockSize(kRowBlockBytes);
    buffer.setBufferFree(kRowBlockBytes);
    buffer.setBufferUsed(0);
    const auto block = buffer.bufferBlock();
    std::fill(block.begin(), block.end(), std::byte{0});
}

// The records form one stream of bytes with no padding between them, and may cross a block border.
// With 100 bytes free, a record of 150 puts 100 in this block, which is then written, and 50 at
// the start of the next. Status is 0 for success and 1 for failure.
void FORWRT(int32_t& status, std::span<const std::byte> record)
{
    SMLBUF buffer = engineBlock<SMLBUF>();
    RowWorkFile& w = workFile();
    status = w.file ? 0 : 1;
    while (status == 0 && !record.empty()) {
        // The clamp keeps the copy inside the block whatever the counter holds. If the block is
        // already full, nothing is taken, but the write below empties it and the loop moves on.
        const int32_t used = std::clamp(buffer.bufferUsed(), 0, kRowBlockBytes);
        const auto take = std::min<size_t>(record.size(), static_cast<size_t>(kRowBlockBytes - used));
        const auto block = buffer.bufferBlock();
        std::copy_n(record.begin(), take, block.begin() + used);
        record = record.subspan(take);
        buffer.setBufferUsed(used + static_cast<int32_t>(take));
        buffer.setBufferFree(kRowBlockBytes - buffer.bufferUsed());
        if (buffer.bufferUsed() == kRowBlockBytes) {
            const bool written =
                w.file.write(std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
            status = written ? 0 : 1;
            FORCLR();
        }
    }
    if (status != 0)
        w.failed = true;
}

// Writes the last, partly filled block at its full size, so the file's length is a multiple of the
// block. An empty buffer writes nothing and gives status 0 even if the file was never created,
// which is why forFinish() also looks at the failed mark.
void FORFLU(int32_t& status)
{
    status = 0;
    SMLBUF buffer = engineBlock<SMLBUF>();
    if (buffer.bufferUsed() <= 0)
        return;
    RowWorkFile& w = workFile();
    const auto block = buffer.bufferBlock();
    status =
        w.file && w.file.write(std::string_view(reinterpret_cast<const char*>(block.data()), block.size())) ? 0 : 1;
    FORCLR();
}

void FORSRT(std::span<std::byte> values, int32_t count, int32_t length)
{
    // The row number travels with its value but takes no part in the comparison. "B" of row 1, "A"
    // of row 2 and "B" of row 3 become A2, B1, B3.
    const auto entry = static_cast<size_t>(length) + 4;
    if (count < 2 || length < 1 || values.size() < entry * static_cast<size_t>(count))
        return;
    // Stable by the value's bytes; equal values keep the order of their rows.
    std::vector<std::vector<std::byte>> rows(static_cast<size_t>(count));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].assign(values.begin() + static_cast<std::ptrdiff_t>(i * entry),
                       values.begin() + static_cast<std::ptrdiff_t>((i + 1) * entry));
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        // The order is that of the raw bytes, which for binary numbers is not the numeric order.
        // Whatever searches the table has to compare the same way.
        return std::memcmp(a.data(), b.data(), static_cast<size_t>(length)) < 0;
    });
    for (size_t i = 0; i < rows.size(); ++i)
        std::copy(rows[i].begin(), rows[i].end(), values.begin() + static_cast<std::ptrdiff_t>(i * entry));
}

// Empty when no file has been made. The reference is to the live string, which changes with the
// next set-up or removal.
const std::string& rowWorkFilePath()
{
    return workFile().path;
}

// May be called with nothing open. The file is deleted before it is unregistered, so a run ended
// in between still has it on its list, and the exchange leaves -1 so that the same registration is
// not handed in twice.
void removeRowWorkFile()
{
    RowWorkFile& w = workFile();
    if (w.file)
        w.file.close();
    if (!w.path.empty())
        ::unlink(w.path.c_str());
    win::unregisterRunFile(std::exchange(w.registration, -1));
    w.path.clear();
    w.failed = false;
}

// Accepts one to eight characters once trailing blanks are dropped, and refuses what could lead to
// another directory or cut the name short. "ZOLPOST" passes; "../X" and a name of nine letters do
// not.
bool plainDdname(std::string_view name)
{
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    return !name.empty() && name.size() <= 8 && name.find_first_of("/\\") == std::string_view::npos &&
           name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string postFilePath(std::string_view ddname)
{
    // Names are kept padded to eight characters, so the name ends at its first blank: "PAY     "
    // becomes "PAY". A file definition with a path decides; otherwise the answer is "PAY.FTM",
    // relative to the working directory.
    std::string name(ddname.substr(0, std::min<size_t>(ddname.find(' '), ddname.size())));
    if (const auto definition = fileDefinition(name); definition && !definition->path.empty())
        return definition->path;
    return name + ".FTM";
}

// Prepares the shared blocks for one statement and reads its header, up to the first word of the
// first row. An error leaves the error byte set and the work file open; StatementParse::run() then
// calls forFinish(), which closes it.
void forSetUp()
{
    FORBLK blk = forblk();
    FORLAB lab = forlab();
    ACRBLK acr = acrblk();
    REQSTS r = reqsts();
    openWorkFile();
    FORCLR();
    const int32_t w = labelWidth();
    // The FOR field and its header options.
    int32_t field = 0;
    rtNextWord();
    if (r.wordLength() == 0) {
        parseError(msg::kWord);
        return;
    }
    field = rtFieldLookup(r.word(), 1, 0);
    if (field <= 0) {
        parseError(field < 0 ? msg::kFieldAmbiguous : msg::kFieldNotRecognized);
        return;
    }
    blk.setForField(field);
    blk.setForFieldNoPrint(0);
    for (;;) {
        rtNextWord();
        const std::string_view word = r.word();
        if (word == "IN") {
            BRKBLK brk = engineBlock<BRKBLK>();
            // The key count is rached up while the column position is read, because the FOR
            // columns become sort keys only in forFinish(). With 2 keys it stands at 4, the place
            // the row text will get after the row number at 3. It is put back before the error
            // test, so a failure does not leave it raised.
            const int32_t keys = brk.sortKeyCount();
            brk.setSortKeyCount(keys + 2);
            readColumnPosition(1);
            brk.setSortKeyCount(keys);
            if (failed())
                return;
            continue;
        }
        if (word == "NOPRINT") {
            blk.setForFieldNoPrint(1);
            continue;
        }
        // The first word that is no header option belongs to the first row and goes back to the
        // reader.
        rtUnreadWord();
        break;
    }
    blk.setLabelEntryWidth(FORLAB::kEntryBytes);
    const auto cleared = lab.clearedPerStatement();
    std::fill(cleared.begin(), cleared.end(), std::byte{0});
    lab.setEntryWidth(FORLAB::kEntryBytes);
    acr.setLevelBound(0);
    for (int32_t i = 1; i <= 6; ++i)
        blk.setListWord(i,
                        std::array<int32_t, 6>{0, 1, 0, 1, FORBLK::kLabelReferences, 320}[static_cast<size_t>(i - 1)]);
    acr.setAcrossBound(0);
    acr.setDataAreaLength(0);
    blk.setValueLength(engineBlock<FLDTAB>().field(field).internalLength());
    acr.setRecapRows(0);
    // The list positions count from 1; storeValue() and closeRange() take 1 off to get a byte
    // offset.
    blk.setValueListNext(1);
    FORVAL val = engineBlock<FORVAL>();
    val.setValueListCapacity(kValueListCapacity);
    val.setValueListCount(0);
    val.setRangeListCapacity(kRangeListCapacity);
    val.setRangeListCount(0);
    blk.setRangeListNext(1);
    blk.setAwaitingUpperBound(0);
    lab.setCurrentEntry(1);
    lab.setCapacity(FORLAB::kCapacity);
    lab.setBaseOffset(0);
    // The fixed part of a row record is the label and 24 bytes: 36 for the label width of 12. The
    // longest record starts at the same figure, since a row without text has just this part.
    acr.setRowFixedLength(static_cast<int16_t>(w + 24));
    acr.setLongestRowRecord(static_cast<int16_t>(w + 24));
    blk.setRangeCount(0);
    blk.setRowCounter(1);
    blk.setWidestRowText(0);
    blk.setTextContinuation(0);
    blk.setRowNumber(1);
    blk.setRowTextLength(0);
    blk.setRowHasLabel(0);
    blk.setReferenceCount(0);
    blk.setTagValues(0);
    acr.setLabelEntries(0);
    acr.setTwoPhaseFlag(0);
    acr.setPostFlag(0);
    // Must follow the reset of the entry count above, since the new entries are numbered from it.
    addFieldEntries();
    const auto record = blk.rowRecord();
    // Options that the first row does not set must read as zero; endRow() does the same for the
    // rows after it.
    std::fill_n(record.begin(), w + 24, std::byte{0});
}

// Runs after good and bad parses alike, and its exits pass through lastStep(). The order is fixed:
// the rows are flushed and closed, the labels resolved, the table built from the value list, and
// then the fields defined that the selection test and the row link need.
void forFinish()
{
    FORBLK blk = forblk();
    FORLAB lab = forlab();
    ACRBLK acr = acrblk();
    if (failed()) {
        finishFailed();
        return lastStep();
    }
    int32_t status = 0;
    FORFLU(status);
    closeWorkFile();
    // The second test finds what the flush does not see: a file that could not be created, an
    // earlier failed write or a bad close.
    if (status != 0 || workFile().failed) {
        reqsts().setCurrentWord("ZOLSML  ZOLTEMP");
        parseError(msg::kWorkFile);
        finishFailed();
        return lastStep();
    }
    // Labels that RECAP calculations named before their rows defined them: the reference's
    // slot receives the entry number.
    const int32_t references = std::min(blk.referenceCount(), FORBLK::kLabelReferences);
    if (references > 0)
        acr.setTwoPhaseFlag(static_cast<int16_t>(acr.twoPhaseFlag() + 1));
    // The first entry with the label wins. The sort and ACROSS fields have the lowest entries, so
    // their names are found before those of rows. One label without an entry fails the whole
    // statement.
    for (int32_t k = 1; k <= references; ++k) {
        auto ref = blk.labelReference(k);
        int32_t found = 0;
        for (int32_t e = 1; e <= std::min(acr.labelEntries(), FORLAB::kMaxEntries) && found == 0; ++e)
            if (lab.entry(e).label() == ref.label())
                found = e;
        if (found == 0) {
            reqsts().setCurrentWord(win::trimBlanks(ref.label()));
            reqsts().setMessageNumber(msg::kLabelUndefined);
            rtMessage(msg::kLabelUndefined, win::trimBlanks(ref.label()));
            finishFailed();
            return lastStep();
        }
        ref.setSlot(found);
    }
    const int32_t forField = blk.forField();
    const std::vector<std::byte> table = searchTable(forField);
    // Even a table with no values has its 16 bytes of counts, so an empty one can only mean that
    // it grew too large.
    if (failed() || table.empty()) {
        finishFailed();
        return lastStep();
    }
    // The row-number field, not printed, and the row-text field as sort fields.
    FLDTAB fldtab = engineBlock<FLDTAB>();
    RETSTA retsta = engineBlock<RETSTA>();
    retsta.setFieldReferenced(forField, true);
    const int16_t segment = fldtab.field(forField).segment();
    const int32_t rowField = rtDefineField("SMLFLD", "I9", segment, kRowLinkKind);
    if (rowField <= 0) {
        finishFailed();
        return lastStep();
    }
    retsta.setFieldReferenced(rowField, true);
    const int32_t rowKey = appendSortField(rowField, kNotPrinted);
    acr.setForColumn(rowKey);
    // The bounds keep the format at four characters, which the call below counts on: a widest text
    // of 25 gives "A025". A width of 0 still defines a field of one character, which is then
    // hidden.
    const int32_t widest = std::clamp<int32_t>(blk.widestRowText(), 1, 999);
    std::array<char, 8> format{};
    std::snprintf(format.data(), format.size(), "A%03d", static_cast<int>(widest));
    const int32_t textField = rtDefineField("SMTXFM", std::string_view(format.data(), 4), segment, 0);
    if (textField <= 0 || rowKey == 0) {
        finishFailed();
        return lastStep();
    }
    retsta.setFieldReferenced(textField, true);
    // The row-label column has no title: its name is blanked once it is defined.
    fldtab.field(textField).setName("");
    // Its value stays blank: the line former shows each row's own text in the column.
    auto textSlot = engineBlock<FORVAL>().valueAt(fldtab.field(textField).valueOffset(), widest);
    std::fill(textSlot.begin(), textSlot.end(), std::byte{' '});
    const bool noText = blk.forFieldNoPrint() == 1 || blk.widestRowText() == 0;
    if (noText)
        fldtab.field(textField).setDisplayLength(0);
    appendSortField(textField, noText ? kNotPrinted : int16_t{0});
    if (failed()) {
        finishFailed();
        return lastStep();
    }
    // The test names SMLFLD, so it can be compiled only after that field has been defined.
    selectionTest();
    if (failed() || !FORLNK(forField, rowField, table)) {
        if (!failed())
            FORFUL();
        finishFailed();
    }
    // From here on the field holds the table's size in bytes and no longer the number of values,
    // so searchTable() could not be run again after it.
    blk.setTagValues(static_cast<int32_t>(table.size()));
    lastStep();
}

// One entry for both ends of the statement, told apart by the label entry count.
// StatementParse::run() calls the two halves directly.
void FORINI()
{
    if (acrblk().labelEntries() == 0)
        forSetUp();
    else
        forFinish();
}

// The inserted word has to be in place before the message is issued; with an empty insert the
// current word stays. The answer is false in all cases, so a caller can fail and return in one
// statement.
bool forSyntaxError(int32_t number, std::string_view insert)
{
    REQSTS r = engineBlock<REQSTS>();
    if (!insert.empty())
        r.setCurrentWord(insert);
    r.setMessageNumber(number);
    rtSyntaxMsg(number);
    r.setErrorByte(1);
    return false;
}

}  // namespace zolva::engine::table
