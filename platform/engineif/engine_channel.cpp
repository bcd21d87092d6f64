// The protocol lines of the engine channel: text in OEM, paths as the bytes Linux names them with.
#include "platform/engineif/engine_channel.h"

#include "platform/win/codepage.h"

#include <string>

namespace zolva::engineif {
namespace {

// Both prefixes are matched against raw bytes before any decoding, and each ends in its blank, so
// what follows is the path alone.
const QByteArray kReportFileAnswer = "OUTPUT WRITE REPORT FILE ";
const QByteArray kGraphFileAnswer = "OUTPUT WRITE GRAPH FILE ";

bool oneLine(const std::string& bytes, QString& why)
{
    // Testing UTF-8 byte by byte is enough: every byte of a multi-byte character is 0x80 or above,
    // so none can pass for a control character.
    for (const char c : bytes) {
        if (c == '\n' || c == '\r' || c == '\0') {
            why = QStringLiteral("it holds a line end or a NUL character");
            return false;
        }
    }
    return true;
}

bool appendText(const QString& text, QByteArray& out, QString& why)
{
    const std::string utf8 = text.toStdString();
    if (!oneLine(utf8, why))
        return false;
    const std::string oem = win::utf8ToOem(utf8);
    // Converting back exposes a character OEM lacks, since it does not return as the same bytes.
    if (win::oemToUtf8(oem) != utf8) {
        why = QStringLiteral("it holds characters that the engine's character set lacks");
        return false;
    }
    out.append(oem.data(), static_cast<qsizetype>(oem.size()));
    return true;
}

}  // namespace

bool encodeTextLine(const QString& text, QByteArray& out, QString& why)
{
    // Built apart so that a refusal leaves out untouched; EngineProcess::answerValue then finds
    // its bytes empty and sends a bare VALUE.
    QByteArray line;
    if (!appendText(text, line, why))
        return false;
    out += line + '\n';
    return true;
}

bool encodePathLine(const QString& head, const QString& path, QByteArray& out, QString& why)
{
    QByteArray line;
    if (!appendText(head, line, why))
        return false;
    // Head "EX" with path "a b" gives "EX a b" and a line end; blanks in the path are not quoted.
    if (!path.isEmpty()) {
        const QByteArray bytes = path.toUtf8();
        if (!oneLine(bytes.toStdString(), why))
            return false;
        line += ' ' + bytes;
    }
    out += line + '\n';
    return true;
}

QString decodeAnswerLine(const QByteArray& line)
{
    // Decoded as OEM, the two UTF-8 bytes of an accented letter (C3 A9) would become two wrong
    // characters.
    if (line.startsWith(kReportFileAnswer))
        return QString::fromLatin1(kReportFileAnswer) + QString::fromUtf8(line.mid(kReportFileAnswer.size()));
    if (line.startsWith(kGraphFileAnswer))
        return QString::fromLatin1(kGraphFileAnswer) + QString::fromUtf8(line.mid(kGraphFileAnswer.size()));
    return QString::fromStdString(win::oemToUtf8(line.toStdString()));
}

}  // namespace zolva::engineif
