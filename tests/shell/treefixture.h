// A device library in a temporary folder (Lib\Devices and Lib\Views), the
// main frame with its tree view over it, and helpers that read the control
// back, aim the pointer at an entry and record the pop-up menus shown.
#pragma once
#include "config/cfgmgr.h"
#include "shell/frame.h"
#include "shell/treeview.h"
#include "link/qvglobal.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace treetest {

// What a tracked pop-up menu held: one line per item, "-" for a separator,
// "text=id" with " (grey)" for a greyed command, "text>" for a sub-menu.
struct PopupRecord {
    // Lines of a sub-menu follow its "text>" line, indented by two more spaces for each level.
    std::vector<std::string> items;
    HWND owner = nullptr;
    POINT at = {0, 0};
};
// The list is a static inside an inline function, so all test files that include this header share
// one list. SetUp empties it before each Library test.
inline std::vector<PopupRecord>& Popups()
{
    static std::vector<PopupRecord> popups;
    return popups;
}
// The command the next tracked menu chooses (0: none).
inline UINT& ChosenCommand()
{
    // A test sets this before it opens a menu. RecordPopup puts it back to 0, so a choice serves
    // one menu only.
    static UINT id = 0;
    return id;
}

inline std::vector<std::string> MenuLines(HMENU menu)
{
    std::vector<std::string> lines;
    // GetMenuItemCount gives -1 for a handle that is no menu. The loop then does not run and the
    // result is empty.
    int n = ::GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        // Texts longer than 127 characters are cut. Starting from an empty string keeps an item
        // without text readable as "=id".
        char text[128] = "";
        ::GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        UINT state = ::GetMenuState(menu, i, MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            lines.push_back("-");
        } else if (HMENU sub = ::GetSubMenu(menu, i)) {
            lines.push_back(std::string(text) + ">");
            // Each return from the recursion adds two spaces, so a device two folders down reads "
            // Tiny=3102".
            for (const std::string& l : MenuLines(sub)) lines.push_back("  " + l);
        } else {
            lines.push_back(std::string(text) + "=" + std::to_string(::GetMenuItemID(menu, i)) +
                            (state & MF_GRAYED ? " (grey)" : ""));
        }
    }
    return lines;
}

// Takes the place of the tracking call and returns at once, so no modal menu loop waits for a user
// who is not there.
inline BOOL RecordPopup(HMENU menu, UINT, int x, int y, HWND owner)
{
    PopupRecord r;
    // The menu is turned into strings during the call, so the record stays readable if the caller
    // destroys the menu afterwards.
    r.items = MenuLines(menu);
    r.owner = owner;
    r.at = {x, y};
    Popups().push_back(r);
    // Posted, not sent: the owner gets the command only when messages are next pumped, after the
    // code that opened the menu has gone on. A test must pump before it checks the effect.
    if (ChosenCommand()) ::PostMessageA(owner, WM_COMMAND, ChosenCommand(), 0);
    ChosenCommand() = 0;
    return TRUE;
}

// Held in screen coordinates, which is what Aim stores after ClientToScreen.
inline POINT& Cursor()
{
    static POINT p = {0, 0};
    return p;
}
inline BOOL FakeCursor(POINT* p)
{
    *p = Cursor();
    return TRUE;
}

// A Unix symbolic link, which Wine reports as a reparse point; false where
// the link cannot be made this way.
inline bool MakeFolderLink(const std::string& link, const std::string& target)
{
    // Only Wine's kernel32 exports this function. On Windows the lookup gives null and the caller
    // gets false, which lets a test skip itself.
    typedef char* (CDECL * UnixName)(const WCHAR*);
    auto unixName = reinterpret_cast<UnixName>(::GetProcAddress(::GetModuleHandleA("kernel32"), "wine_get_unix_file_name"));
    if (!unixName) return false;
    auto convert = [&](const std::string& path) {
        WCHAR wide[MAX_PATH];
        ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        char* u = unixName(wide);
        // A path that cannot be converted becomes an empty string, which ends the function below
        // before any command is built.
        std::string s = u ? u : "";
        // Wine allocates the returned name on the process heap and leaves freeing it to the
        // caller.
        if (u) ::HeapFree(::GetProcessHeap(), 0, u);
        return s;
    };
    std::string from = convert(target), to = convert(link);
    if (from.empty() || to.empty()) return false;
    // ln takes the existing folder first and the new link second, hence "from" is the target. The
    // quotes keep paths with spaces whole.
    std::string command = "Z:\\bin\\ln -s \"" + from + "\" \"" + to + "\"";
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi;
    if (!::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    // ln runs on its own after CreateProcessA returns, so the wait is for the link itself to
    // appear. A failed ln shows up as false when the wait runs out.
    return testenv::PumpUntil([&] { return testenv::Exists(link); }, 5000);
}

// Removes a link made above without following it.
inline void RemoveFolderLink(const std::string& link)
{
    // Without -r, rm takes away the link and leaves the folder behind it alone.
    std::string command = "Z:\\bin\\rm -f \"";
    typedef char* (CDECL * UnixName)(const WCHAR*);
    auto unixName = reinterpret_cast<UnixName>(::GetProcAddress(::GetModuleHandleA("kernel32"), "wine_get_unix_file_name"));
    WCHAR wide[MAX_PATH];
    ::MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
    char* u = unixName ? unixName(wide) : nullptr;
    if (!u) return;
    command += std::string(u) + "\"";
    ::HeapFree(::GetProcessHeap(), 0, u);
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi;
    if (!::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    // Waits until the link is gone, so that code running after this call does not meet it.
    testenv::PumpUntil([&] { return !testenv::Exists(link); }, 5000);
}

// googletest builds a new object for each test, so each one starts with its own folder and frame.
// A test usually creates files with Make, calls QVTreeView::Refresh to fill the tree, then looks
// entries up by their texts.
class Library : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::LogOnLevel(3);
        // The three paths end in a backslash so that names can simply be appended.
        lib = dir.path() + "Lib\\";
        devices = lib + "Devices\\";
        views = lib + "Views\\";
        ::CreateDirectoryA(lib.c_str(), nullptr);
        ::CreateDirectoryA(devices.c_str(), nullptr);
        ::CreateDirectoryA(views.c_str(), nullptr);
        // Settings and seams are in place before the frame opens, so the pane starts shown and 220
        // wide. The layout test counts on that width.
        IniWriteString("Directories", "DevicePath", devices.c_str());
        WriteSettingBool("ShowTreeView", true);
        WriteSettingInt("TreeWidth", 220);
        seam::SetCursorPosSource(&FakeCursor);
        seam::SetTrackPopupMenu(&RecordPopup);
        Popups().clear();
        frame = testenv::OpenTestFrame();
        tree = GetTreeView();
        ASSERT_NE(nullptr, tree);
        ASSERT_NE(nullptr, tree->Control());
    }
    void TearDown() override
    {
        // Condemned windows are deleted while the frame is still there; the frame goes after them.
        ConfigManagerExit();
        TApplication::DeleteCondemned();
        testenv::CloseTestFrame(frame);
        testenv::ClearMessageBoxes();
        seam::SetCursorPosSource(nullptr);
        seam::SetTrackPopupMenu(nullptr);
        // Done after the frame has closed, because CanClose writes the tree's width and visibility
        // again.
        IniWriteString("Directories", "DevicePath", nullptr);
        WriteSettingString("ShowTreeView", nullptr);
        WriteSettingString("TreeWidth", nullptr);
        testenv::LogOnLevel(3);
    }

    // A file or folder below the library ("Devices\\A\\x.dvc"); folders end in a backslash.
    std::string Make(const std::string& rel)
    {
        std::string path = lib + rel;
        // Creates each folder on the way: "Devices\\A\\x.dvc" makes Devices, then Devices\\A.
        // CreateDirectoryA fails for a folder that exists, and that result is ignored on purpose.
        for (size_t at = path.find('\\', lib.size()); at != std::string::npos; at = path.find('\\', at + 1))
            ::CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
        if (path.back() != '\\') testenv::WriteFile(path, "device");
        return path;
    }

    HWND control() const { return tree->Control(); }
    std::string Text(HTREEITEM h)
    {
        char text[260] = "";
        TVITEMA tv = {};
        tv.mask = TVIF_HANDLE | TVIF_TEXT;
        tv.hItem = h;
        tv.pszText = text;
        tv.cchTextMax = sizeof text;
        ::SendMessageA(control(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        return text;
    }
    // A null parent stands for the top level, so the roots are listed. Entries come in the order
    // shown, which lets tests check sorting.
    std::vector<HTREEITEM> Children(HTREEITEM parent)
    {
        std::vector<HTREEITEM> out;
        for (HTREEITEM h = TreeView_GetChild(control(), parent ? parent : TVI_ROOT); h;
             h = TreeView_GetNextSibling(control(), h))
            out.push_back(h);
        return out;
    }
    std::vector<std::string> Names(HTREEITEM parent)
    {
        std::vector<std::string> out;
        for (HTREEITEM h : Children(parent)) out.push_back(Text(h));
        return out;
    }
    // The entry at "Devices/A/x" (texts joined with slashes), or null.
    HTREEITEM Find(const std::string& texts)
    {
        HTREEITEM parent = nullptr, found = nullptr;
        size_t start = 0;
        // Walks one level per part: "Devices/Sub/C" looks for Devices among the roots, Sub below
        // it, then C. With equal texts on one level the last one wins.
        while (start <= texts.size()) {
            size_t slash = texts.find('/', start);
            std::string part = texts.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            found = nullptr;
            for (HTREEITEM h : Children(parent))
                if (Text(h) == part) found = h;
            if (!found) return nullptr;
            parent = found;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return found;
    }
    QVTreeView::Item* ItemAt(const std::string& texts) { return tree->ItemFromHandle(Find(texts)); }
    std::pair<int, int> Pictures(HTREEITEM h)
    {
        TVITEMA tv = {};
        tv.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        tv.hItem = h;
        ::SendMessageA(control(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        return {tv.iImage, tv.iSelectedImage};
    }
    bool Expanded(HTREEITEM h) { return (TreeView_GetItemState(control(), h, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }
    HTREEITEM Selection() { return TreeView_GetSelection(control()); }

    // The pointer over the entry (made visible first).
    void Aim(HTREEITEM h)
    {
        // Opens closed parents and scrolls if needed, since an entry that is not visible has no
        // rectangle. This can change which folders are expanded.
        TreeView_EnsureVisible(control(), h);
        RECT r = {};
        // TRUE asks for the rectangle of the text alone, so the centre falls on the label and not
        // on the empty part of the row.
        TreeView_GetItemRect(control(), h, &r, TRUE);
        POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::ClientToScreen(control(), &p);
        Cursor() = p;
    }
    LRESULT Notify(UINT code)
    {
        // Only the plain header is sent, so this suits codes that carry no more, such as
        // NM_RCLICK, and not those with a larger structure.
        NMHDR hdr = {control(), 1, code};
        return ::SendMessageA(tree->HWindow, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&hdr));
    }
    void Select(HTREEITEM h) { TreeView_SelectItem(control(), h); }
    // Sent, so the command has been handled when this returns.
    void Command(UINT id) { ::SendMessageA(tree->HWindow, WM_COMMAND, id, 0); }
    // Types the text into the label editor of the entry and ends the edit,
    // as the user pressing Enter does.
    void Rename(HTREEITEM h, const char* text)
    {
        HWND edit = TreeView_EditLabel(control(), h);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(nullptr, edit);
        ::SetWindowTextA(edit, text);
        // FALSE keeps the typed text, while StopEditing passes TRUE to drop it.
        TreeView_EndEditLabelNow(control(), FALSE);
    }
    bool Editing()
    {
        // The condition is never true, so messages are pumped for the whole time and a posted
        // request to open the editor can take effect.
        testenv::PumpUntil([] { return false; }, 50);
        return TreeView_GetEditControl(control()) != nullptr;
    }
    void StopEditing() { TreeView_EndEditLabelNow(control(), TRUE); }

    testenv::TempDir dir;
    std::string lib, devices, views;
    QVFrameWindow* frame = nullptr;
    QVTreeView* tree = nullptr;
};

} // namespace treetest
