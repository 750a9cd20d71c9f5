// The menus walked into text and compared with the tables they are built from.
#include "shell/menu.h"
#include "shell/filemenu.h"
#include "shell/frame.h"
#include "shell/security.h"
#include "shell/treeview.h"
#include "shell/user.h"
#include "link/qvglobal.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
// One line an item: its text (tabs as "\t") and id; "-" a separator; a popup
// its text and ">" with its items indented below.
std::string Walk(HMENU menu, int depth = 0)
{
    std::string out;
    // GetMenuItemCount gives -1 for a handle that is not a menu, so the loop is skipped and the
    // result is an empty string rather than an error.
    int n = ::GetMenuItemCount(menu);
    for (int pos = 0; pos < n; ++pos) {
        std::string indent(depth * 2, ' ');
        // The structure's size has to be filled in before the call, or GetMenuItemInfoA refuses
        // it; the other members start as zero.
        MENUITEMINFOA info = {sizeof info};
        // Starts empty, so an item without text prints as nothing. A zoom item two levels down
        // becomes four spaces of indent, no text, one space and the id: "     625".
        char text[128] = "";
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        // On input cch is the room in the buffer, the closing null included, so a text over 127
        // characters would be cut short.
        info.cch = sizeof text;
        ::GetMenuItemInfoA(menu, pos, TRUE, &info);
        // Separators are settled first because only their type matters; no text or id is printed
        // for them.
        if (info.fType & MFT_SEPARATOR) {
            out += indent + "-\n";
            continue;
        }
        std::string t;
        // A tab is written as a backslash and a "t", so the expected strings below can show where
        // the shortcut column of an item begins.
        for (const char* p = text; *p; ++p) t += *p == '\t' ? std::string("\\t") : std::string(1, *p);
        if (info.hSubMenu)
            out += indent + t + " >\n" + Walk(info.hSubMenu, depth + 1);
        else
            out += indent + t + " " + std::to_string(info.wID) + "\n";
    }
    return out;
}

std::string Built(MenuDescriptor& d, int mode)
{
    // The menu is this function's to destroy. Its text has to be taken first, because DestroyMenu
    // takes the attached popups with it. The tests pass 1 for the view form and 0 for the terminal
    // form.
    HMENU m = d.Build(mode);
    std::string text = Walk(m);
    ::DestroyMenu(m);
    return text;
}

// The personality from the program's name; the switches cleared.
class Menus : public ::testing::Test {
protected:
    void SetUp() override
    {
        Personality("C:\\Tolmir\\tolmir.exe");
        ForgetMenuFeatures(); // the switches are read once per run
    }
    void TearDown() override
    {
        // A null value removes the key, so a switch set by one test does not reach the next one
        // through the settings.
        for (const char* key : {"PROHIBITCOMPILEENABLED", "ACTIVATEENABLED", "FOCUSENABLED", "BREAKLOCKENABLED",
                                "DevelopScreenfolkvale", "DevelopVextal", "Profile"})
            IniWriteString("Tolmir", key, nullptr);
        testenv::LogOnLevel(-1);
        ForgetMenuFeatures();
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    void Personality(const char* program)
    {
        // The globals are reset along with the name change, so nothing worked out from the
        // previous program name carries over. The tests then expect personality 1 for zt500.exe
        // and 2 for vextal.exe.
        ResetProgramGlobals();
        seam::SetProgramFile(program);
    }
};

// Five file slots with no names in them: the text is "&1 " with its trailing blank, then Walk's
// own blank, hence two spaces before 130. The block follows Exit and begins with its own
// separator.
const char* const Recent = "  -\n  &1  130\n  &2  131\n  &3  132\n  &4  133\n  &5  134\n";

// The full edit menu of a designer, shared by the main and the frame processor's menus. The ten
// zoom items carry no text, so only their ids 625 to 634 are compared.
const std::string DesignerEdit = "&Edit >\n"
                                 "  &Undo\\tCtrl+Z 24321\n  -\n  Cu&t\\tCtrl+X 24322\n  &Copy\\tCtrl+C 24323\n"
                                 "  &Paste\\tCtrl+V 24324\n  &Delete\\tDelete 24325\n  Select Al&l\\tCtrl+A 151\n"
                                 "  Dupl&icate\\tCtrl+D 150\n  -\n"
                                 "  &Align >\n    &Left 650\n    &Top 651\n    &Right 652\n    &Bottom 653\n"
                                 "  Pac&k >\n    &Left\\tCtrl+L 654\n    &Top\\tCtrl+T 655\n    &Right 656\n"
                                 "    &Bottom 657\n  -\n"
                                 "  &Zoom >\n     625\n     626\n     627\n     628\n     629\n     630\n     631\n"
                                 "     632\n     633\n     634\n";
const std::string Mode = "&Mode >\n  &Control Mode\\tCtrl+G 600\n  &Wire Mode\\tCtrl+W 601\n"
                         "  &Edit Mode\\tCtrl+E 602\n  &Paint Mode\\tCtrl+P 603\n";
const std::string Window = "&Window >\n  &Cascade 24361\n  &Tile 24362\n  Arrange &Icons 24364\n";
const std::string Help = "&Help >\n  &Contents 700\n  &Search for Help On... 701\n  Using &Help 702\n  -\n"
                         "  &About... 703\n";
const std::string Users = "&User >\n  &Log On... 401\n  Log O&ff 402\n  Edit &User List... 404\n"
                          "  Edit &Operator Privileges... 405\n";
} // namespace

TEST_F(Menus, DesignerViewForm)
{
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    MainMenuDescriptor d;
    // The whole bar is compared as one string, so an item added, lost, renamed or moved in any of
    // the menus fails the test.
    EXPECT_EQ("&File >\n  &New 105\n  &Open... 106\n  Open And Co&mpile... 102\n  S&witch... 104\n  Close 124\n"
              "  -\n  &Compile\\tF9 117\n  Compile &Results... 120\n  Compile Options... 121\n  -\n"
              "  &Print... 110\n  Printer Setup... 111\n  -\n  &Save 112\n  Save &As... 113\n  Save Al&l 100\n"
              "  E&xit 24310\n" + std::string(Recent) + DesignerEdit + Mode +
                  "&Tools >\n  &Group\\tCtrl+I 450\n  &Ungroup\\tCtrl+U 451\n  -\n"
                  "  &Properties...\\tAlt+Enter 152\n  &Window Properties... 153\n  -\n  De&fine Device... 201\n"
                  "  -\n  &Options... 508\n  &Diagnostics... 505\n  -\n  &Repaint 504\n" +
                  Users + Window + Help,
              Built(d, 1));
}

TEST_F(Menus, SwitchesAddAndRemoveTheirItems)
{
    testenv::LogOnLevel(PRIV_LEVEL_SUPERUSER);
    // The switches must be in the settings before the first build, since they are read once; SetUp
    // has made the menus forget the earlier reading.
    IniWriteString("Tolmir", "PROHIBITCOMPILEENABLED", "True");
    IniWriteString("Tolmir", "ACTIVATEENABLED", "True");
    IniWriteString("Tolmir", "BREAKLOCKENABLED", "True");
    IniWriteString("Tolmir", "FOCUSENABLED", "True");
    MainMenuDescriptor d;
    std::string menu = Built(d, 1);
    // Position 0 means the bar begins with exactly this text. It shows the activate items in the
    // places of the compile ones, with no separator left over from the missing group.
    EXPECT_EQ(0u, menu.find("&File >\n  &New 105\n  &Open... 106\n  Open And Ac&tivate... 103\n  Close 124\n"
                            "  -\n  &Focus... 122\n  Acti&vate 118\n  &Deactivate 119\n  &Break Lock... 123\n"
                            "  -\n  &Print... 110\n"))
        << menu;
    // A super user has the automatic definitions and the object-kind menu (none offers itself yet).
    size_t tools = menu.find("&Tools >");
    // Without this check a missing Tools menu would pass: both searches would give npos and the
    // comparison below would find them equal.
    ASSERT_NE(std::string::npos, tools);
    EXPECT_EQ(tools, menu.find("&Tools >\n  &Group\\tCtrl+I 450\n  &Ungroup\\tCtrl+U 451\n  -\n"
                               "  &Properties...\\tAlt+Enter 152\n  &Window Properties... 153\n  -\n"
                               "  De&fine Device... 201\n  Auto Define Devices... 202\n  Auto Define All... 203\n"
                               "  Auto UpRev Meters 204\n  Auto Number Devices 205\n  -\n  &Options... 508\n"
                               "  -\n  &Repaint 504\n  -\n  &New >\n"))
        << menu;
    // The search is literal and does not see "Co&mpile", where the ampersand splits the word. That
    // item is covered by the comparison of the File menu's beginning above.
    EXPECT_EQ(std::string::npos, menu.find("Compile"));
    EXPECT_EQ(std::string::npos, menu.find("S&witch"));
}

TEST_F(Menus, DefaultOperatorSeesOnlyWhatBitOneAllows)
{
    // With no stored profile, LoadOperatorPrivileges falls back on the default set, which is what
    // this test is about. It runs before the operator logs on and the menu is built.
    IniWriteString("Tolmir", "Profile", nullptr);
    LoadOperatorPrivileges();
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    MainMenuDescriptor d;
    // No file menu (not even Exit), no terminal, device or mode menu, help only its about box.
    EXPECT_EQ("&Edit >\n  Cu&t\\tCtrl+X 24322\n  &Copy\\tCtrl+C 24323\n  &Paste\\tCtrl+V 24324\n"
              "  Select Al&l\\tCtrl+A 151\n"
              "&Tools >\n  &Repaint 504\n"
              "&User >\n  &Log On... 401\n  Log O&ff 402\n" +
                  Window + "&Help >\n  &About... 703\n",
              Built(d, 1));
    // The context menu's items sit at the top level, so Walk gives them no indent, and their texts
    // have neither ampersands nor shortcuts.
    PopupMenuDescriptor context;
    EXPECT_EQ("Cut 24322\nCopy 24323\nPaste 24324\nSelect All 151\n", Built(context, 1));
}

TEST_F(Menus, TerminalFormKeepsTheAlwaysVisibleItems)
{
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    MainMenuDescriptor d;
    // The compile, print and save groups are gone, and the separators that stood between them
    // shrink to the single one before Exit. Edit and Mode give way to the Terminal menu.
    EXPECT_EQ("&File >\n  &New 105\n  &Open... 106\n  Open And Co&mpile... 102\n  S&witch... 104\n  Close 124\n"
              "  -\n  E&xit 24310\n" + std::string(Recent) +
                  "Te&rminal >\n  &Clear Buffer 56\n  &Log to File... 51\n  &Time Stamp 53\n  Line &Wrap 54\n"
                  "  Te&xt Font... 55\n"
                  "&Tools >\n  &Options... 508\n  &Diagnostics... 505\n  -\n  &Repaint 504\n" +
                  Users + Window + Help,
              Built(d, 0));
}

TEST_F(Menus, CinemaMenuWithAndWithoutItsDevelopSwitch)
{
    Personality("C:\\Tolmir\\zt500.exe");
    // An assertion rather than an expectation: with another personality the rest of the test would
    // compare the wrong menus.
    ASSERT_EQ(1, GetPersonality());
    const std::string file = "&File >\n  Connect To Processor 801\n  Disconnect From Processor 802\n  -\n"
                             "  &New\\tCtrl+N 803\n  &Open...\\tCtrl+O 804\n  -\n  &Save To File 805\n"
                             "  Save To File &As... 806\n  Save To Processor...\\tCtrl+S 807\n  -\n  E&xit 24310\n";
    // No user is needed: the cinema menu has no gates.
    ScreenfolkvaleMenuDescriptor d;
    EXPECT_EQ(file + "&Options >\n  &Serial Port Setup... 791\n  &Upgrade Flash... 792\n  -\n"
                     "  &Refresh Display 504\n" + Help,
              Built(d, 1));
    IniWriteString("Tolmir", "DevelopScreenfolkvale", "True");
    // Set again after the switch is written, so the second descriptor starts from reset program
    // globals and not from what the first build left behind.
    Personality("C:\\Tolmir\\zt500.exe");
    ScreenfolkvaleMenuDescriptor developing;
    std::string menu = Built(developing, 1);
    EXPECT_NE(std::string::npos, menu.find("  &Serial Port Setup... 791\n  SO&VA debug tools... 809\n"
                                           "  &Upgrade Flash... 792\n"))
        << menu;
    // The develop switch is still on here, yet the terminal form has no Options menu at all and so
    // no debug item either.
    ScreenfolkvaleMenuDescriptor terminal;
    EXPECT_EQ("&File >\n  E&xit 24310\n"
              "Te&rminal >\n  &Clear Buffer 56\n  &Log to File... 51\n  &Time Stamp 53\n  Line &Wrap 54\n"
              "  Te&xt Font... 55\n" + Help,
              Built(terminal, 0));
}

TEST_F(Menus, FrameProcessorMenuWithAndWithoutItsDevelopSwitch)
{
    Personality("C:\\Tolmir\\vextal.exe");
    ASSERT_EQ(2, GetPersonality());
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    const std::string file = "&File >\n  Connect To Vextal... 851\n  Disconnect From Vextal 852\n  -\n  &New 105\n"
                             "  &Open... 106\n  Close 124\n  &Save 112\n  Save &As... 113\n"
                             "  Save To File And Processor... 853\n  -\n  &Compile\\tF9 117\n"
                             "  Compile &Results... 120\n  Compile Options... 121\n  -\n  &Print... 110\n"
                             "  Printer Setup... 111\n  -\n  E&xit 24310\n" + std::string(Recent);
    // Ends in the middle of the Tools menu, right after Options, and the next string carries on
    // from there. The debug item can then be expected between the two without repeating either.
    const std::string tools = "&Tools >\n  &Group\\tCtrl+I 450\n  &Ungroup\\tCtrl+U 451\n  -\n"
                              "  &Properties...\\tAlt+Enter 152\n  &Window Properties... 153\n  -\n"
                              "  De&fine Device... 201\n  -\n  &Options... 508\n";
    // Help is spelled out because its search item has the F1 shortcut that the shared text lacks.
    // No User menu is expected, although a designer is logged on.
    const std::string rest = "  Serial Port Setup... 791\n  Upgrade Flash... 792\n  &Show Treeview\\tCtrl+Y 156\n"
                             "  &Refresh Treeview\\tF5 157\n  -\n  &Repaint 504\n  -\n  Export to DXF... 158\n" +
                             Window +
                             "&Help >\n  &Contents 700\n  &Search for Help On...\\tF1 701\n  Using &Help 702\n  -\n"
                             "  &About... 703\n";
    VextalMenuDescriptor d;
    EXPECT_EQ(file + DesignerEdit + Mode + tools + rest, Built(d, 1));
    IniWriteString("Tolmir", "DevelopVextal", "True");
    Personality("C:\\Tolmir\\vextal.exe");
    VextalMenuDescriptor developing;
    EXPECT_EQ(file + DesignerEdit + Mode + tools + "  SO&VA debug tools... 854\n" + rest, Built(developing, 1));
}

namespace {
// Leaves a popup open.
struct Unbalanced : MenuDescriptor {
    // There is no PopPopup to match the PushPopup, so Build reaches its end with the popup stack
    // not empty.
    void AddItems() override
    {
        PushPopup("&Open");
        AddItem("x", 1);
    }
};
// Separators at the start, doubled and at the end, and a popup left empty.
struct Separators : MenuDescriptor {
    void AddItems() override
    {
        PushPopup("&A");
        // Nothing precedes this separator in its popup, so it must not appear.
        Separator();
        AddItem("one", 1);
        // Two separators, a hidden item and a popup that vanishes lie between "one" and "two"; all
        // of it must come out as a single separator.
        Separator();
        Separator();
        // Hides what follows until AllowAll, so item 2 is missing from the result.
        AllowIf(0);
        AddItem("hidden", 2);
        AllowAll();
        PushPopup("&Empty");
        // The test builds mode 1, where this item is left out. That leaves the popup around it
        // without content, and the popup itself must go.
        VisibleInTerminalMode();
        AddItem("terminal only", 3);
        PopPopup();
        // The visibility set inside the popup outlasts PopPopup, so it is put back here for "two"
        // to show in mode 1.
        VisibleAlways();
        AddItem("two", 4);
        Separator();
        PopPopup();
        PushPopup("&Gone");
        PopPopup();
    }
};
} // namespace

TEST_F(Menus, SeparatorsNeverStartEndOrDoubleAndEmptyPopupsGo)
{
    Separators d;
    EXPECT_EQ("&A >\n  one 1\n  -\n  two 4\n", Built(d, 1));
    Unbalanced u;
    try {
        // The failed postcondition arrives as an exception, so the lines after Build run only when
        // the unbalanced popup went unnoticed.
        HMENU m = u.Build(1);
        ::DestroyMenu(m);
        ADD_FAILURE() << "an open popup passed";
    } catch (const testenv::AssertionFailure& e) {
        // Only the beginning of the message is compared; whatever follows the condition and the
        // menu's name is left open.
        EXPECT_EQ(0u, std::string(e.what()).find("PostCondition failed: StackPtr == 0, file menu")) << e.what();
    }
}

TEST_F(Menus, TheBarAndTheContextMenuFollowTheUserLoggedOn)
{
    QVFrameWindow* frame = testenv::OpenTestFrame();
    InitMenus();
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    ResetFrameMenus();
    HMENU bar = ::GetMenu(frame->HWindow);
    ASSERT_NE(nullptr, bar);
    // Handles are compared, not texts: the frame must carry the very menu that the module holds as
    // its view menu and as the current one.
    EXPECT_EQ(GetViewWindowMenu(), bar);
    EXPECT_EQ(bar, GetCurrentMenu());
    std::string designer = Walk(bar);
    EXPECT_EQ(0u, designer.find("&File >\n  &New 105")) << designer;
    // The device menu is the tree's, and here it is empty.
    EXPECT_NE(std::string::npos, designer.find("&Device >\n&Mode")) << designer;
    EXPECT_NE(std::string::npos, Walk(GetContextMenu()).find("Control Mode 600"));

    // The terminal form when the terminal is active; the same again changes nothing.
    SetFrameMenu(2);
    EXPECT_EQ(GetTerminalMenu(), ::GetMenu(frame->HWindow));
    SetFrameMenu(0);
    EXPECT_EQ(GetTerminalMenu(), ::GetMenu(frame->HWindow));

    IniWriteString("Tolmir", "Profile", nullptr);
    LoadOperatorPrivileges();
    // The test keeps ownership of the user, who has to outlive being logged on; LogOnLevel(-1) at
    // the end comes before the pointer lets go.
    std::unique_ptr<QVUser> op(new QVUser("Op", QVPassword("op"), PRIV_LEVEL_OPERATOR));
    LogOnUser(op.get());
    // The form in use is rebuilt for the new user, the context menu on its next use.
    HMENU rebuilt = ::GetMenu(frame->HWindow);
    EXPECT_EQ(GetTerminalMenu(), rebuilt);
    EXPECT_EQ(std::string::npos, Walk(rebuilt).find("&File"));
    EXPECT_EQ("Cut 24322\nCopy 24323\nPaste 24324\nSelect All 151\n", Walk(GetContextMenu()));
    // The view form was not in use during the log on, so this shows that it follows the operator
    // too: no File menu, and Edit begins with Cut because Undo is not allowed.
    SetFrameMenu(1);
    EXPECT_EQ(0u, Walk(::GetMenu(frame->HWindow)).find("&Edit >\n  Cu&t"));

    // The tree keeps its device menu through the rebuilds.
    EXPECT_TRUE(::IsMenu(frame->TreeView()->DeviceMenu()));
    // The bar is taken off the window before TermMenus, so the frame is not left holding a menu
    // that is gone.
    frame->SetMenu(nullptr);
    TermMenus();
    EXPECT_TRUE(::IsMenu(frame->TreeView()->DeviceMenu()));
    testenv::LogOnLevel(-1);
    testenv::CloseTestFrame(frame);
}
