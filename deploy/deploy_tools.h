// The deployment tools' registration: the packager, opened through the Application Manager, and
// the host link tool, opened for link steps.
#pragma once

class QMdiArea;
class QString;
class QWidget;

namespace zolva::deploy {

// Registers the packager's texts and the host link tool's maker. The program calls it at start-up.
void RegisterDeployTools();

// Opens the packager of an application in the MDI area. Answers the window, or null when it did
// not open (its first scan was cancelled).
QWidget* OpenApplicationPackager(const QString& applicationPath, QMdiArea* area);

}  // namespace zolva::deploy
