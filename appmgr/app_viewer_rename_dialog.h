// The dialog that renames a dropped file whose name the target application holds already: the
// file is copied under the name the user types, and the dropped file is left as it is.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QString>

class QLabel;
class QLineEdit;

namespace zolva::appmgr {

class CRenameDropDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 20774;
    // The control ids of the template.
    static constexpr int NewNameEdit = 101;
    static constexpr int SourceText = 102;

    explicit CRenameDropDlg(const QString& sourcePath);
    ~CRenameDropDlg() override;

    // After OK: the new file's name and extension.
    const QString& newName() const { return newName_; }
    bool isData() const { return data_; }
    QLineEdit* nameEdit() const { return edit_; }

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    QString newName_;
    QString sourcePath_;
    bool data_ = false;
    QLabel* source_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

}  // namespace zolva::appmgr
