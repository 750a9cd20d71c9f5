// Making the sound-engine client for a location word, and starting and closing
// the local server program.
#pragma once
#include "qv/rpcdpu.h"
#include <windows.h>

// Handed to the serial port, which calls it while it waits.
typedef void (*QVWaitCallback)();

extern const char* const DpuServerWindowClass; // "DPUmainWindow_Vextal_1.3"

// The client for the location word over the right transport (its remote
// interface gives the link and the standing status), on the channel
// of the channel word; none for the row "????". 40 for a word that names no
// row, or a network location.
QVdpuClient* CreateDpuClient(const char* location, const char* channel, QVWaitCallback wait);

// Starts "qvdpu.exe" (server 0) or "qvdpub.exe -DPUB" (server 1) for a local
// location; 16 when it cannot be started. Returns 0.
int StartDpuServer(const char* location);

// Closes the local server with WM_CLOSE when "AutoClose" allows it and no
// program that shares the server is still open. Returns 0.
int CloseDpuServer(HWND ignore, const char* location);

// The serial branch of CreateDpuClient.
QVdpuClient* CreateSerialDpuClient(const char* location, QVWaitCallback wait);
