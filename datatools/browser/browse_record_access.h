// The data browser's record access object: the engine library's record routines on one data
// file, one segment at a time, with the record tests built from the layout's filter lines, and
// the texts a field's stored value shows as and is typed as.
#pragma once

#include "platform/engineif/czolva.h"
#include "platform/records/browse_blocks.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zolva::datatools {

// The status an engine call that failed without saying why is reported with.
inline constexpr int kUnexplainedStatus = 700;

// The record tests of one list, in the form the engine's reads apply them.
class CBrowseFilterTests {
public:
    // Adds a test of field (0-based) with the operator text; -1 when the list is full or the
    // field's segment is numbered 64 or more, else the test's index.
    int Add(const BrowseFieldLayout& field, int fieldNumber, const QString& op);
    // Appends a value in stored form (the field's length of bytes) to a test.
    void StoreValue(int test, const std::string& bytes);
    int Count() const { return count_; }
    bool HasTests(int segment) const { return segment >= 0 && segment < 64 && screen_.heads[segment] != 0; }
    const BrowseScreen& Screen() const { return screen_; }
    const std::string& Values() const { return values_; }

    // The operator's code: EQ 1, NE 3, GT 8, LT 6, GE 7, LE 5, CONTAINS 9, OMITS 10, else 0.
    static int OperatorCode(const QString& op);

private:
    BrowseScreen screen_{};
    std::string values_;
    int count_ = 0;
    std::vector<int> lengths_ = std::vector<int>(browseblock::kMaxTests, 0);
    std::vector<int> segments_ = std::vector<int>(browseblock::kMaxTests, -1);
};

class CBrowseRecordAccess : public engineif::CZOLVA {
public:
    CBrowseRecordAccess();
    ~CBrowseRecordAccess() override;
    CBrowseRecordAccess(const CBrowseRecordAccess&) = delete;
    CBrowseRecordAccess& operator=(const CBrowseRecordAccess&) = delete;

    // Every operation answers the status code (0 done).
    int Open(const QString& fileName, bool readOnly = false);
    int Create(const QString& fileName);
    int Close();
    bool IsOpen() const { return open_; }
    // Whether a segment of the file is encrypted (such a segment is not browsed).
    bool IsEncrypted() const;
    bool IsEncrypted(int segment) const;

    int ReadFirst(int segment, std::byte* destination);
    int ReadNext(int segment, std::byte* destination);
    int ReadNth(int segment, std::int32_t n, std::byte* destination);
    int Update(int segment, const std::byte* record);
    int Include(int segment, const std::byte* record);
    int Delete(int segment);
    // Makes the first record of the segment equal to record (every field) the current one;
    // row gets its number under the filter tests, -1 when it does not pass them.
    int Locate(int segment, const std::byte* record, std::int32_t* row = nullptr);

    // Replaces the filter tests by those of the lines ("FIELD OP VALUE", an alphanumeric value
    // in apostrophes). Only when every line is good: otherwise the old tests stay and error
    // names the line that is not. True when replaced.
    bool SetFilters(const QStringList& lines, QString* error = nullptr);
    const CBrowseFilterTests* Filters() const { return filters_.get(); }

    void MarkChanged(int segment, int i);
    void ClearChanged(int segment);
    bool IsChanged(int field) const;

    int Status() const { return fcb_.status(); }
    const BrowseFcb& Fcb() const { return fcb_; }
    // "FCB Status Code: %d".
    QString StatusText() const;
    // The engine's words on the last failure; empty after a call that did not fail.
    QString EngineMessage() const;
    // The status text, and the engine's message below it when there is one.
    QString StatusReport() const;
    // The path of the open file's master; empty when none is open.
    QString MasterPath() const;
    // Why the engine library cannot be used; empty while it can.
    static QString LibraryError();

    // The file's layout, answered by the engine for the open file.
    int FieldCount() const;
    int SegmentCount() const;
    BrowseFieldLayout Field(int field) const;
    BrowseSegmentLayout Segment(int segment) const;
    int SEGMENTLENGTH(int segment) const { return Segment(segment).length; }
    // The field of that name (case-sensitive), -1 for none.
    int FindField(const QString& name) const;
    // Whether the field's ACCEPT takes the stored value (true without ACCEPT), and its accepted
    // values (range: the two ends, with range set).
    bool FieldValid(int field, const std::byte* value) const;
    QStringList AcceptValues(int field, bool* range) const;
    // The records of the segment under its parent known so far; complete when that is all.
    std::int32_t KnownCount(int segment, bool* complete) const;

private:
    int request(int16_t code, int segment, std::int32_t skip = 0);
    int rule(int32_t rc);
    int copyRecord(int segment, std::byte* destination);
    int install(const CBrowseFilterTests* tests);

    BrowseFcb fcb_{};
    BrowseRequest request_{};
    std::unique_ptr<CBrowseFilterTests> filters_;
    bool open_ = false;
    std::vector<unsigned char> changed_;
};

// A stored value (the field's length of bytes) as its USAGE shows it.
QString FormatFieldText(const BrowseFieldLayout& field, const std::byte* value);
// A typed text into the field's stored form; false, the destination unchanged, when the text is
// not a value of the field or does not fit it.
bool ParseFieldText(const BrowseFieldLayout& field, std::byte* destination, const QString& text);

}  // namespace zolva::datatools
