/*
 * Checks helpers for settings, personality, folders, files, single instance and drawing against
 * fixed examples. Set and Get reach the raw text of an ini section, and the setting functions read
 * or write the same keys, so each side can be checked against the other. The bitmap folder is kept
 * after its first read, so ResetProgramGlobals is called around such cases to carry no answer over
 * into the next.
 */
#include "link/qvglobal.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include "support/testenv.h"
#include <gtest/gtest.h>

namespace {
void Set(const char* key, const char* value) { IniWriteString("Tolmir", key, value); }
std::string Get(const char* key)
{
    char buf[128] = "";
    IniGetString("Tolmir", key, "", buf, sizeof buf);
    return buf;
}

class Personality : public ::testing::Test {
protected:
    void TearDown() override
    {
        Set("DevelopScreenfolkvale", nullptr);
        Set("DevelopVextal", nullptr);
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    int Decide(const char* file)
    {
        // The reset comes first so that an answer worked out for an earlier file name cannot be
        // returned again.
        ResetProgramGlobals();
        seam::SetProgramFile(file);
        return GetPersonality();
    }
};
} // namespace

TEST(Settings, BoolsReadByPrefix)
{
    // Text that starts like a true word counts as true whatever follows, so 10 and Yes please
    // pass. Other text is false even when the default is true, as 2 and Off show; an empty or
    // missing value gives the default.
    struct { const char* value; bool def; bool want; } cases[] = {
        {"TRUE", false, true}, {"yes", false, true}, {"ON", false, true}, {"1", false, true},
        {"10", false, true}, {"Yes please", false, true}, {"False", true, false}, {"no", true, false},
        {"0", true, false}, {"2", true, false}, {"Off", true, false}, {"", true, true}, {"", false, false},
    };
    for (const auto& c : cases) {
        Set("B", c.value);
        EXPECT_EQ(c.want, ReadSettingBool("B", c.def)) << "'" << c.value << "'";
    }
    Set("B", nullptr);
    EXPECT_TRUE(ReadSettingBool("B", true));
    EXPECT_FALSE(ReadSettingBool(nullptr, false));
    WriteSettingBool("B", true);
    EXPECT_EQ("True", Get("B"));
    WriteSettingBool("B", false);
    EXPECT_EQ("False", Get("B"));
}

TEST(Settings, IntegersTextsAndStrings)
{
    WriteSettingInt("I", -17);
    EXPECT_EQ("-17", Get("I"));
    EXPECT_EQ(-17, ReadSettingInt("I", 5));
    EXPECT_EQ(5, ReadSettingInt("Missing", 5));
    EXPECT_EQ(5, ReadSettingInt(nullptr, 5));
    WriteSettingString("S", "C:\\Views\\plan.qvw");
    EXPECT_EQ(RWCString("C:\\Views\\plan.qvw"), ReadSettingString("S", "x"));
    EXPECT_EQ(RWCString("x"), ReadSettingString("Missing", "x"));
    EXPECT_TRUE(ReadSettingString(nullptr, "x").isNull());
    char buf[8];
    // The value has 17 characters; 8 bytes hold 7 of them and the closing zero, and the count
    // returned is the 7 that fit.
    EXPECT_EQ(7, ReadSettingText("S", "", buf, sizeof buf));
    EXPECT_EQ(0, ReadSettingText(nullptr, "d", buf, sizeof buf));
    EXPECT_EQ(0, ReadSettingText("S", "d", nullptr, 10));
    WriteSettingString("S", nullptr);
    EXPECT_EQ("", Get("S"));
}

TEST(Settings, WindowRectNeedsAllFourNumbers)
{
    // Starts with known values to show that a failed read leaves the struct alone: three numbers
    // are one too few, and X and H keep 1 and 4.
    struct Attr { int X = 1, Y = 2, W = 3, H = 4; } a;
    Set("P", "10 20 30");
    EXPECT_FALSE(ReadSettingWindowRect("P", a));
    EXPECT_EQ(1, a.X);
    EXPECT_EQ(4, a.H);
    // Prefixes choose the base: 0x10 is 16 and 010 is octal 8. Writing back uses plain decimals,
    // so the text changes but the numbers do not.
    Set("P", "0x10 010 -5 7");
    EXPECT_TRUE(ReadSettingWindowRect("P", a));
    EXPECT_EQ(16, a.X);
    EXPECT_EQ(8, a.Y);
    EXPECT_EQ(-5, a.W);
    EXPECT_EQ(7, a.H);
    WriteSettingWindowRect("P", a);
    EXPECT_EQ("16 8 -5 7", Get("P"));
}

TEST(Settings, ColoursArePaletteRelativeAndCapped)
{
    Set("C", "300 0 12");
    // 300 is capped at 255, giving red FF, green 00 and blue 0C; the 02 in the top byte marks the
    // colour as palette-relative. The default below comes back as it is, without that byte.
    EXPECT_EQ(COLORREF(0x020C00FF), ReadSettingColor("C", 7));
    Set("C", "1 2");
    EXPECT_EQ(COLORREF(7), ReadSettingColor("C", 7));
    Set("C", "");
    EXPECT_EQ(COLORREF(7), ReadSettingColor("C", 7));
    WriteSettingColor("C", 0x020000FF);
    EXPECT_EQ("255 0 0", Get("C"));
}

TEST(Settings, AutoLoadListStopsAtFirstEmptyKey)
{
    Set("AutoLoad1", "a.qvw");
    Set("AutoLoad2", "b.qvw");
    Set("AutoLoad3", "");
    Set("AutoLoad4", "d.qvw");
    // Clears 1 and 2 and stops at the empty 3, so d.qvw in 4 survives. Files are then added at the
    // first free number, 1 and then 2, and 4 has to be removed by hand at the end.
    ClearAutoLoadList();
    EXPECT_EQ("", Get("AutoLoad1"));
    EXPECT_EQ("", Get("AutoLoad2"));
    EXPECT_EQ("d.qvw", Get("AutoLoad4"));
    AddAutoLoadFile("new.qvw");
    AddAutoLoadFile("next.qvw");
    EXPECT_EQ("new.qvw", Get("AutoLoad1"));
    EXPECT_EQ("next.qvw", Get("AutoLoad2"));
    ClearAutoLoadList();
    Set("AutoLoad4", nullptr);
}

TEST_F(Personality, DecidedFromTheProgramFileName)
{
    // Case is ignored, and the name may go on after the known part. The last entry shows that the
    // folder does not count: it contains tolmir, but zt50 matches nothing.
    struct { const char* file; int want; } cases[] = {
        {"C:\\Prog\\tolmir.exe", 0}, {"C:\\Prog\\TOLMIR2.EXE", 0}, {"C:\\Prog\\ZT500-Setup.exe", 1},
        {"C:\\Prog\\zt500.exe", 1}, {"C:\\Prog\\VEXTAL.exe", 2}, {"C:\\Prog\\v-extal.exe", 2},
        {"C:\\Prog\\other.exe", -1}, {"C:\\tolmir\\zt50.exe", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.want, Decide(c.file)) << c.file;
}

TEST_F(Personality, DevelopSwitchesWinAndNamesFollow)
{
    Set("DevelopVextal", "True");
    EXPECT_EQ(2, Decide("C:\\Prog\\other.exe"));
    EXPECT_STREQ("Vextal", PersonalityName());
    EXPECT_STREQ("Release 1.3b", ReleaseName());
    // Both switches are set now: this one wins over DevelopVextal and over tolmir.exe, which alone
    // would give 0.
    Set("DevelopScreenfolkvale", "yes");
    EXPECT_EQ(1, Decide("C:\\Prog\\tolmir.exe"));
    EXPECT_STREQ("Screenfolkvale", PersonalityName());
    EXPECT_EQ(1, IsCinemaPersonality());
    EXPECT_STREQ("(Unknown Release)", ReleaseName());
    Set("DevelopScreenfolkvale", nullptr);
    Set("DevelopVextal", nullptr);
    EXPECT_EQ(-1, Decide("C:\\Prog\\nothing.exe"));
    EXPECT_STREQ("(Unknown Personality)", PersonalityName());
    EXPECT_EQ(-1, IsCinemaPersonality());
    EXPECT_EQ(0, Decide("C:\\Prog\\tolmir.exe"));
    EXPECT_STREQ("Tessalorium", PersonalityName());
}

TEST(Folders, DefaultsUnderTheProgramFolderAndCachedOnce)
{
    ResetProgramGlobals();
    EXPECT_EQ(testenv::ProgramDir() + "Devices\\", GetDevicePath().str());
    char buf[260];
    GetBitmapPath(buf, sizeof buf);
    EXPECT_EQ(testenv::ProgramDir() + "Bmps\\", buf);
    IniWriteString("Directories", "BitmapPath", "C:\\Pics");
    IniWriteString("Directories", "DevicePath", "C:\\Devs");
    // The ini has changed, but the folder was already read by the first call, so the old one
    // stays. The device folder is looked up anew and gets its closing backslash added.
    GetBitmapPath(buf, sizeof buf);
    EXPECT_EQ(testenv::ProgramDir() + "Bmps\\", buf) << "read once per run";
    EXPECT_EQ("C:\\Devs\\", GetDevicePath().str()) << "read on every call";
    GetViewPath(buf, sizeof buf);
    EXPECT_EQ(testenv::ProgramDir() + "Views\\", buf);
    IniWriteString("Directories", "BitmapPath", nullptr);
    IniWriteString("Directories", "DevicePath", nullptr);
    ResetProgramGlobals();
}

TEST(Files, UniqueNamesAndPaths)
{
    testenv::TempDir dir;
    RWCString path(dir.file("plan.qvw").c_str());
    EXPECT_TRUE(MakeUniqueFileName(path));
    EXPECT_EQ(dir.file("plan.qvw"), path.str());
    testenv::WriteFile(dir.file("plan.qvw"), "x");
    testenv::WriteFile(dir.file("plan 1.qvw"), "x");
    MakeUniqueFileName(path);
    EXPECT_EQ(dir.file("plan 2.qvw"), path.str());
    RWCString d, p, n, e;
    SplitPath("C:\\a\\b\\name.ext", d, p, n, e);
    EXPECT_EQ(RWCString("C:"), d);
    EXPECT_EQ(RWCString("\\a\\b\\"), p);
    EXPECT_EQ(RWCString("name"), n);
    EXPECT_EQ(RWCString(".ext"), e);
    EXPECT_EQ(RWCString("C:\\a\\b\\name.ext"), MergePath(d, p, n, e));
    EXPECT_EQ(RWCString("x\\"), AddTrailingBackslash("x"));
    EXPECT_EQ(RWCString("x\\"), AddTrailingBackslash("x\\"));
    EXPECT_TRUE(AddTrailingBackslash("").isNull());
}

TEST(Files, MergePathCutsLongPartsAt260Characters)
{
    // The parts as the platform merges them, and far longer than a path.
    EXPECT_EQ(RWCString("C:\\a\\n.e"), MergePath("C", "\\a", "n", "e"));
    EXPECT_EQ(RWCString("n"), MergePath("", "", "n", ""));
    std::string dir = "\\" + std::string(300, 'd') + "\\", name(1000, 'n'), ext = "." + std::string(300, 'e');
    // The last two sit on the edge: 2 + 1 + 253 + 4 is exactly 260 and is kept whole, while 254
    // makes 261 and loses the final w.
    struct { const char* what; std::string drive, dir, name, ext; } cases[] = {
        {"every part long", "C:", dir, name, ext},
        {"a long name alone", "", "", name, ""},
        {"a long extension alone", "", "", "n", ext},
        {"exactly 260", "C:", "\\", std::string(253, 'n'), ".qvw"},
        {"one over", "C:", "\\", std::string(254, 'n'), ".qvw"},
    };
    for (const auto& c : cases) {
        std::string whole = (c.drive.empty() ? "" : c.drive) + c.dir + c.name + c.ext;
        RWCString merged = MergePath(c.drive.c_str(), c.dir.c_str(), c.name.c_str(), c.ext.c_str());
        EXPECT_EQ(whole.substr(0, 260), merged.str()) << c.what;
    }
}

TEST(Files, SplitPathTakesPartsOfAnyLength)
{
    std::string longDir = "\\" + std::string(300, 'd') + "\\", longName(1000, 'n'), longExt = "." + std::string(300, 'e');
    // Only a dot after the last separator starts an extension, so the one in folder b.c does not,
    // and of several dots the last counts. A name that begins with its only dot is all extension.
    // Long parts come back whole, with none of the cutting done by MergePath.
    struct { std::string path, drive, dir, name, ext; } cases[] = {
        {"C:\\a\\b\\name.ext", "C:", "\\a\\b\\", "name", ".ext"},
        {"name", "", "", "name", ""},
        {"a/b.c/name", "", "a/b.c/", "name", ""},
        {"C:name.tar.gz", "C:", "", "name.tar", ".gz"},
        {"\\dir\\.hidden", "", "\\dir\\", "", ".hidden"},
        {"D:" + longDir + longName + longExt, "D:", longDir, longName, longExt},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        RWCString d, p, n, e;
        SplitPath(c.path.c_str(), d, p, n, e);
        EXPECT_EQ(c.drive, d.str()) << c.path.substr(0, 40);
        EXPECT_EQ(c.dir, p.str()) << c.path.substr(0, 40);
        EXPECT_EQ(c.name, n.str()) << c.path.substr(0, 40);
        EXPECT_EQ(c.ext, e.str()) << c.path.substr(0, 40);
    }
}

TEST(Files, IteratorFiltersAndFinishes)
{
    testenv::TempDir dir;
    testenv::WriteFile(dir.file("a.dvc"), "");
    testenv::WriteFile(dir.file("b.dvc"), "");
    testenv::WriteFile(dir.file("c.qvw"), "");
    struct OnlyB : QVfsIterator {
        using QVfsIterator::QVfsIterator;
        // Next skips an entry for which this returns false. Name() must already give the entry in
        // question when Accept is called.
        bool Accept() override { return Name() != RWCString("a.dvc"); }
    };
    OnlyB it(dir.path().substr(0, dir.path().size() - 1).c_str(), "*.dvc");
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(RWCString("b.dvc"), it.Name());
    EXPECT_EQ(dir.file("b.dvc"), it.Path().str());
    EXPECT_FALSE(it.Next());
    EXPECT_FALSE(it.Next());
    QVfsIterator none("C:\\no\\such\\folder", "*.*");
    EXPECT_FALSE(none.Next());
}

TEST(SingleInstance, SecondGuardIsNotFirst)
{
    InstanceManager first;
    EXPECT_TRUE(first.IsFirstInstance());
    {
        InstanceManager second;
        EXPECT_FALSE(second.IsFirstInstance());
    }
    // OpenMutexA only opens a mutex that exists, so a handle proves that the end of second did not
    // take away the one kept by first.
    HANDLE probe = ::OpenMutexA(SYNCHRONIZE, FALSE, "QV_IM_MUTEX");
    EXPECT_NE(nullptr, probe);
    if (probe) ::CloseHandle(probe);
}

TEST(Drawing, HighlightAndStippleTouchOnlyWhatTheyShould)
{
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made from the screen, since a new memory context holds a one-bit bitmap and a bitmap
    // compatible with it would have no colours.
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, 16, 16);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, bmp);
    RECT all = {0, 0, 16, 16};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    HGDIOBJ pen = ::GetCurrentObject(dc, OBJ_PEN);
    RECT r = {2, 2, 10, 10};
    DrawHighlightRect(dc, r);
    EXPECT_EQ(pen, ::GetCurrentObject(dc, OBJ_PEN));
    EXPECT_EQ(RGB(255, 0, 0), ::GetPixel(dc, 2, 5));
    EXPECT_EQ(RGB(255, 255, 255), ::GetPixel(dc, 5, 5));
    RECT s = {0, 12, 4, 16};
    DrawStippleRect(dc, s, RGB(0, 0, 255));
    int blue = 0, white = 0;
    for (int y = 12; y < 16; ++y)
        for (int x = 0; x < 4; ++x) {
            COLORREF c = ::GetPixel(dc, x, y);
            blue += c == RGB(0, 0, 255);
            white += c == RGB(255, 255, 255);
        }
    // The 4 by 4 rectangle has 16 pixels: half take the colour and half are white. It lies below
    // the highlighted one, so no red gets into the count.
    EXPECT_EQ(8, blue);
    EXPECT_EQ(8, white);
    ::SelectObject(dc, old);
    ::DeleteObject(bmp);
    ::DeleteDC(dc);
}
