// Make EXE without its dialog: the runtime program NAME.EXE copied from the stub "vud.bin" and
// marked with its settings file's name, its icon, and the settings file NAME.SET.
#pragma once

#include <QString>

namespace zolva::deploy {

// The stub's file name, looked for beside the workbench.
inline constexpr const char* kRuntimeStubName = "vud.bin";

// The output name as typed: its first 8 characters, the text before the first ".", "\", "/" or
// ":" (leading ones skipped). "SALES.EXE" gives SALES, "c:sales" gives c.
QString OutputNameOf(const QString& typed);

struct RuntimeRequest {
    QString applicationPath;
    QString outputName;         // as typed
    QString startingProcedure;  // the EX line's procedure
    QString iconPath;           // the chosen .ico file
    QString stubFolder;         // where vud.bin lies
};

struct RuntimeResult {
    QString programPath;  // empty when no program was made
    // Why nothing was made, with its caption, or a note after a program was made (the icon).
    QString message;
    QString caption;
};

// Makes the program: the stub read whole, its marker found and patched, the program written
// (mode 0755) beside the application, the icon (for our ELF stub a one-image NAME.ICO beside it,
// for a 16-bit program its first icon resource) and NAME.SET with the application's origins and
// the EX line. A missing stub, a stub without the marker or a failed write stops the run with
// no program path.
RuntimeResult MakeRuntimeProgram(const RuntimeRequest& request);

// The four lines of the settings file.
QString SettingsFileText(const QString& applicationPath, const QString& startingProcedure);

}  // namespace zolva::deploy
