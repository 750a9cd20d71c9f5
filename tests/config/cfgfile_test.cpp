// A configuration's file: saving, Save As with its preset files, the close
// prompt, the status fields and the undo list.
#include "config/cfgtest.h"
#include "config/cfgwin.h"
#include "config/compinfo.h"
#include "config/config.h"
#include "config/cfgmgr.h"
#include "document/undo.h"
#include "link/shellsvc.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "support/countedundo.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>

using namespace cfgtest;
using testenv::CountedUndo;

namespace {

// The owned configuration is declared after the frame and the folder, so it is destroyed while
// both still exist.
class File : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::ClearMessageBoxes();
        ConfigManagerInit();
    }
    QVConfig* Opened(const char* name)
    {
        std::string path = dir.file(name);
        WriteView(path);
        // The result is not put into owned, so the fixture does not delete it.
        return OpenConfiguration(path.c_str());
    }
    // An untitled configuration under a chosen name.
    QVConfig* Untitled(const char* name)
    {
        QVConfig* c = CreateConfiguration(dir.file(name).c_str());
        c->New();
        // This destroys the untitled configuration of an earlier call, so a pointer kept from that
        // call must not be used any more.
        owned.reset(c);
        return c;
    }
    // Adding an undo record is what marks a configuration as modified. The counter shows how many
    // records have been destroyed.
    void Touch(QVConfig* c) { c->AddUndo(new CountedUndo(&deaths, "cut")); }
    bool Has(const char* name) { return testenv::Exists(dir.file(name)); }
    FrameScope frame;
    testenv::TempDir dir;
    std::unique_ptr<QVConfig> owned;
    int deaths = 0;
};

} // namespace

TEST_F(File, SavingClearsTheUndoListAndTheModifiedMark)
{
    QVConfig* c = Opened("Plan.qvw");
    ASSERT_NE(nullptr, c);
    RWCString text;
    c->GetUndoMenuText(text);
    EXPECT_EQ(RWCString("&Undo \tCtrl+Z"), text);
    Touch(c);
    Touch(c);
    c->GetUndoMenuText(text);
    EXPECT_EQ(RWCString("&Undo cut \tCtrl+Z"), text);
    EXPECT_TRUE(c->IsModified());
    EXPECT_FALSE(c->IsChanged()); // changed counts only once compiled
    EXPECT_EQ("Modified", frame.Field(14));
    EXPECT_EQ(8, frame.Image(14));
    EXPECT_EQ("Not Compiled", frame.Field(6));
    EXPECT_EQ(4, frame.Image(6));
    ASSERT_TRUE(c->Save());
    // Saving drops the records without undoing them, so both deaths counted below come from the
    // save.
    EXPECT_FALSE(c->CanUndo());
    EXPECT_FALSE(c->IsModified());
    EXPECT_EQ(2, deaths);
    EXPECT_EQ("", frame.Field(14));
    c->GetUndoMenuText(text);
    EXPECT_EQ(RWCString("&Undo \tCtrl+Z"), text);
}

TEST_F(File, UndoKeepsTheNewestLevelsAndCountsBack)
{
    QVConfig* c = Opened("Plan.qvw");
    IniWriteString("Tolmir", "UndoLevels", "2");
    Touch(c);
    Touch(c);
    Touch(c);
    // With two levels the third record pushes out the oldest: one death and two records left, but
    // still three modifications.
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(2u, c->UndoCount());
    EXPECT_EQ(3, c->ModifiedCount());
    c->Undo();
    EXPECT_EQ("Undone", frame.Field(1));
    c->Undo();
    c->Undo(); // nothing left
    EXPECT_EQ(3, deaths);
    // Two undos take the count from 3 to 1 and the third finds nothing. The edit whose record was
    // pushed out can't be taken back, so the configuration stays modified.
    EXPECT_EQ(1, c->ModifiedCount());
    // Half of five records stay, rounded down.
    IniWriteString("Tolmir", "UndoLevels", nullptr);
    for (int i = 0; i < 5; ++i) Touch(c);
    c->TrimUndo();
    EXPECT_EQ(2u, c->UndoCount());
    // A negative limit works as zero: the new record and the two older ones all go, and the count
    // doesn't wrap round to a huge number.
    IniWriteString("Tolmir", "UndoLevels", "-4");
    Touch(c);
    EXPECT_EQ(0u, c->UndoCount());
    IniWriteString("Tolmir", "UndoLevels", nullptr);
}

TEST_F(File, SaveAsFromUntitledMovesThePresetsFromNamedCopiesThem)
{
    // The first three are presets, with the extension's letter in either case. Noname03.bak has
    // another extension and Noname03.x.01p another base name, so both must stay. Each file holds
    // its own name, which shows later where a moved file came from.
    for (const char* f : {"Noname03.01p", "Noname03.02S", "Noname03.scd", "Noname03.bak", "Noname03.x.01p"})
        testenv::WriteFile(dir.file(f), f);
    QVConfig* c = Untitled("Noname03.qvw");
    ASSERT_TRUE(c->SaveAs(dir.file("Plan.qvw").c_str()));
    EXPECT_FALSE(c->IsUntitled());
    EXPECT_EQ(dir.file("Plan.qvw"), c->GetName().str());
    EXPECT_TRUE(Has("Plan.qvw"));
    for (const char* f : {"Plan.01p", "Plan.02S", "Plan.scd"}) EXPECT_TRUE(Has(f)) << f;
    for (const char* f : {"Noname03.01p", "Noname03.02S", "Noname03.scd"}) EXPECT_FALSE(Has(f)) << f;
    EXPECT_EQ("Noname03.01p", testenv::ReadFile(dir.file("Plan.01p")));
    EXPECT_TRUE(Has("Noname03.bak"));
    EXPECT_TRUE(Has("Noname03.x.01p"));
    EXPECT_FALSE(Has("Plan.bak"));
    RWCString recent;
    // Entry 0 of the file history must be the new name, not the untitled one.
    ASSERT_TRUE(GetFileHistoryEntry(0, recent));
    EXPECT_EQ(dir.file("Plan.qvw"), recent.str());
    EXPECT_EQ("Ready", frame.Field(1));

    // Named: copied, the sources stay.
    ASSERT_TRUE(c->SaveAs(dir.file("Copy.qvw").c_str()));
    EXPECT_TRUE(Has("Plan.01p"));
    EXPECT_TRUE(Has("Copy.01p"));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(File, SaveAsOntoTheSameFilesNeitherCopiesNorDeletes)
{
    // The preset is written once, before the loop, so damage done in any round shows in that
    // round's check.
    testenv::WriteFile(dir.file("Plan.01p"), "preset");
    ::CreateDirectoryA(dir.file("sub").c_str(), nullptr);
    // Another case; another extension of the same base (the presets are the
    // same files); a detour through a folder.
    for (std::string target : {dir.file("PLAN.QVW"), dir.file("Plan.dvc"), dir.file("sub\\..\\Plan.qvw")}) {
        // Each round starts from an untitled configuration, because that is the case that moves
        // presets. If source and target were not recognised as the same file, removing the source
        // would lose the preset.
        QVConfig* c = Untitled("Plan.qvw");
        ASSERT_TRUE(c->SaveAs(target.c_str())) << target;
        EXPECT_EQ("preset", testenv::ReadFile(dir.file("Plan.01p"))) << target;
        EXPECT_TRUE(testenv::MessageBoxes().empty()) << target;
    }
}

TEST_F(File, PresetCopyFailuresAreReportedOnceAndSaveAsStillSucceeds)
{
    testenv::WriteFile(dir.file("Plan.01p"), "a");
    testenv::WriteFile(dir.file("Plan.02p"), "b");
    // Opened from a file, the configuration is named, so its presets are copied. Folders that bear
    // the names of the copies make both copies fail.
    QVConfig* c = Opened("Plan.qvw");
    ::CreateDirectoryA(dir.file("Copy.01p").c_str(), nullptr);
    ::CreateDirectoryA(dir.file("Copy.02p").c_str(), nullptr);
    ASSERT_TRUE(c->SaveAs(dir.file("Copy.qvw").c_str()));
    // Two copies failed, but the user sees a single box, and the view itself was saved.
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("Preset Copy Failed", testenv::MessageBoxes()[0].caption);
    EXPECT_EQ(0u, testenv::MessageBoxes()[0].text.find("An unexpected error occured while copying"));
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION | MB_OK), testenv::MessageBoxes()[0].flags);

    // A save that fails puts the old name back.
    testenv::ClearMessageBoxes();
    // The folder does not exist, so the view can't be written. The name that comes back is
    // Copy.qvw from the save before, not the Plan.qvw first opened.
    EXPECT_FALSE(c->SaveAs(dir.file("no such folder\\x.qvw").c_str()));
    EXPECT_EQ(dir.file("Copy.qvw"), c->GetName().str());
}

TEST_F(File, AskingBeforeClosingHasThreeOutcomes)
{
    QVConfig* c = Opened("Plan.qvw");
    // The answers are 1 to close with nothing left to save, 0 to stay open, and 2 to close and
    // drop the changes. An unmodified configuration gets 1 without a question.
    EXPECT_EQ(1, c->CanClose());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    Touch(c);
    // The answer is queued before the call, since the box is answered while CanClose is still
    // running.
    testenv::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(0, c->CanClose());
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    const testenv::MessageBoxCall& box = testenv::MessageBoxes()[0];
    EXPECT_EQ(dir.file("Plan.qvw") + " has changed. Save changes before closing?", box.text);
    EXPECT_EQ("Save View", box.caption);
    EXPECT_EQ(UINT(MB_ICONQUESTION | MB_YESNOCANCEL), box.flags);
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(2, c->CanClose());
    // No saves nothing and leaves the mark, so the next call asks again.
    EXPECT_TRUE(c->IsModified());
    testenv::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(1, c->CanClose());
    EXPECT_FALSE(c->IsModified());

    // Untitled: Yes asks for a name; a cancelled Save View does not close.
    QVConfig* u = Untitled("Noname40.qvw");
    Touch(u);
    testenv::ClearMessageBoxes();
    testenv::QueueMessageBoxAnswer(IDYES);
    // FALSE with an error of zero is how the common file dialogs report that the user cancelled.
    // The plus sign turns the lambda into a plain function pointer.
    seam::SetFileDialog(+[](bool, tagOFNA*, DWORD* error) -> BOOL { return *error = 0, FALSE; });
    EXPECT_EQ(0, u->CanClose());
    seam::SetFileDialog(nullptr);
    EXPECT_TRUE(u->IsUntitled());
    EXPECT_EQ(dir.file("Noname40.qvw") + " has not been saved. Save before closing?", testenv::MessageBoxes()[0].text);

    // Through the window: Cancel keeps it, No closes it and its configuration.
    testenv::LoggedOn designer(3); // a document window closes for users holding bit 4
    // The save above cleared the mark, so without a new edit CloseWindow would have nothing to
    // ask.
    Touch(c);
    testenv::QueueMessageBoxAnswer(IDCANCEL);
    c->CloseWindow();
    EXPECT_EQ(c, FindConfiguration(dir.file("Plan.qvw").c_str()));
    testenv::QueueMessageBoxAnswer(IDNO);
    c->CloseWindow();
    // The configuration is gone by now, so it is looked up by name and the old pointer is left
    // alone.
    EXPECT_EQ(nullptr, FindConfiguration(dir.file("Plan.qvw").c_str()));
    // The untitled configuration held by the fixture still exists but is not among those counted.
    EXPECT_EQ(0u, ConfigurationCount());
}

TEST_F(File, StatusAndCurrentFollowTheConfiguration)
{
    // A single link shows its state alone. With two, each state stands in brackets after its
    // location, in the order given.
    EXPECT_EQ(RWCString("Compiled"), QVConfig::LinkStatusText("Loc1", 1, nullptr, 0));
    EXPECT_EQ(RWCString("Loc1(Compiled) Loc2(Waiting)"), QVConfig::LinkStatusText("Loc1", 1, "Loc2", 3));
    EXPECT_EQ(RWCString("Loc2(Activated) Loc1(Not Compiled)"), QVConfig::LinkStatusText("Loc2", 2, "Loc1", 0));

    QVConfig* c = Opened("Plan.qvw");
    EXPECT_TRUE(c->IsCurrent());
    EXPECT_EQ(c, GetStatusFieldOwner(6));
    // Without a link the compile fails and says why.
    struct Lines : CompileInfo {
        RWCString lines[16];
        // Lines outside the array are dropped, so no index can write past its 16 entries.
        void SetLine(int i, const RWCString& t) override { if (i >= 0 && i < 16) lines[i] = t; }
        int LineCount() override { return 16; }
    } reporter;
    EXPECT_FALSE(c->Compile(reporter));
    EXPECT_EQ(RWCString("    ") + GetErrorText(19), reporter.lines[1]);
    EXPECT_FALSE(c->IsCompiled());

    // An untouched new view closes quietly; a touched one reports.
    QVConfig* quiet = CreateConfiguration(dir.file("Noname41.qvw").c_str());
    quiet->New();
    // This text is a marker: if it is still there after the delete, the closing reported nothing.
    SetStatus(1, "before", 0, 5, 0);
    delete quiet;
    EXPECT_EQ("before", frame.Field(1));
    QVConfig* loud = CreateConfiguration(dir.file("Noname42.qvw").c_str());
    loud->New();
    Touch(loud);
    // Its fields are emptied; the window that becomes active makes its own
    // configuration current.
    ::SendMessageA(::GetParent(ConfigWindowHandle(c->GetWindow())), WM_MDIACTIVATE,
                   reinterpret_cast<WPARAM>(ConfigWindowHandle(loud->GetWindow())), 0);
    // The activation message went to the parent window with the child to activate in wParam. The
    // new configuration must be current here, or its deletion would not show that the role passes
    // on.
    ASSERT_EQ(loud, GetCurrentConfiguration());
    delete loud;
    EXPECT_EQ("Closed Configuration", frame.Field(1));
    // Deleting the current configuration hands the role and the status field back to the one still
    // open, which shows its own state again.
    EXPECT_EQ(c, GetCurrentConfiguration());
    EXPECT_EQ(c, GetStatusFieldOwner(6));
    EXPECT_EQ("Not Compiled", frame.Field(6));
}
