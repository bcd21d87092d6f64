// CTable: the grid messages as operations, the notification dispatcher and
// the default handlers.
#include "shell/ctable.h"

#include "platform/ui/window_codes.h"

#include <QFontDatabase>
#include <QHash>
#include <QResizeEvent>

#include <cstring>

namespace zolva::shell {

using namespace zolva::grid;

namespace {

using zolva::ui::WS_BORDER;
using zolva::ui::WS_VISIBLE;

// The handle map: grid window → its CTable.
QHash<const QWidget*, CTable*>& tables()
{
    // Create adds the entry and the destructor removes it; Dispatch only looks it up. As a
    // function-local static the map is built on first use, whatever the order of static
    // initialization.
    static QHash<const QWidget*, CTable*> map;
    return map;
}

}  // namespace

CTable::CTable()
{
    // This fills only the local definition. SetTableDef sends it to the grid, so columns and sizes
    // can be set through definition() before that call.
    m_tableDef.style = 0x2000;
    m_tableDef.style2 = 8;
    m_tableDef.font = stockFixedFont();
    // The callback is a plain static function without an object; it gets from the grid window back
    // to its CTable through the handle map.
    m_tableDef.notify = &CTable::Dispatch;
}

CTable::~CTable()
{
    // The pointer is null when Create never succeeded or the grid has already been destroyed. The
    // map entry goes before the window does, so a notification sent while the grid is being
    // deleted finds no table and answers 0 instead of calling into an object under destruction.
    if (grid_) {
        tables().remove(grid_.data());
        delete grid_.data();
    }
}

bool CTable::Create(std::uint32_t style, const QRect& rect, QWidget* parent, int id)
{
    // On failure nothing has been changed yet: no map entry, id or parent is set.
    QWidget* grid = createGridWindow(this);
    if (!grid)
        return false;
    grid_ = grid;
    // The entry is made before the geometry and show calls below, so notifications raised by them
    // already reach the handlers.
    tables().insert(grid, this);
    id_ = id;
    // Changing the parent hides a widget, so the visibility is settled last, from the style.
    setParent(parent);
    setGeometry(rect);
    // The grid is a child of this widget, so it takes only the size of rect; the position in the
    // parent was applied to this widget.
    grid->setGeometry(QRect(QPoint(0, 0), rect.size()));
    if (auto* frame = qobject_cast<QFrame*>(grid))
        frame->setFrameShape((style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
    grid->show();
    // Focus given to the CTable goes on to the grid, which handles the keys.
    setFocusProxy(grid);
    setVisible((style & WS_VISIBLE) != 0);
    return true;
}

void CTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize can arrive before Create has made the grid.
    if (grid_)
        grid_->setGeometry(QRect(QPoint(0, 0), event->size()));
}

CTable::Arg CTable::send(unsigned message, std::uintptr_t wParam, Arg lParam)
{
    // The operations pass addresses of their own local blocks and read results from them right
    // after the call, so the message has to be handled completely before this returns.
    return sendGridMessage(grid_, message, wParam, lParam);
}

CTable::Arg CTable::SetTableDef()
{
    return send(msg::SetTableDef, 0, Arg(&m_tableDef));
}

CTable::Arg CTable::SetCurCell(std::int32_t record, int column)
{
    // The block holds the column in 16 bits, so a column must lie within -32768 to 32767.
    CellBlock block{std::int16_t(column), record, 0, 0, nullptr};
    return send(msg::SetCurCell, 0, Arg(&block));
}

CTable::Arg CTable::GetCurCell(std::int32_t& record, int& column)
{
    CellBlock block;
    const Arg result = send(msg::GetCurCell, 0, Arg(&block));
    // Both outputs are overwritten whatever the grid answered, so the result has to be checked
    // before they are used.
    record = block.record;
    column = block.column;
    return result;
}

CTable::Arg CTable::AddRecord(const void* buffer)
{
    // The same block type serves messages that read the buffer and messages that fill it, hence
    // the cast that drops const.
    CellBlock block{0, 0, 0, 0, const_cast<void*>(buffer)};
    return send(msg::AddRecord, 1, Arg(&block));
}

CTable::Arg CTable::InsertRecord(std::int32_t record, const void* buffer)
{
    CellBlock block{0, record, 0, 0, const_cast<void*>(buffer)};
    return send(msg::InsertRecord, 0, Arg(&block));
}

void CTable::DeleteRecord(std::int32_t record)
{
    CellBlock block{0, record, 0, 0, nullptr};
    send(msg::DeleteRecord, 0, Arg(&block));
}

CTable::Arg CTable::DeleteAllRecords()
{
    return send(msg::DeleteAllRecords);
}

CTable::Arg CTable::ShowColumn(int column)
{
    // Showing and hiding are one message; the last argument, 1 here and 0 in HideColumn, tells
    // them apart.
    return send(msg::ShowColumn, std::uintptr_t(column), 1);
}

CTable::Arg CTable::HideColumn(int column)
{
    return send(msg::ShowColumn, std::uintptr_t(column), 0);
}

CTable::Arg CTable::SetRecord(std::int32_t record, const void* buffer)
{
    CellBlock block{0, record, 0, 0, const_cast<void*>(buffer)};
    return send(msg::SetRecord, 0, Arg(&block));
}

CTable::Arg CTable::GetRecord(std::int32_t record, void* buffer)
{
    CellBlock block{0, record, 0, 0, buffer};
    return send(msg::GetRecord, 0, Arg(&block));
}

std::int32_t CTable::GetRecordCount()
{
    CountBlock block;
    send(msg::GetRecordCount, 0, Arg(&block));
    return block.count;
}

CTable::Arg CTable::GetColumnInfo(int column, ColumnInfo& info)
{
    return send(msg::GetColumnInfo, std::uintptr_t(column), Arg(&info));
}

int CTable::IsColumnShown(int column)
{
    ColumnInfo info;
    send(msg::GetColumnInfo, std::uintptr_t(column), Arg(&info));
    // The field is returned as stored, not reduced to 0 or 1.
    return info.column.shown;
}

QWidget* CTable::GetPartWindow(int part)
{
    QWidget* window = nullptr;
    // Here a nonzero answer means failure, and then null is returned even if something was written
    // to window. GetListWindow follows the same rule.
    return send(msg::GetPartWindow, std::uintptr_t(part), Arg(&window)) != 0 ? nullptr : window;
}

QWidget* CTable::GetListWindow(int column)
{
    QWidget* window = nullptr;
    return send(msg::GetListWindow, std::uintptr_t(column), Arg(&window)) != 0 ? nullptr : window;
}

CTable::Arg CTable::GetCell(std::int32_t record, int column, void* buffer)
{
    CellBlock block{std::int16_t(column), record, 0, 0, buffer};
    return send(msg::GetCell, 0, Arg(&block));
}

void CTable::SetCell(std::int32_t record, int column, const void* buffer)
{
    CellBlock block{std::int16_t(column), record, 0, 0, const_cast<void*>(buffer)};
    send(msg::SetCell, 0, Arg(&block));
}

std::int32_t CTable::GetSelCount()
{
    CountBlock block;
    send(msg::GetSelCount, 0, Arg(&block));
    return block.count;
}

void CTable::ClearSelection()
{
    send(msg::ClearSelection);
}

CTable::Arg CTable::GetSelRecords(std::int32_t* array, std::int32_t& count)
{
    // The array must have room before this call, so a caller asks GetSelCount first and sizes it
    // by that. The message announces the count in 16 bits, at most 65535.
    count = GetSelCount();
    return send(msg::GetSelRecords, std::uintptr_t(count & 0xffff), Arg(array));
}

CTable::Arg CTable::EndEdit()
{
    return send(msg::EndEdit);
}

void CTable::SetRecordSelected(std::int32_t record, int state)
{
    SelectionBlock block{0, record, std::int16_t(state)};
    send(msg::SetRecordSelected, 0, Arg(&block));
}

void CTable::SetColors(std::uint32_t text, std::uint32_t background)
{
    // The block takes the background before the text, the reverse of this method's parameters;
    // swapping them would still compile, as both are plain numbers.
    ColourBlock block{1, 1, background, text};
    send(msg::SetColors, 0, Arg(&block));
}

CTable::Arg CTable::SetRecordColors(std::int32_t record, std::uint32_t text, std::uint32_t background)
{
    // The colours travel through the buffer pointer of a cell block, which names the record. Both
    // blocks are locals and need to last only for the call.
    ColourBlock colours{1, 1, background, text};
    CellBlock block{0, record, 0, 0, &colours};
    return send(msg::SetRecordColors, 0, Arg(&block));
}

CTable::Arg CTable::HasLayoutValue()
{
    return send(msg::HasLayoutValue);
}

void CTable::SetLayoutValue(std::int32_t value)
{
    send(msg::SetLayoutValue, std::uintptr_t(value));
}

void CTable::GetLayoutValue(std::int32_t* value)
{
    send(msg::GetLayoutValue, 0, Arg(value));
}

void CTable::RedrawCell(std::int32_t record, int column)
{
    // This message takes no block: the column goes in the first argument and the record in the
    // second.
    send(msg::RedrawCell, std::uintptr_t(column), record);
}

void CTable::RedrawRecord(std::int32_t record)
{
    send(msg::RedrawRecord, 1, record);
}

void CTable::SetHeadingColumn(const ColumnDescriptor& descriptor)
{
    send(msg::SetHeadingColumn, 0, Arg(&descriptor));
}

void CTable::SetRedraw(bool on)
{
    send(WM_SETREDRAW, on ? 1 : 0);
}

CTable::Arg CTable::Copy()
{
    return send(WM_COPY);
}

CTable::Arg CTable::Paste()
{
    return send(WM_PASTE);
}

bool CTable::CanPaste()
{
    return send(msg::CanPaste) != 0;
}

// --- dispatch ------------------------------------------------------------------------

CTable::Arg CTable::Dispatch(QWidget* grid, int code, Arg p1, Arg p2, Arg p3)
{
    // An unknown window gives null without adding an entry to the map. That covers notifications
    // sent before Create has registered the grid or after the destructor has removed it.
    CTable* table = tables().value(grid, nullptr);
    if (!table)
        return 0;
    switch (code) {
        case 1:
            return table->OnRecordChanged(p1, p2, p3);
        case 2:
            return table->OnCellEdited(p1, p2, p3);
        case 10:
            return table->OnLeaveCell(p1, p2);
        case 11:
            return table->OnEnterCell(p1, p2);
        case 12:
            return table->OnTopRowChanged(p1, p2, p3);
        case 13:
            return table->OnNotify13(p1, p2, p3);
        case 14:
            return table->OnNotify14(p1, p2, p3);
        case 15:
            return table->OnNotify15(p1, p2, p3);
        case 20:
            // The handler also gets the end of the first record's bytes: with p3 at 1000 and a
            // record size of 40 it receives 1040. The size comes from the local definition, so
            // recordSize must agree with what the grid was given.
            return table->OnFetchRecords(p1, p2, p3, p3 + table->GetRecordSize());
        case 21:
            return table->OnNotify21();
        case 30:
        case 31: {
            // p1 is the grid's block: the record at +0, the column at +4, the size at +8.
            const auto* block = reinterpret_cast<const unsigned char*>(p1);
            std::int32_t record = 0;
            std::int16_t column = 0;
            std::int16_t size = 0;
            // The fields are copied out by fixed offsets, which avoids alignment and aliasing
            // trouble; a change to the grid's block layout must be repeated here.
            std::memcpy(&record, block, 4);
            std::memcpy(&column, block + 4, 2);
            // Parsing leaves before the size is read, because only formatting passes a size on.
            if (code == 31)
                return table->OnParseCell(record, column, p2, p3);
            std::memcpy(&size, block + 8, 2);
            return table->OnFormatCell(record, column, size, p2, p3);
        }
        case 40:
            return table->OnCellButton(p1, p2, p3);
        case 41:
            return table->OnNotify41(p1, p2, p3);
        case 42:
            return table->OnRowEvent(p1, p2, p3);
        case 43:
            return table->OnNotify43(p1, p2, p3);
        case 44:
            return table->OnEditEvent(p1, p2, p3);
        case 45:
            return table->OnNotify45(p1, p2, p3);
        case 50:
            return table->OnNotify50(p1);
        case 51:
            return table->OnNotify51(p1);
        case 52:
            return table->OnPasteBegin(p1, p2);
        case 53:
            return table->OnPasteDone(p1, p2);
        // Codes without a case get the same answer as a handler that is not overridden.
        default:
            return 0;
    }
}

// --- the default handlers: 0, except that the full forms of 30 and 31 call
// their short forms ------------------------------------------------------------------

CTable::Arg CTable::OnRecordChanged(Arg, Arg, Arg)
{
    // A derived table overrides only the notifications it cares about; the others answer 0 to the
    // grid.
    return 0;
}
CTable::Arg CTable::OnCellEdited(Arg, Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnLeaveCell(Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnEnterCell(Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnTopRowChanged(Arg, Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnNotify13(Arg, Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnNotify14(Arg, Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnNotify15(Arg, Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnFetchRecords(Arg, Arg, Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnNotify21()
{
    return 0;
}

CTable::Arg CTable::OnFormatCell(std::int32_t, std::int16_t column, std::int16_t size, Arg p2, Arg p3)
{
    // The record is dropped here. An override that needs it replaces this form, and the short form
    // is then reached only if that override calls it.
    return OnFormatCellShort(column, size, p2, p3);
}

CTable::Arg CTable::OnFormatCellShort(std::int16_t, std::int16_t, Arg, Arg)
{
    return 0;
}

CTable::Arg CTable::OnParseCell(std::int32_t, std::int16_t column, Arg p2, Arg p3)
{
    // Parsing is layered in the same way: a table whose parsing depends only on the column can
    // override OnParseText alone.
    return OnParseText(column, p2, p3);
}

CTable::Arg CTable::OnParseText(std::int16_t, Arg, Arg)
{
    // The end of the chain for code 31 when neither form is overridden; the text is not looked at
    // and p2 and p3 stay untouched.
    return 0;
}
CTable::Arg CTable::OnCellButton(Arg, Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnNotify41(Arg, Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnRowEvent(Arg, Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnNotify43(Arg, Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnEditEvent(Arg, Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnNotify45(Arg, Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnNotify50(Arg)
{
    return 0;
}
CTable::Arg CTable::OnNotify51(Arg)
{
    return 0;
}
CTable::Arg CTable::OnPasteBegin(Arg, Arg)
{
    return 0;
}
CTable::Arg CTable::OnPasteDone(Arg, Arg)
{
    return 0;
}

}  // namespace zolva::shell
