// SETUSE: moves the retrieval on to the next file of the USE list that the
// request's segments read, checks its access stamp and re-points the path.
#include <cstdio>
#include <string>

#include "engine/blocks/acckey.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/pthtab.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/useidx.h"
#include "engine/blocks/usetab.h"
#include "engine/table/output_phases.h"
#include "engine/library_frame.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_memory.h"
#include "platform/engine/root_messages.h"

namespace zolva::engine::table {
namespace {

constexpr int32_t kKeyField = 36;  // the first name inside a USE entry
constexpr int32_t kNameLength = 8;
// Added to the access key when a stamp is written and checked.
constexpr uint32_t kStampOffset = 0x5A3C0F96u;
constexpr int16_t kFirstLineCounter = 995;

// The stamp transform: the 8-character text a key gives.
std::string stampText(uint32_t key)
{
    // Eight digits plus the terminator fit in the buffer. The text is upper-case hex padded with
    // zeros, so 0x1A2B gives 00001A2B.
    char text[16];
    std::snprintf(text, sizeof text, "%08X", key);
    return std::string(text, kNameLength);
}

// The 1-based index, among the entries after entry from, of the first whose
// first name equals name; 0 when none.
int32_t findAfter(const USETAB& use, int32_t from, int32_t count, std::string_view name)
{
    // Entry numbers count from 1, so from is also the number of entries to skip, and a count
    // beyond the table is cut to its capacity. With from 2 and count 5, entries 3 to 5 are
    // searched; a match in entry 4 returns 2, and the caller adds from again to get 4.
    const int32_t remaining = std::min(count, USETAB::kMaxEntries) - from;
    if (remaining < 1 || name.size() < kNameLength)
        return 0;
    // The span starts at the name of entry from + 1 and ends with the name of the last entry, not
    // with that entry's full length, so the search does not run past the last name compared.
    const auto table = use.bytes(int64_t{USETAB::kEntryBytes} * from + kKeyField,
                                 int64_t{USETAB::kEntryBytes} * (remaining - 1) + kNameLength);
    if (table.empty())
        return 0;
    return rtTableFind(table, USETAB::kEntryBytes, kNameLength, remaining, bytesOf(name.substr(0, kNameLength)));
}

// A failed switch: the message with the entry's name, no current entry and
// the request stopped.
int16_t failSwitch(USETAB& use, int32_t message, int32_t entry)
{
    REQSTS req = blockOf<REQSTS>(ENGSLOTS);
    const auto named = use.entry(entry);
    // Entry 1 and below are reported without a name, and the request's current word then stays as
    // it was.
    const std::string name(entry > 1 ? named.key() : std::string_view{});
    req.setMessageNumber(message);
    if (!name.empty())
        req.setCurrentWord(name);
    rtMessage(message, name);
    use.setCurrentPosition(0);
    req.setErrorByte(1);
    return 0;
}

}  // namespace

// Returns 2 when the path has been moved to a new entry and 0 otherwise. A 0 with no further
// matching entry just clears the current position, while a 0 through failSwitch also sets the
// error byte, so a caller must look at that byte to tell the end of the list from a failure.
int16_t SETUSE()
{
    LVLBLK lvl = blockOf<LVLBLK>(ENGSLOTS);
    USETAB use = blockOf<USETAB>(ENGSLOTS);
    USEIDX cur = blockOf<USEIDX>(ENGSLOTS);
    PTHTAB path = blockOf<PTHTAB>(ENGSLOTS);
    const SETPAR settings = blockOf<SETPAR>(ENGSLOTS);

    // The level entries are cleared before the search, so they are zero even when no next file is
    // found.
    for (int32_t d = 1; d <= std::min(lvl.depth(), LVLBLK::kMaxLevels); ++d)
        lvl.setLevelEntry(d, 0);

    const int32_t oldEntry = use.currentPosition();
    const int32_t count = use.searchEnd();
    if (oldEntry >= count) {
        use.setCurrentPosition(0);
        return 0;
    }
    const auto firstUsed = use.entry(path.entry(1).useEntry());
    // In this mode the position moves before the stamp check, and failSwitch sets it back to 0 on
    // a mismatch. In the other modes it moves after the check has passed.
    if (settings.useMode() > 0) {
        const int32_t index = findAfter(use, oldEntry, count, firstUsed.key());
        if (index == 0) {
            use.setCurrentPosition(0);
            return 0;
        }
        use.setCurrentPosition(oldEntry + index);
        cur.setCurrentEntry(oldEntry + index);
        cur.setSwitchWord(2);
    } else {
        int32_t index = 0;
        if (settings.useNameSwitch() != 0) {
            // The file name is tried first over all remaining entries; the key is the fallback, so
            // a later file-name match wins over an earlier key match.
            index = findAfter(use, oldEntry, count, firstUsed.fileName());
            if (index == 0)
                index = findAfter(use, oldEntry, count, firstUsed.key());
        } else {
            index = findAfter(use, oldEntry, count, blockOf<FLDTAB>(ENGSLOTS).fileName());
        }
        if (index == 0) {
            use.setCurrentPosition(0);
            return 0;
        }
        cur.setCurrentEntry(oldEntry + index);
    }

    const int32_t entryNumber = cur.currentEntry();
    const auto entry = use.entry(entryNumber);
    // Entry 1, entries not marked usable and entries with a blank stamp skip the comparison.
    if (entryNumber > 1 && entry.usable() != 0 &&
        entry.accessStamp().find_first_not_of(' ') != std::string_view::npos) {
        const auto key = static_cast<uint32_t>(blockOf<ACCKEY>(ENGSLOTS).accessKey());
        // The sum is unsigned, so a large key wraps modulo 2^32 and still gives eight digits.
        if (entry.accessStamp().substr(0, kNameLength) != stampText(key + kStampOffset)) {
            return failSwitch(use, msg::kStampMismatch, entryNumber);
        }
    }
    if (settings.useMode() <= 0)
        use.setCurrentPosition(entryNumber);

    const SEGTAB segments = blockOf<SEGTAB>(ENGSLOTS);
    for (int32_t e = 1; e <= PTHTAB::kMaxEntries; ++e) {
        auto segment = path.entry(e);
        const int32_t used = segment.useEntry();
        if (used == 0)
            break;
        // Segments that read the old entry follow it directly, without a name search.
        if (used == oldEntry) {
            segment.setUseEntry(static_cast<int16_t>(entryNumber));
        } else {
            // Starting one entry earlier lets the new entry itself match: index 1 gives
            // entryNumber. A segment whose name does not occur from there on keeps its present
            // entry.
            const int32_t index = findAfter(use, entryNumber - 1, use.searchEnd(), use.entry(used).key());
            if (index != 0)
                segment.setUseEntry(static_cast<int16_t>(entryNumber - 1 + index));
        }
        // This tests the entry the segment has after re-pointing. A record length of 4 or less
        // stops the request; a longer one goes on with a warning, unless quiet is set.
        if (segment.readFromUseList() && use.entry(segment.useEntry()).usable() == 0) {
            if (segments.segment(e).recordLength() <= 4) {
                return failSwitch(use, msg::kNoRecordDescription, segment.useEntry());
            }
            if (settings.quiet() == 0) {
                const std::string name(use.entry(segment.useEntry()).key());
                blockOf<REQSTS>(ENGSLOTS).setCurrentWord(name);
                rtWarning(msg::kNoStampCheck, name);
            }
        }
    }

    // The reader starts the new file from its first record.
    auto first = path.entry(1);
    // This replaces the 2 stored earlier when the use mode is positive.
    cur.setSwitchWord(first.firstRecordWord());
    cur.setPositionWord(1);
    first.setLineCounter(1, kFirstLineCounter);
    first.setLineCounter(2, 0);
    first.setLineCounter(3, 0);
    cur.setReaderStarted(1);
    first.setStartedWord(1);
    first.setRepointed(true);
    first.setPathPosition(1, 0);
    first.setPathPosition(2, 0);
    return 2;
}

}  // namespace zolva::engine::table
