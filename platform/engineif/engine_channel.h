// How a protocol line crosses the pipe between zolshell and the engine program.
#pragma once

#include <QByteArray>
#include <QString>

namespace zolva::engineif {

// Text goes in the engine's character set (OEM, code page 437), as its files hold it. A file name
// or a path goes as the bytes Linux names it with (UTF-8), never converted: converted, a name
// with a letter OEM lacks would name another file or none.

// Appends text and a line end to out. False, with why, when text holds a line end or a NUL (the
// protocol needs one line) or a character OEM lacks.
bool encodeTextLine(const QString& text, QByteArray& out, QString& why);
// Appends head (text, as above), a blank, path (its UTF-8 bytes) and a line end to out; an empty
// path leaves head alone. False, with why, when either holds a line end or a NUL, or head a
// character OEM lacks.
bool encodePathLine(const QString& head, const QString& path, QByteArray& out, QString& why);

// An answer line of the engine (without its line end) as text: the path of a
// "OUTPUT WRITE REPORT FILE <path>" line as named, everything else from OEM.
QString decodeAnswerLine(const QByteArray& line);

}  // namespace zolva::engineif
