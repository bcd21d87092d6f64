// The Application Paths dialog: the application's three origins ZOLPATH, ZOLEX and ZOLDATA,
// filled from the environment or from the engine, with directories added by a chooser.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zolva::appmgr {

class CAppEditorDialog;

namespace pathsdlg {
inline constexpr unsigned PathsTemplate = 2011;
inline constexpr int DataOrigin = 2018;
inline constexpr int TaskOrigin = 2021;
inline constexpr int ZolvaOrigin = 2022;
inline constexpr int FromEnvironment = 2023;
inline constexpr int FromEngine = 2024;
inline constexpr int Initialize = 2025;
inline constexpr int BrowseZolva = 2026;
inline constexpr int BrowseTask = 2027;
inline constexpr int BrowseData = 2028;
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
}  // namespace pathsdlg

class CAppPathsDialog : public ui::CHelpDialog {
    Q_OBJECT
public:
    // The editor is the dialog's parent; its application's origins are edited.
    CAppPathsDialog(unsigned templateId, CAppEditorDialog* editor);
    ~CAppPathsDialog() override;

    // 1 after "O&k", 0 after "&Cancel".
    int DoModal() override;

    // Where Browse gets a directory: the dialog's title and the directory to start in; none
    // when the user cancelled. Tests replace it; an empty function restores the chooser.
    using DirectoryChooser =
        std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& start)>;
    static DirectoryChooser setDirectoryChooser(DirectoryChooser chooser);

    // Cancel, Escape and the close box end the dialog with 0.
    void reject() override;

    QLineEdit* edit(int id) const;
    QRadioButton* radio(int id) const;
    QPushButton* button(int id) const;

protected:
    bool OnInitDialog() override;

private:
    void initialize();
    void browse(int editId);
    void ok();

    CAppEditorDialog* editor_;
    QLineEdit* zolva_;
    QLineEdit* task_;
    QLineEdit* data_;
    QRadioButton* environment_;
    QRadioButton* engine_;
    QPushButton* initialize_;
    QPushButton* browseZolva_;
    QPushButton* browseTask_;
    QPushButton* browseData_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace zolva::appmgr
