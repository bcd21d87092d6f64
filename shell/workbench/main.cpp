// zolshell's entry: the tools registered, the application object's start-up, its message loop
// and its shut-down.
#include "shell/workbench/shell_app.h"
#include "shell/workbench/workbench_tools.h"

using zolva::workbench::CShellApp;
using zolva::workbench::RegisterWorkbenchTools;

int main(int argc, char* argv[])
{
    RegisterWorkbenchTools();
    CShellApp app(argc, argv);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    const int status = CShellApp::exec();
    app.ExitInstance();
    return status;
}
