// zolshell's entry: the Qt application and the start-up test for file sharing.
#include "platform/win/sharing.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("zolshell");

    const zolva::win::SharingTest sharing = zolva::win::testFileSharing();
    if (!sharing.present) {
        QMessageBox::critical(nullptr, "zolshell",
                              QString::fromStdString("File sharing is not available: " + sharing.error));
        return 1;
    }

    // No workbench window can be opened yet: say so rather than start an empty frame.
    std::fputs("zolshell: the workbench windows are not part of this build\n", stderr);
    return 1;
}
