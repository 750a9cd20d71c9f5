// The frame's services that the configurations call.
#include "config/cfgwin.h"
#include "config/config.h"
#include "link/qvglobal.h"
#include "qv/qvassert.h"
#include "shell/frame.h"

// Saving an untitled configuration asks for a name through the file browser
// of the frame's file menu; until that menu exists such a save does not
// happen, so nothing is closed over it.
bool FileMenuSave(QVConfig* config)
{
    PRECONDITION(config != NULL);
    if (!config) return false;
    if (config->IsUntitled()) return false;
    return config->Save();
}

bool FrameIsClosing() { return MainFrameWindow && MainFrameWindow->IsClosing(); }

bool FrameIsMaximizeView()
{
    return MainFrameWindow ? MainFrameWindow->IsMaximizeView() : ReadSettingBool("MaximizeView", true);
}
