// Save, Save As and Close of a document window: the "Save View" dialog it
// opens, what the configuration becomes once saved, the close check's
// privilege; and the menu switches.
#include "config/cfgmgr.h"
#include "config/cfgtest.h"
#include "config/cfgwin.h"
#include "config/config.h"
#include "shell/filemenu.h"
#include "shell/frame.h"
#include "shell/statbar.h"
#include "shell/user.h"
#include "link/qvglobal.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "support/countedundo.h"
#include "support/testenv.h"
#include "support/users.h"
#include <commdlg.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>

using namespace cfgtest;

namespace {

// The Save View dialog as the user answers it.
struct SaveDialog {
    // The seam takes a plain function, so Run finds the test's object through this pointer. It is
    // dereferenced unchecked and must be set for as long as the seam is installed.
    static SaveDialog* current;
    int runs = 0;
    std::string title, initialDir, initialFile, filter;
    HWND owner = nullptr;
    std::string choice; // empty: cancelled
    static BOOL Run(bool save, tagOFNA* d, DWORD* error)
    {
        SaveDialog& s = *current;
        ++s.runs;
        EXPECT_TRUE(save);
        s.title = d->lpstrTitle ? d->lpstrTitle : "";
        s.initialDir = d->lpstrInitialDir ? d->lpstrInitialDir : "";
        // The same buffer carries the proposed name in and the chosen one out, so the proposal is
        // copied before the answer overwrites it.
        s.initialFile = d->lpstrFile;
        s.owner = d->hwndOwner;
        // The length is given because the filter contains NULs: 18 characters, a NUL, 5 characters
        // and a NUL make 25.
        s.filter = d->lpstrFilter ? std::string(d->lpstrFilter, 25) : "";
        if (s.choice.empty()) {
            *error = 0;
            return FALSE;
        }
        std::strcpy(d->lpstrFile, s.choice.c_str());
        return TRUE;
    }
};
SaveDialog* SaveDialog::current = nullptr;

class FileMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::ClearMessageBoxes();
        ConfigManagerInit();
        SaveDialog::current = &dialog;
        seam::SetFileDialog(&SaveDialog::Run);
        // New views are named in the remembered folder.
        WriteSettingString("LastViewDirectory", NoSlash(views.path()).c_str());
    }
    void TearDown() override
    {
        ConfigManagerExit();
        seam::SetFileDialog(nullptr);
        SaveDialog::current = nullptr;
        WriteSettingString("LastViewDirectory", nullptr);
    }
    // Drops the last character unseen, so the folder must end in a backslash, as the temporary
    // folders' paths do.
    static std::string NoSlash(const std::string& folder) { return folder.substr(0, folder.size() - 1); }
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so a bare name comes
    // back whole.
    static std::string Bare(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }
    // Members are constructed before SetUp and destroyed after TearDown, so the frame is there
    // from before ConfigManagerInit until after ConfigManagerExit.
    FrameScope frame;
    testenv::TempDir views, other;
    SaveDialog dialog;
    int deaths = 0;
};

} // namespace

TEST_F(FileMenu, YesOnAnUntitledViewSavesItUnderTheChosenName)
{
    QVConfig* config = NewConfiguration();
    ASSERT_NE(nullptr, config);
    ASSERT_TRUE(config->IsUntitled());
    std::string untitledName = config->GetName().str();
    // The undo record stands for an unsaved change, which gives the close check something to ask
    // about.
    config->AddUndo(new testenv::CountedUndo(&deaths));

    dialog.choice = other.file("Chosen");
    // The answer is queued first because CanClose shows its prompt and acts on the reply before it
    // returns. Yes leads on to the Save View dialog, and only a finished save lets the close go
    // ahead.
    testenv::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(1, config->CanClose());

    EXPECT_EQ(1, dialog.runs);
    EXPECT_EQ("Save View", dialog.title);
    EXPECT_EQ(std::string("View Files (*.qvw)\0*.qvw\0", 25), dialog.filter);
    // The bare name, in the remembered folder.
    EXPECT_EQ(Bare(untitledName), dialog.initialFile);
    EXPECT_EQ(NoSlash(views.path()), dialog.initialDir);
    EXPECT_EQ(ConfigWindowHandle(config->GetWindow()), dialog.owner);

    // The choice was "Chosen" without an extension; saving adds ".qvw" to both the file and the
    // configuration's name.
    EXPECT_TRUE(testenv::Exists(other.file("Chosen.qvw")));
    EXPECT_FALSE(config->IsUntitled());
    EXPECT_FALSE(config->IsModified());
    EXPECT_EQ(other.file("Chosen.qvw"), config->GetName().str());
    // The remembered folder moves to where the view was saved, and is stored without its final
    // backslash.
    EXPECT_EQ(NoSlash(other.path()), std::string(ReadSettingString("LastViewDirectory", "").data()));
}

TEST_F(FileMenu, ACancelledDialogSavesNothing)
{
    QVConfig* config = NewConfiguration();
    ASSERT_NE(nullptr, config);
    std::string name = config->GetName().str();
    EXPECT_FALSE(FileMenuSave(config->GetWindow()));
    EXPECT_EQ(1, dialog.runs);
    EXPECT_TRUE(config->IsUntitled());
    EXPECT_EQ(name, config->GetName().str());
    // The name here is the one proposed for the untitled view; a cancel must not leave a file
    // under it.
    EXPECT_FALSE(testenv::Exists(name));
}

TEST_F(FileMenu, ATitledViewIsSavedInPlaceAndSavedAsUnderItsFullName)
{
    std::string path = other.file("Plan.qvw");
    WriteView(path);
    QVConfig* config = OpenConfiguration(path.c_str());
    ASSERT_NE(nullptr, config);
    config->AddUndo(new testenv::CountedUndo(&deaths));

    // Save: no dialog.
    EXPECT_TRUE(FileMenuSave(config->GetWindow()));
    EXPECT_EQ(0, dialog.runs);
    EXPECT_FALSE(config->IsModified());

    // Save As proposes the whole path, starting in its folder.
    dialog.choice = views.file("Copy.qvw");
    EXPECT_TRUE(FileMenuSaveAs(config->GetWindow()));
    EXPECT_EQ(path, dialog.initialFile);
    // The folder is taken from the view's own path and keeps its backslash, unlike the remembered
    // folder that an untitled view starts in.
    EXPECT_EQ(other.path(), dialog.initialDir);
    EXPECT_EQ(views.file("Copy.qvw"), config->GetName().str());
    EXPECT_TRUE(testenv::Exists(views.file("Copy.qvw")));
}

TEST_F(FileMenu, TheDialogReplacesTheNameOnlyWhenAPathWasChosen)
{
    RWCString name = "C:\\Views\\Plan.qvw";
    // True proposes the bare name and false, below, the full path. The dialog function only edits
    // the name and saves nothing, so these folders need not exist.
    EXPECT_FALSE(FileMenuSaveDialog(nullptr, name, true));
    EXPECT_STREQ("C:\\Views\\Plan.qvw", name.data());
    EXPECT_EQ("Plan.qvw", dialog.initialFile);

    dialog.choice = "D:\\Elsewhere\\New.qvw";
    EXPECT_TRUE(FileMenuSaveDialog(nullptr, name, false));
    EXPECT_EQ("C:\\Views\\Plan.qvw", dialog.initialFile);
    EXPECT_STREQ("D:\\Elsewhere\\New.qvw", name.data());
}

TEST_F(FileMenu, AWindowWithoutAConfigurationIsACallersFault)
{
    EXPECT_PRECONDITION(FileMenuSave(static_cast<QVMDIChildWindow*>(nullptr)), "config != NULL", "filemenu");
    EXPECT_PRECONDITION(FileMenuSaveAs(static_cast<QVMDIChildWindow*>(nullptr)), "config != NULL", "filemenu");
    EXPECT_EQ(0, dialog.runs);
}

namespace {

int g_beeps = 0;
BOOL CountBeep(UINT type)
{
    // 0xFFFFFFFF is the simple beep of MessageBeep; other sounds are swallowed without being
    // counted.
    if (type == 0xFFFFFFFF) ++g_beeps;
    return TRUE;
}

// A frame whose own close can be said to run.
class ClosingFrame : public QVFrameWindow {
public:
    ClosingFrame() : QVFrameWindow(nullptr, "Tessalorium") {}
    // Lets a test put the program into its closing state without really closing the frame and
    // losing the windows under test.
    bool IsClosing() override { return closingNow; }
    bool closingNow = false;
};

class DocumentClose : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramGlobals();
        seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
        frame = new ClosingFrame;
        // If this fails, the rest of SetUp and the test body are skipped, but TearDown still runs.
        ASSERT_TRUE(frame->Create());
        frame->Show(SW_SHOW);
        ConfigManagerInit();
        IniWriteString("Tolmir", "LastViewDirectory", dir.path().c_str());
        seam::SetMessageBeep(CountBeep);
        g_beeps = 0;
        testenv::ClearMessageBoxes();
        SetOperatorPrivileges(0x3); // control mode and closing the program, not bit 4
    }
    // Configurations go first, then condemned objects, and the frame after them. The setting, the
    // privileges and the logon level are then put back, as they would otherwise carry over to the
    // next test.
    void TearDown() override
    {
        seam::SetMessageBeep(nullptr);
        ConfigManagerExit();
        TApplication::DeleteCondemned();
        delete frame;
        IniWriteString("Tolmir", "LastViewDirectory", nullptr);
        SetOperatorPrivileges(1);
        testenv::LogOnLevel(-1);
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    // Gives null when the view cannot be opened, so callers assert the result before they use it.
    QVConfig* Modified()
    {
        std::string path = dir.file("Plan.qvw");
        cfgtest::WriteView(path);
        QVConfig* config = OpenConfiguration(path.c_str());
        if (config) config->AddUndo(new testenv::CountedUndo(&deaths));
        return config;
    }
    std::string Field1() { return QVStatusBar::Instance->GetField(1).text.str(); }
    ClosingFrame* frame = nullptr;
    testenv::TempDir dir;
    int deaths = 0;
};

} // namespace

TEST_F(DocumentClose, AnOperatorWithoutBit4IsRefusedUnlessTheProgramCloses)
{
    QVConfig* config = Modified();
    ASSERT_NE(nullptr, config);
    ASSERT_NE(nullptr, config->GetWindow());
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);

    EXPECT_FALSE(FileMenuClose(config->GetWindow()));
    // The refusal shows as one beep and a status text. The count must still be 1 at the end of the
    // test, which proves that the two later closes were not refused.
    EXPECT_EQ(1, g_beeps);
    EXPECT_EQ("Insufficient Privilege", Field1());
    EXPECT_TRUE(testenv::MessageBoxes().empty()) << "refused before the save prompt";

    // The program's own close asks the configuration: its prompt, then the
    // answer (Cancel keeps the document, No lets it go).
    frame->closingNow = true;
    testenv::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_FALSE(FileMenuClose(config->GetWindow()));
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_NE(std::string::npos, testenv::MessageBoxes()[0].text.find(" has changed. Save changes before closing?"));
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_TRUE(FileMenuClose(config->GetWindow()));
    EXPECT_EQ(1, g_beeps);
}

TEST_F(DocumentClose, Bit4AsksTheConfiguration)
{
    QVConfig* config = Modified();
    ASSERT_NE(nullptr, config);
    // 0x7 is SetUp's 0x3 with bit 4 added; the frame is not closing, so this bit alone lets the
    // operator through to the prompt.
    SetOperatorPrivileges(0x7);
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_TRUE(FileMenuClose(config->GetWindow()));
    EXPECT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ(0, g_beeps);
}

TEST_F(DocumentClose, AWindowWithoutConfigurationFailsThePrecondition)
{
    // SetUp withholds bit 4 from operators. At designer level the call is not turned away for that
    // and gets as far as the precondition.
    testenv::LogOnLevel(PRIV_LEVEL_DESIGNER);
    EXPECT_PRECONDITION(FileMenuClose(static_cast<QVMDIChildWindow*>(nullptr)), "config != NULL", "filemenu");
    // The casts choose between the window and the configuration overload, as a bare nullptr would
    // fit both.
    EXPECT_PRECONDITION(FileMenuClose(static_cast<QVConfig*>(nullptr)), "config != NULL", "filemenu");
}

TEST(ViewWindowClose, NeedsControlModePrivilege)
{
    SetOperatorPrivileges(0x2);
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    EXPECT_FALSE(HasControlModePrivilege());
    SetOperatorPrivileges(0x1);
    EXPECT_TRUE(HasControlModePrivilege());
    // Bit 1 is still set here, so this shows that the bit counts for nothing while nobody is
    // logged on.
    testenv::LogOnLevel(PRIV_LEVEL_NONE);
    EXPECT_FALSE(HasControlModePrivilege());
    testenv::LogOnLevel(PRIV_LEVEL_SUPERVISOR);
    EXPECT_TRUE(HasControlModePrivilege());
    SetOperatorPrivileges(1);
    testenv::LogOnLevel(-1);
}

TEST(MenuSwitches, EachIsReadOnceForTheRun)
{
    const struct { int number; const char* key; } switches[] = {
        {2, "ACTIVATEENABLED"}, {3, "BREAKLOCKENABLED"}, {4, "FOCUSENABLED"}, {5, "PROHIBITCOMPILEENABLED"}};
    // Drops values that earlier tests in the same process may have caused to be read.
    ForgetMenuFeatures();
    for (const auto& s : switches) {
        IniWriteString("Tolmir", s.key, nullptr);
        EXPECT_FALSE(IsMenuFeatureEnabled(s.number)) << s.key;
        // Changed while the program runs: the menus keep their shape.
        IniWriteString("Tolmir", s.key, "True");
        EXPECT_FALSE(IsMenuFeatureEnabled(s.number)) << s.key;
    }
    // The next start reads them afresh.
    ForgetMenuFeatures();
    for (const auto& s : switches) {
        EXPECT_TRUE(IsMenuFeatureEnabled(s.number)) << s.key;
        // Deleting the key cleans up the settings and also shows the other direction: a switch
        // read as on stays on.
        IniWriteString("Tolmir", s.key, nullptr);
        EXPECT_TRUE(IsMenuFeatureEnabled(s.number)) << s.key;
    }
    for (int other : {-1, 0, 1, 6, 100}) EXPECT_FALSE(IsMenuFeatureEnabled(other)) << other;
    // Without this the values read as on would stay in force for later tests, although their keys
    // are gone.
    ForgetMenuFeatures();
}
