/*
 * Runs the account dialogs modally and hands their results back to the caller. The Run functions
 * at the end wrap the parent handle in a TWindow, execute one dialog class and turn its closing
 * code into a return value. Properties, privileges and Log On write through pointers given to
 * their constructors, and do so in CmOk, so a cancelled dialog leaves the caller's data alone.
 * Administration works directly on the shared account list instead, and opens the properties
 * dialog through the same Run functions. IDOK from the administration and properties dialogs means
 * that something changed, not merely that OK was pressed.
 */
#include "shell/userdlg.h"
#include "link/qvglobal.h"
#include "link/winhelp.h"
#include "platform/tdialog.h"
#include "shell/password.h"
#include "shell/security.h"
#include "shell/user.h"
#include "platform/seams.h"
#include <cstdio>

namespace {

// The row index ties a label and its bit to a check box: row 3 is control AuthorizationFirstBox +
// 3, that is 103, and bit 0x08. Reordering the rows moves the labels on screen but leaves the
// meaning of a stored mask as it is.
const struct { unsigned long bit; const char* label; } OperatorRows[7] = {
    {0x01, "Access control mode."},
    {0x02, "Close the application."},
    {0x04, "Close or switch the running view."},
    {0x08, "Run hardware diagnostics."},
    {0x10, "Interact with the terminal window."},
    {0x20, "Change terminal settings."},
    {0x40, "Access the online help system."},
};

constexpr int MinNameLength = 4;
constexpr int MaxNameLength = 50;

// Without a parent the main window becomes the owner.
HWND OwnerOf(HWND parent) { return parent ? parent : GetMainWindowHandle(); }

// The size counts the terminating zero and is capped at the 64-byte buffer, so at most 63
// characters come back whatever the caller asks for.
RWCString FieldText(const TWindow& dialog, int id, int size)
{
    char buf[64] = "";
    dialog.GetDlgItemText(id, buf, size < static_cast<int>(sizeof buf) ? size : static_cast<int>(sizeof buf));
    return buf;
}

// Compares contents without consulting PasswordCaseSensitive, so a change of letter case alone
// still counts as a change.
bool SameBytes(const RWCString& a, const RWCString& b) { return a.str() == b.str(); }

// ---------------------------------------------------------------- properties

class UserDialog : public TDialog {
public:
    // The account is passed as a pointer to the caller's pointer: null there means that a new
    // account is wanted, which CmOk then allocates and stores in the same place.
    UserDialog(TWindow* parent, QVUser** account, int highest)
        : TDialog(parent, "USER_PROPERTIES"), user(account), highestLevel(highest) {}
protected:
    void SetupWindow() override
    {
        TDialog::SetupWindow();
        CenterWindow(HWindow);
        QVUser* u = *user;
        if (!u) {
            SetDlgItemText(UserName, "");
            // A new account starts with a generated password already in the field, which also sets
            // newPassword and so makes CmOk check and store it.
            NewPassword();
        } else {
            SetDlgItemText(UserName, u->Name().data());
            // The asterisks show only the length of the stored password. While newPassword is
            // false CmOk does not store the field, so they cannot replace the real password.
            SetDlgItemText(UserPassword, std::string(u->Password().length(), '*').c_str());
        }
        FillPrivilegeCombo(GetDlgItem(UserLevel), u ? u->Level() : 0, highestLevel);
    }
    // Checks everything before touching the account, so a refused name or password leaves the
    // dialog open and the account unchanged. Only fields that differ are then written, and closing
    // with IDCANCEL when none did tells the caller that there is nothing to save.
    void CmOk() override
    {
        // Read beyond the limit, so that a longer name is refused rather than cut.
        RWCString name = FieldText(*this, UserName, 64);
        char text[160];
        if (name.length() < static_cast<size_t>(MinNameLength) || name.length() > static_cast<size_t>(MaxNameLength)) {
            std::snprintf(text, sizeof text, "Name must be at least %d characters and cannot exceed %d characters.",
                          MinNameLength, MaxNameLength);
            ShowMessageBox(HWindow, text, "Edit User Properties", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        RWCString password = FieldText(*this, UserPassword, 50);
        if (newPassword) {
            // Every account must be able to log on through the Log On dialog's
            // field, and only the default account has the default password.
            const char* problem = nullptr;
            if (password.length() < static_cast<size_t>(MinPasswordLength) ||
                password.length() > static_cast<size_t>(MaxPasswordLength)) {
                std::snprintf(text, sizeof text,
                              "Password must be at least %d characters and cannot exceed %d characters.",
                              MinPasswordLength, MaxPasswordLength);
                // The message lives in the buffer declared above, which must therefore outlast the
                // message box.
                problem = text;
            } else if (SameBytes(password, DefaultPassword())) {
                problem = "An account cannot be given the default password.";
            }
            if (problem) {
                ShowMessageBox(HWindow, problem, "Edit User Properties", MB_OK | MB_ICONEXCLAMATION);
                return;
            }
        }
        // Allocated only after the checks have passed. From here the caller owns the account, and
        // RunNewUserDialog deletes it if the dialog does not end with IDOK.
        if (!*user) *user = new QVUser;
        QVUser* u = *user;
        bool changed = false;
        if (!SameBytes(u->Name(), name)) {
            u->SetName(name);
            changed = true;
        }
        if (newPassword && !SameBytes(u->Password(), password)) {
            u->SetPassword(QVPassword(password));
            changed = true;
        }
        // FillPrivilegeCombo lists the levels from 0 upwards, so the selected index is the level
        // itself: index 2 is PRIV_LEVEL_SUPERVISOR. With no selection the result is negative and
        // the level stays as it was.
        LRESULT level = SendDlgItemMessage(UserLevel, CB_GETCURSEL);
        if (level >= 0 && static_cast<int>(level) != u->Level()) {
            u->SetLevel(static_cast<int>(level));
            changed = true;
        }
        Destroy(changed ? IDOK : IDCANCEL);
    }
    void CmNewPassword() { NewPassword(); }
    void CmHelp() { ShowHelpTopic("Account Properties Dialog"); }
private:
    // Puts the generated password in the field as readable text, so that it can be passed on to
    // the user.
    void NewPassword()
    {
        SetDlgItemText(UserPassword, RandomPassword(4).data());
        newPassword = true;
    }
    // Points at the caller's pointer, which must stay valid until Execute returns.
    QVUser** user;
    int highestLevel;
    bool newPassword = false;
    DECLARE_RESPONSE_TABLE(UserDialog);
};

DEFINE_RESPONSE_TABLE1(UserDialog, TDialog)
    EV_COMMAND(UserNewPassword, CmNewPassword),
    EV_COMMAND(AccountHelp, CmHelp),
END_RESPONSE_TABLE;

// ---------------------------------------------------------------- administration

class AdminDialog : public TDialog {
public:
    explicit AdminDialog(TWindow* parent) : TDialog(parent, "ADMIN_ACCOUNTS") {}
protected:
    void SetupWindow() override
    {
        TDialog::SetupWindow();
        CenterWindow(HWindow);
        Fill();
    }
    // Selection changes refresh the buttons and a double click acts as Edit. The message still
    // goes on to the base class, which is also given the button commands of the response table.
    LRESULT EvCommand(UINT id, HWND ctl, UINT code) override
    {
        if (id == AdminList && code == LBN_SELCHANGE) UpdateButtons();
        if (id == AdminList && code == LBN_DBLCLK) CmEdit();
        return TDialog::EvCommand(id, ctl, code);
    }
    // New, Delete and Edit take effect at once, so there is nothing to undo here; the closing code
    // only reports whether any of them changed something.
    void CmOk() override { Destroy(modified ? IDOK : IDCANCEL); }
    // Closing by the close box or Escape keeps memory and file in step too.
    void CmCancel() override { CmOk(); }
    void CmNew()
    {
        // The current user's level caps the level that can be given to the new account.
        QVUser* user = RunNewUserDialog(HWindow, CurrentUserLevel());
        if (!user) return;
        // The list takes ownership of the account here.
        QVUserListCollectables.append(user);
        Fill();
        modified = true;
    }
    void CmDelete()
    {
        QVUser* user = Selected();
        if (!user) {
            seam::MessageBeep(0xFFFFFFFF);
            return;
        }
        // The default and current accounts are also held by pointer outside the list, and deleting
        // either would leave that pointer dangling.
        if (user == GetDefaultUser() || user == GetCurrentUser()) {
            ShowMessageBox(HWindow,
                           user == GetDefaultUser() ? "You cannot delete the initial user account."
                                                    : "You cannot delete your own account.",
                           "User Account Administration", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        RWCString ask = RWCString("Are you sure you want to remove \"") + DescribeUser(user, false) + "\"?";
        if (ShowMessageBox(HWindow, ask.data(), "User Account Administration", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // Removal goes by pointer, not by isEqual, so exactly the selected account is taken out.
        // The list no longer owns it then, and it is deleted here.
        delete QVUserListCollectables.removeReference(user);
        Fill();
        modified = true;
    }
    void CmEdit()
    {
        QVUser* user = Selected();
        if (!user) {
            seam::MessageBeep(0xFFFFFFFF);
            return;
        }
        if (!RunEditUserDialog(HWindow, user, CurrentUserLevel())) return;
        Fill();
        // Reached only when the edit reported a change, so opening one's own account and closing
        // it unchanged keeps the log-on.
        if (user == GetCurrentUser()) LogOnDefaultUser();
        modified = true;
    }
    void CmHelp() { ShowHelpTopic("Account Administration Dialog"); }
private:
    // Gives null both when no row is selected and when the row's account has left the list. The
    // pointer is compared, not followed, before it is known to be in the list.
    QVUser* Selected()
    {
        LRESULT i = SendDlgItemMessage(AdminList, LB_GETCURSEL);
        if (i < 0) return nullptr;
        QVUser* user = reinterpret_cast<QVUser*>(SendDlgItemMessage(AdminList, LB_GETITEMDATA, static_cast<WPARAM>(i)));
        // Only an account still in the list is acted on.
        return QVUserListCollectables.containsReference(user) ? user : nullptr;
    }
    // Rebuilds the rows from the account list. Clearing them drops the selection as well, so Edit
    // and Delete are disabled until a row is chosen again.
    void Fill()
    {
        SendDlgItemMessage(AdminList, LB_RESETCONTENT);
        RWCString defaultPassword = DefaultPassword();
        int own = CurrentUserLevel();
        for (QVUser* u : UserList()) {
            // Accounts with the default password, and those above the user's own level, are not
            // offered: a supervisor, level 2, sees levels 0 to 2.
            if (SameBytes(u->Password(), defaultPassword) || u->Level() > own) continue;
            RWCString text = DescribeUser(u, true);
            LRESULT i = SendDlgItemMessage(AdminList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.data()));
            // The index returned by the insertion is used because a sorted list box may place the
            // row anywhere. The account pointer stored with it is what Selected reads back.
            if (i >= 0) SendDlgItemMessage(AdminList, LB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(u));
        }
        UpdateButtons();
    }
    void UpdateButtons()
    {
        bool any = SendDlgItemMessage(AdminList, LB_GETCURSEL) >= 0;
        ::EnableWindow(GetDlgItem(AdminDelete), any);
        ::EnableWindow(GetDlgItem(AdminEdit), any);
    }
    bool modified = false;
    DECLARE_RESPONSE_TABLE(AdminDialog);
};

DEFINE_RESPONSE_TABLE1(AdminDialog, TDialog)
    EV_COMMAND(AdminNew, CmNew),
    EV_COMMAND(AdminDelete, CmDelete),
    EV_COMMAND(AdminEdit, CmEdit),
    EV_COMMAND(AccountHelp, CmHelp),
END_RESPONSE_TABLE;

// ---------------------------------------------------------------- operator privileges

class AuthorizationDialog : public TDialog {
public:
    AuthorizationDialog(TWindow* parent, unsigned long* m) : TDialog(parent, "AUTHORIZATION_DIALOG"), mask(m) {}
protected:
    void SetupWindow() override
    {
        TDialog::SetupWindow();
        for (int i = 0; i < 7; ++i) {
            SetDlgItemText(AuthorizationFirstBox + i, OperatorRows[i].label);
            ::CheckDlgButton(HWindow, AuthorizationFirstBox + i,
                             (*mask & OperatorRows[i].bit) ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    void CmOk() override
    {
        // The mask is built from zero, so bits without a check box are dropped. With the first and
        // third boxes checked it becomes 0x01 | 0x04 = 0x05.
        unsigned long m = 0;
        for (int i = 0; i < 7; ++i)
            if (::IsDlgButtonChecked(HWindow, AuthorizationFirstBox + i) == BST_CHECKED) m |= OperatorRows[i].bit;
        *mask = m;
        Destroy(IDOK);
    }
    void CmHelp() { ShowHelpTopic("Operator Privileges Dialog"); }
private:
    unsigned long* mask;
    DECLARE_RESPONSE_TABLE(AuthorizationDialog);
};

DEFINE_RESPONSE_TABLE1(AuthorizationDialog, TDialog)
    EV_COMMAND(AccountHelp, CmHelp),
END_RESPONSE_TABLE;

// ---------------------------------------------------------------- Log On

class LogonDialog : public TDialog {
public:
    // Both targets belong to RunLogonDialog and are written only on OK.
    LogonDialog(TWindow* parent, QVUser** r, bool* change) : TDialog(parent, "LOGONDIALOG"), result(r), changePassword(change) {}
protected:
    void SetupWindow() override
    {
        TDialog::SetupWindow();
        CenterWindow(HWindow);
    }
    void CmOk() override
    {
        // Every name the account dialog accepts can be typed here.
        RWCString name = FieldText(*this, LogonName, MaxNameLength + 1);
        RWCString password = FieldText(*this, LogonPassword, MaxPasswordLength + 1);
        *changePassword = ::IsDlgButtonChecked(HWindow, LogonChangePassword) == BST_CHECKED;
        *result = FindUser(name.data(), password.data());
        // Closes with IDOK even when no account matched; the null result tells the caller about
        // the failure.
        Destroy(IDOK);
    }
    void CmHelp() { ShowHelpTopic("Log On Dialog"); }
private:
    QVUser** result;
    bool* changePassword;
    DECLARE_RESPONSE_TABLE(LogonDialog);
};

DEFINE_RESPONSE_TABLE1(LogonDialog, TDialog)
    EV_COMMAND(AccountHelp, CmHelp),
END_RESPONSE_TABLE;

} // namespace

bool RunAdminDialog(HWND parent)
{
    // Declared before the dialog, so that the owner window object is destroyed after it.
    TWindow owner(OwnerOf(parent));
    AdminDialog dialog(&owner);
    return dialog.Execute() == IDOK;
}

QVUser* RunNewUserDialog(HWND parent, int highestLevel)
{
    TWindow owner(OwnerOf(parent));
    QVUser* user = nullptr;
    UserDialog dialog(&owner, &user, highestLevel);
    if (dialog.Execute() == IDOK) return user;
    // Reached on cancel, where the pointer is usually still null and delete does nothing, or after
    // an OK that found nothing to change.
    delete user;
    return nullptr;
}

bool RunEditUserDialog(HWND parent, QVUser* user, int highestLevel)
{
    if (!user) return false;
    TWindow owner(OwnerOf(parent));
    // A local copy of the pointer is enough: it is not null, so CmOk edits the existing account in
    // place and allocates nothing.
    QVUser* account = user;
    UserDialog dialog(&owner, &account, highestLevel);
    return dialog.Execute() == IDOK;
}

bool RunAuthorizationDialog(HWND parent, unsigned long& mask)
{
    TWindow owner(OwnerOf(parent));
    // The dialog works on a copy, and the caller's mask is replaced only after OK.
    unsigned long m = mask;
    AuthorizationDialog dialog(&owner, &m);
    if (dialog.Execute() != IDOK) return false;
    mask = m;
    return true;
}

QVUser* RunLogonDialog(HWND parent, QVUser* current)
{
    TWindow owner(OwnerOf(parent));
    QVUser* result = current;
    bool change = false;
    LogonDialog dialog(&owner, &result, &change);
    if (dialog.Execute() != IDOK) return current;
    // The password change is offered only once an account has matched, and the users file is saved
    // only if ChangeUserPassword reports success.
    if (change && result && ChangeUserPassword(parent, result)) SaveUsers();
    return result;
}
