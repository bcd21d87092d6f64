// The install disk set's writer and its "Package" dialog.
#include "deploy/install_disks.h"

#include "deploy/disk_archive.h"

#include "deploy/packager/package_copy.h"
#include "deploy/packager/package_model.h"
#include "deploy/packager/packager_dialogs.h"
#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"
#include "platform/zip/zip_archive.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace zolva::deploy {
namespace {

// Stages an install set in a folder tree of disk1, disk2 and so on, and runs the dialog that
// collects its texts, folder and medium. WriteInstallSet zips the whole package once into a
// temporary folder. It then either copies that archive whole to disk1 or spreads its members over
// as many disks as the capacity demands. PlanDisk chooses the members of a disk, FillDisk writes
// them, and install.ini comes last because it lists the disks and archives that resulted. Each
// file and folder made is recorded in one MadeThings object, so a return before keep() undoes the
// run. CPackageDlg turns its controls into an InstallRequest and stays open when the run fails.
const QString kInstaller = QStringLiteral("vuvazov.bin");

QString text(int id)
{
    return zolva::ui::loadString(id);
}

// What a run made, removed again when it fails.
class MadeThings {
public:
    // Files go before folders because rmdir only removes an empty folder. Both lists run
    // backwards, so a nested folder, recorded after its parent, is removed before it. A folder
    // that holds anything else is left standing.
    ~MadeThings()
    {
        if (keep_)
            return;
        for (auto it = files_.rbegin(); it != files_.rend(); ++it)
            QFile::remove(*it);
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it)
            QDir().rmdir(*it);
    }
    void folder(const QString& path) { folders_.push_back(path); }
    void file(const QString& path) { files_.push_back(path); }
    // To be called only once the whole set is written; from then on the destructor removes
    // nothing.
    void keep() { keep_ = true; }

private:
    std::vector<QString> folders_;
    std::vector<QString> files_;
    bool keep_ = false;
};

// Writes UTF-8 text through QSaveFile, which puts the content in place only on commit, so a failed
// write leaves an earlier file of that name as it was. Returns false on a failed open, short write
// or failed commit.
bool writeText(const QString& path, const QString& content, MadeThings& made)
{
    // Asked before the write, since afterwards the file is there in either case. A file that was
    // there already is not recorded, so a rollback does not delete it.
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    const QByteArray bytes = content.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    if (!existed)
        made.file(path);
    return true;
}

// A disk folder: made when it is not there; when it is, a folder without files.
bool prepareDisk(const QString& path, MadeThings& made, QString& why)
{
    // An existing folder is accepted when it holds no files, hidden ones included; subfolders do
    // not count. It is not recorded in made, so a failed run leaves it in place. A new folder is
    // made one level deep, so the parent must exist already.
    const QFileInfo info(path);
    if (info.exists()) {
        if (!info.isDir()) {
            why = text(instr::NotADirectory).arg(path);
            return false;
        }
        if (!QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty()) {
            why = text(instr::DiskNotEmpty).arg(path);
            return false;
        }
        return true;
    }
    if (!QDir().mkdir(path)) {
        why = text(instr::CannotCreate).arg(path);
        return false;
    }
    made.folder(path);
    return true;
}

// One disk: its label, then its archive of the members that fit (none: no archive), copied
// from the package's whole archive. 1 when every member is placed, 0 when some are left, 2 on a
// failure.
int FillDisk(const QString& whole, const std::vector<CPackageFile*>& members, std::vector<DiskCandidate>& candidates,
             const QString& folder, std::int64_t room, int disk, const CopyObserver& observer, MadeThings& made,
             bool& archived, QString& why)
{
    // Reset first, so the caller sees false on each path that writes no archive, failures
    // included.
    archived = false;
    if (!writeText(folder + QStringLiteral("/disk.id"), QStringLiteral("Disk %1\n").arg(disk), made)) {
        why = text(instr::CannotCreate).arg(folder + QStringLiteral("/disk.id"));
        return 2;
    }
    // Planning marks the chosen candidates as placed before their archive is written. That is
    // harmless on a failure, because the caller abandons the whole run on a return of 2.
    const std::vector<std::size_t> taken = PlanDisk(candidates, room);
    if (!taken.empty()) {
        QStringList files;
        // Indices from PlanDisk apply to members too, because the two vectors are built in the
        // same order. Members are looked up in the whole archive by bare file name, without their
        // folder.
        for (const std::size_t i : taken)
            files << QFileInfo(members[i]->path).fileName();
        const QString archive = folder + QStringLiteral("/disk%1.zip").arg(disk);
        if (observer.show)
            observer.show(whole, archive);
        if (!CopyArchiveMembers(whole, files, archive, &why))
            return 2;
        // Recorded before the size check, so that an archive found too large is removed by the
        // rollback as well.
        made.file(archive);
        // The archive as written, headers and all, must fit its room.
        if (QFileInfo(archive).size() > room) {
            why = text(instr::ArchiveTooLarge).arg(archive);
            return 2;
        }
        archived = true;
    }
    // With no candidates at all this is true, so an empty package ends after its first disk.
    return std::all_of(candidates.begin(), candidates.end(), [](const DiskCandidate& c) { return c.placed; }) ? 1 : 0;
}

}  // namespace

// Reads the media from consecutive string ids, each "text|capacity in bytes", until "END", an
// empty string or ten entries. For example "100 MB Zip disk|100431872" gives that text and
// 100431872.
QList<Medium> MediaTable()
{
    QList<Medium> media;
    for (int id = instr::FirstMedium; media.size() < 10; ++id) {
        const QString entry = text(id);
        if (entry == QLatin1String("END") || entry.isEmpty())
            break;
        // Without a bar, indexOf gives -1, for which left() returns the whole entry, and the
        // capacity becomes 0, meaning no limit.
        const qsizetype bar = entry.indexOf(u'|');
        media.push_back({entry.left(bar), bar < 0 ? 0 : entry.mid(bar + 1).toLongLong()});
    }
    return media;
}

// Builds the lines of install.ini. The disk list names every disk from 1 to disks, while the file
// list names only disks that got an archive: with disks 3 and archives {2, 3} it holds disk1 to
// disk3 but only file2 and file3. Values are quoted without escaping, so the texts must hold no
// double quote or line end; WriteInstallSet checks this beforehand.
QStringList InstallIniLines(const QString& baseName, const InstallTexts& texts, const QString& runtimeProgram,
                            bool spanning, int disks, const std::vector<int>& archives)
{
    auto quoted = [](const QString& value) { return u'"' + value + u'"'; };
    QStringList lines;
    lines << text(instr::IniFirstLine) + baseName << QStringLiteral("[install]")
          << QStringLiteral("title=") + quoted(texts.title) << QStringLiteral("default_dir=") + quoted(texts.defaultDir)
          << QStringLiteral("bitmap=\"\"") << QStringLiteral("unzip=1")
          << QStringLiteral("copymessage=") + quoted(texts.copyMessage)
          << QStringLiteral("finalmessage=") + quoted(texts.finalMessage)
          << QStringLiteral("group_name=") + quoted(texts.groupName) << QStringLiteral("overwrite=ask");
    // A runtime program "/bin/app.exe" gives setname="app.set" here and item1=app.exe,app in the
    // group section. With no runtime program both are left out.
    const QString runtimeBase = QFileInfo(runtimeProgram).completeBaseName();
    if (!runtimeProgram.isEmpty())
        lines << QStringLiteral("setname=") + quoted(runtimeBase + QStringLiteral(".set"));
    lines << QStringLiteral("spanning=%1").arg(spanning ? 1 : 0) << QString() << QStringLiteral("[disk list]");
    for (int i = 1; i <= disks; ++i)
        lines << QStringLiteral("disk%1=\"Disk %1\"").arg(i);
    lines << QString() << QStringLiteral("[file list]");
    // arg() replaces every %1 at once, so archive 2 gives "file2=disk2.zip,2".
    for (const int i : archives)
        lines << QStringLiteral("file%1=disk%1.zip,%1").arg(i);
    if (!runtimeProgram.isEmpty())
        lines << QString() << QStringLiteral("[group info]")
              << QStringLiteral("item1=") + runtimeBase + QStringLiteral(".exe,") + runtimeBase;
    return lines;
}

// Upper estimate of what a member adds to an archive besides its compressed data. The name is
// counted in UTF-8 bytes and twice, as it stands in both the local and the central header. For
// "app.exe", 7 bytes, the result is 30 + 16 + 46 + 14 + 64 = 170.
std::int64_t MemberOverhead(const QString& path)
{
    // Local header 30, data descriptor 16, central entry 46, each with the name; the extra fields
    // of the time stamps and Unix ids are allowed for generously.
    const std::int64_t name = QFileInfo(path).fileName().toUtf8().size();
    return 30 + 16 + 46 + 2 * name + 64;
}

// Takes, in order, each unplaced candidate that still fits, and goes on past those that do not, so
// smaller ones later can fill the gap. With costs 900, 500, 400 and room 1300 it takes 900, skips
// 500 (1400 is too much) and takes 400, returning {0, 2}. A disk may be filled exactly. When the
// room is smaller than every open cost the result is empty.
std::vector<std::size_t> PlanDisk(std::vector<DiskCandidate>& candidates, std::int64_t room)
{
    std::vector<std::size_t> taken;
    std::int64_t used = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        DiskCandidate& c = candidates[i];
        if (c.placed || used + c.cost > room)
            continue;
        used += c.cost;
        c.placed = true;
        taken.push_back(i);
    }
    return taken;
}

// Checks the request, makes the folders, copies the installer, zips the package, distributes it
// and writes install.ini, in that order. Each failure sets a message and returns at once, and the
// destructor of made then removes what was recorded so far.
InstallResult WriteInstallSet(const InstallRequest& request, const CopyObserver& observer)
{
    InstallResult result;
    MadeThings made;
    CPackage& package = *request.package;
    const QString baseName = QFileInfo(request.applicationPath).completeBaseName();
    // Texts go into install.ini in double quotes, one a line.
    for (const QString& typed : {request.texts.title, request.texts.copyMessage, request.texts.finalMessage,
                                 request.texts.groupName, request.texts.defaultDir}) {
        if (typed.contains(u'"') || typed.contains(u'\n') || typed.contains(u'\r')) {
            result.message = text(instr::BadText).arg(typed);
            return result;
        }
    }
    QString staging = QDir::cleanPath(request.stagingDir.trimmed());
    // A blank folder is refused here; otherwise the disk path below would become "/disk1", at the
    // root of the file system.
    if (staging.isEmpty()) {
        result.message = text(instr::CannotCreate).arg(request.stagingDir);
        return result;
    }
    const QFileInfo stagingInfo(staging);
    if (stagingInfo.exists() && !stagingInfo.isDir()) {
        result.message = text(instr::NotADirectory).arg(staging);
        return result;
    }
    if (!stagingInfo.exists()) {
        // Made folder by folder, so that exactly the made ones are removed on a failure.
        QStringList missing;
        // Climbs from the staging folder to the nearest existing ancestor. Prepending puts the
        // outermost missing folder first, as mkdir needs: for /home/u/a/b with /home/u present,
        // the list is /home/u/a, then /home/u/a/b.
        for (QFileInfo up(staging); !up.exists(); up = QFileInfo(up.absolutePath()))
            missing.prepend(up.absoluteFilePath());
        for (const QString& folder : missing) {
            if (!QDir().mkdir(folder)) {
                result.message = text(instr::CannotCreate).arg(folder);
                return result;
            }
            made.folder(folder);
        }
    }
    // Disk 1 is prepared ahead of the others because the installer goes into it before the package
    // is packed. The disk loop further down therefore skips this step for n == 1, where the check
    // for files would now fail on install.exe.
    const QString disk1 = staging + QStringLiteral("/disk1");
    if (!prepareDisk(disk1, made, result.message))
        return result;

    std::vector<char> buffer(kCopyBufferSize);
    const QString installer = disk1 + QStringLiteral("/install.exe");
    // The installer lies in the program folder under another name and becomes install.exe on the
    // disk. A result of 0 is treated as failure.
    if (CopyFileWithBuffer(QDir(request.programFolder).filePath(kInstaller), installer, buffer, observer) == 0) {
        result.message = text(instr::CannotCreate).arg(installer);
        return result;
    }
    made.file(installer);
    // The installer shares the first medium with the package, so its size is taken off that disk's
    // room.
    const std::int64_t fixed = QFileInfo(installer).size();

    // The whole package once, in a private folder of its own, to learn the compressed sizes.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/zolva-install-XXXXXX"));
    const QString whole = temporary.filePath(QStringLiteral("disk1.zip"));
    if (!temporary.isValid() || ZipPackage(package, false, {}, whole, observer) != 1) {
        result.message = QStringLiteral("Compression failed: %1").arg(whole);
        return result;
    }
    if (!QFileInfo::exists(whole)) {
        result.message = text(instr::TempArchiveMissing);
        return result;
    }
    // Capacity 0 means no limit and always gives one disk. Otherwise the whole archive must fit
    // beside the installer with 1024 bytes to spare: on a medium of 1457664 bytes with an
    // installer of 200000, up to 1256640 bytes stay on one disk.
    const std::int64_t capacity = request.capacity;
    std::vector<int> archives;
    int disks = 0;
    if (capacity == 0 || QFileInfo(whole).size() <= capacity - fixed - 1024) {
        const QString target = disk1 + QStringLiteral("/disk1.zip");
        if (CopyFileWithBuffer(whole, target, buffer, observer) == 0) {
            result.message = text(instr::CannotCreate).arg(target);
            return result;
        }
        made.file(target);
        if (!writeText(disk1 + QStringLiteral("/disk.id"), QStringLiteral("Disk 1\n"), made)) {
            result.message = text(instr::CannotCreate).arg(disk1 + QStringLiteral("/disk.id"));
            return result;
        }
        disks = 1;
        archives.push_back(1);
    } else {
        std::vector<zolva::zip::ZipMember> stored;
        std::string why;
        if (!zolva::zip::DUNZIP(whole.toStdString(), stored, &why)) {
            result.message = QStringLiteral("Error getting file sizes: %1").arg(QString::fromStdString(why));
            return result;
        }
        // Keyed by the name within the archive, which is matched below against the bare file name
        // of each package member. A member without an entry ends the run.
        std::map<QString, std::int64_t> sizes;
        for (const auto& member : stored)
            sizes[QString::fromStdString(member.name)] = member.compressedSize;
        std::vector<CPackageFile*> members;
        for (CPackageFile* member : package.CopiedMembers()) {
            const auto found = sizes.find(QFileInfo(member->path).fileName());
            if (found == sizes.end()) {
                result.message = QStringLiteral("Error getting file sizes: %1").arg(member->path);
                return result;
            }
            member->compressedSize = static_cast<std::int32_t>(found->second);
            member->placed = 0;
            // Measured against a full medium, not against the smaller room of disk 1, since a
            // member too large for disk 1 can go on a later one. This also makes the disk loop
            // end: each disk after the first has room for at least one open member.
            if (found->second + MemberOverhead(member->path) + kArchiveEndRecord > capacity) {
                result.message =
                    text(instr::TooLargeBefore) + member->path + QStringLiteral(".") + text(instr::TooLargeAfter);
                return result;
            }
            members.push_back(member);
        }
        // Largest first, so that PlanDisk places the hard ones early and fills the remaining gaps
        // with small ones. Equal sizes are ordered by the bytes of the path, which keeps the
        // distribution the same from run to run.
        std::stable_sort(members.begin(), members.end(), [](const CPackageFile* a, const CPackageFile* b) {
            if (a->compressedSize != b->compressedSize)
                return a->compressedSize > b->compressedSize;
            return a->path.toUtf8() < b->path.toUtf8();
        });
        // Must be built after the sort: candidate i stands for member i in FillDisk and in the
        // loop below.
        std::vector<DiskCandidate> candidates;
        for (const CPackageFile* member : members)
            candidates.push_back({member->compressedSize + MemberOverhead(member->path), false});
        // One pass for each disk, without a fixed upper bound, until FillDisk reports every member
        // placed.
        for (int n = 1;; ++n) {
            const QString folder = staging + QStringLiteral("/disk%1").arg(n);
            if (n > 1 && !prepareDisk(folder, made, result.message))
                return result;
            // Only disk 1 gives up space for the installer and the further 1024 bytes. If nothing
            // fits in what is left there, or it is negative, disk 1 gets no archive and its number
            // is missing from archives.
            const std::int64_t room = (n == 1 ? capacity - fixed - 1024 : capacity) - kArchiveEndRecord;
            bool archived = false;
            const int filled =
                FillDisk(whole, members, candidates, folder, room, n, observer, made, archived, result.message);
            if (filled == 2)
                return result;
            if (archived)
                archives.push_back(n);
            // Copies the state back to the package's own members, which were reset to 0 above.
            for (std::size_t i = 0; i < members.size(); ++i)
                members[i]->placed = candidates[i].placed ? 1 : 0;
            if (filled == 1) {
                disks = n;
                break;
            }
        }
    }
    // Spanning is off because each disk carries a complete archive of its own, not a slice of one
    // large archive.
    const QStringList ini = InstallIniLines(baseName, request.texts, package.runtimeProgram(), false, disks, archives);
    if (!writeText(disk1 + QStringLiteral("/install.ini"), ini.join(u'\n') + u'\n', made)) {
        result.message = text(instr::IniNotWritten);
        return result;
    }
    // Nothing after this point can fail the run, so the files and folders are now kept.
    made.keep();
    result.ok = true;
    result.disks = disks;
    result.message = text(instr::Done).arg(baseName) +
                     (disks == 1 ? text(instr::OneDisk) : text(instr::SeveralDisks).arg(disks)) +
                     text(instr::DoneMiddle) + text(instr::StagedIn).arg(staging);
    return result;
}

// ---- CPackageDlg

CPackageDlg::CPackageDlg(QWidget* parent, const QString& applicationPath, CPackage* package,
                         const QString& programFolder)
    : CHelpDialog(inctl::Template, parent),
      applicationPath_(applicationPath),
      package_(package),
      programFolder_(programFolder)
{
    setWindowTitle(QStringLiteral("Package"));
    auto* layout = new QVBoxLayout(this);
    stage_ = new QCheckBox(QStringLiteral("&Stage install on hard drive"), this);
    stage_->setObjectName(QString::number(inctl::Stage));
    layout->addWidget(stage_);
    auto* form = new QFormLayout;
    // The control's id becomes its object name, which is how edit(id) finds the field again. An
    // edit made without this name would not be found.
    auto addEdit = [&](int id, const char* label, int length) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(id));
        edit->setMaxLength(length);
        edit->setMinimumWidth(320);
        form->addRow(QString::fromLatin1(label), edit);
    };
    addEdit(inctl::StagingDir, "Install Staging &Directory:", 1024);
    media_ = new QComboBox(this);
    media_->setObjectName(QString::number(inctl::Media));
    form->addRow(QStringLiteral("Install &Media:"), media_);
    // Created with its id but hidden and not added to the form, so the user does not see it.
    floppy_ = new QComboBox(this);
    floppy_->setObjectName(QString::number(inctl::Floppy));
    floppy_->hide();
    addEdit(inctl::Title, "&Title:", 255);
    addEdit(inctl::CopyMessage, "&Copy Message:", 255);
    addEdit(inctl::FinalMessage, "&Final Message:", 255);
    addEdit(inctl::GroupName, "&Group Name:", 255);
    addEdit(inctl::DefaultDir, "Default &Install Directory (for end user):", 1024);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPackageDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPackageDlg::reject);
}

// Returns null for an id that no line edit carries as its object name.
QLineEdit* CPackageDlg::edit(int id) const
{
    return findChild<QLineEdit*>(QString::number(id));
}

bool CPackageDlg::OnInitDialog()
{
    // The application's name without folder and last suffix seeds title, install folder and group:
    // "/work/orders.app" gives "orders" and "~/orders". The copy message is left empty for the
    // user.
    const QString base = QFileInfo(applicationPath_).completeBaseName();
    edit(inctl::Title)->setText(text(instr::TitlePrefix) + base);
    // A folder of the user's, not a drive root: there are no drives here.
    edit(inctl::DefaultDir)->setText(QStringLiteral("~/") + base);
    edit(inctl::StagingDir)->setText(QDir::currentPath());
    edit(inctl::FinalMessage)->setText(text(instr::FinalMessage));
    edit(inctl::GroupName)->setText(base);
    // No removable drives: the set is always staged.
    stage_->setChecked(true);
    stage_->setEnabled(false);
    // The combo box is filled in the order of media_list_, so accept() can use the chosen row as
    // an index into it.
    media_list_ = MediaTable();
    for (const Medium& medium : media_list_)
        media_->addItem(medium.text);
    media_->setCurrentIndex(0);
    return CHelpDialog::OnInitDialog();
}

void CPackageDlg::accept()
{
    InstallRequest request;
    request.package = package_;
    request.applicationPath = applicationPath_;
    request.programFolder = programFolder_;
    request.stagingDir = edit(inctl::StagingDir)->text();
    // With no medium selected the index is -1, and the capacity falls back to 0, that is, one disk
    // without limit.
    const int chosen = media_->currentIndex();
    request.capacity = chosen >= 0 && chosen < media_list_.size() ? media_list_[chosen].capacity : 0;
    // Filled by position, so the order must be that of the fields in InstallTexts.
    request.texts = {edit(inctl::Title)->text(), edit(inctl::CopyMessage)->text(), edit(inctl::FinalMessage)->text(),
                     edit(inctl::GroupName)->text(), edit(inctl::DefaultDir)->text()};
    // Cleared before the run, so that a value left from an earlier one does not carry over.
    packagerCancelFlag() = 0;
    CCopyProgressDlg progress(this);
    // The run blocks this thread, so the first callback processes pending events to keep the
    // progress window painted and responsive. The second holds a reference to progress, which is
    // valid because WriteInstallSet returns before the window is destroyed.
    CopyObserver observer{[] { QCoreApplication::processEvents(QEventLoop::AllEvents); },
                          [&progress](const QString& source, const QString& target) {
                              progress.SetSource(source);
                              progress.SetTarget(target);
                          },
                          [](const QString& message, const QString& caption) {
                              zolva::ui::messageBox(message, zolva::ui::MB_OK | zolva::ui::MB_ICONSTOP, caption);
                          }};
    progress.show();
    result_ = WriteInstallSet(request, observer);
    progress.hide();
    zolva::ui::messageBox(result_.message,
                          zolva::ui::MB_OK | (result_.ok ? zolva::ui::MB_ICONINFORMATION : zolva::ui::MB_ICONSTOP),
                          text(instr::Caption));
    // After a failure the dialog stays open with its entries, so the user can correct them and try
    // again.
    if (result_.ok)
        CHelpDialog::accept();
}

// Must run before the dialog or WriteInstallSet is used, as their messages and the media list are
// loaded by id.
void RegisterInstallStrings()
{
    // The media entries need consecutive ids with "END" right after the last, because MediaTable
    // counts upwards and stops there. Texts with %1 are completed by arg() where they are used, so
    // the marker must stay in them.
    zolva::ui::registerStrings({
        {instr::TempArchiveMissing, "The temporary archive of the package cannot be found."},
        {instr::TitlePrefix, "Install "},
        {20782, "1.44 MB diskette|1457664"},
        {20783, "100 MB Zip disk|100431872"},
        {20784, "650 MB CD|681574400"},
        {20785, "4.7 GB DVD|4700000000"},
        {20786, "No limit (one disk)|0"},
        {20787, "END"},
        {instr::NotADirectory, "This is not a folder:\n%1"},
        {instr::CannotCreate, "This cannot be created:\n%1"},
        {instr::IniNotWritten, "install.ini cannot be written."},
        {instr::IniFirstLine, "; Install set of "},
        {instr::TooLargeBefore, "This file is larger than a whole medium even compressed:\n"},
        {instr::FinalMessage, "The application is installed."},
        {instr::DiskNotEmpty, "This disk folder already holds files:\n%1"},
        {instr::Done, "The install set of %1 is written"},
        {instr::OneDisk, " on one disk."},
        {instr::SeveralDisks, " on %1 disks."},
        {instr::DoneMiddle, "\nInstall it by running install.exe in disk1"},
        {instr::StagedIn, "\nof %1."},
        {instr::TooLargeAfter, "\nChoose a larger medium."},
        {instr::BadText, "A text of the install set cannot hold a double quote or a line end:\n%1"},
        {instr::ArchiveTooLarge, "This archive does not fit on its disk:\n%1"},
    });
}

}  // namespace zolva::deploy
