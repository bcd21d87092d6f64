// Writing the shell's generated procedures and building the keyboard command
// lines that name procedure files.
#include "shell/generated_procedure.h"

#include "platform/win/codepage.h"
#include "platform/win/directories.h"

#include <QFileInfo>

namespace zolva::shell {

namespace {

// Builds the text the engine is given: procedure lines, their files in the OEM character set, and
// keyboard commands. The builders only assemble strings; two separate functions convert lines and
// write them to disk. File and folder names go through engineArgument first, and one it rejects
// ends as an error or an empty optional, while query text and drive lines are inserted as given.
QString notPassable(const QString& name)
{
    return QStringLiteral(
               "The name \"%1\" cannot be given to the engine: it holds a quote or a "
               "line end.")
        .arg(name);
}

}  // namespace

ProcedureFile writeGeneratedProcedure(std::string_view fileName, const QStringList& lines)
{
    std::string contents;
    for (const QString& line : lines) {
        contents += win::utf8ToOem(line.toStdString());
        contents += '\n';
    }
    const win::PathResult written = win::writePrivateFile(fileName, contents);
    if (!written)
        return {{}, QString::fromStdString(written.error)};
    return {QString::fromStdString(written.path), {}};
}

QString WriteTextLines(const QString& path, const QStringList& lines)
{
    std::string contents;
    for (const QString& line : lines) {
        contents += win::utf8ToOem(line.toStdString());
        contents += '\n';
    }
    const win::PathResult written = win::writeFileReplacing(path.toStdString(), contents);
    return written ? QString() : QString::fromStdString(written.error);
}

std::optional<QString> engineArgument(const QString& text)
{
    // Rejection is checked over the whole text before any quoting, so a name with both a blank and
    // a quote yields none. For the rest, my file becomes "my file" in quotes, and an empty text
    // comes back empty.
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0))
            return std::nullopt;
    }
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('\t'))
            return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

ProcedureLines queryProcedure(const QString& query, const QString& directory, const QString& drive,
                              const QString& folder)
{
    ProcedureLines result;
    result.lines << QString::fromLatin1(kOutputShowLine);
    // Adds the CD line, or adds nothing and answers false; the callers then return an empty line
    // list with the error, so no partial procedure gets out.
    const auto change = [&](const QString& to) {
        const auto argument = engineArgument(to);
        if (!argument)
            return false;
        result.lines << QStringLiteral("CD ") + *argument;
        return true;
    };
    // Here the drive belongs to the folder, so it comes before the query. Drive D:, folder D:\data
    // and directory C:\app give the show line, D:, CD D:\data, the query and CD C:\app. Without a
    // folder the drive goes with the directory, after the query.
    if (!folder.isEmpty()) {
        if (!drive.isEmpty())
            result.lines << drive;
        if (!change(folder))
            return {{}, notPassable(folder)};
        result.lines << query;
        if (!directory.isEmpty() && !change(directory))
            return {{}, notPassable(directory)};
        return result;
    }
    result.lines << query;
    if (!directory.isEmpty()) {
        if (!drive.isEmpty())
            result.lines << drive;
        if (!change(directory))
            return {{}, notPassable(directory)};
    }
    return result;
}

ProcedureLines importProcedure(const QString& command)
{
    QString text = command;
    // Without this each piece would keep a carriage return at its end. A final line end still
    // yields a last empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return {text.split(u'\n'), {}};
}

ProcedureLines rebuildProcedure(const QStringList& lines)
{
    ProcedureLines result;
    result.lines << QString::fromLatin1(kOutputShowLine) << lines;
    return result;
}

std::optional<QString> execCommandLine(const QString& path, bool remote)
{
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    const QString escape{QChar(kEscape)};
    if (suffix.compare(QLatin1String("ZCM"), Qt::CaseInsensitive) == 0) {
        // Only the last extension and the directory are dropped: /x/load.all.zcm runs as load.all.
        const auto base = engineArgument(file.completeBaseName());
        return base ? std::optional(escape + QStringLiteral("RUN ") + *base) : std::nullopt;
    }
    const auto argument = engineArgument(path);
    if (!argument)
        return std::nullopt;
    if (suffix.compare(QLatin1String("SCR"), Qt::CaseInsensitive) == 0)
        return escape + QStringLiteral("SCRIPT ") + *argument;
    // The remote flag matters only here; the two extensions above give the same command with or
    // without it.
    return escape + (remote ? QStringLiteral("REMOTE EX ") : QStringLiteral("EX ")) + *argument;
}

std::optional<QString> wydCommandLine(const QString& path)
{
    const auto argument = engineArgument(path);
    return argument ? std::optional(QStringLiteral("WYD ") + *argument) : std::nullopt;
}

}  // namespace zolva::shell
