/*
 * Drives the library tree's commands from the outside and checks three things after each: the
 * files on disk, the entries in the tree and the message boxes or status text. The Library fixture
 * supplies the folders and the control; a test makes files, calls Refresh so that the tree reads
 * them, then selects or aims at an entry and sends a notification or a command number. Message box
 * answers and the popup menu's choice are queued beforehand, because the code under test asks for
 * them while it runs. Failures are provoked with real file system conditions and compared with the
 * system's own error text.
 */
#include "shell/treeview.h"
#include "treefixture.h"
#include "config/config.h"
#include "shell/statbar.h"
#include "config/cfgtest.h"
#include "document/testobjs.h"
#include "qv/qverror.h"
#include "link/shellsvc.h"
#include <cstdio>

using treetest::Library;

namespace {
// The system ends its messages with a line break, which is cut off here so that the result can be
// compared whole with a box's text. An unknown error number gives an empty string.
std::string SystemText(DWORD error)
{
    char text[512] = "";
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) text[--n] = 0;
    return text;
}

// Points into the recorded list, so the result must not be kept across another box or a clear.
// Null means that no box was shown; tests assert a count or a non-null result first where that is
// in doubt.
const testenv::MessageBoxCall* LastBox()
{
    return testenv::MessageBoxes().empty() ? nullptr : &testenv::MessageBoxes().back();
}

std::string StatusField1() { return QVStatusBar::Instance ? QVStatusBar::Instance->GetField(1).text.str() : ""; }
} // namespace

TEST_F(Library, ClickSelectsAndHighlightsTheEntryUnderThePointer)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Mixer.dvc");
    QVTreeView::Refresh();
    // The folder is opened so that its entries have a place on the screen for the pointer to aim
    // at.
    TreeView_Expand(control(), Find("Devices"), TVE_EXPAND);
    HTREEITEM mixer = Find("Devices/Mixer");
    Aim(mixer);
    Notify(NM_CLICK);
    EXPECT_EQ(mixer, Selection());
    EXPECT_EQ(mixer, TreeView_GetDropHilight(control()));

    // Nowhere near an entry: nothing changes.
    treetest::Cursor() = {-5000, -5000};
    Notify(NM_CLICK);
    EXPECT_EQ(mixer, Selection());
}

TEST_F(Library, TheContextMenuFitsTheEntryAndWizardsHaveNone)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Rack\\");
    Make("Devices\\Maker.wiz");
    Make("Views\\Hall.qvw");
    QVTreeView::Refresh();
    TreeView_Expand(control(), Find("Devices"), TVE_EXPAND);
    TreeView_Expand(control(), Find("Views"), TVE_EXPAND);
    // Clears the recorded popups first, so that the items returned belong to this click. An entry
    // without a menu gives the one item (none), which compares like any other list.
    auto menuFor = [&](const char* entry) {
        treetest::Popups().clear();
        HTREEITEM h = Find(entry);
        Aim(h);
        EXPECT_NE(0, Notify(NM_RCLICK));
        EXPECT_EQ(h, Selection()) << entry;
        return treetest::Popups().empty() ? std::vector<std::string>{"(none)"} : treetest::Popups()[0].items;
    };
    // The three kinds differ only in what is grey: a device cannot be opened, a folder cannot be
    // duplicated, and a view allows both.
    auto menu = [](bool openGrey, bool duplicateGrey) {
        return std::vector<std::string>{std::string("Open=100") + (openGrey ? " (grey)" : ""), "-", "Delete=102",
                                        "Rename=101", std::string("Duplicate=107") + (duplicateGrey ? " (grey)" : ""),
                                        "-", "Insert Folder=103"};
    };
    EXPECT_EQ(menu(true, false), menuFor("Devices/Amp"));
    ASSERT_EQ(1u, treetest::Popups().size());
    EXPECT_EQ(tree->HWindow, treetest::Popups()[0].owner);
    EXPECT_EQ(treetest::Cursor().x, treetest::Popups()[0].at.x);
    EXPECT_EQ(menu(false, true), menuFor("Devices/Rack"));
    EXPECT_EQ(menu(false, false), menuFor("Views/Hall"));
    EXPECT_EQ(std::vector<std::string>{"(none)"}, menuFor("Devices/Maker"));
}

TEST_F(Library, AChosenMenuCommandReachesTheTree)
{
    Make("Devices\\Mixer.dvc");
    QVTreeView::Refresh();
    TreeView_Expand(control(), Find("Devices"), TVE_EXPAND);
    Aim(Find("Devices/Mixer"));
    // 107 is the number the menu gives Duplicate. It is set before the click because the popup
    // returns its choice while the click is being handled.
    treetest::ChosenCommand() = 107;
    Notify(NM_RCLICK);
    // The command may arrive through the message queue after the click has returned, so messages
    // are pumped until the copy exists or the time runs out.
    testenv::PumpUntil([&] { return testenv::Exists(devices + "Copy of Mixer.dvc"); }, 2000);
    EXPECT_TRUE(testenv::Exists(devices + "Copy of Mixer.dvc"));
    EXPECT_NE(nullptr, Find("Devices/Copy of Mixer"));
}

TEST_F(Library, OpenAndDoubleClickOpenAViewAndOpenExpandsAFolder)
{
    std::string hall = views + "Hall.qvw";
    cfgtest::WriteView(hall);
    Make("Devices\\Rack\\Amp.dvc");
    QVTreeView::Refresh();
    TreeView_Expand(control(), Find("Views"), TVE_EXPAND);

    Select(Find("Devices/Rack"));
    Command(100);
    EXPECT_TRUE(Expanded(Find("Devices/Rack")));

    Aim(Find("Views/Hall"));
    Notify(NM_DBLCLK);
    EXPECT_EQ(1u, static_cast<unsigned>(ConfigurationCount()));
    // Open on a view that is already open leaves the count at one, so no second configuration is
    // made.
    Select(Find("Views/Hall"));
    Command(100);
    EXPECT_EQ(1u, static_cast<unsigned>(ConfigurationCount()));

    // Double clicks on devices and folders do nothing of their own.
    Aim(Find("Devices/Rack/Amp"));
    Notify(NM_DBLCLK);
    EXPECT_EQ(1u, static_cast<unsigned>(ConfigurationCount()));
}

TEST_F(Library, AViewFailingToOpenShowsItsErrorAndTheProgramGoesOn)
{
    std::string hall = views + "Hall.qvw";
    cfgtest::WriteView(hall);
    QVTreeView::Refresh();
    TreeView_Expand(control(), Find("Views"), TVE_EXPAND);
    // Its objects fail to read with an error no reader catches.
    struct Failing {
        // Replaces the reader for the view's items with one whose objects throw while they are
        // restored. The registration is global, hence the destructor, which puts the usual test
        // classes back even when an assertion leaves the test early.
        Failing()
        {
            RegisterShortHand(viewtest::ItemShortHand, [] () -> QVCollectable* {
                viewtest::Item* item = new viewtest::Item;
                item->onRestore = [] { throw QVerror(4); };
                return item;
            }, nullptr);
        }
        ~Failing() { viewtest::RegisterTestClasses(); }
    } failing;
    testenv::ClearMessageBoxes();
    Aim(Find("Views/Hall"));
    Notify(NM_DBLCLK);
    // The error has to be dealt with where the view is opened; a suspended throw would mean it was
    // still waiting to be raised again further out.
    EXPECT_FALSE(TApplication::HasSuspendedThrow());
    ASSERT_NE(nullptr, LastBox());
    EXPECT_EQ(QVerror(4).text.str(), LastBox()->text);
    EXPECT_EQ(0, ConfigurationCount());
}

TEST_F(Library, ViewsOpenOnlyForUsersWithTheOpenBit)
{
    cfgtest::WriteView(views + "Hall.qvw");
    QVTreeView::Refresh();
    TreeView_Expand(control(), Find("Views"), TVE_EXPAND);
    // Level 1 is the Operator. The level is changed after the tree is filled, so the refusal
    // concerns opening and not showing the entry.
    testenv::LogOnLevel(1);
    Aim(Find("Views/Hall"));
    Notify(NM_DBLCLK);
    EXPECT_EQ(0, ConfigurationCount());
    EXPECT_EQ("Insufficient Privilege", StatusField1());
}

TEST_F(Library, RenamingMovesTheFileAndAddsTheExtension)
{
    Make("Devices\\Old.dvc");
    Make("Devices\\Zed.dvc");
    QVTreeView::Refresh();
    QVTreeView::Item* item = ItemAt("Devices/Old");
    // The command number and picture are taken before the rename, to show afterwards that the
    // entry kept them and was not built anew.
    int id = item->CommandId();
    int picture = Pictures(item->entry).first;
    // Building the menu first makes the dirty check below tell of the rename alone.
    tree->BuildDeviceMenu();
    Rename(item->entry, "Amp");
    EXPECT_TRUE(testenv::Exists(devices + "Amp.dvc"));
    EXPECT_FALSE(testenv::Exists(devices + "Old.dvc"));
    EXPECT_EQ("Amp", Text(item->entry));
    EXPECT_EQ(devices + "Amp.dvc", item->path.str());
    EXPECT_EQ(RWCString("Amp"), item->sortKey);
    EXPECT_EQ(id, item->CommandId());
    EXPECT_TRUE(tree->IsMenuDirty());
    EXPECT_TRUE(testenv::MessageBoxes().empty());

    // A new suffix keeps the old picture until the next refresh.
    Rename(item->entry, "Amp.Deluxe");
    // The dot in the typed name is not taken for an extension: Amp.Deluxe becomes Amp.Deluxe.dvc
    // on disk, while the label stays without .dvc.
    EXPECT_TRUE(testenv::Exists(devices + "Amp.Deluxe.dvc"));
    EXPECT_EQ(picture, Pictures(item->entry).first);
    EXPECT_EQ((std::vector<std::string>{"Amp.Deluxe", "Zed"}), Names(Find("Devices")));
}

TEST_F(Library, RenamingAFolderMovesTheFilesBelowIt)
{
    Make("Devices\\Rack\\Amp.dvc");
    Make("Devices\\Rack\\Inner\\Gain.dvc");
    QVTreeView::Refresh();
    // The device lies two levels below the folder to be renamed. Its number must still lead to it
    // afterwards, which needs the stored paths of all descendants changed and not just those of
    // the direct children.
    int id = ItemAt("Devices/Rack/Inner/Gain")->CommandId();
    Rename(Find("Devices/Rack"), "Shelf");
    EXPECT_TRUE(testenv::Exists(devices + "Shelf\\Inner\\Gain.dvc"));
    EXPECT_EQ(devices + "Shelf\\Amp.dvc", ItemAt("Devices/Shelf/Amp")->path.str());
    EXPECT_EQ(devices + "Shelf\\Inner", ItemAt("Devices/Shelf/Inner")->path.str());
    EXPECT_EQ(devices + "Shelf\\Inner\\Gain.dvc", QVTreeView::DeviceFileForCommand(id).str());
}

TEST_F(Library, RenamingOntoAnExistingNameFailsWithTheSystemsTextAndReopens)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Mixer.dvc");
    QVTreeView::Refresh();
    HTREEITEM amp = Find("Devices/Amp");
    Select(amp);
    Rename(amp, "Mixer");
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("GetLastError", LastBox()->caption);
    EXPECT_EQ(SystemText(ERROR_ALREADY_EXISTS), LastBox()->text);
    EXPECT_EQ(UINT(MB_OK | MB_ICONINFORMATION), LastBox()->flags);
    EXPECT_EQ(tree->HWindow, LastBox()->owner);
    EXPECT_TRUE(testenv::Exists(devices + "Amp.dvc"));
    EXPECT_EQ("Amp", Text(amp));
    // A refused name leaves the label open for another try. The edit is then ended here, so that
    // it does not linger into the fixture's teardown.
    EXPECT_TRUE(Editing());
    StopEditing();
}

TEST_F(Library, ARenameTakesOnlyAPlainName)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Rack\\");
    QVTreeView::Refresh();
    HTREEITEM amp = Find("Devices/Amp");
    // Covers the empty name, the two dot names, both path separators and the other characters
    // Windows forbids in file names.
    for (const char* bad : {"", ".", "..", "..\\x", "a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b",
                            "..\\..\\Escaped"}) {
        testenv::ClearMessageBoxes();
        Rename(amp, bad);
        ASSERT_EQ(1u, testenv::MessageBoxes().size()) << bad;
        EXPECT_EQ("Rename", LastBox()->caption) << bad;
        EXPECT_TRUE(testenv::Exists(devices + "Amp.dvc")) << bad;
        EXPECT_EQ("Amp", Text(amp)) << bad;
        EXPECT_TRUE(Editing()) << bad;
        StopEditing();
    }
    // These are the places the climbing names would have reached from Devices: one step up leads
    // to the library folder, two steps to the folder above it.
    EXPECT_FALSE(testenv::Exists(lib + "x.dvc"));
    EXPECT_FALSE(testenv::Exists(dir.path() + "Escaped.dvc"));
}

TEST_F(Library, ACancelledEditChangesNothing)
{
    Make("Devices\\Amp.dvc");
    QVTreeView::Refresh();
    HWND edit = TreeView_EditLabel(control(), Find("Devices/Amp"));
    ASSERT_NE(nullptr, edit);
    ::SetWindowTextA(edit, "Other");
    // TRUE ends the edit as cancelled, so the text just set must be dropped; FALSE would have kept
    // it.
    TreeView_EndEditLabelNow(control(), TRUE);
    EXPECT_TRUE(testenv::Exists(devices + "Amp.dvc"));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(Library, TheViewsRootIsNotRenamedOutOfPlace)
{
    QVTreeView::Refresh();
    Rename(Find("Views"), "Moved");
    // The refusal is reported in a box, and the label may be open again, hence the StopEditing at
    // the end.
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_TRUE(testenv::Exists(views));
    EXPECT_FALSE(testenv::Exists(lib + "Moved"));
    StopEditing();
}

TEST_F(Library, DuplicatesAreCopiesOfUnderUniqueNames)
{
    Make("Devices\\Mixer.dvc");
    Make("Views\\Hall.qvw");
    QVTreeView::Refresh();
    Select(Find("Devices/Mixer"));
    Command(107);
    // Selecting the original again makes the second copy one of Mixer, whatever the first command
    // left selected.
    Select(Find("Devices/Mixer"));
    Command(107);
    EXPECT_TRUE(testenv::Exists(devices + "Copy of Mixer.dvc"));
    // The plain name is taken by the first copy, so the second gets the suffix 1.
    EXPECT_TRUE(testenv::Exists(devices + "Copy of Mixer 1.dvc"));
    // Reading the text back shows that the contents were copied and not just an empty file made.
    EXPECT_EQ("device", testenv::ReadFile(devices + "Copy of Mixer 1.dvc"));
    EXPECT_EQ((std::vector<std::string>{"Copy of Mixer", "Copy of Mixer 1", "Mixer"}), Names(Find("Devices")));
    QVTreeView::Item* copy = ItemAt("Devices/Copy of Mixer 1");
    EXPECT_EQ(QVTreeView::KindDevice, copy->kind);
    // The copy needs a command number of its own that leads to the new file, or choosing it from
    // the device menu would bring up something else.
    EXPECT_EQ(copy->path, QVTreeView::DeviceFileForCommand(copy->CommandId()));
    EXPECT_TRUE(tree->IsMenuDirty());

    Select(Find("Views/Hall"));
    Command(107);
    EXPECT_TRUE(testenv::Exists(views + "Copy of Hall.qvw"));
    EXPECT_EQ(QVTreeView::KindView, ItemAt("Views/Copy of Hall")->kind);
}

TEST_F(Library, NewFoldersAreUntitledUniqueAndOpenForNaming)
{
    Make("Devices\\Rack\\Amp.dvc");
    QVTreeView::Refresh();
    Select(Find("Devices/Rack"));
    Command(103);
    EXPECT_TRUE(Editing());
    // Ending the edit without typing keeps the proposed name, so the next new folder finds
    // Untitled Folder taken and moves on to 1.
    StopEditing();
    Select(Find("Devices/Rack"));
    Command(103);
    StopEditing();
    EXPECT_TRUE(::GetFileAttributesA((devices + "Rack\\Untitled Folder").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(testenv::Exists(devices + "Rack\\Untitled Folder 1"));
    EXPECT_NE(nullptr, Find("Devices/Rack/Untitled Folder"));
    EXPECT_NE(nullptr, Find("Devices/Rack/Untitled Folder 1"));

    // Beside a file: in its folder, right after it, selected.
    Select(Find("Devices/Rack/Amp"));
    // Rack already holds Untitled Folder and Untitled Folder 1, so this one is numbered 2. The
    // selection is read straight afterwards, because the command leaves the new entry selected.
    Command(103);
    HTREEITEM made = Selection();
    EXPECT_EQ("Untitled Folder 2", Text(made));
    EXPECT_EQ(Find("Devices/Rack/Amp"), TreeView_GetPrevSibling(control(), made));
    // The label edit names it on disk.
    Rename(made, "Amps");
    EXPECT_TRUE(testenv::Exists(devices + "Rack\\Amps"));
    EXPECT_FALSE(testenv::Exists(devices + "Rack\\Untitled Folder 2"));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(Library, ANewFolderThatCannotBeMadeIsReportedAndNotShown)
{
    Make("Devices\\Rack\\");
    QVTreeView::Refresh();
    // The folder vanishes behind the tree's back while its entry remains, so making a subfolder
    // fails for want of a parent.
    testenv::RemoveTree(devices + "Rack");
    Select(Find("Devices/Rack"));
    Command(103);
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("GetLastError", LastBox()->caption);
    EXPECT_TRUE(Children(Find("Devices/Rack")).empty());
    EXPECT_FALSE(Editing());
}

TEST_F(Library, DeletingAFileAsksFirst)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Maker.wiz");
    QVTreeView::Refresh();
    Select(Find("Devices/Amp"));
    // Answers are queued before the command, since the question is asked while the command runs.
    testenv::QueueMessageBoxAnswer(IDNO);
    Command(102);
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("Delete 'Amp' from hard drive?", LastBox()->text);
    EXPECT_EQ("Delete Device", LastBox()->caption);
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION), LastBox()->flags);
    EXPECT_EQ(tree->HWindow, LastBox()->owner);
    EXPECT_TRUE(testenv::Exists(devices + "Amp.dvc"));
    EXPECT_NE(nullptr, Find("Devices/Amp"));

    testenv::QueueMessageBoxAnswer(IDYES);
    // Nothing is selected again here: after a No the entry must still be the selection, and the
    // second Delete acts on it.
    Command(102);
    EXPECT_FALSE(testenv::Exists(devices + "Amp.dvc"));
    EXPECT_EQ(nullptr, Find("Devices/Amp"));
    EXPECT_TRUE(tree->IsMenuDirty());

    // The Delete key, on a wizard entry, with the same caption.
    Select(Find("Devices/Maker"));
    testenv::QueueMessageBoxAnswer(IDYES);
    // Built by hand as the control would send it to its parent: the control's handle, its number 1
    // and the key.
    NMTVKEYDOWN key = {{control(), 1, TVN_KEYDOWN}, VK_DELETE, 0};
    ::SendMessageA(tree->HWindow, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&key));
    EXPECT_EQ("Delete 'Maker' from hard drive?", LastBox()->text);
    EXPECT_EQ("Delete Device", LastBox()->caption);
    EXPECT_FALSE(testenv::Exists(devices + "Maker.wiz"));
}

TEST_F(Library, AFileHeldOpenStaysInTheTreeAfterItsFailedDelete)
{
    std::string path = Make("Devices\\Busy.dvc");
    QVTreeView::Refresh();
    // A share mode of 0 denies other openings, including one for deletion, as long as the handle
    // is open. It must therefore outlive the command.
    HANDLE held = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    Select(Find("Devices/Busy"));
    testenv::QueueMessageBoxAnswer(IDYES);
    Command(102);
    ::CloseHandle(held);
    // The first box is the question, the second the error.
    ASSERT_EQ(2u, testenv::MessageBoxes().size());
    EXPECT_EQ("GetLastError", LastBox()->caption);
    EXPECT_EQ(SystemText(ERROR_SHARING_VIOLATION), LastBox()->text);
    EXPECT_TRUE(testenv::Exists(path));
    EXPECT_NE(nullptr, Find("Devices/Busy"));
}

TEST_F(Library, DeletingAFolderTakesEverythingInItMarkersToo)
{
    Make("Devices\\Rack\\Amp.dvc");
    Make("Devices\\Rack\\notes.txt");
    Make("Devices\\Rack\\Inner\\Gain.dvc");
    Make("Devices\\Keep.dvc");
    QVTreeView::Refresh();
    TreeView_Expand(control(), Find("Devices/Rack/Inner"), TVE_EXPAND);
    // After the expansion and CanClose a marker file lies in Inner. The assertion below makes sure
    // of it, as the test would otherwise not show that markers are deleted along with the rest.
    tree->CanClose();
    ASSERT_TRUE(testenv::Exists(devices + "Rack\\Inner\\secretCookieFile.cok"));

    Select(Find("Devices/Rack"));
    testenv::QueueMessageBoxAnswer(IDYES);
    Command(102);
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    // A folder is named by its full path in the question, a file just by its label.
    EXPECT_EQ("Delete '" + devices + "Rack' and all its subdirectories from hard drive?", LastBox()->text);
    EXPECT_EQ("Delete Directory", LastBox()->caption);
    EXPECT_FALSE(testenv::Exists(devices + "Rack"));
    EXPECT_EQ(nullptr, Find("Devices/Rack"));
    EXPECT_TRUE(testenv::Exists(devices + "Keep.dvc"));
}

TEST_F(Library, AFolderThatCannotBeRemovedStaysShowingWhatIsLeft)
{
    Make("Devices\\Rack\\Amp.dvc");
    // The .svn folder survives the delete and so keeps Rack from being removed.
    Make("Devices\\Rack\\.svn\\entries");
    QVTreeView::Refresh();
    Select(Find("Devices/Rack"));
    testenv::QueueMessageBoxAnswer(IDYES);
    Command(102);
    ASSERT_EQ(2u, testenv::MessageBoxes().size());
    EXPECT_EQ("GetLastError", LastBox()->caption);
    EXPECT_TRUE(testenv::Exists(devices + "Rack\\.svn\\entries"));
    // A failed folder delete is not undone: what could be deleted is gone. The entry stays because
    // the folder does, but without the child that no longer exists.
    EXPECT_FALSE(testenv::Exists(devices + "Rack\\Amp.dvc"));
    ASSERT_NE(nullptr, Find("Devices/Rack"));
    EXPECT_TRUE(Children(Find("Devices/Rack")).empty());
}


using treetest::MakeFolderLink;
using treetest::RemoveFolderLink;

TEST_F(Library, AFolderLinkIsNeverEntered)
{
    std::string target = Make("Elsewhere\\Precious.dvc");
    Make("Devices\\Rack\\Amp.dvc");
    std::string link = devices + "Rack\\Linked";
    // Making a link can fail on some systems or accounts; the test is then skipped, as there is
    // nothing to check.
    if (!MakeFolderLink(link, lib + "Elsewhere")) GTEST_SKIP() << "no folder links here";
    ASSERT_TRUE(::GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    QVTreeView::Refresh();
    Select(Find("Devices/Rack"));
    testenv::QueueMessageBoxAnswer(IDYES);
    Command(102);
    // What the link points to is untouched, whether or not the link itself
    // could be removed; a link left behind keeps its folder, and the folder
    // its entry.
    EXPECT_TRUE(testenv::Exists(target));
    EXPECT_FALSE(testenv::Exists(devices + "Rack\\Amp.dvc"));
    // Either outcome is accepted, but disk and tree must agree: link and entry both remain, with
    // an error shown, or both are gone.
    if (testenv::Exists(link)) {
        EXPECT_EQ("GetLastError", LastBox()->caption);
        EXPECT_NE(nullptr, Find("Devices/Rack"));
        RemoveFolderLink(link);
    } else {
        EXPECT_EQ(nullptr, Find("Devices/Rack"));
    }
}

TEST_F(Library, AnOperatorChangesNothing)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Rack\\");
    QVTreeView::Refresh();
    testenv::LogOnLevel(1);
    HTREEITEM amp = Find("Devices/Amp");
    // Delete, Duplicate, Insert Folder and Rename, in that order.
    for (UINT command : {102u, 107u, 103u, 101u}) {
        // The status field is emptied on each round, or the text left by one command would pass
        // for the next.
        SetStatus(1, "", SB_IMAGE_NONE, 5, 0);
        Select(amp);
        Command(command);
        EXPECT_EQ("Insufficient Privilege", StatusField1()) << command;
        EXPECT_FALSE(Editing()) << command;
    }
    // Starting the edit directly in the control, past the command, must be refused as well.
    EXPECT_EQ(nullptr, TreeView_EditLabel(control(), amp));
    // Nor does an edit a Designer began and the Operator finishes.
    testenv::LogOnLevel(3);
    HWND edit = TreeView_EditLabel(control(), amp);
    ASSERT_NE(nullptr, edit);
    testenv::LogOnLevel(1);
    ::SetWindowTextA(edit, "Stolen");
    // FALSE accepts the typed text, so the level has to be checked again when the edit ends and
    // not just when it begins.
    TreeView_EndEditLabelNow(control(), FALSE);
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_TRUE(testenv::Exists(devices + "Amp.dvc"));
    EXPECT_FALSE(testenv::Exists(devices + "Stolen.dvc"));
    EXPECT_FALSE(testenv::Exists(devices + "Copy of Amp.dvc"));
    EXPECT_FALSE(testenv::Exists(devices + "Untitled Folder"));
    EXPECT_EQ((std::vector<std::string>{"Amp", "Rack"}), Names(Find("Devices")));
}

TEST_F(Library, FrameCommandsPassingByAreNotTheTrees)
{
    Make("Devices\\Amp.dvc");
    QVTreeView::Refresh();
    // 102 is the tree's Delete and also a command of the frame. With an entry selected and the
    // control focused, mixing them up would bring up the delete question, which the check for no
    // boxes rules out.
    Select(Find("Devices/Amp"));
    ::SetFocus(control());
    // A menu command of the frame, offered to the focus first; its file dialog is cancelled.
    seam::SetFileDialog([](bool, tagOFNA*, DWORD* error) -> BOOL {
        *error = 0;
        return FALSE;
    });
    ::SendMessageA(frame->HWindow, WM_COMMAND, 102, 0);
    // The replacement dialog is global and would otherwise stay in force for later tests.
    seam::SetFileDialog(nullptr);
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_TRUE(testenv::Exists(devices + "Amp.dvc"));
}
