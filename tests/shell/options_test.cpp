// The option pages' work on their own templates, the frame processor's
// ones with fewer controls included.
#include "shell/options.h"
#include "shell/security.h"
#include "shell/user.h"
#include "config/cfgopts.h"
#include "document/palette.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "link/qvglobal.h"
#include "qv/qvfile.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include "shell/frame.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <string>

namespace {

int g_beeps = 0;
// Stands in for the system beep through the seam. Only the type 0xFFFFFFFF is counted; other types
// are accepted silently, and TRUE tells the caller that the beep worked.
BOOL CountBeep(UINT type)
{
    if (type == 0xFFFFFFFF) ++g_beeps;
    return TRUE;
}
// Handles no message itself. The tests call the page functions directly, so the controls change
// only through those calls and the messages a test sends.
INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A page template made as a child dialog of a window of its own.
class Page {
public:
    explicit Page(const char* templateName)
    {
        // The window lacks WS_VISIBLE and is never shown; it only serves as the parent that a
        // child dialog template needs.
        host = ::CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, ::GetModuleHandleA(nullptr),
                               nullptr);
        // The template is looked up in the running program's own module, so the page resources
        // have to be linked into the test program.
        page = ::CreateDialogParamA(::GetModuleHandleA(nullptr), templateName, host, PlainDialog, 0);
    }
    // Destroying the host destroys the page with it, so the page needs no call of its own.
    ~Page() { ::DestroyWindow(host); }
    bool Has(int id) const { return ::GetDlgItem(page, id) != nullptr; }
    bool Checked(int id) const { return ::IsDlgButtonChecked(page, id) == BST_CHECKED; }
    // A control that the template lacks reads as disabled, because IsWindowEnabled gives 0 for a
    // null handle. Use Has to tell the two apart.
    bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(page, id)) != 0; }
    // Checking a radio from code sends no click notice, so BootPageRadio is called by hand after
    // the check mark has moved. The range runs from the empty view to the load view, so the other
    // radios in it are cleared.
    void Click(int id) const
    {
        ::CheckRadioButton(page, IDC_BOOT_EMPTYVIEW, IDC_BOOT_LOADVIEW, id);
        BootPageRadio(page, id);
    }
    void Set(int id, const std::string& text) const { ::SetDlgItemTextA(page, id, text.c_str()); }
    std::string Get(int id) const
    {
        char text[300] = "";
        ::GetDlgItemTextA(page, id, text, sizeof text);
        return text;
    }
    HWND host, page;
};

// The default "(none)" marks a key that is not there, which the tests must tell apart from a
// stored "False" or an empty value.
std::string Setting(const char* key)
{
    char value[300] = "";
    IniGetString("Tolmir", key, "(none)", value, sizeof value);
    return value;
}

// Cleared before and after each test, so a page opened without further preparation shows its
// choices for missing settings.
const char* const StartupKeys[] = {"OldInitialView", "LoadInitialView", "CompileInitialView",
                                   "ActivateInitialView", "RestoreViews", "ConnectToProcessor"};

class Options : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* key : StartupKeys) IniWriteString("Tolmir", key, nullptr);
        testenv::ClearMessageBoxes();
        seam::SetMessageBeep(CountBeep);
        g_beeps = 0;
        // The list takes this user over and destroys it in TearDown. Its Designer level leaves
        // room below, which the tests of lowering the startup privilege need.
        defaultUser = new QVUser("Default User", QVPassword(DefaultPassword()), PRIV_LEVEL_DESIGNER);
        QVUserListCollectables.append(defaultUser);
        SetDefaultUser(defaultUser);
        // With the default account as the current user, the pages take it that nobody has logged
        // on, and this decides whether lowering the level brings up a question.
        SetCurrentUser(defaultUser);
        ::DeleteFileA(UsersFilePath().data());
    }
    void TearDown() override
    {
        for (const char* key : StartupKeys) IniWriteString("Tolmir", key, nullptr);
        for (const char* key : {"GridX", "GridY", "SnapX", "SnapY", "UndoLevels", "ShowGrid", "StrictZOrder",
                                "CloseChildWindows", "SixteenColorBug", "HiColorBitmaps", "PaintGradientBlocks",
                                "DefaultBackGroundColor", "LoadPresetAfterCompile", "SetValuesAfterCompile"})
            IniWriteString("Tolmir", key, nullptr);
        seam::SetMessageBeep(nullptr);
        // Both pointers are cleared before the list destroys the account they point to.
        SetDefaultUser(nullptr);
        SetCurrentUser(nullptr);
        QVUserListCollectables.clearAndDestroy();
        ::DeleteFileA(UsersFilePath().data());
        // Comes after the grid keys are removed, so the values held in memory return to the
        // defaults. Otherwise a snap of 6 stored by one test would still be in use in the next.
        ReadGridSettings();
    }
    // Writes a file with a single empty section through QVFile. That is enough for the startup
    // page to accept it as a view file, as the tests below rely on.
    std::string ViewFile()
    {
        std::string path = dir.file("Plan.qvw");
        QVFile file(path.c_str());
        file.Create();
        file.BeginWriteSection(7);
        file.EndWriteSection(0);
        return path;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> t;
        // Caption and text are joined by a bar, so one comparison checks both.
        for (auto& b : testenv::MessageBoxes()) t.push_back(b.caption + "|" + b.text);
        return t;
    }
    QVUser* defaultUser = nullptr;
    testenv::TempDir dir;
};

} // namespace

TEST_F(Options, TheStartupChoiceFollowsTheSettingsInOrder)
{
    // Each row drops the winner of the row before, which gives the order compile, activate, load,
    // restore, connect. In the first row all five are set and compile wins; in the last none is,
    // and the empty view is chosen. A null removes the key.
    const struct {
        const char* compile; const char* activate; const char* load; const char* restore; const char* connect;
        int radio; const char* text;
    } cases[] = {
        {"c.qvw", "a.qvw", "l.qvw", "True", "True", IDC_BOOT_COMPILEVIEW, "c.qvw"},
        {nullptr, "a.qvw", "l.qvw", "True", nullptr, IDC_BOOT_ACTIVATEVIEW, "a.qvw"},
        {nullptr, nullptr, "l.qvw", "True", nullptr, IDC_BOOT_LOADVIEW, "l.qvw"},
        {nullptr, nullptr, nullptr, "True", "True", IDC_BOOT_RESTOREVIEWS, "old.qvw"},
        {nullptr, nullptr, nullptr, "False", "True", IDC_BOOT_CONNECT, "old.qvw"},
        {nullptr, nullptr, nullptr, nullptr, nullptr, IDC_BOOT_EMPTYVIEW, "old.qvw"},
    };
    for (const auto& c : cases) {
        IniWriteString("Tolmir", "CompileInitialView", c.compile);
        IniWriteString("Tolmir", "ActivateInitialView", c.activate);
        IniWriteString("Tolmir", "LoadInitialView", c.load);
        IniWriteString("Tolmir", "RestoreViews", c.restore);
        IniWriteString("Tolmir", "ConnectToProcessor", c.connect);
        // Written for every row, so the last three show "old.qvw" in the field although their
        // choice does not use it, while the first three must show their own file instead.
        IniWriteString("Tolmir", "OldInitialView", "old.qvw");
        // The connect radio is the frame processor's.
        Page page(c.radio == IDC_BOOT_CONNECT ? "BOOTOPTIONSV_PAGE" : "BOOTOPTIONS_PAGE");
        BootPageSetup(page.page);
        // Walks the ids of the whole radio group, skipping those the template lacks, so a second
        // radio left checked is noticed as well.
        for (int id = IDC_BOOT_EMPTYVIEW; id <= IDC_BOOT_LOADVIEW; ++id)
            if (page.Has(id)) {
                EXPECT_EQ(id == c.radio, page.Checked(id)) << c.radio << " radio " << id;
            }
        EXPECT_EQ(c.text, page.Get(IDC_BOOT_VIEWFILE)) << c.radio;
        // Relies on the order of the ids: compile, activate and load are the last of the group,
        // and just these three open the file field and the browse button.
        bool file = c.radio >= IDC_BOOT_COMPILEVIEW;
        EXPECT_EQ(file, page.Enabled(IDC_BOOT_VIEWFILE)) << c.radio;
        EXPECT_EQ(file, page.Enabled(IDC_BOOT_BROWSE)) << c.radio;
    }
}

TEST_F(Options, RestoringViewsKeepsTheFileAsTheOldOne)
{
    {
        Page page("BOOTOPTIONS_PAGE");
        BootPageSetup(page.page);
        EXPECT_TRUE(page.Checked(IDC_BOOT_MANUAL));
        page.Click(IDC_BOOT_LOADVIEW);
        EXPECT_TRUE(page.Enabled(IDC_BOOT_VIEWFILE));
        page.Set(IDC_BOOT_VIEWFILE, "C:\\Views\\Hall.qvw");
        // The path was typed under another choice. Changing to restore only disables the field;
        // its text stays and is what gets stored as the old view.
        page.Click(IDC_BOOT_RESTOREVIEWS);
        EXPECT_FALSE(page.Enabled(IDC_BOOT_VIEWFILE));
        EXPECT_FALSE(page.Enabled(IDC_BOOT_BROWSE));
        // Receives the privilege level the user has agreed to; -1 stands for none so far. A false
        // result from BootPageKillActive lets the page be left.
        int confirmed = -1;
        EXPECT_FALSE(BootPageKillActive(page.page, confirmed));
        BootPageStore(page.page);
    }
    EXPECT_EQ("True", Setting("RestoreViews"));
    EXPECT_EQ("C:\\Views\\Hall.qvw", Setting("OldInitialView"));
    // The other choices must be removed and not just set aside, since an initial view left behind
    // would win over RestoreViews when the page is set up again.
    for (const char* key : {"LoadInitialView", "CompileInitialView", "ActivateInitialView", "ConnectToProcessor"})
        EXPECT_EQ("(none)", Setting(key)) << key;
    Page again("BOOTOPTIONS_PAGE");
    BootPageSetup(again.page);
    EXPECT_TRUE(again.Checked(IDC_BOOT_RESTOREVIEWS));
    EXPECT_EQ("C:\\Views\\Hall.qvw", again.Get(IDC_BOOT_VIEWFILE));
    EXPECT_FALSE(again.Enabled(IDC_BOOT_VIEWFILE));

    // A long path comes back whole.
    std::string longPath = "C:\\" + std::string(200, 'v') + "\\Hall.qvw";
    IniWriteString("Tolmir", "OldInitialView", longPath.c_str());
    Page longer("BOOTOPTIONS_PAGE");
    BootPageSetup(longer.page);
    BootPageStore(longer.page);
    EXPECT_EQ(longPath, Setting("OldInitialView"));
}

TEST_F(Options, ANamedFileMustBeAViewFile)
{
    std::string view = ViewFile();
    // Has the extension of a view file but not its contents, so the page must look inside the file
    // and not only at the name.
    std::string other = dir.file("notes.qvw");
    testenv::WriteFile(other, "just some text, not a view");
    Page page("BOOTOPTIONS_PAGE");
    BootPageSetup(page.page);
    page.Click(IDC_BOOT_COMPILEVIEW);
    int confirmed = -1;
    // The valid file comes last on purpose: it is still in the field after the loop, and the store
    // below has to write it.
    const struct { std::string file; const char* problem; } cases[] = {
        {"", "Please enter a view file name and path."},
        {other, "The selected file is not a valid view file."},
        {dir.file("missing.qvw"), "The selected file is not a valid view file."},
        {view, nullptr},
    };
    for (const auto& c : cases) {
        testenv::ClearMessageBoxes();
        g_beeps = 0;
        page.Set(IDC_BOOT_VIEWFILE, c.file);
        EXPECT_EQ(c.problem != nullptr, BootPageKillActive(page.page, confirmed)) << c.file;
        if (!c.problem) {
            EXPECT_TRUE(testenv::MessageBoxes().empty());
            continue;
        }
        ASSERT_EQ(1u, testenv::MessageBoxes().size()) << c.file;
        EXPECT_EQ(std::string("System Startup|") + c.problem, Texts()[0]);
        EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), testenv::MessageBoxes()[0].flags);
        EXPECT_EQ(page.page, testenv::MessageBoxes()[0].owner);
        EXPECT_EQ(1, g_beeps);
        // Start values that no case expects, so a message that goes unanswered fails the checks.
        // The whole text must be selected, from 0 to its length, ready to be typed over; for the
        // empty name both ends are 0.
        DWORD from = 1, to = 0;
        ::SendDlgItemMessageA(page.page, IDC_BOOT_VIEWFILE, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                              reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(0u, from);
        EXPECT_EQ(c.file.size(), to);
    }
    BootPageStore(page.page);
    EXPECT_EQ(view, Setting("CompileInitialView"));
    EXPECT_EQ("(none)", Setting("OldInitialView"));
    // Without a file radio nothing is checked.
    page.Set(IDC_BOOT_VIEWFILE, "");
    page.Click(IDC_BOOT_EMPTYVIEW);
    testenv::ClearMessageBoxes();
    EXPECT_FALSE(BootPageKillActive(page.page, confirmed));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(Options, TheFrameProcessorsPageWorksWithoutTheMissingControls)
{
    std::string view = ViewFile();
    IniWriteString("Tolmir", "LoadInitialView", view.c_str());
    Page page("BOOTOPTIONSV_PAGE");
    // The setup, the check and the store that follow must cope with each of these controls being
    // absent.
    for (int id : {IDC_BOOT_MANUAL, IDC_BOOT_AUTOSTART, IDC_BOOT_PROGRAMMANAGER, IDC_BOOT_ACTIVATEVIEW,
                   IDC_BOOT_PRIVILEGE})
        EXPECT_FALSE(page.Has(id)) << id;
    BootPageSetup(page.page);
    EXPECT_TRUE(page.Checked(IDC_BOOT_LOADVIEW));
    int confirmed = -1;
    EXPECT_FALSE(BootPageKillActive(page.page, confirmed));
    page.Click(IDC_BOOT_CONNECT);
    EXPECT_FALSE(BootPageKillActive(page.page, confirmed));
    BootPageStore(page.page);
    EXPECT_EQ("True", Setting("ConnectToProcessor"));
    EXPECT_EQ("(none)", Setting("LoadInitialView"));
    // Without the privilege combo there is no level to store, so the account keeps its own and the
    // users file is not written.
    EXPECT_EQ(PRIV_LEVEL_DESIGNER, defaultUser->Level());
    EXPECT_FALSE(testenv::Exists(UsersFilePath().str()));
    EXPECT_TRUE(testenv::MessageBoxes().empty());

    // A choice this template cannot show leaves the settings alone.
    IniWriteString("Tolmir", "ConnectToProcessor", nullptr);
    IniWriteString("Tolmir", "ActivateInitialView", view.c_str());
    // The setting asks for the activate radio, which this template does not have, so no radio
    // stands for it. Storing must then not take the missing check mark as a wish to clear the
    // setting.
    Page activate("BOOTOPTIONSV_PAGE");
    BootPageSetup(activate.page);
    BootPageStore(activate.page);
    EXPECT_EQ(view, Setting("ActivateInitialView"));
}

TEST_F(Options, LoweringTheStartupPrivilegeAsksOnlyWhileNobodyIsLoggedOn)
{
    Page page("BOOTOPTIONS_PAGE");
    BootPageSetup(page.page);
    HWND combo = ::GetDlgItem(page.page, IDC_BOOT_PRIVILEGE);
    // The entries start at the lowest level, so an entry's index is the level itself; the
    // selections below pass the level constants directly.
    EXPECT_EQ(4, ::SendMessageA(combo, CB_GETCOUNT, 0, 0)) << "up to the default account's own level";
    EXPECT_EQ(PRIV_LEVEL_DESIGNER, ::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    ::SendMessageA(combo, CB_SETCURSEL, PRIV_LEVEL_OPERATOR, 0);
    int confirmed = -1;
    // The answer has to be queued before the call that brings up the question, since the box is
    // answered from the queue.
    testenv::QueueMessageBoxAnswer(IDNO);
    // Answering no keeps the page open and leaves the agreed level at -1, so the next attempt asks
    // again.
    EXPECT_TRUE(BootPageKillActive(page.page, confirmed));
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("Reduce Privilege Level|You have chosen to reduce the Startup Privilege level from Designer to "
              "Operator. If you have not created any user accounts with Designer privilege level or higher, "
              "Designer privilege will be inaccessable in the future. Are you sure you want to reduce the "
              "privilege level?",
              Texts()[0]);
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION), testenv::MessageBoxes()[0].flags);
    EXPECT_EQ(-1, confirmed);
    testenv::QueueMessageBoxAnswer(IDYES);
    EXPECT_FALSE(BootPageKillActive(page.page, confirmed));
    EXPECT_EQ(PRIV_LEVEL_OPERATOR, confirmed);
    // Agreed once, the same level is not asked about again.
    EXPECT_FALSE(BootPageKillActive(page.page, confirmed));
    // One box for the no and one for the yes; the third call added none.
    EXPECT_EQ(2u, testenv::MessageBoxes().size());

    BootPageStore(page.page);
    EXPECT_EQ(PRIV_LEVEL_OPERATOR, defaultUser->Level());
    EXPECT_EQ("Default User", defaultUser->Name().str());
    EXPECT_TRUE(testenv::Exists(UsersFilePath().str()));

    // A named account logged on lowers it without a question.
    defaultUser->SetLevel(PRIV_LEVEL_DESIGNER);
    QVUser designer("Jane", QVPassword("secret"), PRIV_LEVEL_DESIGNER);
    SetCurrentUser(&designer);
    Page named("BOOTOPTIONS_PAGE");
    BootPageSetup(named.page);
    ::SendDlgItemMessageA(named.page, IDC_BOOT_PRIVILEGE, CB_SETCURSEL, PRIV_LEVEL_NONE, 0);
    testenv::ClearMessageBoxes();
    confirmed = -1;
    EXPECT_FALSE(BootPageKillActive(named.page, confirmed));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    BootPageStore(named.page);
    EXPECT_EQ(PRIV_LEVEL_NONE, defaultUser->Level());
    // The named user lives on the stack of this test, so the current user is changed back before
    // it goes out of scope.
    SetCurrentUser(defaultUser);
}

TEST_F(Options, AComboThatShowsNoLevelLeavesTheDefaultAccount)
{
    // A Supervisor's combo cannot show the Designer default account's level.
    QVUser supervisor("Sam", QVPassword("secret"), PRIV_LEVEL_SUPERVISOR);
    SetCurrentUser(&supervisor);
    Page page("BOOTOPTIONS_PAGE");
    BootPageSetup(page.page);
    HWND combo = ::GetDlgItem(page.page, IDC_BOOT_PRIVILEGE);
    // The list ends at the level of the user logged on, here Supervisor, one entry fewer than for
    // a Designer.
    EXPECT_EQ(3, ::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(CB_ERR, ::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    int confirmed = -1;
    // An empty selection must not be read as a low level: no question comes up, and the store
    // leaves the account at Designer.
    EXPECT_FALSE(BootPageKillActive(page.page, confirmed));
    BootPageStore(page.page);
    EXPECT_EQ(PRIV_LEVEL_DESIGNER, defaultUser->Level());
    EXPECT_FALSE(testenv::Exists(UsersFilePath().str())) << "users.sec is not rewritten";
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    SetCurrentUser(defaultUser);
}

TEST_F(Options, TheSoundEnginePagesAfterCompileChoices)
{
    Page page("SOUNDENGINEOPTIONS_PAGE");
    CompileOptions options;
    // A value that the setup must replace, which shows that the options are read from the
    // CompileDefaults section while the page is set up.
    options.SampleRate = 1;
    IniWriteString("CompileDefaults", "SampleRate", "44100");
    SoundEnginePageSetup(page.page, options);
    EXPECT_EQ(44100u, options.SampleRate);
    // Nothing is stored for either switch yet, so these are the defaults: loading the preset is
    // off and setting the values is on. Both are then turned round, so each stored value differs
    // from its default.
    EXPECT_FALSE(page.Checked(IDC_SE_LOADPRESET));
    EXPECT_TRUE(page.Checked(IDC_SE_SETVALUES));
    ::CheckDlgButton(page.page, IDC_SE_LOADPRESET, BST_CHECKED);
    ::CheckDlgButton(page.page, IDC_SE_SETVALUES, BST_UNCHECKED);
    SoundEnginePageStore(page.page);
    EXPECT_EQ("True", Setting("LoadPresetAfterCompile"));
    EXPECT_EQ("False", Setting("SetValuesAfterCompile"));
    // TearDown clears only keys of the Tolmir section, so this one is removed here.
    IniWriteString("CompileDefaults", "SampleRate", nullptr);

    // The frame processor's page has neither.
    Page v("SOUNDENGINEOPTIONSV_PAGE");
    EXPECT_FALSE(v.Has(IDC_SE_LOADPRESET));
    // A control that must be there. Without it the check above would also pass if the page had not
    // been created at all.
    EXPECT_TRUE(v.Has(128));
    // The first page stored this key, so it is removed again; only then does "(none)" at the end
    // show that the second page wrote nothing.
    IniWriteString("Tolmir", "LoadPresetAfterCompile", nullptr);
    SoundEnginePageSetup(v.page, options);
    SoundEnginePageStore(v.page);
    EXPECT_EQ("(none)", Setting("LoadPresetAfterCompile"));
}

TEST_F(Options, NumbersAreStoredWithinTheirRange)
{
    // The result is held between 0 and 32768. Leading blanks are skipped and reading stops at the
    // first character that is no digit, so "12abc" gives 12 and "abc" gives 0. Numbers too long
    // for an integer land on the limit of their sign and do not wrap round.
    const struct { const char* text; int stored; } cases[] = {
        {"100000", 32768}, {"-5", 0}, {"32768", 32768}, {"7", 7}, {"12abc", 12}, {"abc", 0}, {" 5", 5},
        {"99999999999999999999", 32768}, {"-99999999999999999999", 0}};
    for (const auto& c : cases) EXPECT_EQ(c.stored, ClampedSetting(c.text)) << c.text;

    Page page("USERINTERFACEOPTIONS_PAGE");
    // Filled by the setup and handed to the store, so both calls have to be given the same array.
    BYTE display[3];
    UserInterfacePageSetup(page.page, display);
    EXPECT_EQ("12", page.Get(IDC_UI_GRIDX));
    EXPECT_EQ("3", page.Get(IDC_UI_SNAPY));
    EXPECT_EQ("10", page.Get(IDC_UI_UNDOLEVELS));
    page.Set(IDC_UI_UNDOLEVELS, "100000");
    page.Set(IDC_UI_GRIDX, "-5");
    page.Set(IDC_UI_SNAPX, "6");
    // Values out of range do not hold the page back; they are brought into range when stored,
    // 100000 to 32768 and -5 to 0. Only the empty field further down is refused.
    EXPECT_FALSE(UserInterfacePageKillActive(page.page));
    UserInterfacePageStore(page.page, display);
    EXPECT_EQ("32768", Setting("UndoLevels"));
    EXPECT_EQ("0", Setting("GridX"));
    EXPECT_EQ("6", Setting("SnapX"));
    EXPECT_EQ(6, GetSnapX()) << "the views' grid is read again";
    EXPECT_TRUE(testenv::MessageBoxes().empty());

    // An empty field keeps the page.
    page.Set(IDC_UI_SNAPY, "");
    EXPECT_TRUE(UserInterfacePageKillActive(page.page));
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("User Interface Options|Invalid value entered.", Texts()[0]);
    EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), testenv::MessageBoxes()[0].flags);
}

TEST_F(Options, OnlyTheDisplaySwitchesAskForARestart)
{
    const struct { int id; const char* key; bool restart; } cases[] = {
        {IDC_UI_OVERLAP, "StrictZOrder", false}, {IDC_UI_CLOSECHILDREN, "CloseChildWindows", false},
        {IDC_UI_SHOWGRID, "ShowGrid", false}, {IDC_UI_SIXTEENCOLOR, "SixteenColorBug", true},
        {IDC_UI_HICOLOR, "HiColorBitmaps", true}, {IDC_UI_GRADIENT, "PaintGradientBlocks", true}};
    for (const auto& c : cases) {
        testenv::ClearMessageBoxes();
        Page page("USERINTERFACEOPTIONS_PAGE");
        BYTE display[3];
        UserInterfacePageSetup(page.page, display);
        // Each switch is turned round from whatever its default is, so the test does not depend on
        // which of them start out checked.
        bool was = page.Checked(c.id);
        ::CheckDlgButton(page.page, c.id, was ? BST_UNCHECKED : BST_CHECKED);
        UserInterfacePageStore(page.page, display);
        EXPECT_EQ(was ? "False" : "True", Setting(c.key)) << c.key;
        if (c.restart) {
            ASSERT_EQ(1u, testenv::MessageBoxes().size()) << c.key;
            EXPECT_EQ("User Interface Options|You must restart the application for the display changes to take "
                      "effect.",
                      Texts()[0]);
            EXPECT_EQ(UINT(MB_OK | MB_ICONINFORMATION), testenv::MessageBoxes()[0].flags);
        } else {
            EXPECT_TRUE(testenv::MessageBoxes().empty()) << c.key;
        }
    }
    // Unchanged, a display switch is not written at all.
    IniWriteString("Tolmir", "PaintGradientBlocks", "yes");
    testenv::ClearMessageBoxes();
    Page page("USERINTERFACEOPTIONS_PAGE");
    BYTE display[3];
    UserInterfacePageSetup(page.page, display);
    EXPECT_TRUE(page.Checked(IDC_UI_GRADIENT));
    UserInterfacePageStore(page.page, display);
    EXPECT_EQ("yes", Setting("PaintGradientBlocks"));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(Options, TheSwatchesAreThePaletteAndPickTheBackground)
{
    COLORREF chosen = AppPaletteEntry(17);
    // Set before the page is, because the setup picks the swatch that matches the current
    // background.
    SetDefaultBackgroundColor(PaletteRelative(chosen));
    Page page("USERINTERFACEOPTIONS_PAGE");
    BYTE display[3];
    UserInterfacePageSetup(page.page, display);
    HWND combo = ::GetDlgItem(page.page, IDC_UI_BACKGROUND);
    ASSERT_EQ(PALETTE_ENTRIES, ::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(17, ::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    // The first entry, the chosen one and the last. Each item carries its colour as item data in
    // palette-relative form, the same form the background is kept in.
    for (int i : {0, 17, PALETTE_ENTRIES - 1})
        EXPECT_EQ(PaletteRelative(AppPaletteEntry(i)), static_cast<COLORREF>(::SendMessageA(combo, CB_GETITEMDATA, i, 0)));
    ::SendMessageA(combo, CB_SETCURSEL, 40, 0);
    UserInterfacePageStore(page.page, display);
    EXPECT_EQ(PaletteRelative(AppPaletteEntry(40)), GetDefaultBackgroundColor());
    EXPECT_NE("(none)", Setting("DefaultBackGroundColor"));
}

TEST(FrameRepaint, EveryWindowInsideIsInvalidated)
{
    QVFrameWindow* frame = testenv::OpenTestFrame();
    ASSERT_TRUE(frame->HWindow);
    HWND client = frame->GetClientWindow()->HWindow;
    // The two windows are nested, so a repaint that reaches only the direct children of the client
    // window would miss the inner one.
    HWND inner = ::CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, client, nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
    HWND deeper = ::CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, inner, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
    ::RedrawWindow(frame->HWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Everything has just been painted, so no window may have an area waiting. Without this check,
    // one left over from creating the windows would make the test pass even if RepaintAll did
    // nothing.
    for (HWND h : {client, inner, deeper}) ASSERT_FALSE(::GetUpdateRect(h, nullptr, FALSE));
    frame->RepaintAll();
    for (HWND h : {client, inner, deeper}) EXPECT_TRUE(::GetUpdateRect(h, nullptr, FALSE));
    testenv::CloseTestFrame(frame);
}
