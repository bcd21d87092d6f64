// The dialog bases every zolshell dialog derives from, so that F1 opens the
// topic of the dialog in front, and the edit controls that refuse characters.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <vector>

namespace zolva::ui {

// A dialog's help context carries the top bit (its template id or context OR this).
inline constexpr std::uint32_t kDialogHelpBit = 0x80000000u;

// The application's help slots (the shell's application object, slots 11 to
// 13). The dialog bases reach the current help context only through them.
class ApplicationHelpHooks {
public:
    virtual ~ApplicationHelpHooks();
    virtual void SetHelpContext(std::uint32_t context) = 0;
    virtual void SetHelpId(unsigned id, std::uint32_t context) = 0;
    virtual void EndHelpId() = 0;
};

// The hooks the App* functions use: the ones set here (tests, or null to
// withdraw), else the application object when it derives from
// ApplicationHelpHooks, else none.
void setApplicationHelpHooks(ApplicationHelpHooks* hooks);
ApplicationHelpHooks* applicationHelpHooks();

// Each does nothing while there are no hooks (no application yet).
void AppSetHelpContext(std::uint32_t context);
void AppSetHelpId(unsigned id, std::uint32_t context);
void AppEndHelpId();

// For a dialog that cannot derive from the bases here (a QDialog of Qt's
// shape): makes the id's dialog context current while the dialog is active,
// as the bases do.
void setDialogHelpId(QDialog* dialog, unsigned id);

// The modal dialog base. Controls are built in the derived constructor (the
// template id stays as the dialog's name for help and tests); OnInitDialog
// runs once, just before the dialog first shows, whether it is run with
// DoModal or opened with open()/show().
// Keeps a dialog at the size its layout gives it, as a dialog template is: the window
// manager then offers neither a maximise button nor a resize handle below its foot. Called
// once the dialog's controls are laid out (CHelpDialog does it when it is first shown).
void keepDialogSize(QDialog* dialog);

class CHelpDialog : public QDialog {
    Q_OBJECT
public:
    // A help context of 0 stands for the template id.
    CHelpDialog(unsigned templateId, QWidget* parent, std::uint32_t helpContext = 0);
    ~CHelpDialog() override;

    // SetHelpId with the low 16 bits of the help context, runs the dialog,
    // EndHelpId; answers the code given to EndDialog (IDOK 1, IDCANCEL 2), or
    // 0 when OnInitDialog ended it with 0.
    virtual int DoModal();
    // SetHelpId with the template id and the help context.
    void ApplyHelpId();
    // Ends the dialog with the code (also from inside OnInitDialog).
    void EndDialog(int code);
    // OK and Cancel (Enter, Escape, the window's close box) end with IDOK and IDCANCEL.
    void accept() override;
    void reject() override;

    unsigned templateId() const { return templateId_; }
    std::uint32_t helpContext() const { return helpContext_; }
    void setHelpContext(std::uint32_t context) { helpContext_ = context; }

protected:
    // Answers whether the dialog takes the keyboard input at once (TRUE).
    virtual bool OnInitDialog();
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Runs OnInitDialog once; answers false when it ended the dialog.
    bool initialiseOnce();

private:
    unsigned templateId_;
    std::uint32_t helpContext_;
    bool initialised_ = false;
    bool endedInInit_ = false;
    bool initialising_ = false;
};

// The modal base that centres itself on the screen and may carry a caption.
// Run with no parent or under the main window, it disables the program's
// other enabled top-level windows while it runs.
class CCenteredDialog : public CHelpDialog {
    Q_OBJECT
public:
    CCenteredDialog(unsigned templateId, QWidget* parent, std::uint32_t helpContext = 0);
    ~CCenteredDialog() override;

    // Keeps the caption and sets it at once when the dialog is shown.
    void SetCaption(const QString& caption);
    int DoModal() override;

protected:
    bool OnInitDialog() override;

private:
    bool hasCaption_ = false;
    QString caption_;
};

// The modeless dialog base: it makes its help context current while it is
// active (activated or holding the keyboard input).
class CModelessHelpDialog : public QDialog {
    Q_OBJECT
public:
    explicit CModelessHelpDialog(std::uint32_t helpContext = 0);
    ~CModelessHelpDialog() override;

    // Keeps the id (and makes it the help context when none was given), puts
    // the dialog under parent and shows it; answers whether it exists.
    virtual bool Create(unsigned templateId, QWidget* parent);
    // True from Create until the dialog is closed (a hiding pane stays).
    bool IsWindow() const { return exists_; }

    void ApplyHelpId();
    void EndHelpId();
    bool isHelpActive() const { return active_; }
    unsigned dialogId() const { return dialogId_; }
    std::uint32_t helpContext() const { return helpContext_; }

protected:
    // Answers whether the dialog takes the keyboard input when it shows.
    virtual bool OnInitDialog();
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    bool exists_ = false;

private:
    unsigned dialogId_ = 0;
    bool active_ = false;
    std::uint32_t helpContext_;
};

// A modeless pane: it does not take the keyboard input when it shows.
class CPaneDialog : public CModelessHelpDialog {
    Q_OBJECT
public:
    explicit CPaneDialog(std::uint32_t helpContext = 0);
    ~CPaneDialog() override;

protected:
    bool OnInitDialog() override;
};

// A pane that is only hidden when it is closed, to be shown again.
class CHidingPaneDialog : public CPaneDialog {
    Q_OBJECT
public:
    explicit CHidingPaneDialog(std::uint32_t helpContext = 0);
    ~CHidingPaneDialog() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// An edit that refuses some typed characters with a beep. Only typed
// characters are filtered: the dialog keys (Enter, Escape, Tab) and
// shortcuts with Ctrl or Alt go on as usual: they are commands, not
// characters typed into the text.
class CCharFilterEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CCharFilterEdit(QWidget* parent = nullptr);
    ~CCharFilterEdit() override;

    // Letters, blank and * / : ; < = > ? \ | are refused.
    virtual bool acceptsCharacter(QChar c) const;
    // How many characters were refused (each one sounded a beep).
    int refusedCount() const { return refused_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int refused_ = 0;
};

// Refuses blank and * + , . / : ; < = > ? [ \ ] | (the characters a DOS
// file name cannot hold).
class CFileNameEdit : public CCharFilterEdit {
    Q_OBJECT
public:
    explicit CFileNameEdit(QWidget* parent = nullptr);
    ~CFileNameEdit() override;
    bool acceptsCharacter(QChar c) const override;
};

// Accepts only the digits 0-9 and backspace.
class CDigitEdit : public CCharFilterEdit {
    Q_OBJECT
public:
    explicit CDigitEdit(QWidget* parent = nullptr);
    ~CDigitEdit() override;
    bool acceptsCharacter(QChar c) const override;
};

}  // namespace zolva::ui
