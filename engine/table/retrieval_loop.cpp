// The retrieval loop (RETLOP) with its sample records and IN-GROUPS-OF step,
// the record tests TSTKEY and TSTPAT, and the page-by-page string reader.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/blocks/block_view.h"
#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/brksts.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/refblk.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/useidx.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/wrkare.h"
#include "engine/table/bound_blocks.h"
#include "engine/table/descriptor_plan.h"
#include "engine/table/output_phases.h"
#include "engine/library_frame.h"
#include "engine/table/matrix_blocks.h"
#include "engine/table/phases.h"
#include "engine/table/record_bytes.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/record_reader.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/work_file.h"

namespace zolva::engine::table {
namespace {

// Used when RETCNT's read limit is 0. RETLOP clears that word at the end of the records, so a
// later retrieval falls back to this limit unless the word is set again.
constexpr int32_t kDefaultReferenceLimit = 12'000'000;
// SMPREC relies on this bound for its lettered records too: the count of kept records, 0 to 9,
// indexes a string of ten letters, so raising it means lengthening that string.
constexpr int32_t kSampleRecords = 10;
constexpr int16_t kAlignLikeAlpha = 0x0200;  // FLDTAB flag word bit 9

// What the loop keeps between calls for the reference reader and the sample
// generator; one request at a time.
struct LoopState {
    // Put back to 1, 0 by RETLOP while no record has been kept, together with the limit below.
    int32_t referenceFlags[2] = {1, 0};
    int32_t referenceLimit = kDefaultReferenceLimit;
    int32_t referenceWord = 0;
    std::byte referenceWork[12] = {};
    int32_t sampleInteger = 0;
    float sampleSingle = 0;
    double sampleDouble = 0;
    // Value of the fields that carry the kAlignLikeAlpha flag: 2 in the first sample record and 1
    // in the later ones.
    int32_t sampleCounter = 0;
};
LoopState loop;

void callReferenceReader()
{
    REF2(loop.referenceFlags[0], loop.referenceFlags[1], loop.referenceWork, loop.referenceWord, 0,
         loop.referenceLimit);
}

// SMPREC: the next of ten sample records, with a value of each field's type.
void SMPREC()
{
    TSTBLK rec = boundBlock<TSTBLK>();
    const RETCNT cnt = boundBlock<RETCNT>();
    // The count does not yet include the record being made, so it is 0 for the first sample record
    // and 9 for the tenth.
    const int32_t retrieved = cnt.recordsRetrieved();
    // Seeding on a zero count makes each new retrieval start from the same values, whatever the
    // previous one left in the loop state.
    if (retrieved == 0) {
        loop.sampleInteger = 2147483647;
        loop.sampleSingle = 1.0000000272564224e16f;
        loop.sampleDouble = 1e16;
        loop.sampleCounter = 2;
    } else {
        loop.sampleCounter = 1;
    }
    // Segment 0 is the end-of-records sign that RETLOP tests. Returning here also keeps the letter
    // lookup below within its ten characters.
    if (retrieved >= kSampleRecords) {
        rec.setSegment(0);
        return;
    }
    // With verb kind 3 each record gets a letter of its own, Q for the first up to Z for the
    // tenth. Otherwise the first five records carry X and the next five Y, which gives two groups
    // of equal values.
    const bool lettered = boundBlock<HOLDBLK>().verbKind(1) == 3;
    char letter = 'X';
    bool change = false;
    if (lettered) {
        letter = "QRSTUVWXYZ"[retrieved];
        change = retrieved > 0;
    } else {
        letter = retrieved < 5 ? 'X' : 'Y';
        change = retrieved == 5;
    }
    // A change happens on each record after the first when lettered, else just on the sixth. In
    // that second case the integer is 2147483647 in records 1 to 5 and 2147483646 in records 6 to
    // 10.
    if (change) {
        loop.sampleInteger -= 1;
        loop.sampleSingle += 1.0f;
        loop.sampleDouble += 1.0;
    }
    const FLDTAB fld = boundBlock<FLDTAB>();
    FORVAL recbuf = boundBlock<FORVAL>();
    // The status words carry segments, so a sample record marks segment 1.
    rec.setPathSegment(1, true);
    // The count comes from the block, so it is capped at the table's size before it drives the
    // loop.
    const int32_t fields = std::min(fld.fieldCount(), FLDTAB::kMaxFields);
    for (int32_t f = 1; f <= fields; ++f) {
        const auto field = fld.field(f);
        const int32_t length = std::max<int32_t>(field.internalLength(), 0);
        const int16_t type = field.dataType();
        // The width asked for here must match what the branches below store: 4 bytes for the
        // counter, the single and the integer, 8 for the double, the field's own length for types
        // 5 and 6. The flag is tested first in both places; a different order could write past the
        // bytes obtained.
        const int32_t width = (field.flagWord() & kAlignLikeAlpha) != 0 ? 4
                              : type == 2                               ? 4
                              : type == 3 || type == 4                  ? 8
                              : type == 5 || type == 6                  ? length
                                                                        : 4;
        const auto place = recbuf.bytes(field.valueOffset(), width);
        // A field for which the record buffer yields no bytes is passed over and the other fields
        // are still filled.
        if (place.empty())
            continue;
        if ((field.flagWord() & kAlignLikeAlpha) != 0) {
            storeLittle(place.data(), loop.sampleCounter);
        } else if (type == 2) {
            storeLittle(place.data(), loop.sampleSingle);
        } else if (type == 3 || type == 4) {
            storeLittle(place.data(), loop.sampleDouble);
        } else if (type == 5 || type == 6) {
            std::memset(place.data(), letter, place.size());
        } else {
            storeLittle(place.data(), loop.sampleInteger);
        }
    }
    // A nonzero segment tells RETLOP that a record is in hand. The path segment marked above
    // matters as well, since RETLOP clears the status words beforehand and goes round again on a
    // record that leaves them all zero.
    rec.setSegment(1);
}

// GRPKEY: IN-GROUPS-OF on the current record's BY keys, then its ACROSS keys.
void groupKey(SRTBLK& srt, int32_t keyIndex, const InGroupsEntry& entry)
{
    SRTKEY key = srt.key(keyIndex);
    if (!key.valid())
        return;
    FORVAL recbuf = boundBlock<FORVAL>();
    const int16_t type = key.dataType();
    // Type 4 gets 8 bytes here just to locate the field; its branch below measures the value again
    // by the key's internal length.
    const int32_t length = type == 1 || type == 2 ? 4 : 8;
    const auto field = recbuf.bytes(key.positionWord(), length);
    if (field.empty())
        return;
    // The ungrouped case: the key's value place is directed at the field in the record buffer, so
    // the key shows the record's value as it stands.
    const auto pointAtField = [&] { key.setValuePlace(rtLoc(field.data())); };
    const auto size = entry.groupSize();
    const auto top = entry.topValue();
    // The grouped value goes to the key's value place, never over the record. When that place is
    // the field itself, the branches below leave the field alone and take the ungrouped path.
    std::byte* target = type >= 1 && type <= 3 ? boundBytes(key.valuePlace(), length) : nullptr;
    if (type == 1) {
        const int32_t g = loadLittle<int32_t>(size.data());
        if (g == 0 || target == nullptr || target == field.data())
            return pointAtField();
        const int32_t v = loadLittle<int32_t>(field.data());
        // The remainder is taken off to reach the start of the group: 47 in groups of 10 gives 47
        // - 7 = 40. A top of 30 then lowers it to 30, while a top of 0 means there is none.
        int32_t grouped = v - std::abs(v % g);
        const int32_t limit = loadLittle<int32_t>(top.data());
        if (limit != 0 && limit < grouped)
            grouped = limit;
        storeLittle(target, grouped);
    } else if (type == 2) {
        const float g = loadLittle<float>(size.data());
        if (g == 0.0f || target == nullptr || target == field.data())
            return pointAtField();
        // The quotient is cut to a whole number before it is multiplied back: 47.5 in groups of 10
        // gives 4.75, then 4, then 40.
        float grouped = std::trunc(loadLittle<float>(field.data()) / g) * g;
        const float limit = loadLittle<float>(top.data());
        if (limit != 0.0f && grouped > limit)
            grouped = limit;
        storeLittle(target, grouped);
    } else if (type == 3) {
        const double g = loadLittle<double>(size.data());
        if (g == 0.0 || target == nullptr || target == field.data())
            return pointAtField();
        double grouped = std::trunc(loadLittle<double>(field.data()) / g) * g;
        const double limit = loadLittle<double>(top.data());
        if (limit != 0.0 && grouped > limit)
            grouped = limit;
        storeLittle(target, grouped);
    } else if (type == 4) {
        // Packed keys (P fields, I10 and I11) group on their digits as integers do; the size and
        // the top are packed at the field's scale in 8 bytes.
        const auto n = static_cast<size_t>(std::clamp<int32_t>(key.internalLength(), 1, 16));
        const auto value = recbuf.bytes(key.positionWord(), static_cast<int32_t>(n));
        std::byte* into = boundBytes(key.valuePlace(), static_cast<int32_t>(n));
        // The arithmetic runs on unscaled digits, so value, size and top must share one scale.
        // With two decimals, 47.50 in groups of 10.00 is 4750 and 1000; the remainder 750 leaves
        // 4000, that is 40.00. A size that cannot be read as packed counts like a size of 0.
        const auto g = packedToInteger(size.first(8));
        if (!g || *g == 0 || value.empty() || into == nullptr || into == value.data())
            return pointAtField();
        // Digits that do not convert to an integer are grouped as 0, so the key still receives a
        // packed value.
        const PackedInteger v = packedToInteger(value.first(n)).value_or(0);
        const PackedInteger rest = v % *g;
        PackedInteger grouped = v - (rest < 0 ? -rest : rest);
        if (const auto limit = packedToInteger(top.first(8)); limit && *limit != 0 && *limit < grouped)
            grouped = *limit;
        // Written back at the key's own length n, the same width the value was read with.
        packedFromInteger(grouped, {into, n});
    } else {
        pointAtField();
    }
}

// Called by RETLOP for a counted record when SRTBLK has a group value area. It rewrites key values
// only, after markLevels has set the levels.
void GRPKEY(SRTBLK& srt)
{
    const BRKBLK brk = boundBlock<BRKBLK>();
    // The clamp turns a negative count into no entries and stops at the five entries read here,
    // whatever the block holds.
    const int32_t byEntries = std::clamp(brk.groupEntryCount(), 0, 5);
    for (int32_t n = 1; n <= byEntries; ++n) {
        const auto entry = brk.groupEntry(n);
        groupKey(srt, static_cast<int16_t>(entry.level()), entry);
    }
    const ACRBLK acr = boundBlock<ACRBLK>();
    const int32_t acrossEntries = std::clamp(acr.groupEntryCount(), 0, ACRBLK::kMaxLevels);
    // ACROSS keys stand behind the BY keys in the sort order, and an entry's level counts from 1
    // within its own kind. With 5 sort levels of which 2 are ACROSS, this is 3, so ACROSS level 1
    // is key 4.
    const int32_t firstAcross = srt.sortLevels() - srt.acrossLevels();
    for (int32_t n = 1; n <= acrossEntries; ++n) {
        const auto entry = acr.groupEntry(n);
        groupKey(srt, firstAcross + static_cast<int16_t>(entry.level()), entry);
    }
}

// The 8 status bytes (the path mask) read and written as one word.
uint64_t statusWords(const TSTBLK& rec)
{
    return rec.valid() ? loadLittle<uint64_t>(rec.origin()) : 0;
}
bool statusWordsClear(const TSTBLK& rec)
{
    return statusWords(rec) == 0;
}

// Run before each read, so that segments marked for an earlier record cannot make the next one
// look usable.
void clearStatusWords(TSTBLK& rec)
{
    if (rec.valid())
        storeLittle<uint64_t>(rec.origin(), 0);
}

// A 4-byte level mask with its first count bits set (bit 1 the high bit of the first byte).
// As a word to store: its bytes in memory are the mask's, high byte first.
uint32_t firstBits(int32_t count)
{
    // The byte swap below yields the high byte first in memory only on a little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    // A count of 3 gives 0xE0000000, stored as the bytes E0 00 00 00. Counts of 32 or more, and of
    // 0 or less, are handled apart because shifting a 32-bit word by 32 or by a negative count is
    // undefined.
    const uint32_t bits = count <= 0 ? 0u : count >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> count);
    return __builtin_bswap32(bits);
}

// The reader loop: the next record of the current file, moving on through
// the USE list when a file ends.
void readNextRecord(TSTBLK& rec)
{
    for (;;) {
        OUTREC();
        // A nonzero segment means a record was delivered, and the file stays current for the next
        // call.
        if (rec.segment() != 0)
            return;
        if (boundBlock<USEIDX>().readerWord() == 4)
            OUTCHK();
        rtEndOfFile();
        SETUSE();
        // Position 0 after SETUSE means the USE list has no further file, so the loop ends without
        // a record.
        if (boundBlock<USETAB>().currentPosition() == 0)
            return;
        // The next file starts with clear status words, free of marks left by the file that ended.
        clearStatusWords(rec);
    }
}

// SRTBLK's words that markLevels reads for every record and that the set-up has fixed: read
// once when the load binds them (see bindRecordTests), else from the block on every call.
struct LevelWords {
    // While false, markLevels ignores the arrays below and asks SRTBLK each time. Releasing resets
    // this flag alone, so old contents may remain but are not used.
    bool bound = false;
    int16_t verbGroups = 0;
    int16_t acrossLevels = 0;
    std::array<int16_t, SRTBLK::kMaxSegments + 1> segmentControl{};   // by segment 1 ... 64
    std::array<int16_t, SRTBLK::kMaxSegments + 1> segmentPosition{};  // by segment 1 ... 64
    std::array<int16_t, SRTBLK::kMaxKeys + 1> keyGroup{};             // by key 1 ... 32
    std::array<int16_t, 7> groupLastLevel{};                          // by verb group 1 ... 6
};
LevelWords boundLevels;

template <size_t N>
int16_t entryOf(const std::array<int16_t, N>& table, int32_t i)
{
    // Index 0 is an unused slot, and an index outside the table also reads as 0. A segment or
    // group number from the blocks can therefore be passed in unchecked.
    return i >= 1 && static_cast<size_t>(i) < N ? table[static_cast<size_t>(i)] : 0;
}

// Takes a snapshot: a later change to these SRTBLK words is not seen by markLevels until the next
// bind.
void readLevelWords(LevelWords& w, const SRTBLK& srt)
{
    w.verbGroups = srt.verbGroups();
    w.acrossLevels = srt.acrossLevels();
    for (int32_t s = 1; s <= SRTBLK::kMaxSegments; ++s) {
        w.segmentControl[static_cast<size_t>(s)] = srt.segmentControlLevel(s);
        w.segmentPosition[static_cast<size_t>(s)] = srt.segmentPathPosition(s);
    }
    for (int32_t k = 1; k <= SRTBLK::kMaxKeys; ++k)
        w.keyGroup[static_cast<size_t>(k)] = srt.key(k).groupOrVerb();
    for (int32_t g = 1; g <= 6; ++g)
        w.groupLastLevel[static_cast<size_t>(g)] = srt.groupLastLevel(g);
}

// Marks the levels the record opens (steps after a usable record is in hand).
void markLevels(SRTBLK& srt, const TSTBLK& rec)
{
    const auto mask = srt.levelMask();
    const auto previous = srt.previousLevelMask();
    // Without both masks nothing is changed, not even the control level, so mask and control words
    // stay in step with each other.
    if (mask.empty() || previous.empty())
        return;
    const LevelWords& w = boundLevels;
    // The mask and the control level of the last record must be saved before they are overwritten
    // below, since the comparison at the end of this function needs the old mask.
    std::memcpy(previous.data(), mask.data(), 4);
    const int16_t control = srt.controlLevel();
    srt.setPreviousControlLevel(control);
    const int32_t segment = rec.segment();
    const int16_t newControl = w.bound ? entryOf(w.segmentControl, segment) : srt.segmentControlLevel(segment);
    srt.setControlLevel(newControl);
    srt.setPathPosition(w.bound ? entryOf(w.segmentPosition, segment) : srt.segmentPathPosition(segment));
    // Control level 0 has no key of its own, so the first key stands in when the group is looked
    // up.
    const int32_t k = newControl == 0 ? 1 : newControl;
    // With ACROSS levels the record belongs to the last verb group; without them the group comes
    // from the key at the control level.
    int16_t levelIndex = w.bound ? w.verbGroups : srt.verbGroups();
    if ((w.bound ? w.acrossLevels : srt.acrossLevels()) == 0)
        levelIndex = w.bound ? entryOf(w.keyGroup, k) : srt.key(k).groupOrVerb();
    srt.setRecordGroup(levelIndex);
    // The group's last level decides how many leading bits the mask gets: last level 3 sets the
    // top three bits.
    const int16_t level = w.bound ? entryOf(w.groupLastLevel, levelIndex) : srt.groupLastLevel(levelIndex);
    srt.setRecordLevel(level);
    const uint32_t bits = firstBits(level);
    std::memcpy(mask.data(), &bits, 4);
    // Nothing is marked if the record opens no level beyond its control level, or if the mask
    // equals that of the record before.
    if (level != newControl && std::memcmp(mask.data(), previous.data(), 4) != 0) {
        // The status words carry segments: the record marks the segment of the
        // first key it opens.
        const int16_t field = srt.descriptorField(newControl + 1);
        // Keys count from 1, so the first key opened is the one after the control level: with
        // control level 1 and last level 3 it is key 2. A descriptor without a field number has no
        // segment to mark.
        if (field > 0) {
            const int16_t keySegment = boundBlock<FLDTAB>().field(field).segment();
            if (keySegment > 0)
                boundBlock<TSTBLK>().setPathSegment(keySegment, true);
        }
    }
}

// The accumulation of one present value into an accumulator and its count.
void firstValue(std::byte* acc, std::byte* count, const std::byte* value, int32_t length, int16_t type,
                int32_t sequence)
{
    // Replaces whatever the accumulator held, so it needs no clearing beforehand; the count alone
    // tells whether it is filled. For types above 4 the count word holds a record's sequence
    // number, not a tally.
    std::memcpy(acc, value, static_cast<size_t>(length));
    storeLittle<int32_t>(count, type <= 4 ? 1 : sequence);
}

// Numbers are added and counted (the average divides by the count), packed decimals on their
// digits; the byte types keep the latest value with its record's sequence number.
void addValue(std::byte* acc, std::byte* count, const std::byte* value, int32_t length, int16_t type, int32_t sequence)
{
    if (type >= 1 && type <= 4) {
        storeLittle(count, loadLittle<int32_t>(count) + 1);
        // The usual integer and double sums in place, the others through the typed add.
        if (type == 1)
            addInteger(acc, value, false);
        else if (type == 3)
            storeLittle(acc, loadLittle<double>(acc) + loadLittle<double>(value));
        else
            addTyped(type, length, acc, value, false);
        return;
    }
    std::memcpy(acc, value, static_cast<size_t>(length));
    storeLittle(count, sequence);
}

// Negative, 0 or positive as the accumulator orders before, equal to or
// after the value.
int compareValues(const std::byte* acc, const std::byte* value, int32_t length, int16_t type)
{
    // The two comparisons give -1, 0 or 1 without a subtraction, which could overflow for integers
    // far apart. Packed decimals go through compareAggregate because their bytes do not sort in
    // numeric order.
    switch (type) {
        case 1: {
            const auto a = loadLittle<int32_t>(acc), b = loadLittle<int32_t>(value);
            return (a > b) - (a < b);
        }
        case 2: {
            const auto a = loadLittle<float>(acc), b = loadLittle<float>(value);
            return (a > b) - (a < b);
        }
        case 3: {
            const auto a = loadLittle<double>(acc), b = loadLittle<double>(value);
            return (a > b) - (a < b);
        }
        case 4:
            return compareAggregate(type, length, acc, value);
        default:
            return std::memcmp(acc, value, static_cast<size_t>(length));
    }
}

}  // namespace

// Delivers one usable record per call, counted and with its levels marked, or segment 0 when there
// are no more. Records with clear status words are passed over inside the loop and do not count.
void RETLOP()
{
    TSTBLK rec = boundBlock<TSTBLK>();
    RETCNT cnt = boundBlock<RETCNT>();
    SRTBLK srt = boundBlock<SRTBLK>();
    const SETOPT runset = boundBlock<SETOPT>();
    const REFBLK ref = boundBlock<REFBLK>();
    // The kill is turned into a flag before the loop, so it takes effect in this same call, ahead
    // of the next read of a file.
    if (runset.killRequest() == 1) {
        boundBlock<BRKSTS>().setInterrupted(1);
        rec.setKillFlag(1);
    }
    for (;;) {
        // A zero count marks the start of a retrieval: the reference reader's words and the six
        // running totals begin afresh. Passed-over records leave the count at 0, so this may run
        // more than once before the first kept record.
        if (cnt.recordsRetrieved() == 0) {
            loop.referenceLimit = cnt.readLimit() != 0 ? cnt.readLimit() : kDefaultReferenceLimit;
            loop.referenceFlags[0] = 1;
            loop.referenceFlags[1] = 0;
            for (int32_t i = 1; i <= 6; ++i) {
                auto total = srt.retrievalTotal(i);
                std::fill(total.begin(), total.end(), std::byte{0});
            }
        }
        clearStatusWords(rec);
        if (runset.sampleData() == 1) {
            SMPREC();
        } else {
            // A kill is carried out by the record limit: it is set to the number already kept,
            // which makes the test below stop at once. The count is raised to at least 1 because a
            // limit of 0 means no limit; a kill before the first record thus gives limit 1 and
            // count 1.
            if (rec.killFlag() != 0) {
                rec.setSegment(0);
                rec.setKillFlag(0);
                rtPutText("  ...RETRIEVAL KILLED");
                if (cnt.recordsRetrieved() < 1)
                    cnt.setRecordsRetrieved(1);
                cnt.setRecordLimit(cnt.recordsRetrieved());
            }
            const int32_t stopAt = cnt.recordLimit();
            // The test looks at records already kept, so a limit of 100 delivers 100 records and
            // ends on the call after them. The limit is then cleared and has to be set anew to
            // apply again.
            if (stopAt != 0 && stopAt <= cnt.recordsRetrieved()) {
                rec.setSegment(0);
                cnt.setRecordLimit(0);
                // At the limit the reference reader still gets one more call, with RETCNT's
                // reference limit in place of the one chosen at the start.
                if (ref.throughRef2() != 0) {
                    loop.referenceLimit = cnt.referenceLimit();
                    callReferenceReader();
                }
            } else if (ref.throughRef2() != 0) {
                callReferenceReader();
            } else {
                readNextRecord(rec);
            }
        }
        srt.setSortPassWord(0);
        // At the end the last mask and control level move to the previous words and the current
        // ones become 0, so a comparison of the two shows every open level as closed.
        if (rec.segment() == 0) {
            srt.setPreviousControlLevel(srt.controlLevel());
            const auto mask = srt.levelMask();
            const auto previous = srt.previousLevelMask();
            if (!mask.empty() && !previous.empty()) {
                std::memcpy(previous.data(), mask.data(), 4);
                std::memset(mask.data(), 0, 4);
            }
            srt.setControlLevel(0);
            cnt.setReadLimit(0);
            return;
        }
        if (!statusWordsClear(rec))
            break;  // a record to pass over goes round again
    }
    // Counted only once the record is accepted, because SMPREC and the limit test read the count
    // as records already kept. TSTKEY later uses the new value as the record's sequence number,
    // which therefore starts at 1.
    cnt.setRecordsRetrieved(cnt.recordsRetrieved() + 1);
    markLevels(srt, rec);
    if (srt.groupValueArea() != 0)
        GRPKEY(srt);
}

namespace {

// The test of value descriptor number descriptorNumber (from 0) as TSTBLK and SRTBLK give it.
PatternTest patternTest(const TSTBLK& rec, const SRTBLK& srt, int32_t descriptorNumber)
{
    // Returned unchanged when there are no descriptors, when the descriptor's offset is positive,
    // or when its type has no missing pattern.
    PatternTest t;
    if (rec.descriptorCount() <= 0)
        return t;
    // Pairs are numbered from 1 and descriptorNumber from 0.
    const TSTBLK::Pair descriptor = rec.pair(descriptorNumber + 1);
    const int16_t offset = descriptor.firstWord();
    if (offset > 0)
        return t;
    const uint8_t type = descriptor.dataType();
    const auto pattern = rec.missingPattern(type);
    if (pattern.empty())
        return t;
    // Type 6 is tested on its first byte alone; other types on at most the 8 pattern bytes copied
    // below, however long the field is.
    t.length = static_cast<uint8_t>(type == 6 ? 1 : std::min<size_t>(descriptor.length(), 8));
    std::memcpy(t.pattern.data(), pattern.data(), 8);
    // The offset is stored negated, so -24 means byte 24 of the record. With pre-counted input the
    // test is made on the value itself and the offset is not used.
    if (srt.preCounted() == 0) {
        t.kind = PatternTest::againstRecord;
        t.at = static_cast<size_t>(-int32_t{offset});
    } else {
        t.kind = PatternTest::againstValue;
    }
    return t;
}

}  // namespace

namespace {

// One plan for one request at a time. Its steps hold resolved addresses into the blocks, so it may
// be used only between bindRecordTests and releaseRecordTests.
DescriptorPlan boundPlan;

// The bound plan's entries of each verb, so that TSTKEY visits only its verb's entries.
struct VerbSteps {
    // Entries of a verb numbered 16 or higher are left out of these lists; for such a verb TSTKEY
    // scans the whole plan.
    static constexpr int32_t kVerbs = 16;
    std::array<std::array<uint8_t, SRTBLK::kMaxDescriptors>, kVerbs> steps{};
    std::array<int32_t, kVerbs> count{};
};
VerbSteps boundVerbs;

void readVerbSteps(VerbSteps& v, const DescriptorPlan& plan)
{
    // Entries are appended in plan order, so each verb's accumulators are visited in the same
    // order as by a full scan.
    v.count.fill(0);
    for (int32_t i = 0; i < plan.count; ++i) {
        const int32_t verb = plan.steps[static_cast<size_t>(i)].verb;
        if (verb >= 0 && verb < VerbSteps::kVerbs)
            v.steps[static_cast<size_t>(verb)][static_cast<size_t>(v.count[static_cast<size_t>(verb)]++)] =
                static_cast<uint8_t>(i);
    }
}

void readPlan(DescriptorPlan& plan)
{
    const SRTBLK srt = boundBlock<SRTBLK>();
    const TSTBLK rec = boundBlock<TSTBLK>();
    plan.count = std::clamp<int32_t>(srt.descriptorCount(), 0, SRTBLK::kMaxDescriptors);
    plan.preCounted = srt.preCounted() != 0;
    plan.sortLevels = srt.sortLevels();
    for (int32_t i = 1; i <= plan.count; ++i) {
        const SRTKEY d = srt.descriptor(i);
        DescriptorStep& step = plan.steps[static_cast<size_t>(i - 1)];
        step.verb = d.groupOrVerb();
        step.op = d.orderOrOperator();
        step.type = d.dataType();
        step.segment = d.segment();
        step.countPosition = d.lastVerbOrCount();
        step.valuePosition = d.recordPosition();
        // Positions count 4-byte words from 1, so position 3 is byte 8. A position below 1 becomes
        // -1, which TSTKEY's slot lookup turns into no slot.
        step.countByte = step.countPosition >= 1 ? 4 * (int64_t{step.countPosition} - 1) : -1;
        step.valueByte = step.valuePosition >= 1 ? 4 * (int64_t{step.valuePosition} - 1) : -1;
        if (step.segment >= 1 && step.segment <= 64) {
            // Segment bits run from the high end of each byte: segment 10 is byte 1, bit 0x40.
            step.segmentByte = (step.segment - 1) / 8;
            step.segmentBit = static_cast<std::byte>(0x80 >> ((step.segment - 1) % 8));
        }
        step.internalLength = d.internalLength();
        step.length = std::clamp<int32_t>(d.internalLength(), 0, 256);
        step.decimals = step.type == 4 ? descriptorDecimals(i) : 0;
        // The field numbers of aggregation entries follow those of all possible sort keys, so
        // entry 1 is looked up at kMaxKeys + 1.
        step.hasField = srt.descriptorField(SRTBLK::kMaxKeys + i) != 0;
        // The same place is resolved for three lengths: the capped length that TSTKEY accumulates,
        // the full internal length, and the 8 bytes of a pattern test.
        step.value = boundBytes(d.valuePlace(), std::max(step.length, 1));
        step.whole = boundBytes(d.valuePlace(), d.internalLength());
        step.tested = boundBytes(d.valuePlace(), 8);
        // Test numbers run from 0 over the sort keys and then the entries: with 3 sort levels,
        // entry 1 has number 3. TSTPAT undoes this sum to find the entry.
        step.test = patternTest(rec, srt, srt.sortLevels() + i - 1);
    }
}

}  // namespace

// Call it once the set-up has fixed SRTBLK and TSTBLK, since the tests afterwards work from these
// copies. The verb lists are built from the plan and so must follow it, and each flag is raised
// only after its data is complete.
void bindRecordTests()
{
    readPlan(boundPlan);
    readVerbSteps(boundVerbs, boundPlan);
    boundPlan.bound = true;
    readLevelWords(boundLevels, boundBlock<SRTBLK>());
    boundLevels.bound = true;
}

// Null means nothing is bound and the caller has to read the blocks itself. The pointer refers to
// the static plan, whose contents the next bind overwrites.
const DescriptorPlan* boundDescriptors()
{
    return boundPlan.bound ? &boundPlan : nullptr;
}

// Needed before the blocks change for other work; from then on the record tests and markLevels
// read the blocks directly again.
void releaseRecordTests()
{
    boundPlan.bound = false;
    boundLevels.bound = false;
}

// Adds the current record to the accumulators of every plan entry of verb keyNumber. An entry
// without slots, with an absent segment or with a missing value is skipped on its own and does not
// hold up the others.
void TSTKEY(int16_t& keyNumber, std::span<std::byte> accumulators, std::span<const std::byte> record)
{
    const DescriptorPlan* bound = &boundPlan;
    // Without a bind the whole plan is read again on each call, which gives current values at a
    // higher cost per record.
    if (!boundPlan.bound) {
        static DescriptorPlan unbound;
        readPlan(unbound);
        bound = &unbound;
    }
    const DescriptorPlan& plan = *bound;
    const SRTBLK srt = boundBlock<SRTBLK>();
    const int32_t sequence = boundBlock<RETCNT>().recordsRetrieved();
    const std::byte* presence = boundBytes(srt.presenceSet(), 8);
    const auto size = static_cast<int64_t>(accumulators.size());
    // Slot at byte `at` (-1: none) holding length bytes of the sort record, or nullptr.
    const auto slot = [&](int64_t at, int32_t length) -> std::byte* {
        // The sum is made in 64 bits and checked against the sort record's size, so a position
        // beyond the end yields no slot instead of a write outside it.
        return at >= 0 && length >= 0 && at + length <= size ? accumulators.data() + at : nullptr;
    };
    const bool byVerb = boundPlan.bound && keyNumber >= 0 && keyNumber < VerbSteps::kVerbs;
    const int32_t steps = byVerb ? boundVerbs.count[static_cast<size_t>(keyNumber)] : plan.count;
    for (int32_t k = 0; k < steps; ++k) {
        const int32_t i = byVerb ? boundVerbs.steps[static_cast<size_t>(keyNumber)][static_cast<size_t>(k)] : k;
        const DescriptorStep& d = plan.steps[static_cast<size_t>(i)];
        // Matters for the full scan; the per-verb lists hold matching entries only.
        if (d.verb != keyNumber)
            continue;
        const int16_t op = d.op;
        std::byte* count = slot(d.countByte, 4);
        if (count == nullptr)
            continue;
        // An entry without a field has no value to test or add; operator 10 then counts records,
        // and other operators leave the slot untouched.
        if (!d.hasField) {
            if (op == 10)
                storeLittle(count, loadLittle<int32_t>(count) + 1);
            continue;
        }
        if (op == 11 || op == 12 || op == 13 || op == 15)
            continue;
        const int32_t length = d.length;
        const std::byte* value = d.value;
        std::byte* acc = slot(d.valueByte, length);
        if (value == nullptr || acc == nullptr)
            continue;
        // An absent segment leaves both count and accumulator as they were, so it lowers neither
        // an average nor a minimum.
        if (presence == nullptr || d.segmentByte < 0 || (presence[d.segmentByte] & d.segmentBit) == std::byte{0})
            continue;
        if (runPatternTest(d.test, {value, static_cast<size_t>(length)}, record) == 0)
            continue;
        const int16_t type = d.type;
        // Count 0 is the only sign that nothing has been accumulated, so the count slots must be
        // zero when a new sort record is begun.
        const bool empty = loadLittle<int32_t>(count) == 0;
        switch (op) {
            case 0:
            case 1:
            case 4:
            case 8:
            case 14:
                if (empty)
                    firstValue(acc, count, value, length, type, sequence);
                else
                    addValue(acc, count, value, length, type, sequence);
                break;
            case 2:
            case 3:
                if (empty) {
                    firstValue(acc, count, value, length, type, sequence);
                } else {
                    // The order is that of the accumulator against the value: with 7 held and 9
                    // arriving it is negative, so operator 2 takes the 9 and operator 3 keeps the
                    // 7. The count keeps what the first value put there.
                    const int order = compareValues(acc, value, length, type);
                    if ((op == 2 && order < 0) || (op == 3 && order > 0))
                        std::memcpy(acc, value, static_cast<size_t>(length));
                }
                break;
            case 5:
                // Operator 5 holds on to the first value: its sequence number, at least 1 once
                // RETLOP has counted the record, makes the count nonzero. Operator 6 overwrites
                // every time and so ends with the latest.
                if (empty) {
                    std::memcpy(acc, value, static_cast<size_t>(length));
                    storeLittle(count, sequence);
                }
                break;
            case 6:
                std::memcpy(acc, value, static_cast<size_t>(length));
                storeLittle(count, sequence);
                break;
            case 7: {
                std::byte square[16] = {};
                const std::byte* source = value;
                // Operator 7 sums squares: values 3 and 4 leave 9 and then 25, with count 2. The
                // length test protects the 16-byte buffer, and types other than 1 to 4 go on
                // unsquared.
                if (type >= 1 && type <= 4 && length <= 16) {
                    squareValue(square, value, type, length, d.decimals);
                    source = square;
                }
                if (empty)
                    firstValue(acc, count, source, length, type, sequence);
                else
                    addValue(acc, count, source, length, type, sequence);
                break;
            }
            case 9:
            case 10:
                // Pre-counted input carries the count as its value, so it is taken over as it
                // stands; otherwise each record that reaches this point adds 1.
                if (plan.preCounted && length >= 4)
                    storeLittle(count, loadLittle<int32_t>(value));
                else
                    storeLittle(count, loadLittle<int32_t>(count) + 1);
                break;
            case 16:
                // Operator 16 keeps its count as a single-precision number. A cleared slot reads
                // as 0 either way, so it needs no separate start value.
                storeLittle(count, loadLittle<float>(count) + 1.0f);
                break;
            default:
                break;
        }
    }
}

int16_t TSTPAT(std::span<const std::byte> value, int16_t descriptorNumber, std::span<const std::byte> record)
{
    if (boundPlan.bound) {
        // An aggregation entry's test was read at the bind.
        const int32_t i = descriptorNumber - boundPlan.sortLevels + 1;
        // Sort keys give an index below 1 and fall through to the blocks. With 3 sort levels,
        // number 3 is entry 1 and number 2 is the last key.
        if (i >= 1 && i <= boundPlan.count)
            return runPatternTest(boundPlan.steps[static_cast<size_t>(i - 1)].test, value, record);
    }
    return runPatternTest(patternTest(boundBlock<TSTBLK>(), boundBlock<SRTBLK>(), descriptorNumber), value, record);
}

// Resolves the offset to the 8 bytes a pattern can cover and tests against the whole record
// buffer; an offset that resolves to nothing is passed on as an empty value.
int16_t TSTPAT(ArenaOffset value, int16_t descriptorNumber)
{
    const std::byte* place = boundBytes(value, 8);
    const FORVAL recbuf = boundBlock<FORVAL>();
    return TSTPAT(place != nullptr ? std::span<const std::byte>{place, 8} : std::span<const std::byte>{},
                  descriptorNumber, recbuf.bytes(0, FORVAL::kSize));
}

namespace {

// NXTWRK with its flag: flag 1 frees each page's block as it is read.
int32_t nextEntry(MatrixCursor& cursor, int32_t recordLength, bool freeBlocks)
{
    const WRKARE wrk = boundBlock<WRKARE>();
    // Position 0 means no page has been read yet; a position at the page end means its entries are
    // used up.
    if (cursor.position == 0 || cursor.position >= cursor.pageEnd) {
        if (cursor.nextPage <= 0)
            return 0;
        const auto page = wrk.bytes(cursor.buffer, boundBlock<LVLBLK>().blockSize());
        // A failed read ends the string as if it were complete, and clearing nextPage makes later
        // calls return 0 as well.
        if (page.empty() || cursor.buffer <= 0 || rtBlockRead(1, cursor.nextPage, page) != kWorkFileOk) {
            cursor.nextPage = 0;
            return 0;
        }
        const STRHDR head{page};
        // The block can be given up here because the page is already in the buffer, and the link
        // to the next block is taken from that copy.
        if (freeBlocks)
            BITCLR(head.ownNumber());
        cursor.nextPage = head.nextBlock();
        const int32_t first = head.dataStart();
        const int32_t end = head.dataEnd();
        // The start is held between the header and the page size, and the end between the start
        // and the page size, so damaged header words cannot lead outside the buffer.
        cursor.position =
            cursor.buffer + std::clamp<int32_t>(first, kStringBlockHeader, static_cast<int32_t>(page.size()));
        cursor.pageEnd = cursor.buffer +
                         std::clamp<int32_t>(end, cursor.position - cursor.buffer, static_cast<int32_t>(page.size()));
        // A page without entries is passed over by going on to its successor.
        if (cursor.position >= cursor.pageEnd)
            return nextEntry(cursor, recordLength, freeBlocks);
    }
    const int32_t at = cursor.position;
    const auto prefix = wrk.bytes(at, kStringRecordPrefix);
    if (prefix.empty())
        return 0;
    // An entry of first level f holds the record from the key of level f on. The key offsets come
    // from the sort record's layout (SRTBLK's key descriptors), which stays for the whole request;
    // MATBLK's copy of them is the sort's own working state.
    const SRTBLK srt = boundBlock<SRTBLK>();
    const int16_t first = STRREC{prefix}.firstLevel();
    const int32_t levels = std::clamp<int32_t>(srt.sortLevels(), 0, SRTBLK::kMaxKeys);
    // Key positions are 4-byte words counted from 1. If key 2 is at position 4, the offset is 12,
    // and an entry of first level 2 in a 40-byte record holds the last 28 bytes. The level is
    // clamped for this lookup only; the test below still judges the original.
    const int32_t keyOffset =
        levels == 0 ? 0 : 4 * (srt.key(std::clamp<int32_t>(first, 1, levels)).recordPosition() - 1);
    const int32_t length = recordLength - keyOffset;
    const int32_t next = at + kStringRecordPrefix + length;
    if ((levels > 0 && (first < 1 || first > levels)) || keyOffset < 0 || length < 0 || next > cursor.pageEnd) {
        // Not an entry of this sort's strings: the string ends here rather than be read past.
        cursor.position = cursor.pageEnd;
        // Clearing the link along with the position makes the end lasting: further calls return 0
        // without reading another page.
        cursor.nextPage = 0;
        return 0;
    }
    // The result is the work-area offset of the entry's prefix, with the record bytes behind it.
    // It holds only until the next page is read into the same buffer.
    cursor.position = next;
    return at;
}

}  // namespace

// Leaves the blocks in place, so the string can be read again from its first page.
int32_t NXTWRK(MatrixCursor& cursor, int32_t recordLength)
{
    return nextEntry(cursor, recordLength, false);
}
// Reads a string for the last time: each block is released as soon as its page is in the buffer.
int32_t NXTWK1(MatrixCursor& cursor, int32_t recordLength)
{
    return nextEntry(cursor, recordLength, true);
}

}  // namespace zolva::engine::table
