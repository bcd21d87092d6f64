// CTable: the window through which the workbench uses the grid control. It
// holds the table definition, offers every grid message as an operation and
// turns the grid's notifications into calls of its own virtual handlers.
#pragma once

#include "platform/grid/grid_defs.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>

namespace zolva::shell {

// Other callers' names for the same operations and handlers: EndEdit is the
// grid's own message (WM_USER+47), since +44 is ClearSelection;
// SelectRecord = SetRecordSelected, SetDefaultColours = SetColors,
// SetRecordColours = SetRecordColors, SetRowHeader = SetHeadingColumn,
// OnRecordAppended = OnRecordChanged, OnCellLeaving = OnLeaveCell,
// OnCellChanged = OnEnterCell; code 30 formats a field for display
// (OnFormatCell, short form OnFormatCellShort: the FOR-row grid's owner text
// binds there), 31 parses an edited text into the field (OnParseCell, short
// form OnParseText).
class CTable : public QWidget {
    Q_OBJECT
public:
    using Arg = zolva::grid::GridArg;

    // Style 0x2000 and 8, the fixed-pitch font, the dispatcher as callback,
    // everything else 0.
    CTable();
    ~CTable() override;

    // Makes the grid window (class "GridPane-Table") as this window's one
    // child, with the style (WS_VISIBLE shows it), place, parent and control
    // id; false when the grid class is not registered.
    bool Create(std::uint32_t style, const QRect& rect, QWidget* parent, int id);
    QWidget* gridWindow() const { return grid_; }
    int controlId() const { return id_; }

    zolva::grid::TableDef& definition() { return m_tableDef; }
    const zolva::grid::TableDef& definition() const { return m_tableDef; }

    // The grid messages, each answering the grid's result.
    Arg SetTableDef();
    Arg SetCurCell(std::int32_t record, int column);
    Arg GetCurCell(std::int32_t& record, int& column);
    Arg AddRecord(const void* buffer);
    Arg InsertRecord(std::int32_t record, const void* buffer);
    void DeleteRecord(std::int32_t record);
    Arg DeleteAllRecords();
    Arg ShowColumn(int column);
    Arg HideColumn(int column);
    Arg SetRecord(std::int32_t record, const void* buffer);
    Arg GetRecord(std::int32_t record, void* buffer);
    std::int32_t GetRecordCount();
    Arg GetColumnInfo(int column, zolva::grid::ColumnInfo& info);
    int IsColumnShown(int column);
    // The column's edit window; null when the grid has none for it.
    QWidget* GetPartWindow(int part);
    // The column's drop-down list; null when it has none.
    QWidget* GetListWindow(int column);
    // The buffer holds the column's field length in bytes.
    Arg GetCell(std::int32_t record, int column, void* buffer);
    void SetCell(std::int32_t record, int column, const void* buffer);
    std::int32_t GetSelCount();
    void ClearSelection();
    // Stores the count through count, then fills array (room for count records).
    Arg GetSelRecords(std::int32_t* array, std::int32_t& count);
    Arg EndEdit();
    void SetRecordSelected(std::int32_t record, int state);
    // Colours are 0x00BBGGRR.
    void SetColors(std::uint32_t text, std::uint32_t background);
    Arg SetRecordColors(std::int32_t record, std::uint32_t text, std::uint32_t background);
    Arg HasLayoutValue();
    void SetLayoutValue(std::int32_t value);
    void GetLayoutValue(std::int32_t* value);
    void RedrawCell(std::int32_t record, int column);
    void RedrawRecord(std::int32_t record);
    void SetHeadingColumn(const zolva::grid::ColumnDescriptor& descriptor);
    // Redraw off (false) gathers the changes; on draws them.
    void SetRedraw(bool on);
    Arg Copy();
    Arg Paste();
    bool CanPaste();
    std::uint16_t GetRecordSize() const { return m_tableDef.recordSize; }

    // Finds the CTable of a grid window (the handle map) and calls the
    // handler of the code; other codes answer 0 without a call.
    static Arg Dispatch(QWidget* grid, int code, Arg p1, Arg p2, Arg p3);

    // The notification handlers in slot order; each answer goes back to the grid.
    virtual Arg OnRecordChanged(Arg p1, Arg p2, Arg p3);          // 1: code 1
    virtual Arg OnCellEdited(Arg p1, Arg p2, Arg p3);             // 2: code 2
    virtual Arg OnLeaveCell(Arg p1, Arg p2);                      // 3: code 10
    virtual Arg OnEnterCell(Arg p1, Arg p2);                      // 4: code 11
    virtual Arg OnTopRowChanged(Arg p1, Arg p2, Arg p3);          // 5: code 12
    virtual Arg OnNotify13(Arg p1, Arg p2, Arg p3);               // 6
    virtual Arg OnNotify14(Arg p1, Arg p2, Arg p3);               // 7
    virtual Arg OnNotify15(Arg p1, Arg p2, Arg p3);               // 8
    virtual Arg OnFetchRecords(Arg p1, Arg p2, Arg p3, Arg end);  // 9: code 20
    virtual Arg OnNotify21();                                     // 10
    virtual Arg OnFormatCell(std::int32_t record, std::int16_t column, std::int16_t size, Arg p2,
                             Arg p3);                                                       // 11: code 30
    virtual Arg OnFormatCellShort(std::int16_t column, std::int16_t size, Arg p2, Arg p3);  // 12
    virtual Arg OnParseCell(std::int32_t record, std::int16_t column, Arg p2, Arg p3);      // 13: code 31
    virtual Arg OnParseText(std::int16_t column, Arg p2, Arg p3);                           // 14
    virtual Arg OnCellButton(Arg p1, Arg p2, Arg p3);                                       // 15: code 40
    virtual Arg OnNotify41(Arg p1, Arg p2, Arg p3);                                         // 16
    virtual Arg OnRowEvent(Arg p1, Arg p2, Arg p3);                                         // 17: code 42
    virtual Arg OnNotify43(Arg p1, Arg p2, Arg p3);                                         // 18
    virtual Arg OnEditEvent(Arg p1, Arg p2, Arg p3);                                        // 19: code 44
    virtual Arg OnNotify45(Arg p1, Arg p2, Arg p3);                                         // 20
    virtual Arg OnNotify50(Arg p1);                                                         // 21
    virtual Arg OnNotify51(Arg p1);                                                         // 22
    virtual Arg OnPasteBegin(Arg p1, Arg p2);                                               // 23: code 52
    virtual Arg OnPasteDone(Arg p1, Arg p2);                                                // 24: code 53

protected:
    void resizeEvent(QResizeEvent* event) override;

    zolva::grid::TableDef m_tableDef;

private:
    Arg send(unsigned message, std::uintptr_t wParam = 0, Arg lParam = 0);

    QPointer<QWidget> grid_;
    int id_ = 0;
};

}  // namespace zolva::shell
