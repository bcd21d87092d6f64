// zolshell's entry: the application object's start-up, its message loop and its shut-down.
#include "shell/shell_app.h"

int main(int argc, char* argv[])
{
    CShellApp app(argc, argv);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    const int status = CShellApp::exec();
    app.ExitInstance();
    return status;
}
