// The field grid: the column sets, the attribute table, the commit rules and the navigation.
#include "datatools/filetool/field_grid.h"

#include "datatools/filetool/cell_editors.h"
#include "datatools/filetool/field_options_dlg.h"
#include "datatools/filetool/file_tool_beep.h"
#include "datatools/filetool/master_save.h"

#include "platform/engineif/czolva.h"
#include "platform/schema/master_file.h"
#include "platform/schema/master_segment.h"
#include "request/format_dlg.h"
#include "shell/shell_object.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <array>
#include <cstring>

namespace zolva::datatools {

using schema::CMASTERFIELD;
using schema::CMASTERSEGMENT;

namespace {

// MoveRight and MoveDown stop at kLastNavigableRow. GoTo has no such limit, so a click can still
// reach a field further down.
constexpr int kRows = 1500;
constexpr int kLastNavigableRow = 256;
constexpr int kNameLimit = 66;
constexpr int kFormatLimit = 15;
// This is both the heading of the options column and the ruler for its marks. DrawRow splits it
// into words and matches them by position with its array of five flags, so a word added, removed
// or moved here needs the same change there.
const QString kOptionsHeading = QStringLiteral("Title   Help   Desc   Accepts   Group");

std::string text8(const QString& text)
{
    return text.toStdString();
}

// Capitals of the letters a to z only.
QString plainUpper(const QString& text)
{
    // Other letters stay as they are: "straße1" becomes "STRAßE1", while QString's toUpper would
    // also change the ß and lengthen the text.
    QString out = text;
    for (QChar& c : out) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return out;
}

}  // namespace

CFieldGrid::CFieldGrid(QWidget* parent, bool zolColumns, SegmentSource segment, ChangePolicy mayChange)
    : CFileToolGrid(parent, zolColumns ? 6 : 5, 1),
      zol_(zolColumns),
      segment_(std::move(segment)),
      mayChange_(std::move(mayChange))
{
    // One editor a column, with the cell's id: names, aliases, formats, flags and options.
    if (zol_) {
        // The order matters: cellEditor finds an editor by column - 1, so each entry must stand at
        // its own column's place.
        editors_ = {new CNameCellEdit(this, 1, kNameLimit, 1),
                    new CCellEdit(this, 2, kNameLimit, 2),
                    new CFormatCell(this, 3, kFormatLimit, 3),
                    new CToggleCell(this, 4, 4),
                    new CToggleCell(this, 5, 5),
                    new COptionsCell(this, 6, 6)};
    } else {
        // Usage and Actual both hold formats and so both get a format cell. The options cell keeps
        // id 6 although it stands in column 5 here.
        editors_ = {new CCellEdit(this, 1, kNameLimit, 1), new CCellEdit(this, 2, kNameLimit, 2),
                    new CFormatCell(this, 3, kFormatLimit, 3), new CFormatCell(this, 4, kFormatLimit, 4),
                    new COptionsCell(this, 6, 5)};
    }
}

CCellEditorBase* CFieldGrid::cellEditor(int column) const
{
    // Column 0 gives null like a column past the set, so callers can pass currentColumn()
    // unchecked and test the result.
    if (column < 1 || column > static_cast<int>(editors_.size()))
        return nullptr;
    return editors_[static_cast<std::size_t>(column - 1)];
}

QLineEdit* CFieldGrid::editor() const
{
    if (CCellEditorBase* current = cellEditor(currentColumn()); current != nullptr && current->lineEdit() != nullptr)
        return current->lineEdit();
    // The first column is a line edit in both sets, so this fallback has an edit to return.
    return editors_.front()->lineEdit();
}

void CFieldGrid::SetGridFont(const QFont& font)
{
    // The editor is hidden while the cells change size and then placed again. The begun cell is
    // not reset, so ShowEditor only moves the editor and a half-typed text survives the font
    // change.
    HideEditor();
    CFileToolGrid::SetGridFont(font);
    for (CCellEditorBase* editor : editors_)
        editor->SetEditorFont(font);
    if (currentRow() != 0)
        ShowEditor();
}

std::vector<GridColumn> CFieldGrid::Columns(bool zolColumns)
{
    if (zolColumns)
        return {{QStringLiteral("Fieldname"), 12}, {QStringLiteral("Alias"), 12}, {QStringLiteral("Format"), 8},
                {QStringLiteral("Key"), 6},        {QStringLiteral("Index"), 6},  {kOptionsHeading, 1}};
    return {{QStringLiteral("Fieldname"), 12},
            {QStringLiteral("Alias"), 12},
            {QStringLiteral("Usage"), 8},
            {QStringLiteral("Actual"), 8},
            {kOptionsHeading, 1}};
}

std::vector<int> CFieldGrid::PixelWidths(bool zolColumns, const QFont& font)
{
    const QFontMetrics metrics(font);
    const int widest = metrics.maxWidth();
    const int average = metrics.averageCharWidth();
    // With a widest character of 20 pixels and an average of 8, the ZOL unit is 14, so Fieldname
    // gets 12 * 14 = 168 pixels; in the other set it gets 12 * 20 = 240.
    const int unit = zolColumns ? (widest + average) / 2 : widest;
    std::vector<int> out;
    const std::vector<GridColumn> columns = Columns(zolColumns);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        int width = columns[c].width * unit;
        // Format columns are measured in the widest character in both sets. In the example above
        // the ZOL Format column gets 160 pixels, not the 112 its unit would give.
        if ((zolColumns && c == 2) || (!zolColumns && (c == 2 || c == 3)))
            width = 8 * (zolColumns ? widest : unit);
        // The options column has a nominal width of one character, so it is the heading that gives
        // it its real width.
        out.push_back(std::max(width, metrics.horizontalAdvance(columns[c].heading)));
    }
    return out;
}

void CFieldGrid::CreateEditors(int x, int y, int width, int height)
{
    // The grid gets a fixed number of rows whatever the segment holds; how many of them carry
    // fields is answered by DataRowCount.
    SetUp(x, y, width, height, Columns(zol_), PixelWidths(zol_, font()), kRows);
}

CMASTERFIELD* CFieldGrid::fieldAt(int row) const
{
    // Calling an empty std::function would throw, so a missing source is treated like a missing
    // segment. Rows count from 1 and field indexes from 0. Callers read null as "no field stored
    // at this row", which is how the new-field row is told from the others.
    CMASTERSEGMENT* segment = segment_ ? segment_() : nullptr;
    return segment != nullptr && row >= 1 ? segment->GETFIELDATINDEX(row - 1) : nullptr;
}

int CFieldGrid::DataRowCount() const
{
    CMASTERSEGMENT* segment = segment_ ? segment_() : nullptr;
    // Without a segment the count is 0, which makes row 1 the new-field row; Commit stores nothing
    // there as long as there is no segment.
    return segment != nullptr ? segment->GETNUMFIELDS() : 0;
}

QString CFieldGrid::Get(const CMASTERFIELD& field, int attribute) const
{
    auto text = [](const std::string& value) { return QString::fromStdString(value); };
    // The first attribute indexes equal the column number less one, and callers rely on that by
    // passing column - 1. Indexes without a case, such as 5 and 9, give an empty text.
    switch (attribute) {
        case fieldattr::Name:
            return text(field.GETNAME());
        case fieldattr::Alias:
            return text(field.GETALIAS());
        case fieldattr::Format:
            return text(field.GETFORMAT());
        case fieldattr::KeyedOrActual:
            // The fourth column has two meanings: the key flag in the ZOL set, the actual format
            // in the other.
            return zol_ ? QString::number(field.GETKEYED()) : text(field.GETACTUAL());
        case fieldattr::Indexed:
            return zol_ ? QString::number(field.GETINDEXED()) : QString();
        case fieldattr::Title:
            return text(field.GETTITLE());
        case fieldattr::Help:
            return text(field.GETHELP());
        case fieldattr::Description:
            return text(field.GETDESC());
        case fieldattr::Group:
            return QString::number(field.GETGROUP());
        case fieldattr::Missing:
            return QString::number(zol_ ? field.GETMISSING() : 0);
        default:
            return {};
    }
}

void CFieldGrid::Set(CMASTERFIELD& field, int attribute, const QString& value)
{
    const std::string v = text8(value);
    switch (attribute) {
        case fieldattr::Name:
            field.SETNAME(v);
            break;
        case fieldattr::Alias:
            field.SETALIAS(v);
            break;
        case fieldattr::Format:
            field.SETFORMAT(v);
            break;
        case fieldattr::KeyedOrActual:
            // For the flags and the group number, toInt turns a text that is no number into 0, so
            // an empty value clears them.
            if (zol_)
                field.SETKEYED(value.toInt());
            else
                field.SETACTUAL(v);
            break;
        case fieldattr::Indexed:
            if (zol_)
                field.SETINDEXED(value.toInt());
            break;
        case fieldattr::Title:
            field.SETTITLE(v);
            break;
        case fieldattr::Help:
            field.SETHELP(v);
            break;
        case fieldattr::Description:
            field.SETDESC(v);
            break;
        case fieldattr::Group:
            field.SETGROUP(value.toInt());
            break;
        case fieldattr::Missing:
            if (zol_)
                field.SETMISSING(value.toInt());
            break;
        default:
            break;
    }
}

bool CFieldGrid::ValidFormat(const QString& text)
{
    // The engine routine is given eight characters padded with blanks, so "A20" goes in as "A20"
    // and five blanks. The ninth byte stays zero and ends the string.
    std::array<char, 9> format{};
    std::memset(format.data(), ' ', 8);
    // Only the first eight characters are judged, although a format cell takes up to kFormatLimit.
    const QByteArray bytes = text.toLatin1().left(8);
    std::memcpy(format.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::int16_t type = 0, internalLength = 0, width = 0, display = 0, decimals = -1;
    engineif::CZOLVA().FSIZE(format.data(), &type, &internalLength, &width, &display, &decimals);
    // The type starts at 0, so a format counts as known only when the routine has set a type for
    // it.
    return type != 0;
}

void CFieldGrid::tell(int textId, const char* fallback)
{
    // The resource library's text comes first; the built-in English one is used only when the
    // library gives an empty text.
    const QString& library = engineif::GETRESSTRING(textId);
    lastStatus_ = library.isEmpty() ? QString::fromLatin1(fallback) : library;
    shell::CShellServices().SetStatusText(lastStatus_);
}

bool CFieldGrid::isTextColumn(int column) const
{
    // These are the columns whose editor holds a text to store. EndEditing relies on this test:
    // toggle and options cells answer GetValue with an empty text, which must not be committed as
    // a value.
    return zol_ ? column >= 1 && column <= 3 : column >= 1 && column <= 4;
}

bool CFieldGrid::isFormatColumn(int column) const
{
    return column == 3 || (!zol_ && column == 4);
}

int CFieldGrid::Commit(int row, int column, const QString& typed)
{
    CMASTERSEGMENT* segment = segment_ ? segment_() : nullptr;
    // A result of 1 means that nothing was refused, not that something was stored: a missing
    // segment, a button column and an empty name all end this way.
    if (segment == nullptr || !isTextColumn(column))
        return 1;
    CMASTERFIELD* field = fieldAt(row);
    if (field == nullptr) {
        // The new-field row: a field is made only for a value.
        if (row != DataRowCount() + 1 || typed.trimmed().isEmpty() || (mayChange_ && !mayChange_()))
            return 1;
        // The field is made before the column's rules are checked, so a value refused below still
        // leaves a new field that holds it.
        field = segment->INSERTBEFOREFIELD(schema::POSITION(), std::make_unique<CMASTERFIELD>(segment, 0));
    }
    int result = 1;
    // The field itself is left out by its address, so committing its own name again, or an alias
    // equal to its own name, is no duplicate. Only names are searched, not the aliases of other
    // fields. The comparison is exact, which is why both callers capitalise the text first.
    auto usedByAnother = [&](const QString& name) {
        for (CMASTERFIELD* other : segment->fields()) {
            if (other != field && QString::fromStdString(other->GETNAME()) == name)
                return true;
        }
        return false;
    };
    if (column == 1) {
        const QString name = plainUpper(typed);
        // An empty name leaves the stored one in place, whereas an empty alias further down is
        // stored and so removes the alias.
        if (name.isEmpty())
            return 1;
        if (usedByAnother(name)) {
            tell(fieldgridstr::Duplicate, "This name is used by another field.");
            result = 0;
        }
        Set(*field, fieldattr::Name, name);
    } else if (column == 2) {
        const QString alias = plainUpper(typed);
        if (!alias.isEmpty() && usedByAnother(alias)) {
            tell(fieldgridstr::Duplicate, "This name is used by another field.");
            result = 0;
        }
        Set(*field, fieldattr::Alias, alias);
    } else {
        // Column 3 gives attribute 2, the format; column 4, a text column only in the other set,
        // gives attribute 3, the actual format.
        const int attribute = column - 1;
        // A text of up to 15 blanks, or an empty one, does not compare greater than 15 blanks and
        // so is not "given". It fails the second test too and ends in the refusal branch, which
        // still stores it.
        const bool given = typed > QString(15, u' ');
        if (given && ValidFormat(typed)) {
            Set(*field, attribute, typed);
        } else {
            // The text is tried as typed first, so a format the engine knows in that form keeps
            // its case. Only then are capitals tried: if "a20" is not known but "A20" is, "A20" is
            // stored without a message.
            const QString upper = typed.toUpper();
            if (upper > QString(15, u' ') && ValidFormat(upper)) {
                Set(*field, attribute, upper);
            } else {
                tell(fieldgridstr::InvalidFormat, "This is not a valid format.");
                Set(*field, attribute, upper);
                result = 0;
            }
        }
    }
    if (result == 0)
        FileToolBeep();
    return result;
}

void CFieldGrid::DrawRow(QPainter& painter, int row)
{
    // The new-field row and the rows below it have no field and stay blank.
    CMASTERFIELD* field = fieldAt(row);
    if (field == nullptr)
        return;
    for (int column = 1; column <= columnCount(); ++column) {
        const QRect cell = CellRect(row, column);
        if (cell.isEmpty())
            continue;
        QString shown;
        if (column == columnCount()) {
            // The options: a mark under each word of the heading whose attribute is there.
            const std::array<bool, 5> present{!field->GETTITLE().empty(), !field->GETHELP().empty(),
                                              !field->GETDESC().empty(), field->GETACCEPTS() != nullptr,
                                              field->GETGROUP() != 0};
            const QFontMetrics metrics(painter.font());
            const QStringList words = kOptionsHeading.split(u' ', Qt::SkipEmptyParts);
            for (qsizetype w = 0; w < words.size(); ++w) {
                if (!present[static_cast<std::size_t>(w)])
                    continue;
                // The position is that of the word's first occurrence in the heading, so no word
                // may also appear inside an earlier one.
                const int start = static_cast<int>(kOptionsHeading.indexOf(words[w]));
                // The mark is centred under its word. If every character were 10 pixels wide,
                // Help, which starts at character 8 and is 4 long, would give 80 + 20 - 5 = 95
                // pixels from the cell's left edge.
                const int x = cell.left() + metrics.horizontalAdvance(kOptionsHeading.left(start)) +
                              metrics.horizontalAdvance(words[w]) / 2 - metrics.horizontalAdvance(u'\u2713') / 2;
                // Drawing at a point takes y as the text's baseline, hence the ascent added to the
                // cell's top.
                painter.drawText(QPoint(x, cell.top() + metrics.ascent()), QStringLiteral("\u2713"));
            }
            continue;
        }
        const bool flag = zol_ && (column == 4 || column == 5);
        const QString value = Get(*field, column - 1);
        shown = flag ? (value == QStringLiteral("1") ? QStringLiteral("yes") : QString()) : value;
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}

void CFieldGrid::GoTo(int row, int column)
{
    // Going to the cell that is already current does nothing, so a click on it neither commits nor
    // reloads what is being typed.
    if (row == 0 || column == 0 || (row == currentRow() && column == currentColumn()))
        return;
    const int fields = DataRowCount();
    if (row > fields + 1 || (row == fields + 1 && mayChange_ && !mayChange_()))
        return;
    // The order matters. EndEditing skips an editor that is not shown, so it must run before
    // HideEditor, and both must run before setCurrentCell, because the commit goes to whatever
    // cell is current.
    EndEditing();
    HideEditor();
    if (row != selectedRow() && selectedRow() != 0)
        SelectRow(selectedRow());
    setCurrentCell(row, column);
    // Forgetting the begun cell makes ShowEditor load the stored value of the new cell instead of
    // keeping the editor's old text.
    begunRow_ = begunColumn_ = 0;
    ShowEditor();
}

void CFieldGrid::EndEditing()
{
    CCellEditorBase* current = cellEditor(currentColumn());
    if (currentRow() == 0 || current == nullptr || !current->IsShown() || !isTextColumn(currentColumn()))
        return;
    const int row = currentRow();
    const int column = currentColumn();
    CMASTERFIELD* field = fieldAt(row);
    // Only a text that differs from the stored one is committed. Passing through a cell therefore
    // does not repeat the beep for a refused value already stored, and an untouched new-field row,
    // whose stored value counts as empty, makes no field.
    const QString before = field != nullptr ? Get(*field, column - 1) : QString();
    const QString typed = current->GetValue();
    if (typed != before)
        Commit(row, column, typed);
}

void CFieldGrid::CancelCell()
{
    CCellEditorBase* current = cellEditor(currentColumn());
    if (currentRow() == 0 || current == nullptr || !isTextColumn(currentColumn()))
        return;
    // On the new-field row editorValue is empty, so cancelling there clears the cell.
    current->SetValue(editorValue(currentRow(), currentColumn()));
}

QString CFieldGrid::editorValue(int row, int column) const
{
    CMASTERFIELD* field = fieldAt(row);
    if (field == nullptr || column == columnCount())
        return {};
    return Get(*field, column - 1);
}

void CFieldGrid::HideEditor()
{
    // All editors are hidden, not just the current one, so this works even when the current cell
    // has already changed.
    for (CCellEditorBase* editor : editors_)
        editor->Hide();
}

void CFieldGrid::ShowEditor()
{
    CCellEditorBase* current = cellEditor(currentColumn());
    if (currentRow() == 0 || current == nullptr || CellRect(currentRow(), currentColumn()).isEmpty()) {
        HideEditor();
        return;
    }
    // A cell shown again (after a scroll or a resize) keeps what was typed into it.
    if (begunRow_ == currentRow() && begunColumn_ == currentColumn()) {
        current->ShowAtRow(currentRow());
        return;
    }
    // Begin loads the stored value, and the cell is then remembered. Code that changes which field
    // stands at the current row has to clear begunRow_ and begunColumn_, or the editor would go on
    // showing the text of the field before.
    current->Begin(currentRow(), editorValue(currentRow(), currentColumn()));
    begunRow_ = currentRow();
    begunColumn_ = currentColumn();
}

void CFieldGrid::CellClicked(int row, int column)
{
    GoTo(row, column);
}

void CFieldGrid::ActivateCell(int row, int column)
{
    // The new-field row has no field yet, so its toggle, format and options buttons do nothing
    // until a value has been committed there.
    CMASTERFIELD* field = fieldAt(row);
    if (field == nullptr)
        return;
    if (column == columnCount()) {
        CFieldOptionsDlg options(this, field);
        options.DoModal();
    } else if (zol_ && (column == 4 || column == 5)) {
        const int attribute = column - 1;
        // Any value other than "1" is switched to "1", so the first activation always sets the
        // flag.
        const QString value = Get(*field, attribute) == QStringLiteral("1") ? QStringLiteral("0") : QStringLiteral("1");
        Set(*field, attribute, value);
        // A column has one editor for all its rows, so it may take the new value only when it
        // stands on the row that was changed.
        if (CCellEditorBase* toggle = cellEditor(column); toggle != nullptr && row == currentRow())
            toggle->SetValue(value);
    } else if (isFormatColumn(column)) {
        // Format columns are text columns too, so this test has to come before the text one, or
        // the dialog would never open.
        chooseFormat(*field, column);
    } else if (isTextColumn(column) && row == currentRow() && column == currentColumn()) {
        // Unlike EndEditing, this commits even an unchanged text, so a refused value is reported
        // again each time the cell is activated.
        Commit(row, column, cellEditor(column)->GetValue());
    }
    update();
}

void CFieldGrid::chooseFormat(CMASTERFIELD& field, int column)
{
    const int attribute = column - 1;
    const QString old = Get(field, attribute);
    request::CFormatDlg dialog(this, old, false, 0);
    if (dialog.DoModal() != 1)
        return;
    const QString chosen = dialog.GetFormat();
    // An empty choice or the same format again stores nothing.
    if (chosen.isEmpty() || (!old.isEmpty() && old == chosen))
        return;
    Set(field, attribute, chosen);
    CCellEditorBase* editor = cellEditor(column);
    // The open editor must take the chosen format as well. If it kept its old text, EndEditing
    // would see a difference from the stored value and write the old text back over the choice.
    if (editor != nullptr && fieldAt(currentRow()) == &field && column == currentColumn())
        editor->SetValue(chosen);
}

void CFieldGrid::MoveLeft()
{
    // From the first column the move wraps to the last column of the row above; in the first cell
    // of row 1 it does nothing.
    if (currentColumn() > 1)
        GoTo(currentRow(), currentColumn() - 1);
    else if (currentRow() > 1)
        GoTo(currentRow() - 1, columnCount());
}

void CFieldGrid::MoveRight()
{
    if (currentRow() == 0)
        return;
    // In the ZOL set a move from row 2, column 6 goes to row 3, column 1. GoTo still decides
    // whether that row may be entered.
    if (currentColumn() < columnCount())
        GoTo(currentRow(), currentColumn() + 1);
    else if (currentRow() < kLastNavigableRow)
        GoTo(currentRow() + 1, 1);
}

void CFieldGrid::NextCell(bool forward)
{
    if (forward)
        MoveRight();
    else
        MoveLeft();
}

void CFieldGrid::MoveUp()
{
    if (currentRow() > 1)
        GoTo(currentRow() - 1, currentColumn());
}

void CFieldGrid::MoveDown()
{
    if (currentRow() != 0 && currentRow() < kLastNavigableRow)
        GoTo(currentRow() + 1, currentColumn());
}

int CFieldGrid::operationRow() const
{
    return selectedRow() != 0 ? selectedRow() : currentRow();
}

bool CFieldGrid::DeleteSelected()
{
    CMASTERSEGMENT* segment = segment_ ? segment_() : nullptr;
    const int row = selectedRow();
    if (segment == nullptr || row == 0 || !mayChange() || fieldAt(row) == nullptr)
        return false;
    // The editor is hidden without a commit and the current cell forgotten, so text typed for the
    // deleted field cannot end up in the field that moves up into its row.
    if (currentRow() == row) {
        HideEditor();
        forgetCurrentCell();
    }
    segment->DELETEFIELD(segment->FINDFIELDINDEX(row - 1));
    // The selection has to move only when the last field went: with five fields, deleting row 5
    // leaves four and row 4 is selected.
    if (row > DataRowCount())
        SelectRow(row - 1 >= 1 ? row - 1 : row);
    RedrawAll(false);
    return true;
}

bool CFieldGrid::Copy()
{
    CMASTERFIELD* field = fieldAt(selectedRow());
    if (field == nullptr)
        return false;
    // These two lines make the copied field a complete small master that Paste can parse. Their
    // file and segment names are never used there, as Paste takes only the fields.
    std::vector<std::string> lines{"FILENAME=DUMMY", "SEGNAME=ORIGIN,SEGTYPE=S1"};
    field->WRITE(lines, 0);
    QString text;
    for (const QString& line : MasterLinesAsText(lines))
        text += line + u'\n';
    QGuiApplication::clipboard()->setText(text);
    return true;
}

bool CFieldGrid::Cut()
{
    // Permission is asked before copying, so a refused cut leaves the clipboard as it was.
    if (!mayChange() || !Copy())
        return false;
    return DeleteSelected();
}

bool CFieldGrid::Paste()
{
    CMASTERSEGMENT* segment = segment_ ? segment_() : nullptr;
    if (segment == nullptr || !mayChange())
        return false;
    // The text is read first: a text that is no master changes nothing, the selected field stays.
    QStringList text = QGuiApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    // Text from other programs may end its lines with CR and LF; the split at LF leaves the CR
    // behind.
    for (QString& line : text) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    std::vector<std::string> lines = MasterLinesFromText(text);
    schema::CMASTERFILE pasted(lines, 0);
    if (pasted.GETERROR() != 0 || !pasted.GETFIRSTFIELDPOS())
        return false;
    HideEditor();
    int row = 0;
    if (selectedRow() != 0 && fieldAt(selectedRow()) != nullptr) {
        // The row is kept first because DeleteSelected may move the selection. With five fields
        // and row 5 selected, four remain and row becomes min(5, 5) = 5, just after the last one.
        const int selected = selectedRow();
        DeleteSelected();
        row = std::min(selected, DataRowCount() + 1);
    } else if (currentRow() != 0) {
        row = currentRow();
    } else {
        row = DataRowCount();
    }
    // An empty segment gives row 0 above; row 1 keeps the index below from becoming negative.
    row = std::max(row, 1);
    // Fields are taken from the end and each is put in at the same row, which keeps their order:
    // for A, B, C at row 2, C goes in first, B pushes it down, then A pushes both, leaving A, B, C
    // in rows 2 to 4. REMOVEFIELD hands over ownership, so the fields outlive the pasted master.
    while (schema::POSITION last = pasted.GETLASTFIELDPOS()) {
        std::unique_ptr<CMASTERFIELD> field = pasted.REMOVEFIELD(last);
        segment->INSERTBEFOREFIELD(segment->FINDFIELDINDEX(row - 1), std::move(field));
    }
    RedrawAll(false);
    return true;
}

bool CFieldGrid::Insert()
{
    CMASTERSEGMENT* segment = segment_ ? segment_() : nullptr;
    const int row = operationRow();
    const int fields = DataRowCount();
    // The row must hold a field, so nothing is inserted from the new-field row or in an empty
    // segment.
    if (segment == nullptr || row == 0 || row > fields || !mayChange())
        return false;
    if (selectedRow() != 0)
        SelectRow(selectedRow());
    auto field = std::make_unique<CMASTERFIELD>(segment, 0);
    // With three fields, inserting on row 2 makes the new field row 2, while inserting on row 3,
    // the last, makes it row 4.
    if (row < fields)
        segment->INSERTBEFOREFIELD(segment->FINDFIELDINDEX(row - 1), std::move(field));
    else
        segment->INSERTAFTERFIELD(segment->FINDFIELDINDEX(row - 1), std::move(field));
    RedrawAll(false);
    if (currentRow() != 0) {
        // The current row may now hold a different field, such as the new empty one, so the editor
        // has to load its value afresh.
        begunRow_ = begunColumn_ = 0;
        ShowEditor();
    }
    return true;
}

void CFieldGrid::DeleteKey(bool shift, bool)
{
    // Shift cuts and Delete alone deletes, both only on a selected row; with no row selected the
    // current cell's field stays.
    if (shift)
        Cut();
    else if (selectedRow() != 0)
        DeleteSelected();
}

void CFieldGrid::InsertKey(bool shift, bool ctrl)
{
    // Ctrl is tested first, so Ctrl and Shift together copy and do not paste.
    if (ctrl)
        Copy();
    else if (shift)
        Paste();
    else
        Insert();
}

}  // namespace zolva::datatools
