// Property sheets over the platform's control: a page object per dialog
// template, whose virtual operations receive the page's messages and the
// sheet's notifications, and a sheet that owns its pages and runs them as one
// modal property sheet. The pages are plain platform dialogs.
#pragma once
#include "platform/rwcoll.h"
#include "platform/rwstring.h"
#include <windows.h>
#include <commctrl.h>

class QVDialogBase {
public:
    virtual ~QVDialogBase() {}
    // None until the dialog exists.
    HWND HWindow = nullptr;
};

class QVPropertySheetPage : public QVDialogBase {
public:
    explicit QVPropertySheetPage(const char* templateName);
    ~QVPropertySheetPage() override;
    QVPropertySheetPage(const QVPropertySheetPage&) = delete;
    QVPropertySheetPage& operator=(const QVPropertySheetPage&) = delete;

    // Makes the platform's page from the record and keeps its handle.
    HPROPSHEETPAGE Create();
    HPROPSHEETPAGE Handle() const { return handle; }
    const PROPSHEETPAGEA& Record() const { return page; }
    const RWCString& TemplateName() const { return templateName; }

    // True lets the platform create the page.
    virtual bool OnCreate() { return true; }
    virtual bool OnRelease() { return true; }
    virtual bool DialogProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool InitDialog(WPARAM wParam, LPARAM lParam) { return false; }
    // False: not handled.
    virtual bool Command(UINT notifyCode, UINT controlId, HWND control) { return false; }
    // The sheet's notifications to the operations below.
    virtual bool Notify(NMHDR* header);
    // True: the page's data are invalid and the sheet stays on it.
    virtual bool Apply() { return false; }
    virtual void Help() {}
    // True keeps the page active.
    virtual bool KillActive() { return false; }
    // True refuses the cancel.
    virtual bool QueryCancel() { return false; }
    virtual void Reset() {}
    // True refuses the activation.
    virtual bool SetActive() { return false; }
    // False stays on the page.
    virtual bool WizBack() { return true; }
    virtual bool WizNext() { return true; }
    virtual bool WizFinish() { return true; }

    // The record's dialog procedure and callback, shared by every page.
    static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static UINT CALLBACK PageCallback(HWND window, UINT message, PROPSHEETPAGEA* record);

protected:
    // Sets the dialog's message result (DWLP_MSGRESULT).
    void SetResult(LONG_PTR result);

    PROPSHEETPAGEA page;
    // The record points into it.
    RWCString templateName;
    HPROPSHEETPAGE handle;
};

class QVPropertySheet {
public:
    // Without an Apply button; the parent may be none.
    QVPropertySheet(HWND parent, const char* caption);
    virtual ~QVPropertySheet();
    QVPropertySheet(const QVPropertySheet&) = delete;
    QVPropertySheet& operator=(const QVPropertySheet&) = delete;

    // Appends the page; the sheet owns it from then on.
    virtual bool AddPage(QVPropertySheetPage* page);
    // Once per sheet: the modal sheet's result (positive when confirmed, 0
    // when cancelled, -1 on failure).
    virtual int Execute();

    const RWTPtrSlist<QVPropertySheetPage>& Pages() const { return pages; }
    // The page's position from 0, or -1 when it is not in the sheet.
    int PageIndex(const QVPropertySheetPage* page) const;
    const PROPSHEETHEADERA& Header() const { return header; }

protected:
    // Subclasses may change the flags, caption and start page.
    PROPSHEETHEADERA header;
    RWTPtrSlist<QVPropertySheetPage> pages;
    RWCString caption;
    HPROPSHEETPAGE* handles;
    bool executed;
};
