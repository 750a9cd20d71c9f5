/*
 * Checks where a profile file is looked for, how its entries are read, and the path and word rules
 * beneath both. The location cases redirect WIN.INI to a temporary file, then compare the path
 * GetIniPath chooses and any message box it raises. They show the order of the search: a rooted
 * folder named in WIN.INI that holds the file, then the program's folder, then the Windows folder.
 * The other cases write the entries they read through the same set of functions.
 */
#include "qv/qvini.h"
#include "platform/seams.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstdio>

namespace {
// Each case uses a profile name of its own, since a name's location is settled
// once per run.
class IniLocationTest : public ::testing::Test {
protected:
    // Redirects WIN.INI into the temporary folder so that the machine's own file plays no part in
    // the result.
    void SetUp() override
    {
        testenv::ClearMessageBoxes();
        winIni = dir.file("win.ini");
        seam::SetWinIniFile(winIni);
    }
    // The redirection would outlive the fixture, whose folder goes away with it.
    void TearDown() override { seam::SetWinIniFile(""); }
    // The key is the profile's file name and the value is the folder to look in.
    void SetWinIni(const char* name, const char* value) { seam::WriteWinIniString("Tessalorium", name, value); }
    testenv::TempDir dir;
    std::string winIni;
};

// The length Windows returns leaves out the closing zero, and the path normally has no backslash
// at its end, so one is added.
std::string WindowsDir()
{
    char buf[MAX_PATH];
    UINT n = ::GetWindowsDirectoryA(buf, sizeof buf);
    return std::string(buf, n) + "\\";
}
} // namespace

TEST_F(IniLocationTest, RootedWinIniFolderHoldingTheFileWins)
{
    testenv::WriteFile(dir.file("a1.ini"), "");
    SetWinIni("a1.ini", dir.path().c_str());
    EXPECT_EQ(dir.path() + "a1.ini", GetIniPath("a1.ini").str());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    // Served from the cache in any case, even after WIN.INI changes.
    SetWinIni("a1.ini", "C:\\elsewhere\\");
    // The name is found again without regard to case, and the path keeps the spelling of the first
    // request.
    EXPECT_EQ(dir.path() + "a1.ini", GetIniPath("A1.INI").str());
}

TEST_F(IniLocationTest, UnrootedWinIniValueFallsBackToProgramFolder)
{
    testenv::WriteFile(testenv::ProgramDir() + "a2.ini", "");
    // Drops the closing backslash. The folder still exists, but the value no longer counts as
    // rooted.
    std::string unrooted = dir.path().substr(0, dir.path().size() - 1);
    SetWinIni("a2.ini", unrooted.c_str());
    EXPECT_EQ(testenv::ProgramDir() + "a2.ini", GetIniPath("a2.ini").str());
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("QV.INI path error in WIN.INI:\n" + unrooted + " not rooted.", testenv::MessageBoxes()[0].text);
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION), testenv::MessageBoxes()[0].flags & MB_ICONMASK);
    // The second request is answered without repeating the search, so the box count stays at 1.
    GetIniPath("a2.ini");
    EXPECT_EQ(1u, testenv::MessageBoxes().size()) << "reported once per run";
}

TEST_F(IniLocationTest, RootedFolderWithoutTheFileIsNotAccessible)
{
    // The file exists only in the program's folder, so the folder from WIN.INI passes the path
    // rule and fails on the missing file.
    testenv::WriteFile(testenv::ProgramDir() + "a3.ini", "");
    SetWinIni("a3.ini", dir.path().c_str());
    EXPECT_EQ(testenv::ProgramDir() + "a3.ini", GetIniPath("a3.ini").str());
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("QV.INI path error in WIN.INI:\n" + dir.path() + "a3.ini not accessible.",
              testenv::MessageBoxes()[0].text);
}

TEST_F(IniLocationTest, NoEntryAndNoLocalFileUsesWindowsFolderAndCreatesIt)
{
    char name[64];
    // The process id gives each run a name of its own, which keeps parallel runs apart in the
    // shared Windows folder.
    std::snprintf(name, sizeof name, "qvtest%lu.ini", static_cast<unsigned long>(::GetCurrentProcessId()));
    std::string inWindows = WindowsDir() + name;
    ::DeleteFileA(inWindows.c_str());
    // The bare name is enough, because the Windows profile functions look in the Windows folder
    // when no path is given.
    EXPECT_EQ(std::string(name), GetIniPath(name).str());
    char date[16] = "";
    ::GetPrivateProfileStringA("Date", "Created", "", date, sizeof date, inWindows.c_str());
    int m = 0, d = 0, y = -1;
    EXPECT_EQ(3, std::sscanf(date, "%2d/%2d/%2d", &m, &d, &y)) << date;
    // %2d would also accept a single digit. The length of 8, from 2 + 1 + 2 + 1 + 2, makes sure
    // each part is padded to two.
    EXPECT_EQ(8u, std::string(date).size());
    ::DeleteFileA(inWindows.c_str());
}

TEST_F(IniLocationTest, ExistingFileInWindowsFolderIsLeftAlone)
{
    char name[64];
    std::snprintf(name, sizeof name, "qvkeep%lu.ini", static_cast<unsigned long>(::GetCurrentProcessId()));
    std::string inWindows = WindowsDir() + name;
    testenv::WriteFile(inWindows, "[x]\r\ny=1\r\n");
    EXPECT_EQ(std::string(name), GetIniPath(name).str());
    // Comparing the whole content proves that no creation date is added to a file that was already
    // there.
    EXPECT_EQ("[x]\r\ny=1\r\n", testenv::ReadFile(inWindows));
    ::DeleteFileA(inWindows.c_str());
}

TEST_F(IniLocationTest, ReadOnlyFileIsMadeWritable)
{
    std::string path = dir.file("ro.ini");
    testenv::WriteFile(path, "");
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    // The check itself clears the read-only attribute. A missing file gives false, and neither
    // outcome raises a box.
    EXPECT_TRUE(CheckIniWritable(path.c_str()));
    EXPECT_EQ(0u, ::GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(CheckIniWritable(dir.file("missing.ini").c_str()));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST(IniPrimitives, ParseBoolTakesWholeWords)
{
    // For recognised words the default is the opposite of the wanted result, so a pass cannot come
    // from the default. Anything else, such as "2" or "Yes please", returns the default unchanged.
    struct { const char* text; BOOL def; BOOL want; } cases[] = {
        {"yes", FALSE, TRUE}, {"On", FALSE, TRUE}, {"1", FALSE, TRUE}, {"TRUE", FALSE, TRUE},
        {"no", TRUE, FALSE}, {"0", TRUE, FALSE}, {"off", TRUE, FALSE}, {"False", TRUE, FALSE},
        {"2", TRUE, TRUE}, {"Y", FALSE, FALSE}, {"", TRUE, TRUE}, {"Yes please", FALSE, FALSE},
    };
    for (const auto& c : cases) EXPECT_EQ(c.want, ParseBool(c.text, c.def)) << c.text;
}

TEST(IniPrimitives, PathRules)
{
    // A rooted path needs a drive, a backslash right after the colon and a backslash at the end.
    // In "C:\\" one backslash serves as both.
    EXPECT_TRUE(IsRootedPath("C:\\TOLMIR\\"));
    EXPECT_TRUE(IsRootedPath("C:\\"));
    EXPECT_FALSE(IsRootedPath("C:\\TOLMIR"));
    EXPECT_FALSE(IsRootedPath("\\TOLMIR\\"));
    EXPECT_FALSE(IsRootedPath("C:TOLMIR\\"));
    EXPECT_FALSE(IsRootedPath("TOLMIR\\"));
    char buf[260];
    int n = GetExeDirectory(buf, sizeof buf);
    EXPECT_EQ(testenv::ProgramDir(), std::string(buf, n));
}

TEST(IniPrimitives, ReadsAndWritesTheProgramProfile)
{
    IniWriteString("T", "s", "hello world");
    // Leading blanks are skipped and the number ends at the first other character, which gives
    // -42. The text in "s" has no number, so the default 7 comes back.
    IniWriteString("T", "i", "  -42x");
    char buf[64];
    // The result is the length without the closing zero.
    EXPECT_EQ(11, IniGetString("T", "s", "d", buf, sizeof buf));
    EXPECT_STREQ("hello world", buf);
    EXPECT_EQ(4, IniGetString("T", "missing", "dflt", buf, sizeof buf));
    EXPECT_EQ(-42, DpuIniGetInt("T", "i", 7));
    EXPECT_EQ(7, DpuIniGetInt("T", "s", 7));
    EXPECT_EQ(9, DpuIniGetInt("T", "missing", 9));
    EXPECT_EQ(3, IniGetInt("T", "missing", 3));
    EXPECT_EQ(RWCString("hello world"), IniGetStringValue("T", "s", ""));
    IniWriteString("T", "b", "on");
    EXPECT_TRUE(IniGetBool("T", "b", FALSE));
    // Null removes the entry, so both calls below return their own default.
    IniWriteString("T", "b", nullptr);
    EXPECT_TRUE(IniGetBool("T", "b", TRUE));
    EXPECT_FALSE(IniGetBool("T", "b", FALSE));
}

TEST(IniPrimitives, DirectoriesEndInABackslashUnderTheProgramFolder)
{
    // A full path is kept and a relative one is placed under the program's folder. A backslash is
    // added only where it is missing, and an empty value means the program's folder itself.
    struct { const char* value; std::string want; } cases[] = {
        {"C:\\Data", "C:\\Data\\"},
        {"C:\\Data\\", "C:\\Data\\"},
        {"Bmps", testenv::ProgramDir() + "Bmps\\"},
        {"", testenv::ProgramDir()},
    };
    for (const auto& c : cases) {
        IniWriteString("Directories", "TestPath", c.value);
        char buf[260];
        int n = IniGetDirectory("TestPath", "Other", buf, sizeof buf);
        EXPECT_EQ(c.want, std::string(buf, n)) << c.value;
    }
    // Without an entry the default folder name goes through the same rules as a stored one.
    IniWriteString("Directories", "TestPath", nullptr);
    char buf[260];
    IniGetDirectory("TestPath", "Devices", buf, sizeof buf);
    EXPECT_EQ(testenv::ProgramDir() + "Devices\\", buf);
}
