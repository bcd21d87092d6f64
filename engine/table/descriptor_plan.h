// The aggregation entries of the sort as the load applies them: read from SRTBLK and TSTBLK
// once per load (bindRecordTests) instead of once per record or per new group.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/blocks/arena.h"
#include "engine/blocks/srtblk.h"

namespace zolva::engine::table {

// How TSTPAT tests one value descriptor: it reports a value always, or compares the pattern of
// the descriptor's type with the value or with the record at an offset.
struct PatternTest {
    enum Kind : uint8_t { alwaysValue, againstValue, againstRecord } kind = alwaysValue;
    uint8_t length = 0;
    size_t at = 0;  // the offset in the record (againstRecord)
    std::array<std::byte, 8> pattern{};
};

// TSTPAT's answer for a test: 0 when the value is a no-value, 1 otherwise.
inline int16_t runPatternTest(const PatternTest& t, std::span<const std::byte> value, std::span<const std::byte> record)
{
    std::span<const std::byte> compared = value;
    switch (t.kind) {
        case PatternTest::alwaysValue:
            return 1;
        case PatternTest::againstRecord:
            if (t.at + t.length > record.size())
                return 1;
            compared = record.subspan(t.at, t.length);
            break;
        case PatternTest::againstValue:
            break;
    }
    if (compared.size() < t.length)
        return 1;
    for (size_t i = 0; i < t.length; ++i)
        if (compared[i] != t.pattern[i])
            return 1;
    return 0;
}

// One aggregation entry (display descriptor) with the words of SRTKEY the load reads.
struct DescriptorStep {
    int16_t verb = 0;                   // groupOrVerb()
    int16_t op = 0;                     // orderOrOperator(), the operator code
    int16_t type = 0;                   // dataType()
    int16_t segment = 0;                // segment()
    int16_t internalLength = 0;         // internalLength() as it stands
    int32_t countPosition = 0;          // lastVerbOrCount(): slot of the count (from 1)
    int32_t valuePosition = 0;          // recordPosition(): slot of the accumulator (from 1)
    int32_t length = 0;                 // internalLength() within 0 ... 256
    int32_t decimals = 0;               // decimal places of a packed entry's field (its ASQ. scale)
    int64_t countByte = -1;             // byte of the count in the sort record, -1 for no slot
    int64_t valueByte = -1;             // byte of the accumulator, -1 for no slot
    int32_t segmentByte = -1;           // the segment's bit in an 8-byte set: its byte (-1: none) ...
    std::byte segmentBit{};             // ... and its mask
    bool hasField = false;              // SRTBLK's descriptor field: the entry has a field
    const std::byte* value = nullptr;   // the value, length bytes (at least 1), or nullptr
    const std::byte* whole = nullptr;   // the value, internalLength bytes, or nullptr
    const std::byte* tested = nullptr;  // the 8 bytes TSTPAT compares from the value, or nullptr
    PatternTest test;                   // its no-value test (value descriptor sortLevels + i - 1)
};

struct DescriptorPlan {
    bool bound = false;
    bool preCounted = false;  // SRTBLK's preCounted()
    int32_t sortLevels = 0;   // SRTBLK's sortLevels()
    int32_t count = 0;        // SRTBLK's descriptorCount(), within 0 ... 64
    std::array<DescriptorStep, SRTBLK::kMaxDescriptors> steps{};
};

// The plan of the load in progress; nullptr outside bindRecordTests ... releaseRecordTests.
const DescriptorPlan* boundDescriptors();

}  // namespace zolva::engine::table
