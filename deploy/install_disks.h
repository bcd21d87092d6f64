// The install disk set: the "Package" dialog and its writer. A set is staged in a folder as
// disk1, disk2, ..., each holding what fits on one medium: install.exe (the installer beside the
// programs), install.ini, disk.id and the disk's zip archive of package members.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zolva::deploy {

class CPackage;
class CPackageFile;
struct CopyObserver;

namespace instr {
inline constexpr int TempArchiveMissing = 20767;  // the temporary archive is missing
inline constexpr int Caption = 20773;
inline constexpr int TitlePrefix = 20779;
inline constexpr int FirstMedium = 20782;  // "text|bytes", up to "END"
inline constexpr int NotADirectory = 20789;
inline constexpr int CannotCreate = 20790;
inline constexpr int IniNotWritten = 20791;
inline constexpr int IniFirstLine = 20792;
inline constexpr int TooLargeBefore = 20793;
inline constexpr int FinalMessage = 20794;
inline constexpr int DiskNotEmpty = 20795;
inline constexpr int Done = 20803;
inline constexpr int OneDisk = 20804;
inline constexpr int SeveralDisks = 20805;
inline constexpr int DoneMiddle = 20806;
inline constexpr int StagedIn = 20807;
inline constexpr int TooLargeAfter = 20854;
inline constexpr int BadText = 20858;  // a text holding a double quote or a line end
inline constexpr int ArchiveTooLarge = 20859;
}  // namespace instr

namespace inctl {
inline constexpr unsigned Template = 21026;
inline constexpr int Stage = 21027;
inline constexpr int Title = 21032;
inline constexpr int CopyMessage = 21033;
inline constexpr int FinalMessage = 21034;
inline constexpr int GroupName = 21035;
inline constexpr int DefaultDir = 21038;
inline constexpr int StagingDir = 21039;
inline constexpr int Floppy = 21041;
inline constexpr int Media = 21044;
}  // namespace inctl

// The texts of a set, as typed.
struct InstallTexts {
    QString title;
    QString copyMessage;
    QString finalMessage;
    QString groupName;
    QString defaultDir;
};

// One medium: its name and its capacity in bytes (0: no limit).
struct Medium {
    QString text;
    std::int64_t capacity = 0;
};
// The media of the string table (at most 10).
QList<Medium> MediaTable();

// install.ini's lines, in their order; the runtime program empty leaves out setname and the
// group. archives: the disks that have an archive (the [file list]).
QStringList InstallIniLines(const QString& baseName, const InstallTexts& texts, const QString& runtimeProgram,
                            bool spanning, int disks, const std::vector<int>& archives);

// The bytes a member takes in an archive besides its compressed data: its local header, its
// data descriptor and its central directory entry. And an archive's end record.
std::int64_t MemberOverhead(const QString& path);
inline constexpr std::int64_t kArchiveEndRecord = 22;

// One disk's choice: walks the members (larger first) and takes each one that still fits the
// room; answers the indices taken, marking them placed.
struct DiskCandidate {
    std::int64_t cost = 0;
    bool placed = false;
};
std::vector<std::size_t> PlanDisk(std::vector<DiskCandidate>& candidates, std::int64_t room);

// What the writer is given and what it answers.
struct InstallRequest {
    CPackage* package = nullptr;
    QString applicationPath;
    QString programFolder;  // where the installer lies
    QString stagingDir;
    std::int64_t capacity = 0;
    InstallTexts texts;
};
struct InstallResult {
    bool ok = false;
    int disks = 0;
    QString message;  // the final message, or why not
};
// Writes the staged set. On a failure nothing the run made stays (the folders and files it
// created are removed) and the message says why.
InstallResult WriteInstallSet(const InstallRequest& request, const CopyObserver& observer);

// "Package": the texts and the staging folder and medium; OK writes the set.
class CPackageDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    CPackageDlg(QWidget* parent, const QString& applicationPath, CPackage* package, const QString& programFolder);

    QCheckBox* stageBox() const { return stage_; }
    QComboBox* floppyBox() const { return floppy_; }
    QComboBox* mediaBox() const { return media_; }
    QLineEdit* edit(int id) const;
    const InstallResult& result() const { return result_; }

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    QString applicationPath_;
    CPackage* package_;
    QString programFolder_;
    QList<Medium> media_list_;
    QCheckBox* stage_ = nullptr;
    QComboBox* floppy_ = nullptr;
    QComboBox* media_ = nullptr;
    InstallResult result_;
};

// Registers the set's texts (the deployment registration calls it).
void RegisterInstallStrings();

}  // namespace zolva::deploy
