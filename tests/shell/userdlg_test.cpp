// The password and account dialogs, driven under the virtual display.
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qvfile.h"
#include "document/objparnt.h"
#include "shell/password.h"
#include "shell/security.h"
#include "shell/user.h"
#include "shell/userdlg.h"
#include "support/testenv.h"
#include "support/mainframe.h"
#include "link/polltimer.h"
#include "platform/seams.h"
#include <gtest/gtest.h>
#include <deque>
#include <functional>

namespace {

// Lines passed to RecordAudit, oldest first. Only tests that install RecordAudit as the log sink
// fill it, and Dialogs::Reset empties it between tests.
std::vector<std::string> g_audit;
void RecordAudit(const char* line) { g_audit.push_back(line); }
int g_beeps = 0;
BOOL CountBeep(UINT type)
{
    // Only the 0xFFFFFFFF type counts, so a beep of another type leaves the expected totals alone.
    if (type == 0xFFFFFFFF) ++g_beeps;
    return TRUE;
}

// Acts on the dialogs with the captions in order, each once it is the
// enabled (topmost modal) one; whatever is left open afterwards is cancelled.
struct Script {
    struct Step { std::string caption; std::function<void(HWND)> act; };
    // The queue, the problems and the wait count are static because a timer callback gets no
    // pointer to a Script object. It follows that only one Script may be alive at a time.
    static std::deque<Step> steps;
    static std::vector<std::string> problems;
    static int waited;
    // The timer belongs to no window, so this runs from whatever message loop is dispatching, here
    // the loop of the modal dialog under test. The script moves on only while such a loop pumps
    // messages. At most one step runs per tick.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        // Cancelling leftovers works from this list alone. A dialog with another caption would
        // stay open and keep its modal call from returning, so add new captions here.
        static const char* const captions[] = {"Change Password", "Enter Password", "Account Administration",
                                               "Account Properties", "Operator Privileges", "Log On"};
        if (steps.empty()) {
            for (const char* c : captions)
                if (HWND d = testenv::FindOwnWindow(c)) {
                    // A disabled dialog has another modal window above it. It is left until a
                    // later tick finds it enabled, so dialogs close from the top down.
                    if (::IsWindowEnabled(d)) {
                        problems.push_back(std::string("left open: ") + c);
                        ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                    }
                }
            return;
        }
        HWND d = testenv::FindOwnWindow(steps.front().caption.c_str());
        if (!d || !::IsWindowVisible(d) || !::IsWindowEnabled(d)) {
            // A step that never comes gives up, so that no test waits for ever.
            if (++waited > 250) {
                // The 251st missed tick in a row, about five seconds at 20 ms a tick, gives up the
                // whole script. With the queue empty, the next tick cancels whichever known dialog
                // is open, and TearDown reports the recorded problem.
                problems.push_back("never shown: " + steps.front().caption);
                steps.clear();
            }
            return;
        }
        // Each step gets the full waiting allowance, however long the earlier ones took.
        waited = 0;
        // The step is moved out and removed before it acts. If the action pumps messages, a nested
        // Tick then sees the next step and not this one again, and clearing the queue cannot
        // destroy the function that is running.
        Step s = std::move(steps.front());
        steps.pop_front();
        s.act(d);
    }
    // With a null window the system picks the timer id and ignores the 0 passed in, so the
    // returned value must be kept for KillTimer.
    Script() { waited = 0; timer = ::SetTimer(nullptr, 0, 20, &Tick); }
    ~Script()
    {
        ::KillTimer(nullptr, timer);
        // Steps that never ran must not reach the next Script: their actions may refer to locals
        // of a test block that has ended.
        steps.clear();
    }
    // Queues an action for one visit to a dialog. Repeating a caption handles the same dialog
    // again, for instance after a refused entry or after a child dialog has closed. Returning the
    // Script lets calls be chained in the order they should happen.
    Script& On(const char* caption, std::function<void(HWND)> act)
    {
        steps.push_back({caption, std::move(act)});
        return *this;
    }
    UINT_PTR timer;
};
std::deque<Script::Step> Script::steps;
std::vector<std::string> Script::problems;
int Script::waited = 0;

// The click is posted, not sent, so the step's action and Tick return before the dialog handles
// it. Sent, a click that opens another modal dialog would run that dialog's loop inside Tick.
// Posted messages are also fetched ahead of timer messages, so the click is handled before the
// next tick looks at the queue.
void Press(HWND d, int id) { ::PostMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(d, id))); }
std::string Text(HWND d, int id)
{
    // Holds 127 characters and the terminator; longer control text is cut. The longest text read
    // here is a privilege label.
    char buf[128] = "";
    ::GetDlgItemTextA(d, id, buf, sizeof buf);
    return buf;
}
// Builds an action that fills the fields and then presses a button, OK unless told otherwise. The
// fields are captured by value because the action runs long after the caller's braces list is
// gone. Passing IDCANCEL checks that typed text is dropped.
std::function<void(HWND)> Type(std::vector<std::pair<int, std::string>> fields, int press = IDOK)
{
    return [fields, press](HWND d) {
        for (const auto& f : fields) ::SetDlgItemTextA(d, f.first, f.second.c_str());
        Press(d, press);
    };
}
std::vector<std::string> ListTexts(HWND d, int id)
{
    std::vector<std::string> out;
    // A missing list box gives 0 and a failing one gives -1; both leave the result empty.
    LRESULT n = ::SendDlgItemMessageA(d, id, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        // LB_GETTEXT takes no buffer size, so each entry must fit in 127 characters.
        char buf[128] = "";
        ::SendDlgItemMessageA(d, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        out.push_back(buf);
    }
    return out;
}
// Selects an entry as a user would. LB_SETCURSEL sends no notification when called from code, so
// LBN_SELCHANGE is sent by hand; without it the dialog would not learn of the new selection.
void Select(HWND d, const char* text)
{
    // Starting at -1 searches from the top. The whole entry must match, ignoring case. If none
    // does, the result is -1, and LB_SETCURSEL then clears the selection.
    LRESULT i = ::SendDlgItemMessageA(d, AdminList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    ::SendDlgItemMessageA(d, AdminList, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(AdminList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(::GetDlgItem(d, AdminList)));
}

// Gives only the texts, in the order shown, so that one comparison also proves no extra box
// appeared. Captions and flags are checked apart from this.
std::vector<std::string> Boxes()
{
    std::vector<std::string> out;
    for (const auto& b : testenv::MessageBoxes()) out.push_back(b.text);
    return out;
}

// Expected from both the password dialog and the account dialog, so both must keep the same
// wording and the same limits.
const char LengthText[] = "Password must be at least 2 characters and cannot exceed 20 characters.";

// Starts each test with a single account that is both the default and the current user, which is
// the state these tests treat as nobody being logged on by name. Accounts, settings and recorded
// output are global, so they are reset before and after each test.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset();
        fallback = Add("Default User", "plinkor", PRIV_LEVEL_DESIGNER);
        SetDefaultUser(fallback);
        SetCurrentUser(fallback);
    }
    void TearDown() override
    {
        // The text after the check is evaluated only when the check fails, so the first element is
        // not read from an empty vector.
        EXPECT_TRUE(Script::problems.empty()) << Script::problems[0];
        Reset();
        // Must follow Reset, which installs the counting beep again.
        seam::SetMessageBeep(nullptr);
    }
    static void Reset()
    {
        Script::problems.clear();
        // Both pointers refer to accounts in the list, so they are cleared before the list
        // destroys those accounts.
        SetDefaultUser(nullptr);
        SetCurrentUser(nullptr);
        QVUserListCollectables.clearAndDestroy();
        SetSecurityLogSink(nullptr);
        g_audit.clear();
        g_beeps = 0;
        seam::SetMessageBeep(&CountBeep);
        testenv::ClearMessageBoxes();
        ::DeleteFileA(UsersFilePath().data());
        // Starts each test with logging on refused while a named account is on; the log on test
        // switches this over itself.
        WriteSettingString("LogoffOnLogon", "0");
    }
    // Adds an account without the dialogs' checks on name and password, which is why two-letter
    // passwords work here. The list owns the account, so the returned pointer lasts until Reset or
    // until a dialog deletes the account.
    QVUser* Add(const char* name, const char* password, int level)
    {
        QVUser* u = new QVUser(name, QVPassword(password), level);
        QVUserListCollectables.append(u);
        return u;
    }
    QVUser* fallback = nullptr;
};

} // namespace

TEST_F(Dialogs, ChangePasswordKeepsTheLengthRuleWithRetry)
{
    QVPassword out("unchanged");
    {
        Script s;
        // Exactly the upper limit: 20 characters are accepted, and adding one more makes the
        // refused 21.
        const std::string twenty(20, 'k');
        std::vector<std::string> emptied;
        // Records what the fields hold when the dialog comes back after a refusal. Two empty
        // fields give "|", so the expected pair of "|" means both were emptied each time.
        auto check = [&](HWND d) { emptied.push_back(Text(d, PasswordNewField) + "|" + Text(d, PasswordRepeatField)); };
        // Answers are queued before the dialog runs, one for each refusal: the first for one
        // character, the second for 21.
        testenv::QueueMessageBoxAnswer(IDRETRY);
        testenv::QueueMessageBoxAnswer(IDRETRY);
        s.On("Change Password", Type({{PasswordNewField, "a"}, {PasswordRepeatField, "a"}}))
            .On("Change Password", [&](HWND d) { check(d); Type({{PasswordNewField, twenty + "k"}, {PasswordRepeatField, twenty + "k"}})(d); })
            .On("Change Password", [&](HWND d) { check(d); Type({{PasswordNewField, twenty}, {PasswordRepeatField, twenty}})(d); });
        EXPECT_TRUE(RunChangePasswordDialog(nullptr, out));
        EXPECT_EQ(twenty, out.str());
        EXPECT_EQ((std::vector<std::string>{"|", "|"}), emptied);
    }
    EXPECT_EQ((std::vector<std::string>{LengthText, LengthText}), Boxes());
    EXPECT_EQ("Change Password", testenv::MessageBoxes()[0].caption);
    // 0x35 is MB_RETRYCANCEL (0x05) with MB_ICONEXCLAMATION (0x30).
    EXPECT_EQ(0x35u, testenv::MessageBoxes()[0].flags);

    testenv::ClearMessageBoxes();
    {
        Script s;
        // Two characters is the lower limit and passes without a message.
        s.On("Change Password", Type({{PasswordNewField, "ab"}, {PasswordRepeatField, "ab"}}));
        EXPECT_TRUE(RunChangePasswordDialog(nullptr, out));
        EXPECT_EQ("ab", out.str());
    }
    {
        // An unconfirmed password, then Cancel in the message.
        Script s;
        testenv::QueueMessageBoxAnswer(IDCANCEL);
        s.On("Change Password", Type({{PasswordNewField, "abc"}, {PasswordRepeatField, "abd"}}));
        EXPECT_FALSE(RunChangePasswordDialog(nullptr, out));
        // A cancelled change leaves the caller's password as it was, here from the block before.
        EXPECT_EQ("ab", out.str());
    }
    EXPECT_EQ((std::vector<std::string>{"Password not confirmed."}), Boxes());
    {
        Script s;
        // One character is accepted here: the length rule applies to choosing a password, not to
        // entering one.
        s.On("Enter Password", Type({{PasswordEnterField, "x"}}));
        EXPECT_TRUE(RunEnterPasswordDialog(nullptr, out));
        EXPECT_EQ("x", out.str());
    }
    {
        Script s;
        s.On("Enter Password", Type({{PasswordEnterField, "y"}}, IDCANCEL));
        EXPECT_FALSE(RunEnterPasswordDialog(nullptr, out));
        EXPECT_EQ("x", out.str());
    }
}

TEST_F(Dialogs, LockPasswordsAskWhenNobodyIsNamed)
{
    // Mode 0 does not ask and passes only a named user. Mode 1 lets a named user through and asks
    // anyone else. Mode 2 asks even a named user. The "Secret" and "secret" rows show that case
    // matters.
    const struct { bool named; int mode; const char* typed; bool want; bool asked; } checks[] = {
        {false, 1, "Secret", true, true}, {false, 1, "secret", false, true}, {false, 0, "", false, false},
        {true, 1, "", true, false},       {true, 2, "Secret", true, true},   {true, 2, "Other", false, true},
        {true, 0, "", true, false},
    };
    // Ann's own password equals the lock password, and the {true, 1} row of the second table
    // expects it back without anything typed.
    QVUser* ann = Add("Ann", "Secret", 2);
    for (const auto& c : checks) {
        SetCurrentUser(c.named ? ann : fallback);
        Script s;
        bool asked = false;
        s.On("Enter Password", [&](HWND d) { asked = true; Type({{PasswordEnterField, c.typed}})(d); });
        EXPECT_EQ(c.want, CheckLockPassword(QVPassword("Secret"), nullptr, c.mode)) << c.named << c.mode << c.typed;
        // When no dialog came up, the step is still waiting in the queue and is dropped here.
        if (!c.asked) Script::steps.clear();
        EXPECT_EQ(c.asked, asked) << c.named << c.mode;
    }
    // Getting one: mode 2 always asks; mode 1 asks only without a named account.
    const struct { bool named; int mode; bool want; const char* result; } gets[] = {
        {true, 2, true, "Typed"}, {false, 1, true, "Typed"}, {true, 1, true, "Secret"}, {false, 0, false, "old"}};
    for (const auto& g : gets) {
        SetCurrentUser(g.named ? ann : fallback);
        Script s;
        s.On("Change Password", Type({{PasswordNewField, "Typed"}, {PasswordRepeatField, "Typed"}}));
        QVPassword out("old");
        EXPECT_EQ(g.want, GetLockPassword(out, nullptr, g.mode));
        EXPECT_EQ(g.result, out.str());
        Script::steps.clear();
    }
}

TEST_F(Dialogs, LogOnFindsTheAccountOrNone)
{
    QVUser* ann = Add("Ann Lee", "pw", PRIV_LEVEL_SUPERVISOR);
    QVUser* bob = Add("Bob", "pw", PRIV_LEVEL_DESIGNER);
    SetSecurityLogSink(&RecordAudit);
    {
        Script s;
        // "ann" is meant to reach "Ann Lee" by its first word and in any case, so only the
        // password makes this attempt fail. The failure beeps once, writes one audit line and
        // leaves the current user alone.
        s.On("Log On", Type({{LogonName, "ann"}, {LogonPassword, "wrong"}}));
        CmLogOn(nullptr);
    }
    EXPECT_EQ(fallback, GetCurrentUser());
    EXPECT_EQ((std::vector<std::string>{"Failed log on attempt!\n"}), g_audit);
    EXPECT_EQ(1, g_beeps);
    {
        Script s;
        s.On("Log On", Type({{LogonName, "ann"}, {LogonPassword, "pw"}}));
        CmLogOn(nullptr);
    }
    EXPECT_EQ(ann, GetCurrentUser());
    {
        // Disabled while a named account is on, unless the setting allows it.
        Script s;
        // No step is queued, so a dialog appearing here would be cancelled by Tick and reported as
        // left open, failing the test in TearDown.
        CmLogOn(nullptr);
        WriteSettingBool("LogoffOnLogon", true);
        s.On("Log On", Type({{LogonName, "Bob"}, {LogonPassword, "pw"}}));
        CmLogOn(nullptr);
    }
    EXPECT_EQ(bob, GetCurrentUser());
    {
        Script s;
        s.On("Log On", Type({{LogonName, "Bob"}, {LogonPassword, "nothing"}}, IDCANCEL));
        // Cancel returns the account passed in, not null, so the caller keeps its current user.
        EXPECT_EQ(bob, RunLogonDialog(nullptr, bob));
        // The default account by its name and password.
        s.On("Log On", Type({{LogonName, "Default"}, {LogonPassword, "plinkor"}}));
        CmLogOn(nullptr);
    }
    EXPECT_EQ(fallback, GetCurrentUser());
    // Switching from Ann to Bob logs her forced log off before his log on. The cancelled dialog
    // adds no line, and neither does logging on to the default account.
    EXPECT_EQ((std::vector<std::string>{"Failed log on attempt!\n", "Ann Lee - Logged ON\n", "Ann Lee - Forced log OFF\n",
                                        "Bob - Logged ON\n", "Bob - Forced log OFF\n"}),
              g_audit);
    {
        // Log on with a change of password saves the file.
        Script s;
        // The box is ticked before OK is pressed, so the change dialog follows once the old
        // password has been accepted.
        s.On("Log On", [](HWND d) {
             ::CheckDlgButton(d, LogonChangePassword, BST_CHECKED);
             Type({{LogonName, "Bob"}, {LogonPassword, "pw"}})(d);
         }).On("Change Password", Type({{PasswordNewField, "newer"}, {PasswordRepeatField, "newer"}}));
        EXPECT_EQ(bob, RunLogonDialog(nullptr, fallback));
    }
    EXPECT_EQ("newer", bob->Password().str());
    // Reset deleted the users file, so its presence shows that it was written during this test.
    EXPECT_TRUE(testenv::Exists(UsersFilePath().str()));
}

TEST_F(Dialogs, EveryNameTheAccountDialogTakesCanLogOn)
{
    // The longest name the account dialog accepts, one word, so that only
    // the whole name matches.
    const std::string longest(50, 'n');
    QVUser* made = nullptr;
    {
        Script s;
        s.On("Account Properties", Type({{UserName, longest}, {UserPassword, "goodpw"}}));
        made = RunNewUserDialog(nullptr, PRIV_LEVEL_SUPERUSER);
    }
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(longest, made->Name().str());
    // The list takes over the new account, which makes it findable for the log on below and lets
    // Reset free it.
    QVUserListCollectables.append(made);
    {
        Script s;
        s.On("Log On", Type({{LogonName, longest}, {LogonPassword, "goodpw"}}));
        EXPECT_EQ(made, RunLogonDialog(nullptr, fallback));
    }
}

TEST_F(Dialogs, ASupervisorAdministersLowerAccounts)
{
    QVUser* sue = Add("Sue Supervisor", "pw", PRIV_LEVEL_SUPERVISOR);
    Add("Dan Designer", "pw", PRIV_LEVEL_DESIGNER);
    QVUser* olga = Add("Olga", "pw", PRIV_LEVEL_OPERATOR);
    SetCurrentUser(sue);
    SetSecurityLogSink(&RecordAudit);
    std::vector<std::string> listed, levels, afterAdd;
    bool buttonsOff = false;
    {
        Script s;
        // While Account Properties is open, its owner is disabled, so the next step with this
        // caption waits until the child has closed.
        s.On("Account Administration", [&](HWND d) {
             listed = ListTexts(d, AdminList);
             buttonsOff = !::IsWindowEnabled(::GetDlgItem(d, AdminDelete)) && !::IsWindowEnabled(::GetDlgItem(d, AdminEdit));
             Press(d, AdminNew);
         })
            .On("Account Properties", [&](HWND d) {
                for (int i = 0; i < ::SendDlgItemMessageA(d, UserLevel, CB_GETCOUNT, 0, 0); ++i) {
                    char buf[64] = "";
                    ::SendDlgItemMessageA(d, UserLevel, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
                    levels.push_back(buf);
                }
                ::SendDlgItemMessageA(d, UserLevel, CB_SETCURSEL, 1, 0);
                // Only the name is typed, so Carl keeps the password the dialog offered. Index 1,
                // chosen just before, is Operator.
                Type({{UserName, "Carl"}})(d);
            })
            .On("Account Administration", [&](HWND d) {
                afterAdd = ListTexts(d, AdminList);
                Select(d, "Sue Supervisor - Supervisor");
                Press(d, AdminDelete);
            })
            .On("Account Administration", [&](HWND d) {
                // Only the second deletion asks a question, so the Yes is queued here and not
                // earlier, where the refusal message for Sue's own account could use it up.
                testenv::QueueMessageBoxAnswer(IDYES);
                Select(d, "Olga - Operator");
                Press(d, AdminDelete);
            })
            .On("Account Administration", [&](HWND d) { ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0); });
        CmEditUserList(nullptr);
    }
    // Four accounts exist, but the default account and Dan are designers, above Sue's level, and
    // are not listed. The level choices stop at Supervisor in the same way.
    EXPECT_EQ((std::vector<std::string>{"Sue Supervisor - Supervisor", "Olga - Operator"}), listed);
    EXPECT_TRUE(buttonsOff);
    EXPECT_EQ((std::vector<std::string>{"No Access", "Operator", "Supervisor"}), levels);
    EXPECT_EQ((std::vector<std::string>{"Sue Supervisor - Supervisor", "Olga - Operator", "Carl - Operator"}), afterAdd);
    EXPECT_EQ((std::vector<std::string>{"You cannot delete your own account.",
                                        "Are you sure you want to remove \"Olga\"?"}),
              Boxes());
    EXPECT_EQ("User Account Administration", testenv::MessageBoxes()[0].caption);
    // 0x30 is an exclamation icon with a single OK button; 0x24 on the next check is MB_YESNO
    // (0x04) with MB_ICONQUESTION (0x20).
    EXPECT_EQ(0x30u, testenv::MessageBoxes()[0].flags);
    EXPECT_EQ(0x24u, testenv::MessageBoxes()[1].flags);
    // The address is only compared, not followed, as the account may already be destroyed.
    EXPECT_FALSE(QVUserListCollectables.containsReference(olga));
    EXPECT_EQ((std::vector<std::string>{"Sue Supervisor - Editing user database\n"}), g_audit);
    // Escape after a change reported it: the file holds Carl.
    QVUserListCollectables.clearAndDestroy();
    SetDefaultUser(nullptr);
    SetCurrentUser(nullptr);
    LoadUsers();
    // Carl's password was random and the test never saw it, so it is read from the last loaded
    // account, the place a newly added one takes.
    ASSERT_NE(nullptr, FindUser("Carl", UserList().back()->Password().data()));
    // The default account, Sue, Dan and Carl; Olga must be gone from the file too.
    EXPECT_EQ(4u, UserList().size());
    EXPECT_EQ(4u, UserList().back()->Password().length());
}

TEST_F(Dialogs, TheInitialAccountCannotBeDeletedAndUnchangedClosesReportNothing)
{
    QVUser* sue = Add("Susan", "pw", PRIV_LEVEL_SUPERUSER);
    QVUser* first = Add("First", "pw", PRIV_LEVEL_OPERATOR);
    SetCurrentUser(sue);
    // The default pointer on a listed account: an initial account that can be selected.
    SetDefaultUser(first);
    {
        Script s;
        // The two commands go straight to the dialog because its buttons are disabled without a
        // selection. Each must beep, which makes the count of 2 checked below.
        s.On("Account Administration", [&](HWND d) {
             // Nothing selected: a beep.
             ::SendMessageA(d, WM_COMMAND, AdminDelete, 0);
             ::SendMessageA(d, WM_COMMAND, AdminEdit, 0);
             Select(d, "First - Operator");
             Press(d, AdminDelete);
         }).On("Account Administration", [](HWND d) { ::PostMessageA(d, WM_CLOSE, 0, 0); });
        // The refused deletion changed nothing, so the dialog reports no change.
        EXPECT_FALSE(RunAdminDialog(nullptr));
    }
    EXPECT_EQ((std::vector<std::string>{"You cannot delete the initial user account."}), Boxes());
    EXPECT_EQ(2, g_beeps);
    EXPECT_TRUE(QVUserListCollectables.containsReference(first));
    // Editing one's own level takes effect through the close box too.
    {
        Script s;
        s.On("Account Administration", [&](HWND d) {
             // Index 2 in the level list is Supervisor, so this lowers Susan from Super User while
             // she is the current user.
             Select(d, "Susan - Super User");
             Press(d, AdminEdit);
         })
            .On("Account Properties", [](HWND d) {
                ::SendDlgItemMessageA(d, UserLevel, CB_SETCURSEL, 2, 0);
                Press(d, IDOK);
            })
            .On("Account Administration", [](HWND d) { ::PostMessageA(d, WM_CLOSE, 0, 0); });
        EXPECT_TRUE(RunAdminDialog(nullptr));
    }
    EXPECT_EQ(PRIV_LEVEL_SUPERVISOR, sue->Level());
    // The lower level counts at once, without logging on again.
    EXPECT_FALSE(HasPrivilege(PRIV_DESIGNER_BIT));
}

TEST_F(Dialogs, AccountPropertiesRefuseBadNamesAndPasswords)
{
    QVUser* made = nullptr;
    std::vector<std::string> shown;
    {
        Script s;
        // Makes an action that first records the password field as the dialog shows it, then types
        // the given pair. The strings are copied because the action outlives this call; only the
        // record is shared with the test.
        auto attempt = [&](std::string name, std::string password) {
            return [&shown, name, password](HWND d) {
                shown.push_back(Text(d, UserPassword));
                Type({{UserName, name}, {UserPassword, password}})(d);
            };
        };
        // Five attempts fail, each for one reason: a name of 3 characters, passwords of 1 and 21,
        // the default account's password, and a name of 51. The sixth has a password of exactly 20
        // and passes. The messages expected below follow this order.
        s.On("Account Properties", attempt("Ann", "goodpw"))
            .On("Account Properties", attempt("Annabel", "g"))
            .On("Account Properties", attempt("Annabel", "123456789012345678901"))
            .On("Account Properties", attempt("Annabel", "plinkor"))
            .On("Account Properties", attempt(std::string(51, 'n'), "goodpw"))
            .On("Account Properties", attempt("Annabel", "12345678901234567890"));
        made = RunNewUserDialog(nullptr, PRIV_LEVEL_SUPERUSER);
    }
    ASSERT_NE(nullptr, made);
    EXPECT_EQ("Annabel", made->Name().str());
    EXPECT_EQ("12345678901234567890", made->Password().str());
    // No level was chosen, so the new account gets the lowest.
    EXPECT_EQ(0, made->Level());
    EXPECT_EQ(4u, shown[0].size()) << "a new account is offered a random password";
    const char nameText[] = "Name must be at least 4 characters and cannot exceed 50 characters.";
    EXPECT_EQ((std::vector<std::string>{nameText, LengthText, LengthText,
                                        "An account cannot be given the default password.", nameText}),
              Boxes());
    EXPECT_EQ("Edit User Properties", testenv::MessageBoxes()[0].caption);

    // An existing account shows stars; nothing typed there counts without a new password.
    QVUserListCollectables.append(made);
    std::string stars;
    {
        Script s;
        s.On("Account Properties", [&](HWND d) {
            stars = Text(d, UserPassword);
            Type({{UserPassword, "x"}})(d);
        });
        // The typed "x" would break the length rule, yet no message is queued for: the field is
        // ignored and the dialog reports no change.
        EXPECT_FALSE(RunEditUserDialog(nullptr, made, PRIV_LEVEL_SUPERUSER));
    }
    EXPECT_EQ(std::string(20, '*'), stars);
    EXPECT_EQ("12345678901234567890", made->Password().str());
    std::string offered;
    {
        Script s;
        // Two steps are needed because the press is only posted: the offered password is in the
        // field by the next visit, not when this action ends.
        s.On("Account Properties", [&](HWND d) { Press(d, UserNewPassword); })
            .On("Account Properties", [&](HWND d) {
                offered = Text(d, UserPassword);
                Press(d, IDOK);
            });
        EXPECT_TRUE(RunEditUserDialog(nullptr, made, PRIV_LEVEL_SUPERUSER));
    }
    EXPECT_EQ(offered, made->Password().str());
    EXPECT_EQ(4u, offered.size());
}

TEST_F(Dialogs, OperatorPrivilegesHoldTheCheckedBitsOnly)
{
    const char* labels[7] = {"Access control mode.", "Close the application.", "Close or switch the running view.",
                             "Run hardware diagnostics.", "Interact with the terminal window.",
                             "Change terminal settings.", "Access the online help system."};
    std::vector<std::string> seen, checked;
    // The low byte 0x25 is binary 0010 0101, so boxes 0, 2 and 5 start checked. The higher bits
    // have no box and must be gone from the result, which is 0 once all boxes are cleared.
    unsigned long mask = 0xFFFFFF25ul;
    {
        Script s;
        s.On("Operator Privileges", [&](HWND d) {
            for (int i = 0; i < 7; ++i) {
                seen.push_back(Text(d, AuthorizationFirstBox + i));
                if (::IsDlgButtonChecked(d, AuthorizationFirstBox + i)) checked.push_back(seen.back());
                ::CheckDlgButton(d, AuthorizationFirstBox + i, BST_UNCHECKED);
            }
            Press(d, IDOK);
        });
        EXPECT_TRUE(RunAuthorizationDialog(nullptr, mask));
    }
    EXPECT_EQ(std::vector<std::string>(labels, labels + 7), seen);
    EXPECT_EQ((std::vector<std::string>{labels[0], labels[2], labels[5]}), checked);
    EXPECT_EQ(0u, mask);
    {
        Script s;
        s.On("Operator Privileges", [](HWND d) {
            ::CheckDlgButton(d, 101, BST_CHECKED);
            ::CheckDlgButton(d, 106, BST_CHECKED);
            Press(d, IDOK);
        });
        EXPECT_TRUE(RunAuthorizationDialog(nullptr, mask));
    }
    // Boxes 101 and 106 stand for bits 1 and 6: 0x02 + 0x40 = 0x42.
    EXPECT_EQ(0x42u, mask);
    {
        Script s;
        s.On("Operator Privileges", [](HWND d) { Press(d, IDCANCEL); });
        EXPECT_FALSE(RunAuthorizationDialog(nullptr, mask));
    }
    EXPECT_EQ(0x42u, mask);
    // Through the command: saved as the profile's value.
    QVUser* sue = Add("Sue", "pw", PRIV_LEVEL_SUPERVISOR);
    SetCurrentUser(sue);
    {
        Script s;
        s.On("Operator Privileges", [](HWND d) {
            for (int i = 0; i < 7; ++i) ::CheckDlgButton(d, AuthorizationFirstBox + i, BST_UNCHECKED);
            Press(d, IDOK);
        });
        CmEditOperatorPrivileges(nullptr);
    }
    // The fallback is 1, so reading 0 proves the value was really stored.
    EXPECT_EQ(0, ReadSettingInt("Profile", 1));
    EXPECT_EQ(0u, GetOperatorPrivileges());
    // Reset does not touch this setting or the loaded privileges, so the test undoes both itself
    // and later tests do not inherit an empty mask.
    WriteSettingString("Profile", nullptr);
    LoadOperatorPrivileges();
}

namespace {
std::vector<std::string> g_topics;
BOOL RecordHelp(HWND, const char*, UINT command, ULONG_PTR data)
{
    // The data is a string pointer only for commands that take a keyword, so it is read for this
    // one alone. The text is copied because the pointer need not outlast the call.
    if (command == HELP_PARTIALKEY) g_topics.push_back(reinterpret_cast<const char*>(data));
    return TRUE;
}
} // namespace

TEST_F(Dialogs, EachDialogOpensItsHelpTopic)
{
    QVFrameWindow* frame = testenv::OpenTestFrame();
    ASSERT_NE(nullptr, frame);
    seam::SetWinHelp(&RecordHelp);
    g_topics.clear();
    // Queues one step just before its dialog is run. Help is sent, so the topic is recorded before
    // the posted Cancel closes the dialog.
    auto helpThenCancel = [](const char* caption) {
        Script::steps.push_back({caption, [](HWND d) {
                                     ::SendMessageA(d, WM_COMMAND, AccountHelp, 0);
                                     Press(d, IDCANCEL);
                                 }});
    };
    QVPassword out;
    unsigned long mask = 1;
    {
        Script s;
        helpThenCancel("Change Password");
        RunChangePasswordDialog(nullptr, out);
        helpThenCancel("Enter Password");
        RunEnterPasswordDialog(nullptr, out);
        helpThenCancel("Account Administration");
        RunAdminDialog(nullptr);
        helpThenCancel("Account Properties");
        RunNewUserDialog(nullptr, 2);
        helpThenCancel("Operator Privileges");
        RunAuthorizationDialog(nullptr, mask);
        helpThenCancel("Log On");
        RunLogonDialog(nullptr, fallback);
    }
    seam::SetWinHelp(nullptr);
    testenv::CloseTestFrame(frame);
    StopPollTimer();
    EXPECT_EQ((std::vector<std::string>{"Change Password Dialog", "Enter Password Dialog", "Account Administration Dialog",
                                        "Account Properties Dialog", "Operator Privileges Dialog", "Log On Dialog"}),
              g_topics);
}

TEST_F(Dialogs, ALockedBlockRefusesAWrongPassword)
{
    QVParentObject block;
    block.SetBlockFlags(BlockPassword | BlockSingleClick);
    block.SetPassword("Secret");
    {
        Script s;
        s.On("Enter Password", Type({{PasswordEnterField, "wrong"}}));
        GestureInfo open = {5, 0, 0, 1};
        block.Gesture(&open);
    }
    // A wrong password beeps once and leaves the block's window unopened.
    EXPECT_EQ(1, g_beeps);
    EXPECT_EQ(0, block.GetBlockFlags() & BlockWindowOpen);
    {
        Script s;
        s.On("Enter Password", Type({{PasswordEnterField, "wrong"}}));
        // Asking for the properties goes through the same password check, so a wrong one gives a
        // refusal and a second beep.
        EXPECT_FALSE(block.Query(QueryHasProperties));
    }
    EXPECT_EQ(2, g_beeps);
    {
        Script s;
        s.On("Enter Password", Type({{PasswordEnterField, "Secret"}}));
        EXPECT_TRUE(block.Query(QueryHasProperties));
    }
    EXPECT_EQ(2, g_beeps);
    // Without the flag nothing is asked.
    block.SetBlockFlags(BlockSingleClick);
    // No Script is alive here to answer a dialog, so this call must return without opening one.
    EXPECT_TRUE(block.Query(QueryHasProperties));
}
