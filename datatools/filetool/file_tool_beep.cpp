// The file tool's beep.
#include "datatools/filetool/file_tool_beep.h"

#include <QApplication>

namespace zolva::datatools {

namespace {
int beeps = 0;
}

void FileToolBeep()
{
    ++beeps;
    QApplication::beep();
}

int fileToolBeepCount()
{
    return beeps;
}

}  // namespace zolva::datatools
