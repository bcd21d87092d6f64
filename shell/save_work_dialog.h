// The Save Work dialog (25700): a procedure name, an application, and which tool histories go
// into the procedure.
#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QComboBox;

namespace zolva::ui {
class CFileNameEdit;
}

namespace zolva::shell {

// What SaveWork hands the dialog and the dialog gives back, indexed by tool id 0-21.
struct SAVEWORKINFO {
    QString procedureName;    // at most 8 characters, no extension
    QString applicationName;  // at most 8 characters
    std::array<bool, 22> hasHistory{};
    std::array<bool, 22> selected{};
};

namespace savework {
inline constexpr int kDialogId = 25700;
inline constexpr int NameEdit = 25702;
inline constexpr int ApplicationCombo = 25701;
inline constexpr int ApplicationLabel = 25716;
inline constexpr int SelectionsGroup = 25713;
// The check boxes: control id and tool id, in the dialog's tab order.
struct CheckBoxSpec {
    int controlId;
    int toolId;
    const char* text;
    int x, y;
};
inline constexpr std::array<CheckBoxSpec, 10> kCheckBoxes{{
    {25704, 11, "Set", 10, 46},
    {25715, 13, "Let", 10, 62},
    {25711, 8, "Winform", 10, 79},
    {25705, 9, "Filedef", 10, 96},
    {25703, 17, "Other", 10, 112},
    {25707, 12, "Use", 116, 46},
    {25712, 10, "Join", 116, 61},
    {25708, 3, "Define", 116, 79},
    {25709, 1, "Report", 116, 97},
    {25710, 5, "Graph", 116, 113},
}};
}  // namespace savework

// The folder whose application files the dialog lists (GETQSNPATH), ending in "/".
QString GetQSNFolder();

class CSaveWorkDlg : public QDialog {
    Q_OBJECT
public:
    CSaveWorkDlg(QWidget* parent, SAVEWORKINFO& info);
    ~CSaveWorkDlg() override;

    // The control of a dialog id (the edit, the combo box, a check box, 1 OK, 2 Cancel).
    QWidget* control(int id) const;
    void accept() override;

private:
    SAVEWORKINFO& info_;
    zolva::ui::CFileNameEdit* name_ = nullptr;
    QComboBox* applications_ = nullptr;
    std::array<QCheckBox*, 10> checks_{};
};

}  // namespace zolva::shell
