// ScanFrmFile: reads a form file's ACTION and USES lines and writes them privately.
#include "platform/forms/form_scan.h"

#include "platform/win/directories.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace zolva::forms {
namespace {

// One set for the whole process, made on first use: setFormFileInPainter fills it and ScanFrmFile
// looks in it. Both key it by absolute path, so a relative and an absolute spelling of one file
// match.
QSet<QString>& formsInPainter()
{
    static QSet<QString> open;
    return open;
}

// The line's text after its first word when that word is keyword (any case), else null.
bool takeWord(const QByteArray& line, const char* keyword, QByteArray& rest)
{
    const QByteArray trimmed = line.trimmed();
    const qsizetype blank = trimmed.indexOf(' ');
    const QByteArray word = blank < 0 ? trimmed : trimmed.left(blank);
    // The whole first word must match, so "FORMS X" is no FORM line; "action EX REGIONS" gives
    // rest "EX REGIONS". On a mismatch rest stays as it was.
    if (word.compare(keyword, Qt::CaseInsensitive) != 0)
        return false;
    rest = blank < 0 ? QByteArray() : trimmed.mid(blank + 1).trimmed();
    return true;
}

}  // namespace

void setFormFileInPainter(const QString& formPath, bool open)
{
    // A set keeps no count: after two opens, one close clears the mark.
    if (open)
        formsInPainter().insert(QFileInfo(formPath).absoluteFilePath());
    else
        formsInPainter().remove(QFileInfo(formPath).absoluteFilePath());
}

std::int16_t ScanFrmFile(const QString& formPath, const FormScanProgress& progress, QString* infPath, QString* extPath)
{
    if (formsInPainter().contains(QFileInfo(formPath).absoluteFilePath()))
        return formscan::PainterRunning;
    QFile file(formPath);
    if (!file.open(QIODevice::ReadOnly))
        return formscan::Unreadable;
    // Gathered in memory first, so a cancelled scan leaves no files behind.
    QByteArray actions;
    QByteArray uses;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        QByteArray rest;
        if (takeWord(line, "FORM", rest)) {
            if (progress && progress(QString::fromLatin1(rest)) != 0)
                return formscan::Cancelled;
        } else if (takeWord(line, "ACTION", rest) && !rest.isEmpty()) {
            // A bare ACTION or USES adds nothing, which keeps empty lines out of the output.
            actions += rest + '\n';
        } else if (takeWord(line, "USES", rest) && !rest.isEmpty()) {
            uses += rest + '\n';
        }
    }
    // Only the last suffix goes: "SALES.OLD.frm" gives "SALES.OLD.inf" and "SALES.OLD.ext".
    const std::string base = QFileInfo(formPath).completeBaseName().toStdString();
    const win::PathResult inf = win::writePrivateFile(base + ".inf", actions.toStdString());
    if (!inf)
        return formscan::CannotWrite;
    const win::PathResult ext = win::writePrivateFile(base + ".ext", uses.toStdString());
    if (!ext) {
        // The caller gets no paths on failure, so the first file is removed here.
        QFile::remove(QString::fromStdString(inf.path));
        return formscan::CannotWrite;
    }
    if (infPath != nullptr)
        *infPath = QString::fromStdString(inf.path);
    if (extPath != nullptr)
        *extPath = QString::fromStdString(ext.path);
    return formscan::Written;
}

}  // namespace zolva::forms
