// The menus of the Application Manager, the Application Viewer and the Task Viewer ("APPMNGR",
// "APPVIEW", "TASKVIEW") as code tables, and the look-ups their frames and controllers use.
#pragma once

#include <QString>

#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace zolva::appmgr {

enum class ViewerMenu { AppManager, AppViewer, TaskViewer };

// A new menu bar with every popup and item of the menu; the items carry their command ids.
std::unique_ptr<QMenuBar> BuildViewerMenu(ViewerMenu which);
// The position of the menu's Window popup (the MDI children are listed there).
int ViewerMenuWindowPopup(ViewerMenu which);
// The name the menu has in the program ("APPMNGR", ...).
QString ViewerMenuName(ViewerMenu which);

// Removes from the Command popup (position 2) every popup that holds the Maintain tool's
// command 20848 among its own items.
void RemoveMaintainPopups(QMenuBar* bar);

// The first action carrying the command id in the menu or its popups, at any depth; null when
// there is none.
QAction* FindCommandAction(const QWidget* menu, int id);

}  // namespace zolva::appmgr
