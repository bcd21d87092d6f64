// The package: its members (CPackageFile, CPackageFileList), the lines the packager shows (members
// and the display copies of an unfolded tree), and the dependency scanner that finds what every
// member uses. No widgets: the packager window draws the lines and asks the user.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zolva::engineif {
class CZOLAPP;
}
namespace zolva::shell {
class CShellObject;
class CTextFile;
}  // namespace zolva::shell

namespace zolva::deploy {

using shell::CShellObject;
using shell::CTextFile;

// File kinds, decided once from the member's own extension (any case).
namespace filekind {
inline constexpr std::int16_t Procedure = 0;
inline constexpr std::int16_t Form = 2;
inline constexpr std::int16_t DataDescription = 4;
inline constexpr std::int16_t StyleSheet = 6;
inline constexpr std::int16_t GraphLook = 8;
inline constexpr std::int16_t Picture = 10;
inline constexpr std::int16_t LinkProfile = 12;
inline constexpr std::int16_t HostScript = 14;
inline constexpr std::int16_t RuntimeProgram = 16;
inline constexpr std::int16_t DataFile = 18;
}  // namespace filekind

// The kind of a path from its file's extension; anything unknown counts as a procedure.
// Icons (.ico) are pictures.
std::int16_t FileKindOf(const QString& path);

// The one cancel flag of the scan, the copy and the compression: 1 asks them to stop. Every loop
// over files tests it after pumping the waiting events.
std::int16_t& packagerCancelFlag();

// One member, or one display copy of a member on an unfolded line.
class CPackageFile {
public:
    CPackageFile(const QString& path, std::int16_t kind, const QDateTime& modified, qint64 size);
    // Asks an open tool to close, then drops the form lines and the text.
    ~CPackageFile();
    CPackageFile(const CPackageFile&) = delete;
    CPackageFile& operator=(const CPackageFile&) = delete;

    // A copy for a line of the unfolded tree: the member's path, kind, time, size, names and
    // scanned flag, its own level, folded.
    std::unique_ptr<CPackageFile> displayCopy(int level) const;

    QString path;  // absolute, case kept: the member's identity
    std::int16_t kind = filekind::Procedure;
    bool scanned = false;
    QDateTime modified;
    QStringList children;  // full names this file refers to
    QStringList parents;   // members that refer to it
    bool missing = false;
    int level = 0;
    bool expanded = false;
    bool addedByUser = false;
    bool removed = false;
    qint64 size = 0;
    std::int16_t placed = 0;
    int boxLeft = -1;
    int boxRight = -1;
    CShellObject* openTool = nullptr;
    std::unique_ptr<QStringList> formLines;
    std::unique_ptr<CTextFile> text;
    std::int32_t compressedSize = 0;
};

// The members in the order added; it owns them.
class CPackageFileList {
public:
    CPackageFile* find(const QString& path) const;
    CPackageFile* append(std::unique_ptr<CPackageFile> file);
    int count() const { return static_cast<int>(files_.size()); }
    CPackageFile* at(int i) const { return files_[static_cast<std::size_t>(i)].get(); }
    void clear() { files_.clear(); }

private:
    std::vector<std::unique_ptr<CPackageFile>> files_;
};

// What the scan tells the one who shows it, and how it keeps the window alive.
struct ScanObserver {
    std::function<void()> pump;                         // handles waiting events
    std::function<void(const QString& file)> file;      // the file being read
    std::function<void(const QString& detail)> detail;  // "Form: ..." texts
    std::function<void(const QString& text)> message;   // a plain OK box
    std::function<void(bool running)> scanning;         // a scan starts and ends
};

// Sort modes and directions of the list.
namespace sortmode {
inline constexpr int ByName = 1;
inline constexpr int ByType = 2;
inline constexpr int Logical = 3;
}  // namespace sortmode

// The package of one application and its lines.
class CPackage {
public:
    // Opens the application (its search paths resolve every name found).
    explicit CPackage(const QString& applicationPath);
    ~CPackage();
    CPackage(const CPackage&) = delete;
    CPackage& operator=(const CPackage&) = delete;

    const QString& applicationPath() const { return applicationPath_; }
    engineif::CZOLAPP& application() { return *application_; }
    CPackageFileList& members() { return members_; }

    // The application's procedures and data descriptions as members, resolved on its paths;
    // one that is not found stays as a missing member. The first procedure is remembered.
    void AddApplicationFiles();

    // Makes a name a member ("*" in front marks it missing); a removed member comes back. The
    // name is made absolute and kept in its case. Answers the member.
    CPackageFile* AddFile(const QString& name);

    // The scan passes and the refill: with rescan every line's object is read again. Answers
    // false when the scan was cancelled (the parents and the refill are then skipped).
    bool Rebuild(bool rescan);
    // One pass over the lines; true when it found a name.
    bool ScanPending();
    // The references of a procedure (or a form's procedure lines) under member.
    bool ScanProcedure(CPackageFile& member, const QString& file);
    bool ScanMasterFile(CPackageFile& member, const QString& path);
    bool ScanStyleSheet(CPackageFile& member, const QString& path);
    void ScanForm(CPackageFile& member);
    // The data description a request's first line names, resolved, or empty.
    QString FileOfRequest(const QString& line);
    void AddDependency(CPackageFile& member, const QString& name);

    // The lines: a member (level 0) or a display copy owned by its line.
    struct Line {
        CPackageFile* file = nullptr;
        std::unique_ptr<CPackageFile> copy;
    };
    int lineCount() const { return static_cast<int>(lines_.size()); }
    CPackageFile* lineFile(int index) const;
    void FillList();
    // Unfolds or folds the line: true when lines were inserted or removed.
    bool ToggleLine(int index, bool expandAll);
    void ExpandAll();
    // The names a line unfolds into: its children, or its parents for child to parent.
    const QStringList& relatedNames(const CPackageFile& file) const;

    // Remove of the selected lines (indices in any order). A display line is kept and said so
    // through refused; members open in a tool have it closed first.
    void RemoveLines(QList<int> indices, const std::function<void()>& refused);
    // Clears the scanned flag of the lines' objects, then scans them again.
    void RescanLines(const QList<int>& indices);
    // The runtime program Make EXE made (its path): added, or its members renamed when another
    // one was made before.
    void SetRuntimeProgram(const QString& programPath);
    const QString& runtimeProgram() const { return runtimeProgram_; }
    const QString& firstProcedure() const { return firstProcedure_; }

    // What Add Data Files offers: for each data description, its data file found first on the
    // data path by the extensions .zol, .dat, .dbf, .ftm, unless it is already a member.
    QStringList DataFileCandidates();
    QStringList RemovedMembers() const;
    // Adds the names as the user's, then scans what is new.
    void AddUserFiles(const QStringList& names);
    // The members that Copy Files and the archive take: level 0, neither missing nor removed.
    QList<CPackageFile*> CopiedMembers() const;
    // The printed form of the lines: level tabs, then the shown name.
    QStringList PrintLines() const;
    // The name a line shows: the full path, or the file name and extension.
    QString ShownName(const CPackageFile& file) const;

    // The engine's files beside the workbench that a runtime program needs, given to it as
    // children: the engine program, its libraries and data. Their folder is the workbench's.
    static QStringList RuntimeEngineFiles(const QString& folder);
    void setEngineFolder(const QString& folder) { engineFolder_ = folder; }

    void setObserver(ScanObserver observer) { observer_ = std::move(observer); }

    int direction = 1;  // 1 parent to child, 0 child to parent
    bool fullPaths = false;
    int sortMode = sortmode::ByName;
    bool showDate = false;
    bool showSize = false;
    bool addingByUser = false;
    int removedCount = 0;

private:
    bool RebuildPasses(bool rescan);
    QString Resolve(const QString& name, bool task) const;
    void EmptyNames(CPackageFile& file);
    void DeleteDisplayLinesBelow(int index);
    void Pump();

    QString applicationPath_;
    std::unique_ptr<engineif::CZOLAPP> application_;
    CPackageFileList members_;
    std::vector<Line> lines_;
    QStringList foundNames_;
    QString runtimeProgram_;
    QString firstProcedure_;
    QString engineFolder_;
    QSet<QString> engineFiles_;
    ScanObserver observer_;
    mutable QHash<QString, QString> resolvedTasks_;
    mutable QHash<QString, QString> resolvedData_;
};

}  // namespace zolva::deploy
