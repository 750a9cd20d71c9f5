// What the view-window tests share: a main frame with a new configuration
// shown in its MDI window, a user of the level the test picks, blocks with
// child views, and a rectangle that fills itself with one colour.
#pragma once
#include "config/cfgmgr.h"
#include "config/cfgtest.h"
#include "config/config.h"
#include "document/objparnt.h"
#include "document/objprety.h"
#include "document/objrect.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "edit/objmenu.h"
#include "edit/viewedit.h"
#include "edit/window.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "platform/tapp.h"
#include "platform/tdc.h"
#include "qv/qvini.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wintest {

// A rectangle painted solid in its colour.
class Fill : public QVRectangleObject {
public:
    Fill(long px, long py, long w, long h, COLORREF c) : colour(c)
    {
        x = px;
        y = py;
        width = w;
        height = h;
    }
    short GetShortHand() const override { return 0; }
    QVObject* NewInstance() override { return new Fill(0, 0, 0, 0, colour); }
    void Place(long px, long py, long w, long h)
    {
        x = px;
        y = py;
        width = w;
        height = h;
    }
    void Paint(PaintInfo* info) override
    {
        HBRUSH b = ::CreateSolidBrush(colour);
        RECT r = {(LONG)x, (LONG)y, (LONG)(x + width), (LONG)(y + height)};
        ::FillRect(*info->dc, &r, b);
        ::DeleteObject(b);
    }
    COLORREF colour;
};

inline void Pump()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!TApplication::Current() || !TApplication::Current()->ProcessAppMsg(msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

inline void Send(INPUT& in) { ::SendInput(1, &in, sizeof in); }

// The real mouse and keyboard, through the system's input queue.
inline INPUT MouseMove(const TPoint& screen)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    in.mi.dx = static_cast<LONG>((screen.x * 65536L + w / 2) / w);
    in.mi.dy = static_cast<LONG>((screen.y * 65536L + h / 2) / h);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return in;
}

inline bool PointerAt(const TPoint& screen)
{
    POINT p;
    ::GetCursorPos(&p);
    return p.x == screen.x && p.y == screen.y;
}

// Moves the pointer and waits until it rests there. Wine warps the X pointer
// and can later hear from the X server about an earlier warp, which puts its
// own copy of the position back where the pointer was. For 100 ms after a
// change it trusts that copy, then asks the X server: once the position has
// held for longer, the X server is there, and the move is sent once more so
// that Wine's copy is where the X server is.
inline void MouseTo(const TPoint& screen)
{
    INPUT in = MouseMove(screen);
    Send(in);
    DWORD since = ::GetTickCount();
    EXPECT_TRUE(testenv::PumpUntil([&] {
        if (!PointerAt(screen)) since = ::GetTickCount();
        return ::GetTickCount() - since > 150;
    }, 10000)) << screen.x << "," << screen.y;
    Send(in);
    EXPECT_TRUE(testenv::PumpUntil([&] { return PointerAt(screen); }, 10000)) << screen.x << "," << screen.y;
}

inline void Button(bool down)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    Send(in);
}

inline void Key(WORD vk, bool down)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    Send(in);
}

// Until the input sent so far has been handled: the queue holds none.
inline void Drain()
{
    EXPECT_TRUE(testenv::PumpUntil([] { return (HIWORD(::GetQueueStatus(QS_INPUT)) & QS_INPUT) == 0; }, 10000));
    Pump();
}

class ViewWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::ClearMessageBoxes();
        IniWriteString("Tolmir", "ZoomPercent", nullptr);
        IniWriteString("Tolmir", "StrictZOrder", nullptr);
        IniWriteString("Tolmir", "CloseChildWindows", nullptr);
        IniWriteString("Tolmir", "MaximizeView", "False");
        IniWriteString("Tolmir", "LastViewDirectory", dir.path().c_str());
        ResetCurrentZoom();
        QVMDIChildWindow::ResetCascade();
        ResetViewCommandLayer();
        viewtest::RegisterTestClasses();
        QVParentObject::ClassInit();
        testenv::LogOnLevel(4);
        SetGlobalMode(MODE_GESTURE);
        ConfigManagerInit();
        config = NewConfiguration();
        ASSERT_NE(nullptr, config);
        view = config->GetView();
        top = config->GetWindow();
        ASSERT_NE(nullptr, top);
        ASSERT_TRUE(top->HWindow);
        // A plain, restored window of a known size in the client.
        if (top->IsZoomed()) top->Show(SW_RESTORE);
        Pump();
    }
    void TearDown() override
    {
        SetGlobalMode(MODE_GESTURE);
        if (::GetCapture()) ::ReleaseCapture();
        IniWriteString("Tolmir", "LastViewDirectory", nullptr);
        IniWriteString("Tolmir", "MaximizeView", nullptr);
        testenv::LogOnLevel(4);
    }

    QVParentObject* AddBlock(QVView* into, long x, long y, long w, long h, unsigned short flags = 0)
    {
        QVParentObject* b = new QVParentObject;
        b->SetFlags(PrettyFixedSize);
        b->SetFixedSize(w, h);
        b->Place(x, y);
        b->UpdateSize();
        b->SetBlockFlags(flags);
        QVObjectList list = viewtest::ListOf({b});
        into->InsertObjects(list);
        return b;
    }
    // The window of a block's child view, opened.
    QVWindow* OpenChild(QVParentObject* block)
    {
        block->OpenChildWindow();
        return block->GetChildView()->GetWindow();
    }
    // A window's rectangle in its parent's client coordinates.
    static TRect InParent(const QVWindow* w)
    {
        TRect r = w->GetWindowRect();
        TPoint a = r.TopLeft(), b(r.right, r.bottom);
        ::ScreenToClient(::GetParent(w->HWindow), &a);
        ::ScreenToClient(::GetParent(w->HWindow), &b);
        return TRect(a.x, a.y, b.x, b.y);
    }
    // Sizes the window so that its client area is w by h pixels.
    static void SetClientSize(QVWindow* w, int cw, int ch)
    {
        TSize s = QVWindow::ClientToWindowSize(TSize(cw, ch));
        ::SetWindowPos(w->HWindow, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    cfgtest::FrameScope frame;
    testenv::TempDir dir;
    QVConfig* config = nullptr;
    QVView* view = nullptr;
    QVMDIChildWindow* top = nullptr;
};

} // namespace wintest
