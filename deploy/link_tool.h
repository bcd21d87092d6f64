// The host link tool: an MDI child that edits a link profile on its host page and hands the
// saved profile to the engine (LINK SET), and the COMMUNICATION dialog that picks a profile or a
// script to edit or run when a link step names none.
#pragma once

#include "deploy/link/link_profile.h"
#include "platform/ui/command.h"
#include "platform/ui/help_dialog.h"
#include "platform/ui/mdi_child.h"
#include "shell/comment_view.h"

#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;
class QListWidget;
class QMdiArea;
class QPushButton;
class QRadioButton;

namespace zolva::deploy {

class CDeviceDlgBase;
class CHostPage;

using zolva::shell::CCommentChunk;
using zolva::shell::CShellObject;
using zolva::shell::CToolComment;
using zolva::shell::CToolDocument;

// Where the tool's generated procedures go to be run (the engine interface's EXECUTEZEX by
// default): the procedure file and the application, empty for none. Tests replace it; an empty
// function restores the engine. Answers the runner set before.
using LinkRunner = std::function<void(const QString& procedureFile, const QString& application)>;
LinkRunner setLinkRunner(LinkRunner runner);

// A name the engine can take as one word of a LINK or SCRIPT line: not empty, without a blank,
// tab, comma, double quote or line end.
bool isLinkName(const QString& name);

// "COMMUNICATION": the profiles (mode 0) or scripts (mode 1) found along the application's
// procedure path, each name once; Edit, Run (writes and runs "LINK name" or "SCRIPT name") or
// Enter.
class CCommunicationDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    enum Action { EditAction = 0, RunAction = 1, EnterAction = 4 };
    CCommunicationDlg(QWidget* parent, const QString& applicationPath, int mode);

    QString chosenName() const { return name_; }
    int mode() const { return mode_; }
    int action() const { return action_; }

    QLineEdit* nameEdit() const { return edit_; }
    QListWidget* nameList() const { return list_; }
    QRadioButton* modeButton(int mode) const { return mode == 0 ? link_ : script_; }
    QPushButton* runButton() const { return run_; }
    QPushButton* editButton() const { return editButton_; }

    void accept() override;

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillList();
    void updateRun();
    void switchMode(int mode);
    void runChosen();

    QString application_;
    QString name_;
    int mode_ = 0;
    int action_ = EnterAction;
    QLineEdit* edit_ = nullptr;
    QListWidget* list_ = nullptr;
    QRadioButton* link_ = nullptr;
    QRadioButton* script_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* editButton_ = nullptr;
};

// How the COMMUNICATION dialog is run (its exec by default; tests drive it and answer its
// result). Answers the one set before.
using CommunicationRunner = std::function<int(CCommunicationDlg& dialog)>;
CommunicationRunner setCommunicationRunner(CommunicationRunner runner);

// The Save As question: the path chosen (empty: cancelled). Tests replace it.
using LinkSaveAsAsker = std::function<QString(QWidget* parent, const QString& suggested)>;
LinkSaveAsAsker setLinkSaveAsAsker(LinkSaveAsAsker asker);

class CLinkToolWnd : public CSavedPosMDIChild, public CToolComment, public zolva::ui::CommandTarget {
    Q_OBJECT
public:
    // lines: the link step (its first line "LINK name", "LINK" or empty, rewritten to the line
    // that names the profile or script chosen); area: where the window opens (the main frame's
    // MDI area when null).
    CLinkToolWnd(QStringList* lines, CToolDocument* owner, const QString& procedure, const QString& application,
                 CCommentChunk* chunk, QMdiArea* area = nullptr);
    ~CLinkToolWnd() override;

    // The tool slots: changed (profile or comments), close, raise, the save question (false
    // when cancelled), open.
    bool IsModified() override;
    void Close() override;
    void Activate() override;
    bool CanClose() override;
    bool Open() override;

    link::Profile& profile() { return profile_; }
    const QString& profilePath() const { return profilePath_; }
    CHostPage* hostPage() const { return page_; }
    CDeviceDlgBase* openDialog() const { return openDialog_; }
    void setOpenDialog(CDeviceDlgBase* dialog) { openDialog_ = dialog; }
    bool modified() const { return modified_; }

    void SetModified(bool modified);
    void CheckModified();
    void TakeSnapshot();
    // Writes the profile (under path when given, which becomes the profile's) and hands it to
    // the engine. False, having said why, when the file cannot be written: nothing is run and
    // the profile stays changed.
    bool ApplyProfile(const QString& path = {});
    void SaveProfileAs();
    // The page's Save (1), Save As (8194) and Cancel (2).
    void pageButton(int id);

    // Exit (20502): the save question, then the close; Run (20489, 20893): the save question,
    // after which the profile counts as unchanged.
    bool onCommand(int id) override;
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool readProfile();
    bool chooseWithCommunication(QString& first);
    bool finishClose();

    QString application_;
    QString profilePath_;
    bool wanted_ = true;
    bool newProfile_ = false;
    bool loading_ = true;
    bool modified_ = false;
    bool active_ = false;
    bool closing_ = false;
    CHostPage* page_ = nullptr;
    CDeviceDlgBase* openDialog_ = nullptr;
    link::Profile profile_;
    link::Profile snapshot_;
};

}  // namespace zolva::deploy
