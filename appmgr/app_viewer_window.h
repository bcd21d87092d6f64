// The Application Viewer's MDI child: its viewer frame with the procedures and data panes, as the
// viewer drives it.
#pragma once

#include "appmgr/app_viewer.h"

class QMdiArea;

namespace zolva::appmgr {

// The window maker that puts each new viewer into a viewer frame of the MDI area.
CAppViewer::WindowMaker ViewerFrameMaker(QMdiArea* area);

}  // namespace zolva::appmgr
