#include "link/shellsvc.h"
#include <windows.h>

namespace {
HINSTANCE g_instance = nullptr;
}

HINSTANCE GetInstanceHandle() { return g_instance ? g_instance : ::GetModuleHandleA(nullptr); }
HINSTANCE GetResourceInstance() { return GetInstanceHandle(); }
HWND GetSplashWindowHandle() { return nullptr; }
HWND GetFrameWindowHandle(const QVFrameWindow*) { return nullptr; }

// The server-log hooks report success and that there is no server.
extern "C" __declspec(dllexport) int srvlog_connect(unsigned char*, HWND, long*) { return 1; }
extern "C" __declspec(dllexport) int srvlog_disconnect(unsigned char*, HWND, long*) { return 1; }
extern "C" __declspec(dllexport) int srvlog_getserver(unsigned char*, long*) { return 0; }

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    g_instance = instance;
    return 0;
}
