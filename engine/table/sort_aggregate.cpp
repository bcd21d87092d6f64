// Aggregation in the sort: a new group's values from the record that creates it, the
// combination of two partial groups met in a merge (AGGREC) and the typed add (ADDVAL).
#include <algorithm>
#include <cstring>

#include "engine/blocks/engslots.h"
#include "engine/table/record_bytes.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/forval.h"
#include "engine/table/bound_blocks.h"
#include "engine/table/descriptor_plan.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "engine/blocks/fldtab.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/root_arith.h"
#include "platform/engine/root_values.h"

#if __has_include("engine/table/output_phases.h")
#include "engine/table/output_phases.h"
#else
namespace zolva::engine::table {
int16_t TSTPAT(ArenaOffset value, int16_t descriptor);
}
#endif

namespace zolva::engine::table {
namespace {

// The engine's int32 add: two's-complement words that wrap, never an overflow.
int32_t wrappingAdd(int32_t a, int32_t b)
{
    // The sum is formed on unsigned words, where overflow is defined, and converted back:
    // INT32_MAX plus 1 gives INT32_MIN. A plain signed addition would be undefined there.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Segments count from 1 and the highest bit of a byte comes first: segment 1 is 0x80 of byte 0,
// segment 10 is 0x40 of byte 1. Numbers outside 1 to 64 belong to no set, so segment 0 has to be
// handled by the caller.
bool inSet(const std::byte* set, int32_t segment)
{
    if (segment < 1 || segment > 64)
        return false;
    return (static_cast<uint8_t>(set[(segment - 1) / 8]) & (0x80u >> ((segment - 1) % 8))) != 0;
}

// The descriptor's count word and value in a record image of virtual base base.
std::byte* countWord(const SRTKEY& d, std::byte* base)
{
    // Positions are 4-byte words counted from 1, so position 3 lies at byte 8. The 64-bit
    // arithmetic keeps a large position from overflowing before it is scaled.
    return base + 4 * (int64_t{d.lastVerbOrCount()} - 1);
}
std::byte* valueWord(const SRTKEY& d, std::byte* base)
{
    return base + 4 * (int64_t{d.recordPosition()} - 1);
}

// Whether the descriptor's count word and value lie inside a sort record of recordBytes.
bool inRecord(const SRTKEY& d, int32_t recordBytes)
{
    // In a record of 40 bytes a count word at position 10 starts at byte 36 and just fits;
    // position 11 fails. A position of 0 gives a negative offset and fails too, and a negative
    // length is taken as 0.
    const int64_t count = 4 * (int64_t{d.lastVerbOrCount()} - 1);
    const int64_t value = 4 * (int64_t{d.recordPosition()} - 1);
    return count >= 0 && count + 4 <= recordBytes && value >= 0 &&
           value + std::max<int64_t>(d.internalLength(), 0) <= recordBytes;
}

}  // namespace

// The display fields follow the kMaxKeys sort fields in one list, hence the shift of m. The
// decimals come from parsing the field's format text; a field number outside the table gives 0,
// and the result is held to 0 to 31.
int32_t descriptorDecimals(int32_t m)
{
    const SRTBLK srt = boundBlock<SRTBLK>();
    const int16_t field = srt.descriptorField(SRTBLK::kMaxKeys + m);
    if (field < 1 || field > FLDTAB::kMaxFields)
        return 0;
    return std::clamp<int32_t>(rtParseFormat(boundBlock<FLDTAB>().field(field).formatText()).decimals, 0, 31);
}

// Writes the square of one value in the value's own type, so that the result fits the same record
// slot and addTyped can add it later. The length matters only to type 4 and to the plain copy of
// the other types, where it must not be negative.
void squareValue(std::byte* to, const std::byte* from, int16_t type, int32_t length, int32_t decimals)
{
    switch (type) {
        case 1: {
            // The product is taken in 64 bits to see whether it still fits: 46340 squared is
            // 2147395600 and is stored, 46341 squared is 2147488281 and becomes kIntegerOverflow.
            // An input that already holds the marker keeps it.
            const int64_t v = loadLittle<int32_t>(from);
            storeLittle<int32_t>(
                to, v == kIntegerOverflow || v * v > INT32_MAX ? kIntegerOverflow : static_cast<int32_t>(v * v));
            break;
        }
        case 2: {
            const auto v = loadLittle<float>(from);
            storeLittle<float>(to, v * v);
            break;
        }
        case 3: {
            const auto v = loadLittle<double>(from);
            storeLittle<double>(to, v * v);
            break;
        }
        case 4: {
            // The square keeps the field's scale, so that the sum of squares adds like the values.
            const auto n = static_cast<size_t>(std::clamp(length, 1, 16));
            std::byte square[16] = {};
            // The square is built in a buffer of its own and copied afterwards, so the target is
            // not touched while the source is still being read.
            packedSquare({square, n}, {from, n}, decimals);
            std::memcpy(to, square, n);
            break;
        }
        default:
            std::memcpy(to, from, static_cast<size_t>(length));
    }
}

// Adds or subtracts in place, in the accumulator. Types outside 1 to 4 leave it unchanged, so a
// caller with alphanumeric values has to replace them itself, as combine does.
void addTyped(int16_t type, int32_t length, std::byte* accumulator, const std::byte* value, bool subtract)
{
    switch (type) {
        case 1:
            addInteger(accumulator, value, subtract);
            break;
        case 2:
            storeLittle<float>(accumulator,
                               subtract ? rtSingleSub(loadLittle<float>(accumulator), loadLittle<float>(value))
                                        : rtSingleAdd(loadLittle<float>(accumulator), loadLittle<float>(value)));
            break;
        case 3:
            storeLittle<double>(accumulator,
                                subtract ? rtDoubleSub(loadLittle<double>(accumulator), loadLittle<double>(value))
                                         : rtDoubleAdd(loadLittle<double>(accumulator), loadLittle<double>(value)));
            break;
        case 4: {
            // Packed values add exactly on their digits; a sum too long for the slot keeps the
            // overflow pattern.
            const auto n = static_cast<size_t>(std::clamp(length, 1, 16));
            packedAdd({accumulator, n}, {value, n}, subtract);
            break;
        }
        default:
            break;
    }
}

// The sign of the result decides what combine keeps: for operator 2 a negative result lets b
// replace a, for operator 3 a positive one does. Zero leaves a in place.
int32_t compareAggregate(int16_t type, int32_t length, const std::byte* a, const std::byte* b)
{
    if (type == 4) {
        // By value, not by bytes: a negative packed number has the larger bytes.
        const auto n = static_cast<size_t>(std::clamp(length, 1, 16));
        return packedCompare({a, n}, {b, n});
    }
    return compareMinMax(type, length, a, b);
}

namespace {

// initialiseGroupValues with the entries the load read at its start: the same steps as below,
// on the words of the plan.
void initialiseFromPlan(const DescriptorPlan& plan, int32_t firstVerb, int32_t lastVerb, std::byte* base)
{
    const auto srt = boundBlock<SRTBLK>();
    const int32_t sequence = boundBlock<RETCNT>().recordsRetrieved();
    const std::byte* present = boundBytes(srt.presenceSet(), 8);
    const int32_t recordBytes = 4 * srt.recordLength();
    const auto recbuf = boundBlock<FORVAL>().bytes(0, FORVAL::kSize);
    for (int32_t i = 0; i < plan.count; ++i) {
        const DescriptorStep& d = plan.steps[static_cast<size_t>(i)];
        if (d.verb < firstVerb || d.verb > lastVerb)
            continue;
        const int16_t op = d.op;
        // A descriptor without a segment takes part only as the record count, operator 10. One
        // with a segment needs that segment in the presence set, and without a set it is skipped.
        if (d.segment == 0 ? op != 10 : (present == nullptr || !inSet(present, d.segment)))
            continue;
        // Operators 11, 12, 13 and 15 have no count word in front of their value: buildColumn
        // stores the field's code link as their record position, so the position arithmetic below
        // would not hold for them.
        if (op < 0 || op > 16 || op == 11 || op == 12 || op == 13 || op == 15)
            continue;
        // The same bounds as inRecord, worked out from the plan's words. They are checked before
        // the first store, since base is a plain pointer that carries no length.
        const int64_t countByte = 4 * (int64_t{d.countPosition} - 1);
        const int64_t valueByte = 4 * (int64_t{d.valuePosition} - 1);
        const bool inside = countByte >= 0 && countByte + 4 <= recordBytes && valueByte >= 0 &&
                            valueByte + std::max<int64_t>(d.internalLength, 0) <= recordBytes;
        if (!inside)
            continue;
        if (d.hasField) {
            const auto tested =
                d.tested != nullptr ? std::span<const std::byte>{d.tested, 8} : std::span<const std::byte>{};
            if (runPatternTest(d.test, tested, recbuf) == 0)
                continue;
        }
        std::byte* countAt = base + countByte;
        // Counting operators own one word only, and the record that opens the group counts as 1.
        // Operator 16 below does the same with a single-precision 1.
        if (op == 9 || op == 10) {
            storeLittle<int32_t>(countAt, 1);
            continue;
        }
        if (op == 16) {
            storeLittle<float>(countAt, 1.0f);
            continue;
        }
        const int32_t length = d.internalLength;
        if (d.whole == nullptr || length < 1)
            continue;
        std::byte* valueAt = base + valueByte;
        if (op == 7)
            squareValue(valueAt, d.whole, d.type, length, d.decimals);
        else
            std::memcpy(valueAt, d.whole, static_cast<size_t>(length));
        // The count word has two meanings. Operators 5 and 6, and operators 0, 1, 4, 8 and 14 on
        // types above 4, store the number of records retrieved so far; the others store 1. For
        // record 57, operator 5 stores 57 and operator 2 stores 1. combine compares these numbers
        // for operators 5 and 6.
        const bool bySequence = op == 5 || op == 6 || ((op <= 1 || op == 4 || op == 8 || op == 14) && d.type > 4);
        storeLittle<int32_t>(countAt, bySequence ? sequence : 1);
    }
}

}  // namespace

// Starts the values of the verbs firstVerb to lastVerb in the record image at base. Descriptors
// that are skipped leave their words as they were, so the caller must have set the image up
// beforehand. With a bound plan the other routine does the work, and a rule changed in one has to
// be changed in both.
void initialiseGroupValues(int32_t firstVerb, int32_t lastVerb, std::byte* base)
{
    if (const DescriptorPlan* plan = boundDescriptors()) {
        initialiseFromPlan(*plan, firstVerb, lastVerb, base);
        return;
    }
    const auto srt = boundBlock<SRTBLK>();
    const int32_t sequence = boundBlock<RETCNT>().recordsRetrieved();
    const std::byte* present = boundBytes(srt.presenceSet(), 8);
    const int32_t recordBytes = 4 * srt.recordLength();
    const int32_t count = srt.descriptorCount();
    for (int32_t i = 1; i <= count; ++i) {
        const SRTKEY d = srt.descriptor(i);
        const int32_t verb = d.groupOrVerb();
        if (verb < firstVerb || verb > lastVerb)
            continue;
        const int16_t op = d.orderOrOperator();
        const int16_t segment = d.segment();
        if (segment == 0 ? op != 10 : (present == nullptr || !inSet(present, segment)))
            continue;
        if (op < 0 || op > 16 || op == 11 || op == 12 || op == 13 || op == 15)
            continue;
        // A missing value starts nothing, as it adds nothing to a group that exists (the record
        // count has no field to be missing).
        if (!inRecord(d, recordBytes) ||
            (srt.descriptorField(SRTBLK::kMaxKeys + i) != 0 && !valuePresent(d.valuePlace(), srt.sortLevels() + i - 1)))
            continue;
        std::byte* countAt = countWord(d, base);
        if (op == 9 || op == 10) {
            storeLittle<int32_t>(countAt, 1);
            continue;
        }
        if (op == 16) {
            storeLittle<float>(countAt, 1.0f);
            continue;
        }
        const int16_t type = d.dataType();
        const int32_t length = d.internalLength();
        const std::byte* value = boundBytes(d.valuePlace(), length);
        if (value == nullptr || length < 1)
            continue;
        std::byte* valueAt = valueWord(d, base);
        // The decimals are looked up for packed values only, as the other types square without a
        // scale and would pay for parsing the format text in vain.
        if (op == 7)
            squareValue(valueAt, value, type, length, type == 4 ? descriptorDecimals(i) : 0);
        else
            std::memcpy(valueAt, value, static_cast<size_t>(length));
        const bool bySequence = op == 5 || op == 6 || ((op <= 1 || op == 4 || op == 8 || op == 14) && type > 4);
        storeLittle<int32_t>(countAt, bySequence ? sequence : 1);
    }
}

namespace {

// Combines B into A for the descriptors of one verb (both virtual bases).
void combine(int32_t verb, std::byte* a, std::byte* b)
{
    const auto srt = boundBlock<SRTBLK>();
    const int32_t recordBytes = 4 * srt.recordLength();
    const int32_t count = srt.descriptorCount();
    for (int32_t i = 1; i <= count; ++i) {
        const SRTKEY d = srt.descriptor(i);
        if (d.groupOrVerb() != verb)
            continue;
        const int16_t op = d.orderOrOperator();
        if (op == 11 || op == 12 || op == 13 || op == 15 || op < 0 || op > 16 || !inRecord(d, recordBytes))
            continue;
        std::byte* countA = countWord(d, a);
        std::byte* countB = countWord(d, b);
        // The word is read as an integer even for operator 16, whose count is single precision.
        // This works as a test for an unused slot because 0.0f has all bits zero.
        const int32_t nb = loadLittle<int32_t>(countB);
        if (nb == 0)
            continue;
        const int32_t na = loadLittle<int32_t>(countA);
        if (op == 9 || op == 10) {
            storeLittle<int32_t>(countA, wrappingAdd(na, nb));
            continue;
        }
        if (op == 16) {
            // The count is a single-precision value; both parts of a group that spans strings
            // count, or the percentage would rest on one string's records only.
            storeLittle<float>(countA, rtSingleAdd(loadLittle<float>(countA), loadLittle<float>(countB)));
            continue;
        }
        const int16_t type = d.dataType();
        const int32_t length = d.internalLength();
        std::byte* valueA = valueWord(d, a);
        std::byte* valueB = valueWord(d, b);
        if (na == 0) {
            // The value with the count word before it.
            std::memcpy(countA, countB, static_cast<size_t>(length) + 4);
            continue;
        }
        switch (op) {
            // Operator 2 keeps the larger value and 3 the smaller. With A at 5 and B at 9,
            // operator 2 stores 9 and adds the counts; operator 3 leaves both value and count of A
            // alone, as does a tie.
            case 2:
            case 3: {
                const int32_t c = compareAggregate(type, length, valueA, valueB);
                if ((op == 2 && c < 0) || (op == 3 && c > 0)) {
                    std::memcpy(valueA, valueB, static_cast<size_t>(length));
                    storeLittle<int32_t>(countA, wrappingAdd(na, nb));
                }
                break;
            }
            // Here the counts are record numbers, not quantities, so they are compared and never
            // added. With 12 in A and 7 in B, B came earlier and replaces A, number included, so
            // that the next merge still compares correctly.
            case 5:
                if (nb < na)
                    std::memcpy(countA, countB, static_cast<size_t>(length) + 4);
                break;
            // The later record wins, and equal numbers go to B.
            case 6:
                if (!(nb < na))
                    std::memcpy(countA, countB, static_cast<size_t>(length) + 4);
                break;
            default:
                // The add operators 0, 1, 4, 7, 8 and 14; alphanumeric values: the other group's
                // value replaces.
                if (type >= 1 && type <= 4)
                    addTyped(type, length, valueA, valueB, false);
                else
                    std::memcpy(valueA, valueB, static_cast<size_t>(length));
                storeLittle<int32_t>(countA, wrappingAdd(na, nb));
        }
    }
}

}  // namespace

// Takes arena offsets, where zero or a negative offset means no record and ends the call without
// effect. Both are the offsets of word 1 of their records.
void AGGREC(int32_t verb, ArenaOffset a, ArenaOffset b)
{
    std::byte* base = engineArena().base();
    if (base == nullptr || a <= 0 || b <= 0)
        return;
    combine(verb, base + a, base + b);
}

// Takes the two record bases as pointers; both must be real record images, since the offset tests
// of AGGREC do not apply here.
void combineGroups(int32_t verb, std::byte* a, std::byte* b)
{
    combine(verb, a, b);
}

bool valuePresent(ArenaOffset value, int32_t descriptor)
{
    return TSTPAT(value, static_cast<int16_t>(descriptor)) != 0;
}

// Adds when sign is zero or positive and subtracts when it is negative. The passed length counts
// only for packed values, held to 1 to 16 bytes; type 3 uses 8 bytes and the rest 4. If either
// place does not resolve to arena bytes, or the type is outside 1 to 4, the accumulator stays as
// it is.
void ADDVAL(int32_t type, ArenaOffset accumulator, ArenaOffset value, int32_t sign, int32_t length)
{
    const int32_t width = type == 4 ? std::clamp(length, 1, 16) : (type == 3 ? 8 : 4);
    std::byte* to = arenaBytes(accumulator, width);
    const std::byte* from = arenaBytes(value, width);
    if (to == nullptr || from == nullptr || type < 1 || type > 4)
        return;
    addTyped(static_cast<int16_t>(type), width, to, from, sign < 0);
}

}  // namespace zolva::engine::table
