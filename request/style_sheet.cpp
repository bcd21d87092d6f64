// The style sheet's name and the writing of its file.
#include "request/style_sheet.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

#include "platform/engineif/czolva.h"
#include "platform/win/codepage.h"

namespace zolva::request {

CReportStyleSheet::CReportStyleSheet() = default;
CReportStyleSheet::~CReportStyleSheet() = default;

namespace {

QString joined(const QString& directory, const QString& file)
{
    if (directory.isEmpty())
        return file;
    return directory.endsWith(QLatin1Char('/')) ? directory + file : directory + QLatin1Char('/') + file;
}

bool writeSheet(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

int CReportStyleSheet::SaveStyleSheet(const QString& text, const QString& directory)
{
    // CR LF line ends whatever the text holds.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const std::string oem = win::utf8ToOem(lines.toStdString());
    const QByteArray bytes(oem.data(), static_cast<qsizetype>(oem.size()));

    if (name_.isEmpty())
        return writeSheet(joined(directory, QStringLiteral("temp.sty")), bytes) ? 1 : 0;
    const QString file = name_ + QStringLiteral(".sty");
    if (name_.compare(QLatin1String("zolshell"), Qt::CaseInsensitive) == 0) {
        QString first;
        if (engineif::CZOLVA().GETFIRSTSEARCHPATH(QStringLiteral("*.*"), first) != 0 &&
            writeSheet(joined(first, file), bytes))
            return 1;
    }
    return writeSheet(joined(directory, file), bytes) ? 1 : 0;
}

void CReportStyleSheet::AppendFixed(QString& text, double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    text += QString::fromLatin1(buffer);
}

void CReportStyleSheet::AppendInteger(QString& text, std::int16_t value)
{
    text += QString::number(value);
}

}  // namespace zolva::request
