// The masked edit, its up/down partner and the notification interface of dialogs.
#include "shell/mask_edit.h"

#include "platform/ui/scroll_codes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolva::shell {

// Limits what can be typed into a line edit and steps its number, reporting refusals to the
// dialog. Key presses reach CMaskEdit through an event filter, arrow clicks through CMicroScroll
// and OnVScroll; both paths end in Reject when the input is not acceptable. Reject finds the
// dialog with ControlParent and lets its answer decide about the beep.
CControlNotifyTarget::~CControlNotifyTarget() = default;

QWidget* ControlParent(QWidget* control)
{
    // The walk starts at the parent, so a control that is itself a target is not its own answer.
    // Null comes back for a null control or one without a parent.
    for (QWidget* w = control != nullptr ? control->parentWidget() : nullptr; w != nullptr; w = w->parentWidget()) {
        if (dynamic_cast<CControlNotifyTarget*>(w) != nullptr)
            return w;
        if (w->isWindow())
            return w;
    }
    return nullptr;
}

CMaskEdit::CMaskEdit() = default;

CMaskEdit::~CMaskEdit()
{
    if (edit_ != nullptr)
        edit_->removeEventFilter(this);
}

bool CMaskEdit::SubclassDlgItem(int controlId, QWidget* dialog, std::int16_t mask)
{
    // Set before the lookup, so a failed call still changes the mask of an edit attached earlier.
    mask_ = mask;
    QLineEdit* edit = dialog != nullptr ? dialog->findChild<QLineEdit*>(QString::number(controlId)) : nullptr;
    if (edit == nullptr)
        return false;
    if (edit_ != nullptr)
        edit_->removeEventFilter(this);
    controlId_ = controlId;
    edit_ = edit;
    edit_->installEventFilter(this);
    return true;
}

std::int16_t CMaskEdit::CharacterClass(char32_t c)
{
    if (c < 32)
        return maskedit::Digits | maskedit::Letters | maskedit::Others;
    if (c >= U'0' && c <= U'9')
        return maskedit::Digits;
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'))
        return maskedit::Letters;
    return maskedit::Others;
}

bool CMaskEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edit_ || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Delete is an editing key, not a typed character, though its text is code 127.
    if (key->key() == Qt::Key_Delete)
        return false;
    for (const char32_t c : key->text().toUcs4()) {
        // With the mask Digits (1), "a" has class 2 and 2 & 1 is 0, so it is refused; Backspace,
        // code 8, has class 7 and passes. Keys without text, such as the arrows, skip the loop.
        if ((CharacterClass(c) & mask_) == 0) {
            Reject();
            return true;  // the character is dropped
        }
    }
    return false;
}

void CMaskEdit::OnVScroll(int code)
{
    int step = 0;
    if (code == zolva::ui::SB_LINEUP)
        step = 1;
    else if (code == zolva::ui::SB_LINEDOWN)
        step = -1;
    else
        return;
    if (edit_ == nullptr)
        return;
    edit_->setFocus(Qt::OtherFocusReason);
    bool isNumber = false;
    const int value = edit_->text().trimmed().toInt(&isNumber);
    // Worked out as int: 32767 + 1 gives 32768 and fails the test against a maximum of 32767
    // instead of wrapping.
    const int next = value + step;
    if (isNumber && next >= minimum_ && next <= maximum_)
        edit_->setText(QString::number(next));
    else
        Reject();
    edit_->selectAll();
}

void CMaskEdit::Reject()
{
    QWidget* parent = ControlParent(edit_);
    // Stays 0 when the parent is no target, so the refusal then beeps.
    std::intptr_t answer = 0;
    if (auto* target = dynamic_cast<CControlNotifyTarget*>(parent))
        answer = target->OnControlNotify(controlId_, maskedit::RejectCode, edit_);
    if (answer != -1) {
        ++beeps_;
        QApplication::beep();
    }
}

CMicroScroll::CMicroScroll(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto arrow = [this, layout](Qt::ArrowType type, int code) {
        auto* button = new QToolButton(this);
        button->setArrowType(type);
        button->setAutoRepeat(true);
        // Clicking an arrow takes no focus itself; OnVScroll gives it to the edit.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(16, 11);
        layout->addWidget(button);
        // The partner is read at each click, so the arrows may be built before SetPartner and do
        // nothing until then.
        connect(button, &QToolButton::clicked, this, [this, code] {
            if (partner_ != nullptr)
                partner_->OnVScroll(code);
        });
        return button;
    };
    up_ = arrow(Qt::UpArrow, zolva::ui::SB_LINEUP);
    down_ = arrow(Qt::DownArrow, zolva::ui::SB_LINEDOWN);
}

CMicroScroll::~CMicroScroll() = default;

}  // namespace zolva::shell
