// The rows of a FOR field: tag rows with their values and ranges, RECAP, DATA, pick-up, text,
// bar and page-break rows, the per-column fields of RECAP rows, the map from the FOR painter's
// value columns to those fields, the texts the painter shows and the request text of the rows.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "request/define_field.h"
#include "shell/field_list.h"

namespace zolva::request {

// The row kinds.
enum ForRowKind : std::int16_t {
    kForTag = 0,
    kForBar = 1,
    kForText = 2,
    kForRecap = 3,
    kForData = 4,
    kForPickup = 5,
    kForPage = 6,
};

// One value of a tag row: a single value (empty bound) or a range.
class CForRowValue : public shell::CObject {
public:
    CForRowValue() = default;
    CForRowValue(const QString& value, const QString& bound) : value(value), bound(bound) {}
    QString value;
    QString bound;
};

using CForRowValueList = std::vector<std::unique_ptr<CForRowValue>>;
using CForNumberList = std::vector<double>;
// The calculated field of each value column, by slot; every element a separate object.
using CForColumnFieldArray = std::vector<std::unique_ptr<CDefineField>>;

// The name of a kind as the painter's Type column shows it ("Tag" ... "PG BRK"); empty for
// any other code.
QString ForRowKindName(int kind);
// "Tag", "Bar", "Text", "Recap", "Data" and "Pickup" in any case give 0 to 5; every other
// text gives 6.
std::int16_t ForRowKindFromName(const QString& name);

// Maps the painter's value columns (grid columns from base on) to slots of the rows' column
// fields. Slots of removed columns are given out again, the most recently freed first.
class CForColumnMap {
public:
    static constexpr int kBase = 5;
    int GetSlot(int gridColumn) const;
    void SetSlot(int gridColumn, int slot);
    int AllocSlot();
    void FreeColumn(int gridColumn);
    int GetColumnCount() const { return static_cast<int>(slots_.size()); }

private:
    std::vector<std::int16_t> slots_;
    std::vector<std::int16_t> freeSlots_;
    std::int16_t nextSlot_ = 0;
};

class CForRow : public shell::CObject {
public:
    // The painter's form: the kind's empty payload and n column fields.
    CForRow(const QString& tag, std::int16_t kind, const QString& title, int columns);
    // The reader's form: an empty payload of the kind, no column fields; the reader fills the
    // payload, the flags and the post target.
    CForRow(std::int16_t kind, const QString& tag, const QString& title);
    ~CForRow() override;
    CForRow(const CForRow&) = delete;
    CForRow& operator=(const CForRow&) = delete;

    // Replaces the payload by the new kind's empty one; tag, title, options and column fields stay.
    void ChangeKind(std::int16_t newKind);
    // Appends n column fields: copies of the calculated field for a RECAP row, else empty ones.
    void AddColumnFields(int n);

    // The texts of the painter's Value and Options cells and of a value column.
    void GetValueText(QString& out) const;
    void GetOptionsText(QString& out) const;
    void GetColumnText(int slot, QString& out) const;

    // The payload of the row's kind; empty (or unused) for the other kinds.
    CForRowValueList& values() { return values_; }
    const CForRowValueList& values() const { return values_; }
    CDefineField& recap() { return *recap_; }
    const CDefineField& recap() const { return *recap_; }
    CForNumberList& numbers() { return numbers_; }
    const CForNumberList& numbers() const { return numbers_; }
    // The bar text, the text line or the pick-up source.
    QString& text() { return text_; }
    const QString& text() const { return text_; }

    QString tag;
    std::int16_t kind = kForTag;
    QString title;
    CForColumnFieldArray columnFields;
    std::int16_t noPrint = 0;
    std::int16_t whenExists = 0;
    std::int16_t post = 0;
    QString postTarget;

private:
    void makePayload();

    CForRowValueList values_;
    std::unique_ptr<CDefineField> recap_;
    CForNumberList numbers_;
    QString text_;
};

// The rows of one FOR field in request order, and the column map of the FOR painter open on
// them (null when none is).
class CForRowArray {
public:
    int GetCount() const { return static_cast<int>(rows.size()); }
    CForRow* GetAt(int index) const { return rows[static_cast<std::size_t>(index)].get(); }
    std::vector<std::unique_ptr<CForRow>> rows;
    CForColumnMap* columnMap = nullptr;
};

// A value or bound as the request writes it: quoted when a blank stands inside it or when it
// holds an apostrophe (then doubled, as the request reader takes it); otherwise as it is.
QString QuoteForValue(const QString& value);
// Whether a text compares greater than a single blank (byte by byte): its first character is
// above the blank, or it begins with a blank and goes on.
bool ForTextAboveBlank(const QString& text);

// Appends the request text of the rows: one line per row (RECAP rows one per value column),
// joined by " OVER \r\n", the last ending with "\r\n". Nothing for an empty array.
void WriteForRowsRequest(QString& out, const CForRowArray& rows);

// The FOR phrase of a column: " FOR ", the field, " NOPRINT" when hidden, the line end, then
// the rows. A FOR field without rows cannot be written: the message says so, out is left as
// it was and the answer is false (Run and Save stop there).
bool WriteForColumnRequest(QString& out, const QString& fieldName, bool hidden, const CForRowArray& rows);

// Reads the rows that follow a FOR phrase from the text (lines joined by line ends) into rows.
// Reading stops after the first row not followed by OVER; end receives the position there.
// A clause the rows cannot hold fails the reading: the answer is false and refusal names the
// clause (rows then holds what was read before it).
bool ReadForRows(const QString& text, CForRowArray& rows, int& end, QString& refusal);

// ReadForRows for a request being opened: a refusal is shown as a message that names the clause
// (the rows are then left empty).
bool OpenForRows(const QString& text, CForRowArray& rows, int& end);

// The painter's message ids of the FOR rows.
namespace formsg {
inline constexpr int kForNoRows = 330;              // "The FOR field %s has no rows ..."
inline constexpr int kForTooManyColumns = 331;      // an eleventh value column
inline constexpr int kForClauseNotSupported = 332;  // "%s is not supported in FOR rows."
inline constexpr int kLabelMissing = 20667;
inline constexpr int kLabelMissingCaption = 20668;
inline constexpr int kGridRefused = 20740;
inline constexpr int kGridCaption = 20741;
inline constexpr int kGridBadDefinition = 20742;
inline constexpr int kGridOtherError = 20743;
}  // namespace formsg

// The text of one of those ids, "%s" replaced by the argument.
QString ForMessageText(int id, const QString& argument = {});

}  // namespace zolva::request
