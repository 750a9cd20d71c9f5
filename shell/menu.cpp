/*
 * Builds the menu bars and the context menu through Win32 calls and keeps the finished handles in
 * module-wide variables. Build runs a descriptor's AddItems, in which the privilege and mode
 * filters in force at each call decide whether an item is appended; popups that stay empty are
 * thrown away. SetFrameMenu builds a bar when it is first asked for and puts it into
 * MainFrameWindow. Since the filters are evaluated during the build, a change of user shows after
 * ResetFrameMenus has rebuilt the bar. InitMenus comes before the other program-wide functions and
 * TermMenus releases what they built.
 */
#include "shell/menu.h"
#include "shell/frame.h"
#include "shell/framesvc.h"
#include "shell/filemenu.h"
#include "shell/treeview.h"
#include "edit/objmenu.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qvassert.h"

namespace {
HMENU g_viewMenu = nullptr;
HMENU g_terminalMenu = nullptr;
HMENU g_currentMenu = nullptr;
HMENU g_contextMenu = nullptr;
HMENU g_emptyMenu = nullptr;

// This one works the other way round from the three below: a true result removes items, because
// the callers test !Prohibit().
bool Prohibit() { return IsMenuFeatureEnabled(5); }
bool Activate() { return IsMenuFeatureEnabled(2); }
bool BreakLock() { return IsMenuFeatureEnabled(3); }
bool Focus() { return IsMenuFeatureEnabled(4); }

HMENU DeviceMenu() { return QVTreeView::BuildDeviceMenu(); }

// The tree view owns its device menu and keeps it across rebuilds of the bar:
// it is taken out before a built menu is destroyed.
void DetachDeviceMenu(HMENU menu)
{
    QVTreeView* tree = GetTreeView();
    HMENU device = tree ? tree->DeviceMenu() : nullptr;
    if (!device) return;
    // Counting down keeps the positions still to be visited valid after RemoveMenu has closed a
    // gap. RemoveMenu detaches the popup without destroying it, whereas DestroyMenu on the bar
    // would take its popups along.
    for (int pos = ::GetMenuItemCount(menu) - 1; pos >= 0; --pos) {
        HMENU sub = ::GetSubMenu(menu, pos);
        if (!sub) continue;
        if (sub == device)
            ::RemoveMenu(menu, pos, MF_BYPOSITION);
        else
            DetachDeviceMenu(sub);
    }
}

// The IsMenu test covers a handle Windows has already destroyed along with the window it was
// attached to. The variable is nulled in either case, so a second call does nothing and the next
// request builds afresh.
void DestroyBuiltMenu(HMENU& menu)
{
    if (menu && ::IsMenu(menu)) {
        DetachDeviceMenu(menu);
        ::DestroyMenu(menu);
    }
    menu = nullptr;
}

const char* const RecentTexts[5] = {"&1 ", "&2 ", "&3 ", "&4 ", "&5 "};
} // namespace

// ---------------------------------------------------------------- builder

HMENU MenuDescriptor::Build(int m)
{
    // Each build starts with both filters open, so items added before the first AllowIf or Visible
    // call are present for every user in both forms. The caller owns the returned menu.
    mode = m;
    allow = 1;
    visible = 1;
    stackPtr = 0;
    stack[0] = Entry{nullptr, CreateMenu(), 0};
    AddItems();
    int StackPtr = stackPtr;
    // Each PushPopup needs its PopPopup; a popup left open would never be attached to the bar.
    POSTCONDITION(StackPtr == 0);
    return stack[0].menu;
}

bool MenuDescriptor::HasItems(const Entry& e) const { return e.menu && ::GetMenuItemCount(e.menu) > 0; }

// A separator is held back until something really follows it, so filtered items leave no line at
// the top, at the end or doubled. If mask 1 is granted and 0x40000000 is not, the Edit popup drops
// Undo, Separator finds the popup empty and notes nothing, and Cut becomes the first entry.
void MenuDescriptor::WritePending(Entry& e)
{
    if (!e.pending) return;
    ::AppendMenuA(e.menu, MF_SEPARATOR, 0, nullptr);
    e.pending = 0;
}

void MenuDescriptor::PushPopup(const char* name)
{
    // Slot 0 is the root, so with a StackSize of 6 popups can nest five deep. The name pointer is
    // kept as it is until PopPopup and must stay valid that long. The filters are not stacked:
    // they carry on into the popup and out of it again.
    PRECONDITION(stackPtr + 1 < StackSize);
    ++stackPtr;
    stack[stackPtr] = Entry{name, ::CreatePopupMenu(), 0};
}

void MenuDescriptor::PopPopup()
{
    PRECONDITION(stackPtr > 0);
    Entry popup = stack[stackPtr];
    stack[stackPtr] = Entry{nullptr, nullptr, 0};
    --stackPtr;
    Entry& parent = stack[stackPtr];
    // A popup without items is destroyed, and the parent's pending separator keeps waiting for the
    // next real entry. Once attached, the popup belongs to the parent menu. A separator still
    // pending inside the popup is dropped here.
    if (HasItems(popup)) {
        WritePending(parent);
        ::AppendMenuA(parent.menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup.menu), popup.name);
    } else if (popup.menu) {
        ::DestroyMenu(popup.menu);
    }
}

void MenuDescriptor::AddItem(const char* text, UINT id)
{
    if (!allow || !visible || !text) return;
    Entry& e = stack[stackPtr];
    WritePending(e);
    ::AppendMenuA(e.menu, MF_STRING, id, text);
}

void MenuDescriptor::AddSubMenu(const char* text, HMENU (*builder)())
{
    // The filters are tested before the builder runs, so no popup is created that nobody would
    // attach. Unlike PopPopup, this attaches the popup without looking at whether it is empty.
    if (!allow || !visible || !text || !builder) return;
    HMENU popup = builder();
    if (!popup) return;
    Entry& e = stack[stackPtr];
    WritePending(e);
    ::AppendMenuA(e.menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), text);
}

// Pending is a flag and not a count, so several calls in a row give one line.
void MenuDescriptor::Separator()
{
    Entry& e = stack[stackPtr];
    if (HasItems(e)) e.pending = 1;
}

// Replaces the previous answer instead of combining with it; each call governs the items up to the
// next AllowIf or AllowAll.
void MenuDescriptor::AllowIf(unsigned long mask) { allow = HasPrivilege(mask) ? 1 : 0; }

// ---------------------------------------------------------------- the menus

// The popups the main and frame-processor menus share.
void MenuDescriptor::EditPopup()
{
    PushPopup("&Edit");
    VisibleInViewMode();
    AllowIf(0x40000000);
    AddItem("&Undo\tCtrl+Z", 24321);
    Separator();
    AllowIf(1);
    AddItem("Cu&t\tCtrl+X", 24322);
    AddItem("&Copy\tCtrl+C", 24323);
    AddItem("&Paste\tCtrl+V", 24324);
    AllowIf(0x40000000);
    AddItem("&Delete\tDelete", 24325);
    AllowIf(1);
    AddItem("Select Al&l\tCtrl+A", 151);
    // This mask stays in force to the end of the method and thus also decides over the Align, Pack
    // and Zoom popups. Without it they stay empty and PopPopup discards them.
    AllowIf(0x40000000);
    AddItem("Dupl&icate\tCtrl+D", 150);
    Separator();
    PushPopup("&Align");
    AddItem("&Left", 650);
    AddItem("&Top", 651);
    AddItem("&Right", 652);
    AddItem("&Bottom", 653);
    PopPopup();
    PushPopup("Pac&k");
    AddItem("&Left\tCtrl+L", 654);
    AddItem("&Top\tCtrl+T", 655);
    AddItem("&Right", 656);
    AddItem("&Bottom", 657);
    PopPopup();
    Separator();
    PushPopup("&Zoom");
    // The zoom's query gives them their texts.
    for (UINT id = 625; id <= 634; ++id) AddItem("", id);
    PopPopup();
    PopPopup();
}
void MenuDescriptor::TerminalPopup()
{
    PushPopup("Te&rminal");
    // In the view-window form this hides the items below, so the popup stays empty and does not
    // appear in the bar.
    VisibleInTerminalMode();
    AllowIf(0x20);
    AddItem("&Clear Buffer", 56);
    AddItem("&Log to File...", 51);
    AddItem("&Time Stamp", 53);
    AddItem("Line &Wrap", 54);
    AddItem("Te&xt Font...", 55);
    if (Focus()) AddItem("&Focus...", 122);
    PopPopup();
}
void MenuDescriptor::DevicePopup()
{
    // Opens no popup of its own: the entry goes to the level the caller is at, and both filters
    // remain set on return. In the terminal form DeviceMenu is not called.
    VisibleInViewMode();
    AllowIf(0x40000000);
    AddSubMenu("&Device", DeviceMenu);
}
void MenuDescriptor::ModePopup()
{
    PushPopup("&Mode");
    VisibleInViewMode();
    AllowIf(0x40000000);
    AddItem("&Control Mode\tCtrl+G", 600);
    AddItem("&Wire Mode\tCtrl+W", 601);
    AddItem("&Edit Mode\tCtrl+E", 602);
    AddItem("&Paint Mode\tCtrl+P", 603);
    PopPopup();
}
// The head of the tools popup, up to the automatic numbering.
void MenuDescriptor::ToolsHead()
{
    // Expects the caller to have opened the popup. The view-mode filter is still on when this
    // returns, and the callers rely on it for the item that follows.
    VisibleInViewMode();
    AllowIf(0x40000000);
    AddItem("&Group\tCtrl+I", 450);
    AddItem("&Ungroup\tCtrl+U", 451);
    Separator();
    AddItem("&Properties...\tAlt+Enter", 152);
    AddItem("&Window Properties...", 153);
    Separator();
    AddItem("De&fine Device...", 201);
}
void MenuDescriptor::WindowPopup()
{
    PushPopup("&Window");
    VisibleAlways();
    AllowIf(1);
    AddItem("&Cascade", 24361);
    AddItem("&Tile", 24362);
    AddItem("Arrange &Icons", 24364);
    PopPopup();
}
void MenuDescriptor::HelpPopup(const char* search)
{
    PushPopup("&Help");
    VisibleAlways();
    AllowIf(0x40);
    AddItem("&Contents", 700);
    AddItem(search, 701);
    AddItem("Using &Help", 702);
    Separator();
    // About lies outside mask 0x40, so the Help popup has an entry for every user.
    AllowAll();
    AddItem("&About...", 703);
    PopPopup();
}
void MenuDescriptor::RecentFiles()
{
    // Expects the File popup to be open. The five entries take the ids 130 to 134 and keep the
    // caller's visibility filter.
    AllowIf(0x40000000);
    Separator();
    for (UINT i = 0; i < 5; ++i) AddItem(RecentTexts[i], 130 + i);
}

void MainMenuDescriptor::AddItems()
{
    PushPopup("&File");
    VisibleAlways();
    AllowIf(0x40000000);
    AddItem("&New", 105);
    AddItem("&Open...", 106);
    if (!Prohibit()) AddItem("Open And Co&mpile...", 102);
    // Mask 4 governs everything up to the next AllowIf, so Switch, Close and Focus depend on it as
    // well as the activation item.
    AllowIf(4);
    if (Activate()) AddItem("Open And Ac&tivate...", 103);
    if (!Prohibit()) AddItem("S&witch...", 104);
    AddItem("Close", 124);
    Separator();
    VisibleInViewMode();
    if (Focus()) AddItem("&Focus...", 122);
    AllowIf(0x40000000);
    if (!Prohibit()) {
        AddItem("&Compile\tF9", 117);
        AddItem("Compile &Results...", 120);
        AddItem("Compile Options...", 121);
    }
    AllowIf(4);
    if (Activate()) {
        AddItem("Acti&vate", 118);
        AddItem("&Deactivate", 119);
    }
    if (BreakLock()) AddItem("&Break Lock...", 123);
    AllowIf(0x40000000);
    Separator();
    AddItem("&Print...", 110);
    AddItem("Printer Setup...", 111);
    Separator();
    AddItem("&Save", 112);
    AddItem("Save &As...", 113);
    AddItem("Save Al&l", 100);
    VisibleAlways();
    AllowIf(2);
    AddItem("E&xit", 24310);
    RecentFiles();
    PopPopup();

    EditPopup();
    TerminalPopup();
    DevicePopup();
    ModePopup();

    PushPopup("&Tools");
    ToolsHead();
    AllowIf(0x80000000);
    AddItem("Auto Define Devices...", 202);
    // From here items also appear in the terminal form; the Tools popup therefore exists there
    // too, without the entries of ToolsHead.
    VisibleAlways();
    AddItem("Auto Define All...", 203);
    VisibleInViewMode();
    AddItem("Auto UpRev Meters", 204);
    AddItem("Auto Number Devices", 205);
    Separator();
    VisibleAlways();
    AllowIf(0x20000000);
    AddItem("&Options...", 508);
    AllowIf(8);
    if (!Prohibit()) AddItem("&Diagnostics...", 505);
    Separator();
    AllowIf(1);
    AddItem("&Repaint", 504);
    AllowIf(0x80000000);
    Separator();
    AddSubMenu("&New", CreateObjectMenuPopup);
    PopPopup();

    PushPopup("&User");
    VisibleAlways();
    AllowAll();
    AddItem("&Log On...", 401);
    AddItem("Log O&ff", 402);
    AllowIf(0x20000000);
    AddItem("Edit &User List...", 404);
    AddItem("Edit &Operator Privileges...", 405);
    PopPopup();

    WindowPopup();
    HelpPopup("&Search for Help On...");
}

void VextalMenuDescriptor::AddItems()
{
    PushPopup("&File");
    VisibleAlways();
    // No AllowIf has run yet, so the entries down to "Save To File And Processor..." depend on the
    // mode alone.
    AddItem("Connect To Vextal...", 851);
    AddItem("Disconnect From Vextal", 852);
    Separator();
    AddItem("&New", 105);
    AddItem("&Open...", 106);
    VisibleInViewMode();
    AddItem("Close", 124);
    AddItem("&Save", 112);
    AddItem("Save &As...", 113);
    AddItem("Save To File And Processor...", 853);
    VisibleAlways();
    AllowIf(0x40000000);
    Separator();
    VisibleInViewMode();
    if (!Prohibit()) {
        AddItem("&Compile\tF9", 117);
        AddItem("Compile &Results...", 120);
        AddItem("Compile Options...", 121);
    }
    Separator();
    AddItem("&Print...", 110);
    AddItem("Printer Setup...", 111);
    Separator();
    VisibleAlways();
    AllowIf(2);
    AddItem("E&xit", 24310);
    RecentFiles();
    PopPopup();

    EditPopup();
    TerminalPopup();
    DevicePopup();
    ModePopup();

    PushPopup("&Tools");
    ToolsHead();
    Separator();
    AllowIf(0x80000000);
    AddItem("Auto Define Devices...", 202);
    VisibleAlways();
    AddItem("Auto Define All...", 203);
    VisibleInViewMode();
    AddItem("Auto UpRev Meters", 204);
    AddItem("Auto Number Devices", 205);
    Separator();
    VisibleAlways();
    AllowIf(0x20000000);
    AddItem("&Options...", 508);
    AllowIf(0x40000000);
    if (GetDevelopVextal()) AddItem("SO&VA debug tools...", 854);
    AddItem("Serial Port Setup...", 791);
    AddItem("Upgrade Flash...", 792);
    AddItem("&Show Treeview\tCtrl+Y", 156);
    AddItem("&Refresh Treeview\tF5", 157);
    Separator();
    AllowIf(1);
    AddItem("&Repaint", 504);
    Separator();
    AddItem("Export to DXF...", 158);
    PopPopup();

    WindowPopup();
    HelpPopup("&Search for Help On...\tF1");
}

// Sets no privilege filter at all, so the mode alone decides. That is why the terminal items are
// listed here: TerminalPopup would bring in mask 0x20 and the Focus item.
void ScreenfolkvaleMenuDescriptor::AddItems()
{
    PushPopup("&File");
    VisibleInViewMode();
    AddItem("Connect To Processor", 801);
    AddItem("Disconnect From Processor", 802);
    Separator();
    AddItem("&New\tCtrl+N", 803);
    AddItem("&Open...\tCtrl+O", 804);
    Separator();
    AddItem("&Save To File", 805);
    AddItem("Save To File &As...", 806);
    AddItem("Save To Processor...\tCtrl+S", 807);
    VisibleAlways();
    // In the terminal form nothing precedes this, so no line is noted and Exit stands alone in the
    // File popup.
    Separator();
    AddItem("E&xit", 24310);
    PopPopup();

    PushPopup("&Options");
    VisibleInViewMode();
    AddItem("&Serial Port Setup...", 791);
    if (GetDevelopScreenfolkvale()) AddItem("SO&VA debug tools...", 809);
    AddItem("&Upgrade Flash...", 792);
    Separator();
    AddItem("&Refresh Display", 504);
    PopPopup();

    PushPopup("Te&rminal");
    VisibleInTerminalMode();
    AddItem("&Clear Buffer", 56);
    AddItem("&Log to File...", 51);
    AddItem("&Time Stamp", 53);
    AddItem("Line &Wrap", 54);
    AddItem("Te&xt Font...", 55);
    PopPopup();

    PushPopup("&Help");
    VisibleAlways();
    AddItem("&Contents", 700);
    AddItem("&Search for Help On...", 701);
    AddItem("Using &Help", 702);
    Separator();
    AddItem("&About...", 703);
    PopPopup();
}

void PopupMenuDescriptor::AddItems()
{
    // No PushPopup here: the root is itself a popup and takes the items directly.
    VisibleInViewMode();
    AllowIf(0x40000000);
    AddItem("Control Mode", 600);
    AddItem("Wire Mode", 601);
    AddItem("Edit Mode", 602);
    AddItem("Paint Mode", 603);
    Separator();
    AllowIf(1);
    AddItem("Cut", 24322);
    AddItem("Copy", 24323);
    AddItem("Paste", 24324);
    AllowIf(0x40000000);
    AddItem("Delete", 24325);
    AllowIf(1);
    AddItem("Select All", 151);
    AllowIf(0x40000000);
    AddItem("Duplicate", 150);
    Separator();
    AddItem("Properties...", 152);
}

// ---------------------------------------------------------------- program-wide

void InitMenus()
{
    // The old handles are forgotten, not destroyed, so a second call needs TermMenus before it.
    g_viewMenu = g_terminalMenu = g_currentMenu = g_contextMenu = nullptr;
    g_emptyMenu = ::CreateMenu();
}

void TermMenus()
{
    // GetTreeView must still deliver the tree here, otherwise the device menu is not taken out and
    // goes down with the bar.
    DestroyBuiltMenu(g_viewMenu);
    DestroyBuiltMenu(g_terminalMenu);
    DestroyBuiltMenu(g_contextMenu);
    DestroyBuiltMenu(g_emptyMenu);
    // Cleared without destroying, since it is an alias of one of the handles above.
    g_currentMenu = nullptr;
}

HMENU GetContextMenu()
{
    // Built on first use and kept. The handle stays owned here and becomes invalid when
    // SetFrameMenu(-1) runs, so callers should fetch it each time.
    if (!g_contextMenu || !::IsMenu(g_contextMenu)) {
        PopupMenuDescriptor d;
        g_contextMenu = d.Build(1);
    }
    return g_contextMenu;
}

namespace {
HMENU BuildFrameMenu(int mode)
{
    switch (GetPersonality()) {
    case 1: {
        ScreenfolkvaleMenuDescriptor d;
        return d.Build(mode);
    }
    case 2: {
        VextalMenuDescriptor d;
        return d.Build(mode);
    }
    default: {
        MainMenuDescriptor d;
        return d.Build(mode);
    }
    }
}

// The slot is passed by reference so that a bar built here stays cached for the next switch.
// Asking for the bar already shown returns without touching the window.
void ShowFrameMenu(HMENU& slot, int buildMode)
{
    if (!slot || !::IsMenu(slot)) slot = BuildFrameMenu(buildMode);
    if (slot == g_currentMenu) return;
    MainFrameWindow->SetMenu(slot);
    g_currentMenu = slot;
}
} // namespace

void SetFrameMenu(int mode)
{
    if (!MainFrameWindow) return;
    switch (mode) {
    case 1: ShowFrameMenu(g_viewMenu, 1); break;
    // The terminal form is 2 for callers but 0 for Build, which uses the mode directly as the
    // visibility flag.
    case 2: ShowFrameMenu(g_terminalMenu, 0); break;
    case -1: {
        int form = 0;
        if (g_currentMenu == g_viewMenu) form = 1; // nothing built yet counts as the view form
        else if (g_currentMenu == g_terminalMenu) form = 2;
        if (!g_emptyMenu || !::IsMenu(g_emptyMenu)) g_emptyMenu = ::CreateMenu();
        // The window gets the empty menu before the bars are destroyed, so it never holds a dead
        // handle. If the terminal bar was showing, form is 2: both bars go, the terminal one is
        // rebuilt at once and the view one when it is next requested.
        MainFrameWindow->SetMenu(g_emptyMenu);
        g_currentMenu = g_emptyMenu;
        DestroyBuiltMenu(g_viewMenu);
        DestroyBuiltMenu(g_terminalMenu);
        DestroyBuiltMenu(g_contextMenu);
        // Form lies between 0 and 2, so the recursion ends after one level.
        SetFrameMenu(form);
        break;
    }
    default: break;
    }
}

void ResetFrameMenus() { SetFrameMenu(-1); }

HMENU GetViewWindowMenu() { return g_viewMenu; }
HMENU GetTerminalMenu() { return g_terminalMenu; }
HMENU GetCurrentMenu() { return g_currentMenu; }
HMENU GetEmptyMenu() { return g_emptyMenu; }
