// Links A and B to the sound engine: each bound to one location word, owning
// its client, dead until it opens and again when the server is gone, and
// retried on the poll clock while dead.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>
#include <cstdint>

class QVdpuClient;
struct TimerAction;

class DpuLink {
public:
    // Opens at once, starting the server; retried on the poll clock unless
    // the server could not be started.
    explicit DpuLink(const char* location);
    // A link over a client made elsewhere (an in-process engine): logged on
    // and alive when the client answers, with no server of its own and no
    // retry timer.
    DpuLink(const char* location, QVdpuClient* client);
    virtual ~DpuLink();
    DpuLink(const DpuLink&) = delete;
    DpuLink& operator=(const DpuLink&) = delete;

    bool Open(bool startServer);
    bool Retry(bool startServer);
    // The live client; 19 when the link is dead, has none, or its interface
    // holds a standing error.
    QVdpuClient* Client();
    // Marks the link dead on 16, 19 and 34; returns the code.
    int CheckError(int code);
    int StatusField() const { return field; }
    bool OnRetryTimer();

    const RWCString& Location() const { return location; }
    uint32_t TerminalHandle() const { return terminal; }
    bool IsDead() const { return dead != 0; }
    bool ServerStartFailed() const { return serverStartFailed != 0; }
    TimerAction* RetryTimer() const { return timer; }
    // The client as it stands, dead or alive (none while a retry replaces it).
    QVdpuClient* CurrentClient() const { return client; }

private:
    void LogOn();
    void ShowState(const char* suffix, int image);
    void ClearState();

    RWCString location;
    QVdpuClient* client = nullptr;
    uint32_t terminal = 0;
    int dead = 1;
    int serverStartFailed = 0;
    TimerAction* timer = nullptr;
    int field; // 9 for link A, 10 for link B
};

// The poll-clock callback of a link's retry: never drops the registration.
BOOL DpuLinkRetryTimerProc(void* argument);

void ClearDpuLinks();
// Links made elsewhere (an in-process engine's); DeleteDpuLinks deletes them.
void SetDpuLinks(DpuLink* a, DpuLink* b);
// From the application's command line; the second form from the given words.
void CreateDpuLinks();
void CreateDpuLinks(const char* commandLine);
void DeleteDpuLinks();
void GetDpuLinks(DpuLink*& a, DpuLink*& b);
