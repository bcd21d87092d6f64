// The computed-field compiler of COMPUTE texts and the ROW-TOTAL column, the IN column position
// and the AS title store, shared by the phrase parsers of a TABLE request.
#include "engine/table/phases.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/codhead.h"
#include "engine/blocks/expctx.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/whnctl.h"
#include "engine/blocks/work_pool.h"
#include "engine/blocks/wrkare.h"
#include "engine/library_frame.h"
#include "engine/table/where_field.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/common_lexer.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_values.h"

namespace zolva::engine::table {
namespace {

// The part name of the request's symbol entries and code lists, and their kinds.
constexpr std::string_view kPartName = "        ";
constexpr int32_t kListKind = 3;
constexpr int32_t kElementKind = 7;

constexpr std::string_view kRowTotalName = "    TOTAL   ";
constexpr std::string_view kMixedFormat = "D12.2   ";
constexpr int32_t kRowTotalKind = 11;
constexpr int16_t kAcrossElementType = 4;

constexpr int32_t kMaxInValue = 512;
constexpr int32_t kRelativePosition = 2046;

class ComputeCompiler {
public:
    explicit ComputeCompiler(int32_t mode)
        : mode_(mode),
          absMode_(std::abs(mode)),
          reqsts_(blockOf<REQSTS>(ENGSLOTS)),
          fldtab_(blockOf<FLDTAB>(ENGSLOTS)),
          holdblk_(blockOf<HOLDBLK>(ENGSLOTS)),
          brkblk_(blockOf<BRKBLK>(ENGSLOTS)),
          lvlblk_(blockOf<LVLBLK>(ENGSLOTS)),
          wrkare_(blockOf<WRKARE>(ENGSLOTS)),
          expctx_(blockOf<EXPCTX>(ENGSLOTS)),
          whnctl_(blockOf<WHNCTL>(ENGSLOTS)),
          record_(wrkare_.codeArea())
    {
    }

    void run();

private:
    void rowTotal();
    void computeTexts();
    bool storeCode();
    bool addHiddenColumns();
    bool hasReference(int32_t field) const;
    bool placeDisplayColumn(int32_t field);
    bool countDisplayColumn();
    void refuseColumn();
    bool failed() const { return reqsts_.errorByte() != 0; }
    void setError() { reqsts_.setErrorByte(1); }

    int32_t mode_;
    int32_t absMode_;
    int16_t bitStringWords_ = 0;
    int32_t elementPosition_ = 0;  // the code list element of the last code stored
    int32_t dataFields_ = 0;       // the fields of the data source and its DEFINE fields
    REQSTS reqsts_;
    FLDTAB fldtab_;
    HOLDBLK holdblk_;
    BRKBLK brkblk_;
    LVLBLK lvlblk_;
    WRKARE wrkare_;
    EXPCTX expctx_;
    WHNCTL whnctl_;
    CodeRecord record_;
};

void ComputeCompiler::run()
{
    // The reader is not kept and put back around the compilation: it must stand behind what the
    // compiler read, where the calling phrase goes on.
    const int32_t base = fldtab_.sourceFieldCount();
    dataFields_ = std::clamp(base + fldtab_.virtualFieldCount(), 0, FLDTAB::kMaxFields);
    bitStringWords_ = static_cast<int16_t>((fldtab_.virtualFieldCount() + base + 31) / 32 + 8);
    expctx_.setCompileMode(static_cast<int16_t>(absMode_));
    wrkare_.clearCompileHeader();
    wrkare_.setCompileFileName(fldtab_.fileName());
    wrkare_.setBitStringWords(bitStringWords_);
    wrkare_.setCompileMode(static_cast<int16_t>(absMode_));
    LEXINI();

    if (mode_ < 0)
        rowTotal();
    else
        computeTexts();
    fldtab_.setSourceFieldCount(base);
}

// The ROW-TOTAL column: a field of the display columns' FORMAT, or D12.2 when they differ.
void ComputeCompiler::rowTotal()
{
    holdblk_.setRowTotalFlag(0);
    const int32_t columns = std::clamp<int32_t>(holdblk_.runningColumnCount(), 0, HOLDBLK::kMaxColumns);
    std::string format(fldtab_.field(holdblk_.columnField(1)).formatText());
    for (int32_t j = 2; j <= columns; ++j)
        if (fldtab_.field(holdblk_.columnField(j)).formatText() != format)
            format = kMixedFormat;
    if (columns < 1 || !rtParseFormat(format).valid())
        format = kMixedFormat;
    const int32_t field = rtDefineField(kRowTotalName, format, 0, kRowTotalKind);
    if (field <= 0) {
        setError();
        return;
    }
    if (absMode_ == 3) {
        if (!countDisplayColumn())
            return;
    } else {
        holdblk_.setRowTotalColumns(static_cast<int16_t>(holdblk_.rowTotalColumns() + 1));
    }
    placeDisplayColumn(field);
}

void ComputeCompiler::computeTexts()
{
    lvlblk_.setDepth(ZBINS(1, lvlblk_.depth()));
    bool sawText = false;
    for (;;) {
        const auto area = record_.bytes();
        std::fill(area.begin(), area.end(), std::byte{0});
        record_.setAreaSize(static_cast<int16_t>(CodeRecord::kAreaBytes));
        record_.setMode(static_cast<int16_t>(absMode_));
        std::array<std::byte, FLDTAB::kCountsBytes> header{};
        if (const auto kept = fldtab_.counts(); !kept.empty())
            std::copy(kept.begin(), kept.end(), header.begin());

        const bool when = whnctl_.compiling() == 1;
        int32_t status = kCompileGoOn;
        if (when) {
            int32_t existing = 0;
            status = WHRFLD(record_.bytes(), existing);
        } else {
            status = LHS();
        }
        if (status == kCompileNoText) {
            // A COMPUTE must compute something: the word after it starts no text.
            if (!sawText) {
                reqsts_.setMessageNumber(msg::kComputeText);
                rtSyntaxMsg(msg::kComputeText);
                setError();
            }
            return;
        }
        if (status != kCompileGoOn) {
            setError();
            return;
        }
        sawText = true;

        if (absMode_ == 6)
            record_.setCodeLevel(brkblk_.recapEntry(brkblk_.recapCount()).level());

        status = GENPOL();
        if (status == kCompileError) {
            setError();
            return;
        }
        if (status == kCompileNoText && absMode_ != 6) {
            // A column computed from nothing ("X/I5 = ;") is refused with the request, as the
            // sort phrases' COMPUTE is; dropping it silently printed a report without it.
            rtMessage(msg::kComputeWithoutCalculation);
            setError();
            return;
        }
        if (status == kCompileNoText) {
            if (const auto kept = fldtab_.counts(); !kept.empty())
                std::copy(header.begin(), header.end(), kept.begin());
            continue;
        }
        if (absMode_ == 3 && !when && !addHiddenColumns())
            return;
        if (!storeCode())
            return;
        const int32_t field = record_.field();

        if (absMode_ == 3) {
            if (when) {
                rtNextWord();
                return;
            }
            if (!countDisplayColumn() || !placeDisplayColumn(field))
                return;
        } else if (absMode_ == 4) {
            if (mode_ == 4 && lvlblk_.firstAcrossComputeLink() == 0) {
                const int32_t link = fldtab_.field(field).codeLink();
                lvlblk_.setFirstAcrossComputeLink(link);
                if (elementPosition_ != 0) {
                    std::byte* element = rtPoolPlace(4 * elementPosition_, 16);
                    if (element && loadLittle<int16_t>(element + 8) == kAcrossElementType)
                        storeLittle<int32_t>(element + 4, loadLittle<int32_t>(element));
                }
            }
            holdblk_.setRowTotalColumns(static_cast<int16_t>(holdblk_.rowTotalColumns() + 1));
            if (!placeDisplayColumn(field))
                return;
        } else {
            auto entry = brkblk_.recapEntry(brkblk_.recapCount());
            if (entry.first() == 0)
                entry.setFirst(static_cast<int16_t>(field));
            entry.setCount(static_cast<int16_t>(entry.count() + 1));
        }
    }
}

// The compiled code goes to a symbol entry of the work pool; the new field and the code list
// element get its link. False when the pool has no room (LKCSA's message, error byte).
bool ComputeCompiler::storeCode()
{
    // References to the compiled column itself take the column it is about to get.
    int32_t steps = 0;
    for (int32_t k = record_.referenceHead() / 2; CodeRecord::isReferenceLink(k) && steps < CodeRecord::kMaxReferences;
         k = record_.referenceNext(k), ++steps)
        if (record_.referenceColumn(k) == 0)
            record_.setReferenceColumn(k, static_cast<int16_t>(holdblk_.dataColumnCount() + 1));

    elementPosition_ = LSTPOL(kPartName, kListKind, kElementKind);
    const int32_t used = record_.usedBytes();
    const int32_t size = used + CodeRecord::kHeadBytes;
    const int32_t symbol = LKCSA(kPartName, size, expctx_.compileMode());
    std::byte* entry = symbol > 0 ? rtPoolPlace(4 * symbol, size) : nullptr;
    if (entry == nullptr) {
        setError();
        return false;
    }
    CODHEAD{entry}.setBitStringWords(bitStringWords_);
    std::memcpy(entry + CodeRecord::kHeadBytes, record_.bytes().data(), static_cast<size_t>(used));
    const int32_t node = lvlblk_.compiledCodePosition();
    CodeRecord copy(std::span<std::byte>(entry + CodeRecord::kHeadBytes, static_cast<size_t>(used)));
    copy.setNodePosition(node);
    const int32_t link = node + CodeRecord::kHeadBytes;
    fldtab_.field(record_.field()).setCodeLink(link);
    if (elementPosition_ != 0)
        if (std::byte* element = rtPoolPlace(4 * elementPosition_, 4))
            storeLittle<int32_t>(element, link);
    return true;
}

// A display column computes from the row's columns: a field it names that no column shows
// becomes a column of the verb that is not printed, before the computed one, so that the row
// carries its value (summed under SUM, as the verb's other columns). The sort keys the request
// has so far give their own values.
bool ComputeCompiler::addHiddenColumns()
{
    const int32_t keys = std::clamp(brkblk_.sortKeyCount(), 0, BRKBLK::kMaxSortKeys);
    for (int32_t f = 1; f <= dataFields_; ++f) {
        if (f == record_.field() || !record_.usesField(f) || hasReference(f))
            continue;
        bool key = false;
        for (int32_t k = 1; k <= keys && !key; ++k)
            key = brkblk_.keyField(k) == f;
        if (key)
            continue;
        if (!countDisplayColumn() || !placeDisplayColumn(f))
            return false;
        holdblk_.setColumnNoPrint(holdblk_.runningColumnCount(), true);
        const auto column = static_cast<int16_t>(holdblk_.rowTotalColumns() + holdblk_.dataColumnCount());
        if (!record_.addReference(static_cast<int16_t>(f), column)) {
            rtMessage(msg::kNoWorkSpace);
            setError();
            return false;
        }
    }
    return true;
}

bool ComputeCompiler::hasReference(int32_t field) const
{
    int32_t steps = 0;
    for (int32_t k = record_.referenceHead() / 2; CodeRecord::isReferenceLink(k) && steps < CodeRecord::kMaxReferences;
         k = record_.referenceNext(k), ++steps)
        if (record_.referenceField(k) == field)
            return true;
    return false;
}

// One display column more for the verb level; a 97th is refused.
bool ComputeCompiler::countDisplayColumn()
{
    const int32_t columns = holdblk_.dataColumnCount() + 1;
    if (columns > HOLDBLK::kMaxDisplayColumns) {
        refuseColumn();
        return false;
    }
    holdblk_.setDataColumnCount(static_cast<int16_t>(columns));
    holdblk_.setLastColumnOfVerb(holdblk_.verbLevelCount(), static_cast<int16_t>(columns));
    return true;
}

// The column is refused: the last word goes back to the reader with message 5, the request's
// symbol entries are released and the request fails.
void ComputeCompiler::refuseColumn()
{
    expctx_.setFailureReason(msg::kTooManyColumns);
    LEXREP();
    expctx_.setFailureReason(0);
    RLCSA(kPartName, kListKind, kElementKind);
    setError();
}

// The new field takes the column after the row-total and data columns of the column list; the
// ACROSS computations and extra columns behind it move up one place.
bool ComputeCompiler::placeDisplayColumn(int32_t field)
{
    const int32_t column = holdblk_.rowTotalColumns() + holdblk_.dataColumnCount();
    const int32_t trailing = holdblk_.firstExtraColumns() + holdblk_.secondExtraColumns();
    // The column list has room for 64 columns.
    if (column < 1 || trailing < 0 || column + trailing > HOLDBLK::kMaxColumns) {
        refuseColumn();
        return false;
    }
    for (int32_t j = column + trailing - 1; j >= column; --j) {
        holdblk_.setColumnField(j + 1, holdblk_.columnField(j));
        holdblk_.setColumnOperator(j + 1, holdblk_.columnOperator(j));
    }
    holdblk_.setRunningColumnCount(static_cast<int16_t>(holdblk_.runningColumnCount() + 1));
    holdblk_.setColumnListCount(static_cast<int16_t>(holdblk_.columnListCount() + 1));
    holdblk_.setColumnField(column, static_cast<int16_t>(field));
    holdblk_.setColumnOperator(column, 0);
    blockOf<RETSTA>(ENGSLOTS).setFieldReferenced(field, true);
    return true;
}

}  // namespace

void compileComputedFields(int32_t& mode)
{
    ComputeCompiler(mode).run();
}

void readColumnPosition(int32_t kind)
{
    auto reqsts = blockOf<REQSTS>(ENGSLOTS);
    reqsts.setMessageNumber(0);
    for (;;) {
        rtNextWord();
        const std::string_view word = reqsts.word();
        if (word.empty())
            return;
        std::array<std::byte, 4> value{};
        int32_t n = -1;
        if (rtToValue(word, kTypeInteger, 4 << 16, value) == kValueValid)
            n = loadLittle<int32_t>(value.data());
        if (n >= 0 && n <= kMaxInValue) {
            const int32_t position = n + 2 + (word.front() == '+' ? kRelativePosition : 0);
            if (kind == 1) {
                auto brkblk = blockOf<BRKBLK>(ENGSLOTS);
                brkblk.setKeyInPosition(brkblk.sortKeyCount(), static_cast<int16_t>(position));
            } else if (kind == 2) {
                blockOf<BRKBLK>(ENGSLOTS).setColumnInPosition(blockOf<HOLDBLK>(ENGSLOTS).dataColumnCount(),
                                                              static_cast<int16_t>(position));
            } else if (kind == 3) {
                blockOf<ACRBLK>(ENGSLOTS).setInPosition(position);
            }
            return;
        }
        reqsts.setMessageNumber(msg::kBadInPosition);
        rtSyntaxMsg(msg::kBadInPosition);
        if (reqsts.errorByte() != 0)
            return;
    }
}

void storeTitle(int32_t index, int32_t kind, std::string_view text)
{
    auto ttlare = blockOf<TTLARE>(ENGSLOTS);
    const int32_t used = ttlare.bytesUsed();
    const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), TTLARE::kTitleLimit + 1));
    if (used < 0 || used + length > TTLARE::kTitleLimit) {
        rtMessage(msg::kNoTitleRoom);
        return;
    }
    const int32_t padded = (length + 1) / 2 * 2;
    const auto record = ttlare.headingArea().subspan(static_cast<size_t>(used));
    // The record and the six zero bytes behind it lie inside the 1280-byte list: 914 + 8 < 1280.
    // Kind before index: the order in which the format set-up and the title look-ups read them.
    constexpr int32_t kTextAt = TTLARE::TitleRecord::kTextAt;
    TTLARE::TitleRecord title = ttlare.titleRecord(used);
    if (!title.valid())
        return;
    title.setLength(static_cast<int16_t>(length));
    title.setKind(static_cast<int16_t>(kind));
    title.setIndex(static_cast<int16_t>(index));
    std::memcpy(record.data() + kTextAt, text.data(), static_cast<size_t>(length));
    if (padded != length)
        record[static_cast<size_t>(kTextAt + length)] = std::byte{' '};
    std::fill_n(record.begin() + kTextAt + padded, TTLARE::TitleRecord::kHigh,
                std::byte{0});  // a zero head ends the list
    ttlare.setBytesUsed(used + kTextAt + padded);
}

}  // namespace zolva::engine::table
