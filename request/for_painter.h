// The FOR row painter: the controller that the sort/group list window owns, the row editor that
// applies every edit to the FOR rows, and the grid that shows one record per row.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "request/for_assist.h"
#include "request/for_rows.h"
#include "shell/ctable.h"

class QComboBox;
class QLineEdit;

namespace zolva::request {

class CForGrid;
class CForRowEditor;

// What the painter needs of the window that owns it (the sort/group list window): the names of
// the FOR verb set's fields, and a call when the rows changed.
class CForRowOwner {
public:
    virtual ~CForRowOwner() = default;
    virtual void ForVerbFieldNames(QStringList& names) const = 0;
    virtual void NotifyListChanged() = 0;
};

class CForRowController {
public:
    // Makes the assist window (hidden) under the owner's window and the editor on the rows;
    // without rows the editor makes its own array with one tag row.
    CForRowController(CForRowOwner& owner, QWidget* ownerWindow, const QString& fieldName, CForRowArray* rows);
    ~CForRowController();
    CForRowController(const CForRowController&) = delete;
    CForRowController& operator=(const CForRowController&) = delete;

    void Show(bool show);
    void AddColumn(const QString& fieldName);
    void RemoveColumn(const QString& fieldName);
    bool IsChanged() const;
    void ClearChanged();

    void ShowTagLine(CForRowValueList& values);
    void ShowRecapLine(CDefineField& field);
    void ShowDataLine(double& number);
    void SetTagText(const QString& text);
    void SetRecapExpression(const QString& text);
    void SetDataValue(const QString& text);
    void GetRowLabels(QStringList& labels) const;
    void NotifyRowsChanged();
    // The entry lines' Tab, Up and Down: keyboard input goes to the grid, which gets the key.
    void ForwardKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void ForwardKeyUp(int key, Qt::KeyboardModifiers modifiers);

    CForAssistWnd* window() const { return window_.data(); }
    CForRowEditor* editor() const { return editor_.get(); }

private:
    QPointer<CForAssistWnd> window_;
    std::unique_ptr<CForRowEditor> editor_;
    CForRowOwner& owner_;
    bool changed_ = false;
};

class CForRowEditor {
public:
    CForRowEditor(CForRowController& controller, CForAssistWnd& window, const QStringList& names, CForRowArray* rows);
    ~CForRowEditor();
    CForRowEditor(const CForRowEditor&) = delete;
    CForRowEditor& operator=(const CForRowEditor&) = delete;

    int GetRowCount() const { return rows_ ? rows_->GetCount() : 0; }
    CForRowArray* rows() const { return rows_; }
    CForGrid* grid() const { return grid_.data(); }
    const CForColumnMap& columnMap() const { return map_; }
    bool IsChanged() const { return changed_; }
    void ClearChanged() { changed_ = false; }

    bool AddGridColumn(const QString& name);
    void AddColumn(const QString& name);
    void RemoveColumn(const QString& name);
    void AppendRow();
    void InsertRow(int index);
    void DeleteRow(int index);
    void FillRecord(int index, void* record) const;
    void StoreRecord(int index, const void* record);
    void OnValueCellEntered(int record, int column);
    void OnOtherCellEntered(int record);
    void GoToLabelCell(int record);
    std::int16_t OnLeaveCell(int oldRecord, int oldColumn, bool modified, int newRecord);
    // The text of a value column's cell; the row number is the record's word, from 1.
    void GetCellText(int row, int column, QString& out) const;
    void SetTagText(const QString& text);
    void SetRecapExpression(const QString& text);
    void SetDataValue(const QString& text);
    void GetRowLabels(QStringList& labels) const;
    void EditValue(int record);
    void EditOptions(int record);
    // Writes the records from index on again after rows came or went.
    void RefreshRecords(int from);

private:
    void mergeRecapRows(int columns);
    void notify();

    CForRowController& controller_;
    QPointer<CForGrid> grid_;
    CForColumnMap map_;
    CForRowArray* rows_ = nullptr;
    std::unique_ptr<CForRowArray> ownRows_;
    int currentRow_ = 0;
    int currentColumn_ = 1;
    bool changed_ = false;
};

// The grid record: 88 bytes, as the column descriptors lay it out.
struct ForGridRecord {
    char type[8];
    std::int32_t value;  // the row, from 1
    char title[40];
    char label[12];
    std::int32_t options;  // the row, from 1
    std::int16_t columns[10];
};
static_assert(sizeof(ForGridRecord) == 88);

class CForGrid : public shell::CTable {
    Q_OBJECT
public:
    static constexpr int kColumnType = 0;
    static constexpr int kColumnValue = 1;
    static constexpr int kColumnAs = 2;
    static constexpr int kColumnLabel = 3;
    static constexpr int kColumnOptions = 4;
    static constexpr int kFirstValueColumn = 5;
    static constexpr int kLastValueColumn = 14;

    explicit CForGrid(CForRowEditor& editor);
    ~CForGrid() override;

    // Makes the grid window in the parent and gives it its definition; false when the grid
    // refused it (the message has been shown, and the grid holds no records).
    bool Build(QWidget* parent);
    bool isReady() const { return ready_; }
    int nextValueColumn() const { return nextValueColumn_; }
    void advanceValueColumn() { ++nextValueColumn_; }
    int typedCharacter() const { return typed_; }
    QComboBox* kindList() const { return kindList_; }
    QLineEdit* asEdit() const { return asEdit_; }
    QLineEdit* labelEdit() const { return labelEdit_; }
    void RedrawCellNow(int record, int column);
    void RedrawRecordNow(int record);
    // The kind list, in the order the Type column offers it.
    static const QStringList& kindWords();

    Arg OnRecordChanged(Arg p1, Arg p2, Arg p3) override;
    Arg OnLeaveCell(Arg p1, Arg p2) override;
    Arg OnEnterCell(Arg p1, Arg p2) override;
    Arg OnFetchRecords(Arg p1, Arg p2, Arg p3, Arg end) override;
    Arg OnFormatCellShort(std::int16_t column, std::int16_t size, Arg p2, Arg p3) override;
    Arg OnCellButton(Arg p1, Arg p2, Arg p3) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool rowKey(QKeyEvent* key);
    void storeFromEdit(QLineEdit* edit, int column);

    CForRowEditor& editor_;
    zolva::grid::ColumnDescriptor columns_[15];
    QComboBox* kindList_ = nullptr;
    QLineEdit* asEdit_ = nullptr;
    QLineEdit* labelEdit_ = nullptr;
    int nextValueColumn_ = kFirstValueColumn;
    int typed_ = 0;
    bool ready_ = false;
};

}  // namespace zolva::request
