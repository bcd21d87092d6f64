// The internal matrix of a multi-pass request: the layout of each pass's sorted rows, the keys
// the passes share, and the join merge of the matrix built so far with the pass's rows.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "engine/blocks/srtblk.h"

namespace zolva::engine::table {

// One sort key of a matrix row, as the join compares it.
struct MatrixKey {
    std::array<char, 8> name{};  // the field's name, blank-padded
    int16_t type = 0;            // data-type code
    int16_t length = 0;          // internal length in bytes
    int16_t flagWord = 0;        // display length and flags (packed keys compare it too)
    int16_t order = 0;           // bit 0: descending
    int16_t endsGroup = 0;       // non-zero: a verb group ends at this key
    int16_t unused = 0;
    int32_t offset = 0;  // byte offset of the key in the row
};

// The rows of a matrix: keys 1 ... keyCount at increasing offsets, each level's slice running
// to the next key's offset, the deepest to the row's end; the row's last 4 bytes are its
// level-presence bits (level L: byte (L - 1) / 8, bit 0x80 >> (L - 1) % 8). The rows lie in a
// string of work-file blocks, each prefix-coded against the row before it.
struct MatrixLayout {
    int32_t keyCount = 0;
    int32_t recordBytes = 0;
    int32_t firstBlock = 0;  // first block of the string; 0 = no rows
    int32_t lines = 0;       // rows in the string
    std::array<MatrixKey, SRTBLK::kMaxKeys> keys{};

    // The offset of level's key; the row's length past the deepest level.
    int32_t levelOffset(int32_t level) const
    {
        return level >= 1 && level <= keyCount ? keys[static_cast<size_t>(level - 1)].offset : recordBytes;
    }
};
static_assert(std::is_trivially_copyable_v<MatrixLayout>);

// Where a joined row came from.
enum JoinCode : int32_t { kNewOnly = 1, kOldOnly = 2, kBothStreams = 3 };

// Whether the join kind (ON MATCH's word: 0 none, 1 OLD-OR-NEW, 2 OLD-AND-NEW, 3 OLD-NOR-NEW,
// 4 OLD-NOT-NEW, 5 NEW-NOT-OLD, 6 NEW, 7 OLD) keeps a row of that code.
bool joinKeeps(int16_t kind, int32_t code);

// The leading keys that two passes share: matching stops at the first pair whose names differ,
// whose directions differ, or, for packed keys, whose flag words differ. mismatch is the
// 1-based key of the first pair with the same name but another type or length (0 = none),
// where the count stops too.
struct SharedKeys {
    int32_t count = 0;
    int32_t groupEnds = 0;  // shared keys that end a verb group in both passes
    int32_t mismatch = 0;
};
SharedKeys matchKeys(const MatrixLayout& previous, const MatrixLayout& current);

// The joined rows' layout: the old row whole, then the new row whole, so that every column of
// both keeps its bytes; the keys are the old row's, then the new row's beyond the shared ones.
// Empty (keyCount 0) when the keys would be more than a row holds.
MatrixLayout combinedLayout(const MatrixLayout& old, const MatrixLayout& fresh, int32_t shared);

// The join merge: reads the old and the new string (freeing their blocks), pairs their rows on
// the shared leading keys, and writes the rows the join kind keeps as a new string of the
// combined layout, prefix-coded, with PUTREC. The combined row is built in the work area at
// rowPosition (combined.recordBytes bytes) and MATBLK's level offsets and record length become
// the combined layout's. Answers the rows written and sets combined.firstBlock and lines; -1 when
// a block could not be read or written (the error byte is set).
int32_t joinMatrices(const MatrixLayout& old, const MatrixLayout& fresh, int32_t shared, int16_t kind,
                     MatrixLayout& combined, int32_t rowPosition);

}  // namespace zolva::engine::table
