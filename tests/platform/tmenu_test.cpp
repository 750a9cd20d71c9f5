// Menus: building, checking, enabling, texts and ownership of the handle.
#include <gtest/gtest.h>
#include <utility>
#include "platform/tmenu.h"
#include "platform/twindow.h"

namespace {

// Exercises the menu wrappers on real menu handles: items are added, read, changed and removed by
// command or by position, and a handle's ownership is followed to its end. A menu the wrapper
// creates is destroyed with it, unless Release or a move hands the handle on; wrapped handles and
// the system menu are borrowed and survive.
TEST(MenuTest, BuildCheckEnableAndRead)
{
    TMenu bar;
    TPopupMenu file;
    ASSERT_TRUE(bar.IsOK());
    ASSERT_TRUE(file.IsOK());
    file.AppendMenu(MF_STRING, 110, "&Print...");
    file.AppendMenu(MF_SEPARATOR);
    file.AppendMenu(MF_STRING, 112, "&Save");
    // Inserted in front, so the order becomes New 0, Print 1, separator 2, Save 3.
    file.InsertMenu(0, MF_BYPOSITION | MF_STRING, 109, "&New");
    EXPECT_EQ(4, file.GetMenuItemCount());
    EXPECT_EQ(109u, file.GetMenuItemID(0));
    EXPECT_EQ(0u, file.GetMenuItemID(2)); // separator
    EXPECT_EQ("&Save", file.GetMenuString(112, MF_BYCOMMAND));
    char text[4];
    // Four bytes hold three characters and the terminator, and the count leaves the terminator
    // out.
    EXPECT_EQ(3, file.GetMenuString(110, text, sizeof text, MF_BYCOMMAND)); // cut to the buffer
    EXPECT_STREQ("&Pr", text);

    // The result is the state before the change; -1, as for 999 below, means there is no such
    // item.
    EXPECT_EQ((int)MF_UNCHECKED, file.CheckMenuItem(112, MF_BYCOMMAND | MF_CHECKED));
    EXPECT_TRUE(file.GetMenuState(112, MF_BYCOMMAND) & MF_CHECKED);
    file.EnableMenuItem(110, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_TRUE(file.GetMenuState(110, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(-1, file.CheckMenuItem(999, MF_BYCOMMAND | MF_CHECKED));
    file.ModifyMenu(112, MF_BYCOMMAND | MF_STRING, 112, "");
    EXPECT_EQ("", file.GetMenuString(112, MF_BYCOMMAND)); // empty text, item kept
    EXPECT_EQ(4, file.GetMenuItemCount());
    EXPECT_TRUE(file.DeleteMenu(109, MF_BYCOMMAND));
    EXPECT_EQ(3, file.GetMenuItemCount());

    // The bar owns the popup once appended: give it up.
    HMENU popup = file.Release();
    bar.AppendMenu(MF_POPUP, (UINT_PTR)popup, "&File");
    EXPECT_EQ(popup, bar.GetSubMenu(0));
    // An item that opens a popup has no command id.
    EXPECT_EQ((UINT)-1, bar.GetMenuItemID(0));
}

TEST(MenuTest, OwnedMenusAreDestroyedBorrowedAreNot)
{
    HMENU owned, moved, borrowed = ::CreateMenu();
    {
        TMenu a;
        owned = a;
        TMenu b(borrowed); // NoAutoDelete by default
        TMenu c;
        moved = c;
        // The move leaves c empty, so the menu is destroyed once, by d.
        TMenu d(std::move(c));
        EXPECT_FALSE(c.IsOK());
        EXPECT_TRUE(d.IsOK());
    }
    EXPECT_FALSE(::IsMenu(owned));
    EXPECT_FALSE(::IsMenu(moved));
    EXPECT_TRUE(::IsMenu(borrowed));
    ::DestroyMenu(borrowed);
}

TEST(MenuTest, MissingResourceGivesNoMenu)
{
    TMenu m(::GetModuleHandleA(nullptr), "NO_SUCH_MENU");
    EXPECT_FALSE(m.IsOK());
    // Accepts 0 as well as -1 as the count of a missing menu.
    EXPECT_EQ(0, m.GetMenuItemCount() > 0);
}

TEST(MenuTest, SystemMenuIsBorrowed)
{
    TWindow w(nullptr, "sysmenu");
    ASSERT_TRUE(w.Create());
    HMENU sys;
    {
        TSystemMenu menu(w.HWindow);
        ASSERT_TRUE(menu.IsOK());
        sys = menu;
        EXPECT_GT(menu.GetMenuItemCount(), 0);
    }
    // The system menu belongs to the window, which still exists here, so the wrapper must leave it
    // alone.
    EXPECT_TRUE(::IsMenu(sys));
}

} // namespace
