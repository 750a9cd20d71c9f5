// Window properties of a child view (commands 153 to 155): the placement
// modes changed and the window made again to read them.
#include "edit/viewwprop.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "document/viewsvc.h"
#include "edit/window.h"
#include "link/winhelp.h"

namespace {
// Entry i pairs with states[i] in SetupWindow and CmOk, and with the array built in
// CmWindowProperties. Index 3 is therefore the button for sizeMode 1 and index 4 the one for
// sizeMode 0, the reverse of their ids.
const int StateIds[6] = {WindowPosAuto, WindowPosRemember, WindowPosFixed, WindowNotSizeable, WindowSizeable,
                         WindowAutoSizeNow};

bool RunWindowDialog(QVWindow* window, int* states)
{
    WindowDialog dialog(window, states);
    return dialog.Execute() == IDOK;
}

void FocusWindow(QVWindow* window)
{
    if (HWND h = WindowHandle(window)) ::SetFocus(h);
}
} // namespace

HWND WindowHandle(QVWindow* window) { return window ? window->HWindow : nullptr; }

DEFINE_RESPONSE_TABLE1(WindowDialog, TDialog)
    EV_COMMAND(WindowPropertiesHelp, CmHelp),
END_RESPONSE_TABLE;

WindowDialog::WindowDialog(TWindow* parent, int* s) : TDialog(parent, "WINDOW_PROPERTIES_DIALOG"), states(s) {}

void WindowDialog::SetupWindow()
{
    TDialog::SetupWindow();
    for (int i = 0; i < 6; ++i) CheckDlgButton(StateIds[i], states[i] ? BST_CHECKED : BST_UNCHECKED);
    CenterWindow(HWindow);
}

void WindowDialog::CmOk()
{
    // The buttons are read before the base call ends the dialog. On Cancel this never runs, and
    // the caller's array keeps what it held.
    for (int i = 0; i < 6; ++i) states[i] = IsDlgButtonChecked(StateIds[i]) == BST_CHECKED;
    TDialog::CmOk();
}

void WindowDialog::CmHelp() { ShowHelpTopic("Window Properties Dialog"); }

UndoEditWindowPropertiesObject::UndoEditWindowPropertiesObject(QVView* v, const char* d, int m)
    : UndoObject(v, QVObjectList(), d, m)
{
    // The values come from the view as it stands now, so the record has to be built before any
    // mode is changed.
    TSize size = v->WindowSize();
    TPoint at = v->WindowPosition();
    w = size.cx;
    h = size.cy;
    x = at.x;
    y = at.y;
    positionMode = v->PositionMode();
    sizeMode = v->SizeMode();
}

void UndoEditWindowPropertiesObject::Undo()
{
    if (view) view->RestoreWindowPlacement(w, h, x, y, positionMode, sizeMode, static_cast<int>(mode));
}

// Not while a drag or typing runs: making the window again would pull it out
// from under the gesture.
bool QVView::CanEditWindowProperties() { return window && owner && GetViewMode() == MODE_EDIT && !IsBusy(); }

void QVView::CmWindowProperties()
{
    if (!CanEditWindowProperties()) return;
    // With positionMode 1 and sizeMode 0 this gives {0, 1, 0, 0, 1, 0}. The last entry is an
    // action, not a stored state, so its box starts clear.
    int states[6] = {positionMode == 0, positionMode == 1, positionMode == 2, sizeMode == 1, sizeMode == 0, 0};
    bool ok = RunWindowDialog(window, states);
    if (ok) {
        AddUndo(new UndoEditWindowPropertiesObject(this, "Window Properties", GetViewMode()));
        // Only automatic placement or sizing the window now makes the window again. Switching to
        // position mode 1 or 2, or changing the size mode alone, leaves the open window in place.
        bool recreate = false;
        if (states[0]) {
            positionMode = 0;
            recreate = true;
        } else if (states[1]) {
            positionMode = 1;
        } else if (states[2]) {
            positionMode = 2;
        }
        if (states[3]) sizeMode = 1;
        else if (states[4]) sizeMode = 0;
        if (states[5]) {
            AutoSizeWindow();
            recreate = true;
        }
        if (recreate) RecreateWindow();
    }
    // The member is read again here because RecreateWindow may have run since the dialog was
    // opened on it.
    FocusWindow(window);
}

void QVView::CmWindowPrepare()
{
    if (!CanEditWindowProperties()) return;
    AddUndo(new UndoEditWindowPropertiesObject(this, "Window Prepare", GetViewMode()));
    positionMode = 0;
    sizeMode = 1;
    AutoSizeWindow();
    RecreateWindow();
}

void QVView::CmWindowUnprepare()
{
    if (!CanEditWindowProperties()) return;
    AddUndo(new UndoEditWindowPropertiesObject(this, "Window Un-Prepare", GetViewMode()));
    positionMode = 0;
    sizeMode = 0;
    AutoSizeWindow();
    RecreateWindow();
}

void QVView::RestoreWindowPlacement(long w, long h, long x, long y, long position, long size, int mode)
{
    // The mode is entered first, so the saved values are written over whatever that step does to
    // them. Reopening comes last, when all six fields are back.
    OpenInMode(mode);
    windowWidth = w;
    windowHeight = h;
    windowX = x;
    windowY = y;
    positionMode = position;
    sizeMode = size;
    RecreateWindow();
}

void QVView::RecreateWindow()
{
    CloseWindow();
    OpenWindow();
    FocusWindow(window);
}
