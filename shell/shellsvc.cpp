// Shell services the lower subsystems call whose own modules are not here yet;
// the frame and the DXF writer take them over.
#include "link/shellsvc.h"
#include "shell/frame.h"

void FrameHelpOnKeyword(QVFrameWindow*, const char*) {}
void DXFexportRectangle(DXFexport*, int, int, int, int) {}

void FrameEnableFrame(QVFrameWindow* frame, bool enable)
{
    if (frame) frame->EnableFrame(enable);
}
