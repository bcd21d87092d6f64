// Saving a painted master: its text is read again by the master reader and by the engine's parse
// (DEFINEs compiled), and only when both give the description back is the file written, through
// a temporary file beside it and a rename. Otherwise nothing is written and the reason is given
// with its line and column.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace zolva::schema {
class CMASTERFILE;
}

namespace zolva::datatools {

// Why a save was refused: 1-based line and column in the text that would have been written
// (0 when the reason has no place) and the reason.
struct SaveProblem {
    int line = 0;
    int column = 0;
    QString reason;
    // "Line 4, column 12: DUPLICATE FIELD NAME X", or the reason alone.
    QString message() const;
};

// The text the master would be written as, read again; none when it gives the model back, else
// the problem.
bool CheckMasterText(const schema::CMASTERFILE& model, const std::vector<std::string>& lines, SaveProblem* problem);

// Writes the model's text as the file at path (OEM, as the text holds it) once both readers have
// taken it; the engine parses a copy beside the file, found along its search path with the file's
// folder first. written receives the lines on success and is untouched otherwise.
bool SaveMasterChecked(const QString& path, const schema::CMASTERFILE& model, std::vector<std::string>* written,
                       SaveProblem* problem);

// Lines as the shell's tools hold them (text) from the master's OEM lines, and back.
QStringList MasterLinesAsText(const std::vector<std::string>& lines);
std::vector<std::string> MasterLinesFromText(const QStringList& lines);

}  // namespace zolva::datatools
