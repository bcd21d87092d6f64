// The Save Session question, the one-line prompt and the pick-one list.
#include "shell/common_dialogs.h"

#include "platform/ui/message_box.h"
#include "shell/frame_services.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace zolva::shell {

namespace {

// The main window's client area in global coordinates, or nothing without a main window.
std::optional<QRect> mainClientArea()
{
    // The answer is optional so that a caller can tell "nowhere to centre" from a real rectangle;
    // CSaveSessionDlg then leaves the dialog where it is.
    CFrameServices* frame = shellFrame();
    // A hidden main window counts as none, since centring on it would put the dialog over
    // something the user cannot see.
    if (frame == nullptr || !frame->isVisible())
        return std::nullopt;
    // Without a central widget the frame's own area stands in. The origin is mapped to global
    // coordinates because the result is used to move a top-level dialog.
    const QWidget* client = frame->centralWidget() != nullptr ? frame->centralWidget() : frame;
    return QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
}

// The id becomes the object name, which is how button() finds the control again: id 6 is stored as
// "6".
QPushButton* addButton(QHBoxLayout* row, QDialog* dialog, const QString& text, int id)
{
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(QString::number(id));
    // A dialog's auto-default button takes over the Enter key when it gets the focus; with that
    // off, Enter stays with the one button marked as default.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

}  // namespace

// --- CSaveSessionDlg ---------------------------------------------------------------

CSaveSessionDlg::CSaveSessionDlg(unsigned templateId, QWidget* parent, const QString& caption)
    : CHelpDialog(templateId, parent),
      caption_(caption)
{
    // This title lasts only until OnInitDialog puts the caller's caption in its place.
    setWindowTitle(QStringLiteral("Save Session"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Save Current Changes?"), this);
    text->setObjectName(QString::number(dlg::SaveSessionText));
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    const struct {
        const char* text;
        int id;
    } buttons[] = {
        {"Save To File...", dlg::SaveToFileButton}, {"Yes", ui::IDYES}, {"No", ui::IDNO}, {"Cancel", ui::IDCANCEL}};
    for (const auto& b : buttons) {
        QPushButton* button = addButton(row, this, QString::fromLatin1(b.text), b.id);
        // The id is copied into the lambda because b is gone by the time the button is clicked.
        connect(button, &QPushButton::clicked, this, [this, id = b.id] { EndDialog(id); });
    }
    // This has to follow the loop: button() searches the children by name and would find nothing
    // before they are made.
    button(ui::IDYES)->setDefault(true);
}

CSaveSessionDlg::~CSaveSessionDlg() = default;

QPushButton* CSaveSessionDlg::button(int id) const
{
    // Null when no push button has this id. The text label carries its id as a name too, but the
    // type filter passes over it, so 102 gives null.
    return findChild<QPushButton*>(QString::number(id));
}

bool CSaveSessionDlg::OnInitDialog()
{
    setWindowTitle(caption_);
    // The size must be final before the centring below measures the dialog.
    adjustSize();
    if (const auto area = mainClientArea()) {
        // move() places the outer frame, so the frame rectangle is centred, not the client area.
        // For an area of 1000 by 800 at (0, 0) and a frame of 300 by 100, the top left corner
        // lands at (350, 350).
        QRect frame = frameGeometry();
        frame.moveCenter(area->center());
        move(frame.topLeft());
    }
    return true;
}

void CSaveSessionDlg::reject()
{
    EndDialog(ui::IDCANCEL);
}

// --- CPromptDialog -----------------------------------------------------------------

CPromptDialog::CPromptDialog(unsigned templateId, QWidget* parent, std::uint32_t helpContext, QString* result,
                             const QString& caption, const QString& message, int limit, std::unique_ptr<QLineEdit> edit)
    : CHelpDialog(templateId, parent, helpContext),
      result_(result),
      caption_(caption),
      messageText_(message),
      limit_(limit),
      edit_(edit ? edit.release() : new QLineEdit)
{
    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(this);
    message_->setObjectName(QString::number(dlg::PromptMessage));
    message_->setWordWrap(true);
    layout->addWidget(message_);
    // The initializer list released the control from its unique_ptr, so the dialog, as parent, now
    // has the duty to delete it.
    edit_->setParent(this);
    edit_->setObjectName(QString::number(dlg::PromptEdit));
    layout->addWidget(edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(ui::IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(ui::IDCANCEL));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPromptDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPromptDialog::reject);
    layout->addWidget(buttons);
}

CPromptDialog::~CPromptDialog() = default;

bool CPromptDialog::OnInitDialog()
{
    setWindowTitle(caption_);
    // For 0 or less the control keeps its own maximum length. With a limit of 8, a starting text
    // of 12 characters shows its first 8.
    if (limit_ > 0)
        edit_->setMaxLength(limit_);
    message_->setText(messageText_);
    edit_->setText(result_ != nullptr ? *result_ : QString());
    // With the starting answer selected, the first key typed replaces it.
    edit_->selectAll();
    edit_->setFocus();
    // The dialog was sized before the message was in it.
    adjustSize();
    return true;
}

void CPromptDialog::accept()
{
    // The answer is read up to the limit the caller gave (none when 0): a fixed
    // cut at 10 characters would lose the parameters typed for a run.
    const QString text = limit_ > 0 ? edit_->text().left(limit_) : edit_->text();
    // Nothing trims the text, so an answer of blanks counts as an answer and ends the dialog.
    if (text.isEmpty()) {
        edit_->setFocus();
        return;
    }
    // Without a holder the answer is dropped, yet the dialog still ends with OK.
    if (result_ != nullptr)
        *result_ = text;
    EndDialog(ui::IDOK);
}

void CPromptDialog::reject()
{
    // The result holder is not touched, so after Cancel the caller still has its starting text.
    EndDialog(ui::IDCANCEL);
}

// --- CListPickDialog ---------------------------------------------------------------

CListPickDialog::CListPickDialog(unsigned templateId, QWidget* parent, const QStringList* list, int* index,
                                 const QString& message, const QString& caption)
    : CHelpDialog(templateId, parent),
      strings_(list),
      index_(index),
      messageText_(message),
      caption_(caption)
{
    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(this);
    message_->setObjectName(QString::number(dlg::PromptMessage));
    layout->addWidget(message_);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(dlg::PickList));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(ui::IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(ui::IDCANCEL));
    connect(buttons, &QDialogButtonBox::accepted, this, &CListPickDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CListPickDialog::reject);
    // The clicked item is ignored because accept() reads the list's current row.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    layout->addWidget(buttons);
}

CListPickDialog::~CListPickDialog() = default;

bool CListPickDialog::OnInitDialog()
{
    setWindowTitle(caption_);
    message_->setText(messageText_);
    list_->clear();
    if (strings_ != nullptr)
        list_->addItems(*strings_);
    int start = index_ != nullptr ? *index_ : 0;
    // With three entries, -1 and 3 both start on entry 0. So does 65520 left by an earlier Cancel,
    // unless the list is longer than that.
    if (start < 0 || start >= list_->count())
        start = 0;
    if (list_->count() > 0)
        list_->setCurrentRow(start);
    list_->setFocus();
    adjustSize();
    return true;
}

void CListPickDialog::accept()
{
    // In an empty list no row is current, so OK stores -1; callers have to expect that besides a
    // valid row.
    if (index_ != nullptr)
        *index_ = list_->currentRow();
    EndDialog(ui::IDOK);
}

void CListPickDialog::reject()
{
    // Cancel overwrites the starting index, so a caller that wants to keep its old choice must
    // hold a copy.
    if (index_ != nullptr)
        *index_ = dlg::PickCancelled;
    EndDialog(ui::IDCANCEL);
}

}  // namespace zolva::shell
