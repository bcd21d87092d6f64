// The deployment tools' registration with the string table.
#include "deploy/deploy_tools.h"

#include "deploy/install_disks.h"
#include "deploy/link_ids.h"
#include "deploy/link_tool.h"
#include "deploy/packager/packager.h"
#include "deploy/packager/packager_ids.h"
#include "platform/ui/strings.h"
#include "shell/tool_launchers.h"

namespace zolva::deploy {

// Connects the deployment tools to the rest of the program. Registration puts the texts of the
// packager, the install part and the link tool into the string table under their IDs, then hands
// the shell a maker for the host link tool. The packager has no maker here; it is opened directly
// by application path through OpenApplicationPackager.
void RegisterDeployTools()
{
    zolva::ui::registerStrings({
        {pkstr::FileErrorCaption, "File Error"},
        {pkstr::Caption, "Application Packager"},
        {pkstr::MakeExeFirst, "No runtime program has been made for this application.\nMake it now?"},
        {pkstr::Compressing, "Compressing..."},
        {pkstr::CompressionError, "Compression Error"},
        {pkstr::DependentLine,
         "This line shows a file that another file uses. Remove the file's own line to take it out of the package."},
        {pkstr::NoDestination, "The destination folder cannot be found."},
    });
    RegisterInstallStrings();
    zolva::ui::registerStrings({
        {lkstr::LinkWord, "LINK"},
        {lkstr::SaveAsFilter, "Link Profiles (*.lnk *.LNK)"},
        {lkstr::SaveAsTitle, "Save Link Profile As"},
    });
    // The lambda captures nothing and takes all it needs from the arguments, so it stays valid
    // after this function returns. The window is made only when the lambda is called.
    zolva::shell::setToolMaker(zolva::shell::LaunchedTool::HostLinkTool,
                               [](const zolva::shell::ToolArguments& a) -> zolva::shell::CShellObject* {
                                   return new CLinkToolWnd(a.lines, a.owner, a.procedureName, a.applicationName,
                                                           a.chunk);
                               });
}

QWidget* OpenApplicationPackager(const QString& applicationPath, QMdiArea* area)
{
    return CPackager::OpenPackager(applicationPath, area, nullptr);
}

}  // namespace zolva::deploy
