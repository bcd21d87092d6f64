// The dialogs the Task Viewer asks through: the run parameters, the
// form of a new -WINFORM chunk and the file of Save As. Tests set answers in their place.
#pragma once

#include "appmgr/task_viewer.h"

#include <QString>

#include <optional>

class QWidget;

namespace zolva::appmgr {

namespace taskviewer {
std::optional<QString> AskRunParameters(QWidget* parent);
std::optional<ChosenForm> ChooseForm(QWidget* parent, const QString& applicationFile);
QString ChooseSaveAsFile(QWidget* parent);
}  // namespace taskviewer

}  // namespace zolva::appmgr
