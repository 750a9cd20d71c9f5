/*
 * Keeps the dirty and on-line flags that both serial-processor configurations share and puts
 * operation names in the status bar. Edits reach DocumentChanged, which sets flags that the
 * derived classes clear once they have saved or connected. The status items work by lifetime: the
 * constructor writes a field and the destructor blanks it.
 */
#include "config/cfgsova.h"
#include "config/cfgwin.h"
#include "config/sersova.h"
#include "config/sovaport.h"
#include "link/shellsvc.h"

QVConfigSOVA::QVConfigSOVA(const char* name, unsigned long k)
    : QVConfig(name), kind(k), screenSettingsDirty(0), processorSettingsDirty(0), isOnline(0)
{
}

QVConfigSOVA::~QVConfigSOVA() {}

// An edit made off-line marks the screen's settings alone; the processor's flag keeps its earlier
// value.
void QVConfigSOVA::DocumentChanged()
{
    // A compile's own changes are what the processor gets, not edits.
    if (compiling) return;
    screenSettingsDirty = 1;
    if (isOnline) processorSettingsDirty = 1;
}

bool QVConfigSOVA::Query(QVUserCommand& command, QVApprover& approver)
{
    return QueryOrDisable(approver, [&] { return QVConfig::Query(command, approver); });
}

bool QVConfigSOVA::Execute(QVUserCommand& command) { return QVConfig::Execute(command); }

// The port is written to the caller's string before the check, so it holds a value even when the
// answer is false.
bool QVConfigSOVA::CheckSerialPort(TWindow* owner, RWCString& port, const char* deviceName)
{
    port = GetSovaPort();
    if (!owner) {
        HWND h = ConfigWindowHandle(window);
        owner = h ? TWindow::GetWindowPtr(h) : nullptr;
    }
    if (!SovaCheckPort(owner, port, deviceName)) return false;
    // Stored after a successful check, so giving up keeps the earlier port.
    SetSovaPort(port);
    return true;
}

// ---------------------------------------------------------------- status items

namespace {
// The main and the frame-processor personalities.
const int StatusItemMask = 5;
} // namespace

QVstatusItem::QVstatusItem(const char* text, int f, int image) : field(f)
{
    SetStatus(field, text ? text : "", image, StatusItemMask, 0);
}

QVstatusItem::~QVstatusItem() { SetStatus(field, "", SB_IMAGE_NONE, StatusItemMask, 0); }

QVstatusItemE::QVstatusItemE(const char* text, int f, int image)
    : QVstatusItem((RWCString(text ? text : "") + "...").data(), f, image)
{
}
