// Generated procedures: the lines the shell writes into a procedure file of
// its private directory for the engine to run, and the keyboard command lines
// that name a procedure file.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace zolva::shell {

// The main frame's generated procedure, rewritten for each run.
inline constexpr std::string_view kShellProcedureName = "zolshell.zex";
// The first line of a generated procedure whose output is to be seen.
inline constexpr const char* kOutputShowLine = "ZOLSHELL OUTPUT SHOW";
// The escape character in front of the Exec family of keyboard commands.
inline constexpr char16_t kEscape = 27;

// The written file, or why it could not be written.
struct ProcedureFile {
    QString path;
    QString error;

    explicit operator bool() const { return error.isEmpty(); }
};

// Writes the lines, converted to the engine's (OEM) character set, each
// followed by a line feed, as the file of that plain name in the private
// directory, replacing an earlier one (a link there is replaced, not followed).
ProcedureFile writeGeneratedProcedure(std::string_view fileName, const QStringList& lines);

// Writes the lines, converted to the engine's (OEM) character set, each followed by a line
// feed, as the file at path, replacing an older one through a temporary file. An empty error
// when written; otherwise why not, and the older file as it was.
QString WriteTextLines(const QString& path, const QStringList& lines);

// A word for an engine command line: as it is without a separator in it, in
// double quotes with a blank, comma or tab; none with a double quote, a line
// end or a NUL, which no form of the command can carry.
std::optional<QString> engineArgument(const QString& text);

// The lines of a generated procedure, or why there are none.
struct ProcedureLines {
    QStringList lines;
    QString error;

    explicit operator bool() const { return error.isEmpty(); }
};

// Query: the output shown and the query line. With the folder of the file queried: the drive
// line (when there is one) and the change to that folder first, and the change back to the
// directory after the query, so the engine stays in its own folder. With only a directory: the
// drive line and the change to it after the query.
ProcedureLines queryProcedure(const QString& query, const QString& directory, const QString& drive,
                              const QString& folder = {});
// Import: the command text, one line for each of its lines (it holds its own END line).
ProcedureLines importProcedure(const QString& command);
// Rebuild: the output shown, then the lines.
ProcedureLines rebuildProcedure(const QStringList& lines);

// The keyboard command of Exec and Remote Exec for a chosen file: by its
// extension, ESC "RUN " and the base name (.ZCM), ESC "SCRIPT " and the path
// (.SCR), else ESC "EX " or ESC "REMOTE EX " and the path. None when the name
// cannot be passed (engineArgument).
std::optional<QString> execCommandLine(const QString& path, bool remote);
// The keyboard command that opens a file in the engine's editor: "WYD " and the path.
std::optional<QString> wydCommandLine(const QString& path);

}  // namespace zolva::shell
