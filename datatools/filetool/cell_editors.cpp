// The field grid's cell editors: their places over the cell and their keys.
#include "datatools/filetool/cell_editors.h"

#include "datatools/filetool/field_grid.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace zolva::datatools {

namespace {

// Other modifiers held at the same time do not matter.
bool withShift(const QKeyEvent* key)
{
    return (key->modifiers() & Qt::ShiftModifier) != 0;
}

bool withCtrl(const QKeyEvent* key)
{
    return (key->modifiers() & Qt::ControlModifier) != 0;
}

// The button's place: the last pixels of the cell, its full height.
QRect buttonPlace(const QRect& cell)
{
    // QRect's right() is the last pixel inside, hence the + 1. For a cell at x 10 and 100 wide,
    // right() is 109, and a button 16 wide would start at 94 and end on 109.
    return QRect(cell.right() + 1 - kCellButtonWidth, cell.top(), kCellButtonWidth, cell.height());
}

}  // namespace

// --- The interface ----------------------------------------------------------------------------

void CCellEditorBase::next(bool forward)
{
    // The editors hold no navigation of their own: this and the calls below pass the key to the
    // grid, which decides what it means.
    grid_->NextCell(forward);
}

void CCellEditorBase::cancel()
{
    grid_->CancelCell();
}

void CCellEditorBase::left()
{
    grid_->MoveLeft();
}

void CCellEditorBase::right()
{
    grid_->MoveRight();
}

void CCellEditorBase::up()
{
    grid_->MoveUp();
}

void CCellEditorBase::down()
{
    grid_->MoveDown();
}

void CCellEditorBase::insertKey(bool shift, bool ctrl)
{
    grid_->InsertKey(shift, ctrl);
}

void CCellEditorBase::deleteKey(bool shift, bool ctrl)
{
    grid_->DeleteKey(shift, ctrl);
}

// The grid gives 0 when no row is selected.
bool CCellEditorBase::rowSelected() const
{
    return grid_->selectedRow() != 0;
}

// Uses the row of the last PlaceAtRow and the fixed column, so it names the cell the editor was
// put on. activateCurrentCell asks the grid for its position instead.
void CCellEditorBase::activateOwnCell()
{
    grid_->ActivateCell(row_, column_);
}

void CCellEditorBase::activateCurrentCell()
{
    grid_->ActivateCell(grid_->currentRow(), grid_->currentColumn());
}

// The column is set at construction; only the row varies as an editor moves.
QRect CCellEditorBase::cellRect(int row) const
{
    return grid_->CellRect(row, column_);
}

// --- Text and name cells ----------------------------------------------------------------------

CCellEdit::CCellEdit(CFieldGrid* grid, int id, int limit, int column) : QLineEdit(grid), CCellEditorBase(grid, column)
{
    setObjectName(QString::number(id));
    // The grid draws the current cell's frame.
    setFrame(false);
    // Counts characters, and cuts text given by SetValue as well as typed text.
    setMaxLength(limit);
    // Stays hidden until SetValue shows it.
    hide();
}

// Hidden while the text changes, so the old value is not seen in the new cell. The focus is set
// after show, and the whole text is selected so that typing replaces it.
void CCellEdit::SetValue(const QString& value)
{
    hide();
    setText(value);
    show();
    setFocus();
    selectAll();
}

// Leaves the editor hidden, so SetValue must follow to show it. The rectangle grows one pixel to
// each side and moves up one: a cell at 10,20 of 100 by 18 gives 9,19 of 102 by 18.
void CCellEdit::PlaceAtRow(int row)
{
    hide();
    setGeometry(cellRect(row).adjusted(-1, -1, 1, -1));
    row_ = row;
}

void CCellEdit::SetEditorFont(const QFont& font)
{
    setFont(font);
    update();
}

// Drops nothing by default; CNameCellEdit overrides it to refuse characters.
bool CCellEdit::drops(QChar) const
{
    return false;
}

// Keys are taken here and not in keyPressEvent because QWidget::event uses Tab and Backtab to move
// the focus before that is called. Returning true ends the key here, while a break hands it on to
// QLineEdit.
bool CCellEdit::event(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QLineEdit::event(event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Tab:
            // Qt usually reports Shift+Tab as Key_Backtab; a Tab that still carries Shift goes
            // back as well.
            next(!withShift(key));
            return true;
        case Qt::Key_Backtab:
            next(false);
            return true;
        case Qt::Key_Escape:
            cancel();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            // Plain arrows move the caret within the text; only with Ctrl do they leave the cell.
            if (!withCtrl(key))
                break;
            if (key->key() == Qt::Key_Left)
                left();
            else
                right();
            return true;
        case Qt::Key_Up:
            up();
            return true;
        case Qt::Key_Down:
            down();
            return true;
        case Qt::Key_Insert:
            insertKey(withShift(key), withCtrl(key));
            return true;
        case Qt::Key_Delete:
            // Without a selected row, Delete edits the text as usual; with one, it is meant for
            // the row and goes to the grid.
            if (!rowSelected())
                break;
            deleteKey(withShift(key), withCtrl(key));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // No action of its own: the text is stored when the cell is left.
            return true;
        default: {
            // Keys such as F1 have an empty text, so the size is tested before front(), which
            // needs at least one character.
            const QString typed = key->text();
            if (typed.size() == 1 && drops(typed.front()))
                return true;
            break;
        }
    }
    return QLineEdit::event(event);
}

// Refuses the blank and the listed signs and lets letters, digits and the underscore through.
// Typing "NET-PAY" leaves "NETPAY".
bool CNameCellEdit::drops(QChar c) const
{
    static const QString dropped = QStringLiteral(" |'\"-+*=/&:");
    return dropped.contains(c);
}

// --- The format cell --------------------------------------------------------------------------

CFormatCell::CFormatCell(CFieldGrid* grid, int id, int limit, int column)
    : QObject(grid),
      CCellEditorBase(grid, column),
      edit_(new QLineEdit(grid)),
      button_(new QPushButton(grid))
{
    // The edit and the button are children of the grid, as this object is, so the grid deletes all
    // three and there is no delete here.
    edit_->setObjectName(QString::number(id));
    edit_->setFrame(false);
    edit_->setMaxLength(limit);
    // The suffix keeps the two object names apart: for id 12 they are "12" and "12Button".
    button_->setObjectName(QString::number(id) + QStringLiteral("Button"));
    button_->setText(QStringLiteral("\u2026"));
    button_->setFocusPolicy(Qt::StrongFocus);
    edit_->hide();
    button_->hide();
    // This object is no widget and gets no keys itself, so it watches both children and sees their
    // events before they do.
    edit_->installEventFilter(this);
    button_->installEventFilter(this);
    connect(button_, &QPushButton::clicked, this, [this] { activateCurrentCell(); });
}

// Same order as in CCellEdit, but both widgets are hidden and shown together. The focus goes to
// the edit, not the button.
void CFormatCell::SetValue(const QString& value)
{
    Hide();
    edit_->setText(value);
    Show();
    edit_->setFocus();
    edit_->selectAll();
}

// The two share the cell without overlapping. For a cell from x 10 to 109 and a button 16 wide,
// the button takes 94 to 109 and the edit 9 to 93. Both stay hidden until SetValue.
void CFormatCell::PlaceAtRow(int row)
{
    Hide();
    const QRect cell = cellRect(row);
    button_->setGeometry(buttonPlace(cell));
    edit_->setGeometry(cell.adjusted(-1, -1, -kCellButtonWidth, -1));
    row_ = row;
}

void CFormatCell::Show()
{
    edit_->show();
    button_->show();
}

void CFormatCell::Hide()
{
    edit_->hide();
    button_->hide();
}

// Only the edit shows the cell's text, so the button keeps its own font.
void CFormatCell::SetEditorFont(const QFont& font)
{
    edit_->setFont(font);
}

// True means the key is used up; false lets the line edit handle it too, as for plain arrows or
// typed characters.
bool CFormatCell::editKey(QKeyEvent* key)
{
    switch (key->key()) {
        case Qt::Key_Tab:
            next(!withShift(key));
            return true;
        case Qt::Key_Backtab:
            next(false);
            return true;
        case Qt::Key_Escape:
            cancel();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (!withCtrl(key))
                return false;
            if (key->key() == Qt::Key_Left)
                left();
            else
                right();
            return true;
        case Qt::Key_Up:
            up();
            return true;
        case Qt::Key_Down:
            down();
            return true;
        case Qt::Key_Insert:
            insertKey(withShift(key), withCtrl(key));
            return false;
        case Qt::Key_Delete:
            // As in CCellEdit, Delete belongs to the text unless a row is selected.
            if (!rowSelected())
                return false;
            deleteKey(withShift(key), withCtrl(key));
            return true;
        default:
            return false;
    }
}

// A button has no caret or text, so the arrows leave the cell without Ctrl and Delete goes to the
// grid without asking for a selected row. Keys not listed return false and reach the button, so
// the space bar still presses it.
bool CFormatCell::buttonKey(QKeyEvent* key)
{
    switch (key->key()) {
        case Qt::Key_Tab:
            next(!withShift(key));
            return true;
        case Qt::Key_Backtab:
            next(false);
            return true;
        case Qt::Key_Left:
            left();
            return true;
        case Qt::Key_Right:
            right();
            return true;
        case Qt::Key_Up:
            up();
            return true;
        case Qt::Key_Down:
            down();
            return true;
        case Qt::Key_Insert:
            insertKey(withShift(key), withCtrl(key));
            return true;
        case Qt::Key_Delete:
            deleteKey(withShift(key), withCtrl(key));
            return true;
        default:
            return false;
    }
}

// Whatever is not handled here goes to the base, which returns false, so both widgets still get
// their paint, mouse and focus events.
bool CFormatCell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::MouseButtonDblClick) {
        // A double click in the edit activates the current cell, as one on the grid does.
        activateCurrentCell();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == edit_)
            return editKey(key);
        if (watched == button_)
            return buttonKey(key);
    }
    return QObject::eventFilter(watched, event);
}

// --- Toggle and options cells -----------------------------------------------------------------

CToggleCell::CToggleCell(CFieldGrid* grid, int id, int column) : QPushButton(grid), CCellEditorBase(grid, column)
{
    setObjectName(QString::number(id));
    setFocusPolicy(Qt::StrongFocus);
    hide();
    connect(this, &QPushButton::clicked, this, [this] { activateCurrentCell(); });
}

// The value is not kept or shown, as the button has no text for it; the call only brings the
// button up and gives it the focus.
void CToggleCell::SetValue(const QString&)
{
    show();
    setFocus();
}

// Covers just the button's strip at the right of the cell, so what the grid draws to its left
// stays visible.
void CToggleCell::PlaceAtRow(int row)
{
    setGeometry(buttonPlace(cellRect(row)));
    row_ = row;
}

// Mouse and other events go to QPushButton, so clicks still work. Key events end here: each branch
// of the switch breaks to the return true below, and the button's own key handling does not run.
bool CToggleCell::event(QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QPushButton::event(event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Only presses act; every other key (the space bar too) is ignored.
    if (event->type() == QEvent::KeyRelease)
        return true;
    switch (key->key()) {
        case Qt::Key_Tab:
            next(!withShift(key));
            break;
        case Qt::Key_Backtab:
            next(false);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Opens the cell this button was placed on, whereas a click opens the grid's current
            // cell.
            activateOwnCell();
            break;
        case Qt::Key_Escape:
            cancel();
            break;
        case Qt::Key_Left:
            left();
            break;
        case Qt::Key_Right:
            right();
            break;
        case Qt::Key_Up:
            up();
            break;
        case Qt::Key_Down:
            down();
            break;
        case Qt::Key_Insert:
            insertKey(withShift(key), withCtrl(key));
            break;
        case Qt::Key_Delete:
            // Not tied to a selected row, since there is no text here that Delete could edit.
            deleteKey(withShift(key), withCtrl(key));
            break;
        default:
            break;
    }
    return true;
}

// CToggleCell ignores the value, so it is stored here before the base shows the button.
void COptionsCell::SetValue(const QString& value)
{
    value_ = value;
    CToggleCell::SetValue(value);
}

}  // namespace zolva::datatools
