// The choosers of a file of the application: a procedure to run or edit, a new procedure's name,
// a master file (existing, or new with its suffix) and a file description, each from the
// application's own list or from every matching file along its search path.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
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
inline constexpr int Assist = 10038;
inline constexpr int TypeList = 10042;
inline constexpr int AddToList = 10043;
inline constexpr int TypeLabel = 10045;
inline constexpr int AddMore = 10046;
}  // namespace chooserctl

// The choosers' texts of the string table (the text in the source is the fallback).
namespace chooserstr {
inline constexpr int OnlyFilesIn = 20852;           // "&Only Files in "
inline constexpr int AllFilesInPath = 20853;        // "All Files in &Path of %s"
inline constexpr int WatchNoTimer = 20709;          // no timer to watch the engine
inline constexpr int InterfaceMissing = 20822;      // "%s" interface not available
inline constexpr int DataTypeCaption = 20823;       // caption of the database type boxes
inline constexpr int InterfaceWithoutKind = 20824;  // the type has no server kind
inline constexpr int RunEnded = 20825;              // the marker an auto-connect run leaves in the status bar
inline constexpr int MoveCaption = 20826;           // caption of the file move boxes
inline constexpr int MoveNoSource = 20827;          // "%s" cannot be read
inline constexpr int MoveNoDestination = 20828;     // "%s" cannot be written
inline constexpr int MoveReplace = 20829;           // "%s" exists: replace?
inline constexpr int MoveWriteFailed = 20830;       // "%s" was not written whole
inline constexpr int MasterFilesFilter = 20875;     // open-file filter of master files
inline constexpr int DbaseFilesFilter = 20876;      // open-file filter of dBASE files
}  // namespace chooserstr

// Dialog templates of the procedure chooser and of a new procedure's name.
inline constexpr unsigned kProcChooserTemplate = 20579;
inline constexpr unsigned kNewProcTemplate = 20576;
// Dialog templates of the master file choosers and of the file description picker.
inline constexpr unsigned kDataDescriptionTemplate = 10047;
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

// A master chooser with the suffix of a new master (shown by template 10049 only).
class CMasterTypeDlg : public CMasterChooserDlg {
    Q_OBJECT
public:
    CMasterTypeDlg(const QString& applicationFile, const QString& caption, unsigned templateId,
                   QWidget* parent = nullptr);
    QString GetSuffix() const { return suffix_; }
    QComboBox* suffixCombo() const { return suffixes_; }

protected:
    QString suffix_;
    QComboBox* suffixes_ = nullptr;
};

// A database type the pickers offer: the row of the data-source table, its server kind and
// display name.
struct OfferedDataType {
    int row;
    std::int16_t kind;
    QString displayName;
};
// The offered rows of the data-source table, in row order.
const std::vector<OfferedDataType>& OfferedDataTypes();
// The names of the database type list: the offered types, "ZOLVA" and "dBASE", sorted without
// regard to case.
QStringList DataTypeListNames();
// The rows of the data-source table whose names are data files kept in their own catalogues:
// never taken as masters an auto-connect run made.
bool IsReservedCatalogueName(const QString& fileName);

// The master pickers with the database types: the master list, "&Add >>" that shows the type
// list, and "Add to &List" that adds files of the chosen type or runs the interface's
// auto-connect procedure and watches the engine until the run's marker reaches the status bar.
// Template 10047 (choose a master to paint on, or Assist) is this class itself.
class CMasterTypeListDlg : public CMasterTypeDlg {
    Q_OBJECT
public:
    CMasterTypeListDlg(const QString& applicationFile, const QString& caption, unsigned templateId,
                       QWidget* parent = nullptr);
    ~CMasterTypeListDlg() override;

    // 1 OK (Paint), 2 Assist (template 10047), 0 Cancel.
    int DoModal() override;

    QListWidget* typeList() const { return types_; }
    QPushButton* addMoreButton() const { return addMore_; }
    QPushButton* addToListButton() const { return addToList_; }
    QPushButton* assistButton() const { return assist_; }
    QLabel* typeLabel() const { return typeLabel_; }

    // "Add to &List" (or a double click in the type list) for the selected type.
    void AddToList();
    // Lets the user pick files of the mask's extension ("*.mas", "*.dbf") and registers them;
    // the filter text's last character separates its parts.
    void AddDataFiles(const QString& mask, const QString& filterText);
    // Registers the masters an auto-connect run made (moved to the data write path when that
    // is elsewhere); answers the list index of the first, or -1.
    int CollectGeneratedMasters();
    // Copies the file and then deletes the source; a failed copy keeps the source and removes
    // what was written. Each failure is told.
    static bool MoveDataFile(const QString& source, const QString& destination);

    // The watch of an auto-connect run.
    bool watching() const { return waiting_; }
    int watchPhase() const { return phase_; }
    int watchTicks() const { return ticks_; }
    int watchInterval() const { return interval_; }
    qint64 runStart() const { return startTime_; }
    void setRunStart(qint64 seconds) { startTime_ = seconds; }

protected:
    bool OnInitDialog() override;
    void OnSelectionChanged() override;
    void FillFromPath() override;
    void timerEvent(QTimerEvent* event) override;
    // Watches the engine from now on: every 100 ms until it has started (at most 51 ticks), then
    // every 500 ms until the run's marker reaches the status bar.
    void BeginWatch();
    // One tick of the watch.
    void OnTimer();
    // The engine as the watch sees it (tests give their own).
    virtual bool EngineBusy();
    virtual int EngineRunToolFlag();
    virtual QString StatusText();
    virtual void SetStatusText(const QString& text);
    // Starts (or restarts) the watch timer; false when there is no timer.
    virtual bool StartWatchTimer(int milliseconds);
    void StopWatchTimer();
    // The opening fill rule: the application's list when it has data, else the path.
    void FillByOpeningRule();
    void SelectFirstStartingWith(const QString& name);
    void EnablePickButtons(bool enabled);

private:
    void OnAddMore();
    void OnAssist();
    // The application object again from its file.
    void ReopenApplication();

    QListWidget* types_ = nullptr;
    QPushButton* addMore_ = nullptr;
    QPushButton* addToList_ = nullptr;
    QPushButton* assist_ = nullptr;
    QLabel* typeLabel_ = nullptr;
    bool assisted_ = false;
    qint64 startTime_ = 0;
    int timerId_ = 0;
    int interval_ = 0;
    int ticks_ = 0;
    bool waiting_ = false;
    int phase_ = 0;
};

// An existing master file (template 10048).
class CMasterPickDlg : public CMasterTypeListDlg {
    Q_OBJECT
public:
    CMasterPickDlg(const QString& applicationFile, const QString& caption, unsigned templateId);
};

// A new master file's name and suffix (template 10049).
class CNewMasterPickDlg : public CMasterPickDlg {
    Q_OBJECT
public:
    CNewMasterPickDlg(const QString& applicationFile, const QString& caption, unsigned templateId);
    QLineEdit* nameEdit() const { return name_; }

protected:
    bool OnInitDialog() override;
    void accept() override;
    void OnSelectionChanged() override;
    void FillFromPath() override;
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
