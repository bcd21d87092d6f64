// The form tool, which opens a procedure's form in the forms library's painter, and the
// form chooser, which lets the user pick a form file and one of its forms.
#pragma once

#include "platform/forms/forms_library.h"
#include "platform/ui/help_dialog.h"
#include "shell/shell_object.h"

#include <QString>
#include <QStringList>

#include <memory>

class QComboBox;
class QPushButton;

namespace zolva::shell {

namespace dlg {
inline constexpr unsigned FormChooserTemplate = 7666;
inline constexpr int FormFileCombo = 101;
inline constexpr int FormNameCombo = 102;
}  // namespace dlg

// The form tool of a "-WINFORM form IN file" procedure line. It opens the form in the
// painter when it is made and again whenever it is activated; it never refuses to close.
class CFormTool : public CShellTool {
public:
    // Builds the tool (the launcher sets its kind), keeps the line and opens the
    // form at once (slot 3). The application whose search path finds the form file
    // is the owner's GetPath.
    CFormTool(QStringList* lines, CToolDocument* owner, const QString& procedureLine);
    ~CFormTool() override;

    // Makes a tool that Close deletes: the launchers' way of opening one. Answers
    // the tool (owned by the open tools until it is closed).
    static CFormTool* Launch(QStringList* lines, CToolDocument* owner, const QString& procedureLine);

    bool IsModified() override;  // 1: the painter may have changed the form file
    void Close() override;       // deletes a launched tool
    void Activate() override;    // Edit
    bool CanClose() override;    // closes the painter; always true
    bool Open() override;        // true while a painter session with the form runs

    // Resolves the form file from the first line of the tool's lines and opens the
    // form in the painter. Answers whether the painter took it.
    bool Edit();

    // What the last Edit resolved.
    const QString& formFilePath() const { return formFilePath_; }
    const QString& formName() const { return formName_; }
    const QString& procedureLine() const { return procedureLine_; }

private:
    zolva::forms::CFormPainterLink link_;
    QString procedureLine_;
    QString formFilePath_;
    QString formName_;
    bool editing_ = false;
    // Lets the painter's completion find out whether the tool still exists.
    std::shared_ptr<CFormTool*> self_;
};

// The form chooser: combo box 101 lists the form files (*.frm) along the application's
// procedure search path, 102 the forms of the chosen file. OK ends with 1 and keeps
// both texts; Cancel ends with 0.
class CFormChooserDialog : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    // A form file beginning with "*", or whose .FRM file the application finds,
    // is kept with the form name; otherwise both are cleared and message 20753
    // (caption 20665) says the file was not found.
    CFormChooserDialog(unsigned templateId, const QString& caption, QWidget* parent, const QString& applicationFile,
                       const QString& formFile, const QString& formName);
    ~CFormChooserDialog() override;

    QString GetFormName() const { return formName_; }
    QString GetFormFile() const { return formFile_; }

    QComboBox* formFiles() const { return files_; }
    QComboBox* forms() const { return forms_; }
    QPushButton* okButton() const { return ok_; }

protected:
    bool OnInitDialog() override;
    void accept() override;
    void reject() override;

private:
    // Lists the forms of the file named by combo box 101 into 102.
    void listForms();
    QString resolveFormFile(const QString& name) const;
    void updateOk(const QString& text);

    zolva::forms::CFormPainterLink link_;
    QString caption_;
    QString applicationFile_;
    QString formFile_;
    QString formName_;
    QString listedFile_;
    QComboBox* files_;
    QComboBox* forms_;
    QPushButton* ok_;
};

}  // namespace zolva::shell
