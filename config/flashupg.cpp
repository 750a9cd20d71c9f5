/*
 * Asks whether to program a processor's flash, then walks the user through it in one dialog that
 * stays open between the steps. PromptFlashUpgrade turns probe bits into a question; on a yes,
 * RunFlashUpgrade opens the dialog, settles the port and hands both to Procedure. Each step there
 * puts up a message with its buttons, and the procedure blocks in WaitForButton, which pumps
 * messages until a handler has set a flag. Failures inside a step travel as QV_ERROR or RWCString
 * exceptions up to RunFlashUpgrade, which shows them in the same dialog before closing it.
 */
#include "config/flashupg.h"
#include "config/sersova.h"
#include "config/sovaport.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/qvglobal.h"
#include "link/winhelp.h"
#include "platform/seams.h"
#include "qv/qverror.h"
#include "qv/strtools.h"
#include "qv/winfuncs.h"
#include <cstring>
#include <memory>

// Each handler here does no more than set a flag, so no step of the procedure runs from inside
// message dispatch; WaitForButton picks the flags up afterwards.
DEFINE_RESPONSE_TABLE1(FlashUpgradeDialog, QVPMDialog)
    EV_COMMAND(FlashUpgradeDone, CmDone),
    EV_COMMAND(FlashUpgradeContinue, CmContinue),
    EV_COMMAND(FlashUpgradeRetry, CmRetry),
    EV_COMMAND(FlashUpgradeCancel, CmCancel),
END_RESPONSE_TABLE;

FlashUpgradeDialog::FlashUpgradeDialog(TWindow* parent)
    : QVPMDialog(parent, "FLASHUPGRADEDIALOG"), done(0), continueFlag(0), retry(0)
{
}

FlashUpgradeDialog::~FlashUpgradeDialog() {}

// Only records the press. The window has to stay up because the procedure is still using it;
// DialogCloser destroys it at the end.
void FlashUpgradeDialog::CmCancel() { cancelPressed = 1; }

void FlashUpgradeDialog::SetText(const char* text)
{
    SetDlgItemText(FlashUpgradeText, text ? text : "");
}

void FlashUpgradeDialog::ShowButtons(int mask)
{
    static const struct { int bit, id; } buttons[] = {
        {FlashButtonDone, FlashUpgradeDone}, {FlashButtonContinue, FlashUpgradeContinue},
        {FlashButtonRetry, FlashUpgradeRetry}, {FlashButtonCancel, FlashUpgradeCancel},
    };
    for (const auto& b : buttons) ::EnableWindow(::GetDlgItem(HWindow, b.id), (mask & b.bit) ? TRUE : FALSE);
    // The first button of the mask in this order becomes the default and takes the focus. With
    // Continue and Cancel (2 + 8 = 10) that is Continue, so Enter goes forward, while Cancel is
    // the default only without Continue and Retry.
    static const struct { int bit, id; } order[] = {
        {FlashButtonContinue, FlashUpgradeContinue}, {FlashButtonRetry, FlashUpgradeRetry},
        {FlashButtonCancel, FlashUpgradeCancel}, {FlashButtonDone, FlashUpgradeDone},
    };
    for (const auto& b : order)
        if (mask & b.bit) {
            ::SendMessageA(HWindow, DM_SETDEFID, b.id, 0);
            ::SetFocus(::GetDlgItem(HWindow, b.id));
            break;
        }
    // Presses left over from the previous message are dropped, so that they cannot answer the new
    // one.
    done = continueFlag = retry = 0;
    cancelPressed = 0;
    // With no button enabled the dialog itself takes the focus, since a disabled button should not
    // keep it.
    if (!(mask & (FlashButtonDone | FlashButtonContinue | FlashButtonRetry | FlashButtonCancel))) ::SetFocus(HWindow);
}

// Returns one FlashButton value per call. Continue, Retry and Cancel are cleared as they are
// handed out, so one press answers one wait; done stays set until the next ShowButtons.
int FlashUpgradeDialog::WaitForButton()
{
    for (;;) {
        PumpMessages();
        if (done) return FlashButtonDone;
        if (continueFlag) {
            continueFlag = 0;
            return FlashButtonContinue;
        }
        if (retry) {
            retry = 0;
            return FlashButtonRetry;
        }
        if (cancelPressed) {
            cancelPressed = 0;
            return FlashButtonCancel;
        }
        // Nothing pending: sleep until a message arrives.
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

// ---------------------------------------------------------------------------

bool PromptFlashUpgrade(TWindow* owner, int mask, const char* port, const char* deviceName)
{
    RWCString device(deviceName ? deviceName : ""), p(port ? port : ""), text, caption;
    // The order decides which question is asked when several apply. A processor that was found
    // with old flash and without the self-test bit gets the self-test question, because that
    // branch comes before the one for old flash.
    if (mask & SovaProbeNeedsFlash) {
        text = "The " + device + " on " + p +
               " needs to have its Flash memory programmed before it can be used. Would you like to program the "
               "Flash now?";
        caption = "Program Flash?";
    } else if ((mask & SovaProbeFound) && !(mask & SovaProbeSelfTest)) {
        text = "The " + device + " on " + p +
               " is reporting a power-on-self-test (POST) failure. This indicates that either a hardware malfunction "
               "has occured or the data in the " + device +
               "'s Flash memory is not useable. You are advised to reprogram the Flash memory. Would you like to "
               "attempt to reprogram the Flash now?";
        caption = "Reprogram Flash?";
    } else if (mask & SovaProbeFlashOld) {
        text = "The " + device + " on " + p + " has an out of date Flash memory. Would you like to upgrade the flash now?";
        caption = "Upgrade Flash?";
    } else {
        return false;
    }
    if (ShowMessageBox(owner ? owner->HWindow : nullptr, text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // The outcome is not passed on: true tells the caller that the user agreed and the procedure
    // ran, not that the flash was programmed.
    RunFlashUpgrade(owner, p, device);
    return true;
}

namespace {

DpuLink* LinkA()
{
    DpuLink* a = nullptr;
    DpuLink* b = nullptr;
    GetDpuLinks(a, b);
    return a;
}

// A port request answered by a 4-byte result; any other length is error 4.
uint32_t PortRequest(uint32_t fn, const char* port)
{
    uint8_t result[4];
    PutLE32(result, SovaOk);
    uint32_t returned = 0;
    const char* t = port ? port : "";
    // The length counts the terminating zero, so "COM1" is sent as 5 bytes and a null port as a
    // single zero byte.
    int st = DpuDevCtl(LinkA(), SovaClassLink, fn, t ? static_cast<uint32_t>(std::strlen(t) + 1) : 0, t,
                       sizeof result, result, &returned);
    if (st) throw QV_ERROR(st);
    if (returned != sizeof result) throw QV_ERROR(4);
    return GetLE32(result);
}

// Its dialog closed, with the owners given back, on every way out.
struct DialogCloser {
    FlashUpgradeDialog& dialog;
    ~DialogCloser() { dialog.Destroy(IDCANCEL); }
};

class Procedure {
public:
    Procedure(FlashUpgradeDialog& d, const RWCString& p, const RWCString& dev) : dialog(d), port(p), device(dev) {}
    bool Run();

private:
    void Message(const RWCString& text, int buttons)
    {
        dialog.SetText(text);
        dialog.ShowButtons(buttons);
    }
    bool ColdStart();
    bool Program();
    void Verify();

    FlashUpgradeDialog& dialog;
    RWCString port, device;
    // Set by Verify alone, once a probe has found the processor configured; it is the result of
    // Run.
    bool programmed = false;
};

bool Procedure::Run()
{
    RWCString on = " on " + port;
    // Request 3 is the check that ProbeSovaPortName makes too, and its answers are numbered as in
    // SovaStatusText: 3 is running from ROM, 5 a port timeout. The buttons offered for each answer
    // decide which way the loop below can go.
    switch (PortRequest(3, port)) {
    case 1: Message("Preparing to reprogram the Flash.  Please press Continue.", FlashButtonContinue | FlashButtonCancel); break;
    case 2:
        Message("The serial port " + port + " is not available, does not exist or is in use by another application.",
                FlashButtonCancel);
        break;
    case 3:
        Message("The " + device + on + " is currently running from ROM. Please press Continue.",
                FlashButtonContinue | FlashButtonCancel);
        break;
    case 4: Message("The " + device + on + " cannot be configured due to a ROM version mismatch.", FlashButtonCancel); break;
    case 5:
        Message("Timed-out while trying to communicate with the " + device + on +
                    ". Please press Retry to attempt a cold start of the processor.",
                FlashButtonRetry | FlashButtonCancel);
        break;
    case 6:
        Message("An unexpected error occured while attempting to communicate with the " + device + on + ".",
                FlashButtonCancel);
        break;
    case 14:
        Message("A problem has been detected with the " + device + on + ". Please press Retry to attempt a cold start of the " +
                    device + ".",
                FlashButtonRetry | FlashButtonCancel);
        break;
    case 16: Message("The " + device + on + " is the wrong type.", FlashButtonCancel); break;
    case 17: Message("The " + device + on + " does not match the type of the bin file.", FlashButtonCancel); break;
    default: throw QV_ERROR(4);
    }
    // Each pass acts on the buttons of the latest message. Continue goes straight to Program,
    // while Retry needs a completed cold start first and then falls through to Program as well.
    // Program leaves a new message behind, so a failed attempt that offers Retry can go round
    // again.
    for (;;) {
        int button = dialog.WaitForButton();
        if (button == FlashButtonDone || button == FlashButtonCancel) break;
        if (button == FlashButtonRetry && !ColdStart()) return false;
        if (!Program()) return false;
    }
    return programmed;
}

bool Procedure::ColdStart()
{
    uint8_t result[4];
    // Zero is not a status that SovaStatusText knows, so an answer that was not written cannot
    // pass for Ok here or for ready in the polling below.
    PutLE32(result, 0);
    uint32_t returned = 0;
    int st = DpuDevCtl(LinkA(), SovaClassLink, 6, static_cast<uint32_t>(port.length() + 1), port.data(),
                       sizeof result, result, &returned);
    if (st) throw QV_ERROR(st);
    if (returned != sizeof result || GetLE32(result) != SovaOk)
        throw RWCString("The cold start operation failed unexpectedly.");
    Message("Please turn the " + device +
                " off for five seconds and then turn it back on. If nothing happens within about 30 seconds, please "
                "press Cancel.",
            FlashButtonCancel);
    bool ready = false;
    try {
        // Request 7 is polled until it reports SovaColdStartReady or the user cancels. Whichever
        // it is, request 8 has to follow, so the exits are breaks and not returns.
        for (;;) {
            PutLE32(result, 0);
            returned = 0;
            st = DpuDevCtl(LinkA(), SovaClassLink, 7, 0, nullptr, sizeof result, result, &returned);
            if (st) throw QV_ERROR(st);
            if (returned != sizeof result) throw QV_ERROR(4);
            if (GetLE32(result) == SovaColdStartReady) {
                ready = true;
                break;
            }
            // Without this the Cancel press would stay in the message queue and CancelFlag could
            // not change during the wait.
            dialog.PumpMessages();
            if (dialog.CancelFlag()) break;
        }
    } catch (...) {
        // The end of the wait goes out on every way out of it.
        DpuDevCtl(LinkA(), SovaClassLink, 8, 0, nullptr, sizeof result, result, &returned);
        throw;
    }
    // On the normal way out a failure of request 8 is reported. The handler above ignores it
    // instead, so that the first error is the one that reaches the user.
    returned = 0;
    st = DpuDevCtl(LinkA(), SovaClassLink, 8, 0, nullptr, sizeof result, result, &returned);
    if (st) throw QV_ERROR(st);
    if (returned != sizeof result) throw QV_ERROR(4);
    return ready;
}

// True means that a new message with its buttons is up and Run should wait again, even when
// programming failed. False means that the user cancelled at the warning, before request 5 was
// sent.
bool Procedure::Program()
{
    Message("Warning: you are about to program the flash memory inside the " + device +
                ". This will result in the loss of all data stored there.",
            FlashButtonContinue | FlashButtonCancel);
    seam::MessageBeep(0xFFFFFFFF);
    if (dialog.WaitForButton() == FlashButtonCancel) return false;
    QVcursorWait wait;
    // Mask 0 disables all four buttons for the duration of the request, and UpdateWindow paints
    // the text now instead of leaving it to a later message loop.
    Message("Programming the flash, please be patient. This should take about 30 seconds.", 0);
    ::UpdateWindow(dialog.HWindow);
    switch (PortRequest(5, port)) {
    case 1: Verify(); break;
    case 2: Message("The communications port is quite unexpectedly not available.", FlashButtonCancel); break;
    case 4: Message("The version of ROM in the " + device + " cannot be programmed by this software.", FlashButtonCancel); break;
    case 5:
        Message("The communication port timed out. Please press Retry to attempt a cold start of the " + device + ".",
                FlashButtonRetry | FlashButtonCancel);
        break;
    case 9: Message("The upgrade procedure has failed.", FlashButtonCancel); break;
    default: throw QV_ERROR(4);
    }
    return true;
}

void Procedure::Verify()
{
    // In milliseconds. With a setting of 0 the loop is not entered, and the message about the
    // failed upgrade appears without a probe.
    DWORD limit = static_cast<DWORD>(ReadSettingInt("flash_upgrade_timeout", 20000));
    DWORD start = ::GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // gives 0x200, or 512 ms. The limit is tested between probes, so a slow probe can run past it.
    while (::GetTickCount() - start < limit) {
        RWCString text;
        // Configured is enough, even if the probe also reports old flash. An exception from the
        // probe is not caught here and ends the procedure.
        if (ProbeSovaPortName(port, text, true) & SovaProbeConfigured) {
            Message("The Flash has been programmed successfully! ", FlashButtonDone);
            programmed = true;
            return;
        }
        ::Sleep(300);
    }
    Message("The " + device + " was not properly upgraded.  Please press Retry to attempt a cold start of the " + device + ".",
            FlashButtonRetry | FlashButtonCancel);
}

} // namespace

bool RunFlashUpgrade(TWindow* parent, const char* portText, const char* deviceName)
{
    RWCString device(deviceName ? deviceName : "");
    auto dialog = std::make_unique<FlashUpgradeDialog>(parent);
    // Declared after the dialog and therefore destroyed before it, so the window is closed while
    // its object still exists.
    DialogCloser closer{*dialog};
    if (!dialog->Create()) {
        // Without its window no button could ever end the procedure.
        ShowErrorBox(QVerror(4, "the Program Flash dialog could not be created"), parent ? parent->HWindow : nullptr,
                     MB_OK);
        return false;
    }
    dialog->TWindow::Show(SW_SHOW);
    ::UpdateWindow(dialog->HWindow);
    // The dialog and its closer live outside this block, so the handlers below can still show the
    // error and wait for Cancel before the window goes.
    try {
        RWCString port(portText ? portText : "");
        // The port comes from the argument, then from the saved setting, and only when both are
        // empty from the user. Backing out of that dialog is reported like any other failure.
        if (port.isNull()) port = GetSovaPort();
        if (port.isNull() && !RunSerialPortDialog(dialog.get(), port, device, true))
            throw RWCString("No serial port has been specified.");
        Procedure procedure(*dialog, port, device);
        return procedure.Run();
    } catch (QV_ERROR code) {
        dialog->SetText("The following unexpected error occured: " + GetErrorText(static_cast<int>(code)));
        dialog->ShowButtons(FlashButtonCancel);
        dialog->WaitForButton();
    } catch (const RWCString& text) {
        dialog->SetText(text);
        dialog->ShowButtons(FlashButtonCancel);
        dialog->WaitForButton();
    }
    return false;
}
