/*
 * Opens the main frame on fresh program globals and resets them once it is deleted.
 */
#include "support/mainframe.h"
#include "shell/frame.h"
#include "link/qvglobal.h"
#include "platform/seams.h"

namespace testenv {

QVFrameWindow* OpenTestFrame(const char* program)
{
    ResetProgramGlobals();
    // Has to come before PersonalityName(), whose answer depends on the program's name.
    seam::SetProgramFile(program);
    QVFrameWindow* frame = CreateFrameWindow(PersonalityName());
    if (frame->Create()) frame->Show(SW_SHOW);
    return frame;
}

void CloseTestFrame(QVFrameWindow*& frame)
{
    delete frame;
    frame = nullptr;
    seam::SetProgramFile("");
    ResetProgramGlobals();
}

} // namespace testenv
