// User accounts, privilege levels and masks, and the users file.
#pragma once
#include "link/qvpassword.h"
#include "platform/rwcollect.h"
#include "platform/rwslistc.h"
#include <vector>

class TWindow;

enum { PRIV_LEVEL_NONE = 0, PRIV_LEVEL_OPERATOR, PRIV_LEVEL_SUPERVISOR, PRIV_LEVEL_DESIGNER, PRIV_LEVEL_SUPERUSER };

// The operator bits (what the operator privilege dialog offers) and the
// bits that separate the higher levels.
constexpr unsigned long OperatorPrivilegeBits = 0x7Ful;
constexpr unsigned long PRIV_SUPERVISOR_BIT = 0x20000000ul;
constexpr unsigned long PRIV_DESIGNER_BIT = 0x40000000ul;
constexpr unsigned long PRIV_SUPERUSER_BIT = 0x80000000ul;

constexpr unsigned short QVUserClassID = 250;

extern const char* const PrivilegeLevelNames[5];

// "???" outside 0..4.
const char* PrivilegeName(int level);
unsigned long PrivilegeMask(int level);
// Levels 0 to min(highest, 4), then the selected one chosen.
void FillPrivilegeCombo(HWND combo, int selected, int highest);
void LoadOperatorPrivileges();
void SaveOperatorPrivileges();
unsigned long GetOperatorPrivileges();
void SetOperatorPrivileges(unsigned long mask);

// The password every account made without one receives.
RWCString DefaultPassword();
// Reads "PasswordCaseSensitive" (once, at start-up).
void LoadPasswordCaseMode();
bool PasswordCaseSensitive();

class QVUser : public RWCollectable {
    RWDECLARE_COLLECTABLE(QVUser)
public:
    QVUser();
    QVUser(const char* name, const QVPassword& password, int level);

    int compareTo(const RWCollectable* other) const override;
    // this: the stored account; other: the probe typed by the user.
    RWBoolean isEqual(const RWCollectable* other) const override;
    void restoreGuts(RWFile& f) override;
    void restoreGuts(RWvistream& s) override;
    void saveGuts(RWFile& f) const override;
    void saveGuts(RWvostream& s) const override;

    const RWCString& Name() const { return name; }
    const QVPassword& Password() const { return password; }
    int Level() const { return level; }
    void SetName(const RWCString& n) { name = n; }
    void SetPassword(const QVPassword& p) { password = p; }
    void SetLevel(int l) { level = l; }
    // Its password is the default password, exactly.
    bool IsDefaultAccount() const;

private:
    RWCString name;
    QVPassword password;
    int level;
};

// The accounts, in list order; the list owns them.
extern RWSlistCollectables QVUserListCollectables;
QVUser* GetCurrentUser();
QVUser* GetDefaultUser();
void SetCurrentUser(QVUser* user);
void SetDefaultUser(QVUser* user);
// The accounts of the list, in list order.
std::vector<QVUser*> UserList();

// The name; with the level, followed by " - " and the level's name.
RWCString DescribeUser(const QVUser* user, bool withLevel);
QVUser* FindUser(const char* name, const char* password);
// The level of the account logged on; 0 while nobody is.
int CurrentUserLevel();

RWCString UsersFilePath();
// False (after the message) when the file was not replaced; the previous
// file is then as it was. The file it replaces is kept as users.BAK when it
// read whole.
bool SaveUsers();
// Falls back on users.BAK, announced, when users.sec is missing or damaged.
void LoadUsers();
// The steps of a save after which a test may stop it (its hook answers true).
enum UsersSaveStep { UsersSaveCreated = 1, UsersSaveListWritten, UsersSaveWritten, UsersSaveBackedUp };
void SetUsersSaveFault(bool (*fault)(int step));
