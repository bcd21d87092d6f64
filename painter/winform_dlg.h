// The Attach To Winform dialog: the form and the control of it that receive the report when the
// output goes to a form.
#pragma once

#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"

#include <QString>

class QLineEdit;

namespace zolva::painter {

namespace winformids {
inline constexpr unsigned Template = 101;
inline constexpr int FormName = 102;
inline constexpr int ControlName = 103;
}  // namespace winformids

class CAttachWinformDlg : public ui::CCenteredDialog {
    Q_OBJECT
public:
    CAttachWinformDlg(QWidget* parent, QString* formName, QString* controlName);
    ~CAttachWinformDlg() override;

    QWidget* control(int id) const;

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    QString* formName_;
    QString* controlName_;
    QLineEdit* form_ = nullptr;
    QLineEdit* control_ = nullptr;
};

}  // namespace zolva::painter
