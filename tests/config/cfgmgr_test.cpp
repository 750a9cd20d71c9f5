// The configuration manager: one configuration per file whatever the
// spelling, untitled names, the pending untitled view, walks and the
// recent-file list in the profile.
#include "config/cfgmgr.h"
#include "config/cfgtest.h"
#include "config/cfgwin.h"
#include "config/config.h"
#include "document/undo.h"
#include "qv/qvini.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <cstdio>

using namespace cfgtest;

namespace {

class Manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::ClearMessageBoxes();
        for (unsigned p = 0; p < 12; ++p) IniWriteString("Tolmir", FileHistoryKey(p).data(), nullptr);
        ConfigManagerInit();
        IniWriteString("Tolmir", "LastViewDirectory", dir.path().c_str());
    }
    void TearDown() override { IniWriteString("Tolmir", "LastViewDirectory", nullptr); }
    std::string View(const char* name)
    {
        std::string path = dir.file(name);
        WriteView(path);
        return path;
    }
    std::string History(unsigned i)
    {
        RWCString text;
        GetFileHistoryEntry(i, text);
        return text.str();
    }
    FrameScope frame;
    testenv::TempDir dir;
};

unsigned NonameNumber(const QVConfig* c, const std::string& folder)
{
    unsigned n = 0;
    std::string name = c->GetName().str();
    EXPECT_EQ(0u, name.find(folder + "Noname")) << name;
    EXPECT_EQ(1, std::sscanf(name.c_str() + folder.size(), "Noname%u.qvw", &n)) << name;
    return n;
}

} // namespace

TEST_F(Manager, AFileOpensOnceUnderEverySpelling)
{
    std::string a = View("Plan.qvw");
    std::string b = View("Other.qvw");
    QVConfig* first = OpenConfiguration(a.c_str());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(a, first->GetName().str());
    EXPECT_FALSE(first->IsUntitled());
    HWND window = ConfigWindowHandle(first->GetWindow());
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(::IsChild(frame.frame->HWindow, window));
    char title[MAX_PATH] = "";
    ::GetWindowTextA(window, title, sizeof title);
    EXPECT_EQ(a, title);
    EXPECT_EQ(first, GetCurrentConfiguration());
    EXPECT_EQ(7, first->IdCounter(RegKindObject));

    QVConfig* other = OpenConfiguration(b.c_str());
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(b, History(0));
    EXPECT_EQ(a, History(1));

    // Case, a relative name, a detour through a folder and the short form
    // all name the first file: it comes back and the history keeps its order.
    std::string upper = a;
    for (char& ch : upper) ch = static_cast<char>(::toupper(static_cast<unsigned char>(ch)));
    char shortName[MAX_PATH] = "";
    ::GetShortPathNameA(a.c_str(), shortName, sizeof shortName);
    ::CreateDirectoryA(dir.file("sub").c_str(), nullptr);
    char cwd[MAX_PATH];
    ::GetCurrentDirectoryA(sizeof cwd, cwd);
    ::SetCurrentDirectoryA(dir.path().c_str());
    for (std::string spelling : {upper, std::string("Plan.qvw"), dir.file("sub\\..\\Plan.qvw"), std::string(shortName)}) {
        ::SetForegroundWindow(frame.frame->HWindow);
        EXPECT_EQ(first, OpenConfiguration(spelling.c_str())) << spelling;
        EXPECT_EQ(first, FindConfiguration(spelling.c_str())) << spelling;
    }
    ::SetCurrentDirectoryA(cwd);
    EXPECT_EQ(2u, ConfigurationCount());
    EXPECT_EQ(b, History(0));
    EXPECT_EQ(2u, FileHistoryCount());

    // Forced, the same file opens a second time.
    QVConfig* forced = OpenConfiguration(a.c_str(), true, true);
    ASSERT_NE(nullptr, forced);
    EXPECT_NE(first, forced);
    EXPECT_EQ(3u, ConfigurationCount());
    EXPECT_EQ(b, History(0));

    // A file that cannot be read gives no configuration and leaves all else.
    EXPECT_EQ(nullptr, OpenConfiguration(dir.file("missing.qvw").c_str()));
    EXPECT_EQ(3u, ConfigurationCount());
    EXPECT_EQ(2u, FileHistoryCount());
    EXPECT_EQ(nullptr, FindConfiguration(nullptr));
}

TEST_F(Manager, UntitledNamesCountUpAndSkipExistingFiles)
{
    QVConfig* one = NewConfiguration();
    ASSERT_NE(nullptr, one);
    EXPECT_TRUE(one->IsUntitled());
    EXPECT_TRUE(one->IsUntouched());
    EXPECT_EQ(one, PendingUntitledConfiguration());
    unsigned n = NonameNumber(one, dir.path());
    char expected[MAX_PATH];
    std::snprintf(expected, sizeof expected, "%sNoname%02u.qvw", dir.path().c_str(), n);
    EXPECT_EQ(std::string(expected), one->GetName().str());
    EXPECT_EQ(0u, FileHistoryCount());

    // The next number's file exists: it is skipped. A closed view's number
    // is not given again.
    char taken[MAX_PATH];
    std::snprintf(taken, sizeof taken, "%sNoname%02u.qvw", dir.path().c_str(), n + 1);
    testenv::WriteFile(taken, "x");
    QVConfig* two = NewConfiguration();
    ASSERT_NE(nullptr, two);
    EXPECT_EQ(n + 2, NonameNumber(two, dir.path()));
    EXPECT_EQ(one, PendingUntitledConfiguration());
    CloseConfiguration(two);
    EXPECT_EQ(1u, ConfigurationCount());
    QVConfig* three = NewConfiguration();
    EXPECT_EQ(n + 3, NonameNumber(three, dir.path()));

    // A folder on no fixed disk: the program's own views folder.
    IniWriteString("Tolmir", "LastViewDirectory", "\\\\server\\share\\views");
    QVConfig* four = NewConfiguration();
    ASSERT_NE(nullptr, four);
    EXPECT_EQ(n + 4, NonameNumber(four, testenv::ProgramDir() + "views\\"));
}

TEST_F(Manager, AnUntouchedFirstUntitledViewGivesWayToTheNextFile)
{
    QVConfig* untitled = NewConfiguration();
    RWCString untitledName = untitled->GetName();
    ASSERT_NE(nullptr, OpenConfiguration(View("a.qvw").c_str()));
    EXPECT_EQ(nullptr, FindConfiguration(untitledName.data()));
    EXPECT_EQ(1u, ConfigurationCount());
    EXPECT_EQ(nullptr, PendingUntitledConfiguration());

    // Drawn in, it stays; and once a file has opened no later one closes
    // it, even when its edits were undone.
    QVConfig* drawn = NewConfiguration();
    drawn->GetView()->AddUndo(new UndoInsertObject(drawn->GetView(), QVObjectList(), "paste", 0));
    EXPECT_FALSE(drawn->IsUntouched());
    ASSERT_NE(nullptr, OpenConfiguration(View("b.qvw").c_str()));
    EXPECT_EQ(drawn, FindConfiguration(drawn->GetName().data()));
    drawn->Undo();
    EXPECT_TRUE(drawn->IsUntouched());
    ASSERT_NE(nullptr, OpenConfiguration(View("c.qvw").c_str()));
    EXPECT_EQ(drawn, FindConfiguration(drawn->GetName().data()));
    EXPECT_EQ(4u, ConfigurationCount());
}

TEST_F(Manager, WalksSkipWhatAnEarlierCallbackClosed)
{
    QVConfig* a = OpenConfiguration(View("a.qvw").c_str());
    QVConfig* b = OpenConfiguration(View("b.qvw").c_str());
    QVConfig* c = OpenConfiguration(View("c.qvw").c_str());
    struct Visit { QVConfig* victim; std::vector<QVConfig*> seen; } visit{b, {}};
    ForEachConfiguration([](QVConfig* cfg, void* arg) {
        Visit* v = static_cast<Visit*>(arg);
        v->seen.push_back(cfg);
        if (v->victim) CloseConfiguration(v->victim);
        v->victim = nullptr;
    }, &visit);
    EXPECT_EQ((std::vector<QVConfig*>{a, c}), visit.seen);
    EXPECT_EQ(c, FindConfigurationIf([](QVConfig* cfg, void* arg) { return cfg == arg; }, c));
    EXPECT_EQ(c->GetWindow(), FindConfigWindowIf([](QVMDIChildWindow* w, void* arg) {
        return w == static_cast<QVConfig*>(arg)->GetWindow(); }, c));
    ForEachConfiguration(nullptr, nullptr);

    // Closing the windows closes their configurations, all but the spared one.
    testenv::LoggedOn designer(3); // a document window closes for users holding bit 4
    CloseAllConfigWindows(c);
    EXPECT_EQ(1u, ConfigurationCount());
    EXPECT_EQ(c, FindConfiguration(dir.file("c.qvw").c_str()));
    EXPECT_EQ(nullptr, FindConfiguration(dir.file("a.qvw").c_str()));
}

TEST_F(Manager, RecentFilesKeepNineInTheProfile)
{
    // Ten files: only the nine most recent are written.
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "v%d.qvw", i);
        files.push_back(View(name));
        ASSERT_NE(nullptr, OpenConfiguration(files.back().c_str()));
    }
    // Reopening moves to the front; another case is the same entry.
    RWCString lower(files[3].c_str());
    AddToFileHistory(toLower(lower));
    EXPECT_EQ(10u, FileHistoryCount());
    EXPECT_EQ(toLower(lower).str(), History(0));
    SaveFileHistory();
    char value[MAX_PATH];
    IniGetString("Tolmir", "LastFile1", "", value, sizeof value);
    EXPECT_EQ(toLower(lower).str(), value);
    IniGetString("Tolmir", "LastFile2", "", value, sizeof value);
    EXPECT_EQ(files[9], value);
    IniGetString("Tolmir", "LastFile9", "", value, sizeof value);
    EXPECT_EQ(files[1], value);
    EXPECT_EQ(0, IniGetString("Tolmir", "LastFile10", "", value, sizeof value));
    IniWriteString("Tolmir", "LastFile10", nullptr);

    // Loading closes gaps and drops duplicates and missing files, in order.
    for (unsigned p = 0; p < 9; ++p) IniWriteString("Tolmir", FileHistoryKey(p).data(), nullptr);
    IniWriteString("Tolmir", "LastFile1", files[0].c_str());
    IniWriteString("Tolmir", "LastFile3", dir.file("gone.qvw").c_str());
    IniWriteString("Tolmir", "LastFile4", files[2].c_str());
    RWCString upper(files[0].c_str());
    upper.toUpper();
    IniWriteString("Tolmir", "LastFile5", upper.data());
    IniWriteString("Tolmir", "LastFile9", files[5].c_str());
    ConfigManagerInit();
    EXPECT_EQ(3u, FileHistoryCount());
    EXPECT_EQ(files[0], History(0));
    EXPECT_EQ(files[2], History(1));
    EXPECT_EQ(files[5], History(2));
    RWCString none = "x";
    EXPECT_FALSE(GetFileHistoryEntry(3, none));
    EXPECT_TRUE(none.isNull());
    SaveFileHistory();
    EXPECT_EQ(0, IniGetString("Tolmir", "LastFile4", "", value, sizeof value));
}
