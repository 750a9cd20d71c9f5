// The view command layer's program-wide state and the bulk view commands it
// dispatches to.
#pragma once
#include "platform/rwstring.h"

class QVView;

// The device file inserted last; empty at start.
const RWCString& GetLastDevicePath();
// At program exit: the object-kind menu and the last device path go.
void ExitViewCommandLayer();
// Tests start a run afresh.
void ResetViewCommandLayer();

// Automatic device definition, up-rev and numbering.
bool AutoDefineDevices(QVView* view);
bool CanAutoDefineDevices(QVView* view);
void AutoUpRevMeters(QVView* view);
bool CanAutoUpRevMeters(QVView* view);
void AutoNumberDevices(QVView* view);
bool CanAutoNumberDevices(QVView* view);
