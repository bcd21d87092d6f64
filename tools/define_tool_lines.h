// The DEFINE FILE block of a procedure chunk as the DEFINE tool reads and writes it: the master
// file, the ADD option and the computed fields (name, format, expression), each statement ending
// with ";", the block with END.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zolva::tools {

struct DefineBlockField {
    QString name;
    QString format;      // empty for a field without one
    QString expression;  // lines separated by CR LF
};

struct DefineBlock {
    QString fileName;
    bool add = false;
    std::vector<DefineBlockField> fields;
};

// One field statement («NET/D12.2 = UNITS - RETURNS;»): the name before "/" (or before "=" when
// there is no "/" before it), the format between, the expression after "=" (leading blanks and
// the final ";" dropped). None without "=".
std::optional<DefineBlockField> ParseDefineField(const QString& text);

// The block, or the line the tool cannot read whole: a first line that is not DEFINE FILE, a last
// line that is not END, a statement without "=", or text after the last ";".
struct DefineBlockRead {
    DefineBlock block;
    bool needsFile = false;  // fewer than two lines: a master file is to be chosen
    std::optional<QString> unreadable;
};
DefineBlockRead ReadDefineBlock(const QStringList& lines);

// "DEFINE FILE name [ADD]", one statement per field (long ones split at a blank or comma before
// column 78, expressions of several lines continued), "END".
QStringList WriteDefineBlock(const DefineBlock& block);

}  // namespace zolva::tools
