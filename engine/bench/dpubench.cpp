// Round-trip time of a small sound-engine call (prm_setvalue over shared
// memory) beside a bare SendMessage between the same two processes. Starts its
// own server under private shared-memory names.
//   dpubench [calls per round] [rounds]
#include "engine/dpuengine.h"
#include "platform/seams.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include <chrono>
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The steady clock never runs backwards, so the difference of two readings is a true elapsed time
// in seconds.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

HWND ServerWindow()
{
    // The handle is looked up afresh on each call, and IsWindow drops one whose window is gone.
    // Null therefore means no live server, which both the start-up wait and the clean-up rely on.
    QVRpcShMem shmem;
    int st = 0;
    HWND w = shmem.GetServerWindow(0, &st);
    return w && ::IsWindow(w) ? w : nullptr;
}

// Takes its own copy, since sorting reorders it. The vector must not be empty; with an even count
// the upper middle is used, so 10 rounds give the sixth smallest.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The bench's own folder, before the program folder is set to a scratch one.
    const std::string own = seam::ProgramFolder();
    int calls = argc > 1 ? std::atoi(argv[1]) : 2000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    // Text that is no number reads as 0 and ends here too. Later code divides by the calls and
    // takes a median over the rounds, so neither may be 0.
    if (calls < 1 || rounds < 1) return 2;

    // A private program folder: its own qv.ini and its own copy of the server.
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    char name[64];
    std::snprintf(name, sizeof name, "dpubench_%lu\\", ::GetCurrentProcessId());
    std::string folder = std::string(temp) + name;
    ::CreateDirectoryA(folder.c_str(), nullptr);
    std::string server = folder + "qvdpu.exe";
    if (!::CopyFileA((own + "..\\program\\qvdpu.exe").c_str(), server.c_str(), FALSE)) {
        std::fprintf(stderr, "qvdpu.exe not found beside the build's program folder\n");
        return 1;
    }
    std::string ini = folder + "qv.ini";
    // The buffer can be reused because folder already holds its own copy of the first text.
    std::snprintf(name, sizeof name, "QvBench%lu_", ::GetCurrentProcessId());
    ::WritePrivateProfileStringA("communications", "ShMemName", name, ini.c_str());
    seam::SetProgramFolder(folder);

    int result = 0;
    try {
        StartDpuServer("loc1");
        DWORD start = ::GetTickCount();
        // Polls every 20 ms for up to 30 seconds. The unsigned tick difference stays right when
        // the counter wraps.
        HWND window = nullptr;
        while (!(window = ServerWindow()) && ::GetTickCount() - start < 30000) ::Sleep(20);
        if (!window) throw QVerror(34);
        std::unique_ptr<QVdpuVirtual> client(CreateDpuClient("loc1", "loc1", nullptr));
        int st = 0;
        client->cc_createAlg(0, 0x1200, "GAIN 1", nullptr, 0, &st);
        if (st) throw QVerror(st);

        char text[DpuValueTextSize];
        std::vector<double> bare, call;
        // Uncounted warm-up of both paths, so that first-use costs stay out of the first round.
        for (int i = 0; i < 200; ++i) {
            ::SendMessageA(window, WM_NULL, 0, 0);
            client->prm_setvalue(0x1201, static_cast<int16_t>(i), text, &st, 0, nullptr);
        }
        for (int r = 0; r < rounds; ++r) {
            double t0 = Now();
            for (int i = 0; i < calls; ++i) ::SendMessageA(window, WM_NULL, 0, 0);
            double t1 = Now();
            // The mask keeps the value within 0 to 32767 for long rounds: call 32768 sends 0
            // again, not a negative number.
            for (int i = 0; i < calls; ++i)
                client->prm_setvalue(0x1201, static_cast<int16_t>(i & 0x7FFF), text, &st, 0, nullptr);
            double t2 = Now();
            if (st) throw QVerror(st);
            // Seconds per round become microseconds per call: 0.02 s over 2000 calls is 10 us.
            bare.push_back((t1 - t0) / calls * 1e6);
            call.push_back((t2 - t1) / calls * 1e6);
        }
        double b = Median(bare), c = Median(call);
        std::printf("bare SendMessage round trip: %8.2f us (median of %d rounds of %d)\n", b, rounds, calls);
        std::printf("prm_setvalue round trip:     %8.2f us\n", c);
        std::printf("ratio:                       %8.2f (goal: at most 1.50)\n", c / b);
        // Exit code 0 means the goal was met and 3 that it was missed; 1 stands for a failed run
        // and 2 for bad arguments.
        result = c / b <= 1.5 ? 0 : 3;
        client.reset();
    } catch (const QVerror& e) {
        std::fprintf(stderr, "dpubench: %s\n", e.text.data());
        result = 1;
    }
    // Reached after a failure as well, so a server that did start is still closed.
    if (HWND w = ServerWindow()) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        // The process is opened before the close is posted, while its id is still sure to be
        // valid. Waiting for its end matters because Windows won't delete the executable of a
        // running process.
        HANDLE p = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
        ::PostMessageA(w, WM_CLOSE, 0, 0);
        if (p) {
            ::WaitForSingleObject(p, 10000);
            ::CloseHandle(p);
        }
    }
    ::DeleteFileA(server.c_str());
    ::DeleteFileA(ini.c_str());
    ::RemoveDirectoryA(folder.c_str());
    return result;
}
