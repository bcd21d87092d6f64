// The sorted output as the sort tests read it back: the full record images in the order the output
// pass reads them (the final string in the work file, else the in-memory matrix) and their rows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/blocks/arena.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/strhdr.h"
#include "engine/blocks/wrkare.h"
#include "platform/engine/work_file.h"

namespace zolva::engine::testing {

// Records of a data file grouped by a key, in key order, each group in file order.
template <class Key, class Record>
std::map<Key, std::vector<Record>> groupsBy(const std::vector<Record>& records,
                                            std::function<Key(const std::type_identity_t<Record>&)> key)
{
    std::map<Key, std::vector<Record>> groups;
    for (const auto& r : records)
        groups[key(r)].push_back(r);
    return groups;
}

// The full record images in output order: the final string when GOSORT left one, else the
// entries of the in-memory matrix.
inline std::vector<std::vector<std::byte>> sortedImages()
{
    const auto srt = engineBlock<SRTBLK>();
    const int32_t n = srt.sortLevels();
    const int32_t recordBytes = 4 * srt.recordLength();
    std::vector<int32_t> offset(static_cast<size_t>(n) + 2);
    for (int32_t lv = 1; lv <= n; ++lv)
        offset[static_cast<size_t>(lv)] = 4 * (srt.key(lv).recordPosition() - 1);
    offset[static_cast<size_t>(n) + 1] = recordBytes;
    std::vector<std::byte> image(static_cast<size_t>(recordBytes));
    std::vector<std::vector<std::byte>> images;
    if (srt.finalStringBlock() != 0) {
        // Blocks: their header (STRHDR), then records {first level f, last level l} carrying
        // the bytes from level f's key to the end of the record.
        const auto keyOf = [&](const std::vector<std::byte>& im, int32_t lv) {
            const auto length = static_cast<size_t>(srt.key(lv).internalLength());
            return std::vector<std::byte>(im.begin() + offset[static_cast<size_t>(lv)],
                                          im.begin() + offset[static_cast<size_t>(lv)] + length);
        };
        std::vector<std::byte> block(static_cast<size_t>(engineBlock<LVLBLK>().blockSize()));
        for (int32_t b = srt.finalStringBlock(); b != 0;) {
            EXPECT_EQ(rtBlockRead(1, b, block), kWorkFileOk);
            const STRHDR header{std::span<std::byte>(block)};
            const int32_t start = header.dataStart();
            const int32_t end = header.dataEnd();
            for (int32_t at = start; at < end;) {
                int16_t f;
                std::memcpy(&f, block.data() + at, 2);
                if (f < 1 || f > n) {
                    ADD_FAILURE() << "record " << images.size() << " of the final string has first level " << f;
                    return images;
                }
                const int32_t from = offset[static_cast<size_t>(f)];
                const std::vector<std::byte> before = image;
                std::memcpy(image.data() + from, block.data() + at + 4, static_cast<size_t>(recordBytes - from));
                // A record's first level is where it differs from the record before it: the
                // string's first record starts at level 1, and the keys above level f are equal.
                if (images.empty() ? f != 1 : keyOf(before, f) == keyOf(image, f)) {
                    ADD_FAILURE() << "record " << images.size() << " of the final string starts at level " << f
                                  << " but does not differ there from the record before it";
                    return images;
                }
                images.push_back(image);
                at += 4 + recordBytes - from;
            }
            b = header.nextBlock();
        }
        return images;
    }
    const std::byte* wrk = engineBlock<WRKARE>().origin();
    const std::byte* arena = engineArena().base();
    const int32_t entries = n < 1 ? 0 : (srt.levelTableStart() - srt.matrixEnd()) / n + 1;
    for (int32_t j = 0; j < entries; ++j) {
        const std::byte* entry = wrk + 4 * (int64_t{srt.levelTableStart()} - 1) - 4 * int64_t{n} * j;
        for (int32_t lv = 1; lv <= n; ++lv) {
            ArenaOffset a;
            std::memcpy(&a, entry + 4 * (lv - 1), 4);
            if (a == 0)
                break;
            // Each level's slice; the deepest present level's runs to the record end.
            ArenaOffset next = 0;
            if (lv < n)
                std::memcpy(&next, entry + 4 * lv, 4);
            const int32_t to = next == 0 ? recordBytes : offset[static_cast<size_t>(lv) + 1];
            const int32_t from = offset[static_cast<size_t>(lv)];
            std::memcpy(image.data() + from, arena + a, static_cast<size_t>(to - from));
        }
        images.push_back(image);
    }
    return images;
}

// One row of the sorted output: its key values as text (numbers printed, the sequence level left
// out) and, per display descriptor, its value (as a number by the descriptor's type) and its
// count word.
struct Row {
    std::vector<std::string> keys;
    std::vector<double> values;
    std::vector<int32_t> counts;
};

inline bool operator==(const Row& a, const Row& b)
{
    if (a.keys != b.keys || a.counts != b.counts || a.values.size() != b.values.size())
        return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        if (std::fabs(a.values[i] - b.values[i]) > 0.005)
            return false;
    return true;
}

inline void PrintTo(const Row& r, std::ostream* os)
{
    for (const auto& k : r.keys)
        *os << '[' << k << ']';
    for (size_t i = 0; i < r.values.size(); ++i)
        *os << ' ' << r.values[i] << '/' << r.counts[i];
}

// A double key as a row shows it: two decimals.
inline std::string keyNumber(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// The value of type T at p, which need not be aligned.
template <class T>
T valueAt(const std::byte* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The row of a full sort-record image. Alphanumeric keys keep their bytes; a descriptor of a
// type that holds no number shows 0.
inline Row rowOf(std::span<const std::byte> image)
{
    const auto srt = engineBlock<SRTBLK>();
    Row row;
    for (int32_t lv = 1; lv <= srt.sortLevels(); ++lv) {
        if (lv == srt.sequenceLevel())
            continue;
        const SRTKEY k = srt.key(lv);
        const std::byte* key = image.data() + 4 * (k.recordPosition() - 1);
        if (k.dataType() == 1)
            row.keys.push_back(std::to_string(valueAt<int32_t>(key)));
        else if (k.dataType() == 3)
            row.keys.push_back(keyNumber(valueAt<double>(key)));
        else
            row.keys.emplace_back(reinterpret_cast<const char*>(key), static_cast<size_t>(k.internalLength()));
    }
    for (int32_t i = 1; i <= srt.descriptorCount(); ++i) {
        const SRTKEY d = srt.descriptor(i);
        const std::byte* value = image.data() + 4 * (d.recordPosition() - 1);
        double v = 0;
        if (d.dataType() == 1)
            v = valueAt<int32_t>(value);
        else if (d.dataType() == 2)
            v = valueAt<float>(value);
        else if (d.dataType() == 3)
            v = valueAt<double>(value);
        row.values.push_back(v);
        row.counts.push_back(valueAt<int32_t>(image.data() + 4 * (d.lastVerbOrCount() - 1)));
    }
    return row;
}

// The rows as the output pass reads them.
inline std::vector<Row> sortedRows()
{
    std::vector<Row> rows;
    for (const auto& image : sortedImages())
        rows.push_back(rowOf(image));
    return rows;
}

// The rows against the expected ones, naming the first that differs; for any row type with == and
// PrintTo.
template <class R>
void expectRows(const std::vector<R>& got, const std::vector<R>& want)
{
    EXPECT_EQ(got.size(), want.size());
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        if (!(got[i] == want[i])) {
            ADD_FAILURE() << "row " << i << " is " << ::testing::PrintToString(got[i]) << ", expected "
                          << ::testing::PrintToString(want[i]);
            return;
        }
}

}  // namespace zolva::engine::testing
