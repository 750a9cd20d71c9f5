/*
 * Connects C++ page and sheet objects to the platform's property sheet. The sheet's Execute has
 * every page create its platform page and runs them as one sheet. The platform then calls two
 * static functions, which find the page object through the record's lParam or the dialog's
 * DWLP_USER slot and pass the message to its virtual methods. Exceptions from those methods are
 * caught at that border and handed to TApplication, and Execute takes them up after the sheet has
 * closed.
 */
#include "link/propsheet.h"
#include "link/shellsvc.h"
#include "platform/tapp.h"
#include <cstring>
#include <exception>

QVPropertySheetPage::QVPropertySheetPage(const char* name) : templateName(name ? name : ""), handle(nullptr)
{
    std::memset(&page, 0, sizeof page);
    // The size tells the platform which layout of the record it gets, so fields added after the
    // first version must not be relied on.
    page.dwSize = PROPSHEETPAGEA_V1_SIZE;
    page.dwFlags = PSP_USECALLBACK;
    page.hInstance = nullptr;
    page.pszTemplate = templateName.data();
    page.pfnDlgProc = &QVPropertySheetPage::StaticDialogProc;
    // This is the only link from the platform's record back to the object; PageCallback and the
    // WM_INITDIALOG step both read it.
    page.lParam = reinterpret_cast<LPARAM>(this);
    page.pfnCallback = &QVPropertySheetPage::PageCallback;
}

QVPropertySheetPage::~QVPropertySheetPage()
{
    // A dialog that outlives its object must not find it again.
    if (HWindow && ::IsWindow(HWindow) &&
        ::GetWindowLongPtrA(HWindow, DWLP_USER) == reinterpret_cast<LONG_PTR>(this))
        ::SetWindowLongPtrA(HWindow, DWLP_USER, 0);
}

HPROPSHEETPAGE QVPropertySheetPage::Create()
{
    handle = ::CreatePropertySheetPageA(&page);
    return handle;
}

void QVPropertySheetPage::SetResult(LONG_PTR result)
{
    // A dialog procedure cannot return such a result directly: the sender gets this slot's value
    // when the procedure answers TRUE. Notify therefore returns true after each SetResult.
    if (HWindow) ::SetWindowLongPtrA(HWindow, DWLP_MSGRESULT, result);
}

UINT CALLBACK QVPropertySheetPage::PageCallback(HWND, UINT message, PROPSHEETPAGEA* record)
{
    QVPropertySheetPage* self = record ? reinterpret_cast<QVPropertySheetPage*>(record->lParam) : nullptr;
    if (!self) return 0;
    try {
        switch (message) {
        // Zero refuses the page, so an exception thrown in OnCreate also keeps it from being
        // created.
        case PSPCB_CREATE: return self->OnCreate() ? 1 : 0;
        case PSPCB_RELEASE: return self->OnRelease() ? 1 : 0;
        default: return 0;
        }
    } catch (...) {
        // Nothing may unwind through the platform's frames.
        TApplication::SuspendThrow(std::current_exception());
        return 0;
    }
}

INT_PTR CALLBACK QVPropertySheetPage::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const PROPSHEETPAGEA* record = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        QVPropertySheetPage* self = record ? reinterpret_cast<QVPropertySheetPage*>(record->lParam) : nullptr;
        if (self) {
            // Both links are set before the message is dispatched, so InitDialog can already use
            // HWindow.
            self->HWindow = window;
            ::SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        }
    }
    // Messages before WM_INITDIALOG find no page.
    QVPropertySheetPage* self = reinterpret_cast<QVPropertySheetPage*>(::GetWindowLongPtrA(window, DWLP_USER));
    if (!self) return 0;
    INT_PTR answer = 0;
    try {
        answer = self->DialogProc(message, wParam, lParam) ? TRUE : FALSE;
    } catch (...) {
        TApplication::SuspendThrow(std::current_exception());
        answer = 0;
    }
    // This is the window's last message, so the links are cut only after DialogProc has seen it.
    // HWindow is cleared only if it still names this window.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrA(window, DWLP_USER, 0);
        if (self->HWindow == window) self->HWindow = nullptr;
    }
    return answer;
}

bool QVPropertySheetPage::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NOTIFY: return Notify(reinterpret_cast<NMHDR*>(lParam));
    case WM_INITDIALOG: return InitDialog(wParam, lParam);
    case WM_COMMAND: return Command(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
    default: return false;
    }
}

bool QVPropertySheetPage::Notify(NMHDR* header)
{
    // Notifications of the page's own controls are not the sheet's.
    if (!header || header->idFrom != 0) return false;
    // The answers do not share one sense: true from Apply, KillActive, QueryCancel and SetActive
    // refuses the step, while true from the three wizard methods lets it go on. Each case
    // translates that into the value its notification expects.
    switch (header->code) {
    case PSN_APPLY: SetResult(Apply() ? PSNRET_INVALID_NOCHANGEPAGE : PSNRET_NOERROR); return true;
    case PSN_HELP: Help(); return true;
    case PSN_KILLACTIVE: SetResult(KillActive() ? 1 : 0); return true;
    case PSN_QUERYCANCEL: SetResult(QueryCancel() ? 1 : 0); return true;
    case PSN_RESET: Reset(); return true;
    case PSN_SETACTIVE: SetResult(SetActive() ? -1 : 0); return true;
    case PSN_WIZBACK: SetResult(WizBack() ? 0 : -1); return true;
    case PSN_WIZNEXT: SetResult(WizNext() ? 0 : -1); return true;
    case PSN_WIZFINISH: SetResult(WizFinish() ? 0 : -1); return true;
    default: return false;
    }
}

// ---------------------------------------------------------------- sheet

QVPropertySheet::QVPropertySheet(HWND parent, const char* text)
    : caption(text ? text : ""), handles(nullptr), executed(false)
{
    std::memset(&header, 0, sizeof header);
    header.dwSize = PROPSHEETHEADERA_V1_SIZE;
    header.dwFlags = PSH_NOAPPLYNOW;
    header.hwndParent = parent;
    header.hInstance = GetInstanceHandle();
    // Points into caption, so code that gives caption a new text must set this pointer again.
    header.pszCaption = caption.data();
    header.nPages = 0;
    header.nStartPage = 0;
    header.phpage = nullptr;
}

QVPropertySheet::~QVPropertySheet()
{
    pages.clearAndDestroy();
    delete[] handles;
    handles = nullptr;
}

bool QVPropertySheet::AddPage(QVPropertySheetPage* page)
{
    pages.append(page);
    return true;
}

int QVPropertySheet::PageIndex(const QVPropertySheetPage* page) const
{
    size_t at = pages.index(page);
    return at == RW_NPOS ? -1 : static_cast<int>(at);
}

int QVPropertySheet::Execute()
{
    if (executed) return -1;
    // Set before any work, so a second call, even one made while the sheet is open, returns -1 and
    // shows nothing.
    executed = true;
    static bool controlsReady = false;
    if (!controlsReady) {
        ::InitCommonControls();
        controlsReady = true;
    }
    delete[] handles;
    // The extra slot gives even an empty sheet an array element, and the parentheses start every
    // handle as null.
    handles = new HPROPSHEETPAGE[pages.entries() + 1]();
    header.phpage = handles;
    header.nPages = 0;
    for (QVPropertySheetPage* page : pages) {
        // A page the platform could not make is left out rather than handed
        // over as none.
        HPROPSHEETPAGE h = page ? page->Create() : nullptr;
        // Handles are packed without gaps: if the second of three pages fails, the third takes
        // slot 1 and nPages is 2. Positions in the platform's sheet can then differ from
        // PageIndex.
        if (h) handles[header.nPages++] = h;
    }
    INT_PTR result = ::PropertySheetA(&header);
    // Done only now, when the platform's frames have left the stack and an exception can pass
    // freely.
    TApplication::ResumeThrow();
    return static_cast<int>(result);
}
