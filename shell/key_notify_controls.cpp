// The key-forwarding edit, combo box and button.
#include "shell/key_notify_controls.h"

#include "shell/mask_edit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace zolva::shell {

// Redirects the keys that move between fields from a control to the window ControlParent finds for
// it. SubclassDlgItem looks up the control by type and object name and hands it to Attach, which
// installs this object as event filter; eventFilter then sends a copy of the key event to that
// window and swallows the original. The edit, combo and button variants differ only in the widget
// type they look for and return.
CKeyNotifyControl::CKeyNotifyControl() = default;

CKeyNotifyControl::~CKeyNotifyControl()
{
    Detach();
}

bool CKeyNotifyControl::IsForwardedKey(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down;
}

// Both pointers are QPointers, so a control the dialog has already deleted reads as null here and
// is skipped.
void CKeyNotifyControl::Detach()
{
    if (control_ != nullptr)
        control_->removeEventFilter(this);
    if (inner_ != nullptr)
        inner_->removeEventFilter(this);
    control_ = nullptr;
    inner_ = nullptr;
}

bool CKeyNotifyControl::Attach(QWidget* control)
{
    if (control == nullptr)
        return false;
    // Lets go of an earlier control first, which would otherwise stay filtered. A null argument
    // returns before this point and leaves the earlier attachment in place.
    Detach();
    control_ = control;
    control_->installEventFilter(this);
    // An editable combo box has the keyboard in its own line edit.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && combo->lineEdit() != nullptr) {
        inner_ = combo->lineEdit();
        inner_->installEventFilter(this);
    }
    return true;
}

bool CKeyNotifyControl::eventFilter(QObject* watched, QEvent* event)
{
    const bool ours = watched == control_ || (inner_ != nullptr && watched == inner_);
    if (!ours || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease &&
                  event->type() != QEvent::ShortcutOverride))
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!IsForwardedKey(key->key()))
        return false;
    if (event->type() == QEvent::ShortcutOverride)
        return false;  // no shortcut takes these keys from the control either
    if (QWidget* parent = ControlParent(control_)) {
        // The control is the receiver of the original event, so the parent gets a copy with the
        // same native codes, text and repeat count. sendEvent returns after delivery, so the copy
        // can live on the stack.
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), key->isAutoRepeat(), static_cast<quint16>(key->count()));
        QCoreApplication::sendEvent(parent, &copy);
    }
    // Swallowed even when no parent was found: the control does not act on the key in either case.
    return true;
}

CKeyNotifyEdit::CKeyNotifyEdit() = default;
CKeyNotifyEdit::~CKeyNotifyEdit() = default;

bool CKeyNotifyEdit::SubclassDlgItem(int controlId, QWidget* dialog)
{
    return dialog != nullptr && Attach(dialog->findChild<QLineEdit*>(QString::number(controlId)));
}

QLineEdit* CKeyNotifyEdit::edit() const
{
    // Null before a successful attach and again once the dialog has deleted the edit.
    return qobject_cast<QLineEdit*>(control());
}

CKeyNotifyCombo::CKeyNotifyCombo() = default;
CKeyNotifyCombo::~CKeyNotifyCombo() = default;

bool CKeyNotifyCombo::SubclassDlgItem(int controlId, QWidget* dialog)
{
    return dialog != nullptr && Attach(dialog->findChild<QComboBox*>(QString::number(controlId)));
}

QComboBox* CKeyNotifyCombo::combo() const
{
    return qobject_cast<QComboBox*>(control());
}

CKeyNotifyButton::CKeyNotifyButton() = default;
CKeyNotifyButton::~CKeyNotifyButton() = default;

bool CKeyNotifyButton::SubclassDlgItem(int controlId, QWidget* dialog)
{
    // Looks for the base class, so a push button, check box or radio button with this id is found.
    return dialog != nullptr && Attach(dialog->findChild<QAbstractButton*>(QString::number(controlId)));
}

QAbstractButton* CKeyNotifyButton::button() const
{
    return qobject_cast<QAbstractButton*>(control());
}

}  // namespace zolva::shell
