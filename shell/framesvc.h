// What the frame and the menus call of modules that come on their own: the
// splash and about boxes, the Options sheet and the menu switches, and the
// frame processor's link. Until a module arrives its services here answer
// nothing.
#pragma once
#include <windows.h>

class QVFrameWindow;

void ShowSplash();
void CloseSplash();
void ShowAboutBox();
void RunOptions(QVFrameWindow* frame);
// Switches 2 to 5 of the profile (activate, break lock, focus, prohibit
// compile); any other number answers false.
bool IsMenuFeatureEnabled(int number);
// The frame processor's frame connects to its processor at start-up.
void FrameProcessorConnect(QVFrameWindow* frame);
