// What the frame calls of the frame processor's frame.
#pragma once
#include <windows.h>

class QVFrameWindow;

// The frame processor's frame connects to its processor at start-up.
void FrameProcessorConnect(QVFrameWindow* frame);
