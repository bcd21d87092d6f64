// The application manager's registration with the frame's tool registry.
#pragma once

#include <functional>

class QMdiArea;
class QString;
class QWidget;

namespace zolva::appmgr {

// Registers the Application Manager (made by the frame at start-up), its Application Viewer and
// the Task Viewer. The program calls it at start-up.
void RegisterAppManagerTools();

// The application packager's opener: the program that is built with the packager sets it. It
// opens the packager of the application in the area and answers its window (which the manager
// watches), or null when none opened. Without an opener the manager says that the packager is
// not part of this build. Answers the opener set before.
using PackagerOpener = std::function<QWidget*(const QString& application, QMdiArea* area)>;
PackagerOpener setPackagerOpener(PackagerOpener opener);
const PackagerOpener& packagerOpener();

}  // namespace zolva::appmgr
