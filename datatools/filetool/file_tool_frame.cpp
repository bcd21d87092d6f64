// The file tool's frame, its segment page and the cross-reference dialog.
#include "datatools/filetool/file_tool_frame.h"

#include "datatools/filetool/field_grid.h"
#include "datatools/filetool/file_tool_beep.h"
#include "datatools/filetool/file_tool_defines_dlg.h"
#include "datatools/filetool/master_save.h"
#include "datatools/master_diagram.h"
#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/schema/master_field.h"
#include "platform/schema/master_file.h"
#include "platform/schema/master_segment.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/message_box.h"
#include "shell/command_dialogs.h"
#include "shell/command_dialogs_forms.h"
#include "shell/frame_services.h"
#include "shell/generated_procedure.h"
#include "shell/master_notice.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zolva::datatools {

namespace {

// Edits one master file in an MDI child. The frame owns the parsed master and current_, the
// segment that the page, the grid, the defines window and the diagram show together. Handlers on
// the page change the segment and then have the frame redraw the other views. A timer turns
// changes into text snapshots for Undo, which parses an earlier text into a new master and points
// the views at it. Closing goes from CanClose through Save to the offer of a rebuild. open_ is set
// at the end of a successful construction, and commands, saving and undo do nothing without it.
constexpr std::uint32_t kFileToolHelpContext = 0x48000000;
constexpr unsigned kCrossRefTemplate = 12598;
// An index into kSegmentTypeTexts: the types from here to the end of that table take a cross
// reference, so the order of the table matters.
constexpr int kFirstCrossReferencedType = 5;
// The questions after a saved master of the product's own data files: the data file can be
// reorganized to fit it (20649) or may need to be rebuilt (20650); their caption (20651).
constexpr int kRebuildFitsQuestion = 20649;
constexpr int kRebuildMayBeNeededQuestion = 20650;
constexpr int kRebuildCaption = 20651;
// Row 0 of the name list, with a null segment behind it; choosing it starts a new segment.
const QString kNewSegment = QStringLiteral("[New Segment]");

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

std::string bytes(const QString& value)
{
    return value.toStdString();
}

schema::CMASTERSEGMENT* segmentOf(const QComboBox* combo, int index)
{
    // The lists keep raw segment pointers as integers in their item data, and 0 comes back as
    // null. The pointers hold good while their master lives, so the lists must be refilled when
    // the master is replaced.
    return reinterpret_cast<schema::CMASTERSEGMENT*>(combo->itemData(index).value<quintptr>());
}

void notImplemented()
{
    ui::messageBox(QStringLiteral("Function not implemented yet !!"), ui::MB_OK, QStringLiteral("FileTool"));
}

// A file of that name in the folder, its case aside.
bool existsInFolder(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (!dir.exists())
        return false;
    const QStringList entries = dir.entryList(QDir::Files);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const QString& entry) { return entry.compare(name, Qt::CaseInsensitive) == 0; });
}

// The folders of a ";"-list, without empty entries.
QStringList folderList(const QString& list)
{
    QStringList out;
    // SkipEmptyParts drops empty entries, and the test after trimming drops those made of blanks:
    // "A; ;B" gives A and B.
    for (const QString& entry : list.split(u';', Qt::SkipEmptyParts)) {
        const QString folder = entry.trimmed();
        if (!folder.isEmpty())
            out << folder;
    }
    return out;
}

}  // namespace

// --- The cross-reference dialog -------------------------------------------------------------

CCrossRefDlg::CCrossRefDlg(const QString& file, const QString& key, const QString& segment, QWidget* parent)
    : CHelpDialog(kCrossRefTemplate, parent, kCrossRefTemplate),
      file_(file),
      key_(key),
      segment_(segment)
{
    setWindowTitle(QStringLiteral("FileTool : Cross Reference Information"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const char* const labels[3] = {"Cross reference file :", "Cross reference key :", "Cross reference segment :"};
    for (int i = 0; i < 3; ++i) {
        edits_[i] = new QLineEdit(this);
        edits_[i]->setObjectName(QString::number(12579 + i));
        form->addRow(QString::fromLatin1(labels[i]), edits_[i]);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The members take the edits' texts on OK alone, so after Cancel they still hold what the
    // caller passed in.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        file_ = edits_[0]->text();
        key_ = edits_[1]->text();
        segment_ = edits_[2]->text();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &CCrossRefDlg::reject);
    layout->addWidget(buttons);
}

bool CCrossRefDlg::OnInitDialog()
{
    // With no file the three edits stay empty.
    if (!file_.isEmpty()) {
        edits_[0]->setText(file_);
        edits_[1]->setText(key_);
        edits_[2]->setText(segment_);
    }
    return CHelpDialog::OnInitDialog();
}

// Narrows the result to 1 for OK and 2 for everything else, the two values the callers test for.
int CCrossRefDlg::DoModal()
{
    return CHelpDialog::DoModal() == ui::IDOK ? 1 : 2;
}

QLineEdit* CCrossRefDlg::edit(int id) const
{
    return id >= 12579 && id <= 12581 ? edits_[id - 12579] : nullptr;
}

// --- The segment page -----------------------------------------------------------------------

CSegmentPage::CSegmentPage(CFileToolFrame* frame, schema::CMASTERFILE* master, QWidget* parent)
    : QWidget(parent),
      frame_(frame),
      master_(master)
{
    setObjectName(QStringLiteral("Grid Header"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(6, 6, 6, 6);
    auto* first = new QHBoxLayout;
    auto addCombo = [&](const char* label, int id, int chars, bool editable) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::number(id));
        combo->setEditable(editable);
        // Without NoInsert, Enter in the name box would add the typed text as a new row with no
        // segment behind it. OnNameTyped decides what a typed name means.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMinimumContentsLength(chars);
        first->addWidget(new QLabel(QString::fromLatin1(label), this));
        first->addWidget(combo);
        return combo;
    };
    name_ = addCombo("Segment name: ", 12369, 15, true);
    name_->lineEdit()->setMaxLength(8);
    type_ = addCombo("Segment type: ", 12370, 4, false);
    cr_ = new QPushButton(QStringLiteral("CR"), this);
    cr_->setObjectName(QStringLiteral("12368"));
    cr_->setEnabled(false);
    first->addWidget(cr_);
    parent_ = addCombo("Parent: ", 12371, 15, false);
    first->addStretch(1);
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    auto* group = new QGroupBox(QStringLiteral("Optional Segment Attributes"), this);
    group->setObjectName(QStringLiteral("5"));
    auto* groupRow = new QHBoxLayout(group);
    groupRow->addWidget(new QLabel(QStringLiteral("Location :"), group));
    location_ = new QLineEdit(group);
    location_->setObjectName(QStringLiteral("12364"));
    location_->setMaxLength(80);
    groupRow->addWidget(location_);
    encryption_ = new QCheckBox(QStringLiteral("Encryption :"), group);
    encryption_->setObjectName(QStringLiteral("12365"));
    encryption_->setLayoutDirection(Qt::RightToLeft);
    groupRow->addWidget(encryption_);
    second->addWidget(group);
    picture_ = new QPushButton(QStringLiteral(" Picture "), this);
    picture_->setObjectName(QStringLiteral("12366"));
    defines_ = new QPushButton(QStringLiteral(" Defines "), this);
    defines_->setObjectName(QStringLiteral("12367"));
    second->addWidget(picture_);
    second->addWidget(defines_);
    second->addStretch(1);
    rows->addLayout(second);

    // Filled from the table in order, so a row number is also an index into kSegmentTypeTexts,
    // which updateCr relies on.
    for (std::string_view type : kSegmentTypeTexts)
        type_->addItem(QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())));
    fillLists();

    // activated reports the user's choice and not setCurrentIndex, so filling the page or putting
    // back a refused choice does not call these handlers again.
    connect(name_, qOverload<int>(&QComboBox::activated), this, &CSegmentPage::OnNameChosen);
    // Fires on Enter and also when the edit loses the focus, so OnNameTyped must do nothing for an
    // unchanged name.
    connect(name_->lineEdit(), &QLineEdit::editingFinished, this, [this] { OnNameTyped(name_->lineEdit()->text()); });
    connect(type_, qOverload<int>(&QComboBox::activated), this, &CSegmentPage::OnTypeChosen);
    connect(parent_, qOverload<int>(&QComboBox::activated), this, &CSegmentPage::OnParentChosen);
    connect(cr_, &QPushButton::clicked, this, &CSegmentPage::OnCrossReference);
    connect(location_, &QLineEdit::textEdited, this, [this](const QString& value) {
        schema::CMASTERSEGMENT* segment = frame_->GetCurrentSegment();
        if (segment != nullptr && text(segment->GETLOCATION()) != value)
            segment->SETLOCATION(bytes(value));
    });
    connect(encryption_, &QCheckBox::clicked, this, [this](bool checked) {
        if (schema::CMASTERSEGMENT* segment = frame_->GetCurrentSegment())
            segment->SETENCRYPTED(checked ? 1 : 0);
    });
    connect(picture_, &QPushButton::clicked, this, [this] { frame_->ToggleDiagram(); });
    connect(defines_, &QPushButton::clicked, this, [this] { frame_->ToggleDefines(); });
}

// Rebuilds both segment lists from the master. The name list starts with the new-segment row, so a
// segment in row n of the parent list is in row n + 1 of the name list. The selection is lost, and
// callers restore it with ShowSegment.
void CSegmentPage::fillLists()
{
    const QSignalBlocker blockName(name_);
    const QSignalBlocker blockParent(parent_);
    name_->clear();
    parent_->clear();
    name_->addItem(kNewSegment, QVariant::fromValue<quintptr>(0));
    schema::POSITION pos = master_->GETFIRSTSEGMENTPOS();
    while (pos != nullptr) {
        schema::CMASTERSEGMENT* segment = master_->GETNEXTSEGMENT(pos);
        const auto data = QVariant::fromValue(reinterpret_cast<quintptr>(segment));
        name_->addItem(text(segment->GETSEGNAME()), data);
        parent_->addItem(text(segment->GETSEGNAME()), data);
    }
}

// The refill is essential here: the old rows hold pointers into the former master.
void CSegmentPage::SetMaster(schema::CMASTERFILE* master)
{
    master_ = master;
    fillLists();
}

// Stores the frame's current segment behind the new rows, so the frame must make the added segment
// current before it calls this.
void CSegmentPage::AddToSegmentList(const QString& name)
{
    const auto data = QVariant::fromValue(reinterpret_cast<quintptr>(frame_->GetCurrentSegment()));
    name_->addItem(name, data);
    parent_->addItem(name, data);
}

void CSegmentPage::SetPageFont(const QFont& font)
{
    setFont(font);
    for (QWidget* child : findChildren<QWidget*>())
        child->setFont(font);
    adjustSize();
}

void CSegmentPage::selectType(const QString& type)
{
    int index = type_->findText(type, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // An empty type is not added as a row; the index found, or -1, is used as it is.
    if (index < 0 && !type.isEmpty()) {
        // A type stored in the master that the list lacks (S1, SH3 ...) is added to it.
        type_->addItem(type);
        index = type_->count() - 1;
    }
    type_->setCurrentIndex(index);
    typeIndex_ = index;
}

void CSegmentPage::selectParent(const QString& parent)
{
    // A segment without a parent name, the root, shows no selection. The index is remembered so
    // that a refused choice can be put back.
    const int index = parent.isEmpty() ? -1 : parent_->findText(parent, Qt::MatchFixedString);
    parent_->setCurrentIndex(index);
    parentIndex_ = index;
}

// Fills the page from a segment, or blanks it for null. filling_ makes OnNameTyped ignore what
// happens to the name box meanwhile.
void CSegmentPage::ShowSegment(schema::CMASTERSEGMENT* segment)
{
    filling_ = true;
    if (segment == nullptr) {
        name_->setCurrentIndex(0);
        type_->setCurrentIndex(-1);
        parent_->setCurrentIndex(-1);
        location_->clear();
        encryption_->setChecked(false);
        parentIndex_ = typeIndex_ = -1;
        cr_->setEnabled(false);
        filling_ = false;
        return;
    }
    // findText gives -1 for a name the list lacks, and max turns that into row 0. The edit's text
    // is then set on its own, so the box still shows the segment's name.
    name_->setCurrentIndex(std::max(0, name_->findText(text(segment->GETSEGNAME()), Qt::MatchFixedString)));
    name_->lineEdit()->setText(text(segment->GETSEGNAME()));
    selectParent(text(segment->GETPARENTNAME()));
    selectType(text(segment->GETSEGTYPE()));
    location_->setText(text(segment->GETLOCATION()));
    encryption_->setChecked(segment->GETENCRYPTED() != 0);
    // Cleared before updateCr, because that call can open a modal dialog.
    filling_ = false;
    updateCr(true);
}

// Enables CR for the cross-referenced types. If such a segment has no cross-reference file yet and
// the caller asks for it, the dialog opens at once; cancelling leaves the file empty, so it opens
// again the next time the segment is shown.
void CSegmentPage::updateCr(bool openWhenEmpty)
{
    // The upper bound leaves out rows that selectType added for types found in a master. If the
    // table has n types, the first added row has index n and fails the test.
    const bool crossReferenced =
        typeIndex_ >= kFirstCrossReferencedType && typeIndex_ < static_cast<int>(kSegmentTypeTexts.size());
    cr_->setEnabled(crossReferenced);
    schema::CMASTERSEGMENT* segment = frame_->GetCurrentSegment();
    if (crossReferenced && openWhenEmpty && segment != nullptr && segment->GETCRFILE().empty())
        OnCrossReference();
}

void CSegmentPage::OnNameChosen(int index)
{
    if (index < 0)
        return;
    // Row 0 does not name a segment. Both a refusal and a cancelled dialog show the current
    // segment again, because the box already displays the new-segment text.
    if (index == 0) {
        if (!frame_->MayChange()) {
            FileToolBeep();
            ShowSegment(frame_->GetCurrentSegment());
            return;
        }
        CAddSegmentDlg dialog(frame_, parent_->currentText(), this);
        if (dialog.DoModal() == 2)
            ShowSegment(frame_->GetCurrentSegment());
        return;
    }
    schema::CMASTERSEGMENT* segment = segmentOf(name_, index);
    if (segment == nullptr || segment == frame_->GetCurrentSegment())
        return;
    // The cell being edited belongs to the segment shown so far.
    if (frame_->grid() != nullptr)
        frame_->grid()->EndEditing();
    // The grid asks for the current segment through a callback, so the segment has to be set
    // before ShowSegment redraws.
    frame_->SetCurrentSegment(segment);
    frame_->ShowSegment();
    ShowSegment(segment);
}

// Decides what a typed name means. The current name does nothing, an empty one is undone, the name
// of another segment switches to it, and a new name renames the current segment. Typing payinfo
// while EMPINFO is shown goes to PAYINFO if the list has it and otherwise renames EMPINFO.
void CSegmentPage::OnNameTyped(const QString& typed)
{
    schema::CMASTERSEGMENT* current = frame_->GetCurrentSegment();
    if (filling_ || current == nullptr)
        return;
    // Segment names are compared and stored in capitals, and at most 8 characters long.
    const QString name = typed.left(8).toUpper();
    if (name == text(current->GETSEGNAME()))
        return;
    if (name.isEmpty() || name == kNewSegment.toUpper()) {
        ShowSegment(current);
        return;
    }
    const int existing = name_->findText(name, Qt::MatchFixedString);
    // Greater than 0 and not 0 or more, because row 0 is the new-segment entry.
    if (existing > 0) {
        name_->setCurrentIndex(existing);
        OnNameChosen(existing);
        return;
    }
    if (!frame_->MayChange()) {
        FileToolBeep();
        ShowSegment(current);
        return;
    }
    frame_->RenameSegment(name);
    // Both lists still show the old name. Refilling them loses the selection, which ShowSegment
    // sets again.
    fillLists();
    ShowSegment(current);
}

// Applies a chosen type. The box has already changed when this runs, so every refusal puts back
// typeIndex_, the row of the last accepted type.
void CSegmentPage::OnTypeChosen(int index)
{
    schema::CMASTERSEGMENT* segment = frame_->GetCurrentSegment();
    if (!frame_->MayChange() || segment == nullptr) {
        FileToolBeep();
        type_->setCurrentIndex(typeIndex_);
        return;
    }
    if (index < 0)
        return;
    const QString type = type_->itemText(index).trimmed();
    // The root cannot be unique to a parent, and the list's blank entry is no type.
    if (type.isEmpty() || (type == QStringLiteral("U") && segment->GETPARENTNAME().empty())) {
        FileToolBeep();
        type_->setCurrentIndex(typeIndex_);
        return;
    }
    // A result other than 0 is a refusal by the segment, and typeIndex_ must not move on in that
    // case.
    if (segment->SETSEGTYPE(bytes(type)) != 0) {
        FileToolBeep();
        type_->setCurrentIndex(typeIndex_);
        return;
    }
    typeIndex_ = index;
    // Fields are marked as keyed in the S types alone, so changing to another type takes the mark
    // off the segment's fields.
    if (!type.startsWith(u'S'))
        for (schema::CMASTERFIELD* field : segment->fields())
            field->SETKEYED(0);
    updateCr(true);
    frame_->ShowSegment();
}

void CSegmentPage::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The page's frame: a dark line 2 pixels wide, 2 pixels inside its edges.
    QPainter painter(this);
    QPen pen(QColor(18, 0, 0));
    pen.setWidth(2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(QPoint(2, 2), QPoint(width() - 4, height() - 4)));
}

void CSegmentPage::OnParentChosen(int index)
{
    schema::CMASTERSEGMENT* segment = frame_->GetCurrentSegment();
    if (!frame_->MayChange() || segment == nullptr) {
        FileToolBeep();
        parent_->setCurrentIndex(parentIndex_);
        return;
    }
    // Choosing the same parent again stops here, which spares a needless move and a rebuilt
    // diagram.
    if (index < 0 || index == parentIndex_)
        return;
    // The segment moves with its subtree; the root, or a parent inside its own subtree, is refused.
    if (!frame_->MoveSegment(parent_->itemText(index))) {
        parent_->setCurrentIndex(parentIndex_);
        return;
    }
    parentIndex_ = index;
}

void CSegmentPage::OnCrossReference()
{
    schema::CMASTERSEGMENT* segment = frame_->GetCurrentSegment();
    if (segment == nullptr)
        return;
    CCrossRefDlg dialog(text(segment->GETCRFILE()), text(segment->GETCRKEY()), text(segment->GETCRSEG()));
    if (dialog.DoModal() != 1)
        return;
    // The texts are stored in capitals whatever the user typed. After a cancelled dialog the
    // method has already returned, so the segment keeps its old values.
    segment->SETCRFILE(bytes(dialog.file().toUpper()));
    segment->SETCRKEY(bytes(dialog.key().toUpper()));
    segment->SETCRSEG(bytes(dialog.segment().toUpper()));
}

// --- The frame ------------------------------------------------------------------------------

CFileToolFrame::CFileToolFrame(QStringList* lines, shell::CToolDocument* owner, const QString& path, QMdiArea* area,
                               const QString& application)
    : CSavedPosMDIChild(nullptr),
      shell::CShellTool(lines != nullptr ? lines : sharedEmptyLines(), owner),
      path_(path),
      application_(application)
{
    setObjectName(QStringLiteral("FileTool"));
    // The frame frees itself once closed, so code that holds a pointer to it must not use that
    // pointer after the close.
    setAttribute(Qt::WA_DeleteOnClose, true);
    SetHelpContext(kFileToolHelpContext);
    font_ = QFont(QStringLiteral("Arial"));
    font_.setPointSize(8);

    oemLines_ = MasterLinesFromText(*this->lines());
    master_ = std::make_unique<schema::CMASTERFILE>(oemLines_, 1);
    // A master that does not parse leaves the frame without page, grid or tool windows and with
    // open_ false. The other methods test open_ or the pointers for this reason, and CanClose lets
    // such a frame go without a question.
    if (master_->GETERROR() != 0) {
        ui::messageBox(text(master_->GETPARSEERRORMSG()), ui::MB_OK, QStringLiteral("Master Parse Status"));
        return;
    }
    // The baseline is the writer's own output and not the text read, so differences that come from
    // rewriting the file do not count as changes.
    setBaseline(master_->writeLines());
    current_ = master_->GETROOTSEG();

    if (area == nullptr && shell::shellFrame() != nullptr)
        area = shell::shellFrame()->mdiArea();
    client_ = new QWidget;
    client_->setAutoFillBackground(true);
    page_ = new CSegmentPage(this, master_.get(), client_);
    // The callbacks make the grid ask for the segment and the permission at the time of use, so it
    // needs no notice when current_ changes.
    grid_ = new CFieldGrid(
        client_, master_->GETFILETYPE() == 0, [this] { return current_; }, [this] { return MayChange(); });
    page_->SetPageFont(font_);
    grid_->CreateEditors(0, page_->sizeHint().height(), 600, 300);
    grid_->SetGridFont(font_);
    client_->installEventFilter(this);
    setWidget(client_);

    // The connection is kept because the destructor has to cut it before the members go.
    if (area != nullptr)
        activation_ = connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
            // A dialog or a tool window taking the keyboard leaves the tool active.
            if (window != nullptr || !isVisible())
                onActivated(window == this);
        });
    const QString title =
        QStringLiteral("MASTER FILE : %1 (%2)").arg(text(master_->GETMASTERFILENAME()), text(master_->GETSUFFIX()));
    QRect place;
    if (area != nullptr) {
        const QSize size = area->viewport()->size();
        // Takes the full width and seven tenths of the height, leaving room below for the tool
        // windows: an area of 800 by 600 gives 800 by 420.
        place = QRect(0, 0, size.width(), size.height() * 7 / 10);
    }
    Create(title, place, area, true);
    setWindowTitle(title);
    page_->ShowSegment(current_);

    defines_ = new CFileToolDefinesDlg(this, current_);
    diagram_ = new CMasterDiagram(this, this, QFileInfo(path_).completeBaseName(), false, master_.get(), true);
    SetDiagram(diagram_);
    // Comes after Create, since the places are worked out from the client's size and position on
    // the screen.
    placeToolWindows();
    ShowSegment();
    // The defines window starts hidden and appears by itself just for a first segment that has
    // defines.
    if (current_ != nullptr && current_->GETNUMDEFINES() != 0)
        defines_->show();

    // May ask the user, and on a cancelled question queues the closing of this frame.
    changeMode_ = decideChangeMode();
    // Undo starts from the text as read: the first noted change is compared with this snapshot.
    // Clearing the flag keeps the set-up above from counting as a change.
    snapshot_ = baseline_;
    master_->SETMODIFIED(0);
    auto* watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, &CFileToolFrame::NoteChanges);
    // Changes made within one interval of 250 milliseconds are noted together and undone in one
    // step.
    watch->start(250);
    // Set last, so the timer and the commands find the views and the master complete.
    open_ = true;
}

CFileToolFrame::~CFileToolFrame()
{
    // The area tells of a new active window while the frame's base takes it out: the frame's
    // own parts are gone by then.
    disconnect(activation_);
    // The registered diagram is cleared before the delete, so that the pointer kept by SetDiagram
    // does not outlive the object.
    SetDiagram(nullptr);
    delete diagram_;
    diagram_ = nullptr;
}

std::vector<std::string> CFileToolFrame::currentLines() const
{
    // A master that failed to parse cannot be written out, so the last good lines stand in for it.
    return master_ != nullptr && master_->GETERROR() == 0 ? master_->writeLines() : baseline_;
}

// Picks how far the master may be changed. Without an existing data file there is nothing that a
// change could put out of step, so all changes are allowed; otherwise the user chooses.
int CFileToolFrame::decideChangeMode()
{
    if (master_->GETFILETYPE() != 0)
        return changemode::AllChanges;
    // NAME.ZOL, its case aside, beside the master, in the working directory or along the data
    // search path.
    const QString data = text(master_->GETMASTERFILENAME()) + QStringLiteral(".ZOL");
    QStringList folders;
    if (!path_.isEmpty())
        folders << QFileInfo(path_).absolutePath();
    folders << QDir::currentPath() << dataSearchFolders();
    const bool found = std::any_of(folders.begin(), folders.end(),
                                   [&](const QString& folder) { return existsInFolder(folder, data); });
    if (!found)
        return changemode::AllChanges;
    CExistingDataDlg dialog(this);
    // The constructor is still running when this is called, so the close is queued and happens
    // once the event loop has control again.
    if (dialog.DoModal() == 2)
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    return dialog.GetChoice();
}

QStringList CFileToolFrame::dataSearchFolders() const
{
    // The application's data search path when the tool was opened for one, then the engine's
    // search path as the shell started it.
    QStringList folders;
    if (!application_.isEmpty()) {
        const engineif::CZOLAPP application(application_, 1);
        if (application.ISVALID() != 0) {
            QString path;
            application.GETDATASEARCHPATH(path);
            folders << folderList(path);
        }
    }
    // An unset ZOLPATH gives an empty string, which folderList turns into no folders.
    folders << folderList(QString::fromLocal8Bit(qgetenv("ZOLPATH")));
    return folders;
}

// Returns true when a rebuild procedure was handed to the engine and false on every other way out.
// CanClose ignores the result, so declining or failing here does not stop the window from closing.
bool CFileToolFrame::OfferRebuild()
{
    // Only for the product's own data files, and not when the changes were kept to those that
    // leave the data file as it is.
    if (text(master_->GETSUFFIX()).compare(QLatin1String("ZOL"), Qt::CaseInsensitive) != 0 ||
        changeMode_ == changemode::MinimalChanges)
        return false;
    // MinimalChanges has returned above, so RebuildChanges gets the question that the data file
    // can be fitted, and the remaining modes get the one that it may need rebuilding.
    const int question = changeMode_ == changemode::RebuildChanges ? kRebuildFitsQuestion : kRebuildMayBeNeededQuestion;
    if (ui::messageBox(engineif::GETRESSTRING(question), ui::MB_YESNO | ui::MB_ICONQUESTION,
                       engineif::GETRESSTRING(kRebuildCaption)) != ui::IDYES)
        return false;
    QStringList answer;
    shell::CommandDialogs chooser;
    shell::CRebuildDlg dialog(this, &answer, &chooser, text(master_->GETMASTERFILENAME()) + QStringLiteral(".ZOL"));
    // Both are needed: OK in the dialog and at least one answer line, since an empty procedure
    // would have nothing to run.
    if (dialog.DoModal() != 1 || answer.isEmpty())
        return false;
    // The answer lines alone, one a line, as the procedure the engine runs.
    const shell::ProcedureFile file = shell::writeGeneratedProcedure(shell::kShellProcedureName, answer);
    if (!file) {
        ui::messageBox(QStringLiteral("The procedure %1 could not be written: %2")
                           .arg(QString::fromLatin1(shell::kShellProcedureName.data(),
                                                    static_cast<qsizetype>(shell::kShellProcedureName.size())),
                                file.error),
                       ui::MB_OK | ui::MB_ICONSTOP, QStringLiteral("FileTool"));
        return false;
    }
    engineif::CZOLVA().EXECUTEZEX(file.path);
    return true;
}

void CFileToolFrame::setBaseline(std::vector<std::string> lines)
{
    // The old model is dropped before the lines it was built from are replaced, and the new one is
    // built from the member and not from the argument, which has been moved from.
    baselineModel_.reset();
    baseline_ = std::move(lines);
    baselineModel_ = std::make_unique<schema::CMASTERFILE>(baseline_, 0);
}

bool CFileToolFrame::IsModified()
{
    // Modified while the description differs from the one last read or written (a change made
    // and then undone by hand leaves nothing to save), whatever the master's change flag says.
    if (!open_)
        return false;
    // With no usable baseline there is nothing to compare with, and the master counts as modified,
    // so that the user is asked before edits are lost.
    return baselineModel_ == nullptr || baselineModel_->GETERROR() != 0 || !(*master_ == *baselineModel_);
}

bool CFileToolFrame::Save()
{
    if (!open_)
        return false;
    // Ends the cell edit before the master is written, so that an entry still open in the grid is
    // settled first.
    if (grid_ != nullptr)
        grid_->EndEditing();
    NoteChanges();
    std::vector<std::string> written;
    SaveProblem problem;
    // A failed save returns before the baseline changes, so the master still counts as modified
    // and the user can try again.
    if (!SaveMasterChecked(path_, *master_, &written, &problem)) {
        ui::messageBox(problem.message(), ui::MB_OK | ui::MB_ICONSTOP, QStringLiteral("FileTool"));
        return false;
    }
    // From here on IsModified compares with what was just written.
    setBaseline(written);
    shell::CMasterNotice::instance().ReportSaved(path_);
    // A tool opened without lines of its own uses one list shared with others, and writing to that
    // would show this master's text to them.
    if (lines() != sharedEmptyLines())
        *lines() = MasterLinesAsText(written);
    return true;
}

bool CFileToolFrame::CanClose()
{
    if (!open_)
        return true;
    Activate();
    if (grid_ != nullptr)
        grid_->EndEditing();
    if (!IsModified())
        return true;
    // Yes saves and goes on, No closes without saving, and Cancel keeps the window open. The owner
    // asks the question if there is one; otherwise the frame asks.
    int answer = ui::IDNO;
    if (owner() != nullptr)
        answer = owner()->Confirm(GetKind(), this, this, ui::MB_YESNOCANCEL);
    else
        answer = ui::messageBox(QStringLiteral("Save the changes to %1?").arg(QFileInfo(path_).fileName()),
                                ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, QStringLiteral("FileTool"));
    if (answer == ui::IDCANCEL)
        return false;
    // A refused save keeps the window open with its edits; a saved one may go on to REBUILD.
    if (answer == ui::IDYES) {
        if (!Save())
            return false;
        OfferRebuild();
    }
    return true;
}

// Closes without asking about unsaved changes: closing_ makes closeEvent skip CanClose and the
// second call of ToolClosing. A caller that cares about the edits has to call CanClose first.
void CFileToolFrame::Close()
{
    if (owner() != nullptr && !owner()->ToolClosing(this))
        return;
    closing_ = true;
    close();
}

void CFileToolFrame::Activate()
{
    showNormal();
    raise();
    if (mdiArea() != nullptr)
        mdiArea()->setActiveSubWindow(this);
}

void CFileToolFrame::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        // Taking the focus makes the name box finish its edit, so a name just typed is applied
        // before CanClose compares the master.
        setFocus();
        if (!CanClose() || (owner() != nullptr && !owner()->ToolClosing(this))) {
            event->ignore();
            return;
        }
        closing_ = true;
    }
    // The diagram and the defines window are windows of their own and would stay on the screen
    // until the frame is destroyed.
    if (diagram_ != nullptr && diagram_->Canvas() != nullptr)
        diagram_->Canvas()->hide();
    if (defines_ != nullptr)
        defines_->hide();
    // The shell's menu is put back if this frame was the active one in the shell's area; otherwise
    // another window's menu is showing and must stay.
    if (active_ && shell::shellFrame() != nullptr && shell::shellFrame()->mdiArea() == mdiArea())
        shell::shellFrame()->InstallShellMenu();
    CSavedPosMDIChild::closeEvent(event);
}

bool CFileToolFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The page and the grid sit in the client without a layout, so they are placed by hand
    // whenever its size changes.
    if (watched == client_ && event->type() == QEvent::Resize)
        layoutViews();
    return CSavedPosMDIChild::eventFilter(watched, event);
}

void CFileToolFrame::placeToolWindows()
{
    // Both open just below the tool's window: the diagram at its right end, the Defines list at
    // its left end, two thirds as wide and 150 pixels high.
    if (client_ == nullptr)
        return;
    const QSize client = client_->size();
    if (diagram_ != nullptr && diagram_->Canvas() != nullptr) {
        QWidget* canvas = diagram_->Canvas();
        // With a client of 800 by 420 and a diagram 300 wide, this is the client point (500, 420).
        canvas->move(client_->mapToGlobal(QPoint(client.width() - canvas->width(), client.height())));
    }
    if (defines_ != nullptr) {
        // For the same client the list is 800 * 2 / 3 = 533 pixels wide and starts at the client
        // point (0, 420).
        defines_->SetPlace(QRect(client_->mapToGlobal(QPoint(0, client.height())), QSize(client.width() * 2 / 3, 150)));
    }
}

void CFileToolFrame::layoutViews()
{
    if (client_ == nullptr)
        return;
    const int width = client_->width();
    const int pageHeight = page_->sizeHint().height();
    page_->setGeometry(0, 0, width, pageHeight);
    // The page keeps its natural height and the grid gets the rest: 420 less a page of 70 leaves
    // 350. A client lower than the page leaves 0 and not a negative height.
    grid_->setGeometry(0, pageHeight, width, std::max(0, client_->height() - pageHeight));
    grid_->Resize(width, std::max(0, client_->height() - pageHeight));
}

void CFileToolFrame::onActivated(bool active)
{
    // The area can report the same state twice. A second inactive report would find the tool
    // windows already hidden and forget that they were shown.
    if (active == active_)
        return;
    active_ = active;
    const bool hasDiagram = diagram_ != nullptr && diagram_->Canvas() != nullptr;
    if (!active) {
        // Noted before the windows are hidden, so that activation brings back those that were
        // visible and leaves alone those the user had closed.
        diagramWasShown_ = hasDiagram && diagram_->Canvas()->isVisible();
        definesWereShown_ = defines_ != nullptr && defines_->isVisible();
        // Another child of the area takes over: neither window is the one activated.
        if (diagramWasShown_)
            diagram_->Show(false, nullptr);
        if (definesWereShown_)
            defines_->Show(false, nullptr);
    } else {
        if (hasDiagram && diagramWasShown_)
            diagram_->Show(true, nullptr);
        if (defines_ != nullptr && definesWereShown_)
            defines_->Show(true, nullptr);
        diagramWasShown_ = definesWereShown_ = false;
    }
    // The menu and the help context belong to the shell, so a frame in some other area leaves them
    // as they are.
    if (shell::shellFrame() == nullptr || shell::shellFrame()->mdiArea() != mdiArea())
        return;
    if (active) {
        ActivateHelpContext();
        shell::shellFrame()->SetToolMenu(BuildMenu(), 3);
    }
}

std::unique_ptr<QMenuBar> CFileToolFrame::BuildMenu()
{
    auto bar = std::make_unique<QMenuBar>();
    bar->setObjectName(QStringLiteral("FILEPAINTERMAINMENU"));
    // An entry with number 0 and no text stands for a separator.
    const auto add = &ui::addCommandItems;
    add(bar->addMenu(QStringLiteral("&File")),
        {{filetoolcmd::Save, "&Save"}, {0, nullptr}, {filetoolcmd::Exit, "E&xit"}});
    add(bar->addMenu(QStringLiteral("&Edit")), {{filetoolcmd::Undo, "&Undo"},
                                                {0, nullptr},
                                                {filetoolcmd::Cut, "Cu&t"},
                                                {filetoolcmd::Copy, "&Copy"},
                                                {filetoolcmd::Paste, "&Paste"},
                                                {filetoolcmd::Insert, "&Insert"},
                                                {filetoolcmd::Delete, "&Delete"},
                                                {0, nullptr},
                                                {filetoolcmd::AddSegment, "&Add Segment"}});
    add(bar->addMenu(QStringLiteral("&Options")), {{filetoolcmd::Fonts, "Fo&nts"}});
    add(bar->addMenu(QStringLiteral("&Window")), {{filetoolcmd::Tile, "&Tile"}, {filetoolcmd::Cascade, "&Cascade"}});
    add(bar->addMenu(QStringLiteral("&Help")),
        {{17005, "&Contents"}, {20578, "&How to Use Help"}, {0, nullptr}, {20580, "&About"}});
    return bar;
}

bool CFileToolFrame::onUpdateCommand(ui::CommandUpdate& update)
{
    switch (update.id) {
        case filetoolcmd::AddSegment:
        case 12308:
        case filetoolcmd::Cut:
        case filetoolcmd::Paste:
        case filetoolcmd::Delete:
        case filetoolcmd::Insert:
            update.enabled = open_ && MayChange();
            update.handled = true;
            return true;
        case filetoolcmd::Undo:
            // A change made since the timer last ran is not in the history yet, but the master's
            // flag already shows it, so Undo is offered at once; Undo itself notes the change
            // first.
            update.enabled = open_ && (history_.CanUndo() || (master_ != nullptr && master_->GETMODIFIED() != 0));
            update.handled = true;
            return true;
        case filetoolcmd::Save:
        case filetoolcmd::Exit:
        case filetoolcmd::Copy:
        case filetoolcmd::Fonts:
        case filetoolcmd::Tile:
        case filetoolcmd::Cascade:
            update.enabled = open_;
            update.handled = true;
            return true;
        default:
            return false;
    }
}

bool CFileToolFrame::onCommand(int id)
{
    if (!open_)
        return false;
    // The grid's row operations that change the master ask first.
    auto changing = [this](auto operation) {
        // The check is repeated here, so that a command which arrives without its menu item having
        // been updated is refused too.
        if (MayChange())
            operation();
        else
            FileToolBeep();
    };
    switch (id) {
        case filetoolcmd::Save:
            Save();
            return true;
        case filetoolcmd::Exit:
            // Queued so that the command handler has returned before the frame starts to close and
            // free itself.
            QMetaObject::invokeMethod(
                this, [this] { close(); }, Qt::QueuedConnection);
            return true;
        case filetoolcmd::Undo:
            Undo();
            return true;
        case filetoolcmd::Cut:
            changing([this] { grid_->Cut(); });
            return true;
        case filetoolcmd::Copy:
            grid_->Copy();
            return true;
        case filetoolcmd::Paste:
            changing([this] { grid_->Paste(); });
            return true;
        case filetoolcmd::Insert:
            changing([this] { grid_->Insert(); });
            return true;
        case filetoolcmd::Delete:
            changing([this] { grid_->DeleteSelected(); });
            return true;
        case filetoolcmd::AddSegment:
            changing([this] {
                // The menu command proposes the root as the parent; the page's new-segment row
                // proposes the parent it is showing.
                CAddSegmentDlg dialog(this, text(master_->GETROOTSEG()->GETSEGNAME()), this);
                dialog.DoModal();
            });
            return true;
        case filetoolcmd::Fonts:
            chooseFont();
            return true;
        case filetoolcmd::Tile:
            if (mdiArea() != nullptr)
                mdiArea()->tileSubWindows();
            return true;
        case filetoolcmd::Cascade:
            if (mdiArea() != nullptr)
                mdiArea()->cascadeSubWindows();
            return true;
        case filetoolcmd::ToggleDiagram:
            ToggleDiagram();
            return true;
        case 12308:
        case 12316:
        case 12317:
        case 12319:
        case 12320:
        case 12321:
        case 12322:
        case 12323:
        case 12324:
        case 12329:
        case 12330:
        case 12331:
        case 12332:
        case 12333:
        case 12392:
            notImplemented();
            return true;
        default:
            return false;
    }
}

void CFileToolFrame::chooseFont()
{
    // The page and the grid stay readable and fit: 4 to 14 points, no underline or colour.
    ui::FontChoice choice;
    choice.face = font_.family();
    // pointSize gives -1 for a font whose size was set in pixels, and 8 points is used then.
    choice.points = font_.pointSize() > 0 ? font_.pointSize() : 8;
    choice.bold = font_.bold();
    choice.italic = font_.italic();
    if (!ui::CFontDialog::ChooseFont(choice, this, {}, ui::FontLimits{4, 14, false}))
        return;
    QFont chosen(choice.face);
    chosen.setPointSize(choice.points);
    chosen.setBold(choice.bold);
    chosen.setItalic(choice.italic);
    font_ = chosen;
    page_->SetPageFont(font_);
    grid_->SetGridFont(font_);
    // The new font changes the page's natural height, so the grid below it has to move.
    layoutViews();
}

// Makes the named segment current in all views. An unknown name, or the segment already shown,
// changes nothing, so a call that results from selecting the current segment ends here.
void CFileToolFrame::OnItemAdded(QString name)
{
    schema::CMASTERSEGMENT* segment = master_ != nullptr ? master_->FINDSEGMENT(bytes(name)) : nullptr;
    if (segment == nullptr || segment == current_)
        return;
    grid_->EndEditing();
    current_ = segment;
    page_->ShowSegment(segment);
    ShowSegment();
}

// Brings the grid, the diagram and the defines window in line with current_. The page is not
// included: a caller that changes the segment also calls the page's ShowSegment.
void CFileToolFrame::ShowSegment()
{
    if (grid_ != nullptr) {
        grid_->RedrawAll(true);
        grid_->HideCellEditor();
    }
    // The diagram knows segments by name, so it must have been told of a new or changed name
    // before this.
    if (diagram_ != nullptr && current_ != nullptr)
        diagram_->SelectOnly(text(current_->GETSEGNAME()));
    if (defines_ != nullptr)
        defines_->SetSegment(current_);
}

void CFileToolFrame::ToggleDefines()
{
    if (defines_ != nullptr)
        defines_->setVisible(!defines_->isVisible());
}

QStringList CFileToolFrame::SegmentNames() const
{
    QStringList names;
    if (master_ == nullptr)
        return names;
    for (const schema::CMASTERSEGMENT* segment : std::as_const(*master_).segments())
        names << text(segment->GETSEGNAME());
    return names;
}

// Adds a segment under a parent and makes it current. An unknown parent is refused with a beep
// before anything is changed.
void CFileToolFrame::AddSegment(const QString& name, const QString& typeText, const QString& parentName)
{
    schema::CMASTERSEGMENT* parent = master_->FINDSEGMENT(bytes(parentName));
    if (parent == nullptr) {
        FileToolBeep();
        return;
    }
    grid_->EndEditing();
    auto made = std::make_unique<schema::CMASTERSEGMENT>(parent, master_.get());
    // Placed after the parent's last child, so the new segment comes last among its siblings. The
    // master takes ownership, and the returned pointer is the one to go on with.
    schema::CMASTERSEGMENT* added = parent->INSERTAFTERSEGMENT(parent->GETLASTCHILDSEGMENTPOS(), std::move(made));
    if (added == nullptr) {
        FileToolBeep();
        return;
    }
    added->SETSEGNAME(bytes(name.toUpper()));
    added->SETSEGTYPE(bytes(typeText.trimmed()));
    // Must come before AddToSegmentList, which stores the current segment behind the new row.
    current_ = added;
    page_->AddToSegmentList(text(added->GETSEGNAME()));
    page_->ShowSegment(added);
    if (diagram_ != nullptr)
        diagram_->AddSegment(text(parent->GETSEGNAME()), added->GETSEGTYPECODE(), text(added->GETSEGNAME()));
    ShowSegment();
}

void CFileToolFrame::RenameSegment(const QString& name)
{
    if (current_ == nullptr)
        return;
    // The diagram finds its box by the old name, so it is told before SETSEGNAME overwrites that
    // name. The page refills its own lists afterwards.
    if (diagram_ != nullptr)
        diagram_->RenameSegment(name, text(current_->GETSEGNAME()));
    current_->SETSEGNAME(bytes(name));
    ShowSegment();
}

// Returns false when the move is refused, and OnParentChosen then puts the old parent back in the
// box.
bool CFileToolFrame::MoveSegment(const QString& parentName)
{
    schema::CMASTERSEGMENT* parent = master_->FINDSEGMENT(bytes(parentName));
    if (current_ == nullptr || parent == nullptr || current_->SETPARENT(parent) != 0) {
        FileToolBeep();
        return false;
    }
    // The diagram is drawn again from the moved tree.
    rebuildDiagram(diagram_ != nullptr && diagram_->Canvas() != nullptr && diagram_->Canvas()->isVisible());
    ShowSegment();
    return true;
}

// Replaces the diagram with one drawn from the present master. The registration is cleared first,
// so that it does not point to the deleted diagram in between.
void CFileToolFrame::rebuildDiagram(bool show)
{
    SetDiagram(nullptr);
    delete diagram_;
    diagram_ = new CMasterDiagram(this, this, QFileInfo(path_).completeBaseName(), false, master_.get(), show);
    SetDiagram(diagram_);
}

void CFileToolFrame::NoteChanges()
{
    // The master's change flag says whether anything changed since the last note; the text
    // before is kept only when the text did change.
    if (!open_ || master_->GETMODIFIED() == 0)
        return;
    // The flag is cleared even if the text turns out the same, which saves writing out the master
    // again on the next tick.
    master_->SETMODIFIED(0);
    std::vector<std::string> now = master_->writeLines();
    if (now == snapshot_)
        return;
    // What goes into the history is the text before the change. When text A becomes B, A is pushed
    // and B becomes the snapshot, so Undo brings A back. Undo casts the block to this same vector
    // type, so the two must stay in step.
    history_.Push(0, new std::vector<std::string>(std::move(snapshot_)));
    snapshot_ = std::move(now);
}

bool CFileToolFrame::Undo()
{
    if (!open_)
        return false;
    if (grid_ != nullptr)
        grid_->EndEditing();
    // Notes a change that the timer has not seen yet; otherwise Undo would skip it and go back one
    // step too far.
    NoteChanges();
    std::uint32_t value = 0;
    void* block = nullptr;
    if (history_.Undo(value, block) == 0 || block == nullptr) {
        FileToolBeep();
        return false;
    }
    restoreText(*static_cast<const std::vector<std::string>*>(block));
    return true;
}

// Replaces the whole master by one parsed from the given lines. Pointers into the old master are
// given up in order, the master is swapped, and the views are then filled from the new one.
void CFileToolFrame::restoreText(const std::vector<std::string>& lines)
{
    // The segment object goes with the old master, so its name is kept to find its counterpart in
    // the new one.
    const std::string currentName = current_ != nullptr ? current_->GETSEGNAME() : std::string();
    oemLines_ = lines;
    // Parsed into a separate object first, so a text that does not parse leaves the present master
    // and its views in place.
    auto restored = std::make_unique<schema::CMASTERFILE>(oemLines_, 1);
    if (restored->GETERROR() != 0) {
        FileToolBeep();
        return;
    }
    // The views let go of the old model before it goes.
    defines_->SetSegment(nullptr);
    const bool shown = diagram_ != nullptr && diagram_->Canvas() != nullptr && diagram_->Canvas()->isVisible();
    SetDiagram(nullptr);
    delete diagram_;
    diagram_ = nullptr;
    // With no current segment the grid's callback gives null, so the redraw that follows makes it
    // let go of the old fields.
    current_ = nullptr;
    grid_->RedrawAll(true);
    // The old master is destroyed by this assignment, so the defines window, the diagram and the
    // grid must have let go of it by now.
    master_ = std::move(restored);
    master_->SETMODIFIED(0);
    // The restored text becomes the snapshot, so the undo itself is not noted as a change.
    snapshot_ = master_->writeLines();
    // Undoing the addition or the renaming of the current segment leaves no segment of that name,
    // and the root is shown then.
    current_ = master_->FINDSEGMENT(currentName);
    if (current_ == nullptr)
        current_ = master_->GETROOTSEG();
    // Must come before ShowSegment, because the lists still hold pointers into the destroyed
    // master.
    page_->SetMaster(master_.get());
    page_->ShowSegment(current_);
    rebuildDiagram(shown);
    ShowSegment();
}

void CFileToolFrame::ToggleDiagram()
{
    if (diagram_ == nullptr || diagram_->Canvas() == nullptr)
        return;
    // Shows or hides the existing canvas without rebuilding it, since the diagram is kept up to
    // date while hidden.
    diagram_->Canvas()->setVisible(!diagram_->Canvas()->isVisible());
}

shell::CShellObject* MakeFileTool(const shell::ToolArguments& arguments)
{
    // The null area makes the constructor use the shell's own. The caller does not delete the
    // result: the frame frees itself when it is closed.
    return new CFileToolFrame(arguments.lines, arguments.owner, arguments.path, nullptr, arguments.applicationName);
}

}  // namespace zolva::datatools
