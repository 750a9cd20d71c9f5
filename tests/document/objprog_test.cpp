/*
 * Checks when a launcher object starts its program and how its command line is split into program
 * and arguments. The started program is a copy of markerprog.exe that writes a text file, so a
 * test sends a gesture and then polls for that file through WaitForMarker. A missing file shows
 * that nothing started, and a text beginning with the program's path shows which copy ran.
 * Processes are looked up by name, so each test waits at its end until both copies are gone.
 */
#include "document/objprog.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

std::string TestFolder()
{
    char self[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, self, sizeof self);
    std::string s = self;
    // The backslash is kept, so a file name can be appended directly. Without a backslash npos + 1
    // wraps to 0 and the result is empty.
    return s.substr(0, s.find_last_of('\\') + 1);
}

// The marker's text once the started program has written it; empty when
// nothing came within the time.
std::string WaitForMarker(const std::string& path, DWORD ms)
{
    // The file is polled every 50 ms, the last time once ms is reached: a limit of 500 gives 11
    // looks.
    for (DWORD waited = 0; waited <= ms; waited += 50) {
        if (testenv::Exists(path)) {
            std::string text = testenv::ReadFile(path);
            // A file caught half written is not accepted: it needs a line break and something
            // after the last one. The first check also ensures that back() is not called on an
            // empty text.
            if (text.find('\n') != std::string::npos && text.back() != '\n') return text;
        }
        ::Sleep(50);
    }
    return std::string();
}

// A folder with blanks holding the program, beside a decoy that a start of
// the unquoted line by its first word would run.
class Launchers : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string marker = TestFolder() + "markerprog.exe";
        ::CreateDirectoryA(dir.file("My Folder").c_str(), nullptr);
        program = dir.file("My Folder\\marker.exe");
        // A failed assertion in SetUp keeps the test body from running, so no test works with a
        // missing program or decoy.
        ASSERT_TRUE(::CopyFileA(marker.c_str(), program.c_str(), FALSE));
        ASSERT_TRUE(::CopyFileA(marker.c_str(), dir.file("My.exe").c_str(), FALSE));
    }
    void TearDown() override
    {
        // A program still running would be counted by the next test and would keep its file in dir
        // from being deleted, as dir is destroyed after this.
        testenv::PumpUntil([] { return !testenv::Running("marker.exe") && !testenv::Running("My.exe"); }, 10000);
        EXPECT_EQ(0, testenv::Running("marker.exe"));
        EXPECT_EQ(0, testenv::Running("My.exe"));
    }
    void Gesture(QVProgramObject& p, int op)
    {
        // In these tests op 0 is the press, 4 the double click and 5 the request to open.
        GestureInfo g = {op, 0, 0, 12};
        p.Gesture(&g);
    }

    testenv::TempDir dir;
    std::string program;
};

} // namespace

TEST_F(Launchers, ANewLauncherStartsOnADoubleClickOnly)
{
    QVProgramObject p;
    EXPECT_EQ(LauncherDoubleClick, p.GetLauncherFlags());
    std::string out = dir.file("out.txt");
    p.SetCommandLine((program + " " + out).c_str());
    EXPECT_TRUE(p.Query(QueryAcceptsGesture));
    EXPECT_TRUE(p.Query(QueryOpensOnDoubleClick));
    EXPECT_TRUE(p.Query(QueryCanOpen));
    Gesture(p, 0);
    // The press must have no effect, so this wait runs its full time before the double click uses
    // the same file.
    EXPECT_EQ("", WaitForMarker(out, 500));
    Gesture(p, 4);
    std::string text = WaitForMarker(out, 10000);
    // The program in the folder with blanks ran, never the decoy.
    EXPECT_EQ(0u, text.find(program)) << text;
    EXPECT_EQ('2', text.back());
}

TEST_F(Launchers, OpeningStartsWhateverTheFlagsAndQuotesAreHonoured)
{
    QVProgramObject p;
    p.SetLauncherFlags(0);
    EXPECT_FALSE(p.Query(QueryAcceptsGesture));
    std::string out = dir.file("open.txt");
    p.SetCommandLine(("\"" + program + "\" " + out).c_str());
    // With no flags set neither click starts anything, yet opening still does.
    Gesture(p, 4);
    Gesture(p, 0);
    EXPECT_EQ("", WaitForMarker(out, 300));
    Gesture(p, 5);
    EXPECT_EQ(0u, WaitForMarker(out, 10000).find(program));

    // A single-click launcher starts on the press.
    QVProgramObject single;
    single.SetLauncherFlags(LauncherSingleClick);
    std::string press = dir.file("press.txt");
    single.SetCommandLine((program + " " + press).c_str());
    Gesture(single, 0);
    EXPECT_EQ(0u, WaitForMarker(press, 10000).find(program));
}

TEST_F(Launchers, WithoutACommandLineNothingStarts)
{
    QVProgramObject p;
    EXPECT_TRUE(p.Query(QueryAcceptsGesture));
    for (int op : {0, 4, 5}) Gesture(p, op);
    EXPECT_EQ(0, testenv::Running("marker.exe"));
    EXPECT_EQ(0, testenv::Running("My.exe"));
    EXPECT_FALSE(enumWindowsProc(nullptr, 0));
}

TEST_F(Launchers, CommandLinesSplitAtTheProgram)
{
    struct Case {
        std::string line;
        bool found;
        std::string program, arguments;
    };
    // Without quotes the longest leading part that names a file wins, with ".exe" tried as well.
    // That is why marker.exe is preferred to My.exe, and why the missing none.exe falls back to
    // My.exe with the rest as arguments. In quotes the name is taken whole and nothing shorter is
    // tried. Arguments keep their leading blank, and both results stay empty on failure.
    const Case cases[] = {
        {program + " a b", true, program, " a b"},
        {"  " + program, true, program, ""},
        {"\"" + program + "\"x y", true, program, "x y"},
        {dir.file("My Folder\\marker a"), true, program, " a"}, // ".exe" tried
        {dir.file("My Folder\\none.exe a"), true, dir.file("My.exe"), " Folder\\none.exe a"},
        {dir.file("Nothing here.exe"), false, "", ""},
        {"\"" + dir.file("none.exe") + "\" a", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& k : cases) {
        RWCString program, arguments;
        EXPECT_EQ(k.found, SplitCommandLine(k.line.c_str(), program, arguments)) << k.line;
        // Compared without regard to case, as Windows file names are.
        EXPECT_EQ(0, lstrcmpiA(k.program.c_str(), program.data())) << k.line << " -> " << program.data();
        EXPECT_EQ(k.arguments, arguments.str()) << k.line;
    }
}
