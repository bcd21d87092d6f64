// The WHERE compiler: a WHERE phrase becomes an internal field holding the expression's truth,
// placed at its evaluation segment and screened by the test "field EQ TRUE"; the simple tests of
// a translatable expression become IF tests instead.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks/codhead.h"
#include "engine/blocks/expctx.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/whrsta.h"
#include "engine/blocks/work_pool.h"
#include "engine/blocks/wrkare.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "engine/table/record_selection.h"
#include "engine/table/where_field.h"
#include "platform/engine/access_methods.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/common_lexer.h"
#include "platform/engine/data_paths.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_bits.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/screening.h"

namespace zolva::engine::table {
namespace {

constexpr std::string_view kPartName = "        ";
constexpr int32_t kListKind = 3;
constexpr int32_t kElementKind = 7;
constexpr int16_t kWhereMode = 12;
constexpr int16_t kTotalMode = 3;
constexpr int32_t kMaxDisplayColumns = 96;

// Stores the compiled code of the WHERE field in the work pool and gives the field its code
// link, as the computed-field compiler does; false when the pool has no room.
bool storeCode(CodeRecord record, int16_t bitStringWords)
{
    const int32_t element = LSTPOL(kPartName, kListKind, kElementKind);
    const int32_t used = record.usedBytes();
    const int32_t size = used + CodeRecord::kHeadBytes;
    const int32_t symbol = LKCSA(kPartName, size, record.mode());
    std::byte* entry = symbol > 0 ? rtPoolPlace(4 * symbol, size) : nullptr;
    if (entry == nullptr)
        return false;
    CODHEAD{entry}.setBitStringWords(bitStringWords);
    std::memcpy(entry + CodeRecord::kHeadBytes, record.bytes().data(), static_cast<size_t>(used));
    const int32_t node = blockOf<LVLBLK>(ENGSLOTS).compiledCodePosition();
    CodeRecord copy(std::span<std::byte>(entry + CodeRecord::kHeadBytes, static_cast<size_t>(used)));
    copy.setNodePosition(node);
    const int32_t link = node + CodeRecord::kHeadBytes;
    blockOf<FLDTAB>(ENGSLOTS).field(record.field()).setCodeLink(link);
    if (element != 0)
        if (std::byte* e = rtPoolPlace(4 * element, 4))
            std::memcpy(e, &link, 4);
    return true;
}

// The segment the expression is evaluated at: the lowest segment of those its fields need.
// 0 with reason set when the fields lie on several paths the source cannot join.
int32_t evaluationSegment(const CodeRecord& record, int32_t& reason)
{
    auto fldtab = blockOf<FLDTAB>(ENGSLOTS);
    auto segtab = blockOf<SEGTAB>(ENGSLOTS);
    std::array<std::byte, 8> set{};
    for (int32_t f = 1; f < record.field() && f <= FLDTAB::kMaxFields; ++f) {
        if (!record.usesField(f))
            continue;
        const int32_t seg = fldtab.field(f).segment();
        if (seg >= 1 && seg <= 64)
            rtBitSet(seg, set);
    }
    std::array<std::byte, 128> list{};
    const int32_t branches = STREE(set, list);
    const int32_t segments = segtab.segmentCount();
    if (branches == 1) {
        int16_t seg = 0;
        std::memcpy(&seg, list.data(), 2);
        return std::max<int32_t>(seg, 1);
    }
    if (branches == 0)
        return 1;
    if (segments == 1 || (segments == 2 && blockOf<SETPAR>(ENGSLOTS).whereLastSegment() != 0))
        return segments;
    reason = msg::kPathsDiffer;
    return 0;
}

// Refuses the phrase with a compile reason: the reason is the message, the last token goes back
// to the lexer.
void refuse(int32_t reason)
{
    blockOf<EXPCTX>(ENGSLOTS).setFailureReason(static_cast<int16_t>(reason));
    LEXREP();
    rtMessage(reason);
    blockOf<REQSTS>(ENGSLOTS).setErrorByte(1);
}

// The WHERE TOTAL field becomes a hidden display column; false when the report has no room.
bool addHiddenColumn(int32_t field)
{
    auto holdblk = blockOf<HOLDBLK>(ENGSLOTS);
    const int32_t count = holdblk.dataColumnCount() + 1;
    if (count > kMaxDisplayColumns || holdblk.columnListCount() + 1 > HOLDBLK::kMaxColumns)
        return false;
    holdblk.setDataColumnCount(static_cast<int16_t>(count));
    holdblk.setLastColumnOfVerb(holdblk.verbLevelCount(), static_cast<int16_t>(count));
    const int32_t c = holdblk.rowTotalColumns() + count;
    const int32_t extra = holdblk.firstExtraColumns() + holdblk.secondExtraColumns();
    for (int32_t j = c + extra - 1; extra > 0 && j >= c; --j) {
        holdblk.setColumnField(j + 1, holdblk.columnField(j));
        holdblk.setColumnOperator(j + 1, holdblk.columnOperator(j));
    }
    holdblk.setRunningColumnCount(static_cast<int16_t>(holdblk.runningColumnCount() + 1));
    holdblk.setColumnListCount(static_cast<int16_t>(holdblk.columnListCount() + 1));
    holdblk.setColumnField(c, static_cast<int16_t>(field));
    holdblk.setColumnOperator(c, 0);
    blockOf<RETSTA>(ENGSLOTS).setFieldReferenced(field, true);
    holdblk.setColumnNoPrint(holdblk.runningColumnCount(), true);
    return true;
}

}  // namespace

void WHRCMP()
{
    auto reqsts = blockOf<REQSTS>(ENGSLOTS);
    auto fldtab = blockOf<FLDTAB>(ENGSLOTS);
    auto whrsta = blockOf<WHRSTA>(ENGSLOTS);
    auto wrkare = blockOf<WRKARE>(ENGSLOTS);
    auto expctx = blockOf<EXPCTX>(ENGSLOTS);

    blockOf<SETOPT>(ENGSLOTS).setWhereWord(0);
    const int32_t base = fldtab.sourceFieldCount();
    const auto bitStringWords = static_cast<int16_t>(fldtab.fieldBitStringWords());
    const bool whereTotal = whrsta.wherePhraseTotal() == 1;
    const int16_t mode = whereTotal ? kTotalMode : kWhereMode;
    // The counts of FLDTAB, so that a dropped WHERE field can be taken back.
    std::array<std::byte, FLDTAB::kCountsBytes> counts{};
    const auto head = fldtab.counts();
    std::copy(head.begin(), head.end(), counts.begin());
    const auto takeBack = [&] { std::copy(counts.begin(), counts.end(), fldtab.counts().begin()); };

    wrkare.clearCompileHeader();
    wrkare.setCompileFileName(fldtab.fileName());
    wrkare.setBitStringWords(bitStringWords);
    wrkare.setCompileMode(mode);
    expctx.setCompileMode(mode);
    CodeRecord record = compileArea();
    if (!record.valid()) {
        reqsts.setErrorByte(1);
        return;
    }
    std::fill(record.bytes().begin(), record.bytes().begin() + CodeRecord::kCodeOffset, std::byte{0});
    record.setAreaSize(static_cast<int16_t>(CodeRecord::kAreaBytes));
    LEXINI();

    int32_t existing = 0;
    if (WHRFLD(record.bytes(), existing) != 0) {
        fldtab.setSourceFieldCount(base);
        return;
    }
    const int32_t field = record.field();
    const int32_t status = GENPOL();
    // A phrase that does not compile takes its field back and refuses the request.
    const auto refuseField = [&] {
        takeBack();
        if (whereTotal)
            whrsta.setTotalFields(whrsta.totalFields() - 1);
        else
            whrsta.setWhereFields(whrsta.whereFields() - 1);
        reqsts.setErrorByte(1);
    };
    if (status == kCompileError) {
        refuseField();
        return;
    }
    if (status == kCompileNoText) {
        // "WHERE ;" tests nothing: refused with the request. Left in place, its field had no
        // code and every record failed the test, giving an empty report and a good status.
        rtMessage(msg::kWhereWithoutTest);
        refuseField();
        return;
    }
    if (status != kCompileGoOn) {
        fldtab.setSourceFieldCount(base);
        return;
    }

    // The fields the expression reads are read from the records.
    auto retsta = blockOf<RETSTA>(ENGSLOTS);
    for (int32_t f = 1; f < field && f <= FLDTAB::kMaxFields; ++f)
        if (record.usesField(f))
            retsta.setFieldReferenced(f, true);

    const bool candidate = !whereTotal && NTGTYP(fldtab.accessSuffix()) != -1;

    int32_t reason = 0;
    const int32_t segment = evaluationSegment(record, reason);
    if (segment == 0) {
        takeBack();
        refuse(reason);
        return;
    }
    fldtab.field(field).setSegment(static_cast<int16_t>(segment));
    wrkare.setEvaluationSegment(static_cast<int16_t>(segment));
    // The control record keeps the segment chosen and the placement state: 1 at a segment, 3
    // once per request when the expression reads no field.
    bool readsFields = false;
    for (int32_t f = 1; f < field && !readsFields; ++f)
        readsFields = record.usesField(f);
    record.setChosenSegment(static_cast<int16_t>(segment));
    record.setPlacementState(readsFields ? 1 : 3);

    if (!storeCode(record, bitStringWords)) {
        takeBack();
        refuse(msg::kNoStorage);
        return;
    }

    if (candidate) {
        int32_t r = where::kNotTranslated;
        const auto tree = TREPOL(record.code());
        if (tree)
            r = whTreeToTests(tree->root);
        if (tree)
            releaseTree(*tree);
        if (r == where::kAllTranslated || r == where::kRejected) {
            takeBack();
            whrsta.setWhereFields(whrsta.whereFields() - 1);
            RLCSA(kPartName, kListKind, kElementKind);
        }
        if (r == where::kSplit || r == where::kAllTranslated || r == where::kNotTranslated || r == where::kRejected) {
            if (reqsts.endState() == 0)
                rtNextWord();
            if (r == where::kSplit || r == where::kNotTranslated) {
                const int32_t length = reqsts.wordLength();
                WHRTST();
                reqsts.setWordLength(length);
            }
            if (r != where::kNotTranslated) {
                fldtab.setSourceFieldCount(base);
                return;
            }
        } else if (r == where::kNoSegment) {
            takeBack();
            refuse(msg::kReasonSegment);
            return;
        } else if (r == where::kNoStorage) {
            rtMessage(msg::kNoStorage);
            reqsts.setErrorByte(1);
            fldtab.setSourceFieldCount(base);
            return;
        }
    } else if (whereTotal) {
        if (!addHiddenColumn(field))
            refuse(msg::kTooManyColumns);
        fldtab.setSourceFieldCount(base);
        return;
    }
    fldtab.setKeptComputedCount(fldtab.keptComputedCount() + 1);
    fldtab.setSourceFieldCount(base);
}

void WHRTST()
{
    auto whrsta = blockOf<WHRSTA>(ENGSLOTS);
    auto reqsts = blockOf<REQSTS>(ENGSLOTS);
    const bool total = whrsta.wherePhraseTotal() == 1;
    const int32_t length = std::clamp(whrsta.fieldNameLength(), 1, 12);
    reqsts.setMessageNumber(3);
    const int32_t field = rtFieldLookup(whrsta.fieldName().substr(0, static_cast<size_t>(length)), 0, 0);
    if (field <= 0) {
        rtSyntaxMsg(3);
        return;
    }
    compileTrueTest(field, total);
}

}  // namespace zolva::engine::table
