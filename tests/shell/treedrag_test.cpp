/*
 * Plays whole mouse drags in the library tree and checks what they do to the files, the entries
 * and the open views. The Drag fixture sends the tree the begin notification and then the move and
 * release messages, with points worked out on the screen, so no real mouse is needed. A drag goes
 * through Begin, any number of moves and a release; the key flags passed with the messages decide
 * between copy and move and show whether the button is still down. The targets are folders in the
 * tree, the frame's client area and a view window.
 */
#include "shell/treeview.h"
#include "treefixture.h"
#include "config/cfgtest.h"
#include "config/config.h"
#include "edit/viewedit.h"
#include "edit/window.h"
#include "support/dialogscript.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using treetest::Library;

namespace {
// The text the system gives for an error, less its closing line break, to be compared whole with
// what a box shows.
std::string SystemText(DWORD error)
{
    char text[512] = "";
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) text[--n] = 0;
    return text;
}

// Adds the drag steps to the Library fixture. Points are handed around in screen coordinates and
// converted just before a message is sent, so one point can serve the tree, the frame or a view
// window.
class Drag : public Library {
protected:
    // The middle of the entry's label on the screen (made visible first).
    POINT At(HTREEITEM h)
    {
        TreeView_EnsureVisible(control(), h);
        RECT r = {};
        TreeView_GetItemRect(control(), h, &r, TRUE);
        POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::ClientToScreen(control(), &p);
        return p;
    }
    POINT At(const char* entry) { return At(Find(entry)); }
    // The middle of the frame's MDI client area.
    POINT ClientArea()
    {
        RECT r = {};
        ::GetWindowRect(frame->GetClientWindow()->HWindow, &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Does what the control does when it notices a drag: it reports the entry, its item and the
    // pointer to the parent window. The assertions here leave this helper but not the calling
    // test, which carries on after a failure.
    void Begin(const char* entry, bool right = false)
    {
        HTREEITEM h = Find(entry);
        ASSERT_NE(nullptr, h) << entry;
        POINT p = At(h);
        ::ScreenToClient(control(), &p);
        NMTREEVIEWA nm = {};
        // The right button has a notification of its own, which makes the tree treat the drag as
        // one that ends in a menu.
        nm.hdr = {control(), 1, static_cast<UINT>(right ? TVN_BEGINRDRAGA : TVN_BEGINDRAGA)};
        nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
        nm.itemNew.hItem = h;
        nm.itemNew.lParam = reinterpret_cast<LPARAM>(tree->ItemFromHandle(h));
        nm.ptDrag = p;
        ::SendMessageA(tree->HWindow, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&nm));
        ASSERT_TRUE(tree->IsDragging());
    }
    // Mouse messages carry coordinates relative to the tree's window. A point outside it can be
    // negative, and the casts to short keep the sign within the 16 bits: -5 travels as 0xFFFB and
    // is read back as -5.
    LPARAM Local(POINT screen)
    {
        ::ScreenToClient(tree->HWindow, &screen);
        return MAKELPARAM(static_cast<short>(screen.x), static_cast<short>(screen.y));
    }
    // The left button counts as held unless the caller says otherwise; without its flag the tree
    // takes the drag for finished.
    void Move(POINT screen, UINT keys = MK_LBUTTON) { ::SendMessageA(tree->HWindow, WM_MOUSEMOVE, keys, Local(screen)); }
    // By the time of a release the button is up, so just the modifier keys are passed.
    void Up(POINT screen, UINT keys = 0) { ::SendMessageA(tree->HWindow, WM_LBUTTONUP, keys, Local(screen)); }
    void RightUp(POINT screen) { ::SendMessageA(tree->HWindow, WM_RBUTTONUP, 0, Local(screen)); }
    // A whole left drag of one entry onto another, released with the keys.
    void DragOnto(const char* entry, const char* target, UINT keys = 0)
    {
        Begin(entry);
        // The target's point is taken after Begin, since making it visible may scroll the control.
        POINT p = At(target);
        Move(p, MK_LBUTTON | keys);
        Up(p, keys);
        EXPECT_FALSE(tree->IsDragging());
    }
    void ExpandAll()
    {
        // Works through a list instead of recursing. An entry is expanded before its children are
        // asked for, and they join the list in turn, so folders at any depth are opened.
        std::vector<HTREEITEM> todo = Children(nullptr);
        while (!todo.empty()) {
            HTREEITEM h = todo.back();
            todo.pop_back();
            TreeView_Expand(control(), h, TVE_EXPAND);
            for (HTREEITEM c : Children(h)) todo.push_back(c);
        }
    }
    void Fill()
    {
        QVTreeView::Refresh();
        ExpandAll();
    }
    int IdOf(const char* entry)
    {
        QVTreeView::Item* item = ItemAt(entry);
        // A missing entry gives -2, which differs from the -1 that an entry without a device
        // number has.
        return item ? item->CommandId() : -2;
    }
    bool Exists(const std::string& rel) { return testenv::Exists(lib + rel); }
    // A view opened in its window; the middle of the window on the screen.
    POINT OpenViewWindow()
    {
        // The view lies outside the library folders, so it adds no entry to the tree.
        std::string hall = dir.path() + "Hall.qvw";
        cfgtest::WriteView(hall);
        QVConfig* config = OpenConfiguration(hall.c_str(), false, false);
        EXPECT_NE(nullptr, config);
        HWND window = config && config->GetWindow() ? config->GetWindow()->HWindow : nullptr;
        EXPECT_TRUE(IsViewWindowHandle(window));
        RECT r = {};
        ::GetClientRect(window, &r);
        POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::ClientToScreen(window, &p);
        // The drop looks for the window under the pointer, so a view covered at its middle would
        // make the later checks meaningless.
        EXPECT_EQ(window, ::WindowFromPoint(p));
        viewWindow = window;
        ResetViewCommandLayer();
        return p;
    }
    HWND viewWindow = nullptr;
    const testenv::MessageBoxCall* LastBox()
    {
        return testenv::MessageBoxes().empty() ? nullptr : &testenv::MessageBoxes().back();
    }
};
} // namespace

TEST_F(Drag, AMovedDeviceTakesANewIdWhileAMovedFolderKeepsItsDevicesIds)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Rack\\Mixer.dvc");
    Make("Devices\\Store\\");
    Fill();
    // Both numbers are read before the moves, as the paths used to look them up no longer lead
    // anywhere afterwards.
    int amp = IdOf("Devices/Amp");
    int mixer = IdOf("Devices/Rack/Mixer");
    DragOnto("Devices/Amp", "Devices/Store");
    EXPECT_FALSE(Exists("Devices\\Amp.dvc"));
    EXPECT_TRUE(Exists("Devices\\Store\\Amp.dvc"));
    EXPECT_EQ(nullptr, Find("Devices/Amp"));
    ASSERT_NE(nullptr, Find("Devices/Store/Amp"));
    EXPECT_NE(amp, IdOf("Devices/Store/Amp"));
    EXPECT_EQ(Find("Devices/Store/Amp"), Selection());
    EXPECT_TRUE(tree->IsMenuDirty());

    DragOnto("Devices/Rack", "Devices/Store");
    // The trailing separator asks for the folder itself.
    EXPECT_FALSE(Exists("Devices\\Rack\\"));
    EXPECT_TRUE(Exists("Devices\\Store\\Rack\\Mixer.dvc"));
    EXPECT_EQ(nullptr, Find("Devices/Rack"));
    // Moving the folder changes Mixer's path but not its number, so a lookup by the old number
    // must give the new path.
    EXPECT_EQ(mixer, IdOf("Devices/Store/Rack/Mixer"));
    EXPECT_EQ(lib + "Devices\\Store\\Rack\\Mixer.dvc", std::string(QVTreeView::DeviceFileForCommand(mixer).data()));
    EXPECT_EQ(lib + "Devices\\Store\\Rack", std::string(ItemAt("Devices/Store/Rack")->path.data()));
    EXPECT_EQ((std::vector<std::string>{"Amp", "Rack"}), Names(Find("Devices/Store")));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(Drag, CtrlAloneCopiesAndCtrlWithShiftMoves)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Gate.dvc");
    Make("Devices\\Rack\\Eq.dvc");
    Make("Devices\\Store\\");
    Fill();
    DragOnto("Devices/Amp", "Devices/Store", MK_CONTROL);
    EXPECT_TRUE(Exists("Devices\\Amp.dvc"));
    EXPECT_TRUE(Exists("Devices\\Store\\Amp.dvc"));
    EXPECT_NE(nullptr, Find("Devices/Amp"));
    EXPECT_NE(nullptr, Find("Devices/Store/Amp"));

    DragOnto("Devices/Rack", "Devices/Store", MK_CONTROL);
    EXPECT_TRUE(Exists("Devices\\Rack\\Eq.dvc"));
    EXPECT_TRUE(Exists("Devices\\Store\\Rack\\Eq.dvc"));
    ExpandAll();
    EXPECT_NE(nullptr, Find("Devices/Store/Rack/Eq"));
    // Both folders exist after a copy, so their devices must have separate numbers or a lookup
    // could not tell them apart.
    EXPECT_NE(IdOf("Devices/Rack/Eq"), IdOf("Devices/Store/Rack/Eq"));

    // Shift cancels the copying that Ctrl alone asks for.
    DragOnto("Devices/Gate", "Devices/Store", MK_CONTROL | MK_SHIFT);
    EXPECT_FALSE(Exists("Devices\\Gate.dvc"));
    EXPECT_TRUE(Exists("Devices\\Store\\Gate.dvc"));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(Drag, TheRightButtonsMenuCopiesAndMoves)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Gate.dvc");
    Make("Devices\\Store\\");
    Fill();
    // One right drag onto Store with the menu answer set in advance. The menu must come up at the
    // point of release and belong to the tree.
    auto rightDrag = [&](const char* entry, UINT choice) {
        treetest::Popups().clear();
        treetest::ChosenCommand() = choice;
        Begin(entry, true);
        EXPECT_TRUE(tree->IsRightDrag());
        POINT p = At("Devices/Store");
        Move(p, MK_RBUTTON);
        RightUp(p);
        EXPECT_FALSE(tree->IsDragging());
        // The condition is never met, so this simply handles messages for 30 milliseconds and lets
        // a command posted by the menu run before the files are checked.
        testenv::PumpUntil([] { return false; }, 30);
        ASSERT_EQ(1u, treetest::Popups().size());
        EXPECT_EQ((std::vector<std::string>{"Copy Here=104", "Move Here=105", "-", "Cancel=106"}),
                  treetest::Popups()[0].items);
        EXPECT_EQ(tree->HWindow, treetest::Popups()[0].owner);
        EXPECT_EQ(p.x, treetest::Popups()[0].at.x);
    };
    rightDrag("Devices/Amp", 104);
    EXPECT_TRUE(Exists("Devices\\Amp.dvc"));
    EXPECT_TRUE(Exists("Devices\\Store\\Amp.dvc"));
    rightDrag("Devices/Gate", 105);
    EXPECT_FALSE(Exists("Devices\\Gate.dvc"));
    EXPECT_TRUE(Exists("Devices\\Store\\Gate.dvc"));
    EXPECT_EQ(nullptr, Find("Devices/Gate"));
    EXPECT_NE(nullptr, Find("Devices/Store/Gate"));
    // Cancel changes nothing. Store already holds an Amp from the first round, so a copy or move
    // attempted here would also have raised a box, which the check at the end would notice.
    rightDrag("Devices/Amp", 106);
    EXPECT_TRUE(Exists("Devices\\Amp.dvc"));

    // Released over no folder: no menu.
    treetest::Popups().clear();
    Begin("Devices/Amp", true);
    Move(ClientArea(), MK_RBUTTON);
    RightUp(ClientArea());
    EXPECT_TRUE(treetest::Popups().empty());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(Drag, AViewDroppedOnTheClientAreaOpensEvenAfterAFolderWasHighlighted)
{
    cfgtest::WriteView(views + "Hall.qvw");
    Make("Views\\Old\\");
    Fill();
    Begin("Views/Hall");
    Move(At("Views/Old"), MK_LBUTTON);
    EXPECT_EQ(Find("Views/Old"), tree->DropTarget());
    EXPECT_EQ(Find("Views/Old"), TreeView_GetDropHilight(control()));
    // The button comes up over the client area with no move in between, while the folder is still
    // highlighted. The target must therefore be worked out from the point of release, not from the
    // last highlight, or the view would be moved into Old.
    Up(ClientArea());
    EXPECT_EQ(1, ConfigurationCount());
    EXPECT_TRUE(Exists("Views\\Hall.qvw"));
    EXPECT_NE(nullptr, Find("Views/Hall"));

    // Dropped on the tree's background it stays where it was.
    Begin("Views/Hall");
    POINT below = At("Views/Old");
    // Far enough below the last entry to hit none.
    below.y += 200;
    Move(below, MK_LBUTTON);
    EXPECT_EQ(nullptr, tree->DropTarget());
    Up(below);
    EXPECT_TRUE(Exists("Views\\Hall.qvw"));
    EXPECT_NE(nullptr, Find("Views/Hall"));
}

TEST_F(Drag, EscapeLossOfCaptureAndAReleasedButtonEndADragWithNothingChanged)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Store\\");
    Fill();
    // Taken once before the drags begin and used for all of them, as the tree is not changed in
    // between.
    POINT store = At("Devices/Store");
    Begin("Devices/Amp");
    EXPECT_EQ(tree->HWindow, ::GetCapture());
    Move(store);
    EXPECT_EQ(Find("Devices/Store"), TreeView_GetDropHilight(control()));
    EXPECT_NE(0u, TreeView_GetItemState(control(), Find("Devices/Store"), TVIS_DROPHILITED) & TVIS_DROPHILITED);
    ::SendMessageA(tree->HWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(tree->IsDragging());
    EXPECT_NE(tree->HWindow, ::GetCapture());
    EXPECT_EQ(0u, TreeView_GetItemState(control(), Find("Devices/Store"), TVIS_DROPHILITED) & TVIS_DROPHILITED);
    // The release still arrives after the drag has been called off and must not drop anything. The
    // later cases end the same way.
    Up(store);

    Begin("Devices/Amp");
    ::ReleaseCapture();
    // The flags say the button is down, so it is the lost capture and not the button that ended
    // this drag.
    Move(store);
    EXPECT_FALSE(tree->IsDragging());
    Up(store);

    // The key flags say the button is up: the drag is over.
    Begin("Devices/Amp");
    Move(store, 0);
    EXPECT_FALSE(tree->IsDragging());
    Up(store);

    // A right drag ends when its own button is no longer down.
    Begin("Devices/Amp", true);
    // The left flag does not count for a right drag.
    Move(store, MK_LBUTTON);
    EXPECT_FALSE(tree->IsDragging());
    RightUp(store);

    EXPECT_TRUE(Exists("Devices\\Amp.dvc"));
    EXPECT_FALSE(Exists("Devices\\Store\\Amp.dvc"));
    EXPECT_NE(nullptr, Find("Devices/Amp"));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(Drag, CopyingOntoAnExistingNameFailsWithTheSystemsText)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Store\\Amp.dvc");
    Make("Devices\\Rack\\Eq.dvc");
    Make("Devices\\Store\\Rack\\");
    Fill();
    DragOnto("Devices/Amp", "Devices/Store", MK_CONTROL);
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("GetLastError", LastBox()->caption);
    // Windows has two error codes for a name that is taken, and either is accepted for the file
    // copy.
    EXPECT_TRUE(LastBox()->text == SystemText(ERROR_FILE_EXISTS) || LastBox()->text == SystemText(ERROR_ALREADY_EXISTS))
        << LastBox()->text;
    EXPECT_EQ((std::vector<std::string>{"Amp", "Rack"}), Names(Find("Devices/Store")));

    // A folder of that name: nothing is copied.
    DragOnto("Devices/Rack", "Devices/Store", MK_CONTROL);
    ASSERT_EQ(2u, testenv::MessageBoxes().size());
    // The folder of that name is empty, yet the copy is refused as a whole instead of merging the
    // two.
    EXPECT_EQ(SystemText(ERROR_ALREADY_EXISTS), LastBox()->text);
    EXPECT_FALSE(Exists("Devices\\Store\\Rack\\Eq.dvc"));
    EXPECT_EQ((std::vector<std::string>{"Amp", "Rack"}), Names(Find("Devices/Store")));
}

TEST_F(Drag, AFolderIsNeitherCopiedNorMovedIntoItself)
{
    Make("Devices\\Rack\\Amp.dvc");
    Make("Devices\\Rack\\Inner\\");
    Fill();
    // Inner lies inside Rack, so the copy would be making new contents for the very folder it is
    // reading.
    DragOnto("Devices/Rack", "Devices/Rack/Inner", MK_CONTROL);
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("The folder 'Rack' cannot be copied into itself.", LastBox()->text);
    EXPECT_FALSE(Exists("Devices\\Rack\\Inner\\Rack\\"));
    EXPECT_EQ((std::vector<std::string>{"Amp", "Inner"}), Names(Find("Devices/Rack")));
    EXPECT_TRUE(Names(Find("Devices/Rack/Inner")).empty());

    // Dropping a folder on itself counts as copying it into itself and is refused too. The boxes
    // are not cleared between the drags, so the counts run from 1 to 3.
    DragOnto("Devices/Rack", "Devices/Rack", MK_CONTROL);
    EXPECT_EQ(2u, testenv::MessageBoxes().size());
    DragOnto("Devices/Rack", "Devices/Rack/Inner");
    ASSERT_EQ(3u, testenv::MessageBoxes().size());
    EXPECT_EQ("The folder 'Rack' cannot be moved into itself.", LastBox()->text);
    EXPECT_TRUE(Exists("Devices\\Rack\\Amp.dvc"));
    EXPECT_NE(nullptr, Find("Devices/Rack/Inner"));
}

TEST_F(Drag, AFailedCopyOfAFoldersContentsIsReportedAndShowsOnlyWhatWasCopied)
{
    Make("Devices\\Rack\\Amp.dvc");
    Make("Devices\\Rack\\Mixer.dvc");
    Make("Devices\\Store\\");
    Fill();
    // A file held open with no sharing cannot be read by the copy.
    HANDLE held = ::CreateFileA((devices + "Rack\\Amp.dvc").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    DragOnto("Devices/Rack", "Devices/Store", MK_CONTROL);
    ::CloseHandle(held);
    // One box for the whole copy, and no question before it.
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("GetLastError", LastBox()->caption);
    EXPECT_EQ(SystemText(ERROR_SHARING_VIOLATION), LastBox()->text);
    EXPECT_FALSE(Exists("Devices\\Store\\Rack\\Amp.dvc"));
    // The part that succeeded is not taken back, and the new entry must list what is on disk and
    // not what the source holds.
    EXPECT_TRUE(Exists("Devices\\Store\\Rack\\Mixer.dvc"));
    ExpandAll();
    EXPECT_EQ((std::vector<std::string>{"Mixer"}), Names(Find("Devices/Store/Rack")));
}

TEST_F(Drag, MovesAndCopiesNeedTheDesignerBit)
{
    Make("Devices\\Amp.dvc");
    Make("Devices\\Store\\");
    Fill();
    // The Operator level lacks the right to change the library. Both ways of dropping are tried,
    // since either would write to the disk.
    testenv::LogOnLevel(1);
    DragOnto("Devices/Amp", "Devices/Store");
    DragOnto("Devices/Amp", "Devices/Store", MK_CONTROL);
    EXPECT_TRUE(Exists("Devices\\Amp.dvc"));
    EXPECT_FALSE(Exists("Devices\\Store\\Amp.dvc"));
    EXPECT_NE(nullptr, Find("Devices/Amp"));
}

TEST_F(Drag, NothingLeavesTheRootItCameFrom)
{
    Make("Devices\\Amp.dvc");
    Make("Views\\Old\\");
    Fill();
    DragOnto("Devices/Amp", "Views/Old");
    DragOnto("Devices/Amp", "Views/Old", MK_CONTROL);
    // One refusal for the move and one for the copy.
    EXPECT_EQ(2u, testenv::MessageBoxes().size());
    EXPECT_TRUE(Exists("Devices\\Amp.dvc"));
    EXPECT_FALSE(Exists("Views\\Old\\Amp.dvc"));
    EXPECT_NE(nullptr, Find("Devices/Amp"));
    EXPECT_TRUE(Names(Find("Views/Old")).empty());
}

TEST_F(Drag, APointerNearTheTopEdgeScrollsOneLinePerTick)
{
    // Enough entries to overflow the control, without which nothing could scroll.
    for (int i = 0; i < 60; ++i) Make("Devices\\Dev" + std::to_string(i) + ".dvc");
    Fill();
    std::vector<HTREEITEM> devs = Children(Find("Devices"));
    // Starts at the bottom of the list, so that there are lines above to scroll to. The assertion
    // confirms that the top has really gone out of view.
    TreeView_EnsureVisible(control(), devs.back());
    HTREEITEM first = TreeView_GetFirstVisible(control());
    ASSERT_NE(Find("Devices"), first);
    // The last entry is named by its label, because sorting by name need not leave the one made
    // last at the end.
    Begin(Text(devs.back()).insert(0, "Devices/").c_str());
    RECT r = {};
    ::GetClientRect(control(), &r);
    // Five pixels inside the top edge, within the zone that scrolls. The cursor is kept in screen
    // coordinates, hence the conversion.
    POINT top = {r.left + 20, r.top + 5};
    ::ClientToScreen(control(), &top);
    treetest::Cursor() = top;
    ::SendMessageA(tree->HWindow, WM_TIMER, QVTreeView::DragTimer, 0);
    // The timer message is sent by hand, so exactly one tick has passed and the view must have
    // moved by exactly one line.
    HTREEITEM once = TreeView_GetFirstVisible(control());
    EXPECT_EQ(TreeView_GetPrevVisible(control(), first), once);
    ::SendMessageA(tree->HWindow, WM_TIMER, QVTreeView::DragTimer, 0);
    EXPECT_EQ(TreeView_GetPrevVisible(control(), once), TreeView_GetFirstVisible(control()));
    // Other timers and the middle of the control scroll nothing.
    HTREEITEM now = TreeView_GetFirstVisible(control());
    ::SendMessageA(tree->HWindow, WM_TIMER, 7, 0);
    // Halfway down lies outside both zones, so the drag timer itself must leave the view alone
    // there.
    POINT middle = {r.left + 20, (r.top + r.bottom) / 2};
    ::ClientToScreen(control(), &middle);
    treetest::Cursor() = middle;
    ::SendMessageA(tree->HWindow, WM_TIMER, QVTreeView::DragTimer, 0);
    EXPECT_EQ(now, TreeView_GetFirstVisible(control()));
    // The bottom zone scrolls down.
    POINT bottom = {r.left + 20, r.bottom - 5};
    ::ClientToScreen(control(), &bottom);
    treetest::Cursor() = bottom;
    ::SendMessageA(tree->HWindow, WM_TIMER, QVTreeView::DragTimer, 0);
    EXPECT_EQ(TreeView_GetNextVisible(control(), now), TreeView_GetFirstVisible(control()));
    // 2 stands for the bottom zone.
    EXPECT_EQ(2, tree->AutoScrollZone());
    ::SendMessageA(tree->HWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(tree->IsDragging());
}

TEST_F(Drag, ADeviceDroppedOnAViewWindowIsInsertedThere)
{
    std::string mixer = devices + "Mixer.dvc";
    // Written with a view's contents rather than by Make, as this device is really inserted.
    cfgtest::WriteView(mixer);
    Fill();
    POINT at = OpenViewWindow();
    Begin("Devices/Mixer");
    Move(at);
    // Outside the tree no folder is the target, yet the cursor must show that a drop is possible
    // here.
    EXPECT_EQ(nullptr, tree->DropTarget());
    EXPECT_EQ(tree->DropCursor(), ::GetCursor());
    Up(at);
    // The path of the last inserted device tells which file the drop used.
    EXPECT_EQ(mixer, GetLastDevicePath().str());
    // The device stays in the library.
    EXPECT_TRUE(testenv::Exists(mixer));
    EXPECT_NE(nullptr, Find("Devices/Mixer"));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(Drag, AFolderDroppedOnAViewWindowOffersItsDevicesAndInsertsTheChosenOne)
{
    std::string eq = devices + "Rack\\Eq.dvc";
    Make("Devices\\Rack\\Amp.dvc");
    Make("Devices\\Rack\\Hall.qvw");
    Make("Devices\\Rack\\Inner\\Gate.dvc");
    cfgtest::WriteView(eq);
    Fill();
    POINT at = OpenViewWindow();
    // Numbers are given out when the tree is filled, so the choice can be set only after Fill and
    // must be in place before the release brings up the menu.
    int eqId = IdOf("Devices/Rack/Eq");
    treetest::ChosenCommand() = static_cast<UINT>(eqId);
    Begin("Devices/Rack");
    Move(at);
    Up(at);
    // The insertion follows later, when the chosen command arrives, and the pointer may have moved
    // by then; the drop point is therefore kept.
    EXPECT_EQ(at.x, tree->SavedDropPoint().x);
    EXPECT_EQ(at.y, tree->SavedDropPoint().y);
    ASSERT_EQ(1u, treetest::Popups().size());
    EXPECT_EQ(tree->HWindow, treetest::Popups()[0].owner);
    // The menu mirrors the folder in the tree's order, with a subfolder as a submenu whose items
    // are indented here. Hall is a view and has no device number, so it shows -1 as an unsigned
    // value.
    EXPECT_EQ((std::vector<std::string>{"Amp=" + std::to_string(IdOf("Devices/Rack/Amp")),
                                        "Eq=" + std::to_string(eqId), "Hall=" + std::to_string(static_cast<UINT>(-1)), "Inner>",
                                        "  Gate=" + std::to_string(IdOf("Devices/Rack/Inner/Gate"))}),
              treetest::Popups()[0].items);
    // Waits for the chosen command to be handled; a device path appears once the insertion has
    // been made.
    testenv::PumpUntil([] { return !GetLastDevicePath().isNull(); }, 2000);
    EXPECT_EQ(eq, GetLastDevicePath().str());
    EXPECT_TRUE(Exists("Devices\\Rack\\Eq.dvc"));
    EXPECT_NE(nullptr, Find("Devices/Rack"));

    // Dropped elsewhere, a folder offers nothing.
    treetest::Popups().clear();
    Begin("Devices/Rack");
    POINT below = At("Devices/Rack/Inner/Gate");
    below.y += 300;
    Move(below);
    Up(below);
    EXPECT_TRUE(treetest::Popups().empty());
}

TEST_F(Drag, AWizardFileDroppedOnAViewWindowRunsTheWizard)
{
    Make("Devices\\Maker.wiz");
    Fill();
    POINT at = OpenViewWindow();
    // Anywhere else it does nothing.
    Begin("Devices/Maker");
    // Released over a folder entry with no move before it, so this also depends on the point of
    // release.
    Up(At("Devices"));
    EXPECT_TRUE(testenv::MessageBoxes().empty());

    // The script must be ready before the drop, because the wizard's pages come up while the
    // release is being handled.
    testenv::DialogScript script;
    // The button presses are posted and not sent, so the handler returns before the sheet changes
    // its page.
    for (const char* page : {"Inputs", "Outputs"})
        script.On(page, [](HWND sheet) {
            ::PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
            return true;
        });
    script.On("Add Device", [](HWND sheet) {
        ::PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
        return true;
    });
    Begin("Devices/Maker");
    Move(at);
    EXPECT_EQ(tree->DropCursor(), ::GetCursor());
    Up(at);
    // The streamed text is worked out only when the check fails, so front is not called on an
    // empty list.
    EXPECT_TRUE(script.problems.empty()) << script.problems.front();
    // Finishing the wizard ends in one box owned by the frame and not by the tree.
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("debug", LastBox()->caption);
    EXPECT_EQ(frame->HWindow, LastBox()->owner);
    EXPECT_NE(nullptr, Find("Devices/Maker"));
}
