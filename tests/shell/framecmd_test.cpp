// The main frame's command table, its default rule, the start-up decisions
// against a private profile, drops, and the order of start-up and shut-down.
#include "config/cfgmgr.h"
#include <commdlg.h>
#include "support/countedundo.h"
#include "qv/rpcdpu.h"
#include "qv/dpuclnt.h"
#include "link/dpulink.h"
#include "engine/dpuengine.h"
#include "config/cfgtest.h"
#include "config/cfgwin.h"
#include "config/config.h"
#include "config/cfgscn.h"
#include "document/qvwfile.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "qv/qverror.h"
#include "shell/frame.h"
#include "shell/menu.h"
#include "shell/statbar.h"
#include "shell/tolmir.h"
#include "shell/user.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvexec.h"
#include "link/shellsvc.h"
#include "link/qvglobal.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <shlobj.h>
#include <string>
#include <vector>

namespace {
// What a query did to its item.
struct Recorded : QVApprover {
    // Three states: -1 means the query never touched the item, 0 and 1 are what it was set to. The
    // difference matters because an unhandled id must leave the item alone, not disable it.
    int enabled = -1;
    int checked = -1;
    // A marker that differs from the empty string, so a title set to nothing can be told from one
    // never set.
    std::string text = "(none)";
    void Enable(bool e) override { enabled = e ? 1 : 0; }
    void Disable() override { enabled = 0; }
    void Check(bool on) override { checked = on ? 1 : 0; }
    void Uncheck() override { checked = 0; }
    void SetText(const char* t) override { text = t ? t : ""; }
};

// The profile keys that the start-up tests write. They are removed after each start-up case and
// again in TearDown, so an entry such as RestoreViews cannot steer a later test.
const char* const StartupKeys[] = {"CompileInitialView", "ActivateInitialView", "LoadInitialView", "RestoreViews",
                                   "AutoLoad1", "AutoLoad2", "AutoLoad3", "AutoLoad4", "DefaultConfiguration",
                                   "ShowTreeView"};

// The application the frame reads its command line from; it outlives every
// window the tests make, as the program's own does.
struct CommandLineApp : TApplication {
    CommandLineApp() : TApplication("Test", ::GetModuleHandleA(nullptr), nullptr, "", SW_HIDE) {}
    // Replaces the line on the live application object. The frame reads it when a start-up command
    // is handled, so call this before sending 901 or 903.
    void Set(const std::string& line) { CmdLine = line; }
};

// Gives each test a frame with an application object behind it, an empty recent-file list and
// freshly loaded operator privileges. No logon level is set here: a test chooses its own before it
// queries or executes commands, because the outcome depends on the level.
class FrameCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must exist before the frame and, as TearDown shows, is released after it.
        app.reset(new CommandLineApp);
        IniWriteString("Tolmir", "Profile", nullptr);
        // An empty recent-file list, whatever earlier tests opened.
        for (unsigned i = 0; i < 9; ++i) IniWriteString("Tolmir", FileHistoryKey(i).data(), nullptr);
        ConfigManagerInit();
        frame = testenv::OpenTestFrame();
        ASSERT_TRUE(frame->HWindow);
        LoadOperatorPrivileges();
    }
    // Views go first, then the frame, then the link and the timer, and the application object
    // last. Condemned windows are deleted twice because closing the views and closing the frame
    // can each leave some behind, and the second pass must still come before the application is
    // released.
    void TearDown() override
    {
        ConfigManagerExit();
        TApplication::DeleteCondemned();
        testenv::ClearMessageBoxes();
        testenv::LogOnLevel(-1);
        testenv::CloseTestFrame(frame);
        DpuShutdown();
        StopPollTimer();
        TApplication::DeleteCondemned();
        app.reset();
        seam::SetDriveType(nullptr);
        for (const char* key : StartupKeys) IniWriteString("Tolmir", key, nullptr);
        // Goes five keys past the current count so that entries beyond the end of the list are
        // removed as well.
        for (unsigned i = 0; i < FileHistoryCount() + 5; ++i) IniWriteString("Tolmir", FileHistoryKey(i).data(), nullptr);
    }
    // Returns what was done to the item and leaves the frame's answer in the member handled. The
    // next call overwrites that member, so check it before querying again.
    Recorded Query(unsigned long id)
    {
        QVUserCommand command(id);
        Recorded r;
        handled = frame->Query(command, r);
        return r;
    }
    std::string Field(int f) { return QVStatusBar::Instance->GetField(f).text.str(); }
    std::unique_ptr<CommandLineApp> app;
    QVFrameWindow* frame = nullptr;
    bool handled = false;
};
} // namespace

// Runs the query for pairs of id and level. Ids with a rule of their own are tried on both sides
// of their limit, such as 101, disabled for an operator and enabled for a supervisor; the others
// show the default rule.
TEST_F(FrameCommands, EachRowIsEnabledByItsRuleAndUnknownIdsByTheDefaultRule)
{
    enum { None = 0, Op = PRIV_LEVEL_OPERATOR, Sup = PRIV_LEVEL_SUPERVISOR, Des = PRIV_LEVEL_DESIGNER,
           Super = PRIV_LEVEL_SUPERUSER };
    // handled 0 leaves the item untouched (enabled -1).
    struct Case { unsigned long id; int level; int handled; int enabled; };
    // The last rows pin the edges of the ranges. From 32001 to 32033 an operator's item is left
    // untouched, while 32034 is disabled even for a superuser. Likewise 3100 and 3999 are left
    // alone for a designer and disabled below that, while 3099 and 4000 are disabled for a
    // superuser too.
    const Case cases[] = {
        {100, Des, 1, 1},   {100, Sup, 1, 0},   {101, Op, 1, 0},    {101, Sup, 1, 1},   {102, Op, 1, 0},
        {102, Sup, 1, 1},   {103, Sup, 1, 1},   {104, Sup, 1, 1},   {105, Sup, 1, 0},   {106, Sup, 1, 1},
        {156, Des, 1, 1},   {156, Sup, 1, 0},   {157, Sup, 1, 0},   {203, Des, 1, 0},   {203, Super, 1, 1},
        {504, Op, 1, 1},    {504, None, 1, 0},  {505, Op, 1, 0},    {505, Sup, 1, 1},
        {508, Op, 1, 0},    {508, Sup, 1, 1},   {700, Op, 1, 0},    {700, Sup, 1, 1},   {703, Op, 1, 0},
        {24310, Op, 1, 0},  {24310, Sup, 1, 1}, {24361, Op, 1, 1},  {24363, None, 1, 0}, {24364, Op, 1, 1},
        {999, Super, 1, 0}, {SC_CLOSE, Op, 0, -1}, {SC_CLOSE, None, 1, 0}, {32001, Op, 0, -1},
        {32033, Op, 0, -1}, {32034, Super, 1, 0}, {3100, Des, 0, -1}, {3999, Des, 0, -1}, {3100, Sup, 1, 0},
        {3999, Op, 1, 0},   {4000, Super, 1, 0},  {3099, Super, 1, 0},
    };
    for (const Case& c : cases) {
        // The rules look at the level of the moment, so the logon has to come before the query.
        testenv::LogOnLevel(c.level);
        Recorded r = Query(c.id);
        EXPECT_EQ(c.handled != 0, handled) << c.id << " at level " << c.level;
        EXPECT_EQ(c.enabled, r.enabled) << c.id << " at level " << c.level;
    }
    // The tree item carries its check mark.
    testenv::LogOnLevel(Des);
    // The same item is queried before and after, so the check mark is shown to follow the tree and
    // not to be a fixed value.
    EXPECT_EQ(0, Query(156).checked);
    frame->ShowTreeView();
    EXPECT_EQ(1, Query(156).checked);
}

TEST_F(FrameCommands, RecentFileItemsAreRetitledAndEnabledOnlyWhenTheyExist)
{
    // Added in reverse: the newest entry comes first, so "first.qvw" takes item 130 and
    // "second.qvw" moves to 131.
    AddToFileHistory("C:\\views\\second.qvw");
    AddToFileHistory("C:\\views\\first.qvw");
    testenv::LogOnLevel(PRIV_LEVEL_SUPERVISOR);
    Recorded one = Query(130);
    EXPECT_EQ("&1 C:\\views\\first.qvw", one.text);
    EXPECT_EQ(1, one.enabled);
    EXPECT_EQ("&2 C:\\views\\second.qvw", Query(131).text);
    Recorded three = Query(132);
    // An empty slot still belongs to the table: it is handled, titled with its bare number and
    // disabled, and does not fall through to the default rule.
    EXPECT_TRUE(handled);
    EXPECT_EQ("&3 ", three.text);
    EXPECT_EQ(0, three.enabled);
    // Without bit 4 the entry shows but is disabled; running it does nothing.
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    EXPECT_EQ(0, Query(130).enabled);
    QVUserCommand open(130);
    // True says that the id was recognised, not that anything was opened; the count below shows
    // that the missing privilege stopped the work.
    EXPECT_TRUE(frame->Execute(open));
    EXPECT_EQ(0u, ConfigurationCount());
    // Reports the caption and text of an unexpected box, which says more than a failed count
    // would.
    for (auto& b : testenv::MessageBoxes()) ADD_FAILURE() << b.caption << "|" << b.text;
}

// A command can arrive without its menu item having been queried first, so disabling the item is
// not enough: running the command has to test the privilege as well.
TEST_F(FrameCommands, AcceleratorsTestTheirBitAgain)
{
    // Ctrl+Y as an operator: the key reaches the frame, the tree stays hidden.
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    ::PostMessageA(frame->HWindow, WM_COMMAND, 156, 0);
    // The condition is never true, so the pump runs to its limit. That gives the posted command
    // time to arrive, as there is no event to wait for when nothing should happen.
    testenv::PumpUntil([] { return false; }, 100);
    EXPECT_FALSE(frame->TreeShown());
    // These ids all need more than operator level. Each is still reported as handled, so it is not
    // passed on, but it must have no effect.
    for (unsigned long id : {100ul, 105ul, 156ul, 157ul, 203ul, 505ul, 508ul, 700ul, 701ul, 702ul, 703ul}) {
        QVUserCommand command(id);
        EXPECT_TRUE(frame->Execute(command)) << id;
    }
    EXPECT_FALSE(frame->TreeShown());
    EXPECT_EQ(0u, ConfigurationCount());
    EXPECT_FALSE(frame->HelpUsed());
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    ::PostMessageA(frame->HWindow, WM_COMMAND, 156, 0);
    // With the privilege present there is a change to wait for, so the pump stops as soon as the
    // tree appears.
    testenv::PumpUntil([&] { return frame->TreeShown(); }, 2000);
    EXPECT_TRUE(frame->TreeShown());
    // The windowing library's ids and the start-up commands are not the table's.
    for (unsigned long id : {24310ul, 24361ul, 900ul, 903ul, 999ul}) {
        QVUserCommand command(id);
        // False leaves the id to whoever else handles it, which is what lets the windowing library
        // act on its own commands.
        EXPECT_FALSE(frame->Execute(command)) << id;
    }
}

TEST_F(FrameCommands, MenuApprovalDisablesWhatNobodyKnows)
{
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    // A popup outside the frame's own menu bar, so the result depends on the ids alone and not on
    // which menu they sit in.
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuA(popup, MF_STRING, 999, "unknown");
    ::AppendMenuA(popup, MF_STRING, 504, "&Repaint");
    ::AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(popup, MF_STRING, 3100, "device");
    ::AppendMenuA(popup, MF_STRING | MF_GRAYED, 32001, "1 window");
    ::SendMessageA(frame->HWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    // Looks items up by command id, so the separator does not disturb the positions.
    auto grey = [&](UINT id) { return (::GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    // 999 and 3100 were appended enabled, so their grey state comes from the approval: the first
    // is unknown, the second needs more than operator level. 32001 was appended grey, which shows
    // that an untouched item is not enabled either.
    EXPECT_TRUE(grey(999));
    EXPECT_FALSE(grey(504));
    EXPECT_TRUE(grey(3100));
    EXPECT_TRUE(grey(32001)); // left as it was
    ::DestroyMenu(popup);
}

TEST_F(FrameCommands, ExitAndTheWindowArrangementGoToTheWindowingLibrary)
{
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    // Two views are needed, since the arrangement is judged by comparing one window's position
    // with the other's.
    QVConfig* one = NewConfiguration();
    QVConfig* two = NewConfiguration();
    ASSERT_TRUE(one && two);
    HWND client = frame->GetClientWindow()->HWindow;
    ::SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(ConfigWindowHandle(two->GetWindow())), 0);
    ::SendMessageA(frame->HWindow, WM_COMMAND, 24362, 0);
    RECT a, b;
    ::GetWindowRect(ConfigWindowHandle(one->GetWindow()), &a);
    ::GetWindowRect(ConfigWindowHandle(two->GetWindow()), &b);
    // Windows lying exactly on top of each other would share both coordinates; one differing
    // coordinate is enough.
    EXPECT_TRUE(a.left != b.left || a.top != b.top) << "tiled side by side";
    // Exit without bit 2 is refused by the close decision.
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    ::SendMessageA(frame->HWindow, WM_COMMAND, 24310, 0);
    // The command was sent, not posted, so a close that was accepted would already have taken
    // effect by now.
    EXPECT_TRUE(::IsWindow(frame->HWindow));
    EXPECT_EQ("Insufficient Privilege", Field(1));
    EXPECT_FALSE(frame->IsClosing());
}

namespace {
// Judges by the drive letter alone and never asks the machine, so the result is the same whether
// or not a drive A exists.
UINT RemovableA(const char* path) { return path && (path[0] == 'A' || path[0] == 'a') ? DRIVE_REMOVABLE : DRIVE_FIXED; }

// Keeps the temporary folder together with the views written in it. The files are available as
// long as this object lives, so declare it before anything that has them open.
struct Views {
    testenv::TempDir dir;
    // Returns the full path; the tests later compare only the last part, as Opened gives it.
    std::string Make(const char* name)
    {
        std::string p = dir.file(name);
        cfgtest::WriteView(p);
        return p;
    }
};

// The names of the open configurations, "untitled" for a new view.
std::string Opened()
{
    // Joins the bare file names with spaces in the order in which the configurations are visited,
    // so the result also checks the opening order. Two views under some folder become "b.qvw
    // a.qvw", and no open view gives the empty string.
    std::string out;
    ForEachConfiguration(
        [](QVConfig* c, void* arg) {
            // The callback is a plain function pointer and cannot capture, so the string comes in
            // through the argument.
            std::string& o = *static_cast<std::string*>(arg);
            std::string name = c->IsUntitled() ? "untitled" : c->GetName().str();
            size_t slash = name.find_last_of('\\');
            o += (o.empty() ? "" : " ") + (slash == std::string::npos ? name : name.substr(slash + 1));
        },
        &out);
    return out;
}
} // namespace

// Each case writes its profile keys and command line, sends the start-up command and compares the
// opened views and the number of message boxes. The cases share one frame, so the end of the loop
// has to bring everything back to an empty state.
TEST_F(FrameCommands, StartUpDecisionsFollowTheCommandLineAndTheProfile)
{
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    Views v;
    std::string a = v.Make("a.qvw"), b = v.Make("b.qvw"), c = v.Make("c.qvw"), d = v.Make("d.qvw");
    struct Case {
        const char* name;
        std::string commandLine;
        std::vector<std::pair<const char*, std::string>> settings;
        std::string opened;
        size_t boxes;
    };
    // With a restore switch the listed views open before the file named on the line. An empty list
    // falls back on LoadInitialView for the switch, but opens nothing for the RestoreViews
    // setting. A missing AutoLoad3 ends the list, so AutoLoad4 is not reached, whereas a removable
    // path is passed over and the next entry still opens. ActivateInitialView wins over
    // LoadInitialView, and a file that fails to open costs one box and leaves a new view.
    const Case cases[] = {
        {"restore with a file", "/restore \"" + a + "\"", {{"AutoLoad1", b}}, "b.qvw a.qvw", 0},
        {"restore alone, empty list", "-restore", {{"LoadInitialView", c}}, "c.qvw", 0},
        {"RestoreViews, empty list", "", {{"RestoreViews", "True"}, {"LoadInitialView", c}}, "", 0},
        {"a hole in the list", "", {{"RestoreViews", "True"}, {"AutoLoad1", a}, {"AutoLoad2", b}, {"AutoLoad4", d}},
         "a.qvw b.qvw", 0},
        {"removable path skipped", "", {{"RestoreViews", "True"}, {"AutoLoad1", "A:\\floppy.qvw"}, {"AutoLoad2", c}},
         "c.qvw", 0},
        {"load and activate", "", {{"ActivateInitialView", d}, {"LoadInitialView", c}}, "d.qvw", 0},
        {"nothing named", "", {}, "untitled", 0},
        {"a file that does not open", "\"" + v.dir.file("gone.qvw") + "\"", {}, "untitled", 1},
    };
    // Put in place before the loop so that "A:\\floppy.qvw" is classed as removable without
    // touching a drive; TearDown takes it out again.
    seam::SetDriveType(&RemovableA);
    for (const Case& k : cases) {
        for (const auto& s : k.settings) IniWriteString("Tolmir", s.first, s.second.c_str());
        app->Set(k.commandLine);
        ::SendMessageA(frame->HWindow, WM_COMMAND, 901, 0);
        // The work goes on after the command returns, and "Ready" in the message field marks its
        // end.
        EXPECT_TRUE(testenv::PumpUntil([&] { return Field(1) == "Ready"; })) << k.name;
        EXPECT_EQ(k.opened, Opened()) << k.name;
        EXPECT_EQ(k.boxes, testenv::MessageBoxes().size()) << k.name;
        ConfigManagerExit();
        TApplication::DeleteCondemned();
        testenv::ClearMessageBoxes();
        // Wipes "Ready" from the message field. Otherwise the next case would find it at once and
        // compare before its own start-up had finished.
        SetStatus(1, "", 0, 5, 0);
        // Removes the keys of every case, not only those just written, so that each case starts
        // from a profile without start-up settings.
        for (const char* key : StartupKeys) IniWriteString("Tolmir", key, nullptr);
    }
}

namespace {
// The files dropped on the window, as the shell hands them over.
void Drop(HWND window, const std::vector<std::string>& files)
{
    // Builds the list the shell uses: each name ends in a null and one more null ends the list.
    // For "a" and "b" that is a, null, b, null, null, five bytes in all, which is why the string's
    // size is used and not a search for its end.
    std::string names;
    for (const std::string& f : files) names += f + '\0';
    names += '\0';
    // GHND zeroes the block, so fWide stays FALSE and the names are read as ANSI. The block is not
    // freed here: by the shell's convention the receiving window does that with DragFinish.
    HGLOBAL mem = ::GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    auto* df = static_cast<DROPFILES*>(::GlobalLock(mem));
    // The offset from the start of the block to the first name, which follows the header directly.
    df->pFiles = sizeof(DROPFILES);
    std::memcpy(reinterpret_cast<char*>(df) + sizeof(DROPFILES), names.data(), names.size());
    ::GlobalUnlock(mem);
    ::SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(mem), 0);
}
} // namespace

TEST_F(FrameCommands, DroppedViewsOpenAndOtherFilesAreIgnored)
{
    Views v;
    // The upper case extension shows that the comparison ignores case.
    std::string upper = v.Make("UPPER.QVW"), device = v.Make("part.dvc");
    auto drop = [&](const std::vector<std::string>& files) { Drop(frame->HWindow, files); };
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    drop({upper});
    EXPECT_EQ("", Opened()) << "bit 4 is needed";
    testenv::LogOnLevel(PRIV_LEVEL_SUPERVISOR);
    // The file to be ignored comes first, so this also shows that it does not end the processing
    // of the drop.
    drop({device, upper});
    EXPECT_EQ("UPPER.QVW", Opened());
}

TEST_F(FrameCommands, CinemaStartUpTakesTheLastNameAndClosesWhenItDoesNotOpen)
{
    // The personality comes from the program name, so the fixture's frame is replaced by one
    // opened as zt500.exe. It is stored in the same member, and TearDown closes it like the first.
    testenv::CloseTestFrame(frame);
    frame = testenv::OpenTestFrame("C:\\Tolmir\\zt500.exe");
    ASSERT_EQ(1, GetPersonality());
    struct Case { const char* line; const char* file; bool noPrompt; };
    // The last word that is not the switch is the name, and ZT500 stands in when there is none.
    // The switch is accepted with a dash or a slash, in either case and at any place, and a tab
    // separates words as well as a space.
    const Case cases[] = {
        {"first -NS second", "second", true},
        {"/ns", "ZT500", true},
        {"-Ns\tone", "one", true},
        {"one two", "two", false},
        {"", "ZT500", false},
    };
    for (const Case& c : cases) {
        // Starts with the opposite of the expected value, so the check fails unless the function
        // really writes its result, for false as well as for true.
        bool noPrompt = !c.noPrompt;
        EXPECT_EQ(ScreenConfigFileName(c.file), QVFrameWindow::CinemaConfigurationName(c.line, noPrompt)) << c.line;
        EXPECT_EQ(c.noPrompt, noPrompt) << c.line;
    }
    // A DefaultConfiguration entry takes the place of the built-in ZT500 when the line names no
    // file.
    IniWriteString("Tolmir", "DefaultConfiguration", "House");
    bool noPrompt = false;
    EXPECT_EQ(ScreenConfigFileName("House"), QVFrameWindow::CinemaConfigurationName("-ns", noPrompt));

    // A configuration that does not open ends the run without "Ready".
    testenv::LogOnLevel(PRIV_LEVEL_SUPERVISOR);
    app->Set("/ns missing");
    ::SendMessageA(frame->HWindow, WM_COMMAND, 903, 0);
    // Checked without pumping: the failed start-up has ended by the time the command returns.
    EXPECT_FALSE(frame->IsStartingUp());
    EXPECT_EQ("", Opened());
    EXPECT_NE("Ready", Field(1));
    // The window itself goes later, through messages. The frame object remains with a null handle,
    // so the fixture can still close it.
    EXPECT_TRUE(testenv::PumpUntil([&] { return !frame->HWindow; }, 3000));
}

namespace {
// What the frame's file dialogs were asked and answer.
struct Picked {
    // Collected in the order of the calls, cancelled ones included, so the test can also check
    // which command asked.
    std::vector<std::string> titles;
    std::string next;
};
Picked g_picked;
// Stands in for the file dialog. FALSE together with an error of 0 is how the common dialogs
// report a cancel, as opposed to a failure; an empty next asks for just that, and a save dialog is
// always cancelled.
BOOL PickView(bool save, tagOFNA* d, DWORD* error)
{
    g_picked.titles.push_back(d->lpstrTitle ? d->lpstrTitle : "");
    if (save || g_picked.next.empty()) {
        *error = 0;
        return FALSE;
    }
    std::strcpy(d->lpstrFile, g_picked.next.c_str());
    return TRUE;
}

// Link A over an in-process engine, and the object kinds, for the test's
// configurations; they close before the link goes.
struct EngineLink {
    // Declared before the server, which is given its address. Members are destroyed in reverse
    // order, so the server goes first and never outlives the engine it points to.
    DpuEngine engine;
    QVdpuRIFSM server{&engine};
    EngineLink()
    {
        viewtest::RegisterTestClasses();
        InitObjectModules();
        DpuStubInit();
        // Only the first link is set up; the second is null.
        SetDpuLinks(new DpuLink("loc1", new QVdpuRIFCM(new RPClinkMsg(&server))), nullptr);
    }
    ~EngineLink()
    {
        // The configurations must be closed before the links are deleted, because compiled views
        // use them. The body of a destructor runs before the members are destroyed, so the engine
        // is still there during all of this.
        ConfigManagerExit();
        TApplication::DeleteCondemned();
        DeleteDpuLinks();
        ExitObjectModules();
    }
};

// Null when no view with this path is open, hence the null checks before the result is first used.
QVConfig* Named(const std::string& path) { return FindConfiguration(path.c_str()); }

int g_waitingBoxes = 0;
// Runs as a timer callback, so it is reached from the message loop of a modal box too, where the
// test itself is blocked.
void CALLBACK AcknowledgeCompile(HWND, UINT, UINT_PTR, DWORD)
{
    HWND box = testenv::FindOwnWindow("Compiling Configuration");
    HWND ok = box ? ::GetDlgItem(box, IDOK) : nullptr;
    // The box counts as waiting only when its OK button is both visible and enabled; while a
    // compile is merely running it is left alone.
    if (ok && ::IsWindowVisible(ok) && ::IsWindowEnabled(ok)) {
        ++g_waitingBoxes;
        ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
}
} // namespace

TEST_F(FrameCommands, TheViewCommandsDoTheirWork)
{
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    Views v;
    std::string a = v.dir.file("a.qvw"), b = v.dir.file("b.qvw"), c = v.dir.file("c.qvw");
    // Declared after the views, so it is destroyed first: the configurations are closed before the
    // temporary folder is removed.
    EngineLink engine;
    for (const std::string& path : {a, b, c}) ASSERT_TRUE(viewtest::WriteGainView(path));
    seam::SetFileDialog(&PickView);
    // A destructor does the restoring because a failed ASSERT returns from the middle of the test,
    // and the dialog hook would otherwise stay in place.
    struct Restore {
        ~Restore()
        {
            seam::SetFileDialog(nullptr);
            IniWriteString("Tolmir", "LastViewDirectory", nullptr);
        }
    } restore;
    // A compile box that waits for OK (a failed compile) is acknowledged and counted.
    g_waitingBoxes = 0;
    // Without a window the system picks the timer's id and ignores the one passed in, so the
    // returned value is what has to be killed.
    UINT_PTR acknowledger = ::SetTimer(nullptr, 0, 20, &AcknowledgeCompile);
    struct Stop {
        UINT_PTR timer;
        ~Stop() { ::KillTimer(nullptr, timer); }
    } stop{acknowledger};
    g_picked = Picked();
    // Sets the file the dialog will answer with and runs the command. An empty pick means a
    // cancelled dialog; for commands that open no dialog it has no effect.
    auto run = [&](unsigned long id, const std::string& pick) {
        g_picked.next = pick;
        QVUserCommand command(id);
        EXPECT_TRUE(frame->Execute(command)) << id;
    };

    run(105, "");
    EXPECT_EQ("untitled", Opened());

    // Open And Compile: the untouched new view gives way to the opened one.
    run(102, a);
    EXPECT_EQ("a.qvw", Opened());
    ASSERT_NE(nullptr, Named(a));
    EXPECT_TRUE(Named(a)->IsCompiled());

    run(103, b);
    EXPECT_EQ("a.qvw b.qvw", Opened());
    ASSERT_NE(nullptr, Named(b));
    // Activating stops short of compiling, which is the difference from command 102 above.
    EXPECT_FALSE(Named(b)->IsCompiled());
    EXPECT_EQ(ConfigWaiting, Named(b)->LinkState(0)) << "activated: waiting for the engine";

    // Switch to a view already open: that one, compiled, and nothing else.
    run(104, b);
    // Both a.qvw and b.qvw were open before, so switching has to close the other view instead of
    // opening a second copy of this one.
    EXPECT_EQ("b.qvw", Opened());
    EXPECT_TRUE(Named(b)->IsCompiled());

    // A cancelled dialog does nothing.
    run(102, "");
    run(103, "");
    run(104, "");
    EXPECT_EQ("b.qvw", Opened());
    // Six titles for two rounds of three commands: the cancelled round did show its dialogs, and
    // the other commands so far showed none.
    EXPECT_EQ((std::vector<std::string>{"Open And Compile View", "Open And Activate View", "Switch View",
                                        "Open And Compile View", "Open And Activate View", "Switch View"}),
              g_picked.titles);

    // Save All: every view with a window saved.
    QVConfig* second = OpenConfiguration(c.c_str(), false, false);
    ASSERT_NE(nullptr, second);
    int deaths = 0;
    // The undo entries mark both views as modified, which the next assertion confirms before the
    // save is tried.
    Named(b)->AddUndo(new testenv::CountedUndo(&deaths));
    second->AddUndo(new testenv::CountedUndo(&deaths));
    ASSERT_TRUE(Named(b)->IsModified() && second->IsModified());
    // Spoils the file on disk, so that a save is proved by its content and not just by the cleared
    // modified flag.
    testenv::WriteFile(c, "overwritten by the save");
    run(100, "");
    EXPECT_FALSE(Named(b)->IsModified());
    EXPECT_FALSE(second->IsModified());
    EXPECT_NE("overwritten by the save", testenv::ReadFile(c));
    // Looks back over the whole test: no compile box ever stopped to wait for OK, so no compile
    // failed.
    EXPECT_EQ(0, g_waitingBoxes);
    // The text of the first box is evaluated only if the check fails, and then there is one.
    EXPECT_TRUE(testenv::MessageBoxes().empty()) << testenv::MessageBoxes()[0].text;
}

namespace {
// Views whose reading fails with an error that no reader catches.
struct FailingViews {
    // Replaces the factory for the item's short name, so items read from a file while this object
    // lives are made by Make. The destructor registers the normal test classes again.
    FailingViews() { RegisterShortHand(viewtest::ItemShortHand, &Make, nullptr); }
    ~FailingViews() { viewtest::RegisterTestClasses(); }
    static QVCollectable* Make()
    {
        viewtest::Item* item = new viewtest::Item;
        // The error is raised while the item is being restored, that is, in the middle of reading
        // the view.
        item->onRestore = [] { throw QVerror(4); };
        return item;
    }
};
} // namespace

// Takes the same failing view through three entrances that are not menu commands: a drop, a file
// handed over by message and the cinema start-up. In each the error has to end in a message box
// and must not stay suspended in the application.
TEST_F(FrameCommands, AViewFailingOutsideACommandShowsItsErrorAndTheProgramGoesOn)
{
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    Views v;
    std::string bad = v.Make("bad.qvw"), good = v.dir.file("good.qvw");
    {
        // An empty view holds no item, so the failing factory is never called for it and it can
        // still be opened.
        QVView empty;
        ASSERT_TRUE(SaveViewFile(good.c_str(), &empty, nullptr));
    }
    // Taken from the error object, so the test does not depend on the wording.
    const std::string text = QVerror(4).text.str();
    // Declared only after both files have been written, since from here on restoring an item
    // throws.
    FailingViews failing;
    // Dropped: the error is shown and the next file still opens.
    Drop(frame->HWindow, {bad, good});
    // A throw kept back by the windowing layer would surface later, in some unrelated message.
    EXPECT_FALSE(TApplication::HasSuspendedThrow());
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ(text, testenv::MessageBoxes()[0].text);
    EXPECT_EQ(frame->HWindow, testenv::MessageBoxes()[0].owner);
    EXPECT_EQ("good.qvw", Opened());
    // Handed over by a second copy.
    testenv::ClearMessageBoxes();
    COPYDATASTRUCT cd{106, static_cast<DWORD>(bad.size() + 1), const_cast<char*>(bad.c_str())};
    // The answer is TRUE although the view fails to open: it confirms the handover, not the
    // result.
    EXPECT_EQ(TRUE, ::SendMessageA(frame->HWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd)));
    EXPECT_FALSE(TApplication::HasSuspendedThrow());
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ(text, testenv::MessageBoxes()[0].text);
    EXPECT_EQ("good.qvw", Opened());

    // The cinema's configuration at start-up: shown, then the run ends as
    // when the configuration does not open.
    testenv::CloseTestFrame(frame);
    // Opened in the real program folder, unlike the other cinema test, because the configuration
    // is looked up in the System folder beneath it.
    frame = testenv::OpenTestFrame((testenv::ProgramDir() + "zt500.exe").c_str());
    ASSERT_EQ(1, GetPersonality());
    std::string system = testenv::ProgramDir() + "System\\";
    ::CreateDirectoryA(system.c_str(), nullptr);
    // FALSE allows a copy left by an earlier run to be overwritten.
    ASSERT_TRUE(::CopyFileA(bad.c_str(), (system + "Broken.cfg").c_str(), FALSE));
    testenv::ClearMessageBoxes();
    app->Set("/ns Broken");
    ::SendMessageA(frame->HWindow, WM_COMMAND, 903, 0);
    EXPECT_FALSE(TApplication::HasSuspendedThrow());
    // (The server the start-up tries to start is not in the test's program folder.)
    ASSERT_FALSE(testenv::MessageBoxes().empty());
    // Looks at the last box, because the attempt to start the server may put up others before it.
    EXPECT_EQ(text, testenv::MessageBoxes().back().text);
    EXPECT_FALSE(frame->IsStartingUp());
    EXPECT_TRUE(testenv::PumpUntil([&] { return !frame->HWindow; }, 3000));
    ::DeleteFileA((system + "Broken.cfg").c_str());
    ::RemoveDirectoryA(system.c_str());
}

namespace {
std::vector<std::string> g_steps;
// Called with the name of each step; the names are copied, so they need not outlive the call.
void RecordStep(const char* step) { g_steps.push_back(step); }
} // namespace

// Records the names of the steps as they run and compares whole lists, so a step that is missing,
// added or moved fails the test. Whoever changes the order on purpose has to change the list here
// as well.
TEST(ProgramSteps, StartUpAndShutDownRunInTheirOrders)
{
    ResetProgramGlobals();
    seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
    IniWriteString("Tolmir", "MaximizeFrame", "False");
    g_steps.clear();
    // Set before the application object is made, so that no step can slip by unrecorded.
    SetStartupTrace(&RecordStep);
    {
        QVApplication app("Tolmir", ::GetModuleHandleA(nullptr), nullptr, "", SW_HIDE);
        app.InitInstance();
        const std::vector<std::string> up = {
            "StringTuning", "InitBitMapCache", "ShowSplash", "DpuStubInit", "InitFonts", "SecurityStartUp",
            "InitBlockStyles", "ConfigManagerInit", "InitViewModes", "InitObjectModules", "InitStyles",
            "InitMenus", "TerminalStartUp", "CloseSplash", "TApplication::InitInstance", "StartUp",
            "LogOnDefaultUser"};
        EXPECT_EQ(up, g_steps);
        // The default user's menu bar, the view form.
        ASSERT_NE(nullptr, MainFrameWindow);
        EXPECT_EQ(GetViewWindowMenu(), ::GetMenu(MainFrameWindow->HWindow));
        EXPECT_NE(nullptr, GetViewWindowMenu());
        // Emptied so that the second comparison sees the shut-down steps alone.
        g_steps.clear();
        app.TermInstance(0);
        // Not simply the start-up order reversed: security ends second although it started early,
        // and the link to the engine is shut down last, after the windowing library's own
        // TermInstance. The configurations are closed before the fonts, styles and menus are
        // released.
        const std::vector<std::string> down = {
            "TerminalShutDown", "SecurityShutDown", "ExitObjectModules", "TermViewModes", "ConfigManagerExit",
            "TermFonts", "TermBlockStyles", "TermMenus", "TermStyles", "TermBitMapCache",
            "TApplication::TermInstance", "DpuShutdown"};
        EXPECT_EQ(down, g_steps);
        // The global pointer must be cleared, since messages handled later consult it to see
        // whether there is still a frame.
        EXPECT_EQ(nullptr, MainFrameWindow);
    }
    SetStartupTrace(nullptr);
    // What the start-up chain posted finds no frame any more.
    testenv::PumpUntil([] { return false; }, 100);
    IniWriteString("Tolmir", "MaximizeFrame", nullptr);
    seam::SetProgramFile("");
    ResetProgramGlobals();
}
