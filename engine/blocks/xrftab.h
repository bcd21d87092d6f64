// XRFTAB (slot 26), the cross-reference table: 108-byte entries, the entry
// count in entry 1's first bytes.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

class XRFTAB : public BlockView<108 * 64> {
public:
    static constexpr int kSlot = 26;
    using BlockView::BlockView;

    static constexpr int32_t kMaxEntries = 64;

    class Entry : public ByteView<0, 108> {
    public:
        using ByteView::ByteView;

        // +12, 8 characters: host field name.
        std::string_view hostField() const { return text<12, 8>(); }
        void setHostField(std::string_view v) { setText<12, 8>(v); }
        // +24, 8 characters: file name.
        std::string_view fileName() const { return text<24, 8>(); }
        void setFileName(std::string_view v) { setText<24, 8>(v); }
        // +60, int32: resolved field (-1 while unresolved).
        int32_t resolvedField() const { return get<int32_t, 60>(); }
        void setResolvedField(int32_t v) { set<int32_t, 60>(v); }
        // +68, int32: target field.
        int32_t targetField() const { return get<int32_t, 68>(); }
        void setTargetField(int32_t v) { set<int32_t, 68>(v); }
        // +72, int32: 1 = the internal lengths of host and target must match.
        int32_t lengthsMustMatch() const { return get<int32_t, 72>(); }
        void setLengthsMustMatch(int32_t v) { set<int32_t, 72>(v); }
    };

    // Entry j (1 ... 64); a view without bytes for any other number.
    Entry entry(int32_t j) const
    {
        if (!valid() || j < 1 || j > kMaxEntries)
            return Entry{};
        return Entry{origin() + 108 * (j - 1)};
    }

    // +0, int32: number of entries.
    int32_t entryCount() const { return get<int32_t, 0>(); }
    void setEntryCount(int32_t v) { set<int32_t, 0>(v); }
};

}  // namespace zolva::engine
