/*
 * Runs the device wizard, which asks for a number of inputs, a number of outputs and whether to
 * add the device to the tree view, then reports the answers. One page class serves all three
 * templates and acts only on the controls that its template has. The pages share one
 * QVWizardDevice, filled in as the user presses Next or Finish. The sheet notes the device page
 * added last and marks it before running, so that this page shows Finish instead of Next.
 */
#include "shell/wizard.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include <cstdio>
#include <cstdlib>

namespace {
// The leading decimal digits of at most the first four characters; 0 for none.
int ReadCount(HWND page, int control)
{
    char text[5] = "";
    ::GetDlgItemTextA(page, control, text, sizeof text);
    // "16" gives 1, then 1 * 10 + 6 = 16, while "3x" stops at 3. Four digits at most keep the
    // number at or below 9999, so it cannot overflow.
    int n = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) n = n * 10 + (*p - '0');
    return n;
}

BOOL CALLBACK InvalidateChild(HWND child, LPARAM)
{
    ::InvalidateRect(child, nullptr, TRUE);
    // TRUE keeps the enumeration going to the next child.
    return TRUE;
}
} // namespace

QVWizardSheet::QVWizardSheet(HWND parent) : QVPropertySheet(parent, "Device Wizard")
{
    // Assigned rather than combined, so flags set earlier by the base constructor do not survive.
    header.dwFlags = PSH_WIZARD | PSH_NOAPPLYNOW;
}

bool QVDeviceWizardSheet::AddPage(QVPropertySheetPage* page)
{
    // Each device page replaces the one before it, so the order of the AddPage calls decides which
    // page gets Finish.
    if (QVDeviceWizardPage* device = dynamic_cast<QVDeviceWizardPage*>(page)) lastPage = device;
    return QVWizardSheet::AddPage(page);
}

int QVDeviceWizardSheet::Execute()
{
    // Must come before the sheet runs, because SetActive reads the mark when the page is shown.
    if (lastPage) lastPage->SetLast(true);
    return QVWizardSheet::Execute();
}

bool QVWizardSheetPage::SetActive()
{
    // Posted, not sent, so the sheet handles it after the current activation has finished.
    if (HWindow) ::PostMessageA(::GetParent(HWindow), PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
    return false;
}

QVDeviceWizardPage::QVDeviceWizardPage(const char* templateName, QVWizardDevice* d)
    : QVWizardSheetPage(templateName), device(d)
{
    HINSTANCE inst = GetInstanceHandle();
    // The page owns both bitmaps until its destructor; a failed load leaves null, which the
    // destructor skips.
    pictures[0] = ::LoadBitmapA(inst, MAKEINTRESOURCEA(FirstPicture));
    pictures[1] = ::LoadBitmapA(inst, MAKEINTRESOURCEA(SecondPicture));
}

QVDeviceWizardPage::~QVDeviceWizardPage()
{
    if (HWindow) ::KillTimer(HWindow, PictureTimer);
    for (HBITMAP& b : pictures)
        if (b) ::DeleteObject(b);
}

void QVDeviceWizardPage::ShowPicture(HBITMAP picture)
{
    if (HWND control = ::GetDlgItem(HWindow, PictureControl))
        ::SendMessageA(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
}

bool QVDeviceWizardPage::InitDialog(WPARAM wParam, LPARAM lParam)
{
    ShowPicture(pictures[0]);
    for (int id : {InputsCombo, OutputsCombo}) {
        HWND combo = ::GetDlgItem(HWindow, id);
        if (!combo) continue;
        // Adds 17 entries, 0 to 16, with the first selected, so an untouched combo reads as 0.
        for (int i = 0; i <= 16; ++i) {
            char text[8];
            std::snprintf(text, sizeof text, "%d", i);
            ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
        }
    }
    ::SetTimer(HWindow, PictureTimer, PicturePeriod, nullptr);
    return QVWizardSheetPage::InitDialog(wParam, lParam);
}

bool QVDeviceWizardPage::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        // The counter is the picture to show next and wraps from 2 to 0, so successive ticks
        // alternate between the two pictures.
        ShowPicture(pictures[pictureCounter]);
        if (++pictureCounter >= 2) pictureCounter = 0;
        return true;
    }
    // The timer goes with its window, before the object does.
    if (message == WM_DESTROY) ::KillTimer(HWindow, PictureTimer);
    return QVWizardSheetPage::DialogProc(message, wParam, lParam);
}

bool QVDeviceWizardPage::SetActive()
{
    if (HWindow)
        ::PostMessageA(::GetParent(HWindow), PSM_SETWIZBUTTONS, 0,
                       PSWIZB_BACK | (isLast ? PSWIZB_FINISH : PSWIZB_NEXT));
    return false;
}

bool QVDeviceWizardPage::WizNext()
{
    // A page without one of these combos leaves that count alone, so the outputs page does not
    // reset the inputs. Going back and pressing Next again stores the new choice.
    if (device && ::GetDlgItem(HWindow, InputsCombo)) device->SetInputs(ReadCount(HWindow, InputsCombo));
    if (device && ::GetDlgItem(HWindow, OutputsCombo)) device->SetOutputs(ReadCount(HWindow, OutputsCombo));
    return true;
}

bool QVDeviceWizardPage::WizFinish()
{
    if (device && ::GetDlgItem(HWindow, AddToTreeCheck))
        device->SetAddToTreeView(::IsDlgButtonChecked(HWindow, AddToTreeCheck) == BST_CHECKED);
    return true;
}

void RunDeviceWizard(HWND frame)
{
    // Declared outside the inner block because the pages keep a pointer to it; the sheet is gone
    // before the answers are reported.
    QVWizardDevice device;
    int result;
    {
        QVDeviceWizardSheet sheet(frame);
        sheet.AddPage(new QVDeviceWizardPage("DEVICE_WIZARD_INPUTS", &device));
        sheet.AddPage(new QVDeviceWizardPage("DEVICE_WIZARD_OUTPUTS", &device));
        sheet.AddPage(new QVDeviceWizardPage("DEVICE_WIZARD_ADD_TO_TREEVIEW", &device));
        result = sheet.Execute();
    }
    // Any other result, such as a cancelled wizard, ends without a report, and the answers are
    // discarded with the device.
    if (result != 1) return;
    // What the wizard covered is drawn again before the report.
    if (frame) ::EnumChildWindows(frame, &InvalidateChild, 0);
    char text[160];
    std::snprintf(text, sizeof text, "You made a device with %i inputs, %i outputs%s", device.GetInputs(),
                  device.GetOutputs(),
                  device.GetAddToTreeView() ? ",\n and will be saved to the treeview"
                                            : ",\n and will NOT be saved to the treeview");
    ShowMessageBox(frame, text, "debug", MB_OK);
}
