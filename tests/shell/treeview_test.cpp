/*
 * Checks the tree pane against real files: how a device library on disk becomes sorted entries,
 * pictures, command ids and a device menu, and how the pane sits in the main frame. Most tests
 * create files through the Library fixture, refresh the tree and read the control back by entry
 * text. Refreshing numbers the devices anew and marks the menu out of date, so ids and menu lines
 * are read after it. Expanded folders and the pane's width are saved by CanClose, and the tests
 * follow them from there into the next fill or the settings.
 */
#include "shell/treeview.h"
#include "treefixture.h"
#include "config/cfgmgr.h"
#include "shell/splitter.h"
#include "shell/statbar.h"
#include "config/cfgwin.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include <algorithm>
#include <cstdio>

using treetest::Library;

// Padding makes a plain character comparison follow the numbers: "Amp00002" sorts before
// "Amp00010", though "Amp2" would sort after "Amp10". Runs of five or more digits stay as they
// are, and each run in a name is padded by itself.
TEST(NaturalSortKey, PadsShortDigitRunsToFive)
{
    const struct { const char* name; const char* key; } cases[] = {
        {"Amp2", "Amp00002"},       {"Amp10", "Amp00010"},     {"Amp", "Amp"},
        {"", ""},                   {"12a", "00012a"},         {"a1b22c", "a00001b00022c"},
        {"Amp12345", "Amp12345"},   {"Amp123456", "Amp123456"}, {"v1.2", "v00001.00002"},
        {"0", "00000"},
    };
    for (const auto& c : cases) EXPECT_EQ(RWCString(c.key), NaturalSortKey(c.name)) << c.name;
}

// Helper leads as the wizard. The rest follow their keys by character code: Amp00009, Amp00010,
// Amp123456, Amp99999. The six-digit name comes before 99999 because its key is not padded and '1'
// is less than '9'. Folders are mixed in with devices, and "amp1" ends the list because lower case
// comes after upper case.
TEST_F(Library, SortsNaturallyUpperCaseFirstAndWizardsBeforeAll)
{
    for (const char* f : {"Amp9.dvc", "amp1.dvc", "Amp10.dvc", "Amp99999.dvc", "Amp123456.dvc", "Helper.wiz"})
        Make(std::string("Devices\\") + f);
    Make("Devices\\Zeta\\");
    // Neither the folder starting with a dot nor the text file may appear in the expected list.
    Make("Devices\\.hidden\\Secret.dvc");
    Make("Devices\\notes.txt");
    // A folder named like a device file is shown once, as the folder it is.
    Make("Devices\\Bundle.dvc\\Inner.dvc");
    QVTreeView::Refresh();

    ASSERT_EQ((std::vector<std::string>{"Devices", "Views"}), Names(nullptr));
    EXPECT_EQ((std::vector<std::string>{"Helper", "Amp9", "Amp10", "Amp123456", "Amp99999", "Bundle.dvc", "Zeta",
                                        "amp1"}),
              Names(Find("Devices")));
    EXPECT_EQ(QVTreeView::KindFolder, ItemAt("Devices/Bundle.dvc")->kind);
}

// Device pictures follow the file name: ".Deluxe", "Options" and "[E]" each select their own,
// while "Amp.Simple Deluxe" stays standard because Deluxe does not directly follow the dot. A
// folder holding only a wizard shows the wizard picture, one ending in a device shows closed and
// open, and an empty one shows closed in both states.
TEST_F(Library, EachEntryShowsItsKindsPictureAndFoldersTakeTheirLastEntrysPair)
{
    Make("Devices\\Mixer.Deluxe.dvc");
    Make("Devices\\Mixer Options.dvc");
    Make("Devices\\Amp.Simple Deluxe.dvc");
    Make("Devices\\Box [E].dvc");
    Make("Devices\\Plain.dvc");
    Make("Devices\\Wide.dvcx");
    Make("Devices\\Only Wizard\\Maker.wiz");
    Make("Devices\\Full\\Gain.dvc");
    Make("Devices\\Empty\\");
    Make("Views\\Hall.qvw");
    QVTreeView::Refresh();

    auto pic = [&](int which) { return tree->Picture(which); };
    const struct { const char* entry; int image, selected; } cases[] = {
        {"Devices/Mixer.Deluxe", QVTreeView::PicDeluxe, QVTreeView::PicDeluxe},
        {"Devices/Mixer Options", QVTreeView::PicOptions, QVTreeView::PicOptions},
        {"Devices/Amp.Simple Deluxe", QVTreeView::PicStandard, QVTreeView::PicStandard},
        {"Devices/Box [E]", QVTreeView::PicExtern, QVTreeView::PicExtern},
        {"Devices/Plain", QVTreeView::PicStandard, QVTreeView::PicStandard},
        {"Devices/Wide", QVTreeView::PicStandard, QVTreeView::PicStandard},
        {"Devices/Only Wizard", QVTreeView::PicWizard, QVTreeView::PicWizard},
        {"Devices/Only Wizard/Maker", QVTreeView::PicWizard, QVTreeView::PicWizard},
        {"Devices/Full", QVTreeView::PicClosed, QVTreeView::PicOpen},
        {"Devices/Empty", QVTreeView::PicClosed, QVTreeView::PicClosed},
        {"Views/Hall", QVTreeView::PicView, QVTreeView::PicView},
    };
    // Each picture constant must map to its own index. If two shared one, the pairs compared below
    // could match with the wrong picture.
    for (int i = 0; i < QVTreeView::PicCount; ++i) EXPECT_EQ(i, pic(i)) << "picture " << i;
    for (const auto& c : cases) {
        HTREEITEM h = Find(c.entry);
        ASSERT_NE(nullptr, h) << c.entry;
        // The message is read into a zeroed structure, so a missing entry would read as the pair
        // 0, 0. The null check above rules that out.
        EXPECT_EQ(std::make_pair(pic(c.image), pic(c.selected)), Pictures(h)) << c.entry;
    }
    QVTreeView::Item* wide = ItemAt("Devices/Wide");
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(QVTreeView::KindDevice, wide->kind);
    // The label drops the whole extension, but the path must keep it, since commands find the
    // device file through the path.
    EXPECT_EQ(devices + "Wide.dvcx", wide->path.str());
}

TEST_F(Library, TheViewsRootIsTheViewsFolderBesideTheLibrary)
{
    EXPECT_EQ(RWCString(lib + "Views"), QVTreeView::GetViewsFolder());
    Make("Views\\Lobby.qvw");
    Make("Views\\Old\\Stage.qvw");
    // This setting points elsewhere and must have no effect: the views folder is derived from the
    // library's place, not from ViewPath.
    WriteSettingString("ViewPath", "C:\\Elsewhere\\");
    QVTreeView::Refresh();
    ASSERT_NE(nullptr, tree->ViewsRoot());
    EXPECT_EQ(lib + "Views", tree->ViewsRoot()->path.str());
    EXPECT_EQ((std::vector<std::string>{"Lobby", "Old"}), Names(Find("Views")));
    EXPECT_NE(nullptr, Find("Views/Old/Stage"));
    // TearDown does not know this setting, so the test takes it back itself.
    WriteSettingString("ViewPath", nullptr);
}

TEST_F(Library, AMissingLibraryGivesEmptyRoots)
{
    IniWriteString("Directories", "DevicePath", (lib + "Nowhere\\Devices\\").c_str());
    QVTreeView::Refresh();
    // This also guards the next two checks: if Find gave null, Children would list the roots
    // instead of a folder's entries.
    EXPECT_EQ((std::vector<std::string>{"Devices", "Views"}), Names(nullptr));
    EXPECT_TRUE(Children(Find("Devices")).empty());
    EXPECT_TRUE(Children(Find("Views")).empty());
}

// Three devices take 3100 to 3102, which leaves 3103 as the next id. Views and folders get no id
// and answer -1.
TEST_F(Library, DevicesNumberFrom3100AgainAtEveryRefresh)
{
    Make("Devices\\A.dvc");
    Make("Devices\\B.dvc");
    Make("Devices\\Sub\\C.dvc");
    Make("Views\\V.qvw");
    QVTreeView::Refresh();
    std::vector<int> ids;
    for (const char* e : {"Devices/A", "Devices/B", "Devices/Sub/C"}) ids.push_back(ItemAt(e)->CommandId());
    std::vector<int> sorted = ids;
    // Sorted first, because the test fixes the set of ids and not which device gets which.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ((std::vector<int>{3100, 3101, 3102}), sorted);
    EXPECT_EQ(-1, ItemAt("Views/V")->CommandId());
    EXPECT_EQ(-1, ItemAt("Devices/Sub")->CommandId());
    EXPECT_EQ(3103, tree->NextDeviceCommandId());
    for (int id : ids) EXPECT_NE("", QVTreeView::DeviceFileForCommand(id).str());

    QVTreeView::Refresh();
    // Numbering starts over: without that, the second fill would end at 3106.
    EXPECT_EQ(3103, tree->NextDeviceCommandId());
    EXPECT_EQ(devices + "Sub\\C.dvc", QVTreeView::DeviceFileForCommand(ItemAt("Devices/Sub/C")->CommandId()).str());
    // 3103 is not given out yet and -1 is the answer of entries without an id. Both must find no
    // file.
    EXPECT_EQ("", QVTreeView::DeviceFileForCommand(3103).str());
    EXPECT_EQ("", QVTreeView::DeviceFileForCommand(-1).str());
}

TEST_F(Library, AFolderLinkIsLeftOutOfTheFill)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Rack\\Eq.dvc");
    // A link back to the library above it.
    std::string loop = devices + "Rack\\Loop";
    if (!treetest::MakeFolderLink(loop, devices)) GTEST_SKIP() << "no folder links here";
    // The destructor removes the link however the test body ends, and it runs before the fixture's
    // temporary folder is destroyed.
    struct Unlink {
        std::string path;
        ~Unlink() { treetest::RemoveFolderLink(path); }
    } unlink{loop};
    // The second round shows that a repeated fill adds nothing. Following the link would list Loop
    // and number Amp and Eq once more, pushing the next id past 3102.
    for (int refresh = 0; refresh < 2; ++refresh) {
        QVTreeView::Refresh();
        EXPECT_EQ((std::vector<std::string>{"Amp", "Rack"}), Names(Find("Devices")));
        EXPECT_EQ((std::vector<std::string>{"Eq"}), Names(Find("Devices/Rack")));
        EXPECT_EQ(3102, tree->NextDeviceCommandId()) << "two devices, each once";
    }
}

// Files D000 to D900 take 3100 to 3100 + 900 = 4000. The next id, 4001, lies outside the handled
// range.
TEST_F(Library, The901stDeviceTakes4000TheLastIdTheTreeHandles)
{
    for (int i = 0; i < 901; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Devices\\D%03d.dvc", i);
        Make(name);
    }
    QVTreeView::Refresh();
    EXPECT_EQ(4001, tree->NextDeviceCommandId());
    EXPECT_NE("", QVTreeView::DeviceFileForCommand(4000).str());
    EXPECT_EQ("", QVTreeView::DeviceFileForCommand(4001).str());
    // The ids on both sides of each limit, so a shift by one at either end is caught.
    const struct { UINT id; bool handled; } cases[] = {{3099, false}, {3100, true}, {4000, true}, {4001, false}};
    for (const auto& c : cases) EXPECT_EQ(c.handled, QVTreeView::HandlesDeviceCommand(c.id)) << c.id;
}

// Folders become sub-menus even when empty, and a wizard becomes an entry that opens a sub-menu
// with nothing in it. The order is that of the tree, so Inner stands between Big and Small.
TEST_F(Library, TheDeviceMenuListsTheLibraryAsSubMenus)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Mixers\\Big.dvc");
    Make("Devices\\Mixers\\Small.dvc");
    Make("Devices\\Mixers\\Inner\\Tiny.dvc");
    Make("Devices\\Empty\\");
    Make("Devices\\Maker.wiz");
    QVTreeView::Refresh();
    // Refreshing only marks the menu; building it clears the mark.
    EXPECT_TRUE(tree->IsMenuDirty());
    HMENU menu = QVTreeView::BuildDeviceMenu();
    EXPECT_EQ(tree->DeviceMenu(), menu);
    EXPECT_FALSE(tree->IsMenuDirty());
    // Ids are looked up from the tree, so the expected lines do not depend on the order of
    // numbering.
    auto id = [&](const char* e) { return std::to_string(ItemAt(e)->CommandId()); };
    std::vector<std::string> want = {
        "Maker>",
        "Amp=" + id("Devices/Amp"),
        "Empty>",
        "Mixers>",
        "  Big=" + id("Devices/Mixers/Big"),
        "  Inner>",
        "    Tiny=" + id("Devices/Mixers/Inner/Tiny"),
        "  Small=" + id("Devices/Mixers/Small"),
    };
    EXPECT_EQ(want, treetest::MenuLines(menu));

    // Rebuilt only when marked out of date, and never doubled.
    Make("Devices\\Later.dvc");
    QVTreeView::Refresh();
    tree->RebuildMenuIfDirty();
    // Eight lines before plus Later make nine, read through the handle obtained earlier, so the
    // rebuild has to refill the same menu. The second call finds the mark cleared and must leave
    // the count at nine.
    EXPECT_EQ(9u, treetest::MenuLines(menu).size());
    tree->RebuildMenuIfDirty();
    EXPECT_EQ(9u, treetest::MenuLines(menu).size());
}

// Twelve nested folders go past ten levels. Side and Top sit beside the deep branch, at levels the
// fill comes back to, and would show up under the wrong parent if it lost track of the way up.
TEST_F(Library, FoldersDeeperThanTenLevelsKeepTheirPlace)
{
    std::string rel = "Devices\\";
    std::string entry = "Devices";
    for (int i = 1; i <= 12; ++i) {
        rel += "L" + std::to_string(i) + "\\";
        entry += "/L" + std::to_string(i);
    }
    Make(rel + "Deep.dvc");
    Make("Devices\\L1\\Side.dvc");
    Make("Devices\\Top.dvc");
    QVTreeView::Refresh();
    QVTreeView::Item* deep = ItemAt(entry + "/Deep");
    ASSERT_NE(nullptr, deep);
    // The first 8 characters of rel are "Devices\\", which the devices path already ends with.
    EXPECT_EQ(devices + rel.substr(8) + "Deep.dvc", deep->path.str());
    EXPECT_EQ(deep->path, QVTreeView::DeviceFileForCommand(deep->CommandId()));
    EXPECT_EQ((std::vector<std::string>{"L1", "Top"}), Names(Find("Devices")));
    EXPECT_EQ((std::vector<std::string>{"L2", "Side"}), Names(Find("Devices/L1")));
}

// A marker file inside a folder means that it was left expanded. Refresh reads the markers, and
// CanClose creates them for open folders and deletes them for closed ones.
TEST_F(Library, ExpandedFoldersAreRememberedByHiddenMarkers)
{
    Make("Devices\\Open\\A.dvc");
    Make("Devices\\Shut\\B.dvc");
    Make("Views\\Kept\\V.qvw");
    std::string marker = "secretCookieFile.cok";
    testenv::WriteFile(devices + "Open\\" + marker, "");
    QVTreeView::Refresh();
    EXPECT_TRUE(Expanded(Find("Devices/Open")));
    EXPECT_FALSE(Expanded(Find("Devices/Shut")));

    TreeView_Expand(control(), Find("Devices"), TVE_EXPAND);
    TreeView_Expand(control(), Find("Devices/Shut"), TVE_EXPAND);
    TreeView_Expand(control(), Find("Devices/Open"), TVE_COLLAPSE);
    TreeView_Expand(control(), Find("Views/Kept"), TVE_EXPAND);
    // Sets the stored width directly, without resizing the window, to see that CanClose saves this
    // value.
    tree->Attr.W = 321;
    EXPECT_TRUE(tree->CanClose());
    EXPECT_EQ(321, ReadSettingInt("TreeWidth", 0));
    EXPECT_FALSE(testenv::Exists(devices + "Open\\" + marker));
    for (std::string m : {devices + "Shut\\" + marker, views + "Kept\\" + marker, devices + marker}) {
        DWORD a = ::GetFileAttributesA(m.c_str());
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, a) << m;
        EXPECT_TRUE(a & FILE_ATTRIBUTE_HIDDEN) << m;
        EXPECT_EQ("", testenv::ReadFile(m)) << m;
    }
    // Views itself was never opened, so it gets no marker although Kept below it has one.
    EXPECT_FALSE(testenv::Exists(views + marker));

    // The next start shows them so, and the markers stay out of the tree.
    QVTreeView::Refresh();
    EXPECT_TRUE(Expanded(Find("Devices")));
    EXPECT_TRUE(Expanded(Find("Devices/Shut")));
    EXPECT_TRUE(Expanded(Find("Views/Kept")));
    EXPECT_FALSE(Expanded(Find("Devices/Open")));
    EXPECT_FALSE(Expanded(Find("Views")));
    EXPECT_EQ((std::vector<std::string>{"Open", "Shut"}), Names(Find("Devices")));
}

// The expansion exists only in the control here, with no marker on disk yet. QVTreeView::Refresh
// alone would rebuild from the markers and show Box closed; RefreshTreeView has to write them
// first.
TEST_F(Library, RefreshTreeViewSavesTheStateBeforeRebuilding)
{
    Make("Devices\\Box\\A.dvc");
    QVTreeView::Refresh();
    TreeView_Expand(control(), Find("Devices/Box"), TVE_EXPAND);
    Make("Devices\\Box\\B.dvc");
    RefreshTreeView();
    EXPECT_TRUE(Expanded(Find("Devices/Box")));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(Find("Devices/Box")));
}

TEST_F(Library, ADefinedDeviceComesFirstWithItsLabelOpen)
{
    Make("Devices\\Zed.dvc");
    QVTreeView::Refresh();
    tree->AddFile((views + "Hall.qvw").c_str());
    tree->AddFile((devices + "notes.txt").c_str());
    // Neither the view nor the text file adds an entry below Devices.
    EXPECT_EQ((std::vector<std::string>{"Zed"}), Names(Find("Devices")));

    std::string path = Make("Devices\\New Device.dvc");
    tree->AddFile(path.c_str());
    std::vector<HTREEITEM> entries = Children(Find("Devices"));
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("New Device", Text(entries[0]));
    EXPECT_EQ(entries[0], Selection());
    // Zed holds 3100 from the refresh, so the added device takes the next free id without a new
    // fill.
    EXPECT_EQ(3101, tree->ItemFromHandle(entries[0])->CommandId());
    EXPECT_TRUE(Editing());
    // Cancels the edit so that no label editor is open when the frame is torn down.
    StopEditing();
}

TEST_F(Library, ADeletedRootIsForgottenAtOnce)
{
    Make("Devices\\Amp.dvc");
    QVTreeView::Refresh();
    // Taken now, because the item no longer exists after the deletion.
    int id = ItemAt("Devices/Amp")->CommandId();
    Select(Find("Devices"));
    // Queued first: the question comes up while Command is still running, so an answer given later
    // would be too late.
    testenv::QueueMessageBoxAnswer(IDYES);
    Command(102);
    // No refresh happens in between. The root pointer, the id lookup and the menu must forget the
    // deleted entries by themselves.
    EXPECT_EQ(nullptr, tree->DevicesRoot());
    EXPECT_EQ("", QVTreeView::DeviceFileForCommand(id).str());
    EXPECT_TRUE(treetest::MenuLines(QVTreeView::BuildDeviceMenu()).empty());
    EXPECT_EQ((std::vector<std::string>{"Views"}), Names(nullptr));
    EXPECT_FALSE(testenv::Exists(devices));
}

TEST_F(Library, ThePanesAreLaidOutLeftToRight)
{
    TRect c = frame->GetClientRect();
    // Gives a window's rectangle in the frame's client coordinates, so the panes can be compared
    // with each other and with the client area.
    auto rectOf = [&](HWND h) {
        RECT r;
        ::GetWindowRect(h, &r);
        ::MapWindowPoints(nullptr, frame->HWindow, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    ASSERT_TRUE(frame->TreeShown());
    int sw = frame->Splitter()->Width();
    int bar = frame->StatusBar() ? frame->StatusBar()->BarHeight() : 0;
    RECT t = rectOf(tree->HWindow), s = rectOf(frame->Splitter()->HWindow), m = rectOf(frame->GetClientWindow()->HWindow);
    EXPECT_EQ(0, t.left);
    // 220 is the TreeWidth that SetUp saved. The splitter starts there, and the main pane starts
    // at 220 plus the splitter's width.
    EXPECT_EQ(220, t.right);
    EXPECT_EQ(c.Height() - bar, t.bottom);
    EXPECT_EQ(220, s.left);
    EXPECT_EQ(220 + sw, s.right);
    EXPECT_EQ(220 + sw, m.left);
    EXPECT_EQ(c.Width(), m.right);
    EXPECT_EQ(220, tree->VisibleWidth());
    RECT ctl;
    ::GetWindowRect(control(), &ctl);
    // The tree control fills its pane. A difference of two edges needs no mapping from screen
    // coordinates.
    EXPECT_EQ(220, ctl.right - ctl.left);

    frame->ToggleTreeView();
    EXPECT_FALSE(frame->TreeShown());
    EXPECT_FALSE(::IsWindowVisible(tree->HWindow));
    EXPECT_FALSE(::IsWindowVisible(frame->Splitter()->HWindow));
    EXPECT_EQ(0, tree->VisibleWidth());
    // With the tree and splitter hidden, the main pane takes over from the left edge.
    EXPECT_EQ(0, rectOf(frame->GetClientWindow()->HWindow).left);
    EXPECT_TRUE(frame->CanClose());
    // The default passed is true, so the check fails if CanClose saved nothing.
    EXPECT_FALSE(ReadSettingBool("ShowTreeView", true));

    frame->ToggleTreeView();
    EXPECT_TRUE(::IsWindowVisible(tree->HWindow));
    // Showing the tree again brings back the old width of 220.
    EXPECT_EQ(220 + sw, rectOf(frame->GetClientWindow()->HWindow).left);
}

// Works without the fixture, whose SetUp would already save the tree as shown. The level stays at
// 1 for both frames, so the second one shows the tree to a user below the level 3 used elsewhere.
TEST(TreePane, HiddenUnlessSavedShownAndThenShownForAnyUser)
{
    WriteSettingString("ShowTreeView", nullptr);
    testenv::LogOnLevel(1);
    QVFrameWindow* frame = testenv::OpenTestFrame();
    ASSERT_NE(nullptr, frame->TreeView());
    EXPECT_FALSE(frame->TreeShown());
    EXPECT_FALSE(::IsWindowVisible(frame->TreeView()->HWindow));
    EXPECT_FALSE(::IsWindowVisible(frame->Splitter()->HWindow));
    testenv::CloseTestFrame(frame);
    // Closing the frame also ends the tree view, and the global lookup must not keep pointing at
    // it.
    EXPECT_EQ(nullptr, GetTreeView());

    WriteSettingBool("ShowTreeView", true);
    frame = testenv::OpenTestFrame();
    EXPECT_TRUE(frame->TreeShown());
    EXPECT_TRUE(::IsWindowVisible(frame->TreeView()->HWindow));
    testenv::CloseTestFrame(frame);
    WriteSettingString("ShowTreeView", nullptr);
    testenv::LogOnLevel(3);
}

TEST_F(Library, StartUpFillsTheTree)
{
    Make("Devices\\Amp.dvc");
    frame->StartUp();
    // Start-up goes on while messages are pumped, so the tree is read only once it has finished.
    // No refresh is called here: the entry must come from start-up itself.
    ASSERT_TRUE(testenv::PumpUntil([&] { return !frame->IsStartingUp(); }));
    EXPECT_NE(nullptr, Find("Devices/Amp"));
    // The start-up's new view goes before the links it holds.
    ConfigManagerExit();
    TApplication::DeleteCondemned();
    DpuShutdown();
    StopPollTimer();
}
