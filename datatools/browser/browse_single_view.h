// The single-record view: one record of a segment at a time, its fields as labelled edits, stepped
// through with Previous and Next under the current record of the parent view. A save writes the
// record as read with the edited fields over it, so bytes no field covers are kept.
#pragma once

#include "datatools/browser/browse_record_access.h"

#include <QColor>
#include <QFont>
#include <QScrollArea>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class QLineEdit;

namespace zolva::datatools {

class CBrowseTool;

class CSingleRecordView : public QScrollArea {
    Q_OBJECT
public:
    CSingleRecordView(CBrowseTool* browser, int segment, CBrowseRecordAccess& access, bool readOnly);
    ~CSingleRecordView() override;

    // Makes an edit per field of the segment, each labelled with the field's name.
    bool SetUp();
    // Key fields made editable or read-only again after Edit Key Fields changed.
    void ApplyEditRules();
    // The values shown in the font and the colour.
    void SetGridFont(const QFont& font, const QColor& text);
    // Shows nothing: not loaded, not dirty.
    void Reset();
    // Reset, then the first record.
    void Reload();
    // Reads record n of the segment under the parent's current record and shows it; false when
    // there is none (the view is then empty and not loaded) or the read failed.
    bool ShowRecord(std::int32_t n);
    // Makes the record shown the engine's current one again; its status.
    int Reposition();
    // Asks to save an edited record and on yes writes it; false when a write was asked and failed.
    bool SaveRecord();
    // Every field's text is a value of the field that its ACCEPT takes.
    bool ValidateRecord();
    void PreviousRecord();
    void NextRecord();
    // Adds an empty record after the one shown and shows it.
    void InsertRecord();
    // Asks, then deletes the record shown.
    void DeleteRecords();
    bool CanDelete() const { return true; }
    bool IsAtFirst() const { return current_ == 0; }
    bool IsAtLast() const { return !loaded_; }
    void RefreshChildren();
    // Not offered by this view: says so and finds nothing.
    bool Find(const QString& field, const QString& value, bool first);

    int segment() const { return segment_; }
    QString title() const { return title_; }
    bool isRoot() const { return parent_ == nullptr; }
    bool isDirty() const { return dirty_; }
    bool isLoaded() const { return loaded_; }
    std::int32_t currentRecord() const { return current_; }
    int firstField() const { return layout_.firstField; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    // The edit of the segment's field i (from 0), and its text.
    QLineEdit* editOf(int i) const;
    QString textOf(int i) const;
    CSingleRecordView* parentView() const { return parent_; }
    void setParentView(CSingleRecordView* parent);
    const std::vector<CSingleRecordView*>& children() const { return children_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void positionChain();
    void statusBox();
    void showValues();

    CBrowseTool* browser_;
    int segment_;
    CBrowseRecordAccess& access_;
    bool readOnly_;
    BrowseSegmentLayout layout_{};
    std::vector<BrowseFieldLayout> fields_;
    std::vector<QLineEdit*> edits_;
    std::vector<std::byte> edit_, asRead_;
    QString title_;
    CSingleRecordView* parent_ = nullptr;
    std::vector<CSingleRecordView*> children_;
    std::int32_t current_ = 0;
    bool loaded_ = false;
    bool dirty_ = false;
    bool showing_ = false;
};

}  // namespace zolva::datatools
