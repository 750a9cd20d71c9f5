// Save and Save As of a document window: the "Save View" dialog it opens and
// what the configuration becomes once saved.
#include "config/cfgmgr.h"
#include "config/cfgtest.h"
#include "config/cfgwin.h"
#include "config/config.h"
#include "shell/filemenu.h"
#include "support/countedundo.h"
#include "support/testenv.h"
#include <commdlg.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>

using namespace cfgtest;

namespace {

// The Save View dialog as the user answers it.
struct SaveDialog {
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
        s.initialFile = d->lpstrFile;
        s.owner = d->hwndOwner;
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
    static std::string NoSlash(const std::string& folder) { return folder.substr(0, folder.size() - 1); }
    static std::string Bare(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }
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
    config->AddUndo(new testenv::CountedUndo(&deaths));

    dialog.choice = other.file("Chosen");
    testenv::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(1, config->CanClose());

    EXPECT_EQ(1, dialog.runs);
    EXPECT_EQ("Save View", dialog.title);
    EXPECT_EQ(std::string("View Files (*.qvw)\0*.qvw\0", 25), dialog.filter);
    // The bare name, in the remembered folder.
    EXPECT_EQ(Bare(untitledName), dialog.initialFile);
    EXPECT_EQ(NoSlash(views.path()), dialog.initialDir);
    EXPECT_EQ(ConfigWindowHandle(config->GetWindow()), dialog.owner);

    EXPECT_TRUE(testenv::Exists(other.file("Chosen.qvw")));
    EXPECT_FALSE(config->IsUntitled());
    EXPECT_FALSE(config->IsModified());
    EXPECT_EQ(other.file("Chosen.qvw"), config->GetName().str());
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
    EXPECT_EQ(other.path(), dialog.initialDir);
    EXPECT_EQ(views.file("Copy.qvw"), config->GetName().str());
    EXPECT_TRUE(testenv::Exists(views.file("Copy.qvw")));
}

TEST_F(FileMenu, TheDialogReplacesTheNameOnlyWhenAPathWasChosen)
{
    RWCString name = "C:\\Views\\Plan.qvw";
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
