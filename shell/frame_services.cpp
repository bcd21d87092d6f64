// The main frame's registration: the frame made last is the one the tools reach.
#include "shell/frame_services.h"

namespace zolva::shell {

namespace {
CFrameServices* theFrame = nullptr;
}  // namespace

CFrameServices::CFrameServices()
{
    theFrame = this;
}

CFrameServices::~CFrameServices()
{
    withdraw();
}

void CFrameServices::withdraw()
{
    if (theFrame == this)
        theFrame = nullptr;
}

CFrameServices* shellFrame()
{
    return theFrame;
}

}  // namespace zolva::shell
