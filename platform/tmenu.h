// Menus: a TMenu owns its handle (DestroyMenu in the destructor) unless it
// wraps a borrowed one. A menu handed to a window (SetMenu) belongs to the
// window from then on: Release it.
#pragma once
#include <windows.h>
#include <string>
#include "platform/tgdi.h"
#include "platform/tmodule.h"

class TMenu {
public:
    // A new, empty menu bar.
    explicit TMenu(TAutoDelete autoDelete = AutoDelete);
    explicit TMenu(HMENU handle, TAutoDelete autoDelete = NoAutoDelete);
    // From a menu resource; not OK when there is none.
    TMenu(HINSTANCE instance, TResId resId);
    virtual ~TMenu();
    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;
    TMenu(TMenu&& o) noexcept;
    TMenu& operator=(TMenu&& o) noexcept;

    HMENU GetHandle() const { return Handle; }
    operator HMENU() const { return Handle; }
    bool IsOK() const { return Handle && ::IsMenu(Handle); }
    bool IsOwned() const { return ShouldDelete; }
    // Gives the handle up: the caller (or the window) owns it from now on.
    HMENU Release();

    bool AppendMenu(UINT flags, UINT_PTR idNewItem = 0, const char* newItem = nullptr)
    { return ::AppendMenuA(Handle, flags, idNewItem, newItem) != 0; }
    bool AppendMenu(UINT flags, UINT_PTR idNewItem, HBITMAP bitmap)
    { return ::AppendMenuA(Handle, flags | MF_BITMAP, idNewItem, (LPCSTR)bitmap) != 0; }
    bool InsertMenu(UINT item, UINT flags, UINT_PTR idNewItem = 0, const char* newItem = nullptr)
    { return ::InsertMenuA(Handle, item, flags, idNewItem, newItem) != 0; }
    bool ModifyMenu(UINT item, UINT flags, UINT_PTR idNewItem = 0, const char* newItem = nullptr)
    { return ::ModifyMenuA(Handle, item, flags, idNewItem, newItem) != 0; }
    // RemoveMenu keeps a sub-menu alive; DeleteMenu destroys it.
    bool RemoveMenu(UINT item, UINT flags) { return ::RemoveMenu(Handle, item, flags) != 0; }
    bool DeleteMenu(UINT item, UINT flags) { return ::DeleteMenu(Handle, item, flags) != 0; }

    // Previous state, or -1 when there is no such item.
    int CheckMenuItem(UINT item, UINT check) { return (int)::CheckMenuItem(Handle, item, check); }
    int EnableMenuItem(UINT item, UINT enable) { return ::EnableMenuItem(Handle, item, enable); }
    bool CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags)
    { return ::CheckMenuRadioItem(Handle, first, last, check, flags) != 0; }

    int GetMenuItemCount() const { return ::GetMenuItemCount(Handle); }
    // The command id at a position; -1 for a sub-menu, 0 for a separator.
    UINT GetMenuItemID(int pos) const { return ::GetMenuItemID(Handle, pos); }
    UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(Handle, item, flags); }
    int GetMenuString(UINT item, char* str, int count, UINT flags) const;
    std::string GetMenuString(UINT item, UINT flags) const;
    HMENU GetSubMenu(int pos) const { return ::GetSubMenu(Handle, pos); }
    bool TrackPopupMenu(UINT flags, int x, int y, HWND owner, const RECT* rect = nullptr)
    { return ::TrackPopupMenu(Handle, flags, x, y, 0, owner, rect) != 0; }

protected:
    HMENU Handle = nullptr;
    bool ShouldDelete = true;
};

// A new, empty popup menu.
class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TAutoDelete autoDelete = AutoDelete);
};

// A window's system menu; borrowed. revert restores the system's default.
class TSystemMenu : public TMenu {
public:
    explicit TSystemMenu(HWND wnd, bool revert = false);
};
