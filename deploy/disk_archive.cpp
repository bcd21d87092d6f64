// Copying zip members raw from one archive into another (minizip).
#include "deploy/disk_archive.h"

#include <QFile>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <vector>

namespace zolva::deploy {
namespace {

// Copies chosen members of one zip archive into a new one without unpacking them.
// CopyArchiveMembers opens both archives, calls copyOne for the names in order until one fails,
// and closes both before it renames the result. copyOne opens a member raw on both sides, moves
// its bytes in 64 KB pieces and carries over its date, attributes, extra fields, sizes and
// checksum.
bool copyOne(unzFile in, zipFile out, const QString& name, QString* why)
{
    const QByteArray stored = name.toUtf8();
    auto fail = [&](const char* what) {
        if (why != nullptr)
            *why = QStringLiteral("%1: %2").arg(QString::fromLatin1(what), name);
        return false;
    };
    if (unzLocateFile(in, stored.constData(), 1) != UNZ_OK)
        return fail("not in the package's archive");
    unz_file_info64 info{};
    std::vector<char> centralExtra(65536);
    if (unzGetCurrentFileInfo64(in, &info, nullptr, 0, centralExtra.data(), static_cast<uLong>(centralExtra.size()),
                                nullptr, 0) != UNZ_OK)
        return fail("damaged member");
    // The length field in a zip header has 16 bits, so the 65536 bytes reserved hold the longest
    // extra field; the vector is cut to the real length.
    centralExtra.resize(info.size_file_extra);
    int method = 0;
    int level = 0;
    // The last argument asks for raw reading: the bytes come still compressed, and method and
    // level are returned for the new entry.
    if (unzOpenCurrentFile2(in, &method, &level, 1) != UNZ_OK)
        return fail("cannot read member");
    std::vector<char> localExtra(65536);
    const int localSize = unzGetLocalExtrafield(in, localExtra.data(), static_cast<unsigned>(localExtra.size()));
    localExtra.resize(localSize > 0 ? static_cast<std::size_t>(localSize) : 0);
    zip_fileinfo fileInfo{};
    fileInfo.dosDate = info.dosDate;
    fileInfo.internal_fa = info.internal_fa;
    fileInfo.external_fa = info.external_fa;
    const bool opened = zipOpenNewFileInZip4_64(
                            out, stored.constData(), &fileInfo, localExtra.data(), static_cast<uInt>(localExtra.size()),
                            centralExtra.data(), static_cast<uInt>(centralExtra.size()), nullptr, method, level, 1,
                            -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, info.version, 0,
                            info.compressed_size >= 0xFFFFFFFFu || info.uncompressed_size >= 0xFFFFFFFFu) == ZIP_OK;
    if (!opened) {
        unzCloseCurrentFile(in);
        return fail("cannot write member");
    }
    std::vector<char> buffer(1 << 16);
    int got = 0;
    bool written = true;
    // After a failed write the loop reads on but writes no more. It ends with 0 at the end of the
    // member and a negative number on a read error.
    while ((got = unzReadCurrentFile(in, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
        written = written && zipWriteInFileInZip(out, buffer.data(), static_cast<unsigned>(got)) == ZIP_OK;
    const bool read = got == 0;
    unzCloseCurrentFile(in);
    // In raw mode minizip sees only compressed bytes, so the original size and checksum must be
    // supplied. The close stands first in the condition so that it runs after a failed copy too.
    if (zipCloseFileInZipRaw64(out, info.uncompressed_size, info.crc) != ZIP_OK || !written || !read)
        return fail("cannot copy member");
    return true;
}

}  // namespace

bool CopyArchiveMembers(const QString& source, const QStringList& names, const QString& target, QString* why)
{
    unzFile in = unzOpen64(QFile::encodeName(source).constData());
    if (in == nullptr) {
        if (why != nullptr)
            *why = QStringLiteral("not a zip archive: %1").arg(source);
        return false;
    }
    const QString partial = target + QStringLiteral(".part");
    zipFile out = zipOpen64(QFile::encodeName(partial).constData(), APPEND_STATUS_CREATE);
    bool ok = out != nullptr;
    if (!ok && why != nullptr)
        *why = QStringLiteral("cannot create %1").arg(target);
    for (const QString& name : names) {
        if (!ok)
            break;
        ok = copyOne(in, out, name, why);
    }
    // zipClose writes the central directory, so it can still fail here. It is called even when a
    // member failed, but the earlier reason is kept.
    if (out != nullptr && zipClose(out, nullptr) != ZIP_OK && ok) {
        ok = false;
        if (why != nullptr)
            *why = QStringLiteral("cannot write %1").arg(target);
    }
    unzClose(in);
    // QFile::rename does not replace an existing file, so the old target goes first.
    if (ok && (QFile::exists(target) ? QFile::remove(target) : true) && QFile::rename(partial, target))
        return true;
    QFile::remove(partial);
    if (ok && why != nullptr)
        *why = QStringLiteral("cannot write %1").arg(target);
    return false;
}

}  // namespace zolva::deploy
