/*
 * Scrambles passwords for storage, makes random ones and asks the user for them through two
 * dialogs. A stored password is written as its length and then its scrambled bytes. The reader
 * runs the same scrambling again to undo it, so both sides must see the same "PasswordSeed"
 * setting. The lock functions at the end choose by mode between the logged-on account's password
 * and asking the user.
 */
#include "shell/password.h"
#include "link/qvglobal.h"
#include "link/winhelp.h"
#include "platform/rwfile.h"
#include "platform/rwstream.h"
#include "platform/tdialog.h"
#include "shell/user.h"
#include <vector>
#define WIN32_NO_STATUS
#include <ntsecapi.h>

namespace {

// The 15-bit linear congruential generator the scramble was defined with;
// restarted on every call, so a string's scramble depends on it alone.
class ScrambleGenerator {
public:
    explicit ScrambleGenerator(unsigned long seed) : state(seed & 0xFFFFFFFFul) {}
    int Next()
    {
        // From state 0 the next state is 2531011, and shifting it right by 16 gives 38 as the
        // first number. The mask holds the state to 32 bits.
        state = (state * 214013ul + 2531011ul) & 0xFFFFFFFFul;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
private:
    unsigned long state;
};

unsigned long ScrambleSeed()
{
    return static_cast<unsigned long>(ReadSettingInt("PasswordSeed", static_cast<int>(DefaultPasswordSeed)));
}

void ScrambleBytes(char* p, size_t n)
{
    ScrambleGenerator gen(ScrambleSeed());
    // With 38 as the first number, 'a' (0x61) becomes 0x47. A byte equal to the low 8 bits of its
    // number becomes zero, so scrambled text has to travel with its length, not as a terminated
    // string.
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<char>(p[i] ^ (gen.Next() & 0xFF));
}

bool SameBytes(const RWCString& a, const RWCString& b) { return a.str() == b.str(); }

HWND OwnerOf(HWND parent) { return parent ? parent : GetMainWindowHandle(); }

RWCString FieldText(const TWindow& dialog, int id)
{
    // 29 with the terminator, as the fields were always read.
    char buf[29] = "";
    dialog.GetDlgItemText(id, buf, sizeof buf);
    return buf;
}

// Hands the password over only when both entries pass; Retry empties the fields and keeps the
// dialog open, anything else closes it with IDCANCEL.
class ChangePasswordDialog : public TDialog {
public:
    ChangePasswordDialog(TWindow* parent, QVPassword& out) : TDialog(parent, "CHANGE_PASSWORD"), result(out) {}
protected:
    void SetupWindow() override
    {
        TDialog::SetupWindow();
        CenterWindow(HWindow);
    }
    void CmOk() override
    {
        RWCString first = FieldText(*this, PasswordNewField);
        const char* problem = nullptr;
        char lengthText[128];
        // Length is tested before the repetition, so a single letter typed twice gets the length
        // message. The field reader keeps up to 28 characters, so an entry of 21 is refused here
        // instead of being cut to an acceptable 20.
        if (first.length() < static_cast<size_t>(MinPasswordLength) ||
            first.length() > static_cast<size_t>(MaxPasswordLength)) {
            std::snprintf(lengthText, sizeof lengthText,
                          "Password must be at least %d characters and cannot exceed %d characters.",
                          MinPasswordLength, MaxPasswordLength);
            // problem points into lengthText, which therefore has to live until the message box is
            // shown.
            problem = lengthText;
        } else if (!SameBytes(FieldText(*this, PasswordRepeatField), first)) {
            problem = "Password not confirmed.";
        }
        if (!problem) {
            result = first;
            Destroy(IDOK);
            return;
        }
        if (ShowMessageBox(HWindow, problem, "Change Password", MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY) {
            SetDlgItemText(PasswordNewField, "");
            SetDlgItemText(PasswordRepeatField, "");
            ::SetFocus(GetDlgItem(PasswordNewField));
        } else {
            Destroy(IDCANCEL);
        }
    }
    void CmHelp() { ShowHelpTopic("Change Password Dialog"); }
private:
    QVPassword& result;
    DECLARE_RESPONSE_TABLE(ChangePasswordDialog);
};

DEFINE_RESPONSE_TABLE1(ChangePasswordDialog, TDialog)
    EV_COMMAND(PasswordHelp, CmHelp),
END_RESPONSE_TABLE;

// Makes no check of its own: an empty entry also closes with IDOK, and comparing it is the
// caller's work.
class EnterPasswordDialog : public TDialog {
public:
    EnterPasswordDialog(TWindow* parent, QVPassword& out) : TDialog(parent, "ENTER_PASSWORD"), result(out) {}
protected:
    void SetupWindow() override
    {
        TDialog::SetupWindow();
        CenterWindow(HWindow);
    }
    void CmOk() override
    {
        result = FieldText(*this, PasswordEnterField);
        Destroy(IDOK);
    }
    void CmHelp() { ShowHelpTopic("Enter Password Dialog"); }
private:
    QVPassword& result;
    DECLARE_RESPONSE_TABLE(EnterPasswordDialog);
};

DEFINE_RESPONSE_TABLE1(EnterPasswordDialog, TDialog)
    EV_COMMAND(PasswordHelp, CmHelp),
END_RESPONSE_TABLE;

// The account logged on by name, or none while the default account is current.
const QVUser* NamedUser()
{
    const QVUser* user = GetCurrentUser();
    return user && user != GetDefaultUser() ? user : nullptr;
}

} // namespace

void ScramblePassword(RWCString& text)
{
    std::string bytes = text.str();
    ScrambleBytes(&bytes[0], bytes.size());
    text = RWCString(bytes);
}

RWCString RandomPassword(int n)
{
    if (n <= 0) return RWCString();
    std::vector<unsigned long> draws(static_cast<size_t>(n));
    std::string letters(static_cast<size_t>(n), 'a');
    if (!RtlGenRandom(draws.data(), static_cast<ULONG>(draws.size() * sizeof(unsigned long)))) {
        // The system's generator failed: fall back on the clock rather than give no password.
        LARGE_INTEGER t;
        ::QueryPerformanceCounter(&t);
        ScrambleGenerator gen(static_cast<unsigned long>(t.QuadPart));
        for (auto& d : draws) d = static_cast<unsigned long>(gen.Next()) << 15 | static_cast<unsigned long>(gen.Next());
    }
    // The remainder runs from 0 to 24, which ends the range at 'y': a draw of 51 leaves 1 and
    // gives 'b'.
    for (size_t i = 0; i < letters.size(); ++i) letters[i] = static_cast<char>('a' + (draws[i] & 0x7FFFFFFFul) % 25);
    return RWCString(letters);
}

void QVPassword::WriteScrambled(RWvostream& s) const
{
    RWCString copy(*this);
    ScramblePassword(copy);
    s.put(static_cast<short>(copy.length() & 0xFFFF));
    s.put(copy.data(), copy.length());
}

void QVPassword::ReadScrambled(RWvistream& s)
{
    short n = 0;
    s.get(n);
    if (s.fail()) return;
    // The length is a signed short, so a stored 0xFFFF reads as -1. It is refused before the cast
    // to a size, and the password stays as it was.
    if (n < 0) {
        s.setstate(RWvios::failbit);
        return;
    }
    std::string bytes(static_cast<size_t>(n), '\0');
    if (n > 0) s.get(&bytes[0], bytes.size());
    if (s.fail()) return;
    RWCString text(bytes);
    ScramblePassword(text);
    *this = text;
}

void QVPassword::WriteScrambled(RWFile& f) const
{
    RWCString copy(*this);
    ScramblePassword(copy);
    f.Write(static_cast<unsigned long>(copy.length()));
    f.Write(copy.data(), copy.length());
}

void QVPassword::ReadScrambled(RWFile& f)
{
    unsigned long n = 0;
    if (!f.Read(n)) return;
    // Never more than the file holds.
    long here = f.CurOffset();
    if (here < 0 || !f.SeekToEnd()) return;
    long end = f.CurOffset();
    f.SeekTo(here);
    // With 10 bytes left in the file, a length of 11 is refused before memory is taken for it, and
    // the password keeps its old value.
    if (end < here || n > static_cast<unsigned long>(end - here)) return;
    std::string bytes(n, '\0');
    if (n > 0 && !f.Read(&bytes[0], n)) return;
    RWCString text(bytes);
    ScramblePassword(text);
    *this = text;
}

bool RunChangePasswordDialog(HWND parent, QVPassword& out)
{
    TWindow owner(OwnerOf(parent));
    QVPassword typed;
    ChangePasswordDialog dialog(&owner, typed);
    // The entry goes to a local first, so cancelling leaves out as the caller had it.
    if (dialog.Execute() != IDOK) return false;
    out = typed;
    return true;
}

bool RunEnterPasswordDialog(HWND parent, QVPassword& out)
{
    TWindow owner(OwnerOf(parent));
    QVPassword typed;
    EnterPasswordDialog dialog(&owner, typed);
    if (dialog.Execute() != IDOK) return false;
    out = typed;
    return true;
}

bool ChangeUserPassword(HWND parent, QVUser* user)
{
    if (!user) return false;
    QVPassword password;
    if (!RunChangePasswordDialog(parent, password)) return false;
    // Only the default account has the default password.
    if (user != GetDefaultUser() && password.str() == DefaultPassword().str()) {
        ShowMessageBox(OwnerOf(parent), "An account cannot be given the default password.", "Change Password",
                       MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    user->SetPassword(password);
    return true;
}

// Mode 2 asks for a new password whoever is logged on. Otherwise a named account's password is
// taken without asking; when there is no such account, mode 1 asks and other modes return false
// with out unchanged.
bool GetLockPassword(QVPassword& out, HWND parent, int mode)
{
    if (mode == 2) return RunChangePasswordDialog(parent, out);
    if (const QVUser* user = NamedUser()) {
        out = user->Password();
        return true;
    }
    return mode == 1 && RunChangePasswordDialog(parent, out);
}

// Mode 2 accepts only a typed password. Otherwise a match with the named account's password needs
// no dialog; after a mismatch, or without a named account, mode 1 lets the user type it and other
// modes return false.
bool CheckLockPassword(const QVPassword& stored, HWND parent, int mode)
{
    if (mode != 2) {
        const QVUser* user = NamedUser();
        if (user && SameBytes(user->Password(), stored)) return true;
        if (mode != 1) return false;
    }
    QVPassword typed;
    return RunEnterPasswordDialog(parent, typed) && SameBytes(typed, stored);
}
