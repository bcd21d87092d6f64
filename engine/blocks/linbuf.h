// LINBUF (slot 32): the report line buffer of the output passes, the path
// lists of the retrieval set-up and the extract writers' work areas.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// Both sides call it LINBUF. Its areas are shared in time: the title record
// list sits at +0 while the format set-up and the title look-ups run, the
// matrix set-up keeps a work copy of SRTBLK in +0 ... +4415 while it joins
// passes, the retrieval set-up's path lists live from +3200 during set-up and
// the ACROSS heading area +3000 ... +3999 during output.
class LINBUF : public BlockView<5912> {
public:
    static constexpr int kSlot = 32;
    using BlockView::BlockView;

    static constexpr int32_t kReportLineBytes = 3000;

    // +0: the report line (positions from 1).
    std::span<std::byte> reportLine() const { return area<0, kReportLineBytes>(); }
    // +0: the title record list (at most 1280 words: int16 length, int16 kind
    // 1, 3 or 4, int16 index, text padded to even length).
    std::span<std::byte> titleList() const { return area<0, 2560>(); }
    // +0 ... +4415: work copy of SRTBLK while the matrix set-up joins passes.
    std::span<std::byte> sortBlockCopy() const { return area<0, 4416>(); }
    // +3000, 1000 characters: heading line area of the ACROSS lines.
    std::span<std::byte> acrossHeadingArea() const { return area<3000, 1000>(); }

    // +3200, +3328, +3456: word lists of the retrieval set-up (display-field
    // paths and segments that end a path, 64 words each; the request path, 60
    // words, which end where the unset 8 bytes before the path masks begin).
    int16_t displayPathWord(int32_t i) const { return getIndexed<int16_t>(3198, 2, i, 1, 64); }
    void setDisplayPathWord(int32_t i, int16_t v) { setIndexed<int16_t>(3198, 2, i, 1, 64, v); }
    int16_t pathEndWord(int32_t i) const { return getIndexed<int16_t>(3326, 2, i, 1, 64); }
    void setPathEndWord(int32_t i, int16_t v) { setIndexed<int16_t>(3326, 2, i, 1, 64, v); }
    int16_t requestPathWord(int32_t i) const { return getIndexed<int16_t>(3454, 2, i, 1, 60); }
    void setRequestPathWord(int32_t i, int16_t v) { setIndexed<int16_t>(3454, 2, i, 1, 60, v); }

    // +3584 + 8(s - 1): the 8-byte path mask of segment s (1 ... 64). The 8
    // bytes before mask 1 (+3576) are set by nobody and read as empty.
    std::span<std::byte> pathMask(int32_t s) const
    {
        if (s < 1 || s > 64)
            return {};
        return bytes(3576 + 8 * s, 8);
    }
    // The masks of segments 1 ... count laid end to end; empty when they leave
    // the block.
    std::span<std::byte> pathMasks(int32_t count) const { return bytes(3584, 8 * int64_t{count}); }

    // +4416, 1280 bytes: the extract writers' copy of the saved heading area.
    std::span<std::byte> extractHeadingCopy() const { return area<4416, 1280>(); }
    // +5696: pool offset of the extract line buffer.
    PoolOffset extractLineBuffer() const { return get<int32_t, 5696>(); }
    void setExtractLineBuffer(PoolOffset v) { set<int32_t, 5696>(v); }
    // +5700, 80 characters: the ZOLVA load's line; +5780, 20: its file key.
    std::string_view zolvaLoadLine() const { return text<5700, 80>(); }
    void setZolvaLoadLine(std::string_view v) { setText<5700, 80>(v); }
    std::string_view fileKey() const { return text<5780, 20>(); }
    void setFileKey(std::string_view v) { setText<5780, 20>(v); }
    // +5800 / +5804, int32: the ZOLVA load's file-state words (which = 1, 2).
    int32_t fileState(int32_t which) const { return getIndexed<int32_t>(5796, 4, which, 1, 2); }
    void setFileState(int32_t which, int32_t v) { setIndexed<int32_t>(5796, 4, which, 1, 2, v); }
    // +5808, 102 characters: a file identification line or read-back definition.
    std::string_view fileIdLine() const { return text<5808, 102>(); }
    void setFileIdLine(std::string_view v) { setText<5808, 102>(v); }
};

}  // namespace zolva::engine
