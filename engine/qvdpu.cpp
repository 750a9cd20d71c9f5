// qvdpu.exe, and qvdpub.exe started with -DPUB: the stand-in sound-engine server.
// Entered through main, since the program's libraries carry the program's own
// WinMain.
#include "engine/dpuserver.h"

int main()
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    ::GetStartupInfoA(&si);
    int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWDEFAULT;
    // The arguments after the program's own name, as WinMain would get them.
    const char* p = ::GetCommandLineA();
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return RunDpuServer(::GetModuleHandleA(nullptr), p, show);
}
