// The FOR row painter's controller, row editor and grid.
#include "request/for_painter.h"

#include "platform/ui/message_box.h"
#include "platform/ui/window_codes.h"
#include "request/for_assist.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zolva::request {

namespace {

using zolva::grid::CellBlock;
using zolva::grid::ColumnDescriptor;

// The refusals in a row of leaving a RECAP row's Label cell without a label; one count for the
// whole program.
int labelRefusals = 0;

// Copies the text as Latin-1 into a fixed field, zero-filling the rest and cutting what does not
// fit. A text as long as the field leaves no terminator: a 12-character label fills the 12 bytes
// of the record's label, so such a field must be read back with takeText.
void putText(char* field, std::size_t size, const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    std::memset(field, 0, size);
    std::memcpy(field, bytes.constData(), std::min<std::size_t>(size, static_cast<std::size_t>(bytes.size())));
}

// strnlen stops at the first zero byte or at the field's end, so a field filled to its last byte
// is read without running into the next one.
QString takeText(const char* field, std::size_t size)
{
    return QString::fromLatin1(field, static_cast<qsizetype>(strnlen(field, size)));
}

// Gives the row's own field for a column slot, creating the missing ones on the way. The slot must
// not be negative. Slot 4 on a row with two fields adds three, so the row then holds five.
CDefineField& columnField(CForRow& row, int slot)
{
    // Rows made before a column came may hold fewer fields than the slots given out.
    while (static_cast<int>(row.columnFields.size()) <= slot)
        row.columnFields.push_back(std::make_unique<CDefineField>());
    return *row.columnFields[static_cast<std::size_t>(slot)];
}

// The box belongs to the widget's top-level window; a null widget gives it no owner.
void showBox(QWidget* owner, int textId, int captionId)
{
    ui::setMessageBoxOwner(owner != nullptr ? owner->window() : nullptr);
    ui::messageBox(ForMessageText(textId), ui::MB_OK, ForMessageText(captionId));
}

}  // namespace

// --- controller ----------------------------------------------------------------------

CForRowController::CForRowController(CForRowOwner& owner, QWidget* ownerWindow, const QString& fieldName,
                                     CForRowArray* rows)
    : owner_(owner)
{
    // The window comes before the editor, whose constructor builds the grid inside it and enters
    // the first cell. While that constructor runs editor_ is still null, so the calls it makes
    // back into the controller may use just the window and the owner.
    window_ = new CForAssistWnd(*this, ownerWindow, fieldName);
    QStringList names;
    owner_.ForVerbFieldNames(names);
    editor_ = std::make_unique<CForRowEditor>(*this, *window_, names, rows);
}

CForRowController::~CForRowController()
{
    // The window goes first, while the editor is still alive: the grid inside the window holds a
    // reference to the editor and may call it while being torn down.
    delete window_.data();
    editor_.reset();
}

void CForRowController::Show(bool show)
{
    if (window_)
        window_->setVisible(show);
}

void CForRowController::AddColumn(const QString& fieldName)
{
    changed_ = true;
    editor_->AddColumn(fieldName);
}

void CForRowController::RemoveColumn(const QString& fieldName)
{
    changed_ = true;
    editor_->RemoveColumn(fieldName);
}

bool CForRowController::IsChanged() const
{
    // The change mark lives in two places, here for columns and in the editor for everything it
    // does, so a reader has to join them and ClearChanged has to reset both.
    return changed_ || editor_->IsChanged();
}

void CForRowController::ClearChanged()
{
    changed_ = false;
    editor_->ClearChanged();
}

void CForRowController::ShowTagLine(CForRowValueList& values)
{
    window_->ShowTagLine(values);
}

void CForRowController::ShowRecapLine(CDefineField& field)
{
    window_->ShowRecapLine(field);
}

void CForRowController::ShowDataLine(double& number)
{
    window_->ShowDataLine(number);
}

void CForRowController::SetTagText(const QString& text)
{
    // The way back from the Tag line: the text goes to the editor's current cell, the one entered
    // last, and not to the list that was handed to ShowTagLine.
    editor_->SetTagText(text);
}

void CForRowController::SetRecapExpression(const QString& text)
{
    editor_->SetRecapExpression(text);
}

void CForRowController::SetDataValue(const QString& text)
{
    editor_->SetDataValue(text);
}

void CForRowController::GetRowLabels(QStringList& labels) const
{
    editor_->GetRowLabels(labels);
}

void CForRowController::NotifyRowsChanged()
{
    owner_.NotifyListChanged();
}

void CForRowController::ForwardKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    CForGrid* grid = editor_->grid();
    if (grid == nullptr || grid->gridWindow() == nullptr)
        return;
    // Focus moves to the grid first, which takes it away from the entry line; the key is posted,
    // so the grid handles it after the present key handler has returned. Qt deletes a posted
    // event, hence the bare new. The event carries no text, so the grid's filter cannot take it
    // for a typed character.
    grid->gridWindow()->setFocus(Qt::OtherFocusReason);
    QCoreApplication::postEvent(grid->gridWindow(), new QKeyEvent(QEvent::KeyPress, key, modifiers));
}

void CForRowController::ForwardKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // Focus is left alone here, as the key press has already moved it.
    CForGrid* grid = editor_->grid();
    if (grid != nullptr && grid->gridWindow() != nullptr)
        QCoreApplication::postEvent(grid->gridWindow(), new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

// --- editor --------------------------------------------------------------------------

CForRowEditor::CForRowEditor(CForRowController& controller, CForAssistWnd& window, const QStringList& names,
                             CForRowArray* rows)
    : controller_(controller),
      rows_(rows)
{
    const int n = static_cast<int>(names.size());
    if (rows_ != nullptr) {
        // Merging has to precede Build, which adds one grid record for each row it finds; rows
        // merged later would leave records with no row behind them.
        mergeRecapRows(n);
        // A RECAP row's label is its calculation's name: the engine refuses any other.
        for (int i = 0; i < rows_->GetCount(); ++i) {
            CForRow& row = *rows_->GetAt(i);
            const QString name = row.kind == kForRecap ? row.recap().GetName() : QString();
            const qsizetype open = name.indexOf(QLatin1Char('('));
            // Fills in missing labels. A RECAP row named TOTAL(9), left unmerged because there is
            // no ninth column, gets the label TOTAL; a third row without a name gets R3.
            if (row.tag.isEmpty())
                row.tag = !name.isEmpty() ? name.left(open > 0 ? open : name.size()) : QStringLiteral("R%1").arg(i + 1);
        }
    }
    grid_ = new CForGrid(*this);
    const bool built = grid_->Build(&window);
    window.SetGrid(grid_);
    if (rows_ != nullptr) {
        // The rows keep a pointer to this editor's map, which is why the destructor has to
        // withdraw it.
        rows_->columnMap = &map_;
        // AddGridColumn, called further down for these names, makes the grid column and its slot
        // but touches no row, so the rows get their fields here.
        for (auto& row : rows_->rows)
            row->AddColumnFields(n);
    } else {
        // Without a given list the editor owns one, started with a single tag row, R1.
        ownRows_ = std::make_unique<CForRowArray>();
        rows_ = ownRows_.get();
        rows_->columnMap = &map_;
        AppendRow();
        // Build ran while there were no rows yet, so the record for the first one is added by
        // hand.
        if (built) {
            ForGridRecord record;
            FillRecord(0, &record);
            grid_->AddRecord(&record);
        }
    }
    if (built)
        for (const QString& name : names)
            AddGridColumn(name);
    if (built) {
        grid_->setFocus(Qt::OtherFocusReason);
        grid_->SetCurCell(0, CForGrid::kColumnValue);
        // The first cell is entered as any other, so that its entry line opens with it.
        OnValueCellEntered(0, CForGrid::kColumnValue);
    }
    // AppendRow, AddGridColumn's callers and entering a cell may set the mark during setup; a
    // freshly opened editor counts as unchanged.
    changed_ = false;
}

CForRowEditor::~CForRowEditor()
{
    // The grid refers back to this editor and is deleted before the members it reads.
    delete grid_.data();
    // The list may outlive the editor, so it must not keep the map's address. The comparison
    // leaves alone a map that another editor has put there since.
    if (rows_ != nullptr && rows_->columnMap == &map_)
        rows_->columnMap = nullptr;
    rows_ = nullptr;
}

void CForRowEditor::notify()
{
    controller_.NotifyRowsChanged();
}

// Joins the RECAP rows BASE(1), BASE(2) and so on into one row named BASE with a field per column.
// With two columns, TOTAL(1) stays, is renamed TOTAL and keeps its calculation as field 0;
// TOTAL(2) becomes field 1 of that row and is removed from the list.
void CForRowEditor::mergeRecapRows(int columns)
{
    QString base;
    // The group stays open across rows of other kinds, so a matching RECAP row further down still
    // joins it; a different base name starts a new group. The pointer survives erasing because the
    // list holds pointers to rows, not the rows themselves.
    CForRow* group = nullptr;
    auto& rows = rows_->rows;
    // The loop header has no increment: after an erase the next row has moved into position i and
    // must be looked at there.
    for (std::size_t i = 0; i < rows.size();) {
        CForRow& row = *rows[i];
        const QString name = row.kind == kForRecap ? row.recap().GetName() : QString();
        const qsizetype open = name.indexOf(QLatin1Char('('));
        // Covers a name without a parenthesis (-1), one that starts with it (0), and the rows of
        // other kinds, whose name was taken as empty.
        if (open <= 0) {
            ++i;
            continue;
        }
        // strtol stops at the closing parenthesis, so "2)" gives 2. Text without digits gives 0,
        // which the range test below turns away.
        const QByteArray digits = name.mid(open + 1).toLatin1();
        const long k = std::strtol(digits.constData(), nullptr, 10);
        // A column number below 1 or past the value columns names no column: the row stays.
        if (k < 1 || k > columns) {
            ++i;
            continue;
        }
        const QString rowBase = name.left(open);
        // The calculation is copied out before the row can be erased, and under the base name
        // without its number.
        auto field = std::make_unique<CDefineField>(rowBase, row.recap().GetFormat(), row.recap().GetExpression());
        CForRow* target = group != nullptr && rowBase == base ? group : &row;
        if (target->columnFields.size() < static_cast<std::size_t>(k))
            target->columnFields.resize(static_cast<std::size_t>(k));
        // Resizing a list of pointers leaves empty ones; they are filled so that columnField can
        // dereference a slot without testing it.
        for (auto& slot : target->columnFields)
            if (!slot)
                slot = std::make_unique<CDefineField>();
        // Column numbers start at 1 and fields at 0. Of two rows with the same number, the later
        // one's calculation stays.
        target->columnFields[static_cast<std::size_t>(k - 1)] = std::move(field);
        if (target == group) {
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        group = &row;
        base = rowBase;
        // The first row of a group is kept and loses its column number; StoreRecord later gives
        // the column fields their numbered names again.
        row.recap().SetName(rowBase);
        ++i;
    }
}

bool CForRowEditor::AddGridColumn(const QString& name)
{
    // False means that no column was made, either because the grid was not built or because it is
    // full.
    if (!grid_ || !grid_->isReady())
        return false;
    // The grid has ten value columns; a column past them is refused, not written over another.
    if (grid_->nextValueColumn() > CForGrid::kLastValueColumn) {
        ui::setMessageBoxOwner(grid_->window());
        ui::messageBox(ForMessageText(formsg::kForTooManyColumns, name), ui::MB_OK | ui::MB_ICONEXCLAMATION,
                       ForMessageText(formsg::kGridCaption));
        return false;
    }
    // Three numbers are in play: the grid column, the slot that indexes the rows' data, and the
    // position among the shown columns that the map translates into a slot. If A and B were added
    // and A removed, a new C is the third grid column but the second position.
    const int column = grid_->nextValueColumn();
    const int slot = map_.AllocSlot();
    // The map counts the shown value columns only: a removed column's element is gone, so the
    // new column takes the next element after the shown ones.
    map_.SetSlot(CForColumnMap::kBase + map_.GetColumnCount(), slot);
    grid::TABLESETCOLHEADING(grid_->gridWindow(), column, name.toLatin1().constData());
    grid_->ShowColumn(column);
    // RemoveColumn hides a column without moving this counter back, so the limit of ten counts the
    // columns added, not those on show.
    grid_->advanceValueColumn();
    return true;
}

void CForRowEditor::AddColumn(const QString& name)
{
    changed_ = true;
    if (!grid_ || !grid_->isReady() || grid_->nextValueColumn() > CForGrid::kLastValueColumn) {
        AddGridColumn(name);  // the refusal's message
        return;
    }
    // The rows get the extra field only once the column is known to fit; otherwise their fields
    // would outnumber the columns.
    for (auto& row : rows_->rows)
        row->AddColumnFields(1);
    AddGridColumn(name);
    notify();
}

void CForRowEditor::RemoveColumn(const QString& name)
{
    changed_ = true;
    if (grid_ && grid_->isReady()) {
        // The shown column of that heading (a removed one stays in the grid, hidden).
        int shownIndex = 0;
        // Counts shown columns along the way, because the map is indexed by them. With A hidden
        // and B and C shown, C is the third grid column but has shownIndex 1.
        for (int c = CForGrid::kFirstValueColumn; c < grid_->nextValueColumn(); ++c) {
            if (grid_->IsColumnShown(c) == 0)
                continue;
            // An answer other than c is a heading found elsewhere and is passed over, so the hit
            // is a column already known to be shown.
            if (grid::TABLEFINDCOLHEADING(grid_->gridWindow(), name.toLatin1().constData(), c) == c) {
                // Frees the map's element only; what the rows hold for that slot is not touched
                // here.
                map_.FreeColumn(CForColumnMap::kBase + shownIndex);
                grid_->HideColumn(c);
                break;
            }
            ++shownIndex;
        }
    }
    notify();
}

void CForRowEditor::AppendRow()
{
    // Changes the list alone: the caller adds the matching grid record. With three rows present
    // the new one is labelled R4.
    changed_ = true;
    rows_->rows.push_back(std::make_unique<CForRow>(QStringLiteral("R%1").arg(rows_->GetCount() + 1), kForTag,
                                                    QString(), map_.GetColumnCount()));
    notify();
}

void CForRowEditor::InsertRow(int index)
{
    changed_ = true;
    // An index equal to the row count is allowed and puts the row at the end.
    index = std::clamp(index, 0, rows_->GetCount());
    rows_->rows.insert(
        rows_->rows.begin() + index,
        std::make_unique<CForRow>(QStringLiteral("R%1").arg(index + 1), kForTag, QString(), map_.GetColumnCount()));
    notify();
}

void CForRowEditor::DeleteRow(int index)
{
    if (index < 0 || index >= GetRowCount())
        return;
    changed_ = true;
    rows_->rows.erase(rows_->rows.begin() + index);
    notify();
}

// Writes the grid's view of a row. The type, title and label are text; the other fields hold the
// row's number from 1, with 0 meaning no row. Row index 4 stores 5, and OnFormatCellShort
// subtracts 1 again to find the row. The index must be valid, as it is not tested here.
void CForRowEditor::FillRecord(int index, void* buffer) const
{
    auto* record = static_cast<ForGridRecord*>(buffer);
    std::memset(record, 0, sizeof(ForGridRecord));
    const CForRow& row = *rows_->GetAt(index);
    // One byte is held back, so that the type keeps a terminating zero from the memset above.
    putText(record->type, sizeof(record->type) - 1, ForRowKindName(row.kind));
    record->value = index + 1;
    putText(record->title, sizeof(record->title), row.title);
    // A RECAP row shows its calculation's name, which can be empty while its tag is not.
    putText(record->label, sizeof(record->label), row.kind == kForRecap ? row.recap().GetName() : row.tag);
    record->options = index + 1;
    for (auto& word : record->columns)
        word = static_cast<std::int16_t>(index + 1);
}

// Takes a record back into its row. Only the type, title and label are read; the row numbers in
// the other fields are ignored. A record past the last row is dropped, so a new row has to be
// appended before its record is stored.
void CForRowEditor::StoreRecord(int index, const void* buffer)
{
    if (index < 0 || index >= GetRowCount())
        return;
    changed_ = true;
    const auto* record = static_cast<const ForGridRecord*>(buffer);
    CForRow& row = *rows_->GetAt(index);
    // Has to be read before ChangeKind, since the label is handled differently for a row that has
    // just become a RECAP.
    const bool wasRecap = row.kind == kForRecap;
    const std::int16_t kind = ForRowKindFromName(takeText(record->type, sizeof(record->type)));
    if (kind != row.kind)
        row.ChangeKind(kind);
    const QString label = takeText(record->label, sizeof(record->label));
    row.tag = label;
    if (wasRecap && row.kind == kForRecap) {
        row.recap().SetName(label);
        // Numbers follow the shown positions while the storage follows the slots: the label TOTAL
        // with two shown columns names their fields TOTAL(1) and TOTAL(2), whichever slots they
        // use.
        for (int p = 0; p < map_.GetColumnCount(); ++p)
            columnField(row, map_.GetSlot(CForColumnMap::kBase + p))
                .SetName(QString::asprintf("%s(%d)", label.toLatin1().constData(), p + 1));
    } else if (row.kind == kForRecap) {
        // A row turned into a RECAP starts without a name, and that is what makes the next cell
        // entry send the user to the Label cell.
        row.recap().SetName(QString());
    }
    row.title = takeText(record->title, sizeof(record->title));
}

// After an insert or a delete the records further down still carry their old row numbers, so they
// are written anew from the given index on.
void CForRowEditor::RefreshRecords(int from)
{
    if (!grid_ || !grid_->isReady())
        return;
    ForGridRecord record;
    // The grid and the list can differ in length for a moment; the smaller count keeps both
    // accesses in range.
    const int count = std::min<int>(GetRowCount(), grid_->GetRecordCount());
    for (int i = std::max(0, from); i < count; ++i) {
        FillRecord(i, &record);
        grid_->SetRecord(i, &record);
    }
    grid_->gridWindow()->update();
}

void CForRowEditor::GoToLabelCell(int record)
{
    // Both the row's tag and the shown cell are emptied, so that OnLeaveCell, which tests the tag,
    // holds the user there until a label is typed.
    rows_->GetAt(record)->tag.clear();
    const char empty[12] = {};
    grid_->SetCell(record, CForGrid::kColumnLabel, empty);
    grid_->RedrawCellNow(record, CForGrid::kColumnLabel);
    // Moving comes last, so that the cell is already blank when it becomes current.
    grid_->SetCurCell(record, CForGrid::kColumnLabel);
}

// Opens the entry line that suits the row and column. The cell recorded here is the one that
// SetTagText, SetRecapExpression and SetDataValue write to later. Entering a cell is enough to
// mark the editor changed.
void CForRowEditor::OnValueCellEntered(int record, int column)
{
    if (record < 0 || record >= GetRowCount())
        return;
    changed_ = true;
    currentRow_ = record;
    currentColumn_ = column;
    CForRow& row = *rows_->GetAt(record);
    // Meaningful for the value columns only; the branches for the Value column do not use it.
    const int position = column - CForGrid::kFirstValueColumn;
    switch (row.kind) {
        case kForTag:
            if (column == CForGrid::kColumnValue)
                controller_.ShowTagLine(row.values());
            break;
        case kForRecap:
            if (row.recap().GetName().isEmpty())
                GoToLabelCell(record);
            else if (column == CForGrid::kColumnValue)
                controller_.ShowRecapLine(row.recap());
            else
                controller_.ShowRecapLine(columnField(row, map_.GetSlot(CForColumnMap::kBase + position)));
            break;
        case kForData:
            if (column != CForGrid::kColumnValue) {
                const int slot = map_.GetSlot(CForColumnMap::kBase + position);
                if (slot < 0)
                    break;
                // The list grows before the reference is taken, because growing can move its
                // elements and would leave an earlier reference dangling.
                while (static_cast<int>(row.numbers().size()) <= slot)
                    row.numbers().push_back(0);
                controller_.ShowDataLine(row.numbers()[static_cast<std::size_t>(slot)]);
            }
            break;
        default:
            break;
    }
}

void CForRowEditor::OnOtherCellEntered(int record)
{
    if (record < 0 || record >= GetRowCount())
        return;
    // currentRow_ is left as it was, so text still coming from an entry line goes to the value
    // cell it was opened for. A nameless RECAP row sends the user to its label from these cells
    // too.
    const CForRow& row = *rows_->GetAt(record);
    if (row.kind == kForRecap && row.recap().GetName().isEmpty())
        GoToLabelCell(record);
}

// Decides whether the user may move on: 0 lets the move happen, 3 refuses it. The order matters:
// the old record is stored first, so that the label test sees what was just typed, and a row is
// appended before the new position is checked.
std::int16_t CForRowEditor::OnLeaveCell(int oldRecord, int oldColumn, bool modified, int newRecord)
{
    if (GetRowCount() > 0 && modified && oldRecord >= 0 && oldRecord < GetRowCount()) {
        ForGridRecord record;
        grid_->GetRecord(oldRecord, &record);
        StoreRecord(oldRecord, &record);
        notify();
        // Storing can alter the row, for example by emptying the name of a new RECAP, so the
        // record is filled again from it.
        FillRecord(oldRecord, &record);
        grid_->SetRecord(oldRecord, &record);
        grid_->RedrawRecordNow(oldRecord);
    }
    // Moving to the line just below the last row creates that row: with three rows, record 3
    // becomes R4.
    if (newRecord == GetRowCount()) {
        AppendRow();
        ForGridRecord record;
        FillRecord(newRecord, &record);
        grid_->AddRecord(&record);
    }
    if (oldColumn == CForGrid::kColumnLabel && oldRecord >= 0 && oldRecord < GetRowCount()) {
        const CForRow& row = *rows_->GetAt(oldRecord);
        // Twelve blanks are a full label of spaces. An empty tag or one of blanks alone compares
        // as less or equal and is refused, while "A" compares greater and passes.
        if (row.kind == kForRecap && row.tag.compare(QString(12, QLatin1Char(' '))) <= 0) {
            QApplication::beep();
            // The first two refusals only beep; from the third on the message appears as well,
            // until a permitted move resets the count.
            if (++labelRefusals >= 3)
                showBox(grid_, formsg::kLabelMissing, formsg::kLabelMissingCaption);
            return 3;
        }
    }
    // Reached after the append above, so this turns away just the positions further down: with
    // three rows, a move to record 5.
    if (newRecord > GetRowCount())
        return 3;
    labelRefusals = 0;
    return 0;
}

void CForRowEditor::GetCellText(int row, int column, QString& out) const
{
    out.clear();
    if (row < 0 || row >= GetRowCount())
        return;
    // Tag rows show a fixed word in the value columns; RECAP and DATA rows look up their slot, and
    // the other kinds stay blank.
    const CForRow& forRow = *rows_->GetAt(row);
    if (forRow.kind == kForTag)
        out = QStringLiteral("<DATA>");
    else if (forRow.kind == kForRecap || forRow.kind == kForData)
        forRow.GetColumnText(map_.GetSlot(CForColumnMap::kBase + column - CForGrid::kFirstValueColumn), out);
}

void CForRowEditor::SetTagText(const QString& text)
{
    if (currentRow_ < 0 || currentRow_ >= GetRowCount())
        return;
    CForRow& row = *rows_->GetAt(currentRow_);
    if (row.kind != kForTag)
        return;
    // The line replaces the whole list, so the old values go before the text is taken apart.
    row.values().clear();
    // A piece wholly between apostrophes is a value the line showed quoted: it is taken back
    // without its quotes, so that showing and storing a value leaves it as it was.
    const auto unquote = [](QString piece) {
        // The length test keeps a lone apostrophe from counting as both the opening and the
        // closing one. 'IT''S' comes back as IT'S.
        if (piece.size() >= 2 && piece.startsWith(QLatin1Char('\'')) && piece.endsWith(QLatin1Char('\''))) {
            piece = piece.mid(1, piece.size() - 2);
            piece.replace(QStringLiteral("''"), QStringLiteral("'"));
        }
        return piece;
    };
    // An empty line leaves the row without values (written TAG_MISSING), never with an empty
    // value that would write an empty row.
    if (!text.isEmpty()) {
        static const QString orWord = QStringLiteral(" OR ");
        static const QString toWord = QStringLiteral(" TO ");
        qsizetype start = 0;
        for (;;) {
            // The words count only with a blank on both sides, in upper or lower case. In "A OR B
            // TO C" the first search finds 1, giving the piece "A"; the next starts at 5 and finds
            // nothing, so the rest, "B TO C", becomes the range from B to C.
            const qsizetype at = text.indexOf(orWord, start, Qt::CaseInsensitive);
            const QString piece = text.mid(start, at < 0 ? -1 : at - start);
            const qsizetype to = piece.indexOf(toWord, 0, Qt::CaseInsensitive);
            // A piece that starts with the word has no lower end, so it is kept as a single value.
            if (to > 0)
                row.values().push_back(
                    std::make_unique<CForRowValue>(unquote(piece.left(to)), unquote(piece.mid(to + toWord.size()))));
            else
                row.values().push_back(std::make_unique<CForRowValue>(unquote(piece), QString()));
            if (at < 0)
                break;
            start = at + orWord.size();
        }
    }
    notify();
    grid_->RedrawCellNow(currentRow_, currentColumn_);
}

void CForRowEditor::SetRecapExpression(const QString& text)
{
    if (currentRow_ < 0 || currentRow_ >= GetRowCount())
        return;
    CForRow& row = *rows_->GetAt(currentRow_);
    if (row.kind != kForRecap)
        return;
    // Editing the Value cell overwrites the expressions of the shown columns too, including those
    // set one by one before; editing a value column changes only that one.
    if (currentColumn_ == CForGrid::kColumnValue) {
        row.recap().SetExpression(text);
        for (int p = 0; p < map_.GetColumnCount(); ++p)
            columnField(row, map_.GetSlot(CForColumnMap::kBase + p)).SetExpression(text);
        grid_->RedrawRecordNow(currentRow_);
    } else {
        const int slot = map_.GetSlot(CForColumnMap::kBase + currentColumn_ - CForGrid::kFirstValueColumn);
        // A column without a slot has no field to write to.
        if (slot >= 0)
            columnField(row, slot).SetExpression(text);
        grid_->RedrawCellNow(currentRow_, currentColumn_);
    }
    notify();
}

void CForRowEditor::SetDataValue(const QString& text)
{
    if (currentRow_ < 0 || currentRow_ >= GetRowCount() || currentColumn_ == CForGrid::kColumnValue)
        return;
    CForRow& row = *rows_->GetAt(currentRow_);
    const int slot = map_.GetSlot(CForColumnMap::kBase + currentColumn_ - CForGrid::kFirstValueColumn);
    if (row.kind == kForData && slot >= 0) {
        const QByteArray bytes = text.toLatin1();
        char* stop = nullptr;
        const double value = std::strtod(bytes.constData(), &stop);
        // The number may be followed by the end of the text or by white space: "12.5" and "12 kg"
        // are taken, the latter as 12, while "12x" leaves the old number. An empty line converts
        // to nothing and stores 0.
        if (*stop == '\0' || *stop == ' ' || *stop == '\t' || *stop == '\r' || *stop == '\n') {
            while (static_cast<int>(row.numbers().size()) <= slot)
                row.numbers().push_back(0);
            row.numbers()[static_cast<std::size_t>(slot)] = value;
            grid_->RedrawCellNow(currentRow_, currentColumn_);
        }
    }
    notify();
}

void CForRowEditor::GetRowLabels(QStringList& labels) const
{
    // Appends to the caller's list without clearing it, and skips bar, text and page rows.
    for (int i = 0; i < GetRowCount(); ++i) {
        const CForRow& row = *rows_->GetAt(i);
        if (row.kind == kForTag || row.kind == kForRecap || row.kind == kForData || row.kind == kForPickup)
            labels << row.tag;
    }
}

void CForRowEditor::EditValue(int record)
{
    if (record < 0 || record >= GetRowCount())
        return;
    CForRow& row = *rows_->GetAt(record);
    if (row.kind == kForBar) {
        // The typed character is 0 when a click opened the editor, and otherwise the key that did,
        // for the dialog to start from.
        CForOperatorDlg dialog(grid_, row, grid_->typedCharacter());
        dialog.DoModal();
    } else if (row.kind == kForText) {
        CForTextDlg dialog(grid_, row, grid_->typedCharacter());
        dialog.DoModal();
    } else if (row.kind == kForPickup) {
        // The answer is not needed: the row is redrawn by OnCellButton whether or not a file was
        // chosen.
        ChooseForPickupFile(grid_, row);
    }
    // Done for every kind of row, so the grid has the keyboard again once a dialog has closed.
    grid_->setFocus(Qt::OtherFocusReason);
}

void CForRowEditor::EditOptions(int record)
{
    if (record < 0 || record >= GetRowCount())
        return;
    CForOptionsDlg dialog(grid_, *rows_->GetAt(record));
    dialog.DoModal();
    // The grid's current record is stored into its row afterwards, and it is asked for anew
    // instead of being assumed to be the edited one.
    std::int32_t current = 0;
    int column = 0;
    grid_->GetCurCell(current, column);
    if (current >= 0 && current < GetRowCount()) {
        ForGridRecord buffer;
        grid_->GetRecord(current, &buffer);
        StoreRecord(current, &buffer);
    }
    grid_->setFocus(Qt::OtherFocusReason);
}

// --- grid ----------------------------------------------------------------------------

const QStringList& CForGrid::kindWords()
{
    // StoreRecord turns the chosen word back into a kind through ForRowKindFromName, so the two
    // must agree, and a word must fit the record's 8-byte type field.
    static const QStringList words{QStringLiteral("Tag"),  QStringLiteral("Recap"), QStringLiteral("Bar"),
                                   QStringLiteral("Text"), QStringLiteral("Data"),  QStringLiteral("Pickup"),
                                   QStringLiteral("Page")};
    return words;
}

CForGrid::CForGrid(CForRowEditor& editor) : editor_(editor)
{
    // Offset and length describe the bytes of ForGridRecord and must follow its layout: 8 for the
    // type, 4 for the value, 40 for the title, 12 for the label and 4 for the options, which ends
    // at 68.
    struct Column {
        const char* heading;
        std::int16_t type, access, width, shown, offset, length;
    };
    // The As and Label columns (and the kind list) are edited in place; the Value, Options
    // and value columns are drawn by the owner and edited through the entry lines and dialogs.
    const Column fixed[5] = {
        {"Type", grid::kColumnDropDown, grid::kColumnEditable, 8, 1, 0, 8},
        {"Value", grid::kColumnOwner, grid::kColumnReadOnly, 8, 1, 8, 4},
        {"As", grid::kColumnText, grid::kColumnEditable, 8, 1, 12, 40},
        {"Label", grid::kColumnText, grid::kColumnEditable, 8, 1, 52, 12},
        {"Options", grid::kColumnOwner, grid::kColumnReadOnly, 8, 1, 64, 4},
    };
    for (int c = 0; c < 5; ++c) {
        ColumnDescriptor& d = columns_[c];
        d.type = fixed[c].type;
        d.access = fixed[c].access;
        d.width = fixed[c].width;
        d.shown = fixed[c].shown;
        d.offset = fixed[c].offset;
        d.length = fixed[c].length;
        std::snprintf(d.title, sizeof(d.title), "%s", fixed[c].heading);
    }
    // The ten value columns start hidden, and AddGridColumn gives them a heading and shows them.
    // Each is a 2-byte row number from offset 68 on, so the last begins at 86 and the record ends
    // at 88.
    for (int k = 0; k < 10; ++k) {
        ColumnDescriptor& d = columns_[5 + k];
        d.type = grid::kColumnOwner;
        d.access = grid::kColumnReadOnly;
        d.width = 10;
        d.shown = 0;
        d.offset = static_cast<std::int16_t>(68 + 2 * k);
        d.length = 2;
        std::snprintf(d.title, sizeof(d.title), "COL %d", k);
    }
}

CForGrid::~CForGrid() = default;

// Creates the grid in the window and loads the rows. On failure it shows a message and returns
// false with ready_ still unset, which makes the editor's column and refresh methods leave the
// grid alone.
bool CForGrid::Build(QWidget* parent)
{
    const QRect client = parent->rect();
    if (!grid::isGridClassRegistered())
        grid::TABLEINSTALL();
    // Leaves 30 pixels free above and 40 below: a window 300 high gets a grid of 230. A window
    // that is too low gives height 0, not a negative one.
    if (!Create(ui::WS_VISIBLE | ui::WS_BORDER, QRect(0, 30, client.width(), std::max(0, client.height() - 70)), parent,
                999)) {
        showBox(parent, formsg::kGridOtherError, formsg::kGridCaption);
        return false;
    }
    // The definition has to be complete before SetTableDef is called. Its 15 columns are the five
    // fixed ones and the ten value columns.
    grid::TableDef& def = definition();
    def.style = 0x2015;
    def.style2 = 0x1009;
    def.font = grid::stockFixedFont();
    def.bufferSize = 8000;
    def.reserved18 = 100;
    def.recordSize = sizeof(ForGridRecord);
    def.columnCount = 15;
    def.columns = columns_;
    const Arg answer = SetTableDef();
    if (answer != 0) {
        const int text = answer == grid::kErrTooLarge        ? formsg::kGridRefused
                         : answer == grid::kErrBadDefinition ? formsg::kGridBadDefinition
                                                             : formsg::kGridOtherError;
        showBox(gridWindow(), text, formsg::kGridCaption);
        return false;
    }
    nextValueColumn_ = kFirstValueColumn;
    ForGridRecord record;
    // Covers a list that was handed in; for a list of its own the editor has no row yet and adds
    // the record itself.
    for (int i = 0; i < editor_.GetRowCount(); ++i) {
        editor_.FillRecord(i, &record);
        AddRecord(&record);
    }
    kindList_ = qobject_cast<QComboBox*>(GetListWindow(kColumnType));
    // The cast gives null when the part is missing or of another class, and the list then stays as
    // it is.
    if (kindList_ != nullptr) {
        kindList_->clear();
        kindList_->addItems(kindWords());
    }
    labelEdit_ = qobject_cast<QLineEdit*>(GetPartWindow(kColumnLabel));
    asEdit_ = qobject_cast<QLineEdit*>(GetPartWindow(kColumnAs));
    for (auto [edit, limit, column] :
         {std::tuple{labelEdit_, 12, int(kColumnLabel)}, std::tuple{asEdit_, 40, int(kColumnAs)}}) {
        if (edit == nullptr)
            continue;
        // The limits equal the sizes of the label and title fields, so typed text is not cut when
        // it goes into the record.
        edit->setMaxLength(limit);
        edit->installEventFilter(this);
        // textEdited reports the user's typing but not text set by the program, so loading a cell
        // into the edit stores nothing.
        connect(edit, &QLineEdit::textEdited, this, [this, edit, column] { storeFromEdit(edit, column); });
    }
    SetLayoutValue(0);
    typed_ = 0;
    gridWindow()->installEventFilter(this);
    // Set last, since the key filter and the editor's grid methods rely on everything above.
    ready_ = true;
    return true;
}

void CForGrid::RedrawCellNow(int record, int column)
{
    RedrawCell(record, column);
    // repaint draws at once, where update would wait for the event loop.
    if (gridWindow() != nullptr)
        gridWindow()->repaint();
}

void CForGrid::RedrawRecordNow(int record)
{
    RedrawRecord(record);
    if (gridWindow() != nullptr)
        gridWindow()->repaint();
}

void CForGrid::storeFromEdit(QLineEdit* edit, int column)
{
    // The row follows each keystroke of the As and Label edits.
    std::int32_t record = 0;
    int current = 0;
    GetCurCell(record, current);
    // Ignores an edit whose column is not the current one, and the line below the last row, which
    // has no row yet.
    if (current != column || record < 0 || record >= editor_.GetRowCount())
        return;
    // Starts from the grid's own record and replaces one field, because StoreRecord takes the
    // type, title and label together.
    ForGridRecord buffer;
    GetRecord(record, &buffer);
    if (column == kColumnAs)
        putText(buffer.title, sizeof(buffer.title), edit->text());
    else
        putText(buffer.label, sizeof(buffer.label), edit->text());
    editor_.StoreRecord(record, &buffer);
}

// Handles Insert and Delete; true means that the key is used up.
bool CForGrid::rowKey(QKeyEvent* key)
{
    std::int32_t record = 0;
    int column = 0;
    GetCurCell(record, column);
    if (key->key() == Qt::Key_Insert) {
        // The position just after the last row is accepted, so a row can be inserted at the end;
        // anything further is swallowed without effect.
        if (record < 0 || record > editor_.GetRowCount())
            return true;
        // The open edit ends before the rows shift; afterwards the same record number would mean a
        // different row.
        EndEdit();
        editor_.InsertRow(record);
        ForGridRecord buffer;
        editor_.FillRecord(record, &buffer);
        InsertRecord(record, &buffer);
        editor_.RefreshRecords(record + 1);
        return true;
    }
    // Delete: the selected records, from the last to the first; without a selection the key
    // does what it does in the cell.
    const std::int32_t count = GetSelCount();
    if (count <= 0)
        return false;
    std::vector<std::int32_t> selected(static_cast<std::size_t>(count));
    // Passes the room available and gets back the number delivered, which is then held within the
    // array.
    std::int32_t got = count;
    GetSelRecords(selected.data(), got);
    selected.resize(static_cast<std::size_t>(std::clamp(got, 0, count)));
    std::sort(selected.begin(), selected.end());
    EndEdit();
    ClearSelection();
    // Going from the last to the first keeps the remaining numbers valid: with 1 and 3 selected,
    // deleting 1 first would turn 3 into 2.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (*it >= editor_.GetRowCount())
            continue;
        DeleteRecord(*it);
        editor_.DeleteRow(*it);
    }
    // Rows above the first deleted one kept their numbers, so refreshing starts there.
    if (!selected.empty())
        editor_.RefreshRecords(selected.front());
    return true;
}

bool CForGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && ready_) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A Delete without a selection is not used up by rowKey and goes on to the normal
        // handling.
        if (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete)
            if (rowKey(key))
                return true;
        // Keys typed into the As and Label edits pass through this filter as well and must reach
        // those edits.
        if (watched == gridWindow()) {
            std::int32_t record = 0;
            int column = 0;
            GetCurCell(record, column);
            const QString text = key->text();
            if (column == kColumnValue && !text.isEmpty() && text.at(0).isPrint() &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                // A character typed on the Value cell opens the row's value editor, preset to it.
                typed_ = text.at(0).toLatin1();
                // Imitates a click in the form OnCellButton expects: the column type in the upper
                // half and a zero flag in the lower.
                OnCellButton(record, kColumnValue, Arg(grid::kColumnOwner) << 16);
                // Cleared once the editor has closed, so that a later click opens it without a
                // preset character.
                typed_ = 0;
                return true;
            }
        }
    }
    return CTable::eventFilter(watched, event);
}

CForGrid::Arg CForGrid::OnRecordChanged(Arg p1, Arg p2, Arg p3)
{
    const auto record = static_cast<std::int32_t>(p1);
    *reinterpret_cast<std::int32_t*>(p2) = record;
    if (record >= editor_.GetRowCount()) {
        // The row must exist before the store below, which ignores records past the end.
        editor_.AppendRow();
        // The grid adds the record after this answer; its row references follow then.
        QTimer::singleShot(0, this, [this, record] { editor_.RefreshRecords(record); });
    }
    editor_.StoreRecord(record, reinterpret_cast<const void*>(p3));
    return 0;
}

CForGrid::Arg CForGrid::OnLeaveCell(Arg p1, Arg p2)
{
    const auto* from = reinterpret_cast<const CellBlock*>(p1);
    const auto* to = reinterpret_cast<const CellBlock*>(p2);
    // Either mark means that the record may hold something its row lacks, so both lead to a store.
    return editor_.OnLeaveCell(from->record, from->column, from->cellModified != 0 || from->recordModified != 0,
                               to->record);
}

CForGrid::Arg CForGrid::OnEnterCell(Arg, Arg p2)
{
    const auto* to = reinterpret_cast<const CellBlock*>(p2);
    // The Value cell and the value columns have entry lines; the remaining cells need just the
    // check for a missing label.
    if (to->column == kColumnValue || to->column >= kFirstValueColumn)
        editor_.OnValueCellEntered(to->record, to->column);
    else
        editor_.OnOtherCellEntered(to->record);
    return 0;
}

CForGrid::Arg CForGrid::OnFetchRecords(Arg p1, Arg p2, Arg p3, Arg)
{
    auto* buffer = reinterpret_cast<std::byte*>(p3);
    // Fills the records from p1 up to but not including p2. Those past the last row are zeroed,
    // and a row number of 0 draws as an empty cell.
    for (auto r = static_cast<std::int32_t>(p1); r < static_cast<std::int32_t>(p2);
         ++r, buffer += sizeof(ForGridRecord)) {
        if (r < editor_.GetRowCount())
            editor_.FillRecord(r, buffer);
        else
            std::memset(buffer, 0, sizeof(ForGridRecord));
    }
    return 0;
}

CForGrid::Arg CForGrid::OnFormatCellShort(std::int16_t column, std::int16_t size, Arg p2, Arg p3)
{
    auto* out = reinterpret_cast<char*>(p3);
    if (out == nullptr || size <= 0)
        return 0;
    // The field holds references, never text: the cell shows what the row gives, or nothing.
    out[0] = '\0';
    const auto* field = reinterpret_cast<const char*>(p2);
    if (field == nullptr || editor_.GetRowCount() == 0)
        return 0;
    QString text;
    if (column == kColumnValue || column == kColumnOptions) {
        std::int32_t reference = 0;
        // Copied byte by byte, as the field pointer need not be aligned for an integer.
        std::memcpy(&reference, field, sizeof(reference));
        // Zero means no row, and a number above the count can remain from before a delete; both
        // leave the cell blank.
        if (reference <= 0 || reference > editor_.GetRowCount())
            return 0;
        const CForRow& row = *editor_.rows()->GetAt(reference - 1);
        if (column == kColumnValue)
            row.GetValueText(text);
        else
            row.GetOptionsText(text);
    } else if (column >= kFirstValueColumn) {
        std::int16_t word = 0;
        std::memcpy(&word, field, sizeof(word));
        // GetCellText checks the upper bound itself, so only 0 is sorted out here.
        if (word != 0)
            editor_.GetCellText(word - 1, column, text);
    }
    // One byte of the buffer is kept for the terminator set on the next line; longer text is cut.
    putText(out, static_cast<std::size_t>(size - 1), text);
    out[size - 1] = '\0';
    return 0;
}

CForGrid::Arg CForGrid::OnCellButton(Arg p1, Arg p2, Arg p3)
{
    // The upper half of p3 holds the column type and the lower half a flag; only owner-drawn cells
    // with flag 0 are handled.
    const int code = static_cast<int>((p3 >> 16) & 0xffff);
    const int flag = static_cast<int>(p3 & 0xffff);
    if (code != grid::kColumnOwner || flag != 0)
        return 0;
    const auto record = static_cast<int>(p1);
    const auto column = static_cast<int>(p2);
    // A click on the value cell that is already current opens its entry line again, once the
    // line closed when the keyboard input left it.
    if ((column == kColumnValue || column >= kFirstValueColumn) && record >= 0 && record < editor_.GetRowCount()) {
        const std::int16_t kind = editor_.rows()->GetAt(record)->kind;
        if (kind == kForTag || kind == kForRecap || kind == kForData)
            editor_.OnValueCellEntered(record, column);
    }
    // For tag, RECAP and DATA rows EditValue opens no dialog, since their entry line was opened
    // above.
    if (column == kColumnValue)
        editor_.EditValue(record);
    else if (column == kColumnOptions)
        editor_.EditOptions(record);
    else
        return 0;
    // The dialogs are modal, so the row already has its new content when the cell is redrawn.
    RedrawCellNow(record, column);
    return 0;
}

}  // namespace zolva::request
