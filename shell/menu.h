// The menus, built in code: one menu bar per personality in a view-window and
// a terminal form, and the view windows' context menu. What an item does is
// decided when the menu opens; whether it is there at all, when it is built.
#pragma once
#include <windows.h>

class MenuDescriptor {
public:
    MenuDescriptor() = default;
    virtual ~MenuDescriptor() {}
    MenuDescriptor(const MenuDescriptor&) = delete;
    MenuDescriptor& operator=(const MenuDescriptor&) = delete;

    // mode 1: the view-window form, 0: the terminal form.
    HMENU Build(int mode);

protected:
    virtual void AddItems() {}
    virtual HMENU CreateMenu() { return ::CreateMenu(); }

    void PushPopup(const char* name);
    void PopPopup();
    void AddItem(const char* text, UINT id);
    void AddSubMenu(const char* text, HMENU (*builder)());
    void Separator();
    void AllowAll() { allow = 1; }
    void AllowIf(unsigned long mask);
    void VisibleInViewMode() { visible = mode; }
    void VisibleInTerminalMode() { visible = !mode; }
    void VisibleAlways() { visible = 1; }

    // Popups the main and frame-processor menus share.
    void EditPopup();
    void TerminalPopup();
    void DevicePopup();
    void ModePopup();
    void ToolsHead();
    void WindowPopup();
    void HelpPopup(const char* searchText);
    void RecentFiles();

    int mode = 1;
    int allow = 1;
    int visible = 1;

private:
    enum { StackSize = 6 };
    struct Entry {
        const char* name;
        HMENU menu;
        int pending;
    };
    void WritePending(Entry& e);
    bool HasItems(const Entry& e) const;
    Entry stack[StackSize] = {};
    int stackPtr = 0;
};

// Personality 0.
class MainMenuDescriptor : public MenuDescriptor {
protected:
    void AddItems() override;
};
// Personality 1.
class ScreenfolkvaleMenuDescriptor : public MenuDescriptor {
protected:
    void AddItems() override;
};
// Personality 2.
class VextalMenuDescriptor : public MenuDescriptor {
protected:
    void AddItems() override;
};
// The view windows' context menu; its root is a popup.
class PopupMenuDescriptor : public MenuDescriptor {
protected:
    void AddItems() override;
    HMENU CreateMenu() override { return ::CreatePopupMenu(); }
};

void InitMenus();
void TermMenus();
HMENU GetContextMenu();
// 1: the view-window form, 2: the terminal form, -1: rebuilt for the present
// user; anything else leaves the bar as it is.
void SetFrameMenu(int mode);
void ResetFrameMenus();
// The menus as they stand (tests read them).
HMENU GetViewWindowMenu();
HMENU GetTerminalMenu();
HMENU GetCurrentMenu();
HMENU GetEmptyMenu();
