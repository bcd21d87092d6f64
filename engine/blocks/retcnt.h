// RETCNT (slot 51): the retrieval and line counters, the record limits and
// the counts of the multi-pass and styled passes.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls it RETCNT too; its "groups opened" is the report-line
// count +8, its "record limit" READLIMIT +72, its "stop-at count" RECORDLIMIT
// +76, and its reference limit of the second read road lies at +88.
class RETCNT : public BlockView<168> {
public:
    static constexpr int kSlot = 51;
    using BlockView::BlockView;

    // +0, int32: the constant 1 that counting keys and CNT. columns add.
    int32_t constantOne() const { return get<int32_t, 0>(); }
    void setConstantOne(int32_t v) { set<int32_t, 0>(v); }
    // +4, int32: records retrieved.
    int32_t recordsRetrieved() const { return get<int32_t, 4>(); }
    void setRecordsRetrieved(int32_t v) { set<int32_t, 4>(v); }
    // +8, int32: report lines = groups opened.
    int32_t reportLines() const { return get<int32_t, 8>(); }
    void setReportLines(int32_t v) { set<int32_t, 8>(v); }
    // +12, int32: third value of the count message (the report width, while the
    // driver formats the three-value message).
    int32_t thirdCount() const { return get<int32_t, 12>(); }
    void setThirdCount(int32_t v) { set<int32_t, 12>(v); }
    // +20 and +32, int32: the joined matrix's words; +32 is its line count.
    int32_t joinedMatrixWord() const { return get<int32_t, 20>(); }
    void setJoinedMatrixWord(int32_t v) { set<int32_t, 20>(v); }
    int32_t joinedMatrixLines() const { return get<int32_t, 32>(); }
    void setJoinedMatrixLines(int32_t v) { set<int32_t, 32>(v); }
    // +72, int32: READLIMIT, the record limit handed to the reader (0 = none).
    int32_t readLimit() const { return get<int32_t, 72>(); }
    void setReadLimit(int32_t v) { set<int32_t, 72>(v); }
    // +76, int32: RECORDLIMIT, the stop-at count (0 = none).
    int32_t recordLimit() const { return get<int32_t, 76>(); }
    void setRecordLimit(int32_t v) { set<int32_t, 76>(v); }
    // +80 / +84, int32: the second pair of counts.
    int32_t secondRecords() const { return get<int32_t, 80>(); }
    void setSecondRecords(int32_t v) { set<int32_t, 80>(v); }
    int32_t secondLines() const { return get<int32_t, 84>(); }
    void setSecondLines(int32_t v) { set<int32_t, 84>(v); }
    // +88, int32: reference limit of the second read road.
    int32_t referenceLimit() const { return get<int32_t, 88>(); }
    void setReferenceLimit(int32_t v) { set<int32_t, 88>(v); }
    // +164, int32: strings the sort wrote.
    int32_t stringsWritten() const { return get<int32_t, 164>(); }
    void setStringsWritten(int32_t v) { set<int32_t, 164>(v); }

    // The sort set-up's start: +0 = 1; +4, +108, +112, +160 and +164 = 0.
    void resetForSort()
    {
        setConstantOne(1);
        setRecordsRetrieved(0);
        set<int32_t, 108>(0);
        set<int32_t, 112>(0);
        set<int32_t, 160>(0);
        setStringsWritten(0);
    }
};

}  // namespace zolva::engine
