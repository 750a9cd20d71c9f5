/*
 * Keeps the program's user accounts and decides what the current user may do. LoadUsers fills one
 * global list from the users file, its backup or a built-in account, and SaveUsers writes that
 * list back by way of a fresh file, so a failed step leaves the previous file in place. Accounts
 * are streamed by the QVUser guts methods, and FindUser matches them by name and password through
 * isEqual. A rights query goes from the current user's level to a bit mask, and for operators that
 * mask is the adjustable one shared by the load, save and set functions.
 */
#include "shell/user.h"
#include "platform/seams.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "qv/qvassert.h"
#include "qv/qvfile.h"
#include "qv/qvini.h"
#include "qv/strtools.h"
#include "platform/rwstream.h"
#include <cstdio>
#include <io.h>
#include <vector>

// Indexed by privilege level, 0 to 4, so the order here must follow the level numbers.
const char* const PrivilegeLevelNames[5] = {"No Access", "Operator", "Supervisor", "Designer", "Super User"};

RWSlistCollectables QVUserListCollectables;

namespace {
// In force until LoadOperatorPrivileges runs; it equals the default used there when the profile
// holds no value.
unsigned long g_operatorMask = 1;
bool g_caseSensitive = true;
// Points at an account without owning it; null means nobody is logged on, which gives
// PRIV_LEVEL_NONE and no privileges.
QVUser* g_current = nullptr;
QVUser* g_default = nullptr;
// When set, it is asked at the marked steps of a save, and returning true makes that step count as
// failed.
bool (*g_saveFault)(int) = nullptr;

constexpr uint32_t UsersSection = 6;
// A section that carries any other version is not parsed, so its file counts as having no list.
constexpr long UsersFileVersion = 2;

bool SameBytes(const RWCString& a, const RWCString& b) { return a.str() == b.str(); }

// Leading blanks are skipped and a blank string gives an empty result. For "  Night Shift" the
// word starts at 2 and the next blank is at 7, so five characters are taken: "Night".
RWCString FirstWord(const RWCString& s)
{
    const std::string& t = s.str();
    size_t b = t.find_first_not_of(" \t\n");
    if (b == std::string::npos) return RWCString();
    size_t e = t.find_first_of(" \t\n", b);
    return RWCString(t.substr(b, e == std::string::npos ? std::string::npos : e - b));
}

bool SameIgnoringCase(const RWCString& a, const RWCString& b)
{
    return a.length() == b.length() && a.compareTo(b, RWCString::ignoreCase) == 0;
}

void CannotWrite(const RWCString& path)
{
    RWCString text = RWCString("Cannot write to user password file ") + path + ".";
    ShowMessageBox(nullptr, text.data(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// Keeps a file that could not be read as it is, under a name of its own
// beside it; the copy's name, or empty when none could be made.
RWCString KeepDamagedCopy(const RWCString& path)
{
    // Tries .001, .002 and so on up to .999 and takes the first free name. The TRUE argument makes
    // the copy fail rather than overwrite, so earlier kept copies survive; any error other than an
    // existing file ends the search.
    for (int i = 1; i < 1000; ++i) {
        char ext[16];
        std::snprintf(ext, sizeof ext, ".%03d", i);
        FilePath copy(path.data());
        copy.SetExt(ext);
        RWCString name(copy.path);
        if (::CopyFileA(path.data(), name.data(), TRUE)) return name;
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return RWCString();
}

RWCString SiblingPath(const RWCString& path, const char* ext)
{
    FilePath sibling(path.data());
    sibling.SetExt(ext);
    return RWCString(sibling.path);
}

// The previous users file that read whole, kept by every save.
RWCString BackupPath(const RWCString& path) { return SiblingPath(path, ".BAK"); }
// A save writes here first and then puts the file in place in one step.
RWCString FreshPath(const RWCString& path) { return SiblingPath(path, ".new"); }

// The filter handed to rwRestoreObject, which makes the later static_cast to QVUser valid.
bool IsAccount(const RWCollectable* p, const void*) { return dynamic_cast<const QVUser*>(p) != nullptr; }

// The list of a users file: only accounts, each once. A reference must name
// an account read before it; anything else (the list itself among them)
// ends the list as damage does.
class StoredAccounts : public RWSlistCollectables {
public:
    void restoreGuts(RWvistream& s) override
    {
        unsigned long n = 0;
        s.get(n);
        for (unsigned long i = 0; i < n && !s.fail(); ++i) {
            RWCollectable* p = rwRestoreObject(s, IsAccount);
            if (s.fail()) break;
            // A reference to an account already read yields the same pointer again; adding it
            // twice would make the owner delete it twice.
            if (!containsReference(p)) append(p);
        }
    }
    using RWSlistCollectables::restoreGuts;
};

// What a users file gave: its accounts in file order, owned until taken.
struct UsersRead {
    enum State { Missing, NoList, Partial, Whole };
    State state = Missing;
    std::vector<QVUser*> accounts;

    explicit UsersRead(const RWCString& path)
    {
        if (!FileExists(path.data())) return;
        // Set before anything is opened, so each early exit below, and a version mismatch, leaves
        // NoList: the file exists but gave no accounts.
        state = NoList;
        QVFile file(path.data());
        if (!file.IsValid() || !file.HasSection(UsersSection)) return;
        std::istream* in = file.BeginReadSection(UsersSection);
        if (!in) return;
        {
            RWbistream stream(*in);
            long version = 0;
            stream.get(version);
            if (!stream.fail() && version == UsersFileVersion) {
                StoredAccounts read;
                stream >> read;
                // Partial still keeps the accounts read before the failure; LoadUsers uses them
                // when no whole backup exists.
                state = stream.fail() ? Partial : Whole;
                RWSlistCollectablesIterator it(read);
                while (RWCollectable* p = it()) accounts.push_back(static_cast<QVUser*>(p));
                // Drops only the list's links; the accounts now belong to the vector, and the
                // destructor deletes those not taken.
                read.clear();
            }
        }
        file.EndReadSection();
    }
    ~UsersRead()
    {
        for (QVUser* u : accounts) delete u;
    }
    UsersRead(const UsersRead&) = delete;
    UsersRead& operator=(const UsersRead&) = delete;

    // Clearing the vector hands ownership to the list; without it the destructor would delete
    // accounts the list still holds.
    void MoveTo(RWSlistCollectables& list)
    {
        for (QVUser* u : accounts) list.append(u);
        accounts.clear();
    }
};

void AnnounceDamage(const RWCString& path, const RWCString& copy, const RWCString& backup)
{
    RWCString text = RWCString("The user password file ") + path + " could not be read completely. ";
    if (copy.isNull())
        text += "It could not be copied aside and is left as it is.";
    else
        text += RWCString("It was kept as ") + copy + ".";
    if (!backup.isNull()) text += RWCString(" The accounts were taken from its backup ") + backup + ".";
    ShowMessageBox(nullptr, text.data(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void AnnounceMissing(const RWCString& path, const RWCString& backup)
{
    RWCString text = RWCString("The user password file ") + path + " is missing. The accounts were taken from its backup " +
                     backup + ".";
    ShowMessageBox(nullptr, text.data(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

bool SaveFault(int step) { return g_saveFault && g_saveFault(step); }

// The file's bytes on the disk, not only in the system's cache.
bool FlushToDisk(const RWCString& path)
{
    // Share mode 0 makes this open fail while another handle has the file open for reading or
    // writing, so the writer must have finished with it first.
    HANDLE h = ::CreateFileA(path.data(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = ::FlushFileBuffers(h) != 0;
    // CloseHandle comes first in the expression so that the handle is closed even when the flush
    // failed.
    return ::CloseHandle(h) && ok;
}

// The complete users file of the list at `fresh`; false when any step failed.
bool WriteUsersFile(const RWCString& fresh)
{
    QVFile file(fresh.data());
    if (!file.Create() || SaveFault(UsersSaveCreated)) return false;
    std::ostream* out = file.BeginWriteSection(UsersSection);
    if (!out) return false;
    bool written;
    {
        RWbostream stream(*out);
        stream.put(UsersFileVersion);
        stream << static_cast<const RWCollectable&>(QVUserListCollectables);
        stream.flush();
        // Judged while the stream still exists and after its flush, so a late write error is seen
        // before the section is either ended or aborted.
        written = stream.good() && out->good() && !SaveFault(UsersSaveListWritten);
    }
    if (!written) {
        file.AbortWriteSection();
        return false;
    }
    return file.EndWriteSection(0);
}

// The account joins the list before the save, so it is part of the file written and stays usable
// in memory even if that save fails. Pass false to leave the file on disk untouched.
void MakeDefaultAccount(bool save)
{
    if (!ReadSettingBool("SecurityFileCreated", false)) WriteSettingBool("SecurityFileCreated", true);
    int level = ReadSettingBool("NewDefaultUserIsSuperUser", false) ? PRIV_LEVEL_SUPERUSER : PRIV_LEVEL_DESIGNER;
    QVUser* user = new QVUser("Default User", DefaultPassword(), level);
    QVUserListCollectables.append(user);
    g_default = user;
    if (save) SaveUsers();
}

} // namespace

// ---------------------------------------------------------------- levels

const char* PrivilegeName(int level) { return level >= 0 && level <= 4 ? PrivilegeLevelNames[level] : "???"; }

// Supervisors lack the top two bits and designers only the top one, while super users have all 32.
// Level 0 and unknown levels get an empty mask, so every check fails for them.
unsigned long PrivilegeMask(int level)
{
    switch (level) {
    case PRIV_LEVEL_OPERATOR: return g_operatorMask;
    case PRIV_LEVEL_SUPERVISOR: return 0x3FFFFFFFul;
    case PRIV_LEVEL_DESIGNER: return 0x7FFFFFFFul;
    case PRIV_LEVEL_SUPERUSER: return 0xFFFFFFFFul;
    default: return 0;
    }
}

// Entries are added from level 0 upwards, so in an empty, unsorted combo the index equals the
// level. A highest above 4 is cut to 4 to stay inside the name table.
void FillPrivilegeCombo(HWND combo, int selected, int highest)
{
    int last = highest < 4 ? highest : 4;
    for (int level = 0; level <= last; ++level)
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PrivilegeLevelNames[level]));
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void LoadOperatorPrivileges()
{
    // The cinema processor's operator rights are fixed; elsewhere only the
    // operator bits count, whatever the profile holds.
    g_operatorMask = GetPersonality() == 1 ? 0x73ul
                                           : static_cast<unsigned long>(ReadSettingInt("Profile", 1)) & OperatorPrivilegeBits;
}

void SaveOperatorPrivileges() { WriteSettingInt("Profile", static_cast<int>(g_operatorMask)); }
unsigned long GetOperatorPrivileges() { return g_operatorMask; }
// Bits outside OperatorPrivilegeBits are dropped. The change applies at once to operators' checks
// but reaches the profile only through SaveOperatorPrivileges.
void SetOperatorPrivileges(unsigned long mask) { g_operatorMask = mask & OperatorPrivilegeBits; }

// One shared bit is enough, not all of them: with an operator mask of 0x73, a query for 0x18
// succeeds through 0x10, while 0x08 alone fails.
bool HasPrivilege(unsigned long mask) { return g_current && (PrivilegeMask(g_current->Level()) & mask) != 0; }

void InsufficientPrivilege()
{
    seam::MessageBeep(0xFFFFFFFF);
    SetStatus(1, "Insufficient Privilege", SB_IMAGE_NONE, 5, 0);
}

RWCString DefaultPassword() { return ReadSettingString("DefaultPassword", "plinkor"); }
void LoadPasswordCaseMode() { g_caseSensitive = ReadSettingBool("PasswordCaseSensitive", true); }
bool PasswordCaseSensitive() { return g_caseSensitive; }

// ---------------------------------------------------------------- QVUser

RWDEFINE_NAMED_COLLECTABLE(QVUser, QVUserClassID, "QVUser")

QVUser::QVUser() : password(DefaultPassword()), level(0) {}
QVUser::QVUser(const char* n, const QVPassword& p, int l) : name(n), password(p), level(l) {}

// Orders by name, then by level. The password plays no part, so a result of 0 does not imply
// isEqual.
int QVUser::compareTo(const RWCollectable* other) const
{
    const QVUser* u = dynamic_cast<const QVUser*>(other);
    if (!u) return RWCollectable::compareTo(other);
    int c = name.compareTo(u->name);
    if (c != 0) return c;
    return level - u->level;
}

// Not symmetric: the argument is the typed probe, and its whole name may match either this
// account's full name or its first word. An account "Night Shift" thus answers to "night" as well
// as "night shift". Names ignore case; passwords follow the case setting.
RWBoolean QVUser::isEqual(const RWCollectable* other) const
{
    const QVUser* probe = dynamic_cast<const QVUser*>(other);
    if (!probe) return false;
    bool names = SameIgnoringCase(name, probe->name) || SameIgnoringCase(FirstWord(name), probe->name);
    bool passwords = g_caseSensitive ? SameBytes(password, probe->password)
                                     : SameIgnoringCase(password, probe->password);
    return names && passwords;
}

// Recognised by the password, not the name, and compared exactly whatever the case setting.
bool QVUser::IsDefaultAccount() const { return SameBytes(password, DefaultPassword()); }

// Accounts travel only through the virtual streams.
void QVUser::restoreGuts(RWFile&) { QVAssertFailed(QVAssertPre, "FALSE", __FILE__, __LINE__); }
void QVUser::saveGuts(RWFile&) const { QVAssertFailed(QVAssertPre, "FALSE", __FILE__, __LINE__); }

// Reads into locals and assigns only after the last field succeeded, so a failed read leaves the
// account unchanged. The order of name, scrambled password and level must match saveGuts.
void QVUser::restoreGuts(RWvistream& s)
{
    RWCString n;
    n.restoreFrom(s);
    if (s.fail()) return;
    QVPassword p;
    p.ReadScrambled(s);
    if (s.fail()) return;
    int l = 0;
    s.get(l);
    if (s.fail()) return;
    name = n;
    password = p;
    level = l;
}

void QVUser::saveGuts(RWvostream& s) const
{
    s << name;
    password.WriteScrambled(s);
    s.put(level);
}

// ---------------------------------------------------------------- the list

QVUser* GetCurrentUser() { return g_current; }
QVUser* GetDefaultUser() { return g_default; }
void SetCurrentUser(QVUser* user) { g_current = user; }
void SetDefaultUser(QVUser* user) { g_default = user; }
int CurrentUserLevel() { return g_current ? g_current->Level() : PRIV_LEVEL_NONE; }

// A snapshot of pointers in list order; the accounts still belong to the global list.
std::vector<QVUser*> UserList()
{
    std::vector<QVUser*> users;
    RWSlistCollectablesIterator it(QVUserListCollectables);
    while (RWCollectable* p = it())
        if (QVUser* u = dynamic_cast<QVUser*>(p)) users.push_back(u);
    return users;
}

RWCString DescribeUser(const QVUser* user, bool withLevel)
{
    if (!user) return RWCString();
    RWCString text = user->Name();
    if (withLevel) text += RWCString(" - ") + PrivilegeName(user->Level());
    return text;
}

// The first match in list order wins, which matters when two accounts share a first word and
// password. Null arguments count as empty strings.
QVUser* FindUser(const char* name, const char* password)
{
    QVUser probe(name ? name : "", QVPassword(password ? password : ""), 0);
    for (QVUser* u : UserList())
        if (u->isEqual(&probe)) return u;
    return nullptr;
}

RWCString UsersFilePath()
{
    char dir[MAX_PATH] = "";
    GetExeDirectory(dir, sizeof dir);
    return RWCString(dir) + "users.sec";
}

void SetUsersSaveFault(bool (*fault)(int step)) { g_saveFault = fault; }

bool SaveUsers()
{
    // This personality uses the fixed account made in LoadUsers, so there is nothing to store and
    // the save counts as done.
    if (GetPersonality() == 1) return true;
    RWCString path = UsersFilePath();
    RWCString fresh = FreshPath(path);
    bool exists = FileExists(path.data());
    // The file is never opened for writing: the new one is written beside it
    // and replaces it in one step, so an interrupted save leaves the previous
    // file whole.
    bool ok = !(exists && ::_access(path.data(), 2) != 0);
    if (ok) {
        ::DeleteFileA(fresh.data());
        ok = WriteUsersFile(fresh) && FlushToDisk(fresh) && !SaveFault(UsersSaveWritten);
    }
    // Only a file that reads whole may replace the backup; otherwise a damaged file would
    // overwrite the last good copy. This must come before the move below, which replaces the file
    // being backed up.
    if (ok && exists && UsersRead(path).state == UsersRead::Whole)
        ok = ::CopyFileA(path.data(), BackupPath(path).data(), FALSE) && !SaveFault(UsersSaveBackedUp);
    if (ok)
        ok = ::MoveFileExA(fresh.data(), path.data(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (ok) return true;
    ::DeleteFileA(fresh.data());
    // Any failed step ends here, with the fresh file removed and the list in memory unchanged.
    CannotWrite(path);
    return false;
}

// Appends to the global list without clearing it, so a second call would add the accounts again.
// The default user is set only where a built-in account is made, not when accounts come from a
// file.
void LoadUsers()
{
    if (GetPersonality() == 1) {
        QVUser* user = new QVUser("Screenfolkvale User", DefaultPassword(), PRIV_LEVEL_OPERATOR);
        QVUserListCollectables.append(user);
        g_default = user;
        return;
    }
    RWCString path = UsersFilePath();
    UsersRead file(path);
    if (file.state == UsersRead::Whole) {
        file.MoveTo(QVUserListCollectables);
        return;
    }
    RWCString backupPath = BackupPath(path);
    if (FileExists(backupPath.data())) {
        // A save cut short, or a damaged file: the previous file, when whole,
        // holds every account.
        UsersRead backup(backupPath);
        if (backup.state == UsersRead::Whole) {
            backup.MoveTo(QVUserListCollectables);
            if (file.state == UsersRead::Missing) {
                AnnounceMissing(path, backupPath);
                // Recreates the missing file from the accounts just taken; as no file exists at
                // this point, the save leaves the backup alone.
                SaveUsers();
            } else {
                RWCString copy = KeepDamagedCopy(path);
                AnnounceDamage(path, copy, backupPath);
                // Saving replaces the damaged file, so it happens only once a copy has been kept.
                // The backup survives this save because the damaged file does not read whole.
                if (!copy.isNull()) SaveUsers();
            }
            return;
        }
    }
    if (file.state == UsersRead::Missing) {
        MakeDefaultAccount(true);
        return;
    }
    // Nothing of a damaged file may be lost to the rules below.
    RWCString copy = KeepDamagedCopy(path);
    AnnounceDamage(path, copy, RWCString());
    // With no list at all a default account is made, and saved only if the damaged file was copied
    // aside. A partial list is used as far as it was read and is not written back here.
    if (file.state == UsersRead::NoList)
        MakeDefaultAccount(!copy.isNull());
    else
        file.MoveTo(QVUserListCollectables);
}
