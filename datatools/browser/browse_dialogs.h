// The data browser's open dialog: a file description of the application, one of its layout
// files (or "<none>"), the viewer kind and read-only.
#pragma once

#include "datatools/file_choosers.h"

#include <QDialog>

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QPushButton;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace zolva::datatools {

inline constexpr unsigned kBrowseOpenTemplate = 10112;
namespace browsectl {
inline constexpr int Layouts = 21;
inline constexpr int Multiple = 23;
inline constexpr int Single = 24;
inline constexpr int ReadOnly = 25;
inline constexpr int Description = 26;
}  // namespace browsectl

// A data description's name as a chosen file gives it: the file name up to its first ".".
QString MasterNameOf(const QString& chosen);

// The layout files (.BRW) in the working folder and along ZOLPATH whose MasterFile is master
// (without regard to case), as paths.
QStringList LayoutsForMaster(const QString& master);

class CBrowseOpenDlg : public CFileDescPickerDlg {
    Q_OBJECT
public:
    explicit CBrowseOpenDlg(const QString& applicationFile);

    // After OK: the layout file ("" for "<none>"), the viewer kind and read-only.
    QString layoutFile() const { return layout_; }
    bool multiple() const { return multiple_; }
    bool readOnly() const { return readOnly_; }
    QListWidget* layouts() const { return layouts_; }

protected:
    void OnSelectionChanged() override;
    void accept() override;

private:
    void layoutChosen();

    QListWidget* layouts_ = nullptr;
    QRadioButton* multipleRadio_ = nullptr;
    QRadioButton* singleRadio_ = nullptr;
    QCheckBox* readOnlyCheck_ = nullptr;
    QLineEdit* description_ = nullptr;
    QString layout_;
    bool multiple_ = true;
    bool readOnly_ = false;
};

class CBrowseTool;

inline constexpr unsigned kBrowseLocateTemplate = 10114;
namespace browsectl {
inline constexpr int LocateFind = 10;
inline constexpr int LocateValue = 11;
inline constexpr int LocateField = 12;
}  // namespace browsectl

// Locate: a value looked for in a field of the views, from the current record on; Find again
// goes on behind the last match and, past the last record, offers to start at the first.
class CBrowseLocateDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBrowseLocateDlg(CBrowseTool& browser, QWidget* parent = nullptr);

    QComboBox* fields() const { return fields_; }
    QLineEdit* value() const { return value_; }
    QPushButton* findButton() const { return find_; }
    int found() const { return found_; }
    // Step 2: one press of Find.
    void OnFind();

private:
    CBrowseTool& browser_;
    QComboBox* fields_ = nullptr;
    QLineEdit* value_ = nullptr;
    QPushButton* find_ = nullptr;
    int found_ = 0;
    bool wrapped_ = false;
};

}  // namespace zolva::datatools
