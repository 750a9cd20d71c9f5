// The stand-in sound-engine server: its main window, registered in the shared
// directory, answers message 0x439 for the slots of its locations and shows
// the engine's terminal text.
#pragma once
#include "engine/dpuengine.h"
#include <windows.h>
#include <memory>

class DpuServerWindow {
public:
    // server 0 ("qvdpu.exe") or 1 ("qvdpub.exe -DPUB").
    explicit DpuServerWindow(int server);
    ~DpuServerWindow();
    DpuServerWindow(const DpuServerWindow&) = delete;
    DpuServerWindow& operator=(const DpuServerWindow&) = delete;

    // Creates the window and, unless it serves a serial line only, registers
    // it; returns 0, or the error code that refused the registration (47 for
    // a second copy).
    int Create(HINSTANCE instance, bool shared = true);
    HWND Handle() const { return window; }
    DpuEngine& Engine() { return engine; }

    // One call of message 0x439; returns its transport status, also for an
    // error raised while serving.
    LRESULT Serve(WPARAM channel);
    void Append(const char* text);

private:
    LRESULT ServeCall(WPARAM channel);
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void Close();

    int server;
    HWND window = nullptr;
    HWND text = nullptr;
    DpuEngine engine;
    std::unique_ptr<QVdpuRIFSS> rpc;
};

// The server's whole run: the command line's "-DPUB" (or "/DPUB") makes it
// server 1; a word such as "-com12:9600,n,8,1" makes it serve that serial line
// instead of shared memory. Returns the exit code: 0, or the code that stopped
// the start.
int RunDpuServer(HINSTANCE instance, const char* commandLine, int show);
