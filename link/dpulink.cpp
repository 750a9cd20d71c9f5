/*
 * Keeps up to two connections to the sound engine and brings a lost one back. A link opens in its
 * constructor: the server is started if the settings allow it, a client is made, and LogOn fetches
 * the terminal handle. CheckError, fed with the codes of failed calls, marks a link dead; a poll
 * timer then has Retry delete the client and open again. Client hands out the client of a live
 * link and throws otherwise, so callers need no test of their own.
 */
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "qv/strtools.h"
#include "qv/winfuncs.h"

namespace {

DpuLink* linkA = nullptr;
DpuLink* linkB = nullptr;

enum { ImageRetry = 6, ImageDead = 7 };
// The design and frame-processor personalities show the link fields.
const int FieldPersonalities = 5;

DWORD ProfileTimeout(const char* key)
{
    return static_cast<DWORD>(DpuIniGetInt("communications", key, 5000));
}

} // namespace

DpuLink::DpuLink(const char* word) : location(word ? word : "")
{
    // While the first link is being built linkA is still null, which gives 9; the second finds
    // linkA set and gets 10.
    field = linkA && linkA != this ? 10 : 9;
    Open(true);
    // Open clears serverStartFailed once the server step is past, so a link whose client or log-on
    // failed still gets the timer and can recover.
    if (!serverStartFailed) {
        DWORD period = static_cast<DWORD>(ReadSettingInt("LinkPollTime", 30000));
        timer = AddTimerAction(&DpuLinkRetryTimerProc, this, period, period);
        if (dead) ShowState(" Dead", ImageDead);
    }
}

// Starting serverStartFailed at 1 keeps the destructor from closing a server this link did not
// start.
DpuLink::DpuLink(const char* word, QVdpuClient* made) : location(word ? word : ""), client(made), serverStartFailed(1)
{
    field = linkA && linkA != this ? 10 : 9;
    try {
        DpuCall guard;
        if (!client) QVTHROW(QVerror(19, location));
        LogOn();
        dead = 0;
    } catch (...) {
        // Born dead, it stays so.
    }
}

DpuLink::~DpuLink()
{
    // The timer holds a bare pointer to this object, so it goes before anything its callback could
    // touch.
    if (timer) RemoveTimerAction(timer);
    timer = nullptr;
    if (client) {
        if (!dead) {
            try {
                DpuCall guard;
                if (terminal) client->tio_logoff(terminal, nullptr);
                client->pcg_destroy(0xFFFFFFFFu, nullptr);
            } catch (...) {
                // Leaving anyway.
            }
        }
        delete client;
        client = nullptr;
    }
    if (!serverStartFailed) {
        try {
            CloseDpuServer(nullptr, location);
        } catch (...) {
        }
        ClearState();
    }
}

bool DpuLink::Open(bool startServer)
{
    // Both flags start at failure, so an early exit leaves the link dead. With dead already 1,
    // CheckError in the handlers changes nothing and does not beep; showing the state is left to
    // the caller.
    dead = 1;
    serverStartFailed = 1;
    try {
        DpuCall guard;
        if (startServer && IniGetBool("tolmir", "qvdpu_open", TRUE)) StartDpuServer(location);
        serverStartFailed = 0;
        delete client;
        client = nullptr;
        client = CreateDpuClient(location, location, &DpuIdleHook);
        if (!client) QVTHROW(QVerror(19, location));
        LogOn();
    } catch (const QVerror& e) {
        CheckError(static_cast<int>(e.code));
        return false;
    } catch (...) {
        CheckError(19);
        return false;
    }
    dead = 0;
    return true;
}

// The terminal handle and a server with none of this client's groups left,
// under the shorter time-outs of a first contact.
void DpuLink::LogOn()
{
    RPClink* l = client->Link();
    if (l) l->SetTimeouts(ProfileTimeout("retrytimeout"), ProfileTimeout("retrytimeout"));
    int st = 0;
    uint32_t handle = client->tio_logon(&st);
    if (st) QVTHROW(QVerror(st));
    terminal = handle;
    client->pcg_destroy(0xFFFFFFFFu, &st);
    if (st) QVTHROW(QVerror(st));
    if (l) l->SetTimeouts(ProfileTimeout("timeout"), ProfileTimeout("timeout"));
}

bool DpuLink::Retry(bool startServer)
{
    if (!dead) return true;
    QVcursorWait wait;
    ShowState(" Retry", ImageRetry);
    delete client;
    client = nullptr;
    Open(startServer);
    if (dead) ShowState(" Dead", ImageDead);
    else ClearState();
    return !dead;
}

QVdpuClient* DpuLink::Client()
{
    if (dead || !client || client->StandingStatus()) QVTHROW(QVerror(19, location));
    return client;
}

int DpuLink::CheckError(int code)
{
    // Just the first of these codes acts on a live link: a second 19 finds dead set and is
    // returned without another beep.
    if ((code == 16 || code == 19 || code == 34) && !dead) {
        dead = 1;
        if (client) client->SetStandingStatus(19);
        ShowState(" Dead", ImageDead);
        seam::MessageBeep(0xFFFFFFFF);
    }
    return code;
}

bool DpuLink::OnRetryTimer()
{
    // Passing false keeps the timer from starting a server; it merely tries to connect again.
    if (dead) Retry(false);
    return true;
}

void DpuLink::ShowState(const char* suffix, int image)
{
    RWCString text = location + suffix;
    SetStatus(field, text.data(), image, FieldPersonalities, 0);
}

void DpuLink::ClearState() { SetStatus(field, nullptr, 0, FieldPersonalities, 0); }

BOOL DpuLinkRetryTimerProc(void* argument)
{
    return static_cast<DpuLink*>(argument)->OnRetryTimer() ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------

void ClearDpuLinks()
{
    linkA = nullptr;
    linkB = nullptr;
}

void SetDpuLinks(DpuLink* a, DpuLink* b)
{
    linkA = a;
    linkB = b;
}

void CreateDpuLinks()
{
    TApplication* app = TApplication::Current();
    CreateDpuLinks(app ? app->GetCmdLine() : "");
}

void CreateDpuLinks(const char* commandLine)
{
    QVTokenizer words(commandLine ? commandLine : "", " \t\n");
    bool sawLocation = false;
    for (const RWCString& w : words.Words()) {
        // With "/Loc1 -Loc2", both accepted as locations, Loc1 goes to linkA and Loc2 to linkB; a
        // third location would be passed over.
        if (w.isNull() || (w[0] != '/' && w[0] != '-')) continue;
        RWCString rest = w(1, w.length() - 1);
        try {
            GetLocationIndex(rest);
            // Set before the constructor runs, so a link that throws while being built does not
            // bring in the Loc1 default below.
            sawLocation = true;
            if (!linkA) linkA = new DpuLink(rest.data());
            else if (!linkB) linkB = new DpuLink(rest.data());
        } catch (...) {
            // Not a location word: skipped.
        }
    }
    if (!linkA && !sawLocation) linkA = new DpuLink("Loc1");
}

void DeleteDpuLinks()
{
    DpuLink* a = linkA;
    DpuLink* b = linkB;
    delete a;
    delete b;
    linkA = nullptr;
    linkB = nullptr;
}

void GetDpuLinks(DpuLink*& a, DpuLink*& b)
{
    a = linkA;
    b = linkB;
}
