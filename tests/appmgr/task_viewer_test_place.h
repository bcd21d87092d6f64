// The Task Viewer tests' place: an application with a procedure folder, the shell settings, an
// MDI area to open viewers in, an opener that notes what it is told, and tools made by the test.
#pragma once

#include "launch_test_app.h"

#include "appmgr/task_viewer.h"
#include "shell/tool_launchers.h"
#include "shell/shell_object.h"
#include "shell/shell_settings.h"

#include "platform/engineif/file_chunks.h"

#include <QMainWindow>
#include <QMdiArea>

#include <functional>
#include <memory>
#include <vector>

namespace tvtest {

// The opener of a viewer: it notes the tools that come back and lets them go unless told not to.
class Opener : public zolva::shell::CToolDocument {
public:
    bool ToolClosing(zolva::shell::CShellObject* tool) override
    {
        closed.push_back(tool);
        return letClose;
    }
    std::vector<zolva::shell::CShellObject*> closed;
    bool letClose = true;
};

// A tool the test makes for a chunk: it keeps the lines it was given and does to them what the
// test says when it closes.
class FakeTool : public zolva::shell::CShellObject {
public:
    FakeTool(const zolva::shell::ToolArguments& arguments, std::int16_t kind)
        : zolva::shell::CShellObject(arguments.owner),
          lines(arguments.lines)
    {
        SetKind(kind);
    }
    bool IsModified() override { return modified; }
    void Close() override
    {
        if (owner() != nullptr)
            owner()->ToolClosing(this);
    }
    void Activate() override { ++activations; }
    bool CanClose() override { return canClose; }
    bool Open() override { return true; }

    QStringList* lines;
    bool modified = false;
    bool canClose = true;
    int activations = 0;
};

class Place {
public:
    Place()
    {
        place.write(QStringLiteral("app/SHOP.QSN"),
                    "ZOLVA APPLICATION 1\nCOMMENT \"\"\nZOLPATH \"\"\nZOLEX \"procs\"\n"
                    "ZOLDATA \"data\"\nTASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\nEND\n");
        QDir().mkpath(place.path(QStringLiteral("app/data")));
        application = place.path(QStringLiteral("app/SHOP.QSN"));
        opener.SetPath(application);
        settings = std::make_unique<zolva::shell::CShellSettings>("ZAVIZE.INI", false);
        settings->SetSaveZexes(0);
        settings->SetExperience(0);
        zolva::shell::setShellSettings(settings.get());
        window.setCentralWidget(area);
        window.resize(900, 600);
        window.show();
        zolva::appmgr::taskviewer::setMdiArea(area);
    }
    ~Place()
    {
        for (zolva::shell::CShellObject* viewer : viewers)
            delete viewer;
        zolva::appmgr::taskviewer::setMdiArea(nullptr);
        zolva::shell::setShellSettings(nullptr);
        for (auto& [tool, maker] : keptMakers)
            zolva::shell::setToolMaker(tool, maker);
    }

    QString procedure(const QString& name, const QByteArray& bytes)
    {
        return place.write(QStringLiteral("app/procs/") + name, bytes);
    }
    // Opens the procedure in a viewer that the place deletes at the end unless the test closes it.
    zolva::appmgr::CTaskViewer* open(const QString& path)
    {
        auto* viewer = new zolva::appmgr::CTaskViewer(path, &opener, nullptr);
        if (!viewer->Open()) {
            delete viewer;
            return nullptr;
        }
        viewers.push_back(viewer);
        return viewer;
    }
    // The viewer closed itself: the place does not delete it again.
    void forget(zolva::shell::CShellObject* viewer) { std::erase(viewers, viewer); }

    // Chunks of a kind open in fake tools of that tool kind.
    std::vector<FakeTool*>& fakeTools(zolva::shell::LaunchedTool tool, std::int16_t kind)
    {
        keptMakers.emplace_back(
            tool, zolva::shell::setToolMaker(tool, [this, kind](const zolva::shell::ToolArguments& arguments) {
                auto* made = new FakeTool(arguments, kind);
                tools.push_back(made);
                owned.emplace_back(made);
                return made;
            }));
        return tools;
    }

    QStringList chunkTexts(zolva::appmgr::CTaskViewer* viewer) const
    {
        QStringList texts;
        auto* list = viewer->chunkList();
        for (int i = 0; i < list->GETCOUNT(); ++i)
            texts << list->GETCHUNKAT(i)->GETCSTRINGARRAYPOINTER()->join(u'|');
        return texts;
    }

    launchtest::TestPlace place;
    QString application;
    Opener opener;
    std::unique_ptr<zolva::shell::CShellSettings> settings;
    QMainWindow window;
    QMdiArea* area = new QMdiArea;
    std::vector<zolva::shell::CShellObject*> viewers;
    std::vector<FakeTool*> tools;
    std::vector<std::unique_ptr<FakeTool>> owned;
    std::vector<std::pair<zolva::shell::LaunchedTool, zolva::shell::ToolMaker>> keptMakers;
};

}  // namespace tvtest
