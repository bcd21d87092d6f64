// The masked edit of the dialogs: an edit that takes only characters of chosen classes, steps its
// number with a small up/down control beside it, and tells its dialog of each refusal.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class QAbstractButton;
class QLineEdit;

namespace zolva::shell {

namespace maskedit {
// Character classes of the mask.
inline constexpr std::int16_t Digits = 1;
inline constexpr std::int16_t Letters = 2;
inline constexpr std::int16_t Others = 4;  // every other printable character, blank included
// The notification code a masked edit sends its dialog when it refuses a character or a step.
inline constexpr unsigned RejectCode = 0x8000;
}  // namespace maskedit

// The dialog's side of WM_COMMAND from its controls: control id, notification code and the
// control. A dialog that wants the notifications of its controls derives from this; the answer
// is the dialog's own (-1 to a masked edit's refusal: the dialog dealt with it, no beep).
class CControlNotifyTarget {
public:
    virtual ~CControlNotifyTarget();
    virtual std::intptr_t OnControlNotify(int controlId, unsigned code, QWidget* control) = 0;
};

// The window a control's notifications and forwarded keys go to: its nearest ancestor that is a
// CControlNotifyTarget, else its top-level window.
QWidget* ControlParent(QWidget* control);

// A masked edit works on an existing QLineEdit of a dialog (attached by SubclassDlgItem, found by
// its id as object name) and stays the dialog's object; it lets go of the edit when destroyed.
class CMaskEdit : public QObject {
    Q_OBJECT
public:
    CMaskEdit();
    ~CMaskEdit() override;

    // Keeps the mask and attaches to the dialog's QLineEdit named by the id; false (nothing
    // attached) when the dialog has no such control.
    bool SubclassDlgItem(int controlId, QWidget* dialog, std::int16_t mask);

    // The spin: SB_LINEUP adds 1, SB_LINEDOWN takes 1 away; other codes are ignored. A text that
    // is no number, or a step past the minimum or maximum, is refused.
    void OnVScroll(int code);
    // Tells the dialog (code 0x8000) and beeps unless it answers -1.
    virtual void Reject();

    void SetRange(std::int16_t minimum, std::int16_t maximum)
    {
        minimum_ = minimum;
        maximum_ = maximum;
    }
    std::int16_t mask() const { return mask_; }
    std::int16_t minimum() const { return minimum_; }
    std::int16_t maximum() const { return maximum_; }
    QLineEdit* edit() const { return edit_; }
    int controlId() const { return controlId_; }
    // How many beeps the edit has sounded.
    int beepCount() const { return beeps_; }

    // The class of a character code: codes below 32 belong to every class.
    static std::int16_t CharacterClass(char32_t c);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::int16_t mask_ = 0;
    std::int16_t minimum_ = 0;
    std::int16_t maximum_ = 0x7FFF;
    int controlId_ = 0;
    int beeps_ = 0;
    QPointer<QLineEdit> edit_;
};

// The small up/down control beside a masked edit: its arrows step the partner's number
// (SB_LINEUP, SB_LINEDOWN), repeating while held.
class CMicroScroll : public QWidget {
    Q_OBJECT
public:
    explicit CMicroScroll(QWidget* parent = nullptr);
    ~CMicroScroll() override;

    // Binds the control to its edit.
    void SetPartner(CMaskEdit* partner) { partner_ = partner; }
    // The range the arrows step the partner's number in.
    void SetRange(std::int16_t minimum, std::int16_t maximum)
    {
        if (partner_ != nullptr)
            partner_->SetRange(minimum, maximum);
    }
    CMaskEdit* partner() const { return partner_; }
    QAbstractButton* upButton() const { return up_; }
    QAbstractButton* downButton() const { return down_; }

private:
    CMaskEdit* partner_ = nullptr;
    QAbstractButton* up_;
    QAbstractButton* down_;
};

}  // namespace zolva::shell
