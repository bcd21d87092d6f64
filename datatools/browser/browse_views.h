// The data browser's record views: a grid per segment, one row per record under the current
// record of the parent view, loaded in batches as the user scrolls, each change written back
// through the record access object when the user leaves the record and says yes.
#pragma once

#include "datatools/browser/browse_record_access.h"
#include "shell/ctable.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolva::datatools {

class CBrowseTool;

// The browser's message texts.
namespace browsetext {
inline constexpr int FilterField = 20714;
inline constexpr int FilterCaption = 20715;
inline constexpr int FilterValue = 20716;
inline constexpr int Caption = 20718;
inline constexpr int PasteRange = 20721;
inline constexpr int TooManyColumns = 20722;
inline constexpr int IncludeFailed = 20723;
inline constexpr int DeleteRecord = 20724;
inline constexpr int DeleteCount = 20725;
inline constexpr int SaveChanges = 20726;
inline constexpr int NotInFile = 20727;
inline constexpr int ReadFailed = 20728;
inline constexpr int BadValue = 20729;
inline constexpr int CannotUndo = 20730;
inline constexpr int Encrypted = 20731;
inline constexpr int NoData = 20734;
}  // namespace browsetext

// The text of a browser message, and a box with it under the browser's caption.
QString browseText(int id);
int browseBox(const QString& text, unsigned style);

// A test's answer to the Select dialog (1 OK with the value chosen, 0 Cancel); none runs it.
void setBrowseSelectAnswer(std::function<int(const QStringList&, QString&)> answer);

// Whether the field's ACCEPT takes the stored value; when not, says why or offers the accepted
// values (value rewritten with the one chosen). True when the value stands.
bool CheckAcceptedValue(CBrowseRecordAccess& access, int number, const BrowseFieldLayout& field, std::byte* value,
                        QWidget* parent);

// A test's look at the Range dialog's text (the dialog is then not shown); none shows it.
void setBrowseRangeAnswer(std::function<void(const QString&)> answer);

// The text as the user typed it, upper-cased unless the browser allows mixed case.
QString TypedText(const CBrowseTool* browser, const QString& text);

// Editable columns a grid takes before the others are made read-only.
inline constexpr int kMostEditableColumns = 50;

class CMultiRecordView : public shell::CTable {
    Q_OBJECT
public:
    CMultiRecordView(CBrowseTool* browser, int segment, CBrowseRecordAccess& access, bool readOnly);
    ~CMultiRecordView() override;

    // Makes the grid in parent and defines its columns from the segment's fields.
    bool SetUp(QWidget* parent);
    // Key columns made editable or read-only again after Edit Key Fields changed; the record
    // being edited is saved first (with the user's yes) and the same cell stays current.
    void ApplyEditRules();
    // The grid drawn in the font, its records' text in the colour.
    void SetGridFont(const QFont& font, const QColor& text);
    void SetRecordTextColour(const QColor& text);
    void Reset();
    void Reload();
    // Reads the next batch of records; 3 when a read failed, else 0.
    int LoadBatch();
    // Moves to the cell and runs the cell-change handling.
    Arg MoveTo(std::int32_t record, int column);
    // Makes record n (-1: the current one) the engine's current record; 0 when done.
    int Position(std::int32_t n);
    // Asks to save the current record and, on yes, writes it; the grid gets it back as read on no.
    void SaveRecord();
    bool ValidateCell(int column);
    // Every cell of the current record passes ValidateCell.
    bool ValidateRecord();
    // The selected records, after the user's yes, deleted from the file and the grid.
    void DeleteRecords();
    bool CanDelete() { return GetSelCount() != 0; }
    // An empty record included after the current one, made current.
    void InsertRecord();
    void PreviousRecord();
    void NextRecord();
    bool IsAtFirst();
    bool IsAtLast();
    // Pastes the copied records over those from the current one on, once the user agrees.
    void PasteWithConfirmation();
    void ClearChildren();
    void RefreshChildren();
    // Finds a value in the named field from the current record (after it unless first).
    bool Find(const QString& field, const QString& value, bool first);

    int segment() const { return segment_; }
    QString title() const { return title_; }
    bool isRoot() const { return parent_ == nullptr; }
    bool isDirty() const { return dirty_; }
    CMultiRecordView* parentView() const { return parent_; }
    void setParentView(CMultiRecordView* parent);
    const std::vector<CMultiRecordView*>& children() const { return children_; }
    std::int32_t batchSize() const { return batch_; }
    bool moreToLoad() const { return more_; }
    // Fields of the segment (0-based file field numbers).
    int firstField() const { return layout_.firstField; }

    Arg OnRecordChanged(Arg p1, Arg p2, Arg p3) override;
    Arg OnCellEdited(Arg p1, Arg p2, Arg p3) override;
    Arg OnLeaveCell(Arg p1, Arg p2) override;
    Arg OnEnterCell(Arg p1, Arg p2) override;
    Arg OnTopRowChanged(Arg p1, Arg p2, Arg p3) override;
    Arg OnFetchRecords(Arg p1, Arg p2, Arg p3, Arg end) override;
    Arg OnFormatCell(std::int32_t record, std::int16_t column, std::int16_t size, Arg p2, Arg p3) override;
    Arg OnParseText(std::int16_t column, Arg p2, Arg p3) override;
    Arg OnEditEvent(Arg p1, Arg p2, Arg p3) override;
    Arg OnPasteBegin(Arg p1, Arg p2) override;
    Arg OnPasteDone(Arg p1, Arg p2) override;

private:
    // The column descriptors from the segment's fields; true when a column was made read-only
    // for being past the most editable columns.
    bool buildColumns();
    // The grid given its definition again, the same records read back and the same cell current.
    void redefine();
    void limitEdits();
    void afterCellChange(std::int32_t oldRecord, std::int32_t newRecord);
    // Makes the parent views' current records the engine's, from the root down.
    void positionChain();
    void statusBox();

    CBrowseTool* browser_;
    int segment_;
    CBrowseRecordAccess& access_;
    bool readOnly_;
    BrowseSegmentLayout layout_{};
    std::vector<BrowseFieldLayout> fields_;
    std::vector<zolva::grid::ColumnDescriptor> columns_;
    std::vector<std::byte> edit_, asRead_;
    QString title_;
    CMultiRecordView* parent_ = nullptr;
    std::vector<CMultiRecordView*> children_;
    bool dirty_ = false;
    bool more_ = true;
    bool childrenLoaded_ = false;
    bool saving_ = false;
    std::int32_t batch_ = 0;
    std::int32_t loaded_ = 0;                         // records read so far under the current parent
    std::int32_t pasteFirst_ = 0, pasteLast_ = 0;     // 1-based, as the question shows them
    std::vector<std::vector<std::byte>> pastedOver_;  // the records as read that a paste replaces
};

}  // namespace zolva::datatools
