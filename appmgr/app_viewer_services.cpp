// What the Application Viewer answers its tools (a new file name, the file a tool was opened
// from, a Save As onto another icon) and the Application Manager (a file a tool added).
#include "appmgr/app_viewer.h"

#include "canvas/vis_element.h"
#include "platform/engineif/czolapp.h"

namespace zolva::appmgr {

using zolva::engineif::CZOLAPP;

namespace {

QString baseOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    QString name = slash < 0 ? path : path.mid(slash + 1);
    const qsizetype period = name.lastIndexOf(u'.');
    return period <= 0 ? name : name.left(period);
}

}  // namespace

bool CAppViewer::PromptFileName(shell::CShellObject*, QString& name)
{
    const auto& ask = viewerDialogs().prompt;
    if (!ask)
        return false;
    const auto answer =
        ask(nullptr, QStringLiteral("Enter eight character file name."), QStringLiteral("File Save"), name, 8);
    if (!answer)
        return false;
    // Names are written with "/" on this system; a "\" from a DOS habit separates as well.
    QString entered = *answer;
    entered.replace(u'\\', u'/');
    name = baseOf(entered);
    MakeUpper(name);
    return true;
}

bool CAppViewer::GetToolFileName(shell::CShellObject* tool, QString& full)
{
    int pane = 0;
    const int index = FindToolIcon(tool, pane);
    if (index < 0)
        return false;
    full = fullName(pane, index);
    return true;
}

bool CAppViewer::RenameToolFile(shell::CShellObject* tool, const QString& newName)
{
    int pane = 0;
    const int index = FindToolIcon(tool, pane);
    if (index < 0)
        return false;
    QString full;
    {
        const CZOLAPP application(GetPath(), 1);
        if (pane == 1)
            application.GETFQDATANAME(newName, full);
        else
            application.GETFQTASKNAME(newName, full);
    }
    if (full.isEmpty())
        return true;
    for (int other = 0; other < 2; ++other)
        for (int i = 0; i < icons(other).GetSize(); ++i) {
            if (fullName(other, i).compare(full, Qt::CaseInsensitive) != 0)
                continue;
            if ((other == pane && i == index) || entry(other, i)->tool != nullptr)
                return true;
            CAppFileEntry* from = entry(pane, index);
            CAppFileEntry* to = entry(other, i);
            to->tool = from->tool;
            to->textFile = std::move(from->textFile);
            from->tool = nullptr;
            // The text file keeps the tool's lines; it is saved under this icon's name when the
            // tool closes (OnToolClosed).
            SetPicture(pane, index, false);
            SetPicture(other, i, true);
            return true;
        }
    return true;
}

void CAppViewer::AddFile(const QString& applicationName, const QString& fileName)
{
    if (baseOf(GetPath()).compare(baseOf(applicationName), Qt::CaseInsensitive) != 0)
        return;
    const CZOLAPP application(GetPath(), 1);
    QString upper = fileName;
    MakeUpper(upper);
    const int pane = upper.contains(QLatin1StringView(".ZEX")) ? 0 : 1;
    QString full;
    if (pane == 0)
        application.GETFQTASKNAME(fileName, full);
    else
        application.GETFQDATANAME(fileName, full);
    QString label = fileName;
    if (const qsizetype slash = label.lastIndexOf(u'/'); slash >= 0)
        label = label.mid(slash + 1);
    MakeUpper(label);
    auto* element = NewFileIcon(pane, label, fileName, full);
    icons(pane).Add(element);
    RelayoutAtZoom();
}

}  // namespace zolva::appmgr
