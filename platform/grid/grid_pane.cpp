// The grid window: messages, the model over the record cache, the current
// cell with its notifications, in-place editing, selection, colours and the
// clipboard.
#include "platform/grid/grid_pane.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDataStream>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

namespace zolva::grid {

namespace {

// Shows fixed-size byte records as a table and lets the user move through, edit, select, copy and
// paste them, asking the owner through one notify callback. Messages from the program and keys or
// clicks from the user change the record cache first and then tell the model, whose row count may
// lag while redraw is off. User moves go through moveTo, which commits an open edit and asks the
// owner before the current cell changes. Fields are views into record memory, so an edit is
// written in place and put back if the owner refuses it.
constexpr char kRecordsMime[] = "application/x-zolva-GRIDRECORDS";
// Column numbers travel to the owner in 16-bit fields of the cell blocks; this cap keeps them far
// inside that range.
constexpr int kMaxColumns = 1024;

// Red sits in the low byte and blue in the third: 0x00804020 gives red 32, green 64, blue 128. The
// top byte is ignored.
QColor fromColorRef(std::uint32_t c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

// strnlen bounds the read, so a title that fills its array without a terminator is still read
// correctly.
QString titleOf(const ColumnDescriptor& c)
{
    return QString::fromLatin1(c.title, int(strnlen(c.title, sizeof c.title)));
}

}  // namespace

// The view's model: rows are records (and the empty row after them), columns
// the descriptors. It reports the rows the view was last told of, so that
// while redraw is off the changes gather into one.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(GridPane* pane) : QAbstractTableModel(pane), pane_(pane) {}

    // Counts from the shown figures, not from the cache, because Qt expects the row count to
    // change only between its begin and end calls. With 10 records shown and the empty row, the
    // result is 11; a valid parent gives 0, as cells have no children.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : shownRecords_ + (shownAppend_ ? 1 : 0);
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Takes a fresh picture of columns, records and empty row between the begin and end calls, so
    // the view never sees a mix of old and new counts. It also settles whatever was pending.
    void resetAll()
    {
        beginResetModel();
        columns_ = int(pane_->columns_.size());
        shownRecords_ = pane_->recordCount();
        shownAppend_ = pane_->showsAppendRow();
        pending_ = false;
        endResetModel();
    }
    // Brings the view up to the records: appends as inserted rows, anything
    // else as a reset.
    void sync(bool appendOnly)
    {
        if (!pane_->redraw_) {
            // A plain append needs no mark, since the larger record count reveals it later. Any
            // other change is remembered here, because an insert and a delete together could leave
            // the count as it was.
            pending_ = pending_ || !appendOnly;
            return;
        }
        const int records = pane_->recordCount();
        const bool append = pane_->showsAppendRow();
        // Fewer records than shown cannot be expressed as an append, so that case falls back to a
        // reset even if the caller said append only.
        if (pending_ || !appendOnly || records < shownRecords_) {
            resetAll();
            return;
        }
        if (records > shownRecords_) {
            // With 10 records shown and 15 in the cache, rows 10 to 14 are announced. An empty row
            // already shown moves down from 10 to 15.
            beginInsertRows({}, shownRecords_, records - 1);
            shownRecords_ = records;
            endInsertRows();
        }
        // The shown record count is up to date by now, so the empty row's index equals the record
        // count both when it appears and when it goes, for example once the last allowed record
        // has been added.
        if (append && !shownAppend_) {
            beginInsertRows({}, records, records);
            shownAppend_ = true;
            endInsertRows();
        } else if (!append && shownAppend_) {
            beginRemoveRows({}, records, records);
            shownAppend_ = false;
            endRemoveRows();
        }
    }
    // Rows the view has not been told of yet are skipped; they are drawn anyway once sync
    // announces them.
    void cellChanged(int row, int column)
    {
        if (row < rowCount() && column < columns_)
            emit dataChanged(index(row, column), index(row, column));
    }
    void rowChanged(int row)
    {
        if (row < rowCount() && columns_ > 0)
            emit dataChanged(index(row, 0), index(row, columns_ - 1));
    }
    void headingChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }

private:
    GridPane* pane_;
    int columns_ = 0;
    int shownRecords_ = 0;
    bool shownAppend_ = false;
    // Set while redraw is off and something other than an append happened; the next sync with
    // redraw on then resets the model.
    bool pending_ = false;
};

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    // The view can still ask for rows that the cache has already lost, because the model lags
    // while redraw is off. Those get an empty answer instead of reaching the cache.
    if (row > pane_->recordCount() || (row == pane_->recordCount() && !pane_->showsAppendRow()))
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return pane_->cellText(row, index.column());
        // Records without colours of their own draw in the grid's (its palette).
        case Qt::ForegroundRole:
            // The pane keeps its own set of selected records and the view's selection is switched
            // off, so the highlight has to come from the model's colours. It takes precedence over
            // a record's own colours.
            if (pane_->isRecordSelected(row))
                return pane_->palette().color(QPalette::HighlightedText);
            return pane_->recordColours_.empty() ? QVariant() : QVariant(pane_->recordTextColour(row));
        case Qt::BackgroundRole:
            if (pane_->isRecordSelected(row))
                return pane_->palette().color(QPalette::Highlight);
            return pane_->recordColours_.empty() ? QVariant() : QVariant(pane_->recordBackgroundColour(row));
        default:
            return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return section < int(pane_->columns_.size()) ? titleOf(pane_->columns_[std::size_t(section)]) : QVariant();
    // Row headings count from 1, so section 0 reads "1"; the empty row after the records shows an
    // asterisk.
    return section < pane_->recordCount() ? QVariant(QString::number(section + 1)) : QVariant(QStringLiteral("*"));
}

// --- GridPane --------------------------------------------------------------------

GridPane::GridPane(QWidget* parent) : QTableView(parent), model_(new GridModel(this))
{
    setModel(model_);
    // Selection and the opening of editors are handled by the pane itself, so the view's own
    // versions are turned off to keep the two from acting on the same click or key.
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    // SetLayoutValue writes a pixel position to the horizontal scroll bar, which is right only
    // while the bar counts pixels rather than columns.
    setHorizontalScrollMode(ScrollPerPixel);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionsClickable(true);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    text_ = palette().color(QPalette::Text);
    background_ = palette().color(QPalette::Base);
    definition_.font = stockFixedFont();
    // The cache calls back here when it needs records it does not hold: the owner fills the buffer
    // for the range from first to end. A zero answer means success, which is also what notify
    // gives when no callback is set.
    cache_.setFetch([this](std::int32_t first, std::int32_t end, std::byte* buffer) {
        return notify(note::FetchRecords, first, end, GridArg(buffer)) == 0;
    });
    // The last argument is the event kind handed on to the owner in RowEvent: 1 for a press, 7 for
    // a double click. Only a press changes the selection and the current cell.
    connect(verticalHeader(), &QHeaderView::sectionPressed, this, [this](int section) { headingClicked(section, 1); });
    connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int section) { headingClicked(section, 7); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // rowAt gives -1 when no row lies at the top, which is counted as record 0. Comparing with
        // topRecord_ keeps the owner from being told again about scrolling that leaves the same
        // record on top.
        const int top = std::max(0, rowAt(0));
        if (top != topRecord_) {
            topRecord_ = top;
            notify(note::TopRowChanged, top);
        }
    });
}

GridPane::~GridPane() = default;

// Without a callback the answer is 0, which the callers that ask for consent read as agreement, so
// a grid with no owner can still be moved through and edited.
GridArg GridPane::notify(int code, GridArg p1, GridArg p2, GridArg p3)
{
    return definition_.notify ? definition_.notify(this, code, p1, p2, p3) : 0;
}

// The empty row exists in an editable grid with room left. With a limit of 20 it disappears at the
// 20th record; a limit of 0 or less means no limit.
bool GridPane::showsAppendRow() const
{
    return hasDefinition_ && (definition_.style & kStyleEditable) != 0 &&
           (definition_.recordLimit <= 0 || cache_.count() < definition_.recordLimit);
}

// Counts from the cache and is current at once, unlike the model's rowCount, which waits for sync.
// Checks on cells and moves use this one.
std::int32_t GridPane::rowCount() const
{
    return cache_.count() + (showsAppendRow() ? 1 : 0);
}

bool GridPane::validCell(std::int32_t record, int column) const
{
    return record >= 0 && record < rowCount() && column >= 0 && column < int(columns_.size());
}

// The row just past the last record lives in appendRow_, not in the cache, until moveTo turns it
// into a record. Callers can therefore read and write it like any other row.
std::span<std::byte> GridPane::recordBytes(std::int32_t record)
{
    if (record == cache_.count() && showsAppendRow())
        return appendRow_;
    return cache_.record(record);
}

// The cut needs no range check of its own, because setTableDef refuses a column that reaches
// outside the record. A record without bytes or an unknown column gives an empty span.
std::span<std::byte> GridPane::fieldBytes(std::int32_t record, int column)
{
    const std::span<std::byte> bytes = recordBytes(record);
    if (bytes.empty() || column < 0 || column >= int(columns_.size()))
        return {};
    const ColumnDescriptor& c = columns_[std::size_t(column)];
    return bytes.subspan(std::size_t(c.offset), std::size_t(c.length));
}

// Text ends at the first zero byte or at the end of the field: a 4-byte field holding "AB" and two
// zeros reads "AB", and one holding "ABCD" reads in full without a terminator.
QString GridPane::defaultText(std::span<const std::byte> field) const
{
    if (field.empty())
        return {};
    const char* text = reinterpret_cast<const char*>(field.data());
    return QString::fromLatin1(text, int(strnlen(text, field.size())));
}

// Columns of the owner type make a round trip through the owner on each call, so painting, copying
// and the start of an edit all send FormatCell for them. If the owner leaves the buffer alone, the
// default text is shown.
QString GridPane::cellText(std::int32_t record, int column)
{
    if (!validCell(record, column))
        return {};
    const std::span<std::byte> field = fieldBytes(record, column);
    QString text = defaultText(field);
    if (columns_[std::size_t(column)].type != kColumnOwner)
        return text;
    // The owner formats: the output starts as the default text.
    const int size = std::max<int>(256, columns_[std::size_t(column)].width * 4 + 1);
    // The buffer has at least 256 bytes: a width of 20 would need 81 and gets 256, a width of 100
    // gets 401. The text is cut one short to leave space for the terminator.
    QByteArray output = text.toLatin1().left(size - 1);
    output.resize(size, '\0');
    FormatBlock block{record, std::int16_t(column), 0, std::int16_t(size)};
    notify(note::FormatCell, GridArg(&block), GridArg(field.data()), GridArg(output.data()));
    // The owner may have filled the whole buffer, and the conversion below reads up to a zero
    // byte, so the last one is forced.
    output[size - 1] = '\0';
    return QString::fromLatin1(output.constData());
}

// recordColours_ stores runs: a key is the first record of a run, which lasts until the next key.
// With 3 set to red and 5 to unset, records 3 and 4 are red, while 2 and 5 fall back to the grid's
// text colour.
QColor GridPane::recordTextColour(std::int32_t record) const
{
    // upper_bound finds the first run that starts after the record, so the run before it is the
    // one that covers the record. At begin there is none.
    auto run = recordColours_.upper_bound(record);
    if (run == recordColours_.begin())
        return text_;
    --run;
    return run->second.set ? fromColorRef(run->second.text) : text_;
}

QColor GridPane::recordBackgroundColour(std::int32_t record) const
{
    auto run = recordColours_.upper_bound(record);
    if (run == recordColours_.begin())
        return background_;
    --run;
    return run->second.set ? fromColorRef(run->second.background) : background_;
}

void GridPane::setRecordColours(std::int32_t record, const Colours& colours)
{
    // Split the runs at record and record + 1, set, then merge equal neighbours.
    auto colourAt = [this](std::int32_t r) {
        auto run = recordColours_.upper_bound(r);
        return run == recordColours_.begin() ? Colours{} : std::prev(run)->second;
    };
    // The colour that follows has to be read before either write, or the new colour of this record
    // would spill over into the rest of its run.
    const Colours after = colourAt(record + 1);
    recordColours_[record + 1] = after;
    recordColours_[record] = colours;
    auto same = [](const Colours& a, const Colours& b) {
        return a.set == b.set && (!a.set || (a.text == b.text && a.background == b.background));
    };
    // Starting from {3: red, 5: unset}, colouring 5 red first gives {3: red, 5: red, 6: unset}.
    // Key 6 differs from its predecessor and stays; key 5 equals it and goes, leaving {3: red, 6:
    // unset}. Without the merge the map would grow with each call.
    for (std::int32_t key : {record + 1, record}) {
        auto it = recordColours_.find(key);
        if (it == recordColours_.end())
            continue;
        const Colours before = it == recordColours_.begin() ? Colours{} : std::prev(it)->second;
        if (same(before, it->second))
            recordColours_.erase(it);
    }
}

// Renumbers what is stored by record number after an insert (delta 1) or a delete (delta -1) at
// from. The cache must have changed already, since the current record is pinned here under its new
// number. An inserted record takes on the colour run of the record before it.
void GridPane::shiftRecords(std::int32_t from, std::int32_t delta)
{
    std::map<std::int32_t, Colours> colours;
    for (const auto& [key, value] : recordColours_) {
        // On deleting 3 from {3: red, 5: unset}, key 3 stays because record 4 moves into its
        // place, and 5 becomes 4. From {3: red, 4: unset}, key 3 is dropped and 4 becomes 3, so
        // the red goes with its record.
        if (key < from)
            colours[key] = value;
        else if (delta > 0 || key > from)
            colours[key + delta] = value;
        else if (!recordColours_.contains(from + 1))
            colours[key] = value;  // the deleted record's run goes on in the one after it
    }
    recordColours_ = std::move(colours);
    std::set<std::int32_t> selected;
    for (std::int32_t r : selected_) {
        // The deleted record leaves the selection; later ones move down by one, so {2, 3, 6} after
        // deleting 3 becomes {2, 5}.
        if (delta < 0 && r == from)
            continue;
        selected.insert(r >= from ? r + delta : r);
    }
    selected_ = std::move(selected);
    if (current_.record >= from && current_.record >= 0) {
        // If the current record itself is deleted, the maximum keeps the number, which now means
        // the record that followed. Past the end, recordsChanged brings it back.
        current_.record = std::max<std::int32_t>(from, current_.record + delta);
        cache_.pin(current_.record);
    }
}

// The model is brought up to date first, because showCurrent needs an index for the current cell.
// If the table has become empty, the current record ends as -1, meaning none. With redraw off the
// model still has the old rows, so nothing is shown yet.
void GridPane::recordsChanged(bool appendOnly)
{
    model_->sync(appendOnly);
    if (current_.record >= rowCount())
        current_.record = rowCount() - 1;
    // The view stays where the user scrolled it: records added as the user
    // scrolls down must not pull it back to the current cell.
    if (redraw_)
        showCurrent(false);
}

void GridPane::redrawRecord(std::int32_t record)
{
    model_->rowChanged(record);
}

// --- definition and editors ----------------------------------------------------------

int GridPane::setTableDef(const TableDef& def)
{
    // The checks come before anything is changed, so a refused definition leaves the old table in
    // place and working.
    if (def.recordSize == 0 || def.columnCount == 0 || def.columns == nullptr)
        return kErrBadDefinition;
    if (def.columnCount > kMaxColumns)
        return kErrTooLarge;
    for (std::size_t c = 0; c < def.columnCount; ++c) {
        const ColumnDescriptor& d = def.columns[c];
        // fieldBytes relies on this check: a field of offset 8 and length 4 is accepted in a
        // 12-byte record and refused in an 11-byte one.
        if (d.offset < 0 || d.length < 0 || d.offset + d.length > def.recordSize)
            return kErrBadDefinition;
    }
    // Must run while the old definition is in place, as it hides an editor of the old columns and
    // reports the end of the edit to the old owner callback.
    cancelEdit();
    definition_ = def;
    // The descriptors are copied, and the pane reads this copy from here on, so headings and
    // visibility can change without touching the caller's array.
    columns_.assign(def.columns, def.columns + def.columnCount);
    for (ColumnDescriptor& c : columns_)
        c.title[sizeof c.title - 1] = '\0';
    hasDefinition_ = true;
    cache_.reset(def.recordSize, def.bufferSize);
    appendRow_.assign(def.recordSize, std::byte{0});
    appendModified_ = false;
    current_ = {};
    selected_.clear();
    recordColours_.clear();
    setFont(def.font);
    const QFontMetrics metrics(def.font);
    verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
    // The view has to know the new columns before widths and visibility are set on them below.
    model_->resetAll();
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const ColumnDescriptor& d = columns_[c];
        // The wider of title and contents wins: with digits 8 pixels wide, a width of 10 needs 80,
        // so a 60-pixel title gives 88 with the margin.
        setColumnWidth(
            int(c),
            std::max(metrics.horizontalAdvance(titleOf(d)), metrics.horizontalAdvance(QLatin1Char('0')) * d.width) + 8);
        setColumnHidden(int(c), d.shown == 0);
    }
    makeEditors();
    return 0;
}

// Builds one hidden editor for each column, in column order, so that editorOf can look it up by
// column number. They are reused for all records, and an edit just moves the editor over its cell.
void GridPane::makeEditors()
{
    for (QWidget* editor : editors_)
        delete editor;
    editors_.clear();
    for (const ColumnDescriptor& c : columns_) {
        QWidget* editor;
        if (c.type == kColumnDropDown) {
            // The editors are children of the viewport, so the rectangle visualRect gives can be
            // used as their geometry unchanged.
            auto* combo = new QComboBox(viewport());
            // An entry chosen from the list ends the edit.
            connect(combo, &QComboBox::activated, this, [this] {
                if (editing_)
                    commitEdit();
            });
            editor = combo;
        } else {
            auto* line = new QLineEdit(viewport());
            line->setFrame(false);
            // Text is stored as Latin-1, one byte for a character, so a limit equal to the field
            // length keeps typed text from being cut on commit: a 12-byte field takes 12
            // characters.
            line->setMaxLength(c.length > 0 ? c.length : 32767);
            editor = line;
        }
        editor->setFont(definition_.font);
        editor->hide();
        // Lets the pane's eventFilter see Enter, Escape, Tab and the arrows before the editor
        // does.
        editor->installEventFilter(this);
        editors_.push_back(editor);
    }
}

QWidget* GridPane::editorOf(int column) const
{
    return column >= 0 && column < int(editors_.size()) ? editors_[std::size_t(column)] : nullptr;
}

// Both the table's style and the column's own access must allow editing; a column number of -1,
// for no current cell, gives false.
bool GridPane::isEditable(int column) const
{
    return (definition_.style & kStyleEditable) != 0 && column >= 0 && column < int(columns_.size()) &&
           columns_[std::size_t(column)].access == kColumnEditable;
}

void GridPane::applyHeading()
{
    verticalHeader()->setVisible(heading_.shown != 0);
    const QFontMetrics metrics(font());
    // A width below 1 is treated as one digit, so a heading that is shown stays wide enough to be
    // seen and clicked.
    verticalHeader()->setMinimumWidth(metrics.horizontalAdvance(QLatin1Char('0')) * std::max<int>(heading_.width, 1) +
                                      8);
}

void GridPane::setColumnHeading(int column, const char* text)
{
    if (column < 0 || column >= int(columns_.size()))
        return;
    ColumnDescriptor& c = columns_[std::size_t(column)];
    // Clearing the array first leaves nothing of a longer old title behind and supplies the
    // terminator, since the copy stops one byte short. A null text empties the heading.
    std::memset(c.title, 0, sizeof c.title);
    std::strncpy(c.title, text ? text : "", sizeof c.title - 1);
    model_->headingChanged(column);
}

// The match is exact, including case. A negative start means the first column, and -1 is returned
// if nothing matches, which includes a start past the last column.
int GridPane::findColumnHeading(const char* text, int firstColumn) const
{
    const QString wanted = QString::fromLatin1(text ? text : "");
    for (int c = std::max(0, firstColumn); c < int(columns_.size()); ++c)
        if (titleOf(columns_[std::size_t(c)]) == wanted)
            return c;
    return -1;
}

// --- the current cell ----------------------------------------------------------------

void GridPane::showCurrent(bool scroll)
{
    if (!validCell(current_.record, current_.column))
        return;
    // The pane may know of a row before the model does, while redraw is off; the index is then
    // invalid and the cell is left for a later call.
    const QModelIndex index = model_->index(current_.record, current_.column);
    if (!index.isValid())
        return;
    // NoUpdate moves the view's current index without selecting anything in the view, whose
    // selection is not used.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (scroll)
        scrollTo(index);
}

// Takes the steps of a user move in a fixed order: commit the edit, check the target, hand an
// edited empty row to the owner, ask to leave, then switch and announce the new cell. A refusal at
// any point returns false with the current cell unchanged, though an edit or a new record accepted
// before it stays.
bool GridPane::moveTo(std::int32_t record, int column)
{
    if (editing_ && !commitEdit())
        return false;
    if (!validCell(record, column))
        return false;
    // Tested after the commit on purpose: pressing Down on the last row while editing has no new
    // cell to go to but still ends the edit.
    if (record == current_.record && column == current_.column)
        return true;
    // The edited empty row becomes a record when the owner takes it.
    if (current_.record >= 0 && current_.record == cache_.count() && appendModified_ && record != current_.record) {
        std::int32_t number = current_.record;
        if (notify(note::RecordChanged, current_.record, GridArg(&number), GridArg(appendRow_.data())) != 0)
            return false;
        // The owner has agreed, so the bytes go into the cache under the number the row already
        // had, and the empty row is wiped for the next record. The flags are cleared because the
        // owner now has these changes; the LeaveCell below reports none.
        cache_.append(appendRow_.data(), 1);
        std::fill(appendRow_.begin(), appendRow_.end(), std::byte{0});
        appendModified_ = false;
        recordModified_ = false;
        cellModified_ = false;
        model_->sync(true);
    }
    // Tells the owner whether the cell or its record was edited since it became current, which is
    // why the flags are cleared only after this call.
    CellBlock from{std::int16_t(current_.column), current_.record, std::int16_t(cellModified_),
                   std::int16_t(recordModified_), nullptr};
    CellBlock to{std::int16_t(column), record, 0, 0, nullptr};
    if (notify(note::LeaveCell, GridArg(&from), GridArg(&to)) != 0)
        return false;
    // The owner may have added or deleted records meanwhile.
    if (!validCell(record, column))
        return false;
    const Cell before = current_;
    // Taken before the switch, so that the cell being left can be repainted afterwards.
    const QModelIndex old = before.record >= 0 ? model_->index(before.record, before.column) : QModelIndex();
    // Moving along the same record keeps its modified flag, so the owner learns of an edit in
    // column 1 even when the user leaves the record from column 4.
    if (record != current_.record)
        recordModified_ = false;
    cellModified_ = false;
    current_ = {record, column};
    // The cache is told which record is current before anything reads it again; shiftRecords does
    // the same when the number changes.
    cache_.pin(record);
    showCurrent();
    if (old.isValid())
        model_->cellChanged(old.row(), old.column());
    model_->cellChanged(record, column);
    CellBlock left{std::int16_t(before.column), before.record, 0, 0, nullptr};
    notify(note::EnterCell, GridArg(&left), GridArg(&to));
    return true;
}

// Searches from the column after from in the direction of step and skips hidden ones. Passing -1
// with step 1 finds the first shown column, and the column count with step -1 finds the last.
int GridPane::nextShownColumn(int from, int step) const
{
    for (int c = from + step; c >= 0 && c < int(columns_.size()); c += step)
        if (columns_[std::size_t(c)].shown != 0)
            return c;
    return -1;
}

// Rows are clamped, so a page down near the end lands on the last row. Columns move one shown
// column at a time, whatever the size of columns, and stay put at the edge. With no current cell,
// the first key goes to the first shown cell.
void GridPane::moveBy(int records, int columns)
{
    if (!hasDefinition_ || rowCount() == 0)
        return;
    Cell target = current_;
    if (target.record < 0) {
        target = {0, nextShownColumn(-1, 1)};
    } else {
        target.record = std::clamp(target.record + records, 0, rowCount() - 1);
        if (columns != 0) {
            const int next = nextShownColumn(target.column, columns > 0 ? 1 : -1);
            if (next >= 0)
                target.column = next;
        }
    }
    moveTo(target.record, target.column);
}

// Unlike the arrows, Tab wraps: from the last shown column it goes to the first one of the next
// record, and backwards to the last one of the previous record. At either end of the table it
// stays where it is.
void GridPane::tabMove(bool forward)
{
    if (!hasDefinition_ || rowCount() == 0)
        return;
    if (current_.record < 0) {
        moveTo(0, nextShownColumn(-1, 1));
        return;
    }
    int column = nextShownColumn(current_.column, forward ? 1 : -1);
    std::int32_t record = current_.record;
    if (column < 0) {
        record += forward ? 1 : -1;
        if (record < 0 || record >= rowCount())
            return;
        column = forward ? nextShownColumn(-1, 1) : nextShownColumn(int(columns_.size()), -1);
    }
    moveTo(record, column);
}

// The third value packs the column type in the upper 16 bits and, in the lower, how the cell was
// pressed: 1 for a key, 0 for the mouse. Columns not of the owner type send nothing.
void GridPane::cellButton(std::int32_t record, int column, int flag)
{
    if (column >= 0 && column < int(columns_.size()) && columns_[std::size_t(column)].type == kColumnOwner)
        notify(note::CellButton, record, column, (GridArg(kColumnOwner) << 16) | flag);
}

// Replaces the selection. The ends may come in either order, so 5 to 2 selects 2, 3, 4 and 5;
// without multiple selection only the second end is taken. The empty row is no record and is left
// out.
void GridPane::selectRange(std::int32_t from, std::int32_t to)
{
    selected_.clear();
    if ((definition_.style & kStyleMultiSelect) == 0)
        from = to;
    for (std::int32_t r = std::min(from, to); r <= std::max(from, to); ++r)
        if (r < cache_.count())
            selected_.insert(r);
    viewport()->update();
}

void GridPane::headingClicked(int section, int kind)
{
    if (section < 0 || section >= rowCount())
        return;
    const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    if (kind == 1) {
        if ((mods & Qt::ShiftModifier) && anchor_ >= 0) {
            selectRange(anchor_, section);
        } else if ((mods & Qt::ControlModifier) && (definition_.style & kStyleMultiSelect)) {
            // erase returns how many it removed, so a selected record is deselected here and an
            // unselected one falls through to the insert.
            if (!selected_.erase(section) && section < cache_.count())
                selected_.insert(section);
            anchor_ = section;
        } else {
            selectRange(section, section);
            anchor_ = section;
        }
        viewport()->update();
        moveTo(section, current_.column >= 0 ? current_.column : nextShownColumn(-1, 1));
    }
    // The owner hears of the click even if moveTo was refused. The last value is 1 when Shift or
    // Control was held.
    notify(note::RowEvent, section, kind, (mods & (Qt::ShiftModifier | Qt::ControlModifier)) ? 1 : 0);
}

// --- editing -------------------------------------------------------------------------

void GridPane::placeEditor()
{
    QWidget* editor = editorOf(current_.column);
    if (!editing_ || !editor)
        return;
    const QRect cell = visualRect(model_->index(current_.record, current_.column));
    editor->setGeometry(cell);
    editor->setVisible(cell.isValid() && viewport()->rect().intersects(cell));
}

// typed is the character that started the edit and replaces the old text; null opens the edit with
// the old text selected. Drop-down columns ignore it. Returns true if an edit is already open,
// false if the cell cannot be edited.
bool GridPane::beginEdit(const QString* typed)
{
    if (editing_)
        return true;
    if (!validCell(current_.record, current_.column) || !isEditable(current_.column))
        return false;
    const std::span<std::byte> field = fieldBytes(current_.record, current_.column);
    // A copy of the field as it was, from which commitEdit restores it when the owner rejects the
    // new text.
    beforeEdit_.assign(field.begin(), field.end());
    const QString text = cellText(current_.record, current_.column);
    QWidget* editor = editorOf(current_.column);
    editing_ = true;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // The trailing blanks of a padded field would keep the entry from being found. No match
        // gives -1, an empty choice. Setting the index in code does not emit activated, so the
        // edit is not ended at once.
        combo->setCurrentIndex(combo->findText(text.trimmed()));
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(typed ? *typed : text);
        if (!typed)
            line->selectAll();
    }
    // Needs editing_ to be set already, as placeEditor does nothing outside an edit.
    placeEditor();
    editor->show();
    editor->setFocus();
    notify(note::EditEvent, 1, 0);
    return true;
}

// Returns true when no edit is left open, also if there was none. On false the owner has rejected
// the text: the field has its old bytes back and the editor stays open, so callers must give up
// what they were about to do.
bool GridPane::commitEdit()
{
    if (!editing_)
        return true;
    QWidget* editor = editorOf(current_.column);
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    const std::span<std::byte> field = fieldBytes(current_.record, current_.column);
    QByteArray bytes = text.toLatin1();
    // Zero padding comes first, so "abc" in a 5-byte field is stored as those three letters and
    // two zeros, with nothing left of longer old text. Text beyond the field is cut.
    std::memset(field.data(), 0, field.size());
    std::memcpy(field.data(), bytes.constData(), std::min<std::size_t>(field.size(), std::size_t(bytes.size())));
    FormatBlock block{current_.record, std::int16_t(current_.column), 0, 0};
    // Added after the copy, so the owner gets a terminated string while the field may be filled to
    // its last byte without one.
    bytes.append('\0');
    // The owner gets both the raw field and the text, and can overwrite the field with its own
    // encoding, for instance when the column does not hold plain text.
    if (notify(note::ParseCell, GridArg(&block), GridArg(field.data()), GridArg(bytes.data())) != 0) {
        std::memcpy(field.data(), beforeEdit_.data(), field.size());
        return false;
    }
    editing_ = false;
    setFocus();  // before the hide, which would hand the focus on as Tab does
    editor->hide();
    cellModified_ = recordModified_ = true;
    // Marks the empty row as edited; without this moveTo would leave it without offering it to the
    // owner as a new record.
    if (current_.record == cache_.count())
        appendModified_ = true;
    model_->cellChanged(current_.record, current_.column);
    notify(note::CellEdited, current_.column);
    notify(note::EditEvent, 3, 0);
    return true;
}

// The field needs no restoring, since it is written only in commitEdit, which undoes a rejected
// write itself. Focus goes back to the grid before the editor is hidden, as in commitEdit.
void GridPane::cancelEdit()
{
    if (!editing_)
        return;
    editing_ = false;
    setFocus();
    if (QWidget* editor = editorOf(current_.column))
        editor->hide();
    notify(note::EditEvent, 4, 0);
}

// --- keys and mouse ------------------------------------------------------------------

bool GridPane::focusNextPrevChild(bool next)
{
    // Tab moves between cells; it leaves the grid only when it has no cells.
    if (!hasDefinition_)
        return QTableView::focusNextPrevChild(next);
    tabMove(next);
    return true;
}

void GridPane::keyPressEvent(QKeyEvent* event)
{
    if (editing_) {
        // Keys that reach the grid while a cell is edited belong to the edit. A key the editor
        // does not take comes back up through its parent, the viewport: it stops here.
        QWidget* editor = editorOf(current_.column);
        // If the editor ignores the key, it travels up to the grid and enters this method a second
        // time during sendEvent. The flag makes that inner call return, where it would otherwise
        // send the key to the editor again without end.
        if (editor != nullptr && !forwardingKey_) {
            forwardingKey_ = true;
            QApplication::sendEvent(editor, event);
            forwardingKey_ = false;
        }
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    // One row less than fits, so that a row stays in view across a page: 200 pixels with 20-pixel
    // rows move by 9. A very small window still moves by one.
    const int page = std::max(1, viewport()->height() / rowHeight - 1);
    switch (event->key()) {
        case Qt::Key_Left:
            moveBy(0, -1);
            return;
        case Qt::Key_Right:
            moveBy(0, 1);
            return;
        case Qt::Key_Up:
            moveBy(-1, 0);
            return;
        case Qt::Key_Down:
            moveBy(1, 0);
            return;
        case Qt::Key_PageUp:
            moveBy(-page, 0);
            return;
        case Qt::Key_PageDown:
            moveBy(page, 0);
            return;
        case Qt::Key_Home:
            // With Control the column is kept and the record changes; without it the record is
            // kept and the column changes. End works the same way.
            if (ctrl)
                moveTo(0, std::max(0, current_.column));
            else if (current_.record >= 0)
                moveTo(current_.record, nextShownColumn(-1, 1));
            return;
        case Qt::Key_End:
            if (ctrl)
                moveTo(rowCount() - 1, std::max(0, current_.column));
            else if (current_.record >= 0)
                moveTo(current_.record, nextShownColumn(int(columns_.size()), -1));
            return;
        case Qt::Key_Tab:
            tabMove(true);
            return;
        case Qt::Key_Backtab:
            tabMove(false);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            // Enter on a cell that cannot be edited presses it as a button instead; F2 merely
            // tries to edit.
            if (!beginEdit(nullptr) && event->key() != Qt::Key_F2)
                cellButton(current_.record, current_.column, 1);
            return;
        case Qt::Key_Space:
            // In an editable cell a space is ordinary text and goes on to the typing case below,
            // which opens the edit with it.
            if (!isEditable(current_.column)) {
                cellButton(current_.record, current_.column, 1);
                return;
            }
            break;
        default:
            break;
    }
    if (event->matches(QKeySequence::Copy)) {
        copyRecords();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteRecords();
        return;
    }
    const QString text = event->text();
    // Control and Alt combinations are left out so that shortcuts do not overwrite a cell with
    // their letter.
    if (!text.isEmpty() && text.at(0).isPrint() && !ctrl && !(event->modifiers() & Qt::AltModifier)) {
        beginEdit(&text);
        return;
    }
    // Goes past QTableView to the scroll area, so the item view's own key handling cannot move its
    // current index behind the pane's back.
    QAbstractScrollArea::keyPressEvent(event);
}

// Handles the keys that end or leave an edit before the editor sees them. Returning true consumes
// the key, even if the owner rejects the text and the edit stays open; other keys go on to the
// editor.
bool GridPane::eventFilter(QObject* watched, QEvent* event)
{
    if (!editing_ || watched != editorOf(current_.column) || event->type() != QEvent::KeyPress)
        return QTableView::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            commitEdit();
            return true;
        case Qt::Key_Escape:
            cancelEdit();
            return true;
        case Qt::Key_Tab:
            tabMove(true);
            return true;
        case Qt::Key_Backtab:
            tabMove(false);
            return true;
        case Qt::Key_Up:
            // In a drop-down the vertical arrows choose an entry, so they are left to it. In a
            // line editor they commit and move to the next row.
            if (qobject_cast<QComboBox*>(editorOf(current_.column)))
                break;
            moveBy(-1, 0);
            return true;
        case Qt::Key_Down:
            if (qobject_cast<QComboBox*>(editorOf(current_.column)))
                break;
            moveBy(1, 0);
            return true;
        default:
            break;
    }
    return QTableView::eventFilter(watched, event);
}

void GridPane::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton) {
        // Clicks beside the cells and other buttons bypass the item view's handling, so they
        // change neither the current cell nor the selection.
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Read before moveTo changes the current record: a Shift click with no anchor selects from the
    // record the user was on, and that becomes the anchor for later Shift clicks.
    const std::int32_t from = current_.record >= 0 ? current_.record : index.row();
    if (event->modifiers() & Qt::ShiftModifier) {
        selectRange(anchor_ >= 0 ? anchor_ : from, index.row());
        if (anchor_ < 0)
            anchor_ = from;
    } else if (!selected_.empty()) {
        selected_.clear();
        anchor_ = index.row();
        viewport()->update();
    } else {
        anchor_ = index.row();
    }
    // The button notice depends on the move, so a refused move does not press the cell. Editable
    // cells are left for a double click or a key.
    if (moveTo(index.row(), index.column()) && !isEditable(index.column()))
        cellButton(index.row(), index.column(), 0);
}

void GridPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The first press of the pair has already tried to move here. If that was refused, the current
    // cell is another one, and no edit may open on it.
    if (index.isValid() && index.row() == current_.record && index.column() == current_.column)
        beginEdit(nullptr);
}

void GridPane::scrollContentsBy(int dx, int dy)
{
    // The base call comes first, because placeEditor asks for the cell's position after the
    // scroll.
    QTableView::scrollContentsBy(dx, dy);
    placeEditor();
}

void GridPane::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeEditor();
}

// --- clipboard -----------------------------------------------------------------------

int GridPane::copyRecords()
{
    // The set is ordered, so records are copied in table order, not in the order they were picked.
    // Without a selection the current record is taken, but not the empty row.
    std::vector<std::int32_t> records(selected_.begin(), selected_.end());
    if (records.empty() && current_.record >= 0 && current_.record < cache_.count())
        records.push_back(current_.record);
    if (records.empty())
        return kErrNoCell;
    QByteArray raw;
    QDataStream out(&raw, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out.setByteOrder(QDataStream::LittleEndian);
    // The raw format starts with 6 bytes, a 16-bit record size and a 32-bit count, both
    // little-endian, followed by the records without gaps. canPaste and pasteRecords read the same
    // layout.
    out << quint16(definition_.recordSize) << quint32(records.size());
    QString text;
    for (std::int32_t r : records) {
        // The raw part carries whole records, hidden columns included, so a paste between grids
        // loses nothing; the text part has the shown columns, split by tabs, for other programs.
        const std::span<std::byte> bytes = cache_.record(r);
        out.writeRawData(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        QStringList cells;
        for (int c = 0; c < int(columns_.size()); ++c)
            if (columns_[std::size_t(c)].shown)
                cells << cellText(r, c);
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kRecordsMime), raw);
    mime->setText(text);
    QApplication::clipboard()->setMimeData(mime);
    return 0;
}

// Another program can put data of this type on the clipboard, so the header is checked against the
// real length before pasteRecords indexes into it.
bool GridPane::canPaste() const
{
    if (!hasDefinition_ || (definition_.style & kStyleEditable) == 0)
        return false;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(QString::fromLatin1(kRecordsMime)))
        return false;
    const QByteArray raw = mime->data(QString::fromLatin1(kRecordsMime));
    QDataStream in(raw);
    in.setByteOrder(QDataStream::LittleEndian);
    quint16 size = 0;
    quint32 count = 0;
    in >> size >> count;
    // Three records of 40 bytes need 6 + 3 * 40 = 126 bytes; longer data is accepted and the rest
    // ignored. The record size must match this table's, as bytes are copied without conversion.
    return in.status() == QDataStream::Ok && size == definition_.recordSize && count > 0 &&
           qsizetype(6 + qsizetype(count) * size) <= raw.size();
}

int GridPane::pasteRecords()
{
    if (!canPaste())
        return kErrNoCell;
    // An open edit has to be settled first, because the paste starts at the current record and
    // would write over the field being edited.
    if (editing_ && !commitEdit())
        return kErrNoCell;
    const QByteArray raw = QApplication::clipboard()->mimeData()->data(QString::fromLatin1(kRecordsMime));
    quint32 count = 0;
    std::memcpy(&count, raw.constData() + 2, 4);
    const std::int32_t first = std::max<std::int32_t>(0, current_.record);
    // The owner learns the number of records and the first target and can refuse with a nonzero
    // answer before anything is written.
    if (notify(note::PasteBegin, GridArg(count), first) != 0)
        return kErrNoCell;
    for (quint32 i = 0; i < count; ++i) {
        const std::int32_t r = first + std::int32_t(i);
        const auto* bytes =
            reinterpret_cast<const std::byte*>(raw.constData() + 6 + qsizetype(i) * definition_.recordSize);
        // Existing records are overwritten first, then new ones are added: with 5 records, pasting
        // 4 at record 3 replaces 3 and 4 and appends 5 and 6. Once the limit is reached, the
        // remaining ones are dropped.
        if (r < cache_.count())
            cache_.assign(r, bytes);
        else if (definition_.recordLimit <= 0 || cache_.count() < definition_.recordLimit)
            cache_.append(bytes, 1);
    }
    // The sync announces just the appended rows; the overwritten ones are shown by the repaint
    // that follows.
    recordsChanged(true);
    viewport()->update();
    // Reports the count found on the clipboard, even if the record limit cut the paste short.
    notify(note::PasteDone, GridArg(count), first);
    return 0;
}

// --- messages ------------------------------------------------------------------------

GridArg GridPane::message(unsigned message, std::uintptr_t wParam, GridArg lParam)
{
    if (observer_)
        observer_(message, wParam);
    // Meaningful only for messages whose lParam is a cell block; the others read lParam as their
    // own type below and leave this pointer alone.
    auto* cell = reinterpret_cast<CellBlock*>(lParam);
    switch (message) {
        // The messages in this first switch are answered without a table definition; those after
        // it get kErrNoCell until one is set.
        case msg::SetTableDef:
            return lParam ? setTableDef(*reinterpret_cast<const TableDef*>(lParam)) : kErrBadDefinition;
        case WM_SETREDRAW:
            redraw_ = wParam != 0;
            setUpdatesEnabled(redraw_);
            if (redraw_) {
                // Append only is enough here: if other changes came in while redraw was off, the
                // model's pending mark turns this into a reset.
                recordsChanged(true);
                viewport()->update();
            }
            return 0;
        case WM_COPY:
            return copyRecords();
        case WM_PASTE:
            return pasteRecords();
        case msg::CanPaste:
            return canPaste() ? 1 : 0;
        case msg::HasLayoutValue:
            return hasDefinition_ ? 1 : 0;
        default:
            break;
    }
    if (!hasDefinition_)
        return kErrNoCell;
    switch (message) {
        case msg::SetCurCell:
            // Moves without the LeaveCell and EnterCell notices of moveTo and so cannot be vetoed
            // by them. An open edit is still committed first, and a rejected text stops the move.
            if (!cell || !validCell(cell->record, cell->column))
                return kErrNoCell;
            if (editing_ && !commitEdit())
                return kErrNoCell;
            if (cell->record != current_.record)
                recordModified_ = false;
            cellModified_ = false;
            current_ = {cell->record, cell->column};
            cache_.pin(current_.record);
            showCurrent();
            viewport()->update();
            return 0;
        case msg::GetCurCell:
            if (!cell)
                return kErrNoCell;
            cell->record = current_.record;
            cell->column = std::int16_t(current_.column);
            cell->cellModified = std::int16_t(cellModified_);
            cell->recordModified = std::int16_t(recordModified_);
            return current_.record >= 0 ? 0 : kErrNoCell;
        case msg::AddRecord: {
            // A wParam of 0 counts as one record. The limit applies to the request as a whole:
            // with a limit of 10 and 8 records, adding 3 is refused and none is added.
            const std::int32_t count = std::int32_t(std::max<std::uintptr_t>(wParam, 1));
            if (definition_.recordLimit > 0 && cache_.count() + count > definition_.recordLimit)
                return kErrLimit;
            cache_.append(cell ? static_cast<const std::byte*>(cell->buffer) : nullptr, count);
            recordsChanged(true);
            return 0;
        }
        case msg::InsertRecord:
            // A record number equal to the count is allowed and inserts at the end.
            if (!cell || cell->record < 0 || cell->record > cache_.count())
                return kErrNoCell;
            if (definition_.recordLimit > 0 && cache_.count() >= definition_.recordLimit)
                return kErrLimit;
            // Cache first, then the stored numbers, then the view: shiftRecords pins the current
            // record under its new number, and the model's reset reads the cache.
            cache_.insert(cell->record, static_cast<const std::byte*>(cell->buffer));
            shiftRecords(cell->record, 1);
            recordsChanged(false);
            return 0;
        case msg::DeleteRecord:
            if (!cell || cell->record < 0 || cell->record >= cache_.count())
                return kErrNoCell;
            // Must come before the erase, while the current record still names the row being
            // edited. An edit in another record goes on.
            if (editing_ && cell->record == current_.record)
                cancelEdit();
            cache_.erase(cell->record);
            shiftRecords(cell->record, -1);
            recordsChanged(false);
            return 0;
        case msg::DeleteAllRecords:
            // Ends the edit while its cell still exists. The definition, columns and editors stay,
            // so records can be added again straight away.
            cancelEdit();
            cache_.clear();
            std::fill(appendRow_.begin(), appendRow_.end(), std::byte{0});
            appendModified_ = false;
            selected_.clear();
            recordColours_.clear();
            current_ = {};
            recordsChanged(false);
            return 0;
        case msg::ShowColumn:
            if (wParam >= columns_.size())
                return kErrNoCell;
            columns_[wParam].shown = lParam ? 1 : 0;
            setColumnHidden(int(wParam), lParam == 0);
            return 0;
        case msg::SetRecord:
        case msg::GetRecord: {
            // Uses the row count, not the record count, so the owner can read and fill the empty
            // row too. The buffer must hold a full record.
            if (!cell || !cell->buffer || cell->record < 0 || cell->record >= rowCount())
                return kErrNoCell;
            const std::span<std::byte> bytes = recordBytes(cell->record);
            if (message == msg::GetRecord) {
                std::memcpy(cell->buffer, bytes.data(), bytes.size());
                return 0;
            }
            // An edit open in this record would later be committed over the new bytes, so it is
            // dropped first.
            if (editing_ && cell->record == current_.record)
                cancelEdit();
            std::memcpy(bytes.data(), cell->buffer, bytes.size());
            redrawRecord(cell->record);
            return 0;
        }
        case msg::GetRecordCount:
            if (auto* count = reinterpret_cast<CountBlock*>(lParam))
                count->count = cache_.count();
            return cache_.count();
        case msg::GetColumnInfo: {
            auto* info = reinterpret_cast<ColumnInfo*>(lParam);
            if (!info || wParam >= columns_.size())
                return kErrNoCell;
            info->column = columns_[wParam];
            info->pixelWidth = std::int16_t(columnWidth(int(wParam)));
            return 0;
        }
        case msg::GetPartWindow:
        case msg::GetListWindow: {
            auto* out = reinterpret_cast<QWidget**>(lParam);
            QWidget* editor = editorOf(int(wParam));
            // The two messages share the editors: GetListWindow answers for drop-down columns and
            // GetPartWindow for the others; the wrong pairing is an error.
            if (!out || !editor || (message == msg::GetListWindow) != bool(qobject_cast<QComboBox*>(editor)))
                return kErrNoCell;
            *out = editor;
            return 0;
        }
        case msg::GetCell:
        case msg::SetCell: {
            if (!cell || !cell->buffer || !validCell(cell->record, cell->column))
                return kErrNoCell;
            const std::span<std::byte> field = fieldBytes(cell->record, cell->column);
            if (message == msg::GetCell) {
                // Copies the column's full length without adding a terminator, so the caller's
                // buffer must be at least that long.
                std::memcpy(cell->buffer, field.data(), field.size());
            } else {
                // Written by the program, not the user, so the modified flags stay as they are.
                std::memcpy(field.data(), cell->buffer, field.size());
                model_->cellChanged(cell->record, cell->column);
            }
            return 0;
        }
        case msg::GetSelCount:
            if (auto* count = reinterpret_cast<CountBlock*>(lParam))
                count->count = std::int32_t(selected_.size());
            return GridArg(selected_.size());
        case msg::ClearSelection:
            selected_.clear();
            viewport()->update();
            return 0;
        case msg::GetSelRecords: {
            auto* out = reinterpret_cast<std::int32_t*>(lParam);
            std::size_t n = 0;
            // wParam is the room in the caller's array. Record numbers come in ascending order,
            // and the number written is returned; a null array gives 0.
            for (auto it = selected_.begin(); out && it != selected_.end() && n < wParam; ++it)
                out[n++] = *it;
            return GridArg(n);
        }
        case msg::EndEdit:
            // 0 also when no edit was open; 1 means the owner rejected the text and the editor is
            // still open.
            return commitEdit() ? 0 : 1;
        case msg::SetRecordSelected: {
            auto* block = reinterpret_cast<SelectionBlock*>(lParam);
            if (!block || block->record < 0 || block->record >= cache_.count())
                return kErrNoCell;
            if (block->state == 0) {
                selected_.erase(block->record);
            } else {
                // With single selection the new record replaces the old one, whose highlight is
                // removed by the repaint of the whole viewport below.
                if ((definition_.style & kStyleMultiSelect) == 0)
                    selected_.clear();
                selected_.insert(block->record);
            }
            redrawRecord(block->record);
            viewport()->update();
            return 0;
        }
        case msg::SetColors: {
            auto* block = reinterpret_cast<ColourBlock*>(lParam);
            if (!block)
                return kErrNoCell;
            text_ = fromColorRef(block->text);
            background_ = fromColorRef(block->background);
            // The colours are kept twice: the palette serves while no record has colours of its
            // own, text_ and background_ for the uncoloured records once some do. Both must be set
            // together.
            QPalette p = palette();
            p.setColor(QPalette::Base, background_);
            p.setColor(QPalette::Text, text_);
            setPalette(p);
            viewport()->update();
            return 0;
        }
        case msg::SetRecordColors: {
            if (!cell || !cell->buffer || cell->record < 0 || cell->record >= cache_.count())
                return kErrNoCell;
            // The colours come in through the cell block's buffer, while the block itself names
            // the record.
            const auto* block = static_cast<const ColourBlock*>(cell->buffer);
            setRecordColours(cell->record, Colours{true, block->text, block->background});
            redrawRecord(cell->record);
            return 0;
        }
        case msg::SetLayoutValue:
            layoutValue_ = std::int32_t(wParam);
            // The column position is relative to the visible area, so the scroll offset is added
            // to get the absolute one: a column at -50 with the view scrolled by 200 lies at 150.
            if (wParam < columns_.size())
                horizontalScrollBar()->setValue(columnViewportPosition(int(wParam)) + horizontalOffset());
            return 0;
        case msg::GetLayoutValue: {
            // A visible grid reports the column now at its left edge; a hidden one, or one with no
            // column there, gives back the last value set.
            const int left = columnAt(0);
            if (auto* out = reinterpret_cast<std::int32_t*>(lParam))
                *out = isVisible() && left >= 0 ? left : layoutValue_;
            return 0;
        }
        case msg::RedrawCell:
            // The record is in lParam and the column in wParam.
            model_->cellChanged(int(lParam), int(wParam));
            return 0;
        case msg::RedrawRecord:
            redrawRecord(std::int32_t(lParam));
            return 0;
        case msg::SetHeadingColumn:
            if (lParam == 0)
                return kErrNoCell;
            // The descriptor is copied, so the caller need not keep it.
            heading_ = *reinterpret_cast<const ColumnDescriptor*>(lParam);
            applyHeading();
            return 0;
        default:
            return 0;
    }
}

}  // namespace zolva::grid
