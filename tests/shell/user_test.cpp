// The accounts, privileges, the users file byte for byte and its damaged
// forms, passwords and their scramble, and log on / log off with the audit
// lines.
#include "document/viewmode.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qvfile.h"
#include "shell/password.h"
#include "shell/security.h"
#include "shell/user.h"
#include "shell/frame.h"
#include "shell/statbar.h"
#include "support/hexbytes.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include "platform/rwstream.h"
#include "platform/seams.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <map>
#include <sstream>

using testenv::FromHex;
using testenv::ToHex;

namespace {

// Collects the audit lines in the order they are sent. It lives at file scope because RecordAudit
// is handed over as a plain function and has nowhere else to put them; Reset empties it around
// each test.
std::vector<std::string> g_audit;
void RecordAudit(const char* line) { g_audit.push_back(line); }

std::string UsersPath() { return UsersFilePath().str(); }

// A users file of one record 6 holding the bytes.
void WriteUsersFile(const std::string& record, uint32_t type = 6)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with whatever file is there. The section only counts as written once EndWriteSection has
    // returned true.
    QVFile f(UsersPath().c_str());
    ASSERT_TRUE(f.Create());
    std::ostream* os = f.BeginWriteSection(type);
    ASSERT_NE(nullptr, os);
    os->write(record.data(), static_cast<std::streamsize>(record.size()));
    ASSERT_TRUE(f.EndWriteSection(0));
}

// Returns the raw bytes of section 6, or the text "(none)" if the section can't be opened, so that
// a comparison fails with something readable instead of reading through a null stream.
std::string ReadUsersRecord()
{
    QVFile f(UsersPath().c_str());
    std::istream* is = f.BeginReadSection(6);
    if (!is) return "(none)";
    std::ostringstream all;
    all << is->rdbuf();
    f.EndReadSection();
    return all.str();
}

// Takes and returns std::string because scrambled text may hold zero bytes; the length travels
// with it and nothing is cut at the first zero.
std::string Scrambled(const std::string& clear)
{
    RWCString s(clear);
    ScramblePassword(s);
    return s.str();
}

// The stored bytes of one account, scrambling the password.
std::string Account(const std::string& name, const std::string& password, int level)
{
    // The binary stream lives in an inner block and is gone before the text is taken from os.
    std::ostringstream os;
    {
        RWbostream s(os);
        s.put(':');
        // The argument types fix the field widths: two bytes for the class number, four for the
        // name length, two signed bytes for the password length, four for the level. Number 250 is
        // stored as FA 00. For a three-letter name the password length therefore sits at offset
        // 11, which DamagedFiles relies on.
        s.put(static_cast<unsigned short>(250));
        s.put('{');
        s.put(static_cast<unsigned long>(name.size()));
        s.put(name.data(), name.size());
        std::string p = Scrambled(password);
        s.put(static_cast<short>(p.size()));
        s.put(p.data(), p.size());
        s.put(level);
        s.put('}');
    }
    return os.str();
}

// Builds a whole section 6: version 2, the list's class number, its brace, a four-byte count, the
// accounts and the closing brace. A count of -1 stands for the real number of accounts; another
// value is stored as it is, so a record can claim 3 accounts and hold 1.
std::string ListRecord(const std::vector<std::string>& accounts, long count = -1)
{
    std::string r = FromHex("02 00 00 00 3A 33 80 7B");
    unsigned long n = count < 0 ? accounts.size() : static_cast<unsigned long>(count);
    std::ostringstream os;
    {
        RWbostream s(os);
        s.put(n);
    }
    r += os.str();
    for (const auto& a : accounts) r += a;
    return r + "}";
}

// Gives each account as "name - level" in list order, so one comparison covers number, order,
// names and levels. Passwords are not in it and have to be compared separately.
std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (QVUser* u : UserList()) names.push_back(DescribeUser(u, true).str());
    return names;
}

// Each test starts and ends with an empty list, known settings and no users files. The list, the
// two account pointers, the settings and the hooks are global to the program, so anything else a
// test changes it must put back itself.
class Users : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        // The default account is either one of the list's own, which clearAndDestroy deletes
        // below, or a stand-alone object that only this pointer reaches. Deleting it here without
        // asking the list would destroy a listed account twice. Both pointers are cleared before
        // the list goes, so neither is left pointing at a deleted account.
        QVUser* fallback = GetDefaultUser();
        if (fallback && !QVUserListCollectables.containsReference(fallback)) delete fallback;
        SetDefaultUser(nullptr);
        SetCurrentUser(nullptr);
        QVUserListCollectables.clearAndDestroy();
        SetSecurityLogSink(nullptr);
        SetUsersSaveFault(nullptr);
        g_audit.clear();
        testenv::ClearMessageBoxes();
        WriteSettingString("Profile", "1");
        WriteSettingString("PasswordCaseSensitive", "1");
        WriteSettingString("NewDefaultUserIsSuperUser", "0");
        WriteSettingString("SecurityFileCreated", "0");
        WriteSettingString("LogoffOnLogon", "0");
        // Password case and operator rights are taken from the settings only when these two are
        // called, so they have to follow the writes above. Tests that change those settings call
        // them again for the same reason.
        LoadPasswordCaseMode();
        LoadOperatorPrivileges();
        // Only the users file and the copies this test made go.
        WIN32_FIND_DATAA fd;
        std::string dir = testenv::ProgramDir();
        // The pattern takes in users.sec, users.BAK, users.new and the numbered copies such as
        // users.001. A leftover copy would shift the number the next damaged load picks.
        HANDLE h = ::FindFirstFileA((dir + "users.*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do ::DeleteFileA((dir + fd.cFileName).c_str());
            while (::FindNextFileA(h, &fd));
            ::FindClose(h);
        }
    }
    QVUser* Add(const char* name, const char* password, int level)
    {
        // The list owns the account from here on and Reset deletes it, so a test must not delete
        // the returned pointer while it is still listed.
        QVUser* u = new QVUser(name, QVPassword(password), level);
        QVUserListCollectables.append(u);
        return u;
    }
};

} // namespace

// ---------------------------------------------------------------- the file

TEST_F(Users, TheFileHoldsTheListByteForByte)
{
    EXPECT_TRUE(SaveUsers());
    // Even an empty list is written whole: 4 bytes of version, 4 that open the list, a count of 0
    // in 4 bytes and the closing brace, 13 bytes in all.
    EXPECT_EQ("02 00 00 00 3A 33 80 7B 00 00 00 00 7D", ToHex(ReadUsersRecord()));

    Add("Ann", "ok", PRIV_LEVEL_DESIGNER);
    EXPECT_TRUE(SaveUsers());
    EXPECT_EQ("02 00 00 00 3A 33 80 7B 01 00 00 00 "
              "3A FA 00 7B 03 00 00 00 41 6E 6E 02 00 F7 EB 03 00 00 00 7D 7D",
              ToHex(ReadUsersRecord()));
    // 33 is 8 bytes of version and list opening, 4 of count, 20 for Ann and 1 closing brace. Ann's
    // 20 are 4 to open the object, 4 + 3 for the name, 2 + 2 for the password, 4 for the level and
    // 1 brace.
    EXPECT_EQ(33u, ReadUsersRecord().size());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(Users, TheScrambleIsGoldenAndItsOwnInverse)
{
    // These bytes are fixed because existing users files hold passwords scrambled this way; a
    // change to the default key would make them unreadable.
    EXPECT_EQ("E8 EC 38 83 8B 86 E4", ToHex(Scrambled("plinkor")));
    EXPECT_EQ("plinkor", Scrambled(Scrambled("plinkor")));
    EXPECT_EQ(Scrambled("same"), Scrambled("same"));
    EXPECT_EQ("", Scrambled(""));
    // An installation's own seed gives its own key.
    WriteSettingInt("PasswordSeed", 12345);
    EXPECT_NE("E8 EC 38 83 8B 86 E4", ToHex(Scrambled("plinkor")));
    EXPECT_EQ("plinkor", Scrambled(Scrambled("plinkor")));
    // Reset does not touch PasswordSeed, so this test has to remove the entry itself; otherwise
    // the tests after it would scramble with the other key. The next line shows that the default
    // key is back.
    WriteSettingString("PasswordSeed", nullptr);
    EXPECT_EQ("E8 EC 38 83 8B 86 E4", ToHex(Scrambled("plinkor")));
}

TEST_F(Users, StoredPasswordsRoundTripAndRefuseNegativeLengths)
{
    // A password whose first scrambled byte is zero.
    std::string key = Scrambled(std::string(3, '\0'));
    std::string withZero = std::string(1, key[0]) + "bc";
    ASSERT_EQ('\0', Scrambled(withZero)[0]);
    for (const std::string& clear : {std::string(), std::string("Secret"), withZero}) {
        std::ostringstream os;
        {
            RWbostream out(os);
            QVPassword(clear.c_str()).WriteScrambled(out);
            // The password with the awkward byte goes out twice, once built from a C string and
            // once from a counted string, and is read twice below. If the first read took too few
            // or too many bytes, the second would start in the wrong place.
            if (clear == withZero) QVPassword(RWCString(withZero)).WriteScrambled(out);
        }
        std::istringstream is(os.str());
        RWbistream in(is);
        QVPassword back("old");
        back.ReadScrambled(in);
        if (clear == withZero) back.ReadScrambled(in);
        EXPECT_TRUE(in.good());
        EXPECT_EQ(clear == withZero ? withZero : clear, back.str());
    }
    // The length FF FF is -1 as a signed short. The read has to put the stream into the failed
    // state and leave the password as it was, not treat the length as 65535.
    std::istringstream bad(FromHex("FF FF 41"));
    RWbistream in(bad);
    QVPassword kept("old");
    kept.ReadScrambled(in);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ("old", kept.str());
}

TEST_F(Users, AccountsRoundTripThroughTheFile)
{
    std::string key = Scrambled(std::string(1, '\0'));
    Add("Ann Lee", "pw", PRIV_LEVEL_SUPERVISOR);
    // The key byte comes first, so the stored password starts with a zero byte, this time on the
    // way through a real file.
    Add("Zero", (std::string(1, key[0]) + "q").c_str(), PRIV_LEVEL_OPERATOR);
    Add("Default User", "plinkor", PRIV_LEVEL_DESIGNER);
    ASSERT_TRUE(SaveUsers());
    std::string before = ReadUsersRecord();
    std::vector<std::string> names = Names();
    std::vector<std::string> passwords;
    // The passwords are copied by value before the list is destroyed, since Names leaves them out
    // and the accounts themselves are about to be deleted.
    for (QVUser* u : UserList()) passwords.push_back(u->Password().str());
    QVUserListCollectables.clearAndDestroy();
    LoadUsers();
    EXPECT_EQ(names, Names());
    std::vector<std::string> again;
    for (QVUser* u : UserList()) again.push_back(u->Password().str());
    EXPECT_EQ(passwords, again);
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    ASSERT_TRUE(SaveUsers());
    // Saving what was just loaded gives the same bytes, so a load and save loses and reorders
    // nothing.
    EXPECT_EQ(before, ReadUsersRecord());
}

TEST_F(Users, BackReferencesAndClassNamesLoad)
{
    std::string ann = Account("Ann", "ok", 3);
    std::string byName = ann;
    // The two-byte class number is swapped for a marker, a four-byte length of 6 and the name
    // itself. The rest of the account stays as it was, so only the way the class is named differs.
    byName.replace(1, 2, FromHex("8F 88 06 00 00 00") + "QVUser");
    // Account 1 stored again as a reference; the class given by name.
    WriteUsersFile(ListRecord({ann, FromHex("40 01 00 00 00"), byName}));
    LoadUsers();
    // The record has three entries but the list ends up with two accounts. Object 0 is the list
    // and object 1 is Ann, so the reference 40 01 00 00 00 means the Ann already read and adds no
    // second entry; the account given by class name is a new object.
    EXPECT_EQ((std::vector<std::string>{"Ann - Designer", "Ann - Designer"}), Names());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(Users, AMissingFileGivesTheDefaultAccount)
{
    WriteSettingString("NewDefaultUserIsSuperUser", "1");
    LoadUsers();
    EXPECT_EQ((std::vector<std::string>{"Default User - Super User"}), Names());
    EXPECT_EQ(UserList()[0], GetDefaultUser());
    EXPECT_TRUE(ReadSettingBool("SecurityFileCreated", false));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    // Byte 8 is the low byte of the count, after 4 bytes of version and 4 that open the list. A 1
    // there shows that the load also wrote the new account to disk.
    EXPECT_EQ(1u, ReadUsersRecord()[8]);
}

namespace {
// One damaged users file, what is left of it, and what the load keeps of it.
struct Damaged {
    // Shown in the trace of a failing case. The backup test also compares this text to pick out
    // its two special cases, so those labels must match there word for word.
    const char* what;
    std::string record;
    // The section number the record is stored under. It has no effect when container is false.
    uint32_t type;
    // False means the record is written as the raw bytes of the file, with no QVFile structure
    // around it.
    bool container;
    // What the list must hold after a load when there is no backup to fall back on.
    std::vector<std::string> accounts;
};

std::vector<Damaged> DamagedFiles()
{
    // Ann is a Supervisor (2) and Bob an Operator (1). Both names have three letters, so the
    // offsets below hold for either: class number at 1, brace at 3, name length at 4, password
    // length at 11. Changing the length of a name would move the last of these.
    std::string ann = Account("Ann", "ok", 2), bob = Account("Bob", "pw", 1);
    std::string negative = bob;
    // FE FF is -2 as a signed short.
    negative.replace(11, 2, FromHex("FE FF"));
    std::string longName = bob;
    // FF FF FF 7F is the largest positive signed 32-bit length, far more than the record holds, so
    // the reader has to notice that the data ends before the name does.
    longName.replace(4, 4, FromHex("FF FF FF 7F"));
    std::string noBrace = bob;
    noBrace[3] = 'x';
    std::string unknownClass = bob;
    unknownClass.replace(1, 2, FromHex("34 12"));
    std::string unknownName = bob;
    unknownName.replace(1, 2, FromHex("8E 88 05 00 00 00"));
    // An empty object of class number 0x8000: well formed, but no account.
    std::string nilObject = FromHex("3A 00 80 7B 7D");
    // An object of class number 0x8047 holding a length of 2 and the letters "hi". It is a
    // readable entry of a kind that does not belong in a list of accounts.
    std::string aString = FromHex("3A 47 80 7B 02 00 00 00 68 69 7D");
    // A list inside the list holding Bob (objects 2 and 3), then Bob by reference.
    std::string nested = FromHex("3A 33 80 7B 01 00 00 00") + bob + "}";
    // Objects are numbered in the order they are read and the list is number 0, so this reference
    // means the list itself.
    std::string list = FromHex("40 00 00 00 00");
    std::string full = ListRecord({ann, bob});
    // Which of these applies turns on the version. Where no version 2 can be read from section 6,
    // the load starts afresh with the default account. Once it has been read, the accounts before
    // the first bad entry are kept, and if there are none the list stays empty.
    const std::vector<std::string> defaultOnly{"Default User - Designer"}, annOnly{"Ann - Supervisor"}, none;
    // Reading stops at the first bad entry: with a nil object between Ann and Bob, only Ann is
    // kept though Bob is whole. The cut after one account is 12 bytes up to the count, 20 of Ann
    // and 7 of Bob, which ends inside Bob's name length. The cut at 10 leaves two of the count's
    // four bytes.
    return {
        {"version 1", FromHex("01 00 00 00") + full.substr(4), 6, true, defaultOnly},
        {"version -1", FromHex("FF FF FF FF") + full.substr(4), 6, true, defaultOnly},
        {"no record 6", full, 7, true, defaultOnly},
        {"no container", "not a data file at all", 6, false, defaultOnly},
        {"an empty file", "", 6, false, defaultOnly},
        {"empty record", "", 6, true, defaultOnly},
        {"cut after 1 account", full.substr(0, 12 + ann.size() + 7), 6, true, annOnly},
        {"cut before the last brace", full.substr(0, full.size() - 1), 6, true, {"Ann - Supervisor", "Bob - Operator"}},
        {"cut in the count", full.substr(0, 10), 6, true, none},
        {"count past the accounts", ListRecord({ann}, 3), 6, true, annOnly},
        {"negative password length", ListRecord({ann, negative}), 6, true, annOnly},
        {"name length past the record", ListRecord({longName, ann}), 6, true, none},
        {"no brace after the class", ListRecord({ann, noBrace}), 6, true, annOnly},
        {"unknown class", ListRecord({ann, unknownClass}), 6, true, annOnly},
        {"class name not yet read", ListRecord({ann, unknownName}), 6, true, annOnly},
        {"nil entry", ListRecord({ann, nilObject, bob}), 6, true, annOnly},
        {"another class", ListRecord({aString, ann}), 6, true, none},
        {"the list as its own first entry", ListRecord({list, ann}), 6, true, none},
        {"the list as a later entry", ListRecord({ann, list, bob}), 6, true, annOnly},
        {"the list stored as a reference", FromHex("02 00 00 00") + list, 6, true, none},
        {"an entry naming itself", ListRecord({FromHex("40 01 00 00 00"), ann}), 6, true, none},
        {"reference not yet read", ListRecord({FromHex("40 05 00 00 00"), ann}), 6, true, none},
        {"negative reference", ListRecord({ann, FromHex("40 FF FF FF FF")}), 6, true, annOnly},
        {"reference into a list", ListRecord({ann, nested, FromHex("40 03 00 00 00")}), 6, true, annOnly},
    };
}

// Takes the path from the caller. Cases without a container are written as raw bytes and need no
// section.
void WriteDamaged(const Damaged& c, const std::string& path)
{
    if (!c.container) {
        testenv::WriteFile(path, c.record);
        return;
    }
    QVFile f(path.c_str());
    ASSERT_TRUE(f.Create());
    std::ostream* os = f.BeginWriteSection(c.type);
    ASSERT_NE(nullptr, os);
    os->write(c.record.data(), static_cast<std::streamsize>(c.record.size()));
    ASSERT_TRUE(f.EndWriteSection(0));
}

// Deleting an object that lives on the stack is undefined and may pass
// unnoticed; in these tests such a delete is counted and not carried out.
std::atomic<int> g_stackDeletes{0};
// The stack grows downward, so StackLimit is its low end and StackBase lies just past its high
// end. That makes the range half open. Only the calling thread's stack is tested.
bool OnThisStack(const void* p)
{
    const NT_TIB* tib = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
    return p >= tib->StackLimit && p < tib->StackBase;
}
} // namespace

// A replaced delete has to be global, which is why it stands outside the unnamed namespace, and it
// serves the whole test program, not just these tests. Ordinary memory goes to free, which matches
// a default operator new that takes it from malloc.
void operator delete(void* p) noexcept
{
    if (p && OnThisStack(p)) {
        ++g_stackDeletes;
        return;
    }
    std::free(p);
}
// The compiler may call the sized form instead; passing it on keeps the counting in one place.
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }

TEST_F(Users, DamagedFilesAreKeptAnnouncedAndKeepWhatReadCompletely)
{
    for (const Damaged& c : DamagedFiles()) {
        SCOPED_TRACE(c.what);
        Reset();
        WriteDamaged(c, UsersPath());
        std::string original = testenv::ReadFile(UsersPath());
        // Set to zero right before the load, so deletes made by the setup are not counted. The
        // damaged references are the point here: an entry that names the list could make the
        // cleanup delete the reader's own list object.
        g_stackDeletes = 0;
        LoadUsers();
        EXPECT_EQ(0, g_stackDeletes.load()) << "nothing of the reader's own is deleted";
        EXPECT_EQ(c.accounts, Names());
        ASSERT_EQ(1u, testenv::MessageBoxes().size());
        const std::string& text = testenv::MessageBoxes()[0].text;
        EXPECT_NE(std::string::npos, text.find(UsersPath())) << text;
        // Reset has removed all earlier copies, so the first free number is 001 in each round.
        std::string copy = testenv::ProgramDir() + "users.001";
        EXPECT_NE(std::string::npos, text.find(copy)) << text;
        EXPECT_EQ(original, testenv::ReadFile(copy));
        // Whatever remains, the default account grants no more than a Designer's rights.
        QVUser* fallback = FindDefaultUser();
        if (!QVUserListCollectables.containsReference(fallback)) {
            EXPECT_EQ(PRIV_LEVEL_DESIGNER, fallback->Level());
            // This account is outside the list, so clearing the list would not delete it and the
            // test has to. One that is in the list is left for Reset.
            delete fallback;
        }
        // If nothing was recovered and the load started afresh, a new file with one account takes
        // the damaged one's place. If the list was opened, even with no account kept, the damaged
        // file stays as it is.
        if (c.accounts == std::vector<std::string>{"Default User - Designer"})
            EXPECT_EQ(1u, ReadUsersRecord()[8]) << "the file is replaced";
        else
            EXPECT_EQ(original, testenv::ReadFile(UsersPath())) << "the file is left alone";
    }
    // A second damaged load keeps the first copy and makes another.
    Reset();
    // Ten bytes end halfway through the count. With users.001 already taken, the copy has to move
    // on to users.002 and must not overwrite the earlier one.
    WriteUsersFile(ListRecord({}).substr(0, 10));
    testenv::WriteFile(testenv::ProgramDir() + "users.001", "earlier");
    LoadUsers();
    EXPECT_EQ("earlier", testenv::ReadFile(testenv::ProgramDir() + "users.001"));
    EXPECT_EQ(testenv::ReadFile(UsersPath()), testenv::ReadFile(testenv::ProgramDir() + "users.002"));
}

TEST_F(Users, AWholeBackupStandsInForADamagedOrMissingFile)
{
    Add("Ann", "ok", 2);
    Add("Cleo", "pw", 4);
    ASSERT_TRUE(SaveUsers());
    const std::string whole = testenv::ReadFile(UsersPath());
    const std::vector<std::string> accounts = Names();
    const std::string backupPath = testenv::ProgramDir() + "users.BAK";
    std::vector<Damaged> cases = DamagedFiles();
    // What an interrupted save of earlier versions left: the header alone.
    cases.push_back({"the header alone", "", 0, true, {}});
    // Neither added case goes through WriteDamaged; the loop knows them by their labels, so their
    // type and container values play no part.
    cases.push_back({"no users file", "", 0, false, {}});
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // Reset deletes the backup along with the other users files, so it has to be written again
        // for each case.
        testenv::WriteFile(backupPath, whole);
        bool missing = std::string(c.what) == "no users file";
        if (std::string(c.what) == "the header alone") {
            QVFile f(UsersPath().c_str());
            ASSERT_TRUE(f.Create());
        } else if (!missing) {
            WriteDamaged(c, UsersPath());
        }
        std::string original = missing ? "" : testenv::ReadFile(UsersPath());
        LoadUsers();
        // The backup wins even where the damaged file still holds readable accounts: Ann and Cleo
        // come back, not Ann and Bob's remains.
        EXPECT_EQ(accounts, Names());
        ASSERT_EQ(1u, testenv::MessageBoxes().size());
        const std::string& text = testenv::MessageBoxes()[0].text;
        EXPECT_NE(std::string::npos, text.find("The accounts were taken from its backup " + backupPath + ".")) << text;
        if (missing) {
            EXPECT_NE(std::string::npos, text.find(UsersPath() + " is missing.")) << text;
        } else {
            EXPECT_NE(std::string::npos, text.find("kept as " + testenv::ProgramDir() + "users.001")) << text;
            EXPECT_EQ(original, testenv::ReadFile(testenv::ProgramDir() + "users.001"));
        }
        // The users file is whole again and the next start is quiet.
        EXPECT_EQ(whole, testenv::ReadFile(UsersPath()));
        EXPECT_EQ(whole, testenv::ReadFile(backupPath));
        // Only the list and the messages are cleared, not the files, so the second load sees just
        // what the first one left on disk.
        QVUserListCollectables.clearAndDestroy();
        testenv::ClearMessageBoxes();
        LoadUsers();
        EXPECT_EQ(accounts, Names());
        EXPECT_TRUE(testenv::MessageBoxes().empty());
    }
    // A backup that is damaged too gives what the file kept.
    Reset();
    // 40 bytes are 12 up to the count, 20 of Ann and 8 of Bob, which ends just before his name.
    // Ann is whole and is kept.
    WriteUsersFile(ListRecord({Account("Ann", "ok", 2), Account("Bob", "pw", 1)}).substr(0, 40));
    testenv::WriteFile(backupPath, "damaged as well");
    LoadUsers();
    EXPECT_EQ((std::vector<std::string>{"Ann - Supervisor"}), Names());
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    // The message must not speak of a backup that was not used.
    EXPECT_EQ(std::string::npos, testenv::MessageBoxes()[0].text.find("backup"));
    EXPECT_EQ("damaged as well", testenv::ReadFile(backupPath));
}

TEST_F(Users, AnEmptyListIsAValidFile)
{
    ASSERT_TRUE(SaveUsers());
    // The second round shows that the first load left the file alone. An empty list is a valid
    // state, so the load adds no default account to it.
    for (int start = 0; start < 2; ++start) {
        LoadUsers();
        EXPECT_TRUE(UserList().empty());
        EXPECT_TRUE(testenv::MessageBoxes().empty());
        EXPECT_FALSE(testenv::Exists(testenv::ProgramDir() + "users.001"));
        EXPECT_EQ("02 00 00 00 3A 33 80 7B 00 00 00 00 7D", ToHex(ReadUsersRecord()));
    }
}

namespace {
// The users files of the program folder, by name.
typedef std::map<std::string, std::string> Folder;
Folder UsersFiles()
{
    Folder files;
    for (const char* name : {"users.sec", "users.BAK", "users.new"}) {
        std::string path = testenv::ProgramDir() + name;
        if (testenv::Exists(path)) files[name] = testenv::ReadFile(path);
    }
    return files;
}
// Pairs each save step with the folder as it stood then. It is at file scope so that the hook can
// fill it without capturing anything.
std::vector<std::pair<int, Folder>> g_cut;
} // namespace

TEST_F(Users, ASaveCutShortAtAnyStepLeavesEveryAccount)
{
    Add("Ann", "ok", 2);
    ASSERT_TRUE(SaveUsers());
    const std::vector<std::string> before = Names();
    Add("Bob", "pw", 1);
    ASSERT_TRUE(SaveUsers());
    const std::vector<std::string> after = Names();
    EXPECT_FALSE(testenv::Exists(testenv::ProgramDir() + "users.new"));

    // What the disk holds at each step of a third save, as a kill there leaves it.
    Add("Cleo", "xy", 3);
    g_cut.clear();
    // The hook is called at each step of a save. Returning false lets the save go on; true makes
    // it fail there. Here it only takes snapshots.
    SetUsersSaveFault([](int step) {
        g_cut.push_back({step, UsersFiles()});
        return false;
    });
    ASSERT_TRUE(SaveUsers());
    SetUsersSaveFault(nullptr);
    const std::vector<std::string> third = Names();
    std::vector<int> steps;
    for (const auto& cut : g_cut) steps.push_back(cut.first);
    // Fixes both the number of steps and their order, so a step added to the save shows up here
    // and has to be covered as well.
    EXPECT_EQ((std::vector<int>{UsersSaveCreated, UsersSaveListWritten, UsersSaveWritten, UsersSaveBackedUp}), steps);
    // Step 0 is none of the hook's steps; it marks the folder after the finished save.
    g_cut.push_back({0, UsersFiles()});
    for (const auto& cut : g_cut) {
        SCOPED_TRACE(cut.first);
        Reset();
        for (const auto& f : cut.second) testenv::WriteFile(testenv::ProgramDir() + f.first, f.second);
        LoadUsers();
        // A save stopped at any step gives the two accounts of the save before it, and only the
        // finished one gives three. No step may leave a mixture or an empty list.
        EXPECT_EQ(cut.first == 0 ? third : after, Names());
        EXPECT_TRUE(testenv::MessageBoxes().empty());
        // The next save goes through and leaves nothing beside.
        EXPECT_TRUE(SaveUsers());
        EXPECT_FALSE(testenv::Exists(testenv::ProgramDir() + "users.new"));
    }
    EXPECT_NE(before, after);
}

TEST_F(Users, AFailedSaveLeavesThePreviousFile)
{
    Add("Ann", "ok", 2);
    ASSERT_TRUE(SaveUsers());
    std::string before = testenv::ReadFile(UsersPath());
    Add("Bob", "pw", 1);
    for (int step : {UsersSaveCreated, UsersSaveListWritten, UsersSaveWritten, UsersSaveBackedUp}) {
        SCOPED_TRACE(step);
        // Static, because a lambda without captures can still read a static local.
        static int failAt;
        failAt = step;
        testenv::ClearMessageBoxes();
        SetUsersSaveFault([](int at) { return at == failAt; });
        EXPECT_FALSE(SaveUsers());
        EXPECT_EQ(before, testenv::ReadFile(UsersPath()));
        EXPECT_FALSE(testenv::Exists(testenv::ProgramDir() + "users.new"));
        ASSERT_EQ(1u, testenv::MessageBoxes().size());
        EXPECT_EQ("Cannot write to user password file " + UsersPath() + ".", testenv::MessageBoxes()[0].text);
        EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), testenv::MessageBoxes()[0].flags);
        // The failure concerns the file alone: Bob stays in the list in memory, so a later save
        // can still write him.
        EXPECT_EQ(2u, UserList().size());
    }

    // A previous file that is no container is kept the same way, and is no backup.
    SetUsersSaveFault(nullptr);
    ::DeleteFileA((testenv::ProgramDir() + "users.BAK").c_str());
    testenv::WriteFile(UsersPath(), "loose bytes");
    SetUsersSaveFault([](int) { return true; });
    EXPECT_FALSE(SaveUsers());
    EXPECT_EQ("loose bytes", testenv::ReadFile(UsersPath()));
    SetUsersSaveFault(nullptr);
    EXPECT_TRUE(SaveUsers());
    // Any users.BAK from the rounds above was deleted first, so its absence shows that the save
    // did not keep the loose bytes as a backup.
    EXPECT_FALSE(testenv::Exists(testenv::ProgramDir() + "users.BAK"));

    // A file that may not be written is not replaced.
    ASSERT_TRUE(::SetFileAttributesA(UsersPath().c_str(), FILE_ATTRIBUTE_READONLY));
    before = testenv::ReadFile(UsersPath());
    Add("Cleo", "xy", 3);
    testenv::ClearMessageBoxes();
    EXPECT_FALSE(SaveUsers());
    EXPECT_EQ(1u, testenv::MessageBoxes().size());
    ::SetFileAttributesA(UsersPath().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(before, testenv::ReadFile(UsersPath()));
}

TEST_F(Users, EachSaveKeepsThePreviousFileAsTheBackup)
{
    Add("Ann", "ok", 2);
    ASSERT_TRUE(SaveUsers());
    // The first save has no earlier file to keep, so it makes no backup.
    EXPECT_FALSE(testenv::Exists(testenv::ProgramDir() + "users.BAK"));
    std::string first = testenv::ReadFile(UsersPath());
    Add("Bob", "pw", 1);
    ASSERT_TRUE(SaveUsers());
    EXPECT_EQ(first, testenv::ReadFile(testenv::ProgramDir() + "users.BAK"));
    // A damaged file is not kept as the backup: the backup stays the last whole file.
    std::string second = testenv::ReadFile(UsersPath());
    WriteUsersFile(ListRecord({}).substr(0, 10));
    ASSERT_TRUE(SaveUsers());
    EXPECT_EQ(first, testenv::ReadFile(testenv::ProgramDir() + "users.BAK"));
    // The list has not changed since the second save, so the bytes come out the same although a
    // damaged file stood in between.
    EXPECT_EQ(second, testenv::ReadFile(UsersPath()));
}

// ---------------------------------------------------------------- matching and privileges

TEST_F(Users, MatchingTakesTheFirstWordAndTheCaseMode)
{
    QVUser john("John Smith", QVPassword("Pw"), 2);
    QVUser lead(" \tAnn\nLee", QVPassword("Pw"), 2);
    // Each row gives the result for both case modes. Names match in any case, either whole or by
    // the stored name's first word: "JOHN" finds "John Smith", but "Smith", "Jo" and "John Smith
    // Jr" do not. Leading blanks and tabs are skipped, and a line break ends the first word just
    // as a space does.
    const struct { const QVUser* stored; const char* name; const char* password; bool sensitive, insensitive; } cases[] = {
        {&john, "John Smith", "Pw", true, true},   {&john, "john smith", "Pw", true, true},
        {&john, "JOHN", "Pw", true, true},         {&john, "Smith", "Pw", false, false},
        {&john, "John Smith Jr", "Pw", false, false}, {&john, "Jo", "Pw", false, false},
        {&john, "John", "pw", false, true},        {&john, "John", "Pw ", false, false},
        {&john, "John", "", false, false},         {&lead, "ann", "PW", false, true},
        {&lead, "Lee", "Pw", false, false},
    };
    for (bool sensitive : {true, false}) {
        WriteSettingBool("PasswordCaseSensitive", sensitive);
        LoadPasswordCaseMode();
        for (const auto& c : cases) {
            // The probe has level 0 while the stored accounts have level 2, so the level plays no
            // part in a match.
            QVUser probe(c.name, QVPassword(c.password), 0);
            // The sides are not interchangeable: the stored account must be the one asked. A
            // stored "Ann Lee" accepts "ann", but a stored "Ann" does not accept "Ann Lee", as the
            // end of this test shows.
            EXPECT_EQ(sensitive ? c.sensitive : c.insensitive, bool(c.stored->isEqual(&probe)))
                << c.name << "/" << c.password << " sensitive " << sensitive;
        }
    }
    WriteSettingBool("PasswordCaseSensitive", true);
    LoadPasswordCaseMode();
    Add("Ann", "pw", 1);
    QVUser* annLee = Add("Ann Lee", "pw", 2);
    // Both accounts answer to "ann" with this password, and the first in the list wins. Once it is
    // out of the list, the same words find Ann Lee.
    EXPECT_EQ(UserList()[0], FindUser("ann", "pw"));
    QVUserListCollectables.removeReference(UserList()[0]);
    EXPECT_EQ(annLee, FindUser("ann", "pw"));
    EXPECT_EQ(nullptr, FindUser("Ann Lee Smith", "pw"));
    EXPECT_EQ(nullptr, FindUser("ann", "PW"));
    delete QVUserListCollectables.removeReference(annLee);
    QVUser ann("Ann", QVPassword("pw"), 1);
    // The list gets a copy made with new, because Reset deletes what is listed and ann itself
    // lives on the stack.
    QVUserListCollectables.append(new QVUser(ann));
    EXPECT_EQ(nullptr, FindUser("Ann Lee", "pw"));
}

TEST_F(Users, NamesOrderAndDescribe)
{
    QVUser a("Ann", QVPassword("x"), 3), b("Ann Lee", QVPassword("x"), 1), c("Ann", QVPassword("y"), 1);
    EXPECT_LT(a.compareTo(&b), 0);
    EXPECT_GT(b.compareTo(&a), 0);
    // The names are equal, and a with level 3 sorts after c with level 1, although its password x
    // comes before y.
    EXPECT_GT(a.compareTo(&c), 0);
    EXPECT_EQ(0, a.compareTo(&a));
    EXPECT_EQ("Ann - Designer", DescribeUser(&a, true).str());
    EXPECT_EQ("Ann", DescribeUser(&a, false).str());
    EXPECT_STREQ("???", PrivilegeName(7));
    // Levels outside 0 to 4 get a placeholder name instead of reading past the names.
    EXPECT_STREQ("???", PrivilegeName(-1));
    EXPECT_STREQ("Super User", PrivilegeName(4));
    QVUser fresh;
    EXPECT_EQ("plinkor", fresh.Password().str());
    EXPECT_EQ(0, fresh.Level());
    EXPECT_EQ(250, fresh.isA());
    std::unique_ptr<RWCollectable> copy(a.copy());
    EXPECT_EQ(0, copy->compareTo(&a));
    // The loader has only the stored number to go by, so class 250 must be registered with the
    // factory and yield a QVUser.
    std::unique_ptr<RWCollectable> made(getRWFactory()->create(250));
    EXPECT_NE(nullptr, dynamic_cast<QVUser*>(made.get()));
    EXPECT_EQ(RWCString("QVUser"), getRWFactory()->className(250));
}

TEST_F(Users, PrivilegesFollowTheLevelAndTheOperatorMask)
{
    // Only the low seven bits of the setting reach the operator's mask: -1 becomes 0x7F, 36 stays
    // 0x24, and 4194304, which is bit 22 alone, becomes 0.
    const struct { const char* profile; unsigned long operatorMask; } profiles[] = {
        {"1", 0x01}, {"-1", 0x7F}, {"0", 0}, {"4194304", 0}, {"36", 0x24}};
    for (const auto& p : profiles) {
        WriteSettingString("Profile", p.profile);
        LoadOperatorPrivileges();
        EXPECT_EQ(p.operatorMask, GetOperatorPrivileges()) << p.profile;
        // The setting counts for level 1 only. With 36 the operator lacks bit 0x1, since 0x24 and
        // 0x1 share no bit, while a Supervisor has it in each profile. Each level above adds a
        // high bit: 0x20000000 from 2, 0x40000000 from 3, 0x80000000 at 4. Levels 0, 5 and -1
        // grant nothing.
        const struct { int level; unsigned long mask; bool has; } cases[] = {
            {0, 0xFFFFFFFF, false},
            {1, 0x1, (p.operatorMask & 1) != 0},
            {1, 0x20000000, false},
            {1, 0x80000000, false},
            {2, 0x1, true},       {2, 0x20000000, true}, {2, 0x40000000, false},
            {3, 0x1, true},       {3, 0x40000000, true}, {3, 0x80000000, false},
            {4, 0x80000000, true}, {5, 0xFFFFFFFF, false}, {-1, 0xFFFFFFFF, false},
        };
        for (const auto& c : cases) {
            QVUser u("Probe", QVPassword("pw"), c.level);
            SetCurrentUser(&u);
            EXPECT_EQ(c.has, HasPrivilege(c.mask)) << p.profile << " level " << c.level << " mask " << c.mask;
        }
    }
    // The current user was an object on the stack, so the pointer must not outlive the loop. With
    // nobody on, no privilege is granted.
    SetCurrentUser(nullptr);
    EXPECT_FALSE(HasPrivilege(0xFFFFFFFF));
}

TEST_F(Users, ThePrivilegeComboListsUpToTheHighestLevel)
{
    HWND combo = ::CreateWindowA("COMBOBOX", "", CBS_DROPDOWNLIST | WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(nullptr, combo);
    // The entries start at level 0, so an entry's index is its level and the selection can be
    // compared directly. A highest level of 9 stops at the last of the five names.
    const struct { int selected, highest; std::vector<std::string> names; } cases[] = {
        {0, 2, {"No Access", "Operator", "Supervisor"}},
        {3, 9, {"No Access", "Operator", "Supervisor", "Designer", "Super User"}},
        {0, 0, {"No Access"}},
    };
    for (const auto& c : cases) {
        ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        FillPrivilegeCombo(combo, c.selected, c.highest);
        std::vector<std::string> names;
        for (int i = 0; i < ::SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
            char buf[64] = "";
            ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
            names.push_back(buf);
        }
        EXPECT_EQ(c.names, names);
        EXPECT_EQ(c.selected, ::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    }
    ::DestroyWindow(combo);
}

TEST_F(Users, RandomPasswordsNeverHoldZ)
{
    std::string seen;
    for (int i = 0; i < 2000; ++i) {
        std::string p = RandomPassword(4).str();
        ASSERT_EQ(4u, p.size());
        for (char c : p) {
            ASSERT_TRUE(c >= 'a' && c <= 'y') << p;
            if (seen.find(c) == std::string::npos) seen += c;
        }
    }
    // 8000 letters are drawn from 25, about 320 of each if they fall evenly, so a letter that
    // never turns up points to the generator and not to chance.
    EXPECT_EQ(25u, seen.size());
    EXPECT_NE(RandomPassword(12).str(), RandomPassword(12).str());
    EXPECT_EQ("", RandomPassword(0).str());
}

// ---------------------------------------------------------------- lock passwords without a dialog

TEST_F(Users, LockPasswordsComeFromTheNamedAccount)
{
    QVUser* fallback = Add("Default User", "plinkor", 3);
    QVUser* ann = Add("Ann", "Secret", 2);
    SetDefaultUser(fallback);
    SetCurrentUser(ann);
    QVPassword out("unchanged");
    EXPECT_TRUE(GetLockPassword(out, nullptr, 0));
    EXPECT_EQ("Secret", out.str());
    // The value is set back to a marker so that the second call has to fill it in again.
    out = "unchanged";
    EXPECT_TRUE(GetLockPassword(out, nullptr, 1));
    EXPECT_EQ("Secret", out.str());
    EXPECT_TRUE(CheckLockPassword(QVPassword("Secret"), nullptr, 0));
    EXPECT_TRUE(CheckLockPassword(QVPassword("Secret"), nullptr, 1));
    WriteSettingBool("PasswordCaseSensitive", false);
    LoadPasswordCaseMode();
    // The loose case mode is on here, so "secret" would do for logging on, yet it does not open a
    // lock.
    EXPECT_FALSE(CheckLockPassword(QVPassword("secret"), nullptr, 0)) << "lock passwords keep their case";

    // The default account's password is no lock password: both calls refuse, even with the right
    // text, and the output is left as it was.
    SetCurrentUser(fallback);
    out = "unchanged";
    EXPECT_FALSE(GetLockPassword(out, nullptr, 0));
    EXPECT_EQ("unchanged", out.str());
    EXPECT_FALSE(CheckLockPassword(QVPassword("plinkor"), nullptr, 0));
}

// ---------------------------------------------------------------- log on, log off, audit lines

TEST_F(Users, StartUpLogsOnTheDefaultAccountAndShutDownEmpties)
{
    // The sink has to be in place before SecurityStartUp, which sends the first line itself.
    SetSecurityLogSink(&RecordAudit);
    SecurityStartUp();
    ASSERT_NE(nullptr, GetDefaultUser());
    EXPECT_EQ(GetDefaultUser(), GetCurrentUser());
    EXPECT_EQ("Default User - Designer", DescribeUser(GetDefaultUser(), true).str());
    EXPECT_EQ((std::vector<std::string>{">>> System coming up\n"}), g_audit);
    SecurityShutDown();
    EXPECT_EQ("<<< System going down\n", g_audit.back());
    EXPECT_EQ(nullptr, GetCurrentUser());
    EXPECT_EQ(nullptr, GetDefaultUser());
    EXPECT_EQ(0u, QVUserListCollectables.entries());
}

TEST_F(Users, LogOnAndOffSendTheirAuditLines)
{
    InitViewModes();
    Add("Default User", "plinkor", 3);
    QVUser* ann = Add("Ann Lee", "pw", PRIV_LEVEL_SUPERVISOR);
    QVUser* bob = Add("Bob", "pw", PRIV_LEVEL_DESIGNER);
    QVUser* olga = Add("Olga", "pw", PRIV_LEVEL_OPERATOR);
    ASSERT_TRUE(SaveUsers());
    // The accounts now exist only in the file and the three pointers above are dead. They are
    // looked up again after SecurityStartUp has read the file.
    QVUserListCollectables.clearAndDestroy();
    SetSecurityLogSink(&RecordAudit);
    SecurityStartUp();
    ann = FindUser("Ann", "pw");
    bob = FindUser("Bob", "pw");
    olga = FindUser("Olga", "pw");
    ASSERT_TRUE(ann && bob && olga);
    g_audit.clear();

    // LogoffOnLogon is set to 0, yet this is true while the default account is on. With Bob on it
    // turns false, and with the setting at 1 it is true for Olga as well.
    EXPECT_TRUE(IsLogoffOnLogon());
    EXPECT_FALSE(CanLogOff());
    EXPECT_FALSE(CanChangeOwnPassword());
    SetGlobalMode(MODE_EDIT);
    LogOnUser(bob);
    EXPECT_EQ(MODE_EDIT, GetViewMode()) << "a Designer keeps the mode";
    EXPECT_TRUE(CanLogOff());
    EXPECT_FALSE(IsLogoffOnLogon());
    LogOnUser(bob);
    EXPECT_EQ((std::vector<std::string>{"Bob - Logged ON\n"}), g_audit) << "the current account again sends nothing";

    // Another account over a named one: forced off, then on.
    LogOffUser(nullptr, true);
    LogOnUser(ann);
    EXPECT_EQ(MODE_GESTURE, GetViewMode()) << "a Supervisor goes to control mode";
    SetGlobalMode(MODE_EDIT);
    LogOnUser(olga);
    EXPECT_EQ(MODE_GESTURE, GetViewMode()) << "an Operator goes to control mode";
    CmLogOff(nullptr);
    // By now the default account is on, so the second command finds nobody to log off and adds no
    // line.
    CmLogOff(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Bob - Logged ON\n", "Bob - Forced log OFF\n", "Ann Lee - Logged ON\n",
                                        "Olga - Logged ON\n", "Olga - Logged OFF\n"}),
              g_audit);
    EXPECT_EQ(GetDefaultUser(), GetCurrentUser());

    // The default account comes back without a line.
    g_audit.clear();
    LogOnUser(GetDefaultUser());
    EXPECT_TRUE(g_audit.empty());
    EXPECT_TRUE(CanEditUserList());
    LogOnUser(olga);
    EXPECT_FALSE(CanEditUserList());
    EXPECT_FALSE(CanEditOperatorPrivileges());
    CmEditUserList(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Olga - Logged ON\n"}), g_audit) << "a refused command does nothing";
    WriteSettingBool("LogoffOnLogon", true);
    EXPECT_TRUE(IsLogoffOnLogon());
    SecurityShutDown();
    SetGlobalMode(MODE_GESTURE);
}

TEST_F(Users, TheFallbackDefaultAccountIsNeverSaved)
{
    Add("Ann", "pw", 2);
    ASSERT_TRUE(SaveUsers());
    std::string before = ReadUsersRecord();
    QVUserListCollectables.clearAndDestroy();
    SecurityStartUp();
    QVUser* fallback = GetDefaultUser();
    ASSERT_NE(nullptr, fallback);
    // The file holds only Ann, so the default account is made up for this run and kept outside the
    // list. SaveUsers writes the list alone, which keeps it out of the file.
    EXPECT_FALSE(QVUserListCollectables.containsReference(fallback));
    EXPECT_EQ(PRIV_LEVEL_DESIGNER, fallback->Level());
    EXPECT_EQ(fallback, GetCurrentUser());
    ASSERT_TRUE(SaveUsers());
    EXPECT_EQ(before, ReadUsersRecord());
    SecurityShutDown();
}

TEST_F(Users, TheCinemaHasOneAccountAndNoFile)
{
    // The personality follows from the program's file name. The globals are reset before the name
    // is set, so that GetPersonality works it out anew.
    ResetProgramGlobals();
    seam::SetProgramFile("C:\\Prog\\zt500.exe");
    ASSERT_EQ(1, GetPersonality());
    LoadOperatorPrivileges();
    // This personality has its own operator mask; the Profile setting of 1 would have given 0x01.
    EXPECT_EQ(0x73u, GetOperatorPrivileges());
    LoadUsers();
    EXPECT_EQ((std::vector<std::string>{"Screenfolkvale User - Operator"}), Names());
    EXPECT_EQ(UserList()[0], GetDefaultUser());
    // Saving reports success without writing, so callers need no special case for this
    // personality.
    EXPECT_TRUE(SaveUsers());
    EXPECT_FALSE(testenv::Exists(UsersPath()));
    // The program name and globals are put back so that the tests after this one run with the
    // usual personality.
    seam::SetProgramFile("");
    ResetProgramGlobals();
}

// ---------------------------------------------------------------- with the frame

namespace {
struct Enabler : QVApprover {
    // -1 means that Enable was never called, which keeps "nobody answered" apart from "disabled"
    // (0).
    int state = -1;
    void Enable(bool on) override { state = on ? 1 : 0; }
};
} // namespace

TEST_F(Users, TheFrameShowsWhoIsOnAndEnablesTheUserMenu)
{
    QVFrameWindow* frame = testenv::OpenTestFrame();
    ASSERT_NE(nullptr, frame);
    QVUser* fallback = Add("Default User", "plinkor", 3);
    QVUser* ann = Add("Ann Lee", "pw", PRIV_LEVEL_SUPERVISOR);
    SetDefaultUser(fallback);
    LogOnUser(fallback);
    // Looks the field up on each call, so it gives the text after the latest log on.
    auto field4 = [] { return QVStatusBar::Instance->GetField(4).text.str(); };
    auto enabled = [&](unsigned long id) {
        QVUserCommand command(id);
        Enabler e;
        EXPECT_TRUE(frame->Query(command, e)) << id;
        return e.state;
    };
    EXPECT_EQ("", field4());
    // With the default account on, 402 and 403 are disabled and 401 is enabled. With Ann on, these
    // three turn round, while 404 and 405 stay enabled for both.
    EXPECT_EQ((std::vector<int>{1, 0, 0, 1, 1}),
              (std::vector<int>{enabled(401), enabled(402), enabled(403), enabled(404), enabled(405)}));
    LogOnUser(ann);
    EXPECT_EQ("Ann Lee", field4());
    EXPECT_EQ((std::vector<int>{0, 1, 1, 1, 1}),
              (std::vector<int>{enabled(401), enabled(402), enabled(403), enabled(404), enabled(405)}));
    QVUserCommand logOff(402);
    // Command 402 goes through the frame like a menu choice, logs Ann off, brings the default
    // account back and empties the status field.
    EXPECT_TRUE(frame->Execute(logOff));
    EXPECT_EQ(fallback, GetCurrentUser());
    EXPECT_EQ("", field4());
    QVUserCommand other(999);
    Enabler e;
    // An id nobody knows is disabled by the frame, the last link.
    EXPECT_TRUE(frame->Query(other, e));
    EXPECT_EQ(0, e.state);
    SetCurrentUser(nullptr);
    testenv::CloseTestFrame(frame);
}
