/*
 * Runs the emulated engine behind a window: calls arrive as window messages carrying a channel
 * number, or as bytes on a serial line, and the text the engine prints lands in a read-only edit
 * control. RunDpuServer opens the serial line if one is named, creates the window, sets the flash
 * folder and then loops until the window is destroyed. A message passes through Proc and OnMessage
 * to Serve, which turns exceptions into status codes, and on to ServeCall, which picks the channel
 * and has the call answered. The window object owns the engine, so it must outlive the serial
 * server that also uses it.
 */
#include "engine/dpuserver.h"
#include "engine/dpuserial.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "qv/strtools.h"
#include "qv/winfuncs.h"
#include <cctype>
#include <cstring>
#include <new>
#include <string>

namespace {

const int TextId = 100;
// Length in characters that makes Append drop the older half before it adds more.
const int TextKeep = 30000;

void EngineOutput(void* user, const char* text) { static_cast<DpuServerWindow*>(user)->Append(text); }


// The serial port word of a switch such as "-com12:9600,n,8,1", or "".
std::string SerialSwitch(const char* commandLine)
{
    // Words are split at blanks and tabs, and the first match wins. "-com12:9600,n,8,1" yields
    // "com12:9600,n,8,1"; "-com" alone fails, since a digit must follow.
    const char* p = commandLine ? commandLine : "";
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        // The length test comes first, so start[4] is read only when it lies inside the word.
        if ((*start == '-' || *start == '/') && p - start > 4 && _strnicmp(start + 1, "com", 3) == 0 &&
            std::isdigit(static_cast<unsigned char>(start[4])))
            return std::string(start + 1, p);
    }
    return std::string();
}

// The program starts the server in the middle of a command, with a box of its
// own open for that command: the server's window shows as asked but leaves the
// activation, and so the keys, with the window the user is working in.
int WithoutActivation(int show)
{
    switch (show) {
    case SW_SHOW: return SW_SHOWNA;
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT: return SW_SHOWNOACTIVATE;
    case SW_SHOWMINIMIZED: return SW_SHOWMINNOACTIVE;
    default: return show;
    }
}

} // namespace

DpuServerWindow::DpuServerWindow(int serverNumber) : server(serverNumber)
{
    // The hook carries this object's address. Text printed before Create has made the edit control
    // is dropped by Append.
    engine.SetOutputHook(&EngineOutput, this);
}

DpuServerWindow::~DpuServerWindow()
{
    engine.SetOutputHook(nullptr, nullptr);
    rpc.reset();
    // With the user data cleared, Proc no longer reaches this object, so WM_DESTROY posts no quit
    // message from here.
    if (window && ::IsWindow(window)) {
        ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        ::DestroyWindow(window);
    }
}

int DpuServerWindow::Create(HINSTANCE instance, bool shared)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &DpuServerWindow::Proc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = DpuServerWindowClass;
    ::RegisterClassA(&wc);

    // Passing this as the creation parameter lets Proc tie the window to the object at
    // WM_NCCREATE.
    window = ::CreateWindowExA(0, DpuServerWindowClass, server ? "QVDPUB" : "QVDPU", WS_OVERLAPPEDWINDOW,
                               CW_USEDEFAULT, CW_USEDEFAULT, 640, 400, nullptr, nullptr, instance, this);
    if (!window) return 4;
    text = ::CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                             0, 0, 0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(TextId)), instance,
                             nullptr);
    ::SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(ANSI_FIXED_FONT)), 0);
    RECT r;
    ::GetClientRect(window, &r);
    ::MoveWindow(text, 0, 0, r.right, r.bottom, FALSE);

    if (!shared) return 0;
    // Registered, and holding the server mutex, before the first message wait.
    int status = 0;
    // A refusal can come back through status or as an exception; both end in the same cleanup.
    try {
        rpc.reset(new QVdpuRIFSS(&engine, window, &status, server));
    } catch (const QVerror& e) {
        status = static_cast<int>(e.code);
    }
    if (status) {
        rpc.reset();
        ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        ::DestroyWindow(window);
        // Keeps the destructor from destroying the window a second time.
        window = nullptr;
        return status;
    }
    return 0;
}

LRESULT CALLBACK DpuServerWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<DpuServerWindow*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE, or after the user data is cleared, find no object and
    // get the default handling.
    if (self) return self->OnMessage(hwnd, msg, wp, lp);
    return ::DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT DpuServerWindow::OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case RpcMessage: return Serve(wp);
    case WM_SIZE:
        // The size can change before the edit control exists.
        if (text) ::MoveWindow(text, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default: return ::DefWindowProcA(hwnd, msg, wp, lp);
    }
}

void DpuServerWindow::Close()
{
    // The directory entry goes first, so no client finds a window that is closing.
    rpc.reset();
    // The members are cleared before DestroyWindow, which sends its messages at once: text printed
    // from then on is ignored, and the destructor finds nothing left to destroy.
    HWND w = window;
    window = nullptr;
    text = nullptr;
    ::DestroyWindow(w);
}

LRESULT DpuServerWindow::Serve(WPARAM wp)
{
    // Nothing raised while serving may leave the window procedure, which
    // would end the server: the call is answered with the error's status.
    int failure = 0;
    try {
        return ServeCall(wp);
    } catch (const QVerror& e) {
        // A code of 0 would read as success to the sender, so it becomes 4.
        failure = e.code ? static_cast<int>(e.code) : 4;
    } catch (const std::bad_alloc&) {
        failure = 41;
    } catch (...) {
        failure = 4;
    }
    // An interrupted call may leave blocks and a current call behind; both are dropped so the next
    // call starts without them.
    if (rpc) {
        rpc->FreeBlocks();
        rpc->SetCurrentCall(nullptr, nullptr);
    }
    return failure;
}

LRESULT DpuServerWindow::ServeCall(WPARAM wp)
{
    if (!rpc) return 34;
    // Checked before the cast: a wide value such as 0x100000003 would otherwise be cut down to
    // channel 3.
    int channel = wp <= 50 ? static_cast<int>(wp) : -1;
    if (!rpc->Serves(channel)) return 33;
    const uint8_t* slot = rpc->RpcShMem().Slot(channel);
    if (slot) {
        uint32_t device = GetLE32(slot + 6);
        // Byte 1 of the slot is the operation code. An injected failure returns here, before the
        // engine has carried out anything.
        if (int failure = engine.TakeTransportFailure(slot[1], device)) return failure;
    }
    // Must precede Serve, because the engine assigns locks and change groups to the current
    // caller.
    engine.SetCaller(channel);
    return rpc->Serve(channel);
}

void DpuServerWindow::Append(const char* t)
{
    if (!text || !t) return;
    std::string shown;
    for (const char* p = t; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // The edit control breaks lines only at CR LF; other control characters except CR and tab
        // are left out.
        if (c == '\n') shown += "\r\n";
        else if (c == '\r' || c == '\t' || c >= 32) shown += static_cast<char>(c);
    }
    if (shown.empty()) return;
    int length = ::GetWindowTextLengthA(text);
    // With 29990 characters shown and 20 to add, 30010 exceeds the limit: the first 14995 go, and
    // the text ends up 15015 long.
    if (length + static_cast<int>(shown.size()) > TextKeep) {
        ::SendMessageA(text, EM_SETSEL, 0, length / 2);
        ::SendMessageA(text, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        length = ::GetWindowTextLengthA(text);
    }
    ::SendMessageA(text, EM_SETSEL, length, length);
    ::SendMessageA(text, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(shown.c_str()));
}

int RunDpuServer(HINSTANCE instance, const char* commandLine, int show)
{
    int server = FindCommandLineSwitch("DPUB", commandLine) ? 1 : 0;
    std::string serialWord = SerialSwitch(commandLine);
    DpuServerWindow w(server);
    w.Engine().LoadTestSettings();
    // The line is open before the window shows, so a window means ready.
    std::unique_ptr<DpuSerialServer> serial;
    // Declared after the window object, so it is destroyed first, while the engine it points to
    // still exists.
    if (!serialWord.empty()) {
        try {
            serial.reset(new DpuSerialServer(&w.Engine(), serialWord.c_str()));
        } catch (const QVerror& e) {
            return static_cast<int>(e.code ? e.code : 68);
        }
    }
    // A second copy ends quietly with the code that refused it.
    if (int refused = w.Create(instance, serialWord.empty())) return refused;
    // The processors' flash: "FlashFolder" of section "QVDPU", else a folder
    // beside the program; each server keeps its own.
    char folder[MAX_PATH] = "";
    IniGetString("QVDPU", server ? "FlashFolderB" : "FlashFolder", "", folder, sizeof folder);
    if (!folder[0]) {
        DWORD n = ::GetModuleFileNameA(nullptr, folder, sizeof folder);
        // A failed or cut-off path is discarded, leaving the bare folder name, relative to the
        // current directory.
        if (n == 0 || n >= sizeof folder) folder[0] = 0;
        char* slash = std::strrchr(folder, '\\');
        // Cuts after the last backslash: "C:\qv\qvdpu.exe" becomes "C:\qv\", then "C:\qv\Flash",
        // or "C:\qv\FlashB" for server 1.
        if (slash) slash[1] = 0;
        std::strncat(folder, server ? "FlashB" : "Flash", sizeof folder - std::strlen(folder) - 1);
    }
    w.Engine().SetFlashFolder(folder);
    if (serial) {
        ::SetWindowTextA(w.Handle(), ("QVDPU " + serialWord).c_str());
        w.Engine().Print("Sound engine server ready on " + serialWord + "\n");
    } else {
        w.Engine().Print(server ? "Sound engine server B ready\n" : "Sound engine server ready\n");
    }
    ::ShowWindow(w.Handle(), WithoutActivation(show));
    MSG msg;
    // Without a serial line GetMessageA blocks until something arrives; with one, the wait ends
    // after 5 ms at the latest so the line gets polled.
    for (;;) {
        // The serial line is looked at between messages, every few ms.
        if (serial) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        else if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) break;
        else {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        bool quit = false;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // PeekMessageA hands out WM_QUIT like any other message, so it is tested here; the
            // flag carries the end out of the inner loop.
            if (msg.message == WM_QUIT) {
                quit = true;
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // Tested before Poll, so no serial call is served once the window is gone.
        if (quit) break;
        if (serial) serial->Poll();
    }
    return 0;
}
