// The Application Editor: the modal dialog in which the user chooses an application, moves
// procedures and data descriptions between the available and the current lists, picks the
// starting procedure, writes the comment and saves the application, also under a new name.
#pragma once

#include "platform/ui/help_dialog.h"
#include "platform/ui/posted.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QLabel;
class QPushButton;

namespace zolva::engineif {
class CZOLAPP;
}

namespace zolva::appmgr {

// Dialog template and control ids.
namespace appdlg {
inline constexpr unsigned EditorTemplate = 20528;
inline constexpr int AvailableTasks = 20530;
inline constexpr int AvailableData = 20531;
inline constexpr int ApplicationCombo = 20532;
inline constexpr int CurrentTasks = 20533;
inline constexpr int CurrentData = 20534;
inline constexpr int Add = 20535;
inline constexpr int Remove = 20536;
inline constexpr int SaveAs = 20537;
inline constexpr int CommentLabel = 20538;
inline constexpr int Paths = 20539;
inline constexpr int NotInPathNote = 20540;
inline constexpr int Starting = 20541;
inline constexpr int Comment = 20543;
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
}  // namespace appdlg

// Results of the editor.
inline constexpr int kAppEditorCancelled = 0;
inline constexpr int kAppEditorSaved = 1;
inline constexpr int kAppEditorSavedAs = 3;

// Asks the application combo to check its text; answered through the event's accept flag (1
// valid). Sent or posted; a posted one beeps for an invalid text all the same.
inline constexpr unsigned WM_VALIDATECONTROL = ui::WM_USER + 0x1388;

class CAppEditorDialog;

// One of the four lists; it holds its control id.
class CAppListBox : public QListWidget {
    Q_OBJECT
public:
    CAppListBox(int id, QWidget* parent);
    int id() const { return id_; }

private:
    int id_;
};

// The application combo, with the validation callback its validation request uses.
class CAppPathCombo : public QComboBox {
    Q_OBJECT
public:
    // Asked with the whole text (whole true) or one character: valid or not.
    using Validator = bool (*)(const QString& text, bool whole);
    CAppPathCombo(Validator validator, QWidget* parent);

    // 1 when the text is valid (always without a callback); an invalid one beeps, 0.
    int ValidateText();
    // Called when the keyboard input leaves the combo's edit.
    std::function<void()> onLeave;

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Validator validator_;
};

// Letters and digits only.
bool ValidateApplicationName(const QString& text, bool whole);

// The comment: typing in it marks the application modified.
class CAppPathEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    CAppPathEdit(CAppEditorDialog* editor, QWidget* parent);
    CAppEditorDialog* editor() const { return editor_; }

protected:
    // Both keep the comment within its limit.
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    CAppEditorDialog* editor_;
};

class CAppEditorDialog : public ui::CHelpDialog {
    Q_OBJECT
public:
    // Loads the application (an empty name: a new, untitled one).
    CAppEditorDialog(unsigned templateId, QWidget* parent, const QString& applicationName);
    ~CAppEditorDialog() override;

    // 0 cancelled, 1 saved under its name, 3 saved under the combo's name (Save as).
    int DoModal() override;

    void LoadApplication(const QString& name);
    void FillControls();
    void UpdateState();
    // Writes the comment and the lists into the application and saves it; false (told in a
    // message box) when the file could not be written.
    bool SaveApplication();
    // The new origins from the paths dialog: the available lists are found again.
    void ApplyPaths(const QString& taskOrigin, const QString& dataOrigin, const QString& zolvaOrigin);

    // The full path the application was saved to by Save as (for the Application Manager's
    // new entry); empty before.
    const QString& savedAsPath() const { return savedAsPath_; }

    engineif::CZOLAPP* application() const { return application_.get(); }
    const QString& applicationName() const { return applicationName_; }
    bool modified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }
    // The comment was changed by the user.
    void commentTyped();

    // Cancel, Escape and the close box end the dialog with 0.
    void reject() override;

    QWidget* control(int id) const;
    template <typename T>
    T* control(int id) const
    {
        return qobject_cast<T*>(control(id));
    }
    CAppPathCombo* combo() const { return combo_; }
    CAppListBox* list(int id) const { return qobject_cast<CAppListBox*>(control(id)); }

protected:
    bool OnInitDialog() override;

private:
    void onSelectionChanged(CAppListBox* list);
    void add();
    void remove();
    void starting();
    void ok();
    void saveAs();
    void paths();
    void comboEdited(const QString& text);
    void comboLeft();
    void comboChosen(int index);
    void refreshButtons();
    void fillKind(CAppListBox* current, CAppListBox* available, const QStringList& currentNames,
                  const QStringList& availableNames);
    void storeLists();
    bool saveTo(QString name);
    QString completedComboText();
    QString currentFileName() const;
    void listAvailable(bool tasks);

    std::map<int, QWidget*> controls_;
    CAppPathCombo* combo_ = nullptr;
    CAppPathEdit* comment_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* starting_ = nullptr;
    QPushButton* saveAs_ = nullptr;
    QPushButton* paths_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;

    QStringList availableData_;
    QStringList availableTasks_;
    QStringList applicationFiles_;
    QString applicationName_;
    std::unique_ptr<engineif::CZOLAPP> application_;
    bool modified_ = false;
    bool adjusting_ = false;  // selections changed by the dialog itself report nothing
    QString savedAsPath_;
};

}  // namespace zolva::appmgr
