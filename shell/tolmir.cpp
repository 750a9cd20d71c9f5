#include "link/shellsvc.h"
#include <windows.h>

namespace {
HINSTANCE g_instance = nullptr;
}

HINSTANCE GetInstanceHandle() { return g_instance ? g_instance : ::GetModuleHandleA(nullptr); }
HINSTANCE GetResourceInstance() { return GetInstanceHandle(); }
HWND GetSplashWindowHandle() { return nullptr; }
HWND GetFrameWindowHandle(const QVFrameWindow*) { return nullptr; }

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    g_instance = instance;
    return 0;
}
