// The single-record view: an edit per field of the segment, filled from one record read through
// the record access object and written back over the record as read when the user says yes.
#include "datatools/browser/browse_single_view.h"

#include "datatools/browser/browse_tool.h"
#include "datatools/browser/browse_views.h"
#include "platform/ui/message_box.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>
#include <cstring>

namespace zolva::datatools {
namespace {

namespace bt = browsetext;

// Moving through the segment follows one path: ShowRecord makes the parent views' records current,
// reads record n into a buffer of its own, and after a good read replaces edit_ and asRead_ and
// fills the edits. Typing sets dirty_ and marks the field changed in the access object. Previous,
// Next and Insert run ValidateRecord and then SaveRecord before leaving a record, and
// RefreshChildren afterwards restarts the views below. The views work through a shared access
// object and its current position, so Reposition comes before an update or a delete. A read counts
// as good when its status is 0 and the control block reports one record.
bool recordCameBack(const CBrowseRecordAccess& access)
{
    return browseblock::get<int32_t>(access.Fcb().bytes, BrowseFcb::kCount) == 1;
}

}  // namespace

CSingleRecordView::CSingleRecordView(CBrowseTool* browser, int segment, CBrowseRecordAccess& access, bool readOnly)
    : browser_(browser),
      segment_(segment),
      access_(access),
      readOnly_(readOnly)
{
    layout_ = access_.Segment(segment_);
    title_ = QStringLiteral(" ") + QString::fromLatin1(layout_.name);
    setObjectName(QStringLiteral("BrowseSingle") + QString::fromLatin1(layout_.name));
    setWidgetResizable(true);
    setFocusPolicy(Qt::StrongFocus);
}

CSingleRecordView::~CSingleRecordView() = default;

// Links both ways: positionChain climbs through parent_, RefreshChildren descends through
// children_. Meant to be called once per view, since nothing here takes the view out of a former
// parent's list.
void CSingleRecordView::setParentView(CSingleRecordView* parent)
{
    parent_ = parent;
    if (parent)
        parent->children_.push_back(this);
}

bool CSingleRecordView::SetUp()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* heading = new QLabel(QStringLiteral("Field Name"), page);
    heading->setStyleSheet(QStringLiteral("font-weight: bold"));
    grid->addWidget(heading, 0, 0);
    auto* data = new QLabel(QStringLiteral("Data"), page);
    data->setStyleSheet(QStringLiteral("font-weight: bold"));
    grid->addWidget(data, 0, 1);
    const bool locked = readOnly_ || layout_.readOnly != 0;
    // Field numbers run on across segments and lastField is included, while i counts from 0 within
    // this one. With firstField 5 and lastField 7, i goes from 0 to 2 and the grid rows from 1 to
    // 3, row 0 holding the headings.
    for (int f = layout_.firstField; f <= layout_.lastField; ++f) {
        const BrowseFieldLayout field = access_.Field(f);
        const int i = static_cast<int>(fields_.size());
        fields_.push_back(field);
        auto* label =
            new QLabel(QString::fromLatin1(field.key != 0 ? "* " : "") + QString::fromLatin1(field.name), page);
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("Field") + QString::fromLatin1(field.name));
        label->setBuddy(edit);
        // A key field stays locked even in a writable view until Edit Key Fields is on.
        // ApplyEditRules repeats this same test when the setting changes, so the two must agree.
        edit->setReadOnly(locked || (field.key != 0 && !(browser_ && browser_->editKeyFields())));
        // Other types are not limited while typing; their text is judged later by ParseFieldText.
        if (field.type == 6)
            edit->setMaxLength(field.length);
        edit->installEventFilter(this);
        // textEdited is raised by the user's typing and not by setText, so filling the edits in
        // showValues leaves the view clean. The index i is captured by value and stays the field's
        // position in fields_ and edits_.
        connect(edit, &QLineEdit::textEdited, this, [this, i, edit](const QString& text) {
            // Typed text is upper-cased as it is typed, unless mixed case is allowed.
            if (const QString typed = TypedText(browser_, text); typed != text) {
                // setText puts the cursor at the end, which would throw the user out of the middle
                // of a word, so the position is taken before and put back after.
                const int cursor = edit->cursorPosition();
                edit->setText(typed);
                edit->setCursorPosition(cursor);
            }
            dirty_ = true;
            access_.MarkChanged(segment_, i);
        });
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(edit, i + 1, 1);
        edits_.push_back(edit);
    }
    // The empty row under the last field takes the spare height and keeps the edits together at
    // the top.
    grid->setRowStretch(static_cast<int>(fields_.size()) + 1, 1);
    if (browser_)
        SetGridFont(browser_->settings().GridFont(), browser_->settings().textColour);
    setWidget(page);
    // A segment of length 0 still gets one byte, so the buffers handed to the access object are
    // never empty.
    const std::size_t size = static_cast<std::size_t>(std::max<int>(layout_.length, 1));
    edit_.assign(size, std::byte{' '});
    asRead_.assign(size, std::byte{' '});
    return true;
}

void CSingleRecordView::SetGridFont(const QFont& font, const QColor& text)
{
    for (QLineEdit* edit : edits_) {
        edit->setFont(font);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, text);
        edit->setPalette(palette);
    }
}

void CSingleRecordView::ApplyEditRules()
{
    const bool locked = readOnly_ || layout_.readOnly != 0;
    const bool editKeys = browser_ && browser_->editKeyFields();
    for (std::size_t i = 0; i < fields_.size(); ++i)
        edits_[i]->setReadOnly(locked || (fields_[i].key != 0 && !editKeys));
}

QLineEdit* CSingleRecordView::editOf(int i) const
{
    return i >= 0 && static_cast<std::size_t>(i) < edits_.size() ? edits_[static_cast<std::size_t>(i)] : nullptr;
}

QString CSingleRecordView::textOf(int i) const
{
    const QLineEdit* edit = editOf(i);
    return edit ? edit->text() : QString();
}

// current_ is left as it is: ShowRecord sets it before calling here, and Previous and Insert count
// from it while the view is empty.
void CSingleRecordView::Reset()
{
    loaded_ = false;
    dirty_ = false;
    access_.ClearChanged(segment_);
    showing_ = true;
    for (QLineEdit* edit : edits_)
        edit->clear();
    showing_ = false;
}

void CSingleRecordView::Reload()
{
    Reset();
    ShowRecord(0);
}

void CSingleRecordView::statusBox()
{
    browseBox(access_.StatusReport(), ui::MB_ICONERROR);
}

// Recursion goes to the root before any view repositions, so the records become current from the
// top down. A child's record number has meaning only under its parent's current record.
void CSingleRecordView::positionChain()
{
    if (parent_ == nullptr)
        return;
    parent_->positionChain();
    parent_->Reposition();
}

void CSingleRecordView::showValues()
{
    showing_ = true;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const BrowseFieldLayout& field = fields_[i];
        edits_[i]->setText(FormatFieldText(field, edit_.data() + field.offset).trimmed());
        edits_[i]->setCursorPosition(0);
    }
    showing_ = false;
}

bool CSingleRecordView::ShowRecord(std::int32_t n)
{
    BrowseBusyCursor(true);
    positionChain();
    // Reading into a separate buffer keeps edit_ and asRead_ in step with the screen when the read
    // fails.
    std::vector<std::byte> read(edit_.size(), std::byte{' '});
    const int status = access_.ReadNth(segment_, n, read.data());
    BrowseBusyCursor(false);
    if (status == 0 && recordCameBack(access_)) {
        edit_ = read;
        asRead_ = read;
        current_ = n;
        loaded_ = true;
        dirty_ = false;
        access_.ClearChanged(segment_);
        showValues();
        return true;
    }
    if (status == 0 || status == 1) {
        // Past the last record: nothing shown, and Previous shows the last one again.
        current_ = n;
        // With three records, 0 to 2, Next from 2 leaves an empty view with current_ at 3, and
        // Previous then reads 2.
        Reset();
        return false;
    }
    // The values shown before stay.
    browseBox(browseText(bt::ReadFailed) + QStringLiteral("\n") + access_.StatusText(), ui::MB_ICONERROR);
    return false;
}

// Reads the current number again without taking its bytes. A status of 0 with no record delivered
// is turned into 1, so callers need to test the status alone.
int CSingleRecordView::Reposition()
{
    BrowseBusyCursor(true);
    positionChain();
    int status = access_.ReadNth(segment_, current_, nullptr);
    if (status == 0 && !recordCameBack(access_))
        status = 1;
    BrowseBusyCursor(false);
    return status;
}

bool CSingleRecordView::ValidateRecord()
{
    // Values not typed are the file's own.
    if (!dirty_)
        return true;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const BrowseFieldLayout& field = fields_[i];
        std::vector<std::byte> value(static_cast<std::size_t>(field.length), std::byte{' '});
        const QString text = edits_[i]->text();
        if (!ParseFieldText(field, value.data(), text)) {
            browseBox(browseText(bt::BadValue).arg(text), ui::MB_ICONWARNING);
            edits_[i]->setFocus();
            return false;
        }
        // CheckAcceptedValue may alter the bytes it is given, so a copy is kept to tell whether it
        // put another value in place of the typed one.
        const std::vector<std::byte> typed = value;
        if (!CheckAcceptedValue(access_, layout_.firstField + static_cast<int>(i), field, value.data(), this)) {
            edits_[i]->setFocus();
            return false;
        }
        if (value != typed) {
            edits_[i]->setText(FormatFieldText(field, value.data()).trimmed());
            // The setText above does not raise textEdited, so the change has to be recorded by
            // hand here.
            dirty_ = true;
            access_.MarkChanged(segment_, static_cast<int>(i));
        }
    }
    return true;
}

// True means the caller may go on, not that a write took place: a clean view and an answer of No
// both give true. False keeps Previous, Next and Insert on this record.
bool CSingleRecordView::SaveRecord()
{
    if (!dirty_)
        return true;
    if (browseBox(browseText(bt::SaveChanges), ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return true;  // the edits stay on the screen, the view still dirty
    // Update writes over the engine's current record, and another view may have moved it since
    // this one was read.
    int status = Reposition();
    if (status == 0) {
        // The record as read, with every field's typed value over it: bytes no field covers stay.
        std::vector<std::byte> record = asRead_;
        for (std::size_t i = 0; i < fields_.size() && status == 0; ++i) {
            const BrowseFieldLayout& field = fields_[i];
            if (!ParseFieldText(field, record.data() + field.offset, edits_[i]->text())) {
                browseBox(browseText(bt::BadValue).arg(edits_[i]->text()), ui::MB_ICONWARNING);
                edits_[i]->setFocus();
                return false;
            }
        }
        BrowseBusyCursor(true);
        status = access_.Update(segment_, record.data());
        BrowseBusyCursor(false);
        if (status == 0) {
            // Both copies take the written bytes, so a second save starts from what the file now
            // holds.
            edit_ = record;
            asRead_ = record;
            dirty_ = false;
            access_.ClearChanged(segment_);
            return true;
        }
    }
    statusBox();
    return false;
}

void CSingleRecordView::PreviousRecord()
{
    // The tests run left to right and stop at the first refusal: no question about saving is asked
    // for text that fails validation.
    if (current_ <= 0 || !ValidateRecord() || !SaveRecord())
        return;
    ShowRecord(current_ - 1);
    RefreshChildren();
}

void CSingleRecordView::NextRecord()
{
    if (!loaded_ || !ValidateRecord() || !SaveRecord())
        return;
    ShowRecord(current_ + 1);
    RefreshChildren();
}

void CSingleRecordView::InsertRecord()
{
    if (readOnly_ || layout_.readOnly != 0 || !ValidateRecord() || !SaveRecord())
        return;
    // After the record shown, or at the end of the segment when none is shown.
    int status = loaded_ ? Reposition() : 0;
    if (status == 0) {
        // An empty view stands one past the last record it reached, so the record before is made
        // current and the new one goes in after it. With current_ at 0 there is none before, and
        // positioning the parents is enough.
        if (!loaded_) {
            positionChain();
            std::int32_t last = current_ - 1;
            if (last >= 0)
                status = access_.ReadNth(segment_, last, nullptr);
        }
        // An empty record: every field blank, as a missing value is written.
        std::vector<std::byte> record(edit_.size(), std::byte{' '});
        for (const BrowseFieldLayout& field : fields_)
            ParseFieldText(field, record.data() + field.offset, QString());
        if (status == 0) {
            BrowseBusyCursor(true);
            status = access_.Include(segment_, record.data());
            BrowseBusyCursor(false);
        }
        if (status == 0) {
            // With record 4 shown the new one is number 5; with an empty view standing at 3 it is
            // number 3.
            ShowRecord(loaded_ ? current_ + 1 : std::max<std::int32_t>(current_, 0));
            RefreshChildren();
            return;
        }
    }
    statusBox();
}

void CSingleRecordView::DeleteRecords()
{
    if (readOnly_ || layout_.readOnly != 0 || !loaded_)
        return;
    if (browseBox(browseText(bt::DeleteRecord), ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    if (Reposition() != 0) {
        statusBox();
        return;
    }
    BrowseBusyCursor(true);
    const int status = access_.Delete(segment_);
    BrowseBusyCursor(false);
    if (status != 0) {
        statusBox();
        return;
    }
    // The edits belonged to the deleted record. The one after it now has the same number, so
    // current_ is read again; when the last record was deleted the view ends up empty.
    dirty_ = false;
    ShowRecord(current_);
    RefreshChildren();
}

void CSingleRecordView::RefreshChildren()
{
    if (children_.empty())
        return;
    BrowseBusyCursor(true);
    // 1 stands for no record: a view that is not loaded leaves its children empty rather than
    // reading under a stale parent.
    int status = 1;
    if (loaded_) {
        status = Reposition();
        if (status != 0 && status != 1) {
            statusBox();
            BrowseBusyCursor(false);
            return;
        }
    }
    for (CSingleRecordView* child : children_) {
        // The child is emptied before the read, so a failed read cannot leave values of the former
        // parent record on the screen. The recursion then carries the change down to the lowest
        // views.
        child->Reset();
        child->current_ = 0;
        if (status == 0)
            child->ShowRecord(0);
        child->RefreshChildren();
    }
    BrowseBusyCursor(false);
}

bool CSingleRecordView::Find(const QString&, const QString&, bool)
{
    browseBox(QStringLiteral("Find is not available in the single-record view."), ui::MB_ICONERROR);
    return false;
}

void CSingleRecordView::focusInEvent(QFocusEvent* event)
{
    QScrollArea::focusInEvent(event);
    if (browser_)
        browser_->SetActiveSingle(this);
}

bool CSingleRecordView::eventFilter(QObject* watched, QEvent* event)
{
    // The keyboard normally lands in an edit and not in the scroll area, so focusInEvent alone
    // would miss it. The event is passed on, and the edit still gets its focus.
    if (event->type() == QEvent::FocusIn && browser_)
        browser_->SetActiveSingle(this);
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace zolva::datatools
