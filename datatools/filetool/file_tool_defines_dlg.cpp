// The file tool's list of computed fields.
#include "datatools/filetool/file_tool_defines_dlg.h"

#include "platform/schema/master_define.h"
#include "platform/schema/master_field.h"
#include "platform/schema/master_segment.h"
#include "request/define_dlg.h"
#include "request/define_field.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <memory>

namespace zolva::datatools {

namespace {

// The define dialog's help words: its own, the fields', the functions' and the format's.
constexpr std::uint32_t kDefineHelp = 0x80032001;
constexpr std::uint32_t kFieldsHelp = 0x8001268F;
constexpr std::uint32_t kFunctionsHelp = 0x80012200;
constexpr std::uint32_t kFormatHelp = 0x80012100;

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

}  // namespace

// The window is created hidden and shown later by its owner. The list and the buttons have to
// exist before Create and resize, because resizeEvent lays them out without testing for null.
CFileToolDefinesDlg::CFileToolDefinesDlg(QWidget* parent, schema::CMASTERSEGMENT* segment)
    : CModelessHelpDialog(kFileToolDefinesTemplate),
      segment_(segment)
{
    setWindowTitle(QStringLiteral("File Tool Defines"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("101"));
    const char* const labels[4] = {"Add", "Edit", "Delete", "Close"};
    // The object names run from 102 to 105 in the order of the labels, as button(id) expects: 103
    // gives index 1, Edit.
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new QPushButton(QString::fromLatin1(labels[i]), this);
        buttons_[i]->setObjectName(QString::number(102 + i));
        // With auto-default on, Enter in the list could press one of the buttons.
        buttons_[i]->setAutoDefault(false);
    }
    connect(buttons_[0], &QPushButton::clicked, this, &CFileToolDefinesDlg::OnAdd);
    connect(buttons_[1], &QPushButton::clicked, this, &CFileToolDefinesDlg::OnEdit);
    connect(buttons_[2], &QPushButton::clicked, this, &CFileToolDefinesDlg::OnDelete);
    connect(buttons_[3], &QPushButton::clicked, this, &CFileToolDefinesDlg::hide);
    connect(list_, &QListWidget::currentRowChanged, this, &CFileToolDefinesDlg::updateButtons);
    connect(list_, &QListWidget::itemDoubleClicked, this, &CFileToolDefinesDlg::OnEdit);
    Create(kFileToolDefinesTemplate, parent);
    hide();
    resize(400, 150);
    fill();
    if (list_->count() > 0)
        list_->setCurrentRow(0);
}

QPushButton* CFileToolDefinesDlg::button(int id) const
{
    return id >= 102 && id <= 105 ? buttons_[id - 102] : nullptr;
}

QString CFileToolDefinesDlg::LineText(int number, const QString& name, const QString& format, const QString& expression)
{
    // The three texts go into one arg call, so a "%" sequence inside a name or an expression is
    // not taken for a placeholder of a later call.
    return QStringLiteral("%1. %2 / %3 = %4").arg(number, 3).arg(name, format, expression);
}

// With a null segment the list keeps its lines, which are plain text and point to nothing, while
// the add, edit and delete paths return early. CFileToolFrame passes null while it swaps masters
// and then sets the new segment.
void CFileToolDefinesDlg::SetSegment(schema::CMASTERSEGMENT* segment)
{
    segment_ = segment;
    if (segment_ != nullptr)
        fill();
}

void CFileToolDefinesDlg::Show(bool flag, QWidget* except)
{
    if (flag)
        show();
    else if (except != this)
        hide();
}

// Clearing the list drops the current row, so a caller that wants one selected sets it afterwards.
// Rows follow the order of the segment's defines, which OnDelete counts on.
void CFileToolDefinesDlg::fill()
{
    list_->clear();
    if (segment_ != nullptr) {
        int number = 0;
        for (const schema::CMASTERDEFINE* define : segment_->defines())
            list_->addItem(LineText(++number, text(define->GETFIELDNAME()), text(define->GETFORMAT()),
                                    text(define->GETEXPRESSION())));
    }
    updateButtons();
}

void CFileToolDefinesDlg::updateButtons()
{
    const bool selected = list_->currentRow() >= 0 && list_->count() > 0;
    buttons_[1]->setEnabled(selected);
    buttons_[2]->setEnabled(selected);
}

void CFileToolDefinesDlg::OnAdd()
{
    runDefineDialog();
}

void CFileToolDefinesDlg::OnEdit()
{
    if (list_->currentRow() < 0)
        return;
    runDefineDialog();
}

// The dialog works on copies held in a local set, so the master is untouched until it returns. The
// result replaces the whole list and not one define, which is why Add and Edit can share this
// method.
void CFileToolDefinesDlg::runDefineDialog()
{
    if (segment_ == nullptr)
        return;
    request::CDefineSet set;
    set.SetMode(request::definemode::MasterDefine);
    set.SetFileName(text(segment_->GETSEGNAME()));
    for (const schema::CMASTERDEFINE* define : segment_->defines())
        set.GetFieldList()->AddTail(new request::CDefineField(text(define->GETFIELDNAME()), text(define->GETFORMAT()),
                                                              text(define->GETEXPRESSION())));
    QStringList names;
    for (const schema::CMASTERFIELD* field : std::as_const(*segment_).fields())
        names << text(field->GETNAME());
    // The dialog releases itself once its run has returned.
    QPointer<request::CDefineDlg> dialog = new request::CDefineDlg(this, &set, nullptr, &names, nullptr, kDefineHelp,
                                                                   kFieldsHelp, kFunctionsHelp, kFormatHelp);
    const int code = dialog->DoModal();
    // Leaving here, before the first deletion, is what keeps the segment's defines when the dialog
    // is cancelled.
    if (code == 2 || code == 0)
        return;
    // Takes the first position afresh on every pass, since a deleted position cannot be used to go
    // on.
    while (segment_->GETFIRSTDEFINEPOS() != nullptr)
        segment_->DELETEDEFINE(segment_->GETFIRSTDEFINEPOS());
    const request::CDefineFieldList* fields = set.GetFieldList();
    for (int i = 0; i < fields->GetCount(); ++i) {
        const request::CDefineField* field = fields->GetField(i);
        auto define = std::make_unique<schema::CMASTERDEFINE>(segment_);
        // Puts the three parts back together as one define text, such as NETPAY/D12.2 = GROSS -
        // TAX.
        define->SETTEXT((field->GetName() + QStringLiteral("/") + field->GetFormat() + QStringLiteral(" = ") +
                         field->GetExpression())
                            .toStdString());
        segment_->ADDDEFINE(std::move(define));
    }
    fill();
}

void CFileToolDefinesDlg::OnDelete()
{
    const int selected = list_->currentRow();
    if (segment_ == nullptr || selected < 0)
        return;
    schema::POSITION pos = segment_->GETFIRSTDEFINEPOS();
    // Turns the row number into a position by stepping from the first define: row 2 takes two
    // steps.
    for (int i = 0; i < selected && pos != nullptr; ++i)
        segment_->GETNEXTDEFINE(pos);
    if (pos == nullptr)
        return;
    segment_->DELETEDEFINE(pos);
    fill();
    // Keeps the selection near the deleted row. Deleting row 2 of three leaves two rows and
    // selects min(2, 1) = 1; deleting the sole row gives -1 and selects nothing.
    const int next = std::min(selected, list_->count() - 1);
    if (next >= 0)
        list_->setCurrentRow(next);
    updateButtons();
}

void CFileToolDefinesDlg::SetPlace(const QRect& place)
{
    place_ = place;
    move(place.topLeft());
    resize(place.size());
}

void CFileToolDefinesDlg::setVisible(bool visible)
{
    // The stored place is applied on the change from hidden to shown, so a repeated show does not
    // move a visible window.
    if (visible && !isVisible() && place_.isValid()) {
        move(place_.topLeft());
        resize(place_.size());
    }
    CModelessHelpDialog::setVisible(visible);
}

void CFileToolDefinesDlg::moveEvent(QMoveEvent* event)
{
    CModelessHelpDialog::moveEvent(event);
    // Moves of a hidden window are ignored, and the remembered size stays as it was.
    if (isVisible() && place_.isValid())
        place_.moveTopLeft(pos());
}

void CFileToolDefinesDlg::closeEvent(QCloseEvent* event)
{
    // Close only hides: the window lives as long as the file tool.
    event->ignore();
    hide();
}

void CFileToolDefinesDlg::resizeEvent(QResizeEvent* event)
{
    CModelessHelpDialog::resizeEvent(event);
    if (isVisible() && place_.isValid())
        place_.setSize(size());
    const int buttonWidth = buttons_[0]->sizeHint().width();
    const int buttonHeight = buttons_[0]->sizeHint().height();
    const int strip = buttonWidth + 16;
    const int gap = 6;
    list_->setGeometry(0, 0, std::max(0, width() - strip), height());
    // With buttons 24 pixels high the stack is 3 * 6 + 4 * 24 = 114, so a height of 150 starts it
    // at (150 - 114) / 2 = 18. A window too low for the stack starts it at 2.
    const int stack = 3 * gap + 4 * buttonHeight;
    int y = stack < height() ? (height() - stack) / 2 : 2;
    for (QPushButton* button : buttons_) {
        button->setGeometry(width() - strip + 8, y, buttonWidth, buttonHeight);
        y += buttonHeight + gap;
    }
}

}  // namespace zolva::datatools
