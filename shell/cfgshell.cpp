// The frame's services that the configurations call.
#include "config/cfgwin.h"
#include "config/config.h"
#include "link/qvglobal.h"
#include "qv/qvassert.h"
#include "shell/frame.h"

bool FrameIsClosing() { return MainFrameWindow && MainFrameWindow->IsClosing(); }

bool FrameIsStartingUp() { return MainFrameWindow && MainFrameWindow->IsStartingUp(); }

bool FrameIsMaximizeView()
{
    // A live frame answers from its own state; without one the saved setting does, with true as
    // the default.
    return MainFrameWindow ? MainFrameWindow->IsMaximizeView() : ReadSettingBool("MaximizeView", true);
}
