// The configuration's window: the QVMDIChildWindow of its top view in the
// main frame's MDI client.
#include "config/cfgwin.h"
#include "config/config.h"
#include "edit/window.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"

namespace {
// Null unless the main frame is an MDI frame whose client already has a window handle, since a
// child window cannot be created without it.
TMDIClient* FrameClient()
{
    HWND frame = GetFrameWindowHandle(MainFrameWindow);
    TMDIFrame* mdi = dynamic_cast<TMDIFrame*>(TWindow::GetWindowPtr(frame));
    TMDIClient* client = mdi ? mdi->GetClientWindow() : nullptr;
    return client && client->HWindow ? client : nullptr;
}
} // namespace

QVMDIChildWindow* CreateConfigWindow(QVView* view, QVConfig* config)
{
    TMDIClient* client = FrameClient();
    if (!client) return nullptr;
    QVMDIChildWindow* window = new QVMDIChildWindow(client, view, config);
    // The style has to be set before Create, which makes the window from Attr.
    if (FrameIsMaximizeView()) window->Attr.Style |= WS_MAXIMIZE;
    if (!window->Create()) {
        // The view stays with the caller when creation fails, so the window lets go of it before
        // it is deleted.
        window->ForgetView();
        delete window;
        return nullptr;
    }
    window->Activate();
    return window;
}

void ConfigWindowToTop(QVMDIChildWindow* window)
{
    if (!window || !window->HWindow) return;
    // Raising an iconic window would leave it iconic, so it is restored first.
    if (window->IsIconic()) window->Show(SW_RESTORE);
    window->BringWindowToTop();
    window->Activate();
    window->SetFocus();
}

void ConfigWindowFocus(QVMDIChildWindow* window)
{
    if (window && window->HWindow) window->SetFocus();
}

void ConfigWindowClose(QVMDIChildWindow* window)
{
    if (window && window->HWindow) window->CloseWindow(0);
}

void DeleteConfigWindow(QVMDIChildWindow* window) { delete window; }

HWND ConfigWindowHandle(QVMDIChildWindow* window) { return window ? window->HWindow : nullptr; }

void ConfigWindowSetTitle(QVMDIChildWindow* window, const char* title)
{
    // A null title becomes an empty caption.
    if (window) window->SetCaption(title ? title : "");
}
