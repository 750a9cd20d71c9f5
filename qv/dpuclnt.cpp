/*
 * Creates a client for the kind of location it is given, and starts or closes the server program
 * behind a local one. Serial locations get a client over a port, local ones an RPC client;
 * starting and closing do nothing for other kinds. Closing first looks for windows that still
 * share the server, then asks the registered server window to close. Unusable locations and failed
 * starts are reported by throwing QVerror.
 */
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "qv/rpcser.h"
#include "qv/winfuncs.h"
#include <cstring>

const char* const DpuServerWindowClass = "DPUmainWindow_Vextal_1.3";

namespace {

// One top-level window of these classes is enough to keep the server running.
const char* const SharingClasses[] = {
    "QVFrameWindow_Vextal_1.3",
    "QVRPCmainWindow_Vextal_1.3",
    "QVKLPmainWindow_Vextal_1.3",
    "QVROTAmainWindow_Vextal_1.3",
};

struct SharingSearch {
    // This window does not count as sharing.
    HWND ignore;
    bool found;
};

// Returning FALSE ends the enumeration at the first hit, so the answer is read from found and not
// from the result of EnumWindows.
BOOL CALLBACK FindSharingWindow(HWND hwnd, LPARAM lp)
{
    auto* search = reinterpret_cast<SharingSearch*>(lp);
    if (hwnd == search->ignore) return TRUE;
    char name[64] = "";
    ::GetClassNameA(hwnd, name, sizeof name);
    for (const char* c : SharingClasses) {
        if (std::strcmp(name, c) == 0) {
            search->found = true;
            return FALSE;
        }
    }
    return TRUE;
}

// The window registered for the server under this program's prefix, when it
// is a live server window. Looking it up by class alone could close the other
// server, or one that serves another prefix.
HWND RegisteredServerWindow(int server)
{
    // A QVerror from the shared memory is treated like an unregistered server: there is nothing to
    // close.
    try {
        QVRpcShMem shmem;
        int st = 0;
        HWND w = shmem.GetServerWindow(server, &st);
        // The registered handle may outlive its window, and Windows can reuse handles, hence the
        // class comparison after this check.
        if (st || !w || !::IsWindow(w)) return nullptr;
        char name[64] = "";
        ::GetClassNameA(w, name, sizeof name);
        return std::strcmp(name, DpuServerWindowClass) == 0 ? w : nullptr;
    } catch (const QVerror&) {
        return nullptr;
    }
}

} // namespace

QVdpuClient* CreateSerialDpuClient(const char* location, QVWaitCallback wait)
{
    QVSport* port = new QVSport(location ? location : "", wait, "communications", QVIniFileName);
    QVdpuRIFCC* client = nullptr;
    try {
        // Until this constructor succeeds the port has to be deleted here; afterwards it goes with
        // the client, so the later handler deletes only that.
        client = new QVdpuRIFCC(port);
    } catch (...) {
        delete port;
        throw;
    }
    try {
        DWORD timeout = static_cast<DWORD>(DpuIniGetInt("communications", "timeout", 15000));
        client->Link()->SetTimeouts(timeout, timeout);
    } catch (...) {
        delete client;
        throw;
    }
    return client;
}

// The caller must expect null for LocationNone. The channel matters only for local servers.
QVdpuClient* CreateDpuClient(const char* location, const char* channel, QVWaitCallback wait)
{
    int row = GetLocationIndex(channel);
    switch (GetLocationKind(location)) {
    case LocationNone: return nullptr;
    case LocationSerial: return CreateSerialDpuClient(location, wait);
    case LocationLocal: return new QVdpuRIFCS(GetLocationServer(location), row);
    default: QVTHROW(QVerror(40, RWCString(location ? location : "")));
    }
}

// Returns 0 both when there is nothing to start and after a successful launch; a failed launch
// throws.
int StartDpuServer(const char* location)
{
    if (GetLocationKind(location) != LocationLocal) return 0;
    const char* command = GetLocationServer(location) ? "qvdpub.exe -DPUB" : "qvdpu.exe";
    // Quoted by the launcher, so a program folder with blanks starts the server.
    if (!LaunchProgram(command)) QVTHROW(QVerror(16));
    return 0;
}

int CloseDpuServer(HWND ignore, const char* location)
{
    if (GetLocationKind(location) != LocationLocal) return 0;
    // Closing is on unless the setting turns it off.
    if (!IniGetBool("QVDPU", "AutoClose", TRUE)) return 0;
    SharingSearch search{ignore, false};
    ::EnumWindows(&FindSharingWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) return 0;
    HWND w = RegisteredServerWindow(GetLocationServer(location));
    if (!w) return 0;
    // A disabled main window usually has a modal dialog open, so the user is told instead. The
    // posted message is not waited for: the server may still be running when this returns.
    if (::IsWindowEnabled(w)) {
        ::PostMessageA(w, WM_CLOSE, 0, 0);
    } else {
        char title[128] = "";
        ::GetWindowTextA(w, title, sizeof title);
        PlainMessageBox(RWCString("Cannot close ") + title + " application. Main window disabled", nullptr,
                        MB_OK | MB_ICONEXCLAMATION);
    }
    return 0;
}
