// The key-forwarding controls of the dialogs: an edit, a combo box and a button that pass Tab, Up
// and Down on to their dialog, so that the dialog moves between its own fields.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace zolva::shell {

// Works on an existing control of a dialog (attached by SubclassDlgItem, found by its id as
// object name) and lets go of it when destroyed. The press and the release of Tab (Shift+Tab
// too), Up and Down go to the control's parent (ControlParent, mask_edit.h) as the same key
// event; the control does not see them. Every other key is the control's.
class CKeyNotifyControl : public QObject {
    Q_OBJECT
public:
    ~CKeyNotifyControl() override;

    QWidget* control() const { return control_; }
    // True for the keys that go to the parent.
    static bool IsForwardedKey(int key);

protected:
    CKeyNotifyControl();
    // Attaches to the control (and to the line edit of an editable combo box).
    bool Attach(QWidget* control);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Detach();
    QPointer<QWidget> control_;
    QPointer<QWidget> inner_;
};

class CKeyNotifyEdit : public CKeyNotifyControl {
    Q_OBJECT
public:
    CKeyNotifyEdit();
    ~CKeyNotifyEdit() override;
    // False (nothing attached) when the dialog has no such edit.
    bool SubclassDlgItem(int controlId, QWidget* dialog);
    QLineEdit* edit() const;
};

class CKeyNotifyCombo : public CKeyNotifyControl {
    Q_OBJECT
public:
    CKeyNotifyCombo();
    ~CKeyNotifyCombo() override;
    bool SubclassDlgItem(int controlId, QWidget* dialog);
    QComboBox* combo() const;
};

class CKeyNotifyButton : public CKeyNotifyControl {
    Q_OBJECT
public:
    CKeyNotifyButton();
    ~CKeyNotifyButton() override;
    bool SubclassDlgItem(int controlId, QWidget* dialog);
    QAbstractButton* button() const;
};

}  // namespace zolva::shell
