// The frame processor frame's start-up connection, called by the frame.
#include "shell/framesvc.h"
#include "shell/framev.h"

void FrameProcessorConnect(QVFrameWindow* frame)
{
    if (QVFrameWindowV* v = dynamic_cast<QVFrameWindowV*>(frame)) v->Connect();
}
