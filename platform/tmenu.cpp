/*
 * Wraps menu handles that are created, loaded or borrowed, and destroys the owned ones. Ownership
 * travels with a move or Release, which null the source handle so that its destructor leaves the
 * menu alone. Item text is fetched as a string first and cut to a caller's buffer afterwards.
 */
#include "platform/tmenu.h"

TMenu::TMenu(TAutoDelete autoDelete) : Handle(::CreateMenu()), ShouldDelete(autoDelete == AutoDelete)
{
}

TMenu::TMenu(HMENU handle, TAutoDelete autoDelete) : Handle(handle), ShouldDelete(autoDelete == AutoDelete)
{
}

TMenu::TMenu(HINSTANCE instance, TResId resId) : Handle(::LoadMenuA(instance, resId)), ShouldDelete(true)
{
}

TMenu::~TMenu()
{
    // IsMenu guards against a menu the system has already destroyed along with its window or
    // parent menu.
    if (Handle && ShouldDelete && ::IsMenu(Handle)) ::DestroyMenu(Handle);
}

TMenu::TMenu(TMenu&& o) noexcept : Handle(o.Handle), ShouldDelete(o.ShouldDelete)
{
    o.Handle = nullptr;
}

TMenu& TMenu::operator=(TMenu&& o) noexcept
{
    if (this != &o) {
        if (Handle && ShouldDelete && ::IsMenu(Handle)) ::DestroyMenu(Handle);
        Handle = o.Handle;
        ShouldDelete = o.ShouldDelete;
        o.Handle = nullptr;
    }
    return *this;
}

HMENU TMenu::Release()
{
    HMENU h = Handle;
    Handle = nullptr;
    return h;
}

int TMenu::GetMenuString(UINT item, char* str, int count, UINT flags) const
{
    if (!str || count <= 0) return 0;
    // Through a string of its own length: the system need not end a cut text.
    std::string s = GetMenuString(item, flags);
    // Leaves room for the terminator: "Open" with count 4 gives n = 3 and "Ope".
    int n = (int)s.size() < count - 1 ? (int)s.size() : count - 1;
    s.copy(str, n);
    str[n] = 0;
    return n;
}

std::string TMenu::GetMenuString(UINT item, UINT flags) const
{
    // Asks only for the length, which excludes the terminator, hence n + 1 below.
    int n = ::GetMenuStringA(Handle, item, nullptr, 0, flags);
    if (n <= 0) return std::string();
    std::string s(n + 1, '\0');
    n = ::GetMenuStringA(Handle, item, &s[0], n + 1, flags);
    s.resize(n > 0 ? n : 0);
    return s;
}

TPopupMenu::TPopupMenu(TAutoDelete autoDelete) : TMenu(::CreatePopupMenu(), autoDelete)
{
}

TSystemMenu::TSystemMenu(HWND wnd, bool revert) : TMenu(::GetSystemMenu(wnd, revert), NoAutoDelete)
{
    // Reverting hands back no menu; the window's current one is then the default.
    if (revert) Handle = ::GetSystemMenu(wnd, FALSE);
}
