// No view windows yet: nothing takes a dropped device.
#include "shell/viewwinsvc.h"

bool DropDeviceOnViewWindow(HWND, int, int, const char*) { return false; }
