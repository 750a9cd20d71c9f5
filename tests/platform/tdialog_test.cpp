// Dialogs from templates built in memory: modeless OK/Cancel, modal dialogs
// ended from a timer, item helpers, set-up, and missing templates.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include "platform/tapp.h"
#include "platform/tdialog.h"
#include "platform/tframe.h"
#include "support/testenv.h"

namespace {

// Exercises TDialog on templates built in memory, with real windows and messages. The fixture
// holds the application and a six-item template; TTestDialog counts the calls to its virtual
// methods and can have a timer send one command after set-up. Modeless tests call Create and then
// send clicks, commands or keys, while modal tests block in Execute until a timer ends the dialog.
// EndTimerWith must be set before Create or Execute, because SetupWindow reads it once.
constexpr int ID_TEXT = 100;
constexpr int ID_NUMBER = 101;
constexpr int ID_CHECK = 102;
constexpr int ID_THROW = 103;

// Hidden unless a test needs the focus: under the virtual display every shown
// top-level window costs time when it goes.
TDialogTemplate MakeTemplate(bool visible = false)
{
    TDialogTemplate t("Test Dialog", 10, 10, 180, 90,
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | (visible ? WS_VISIBLE : 0));
    // These six items are the count InMemoryTemplateHoldsItsItems expects. The static text begins
    // as "initial", so reading back "set up" proves that SetupWindow ran after the items were
    // made.
    t.AddStatic(ID_TEXT, "initial", 8, 8, 160, 10)
     .AddEdit(ID_NUMBER, "", 8, 22, 60, 12)
     .AddCheckBox(ID_CHECK, "Check", 8, 38, 80, 10)
     .AddButton(ID_THROW, "Throw", 100, 38, 50, 14)
     .AddButton(IDOK, "OK", 30, 64, 50, 14, true)
     .AddButton(IDCANCEL, "Cancel", 100, 64, 50, 14);
    return t;
}

class TTestDialog : public TDialog {
public:
    // Tests pass a TDialogTemplate, which converts to the pointer. In each test the template is
    // declared before the dialog and so outlives it.
    TTestDialog(TWindow* parent, const DLGTEMPLATE* t) : TDialog(parent, t) {}
    int SetupCalls = 0, OkCalls = 0, CancelCalls = 0, CanCloseCalls = 0;
    bool AllowClose = true;
    UINT EndTimerWith = 0; // a command the timer sends, 0 for none

    // Counts before it answers, so a refused close is counted as well.
    bool CanClose() override { ++CanCloseCalls; return AllowClose; }
    void CmOk() override { ++OkCalls; TDialog::CmOk(); }
    void CmCancel() override { ++CancelCalls; TDialog::CmCancel(); }

protected:
    // The timer starts only for a nonzero EndTimerWith; dialogs that leave it at 0 stay open until
    // the test itself acts.
    void SetupWindow() override
    {
        TDialog::SetupWindow();
        ++SetupCalls;
        SetDlgItemText(ID_TEXT, "set up");
        if (EndTimerWith) SetTimer(1, 20);
    }
    void EvTimer(UINT id)
    {
        // Stopped before the command goes out, because the command may destroy the window or
        // throw. It also makes the timer fire once, so a refused OK is not repeated and
        // CanCloseCalls stays at 1.
        KillTimer(id);
        SendMessage(WM_COMMAND, EndTimerWith);
    }
    void CmThrow() { throw std::logic_error("dialog handler"); }

    DECLARE_RESPONSE_TABLE(TTestDialog);
};

// CmOk and CmCancel need no entries: they are virtual, and the routing in TDialog reaches the
// overrides.
DEFINE_RESPONSE_TABLE1(TTestDialog, TDialog)
    EV_WM_TIMER,
    EV_COMMAND(ID_THROW, CmThrow),
END_RESPONSE_TABLE;

class DialogTest : public ::testing::Test {
protected:
    DialogTest() : app("DialogTest"), tmpl(MakeTemplate()) {}
    TApplication app;
    TDialogTemplate tmpl;
};

TEST_F(DialogTest, InMemoryTemplateHoldsItsItems)
{
    EXPECT_EQ(6, tmpl.Count());
    // MakeTemplate passes no DS_SETFONT, so the template class has to add it.
    EXPECT_TRUE(tmpl.Get()->style & DS_SETFONT);
}

TEST_F(DialogTest, ModelessDialogRunsSetupAndItsItemHelpersWork)
{
    TTestDialog dlg(nullptr, tmpl);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(1, dlg.SetupCalls);
    EXPECT_FALSE(dlg.IsModal());
    EXPECT_EQ("Test Dialog", dlg.GetWindowText());
    EXPECT_EQ("set up", dlg.GetDlgItemText(ID_TEXT));

    dlg.SetDlgItemInt(ID_NUMBER, -42);
    bool ok = false;
    EXPECT_EQ(-42, dlg.GetDlgItemInt(ID_NUMBER, &ok));
    EXPECT_TRUE(ok);
    dlg.SetDlgItemText(ID_NUMBER, "abc");
    // ok is still true from the read of -42, so false here shows that a failed conversion writes
    // it.
    dlg.GetDlgItemInt(ID_NUMBER, &ok);
    EXPECT_FALSE(ok);

    dlg.CheckDlgButton(ID_CHECK, BST_CHECKED);
    EXPECT_EQ((UINT)BST_CHECKED, dlg.IsDlgButtonChecked(ID_CHECK));
    // The box was just checked, so one simulated click toggles it back to unchecked.
    dlg.SendDlgItemMessage(ID_CHECK, BM_CLICK);
    EXPECT_EQ((UINT)BST_UNCHECKED, dlg.IsDlgButtonChecked(ID_CHECK));
    EXPECT_TRUE(dlg.GetDlgItem(IDOK) != nullptr);
}

TEST_F(DialogTest, ModelessOkAsksCanCloseAndCancelDoesNot)
{
    TTestDialog dlg(nullptr, tmpl);
    ASSERT_TRUE(dlg.Create());

    dlg.AllowClose = false;
    dlg.SendDlgItemMessage(IDOK, BM_CLICK); // a real click on the button
    EXPECT_EQ(1, dlg.OkCalls);
    EXPECT_EQ(1, dlg.CanCloseCalls);
    EXPECT_TRUE(dlg.IsWindow());

    dlg.AllowClose = true;
    dlg.SendMessage(WM_COMMAND, IDOK);
    EXPECT_FALSE(dlg.HWindow);
    EXPECT_EQ(IDOK, dlg.GetReturnValue());

    // Made again; Cancel (here the close box) ends it without asking.
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(2, dlg.SetupCalls);
    dlg.SendMessage(WM_CLOSE); // the dialog manager posts IDCANCEL
    // IDCANCEL was posted, not sent, so the dialog stays until the queue is pumped.
    app.PumpWaitingMessages();
    EXPECT_FALSE(dlg.HWindow);
    EXPECT_EQ(1, dlg.CancelCalls);
    // Both calls come from OK, one refused and one accepted; Cancel added none.
    EXPECT_EQ(2, dlg.CanCloseCalls);
    EXPECT_EQ(IDCANCEL, dlg.GetReturnValue());
}

TEST_F(DialogTest, ModelessDialogGetsItsKeysFromTheApplicationLoop)
{
    TDialogTemplate shown = MakeTemplate(true);
    TTestDialog dlg(nullptr, shown);
    ASSERT_TRUE(dlg.Create());
    ::SetFocus(dlg.GetDlgItem(ID_NUMBER));
    // Escape in the edit box is a dialog key: IsDialogMessage makes it IDCANCEL.
    MSG msg = {dlg.GetDlgItem(ID_NUMBER), WM_KEYDOWN, VK_ESCAPE, 1};
    // True means the message was used up as a dialog key and must not be dispatched again.
    EXPECT_TRUE(app.ProcessAppMsg(msg));
    EXPECT_EQ(1, dlg.CancelCalls);
    EXPECT_FALSE(dlg.HWindow);
}

struct ModalCase {
    UINT command;
    bool allowClose;
    int expected;
};

// A timer callback gets no context argument, so the dialog is reached through this global. It is
// set only around Execute and owns nothing.
TDialog* CurrentDialog = nullptr;
void CALLBACK CancelCurrentDialog(HWND, UINT, UINT_PTR, DWORD)
{
    if (CurrentDialog && CurrentDialog->HWindow) ::PostMessageA(CurrentDialog->HWindow, WM_COMMAND, IDCANCEL, 0);
}

class ModalDialogTest : public DialogTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(ModalDialogTest, EndedFromATimer)
{
    const ModalCase& c = GetParam();
    TFrameWindow owner(nullptr, "owner");
    ASSERT_TRUE(owner.Create());
    TTestDialog dlg(&owner, tmpl);
    dlg.EndTimerWith = c.command;
    dlg.AllowClose = c.allowClose;
    // Whatever happens, a later timer cancels, so the test never blocks.
    CurrentDialog = &dlg;
    // With no window the id passed in is ignored; the returned one is needed to stop the timer.
    UINT_PTR fallback = ::SetTimer(nullptr, 0, 300, &CancelCurrentDialog);
    EXPECT_EQ(c.expected, dlg.Execute());
    ::KillTimer(nullptr, fallback);
    CurrentDialog = nullptr;
    EXPECT_EQ(1, dlg.SetupCalls);
    // A cancel from the fallback timer does not ask, so a refused OK still leaves the count at 1.
    EXPECT_EQ(c.command == IDOK ? 1 : 0, dlg.CanCloseCalls);
    EXPECT_FALSE(dlg.HWindow);
    EXPECT_FALSE(dlg.IsModal());
    EXPECT_TRUE(owner.IsWindowEnabled()); // the owner is given back
}

// In the third case OK is refused after about 20 ms, the dialog stays open, and the fallback
// cancels it at about 300 ms, so Execute returns IDCANCEL.
INSTANTIATE_TEST_SUITE_P(Commands, ModalDialogTest,
                         ::testing::Values(ModalCase{IDOK, true, IDOK}, ModalCase{IDCANCEL, true, IDCANCEL},
                                           ModalCase{IDOK, false, IDCANCEL}));

TEST_F(DialogTest, ExceptionInAModalHandlerEndsTheDialogAndComesOutOfExecute)
{
    TTestDialog dlg(nullptr, tmpl);
    dlg.EndTimerWith = ID_THROW;
    // The exception starts inside a window procedure, yet must reach the caller of Execute with
    // the window already gone.
    EXPECT_THROW(dlg.Execute(), std::logic_error);
    EXPECT_FALSE(dlg.HWindow);
}

TEST_F(DialogTest, MissingTemplateResourceFailsWithoutHanging)
{
    TDialog named(nullptr, "NO_SUCH_DIALOG_TEMPLATE");
    // -1 cannot be mistaken for a button's id such as IDOK (1) or IDCANCEL (2).
    EXPECT_EQ(-1, named.Execute());
    EXPECT_FALSE(named.Create());
    EXPECT_FALSE(named.HWindow);
}

TEST_F(DialogTest, DialogIsAChildObjectOfItsParentUntilItGoes)
{
    TFrameWindow owner(nullptr, "owner");
    ASSERT_TRUE(owner.Create());
    {
        TTestDialog dlg(&owner, tmpl);
        // The constructor already enters the dialog in the owner's list, before any window exists;
        // leaving the block takes it out again.
        EXPECT_EQ(1u, owner.NumChildren());
        ASSERT_TRUE(dlg.Create());
        // The dialog is a popup, so the system links it to the frame as its owner, not as its
        // parent window.
        EXPECT_EQ(owner.HWindow, ::GetWindow(dlg.HWindow, GW_OWNER));
    }
    EXPECT_EQ(0u, owner.NumChildren());
}

} // namespace
