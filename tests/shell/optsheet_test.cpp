// The Options sheet as the user sees it: the pages a user's level brings,
// OK storing every page and repainting, the pages' own checks on the sheet.
#include "shell/options.h"
#include "shell/frame.h"
#include "shell/user.h"
#include "link/propsheet.h"
#include "qv/qvini.h"
#include "support/dialogscript.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <string>
#include <vector>

namespace {

std::string Setting(const char* key)
{
    char value[300] = "";
    IniGetString("Tolmir", key, "(none)", value, sizeof value);
    return value;
}

std::vector<std::string> Tabs(HWND sheet)
{
    std::vector<std::string> names;
    HWND tabs = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    int n = static_cast<int>(::SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[64] = "";
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        names.push_back(text);
    }
    return names;
}

class OptionsSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = testenv::OpenTestFrame();
        ASSERT_TRUE(frame->HWindow);
        for (const char* key : Keys) IniWriteString("Tolmir", key, nullptr);
        testenv::ClearMessageBoxes();
    }
    void TearDown() override
    {
        for (const char* key : Keys) IniWriteString("Tolmir", key, nullptr);
        testenv::LogOnLevel(-1);
        testenv::CloseTestFrame(frame);
    }
    // Runs the sheet; act gets the sheet once it shows, and presses a button.
    void Run(std::function<void(HWND)> act)
    {
        testenv::DialogScript script({"Options"});
        script.On("Options", [&](HWND s) {
            act(s);
            return true;
        });
        RunOptions(frame);
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(script.problems.empty()) << script.problems[0];
    }
    // A small window inside the frame where the sheet does not lie, freshly painted.
    HWND Probe(HWND sheet)
    {
        HWND client = frame->GetClientWindow()->HWindow;
        RECT s, c;
        ::GetWindowRect(sheet, &s);
        ::GetClientRect(client, &c);
        POINT corners[] = {{c.right - 24, c.bottom - 24}, {4, c.bottom - 24}, {c.right - 24, 4}, {4, 4}};
        for (POINT p : corners) {
            POINT screen = p;
            ::ClientToScreen(client, &screen);
            RECT r = {screen.x, screen.y, screen.x + 20, screen.y + 20}, overlap;
            if (::IntersectRect(&overlap, &r, &s)) continue;
            HWND probe = ::CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, p.x, p.y, 20, 20, client, nullptr,
                                         ::GetModuleHandleA(nullptr), nullptr);
            ::UpdateWindow(probe);
            return probe;
        }
        return nullptr;
    }
    static constexpr const char* Keys[] = {"OldInitialView", "LoadInitialView", "CompileInitialView",
                                           "ActivateInitialView", "RestoreViews", "ConnectToProcessor",
                                           "GridX", "UndoLevels", "LoadPresetAfterCompile", "DefaultBackGroundColor",
                                           "StrictZOrder"};
    QVFrameWindow* frame = nullptr;
};
constexpr const char* OptionsSheet::Keys[];

} // namespace

TEST_F(OptionsSheet, ASupervisorGetsTheStartupPageAloneADesignerAllThree)
{
    const struct { int level; std::vector<std::string> tabs; } cases[] = {
        {PRIV_LEVEL_SUPERVISOR, {"Startup"}},
        {PRIV_LEVEL_DESIGNER, {"Sound Engine", "User Interface", "Startup"}},
    };
    for (const auto& c : cases) {
        testenv::LogOnLevel(c.level);
        std::vector<std::string> seen;
        Run([&](HWND s) {
            seen = Tabs(s);
            ::PostMessageA(s, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        EXPECT_EQ(c.tabs, seen) << c.level;
    }
}

TEST_F(OptionsSheet, OkStoresEveryPageAndRepaintsTheWindows)
{
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    HWND probe = nullptr;
    // Cancel writes nothing and repaints nothing.
    Run([&](HWND s) {
        probe = Probe(s);
        ::PostMessageA(s, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    ASSERT_NE(nullptr, probe);
    EXPECT_FALSE(::GetUpdateRect(probe, nullptr, FALSE));
    EXPECT_EQ("(none)", Setting("GridX"));
    ::DestroyWindow(probe);

    Run([&](HWND s) {
        // A page is stored once it was shown.
        for (int page = 1; page < 3; ++page) ::SendMessageA(s, PSM_SETCURSEL, page, 0);
        probe = Probe(s);
        ::PostMessageA(s, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    ASSERT_NE(nullptr, probe);
    EXPECT_TRUE(::GetUpdateRect(probe, nullptr, FALSE));
    EXPECT_EQ("12", Setting("GridX"));
    EXPECT_EQ("10", Setting("UndoLevels"));
    EXPECT_EQ("True", Setting("StrictZOrder"));
    EXPECT_EQ("False", Setting("LoadPresetAfterCompile"));
    EXPECT_EQ("", Setting("OldInitialView"));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    ::DestroyWindow(probe);
}

TEST_F(OptionsSheet, AnUnusualSampleRateIsAskedAboutOnce)
{
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    IniWriteString("CompileDefaults", "SampleRate", nullptr);
    testenv::QueueMessageBoxAnswer(IDYES);
    Run([&](HWND s) {
        HWND page = reinterpret_cast<HWND>(::SendMessageA(s, PSM_GETCURRENTPAGEHWND, 0, 0));
        ::SetDlgItemTextA(page, 120, "96000");
        ::SendMessageA(s, PSM_SETCURSEL, 1, 0);
        ::SendMessageA(s, PSM_SETCURSEL, 0, 0);
        ::SendMessageA(s, PSM_SETCURSEL, 1, 0);
        ::PostMessageA(s, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("The sample rate should normally be set between 30000 and 50000. Proceed anyway?",
              testenv::MessageBoxes()[0].text);
    EXPECT_EQ("Sound Engine Options", testenv::MessageBoxes()[0].caption);
    char rate[32] = "";
    IniGetString("CompileDefaults", "SampleRate", "", rate, sizeof rate);
    EXPECT_STREQ("96000", rate);
    IniWriteString("CompileDefaults", "SampleRate", nullptr);
    for (const char* key : {"DelayCompensate", "ExternalSync", "MultiDropAddress"})
        IniWriteString("CompileDefaults", key, nullptr);
}
