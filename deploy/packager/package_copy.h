// Copy Files: the plain copy of the package's members into one folder (CopyFileWithBuffer) and
// their compression into one zip archive (ZipPackage), both stopped by the packager's cancel flag.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zolva::deploy {

class CPackage;

// The copy buffer's size: 31,744 bytes.
inline constexpr int kCopyBufferSize = 31744;

// What a run tells the one who shows it.
struct CopyObserver {
    std::function<void()> pump;                                                // handles waiting events
    std::function<void(const QString& source, const QString& target)> show;    // the file being copied
    std::function<void(const QString& text, const QString& caption)> message;  // a plain OK box
};

// Copies source to destination through the buffer: to a temporary file beside the destination,
// renamed over it when whole, with the source's permission bits. A destination that is the
// source itself (by its canonical path, however it is spelt) is skipped: 1, nothing written.
// 0 on failure (said through the observer) or when the cancel flag is set; a failed copy leaves
// no partial file and an older destination as it was.
int CopyFileWithBuffer(const QString& source, const QString& destination, std::vector<char>& buffer,
                       const CopyObserver& observer);

// The destination of a member in the folder: the folder, a "/" unless it ends with one, and the
// member's file name.
QString CopyDestination(const QString& folder, const QString& memberPath);

// Copies every member that is neither missing nor removed into the folder, in member order;
// stops after the first failure. True when all were copied.
bool CopyPackageFiles(CPackage& package, const QString& folder, const CopyObserver& observer);

// Compresses the files (empty: every member that is neither missing nor removed, in member
// order) into the archive. Spanning over several disks is refused. 1 on success, 0 on failure
// (said through the observer with the error's own text and caption 20776).
int ZipPackage(CPackage& package, bool spanning, const QStringList& files, const QString& archive,
               const CopyObserver& observer);

}  // namespace zolva::deploy
