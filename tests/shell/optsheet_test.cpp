// The Options sheet as the user sees it: the pages a user's level brings,
// OK storing every page and repainting, the pages' own checks on the sheet.
#include "shell/options.h"
#include "shell/frame.h"
#include "shell/user.h"
#include "link/propsheet.h"
#include "document/palette.h"
#include "link/qvglobal.h"
#include "qv/qvfile.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include "support/canvas.h"
#include "support/dialogscript.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <commdlg.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The fallback text "(none)" sets a missing key apart from one stored with an empty text. After
// Cancel GridX reads "(none)", while after OK OldInitialView reads "".
std::string Setting(const char* key)
{
    char value[300] = "";
    IniGetString("Tolmir", key, "(none)", value, sizeof value);
    return value;
}

// Asks the live tab control for its captions, so the result is what the sheet shows, in display
// order, and not the list of pages it was built from.
std::vector<std::string> Tabs(HWND sheet)
{
    std::vector<std::string> names;
    HWND tabs = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    int n = static_cast<int>(::SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[64] = "";
        TCITEMA item = {};
        // TCM_GETITEM fills in the members named by the mask, so the text needs TCIF_TEXT together
        // with a buffer and its size from the caller.
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        names.push_back(text);
    }
    return names;
}

// Removes the listed settings before and after a test, so that no result depends on a value stored
// earlier and none is left for the next test. Tests go through Run and look at the settings once
// it has returned.
class OptionsSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = testenv::OpenTestFrame();
        ASSERT_TRUE(frame->HWindow);
        // Writing a null value removes the key, which is why Setting reads "(none)" until a page
        // is stored.
        for (const char* key : Keys) IniWriteString("Tolmir", key, nullptr);
        testenv::ClearMessageBoxes();
    }
    void TearDown() override
    {
        for (const char* key : Keys) IniWriteString("Tolmir", key, nullptr);
        // The log-on level is shared by the whole program, so it goes back to -1 before the next
        // test opens a frame.
        testenv::LogOnLevel(-1);
        testenv::CloseTestFrame(frame);
    }
    // Runs the sheet; act gets the sheet once it shows, and presses a button.
    void Run(std::function<void(HWND)> act)
    {
        testenv::DialogScript script({"Options"});
        // Capturing by reference is sound here because RunOptions does not return before the sheet
        // has closed, so act and the caller's locals outlive the handler.
        script.On("Options", [&](HWND s) {
            act(s);
            return true;
        });
        // Blocks until the sheet closes, so act has to press a button. The tests post that press
        // instead of sending it, which lets the handler return before the sheet begins to close.
        RunOptions(frame);
        // Fails if the sheet was not shown at all, a case in which act would not have run and the
        // caller's variables would keep their initial values.
        EXPECT_TRUE(script.Done());
        // The streamed text is evaluated when the check fails, so problems[0] is not touched while
        // the list is empty.
        EXPECT_TRUE(script.problems.empty()) << script.problems[0];
    }
    // A small window inside the frame where the sheet does not lie, freshly painted.
    HWND Probe(HWND sheet)
    {
        HWND client = frame->GetClientWindow()->HWindow;
        RECT s, c;
        ::GetWindowRect(sheet, &s);
        ::GetClientRect(client, &c);
        // Candidate places in client coordinates. The 20 pixel probe stays 4 pixels off the edges:
        // a client area of 800 by 600 gives 776, 576 for the bottom right corner.
        POINT corners[] = {{c.right - 24, c.bottom - 24}, {4, c.bottom - 24}, {c.right - 24, 4}, {4, 4}};
        for (POINT p : corners) {
            POINT screen = p;
            ::ClientToScreen(client, &screen);
            // GetWindowRect reports the sheet in screen coordinates, so the candidate is converted
            // before the two are compared.
            RECT r = {screen.x, screen.y, screen.x + 20, screen.y + 20}, overlap;
            if (::IntersectRect(&overlap, &r, &s)) continue;
            HWND probe = ::CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, p.x, p.y, 20, 20, client, nullptr,
                                         ::GetModuleHandleA(nullptr), nullptr);
            ::UpdateWindow(probe);
            // The probe was painted just above, so its update region is empty here. A region found
            // later means that something invalidated the window in between.
            return probe;
        }
        // The sheet covers the four corners. Callers assert on the pointer before they use it.
        return nullptr;
    }
    // A setting that a new test stores through the sheet belongs in this list, or it outlives that
    // test. Keys of other sections are removed by the tests that use them.
    static constexpr const char* Keys[] = {"OldInitialView", "LoadInitialView", "CompileInitialView",
                                           "ActivateInitialView", "RestoreViews", "ConnectToProcessor",
                                           "GridX", "UndoLevels", "LoadPresetAfterCompile", "DefaultBackGroundColor",
                                           "StrictZOrder"};
    QVFrameWindow* frame = nullptr;
};
// Before C++17 the array needs this definition outside the class, because the range loops in SetUp
// and TearDown bind a reference to it.
constexpr const char* OptionsSheet::Keys[];

} // namespace

TEST_F(OptionsSheet, ASupervisorGetsTheStartupPageAloneADesignerAllThree)
{
    // The vectors are compared whole, so the order of the tabs counts as well as their names.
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

// Runs the sheet twice with a probe window in the frame: first cancelled, as the reference case,
// then closed with OK.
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
    // GetUpdateRect returns zero for an empty update region. The FALSE keeps the query from
    // erasing the background and so changing what it measures.
    EXPECT_FALSE(::GetUpdateRect(probe, nullptr, FALSE));
    EXPECT_EQ("(none)", Setting("GridX"));
    ::DestroyWindow(probe);

    Run([&](HWND s) {
        // A page is stored once it was shown.
        for (int page = 1; page < 3; ++page) ::SendMessageA(s, PSM_SETCURSEL, page, 0);
        // Made after the pages have been switched, so that painting caused by the switching cannot
        // be taken for the repaint that OK brings.
        probe = Probe(s);
        ::PostMessageA(s, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    ASSERT_NE(nullptr, probe);
    // Read before the test pumps messages again, since painting the probe would empty the region.
    EXPECT_TRUE(::GetUpdateRect(probe, nullptr, FALSE));
    // No field was edited, so these are the values the pages show when no setting is stored.
    EXPECT_EQ("12", Setting("GridX"));
    EXPECT_EQ("10", Setting("UndoLevels"));
    EXPECT_EQ("True", Setting("StrictZOrder"));
    EXPECT_EQ("False", Setting("LoadPresetAfterCompile"));
    // An empty text and not "(none)": the key was written even though its field was empty.
    EXPECT_EQ("", Setting("OldInitialView"));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    ::DestroyWindow(probe);
}

TEST_F(OptionsSheet, AnUnusualSampleRateIsAskedAboutOnce)
{
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    // This key lies outside the section that the fixture cleans, so the test removes it here and
    // again at the end.
    IniWriteString("CompileDefaults", "SampleRate", nullptr);
    // Queued beforehand because the question comes up while Run is still inside the modal sheet.
    testenv::QueueMessageBoxAnswer(IDYES);
    Run([&](HWND s) {
        // The sheet opens on the first tab, which is the Sound Engine page for a designer. The
        // 96000 typed there lies above the upper limit of 50000, and leaving the page sets off the
        // check.
        HWND page = reinterpret_cast<HWND>(::SendMessageA(s, PSM_GETCURRENTPAGEHWND, 0, 0));
        ::SetDlgItemTextA(page, 120, "96000");
        ::SendMessageA(s, PSM_SETCURSEL, 1, 0);
        ::SendMessageA(s, PSM_SETCURSEL, 0, 0);
        ::SendMessageA(s, PSM_SETCURSEL, 1, 0);
        ::PostMessageA(s, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    // The page is left twice and then stored by OK, yet the question may appear a single time: the
    // Yes holds for the value already accepted.
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("The sample rate should normally be set between 30000 and 50000. Proceed anyway?",
              testenv::MessageBoxes()[0].text);
    EXPECT_EQ("Sound Engine Options", testenv::MessageBoxes()[0].caption);
    char rate[32] = "";
    IniGetString("CompileDefaults", "SampleRate", "", rate, sizeof rate);
    // After Yes the unusual rate is stored as typed, not pulled back into the range.
    EXPECT_STREQ("96000", rate);
    IniWriteString("CompileDefaults", "SampleRate", nullptr);
    for (const char* key : {"DelayCompensate", "ExternalSync", "MultiDropAddress"})
        IniWriteString("CompileDefaults", key, nullptr);
}

namespace {
// ChooseView is installed as a plain function and cannot capture anything, so its answer and what
// it saw pass through these globals.
std::string g_chosen;
std::string g_title, g_ext;
// Takes the place of the system's file dialog: notes the title and default extension it was given,
// then answers with g_chosen.
BOOL ChooseView(bool save, tagOFNA* d, DWORD* error)
{
    g_title = d->lpstrTitle ? d->lpstrTitle : "";
    g_ext = d->lpstrDefExt ? d->lpstrDefExt : "";
    // FALSE with an error of 0 is how the common dialogs report that the user cancelled. A save
    // dialog or an empty g_chosen gets this answer.
    if (save || g_chosen.empty()) {
        *error = 0;
        return FALSE;
    }
    std::strcpy(d->lpstrFile, g_chosen.c_str());
    return TRUE;
}
} // namespace

TEST_F(OptionsSheet, BrowsingPutsTheChosenViewInTheField)
{
    testenv::TempDir dir;
    g_chosen = dir.file("Hall.qvw");
    {
        // Puts a real file with one empty section on disk for the browse button to choose. The
        // inner scope ends the QVFile object before the sheet opens.
        QVFile file(g_chosen.c_str());
        file.Create();
        file.BeginWriteSection(7);
        file.EndWriteSection(0);
    }
    seam::SetFileDialog(ChooseView);
    testenv::LogOnLevel(PRIV_LEVEL_SUPERVISOR);
    std::string field;
    Run([&](HWND s) {
        // A supervisor has the Startup page alone, so the current page is the right one.
        // CheckRadioButton changes the marks without notifying the page, so the click is sent
        // separately before Browse is pressed.
        HWND page = reinterpret_cast<HWND>(::SendMessageA(s, PSM_GETCURRENTPAGEHWND, 0, 0));
        ::CheckRadioButton(page, IDC_BOOT_EMPTYVIEW, IDC_BOOT_LOADVIEW, IDC_BOOT_LOADVIEW);
        ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_BOOT_LOADVIEW, BN_CLICKED), 0);
        ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_BOOT_BROWSE, BN_CLICKED), 0);
        char text[300] = "";
        ::GetDlgItemTextA(page, IDC_BOOT_VIEWFILE, text, sizeof text);
        // Copied out while the sheet is open, because the control is gone by the time Run returns.
        field = text;
        ::PostMessageA(s, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    seam::SetFileDialog(nullptr);
    EXPECT_EQ("Open View", g_title);
    EXPECT_EQ("QVW", g_ext);
    EXPECT_EQ(g_chosen, field);
    EXPECT_EQ(g_chosen, Setting("LoadInitialView"));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    // Not among the fixture's keys, so it is removed here.
    IniWriteString("Tolmir", "LastViewDirectory", nullptr);
}

TEST(OptionPages, EachFrameChoosesItsTemplatesByPrivilege)
{
    // Fills a property sheet that is not shown and lists its templates. The parameter is a plain
    // function pointer, so a lambda passed to it may not capture.
    auto names = [](void (*add)(QVPropertySheet*)) {
        QVPropertySheet sheet(nullptr, "Options");
        add(&sheet);
        std::vector<std::string> t;
        for (size_t i = 0; i < sheet.Pages().entries(); ++i) t.push_back(sheet.Pages().at(i)->TemplateName().str());
        return t;
    };
    // Reaches the frame through the global MainFrameWindow, since a capture of the local frame
    // would stop the conversion to a function pointer.
    auto frameOwn = [](QVPropertySheet* sheet) { MainFrameWindow->AddOptionPages(sheet); };
    QVFrameWindow* frame = testenv::OpenTestFrame();
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    EXPECT_EQ(std::vector<std::string>({"SOUNDENGINEOPTIONS_PAGE", "USERINTERFACEOPTIONS_PAGE", "BOOTOPTIONS_PAGE"}),
              names(frameOwn));
    // The two sets differ in the Sound Engine and Startup templates and share the User Interface
    // page.
    EXPECT_EQ(std::vector<std::string>({"SOUNDENGINEOPTIONSV_PAGE", "USERINTERFACEOPTIONS_PAGE", "BOOTOPTIONSV_PAGE"}),
              names(AddOptionPagesV));
    testenv::LogOnLevel(PRIV_LEVEL_SUPERVISOR);
    EXPECT_EQ(std::vector<std::string>({"BOOTOPTIONSV_PAGE"}), names(AddOptionPagesV));
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    EXPECT_TRUE(names(frameOwn).empty());
    testenv::LogOnLevel(-1);
    testenv::CloseTestFrame(frame);
}

TEST(OptionPages, ASwatchIsItsColourFramedBlackWhenSelected)
{
    const COLORREF colour = RGB(0, 128, 255);
    for (bool selected : {false, true}) {
        // The ground colour matches neither the swatch nor its frame, so a pixel left unpainted
        // fails the checks below.
        testenv::Canvas canvas(20, 12, RGB(1, 2, 3));
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_COMBOBOX;
        item.CtlID = IDC_UI_BACKGROUND;
        item.itemID = 3;
        item.itemState = selected ? ODS_SELECTED : 0;
        item.hDC = canvas.dc;
        item.rcItem = {0, 0, 20, 12};
        item.itemData = PaletteRelative(colour);
        QVUserInterfacePage page;
        page.DrawSwatch(item);
        COLORREF frame = selected ? RGB(0, 0, 0) : RGB(255, 255, 255);
        // The points fix the width of the frame at two pixels: 0, 0 and 1, 6 belong to it, while
        // 2, 2 already shows the colour.
        EXPECT_EQ(frame, canvas.At(0, 0)) << selected;
        EXPECT_EQ(frame, canvas.At(1, 6)) << selected;
        EXPECT_EQ(frame, canvas.At(19, 11)) << selected;
        EXPECT_EQ(colour, canvas.At(10, 6)) << selected;
        EXPECT_EQ(colour, canvas.At(2, 2)) << selected;
    }
    // The empty combo's own field draws nothing.
    testenv::Canvas canvas(20, 12, RGB(1, 2, 3));
    DRAWITEMSTRUCT none = {};
    // An item number of -1 is what an owner-drawn combo box passes when it has no item to draw.
    none.itemID = static_cast<UINT>(-1);
    none.hDC = canvas.dc;
    none.rcItem = {0, 0, 20, 12};
    DrawColourSwatch(none);
    // 20 by 12 gives 240 pixels, so the whole canvas must still have its ground colour.
    EXPECT_EQ(240, canvas.Count(RGB(1, 2, 3)));
}
