// USETAB (slot 18), the USE table: the database files a request may read in
// turn, 76-byte entries with the table's counters in entry 1's first bytes.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side describes the same bytes as "current entry, entry count,
// then 76-byte entries, each beginning with an int32 access-stamp switch":
// its header is +4 and +12, and its entries' fields start 32 bytes into each
// 76-byte slot (the switch is the usable word +32).
class USETAB : public BlockView<1520> {
public:
    static constexpr int kSlot = 18;
    using BlockView::BlockView;

    static constexpr int32_t kMaxEntries = 20;
    static constexpr int32_t kEntryBytes = 76;

    class Entry : public ByteView<0, 76> {
    public:
        using ByteView::ByteView;

        // +20, 12 bytes: the file's access stamp (blank = no stamp test). Only
        // entries from 2 on have it: entry 1's first 32 bytes hold the table's
        // counters, and the stamp test never applies to entry 1.
        std::string_view accessStamp() const { return text<20, 12>(); }
        void setAccessStamp(std::string_view v) { setText<20, 12>(v); }
        // +32, int32: non-zero = usable; also the access-stamp switch. Some
        // writers store a word here; the low half is that word.
        int32_t usable() const { return get<int32_t, 32>(); }
        void setUsable(int32_t v) { set<int32_t, 32>(v); }
        // The low half alone, as the indexed-value chain of entry 1 writes it
        // (its last block - 1).
        void setUsableWord(int16_t v) { set<int16_t, 32>(v); }
        // +36, 8 characters: the key searched (the first name).
        std::string_view key() const { return text<36, 8>(); }
        void setKey(std::string_view v) { setText<36, 8>(v); }
        // +44, 8 characters: the file name (the second name).
        std::string_view fileName() const { return text<44, 8>(); }
        void setFileName(std::string_view v) { setText<44, 8>(v); }
        // +60, 1 character: file mode.
        std::string_view fileMode() const { return text<60, 1>(); }
        void setFileMode(std::string_view v) { setText<60, 1>(v); }
        // +62, 8 characters: database name (the driver's database notice).
        std::string_view databaseName() const { return text<62, 8>(); }
        void setDatabaseName(std::string_view v) { setText<62, 8>(v); }
        // +70, 3 characters: access-method suffix ("ZOL" = the native database).
        std::string_view accessSuffix() const { return text<70, 3>(); }
        void setAccessSuffix(std::string_view v) { setText<70, 3>(v); }
    };

    // Entry j (1 ... 20); a view without bytes for any other number.
    Entry entry(int32_t j) const
    {
        if (!valid() || j < 1 || j > kMaxEntries)
            return Entry{};
        return Entry{origin() + kEntryBytes * (j - 1)};
    }

    // +4, int32: current position (0 = none positioned).
    int32_t currentPosition() const { return get<int32_t, 4>(); }
    void setCurrentPosition(int32_t v) { set<int32_t, 4>(v); }
    // +12, int32: search end = entry count.
    int32_t searchEnd() const { return get<int32_t, 12>(); }
    void setSearchEnd(int32_t v) { set<int32_t, 12>(v); }
    // +20, int32: the count the set-up and the driver copy between request
    // parts.
    int32_t partCount() const { return get<int32_t, 20>(); }
    void setPartCount(int32_t v) { set<int32_t, 20>(v); }
};

}  // namespace zolva::engine
