// Compile timing of a generated view against the stand-in server: 1,000
// algorithm objects (a chain of wired ones with a fader each, feeding two
// inside a four-channel virtual set), compiled twice. Prints the wall time beside
// the summed round trips of the engine calls, each timed around its call, and
// the time spent in the engine's busy waits; the goal is that wall time less
// the busy waits stays within 1.5 times the round trips made outside them.
//   compbench [algorithms]
#include "config/compinfo.h"
#include "config/config.h"
#include "document/bitmap.h"
#include "document/block.h"
#include "document/font.h"
#include "document/objalg.h"
#include "document/objctrl.h"
#include "document/objvprnt.h"
#include "document/objwire.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "qv/rif.h"
#include "qv/rpc.h"
#include "qv/rpcdpu.h"
#include <chrono>
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Totals for one compile, in seconds. BenchConfig raises inWait around the engine wait, and Add
// then books a call under waitTrips instead of roundTrips, so no call lands in both sums.
struct Times {
    double roundTrips = 0, waitTrips = 0, busy = 0;
    long calls = 0, waitCalls = 0;
    bool inWait = false;
    void Add(double t)
    {
        if (inWait) {
            waitTrips += t;
            ++waitCalls;
        } else {
            roundTrips += t;
            ++calls;
        }
    }
} g_times;

// Each call timed around itself.
template <class F> auto Timed(F f) -> decltype(f())
{
    // The destructor books the time once f's result has been made, and it does so on an exception
    // too, so a failing call still counts.
    struct Clock {
        double start = Now();
        ~Clock() { g_times.Add(Now() - start); }
    } clock;
    return f();
}

// Replaces the plain client so that the engine calls overridden here pass through Timed. The
// qualified QVdpuClient:: calls bypass virtual dispatch; an unqualified call would enter the same
// override again without end.
class TimedClient : public QVdpuRIFCS {
public:
    TimedClient() : QVdpuRIFCS(GetLocationServer("loc1"), GetLocationIndex("loc1")) {}
    int devctl(uint32_t d, uint32_t c, uint32_t il, const void* in, uint32_t ol, void* out, uint32_t* r) override
    {
        return Timed([&] { return QVdpuClient::devctl(d, c, il, in, ol, out, r); });
    }
    int16_t prm_setvalue(uint32_t id, int16_t v, char* t, int* st, uint32_t f, uint32_t* x) override
    {
        return Timed([&] { return QVdpuClient::prm_setvalue(id, v, t, st, f, x); });
    }
    int16_t prm_setstring(uint32_t id, char* s, int* st, uint32_t f, uint32_t* x) override
    {
        return Timed([&] { return QVdpuClient::prm_setstring(id, s, st, f, x); });
    }
    int16_t prm_getvalue(uint32_t id, char* t, int* st) override
    {
        return Timed([&] { return QVdpuClient::prm_getvalue(id, t, st); });
    }
    uint32_t pcg_create(uint32_t f, uint32_t* g, int* st) override
    {
        return Timed([&] { return QVdpuClient::pcg_create(f, g, st); });
    }
    int pcg_destroy(uint32_t g, int* st) override { return Timed([&] { return QVdpuClient::pcg_destroy(g, st); }); }
    int pcg_addparms(uint32_t g, uint32_t* ids, uint32_t* n, int* st) override
    {
        return Timed([&] { return QVdpuClient::pcg_addparms(g, ids, n, st); });
    }
    int cc_createAlg(uint32_t f, uint32_t s, const char* n, const QVdpuAlgInput* a, uint32_t c, int* st) override
    {
        return Timed([&] { return QVdpuClient::cc_createAlg(f, s, n, a, c, st); });
    }
    int cc_compile(uint32_t f, const char* t, int* st) override
    {
        return Timed([&] { return QVdpuClient::cc_compile(f, t, st); });
    }
    int cc_decompile(uint32_t f, int* st) override { return Timed([&] { return QVdpuClient::cc_decompile(f, st); }); }
    int cc_start(uint32_t f, int* st) override { return Timed([&] { return QVdpuClient::cc_start(f, st); }); }
    int info_get(uint32_t f, QVdpuInfo* i, int* st) override
    {
        return Timed([&] { return QVdpuClient::info_get(f, i, st); });
    }
};

// Compiles over a link handed in from outside. The link is kept as a raw pointer, so its owner
// must outlive the configuration.
class BenchConfig : public QVConfig {
public:
    BenchConfig(const char* name, DpuLink* link) : QVConfig(name)
    {
        linkA = link;
        linkB = nullptr;
    }
    // The whole stay in the wait goes to busy, with its sleeps and its own queries. That is why
    // main can subtract busy from the wall time and divide by roundTrips alone.
    void WaitForEngine(CompileInfo& reporter, bool allowAbort) override
    {
        double start = Now();
        g_times.inWait = true;
        try {
            // The flag has to be cleared on an exception as well: a failed compile still unlocks
            // the engine, and that call belongs to the time outside the waits.
            QVConfig::WaitForEngine(reporter, allowAbort);
        } catch (...) {
            g_times.inWait = false;
            g_times.busy += Now() - start;
            throw;
        }
        g_times.inWait = false;
        g_times.busy += Now() - start;
    }
};

// The brace expression puts argument expansion into the measured work: channel 3 of a set turns
// the text into "GAIN 6 %i", while outside a set the braces are cut out. Count 0 is the input side
// and count 2 the output side, as Nodes(0) and Nodes(2) are used in BuildView.
QVAlgorithmObject* Algorithm(long in, long out)
{
    QVAlgorithmObject* a = new QVAlgorithmObject;
    a->SetAlgorithmText("GAIN {ch*2} %i");
    a->SetCount(0, in);
    a->SetCount(2, out);
    return a;
}

void Wire(QVView* view, QVObject* from, QVObject* to)
{
    QVObjectList list;
    // The wire takes the node ids of its two ends as it is built, so both ends must already be in
    // their view.
    list.append(new QVWireObject(from->GetId(RegKindNode), to->GetId(RegKindNode)));
    view->InsertObjects(list);
}

// A chain of wired algorithms with a fader each, and two algorithms inside a
// set of four channels that the chain feeds; the objects numbered as pasted.
void BuildView(QVView* view, int algorithms)
{
    // Two of the algorithms go inside the set, so 1000 gives a chain of 998. The indexing by chain
    // - 1 below needs at least one, which main ensures by refusing fewer than 3.
    int chain = algorithms - 2;
    std::vector<QVAlgorithmObject*> algs;
    QVObjectList list;
    for (int i = 0; i < chain; ++i) {
        // The head of the chain has no input; each later one has a single input, fed by its
        // predecessor.
        algs.push_back(Algorithm(i ? 1 : 0, 1));
        list.append(algs.back());
    }
    QVVirtualSetParentObject* set = new QVVirtualSetParentObject;
    set->SetChannels(4);
    set->SetPerChannel(0, 1);
    list.append(set);
    view->InsertNewObjects(list);
    QVView* inside = set->GetChildView();
    QVAlgorithmObject* first = Algorithm(1, 1);
    QVAlgorithmObject* second = Algorithm(1, 0);
    QVObjectList insideList;
    insideList.append(first);
    insideList.append(second);
    inside->InsertNewObjects(insideList);
    for (int i = 1; i < chain; ++i) Wire(view, algs[i - 1]->Nodes(2)[0], algs[i]->Nodes(0)[0]);
    Wire(view, algs[chain - 1]->Nodes(2)[0], set->Nodes(0)[0]);
    for (QVObject* o : inside->Objects()) {
        // Looks for the set's inner node that acts as a signal source, where the chain's signal
        // enters the child view.
        if (!o->Query(QueryIsInternalNode) || !o->Query(QueryIsSourceNode)) continue;
        Wire(inside, o, first->Nodes(0)[0]);
        // One wire is enough, and Wire has just inserted into the view whose objects this loop is
        // walking, so the walk must not go on.
        break;
    }
    Wire(inside, first->Nodes(2)[0], second->Nodes(0)[0]);
    QVObjectList controls;
    for (QVAlgorithmObject* a : algs) {
        QVControlObject* c = new QVControlObject;
        c->SetControlFlags(ControlGesture);
        c->SetIds(0, 0, a->GetAlgorithmId(), 1);
        c->SetValueText("100");
        controls.append(c);
    }
    view->InsertObjects(controls);
    for (QVObject* c : view->Objects())
        if (dynamic_cast<QVControlObject*>(c)) c->Show();
}

// Null covers both a missing window and a handle left by a server that has gone. The shared memory
// is opened afresh on each call, so main can poll this while the server starts.
HWND ServerWindow()
{
    QVRpcShMem shmem;
    int st = 0;
    HWND w = shmem.GetServerWindow(0, &st);
    return w && ::IsWindow(w) ? w : nullptr;
}

// Sends message boxes to stderr and answers at once, so that an unattended run does not stop at a
// dialog.
int PrintBox(HWND, const char* text, const char* caption, UINT)
{
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return IDOK;
}

} // namespace

// Exit codes: 0 when both rounds meet the goal, 1 for a failure, 2 for a bad count, 3 when either
// round exceeds the ratio. A failure after a slow round replaces the 3 by 1.
int main(int argc, char** argv)
{
    const std::string own = seam::ProgramFolder();
    int algorithms = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (algorithms < 3) return 2;
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    char name[64];
    // The process id in the folder name, and in the shared memory name below, keeps runs at the
    // same time apart.
    std::snprintf(name, sizeof name, "compbench_%lu\\", ::GetCurrentProcessId());
    std::string folder = std::string(temp) + name;
    ::CreateDirectoryA(folder.c_str(), nullptr);
    std::string program = own + "..\\program\\";
    std::string server = folder + "qvdpu.exe";
    if (!::CopyFileA((program + "qvdpu.exe").c_str(), server.c_str(), FALSE)) {
        std::fprintf(stderr, "qvdpu.exe not found beside the build's program folder\n");
        return 1;
    }
    std::string ini = folder + "qv.ini";
    std::snprintf(name, sizeof name, "QvCompBench%lu_", ::GetCurrentProcessId());
    ::WritePrivateProfileStringA("communications", "ShMemName", name, ini.c_str());
    // The real program folder was read into own before this call, because the program path is
    // built from it.
    seam::SetProgramFolder(folder);
    seam::SetMessageBox(&PrintBox);
    IniWriteString("Directories", "BitmapPath", (program + "Bmps\\").c_str());
    InitBitMapCache();
    InitFonts((program + "morlan.fon").c_str());
    InitBlockStyles();
    InitViewModes();
    InitObjectModules();
    DpuStubInit();

    int result = 0;
    try {
        StartDpuServer("loc1");
        // Unsigned subtraction keeps the 30 second limit right even when the tick count wraps.
        DWORD start = ::GetTickCount();
        while (!ServerWindow() && ::GetTickCount() - start < 30000) ::Sleep(20);
        if (!ServerWindow()) throw QVerror(34);
        std::unique_ptr<DpuLink> link(new DpuLink("loc1", new TimedClient));
        {
            // The inner scope destroys the configuration before link.reset(), since the
            // configuration still points at the link. Unwinding from an exception keeps the same
            // order.
            BenchConfig config((folder + "bench.qvw").c_str(), link.get());
            config.AdoptView(new QVView, nullptr);
            BuildView(config.GetView(), algorithms);
            std::printf("%d algorithm objects, %d controls, a virtual set of 4 channels\n", algorithms,
                        algorithms - 2);
            for (int round = 0; round < 2; ++round) {
                // Counters start from zero in each round. The second round compiles a
                // configuration that is already compiled, so it also covers the cost of replacing
                // a running one.
                g_times = Times();
                CompileInfo reporter(&config, link.get());
                double t0 = Now();
                bool compiled = config.Compile(reporter);
                double wall = Now() - t0;
                if (!compiled) throw QVerror(16, "the compile failed");
                // With 900 ms of wall time, 300 ms of busy waits and 500 ms of round trips outside
                // them, the ratio is 600 / 500 = 1.20, which meets the goal.
                double ratio = (wall - g_times.busy) / g_times.roundTrips;
                std::printf("%s compile: wall %8.1f ms, busy waits %7.1f ms (%ld queries, %.1f ms of round trips)\n",
                            round ? "second" : "first ", wall * 1e3, g_times.busy * 1e3, g_times.waitCalls,
                            g_times.waitTrips * 1e3);
                std::printf("  round trips outside the waits: %ld calls, %.1f ms; wall less busy waits / round "
                            "trips: %.2f (goal: at most 1.50)\n",
                            g_times.calls, g_times.roundTrips * 1e3, ratio);
                if (ratio > 1.5) result = 3;
            }
        }
        link.reset();
    } catch (const QVerror& e) {
        std::fprintf(stderr, "compbench: %s\n", e.text.data());
        result = 1;
    }
    // Runs after a failure too, so the server does not outlive the run.
    if (HWND w = ServerWindow()) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        // The handle is opened before the close is posted, while the process still exists to be
        // opened. Waiting on it lets the server exit first, as Windows will not delete the file of
        // a running program.
        HANDLE p = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
        ::PostMessageA(w, WM_CLOSE, 0, 0);
        if (p) {
            ::WaitForSingleObject(p, 10000);
            ::CloseHandle(p);
        }
    }
    ExitObjectModules();
    TermViewModes();
    TermFonts();
    TermBlockStyles();
    TermBitMapCache();
    ::DeleteFileA(server.c_str());
    ::DeleteFileA(ini.c_str());
    ::RemoveDirectoryA(folder.c_str());
    return result;
}
