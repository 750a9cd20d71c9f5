/*
 * Places windows and message boxes relative to the main frame and forwards help and close requests
 * to it. The position and owner rules take the frame's handle as an argument, and thin wrappers
 * supply the current one.
 */
#include "link/winhelp.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/qverror.h"

void CenterWindowOver(HWND window, HWND mainWindow)
{
    if (!window) return;
    int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
    RECT ref = {0, 0, sw, sh};
    if (mainWindow && mainWindow != window && !::IsIconic(mainWindow) && !::IsZoomed(mainWindow))
        ::GetWindowRect(mainWindow, &ref);
    RECT r;
    ::GetWindowRect(window, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = ref.left + ((ref.right - ref.left) - w) / 2;
    int y = ref.top + ((ref.bottom - ref.top) - h) / 2;
    // The left and top limits come last, so a window larger than the screen keeps its top left
    // corner visible: width 1200 on a 1024 screen gives x = -88, then -176, then 0.
    if (x > sw - w) x = sw - w;
    if (x < 0) x = 0;
    if (y > sh - h) y = sh - h;
    if (y < 0) y = 0;
    ::MoveWindow(window, x, y, w, h, FALSE);
}

void CenterWindow(HWND window) { CenterWindowOver(window, GetMainWindowHandle()); }

HWND ChooseMessageBoxOwner(HWND owner, HWND mainWindow, HWND focus)
{
    if (owner) return owner;
    if (focus && mainWindow && ::IsChild(mainWindow, focus)) return focus;
    return mainWindow;
}

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT flags)
{
    HWND box = ChooseMessageBoxOwner(owner, GetMainWindowHandle(), ::GetFocus());
    return CallMessageBox(box, flags, caption ? caption : PersonalityName(), text ? text : "");
}

void ShowHelpTopic(const char* keyword)
{
    if (MainFrameWindow) FrameHelpOnKeyword(MainFrameWindow, keyword);
}

void CloseMainWindow()
{
    // Posted, not sent, so the caller returns before the frame starts to close.
    if (MainFrameWindow) ::PostMessageA(GetFrameWindowHandle(MainFrameWindow), WM_CLOSE, 0, 0);
}
