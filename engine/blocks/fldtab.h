// FLDTAB (slot 45), the field description table: a 56-byte header, then one
// 72-byte entry per field; field f's entry spans bytes 72f - 16 ... 72f + 55.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The header. The FOR statement's RECAP compilation borrows +4, +8, +16 and
// +24 while it runs and saves and restores "the 60-byte header", which takes
// field 1's first four name bytes along; they come back with it, so that is
// kept.
class FLDTAB : public BlockView<56 + 72 * 3056> {
public:
    static constexpr int kSlot = 45;
    using BlockView::BlockView;

    // Field numbers are bits of the referenced-field string of RETSTA (382
    // bytes), which bounds the table.
    static constexpr int32_t kMaxFields = 3056;
    static constexpr int32_t kHeaderBytes = 56;
    static constexpr int32_t kEntryBytes = 72;

    // One field of FLDTAB. Offsets count from byte 72f ("field +d"), so the name
    // lies at -16 and the present-bit number at -4.
    // The output side's per-field names map as: "value offset in a record" =
    // +36, "value offset in RECBUF" = +42, "compiled expression address" = +38,
    // "a bit string whose bit 13 marks a field that may be missing" = the two
    // bytes at +52, whose first byte is the kind.
    class Field : public ByteView<-16, 56> {
    public:
        using ByteView::ByteView;

        // -16, 12 characters: field name.
        std::string_view name() const { return text<-16, 12>(); }
        void setName(std::string_view v) { setText<-16, 12>(v); }

        // -4, int32: number of the field's bit in present-field strings (-1 for a
        // generated counter).
        int32_t presentBit() const { return get<int32_t, -4>(); }
        void setPresentBit(int32_t v) { set<int32_t, -4>(v); }

        // +0: pool offset of the head of the field's value list (0 = none).
        PoolOffset valueListHead() const { return get<int32_t, 0>(); }
        void setValueListHead(PoolOffset v) { set<int32_t, 0>(v); }

        // +8, 8 characters: FORMAT text (the edit descriptor, blank-padded).
        std::string_view formatText() const { return text<8, 8>(); }
        void setFormatText(std::string_view v) { setText<8, 8>(v); }

        // +16, word: held length, written by the held-file description; +18 the
        // word after it, which the same routine clears.
        int16_t heldLength() const { return get<int16_t, 16>(); }
        void setHeldLength(int16_t v) { set<int16_t, 16>(v); }
        int16_t heldLengthNext() const { return get<int16_t, 18>(); }
        void setHeldLengthNext(int16_t v) { set<int16_t, 18>(v); }

        // +20, word: label word; non-zero lets a FOR row label show the row text.
        int16_t labelWord() const { return get<int16_t, 20>(); }
        void setLabelWord(int16_t v) { set<int16_t, 20>(v); }

        // +22, byte: date-format code of a date field.
        uint8_t dateFormatCode() const { return get<uint8_t, 22>(); }
        void setDateFormatCode(uint8_t v) { set<uint8_t, 22>(v); }

        // +24, word: segment number. The driver keeps it aside and sets it to 1
        // while the keep-field flag of SETOPT is set.
        int16_t segment() const { return get<int16_t, 24>(); }
        void setSegment(int16_t v) { set<int16_t, 24>(v); }

        // +26, word: data type: 1 int32, 2 single, 3 double, 4 packed, 5 and 7
        // byte-compared, 6 alphanumeric, 8.
        int16_t dataType() const { return get<int16_t, 26>(); }
        void setDataType(int16_t v) { set<int16_t, 26>(v); }

        // +28, word: display length and flags (bit 9 aligns like alphanumeric
        // data; the value-class bits; a bit for computed fields).
        int16_t flagWord() const { return get<int16_t, 28>(); }
        void setFlagWord(int16_t v) { set<int16_t, 28>(v); }
        // +28, bit 9 (0x0200) of the flag word: the value is aligned like alphanumeric data.
        bool alignsLikeAlphanumeric() const { return (flagWord() & 0x0200) != 0; }

        // +30, word: internal length in bytes; +32 in 4-byte units.
        int16_t internalLength() const { return get<int16_t, 30>(); }
        void setInternalLength(int16_t v) { set<int16_t, 30>(v); }
        int16_t internalUnits() const { return get<int16_t, 32>(); }
        void setInternalUnits(int16_t v) { set<int16_t, 32>(v); }

        // +34, word: display length.
        int16_t displayLength() const { return get<int16_t, 34>(); }
        void setDisplayLength(int16_t v) { set<int16_t, 34>(v); }

        // +36, word: byte position of a data field's value in its record.
        int16_t recordPosition() const { return get<int16_t, 36>(); }
        void setRecordPosition(int16_t v) { set<int16_t, 36>(v); }

        // +38, int32: code link of a computed field (the arena offset of its compiled code's copy
        // in WRKPOL, common_compiler.h) or,
        // for operators above 10, the value's record position.
        int32_t codeLink() const { return get<int32_t, 38>(); }
        void setCodeLink(int32_t v) { set<int32_t, 38>(v); }

        // +42, word: offset of the value in the record value area of FORVAL.
        int16_t valueOffset() const { return get<int16_t, 42>(); }
        void setValueOffset(int16_t v) { set<int16_t, 42>(v); }

        // +46, word: storage type (4 packed); +48, word: input (stored) length
        // (8 = alphanumeric date with a four-digit year).
        int16_t storageType() const { return get<int16_t, 46>(); }
        void setStorageType(int16_t v) { set<int16_t, 46>(v); }
        int16_t storedLength() const { return get<int16_t, 48>(); }
        void setStoredLength(int16_t v) { set<int16_t, 48>(v); }

        // +52, byte: kind (8 computed on aggregated values; 9, 11 other computed
        // kinds). It is the first byte of a 2-byte mark string: bits 1-8 the kind,
        // bit 12, bit 13 (the value may be missing), bits 15 and 16 (group).
        uint8_t kind() const { return get<uint8_t, 52>(); }
        void setKind(uint8_t v) { set<uint8_t, 52>(v); }
        bool markBit(int32_t n) const { return bit<52, 2>(n); }
        void setMarkBit(int32_t n, bool on) { setBit<52, 2>(n, on); }
        bool mayBeMissing() const { return markBit(13); }
        void setMayBeMissing(bool on) { setMarkBit(13, on); }
    };

    // Field f (1 ... kMaxFields); a view without bytes for any other number.
    Field field(int32_t f) const
    {
        if (!valid() || f < 1 || f > kMaxFields)
            return Field{};
        return Field{origin() + kEntryBytes * f};
    }

    // +0 ... +19: the counts of the header, which a compilation keeps to take the
    // fields it added back.
    static constexpr int32_t kCountsBytes = 20;
    std::span<std::byte> counts() const { return area<0, kCountsBytes>(); }

    // +0, int32: number of fields (internal fields of the request get the next
    // numbers; rtDefineField appends).
    int32_t fieldCount() const { return get<int32_t, 0>(); }
    void setFieldCount(int32_t v) { set<int32_t, 0>(v); }
    // +4, int32: number of fields of the data source (the parser resets +0 to it).
    int32_t sourceFieldCount() const { return get<int32_t, 4>(); }
    void setSourceFieldCount(int32_t v) { set<int32_t, 4>(v); }
    // +8, int32: number of virtual fields.
    int32_t virtualFieldCount() const { return get<int32_t, 8>(); }
    void setVirtualFieldCount(int32_t v) { set<int32_t, 8>(v); }
    // +12, int32: fields kept as computed fields across request parts.
    int32_t keptComputedCount() const { return get<int32_t, 12>(); }
    void setKeptComputedCount(int32_t v) { set<int32_t, 12>(v); }
    // +16, int32: calculations compiled in the current FOR RECAP row.
    int32_t recapCalculationCount() const { return get<int32_t, 16>(); }
    void setRecapCalculationCount(int32_t v) { set<int32_t, 16>(v); }
    // +20, word: base word; non-zero selects the parser's referenced-field
    // bit-string set-up.
    int16_t baseWord() const { return get<int16_t, 20>(); }
    void setBaseWord(int16_t v) { set<int16_t, 20>(v); }
    // +24: the arena offset the RECAP compilation keeps while it runs.
    ArenaOffset recapTable() const { return get<int32_t, 24>(); }
    void setRecapTable(ArenaOffset v) { set<int32_t, 24>(v); }
    // +28, 8 characters: ddname of the data source.
    std::string_view ddname() const { return text<28, 8>(); }
    void setDdname(std::string_view v) { setText<28, 8>(v); }
    // +36, 8 characters: access-method suffix.
    std::string_view accessSuffix() const { return text<36, 8>(); }
    void setAccessSuffix(std::string_view v) { setText<36, 8>(v); }
    // +44, 8 characters: the request's file name.
    std::string_view fileName() const { return text<44, 8>(); }
    void setFileName(std::string_view v) { setText<44, 8>(v); }

    // Words in a field bit string of the compilers: (+4 + +8 + 31) / 32 + 8.
    int32_t fieldBitStringWords() const { return (sourceFieldCount() + virtualFieldCount() + 31) / 32 + 8; }
};

}  // namespace zolva::engine
