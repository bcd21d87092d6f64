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
class QPlainTextEdit;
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
// Every layout file found there, whatever its master.
QStringList AllLayoutFiles();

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

namespace browsectl {
inline constexpr unsigned kBrowseSaveTemplate = 10113;
inline constexpr int SaveList = 21;
inline constexpr int SaveName = 22;
inline constexpr int SaveDescription = 26;
inline constexpr unsigned kBrowseFilterTemplate = 24476;
inline constexpr int FilterLines = 30;
inline constexpr int FilterAssistant = 31;
}  // namespace browsectl

// Save As: a layout file name, typed or chosen from the layout files there are, and its
// description. A name without a folder goes in the application's data write folder.
class CBrowseSaveDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBrowseSaveDlg(CBrowseTool& browser, const QString& applicationFile, QWidget* parent = nullptr);
    // After OK.
    QString fileName() const { return fileName_; }
    QString description() const { return description_; }

    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* descriptionEdit() const { return descriptionEdit_; }
    QListWidget* list() const { return list_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void accept() override;

private:
    QString application_;
    QLineEdit* name_ = nullptr;
    QLineEdit* descriptionEdit_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    QString fileName_;
    QString description_;
};

// Record filtering: the filter lines, one "FIELD OP VALUE" a line. OK replaces the browser's
// filter only when every line is good; otherwise the dialog stays open with the lines as typed.
// The assistant that builds a line is not offered here.
class CBrowseFilterDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBrowseFilterDlg(CBrowseTool& browser, QWidget* parent = nullptr);
    QPlainTextEdit* lines() const { return lines_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void accept() override;

private:
    CBrowseTool& browser_;
    QPlainTextEdit* lines_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace zolva::datatools
