// What the frame calls of the frame processor's frame, which comes on its
// own; until it arrives its service here answers nothing.
#pragma once
#include <windows.h>

class QVFrameWindow;

// The frame processor's frame connects to its processor at start-up.
void FrameProcessorConnect(QVFrameWindow* frame);
