// qvdpu.exe, and qvdpub.exe started with -DPUB: the stand-in sound-engine server.
#include "engine/dpuserver.h"
#include "qv/qverror.h"
#include "qv/winfuncs.h"

namespace {
// The server's texts come from its own resources; its boxes have no owner
// and are captioned with the server's name.
class ServerErrorHooks : public QVErrorHooks {
public:
    explicit ServerErrorHooks(const char* serverName) : name(serverName) {}
    HINSTANCE ResourceInstance() const override { return ::GetModuleHandleA(nullptr); }
    HWND MainWindow() const override { return nullptr; }
    const char* PersonalityName() const override { return name; }
private:
    const char* name;
};
} // namespace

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
    static ServerErrorHooks hooks(FindCommandLineSwitch("DPUB", p) ? "QVDPUB" : "QVDPU");
    InstallErrorHooks(&hooks);
    return RunDpuServer(::GetModuleHandleA(nullptr), p, show);
}
