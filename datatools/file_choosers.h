// The choosers of a file of the application: a procedure to run or edit, a new procedure's name,
// a master file (existing, or new with its suffix) and a file description, each from the
// application's own list or from every matching file along its search path.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QString>
#include <QStringList>

#include <memory>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zolva::engineif {
class CZOLAPP;
}

namespace zolva::datatools {

// Control ids of the choosers.
namespace chooserctl {
inline constexpr int List = 10033;
inline constexpr int AppListRadio = 10034;
inline constexpr int PathRadio = 10035;
inline constexpr int SuffixCombo = 10036;
inline constexpr int NameEdit = 20577;
}  // namespace chooserctl

// The choosers' texts of the string table (the text in the source is the fallback).
namespace chooserstr {
inline constexpr int OnlyFilesIn = 20852;     // "&Only Files in "
inline constexpr int AllFilesInPath = 20853;  // "All Files in &Path of %s"
}  // namespace chooserstr

// Dialog templates of the procedure chooser and of a new procedure's name.
inline constexpr unsigned kProcChooserTemplate = 20579;
inline constexpr unsigned kNewProcTemplate = 20576;
// Dialog templates of the master file choosers and of the file description picker.
inline constexpr unsigned kMasterPickTemplate = 10048;
inline constexpr unsigned kNewMasterPickTemplate = 10049;
inline constexpr unsigned kFileDescPickerTemplate = 10032;

// The procedure chooser (template 20579) and the base of the others.
class CProcChooserDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    CProcChooserDlg(const QString& applicationFile, const QString& caption, unsigned templateId, bool preferPath,
                    QWidget* parent = nullptr);
    ~CProcChooserDlg() override;

    // 1 for OK, 0 for Cancel.
    int DoModal() override;
    QString GetResult() const { return result_; }

    QListWidget* list() const { return list_; }
    QRadioButton* appListRadio() const { return appList_; }
    QRadioButton* pathRadio() const { return path_; }
    QPushButton* okButton() const { return ok_; }

protected:
    bool OnInitDialog() override;
    void accept() override;
    void reject() override;
    virtual void FillFromAppList();
    virtual void FillFromPath();
    // The application has entries of the chooser's kind.
    virtual bool HasEntries() const;
    virtual void OnSelectionChanged();

    zolva::engineif::CZOLAPP& application() const { return *application_; }
    void fillFromPath(const QString& searchPath, const QString& mask);

    QString applicationFile_;
    QString caption_;
    bool preferPath_;
    std::unique_ptr<zolva::engineif::CZOLAPP> application_;
    QString result_;
    QListWidget* list_ = nullptr;
    QRadioButton* appList_ = nullptr;
    QRadioButton* path_ = nullptr;
    QPushButton* ok_ = nullptr;
    QLineEdit* name_ = nullptr;  // the choosers of a new name only
};

// A new procedure's name (template 20576): typed, or taken from the list.
class CNewProcDlg : public CProcChooserDlg {
    Q_OBJECT
public:
    CNewProcDlg(const QString& applicationFile, const QString& caption, unsigned templateId, QWidget* parent = nullptr);
    QLineEdit* nameEdit() const { return name_; }

protected:
    bool OnInitDialog() override;
    void accept() override;
    void OnSelectionChanged() override;
};

// The same choosers over the application's master files.
class CMasterChooserDlg : public CProcChooserDlg {
    Q_OBJECT
public:
    using CProcChooserDlg::CProcChooserDlg;

protected:
    void FillFromAppList() override;
    void FillFromPath() override;
    bool HasEntries() const override;
};

// An existing master file (template 10048).
class CMasterPickDlg : public CMasterChooserDlg {
    Q_OBJECT
public:
    CMasterPickDlg(const QString& applicationFile, const QString& caption, unsigned templateId);
};

// A new master file's name and suffix (template 10049).
class CNewMasterPickDlg : public CMasterChooserDlg {
    Q_OBJECT
public:
    CNewMasterPickDlg(const QString& applicationFile, const QString& caption, unsigned templateId);
    QString GetSuffix() const { return suffix_; }
    QLineEdit* nameEdit() const { return name_; }
    QComboBox* suffixCombo() const { return suffixes_; }

protected:
    bool OnInitDialog() override;
    void accept() override;
    void OnSelectionChanged() override;

private:
    QString suffix_;
    QComboBox* suffixes_ = nullptr;
};

// The suffixes of the data sources a new master file may describe, in the order they are offered.
const QStringList& MasterSuffixes();

// A file description (template 10032), with its description from "zolfiles.def" in the status bar.
class CFileDescPickerDlg : public CMasterChooserDlg {
    Q_OBJECT
public:
    CFileDescPickerDlg(const QString& applicationFile, const QString& caption, unsigned templateId,
                       std::uint32_t helpContext = 0);

protected:
    bool OnInitDialog() override;
    void OnSelectionChanged() override;
    // Always the application's list first.
    bool HasEntries() const override { return true; }

private:
    QStringList names_;
    QStringList descriptions_;
};

}  // namespace zolva::datatools
