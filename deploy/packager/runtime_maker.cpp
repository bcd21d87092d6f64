// The runtime program maker: stub copy, marker patch, icon and settings file.
#include "deploy/packager/runtime_maker.h"

#include "deploy/packager/icon_file.h"
#include "platform/engineif/czolapp.h"
#include "platform/win/codepage.h"
#include "platform/win/directories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace zolva::deploy {
namespace {

// Makes a runnable program from a stub file and writes its companions beside the application.
// MakeRuntimeProgram reduces the typed name to a short base name, patches the stub in memory,
// writes the .EXE, then handles the icon and finally the .SET file. Each output is written through
// one helper that passes the error text back, except an icon patched into the program itself. The
// order matters: the icon patch works on the program file already on disk, and the program path is
// reported only once the settings file is written.
bool writeReplacing(const QString& path, const QByteArray& bytes, QString& why)
{
    const win::PathResult written = win::writeFileReplacing(QFile::encodeName(path).toStdString(),
                                                            std::string_view(bytes.constData(), bytes.size()));
    if (!written)
        why = QString::fromStdString(written.error);
    return bool(written);
}

}  // namespace

// The cut to 8 characters comes before separators are looked at, and leading separators count
// towards it: "/home/sales" is cut to "/home/sa" and gives "home". Text made only of separators
// gives an empty name, which MakeRuntimeProgram refuses.
QString OutputNameOf(const QString& typed)
{
    const QString first = typed.left(8);
    static const QString separators = QStringLiteral(".\\/:");
    qsizetype start = 0;
    while (start < first.size() && separators.contains(first[start]))
        ++start;
    qsizetype end = start;
    while (end < first.size() && !separators.contains(first[end]))
        ++end;
    return first.mid(start, end - start).trimmed();
}

QString SettingsFileText(const QString& applicationPath, const QString& startingProcedure)
{
    const engineif::CZOLAPP application(applicationPath, 1);
    QString task;
    QString data;
    QString zolva;
    application.GETRESOLVEDTASKORIGIN(task);
    application.GETRESOLVEDDATAORIGIN(data);
    application.GETRESOLVEDZOLVAORIGIN(zolva);
    // All four values go into a single arg call, so a "%1" inside a path is not taken for a place
    // marker, as it could be with chained calls.
    return QStringLiteral("SET ZOLEX=%1\nSET ZOLDATA=%2\nSET ZOLPATH=%3\nEX %4\n")
        .arg(task, data, zolva, startingProcedure);
}

RuntimeResult MakeRuntimeProgram(const RuntimeRequest& request)
{
    RuntimeResult result;
    const QString name = OutputNameOf(request.outputName);
    if (name.isEmpty()) {
        result.message = QStringLiteral("Missing output file name");
        result.caption = QStringLiteral("Error");
        return result;
    }
    // The outputs go to the application's folder, not to the stub's or the current one.
    const QDir folder = QFileInfo(request.applicationPath).absoluteDir();
    const QString programPath = folder.filePath(name + QStringLiteral(".EXE"));
    const QString stubPath = QDir(request.stubFolder).filePath(QLatin1String(kRuntimeStubName));

    // A missing or unmarked stub stops here: no program, no settings file, no success.
    QFile stub(stubPath);
    if (!stub.open(QIODevice::ReadOnly)) {
        result.message = QStringLiteral("The runtime stub %1 cannot be read: %2").arg(stubPath, stub.errorString());
        result.caption = QStringLiteral("Error");
        return result;
    }
    QByteArray image = stub.readAll();
    stub.close();
    // Yields the marker's offset in the image, or nothing when the stub has none; in that case the
    // run ends before any file is written.
    const auto at = FindMarker(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(image.constData()), image.size()));
    if (!at) {
        result.message = QStringLiteral("Not found.");
        result.caption = QStringLiteral("Eye Catcher");
        return result;
    }
    const std::string marker = MarkerAreaText(name.toStdString());
    // Exactly as many bytes are replaced as the marker text holds, so the image keeps its length
    // and everything behind the marker keeps its offset.
    image.replace(static_cast<qsizetype>(*at), static_cast<qsizetype>(marker.size()),
                  QByteArray(marker.data(), static_cast<qsizetype>(marker.size())));
    QString why;
    if (!writeReplacing(programPath, image, why)) {
        result.message = QStringLiteral("The program %1 cannot be written: %2").arg(programPath, why);
        result.caption = QStringLiteral("Error");
        return result;
    }
    ::chmod(QFile::encodeName(programPath).constData(), 0755);

    // Our stub is an ELF program without icon resources: its icon is NAME.ICO beside it. A 16-bit
    // program gets the image in its first icon resource.
    const bool elf = image.startsWith(
        "\x7f"
        "ELF");
    // An icon problem does not stop the run, because the program is already written. It is
    // remembered here and only changes the closing message; an empty icon path skips the step and
    // counts as no failure.
    bool iconFailed = false;
    if (!request.iconPath.isEmpty()) {
        if (elf) {
            const auto icon = ReadIconImage(QFile::encodeName(request.iconPath).toStdString());
            // An unreadable icon file and an image of an unsupported kind both end up as an empty
            // layout, so one test covers them.
            const auto layout = icon ? ClassifyIconImage(*icon) : std::nullopt;
            if (!layout) {
                iconFailed = true;
            } else {
                const std::vector<std::uint8_t> bytes = IconFileBytes(*icon, *layout);
                iconFailed = !writeReplacing(
                    folder.filePath(name + QStringLiteral(".ICO")),
                    QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), why);
            }
        } else {
            // This changes the program file in place, so it has to come after the program is
            // written. Any outcome other than Patched counts as failure.
            iconFailed = PatchProgramIcon(QFile::encodeName(programPath).toStdString(),
                                          QFile::encodeName(request.iconPath).toStdString()) != iconpatch::Patched;
        }
    }

    const QString settingsPath = folder.filePath(name + QStringLiteral(".SET"));
    const QString text = SettingsFileText(request.applicationPath, request.startingProcedure);
    // The text is built as UTF-8 and converted to the OEM code page, so non-ASCII letters in paths
    // are stored as OEM bytes.
    const QByteArray bytes = QByteArray::fromStdString(win::utf8ToOem(text.toStdString()));
    if (!writeReplacing(settingsPath, bytes, why)) {
        result.message = QStringLiteral("The settings file %1 cannot be written: %2").arg(settingsPath, why);
        result.caption = QStringLiteral("Error");
        return result;
    }
    // Set only now, after both the program and the settings file are written. Callers should test
    // this path rather than the message, which is filled on success as well.
    result.programPath = programPath;
    if (iconFailed) {
        result.message = QStringLiteral("Zap Failed");
        result.caption = QStringLiteral("ERROR");
    } else {
        result.message = QStringLiteral(
                             "A runtime application named %1.exe\nwhich runs the ZOLEXEC %2\nhas been "
                             "created using the %3 icon.\n")
                             .arg(name, request.startingProcedure, request.iconPath);
        result.caption = QStringLiteral("ZOLVA Runtime Utility");
    }
    return result;
}

}  // namespace zolva::deploy
