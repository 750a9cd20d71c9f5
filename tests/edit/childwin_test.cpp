// Blocks with child views in real windows: a locked block opens only by the
// open operation, an exclusive block closes the other exclusive blocks'
// windows of its own view, hiding closes the windows and showing reopens
// them, and "CloseChildWindows" off keeps them open.
#include "edit/wintest.h"

using namespace wintest;

namespace {

void Operate(QVParentObject* block, int operation)
{
    GestureInfo info = {operation, 0, 0, 12};
    block->Gesture(&info);
}

bool Open(QVParentObject* block) { return block->GetChildView()->GetWindow() != nullptr; }

} // namespace

TEST_F(ViewWindows, ALockedBlockOpensOnlyByTheOpenOperation)
{
    QVParentObject* locked = AddBlock(view, 10, 10, 20, 20, BlockLocked);
    Operate(locked, 0);
    Operate(locked, 4);
    EXPECT_FALSE(Open(locked));
    Operate(locked, 5);
    EXPECT_TRUE(Open(locked));
    EXPECT_EQ(top->HWindow, ::GetParent(locked->GetChildView()->GetWindow()->HWindow));
    // The same operation closes it again.
    Operate(locked, 5);
    EXPECT_FALSE(Open(locked));
    EXPECT_FALSE(locked->GetBlockFlags() & BlockWindowOpen);

    QVParentObject* clicked = AddBlock(view, 60, 10, 20, 20, BlockSingleClick);
    Operate(clicked, 0);
    EXPECT_TRUE(Open(clicked));
    TApplication::DeleteCondemned();
}

TEST_F(ViewWindows, AnExclusiveBlockClosesOnlyTheOtherExclusiveWindowsOfItsView)
{
    QVParentObject* a = AddBlock(view, 10, 10, 20, 20, BlockExclusive);
    QVParentObject* b = AddBlock(view, 40, 10, 20, 20, BlockExclusive);
    QVParentObject* plain = AddBlock(view, 70, 10, 20, 20);
    QVParentObject* deep = AddBlock(plain->GetChildView(), 10, 10, 20, 20, BlockExclusive);
    b->OpenChildWindow();
    plain->OpenChildWindow();
    deep->OpenChildWindow();
    ASSERT_TRUE(Open(b) && Open(plain) && Open(deep));
    a->OpenChildWindow();
    EXPECT_TRUE(Open(a));
    EXPECT_FALSE(Open(b));
    EXPECT_TRUE(Open(plain));
    EXPECT_TRUE(Open(deep));
    TApplication::DeleteCondemned();
}

TEST_F(ViewWindows, ClosingAParentWindowClosesItsBlocksWindowsAndReopeningRestoresThem)
{
    QVParentObject* outer = AddBlock(view, 10, 10, 20, 20);
    QVParentObject* inner = AddBlock(outer->GetChildView(), 10, 10, 20, 20);
    outer->OpenChildWindow();
    inner->OpenChildWindow();
    ASSERT_TRUE(Open(outer) && Open(inner));
    HWND innerWindow = inner->GetChildView()->GetWindow()->HWindow;

    outer->CloseChildWindow();
    EXPECT_FALSE(Open(outer));
    EXPECT_FALSE(Open(inner));
    EXPECT_FALSE(::IsWindow(innerWindow));
    // Remembered open while its view is hidden.
    EXPECT_TRUE(inner->GetBlockFlags() & BlockWindowOpen);
    TApplication::DeleteCondemned();

    outer->OpenChildWindow();
    EXPECT_TRUE(Open(outer));
    EXPECT_TRUE(Open(inner));
    TApplication::DeleteCondemned();
}

TEST_F(ViewWindows, WithCloseChildWindowsOffHidingLeavesTheWindowOpen)
{
    IniWriteString("Tolmir", "CloseChildWindows", "False");
    QVParentObject* outer = AddBlock(view, 10, 10, 20, 20);
    QVParentObject* inner = AddBlock(outer->GetChildView(), 10, 10, 20, 20);
    outer->OpenChildWindow();
    inner->OpenChildWindow();
    QVWindow* innerWindow = inner->GetChildView()->GetWindow();
    ASSERT_NE(nullptr, innerWindow);
    outer->CloseChildWindow();
    EXPECT_FALSE(Open(outer));
    EXPECT_TRUE(Open(inner));
    EXPECT_EQ(innerWindow, inner->GetChildView()->GetWindow());
    EXPECT_TRUE(::IsWindow(innerWindow->HWindow));
    TApplication::DeleteCondemned();
}

TEST_F(ViewWindows, ANestedWindowClosesItselfAndGoesAtTheNextIdlePoint)
{
    QVParentObject* block = AddBlock(view, 10, 10, 20, 20);
    QVWindow* w = OpenChild(block);
    ASSERT_NE(nullptr, w);
    // Its own system menu's Close: the handler runs inside the window.
    ::SendMessageA(w->HWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(Open(block));
    EXPECT_FALSE(block->GetBlockFlags() & BlockWindowOpen);
    EXPECT_TRUE(TApplication::IsCondemned(w));
    TApplication::DeleteCondemned();
    EXPECT_FALSE(TApplication::IsCondemned(w));
    // Without privilege bit 1 it stays.
    w = OpenChild(block);
    testenv::LogOnLevel(0);
    ::SendMessageA(w->HWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(Open(block));
}

TEST_F(ViewWindows, TheConfigurationsWindowTakesItsNestedWindowsAlong)
{
    QVParentObject* outer = AddBlock(view, 10, 10, 20, 20);
    QVParentObject* inner = AddBlock(outer->GetChildView(), 10, 10, 20, 20);
    IniWriteString("Tolmir", "CloseChildWindows", "False");
    outer->OpenChildWindow();
    inner->OpenChildWindow();
    ASSERT_TRUE(Open(inner));
    // Closing the configuration's window closes the configuration and every window in it.
    config->CloseWindow();
    TApplication::DeleteCondemned();
    EXPECT_EQ(nullptr, GetCurrentConfiguration());
    config = nullptr;
}
