// DEFSET places the computed (DEFINE) fields a request needs in the evaluation chains of the
// segments or of the request; IDXSET copies the values of the indexed field's value test into
// the chain of work-area records that the native database road reads through the index.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/blocks/arena.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/scrnode.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/useidx.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/whrsta.h"
#include "engine/blocks/wrkare.h"
#include "engine/library_frame.h"
#include "engine/table/matrix_blocks.h"
#include "engine/table/phases.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/data_paths.h"
#include "platform/engine/define_files.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_bits.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"

namespace zolva::engine::table {
namespace {

// A definition record of the pool: the DEFINE fields of one file.
constexpr int32_t kRecordNext = 0;
constexpr int32_t kRecordFile = 8;
constexpr int32_t kRecordState = 20;
constexpr int32_t kRecordSegment = 22;
constexpr int32_t kRecordFirstEntry = 24;
constexpr int16_t kStateTaken = 3;

// A field entry of a definition record.
constexpr int32_t kEntryNext = 0;
constexpr int32_t kEntryChain = 4;
constexpr int32_t kEntryKey = 10;
constexpr int32_t kEntryLookUp = 16;
constexpr int32_t kEntryOwner = 20;
constexpr int32_t kEntryField = 58;
constexpr int32_t kEntryKind = 62;
constexpr int32_t kEntryUsed = 72;
constexpr int16_t kEvaluatedInOwnSegment = 1;
constexpr int16_t kEvaluatedOnce = 3;

// The places of the pool records are arena offsets; a field of one is read through these.
std::byte* at(ArenaOffset place, int32_t offset, int32_t length)
{
    return place > 0 ? arenaBytes(place + offset, length) : nullptr;
}
int32_t int32At(ArenaOffset place, int32_t offset)
{
    const std::byte* p = at(place, offset, 4);
    return p ? loadLittle<int32_t>(p) : 0;
}
int16_t wordAt(ArenaOffset place, int32_t offset)
{
    const std::byte* p = at(place, offset, 2);
    return p ? loadLittle<int16_t>(p) : 0;
}
void setInt32At(ArenaOffset place, int32_t offset, int32_t v)
{
    if (std::byte* p = at(place, offset, 4))
        storeLittle<int32_t>(p, v);
}
void setWordAt(ArenaOffset place, int32_t offset, int16_t v)
{
    if (std::byte* p = at(place, offset, 2))
        storeLittle<int16_t>(p, v);
}

class ComputedPlacement {
public:
    ComputedPlacement(std::span<std::byte> referenced, int32_t defaultSegment)
        : referenced_(referenced),
          defaultSegment_(defaultSegment)
    {
    }
    void run();

private:
    std::span<std::byte> set(int32_t at) const { return forval_.bytes(at, 4 * words_); }
    std::span<std::byte> unresolved() const { return set(0); }
    std::span<std::byte> available() const { return set(1024); }
    std::span<std::byte> resolved() const { return set(2048); }
    std::span<std::byte> scratch() const { return set(3072); }
    std::span<std::byte> usedFields(ArenaOffset entry) const
    {
        std::byte* p = at(entry, kEntryUsed, 4 * words_);
        return p ? std::span<std::byte>(p, static_cast<size_t>(4 * words_)) : std::span<std::byte>{};
    }
    // R is the caller's bit set; the W-word operations work on its first W words.
    std::span<std::byte> referenced() const
    {
        return referenced_.first(std::min(referenced_.size(), static_cast<size_t>(4 * words_)));
    }
    void fail(int32_t message, bool syntax)
    {
        reqsts_.setMessageNumber(message);
        if (syntax)
            rtSyntaxMsg(message);
        else
            rtMessage(message);
        reqsts_.setErrorByte(1);
    }

    void formAvailable();
    ArenaOffset findRecord() const;
    bool hasNegativeEntry(ArenaOffset record) const;
    void pass(ArenaOffset record, bool first);
    void mark(ArenaOffset entry, int32_t field, bool positiveFromStart);
    void insert(ArenaOffset entry, int32_t field, ArenaOffset headPlace, int32_t headOffset);
    void addEvaluationNodes();

    const EngSlotTable& slots_ = ENGSLOTS;
    FLDTAB fldtab_ = blockOf<FLDTAB>(slots_);
    FORVAL forval_ = blockOf<FORVAL>(slots_);
    SEGTAB segtab_ = blockOf<SEGTAB>(slots_);
    LVLBLK lvlblk_ = blockOf<LVLBLK>(slots_);
    RETSTA retsta_ = blockOf<RETSTA>(slots_);
    REQSTS reqsts_ = blockOf<REQSTS>(slots_);
    std::span<std::byte> referenced_;
    int32_t defaultSegment_;
    int32_t words_ = 0;
    bool placed_ = false;
};

void ComputedPlacement::run()
{
    const int32_t fields = std::clamp(fldtab_.fieldCount(), 0, FLDTAB::kMaxFields);
    words_ = (fields + 31) / 32;
    for (int32_t s = 1; s <= SEGTAB::kMaxSegments; ++s)
        segtab_.segment(s).setComputedChain(0);
    if (words_ == 0)
        return;
    for (int32_t offset : {0, 1024, 2048, 3072})
        forval_.zeroBytes(offset, 4 * words_);
    formAvailable();
    lvlblk_.setOncePerRequestChain(0);
    rtSetIntersectW(words_, referenced(), available(), resolved());

    ArenaOffset record = 0;
    bool first = true;
    // Each pass places what the fields of the last one need; the number of passes is bounded by
    // the number of fields, whatever the records hold.
    for (int32_t guard = 0; guard <= fields + 1; ++guard) {
        const bool pending = rtSetDiffW(words_, referenced(), resolved(), unresolved()) != 0;
        if (!pending) {
            if (placed_)
                break;
            if (record == 0)
                record = findRecord();
            if (!hasNegativeEntry(record))
                return;
        }
        if (first) {
            // The file's definition record is laid out in the pool when a request first needs
            // one of its fields.
            if (pending && !layOutFileDefinitions())
                return;
            if (record == 0)
                record = findRecord();
            if (record != 0) {
                const int16_t segment = wordAt(record, kRecordSegment);
                if (segment >= 1 && segment <= SEGTAB::kMaxSegments)
                    segtab_.segment(segment).setComputedChain(record + kRecordFirstEntry);
            }
        }
        if (record != 0)
            pass(record, first);
        first = false;
        const auto a = unresolved();
        if (std::any_of(a.begin(), a.end(), [](std::byte b) { return b != std::byte{0}; })) {
            fail(msg::kComputedNotPlaced, false);
            return;
        }
        if (!pending && !placed_)
            return;
    }
    addEvaluationNodes();
}

// B: the file's own fields and the request's internal fields, without the WHERE fields of the
// request that are not yet compiled into tests.
void ComputedPlacement::formAvailable()
{
    const WHRSTA whrsta = blockOf<WHRSTA>(slots_);
    const int32_t fields = std::clamp(fldtab_.fieldCount(), 0, FLDTAB::kMaxFields);
    const int32_t own = std::clamp(fldtab_.sourceFieldCount(), 0, fields);
    const auto b = available();
    for (int32_t f = 1; f <= own; ++f)
        rtBitSet(f, b);
    const int32_t whereFields = whrsta.whereFields();
    const int32_t firstWhere = whrsta.firstWhereField();
    const int32_t from = std::max(own + fldtab_.keptComputedCount() - whereFields + 1, 1);
    for (int32_t f = from; f <= fields; ++f) {
        if (whereFields != 0 && f >= firstWhere && whrsta.whereFieldBit(f - firstWhere + 1))
            continue;
        rtBitSet(f, b);
    }
}

// The usable definition record of the request's file, 0 when there is none.
ArenaOffset ComputedPlacement::findRecord() const
{
    const std::string_view file = fldtab_.fileName();
    ArenaOffset record = lvlblk_.defineChain();
    for (int32_t guard = 0; record > 0 && guard < 4096; ++guard) {
        const std::byte* name = at(record, kRecordFile, 8);
        const int16_t state = wordAt(record, kRecordState);
        if (name && std::string_view(reinterpret_cast<const char*>(name), 8) == file && (state == 12 || state <= 2))
            return record;
        record = int32At(record, kRecordNext);
    }
    return 0;
}

// Entries with a negative field number are taken in from another file's definitions: the
// record then needs a pass even when no field of it is referenced.
bool ComputedPlacement::hasNegativeEntry(ArenaOffset record) const
{
    ArenaOffset entry = record > 0 ? record + kRecordFirstEntry : 0;
    for (int32_t guard = 0; entry > 0 && guard <= FLDTAB::kMaxFields; ++guard) {
        if (wordAt(entry, kEntryField) < 0)
            return true;
        entry = int32At(entry, kEntryNext);
    }
    return false;
}

void ComputedPlacement::pass(ArenaOffset record, bool first)
{
    const bool ownSegment = wordAt(record, kRecordSegment) != 0;
    ArenaOffset previous = 0;
    ArenaOffset entry = record + kRecordFirstEntry;
    for (int32_t guard = 0; entry > 0 && guard <= FLDTAB::kMaxFields; ++guard) {
        const ArenaOffset next = int32At(entry, kEntryNext);
        int32_t n = wordAt(entry, kEntryField);
        const bool negative = n < 0;
        if (negative) {
            if (previous != 0)
                setInt32At(previous, kEntryNext, 0);
            setWordAt(int32At(entry, kEntryOwner), kRecordState, kStateTaken);
            n = -n;
            setWordAt(entry, kEntryField, static_cast<int16_t>(n));
        }
        if (first && ownSegment) {
            mark(entry, n, !negative);
        } else if (n != 0 && (negative || rtBitTest(n, unresolved()) != 0)) {
            const int16_t kind = wordAt(entry, kEntryKind);
            if (kind == kEvaluatedOnce) {
                insert(entry, n, rtLoc(lvlblk_.origin()), LVLBLK::kOncePerRequestChainAt);
            } else {
                int32_t segment = defaultSegment_;
                if (kind == kEvaluatedInOwnSegment || negative)
                    segment = fldtab_.field(n).segment();
                const auto chain = segtab_.segment(segment);
                if (chain.valid())
                    insert(entry, n, rtLoc(chain.origin()), SEGTAB::Segment::kComputedChainAt);
            }
            mark(entry, n, !negative);
        }
        previous = entry;
        entry = next;
    }
}

void ComputedPlacement::mark(ArenaOffset entry, int32_t field, bool positiveFromStart)
{
    if (wordAt(entry, kEntryLookUp) != 0)
        LUINIT(entry);
    if (positiveFromStart)
        rtBitSet(field, resolved());
    rtBitClear(field, unresolved());
    const auto used = usedFields(entry);
    if (used.empty())
        return;
    rtSetUnionW(words_, referenced(), used, referenced());
    rtSetIntersectW(words_, available(), used, scratch());
    rtSetUnionW(words_, resolved(), scratch(), resolved());
}

// Links the entry into the chain whose head is the int32 at headPlace + headOffset, ordered by
// the key word and, within a key, by field number; key-0 entries go in front of other keys.
void ComputedPlacement::insert(ArenaOffset entry, int32_t field, ArenaOffset headPlace, int32_t headOffset)
{
    const int16_t key = wordAt(entry, kEntryKey);
    ArenaOffset linkPlace = headPlace;
    int32_t linkOffset = headOffset;
    ArenaOffset current = int32At(headPlace, headOffset);
    for (int32_t guard = 0; current > 0 && guard <= FLDTAB::kMaxFields; ++guard) {
        const int16_t currentKey = wordAt(current, kEntryKey);
        const int16_t currentField = wordAt(current, kEntryField);
        if (current == entry || (currentKey == key && currentField == field))
            return;
        if (currentKey == key && currentField > field)
            break;
        if (key == 0 && currentKey != 0)
            break;
        linkPlace = current;
        linkOffset = kEntryChain;
        current = int32At(current, kEntryChain);
    }
    setInt32At(entry, kEntryChain, current);
    setInt32At(linkPlace, linkOffset, entry);
    placed_ = true;
}

// Every segment that received computed fields gets an evaluation node behind the screening
// tests on its data fields.
void ComputedPlacement::addEvaluationNodes()
{
    const USETAB usetab = blockOf<USETAB>(slots_);
    const int32_t sourceFields = fldtab_.sourceFieldCount();
    for (int32_t s = 1; s <= SEGTAB::kMaxSegments; ++s) {
        SEGTAB::Segment segment = segtab_.segment(s);
        if (segment.computedChain() == 0)
            continue;
        int32_t previous = 0;
        int32_t node = retsta_.screeningChain(s);
        for (int32_t guard = 0; node > 0 && node <= RETSTA::kTestAreaWords && guard < RETSTA::kTestAreaWords; ++guard) {
            const SCRNODE test = retsta_.testNode(node);
            if (!test.valid() || test.field() > sourceFields)
                break;
            previous = node;
            node = test.link();
        }
        const int32_t useEntry = static_cast<uint8_t>(segment.useEntry() & 0xFF);
        const bool native = usetab.entry(useEntry).accessSuffix() == "ZOL";
        const int32_t words = native ? SCRNODE::kNativeEvaluationWords : SCRNODE::kEvaluationWords;
        const int32_t t = retsta_.testWordsUsed();
        const ArenaOffset data = rtLoc(segment.computedChainBytes().data());
        if (t < 1 || t > RETSTA::kTestAreaWords || t + words - 1 > RETSTA::kTestAreaWords || data >= (1 << 24)) {
            fail(msg::kScreeningAreaFull, true);
            return;
        }
        SCRNODE added = retsta_.testNode(t);
        added.zeroBytes(0, 2 * words);
        added.setKind(native ? SCRNODE::kNativeEvaluationNode : SCRNODE::kEvaluationNode);
        added.setDataAddress(data);
        added.setLink(static_cast<int16_t>(node));
        if (native) {
            added.setFirstFieldAddress(rtLoc(segment.firstFieldBytes().data()));
            added.setLastFieldAddress(rtLoc(segment.lastFieldBytes().data()));
            added.setValueBlockAddress(rtLoc(forval_.origin()));
            added.setFieldTableAddress(rtLoc(fldtab_.origin()) + FLDTAB::kHeaderBytes);
        }
        if (previous != 0) {
            retsta_.testNode(previous).setLink(static_cast<int16_t>(t));
        } else {
            retsta_.setScreeningChain(s, static_cast<int16_t>(t));
        }
        retsta_.setTestWordsUsed(t + words);
    }
}

}  // namespace

void DEFSET(std::span<std::byte> referenced, const int32_t& defaultSegment)
{
    ComputedPlacement(referenced, defaultSegment).run();
}

// The value-list test on the indexed field, in the screening chain of the field's segment (the
// database's root), becomes a chain of work-area records, one per value: two pointer units,
// then the value.
void IDXSET()
{
    const EngSlotTable& slots = ENGSLOTS;
    RETSTA retsta = blockOf<RETSTA>(slots);
    REQSTS reqsts = blockOf<REQSTS>(slots);
    const SETPAR setpar = blockOf<SETPAR>(slots);
    auto missing = [&] {
        reqsts.setMessageNumber(msg::kIndexedTestMissing);
        rtSyntaxMsg(msg::kIndexedTestMissing);
    };
    const int32_t indexedSegment =
        std::clamp<int32_t>(blockOf<FLDTAB>(slots).field(setpar.indexField()).segment(), 1, SEGTAB::kMaxSegments);
    int32_t node = retsta.screeningChain(indexedSegment);
    for (int32_t guard = 0;; ++guard) {
        if (node <= 0 || node > RETSTA::kTestAreaWords || guard >= RETSTA::kTestAreaWords) {
            missing();
            return;
        }
        const SCRNODE test = retsta.testNode(node);
        if (!test.valid()) {
            missing();
            return;
        }
        if (test.field() == setpar.indexField() && test.kind() == SCRNODE::kValueListTest)
            break;
        node = test.link();
        if (node == 0) {
            missing();
            return;
        }
    }
    const SCRNODE head = retsta.testNode(node);
    const int32_t values = head.valueCount();
    const int32_t length = head.valueLength();
    // The values follow one another in the test area from the word the node names, each in
    // whole words.
    int32_t data = head.dataAddress();
    const int32_t valueWords = (length + 1) / 2;
    const int32_t recordUnits = (length + 3) / 4 + 2;
    const int32_t copyBytes = valueWords * 2;

    USEIDX useidx = blockOf<USEIDX>(slots);
    USETAB usetab = blockOf<USETAB>(slots);
    LVLBLK lvlblk = blockOf<LVLBLK>(slots);
    WRKARE wrkare = blockOf<WRKARE>(slots);
    const int32_t slice = lvlblk.sliceSize();
    if (slice <= 0 || values <= 0)
        return;
    // The page of a block is the work-area slice of the same number above the work base; its
    // first two units hold the chain header (INITRK), its records follow.
    int32_t block = 1;
    useidx.setPageCallMode(1);
    useidx.setPageCallBlock(block);
    auto pageOf = [&](int32_t b) {
        useidx.setPageNumber(b);
        useidx.setPageFirstUnit(lvlblk.workBase() + (b - 1) * slice);
    };
    pageOf(block);
    int32_t used = 2;  // units of the page in use
    for (int32_t i = 1; i <= values; ++i) {
        const int32_t position = used + 1;  // unit of the record on its page
        const int32_t firstUnit = useidx.pageFirstUnit() + position - 1;
        auto record = wrkare.units(firstUnit, recordUnits);
        const auto value = retsta.testWords(data, valueWords);
        if (record.empty() || value.empty()) {
            missing();
            return;
        }
        std::copy_n(value.begin(), std::min<size_t>(static_cast<size_t>(copyBytes), record.size() - 8),
                    record.begin() + 8);
        lvlblk.setIndexedPage(useidx.pageNumber(), true);
        data += valueWords;
        used += recordUnits;
        NPOINT(record, 2, 0, 0);
        NPOINT(record, 4, 0, 0);
        if (i == values)
            break;
        if (used + recordUnits <= slice) {
            NPOINT(record, 4, used + 1, block);
        } else {
            const int32_t next = GETBLK();
            if (next == 0)
                return;
            NPOINT(record, 4, position, next);
            usetab.entry(1).setUsableWord(static_cast<int16_t>(next - 1));
            const int32_t previous = block;
            block = next;
            useidx.setPageCallMode(1);
            useidx.setPageCallBlock(block);
            pageOf(block);
            INITRK(wrkare.units(useidx.pageFirstUnit(), 2), block, previous, 1);
            used = 2;
        }
    }
}

}  // namespace zolva::engine::table
