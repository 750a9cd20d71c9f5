// Stand-in for the frame processor frame's service until that frame comes.
#include "shell/framesvc.h"

void FrameProcessorConnect(QVFrameWindow*) {}
