// The configuration's window: until the view windows arrive, a plain MDI
// child of the main frame's client that carries the configuration's title,
// makes its configuration current when activated and tells it when it goes.
#include "config/cfgwin.h"
#include "config/config.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "platform/tmdi.h"

class QVMDIChildWindow : public TMDIChild {
public:
    QVMDIChildWindow(TMDIClient& client, QVView* view, QVConfig* config)
        : TWindow(&client, config ? config->GetName().data() : ""), TFrameWindow(&client, config ? config->GetName().data() : ""),
          TMDIChild(client, config ? config->GetName().data() : ""), view(view), config(config)
    {
    }
    ~QVMDIChildWindow() override
    {
        // Deleted by its configuration, which has already let it go.
        config = nullptr;
        if (HWindow) Destroy(0);
    }
    QVView* GetView() const { return view; }

    // Asks the configuration; a discard answer closes as well.
    bool CanClose() override { return !config || config->CanClose() != 0; }

protected:
    void CleanupWindow() override
    {
        QVConfig* c = config;
        config = nullptr;
        view = nullptr;
        TMDIChild::CleanupWindow();
        // The configuration may be deleted here; nothing of it is used after.
        if (c) c->WindowDestroyed(this);
    }
    void EvMDIActivate(HWND activated, HWND deactivated)
    {
        TMDIChild::EvMDIActivate(activated, deactivated);
        if (activated == HWindow && config) config->MakeCurrent();
    }

private:
    QVView* view;
    QVConfig* config;
    DECLARE_RESPONSE_TABLE(QVMDIChildWindow);
};

DEFINE_RESPONSE_TABLE1(QVMDIChildWindow, TMDIChild)
    EV_WM_MDIACTIVATE,
END_RESPONSE_TABLE;

namespace {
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
    QVMDIChildWindow* window = new QVMDIChildWindow(*client, view, config);
    if (FrameIsMaximizeView()) window->Attr.Style |= WS_MAXIMIZE;
    if (!window->Create()) {
        delete window;
        return nullptr;
    }
    window->Show(SW_SHOW);
    window->Activate();
    return window;
}

void ConfigWindowToTop(QVMDIChildWindow* window)
{
    if (!window || !window->HWindow) return;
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
    if (window) window->SetCaption(title ? title : "");
}
