// The plain copy and the compression of a package.
#include "deploy/packager/package_copy.h"

#include "deploy/packager/package_model.h"
#include "deploy/packager/packager_ids.h"
#include "platform/ui/strings.h"
#include "platform/win/directories.h"
#include "platform/zip/zip_archive.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolva::deploy {
namespace {

// Carries a package's members into a folder as plain copies, or into one zip archive. Both ways
// read the shared packagerCancelFlag to stop early and report through a CopyObserver, whose
// functions may be unset and are tested before they are called. CopyPackageFiles takes the members
// in turn and stops when CopyFileWithBuffer returns 0; ZipPackage hands the names to zip::DZIP and
// turns its error number into text. Neither clears the cancel flag, so it must be 0 when a run
// starts.
void say(const CopyObserver& observer, const QString& text, const QString& caption)
{
    if (observer.message)
        observer.message(text, caption);
}

// Gives the number and the system's own words, for example 2 (No such file or directory).
QString reasonText(int error)
{
    return QStringLiteral("%1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

QString ZipErrorText(int k)
{
    switch (k) {
        case zip::dziperror::NothingToCompress:
            return QStringLiteral("There are no files to compress.");
        case zip::dziperror::CannotReadFile:
            return QStringLiteral("A file of the package cannot be read; the archive was not written.");
        case zip::dziperror::CannotCreate:
            return QStringLiteral("The archive cannot be created in that folder.");
        case zip::dziperror::CannotWrite:
            return QStringLiteral("Writing the archive failed (is the disk full?); nothing was left behind.");
        case zip::dziperror::Cancelled:
            return QStringLiteral("Compression was cancelled; no archive was written.");
        case zip::dziperror::SpanningRefused:
            return QStringLiteral("An archive spread over several disks cannot be made; write it to one folder.");
        case zip::dziperror::SameName:
            return QStringLiteral("Two files of the package have the same name; an archive stores files by name.");
        default:
            return QStringLiteral("The compression failed (error %1).").arg(k);
    }
}

int CopyFileWithBuffer(const QString& source, const QString& destination, std::vector<char>& buffer,
                       const CopyObserver& observer)
{
    if (observer.pump)
        observer.pump();
    // A destination that is the source under another spelling would be cut to nothing: skipped.
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    // The canonical path of a file that does not exist is empty. Without the first test, a missing
    // source and a missing destination would compare equal and count as copied, instead of
    // reaching the error message below.
    if (!canonicalSource.isEmpty() && canonicalSource == QFileInfo(destination).canonicalFilePath())
        return 1;
    const QByteArray sourceName = QFile::encodeName(source);
    const int in = ::open(sourceName.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        say(observer, QStringLiteral("Could not open file: %1, reason %2").arg(source, reasonText(errno)),
            QStringLiteral("Error"));
        return 0;
    }
    // Taken while the source is open; the mode is needed after the commit, when the descriptor is
    // closed.
    struct stat status {};
    ::fstat(in, &status);
    win::FileReplacement out = win::FileReplacement::begin(QFile::encodeName(destination).toStdString());
    if (!out) {
        say(observer,
            QStringLiteral("Could not open file: %1, reason %2").arg(destination, QString::fromStdString(out.error())),
            QStringLiteral("Error"));
        ::close(in);
        return 0;
    }
    buffer.resize(kCopyBufferSize);
    bool failed = false;
    while (packagerCancelFlag() == 0) {
        // A 70,000-byte file arrives as 31,744, 31,744 and 6,512 bytes, and the short third read
        // ends the loop. A file of exactly 63,488 bytes ends with a read of 0 bytes, which is not
        // written.
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            say(observer, QStringLiteral("Error reading file: %1, reason %2").arg(source, reasonText(errno)),
                QStringLiteral("Error"));
            // A read or write error also sets the shared cancel flag, so whatever else watches the
            // flag stops too.
            packagerCancelFlag() = 1;
            failed = true;
            break;
        }
        if (got > 0 && !out.write(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
            say(observer,
                QStringLiteral("Error writing file: %1, reason %2")
                    .arg(destination, QString::fromStdString(out.error())),
                QStringLiteral("Error"));
            packagerCancelFlag() = 1;
            failed = true;
            break;
        }
        if (got < static_cast<ssize_t>(buffer.size()))
            break;
        if (observer.pump)
            observer.pump();
    }
    ::close(in);
    // A copy not committed leaves its temporary file removed and the old destination as it was.
    if (failed || packagerCancelFlag() != 0)
        return 0;
    // Until this call the destination is untouched; the new content replaces it in one step.
    const win::PathResult done = out.commit();
    if (!done) {
        say(observer, QStringLiteral("Error closing output file: %1").arg(QString::fromStdString(done.error)),
            QStringLiteral("Error"));
        return 0;
    }
    // The copy keeps the source file's permission bits, so a program stays executable; set-id
    // bits are dropped.
    ::chmod(QFile::encodeName(destination).constData(), status.st_mode & 07777 & ~static_cast<mode_t>(06000));
    return 1;
}

// The member's own folder is dropped: /out and /src/sales.zex give /out/sales.zex.
QString CopyDestination(const QString& folder, const QString& memberPath)
{
    QString target = folder;
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');
    return target + QFileInfo(memberPath).fileName();
}

bool CopyPackageFiles(CPackage& package, const QString& folder, const CopyObserver& observer)
{
    // One buffer serves the whole run and is handed to each copy.
    std::vector<char> buffer(kCopyBufferSize);
    for (CPackageFile* member : package.CopiedMembers()) {
        if (packagerCancelFlag() != 0)
            return false;
        const QString target = CopyDestination(folder, member->path);
        if (observer.show)
            observer.show(member->path, target);
        if (CopyFileWithBuffer(member->path, target, buffer, observer) == 0)
            return false;
    }
    // Tested once more, since the flag can be set while the last member is being handled.
    return packagerCancelFlag() == 0;
}

int ZipPackage(CPackage& package, bool spanning, const QStringList& files, const QString& archive,
               const CopyObserver& observer)
{
    zip::DzipRequest request;
    request.archive = QFile::encodeName(archive).toStdString();
    request.spanning = spanning;
    if (files.isEmpty()) {
        for (const CPackageFile* member : package.CopiedMembers())
            request.files.push_back(QFile::encodeName(member->path).toStdString());
    } else {
        for (const QString& file : files)
            request.files.push_back(QFile::encodeName(file).toStdString());
    }
    // Waiting events are handled before the flag is read, so a press of a cancel button is noticed
    // at this very query. The captured references stay good, as DZIP runs within this function.
    request.cancelQuery = [&observer] {
        if (observer.pump)
            observer.pump();
        return packagerCancelFlag() != 0;
    };
    request.progress = [&observer, &archive](const std::string& file) {
        if (observer.show)
            observer.show(QFile::decodeName(QByteArray::fromStdString(file)), archive);
    };
    std::string why;
    // DZIP returns 0 for success, whereas this function returns 1 for it and 0 for failure.
    const int result = zip::DZIP(request, &why);
    if (result == 0)
        return 1;
    QString text = ZipErrorText(result);
    // The archive's own reason goes on a second line, except after a cancel, where the user knows
    // the reason.
    if (!why.empty() && result != zip::dziperror::Cancelled)
        text += QStringLiteral("\n") + QString::fromStdString(why);
    say(observer, text, ui::loadString(pkstr::CompressionError));
    return 0;
}

}  // namespace zolva::deploy
