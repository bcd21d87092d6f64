// The multi-record view: the segment's records in a grid, read a batch at a time, fetched again
// from the record access object when the grid no longer holds them, edited in place.
#include "datatools/browser/browse_views.h"

#include "datatools/browser/browse_tool.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_codes.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <map>

namespace zolva::datatools {
namespace {

namespace bt = browsetext;
using Arg = shell::CTable::Arg;

// The map is built at the first call and kept from then on, so the reference handed out stays
// good. The entries holding %1 or %2 are patterns: the caller fills them with arg() after
// browseText() has fetched them.
const std::map<int, QString>& texts()
{
    static const std::map<int, QString> table = {
        {bt::FilterField, QStringLiteral("%1")},
        {bt::FilterCaption, QStringLiteral("Record Filtering")},
        {bt::FilterValue, QStringLiteral("%1")},
        {bt::Caption, QStringLiteral("Data Browser")},
        {bt::PasteRange, QStringLiteral("Paste over records %1 to %2?")},
        {bt::TooManyColumns,
         QStringLiteral("This segment has more than 50 fields that can be edited: the fields after the fiftieth "
                        "are shown read-only.")},
        {bt::IncludeFailed, QStringLiteral("The record could not be added to the data file.")},
        {bt::DeleteRecord, QStringLiteral("Delete this record?")},
        {bt::DeleteCount, QStringLiteral("Delete the %1 selected record(s)?")},
        {bt::SaveChanges, QStringLiteral("Save the changes to this record?")},
        {bt::NotInFile, QStringLiteral("The record is not in the data file.")},
        {bt::ReadFailed, QStringLiteral("The record could not be read from the data file.")},
        {bt::BadValue, QStringLiteral("\"%1\" is not a value of this field.")},
        {bt::CannotUndo, QStringLiteral("The browser cannot undo or cut: every change is written to the data file.")},
        {bt::Encrypted, QStringLiteral("This segment is encrypted and cannot be browsed.")},
        {bt::NoData, QStringLiteral("No data is open.")},
    };
    return table;
}

// The Select dialog: the field's accepted values; OK answers the chosen one.
class CBrowseSelectDlg : public QDialog {
public:
    // The first row is made current at once, so OK without a click answers the first accepted
    // value. A double click on a row counts as OK.
    CBrowseSelectDlg(const QStringList& values, const QString& field, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("BrowseSelect"));
        setWindowTitle(QStringLiteral("Select a value for %1").arg(field));
        auto* layout = new QVBoxLayout(this);
        list_ = new QListWidget(this);
        list_->addItems(values);
        list_->setCurrentRow(0);
        layout->addWidget(list_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    }
    // Answers a null string when no row is current. The caller must also look at the result of
    // exec(), because a cancelled dialog still has a current row and so still answers its text
    // here.
    QString chosen() const { return list_->currentItem() ? list_->currentItem()->text() : QString(); }

private:
    QListWidget* list_;
};

// The Range dialog: the two ends of the field's accepted range, and OK.
class CBrowseRangeDlg : public QDialog {
public:
    CBrowseRangeDlg(const QString& text, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("10116"));
        setWindowTitle(QStringLiteral("Range"));
        auto* layout = new QVBoxLayout(this);
        auto* shown = new QLabel(text, this);
        shown->setObjectName(QStringLiteral("40"));
        shown->setAlignment(Qt::AlignCenter);
        layout->addWidget(shown);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    }
};

// The one stored handler that stands in for the Range dialog. While it is empty,
// CheckAcceptedValue shows the dialog; once set, it is given the range text instead and no window
// opens. Keeping it as a static inside the function means it exists by the first use, whichever
// caller comes first.
std::function<void(const QString&)>& rangeAnswer()
{
    static std::function<void(const QString&)> answer;
    return answer;
}

// Runs the Select dialog, or a test's answer to it.
std::function<int(const QStringList&, QString&)>& selectAnswer()
{
    static std::function<int(const QStringList&, QString&)> answer;
    return answer;
}

}  // namespace

void setBrowseRangeAnswer(std::function<void(const QString&)> answer)
{
    rangeAnswer() = std::move(answer);
}

void setBrowseSelectAnswer(std::function<int(const QStringList&, QString&)> answer)
{
    selectAnswer() = std::move(answer);
}

// Without a browser there are no settings to ask, so the text is passed on as typed. With one, it
// is turned to upper case unless mixed case is allowed.
QString TypedText(const CBrowseTool* browser, const QString& text)
{
    return browser != nullptr && !browser->allowMixedCase() ? text.toUpper() : text;
}

// An id that is not in the table gives an empty string rather than an error.
QString browseText(int id)
{
    const auto found = texts().find(id);
    return found == texts().end() ? QString() : found->second;
}

int browseBox(const QString& text, unsigned style)
{
    return ui::messageBox(text, style, browseText(bt::Caption));
}

// Answers true when the value may stand, which includes the case where the user picked another one
// from the list: value is then overwritten in place, and the caller has to compare it with its own
// copy to notice. A range, or a field with no list to offer, only gets a message and answers false
// with value untouched.
bool CheckAcceptedValue(CBrowseRecordAccess& access, int number, const BrowseFieldLayout& field, std::byte* value,
                        QWidget* parent)
{
    if (access.FieldValid(number, value))
        return true;
    bool range = false;
    const QStringList values = access.AcceptValues(number, &range);
    const QString name = QString::fromLatin1(field.name);
    if (range && values.size() == 2) {
        // The range the value must lie in; the cell stays as typed, not valid.
        const QString text = QStringLiteral("%1 to %2").arg(values[0], values[1]);
        if (rangeAnswer()) {
            rangeAnswer()(text);
        } else {
            CBrowseRangeDlg dialog(text, parent);
            dialog.exec();
        }
        return false;
    }
    // An answer marked as a range but without exactly two ends also comes here, since it cannot be
    // shown as "low to high", nor its values offered as a list of choices. The message then
    // carries the engine's own explanation.
    if (values.isEmpty() || range) {
        const QString shown = FormatFieldText(field, value).trimmed();
        browseBox(QStringLiteral("\"%1\" is not a value of %2. %3").arg(shown, name, access.EngineMessage()),
                  ui::MB_ICONWARNING);
        return false;
    }
    QString chosen;
    int answer = 0;
    if (selectAnswer()) {
        answer = selectAnswer()(values, chosen);
    } else {
        CBrowseSelectDlg dialog(values, name, parent);
        answer = dialog.exec() == QDialog::Accepted ? 1 : 0;
        chosen = dialog.chosen();
    }
    // The parse runs only after a yes, so a cancelled choice leaves value as it was.
    return answer == 1 && ParseFieldText(field, value, chosen);
}

CMultiRecordView::CMultiRecordView(CBrowseTool* browser, int segment, CBrowseRecordAccess& access, bool readOnly)
    : browser_(browser),
      segment_(segment),
      access_(access),
      readOnly_(readOnly)
{
    layout_ = access_.Segment(segment_);
    title_ = QStringLiteral(" ") + QString::fromLatin1(layout_.name);
    setObjectName(QStringLiteral("BrowseView") + QString::fromLatin1(layout_.name));
}

CMultiRecordView::~CMultiRecordView() = default;

// Links the two views both ways without ownership. positionChain() climbs through parent_, while
// RefreshChildren() and ClearChildren() go down through children_. Each call appends to the
// parent's list, so it is meant to be made once per view.
void CMultiRecordView::setParentView(CMultiRecordView* parent)
{
    parent_ = parent;
    if (parent)
        parent->children_.push_back(this);
}

// Fills fields_ and columns_ anew from the segment's layout and the browser's current settings.
// Both run in step: column c is field firstField + c of the record access object, and ValidateCell
// relies on that. Answers true only when the limit on editable columns, not a key or a read-only
// segment, took a column's editing away.
bool CMultiRecordView::buildColumns()
{
    fields_.clear();
    columns_.clear();
    int editable = 0;
    bool madeReadOnly = false;
    const bool editKeys = browser_ != nullptr && browser_->editKeyFields();
    for (int f = layout_.firstField; f <= layout_.lastField; ++f) {
        const BrowseFieldLayout field = access_.Field(f);
        fields_.push_back(field);
        zolva::grid::ColumnDescriptor column;
        column.type = zolva::grid::kColumnOwner;
        // A key field is read-only unless the user asked to edit key fields.
        column.access = layout_.readOnly || (field.key != 0 && !editKeys) ? zolva::grid::kColumnReadOnly
                                                                          : zolva::grid::kColumnEditable;
        // The wider of the format's display length and the heading, and 2.
        std::int16_t type = 0, internal = 0, width = 0, display = 0, decimals = 0;
        std::string format = field.format;
        // FSIZE is given the format as exactly ten characters, so a shorter one is padded with
        // blanks and a longer one cut.
        format.resize(10, ' ');
        access_.FSIZE(format.c_str(), &type, &internal, &width, &display, &decimals);
        // A key field's heading starts with "* ".
        const std::string heading = field.key != 0 ? std::string("* ") + field.name : std::string(field.name);
        // For a key field named CODE with a length and display length of 4, the heading "* CODE"
        // has 6 characters and is the widest of the three, so the column becomes 6 + 2 = 8 wide.
        column.width = static_cast<std::int16_t>(std::max<int>({display, field.length, int(heading.size())}) + 2);
        column.shown = 1;
        column.offset = field.offset;
        column.length = field.length;
        std::strncpy(column.title, heading.c_str(), sizeof column.title - 1);
        // Read-only columns fail the first test and are never counted, so key fields use up none
        // of the limit. A column past the limit is still shown.
        if (column.access == zolva::grid::kColumnEditable && ++editable > kMostEditableColumns) {
            column.access = zolva::grid::kColumnReadOnly;
            madeReadOnly = true;
        }
        columns_.push_back(column);
    }
    return madeReadOnly;
}

// Stops typing at the field's length for columns of type 6, the type that Find() compares as text.
// Parts that are not line edits are passed over. It runs after each successful SetTableDef, in
// SetUp() and in redefine().
void CMultiRecordView::limitEdits()
{
    for (std::size_t c = 0; c < fields_.size(); ++c)
        if (auto* edit = qobject_cast<QLineEdit*>(GetPartWindow(static_cast<int>(c))); edit && fields_[c].type == 6)
            edit->setMaxLength(fields_[c].length);
}

// The steps depend on each other: the grid class must be registered before Create, the columns
// built before the definition points at them, and the definition complete before SetTableDef.
// Answers false when the window or the definition is refused. No records are read here; that is
// left to LoadBatch().
bool CMultiRecordView::SetUp(QWidget* parent)
{
    if (!zolva::grid::isGridClassRegistered())
        zolva::grid::TABLEINSTALL();
    // Said only when a column was in fact made read-only.
    if (buildColumns())
        browseBox(browseText(bt::TooManyColumns), ui::MB_ICONERROR);
    if (!Create(ui::WS_VISIBLE, QRect(0, 0, 400, 200), parent, segment_))
        return false;
    zolva::grid::TableDef& def = definition();
    def.style |=
        0x8 | (readOnly_ || layout_.readOnly ? 0 : zolva::grid::kStyleEditable) | zolva::grid::kStyleMultiSelect;
    def.recordSize = static_cast<std::uint16_t>(std::max<int>(layout_.length, 1));
    def.columnCount = static_cast<std::uint16_t>(columns_.size());
    def.columns = columns_.data();
    // The records counted in 32 bits: the grid holds a buffer's worth and fetches the rest.
    def.recordLimit = 0;
    if (browser_)
        def.font = browser_->settings().GridFont();
    const int characterHeight = std::max(1, QFontMetrics(def.font).height());
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Two screens' worth of rows sets the sizes. With a height of 1080, a character height of 16
    // and records of 200 bytes, rows is 135 and bytes 27000. The buffer then keeps its minimum of
    // 65535, a root view reads 65535 / 200 = 327 records per batch and a child view 135 / 2 = 67.
    // A child's batch is at least one record, however long the record is.
    const int rows = 2 * (screen ? screen->geometry().height() : 768) / characterHeight;
    const std::uint32_t bytes = static_cast<std::uint32_t>(rows) * def.recordSize;
    def.bufferSize = std::max<std::uint32_t>(65535, bytes);
    batch_ = isRoot() ? static_cast<std::int32_t>(def.bufferSize / def.recordSize)
                      : std::max<std::int32_t>(1, static_cast<std::int32_t>(bytes / def.recordSize / 2));
    // Both buffers hold exactly one record and must keep that size, because whole records are
    // copied into them. edit_ is the working copy for reads and updates; asRead_ is the record as
    // the file has it, used to find it again and to take back an edit.
    edit_.assign(def.recordSize, std::byte{' '});
    asRead_.assign(def.recordSize, std::byte{' '});
    if (SetTableDef() != 0)
        return false;
    zolva::grid::ColumnDescriptor heading;
    heading.type = 1;
    heading.access = 1;
    heading.width = 6;
    heading.shown = 1;
    SetHeadingColumn(heading);
    limitEdits();
    if (browser_)
        SetRecordTextColour(browser_->settings().textColour);
    return true;
}

// Builds the columns under the present settings and compares their access with what it was. The
// grid is defined again only on a difference, because redefine() drops the records and reads them
// from the file once more. The answer of buildColumns() is not used, so the message about too many
// columns is not repeated here.
void CMultiRecordView::ApplyEditRules()
{
    std::vector<std::int16_t> before;
    for (const zolva::grid::ColumnDescriptor& c : columns_)
        before.push_back(c.access);
    buildColumns();
    bool changed = before.size() != columns_.size();
    for (std::size_t c = 0; c < columns_.size() && c < before.size(); ++c)
        changed = changed || before[c] != columns_[c].access;
    if (changed)
        redefine();
}

void CMultiRecordView::SetGridFont(const QFont& font, const QColor& text)
{
    definition().font = font;
    redefine();
    SetRecordTextColour(text);
}

void CMultiRecordView::SetRecordTextColour(const QColor& text)
{
    const QPalette palette = gridWindow() ? gridWindow()->palette() : QPalette();
    const QColor background = palette.color(QPalette::Base);
    // Packs a colour with red in the lowest byte, then green, then blue: red 255, green 128, blue
    // 0 gives 0x0080FF.
    const auto bgr = [](const QColor& c) {
        return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
               (static_cast<std::uint32_t>(c.blue()) << 16);
    };
    SetColors(bgr(text), bgr(background));
    if (gridWindow())
        gridWindow()->update();
}

// Saves first, because Reset() further down clears dirty_ and the change marks without asking.
// Then the current cell, the layout value and the hidden columns are noted, the definition is set,
// and all of them are put back on the records read anew.
void CMultiRecordView::redefine()
{
    // The record being edited is saved (with the user's yes) before the grid is defined again.
    EndEdit();
    if (dirty_)
        SaveRecord();
    std::int32_t record = 0;
    int column = 0;
    GetCurCell(record, column);
    const std::int32_t layoutValue = [this] {
        std::int32_t value = 0;
        GetLayoutValue(&value);
        return value;
    }();
    // The columns the user hid stay hidden.
    for (std::size_t c = 0; c < columns_.size(); ++c)
        columns_[c].shown = static_cast<std::int16_t>(IsColumnShown(static_cast<int>(c)) != 0 ? 1 : 0);
    zolva::grid::TableDef& def = definition();
    // buildColumns() may have moved the vector's storage, so the pointer is taken again before the
    // definition is used.
    def.columns = columns_.data();
    if (SetTableDef() != 0)
        return;
    zolva::grid::ColumnDescriptor heading;
    heading.type = 1;
    heading.access = 1;
    heading.width = 6;
    heading.shown = 1;
    SetHeadingColumn(heading);
    limitEdits();
    SetLayoutValue(layoutValue);
    // The same records again, from the file, and the same cell.
    Reset();
    LoadBatch();
    // Reads on until the former current record is held again. With batches of 67 and record 150,
    // the first batch gives 67 records, the next two 134 and 201, and the loop ends. It also ends
    // when the file has no more records or a read fails; the clamp below then settles for the last
    // record there is.
    while (more_ && record >= GetRecordCount())
        if (LoadBatch() != 0)
            break;
    if (GetRecordCount() > 0)
        MoveTo(std::clamp<std::int32_t>(record, 0, GetRecordCount() - 1), std::max(column, 0));
}

// Empties the view and sets it to read from the start, but reads nothing itself; Reload() adds the
// first batch. An edit in progress is dropped without a question, so a caller that wants it kept
// must save it before.
void CMultiRecordView::Reset()
{
    if (GetRecordCount() > 0)
        DeleteAllRecords();
    more_ = true;
    loaded_ = 0;
    dirty_ = false;
    access_.ClearChanged(segment_);
}

void CMultiRecordView::Reload()
{
    Reset();
    LoadBatch();
}

void CMultiRecordView::statusBox()
{
    browseBox(access_.StatusReport(), ui::MB_ICONERROR);
}

// Makes the current records of all the views above current in the engine, the root's first, since
// which records a segment has depends on the record chosen at each level above it. Reads in this
// view come only after it.
void CMultiRecordView::positionChain()
{
    if (parent_ == nullptr)
        return;
    parent_->positionChain();
    parent_->Position(-1);
}

// Adds up to batch_ records after those already counted. Answers 3 when a read failed and 0
// otherwise, also when nothing was left to read, so callers look at more_ or the record count to
// see whether it brought anything. A failed read clears more_ as well, and no further batch is
// tried until Reset().
int CMultiRecordView::LoadBatch()
{
    if (!more_)
        return 0;
    BrowseBusyCursor(true);
    positionChain();
    int status = 0;
    const std::int32_t start = GetRecordCount();
    for (std::int32_t k = 0; more_ && k < batch_; ++k) {
        // Only the first record is asked for by number, to start at the right place after
        // positionChain() has moved the engine. Record numbers start at 0, so with 67 records
        // counted the batch begins at number 67. The rest follow one by one.
        status = k == 0 ? access_.ReadNth(segment_, start, edit_.data()) : access_.ReadNext(segment_, edit_.data());
        if (status != 0) {
            statusBox();
            more_ = false;
            break;
        }
        if (browseblock::get<int32_t>(access_.Fcb().bytes, BrowseFcb::kCount) == 1) {
            // Counted, not held: the grid fetches what it shows.
            AddRecord(nullptr);
            ++loaded_;
        } else {
            more_ = false;
        }
    }
    BrowseBusyCursor(false);
    return status != 0 ? 3 : 0;
}

// Fills the grid's buffer with records p1 up to, but not including, p2. For 10 to 13 with records
// of 200 bytes they go to offsets 0, 200 and 400. A record the file no longer has is given as
// blanks and is not an error; a failing read ends the loop and answers 3.
CMultiRecordView::Arg CMultiRecordView::OnFetchRecords(Arg p1, Arg p2, Arg p3, Arg)
{
    const auto first = static_cast<std::int32_t>(p1);
    const auto end = static_cast<std::int32_t>(p2);
    auto* buffer = reinterpret_cast<std::byte*>(p3);
    const std::size_t size = definition().recordSize;
    BrowseBusyCursor(true);
    positionChain();  // the records are those under the parent view's current record
    int status = 0;
    for (std::int32_t r = first; r < end && status == 0; ++r) {
        std::byte* into = buffer + static_cast<std::size_t>(r - first) * size;
        status = r == first ? access_.ReadNth(segment_, r, into) : access_.ReadNext(segment_, into);
        if (status == 0 && browseblock::get<int32_t>(access_.Fcb().bytes, BrowseFcb::kCount) != 1)
            std::fill(into, into + size, std::byte{' '});
    }
    BrowseBusyCursor(false);
    return status == 0 ? 0 : 3;
}

CMultiRecordView::Arg CMultiRecordView::OnFormatCell(std::int32_t record, std::int16_t column, std::int16_t size,
                                                     Arg p2, Arg p3)
{
    auto* out = reinterpret_cast<char*>(p3);
    if (size <= 0 || column < 0 || static_cast<std::size_t>(column) >= fields_.size())
        return 0;
    // A row past the last record is shown empty, except while an edit is under way, when the row
    // may hold what the user is typing.
    if (!dirty_ && record >= GetRecordCount()) {
        out[0] = '\0';
        return 0;
    }
    const QByteArray text =
        FormatFieldText(fields_[static_cast<std::size_t>(column)], reinterpret_cast<const std::byte*>(p2)).toUtf8();
    // size counts the terminating zero, so at most size - 1 bytes of text are copied and a longer
    // text is cut.
    const auto n = std::min<qsizetype>(text.size(), size - 1);
    std::memcpy(out, text.constData(), static_cast<std::size_t>(n));
    out[n] = '\0';
    return 0;
}

CMultiRecordView::Arg CMultiRecordView::OnParseText(std::int16_t column, Arg p2, Arg p3)
{
    if (column < 0 || static_cast<std::size_t>(column) >= fields_.size())
        return 3;
    const BrowseFieldLayout& field = fields_[static_cast<std::size_t>(column)];
    const QString text = TypedText(browser_, QString::fromUtf8(reinterpret_cast<const char*>(p3)));
    // The text is parsed into a separate buffer and copied only on success, so a refused text
    // leaves the record's bytes alone.
    std::vector<std::byte> value(static_cast<std::size_t>(field.length));
    if (!ParseFieldText(field, value.data(), text)) {
        // A text the field cannot hold keeps the edit open with the field as it was.
        browseBox(browseText(bt::BadValue).arg(text), ui::MB_ICONWARNING);
        return 3;
    }
    std::memcpy(reinterpret_cast<void*>(p2), value.data(), value.size());
    return 0;
}

// Nothing is written to the file yet. The mark made here is what later makes OnLeaveCell()
// validate the cell and save the record.
CMultiRecordView::Arg CMultiRecordView::OnCellEdited(Arg p1, Arg, Arg)
{
    dirty_ = true;
    access_.MarkChanged(segment_, static_cast<int>(p1));
    return 0;
}

// Checks one cell of the current record. A column number outside the fields counts as valid, as
// there is nothing to check.
bool CMultiRecordView::ValidateCell(int column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= fields_.size())
        return true;
    std::int32_t record = 0;
    int current = 0;
    GetCurCell(record, current);
    const BrowseFieldLayout& field = fields_[static_cast<std::size_t>(column)];
    std::vector<std::byte> value(static_cast<std::size_t>(field.length));
    GetCell(record, column, value.data());
    // The copy shows afterwards whether the check replaced the value with one chosen from the
    // list. Only then is the cell written back and drawn again.
    const std::vector<std::byte> typed = value;
    if (!CheckAcceptedValue(access_, layout_.firstField + column, field, value.data(), this))
        return false;
    if (value == typed)
        return true;
    SetCell(record, column, value.data());
    RedrawCell(record, column);
    return true;
}

// An answer of 3 keeps the user in the cell. Moving within the record only validates the cell
// left; going to another record also saves. While saving_ is set nothing is done, so a cell change
// during SaveRecord() cannot start a second save.
CMultiRecordView::Arg CMultiRecordView::OnLeaveCell(Arg p1, Arg p2)
{
    if (!dirty_ || saving_)
        return 0;
    const auto* from = reinterpret_cast<const zolva::grid::CellBlock*>(p1);
    const auto* to = reinterpret_cast<const zolva::grid::CellBlock*>(p2);
    if (!ValidateCell(from->column))
        return 3;
    if (from->record == to->record)
        return 0;
    if (from->record >= GetRecordCount())
        browseBox(browseText(bt::NotInFile), ui::MB_ICONWARNING);
    else
        SaveRecord();
    return 0;
}

CMultiRecordView::Arg CMultiRecordView::OnEnterCell(Arg p1, Arg p2)
{
    const auto* from = reinterpret_cast<const zolva::grid::CellBlock*>(p1);
    const auto* to = reinterpret_cast<const zolva::grid::CellBlock*>(p2);
    afterCellChange(from ? from->record : -1, to ? to->record : -1);
    return 0;
}

// Runs after the current cell has moved. A move along the same record only makes this view the
// active one. On a new record the edit state is cleared, asRead_ takes the new record and the
// child views are filled for it. A record number of -1 stands for none.
void CMultiRecordView::afterCellChange(std::int32_t oldRecord, std::int32_t newRecord)
{
    if (browser_ && browser_->activeView() != this)
        browser_->SetActiveView(this);
    if (oldRecord == newRecord)
        return;
    dirty_ = false;
    access_.ClearChanged(segment_);
    if (newRecord >= 0 && newRecord < GetRecordCount())
        GetRecord(newRecord, asRead_.data());
    RefreshChildren();
}

CMultiRecordView::Arg CMultiRecordView::OnTopRowChanged(Arg p1, Arg, Arg)
{
    // Reads ahead once the top row is in the last quarter of what is counted: with 100 records,
    // from row 75 on. The product is taken in 64 bits so that a large count cannot overflow.
    if (static_cast<std::int64_t>(p1) >= static_cast<std::int64_t>(GetRecordCount()) * 3 / 4)
        LoadBatch();
    return 0;
}

// With an autoLoad other than 0, the event with codes 3 and 0 empties the views below this one.
// They stay empty until the next RefreshChildren().
CMultiRecordView::Arg CMultiRecordView::OnEditEvent(Arg p1, Arg p2, Arg)
{
    if (p1 == 3 && p2 == 0 && browser_ && browser_->layout().autoLoad != 0)
        ClearChildren();
    return 0;
}

// Writes a record new to the view to the file. The engine is first put on the current record, a
// step skipped in an empty view because Position() would answer 1 there. An answer of 3 tells the
// grid that nothing was stored; on success the record's number is given back as the present count,
// which is the place after the last one.
CMultiRecordView::Arg CMultiRecordView::OnRecordChanged(Arg, Arg p2, Arg p3)
{
    if (GetRecordCount() > 0 && Position(-1) != 0) {
        statusBox();
        return 3;
    }
    BrowseBusyCursor(true);
    const int status = access_.Include(segment_, reinterpret_cast<const std::byte*>(p3));
    BrowseBusyCursor(false);
    if (status != 0) {
        browseBox(browseText(bt::IncludeFailed) + QStringLiteral("\n") + access_.EngineMessage(), ui::MB_ICONERROR);
        return 3;
    }
    dirty_ = false;
    access_.ClearChanged(segment_);
    if (p2)
        *reinterpret_cast<std::int32_t*>(p2) = GetRecordCount();
    ++loaded_;
    return 0;
}

CMultiRecordView::Arg CMultiRecordView::MoveTo(std::int32_t record, int column)
{
    std::int32_t oldRecord = -1;
    int oldColumn = -1;
    GetCurCell(oldRecord, oldColumn);
    const Arg answer = SetCurCell(record, column);
    // The old record is given as -1, so the record counts as new even when it was current already:
    // asRead_ is read again and the children are refilled.
    afterCellChange(-1, record);
    return answer;
}

// Makes record n of the view, or the current one for a negative n, current in the engine. Answers
// 0 when it is, 1 when the view has no records, kUnexplainedStatus when the record is gone from
// the file, and otherwise the engine's status.
int CMultiRecordView::Position(std::int32_t n)
{
    const std::int32_t count = GetRecordCount();
    if (count == 0)
        return 1;
    if (n < 0) {
        int column = 0;
        GetCurCell(n, column);
    }
    // For a row past the end, the last record is used: with 10 records, n = 10 reads record 9.
    // While the record is being edited asRead_ is left alone, because the grid then holds the
    // typed values and only asRead_ still matches the file.
    if (n >= count)
        GetRecord(count - 1, asRead_.data());
    else if (!dirty_)
        GetRecord(n, asRead_.data());
    BrowseBusyCursor(true);
    // The record at its row when it is still the one read there; else found by its fields.
    std::vector<std::byte> atRow(asRead_.size());
    const std::int32_t row = std::min(n, count - 1);
    // Trying the row first also settles duplicates: when two records have the same contents, the
    // one at this row is taken, which a search by fields alone could not tell apart.
    int status = access_.ReadNth(segment_, row, atRow.data());
    if (status != 0 || browseblock::get<int32_t>(access_.Fcb().bytes, BrowseFcb::kCount) != 1 || atRow != asRead_) {
        std::int32_t found = -1;
        status = access_.Locate(segment_, asRead_.data(), &found);
    }
    BrowseBusyCursor(false);
    if (status == 0 && browseblock::get<int32_t>(access_.Fcb().bytes, BrowseFcb::kCount) == 0)
        status = kUnexplainedStatus;  // the record as read is no longer in the file
    return status;
}

// Asks first, and a no puts the record back as it was read. A failed position or update does the
// same after the status message, so the grid goes on showing what asRead_ holds. In every case the
// record no longer counts as edited afterwards.
void CMultiRecordView::SaveRecord()
{
    std::int32_t record = 0;
    int column = 0;
    GetCurCell(record, column);
    if (browseBox(browseText(bt::SaveChanges), ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
        SetRecord(record, asRead_.data());
        dirty_ = false;
        access_.ClearChanged(segment_);
        return;
    }
    saving_ = true;
    // dirty_ must still be set here. Otherwise Position() would take the edited record from the
    // grid into asRead_ and look for contents the file does not have yet.
    int status = Position(record);
    if (status == 0) {
        GetRecord(record, edit_.data());
        BrowseBusyCursor(true);
        status = access_.Update(segment_, edit_.data());
        BrowseBusyCursor(false);
    }
    saving_ = false;
    if (status != 0) {
        statusBox();
        SetRecord(record, asRead_.data());
    } else {
        // The file now holds the edited record, so this is what the next Position() has to compare
        // with.
        asRead_ = edit_;
    }
    dirty_ = false;
    access_.ClearChanged(segment_);
}

// For records written without the user leaving each cell, as in a paste or before an insert. It
// stops at the first bad cell, and cells before it may already have taken a value chosen from a
// list.
bool CMultiRecordView::ValidateRecord()
{
    for (int c = 0; c < static_cast<int>(fields_.size()); ++c)
        if (!ValidateCell(c))
            return false;
    return true;
}

void CMultiRecordView::DeleteRecords()
{
    std::int32_t count = GetSelCount();
    if (count <= 0 || readOnly_ || layout_.readOnly)
        return;
    std::vector<std::int32_t> records(static_cast<std::size_t>(count));
    GetSelRecords(records.data(), count);
    records.resize(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)));
    if (browseBox(browseText(bt::DeleteCount).arg(count), ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    std::sort(records.begin(), records.end());
    // An unsaved edit is given up, and with dirty_ clear Position() reads each record to be
    // deleted into asRead_ instead of keeping the edited one's.
    dirty_ = false;
    SetRedraw(false);
    // From the last to the first, so that the numbers of those still to go stay right.
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        // The engine deletes its current record, so each one is positioned first. With 2, 5 and 6
        // selected the order is 6, 5, 2. The first failure ends the loop; records deleted before
        // it stay deleted.
        if (Position(*r) != 0) {
            statusBox();
            break;
        }
        BrowseBusyCursor(true);
        const int status = access_.Delete(segment_);
        BrowseBusyCursor(false);
        if (status != 0) {
            statusBox();
            break;
        }
        DeleteRecord(*r);
        --loaded_;
        // The cursor stays at the same number, or goes to the new last record: deleting number 9
        // of 10 leaves 9 records and moves to number 8.
        if (GetRecordCount() > 0)
            MoveTo(std::min(*r, GetRecordCount() - 1), 0);
    }
    SetRedraw(true);
    ClearSelection();
}

void CMultiRecordView::InsertRecord()
{
    if (readOnly_ || layout_.readOnly)
        return;
    std::int32_t record = 0;
    int column = 0;
    GetCurCell(record, column);
    // MoveTo() at the end clears dirty_, so an edit in progress has to be checked and saved before
    // the new record goes in. A cell that does not pass stops the insert.
    if (dirty_) {
        if (!ValidateRecord())
            return;
        SaveRecord();
    }
    if (GetRecordCount() > 0 && Position(record) != 0) {
        statusBox();
        return;
    }
    // An empty record: every field blank, as a missing value is written.
    std::vector<std::byte> empty(edit_.size(), std::byte{' '});
    for (const BrowseFieldLayout& field : fields_)
        ParseFieldText(field, empty.data() + field.offset, QString());
    BrowseBusyCursor(true);
    const int status = access_.Include(segment_, empty.data());
    BrowseBusyCursor(false);
    if (status != 0) {
        browseBox(browseText(bt::IncludeFailed) + QStringLiteral("\n") + access_.EngineMessage(), ui::MB_ICONERROR);
        return;
    }
    const std::int32_t at = GetRecordCount() > 0 ? record + 1 : 0;
    // The class's own InsertRecord hides the grid's, so the grid's is named in full. It runs only
    // after the file has taken the record; with record 4 current, the new one is shown as number
    // 5.
    CTable::InsertRecord(at, empty.data());
    ++loaded_;
    MoveTo(at, 0);
}

void CMultiRecordView::PreviousRecord()
{
    std::int32_t record = 0;
    int column = 0;
    GetCurCell(record, column);
    if (record > 0)
        MoveTo(record - 1, std::max(column, 0));
}

// On the last counted record the next batch is read before deciding whether there is a record to
// go to. The column is kept, with -1 for no column turned into 0.
void CMultiRecordView::NextRecord()
{
    std::int32_t record = 0;
    int column = 0;
    GetCurCell(record, column);
    if (record + 1 >= GetRecordCount() && more_)
        LoadBatch();
    if (record + 1 < GetRecordCount())
        MoveTo(record + 1, std::max(column, 0));
}

bool CMultiRecordView::IsAtFirst()
{
    std::int32_t record = 0;
    int column = 0;
    GetCurCell(record, column);
    return record <= 0;
}

bool CMultiRecordView::IsAtLast()
{
    // While more_ is set the end has not been seen, so the answer is false even on the last record
    // counted so far. The next read may still find that nothing follows.
    if (more_)
        return false;
    std::int32_t record = 0;
    int column = 0;
    GetCurCell(record, column);
    return record + 1 >= GetRecordCount();
}

void CMultiRecordView::PasteWithConfirmation()
{
    // The question is asked when the paste begins, where the records it covers are known.
    Paste();
}

// Here p1 is the number of records and p2 the first of them. An answer of 3 stops the paste before
// the grid changes anything.
CMultiRecordView::Arg CMultiRecordView::OnPasteBegin(Arg p1, Arg p2)
{
    if (readOnly_ || layout_.readOnly)
        return 3;
    const auto count = static_cast<std::int32_t>(p1);
    const auto first = static_cast<std::int32_t>(p2);
    // The records pasted over must be in the file: the rest of the batch is read first.
    while (first + count > GetRecordCount() && more_ && LoadBatch() == 0) {
    }
    if (count <= 0 || first + count > GetRecordCount()) {
        browseBox(browseText(bt::NotInFile), ui::MB_ICONWARNING);
        return 3;
    }
    // The question counts records from 1: a paste of 3 records starting at number 4 asks about
    // records 5 to 7.
    pasteFirst_ = first + 1;
    pasteLast_ = first + count;
    if (browseBox(browseText(bt::PasteRange).arg(pasteFirst_).arg(pasteLast_), ui::MB_YESNO | ui::MB_ICONQUESTION) !=
        ui::IDYES)
        return 3;
    // The old contents are kept now, because after the paste the grid has only the new ones and
    // OnPasteDone() needs the old to find the records in the file.
    pastedOver_.assign(static_cast<std::size_t>(count), std::vector<std::byte>(edit_.size()));
    for (std::int32_t i = 0; i < count; ++i)
        GetRecord(first + i, pastedOver_[static_cast<std::size_t>(i)].data());
    return 0;
}

CMultiRecordView::Arg CMultiRecordView::OnPasteDone(Arg p1, Arg p2)
{
    const auto count = static_cast<std::int32_t>(p1);
    const auto first = static_cast<std::int32_t>(p2);
    for (std::int32_t i = 0; i < count && static_cast<std::size_t>(i) < pastedOver_.size(); ++i) {
        // The move comes first because it clears dirty_ and loads asRead_ with the pasted
        // contents. Setting asRead_ and dirty_ before it would be undone, and SaveRecord() would
        // then search for a record that is not in the file.
        MoveTo(first + i, 0);
        // The record is found in the file by its contents as read, then written with the pasted ones.
        asRead_ = pastedOver_[static_cast<std::size_t>(i)];
        dirty_ = true;
        // Which fields the paste altered is not known here, so every one is marked as changed
        // before the record is written.
        for (int c = 0; c < static_cast<int>(fields_.size()); ++c)
            access_.MarkChanged(segment_, c);
        if (ValidateRecord())
            SaveRecord();
    }
    pastedOver_.clear();
    return 0;
}

// Empties every view below this one, level by level. The flag spares the work when they are empty
// already, and it is set again by RefreshChildren().
void CMultiRecordView::ClearChildren()
{
    if (!childrenLoaded_)
        return;
    childrenLoaded_ = false;
    for (CMultiRecordView* child : children_) {
        child->Reset();
        child->ClearChildren();
    }
}

void CMultiRecordView::RefreshChildren()
{
    const int autoLoad = browser_ ? browser_->layout().autoLoad : 0;
    ClearChildren();
    if (children_.empty())
        return;
    std::int32_t record = 0;
    int column = 0;
    GetCurCell(record, column);
    if (GetRecordCount() == 0 || record < 0 || record >= GetRecordCount())
        return;
    BrowseBusyCursor(true);
    // The children's records depend on this one being current in the engine, so it is positioned
    // before the first child reads.
    const int status = Position(record);
    childrenLoaded_ = true;
    if (status == 0) {
        for (CMultiRecordView* child : children_) {
            child->Reload();
            // With autoLoad 0, moving to the child's first record runs that child's own
            // RefreshChildren(), and so the chain fills down to the lowest level. With 2 this goes
            // on only through a child that has exactly one record, which is also selected. Any
            // other value fills just the level directly below.
            if (autoLoad == 0 && child->GetRecordCount() > 0) {
                child->MoveTo(0, 0);
            } else if (autoLoad == 2 && child->GetRecordCount() == 1) {
                child->SetRecordSelected(0, 1);
                child->MoveTo(0, 0);
            }
            // The child's reads moved the engine's current records: this record becomes current again.
            Position(record);
        }
    } else if (status != 1) {
        statusBox();
    }
    BrowseBusyCursor(false);
}

// Searches from the current record to the end of the file without starting over at the top.
// Answers false for a field this view does not have, so that the caller can try another view, and
// also for a value the field cannot hold.
bool CMultiRecordView::Find(const QString& name, const QString& value, bool first)
{
    int column = -1;
    for (std::size_t c = 0; c < fields_.size() && column < 0; ++c)
        if (name == QString::fromLatin1(fields_[c].name))
            column = static_cast<int>(c);
    if (column < 0)
        return false;
    const BrowseFieldLayout& field = fields_[static_cast<std::size_t>(column)];
    std::int32_t record = 0;
    int current = 0;
    GetCurCell(record, current);
    if (record < 0)
        record = 0;
    // The first search includes the current record; a repeated one starts after it, or it would
    // find the same record again. From record 7 the repeat begins at 8.
    if (!first)
        ++record;
    std::vector<std::byte> wanted(static_cast<std::size_t>(field.length));
    const bool alpha = field.type == 6;
    const QByteArray typed = value.toLatin1();
    if (!alpha && !ParseFieldText(field, wanted.data(), value))
        return false;
    BrowseBusyCursor(true);
    EndEdit();
    std::vector<std::byte> cell(static_cast<std::size_t>(field.length));
    bool found = false;
    for (; !found; ++record) {
        // Past the records counted so far another batch is read, and the search ends when there is
        // none, when the read fails, or when it brought no record.
        if (record >= GetRecordCount() && (!more_ || LoadBatch() != 0 || record >= GetRecordCount()))
            break;
        GetCell(record, column, cell.data());
        // Text is compared by its beginning, so AB finds ABLE; case counts, and a text longer than
        // the field never matches. Other types must equal the whole stored value, byte for byte.
        found = alpha ? typed.size() <= field.length &&
                            std::memcmp(cell.data(), typed.constData(), static_cast<std::size_t>(typed.size())) == 0
                      : std::memcmp(cell.data(), wanted.data(), wanted.size()) == 0;
        if (found) {
            MoveTo(record, 0);
            SetRecordSelected(record, 1);
        }
    }
    BrowseBusyCursor(false);
    return found;
}

}  // namespace zolva::datatools
