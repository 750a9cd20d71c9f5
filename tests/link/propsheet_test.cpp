// The property-sheet framework: the page's notification table, the binding of
// the page object at WM_INITDIALOG, the sheet's ownership of its pages, and a
// sheet run under the virtual display.
#include "link/propsheet.h"
#include "support/dialogscript.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const char Template[] = "COMPILEOPTIONS_PAGE";

// A page that records what reaches it and answers as told.
class Probe : public QVPropertySheetPage {
public:
    explicit Probe(int* deaths = nullptr) : QVPropertySheetPage(Template), deaths(deaths) {}
    ~Probe() override
    {
        if (deaths) ++*deaths;
    }
    // Messages are noted before the base class handles them, so the list keeps the order of
    // arrival. The base then calls the handlers below, which note their names in calls.
    bool DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back(message);
        return QVPropertySheetPage::DialogProc(message, wParam, lParam);
    }
    bool InitDialog(WPARAM, LPARAM) override { return Called("InitDialog"), true; }
    bool Command(UINT, UINT, HWND) override { return Called("Command"), false; }
    // True refuses the apply. refuseApply is separate from answer because answer also drives
    // KillActive and SetActive, where true would block the page as well.
    bool Apply() override { return Called("Apply"), answer || refuseApply; }
    void Help() override { Called("Help"); }
    bool KillActive() override { return Called("KillActive"), answer; }
    bool QueryCancel() override { return Called("QueryCancel"), answer; }
    void Reset() override { Called("Reset"); }
    bool SetActive() override { return Called("SetActive"), answer; }
    bool WizBack() override { return Called("WizBack"), answer; }
    bool WizNext() override { return Called("WizNext"), answer; }
    bool WizFinish() override { return Called("WizFinish"), answer; }
    bool OnCreate() override { return Called("OnCreate"), create; }

    void Called(const char* what) { calls.push_back(what); }
    int Count(const std::string& what) const
    {
        int n = 0;
        for (const auto& c : calls) n += c == what;
        return n;
    }
    // False lets a page be shown, left, applied and cancelled, but stops the wizard buttons; true
    // does the reverse.
    bool answer = false;
    bool refuseApply = false;
    bool create = true;
    int* deaths;
    std::vector<std::string> calls;
    std::vector<UINT> messages;
};

// The page's dialog made without a sheet, over a hidden parent.
struct LoosePage {
    // The record goes in as the parameter of WM_INITDIALOG, the way a property sheet passes it, so
    // the page is bound without a sheet. Creation can fail and leave dialog null, so a test checks
    // it before going on.
    LoosePage()
    {
        parent = ::CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                   ::GetModuleHandleA(nullptr), nullptr);
        dialog = ::CreateDialogParamA(::GetModuleHandleA(nullptr), Template, parent,
                                      &QVPropertySheetPage::StaticDialogProc,
                                      reinterpret_cast<LPARAM>(&page.Record()));
    }
    ~LoosePage()
    {
        // A test that destroys the dialog itself sets dialog to null. The page is a member and
        // dies after this body, so it is still there for the last messages of its window.
        if (dialog) ::DestroyWindow(dialog);
        ::DestroyWindow(parent);
    }
    Probe page;
    HWND parent, dialog;
};

// Put in the result slot before a notification. No handler's result equals this number, so finding
// it afterwards proves that nothing was stored.
const LONG_PTR Untouched = 777;

struct NotifyCase {
    UINT code;
    bool answer;
    const char* handler; // none: not handled
    LONG_PTR result;     // Untouched: no result stored
};

// The answers do not map to results in one way. For KillActive and QueryCancel true is stored as 1
// and blocks the step, for SetActive true gives -1 and turns the activation down, while for the
// wizard buttons it is false that gives -1 and keeps the page. Help and Reset are handled but
// store nothing.
const NotifyCase NotifyCases[] = {
    {PSN_APPLY, true, "Apply", PSNRET_INVALID_NOCHANGEPAGE},
    {PSN_APPLY, false, "Apply", PSNRET_NOERROR},
    {PSN_HELP, false, "Help", Untouched},
    {PSN_KILLACTIVE, true, "KillActive", 1},
    {PSN_KILLACTIVE, false, "KillActive", 0},
    {PSN_QUERYCANCEL, true, "QueryCancel", 1},
    {PSN_QUERYCANCEL, false, "QueryCancel", 0},
    {PSN_RESET, false, "Reset", Untouched},
    {PSN_SETACTIVE, true, "SetActive", -1},
    {PSN_SETACTIVE, false, "SetActive", 0},
    {PSN_WIZBACK, true, "WizBack", 0},
    {PSN_WIZBACK, false, "WizBack", -1},
    {PSN_WIZNEXT, true, "WizNext", 0},
    {PSN_WIZNEXT, false, "WizNext", -1},
    {PSN_WIZFINISH, true, "WizFinish", 0},
    {PSN_WIZFINISH, false, "WizFinish", -1},
    // Codes the table does not name, one of them inside its range.
    {PSN_FIRST - 4, true, nullptr, Untouched},
    {PSN_GETOBJECT, true, nullptr, Untouched},
    {PSN_TRANSLATEACCELERATOR, true, nullptr, Untouched},
};

} // namespace

TEST(PropertySheetPage, NotificationsReachTheirOperationsAndStoreTheirResults)
{
    LoosePage loose;
    ASSERT_NE(nullptr, loose.dialog);
    for (const NotifyCase& c : NotifyCases) {
        SCOPED_TRACE(testing::Message() << "code " << static_cast<int>(c.code) << " answer " << c.answer);
        loose.page.calls.clear();
        loose.page.answer = c.answer;
        ::SetWindowLongPtrA(loose.dialog, DWLP_MSGRESULT, Untouched);
        // The sender is the parent window, which stands where the sheet would be. The next test
        // sends some of the same codes from a control.
        NMHDR header = {loose.parent, 0, c.code};
        bool handled = loose.page.Notify(&header);
        EXPECT_EQ(c.handler != nullptr, handled);
        if (c.handler)
            EXPECT_EQ(std::vector<std::string>{c.handler}, loose.page.calls);
        else
            EXPECT_TRUE(loose.page.calls.empty());
        EXPECT_EQ(c.result, ::GetWindowLongPtrA(loose.dialog, DWLP_MSGRESULT));
    }
}

TEST(PropertySheetPage, ChildControlNotificationsReachNoHandler)
{
    LoosePage loose;
    ASSERT_NE(nullptr, loose.dialog);
    loose.page.calls.clear();
    for (UINT code : {PSN_APPLY, PSN_KILLACTIVE, PSN_SETACTIVE}) {
        // A control may use the same numbers for notifications of its own, so the code alone does
        // not decide: the sender has to be looked at too, and here it is a child of the page.
        NMHDR header = {::GetDlgItem(loose.dialog, 120), 120, code};
        // Through the dialog, as the control sends it: the dialog answers 0.
        EXPECT_EQ(0, ::SendMessageA(loose.dialog, WM_NOTIFY, 120, reinterpret_cast<LPARAM>(&header)));
        ::SetWindowLongPtrA(loose.dialog, DWLP_MSGRESULT, Untouched);
        EXPECT_FALSE(loose.page.Notify(&header));
    }
    EXPECT_TRUE(loose.page.calls.empty());
    EXPECT_EQ(Untouched, ::GetWindowLongPtrA(loose.dialog, DWLP_MSGRESULT));
}

TEST(PropertySheetPage, TheObjectIsBoundAtInitDialogAndLetGoWithTheWindow)
{
    LoosePage loose;
    ASSERT_NE(nullptr, loose.dialog);
    // The font arrives before WM_INITDIALOG and finds no page.
    ASSERT_FALSE(loose.page.messages.empty());
    EXPECT_EQ(static_cast<UINT>(WM_INITDIALOG), loose.page.messages.front());
    EXPECT_EQ(1, loose.page.Count("InitDialog"));
    EXPECT_EQ(loose.dialog, loose.page.HWindow);

    // Commands and other messages are dispatched from then on.
    ::SendMessageA(loose.dialog, WM_COMMAND, MAKEWPARAM(121, BN_CLICKED), 0);
    EXPECT_EQ(1, loose.page.Count("Command"));

    ::DestroyWindow(loose.dialog);
    // Keeps the destructor of LoosePage from destroying the window a second time.
    loose.dialog = nullptr;
    EXPECT_EQ(nullptr, loose.page.HWindow);
}

TEST(PropertySheetPage, AWindowWithoutAPageIsAnsweredZero)
{
    HWND plain = ::CreateWindowExA(0, "STATIC", "plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   ::GetModuleHandleA(nullptr), nullptr);
    // No page was ever bound to this window and the parameters are zero, so WM_NOTIFY in
    // particular must be answered without reading a header through lParam.
    for (UINT message : {UINT(WM_COMMAND), UINT(WM_SETFONT), UINT(WM_NOTIFY)})
        EXPECT_EQ(0, QVPropertySheetPage::StaticDialogProc(plain, message, 0, 0));
    ::DestroyWindow(plain);
}

TEST(PropertySheetPage, TheRecordNamesTheTemplateAndThePage)
{
    Probe page;
    const PROPSHEETPAGEA& r = page.Record();
    EXPECT_EQ(static_cast<DWORD>(PROPSHEETPAGEA_V1_SIZE), r.dwSize);
    EXPECT_EQ(static_cast<DWORD>(PSP_USECALLBACK), r.dwFlags);
    EXPECT_EQ(nullptr, r.hInstance);
    EXPECT_STREQ(Template, r.pszTemplate);
    // The page pointer in lParam lets the dialog procedure get from the record to the object at
    // WM_INITDIALOG. Until the page is put to use it has neither a handle nor a window.
    EXPECT_EQ(reinterpret_cast<LPARAM>(&page), r.lParam);
    EXPECT_EQ(nullptr, page.Handle());
    EXPECT_EQ(nullptr, page.HWindow);
}

TEST(QVSheet, DeletingTheSheetDeletesEveryPage)
{
    int deaths = 0;
    {
        QVPropertySheet sheet(nullptr, "Never Shown");
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(sheet.AddPage(new Probe(&deaths)));
        EXPECT_EQ(3u, sheet.Pages().entries());
    }
    EXPECT_EQ(3, deaths);
}

TEST(QVSheet, PagesAreFoundByPosition)
{
    QVPropertySheet sheet(nullptr, "Positions");
    Probe* first = new Probe;
    Probe* second = new Probe;
    // Never added, so it may live on the stack; a page given to the sheet must come from new,
    // since the sheet deletes it.
    Probe outside;
    sheet.AddPage(first);
    sheet.AddPage(second);
    EXPECT_EQ(0, sheet.PageIndex(first));
    EXPECT_EQ(1, sheet.PageIndex(second));
    EXPECT_EQ(-1, sheet.PageIndex(&outside));
    EXPECT_EQ(static_cast<DWORD>(PSH_NOAPPLYNOW), sheet.Header().dwFlags);
    EXPECT_STREQ("Positions", sheet.Header().pszCaption);
}

TEST(QVSheet, APageThatRefusesTheApplyKeepsTheSheetOpen)
{
    int deaths = 0;
    bool stillOpen = false;
    int result = 0;
    Probe* refusing = new Probe(&deaths);
    Probe* unseen = new Probe(&deaths);
    refusing->refuseApply = true;
    {
        QVPropertySheet sheet(nullptr, "Refusing Sheet");
        sheet.AddPage(refusing);
        sheet.AddPage(unseen);
        testenv::DialogScript script;
        script
            .On("Refusing Sheet",
                [&](HWND s) {
                    ::PostMessageA(s, PSM_PRESSBUTTON, PSBTN_OK, 0);
                    return true;
                })
            .On("Refusing Sheet", [&](HWND s) {
                // False means not yet: the step is tried again until the first OK has reached
                // Apply. Without this wait refuseApply could be cleared too early, and the first
                // OK would close the sheet.
                if (refusing->Count("Apply") < 1) return false;
                stillOpen = ::IsWindowVisible(s) != FALSE;
                refusing->refuseApply = false;
                ::PostMessageA(s, PSM_PRESSBUTTON, PSBTN_OK, 0);
                return true;
            });
        // Blocks until the sheet closes, so the script has to be complete before this call. The
        // first OK is refused, and the second, posted after refuseApply is cleared, closes the
        // sheet with a positive result.
        result = sheet.Execute();
        EXPECT_TRUE(script.problems.empty()) << script.problems.front();
        EXPECT_EQ(2, refusing->Count("Apply"));
        EXPECT_EQ(1, refusing->Count("OnCreate"));
        // The page never shown was never made, and is deleted all the same.
        EXPECT_EQ(0, unseen->Count("InitDialog"));
        // A sheet runs once.
        EXPECT_EQ(-1, sheet.Execute());
    }
    // Both pages went with the sheet at the brace above, so from here only the copied results may
    // be read, not refusing or unseen.
    EXPECT_TRUE(stillOpen);
    EXPECT_GT(result, 0);
    EXPECT_EQ(2, deaths);
}

TEST(QVSheet, CancelAnswersZeroAndAppliesNothing)
{
    Probe* page = new Probe;
    QVPropertySheet sheet(nullptr, "Cancelled Sheet");
    sheet.AddPage(page);
    testenv::DialogScript script;
    script.On("Cancelled Sheet", [&](HWND s) {
        ::PostMessageA(s, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        return true;
    });
    // Cancelling asks QueryCancel, and the default answer false allows it. The page can still be
    // read below because the sheet that owns it is in scope.
    EXPECT_EQ(0, sheet.Execute());
    EXPECT_TRUE(script.problems.empty());
    EXPECT_EQ(0, page->Count("Apply"));
    EXPECT_EQ(1, page->Count("InitDialog"));
    EXPECT_EQ(1, page->Count("QueryCancel"));
}
