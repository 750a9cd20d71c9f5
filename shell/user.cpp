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
#include <memory>
#include <set>

const char* const PrivilegeLevelNames[5] = {"No Access", "Operator", "Supervisor", "Designer", "Super User"};

RWSlistCollectables QVUserListCollectables;

namespace {
unsigned long g_operatorMask = 1;
bool g_caseSensitive = true;
QVUser* g_current = nullptr;
QVUser* g_default = nullptr;
bool (*g_saveFault)() = nullptr;

constexpr uint32_t UsersSection = 6;
constexpr long UsersFileVersion = 2;

bool SameBytes(const RWCString& a, const RWCString& b) { return a.str() == b.str(); }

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

// The accounts a record holds, appended to the list in file order; false
// when the record was not read completely (what was read completely stays).
bool RestoreList(RWvistream& s)
{
    RWSlistCollectables read;
    s >> read;
    bool complete = !s.fail();
    std::vector<RWCollectable*> entries;
    for (size_t i = 0; i < read.entries(); ++i) entries.push_back(read.at(i));
    read.clear();
    size_t taken = 0, added = 0;
    for (; taken < entries.size(); ++taken) {
        QVUser* user = dynamic_cast<QVUser*>(entries[taken]);
        // Only accounts belong to the list: what follows anything else is dropped.
        if (!user) break;
        if (!QVUserListCollectables.containsReference(user)) {
            QVUserListCollectables.append(user);
            ++added;
        }
    }
    if (taken < entries.size()) complete = false;
    std::set<RWCollectable*> gone;
    for (size_t i = taken; i < entries.size(); ++i) {
        RWCollectable* p = entries[i];
        if (p && !QVUserListCollectables.containsReference(p) && gone.insert(p).second) delete p;
    }
    return complete && added > 0;
}

void AnnounceDamage(const RWCString& path, const RWCString& copy)
{
    RWCString text = RWCString("The user password file ") + path + " could not be read completely. ";
    if (copy.isNull())
        text += "It could not be copied aside and is left as it is.";
    else
        text += RWCString("It was kept as ") + copy + ".";
    ShowMessageBox(nullptr, text.data(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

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
void SetOperatorPrivileges(unsigned long mask) { g_operatorMask = mask & OperatorPrivilegeBits; }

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

int QVUser::compareTo(const RWCollectable* other) const
{
    const QVUser* u = dynamic_cast<const QVUser*>(other);
    if (!u) return RWCollectable::compareTo(other);
    int c = name.compareTo(u->name);
    if (c != 0) return c;
    return level - u->level;
}

RWBoolean QVUser::isEqual(const RWCollectable* other) const
{
    const QVUser* probe = dynamic_cast<const QVUser*>(other);
    if (!probe) return false;
    bool names = SameIgnoringCase(name, probe->name) || SameIgnoringCase(FirstWord(name), probe->name);
    bool passwords = g_caseSensitive ? SameBytes(password, probe->password)
                                     : SameIgnoringCase(password, probe->password);
    return names && passwords;
}

bool QVUser::IsDefaultAccount() const { return SameBytes(password, DefaultPassword()); }

// Accounts travel only through the virtual streams.
void QVUser::restoreGuts(RWFile&) { QVAssertFailed(QVAssertPre, "FALSE", __FILE__, __LINE__); }
void QVUser::saveGuts(RWFile&) const { QVAssertFailed(QVAssertPre, "FALSE", __FILE__, __LINE__); }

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

void SetUsersSaveFault(bool (*fault)()) { g_saveFault = fault; }

bool SaveUsers()
{
    if (GetPersonality() == 1) return true;
    RWCString path = UsersFilePath();
    QVFile file(path.data());
    LooseBackup loose(path);
    bool existed = FileExists(path.data());
    bool ours = false;
    bool ok = false;
    // The new file is complete before the previous one goes.
    if (file.HasHeader() ? file.Backup() : (!existed || loose.Make())) {
        ours = true;
        if (file.Create()) {
            if (std::ostream* out = file.BeginWriteSection(UsersSection)) {
                bool written;
                {
                    RWbostream stream(*out);
                    stream.put(UsersFileVersion);
                    stream << static_cast<const RWCollectable&>(QVUserListCollectables);
                    stream.flush();
                    written = stream.good() && out->good() && !(g_saveFault && g_saveFault());
                }
                ok = written && file.EndWriteSection(0);
            }
        }
    }
    if (ok) {
        file.DiscardBackup();
        loose.Discard();
        return true;
    }
    file.AbortWriteSection();
    if (ours) file.Delete();
    file.RestoreBackup();
    loose.Restore();
    CannotWrite(path);
    return false;
}

void LoadUsers()
{
    if (GetPersonality() == 1) {
        QVUser* user = new QVUser("Screenfolkvale User", DefaultPassword(), PRIV_LEVEL_OPERATOR);
        QVUserListCollectables.append(user);
        g_default = user;
        return;
    }
    RWCString path = UsersFilePath();
    if (!FileExists(path.data())) {
        MakeDefaultAccount(true);
        return;
    }
    bool haveRecord = false, complete = false;
    {
        QVFile file(path.data());
        if (file.IsValid() && file.HasSection(UsersSection)) {
            if (std::istream* in = file.BeginReadSection(UsersSection)) {
                RWbistream stream(*in);
                long version = 0;
                stream.get(version);
                if (!stream.fail() && version == UsersFileVersion) {
                    haveRecord = true;
                    complete = RestoreList(stream);
                }
                file.EndReadSection();
            }
        }
    }
    if (complete) return;
    // Nothing of a damaged file may be lost to the rules below.
    RWCString copy = KeepDamagedCopy(path);
    AnnounceDamage(path, copy);
    if (!haveRecord) MakeDefaultAccount(!copy.isNull());
}
