// TTLARE (slot 2): the AS titles of the request and, once the format set-up
// has run, the heading area with the title rows and the ACROSS texts.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls it ACRTXT. The parser's title record list and the
// output side's 1280-character heading area are the same bytes from +24; the
// format set-up moves the list to LINBUF before it reuses the area. The
// block holds the heading area, 256 ACROSS value records and the row-total
// title; the parser still refuses titles beyond 914 bytes of its list.
// The list ends at the first record whose length word is 0 or less: the
// parser leaves 6 zero bytes after its last record, the per-request fill is
// 0xFF bytes (a negative length) and the matrix set-up puts -1 at +24.
class TTLARE : public BlockView<7460> {
public:
    static constexpr int kSlot = 2;
    using BlockView::BlockView;

    static constexpr int32_t kTitleLimit = 914;
    static constexpr int32_t kHeadingAreaLength = 1280;
    static constexpr int32_t kAcrossRecords = 256;
    // Per request: the first 28 bytes zeroed, then 800 bytes from +24 set to 0xFF.
    static constexpr int32_t kZeroedPerRequest = 28;
    static constexpr int32_t kFilledPerRequest = 800;

    static constexpr bool endsTitleList(int16_t length) { return length <= 0; }

    // The fixed part of one title record: int16 length L, int16 kind (1 sort
    // column, 2 the level of a sort field list, 3 ACROSS level, 4 display
    // column; an ON phrase's own kind word 2 or 0), int16 index (the sort key,
    // ACROSS level or display column number); the L text bytes follow, padded
    // to even length. The format set-up copies the list to LINBUF +0 and the
    // title look-ups read it there in the same layout.
    class TitleRecord : public ByteView<0, 6> {
    public:
        using ByteView::ByteView;
        static constexpr int32_t kTextAt = 6;
        int16_t length() const { return get<int16_t, 0>(); }
        void setLength(int16_t v) { set<int16_t, 0>(v); }
        int16_t kind() const { return get<int16_t, 2>(); }
        void setKind(int16_t v) { set<int16_t, 2>(v); }
        int16_t index() const { return get<int16_t, 4>(); }
        void setIndex(int16_t v) { set<int16_t, 4>(v); }
    };
    // The record whose length word lies `at` bytes into the list (+24 + at).
    TitleRecord titleRecord(int32_t at) const
    {
        if (!valid() || at < 0 || at + 6 > kHeadingAreaLength)
            return TitleRecord{};
        return TitleRecord{headingArea().data() + at};
    }

    // +0, int32: heading line width of the title rows; +4 current column; +8
    // split flag; +12 free line.
    int32_t headingLineWidth() const { return get<int32_t, 0>(); }
    void setHeadingLineWidth(int32_t v) { set<int32_t, 0>(v); }
    int32_t currentColumn() const { return get<int32_t, 4>(); }
    void setCurrentColumn(int32_t v) { set<int32_t, 4>(v); }
    int32_t splitFlag() const { return get<int32_t, 8>(); }
    void setSplitFlag(int32_t v) { set<int32_t, 8>(v); }
    int32_t freeLine() const { return get<int32_t, 12>(); }
    void setFreeLine(int32_t v) { set<int32_t, 12>(v); }
    // +16, word: previous free line; +18, word: number of title rows.
    int16_t previousFreeLine() const { return get<int16_t, 16>(); }
    void setPreviousFreeLine(int16_t v) { set<int16_t, 16>(v); }
    int16_t titleRows() const { return get<int16_t, 18>(); }
    void setTitleRows(int16_t v) { set<int16_t, 18>(v); }
    // +20, int32: bytes used by the AS titles (at most 914).
    int32_t bytesUsed() const { return get<int32_t, 20>(); }
    void setBytesUsed(int32_t v) { set<int32_t, 20>(v); }
    // +24, 1280 bytes: the title record list (int16 length L, two int16 codes,
    // L text bytes padded to even length), later the heading area.
    std::span<std::byte> headingArea() const { return area<24, kHeadingAreaLength>(); }
    // The first length word of the list (-1 once the matrix set-up ends).
    int16_t firstTitleLength() const { return get<int16_t, 24>(); }
    void setFirstTitleLength(int16_t v) { set<int16_t, 24>(v); }
    // +1304 + 24(r - 1), 24 bytes: ACROSS value text r (1 ... 256): key word,
    // then the text.
    std::span<std::byte> acrossValueText(int32_t r) const
    {
        if (r < 1 || r > kAcrossRecords)
            return {};
        return bytes(1304 + 24 * (r - 1), 24);
    }
    // +7448, 9 characters: where a row-total column's title "TOTAL    " goes.
    std::string_view rowTotalTitle() const { return text<7448, 9>(); }
    void setRowTotalTitle(std::string_view v) { setText<7448, 9>(v); }

    // The parser's start of a request.
    void resetForRequest()
    {
        zeroBytes(0, kZeroedPerRequest);
        fillBytes(24, kFilledPerRequest, std::byte{0xFF});
    }
};

}  // namespace zolva::engine
