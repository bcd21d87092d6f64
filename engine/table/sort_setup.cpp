// SETSRT, the data-source and sort set-up of a TABLE request: the segment in which computed
// fields are evaluated, their placement, the sort control block and the data source's road.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forblk.h"
#include "engine/blocks/forlab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/work_pool.h"
#include "engine/blocks/useidx.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/xrftab.h"
#include "engine/table/output_phases.h"
#include "engine/entry_points.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/data_paths.h"
#include "platform/engine/dummy_hot.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_bits.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"

namespace zolva::engine::table {
namespace {

using SegmentSet = std::array<std::byte, 8>;

// The kinds of screening node that hold on a segment off the common path.
bool appliesOffPath(uint8_t kind)
{
    return kind == 11 || kind == 12 || kind == 15 || kind == 16;
}

class SortSetup {
public:
    void run();

private:
    bool failed() const { return reqsts_.errorByte() != 0; }
    // The path masks go to FORVAL's set-up path masks. The segment lists of this phase are kept
    // in locals: a list in FORVAL beside the masks would overwrite the masks of segments 53 and
    // up, and nothing reads the lists after the phase.
    std::span<std::byte> masks() const { return forval_.setupPathMasks(); }
    std::span<const std::byte> mask(int32_t s) const { return forval_.setupPathMask(s); }
    int32_t listed(const std::array<std::byte, 128>& list, int32_t i) const
    {
        return loadLittle<int16_t>(list.data() + 2 * i);
    }

    void chooseDefaultSegment();
    void markCrossReferences();
    void placeComputedColumns();
    void checkOffPathScreening();
    void nativeRoad();
    void finish();

    const EngSlotTable& slots_ = ENGSLOTS;
    FLDTAB fldtab_ = blockOf<FLDTAB>(slots_);
    FORVAL forval_ = blockOf<FORVAL>(slots_);
    HOLDBLK holdblk_ = blockOf<HOLDBLK>(slots_);
    LVLBLK lvlblk_ = blockOf<LVLBLK>(slots_);
    REQSTS reqsts_ = blockOf<REQSTS>(slots_);
    RETSTA retsta_ = blockOf<RETSTA>(slots_);
    SEGTAB segtab_ = blockOf<SEGTAB>(slots_);
    SETPAR setpar_ = blockOf<SETPAR>(slots_);
    USETAB usetab_ = blockOf<USETAB>(slots_);
    USEIDX useidx_ = blockOf<USEIDX>(slots_);

    int32_t defaultSegment_ = 1;
    SegmentSet union_{};
};

void SortSetup::run()
{
    if (setpar_.readMode() > 1)
        UAINT(2);
    if (failed())
        return;
    chooseDefaultSegment();
    markCrossReferences();
    DEFSET(retsta_.referencedFields(), defaultSegment_);
    placeComputedColumns();
    if (failed())
        return;
    checkOffPathScreening();

    // The database's instances are read through the retrieval program as a flat file's records
    // are, those of an indexed view too (its index field set); the native road stays for a
    // database part that walks the USE table.
    if (fldtab_.accessSuffix().substr(0, 4) == "ZOL " && setpar_.filePartSuffix() != 0 && setpar_.indexField() == 0) {
        nativeRoad();
    } else {
        KEYSET(defaultSegment_);
        if (!failed())
            RETSET(blockOf<FORLAB>(slots_).retrievalProgram());
    }
    if (!failed())
        finish();
}

// Fields that belong to no segment are evaluated in the lowest segment that every referenced
// field's path passes through.
void SortSetup::chooseDefaultSegment()
{
    defaultSegment_ = 1;
    RPGEN(masks());
    std::array<std::byte, 128> list{};
    int32_t count = 0;
    FTREE(retsta_.referencedFields(), masks(), count, list);
    count = std::clamp(count, 0, SEGTAB::kMaxSegments);
    union_ = {};
    if (count == 0)
        return;
    SegmentSet common{};
    const auto first = mask(listed(list, 0));
    std::copy(first.begin(), first.end(), union_.begin());
    std::copy(first.begin(), first.end(), common.begin());
    for (int32_t i = 1; i < count; ++i) {
        const auto m = mask(listed(list, i));
        rtSetUnion2(union_, m, union_);
        rtSetIntersect2(common, m, common);
    }
    std::array<std::byte, 128> members{};
    const int32_t m = std::clamp(PTOL(common, members), 0, SEGTAB::kMaxSegments);
    if (m > 0)
        defaultSegment_ = listed(members, m - 1);
}

// An unresolved cross-reference of the data source needs its host field when the target's
// segment lies on the request's paths.
void SortSetup::markCrossReferences()
{
    const XRFTAB xrftab = blockOf<XRFTAB>(slots_);
    const int32_t entries = std::clamp(xrftab.entryCount(), 0, XRFTAB::kMaxEntries);
    for (int32_t j = 1; j <= entries; ++j) {
        const auto entry = xrftab.entry(j);
        if (entry.fileName() != fldtab_.ddname() || entry.resolvedField() != -1)
            continue;
        const int32_t s = fldtab_.field(entry.targetField()).segment();
        if (s >= 1 && s <= SEGTAB::kMaxSegments && testBit(union_, s)) {
            const int32_t host = segtab_.segment(s).crossReferenceField();
            if (host > 0)
                retsta_.setFieldReferenced(host, true);
        }
    }
    // A joined segment on the paths needs its host fields; a DEFINE field among them is then
    // computed before the joined records are looked up.
    const int32_t segments = std::clamp(segtab_.segmentCount(), 0, SEGTAB::kMaxSegments);
    for (int32_t s = 1; s <= segments; ++s) {
        const int16_t type = segtab_.segment(s).segmentType();
        const int32_t host = segtab_.segment(s).crossReferenceField();
        if ((type == 5 || type == 6) && host > 0 && testBit(union_, s))
            retsta_.setFieldReferenced(host, true);
    }
}

// Display columns of computed fields without a segment are evaluated in the default segment,
// except those computed on aggregated values.
void SortSetup::placeComputedColumns()
{
    const int32_t columns = std::clamp<int32_t>(holdblk_.columnListCount(), 0, HOLDBLK::kMaxColumns);
    for (int32_t c = 1; c <= columns; ++c) {
        const int32_t field = holdblk_.columnField(c);
        auto entry = fldtab_.field(field);
        if (!entry.valid() || entry.segment() > 0)
            continue;
        if (displayOperator(field, holdblk_.columnOperator(c)) <= 10)
            entry.setSegment(static_cast<int16_t>(defaultSegment_));
    }
}

// A screening test on a segment that not every path of the request passes may not apply to
// every record; only the tests that hold there anyway pass without a warning.
void SortSetup::checkOffPathScreening()
{
    if (retsta_.testWordsUsed() <= 1)
        return;
    std::array<std::byte, 128> list{};
    int32_t count = 0;
    FTREE(retsta_.referencedFields(), masks(), count, list);
    count = std::clamp(count, 0, SEGTAB::kMaxSegments);
    if (count <= 1)
        return;
    SegmentSet common{};
    std::fill(common.begin(), common.end(), std::byte{0xFF});
    for (int32_t i = 0; i < count; ++i)
        rtSetIntersect2(common, mask(listed(list, i)), common);
    const int32_t segments = std::clamp(segtab_.segmentCount(), 0, SEGTAB::kMaxSegments);
    for (int32_t s = 1; s <= segments; ++s) {
        int32_t node = retsta_.screeningChain(s);
        if (node == 0 || testBit(common, s))
            continue;
        for (int32_t guard = 0; node > 0 && guard < RETSTA::kTestAreaWords; ++guard) {
            const SCRNODE test = retsta_.testNode(node);
            if (!test.valid())
                break;
            if (!appliesOffPath(test.kind())) {
                reqsts_.setMessageNumber(msg::kOffPathScreening);
                rtMessage(msg::kOffPathScreening);
                reqsts_.setErrorByte(0);
                return;
            }
            node = test.link();
        }
    }
}

// The native database: position on the database of the USE table, then build the sort block.
void SortSetup::nativeRoad()
{
    int32_t j = useidx_.currentEntry();
    if (static_cast<int16_t>(usetab_.entry(j).usable() & 0xFFFF) != 0) {
        FORBLK forblk = blockOf<FORBLK>(slots_);
        forblk.setNativeColumnCount(holdblk_.dataColumnCount());
        forblk.setNativeSecondWord(0);
        const ArenaOffset counts = rtLoc(blockOf<RETCNT>(slots_).origin());
        for (int32_t i = 1; i <= FORBLK::kNativeSlots; ++i)
            forblk.setNativeSlot(i, counts);
        TABSET();
        usetab_.setSearchEnd(usetab_.partCount());
        usetab_.setCurrentPosition(1);
        if (setpar_.filePartSuffix() != 0) {
            useidx_.setCurrentEntry(0);
            usetab_.setCurrentPosition(0);
        }
        SETUSE();
        if (usetab_.currentPosition() != 0) {
            KEYSET(defaultSegment_);
            return;
        }
        if (failed())
            return;
    }
    j = useidx_.currentEntry();
    const std::string_view name = usetab_.entry(j).fileName();
    const size_t used =
        std::min<size_t>(name.find_last_not_of(' ') == std::string_view::npos ? 0 : name.find_last_not_of(' ') + 1, 64);
    reqsts_.setCurrentWord(name.substr(0, used));
    reqsts_.setMessageNumber(msg::kDatabaseUnusable);
    rtSyntaxMsg(msg::kDatabaseUnusable);
    reqsts_.setErrorByte(1);
}

void SortSetup::finish()
{
    FINIT(retsta_.referencedFields());
    if (lvlblk_.oncePerRequestChain() != 0)
        XQPOL(lvlblk_.oncePerRequestChain());
    lvlblk_.clearLevelEntries(std::clamp(lvlblk_.baseCount(), 0, LVLBLK::kMaxLevels));
}

// While the driver keeps the fields' segment words aside (the keep-field flag), it has set every
// one of them to 1. The set-up lays out the data source's path, its retrieval program and the
// sort's segment sets by the segments that hold the fields, so it works with the kept words in
// place, and gives the words the driver's 1 again when it ends.
class KeptSegmentWords {
public:
    KeptSegmentWords()
    {
        const SETOPT setopt = blockOf<SETOPT>(ENGSLOTS);
        if (setopt.keepFieldFlag() != 1 || setopt.keptFieldSize() <= 0)
            return;
        kept_ = rtPoolPlace(setopt.keptFieldOffset(), setopt.keptFieldSize());
        if (kept_ == nullptr)
            return;
        fields_ = std::min({setopt.keptFieldSize() / 2, fldtab_.fieldCount(), FLDTAB::kMaxFields});
        for (int32_t f = 1; f <= fields_; ++f)
            fldtab_.field(f).setSegment(loadLittle<int16_t>(kept_ + 2 * (f - 1)));
    }
    ~KeptSegmentWords()
    {
        for (int32_t f = 1; f <= fields_; ++f)
            fldtab_.field(f).setSegment(1);
    }
    KeptSegmentWords(const KeptSegmentWords&) = delete;
    KeptSegmentWords& operator=(const KeptSegmentWords&) = delete;

private:
    FLDTAB fldtab_ = blockOf<FLDTAB>(ENGSLOTS);
    const std::byte* kept_ = nullptr;
    int32_t fields_ = 0;
};

}  // namespace

}  // namespace zolva::engine::table

extern "C" void SETSRT()
{
    const zolva::engine::table::KeptSegmentWords kept;
    zolva::engine::table::SortSetup().run();
}
