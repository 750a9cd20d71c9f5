/*
 * Runs a dialog whose buttons send numbered commands over a DpuLink and show the outcome on a
 * status line. Handlers pack their input into byte buffers, mostly go through a shared request
 * helper that reports errors, and format the answer. One handler instead connects and disconnects
 * an open configuration in a loop, handling messages between the steps. Since that loop runs
 * inside a message handler, the dialog may be closed beneath it, and a flag set on closing tells
 * it to stop.
 */
#include "shell/prefdlg.h"
#include "config/cfgmgr.h"
#include "config/cfgsf.h"
#include "config/config.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/winhelp.h"
#include "platform/tapp.h"
#include "qv/qverror.h"
#include "qv/winfuncs.h"
#include <cstdio>
#include <cstring>

namespace {
enum { FileField = 260, TextLimit = 199, FileTextLimit = 259, NotFound = 627, CommError = 14 };
// Milliseconds for each pause of the connect loop, shared by all instances of the dialog and read
// afresh at every pause.
unsigned long cycleWait = 2000;

// Lowest byte first, whatever the machine's own order: 627 is stored as 0x73, 0x02, 0, 0.
void PutWord(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
// The top byte is widened to unsigned before the shift, since 0x80 or more shifted by 24 would not
// fit an int.
uint32_t GetWord(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

bool IsCompiled(QVConfig* config, void*) { return config->IsCompiled(); }
// Compares addresses only, so the argument may point to a configuration that is already gone.
bool IsThis(QVConfig* config, void* argument) { return config == argument; }
} // namespace

DEFINE_RESPONSE_TABLE1(PreferencesDialog, TDialog)
    EV_COMMAND_AND_ID(PrefFileToSova, CmFileTransfer),
    EV_COMMAND_AND_ID(PrefFileFromSova, CmFileTransfer),
    EV_COMMAND(PrefCheckFile, CmCheckFile),
    EV_COMMAND(PrefConnect, CmConnect),
    EV_COMMAND(PrefDisconnect, CmDisconnect),
    EV_COMMAND_AND_ID(PrefEngage, CmNoData),
    EV_COMMAND_AND_ID(PrefDisengage, CmNoData),
    EV_COMMAND_AND_ID(PrefOnline, CmNoData),
    EV_COMMAND_AND_ID(PrefOffline, CmNoData),
    EV_COMMAND_AND_ID(PrefInstallCode, CmInstall),
    EV_COMMAND_AND_ID(PrefInstallPresets, CmInstall),
    EV_COMMAND(PrefInstallPermanent, CmInstallPermanent),
    EV_COMMAND(PrefGetViewInfo, CmGetViewInfo),
    EV_COMMAND_AND_ID(PrefGetConfigured, CmQuery),
    EV_COMMAND_AND_ID(PrefGetConfigMatch, CmQuery),
    EV_COMMAND_AND_ID(PrefGetPresetMatch, CmQuery),
    EV_COMMAND(PrefConnectORama, CmConnectORama),
    EV_COMMAND(PrefHelp, CmHelp),
END_RESPONSE_TABLE;

PreferencesDialog::PreferencesDialog(TWindow* parent, DpuLink* l) : TDialog(parent, "PREFERENCESDIALOG"), link(l) {}

PreferencesDialog::~PreferencesDialog() {}

unsigned long PreferencesDialog::SetCycleWait(unsigned long ms)
{
    unsigned long before = cycleWait;
    cycleWait = ms;
    return before;
}

void PreferencesDialog::SetupWindow()
{
    QVcursorWait wait;
    ending = false;
    TDialog::SetupWindow();
}

void PreferencesDialog::Destroy(int retVal)
{
    // Set before the base class closes the window, so that a pause still running further up the
    // call stack ends.
    ending = true;
    TDialog::Destroy(retVal);
}

// True once the dialog is on its way out: its window is gone, closing has begun or the application
// holds a suspended exception.
bool PreferencesDialog::Going() const { return !HWindow || ending || TApplication::HasSuspendedThrow(); }

int PreferencesDialog::Request(uint32_t device, uint32_t command, uint32_t inLength, const void* in,
                               uint32_t outLength, void* out, uint32_t* returned)
{
    int status;
    {
        QVcursorWait wait;
        status = DpuDevCtl(link, device, command, inLength, in, outLength, out, returned);
    }
    if (status != 0) ShowMessageBox(HWindow, GetErrorText(status).data(), "Error", MB_OK);
    return status;
}

void PreferencesDialog::Status(const char* text)
{
    SetDlgItemText(PrefStatusLine, text);
    // Painted at once, because a request that follows keeps the message loop from running.
    if (HWND line = GetDlgItem(PrefStatusLine)) ::UpdateWindow(line);
}

void PreferencesDialog::CmFileTransfer(UINT id)
{
    Status("-------");
    char disk[FileTextLimit] = "", sova[FileTextLimit] = "";
    GetDlgItemText(PrefDiskName, disk, sizeof disk);
    GetDlgItemText(PrefSovaName, sova, sizeof sova);
    // Two fields of 260 bytes, the disk name at 0 and the other name at 260. Each text has at most
    // 258 characters, so the zeroed record leaves it terminated.
    uint8_t record[2 * FileField] = {};
    std::memcpy(record, disk, std::strlen(disk));
    std::memcpy(record + FileField, sova, std::strlen(sova));
    uint8_t result[4];
    // Preset to 14, so a request that fails without writing an answer shows stat=14 and not stray
    // bytes.
    PutWord(result, CommError);
    Request(1, id == PrefFileToSova ? 9 : 10, sizeof record, record, sizeof result, result, nullptr);
    char text[64];
    std::snprintf(text, sizeof text, id == PrefFileToSova ? "ToSova stat=%d    " : "FromSova stat=%d    ",
                  static_cast<int>(GetWord(result)));
    Status(text);
}

void PreferencesDialog::CmCheckFile()
{
    char sova[TextLimit] = "";
    GetDlgItemText(PrefSovaName, sova, sizeof sova);
    int status;
    {
        QVcursorWait wait;
        // Called directly, because the shared helper would show a message box for 627 too.
        status = DpuDevCtl(link, 1, 14, static_cast<uint32_t>(std::strlen(sova) + 1), sova, 0, nullptr, nullptr);
    }
    // A missing file is an answer, not a failure.
    if (status == NotFound) {
        Status("File not found    ");
        return;
    }
    if (status != 0) {
        ShowMessageBox(HWindow, GetErrorText(status).data(), "Error", MB_OK);
        return;
    }
    Status("File exists       ");
}

void PreferencesDialog::CmConnect()
{
    char port[TextLimit] = "";
    GetDlgItemText(PrefPortName, port, sizeof port);
    uint8_t result[4];
    PutWord(result, CommError);
    Request(1, 11, static_cast<uint32_t>(std::strlen(port) + 1), port, sizeof result, result, nullptr);
    char text[64];
    std::snprintf(text, sizeof text, "Connect stat=%d    ", static_cast<int>(GetWord(result)));
    Status(text);
}

void PreferencesDialog::CmDisconnect()
{
    uint8_t result[4];
    PutWord(result, CommError);
    Request(1, 12, 0, nullptr, sizeof result, result, nullptr);
    char text[64];
    std::snprintf(text, sizeof text, "Disconnect stat=%d    ", static_cast<int>(GetWord(result)));
    Status(text);
}

void PreferencesDialog::CmNoData(UINT id)
{
    // The command also picks the text: PrefDisengage gives 2 and so formats[1]. An id not tested
    // here counts as offline, 4.
    uint32_t command = id == PrefEngage ? 1 : id == PrefDisengage ? 2 : id == PrefOnline ? 3 : 4;
    static const char* const formats[4] = {"Engage stat=%d    ", "Disengage stat=%d    ", "Online stat=%d    ",
                                           "Offline stat=%d    "};
    int status = Request(3, command, 0, nullptr, 0, nullptr, nullptr);
    char text[64];
    std::snprintf(text, sizeof text, formats[command - 1], status);
    Status(text);
}

void PreferencesDialog::CmInstall(UINT id)
{
    uint8_t part[4];
    PutWord(part, id == PrefInstallCode ? 0 : 1);
    int status = Request(3, 5, sizeof part, part, 0, nullptr, nullptr);
    char text[64];
    std::snprintf(text, sizeof text, id == PrefInstallCode ? "InstallCode stat=%d    " : "InstallPresets stat=%d    ",
                  status);
    Status(text);
}

void PreferencesDialog::CmInstallPermanent()
{
    int status = Request(3, 6, 0, nullptr, 0, nullptr, nullptr);
    char text[64];
    std::snprintf(text, sizeof text, "InstallPerm stat=%d    ", status);
    Status(text);
}

void PreferencesDialog::CmGetViewInfo()
{
    uint8_t query[4];
    PutWord(query, 0);
    // The answer is a 260-byte field: the whole of it fits, and the text ends
    // where the server's answer ends even when it brought no terminator.
    char name[FileField + 1] = "";
    uint32_t returned = 0;
    if (Request(3, 7, sizeof query, query, FileField, name, &returned) != 0) return;
    // An answer of 5 bytes is ended at name[5], a full one of 260 at name[260], the extra last
    // element.
    name[returned < FileField ? returned : FileField] = 0;
    char text[FileField + 32];
    std::snprintf(text, sizeof text, "view name=%s    ", name);
    Status(text);
}

void PreferencesDialog::CmQuery(UINT id)
{
    uint32_t code = id == PrefGetConfigured ? 1 : id == PrefGetConfigMatch ? 2 : 3;
    uint8_t query[4];
    PutWord(query, code);
    uint8_t answer = 0;
    if (Request(3, 7, sizeof query, query, 1, &answer, nullptr) != 0) return;
    static const char* const formats[3] = {"Configured=%d    ", "Config Match=%d    ", "Preset Match=%d    "};
    char text[64];
    std::snprintf(text, sizeof text, formats[code - 1], answer);
    Status(text);
}

// Pauses for ms while messages are still handled; false means that the dialog is going and the
// caller must stop.
bool PreferencesDialog::Wait(unsigned long ms)
{
    DWORD start = ::GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
    // 32.
    while (::GetTickCount() - start < ms) {
        if (Going()) return false;
        try {
            if (!ProcessOneMessage()) {
                DWORD spent = ::GetTickCount() - start;
                // Sleeps until a message arrives or the remaining time is over. Without the test,
                // a spent above ms would wrap round to a wait of many days.
                if (spent < ms) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - spent, QS_ALLINPUT);
            }
        } catch (exc_WinQuit&) {
            // The quit belongs to the program's loop.
            ::PostQuitMessage(0);
            return false;
        }
    }
    return !Going();
}

void PreferencesDialog::CmConnectORama()
{
    // Null when no compiled configuration is found or when it is of another class.
    QVConfigScreenfolkvale* config = dynamic_cast<QVConfigScreenfolkvale*>(FindConfigurationIf(IsCompiled, nullptr));
    if (!config) return;
    int cycle = 0;
    // Repeats until Connect or Disconnect fails or a pause says stop. With pauses of 2000 ms a
    // cycle takes about four seconds or more, and it is counted only after its second pause.
    while (config->Connect()) {
        // The configuration may be closed while the loop waits.
        if (!Wait(cycleWait) || !FindConfigurationIf(IsThis, config)) return;
        if (!config->Disconnect()) return;
        if (!Wait(cycleWait) || !FindConfigurationIf(IsThis, config)) return;
        ++cycle;
        char text[64];
        std::snprintf(text, sizeof text, "cycle #%d    ", cycle);
        SetDlgItemText(PrefStatusLine, text);
        ::RedrawWindow(HWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

void PreferencesDialog::CmHelp() { ShowHelpTopic("Preferences"); }

int RunPreferencesDialog(TWindow* frame)
{
    DpuLink* a = nullptr;
    DpuLink* b = nullptr;
    GetDpuLinks(a, b);
    // Of the two links fetched, the dialog works with the first.
    PreferencesDialog dialog(frame, a);
    return dialog.Execute();
}
