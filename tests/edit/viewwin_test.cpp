// The view's side of its window without a window: the placement setters and
// getters by mode, and the size from the contents.
#include "document/testobjs.h"
#include "document/view.h"
#include <gtest/gtest.h>

using viewtest::Item;
using viewtest::ListOf;

TEST(ViewPlacement, TheSettersKeepWhatTheFixedModesHold)
{
    QVView v;
    // With nothing stored yet, the getters hand back the caller's own values as defaults.
    EXPECT_EQ(TPoint(7, 8), v.GetWindowPosition(7, 8));
    EXPECT_EQ(TSize(30, 40), v.GetStoredWindowSize(30, 40));
    v.SetWindowPosition(10, 20);
    v.SetWindowSize(300, 200);
    EXPECT_EQ(TPoint(10, 20), v.GetWindowPosition(7, 8));
    EXPECT_EQ(TSize(300, 200), v.GetStoredWindowSize(30, 40));
    EXPECT_EQ(TSize(0x3fffffff, 0x3fffffff), v.GetMaxWindowSize());
    EXPECT_TRUE(v.IsMovable());
    EXPECT_TRUE(v.IsSizeable());

    // These two modes fix the placement: the setters below are ignored, and the maximum drops from
    // 0x3fffffff to the stored size.
    v.SetPositionMode(2);
    v.SetSizeMode(1);
    v.SetWindowPosition(50, 60);
    v.SetWindowSize(5, 6);
    EXPECT_EQ(TPoint(10, 20), v.WindowPosition());
    EXPECT_EQ(TSize(300, 200), v.WindowSize());
    EXPECT_FALSE(v.IsMovable());
    EXPECT_FALSE(v.IsSizeable());
    EXPECT_EQ(TSize(300, 200), v.GetMaxWindowSize());
    EXPECT_EQ(TSize(300, 200), v.GetWindowSize());
}

TEST(ViewPlacement, TheWindowSizeIsTheDrawingsUnlessFixed)
{
    QVView v;
    Item* a = new Item(20, 30, 40, 50);
    QVObjectList list = ListOf({a});
    v.InsertObjects(list);
    // The far corner of the item: 20 + 40 across and 30 + 50 down.
    EXPECT_EQ(TSize(60, 80), v.GetWindowSize());
}

TEST(ViewPlacement, AutoSizeAddsTheLeftAndTopMarginsOnceMore)
{
    QVView empty;
    empty.SetSizeMode(1);
    empty.AutoSizeWindow();
    EXPECT_EQ(TSize(0, 0), empty.WindowSize());

    QVView v;
    Item* a = new Item(20, 30, 40, 50);
    Item* b = new Item(200, 10, 10, 10);
    QVObjectList list = ListOf({a, b});
    v.InsertObjects(list);
    v.SetSizeMode(1);
    // The far edge plus the near margin: 210 + 20 = 230 across, 80 + 10 = 90 down.
    v.AutoSizeWindow();
    // Written whatever the size mode: left 20, top 10, right 210, bottom 80.
    EXPECT_EQ(TSize(230, 90), v.WindowSize());
    v.SetSelected(a, true);
    v.AutoSizeWindow();
    // Only the selected item counts now: 60 + 20 = 80 across and 80 + 30 = 110 down.
    EXPECT_EQ(TSize(80, 110), v.WindowSize());
}
