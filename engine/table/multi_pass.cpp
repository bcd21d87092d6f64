// DMINIT, the internal matrix of a multi-pass request: after each pass's sort the pass's rows
// are joined with the matrix of the passes before it on the sort keys they share, as the
// request's ON MATCH word says, and the matrix's description (its layout and the combined
// request tables of the passes) is kept in the work file for the next pass. The last pass lays
// the combined description over the sort and request tables, so that the format set-up and the
// output passes read the matrix as one sort's result.
#include "engine/table/multi_pass.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/strhdr.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/wrkare.h"
#include "engine/table/bound_blocks.h"
#include "engine/entry_points.h"
#include "engine/table/key_bytes.h"
#include "engine/library_frame.h"
#include "engine/table/matrix_blocks.h"
#include "engine/table/phases.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/work_file.h"
#include "platform/win/names.h"

namespace zolva::engine::table {
namespace {

void fail(int32_t message, std::string_view insert = {})
{
    auto reqsts = boundBlock<REQSTS>();
    reqsts.setMessageNumber(message);
    rtMessage(message, insert);
    reqsts.setErrorByte(1);
}

bool presence(const std::byte* row, int32_t recordBytes, int32_t level)
{
    if (level < 1 || level > 32 || recordBytes < 4)
        return false;
    const auto b = static_cast<uint8_t>(row[recordBytes - 4 + (level - 1) / 8]);
    return (b & (0x80u >> ((level - 1) % 8))) != 0;
}

void setPresence(std::byte* row, int32_t recordBytes, int32_t level)
{
    if (level < 1 || level > 32 || recordBytes < 4)
        return;
    row[recordBytes - 4 + (level - 1) / 8] |= std::byte{static_cast<uint8_t>(0x80u >> ((level - 1) % 8))};
}

// The rows of one stream: each entry read goes into the row buffer from the key of its first
// level on, the shallower levels staying from the rows before it. Blocks are freed as they are
// used up.
class RowStream {
public:
    explicit RowStream(const MatrixLayout& layout)
        : layout_(layout),
          row_(static_cast<size_t>(std::max(layout.recordBytes, 4)), std::byte{0}),
          next_(layout.firstBlock)
    {
        page_.resize(static_cast<size_t>(std::max(boundBlock<LVLBLK>().blockSize(), 0)));
    }
    ~RowStream()
    {
        // Blocks not read (a join that stopped) go back too.
        if (current_ != 0)
            BITCLR(current_);
    }
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // The next row; false at the end of the string, or when a block cannot be read (broken()).
    bool next()
    {
        for (;;) {
            if (position_ + 4 <= end_) {
                const int16_t f = loadLittle<int16_t>(page_.data() + position_);
                const int32_t offset = layout_.levelOffset(f);
                const int32_t length = layout_.recordBytes - offset;
                if (f < 1 || f > std::max(layout_.keyCount, 1) || length < 0 || position_ + 4 + length > end_)
                    return breaks();
                std::memcpy(row_.data() + offset, page_.data() + position_ + 4, static_cast<size_t>(length));
                first_ = f;
                position_ += 4 + length;
                return true;
            }
            if (current_ != 0) {
                BITCLR(current_);
                current_ = 0;
            }
            if (next_ <= 0)
                return false;
            if (page_.size() <= STRHDR::kSize || rtBlockRead(1, next_, page_) != kWorkFileOk)
                return breaks();
            STRHDR head{std::span<std::byte>(page_)};
            if (head.ownNumber() != next_ || head.dataStart() < STRHDR::kSize ||
                head.dataEnd() > static_cast<int32_t>(page_.size()) || head.dataStart() > head.dataEnd())
                return breaks();
            current_ = next_;
            next_ = head.nextBlock();
            position_ = head.dataStart();
            end_ = head.dataEnd();
        }
    }
    const std::byte* row() const { return row_.data(); }
    int16_t firstLevel() const { return first_; }
    bool broken() const { return broken_; }

private:
    bool breaks()
    {
        broken_ = true;
        next_ = 0;
        end_ = 0;
        return false;
    }

    const MatrixLayout& layout_;
    std::vector<std::byte> row_;
    std::vector<std::byte> page_;
    int32_t next_ = 0;
    int32_t current_ = 0;
    int32_t position_ = 0;
    int32_t end_ = 0;
    int16_t first_ = 1;
    bool broken_ = false;
};

// The order of the two rows on the shared levels: a level neither row has is passed over, the
// row without a level the other has comes first, else the keys decide in the level's direction.
int32_t compareShared(const MatrixLayout& old, const std::byte* a, const MatrixLayout& fresh, const std::byte* b,
                      int32_t shared)
{
    for (int32_t level = 1; level <= shared; ++level) {
        const bool inA = presence(a, old.recordBytes, level);
        const bool inB = presence(b, fresh.recordBytes, level);
        if (!inA && !inB)
            continue;
        if (inA != inB)
            return inA ? 1 : -1;
        const MatrixKey& key = old.keys[static_cast<size_t>(level - 1)];
        const std::byte* ka = a + key.offset;
        const std::byte* kb = b + fresh.keys[static_cast<size_t>(level - 1)].offset;
        int32_t c = keyOrdersAsBytes(key.type) ? compareKeyBytes(ka, kb, key.length)
                                               : compareMergeKey(key.type, key.length, ka, kb);
        if ((key.order & 1) != 0)
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

// Builds the combined row of the code from the streams' rows.
void buildRow(std::byte* row, const MatrixLayout& combined, const MatrixLayout& old, const std::byte* oldRow,
              const MatrixLayout& fresh, const std::byte* newRow, int32_t shared, int32_t code)
{
    const auto oldBytes = static_cast<size_t>(old.recordBytes);
    std::memset(row, 0, static_cast<size_t>(combined.recordBytes));
    if ((code & kOldOnly) != 0) {
        std::memcpy(row, oldRow, oldBytes);
    } else {
        // A row of the new stream alone carries its shared key values in the old row's places.
        for (int32_t level = 1; level <= shared; ++level) {
            const MatrixKey& key = old.keys[static_cast<size_t>(level - 1)];
            std::memcpy(row + key.offset, newRow + fresh.keys[static_cast<size_t>(level - 1)].offset,
                        static_cast<size_t>(key.length));
            if (presence(newRow, fresh.recordBytes, level))
                setPresence(row, old.recordBytes, level);
        }
    }
    if ((code & kNewOnly) != 0)
        std::memcpy(row + oldBytes, newRow, static_cast<size_t>(fresh.recordBytes));
    // The row's presence bits: the old row's levels, then the new row's beyond the shared ones.
    std::byte bits[4]{};
    std::memcpy(bits, row + oldBytes - 4, 4);
    std::byte* end = row + combined.recordBytes - 4;
    std::memcpy(end, bits, 4);
    if ((code & kNewOnly) != 0)
        for (int32_t level = shared + 1; level <= fresh.keyCount; ++level)
            if (presence(newRow, fresh.recordBytes, level))
                setPresence(row, combined.recordBytes, old.keyCount + level - shared);
}

// The first level at which the row differs from the row written before, comparing presence and
// key bytes (1 for the first row): the columns of a level that continues the key path stay the
// row's before it for the reader.
int16_t firstChangedLevel(const MatrixLayout& layout, const std::byte* row, const std::vector<std::byte>& previous)
{
    if (previous.empty())
        return 1;
    for (int32_t level = 1; level < layout.keyCount; ++level) {
        const MatrixKey& key = layout.keys[static_cast<size_t>(level - 1)];
        if (presence(row, layout.recordBytes, level) != presence(previous.data(), layout.recordBytes, level) ||
            std::memcmp(row + key.offset, previous.data() + key.offset, static_cast<size_t>(key.length)) != 0)
            return static_cast<int16_t>(level);
    }
    return static_cast<int16_t>(std::max(layout.keyCount, 1));
}

int16_t deepestLevel(const MatrixLayout& layout, const std::byte* row)
{
    for (int32_t level = layout.keyCount; level > 1; --level)
        if (presence(row, layout.recordBytes, level))
            return static_cast<int16_t>(level);
    return 1;
}

// The last block of the string being written: no next block, data to the write offset.
bool closeString()
{
    auto mat = boundBlock<MATBLK>();
    if (mat.writingBlock() == 0)
        return true;
    const auto buffer = boundBlock<WRKARE>().bytes(mat.outputBuffer(), boundBlock<LVLBLK>().blockSize());
    if (buffer.empty())
        return false;
    STRHDR head{buffer};
    head.setNextBlock(0);
    head.setDataStart(kStringBlockHeader);
    head.setDataEnd(mat.writeOffset());
    return rtBlockWrite(1, mat.writingBlock(), buffer) == kWorkFileOk;
}

// The layout of the rows the pass's sort wrote.
MatrixLayout passLayout()
{
    const auto srt = boundBlock<SRTBLK>();
    const auto mat = boundBlock<MATBLK>();
    const auto fld = boundBlock<FLDTAB>();
    MatrixLayout layout;
    layout.keyCount = std::clamp<int32_t>(srt.sortLevels(), 0, SRTBLK::kMaxKeys);
    layout.recordBytes = mat.recordLength();
    for (int32_t k = 1; k <= layout.keyCount; ++k) {
        const SRTKEY key = srt.key(k);
        MatrixKey& m = layout.keys[static_cast<size_t>(k - 1)];
        m.name.fill(' ');
        const std::string_view name = fld.field(srt.descriptorField(k)).name();
        std::copy_n(name.begin(), std::min<size_t>(name.size(), 8), m.name.begin());
        m.type = key.dataType();
        m.length = key.internalLength() > 0 ? key.internalLength() : 4;
        m.flagWord = key.flagWord();
        m.order = key.orderOrOperator();
        m.endsGroup = key.lastVerbOrCount();
        m.offset = mat.levelOffset(k);
    }
    layout.firstBlock = std::max(srt.finalStringBlock(), 0);
    layout.lines = boundBlock<RETCNT>().reportLines();
    return layout;
}

// What a pass leaves for the passes after it: the matrix's layout and the request tables the
// output set-up lays the report out from, as the combined description of the passes so far.
struct PassTables {
    MatrixLayout layout;
    std::array<std::byte, SRTBLK::kSize> srt{};
    std::array<std::byte, HOLDBLK::kSize> hold{};
    std::array<std::byte, BRKBLK::kSize> brk{};
    std::array<std::byte, TTLARE::kFilledPerRequest> titles{};
    std::array<std::byte, HDTEXT::kSize> texts{};  // headings, footings and sub-headings
    int32_t totalTests = 0;                        // non-zero: the pass has WHERE TOTAL tests
    // The fields of the keys (1 ... 32) and of the display columns (33 ... 96) as the pass had
    // them: a later pass's field table must hold the same fields at those numbers.
    struct FieldMark {
        std::array<char, 12> name{};
        int16_t type = 0;
        int16_t length = 0;
    };
    std::array<FieldMark, SRTBLK::kMaxKeys + HOLDBLK::kMaxColumns> fields{};
};

PassTables::FieldMark markOf(int32_t f)
{
    PassTables::FieldMark mark;
    const FLDTAB::Field field = boundBlock<FLDTAB>().field(f);
    const std::string_view name = field.name();
    std::copy_n(name.begin(), std::min(name.size(), mark.name.size()), mark.name.begin());
    mark.type = field.dataType();
    mark.length = field.displayLength();
    return mark;
}

bool sameField(const PassTables::FieldMark& a, const PassTables::FieldMark& b)
{
    return a.name == b.name && a.type == b.type && a.length == b.length;
}
static_assert(std::is_trivially_copyable_v<PassTables>);

// The live tables of the current pass.
void takeTables(PassTables& t, const MatrixLayout& layout)
{
    t.layout = layout;
    const auto srt = boundBlock<SRTBLK>().bytes(0, static_cast<int64_t>(t.srt.size()));
    const auto hold = boundBlock<HOLDBLK>().bytes(0, HOLDBLK::kSize);
    const auto brk = boundBlock<BRKBLK>().bytes(0, BRKBLK::kSize);
    const auto titles = boundBlock<TTLARE>().headingArea().first(t.titles.size());
    std::copy(srt.begin(), srt.end(), t.srt.begin());
    std::copy(hold.begin(), hold.end(), t.hold.begin());
    std::copy(brk.begin(), brk.end(), t.brk.begin());
    std::copy(titles.begin(), titles.end(), t.titles.begin());
    t.totalTests = boundBlock<RETSTA>().totalTestChain() != 0 ? 1 : 0;
    const auto texts = boundBlock<HDTEXT>().bytes(0, HDTEXT::kSize);
    std::copy(texts.begin(), texts.end(), t.texts.begin());
    const BRKBLK keys{t.brk.data()};
    const HOLDBLK columns{t.hold.data()};
    for (int32_t k = 1; k <= std::min<int32_t>(keys.sortKeyCount(), SRTBLK::kMaxKeys); ++k)
        t.fields[static_cast<size_t>(k - 1)] = markOf(keys.keyField(k));
    for (int32_t c = 1; c <= std::min<int32_t>(columns.dataColumnCount(), HOLDBLK::kMaxColumns); ++c)
        t.fields[static_cast<size_t>(SRTBLK::kMaxKeys + c - 1)] = markOf(columns.columnField(c));
}

bool saveTables(const PassTables& tables)
{
    const auto* bytes = reinterpret_cast<const std::byte*>(&tables);
    const int32_t first = writeDescriptionChain(std::span(bytes, sizeof tables), 4);
    boundBlock<MATBLK>().setMatrixDescription(first);
    return first != 0;
}

bool loadTables(PassTables& tables)
{
    auto mat = boundBlock<MATBLK>();
    std::vector<std::byte> bytes;
    const int32_t first = mat.matrixDescription();
    mat.setMatrixDescription(0);
    if (first == 0 || readDescriptionChain(first, 4, bytes) < 0 || bytes.size() != sizeof tables) {
        if (boundBlock<REQSTS>().errorByte() == 0)
            fail(msg::kWorkFileFailed);
        return false;
    }
    std::memcpy(&tables, bytes.data(), sizeof tables);
    return true;
}

// Why the output set-up cannot lay out an earlier pass's columns beside the current pass's
// (empty when it can): the earlier passes' fields must stand in the current pass's field table
// as they were (a pass's own computed fields are gone by the last pass); ACROSS, OVER and row
// totals lay out the last pass's columns only, and computed columns, RECAP and WHERE TOTAL run
// only the last pass's code (an earlier pass's is compiled against its own sort record and is
// released with it); and the verbs and columns of both must fit. A pass that is not the last
// is held to the earlier passes' rules at once, so that the passes after it are not run.
std::string_view whyNotCombined(const PassTables& p, const PassTables& s, bool last)
{
    const SRTBLK ps{const_cast<std::byte*>(p.srt.data())};
    const SRTBLK ss{const_cast<std::byte*>(s.srt.data())};
    const HOLDBLK ph{const_cast<std::byte*>(p.hold.data())};
    const HOLDBLK sh{const_cast<std::byte*>(s.hold.data())};
    const BRKBLK pb{const_cast<std::byte*>(p.brk.data())};
    const BRKBLK sb{const_cast<std::byte*>(s.brk.data())};
    const int32_t fields = boundBlock<FLDTAB>().fieldCount();
    const auto earlier = [](const PassTables& t) -> std::string_view {
        const SRTBLK srt{const_cast<std::byte*>(t.srt.data())};
        const HOLDBLK hold{const_cast<std::byte*>(t.hold.data())};
        const BRKBLK brk{const_cast<std::byte*>(t.brk.data())};
        if (srt.acrossLevels() != 0)
            return "ACROSS";
        for (int32_t m = 1; m <= std::min<int32_t>(srt.descriptorCount(), SRTBLK::kMaxDescriptors); ++m) {
            if (const int16_t op = srt.descriptor(m).orderOrOperator(); op == 11 || op == 12)
                return "COMPUTE";
            else if (op == 13)
                return "ROW-TOTAL";
        }
        if (hold.overCount() != 0)
            return "OVER";
        if (hold.rowTotalColumns() != 0)
            return "ROW-TOTAL";
        if (brk.recapCount() != 0)
            return "RECAP";
        if (t.totalTests != 0)
            return "WHERE TOTAL";
        return {};
    };
    if (const std::string_view why = earlier(p); !why.empty())
        return why;
    if (const std::string_view why = last ? std::string_view{} : earlier(s); !why.empty())
        return why;
    if (ph.firstExtraColumns() != 0 || ph.secondExtraColumns() != 0 || ps.descriptorCount() != ph.dataColumnCount())
        return "COLUMNS BEHIND THE DISPLAY COLUMNS";
    if (ph.verbLevelCount() + sh.verbLevelCount() > HOLDBLK::kMaxVerbLevels)
        return "MORE THAN 6 VERB COMMANDS";
    if (ps.descriptorCount() + ss.descriptorCount() > std::min(SRTBLK::kMaxDescriptors, HOLDBLK::kMaxColumns))
        return "MORE THAN 64 COLUMNS";
    for (int32_t k = 1; k <= ps.sortLevels(); ++k)
        if (pb.keyField(k) < 1 || pb.keyField(k) > fields ||
            !sameField(p.fields[static_cast<size_t>(k - 1)], markOf(pb.keyField(k))))
            return "A COMPUTED FIELD OF AN EARLIER PASS";
    for (int32_t c = 1; c <= ph.dataColumnCount(); ++c)
        if (ph.columnField(c) < 1 || ph.columnField(c) > fields ||
            !sameField(p.fields[static_cast<size_t>(SRTBLK::kMaxKeys + c - 1)], markOf(ph.columnField(c))))
            return "A COMPUTED FIELD OF AN EARLIER PASS";
    return {};
}

// The title records of the list in bytes: {length, kind, index, text padded to even length}.
template <class Visit>
void eachTitle(std::span<const std::byte> list, Visit visit)
{
    size_t at = 0;
    while (at + TTLARE::TitleRecord::kTextAt <= list.size()) {
        const TTLARE::TitleRecord record{const_cast<std::byte*>(list.data() + at)};
        const int16_t length = record.length();
        const size_t end = at + TTLARE::TitleRecord::kTextAt + static_cast<size_t>(std::max<int16_t>(length, 0));
        if (TTLARE::endsTitleList(length) || end > list.size())
            return;
        visit(record, list.subspan(at, end - at));
        at = end + static_cast<size_t>(length % 2);
    }
}

// The earlier passes' sub-headings and sub-footings go on at their keys' levels, which the
// matrix keeps, ahead of the current pass's; their lines are copied into the current pass's
// text store (unless the store is the earlier passes' own). One that no longer fits (nine
// entries, or the store's room) is left out.
void carrySubheadings(const PassTables& p, PassTables& c, bool sameStore)
{
    const BRKBLK pb{const_cast<std::byte*>(p.brk.data())};
    BRKBLK cb{c.brk.data()};
    const HDTEXT from{const_cast<std::byte*>(p.texts.data())};
    HDTEXT to{c.texts.data()};
    struct Entry {
        int16_t level, first, count;
    };
    std::vector<Entry> entries;
    for (int32_t n = 1; n <= std::min<int32_t>(pb.subheadCount(), 9); ++n) {
        const auto e = pb.subheadEntry(n);
        Entry entry{e.level(), e.first(), e.count()};
        if (!sameStore) {
            int32_t end = HDTEXT::recordPosition(e.first());
            for (int32_t line = 0; line < e.count() && from.lineLength(end) >= 0; ++line)
                end = from.nextLine(end);
            const int32_t start = HDTEXT::recordPosition(e.first());
            const int32_t at = std::max(to.nextFree(), 1);
            const int32_t bytes = end - start;
            if (bytes < 0 || start - 1 + bytes > HDTEXT::kStoreBytes || at - 1 + bytes > HDTEXT::kStoreBytes)
                continue;
            const auto source = from.store().subspan(static_cast<size_t>(start - 1), static_cast<size_t>(bytes));
            std::copy(source.begin(), source.end(), to.store().begin() + (at - 1));
            to.setNextFree(at + bytes);
            entry.first = static_cast<int16_t>(at);
        }
        entries.push_back(entry);
    }
    if (entries.empty())
        return;
    for (int32_t n = 1; n <= std::min<int32_t>(cb.subheadCount(), 9); ++n) {
        const auto e = cb.subheadEntry(n);
        entries.push_back({e.level(), e.first(), e.count()});
    }
    entries.resize(std::min<size_t>(entries.size(), 9));
    for (size_t n = 0; n < entries.size(); ++n) {
        auto e = cb.subheadEntry(static_cast<int32_t>(n) + 1);
        e.setLevel(entries[n].level);
        e.setFirst(entries[n].first);
        e.setCount(entries[n].count);
    }
    cb.setSubheadCount(static_cast<int16_t>(entries.size()));
    cb.setDeepestSubhead(std::max(cb.deepestSubhead(), pb.deepestSubhead()));
    cb.setDeepestSubfoot(std::max(cb.deepestSubfoot(), pb.deepestSubfoot()));
}

// The combined description of the matrix: the earlier passes' tables p, then the current
// pass's s with its keys beyond the shared ones, its verbs and its columns numbered behind p's
// and its values placed behind p's row. The request-wide words (page set-up, level options,
// headings) stay the current pass's. False when the titles of both do not fit.
bool combineTables(const PassTables& p, PassTables& c, const MatrixLayout& combined, int32_t shared,
                   int32_t sharedGroupEnds)
{
    const SRTBLK ps{const_cast<std::byte*>(p.srt.data())};
    const HOLDBLK ph{const_cast<std::byte*>(p.hold.data())};
    const BRKBLK pb{const_cast<std::byte*>(p.brk.data())};
    const PassTables s = c;
    const SRTBLK ss{const_cast<std::byte*>(s.srt.data())};
    const HOLDBLK sh{const_cast<std::byte*>(s.hold.data())};
    const BRKBLK sb{const_cast<std::byte*>(s.brk.data())};
    SRTBLK cs{c.srt.data()};
    HOLDBLK ch{c.hold.data()};
    BRKBLK cb{c.brk.data()};
    const int32_t pKeys = ps.sortLevels();
    const int32_t pUnits = ps.recordLength();
    const int32_t pVerbs = ph.verbLevelCount();
    const int32_t pColumns = ph.dataColumnCount();
    const int32_t pDescriptors = ps.descriptorCount();
    const auto level = [&](int32_t l) { return l <= shared ? l : l - shared + pKeys; };
    const auto copyEntry = [](const SRTKEY& from, SRTKEY to) {
        const auto source = from.bytes(0, SRTKEY::kHigh);
        std::copy(source.begin(), source.end(), to.bytes(0, SRTKEY::kHigh).begin());
    };

    // Keys: p's, then s's beyond the shared ones, placed behind p's row.
    for (int32_t k = 1; k <= pKeys; ++k) {
        copyEntry(ps.key(k), cs.key(k));
        cs.setDescriptorField(k, ps.descriptorField(k));
        cb.setKeyField(k, pb.keyField(k));
        // A shared key that either pass does not print is not printed.
        const int16_t notPrinted = k <= shared ? static_cast<int16_t>(sb.keyOrder(k) & 2) : int16_t{0};
        cb.setKeyOrder(k, static_cast<int16_t>(pb.keyOrder(k) | notPrinted));
        if (notPrinted != 0)
            cs.key(k).setOrderOrOperator(static_cast<int16_t>(cs.key(k).orderOrOperator() | 2));
        cb.setKeyInPosition(k, pb.keyInPosition(k));
        c.fields[static_cast<size_t>(k - 1)] = p.fields[static_cast<size_t>(k - 1)];
    }
    for (int32_t k = shared + 1; k <= ss.sortLevels(); ++k) {
        const int32_t to = level(k);
        SRTKEY key = cs.key(to);
        copyEntry(ss.key(k), key);
        key.setRecordPosition(key.recordPosition() + pUnits);
        key.setRunningCount(static_cast<int16_t>(to));
        if (key.firstVerbOrPath() > 0)
            key.setFirstVerbOrPath(static_cast<int16_t>(key.firstVerbOrPath() + pVerbs));
        if (key.lastVerbOrCount() > 0)
            key.setLastVerbOrCount(static_cast<int16_t>(key.lastVerbOrCount() + pVerbs));
        cs.setDescriptorField(to, ss.descriptorField(k));
        cb.setKeyField(to, sb.keyField(k));
        cb.setKeyOrder(to, sb.keyOrder(k));
        cb.setKeyInPosition(to, sb.keyInPosition(k));
        c.fields[static_cast<size_t>(to - 1)] = s.fields[static_cast<size_t>(k - 1)];
    }
    cs.setSortLevels(static_cast<int16_t>(combined.keyCount));
    cb.setSortKeyCount(combined.keyCount);
    cs.setRecordLength(static_cast<int16_t>(combined.recordBytes / 4));
    if (ss.sequenceLevel() > 0)
        cs.setSequenceLevel(static_cast<int16_t>(level(ss.sequenceLevel())));

    // Display descriptors and columns: p's, then s's with their verbs renumbered.
    for (int32_t m = 1; m <= pDescriptors; ++m) {
        copyEntry(ps.descriptor(m), cs.descriptor(m));
        cs.setDescriptorField(SRTBLK::kMaxKeys + m, ps.descriptorField(SRTBLK::kMaxKeys + m));
    }
    for (int32_t m = 1; m <= ss.descriptorCount(); ++m) {
        SRTKEY d = cs.descriptor(pDescriptors + m);
        copyEntry(ss.descriptor(m), d);
        // A computed column's record position is its compiled code, not a place in the row.
        const bool computed = d.orderOrOperator() == 11 || d.orderOrOperator() == 12;
        if (d.recordPosition() > 0 && !computed)
            d.setRecordPosition(d.recordPosition() + pUnits);
        if (d.lastVerbOrCount() > 0)
            d.setLastVerbOrCount(static_cast<int16_t>(d.lastVerbOrCount() + pUnits));
        d.setRunningCount(static_cast<int16_t>(d.runningCount() + pDescriptors));
        if (d.groupOrVerb() > 0)
            d.setGroupOrVerb(static_cast<int16_t>(d.groupOrVerb() + pVerbs));
        cs.setDescriptorField(SRTBLK::kMaxKeys + pDescriptors + m, ss.descriptorField(SRTBLK::kMaxKeys + m));
    }
    cs.setDescriptorCount(static_cast<int16_t>(pDescriptors + ss.descriptorCount()));
    for (int32_t j = 1; j <= pColumns; ++j) {
        ch.setColumnField(j, ph.columnField(j));
        ch.setColumnOperator(j, ph.columnOperator(j));
        ch.setColumnNoPrint(j, ph.columnNoPrint(j));
        ch.setWithinField(j, ph.withinField(j));
        cb.setColumnInPosition(j, pb.columnInPosition(j));
        const auto at = static_cast<size_t>(SRTBLK::kMaxKeys + j - 1);
        c.fields[at] = p.fields[at];
    }
    const int32_t sColumns = ss.descriptorCount();
    for (int32_t j = 1; j <= sColumns; ++j) {
        ch.setColumnField(pColumns + j, sh.columnField(j));
        ch.setColumnOperator(pColumns + j, sh.columnOperator(j));
        ch.setColumnNoPrint(pColumns + j, sh.columnNoPrint(j));
        ch.setWithinField(pColumns + j, sh.withinField(j));
        cb.setColumnInPosition(pColumns + j, sb.columnInPosition(j));
        c.fields[static_cast<size_t>(SRTBLK::kMaxKeys + pColumns + j - 1)] =
            s.fields[static_cast<size_t>(SRTBLK::kMaxKeys + j - 1)];
    }
    ch.setDataColumnCount(static_cast<int16_t>(pColumns + sh.dataColumnCount()));

    // Verbs: p's, then s's, each s verb's sort columns no fewer than p's last verb's.
    for (int32_t v = 1; v <= pVerbs; ++v) {
        ch.setVerbKind(v, ph.verbKind(v));
        ch.setCountField(v, ph.countField(v));
        ch.setLastColumnOfVerb(v, ph.lastColumnOfVerb(v));
        cb.setVerbSortCount(v, pb.verbSortCount(v));
        cs.setVerbSlot(v, ps.verbSlot(v));
        cs.setVerbLevelOffset(v, ps.verbLevelOffset(v));
        cs.setVerbKeyOffset(v, ps.verbKeyOffset(v));
    }
    const int32_t pSorted = pVerbs > 0 ? pb.verbSortCount(pVerbs) : 0;
    for (int32_t v = 1; v <= sh.verbLevelCount(); ++v) {
        const int32_t to = pVerbs + v;
        ch.setVerbKind(to, sh.verbKind(v));
        ch.setCountField(to, sh.countField(v));
        ch.setLastColumnOfVerb(to, static_cast<int16_t>(sh.lastColumnOfVerb(v) + pColumns));
        cb.setVerbSortCount(to, static_cast<int16_t>(std::max(level(sb.verbSortCount(v)), pSorted)));
        cs.setVerbSlot(to, static_cast<int16_t>(ss.verbSlot(v) > 0 ? ss.verbSlot(v) + pUnits : 0));
        const int32_t last = level(ss.verbLevelOffset(v) / 4 + 1);
        cs.setVerbLevelOffset(to, static_cast<int16_t>(4 * (last - 1)));
        cs.setVerbKeyOffset(to, static_cast<int16_t>(4 * (cs.key(last).recordPosition() - 1)));
    }
    ch.setVerbLevelCount(static_cast<int16_t>(pVerbs + sh.verbLevelCount()));
    cs.setVerbCount(static_cast<int16_t>(ps.verbCount() + ss.verbCount()));

    // Verb groups: p's, then s's that do not end at a key where a group of p ends too.
    int32_t groups = 0;
    for (int32_t g = 1; g <= std::min<int32_t>(ps.verbGroups(), 6); ++g) {
        ++groups;
        cs.setGroupLastVerb(groups, ps.groupLastVerb(g));
        cs.setGroupFirstVerb(groups, ps.groupFirstVerb(g));
        cs.setGroupFirstLevel(groups, ps.groupFirstLevel(g));
        cs.setGroupLastLevel(groups, ps.groupLastLevel(g));
    }
    for (int32_t g = 1; g <= std::min<int32_t>(ss.verbGroups(), 6) && groups < 6; ++g) {
        if (ss.groupLastLevel(g) <= shared && g <= sharedGroupEnds) {
            cs.setGroupLastVerb(g, static_cast<int16_t>(ss.groupLastVerb(g) + pVerbs));
            continue;
        }
        ++groups;
        cs.setGroupLastVerb(groups, static_cast<int16_t>(ss.groupLastVerb(g) + pVerbs));
        cs.setGroupFirstVerb(groups, static_cast<int16_t>(ss.groupFirstVerb(g) + pVerbs));
        cs.setGroupFirstLevel(groups, static_cast<int16_t>(level(ss.groupFirstLevel(g))));
        cs.setGroupLastLevel(groups, static_cast<int16_t>(level(ss.groupLastLevel(g))));
    }
    cs.setVerbGroups(static_cast<int16_t>(groups));

    // The BY options: the current pass's on its keys' levels in the matrix; a level option the
    // current pass does not set is the earlier passes'.
    const auto option = [&](int32_t sLevel, int32_t pLevel) {
        return sLevel >= 1 && sLevel <= SRTBLK::kMaxKeys ? level(sLevel) : sLevel != 0 ? sLevel : pLevel;
    };
    cb.setPageBreakLevel(option(sb.pageBreakLevel(), pb.pageBreakLevel()));
    cb.setSubTotalLevel(option(sb.subTotalLevel(), pb.subTotalLevel()));
    cb.setSummarizeLevel(option(sb.summarizeLevel(), pb.summarizeLevel()));
    cb.setSkipLineLevel(option(sb.skipLineLevel(), pb.skipLineLevel()));
    cb.setFoldLineLevel(option(sb.foldLineLevel(), pb.foldLineLevel()));
    cb.setRepageLevel(option(sb.repageLevel(), pb.repageLevel()));
    cb.setUnderLineLevel(static_cast<int16_t>(option(sb.underLineLevel(), pb.underLineLevel())));
    if (sb.tableTotalKind() == 0 && sh.totalKind() == 0) {
        cb.setTableTotalKind(pb.tableTotalKind());
        ch.setTotalKind(ph.totalKind());
    }
    if (sb.grandTotalSuppression() == 0)
        cb.setGrandTotalSuppression(pb.grandTotalSuppression());
    // The columns that total: a pass's list marks its own columns; a pass without a list totals
    // all of its columns unless the other pass names its own.
    cb.setTotalColumnSwitch(std::max(sb.totalColumnSwitch(), pb.totalColumnSwitch()));
    for (int32_t m = 1; m <= HOLDBLK::kMaxDisplayColumns; ++m)
        cb.setTotalColumn(m, false);
    for (int32_t m = 1; m <= pDescriptors; ++m)
        cb.setTotalColumn(m, pb.totalColumnSwitch() == 1 && pb.totalColumn(m));
    for (int32_t m = 1; m <= ss.descriptorCount() && pDescriptors + m <= HOLDBLK::kMaxDisplayColumns; ++m)
        cb.setTotalColumn(pDescriptors + m, sb.totalColumnSwitch() == 1 && sb.totalColumn(m));
    if (sb.computeLevel() >= 1 && sb.computeLevel() <= SRTBLK::kMaxKeys)
        cb.setComputeLevel(level(sb.computeLevel()));
    if (sb.deepestSubhead() >= 1 && sb.deepestSubhead() <= SRTBLK::kMaxKeys)
        cb.setDeepestSubhead(static_cast<int16_t>(level(sb.deepestSubhead())));
    if (sb.deepestSubfoot() >= 1 && sb.deepestSubfoot() <= SRTBLK::kMaxKeys)
        cb.setDeepestSubfoot(static_cast<int16_t>(level(sb.deepestSubfoot())));
    for (int32_t l = 1; l <= SRTBLK::kMaxKeys; ++l) {
        cb.setMultiLine(l, false);
        cb.setRankColumn(l, false);
    }
    for (int32_t l = 1; l <= pKeys; ++l) {
        cb.setMultiLine(l, pb.multiLine(l));
        cb.setRankColumn(l, pb.rankColumn(l));
    }
    for (int32_t l = 1; l <= ss.sortLevels(); ++l) {
        if (sb.multiLine(l))
            cb.setMultiLine(level(l), true);
        if (l > shared)
            cb.setRankColumn(level(l), sb.rankColumn(l));
    }
    for (int32_t n = 1; n <= std::min<int32_t>(sb.subheadCount(), 9); ++n) {
        auto entry = cb.subheadEntry(n);
        const int16_t l = entry.level();
        if (l != 0 && std::abs(l) <= SRTBLK::kMaxKeys)
            entry.setLevel(static_cast<int16_t>(l < 0 ? -level(-l) : level(l)));
    }
    for (int32_t n = 1; n <= std::min<int32_t>(sb.recapCount(), 7); ++n) {
        auto entry = cb.recapEntry(n);
        if (entry.level() >= 1 && entry.level() < SRTBLK::kMaxKeys)
            entry.setLevel(static_cast<int16_t>(level(entry.level())));
    }

    // The page heading and footing: an earlier pass's when the current pass has neither and no
    // sub-heading, whose texts share the store.
    const HDTEXT sTexts{const_cast<std::byte*>(s.texts.data())};
    const bool earlierTexts = sTexts.headingLines() == 0 && sTexts.footingLines() == 0 && sb.subheadCount() == 0 &&
                              sb.tableHeadingLines() == 0 && sb.tableFootingEntry() == 0;
    if (earlierTexts)
        c.texts = p.texts;
    carrySubheadings(p, c, earlierTexts);

    // Titles: p's, then s's renumbered; the shared keys keep p's.
    std::vector<std::byte> list;
    eachTitle(p.titles, [&](const TTLARE::TitleRecord&, std::span<const std::byte> bytes) {
        list.insert(list.end(), bytes.begin(), bytes.end());
        if (list.size() % 2 != 0)
            list.push_back(std::byte{' '});
    });
    bool fits = true;
    eachTitle(s.titles, [&](const TTLARE::TitleRecord& record, std::span<const std::byte> bytes) {
        int32_t index = record.index();
        if (record.kind() == 1 || record.kind() == 2) {
            if (index <= shared)
                return;
            index = level(index);
        } else if (record.kind() == 4) {
            index += pColumns;
        }
        const size_t at = list.size();
        list.insert(list.end(), bytes.begin(), bytes.end());
        if (list.size() % 2 != 0)
            list.push_back(std::byte{' '});
        TTLARE::TitleRecord{list.data() + at}.setIndex(static_cast<int16_t>(index));
    });
    if (list.size() + 2 > c.titles.size())
        fits = false;
    std::fill(c.titles.begin(), c.titles.end(), std::byte{0xFF});
    if (fits) {
        std::copy(list.begin(), list.end(), c.titles.begin());
        TTLARE::TitleRecord{c.titles.data() + list.size()}.setLength(-1);
    }
    return fits;
}

// The current pass's column references (COMPUTE and the like) name its own display columns;
// in the matrix those follow the earlier passes' columns.
void shiftColumnReferences(int32_t by)
{
    auto refs = boundBlock<RETSTA>();
    int32_t e = refs.columnReferenceHead();
    for (int32_t seen = 0; e > 0 && e <= RETSTA::kMaxColumnReferences && seen < RETSTA::kMaxColumnReferences; ++seen) {
        refs.setReferenceColumn(e, static_cast<int16_t>(refs.referenceColumn(e) + by));
        e = refs.referenceNext(e);
    }
}

// The current pass's WHERE TOTAL tests name its own display columns (the header's value slot,
// its fourth word; the link is its seventh); in the matrix those follow the earlier passes'.
void shiftTotalTests(int32_t by)
{
    auto tests = boundBlock<RETSTA>();
    int32_t steps = 0;
    for (int32_t t = tests.totalTestChain(); t > 0 && t + 6 <= RETSTA::kTestAreaWords && steps < RETSTA::kTestAreaWords;
         ++steps) {
        tests.setTestWord(t + 3, static_cast<int16_t>(tests.testWord(t + 3) + by));
        t = tests.testWord(t + 6);
    }
}

// The combined description over the live tables, for the output passes.
void installTables(const PassTables& c)
{
    const auto put = [](std::span<const std::byte> from, std::span<std::byte> to) {
        std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
    };
    auto srt = boundBlock<SRTBLK>();
    put(std::span(c.srt).first(SRTBLK::kSize / 2), srt.bytes(0, SRTBLK::kSize / 2));
    put(c.hold, boundBlock<HOLDBLK>().bytes(0, HOLDBLK::kSize));
    put(c.brk, boundBlock<BRKBLK>().bytes(0, BRKBLK::kSize));
    put(c.texts, boundBlock<HDTEXT>().bytes(0, HDTEXT::kSize));
    srt.setFinalStringBlock(c.layout.firstBlock > 0 ? c.layout.firstBlock : -1);
    srt.setHoldingRecord(srt.valueAreaBound() - srt.recordLength());
}

// Lets go of the rows of a matrix that will not be read.
void dropRows(const MatrixLayout& layout)
{
    RowStream rows(layout);
    while (rows.next()) {
    }
}

}  // namespace

bool joinKeeps(int16_t kind, int32_t code)
{
    switch (kind) {
        case 2:
            return code == kBothStreams;
        case 3:
            return code == kNewOnly || code == kOldOnly;
        case 4:
            return code == kOldOnly;
        case 5:
            return code == kNewOnly;
        case 6:
            return code == kNewOnly || code == kBothStreams;
        case 7:
            return code == kOldOnly || code == kBothStreams;
        default:
            return true;
    }
}

SharedKeys matchKeys(const MatrixLayout& previous, const MatrixLayout& current)
{
    SharedKeys shared;
    const int32_t n = std::min(previous.keyCount, current.keyCount);
    for (int32_t k = 0; k < n; ++k) {
        const MatrixKey& p = previous.keys[static_cast<size_t>(k)];
        const MatrixKey& s = current.keys[static_cast<size_t>(k)];
        if (p.name != s.name || ((p.order ^ s.order) & 1) != 0)
            break;
        if (p.type != s.type || p.length != s.length) {
            shared.mismatch = k + 1;
            break;
        }
        if (p.type == 4 && p.flagWord != s.flagWord)
            break;
        ++shared.count;
        if (p.endsGroup != 0 && s.endsGroup != 0)
            ++shared.groupEnds;
    }
    return shared;
}

MatrixLayout combinedLayout(const MatrixLayout& old, const MatrixLayout& fresh, int32_t shared)
{
    MatrixLayout combined;
    const int32_t keys = old.keyCount + fresh.keyCount - shared;
    if (keys > SRTBLK::kMaxKeys || keys < 1 || shared > fresh.keyCount || old.recordBytes < 4 || fresh.recordBytes < 4)
        return combined;
    combined.keyCount = keys;
    combined.recordBytes = old.recordBytes + fresh.recordBytes;
    for (int32_t k = 0; k < old.keyCount; ++k)
        combined.keys[static_cast<size_t>(k)] = old.keys[static_cast<size_t>(k)];
    for (int32_t k = shared; k < fresh.keyCount; ++k) {
        MatrixKey key = fresh.keys[static_cast<size_t>(k)];
        key.offset += old.recordBytes;
        combined.keys[static_cast<size_t>(old.keyCount + k - shared)] = key;
    }
    return combined;
}

int32_t joinMatrices(const MatrixLayout& old, const MatrixLayout& fresh, int32_t shared, int16_t kind,
                     MatrixLayout& combined, int32_t rowPosition)
{
    auto mat = boundBlock<MATBLK>();
    const auto rowBytes = boundBlock<WRKARE>().bytes(rowPosition, combined.recordBytes);
    if (rowBytes.empty() || combined.keyCount < 1) {
        fail(msg::kWorkFileFailed);
        return -1;
    }
    for (int32_t level = 1; level <= combined.keyCount; ++level)
        mat.setLevelOffset(level, static_cast<int16_t>(combined.levelOffset(level)));
    mat.setLevelOffset(combined.keyCount + 1, static_cast<int16_t>(combined.recordBytes));
    mat.setRecordLength(static_cast<int16_t>(combined.recordBytes));
    mat.setWritingBlock(0);
    mat.setStringFirstBlock(0);

    RowStream olds(old);
    RowStream news(fresh);
    bool oldHas = olds.next();
    bool newHas = news.next();
    std::vector<std::byte> previous;
    int32_t previousCode = 0;
    int32_t written = 0;
    while (oldHas || newHas) {
        const int32_t order =
            oldHas && newHas ? compareShared(old, olds.row(), fresh, news.row(), shared) : (oldHas ? -1 : 1);
        int32_t code = order < 0 ? kOldOnly : order > 0 ? kNewOnly : kBothStreams;
        // A row below the shared levels goes on with the key path of the row before it.
        const bool continues = (order <= 0 && olds.firstLevel() > shared) || (order >= 0 && news.firstLevel() > shared);
        if (continues && previousCode != 0)
            code |= previousCode;
        const int32_t built = order < 0 ? kOldOnly : order > 0 ? kNewOnly : kBothStreams;
        buildRow(rowBytes.data(), combined, old, olds.row(), fresh, news.row(), shared, built);
        previousCode = code;
        if (joinKeeps(kind, code)) {
            const int16_t first = firstChangedLevel(combined, rowBytes.data(), previous);
            const int16_t last = std::max(deepestLevel(combined, rowBytes.data()), first);
            if (PUTREC({rowPosition, first, last}) == 0)
                return -1;
            previous.assign(rowBytes.begin(), rowBytes.end());
            ++written;
        }
        if (order <= 0)
            oldHas = olds.next();
        if (order >= 0)
            newHas = news.next();
    }
    if (olds.broken() || news.broken() || !closeString()) {
        fail(msg::kWorkFileFailed);
        return -1;
    }
    combined.firstBlock = written > 0 ? mat.stringFirstBlock() : 0;
    combined.lines = written;
    return written;
}

}  // namespace zolva::engine::table

namespace zolva::engine::table {
namespace {

// The next pass parses and sets up afresh: the level stack goes back to its base, and the
// computed fields of the pass are released. The last pass keeps its level stack and computed
// fields: the output prints its COMPUTE columns and runs its RECAP and WHERE TOTAL code.
void endPassStep(bool last)
{
    if (last)
        return;
    auto lvl = boundBlock<LVLBLK>();
    const int32_t base = std::clamp(lvl.baseCount(), 0, LVLBLK::kMaxLevels);
    lvl.clearLevelEntries(base);
    for (int32_t d = 1; d <= base; ++d)
        lvl.setLevelWord(d, 0);
    lvl.setDepth(lvl.baseCount());
    lvl.setFirstAcrossComputeLink(0);
    RLCSA("        ", 3, 7);
    boundBlock<TTLARE>().titleRecord(0).setLength(-1);
}

}  // namespace
}  // namespace zolva::engine::table

// After each pass's sort of a multi-pass request: the first pass's rows are the matrix; each
// later pass's rows are joined with it; the last pass's joined matrix is the report's.
extern "C" void DMINIT()
{
    using namespace zolva::engine;
    using namespace zolva::engine::table;
    auto mat = boundBlock<MATBLK>();
    auto retcnt = boundBlock<RETCNT>();
    auto holdblk = boundBlock<HOLDBLK>();
    const int16_t pass = mat.passCounter();
    if (pass == 0 || boundBlock<REQSTS>().errorByte() != 0)
        return;
    // The end step clears the title records; the last pass then puts the combined ones there.
    struct EndOfStep {
        bool last = false;
        std::optional<std::array<std::byte, TTLARE::kFilledPerRequest>> titles;
        ~EndOfStep()
        {
            endPassStep(last);
            if (titles)
                std::copy(titles->begin(), titles->end(), boundBlock<TTLARE>().headingArea().begin());
        }
    } endOfStep;
    endOfStep.last = pass < 0;
    const MatrixLayout current = passLayout();
    PassTables tables;
    takeTables(tables, current);
    MatrixLayout matrix = current;
    if (pass == 1) {
        mat.setMatrixDescription(0);
    } else {
        PassTables previousTables;
        if (!loadTables(previousTables)) {
            dropRows(current);
            return;
        }
        const MatrixLayout& previous = previousTables.layout;
        const SharedKeys shared = matchKeys(previous, current);
        holdblk.setSharedSortKeys(shared.count);
        if (shared.mismatch != 0) {
            const auto& name = current.keys[static_cast<size_t>(shared.mismatch - 1)].name;
            fail(msg::kSharedKeyDiffers, zolva::win::trimBlanks(std::string_view(name.data(), name.size())));
            dropRows(previous);
            dropRows(current);
            return;
        }
        if (shared.count == 0 && (holdblk.zolvaLoadFlag() == 2 || holdblk.targetType() != -1)) {
            fail(msg::kLaterVerbOrder);
            dropRows(previous);
            dropRows(current);
            return;
        }
        matrix = combinedLayout(previous, current, shared.count);
        if (matrix.keyCount == 0) {
            fail(msg::kTooManyMatrixKeys);
            dropRows(previous);
            dropRows(current);
            return;
        }
        const int32_t row = mat.outputBuffer() + boundBlock<LVLBLK>().blockSize();
        if (joinMatrices(previous, current, shared.count, boundBlock<BRKBLK>().mergeCode(), matrix, row) < 0)
            return;
        // The report could not be laid out from the joined matrix: the passes after this one
        // are not run.
        std::string_view why = whyNotCombined(previousTables, tables, pass < 0);
        if (why.empty() && !combineTables(previousTables, tables, matrix, shared.count, shared.groupEnds))
            why = "ALL THE COLUMN TITLES";
        if (!why.empty()) {
            dropRows(matrix);
            fail(msg::kNotPrintable, why);
            return;
        }
        if (pass < 0) {
            shiftColumnReferences(HOLDBLK{previousTables.hold.data()}.dataColumnCount());
            shiftTotalTests(HOLDBLK{previousTables.hold.data()}.dataColumnCount());
        }
    }
    tables.layout = matrix;
    retcnt.setJoinedMatrixLines(matrix.lines);
    if (pass > 0) {
        saveTables(tables);
        return;
    }
    installTables(tables);
    endOfStep.titles = tables.titles;
}
