// The view command layer through a window's chain: enabling by mode,
// selection and privilege, execution tested again (accelerators pass no
// menu), dropped files, device insertion, Define Device and the object-kind
// menu.
#include "edit/wintest.h"
#include "document/qvwfile.h"
#include "edit/viewpast.h"
#include "shell/frame.h"
#include "shell/statbar.h"
#include <shlobj.h>
#include <cstring>
#include <memory>

using namespace wintest;

namespace {

// Keeps the answer to a command query. A value of -1 means that nobody in the chain said anything,
// which differs from an explicit 0.
struct Recorder : QVApprover {
    int enabled = -1, checked = -1;
    void Enable(bool e) override { enabled = e; }
    void Disable() override { enabled = 0; }
    void Check(bool c) override { checked = c; }
};

// A DROPFILES block as the shell makes it, the names in order.
HDROP MakeDrop(const std::vector<std::string>& names, POINT at)
{
    // Header, names with their closing zeros, and one more zero that ends the list. The block is
    // zero-filled, so that last byte need not be written.
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& n : names) bytes += n.size() + 1;
    HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    DROPFILES* d = static_cast<DROPFILES*>(::GlobalLock(g));
    // The names start right behind the header; the receiver finds them by this offset.
    d->pFiles = sizeof(DROPFILES);
    d->pt = at;
    d->fNC = FALSE;
    d->fWide = FALSE;
    char* p = reinterpret_cast<char*>(d) + sizeof(DROPFILES);
    for (const std::string& n : names) {
        memcpy(p, n.c_str(), n.size() + 1);
        p += n.size() + 1;
    }
    ::GlobalUnlock(g);
    // The handle now belongs to whoever handles the drop message, who frees it with DragFinish.
    return static_cast<HDROP>(g);
}

// Counts the drops that reach the frame (and finishes them).
int g_frameDrops = 0;
// The frame's own window procedure while FrameDrops is in its place; it must be set before a
// message is passed on.
WNDPROC g_frameProc = nullptr;
// Counts a drop and ends it here, so the frame does not open the files. Other messages go on to
// the frame's own procedure.
LRESULT CALLBACK FrameDrops(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_DROPFILES) {
        ++g_frameDrops;
        ::DragFinish(reinterpret_cast<HDROP>(wp));
        return 0;
    }
    return ::CallWindowProcA(g_frameProc, h, msg, wp, lp);
}

// Fixture with an open view window and a library folder for devices. Tests send commands to the
// window or call the view, then judge the outcome by the mode, the status text, the remembered
// device path and the files in the folder.
class Commands : public ViewWindows {
protected:
    void SetUp() override
    {
        ViewWindows::SetUp();
        devices = GetDevicePath();
        ::CreateDirectoryA(devices.data(), nullptr);
    }
    void TearDown() override
    {
        // The folder is removed before the base class tears down, so devices written by one test
        // do not change the file numbering in the next.
        testenv::RemoveTree(devices.str());
        ViewWindows::TearDown();
    }
    // Sends a query down the window's chain without executing anything. Answers 1, 0 or, when
    // nobody decided, -1; the check mark comes back the same way through the optional pointer.
    int Enabled(QVWindow* w, unsigned long id, int* checked = nullptr)
    {
        Recorder r;
        QVUserCommand c(id);
        w->Query(c, r);
        if (checked) *checked = r.checked;
        return r.enabled;
    }
    std::string Field1() const { return frame.Field(1); }
    // Writes a view file under the given name and returns its path. The extension alone makes it a
    // device, as the same writer also makes the .qvw file below.
    std::string Device(const char* name)
    {
        std::string path = dir.file(name);
        cfgtest::WriteView(path);
        return path;
    }
    RWCString devices;
};

} // namespace

TEST_F(Commands, EnablingFollowsModeSelectionAndPrivilege)
{
    viewtest::Item* item = new viewtest::Item(10, 10);
    QVObjectList list = viewtest::ListOf({item});
    view->InsertObjects(list);
    // One row: the level logged on, the mode, whether the item is selected, the command and the
    // expected answers. A checked value of -1 means that the check mark is not compared.
    struct Case { const char* what; int level; int mode; bool select; unsigned long id; int enabled; int checked; };
    const Case cases[] = {
        {"edit mode, designer", 4, MODE_GESTURE, false, 602, 1, 0},
        {"edit mode checked", 4, MODE_EDIT, false, 602, 1, 1},
        {"edit mode, supervisor", 2, MODE_GESTURE, false, 602, 0, 0},
        {"control mode, operator", 1, MODE_GESTURE, false, 600, 1, 1},
        {"control mode, no access", 0, MODE_GESTURE, false, 600, 0, 1},
        {"define device", 4, MODE_EDIT, true, 201, 1, -1},
        {"define device, nothing selected", 4, MODE_EDIT, false, 201, 0, -1},
        {"define device, control mode", 4, MODE_GESTURE, true, 201, 0, -1},
        {"define device, supervisor", 2, MODE_EDIT, true, 201, 0, -1},
        {"insert before any device", 4, MODE_EDIT, false, 206, 0, -1},
        {"export dxf", 3, MODE_GESTURE, false, 158, 1, -1},
        {"export dxf, supervisor", 2, MODE_GESTURE, false, 158, 0, -1},
        {"delete, edit mode with a selection", 4, MODE_EDIT, true, 24325, 1, -1},
        {"new object", 4, MODE_EDIT, false, 215, 1, -1},
        {"new object, supervisor", 2, MODE_EDIT, false, 215, 0, -1},
        {"device menu", 4, MODE_EDIT, false, 3999, 1, -1},
        {"device menu, supervisor", 2, MODE_EDIT, false, 3100, 0, -1},
        {"print", 3, MODE_GESTURE, false, 110, 1, -1},
        {"save as, supervisor", 2, MODE_GESTURE, false, 113, 0, -1},
        // The frame, last in the chain, disables what nobody knows; what it leaves
        // (the window list for bit 1) the window enables for bit 1.
        {"unknown id, operator", 1, MODE_GESTURE, false, 9999, 0, -1},
        {"window list, operator", 1, MODE_GESTURE, false, 32001, 1, -1},
        {"window list, no access", 0, MODE_GESTURE, false, 32001, 0, -1},
        {"never", 4, MODE_EDIT, true, 452, 0, -1},
    };
    for (const Case& c : cases) {
        // Mode and selection are set at level 4, and the row's own level comes last. That way a
        // row can have a supervisor in edit mode, which level 2 could not enter by command.
        testenv::LogOnLevel(4);
        view->ChangeMode(c.mode);
        // Drops the selection of the row before, as the rows share one view and one item.
        view->ClearSelection();
        if (c.select) view->SetSelected(item, true);
        testenv::LogOnLevel(c.level);
        int checked = -1;
        EXPECT_EQ(c.enabled, Enabled(top, c.id, &checked)) << c.what;
        if (c.checked >= 0) {
            EXPECT_EQ(c.checked, checked) << c.what;
        }
    }
}

TEST_F(Commands, SizeAndMoveFollowThePlacementModes)
{
    QVParentObject* block = AddBlock(view, 10, 10, 20, 20);
    QVWindow* w = OpenChild(block);
    ASSERT_NE(nullptr, w);
    QVView* child = block->GetChildView();
    // With the placement modes a new block starts with, both commands are enabled; this makes the
    // zeros below the effect of the two setters.
    EXPECT_EQ(1, Enabled(w, SC_SIZE));
    EXPECT_EQ(1, Enabled(w, SC_MOVE));
    child->SetSizeMode(1);
    child->SetPositionMode(2);
    EXPECT_EQ(0, Enabled(w, SC_SIZE));
    EXPECT_EQ(0, Enabled(w, SC_MOVE));
}

TEST_F(Commands, ExecutionTestsEachRowsPrivilegeAgain)
{
    testenv::LogOnLevel(2);
    QVUserCommand edit(602);
    // At level 2 the view does not take the command at all. For the window only the mode is
    // checked, since other members of the chain may answer there.
    EXPECT_FALSE(view->Execute(edit));
    top->Execute(edit);
    EXPECT_EQ(MODE_GESTURE, GetViewMode());
    // The window's own file commands refuse with the beep and the status text.
    QVUserCommand save(112);
    // True means that the command was taken, not that it was carried out: the refusal shows only
    // in the status text.
    EXPECT_TRUE(top->Execute(save));
    EXPECT_EQ("Insufficient Privilege", Field1());
    testenv::LogOnLevel(4);
    EXPECT_TRUE(top->Execute(edit));
    EXPECT_EQ(MODE_EDIT, GetViewMode());
}

TEST_F(Commands, CtrlEAsARealKeyNeedsTheDesignerBit)
{
    TApplication app("keys");
    top->SetFocus();
    Pump();
    auto press = [&](BYTE vk) {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        ::SetKeyboardState(keys);
        // The message goes straight to the application, bypassing the queue. Ctrl is therefore
        // read from the key table set just above, and the last field is a repeat count of 1.
        MSG msg = {::GetFocus(), WM_KEYDOWN, vk, 1};
        bool taken = app.ProcessAppMsg(msg);
        // Ctrl is let go before Pump, so messages still waiting are not handled as if it were
        // down.
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
        Pump();
        return taken;
    };
    testenv::LogOnLevel(2);
    // The key counts as taken even without the privilege; only the mode tells that nothing was
    // done.
    EXPECT_TRUE(press('E'));
    EXPECT_EQ(MODE_GESTURE, GetViewMode());
    testenv::LogOnLevel(4);
    EXPECT_TRUE(press('E'));
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    int checked = -1;
    Enabled(top, 602, &checked);
    EXPECT_EQ(1, checked);
    EXPECT_TRUE(press('G'));
    EXPECT_EQ(MODE_GESTURE, GetViewMode());
}

TEST_F(Commands, DropsInsertTheFirstDeviceFileAndHandTheRestToTheFrame)
{
    std::string qvw = dir.file("Plan.qvw"), dvc = Device("Amp.DVC");
    cfgtest::WriteView(qvw);
    g_frameDrops = 0;
    // Puts FrameDrops before the frame's own procedure, which is kept for the other messages and
    // put back at the end of the test.
    g_frameProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(frame.frame->HWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameDrops)));
    // toFrame is the number of drops the frame should see, inserted the device path that should be
    // remembered. The strings behind dvc.c_str() live as long as the table.
    struct Case { const char* what; int level; std::vector<std::string> files; int toFrame; const char* inserted; };
    const Case cases[] = {
        {"the second of two, upper case", 4, {qvw, dvc}, 0, dvc.c_str()},
        {"view files only", 4, {qvw}, 1, ""},
        {"no privilege", 2, {dvc}, 1, ""},
    };
    for (const Case& c : cases) {
        // Forgets the device remembered by the row before. Otherwise the rows expecting an empty
        // path would still find Amp.DVC.
        ResetViewCommandLayer();
        g_frameDrops = 0;
        testenv::LogOnLevel(c.level);
        ::SendMessageA(top->HWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(c.files, POINT{30, 40})), 0);
        EXPECT_EQ(c.toFrame, g_frameDrops) << c.what;
        EXPECT_EQ(std::string(c.inserted), GetLastDevicePath().str()) << c.what;
    }
    ::SetWindowLongPtrA(frame.frame->HWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
}

TEST_F(Commands, AMissingDeviceShowsItsErrorAndKeepsTheMode)
{
    view->ChangeMode(MODE_EDIT);
    // Insert repeats the last device, so it stays disabled until one has been placed successfully.
    EXPECT_EQ(0, Enabled(top, 206));
    testenv::ClearMessageBoxes();
    view->InsertDeviceAt(dir.file("Missing.dvc").c_str(), 10, 10);
    EXPECT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("No Device", Field1());
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    EXPECT_EQ(0, Enabled(top, 206));

    // A damaged file the same way: its box, nothing placed.
    std::string broken = dir.file("Broken.dvc");
    // This file exists but cannot be read as a view, so the failure comes from loading it and not
    // from opening it.
    testenv::WriteFile(broken, std::string("Quorvantis Data File.") + std::string(700, '\x5a'));
    testenv::ClearMessageBoxes();
    view->InsertDeviceAt(broken.c_str(), 10, 10);
    EXPECT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("No Device", Field1());
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    EXPECT_EQ(0, Enabled(top, 206));

    std::string dvc = Device("Mixer.dvc");
    EXPECT_TRUE(DropDeviceOnViewWindow(top->HWindow, 0, 0, dvc.c_str()));
    EXPECT_EQ(dvc, GetLastDevicePath().str());
    // Only now is there a remembered device, so Insert becomes available.
    EXPECT_EQ(1, Enabled(top, 206));
    // The frame is not a view window, so the same file at the same level is turned down.
    EXPECT_FALSE(DropDeviceOnViewWindow(frame.frame->HWindow, 0, 0, dvc.c_str()));
}

// A device file without an object is no device: refused, not remembered
// for Insert, and a paste already waiting is not placed in its stead.
TEST_F(Commands, AnEmptyDeviceIsRefused)
{
    std::string empty = dir.file("Empty.dvc");
    {
        // Saved without a single object, so the file itself is valid and loads; the refusal must
        // come from its being empty.
        QVView nothing;
        ASSERT_TRUE(SaveViewFile(empty.c_str(), &nothing, nullptr));
    }
    view->ChangeMode(MODE_EDIT);
    // Puts an object up for pasting first, so the test can tell a refused device from one that
    // replaced it.
    view->AddNewObject(new viewtest::Item(0, 0), "add object");
    ASSERT_EQ(MODE_PASTE, GetViewMode());
    // Compared as a pointer below: the very same view must still be waiting, not a new one with
    // like contents.
    QVView* waiting = pasteready;
    view->InsertDeviceAt(empty.c_str(), 10, 10);
    EXPECT_EQ("No Device", Field1());
    EXPECT_TRUE(view->Objects().isEmpty());
    EXPECT_EQ(MODE_PASTE, GetViewMode());
    EXPECT_EQ(waiting, pasteready);
    EXPECT_TRUE(GetLastDevicePath().isNull());
    EXPECT_EQ(0, Enabled(top, 206));
    // A refused device must not leave a step to undo.
    EXPECT_EQ(0u, config->UndoCount());
    view->ChangeMode(MODE_EDIT);
}

TEST_F(Commands, TheTreesDropPathNeedsTheDesignerBit)
{
    std::string dvc = Device("Mixer.dvc");
    testenv::LogOnLevel(2);
    // The same file is accepted at level 4 in the test of missing devices, so the refusal here is
    // due to the level alone. Nothing is remembered and the mode stays as it was.
    EXPECT_FALSE(DropDeviceOnViewWindow(top->HWindow, 0, 0, dvc.c_str()));
    EXPECT_EQ("Insufficient Privilege", Field1());
    EXPECT_TRUE(GetLastDevicePath().isNull());
    EXPECT_EQ(MODE_GESTURE, GetViewMode());
}

TEST_F(Commands, DefineDeviceWritesNumberedFilesWithTheSelectionAndItsWires)
{
    view->ChangeMode(MODE_EDIT);
    // The numbers are connection points. Wire ab runs from 502 on a to 503 on b, wire bc from 504
    // on b to 505 on c. With only a and b selected, ab has both ends inside the selection and bc
    // just one.
    viewtest::Device* a = new viewtest::Device(10, 10, {501, 502});
    viewtest::Device* b = new viewtest::Device(80, 10, {503, 504});
    viewtest::Device* c = new viewtest::Device(160, 10, {505});
    viewtest::Wire* ab = new viewtest::Wire(502, 503);
    viewtest::Wire* bc = new viewtest::Wire(504, 505);
    QVObjectList list = viewtest::ListOf({a, b, c, ab, bc});
    view->InsertObjects(list);
    view->SetSelected(a, true);
    view->SetSelected(b, true);
    // The first round writes the plain name. The second finds it in use and adds the number 1,
    // with the selection still in place.
    for (const char* name : {"New Device.dvc", "New Device 1.dvc"}) {
        QVUserCommand define(201);
        ASSERT_TRUE(top->Execute(define));
        EXPECT_EQ("Device defined", Field1());
        std::string path = std::string(devices.data()) + name;
        ASSERT_TRUE(testenv::Exists(path)) << path;
        // Reads the file back as a view of its own, which the test owns, so the checks are made on
        // what was really written.
        std::unique_ptr<QVView> back(LoadViewFile(path.c_str(), false));
        ASSERT_NE(nullptr, back.get());
        int items = 0, wires = 0;
        for (QVObject* o : back->Objects()) {
            if (dynamic_cast<viewtest::Wire*>(o)) {
                ++wires;
                EXPECT_EQ(502, static_cast<viewtest::Wire*>(o)->from);
                EXPECT_EQ(503, static_cast<viewtest::Wire*>(o)->to);
            } else {
                ++items;
            }
        }
        // Devices a and b with wire ab; c was not selected, so c and bc stay out.
        EXPECT_EQ(2, items);
        EXPECT_EQ(1, wires);
    }
    // The view keeps its objects.
    EXPECT_EQ(5u, view->Objects().entries());
}

TEST_F(Commands, DefineDeviceMakesAMissingLibraryFolder)
{
    view->ChangeMode(MODE_EDIT);
    viewtest::Item* item = new viewtest::Item(10, 10);
    QVObjectList list = viewtest::ListOf({item});
    view->InsertObjects(list);
    view->SetSelected(item, true);
    // Removes the profile entry when the test ends, also when an exception leaves it early.
    // Writing a null value deletes the entry.
    struct Forget {
        ~Forget() { IniWriteString("Directories", "DevicePath", nullptr); }
    } forget;
    // Removed by the user; and named in the profile, two levels of it new.
    for (std::string folder : {devices.str(), dir.file("Library\\Devices\\")}) {
        IniWriteString("Directories", "DevicePath", folder.c_str());
        // Done in both rounds: the first needs the default folder gone, and the second has a path
        // that does not exist yet.
        testenv::RemoveTree(devices.str());
        testenv::ClearMessageBoxes();
        view->DefineDevice();
        EXPECT_EQ("Device defined", Field1()) << folder;
        EXPECT_TRUE(testenv::Exists(folder + "New Device.dvc")) << folder;
        EXPECT_TRUE(testenv::MessageBoxes().empty()) << folder;
    }
}

TEST_F(Commands, AFailedDefineDeviceWritesNothing)
{
    view->ChangeMode(MODE_EDIT);
    viewtest::Item* item = new viewtest::Item(10, 10);
    QVObjectList list = viewtest::ListOf({item});
    view->InsertObjects(list);
    view->SetSelected(item, true);
    // A file where the library folder belongs: no folder can be made there.
    testenv::RemoveTree(devices.str());
    std::string blocked = devices.str();
    // Takes off the closing backslash, so the file gets exactly the name the folder would have.
    blocked.pop_back();
    testenv::WriteFile(blocked, "not a folder");
    testenv::ClearMessageBoxes();
    view->DefineDevice();
    EXPECT_EQ("Device not defined", Field1());
    EXPECT_FALSE(testenv::Exists(std::string(devices.data()) + "New Device.dvc"));
    // Making the folder fails, which the user is told in one message box besides the status text.
    EXPECT_EQ(1u, testenv::MessageBoxes().size());
    // Nothing selected: nothing is written, no box.
    view->ClearSelection();
    testenv::ClearMessageBoxes();
    view->DefineDevice();
    EXPECT_EQ("Device not defined", Field1());
    // The blocking file is deleted as well; while it stands, no folder can be made under this
    // name.
    EXPECT_TRUE(testenv::MessageBoxes().empty());    ::DeleteFileA(blocked.c_str());
}

TEST_F(Commands, TheObjectKindMenuFollowsTheRegistry)
{
    InitObjectModules();
    // Drops a menu made by earlier tests, so the new instance starts without recorded ids.
    QVobjectMenu::DeleteInstance();
    QVobjectMenu& menu = QVobjectMenu::Instance();
    QVObject* made = nullptr;
    // Before any popup every id creates nothing.
    for (unsigned long id = 210; id < 230; ++id) EXPECT_FALSE(menu.CreateObject(id, made)) << id;
    EXPECT_EQ(0ul, menu.FirstId());

    // Making the popup is what gives the kinds their ids, from 210 upwards; the same loop of ids
    // created nothing before.
    HMENU popup = CreateObjectMenuPopup();
    ASSERT_NE(nullptr, popup);
    // The registry's rows with a menu name, in row order.
    const struct { unsigned short kind; const char* name; const char* type; } kinds[] = {
        {10, "Graphic", "Graphic"},          {11, "Label", "Graphic"},
        {12, "Bitmap", "Graphic"},           {51, "Wireable parent", "Block"},
        {52, "Algorithm", "Algorithm"},      {53, "Virtual parent", "Virtual Set"},
        {60, "Control", "Control"},          {71, "Program Launcher", "Program Launcher"},
    };
    // Stops the test if the count is off, since the loop below reads the entries 0 to 7.
    ASSERT_EQ(8u, menu.Entries());
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(kinds[i].kind, menu.Entry(i).kind) << i;
        EXPECT_EQ(kinds[i].name, menu.Entry(i).name.str()) << i;
        char text[64] = "";
        ::GetMenuStringA(popup, 210 + (UINT)i, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(kinds[i].name, text);
        // The id is the entry's position plus 210, so entry 2, Bitmap, is 212. The object made
        // belongs to the caller, who deletes it after the type check.
        ASSERT_TRUE(menu.CreateObject(210 + (unsigned long)i, made)) << i;
        ASSERT_NE(nullptr, made);
        EXPECT_STREQ(kinds[i].type, made->GetTypeName()) << i;
        delete made;
    }
    unsigned long end = menu.EndId();
    // One past the last id: 210 plus 8 kinds gives 218, so 217 is the last that creates an object.
    EXPECT_EQ(218ul, end);
    for (unsigned long id = end; id < 230; ++id) EXPECT_FALSE(menu.CreateObject(id, made)) << id;
    ::DestroyMenu(popup);
    // A second popup records the same range.
    popup = CreateObjectMenuPopup();
    // The ids start again at 210 and do not go on from 218, so a command from either popup means
    // the same kind.
    EXPECT_EQ(210ul, menu.FirstId());
    EXPECT_EQ(end, menu.EndId());
    ::DestroyMenu(popup);

    // Through the command layer: a kind is added, an id past the kinds is not.
    QVUserCommand graphic(210), past(229);
    EXPECT_TRUE(top->Execute(graphic));
    // The new object waits in Paste mode.
    EXPECT_EQ("Select Location", Field1());
    EXPECT_EQ(MODE_PASTE, GetViewMode());
    // Id 229 lies past the end at 218. The command is still taken, and only the status text says
    // that nothing was made.
    EXPECT_TRUE(top->Execute(past));
    EXPECT_EQ("No Object", Field1());
    ExitObjectModules();
}
