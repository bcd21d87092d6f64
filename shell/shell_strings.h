// The shell frame's texts in the program's string table, and the file-dialog
// filters built from them.
#pragma once

#include <QString>

namespace zolva::shell {

// Registers the shell's own texts in the string table (once is enough; again
// does no harm).
void registerShellStrings();

// The text of a message id: the engine-interface library's when it has one,
// else the shell's own from the string table.
QString shellText(int id);

// A filter text of the system's form, "description|pattern|...|" whose last
// character is the separator between the parts, as a Qt file-dialog filter:
// one entry a pair, patterns blank-separated, each pattern in upper and lower
// case (file names keep their case here), "*.*" standing for every file.
QString dialogFilter(const QString& systemFilter);

}  // namespace zolva::shell
