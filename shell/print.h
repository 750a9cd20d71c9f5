// Printing a view on one page, scaled to fit under its header lines, and the
// printer setup; the printer chosen in either dialog is kept for the run.
#pragma once
#include "platform/rwstring.h"
#include "platform/tgeometry.h"
#include <windows.h>
#include <commdlg.h>

class TWindow;
class QVView;

// The window shows the view and owns the dialogs; its title is the block
// title. Nothing happens without a view or a configuration.
void PrintView(TWindow* window, QVView* view);
void PrinterSetup(TWindow* window);

// The region printed as the entire window: (0, 0) to the view's window size.
TSize PrintWindowSize(QVView* view);

// Continues while the spooler reports no error and the cancel window was not cancelled.
BOOL CALLBACK PrintAbortProc(HDC dc, int error);

// The failure used inside PrintView: an empty message ends quietly.
class PrintError {
public:
    explicit PrintError(const char* message = "") : message(message) {}
    RWCString message;
};

// The kept printer handles (none until first needed).
HGLOBAL PrinterDevMode();
HGLOBAL PrinterDevNames();
// Frees them, so the next print starts from the default printer again.
void ResetPrinterState();
// The options the last print dialog left.
bool PrintWhiteBackground();
bool PrintSelectionOnly();

// No printer is needed by the tests: the print dialog and the spooler calls
// go through here. None set: the system's.
namespace printseam {
struct Spooler {
    BOOL(WINAPI* printDlg)(PRINTDLGA* pd);
    int(WINAPI* startDoc)(HDC dc, const DOCINFOA* info);
    int(WINAPI* startPage)(HDC dc);
    int(WINAPI* endPage)(HDC dc);
    int(WINAPI* endDoc)(HDC dc);
    BOOL(WINAPI* deleteDC)(HDC dc);
};
void SetSpooler(const Spooler* spooler);
} // namespace printseam
