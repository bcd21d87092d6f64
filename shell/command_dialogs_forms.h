// The three dialogs of the Command menu that compose a generated procedure: Import (the IMPORT
// command of a foreign data file), Query Subjects (one subject of the engine's "?" query) and
// Rebuild (the answers of the REBUILD utility). Their file choosers are the frame's (the
// command-dialog interface's chooseFile).
#pragma once

#include "shell/command_dialogs.h"

#include "platform/ui/help_dialog.h"

#include <QString>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zolva::shell {

namespace importdlg {
inline constexpr unsigned Id = 26060;
inline constexpr int File = 26051;
inline constexpr int Browse = 26052;
inline constexpr int Hold = 26054;
inline constexpr int Zolva = 26053;
inline constexpr int Output = 26055;
inline constexpr int Range = 26056;
inline constexpr int Labels = 26057;
inline constexpr int Rows = 26058;
inline constexpr int Columns = 26059;
inline constexpr int Ibm = 26062;
inline constexpr int Vax = 26063;
inline constexpr int Spreadsheet = 26064;
inline constexpr int Source = 26068;
}  // namespace importdlg

// The kind of an input file by its extension (letter case ignored): 0 a database or statistics
// file, 1 a worksheet, 2 a ZOLVA file of an IBM mainframe, 3 of a VAX, 4 any other, 5 no name.
int ImportInputKind(const QString& fileName);

class CImportDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    // command receives the IMPORT command (ending with CR LF and END) on OK; chooser gives Browse
    // its file dialog.
    CImportDlg(QWidget* parent, QString* command, CommandDialogs* chooser);
    ~CImportDlg() override;

    int inputKind() const { return kind_; }
    void browse();
    QLineEdit* fileEdit() const { return file_; }
    QLineEdit* outputEdit() const { return output_; }
    QLineEdit* rangeEdit() const { return range_; }
    QLineEdit* labelsEdit() const { return labels_; }
    QRadioButton* button(int id) const;
    QPushButton* okButton() const { return ok_; }

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    void applyKind(int kind);

    QString* command_;
    CommandDialogs* chooser_;
    int kind_ = 5;
    QLineEdit* file_ = nullptr;
    QLineEdit* output_ = nullptr;
    QLineEdit* range_ = nullptr;
    QLineEdit* labels_ = nullptr;
    QGroupBox* source_ = nullptr;
    QGroupBox* sheet_ = nullptr;
    QRadioButton* ibm_ = nullptr;
    QRadioButton* vax_ = nullptr;
    QRadioButton* rows_ = nullptr;
    QRadioButton* columns_ = nullptr;
    QRadioButton* zolva_ = nullptr;
    QRadioButton* hold_ = nullptr;
    QPushButton* ok_ = nullptr;
};

namespace querydlg {
inline constexpr unsigned Id = 20705;
inline constexpr int List = 20706;
}  // namespace querydlg

// The 22 subjects of the query, in the order they are added to the (sorted) list.
QStringList QuerySubjectNames();

class CQuerySubjectsDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    CQuerySubjectsDlg(QWidget* parent, CommandDialogs::QuerySubjects* result, CommandDialogs* chooser);
    ~CQuerySubjectsDlg() override;
    QListWidget* list() const { return list_; }

protected:
    void accept() override;

private:
    CommandDialogs::QuerySubjects* result_;
    CommandDialogs* chooser_;
    QListWidget* list_ = nullptr;
};

namespace rebuilddlg {
inline constexpr unsigned Id = 26501;
inline constexpr int Rebuild = 26502;
inline constexpr int Reorganize = 26503;
inline constexpr int Index = 26504;
inline constexpr int Check = 26505;
inline constexpr int Dump = 26506;
inline constexpr int Load = 26507;
inline constexpr int File = 26508;
inline constexpr int Browse = 26509;
inline constexpr int Field = 26510;
inline constexpr int Selection = 26511;
inline constexpr int Phase = 26512;
}  // namespace rebuilddlg

class CRebuildDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    // lines receives the answer lines on OK; fileName presets the file (the dialog then starts on
    // Reorganize).
    CRebuildDlg(QWidget* parent, QStringList* lines, CommandDialogs* chooser, const QString& fileName = {});
    ~CRebuildDlg() override;

    QRadioButton* button(int id) const;
    QLineEdit* fileEdit() const { return file_; }
    QLineEdit* fieldEdit() const { return field_; }
    QLineEdit* selectionEdit() const { return selection_; }
    QGroupBox* phaseGroup() const { return phase_; }
    void browse();

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    void applyLayout(int function);
    int checkedFunction() const;

    QStringList* lines_;
    CommandDialogs* chooser_;
    QString presetFile_;
    QRadioButton* functions_[4] = {};
    QRadioButton* dump_ = nullptr;
    QRadioButton* load_ = nullptr;
    QGroupBox* phase_ = nullptr;
    QLineEdit* file_ = nullptr;
    QLabel* fieldLabel_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* selectionLabel_ = nullptr;
    QLineEdit* selection_ = nullptr;
};

}  // namespace zolva::shell
