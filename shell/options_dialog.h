// The Options dialog (template 20770): the user-editable shell settings as
// check boxes, radio buttons, the retrieval limit and the default master
// suffix; OK stores them, updates the workbench toolbar and writes ZAVIZE.INI.
#pragma once

#include "platform/ui/help_dialog.h"
#include "shell/mask_edit.h"

#include <QHash>

class QComboBox;
class QLineEdit;

namespace zolva::shell {

inline constexpr unsigned kOptionsDialogId = 20770;

class COptionsDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    explicit COptionsDlg(unsigned templateId = kOptionsDialogId, QWidget* parent = nullptr);
    ~COptionsDlg() override;

    // The control of a template id (the group boxes and labels too); null for none.
    QWidget* control(int id) const { return controls_.value(id, nullptr); }

protected:
    bool OnInitDialog() override;

private:
    void OnOK();
    void build();

    QHash<int, QWidget*> controls_;
    QLineEdit* retrievalLimit_ = nullptr;
    CMaskEdit retrievalMask_;  // keeps 20783 to digits
    QComboBox* masterSuffix_ = nullptr;
};

}  // namespace zolva::shell
