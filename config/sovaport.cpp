/*
 * Lets the user choose one of COM1 to COM4 by probing what answers there, and checks a stored port
 * before it is used. SovaCheckPort probes the given port in full and falls back to the dialog when
 * it is unset or fails. In the dialog, SetupWindow runs a quick probe of each port, TestPort a
 * full one, and CmOk judges the chosen port by the result TestPort left. The caller's port string
 * changes only on success.
 */
#include "config/sovaport.h"
#include "config/flashupg.h"
#include "config/sersova.h"
#include "link/winhelp.h"
#include "platform/seams.h"
#include "qv/winfuncs.h"

DEFINE_RESPONSE_TABLE1(SerialPortDialog, TDialog)
    EV_COMMAND(IDOK, CmOk),
    EV_COMMAND(SerialPortHelp, CmHelp),
    EV_COMMAND(SerialPortTest + 0, CmTest1),
    EV_COMMAND(SerialPortTest + 1, CmTest2),
    EV_COMMAND(SerialPortTest + 2, CmTest3),
    EV_COMMAND(SerialPortTest + 3, CmTest4),
END_RESPONSE_TABLE;

SerialPortDialog::SerialPortDialog(TWindow* parent, RWCString& p, const char* device, bool any)
    : TDialog(parent, "SERIALPORTDIALOG"), port(p), deviceName(device ? device : ""), anyPort(any),
      tested{0, 0, 0, 0}, working{0, 0, 0, 0}
{
}

SerialPortDialog::~SerialPortDialog() {}

void SerialPortDialog::SetupWindow()
{
    QVcursorWait wait;
    TDialog::SetupWindow();
    int chosen = ParseComPort(port);
    if (chosen >= 1 && chosen <= 4) CheckDlgButton(SerialPortRadio + chosen - 1, BST_CHECKED);
    // A port above 4, such as COM7, has no button but still counts as chosen, so the loop does not
    // pick another for the user.
    bool selected = chosen != 0;
    bool anyAvailable = false;
    for (int n = 1; n <= 4; ++n) {
        RWCString text;
        int mask = ProbeSovaPort(n, text, false);
        SetDlgItemText(SerialPortText + n - 1, text);
        if (!(mask & SovaProbeAvailable)) {
            ::EnableWindow(::GetDlgItem(HWindow, SerialPortRadio + n - 1), FALSE);
            ::EnableWindow(::GetDlgItem(HWindow, SerialPortTest + n - 1), FALSE);
            continue;
        }
        anyAvailable = true;
        if (!selected) {
            CheckDlgButton(SerialPortRadio + n - 1, BST_CHECKED);
            selected = true;
        }
    }
    if (!anyAvailable) ::EnableWindow(::GetDlgItem(HWindow, IDOK), FALSE);
    SetDlgItemText(SerialPortCaution, "Caution: Testing a port connected to a non-Vextal device ( modem ) may "
                                      "cause the attached device to become confused.");
}

bool SerialPortDialog::TestPort(int n)
{
    RWCString text;
    int mask = ProbeSovaPort(n, text, true);
    SetDlgItemText(SerialPortText + n - 1, text);
    // A true answer makes the earlier mask stale, so the port is probed again before it is judged.
    if (!anyPort && PromptFlashUpgrade(this, mask, FormatComPort(n), deviceName)) {
        mask = ProbeSovaPort(n, text, true);
        SetDlgItemText(SerialPortText + n - 1, text);
    }
    tested[n - 1] = 1;
    // Both bits are needed, 0x18 together: a mask of 0x13 is found and configured but lacks the
    // self-test bit, so the port counts as not working.
    if ((mask & SovaProbeConfigured) && (mask & SovaProbeSelfTest)) {
        CheckRadioButton(SerialPortRadio, SerialPortRadio + 3, SerialPortRadio + n - 1);
        working[n - 1] = 1;
        return true;
    }
    working[n - 1] = 0;
    return false;
}

void SerialPortDialog::CmOk()
{
    for (int n = 1; n <= 4; ++n) {
        if (IsDlgButtonChecked(SerialPortRadio + n - 1) != BST_CHECKED) continue;
        // An untested port is tested now; one already tested keeps its result, so OK does not
        // probe it twice. With anyPort neither result matters.
        if (!anyPort && !tested[n - 1]) TestPort(n);
        if (!anyPort && !working[n - 1]) {
            seam::MessageBeep(0xFFFFFFFF);
            ShowMessageBox(HWindow,
                           "A functioning " + deviceName + " was not found on the selected port. Please check that the " +
                               deviceName + " is properly connected and powered on. Select Cancel to work off-line.",
                           "Unacceptable Port Selected", MB_ICONEXCLAMATION | MB_OK);
            // Forget the failed test, so that the next OK probes again after the user has
            // connected or powered the device.
            tested[n - 1] = 0;
            return;
        }
        port = FormatComPort(n);
        Destroy(IDOK);
        return;
    }
}

void SerialPortDialog::CmHelp() { ShowHelpTopic("Serial Port Setup"); }

bool RunSerialPortDialog(TWindow* parent, RWCString& port, const char* deviceName, bool anyPort)
{
    SerialPortDialog dialog(parent, port, deviceName, anyPort);
    return dialog.Execute() == IDOK;
}

bool SovaCheckPort(TWindow* parent, RWCString& port, const char* deviceName)
{
    // Work on a copy: a cancelled dialog leaves the caller's port as it was.
    RWCString p = port;
    bool showDialog = false;
    for (;;) {
        if (showDialog && !RunSerialPortDialog(parent, p, deviceName, false)) return false;
        showDialog = true;
        if (p.isNull() || ParseComPort(p) == 0) continue;
        RWCString text;
        int mask = ProbeSovaPort(ParseComPort(p), text, true);
        if (!(mask & SovaProbeFound) || !(mask & SovaProbeConfigured) || !(mask & SovaProbeSelfTest)) continue;
        // Old flash alone does not reject the port: if the prompt answers false, the port is
        // accepted as it is.
        if (mask & SovaProbeFlashOld) {
            if (PromptFlashUpgrade(parent, mask, p, deviceName)) {
                // Probe again as on the first pass: no dialog unless it fails.
                showDialog = false;
                continue;
            }
        }
        port = p;
        return true;
    }
}
