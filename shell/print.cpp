/*
 * Prints one view on one page through the common print dialog, and runs the printer setup dialog.
 * The chosen printer lives in two global handles that both dialogs are given and whose new values
 * are taken back afterwards. PrintView sets the option flags to their defaults, the dialog hook
 * changes them on OK, and the drawing code then reads them. Failures inside PrintView are thrown
 * as PrintError, so that one clean-up undoes exactly what was started before a message is shown.
 */
#include "shell/print.h"
#include "config/config.h"
#include "document/palette.h"
#include "document/view.h"
#include "link/shellsvc.h"
#include "link/waitbox.h"
#include "link/winhelp.h"
#include "platform/tdc.h"
#include "platform/twindow.h"
#include <cstring>

namespace {

const printseam::Spooler SystemSpooler = {&::PrintDlgA, &::StartDocA, &::StartPage, &::EndPage, &::EndDoc, &::DeleteDC};
const printseam::Spooler* g_spooler = &SystemSpooler;

// The print dialogs may free these memory blocks and return others, so the values in the PRINTDLG
// must be taken back after a dialog; the old ones may be dead.
HGLOBAL g_devMode = nullptr;
HGLOBAL g_devNames = nullptr;
bool g_white = true;
bool g_selectionOnly = false;
bool g_hasSelection = false;
// Global because the abort procedure gets no context pointer; it is set only while PrintView runs.
QVcancelWindow* PrintCancelWindow = nullptr;

const int RadioWhite = 101, RadioCurrent = 102, RadioEntire = 106, RadioSelected = 107;
const int SourceMargin = 18;

// The default printer's handles, the first time they are needed; TrueType
// text goes to it as graphics.
void FetchDefaultPrinter()
{
    if (g_devMode || g_devNames) return;
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof pd;
    // This flag returns the default printer without showing a dialog. It requires both handles to
    // be null, which the check above ensures.
    pd.Flags = PD_RETURNDEFAULT;
    if (!g_spooler->printDlg(&pd)) return;
    g_devMode = pd.hDevMode;
    g_devNames = pd.hDevNames;
    if (g_devMode) {
        if (DEVMODEA* dm = static_cast<DEVMODEA*>(::GlobalLock(g_devMode))) {
            // The driver ignores dmTTOption unless its bit is set in dmFields.
            dm->dmFields |= DM_TTOPTION;
            dm->dmTTOption = DMTT_BITMAP;
            ::GlobalUnlock(g_devMode);
        }
    }
}

void KeepHandles(const PRINTDLGA& pd)
{
    g_devMode = pd.hDevMode;
    g_devNames = pd.hDevNames;
}

UINT_PTR CALLBACK PrintHook(HWND dialog, UINT msg, WPARAM wp, LPARAM)
{
    // The options are put on the buttons here and read back on OK, so a cancelled dialog leaves
    // them as they were.
    if (msg == WM_INITDIALOG) {
        ::CheckRadioButton(dialog, RadioWhite, RadioCurrent, g_white ? RadioWhite : RadioCurrent);
        if (g_hasSelection) {
            ::CheckRadioButton(dialog, RadioEntire, RadioSelected, g_selectionOnly ? RadioSelected : RadioEntire);
        } else {
            ::EnableWindow(::GetDlgItem(dialog, RadioSelected), FALSE);
            ::CheckRadioButton(dialog, RadioEntire, RadioSelected, RadioEntire);
        }
    } else if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
        g_white = ::IsDlgButtonChecked(dialog, RadioWhite) == BST_CHECKED;
        // Without a selection the other button is disabled and RadioEntire is checked, so this
        // gives false.
        g_selectionOnly = ::IsDlgButtonChecked(dialog, RadioEntire) != BST_CHECKED;
    }
    // Zero lets the dialog do its own handling too; OK still closes it.
    return 0;
}

} // namespace

namespace printseam {
void SetSpooler(const Spooler* spooler) { g_spooler = spooler ? spooler : &SystemSpooler; }
} // namespace printseam

HGLOBAL PrinterDevMode() { return g_devMode; }
HGLOBAL PrinterDevNames() { return g_devNames; }
bool PrintWhiteBackground() { return g_white; }
bool PrintSelectionOnly() { return g_selectionOnly; }

void ResetPrinterState()
{
    if (g_devMode) ::GlobalFree(g_devMode);
    if (g_devNames) ::GlobalFree(g_devNames);
    // Cleared so that a second reset does not free the blocks twice.
    g_devMode = g_devNames = nullptr;
}

TSize PrintWindowSize(QVView* view)
{
    return view ? view->GetWindowSize() : TSize(0, 0);
}

BOOL CALLBACK PrintAbortProc(HDC, int error)
{
    if (error != 0) return FALSE;
    // Before the cancel window exists, a null pointer counts as not cancelled.
    return !(PrintCancelWindow && PrintCancelWindow->WasCanceled());
}

void PrinterSetup(TWindow* window)
{
    FetchDefaultPrinter();
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = window ? window->HWindow : nullptr;
    pd.hDevMode = g_devMode;
    pd.hDevNames = g_devNames;
    pd.Flags = PD_PRINTSETUP;
    if (g_spooler->printDlg(&pd)) KeepHandles(pd);
}

void PrintView(TWindow* window, QVView* view)
{
    if (!window || !view || !view->GetConfig()) return;
    RWCString name = view->GetConfig()->GetName();
    TSize size = PrintWindowSize(view);
    TRect entire(0, 0, size.cx, size.cy);
    TRect selection = view->SelectionBounds();
    // Each print starts with a white background and the entire window; the hook shows these values
    // when the dialog opens, so they must be set before it.
    g_white = true;
    g_selectionOnly = false;
    // Bounds whose right edge is 0 count as no selection, and the hook then disables that choice.
    g_hasSelection = selection.right > 0;
    FetchDefaultPrinter();

    PRINTDLGA pd = {};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = window->HWindow;
    pd.hDevMode = g_devMode;
    pd.hDevNames = g_devNames;
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_ENABLEPRINTTEMPLATE | PD_ENABLEPRINTHOOK | PD_DISABLEPRINTTOFILE |
               PD_HIDEPRINTTOFILE;
    pd.hInstance = GetResourceInstance();
    pd.lpPrintTemplateName = "PRINTDLG";
    pd.lpfnPrintHook = &PrintHook;

    // These record how far the job got, so that the clean-up ends just what was begun.
    bool dialogRan = false, docStarted = false, pageStarted = false;
    HPALETTE printerPalette = nullptr;
    RWCString message;
    // The one clean-up of every end, an error of any other kind included.
    auto cleanUp = [&] {
        if (pageStarted) g_spooler->endPage(pd.hDC);
        if (docStarted) g_spooler->endDoc(pd.hDC);
        if (pd.hDC) {
            // The old palette goes back first, because a palette should not be deleted while it is
            // selected in a device context.
            if (printerPalette) ::SelectPalette(pd.hDC, printerPalette, FALSE);
            DeletePrintPalette();
            g_spooler->deleteDC(pd.hDC);
        }
        // Done after a cancel or failure as well, since the dialog may already have replaced the
        // blocks.
        if (dialogRan) KeepHandles(pd);
        delete PrintCancelWindow;
        PrintCancelWindow = nullptr;
    };
    try {
        dialogRan = true;
        // No message is given, so cancelling the dialog shows no error box.
        if (!g_spooler->printDlg(&pd)) throw PrintError();
        if (!pd.hDC) throw PrintError("the PrintDlg function failed to return a device context.");
        TDC printer(pd.hDC);
        printerPalette = ::SelectPalette(pd.hDC, GetPrintPalette(), FALSE);
        ::RealizePalette(pd.hDC);

        PrintCancelWindow = new QVcancelWindow(window, 0, "Please Wait", "Printing in progress...");
        ::SetAbortProc(pd.hDC, &PrintAbortProc);

        DOCINFOA doc = {};
        doc.cbSize = sizeof doc;
        doc.lpszDocName = name.data();
        if (g_spooler->startDoc(pd.hDC, &doc) <= 0) throw PrintError("the StartDoc function returned an error.");
        docStarted = true;
        if (g_spooler->startPage(pd.hDC) <= 0) throw PrintError("the StartPage function returned an error.");
        pageStarted = true;

        // The headers are drawn in device pixels, before the mapping mode changes. With a line
        // height of 50, page.top ends at 50, or at 100 when the window title differs from the
        // configuration name.
        TRect page(0, 0, printer.GetDeviceCaps(HORZRES), printer.GetDeviceCaps(VERTRES));
        TEXTMETRICA tm = {};
        printer.GetTextMetrics(tm);
        int lineHeight = tm.tmHeight;
        RWCString file = RWCString("File: ") + name;
        printer.TextOut(0, 0, file.data());
        page.top += lineHeight;
        char title[256] = "";
        ::GetWindowTextA(window->HWindow, title, sizeof title);
        if (std::strcmp(title, name.data()) != 0) {
            RWCString block = RWCString("Block Title: ") + title;
            printer.TextOut(0, lineHeight, block.data());
            page.top += lineHeight;
        }

        // A margin is added on each side and then cut at zero: a selection of (10, 40) to (200,
        // 300) becomes (-8, 22) to (218, 318), and its left edge is then set to 0.
        TRect source = (g_selectionOnly ? selection : entire).InflatedBy(SourceMargin, SourceMargin);
        if (source.left < 0) source.left = 0;
        if (source.top < 0) source.top = 0;

        // Isotropic mapping keeps the proportions by shrinking one viewport extent, so the window
        // extent must be set before the viewport extent. With square pixels, a source of 658 by
        // 498 on a free area of 2400 by 3100 is scaled by about 3.65 and fills 2400 by 1816.
        printer.SetMapMode(MM_ISOTROPIC);
        printer.SetWindowOrg(TPoint(source.left, source.top));
        printer.SetWindowExt(TSize(source.Width(), source.Height()));
        printer.SetViewportOrg(TPoint(page.left, page.top));
        printer.SetViewportExt(TSize(page.Width(), page.Height()));

        {
            TMemoryDC memory;
            HPALETTE memoryPalette = ::SelectPalette(memory, GetAppPalette(), FALSE);
            ::RealizePalette(memory);
            view->PaintForPrint(printer, memory, source, g_white);
            ::SelectPalette(memory, memoryPalette, FALSE);
        }
    } catch (const PrintError& e) {
        message = e.message;
    } catch (...) {
        cleanUp();
        throw;
    }
    // Runs before the message box, so the cancel window and the printer context are gone while the
    // user reads it.
    cleanUp();
    if (!message.isNull())
        ShowMessageBox(window->HWindow, (RWCString("Printing failed because ") + message).data(), "Print Error", 0x30);
}
