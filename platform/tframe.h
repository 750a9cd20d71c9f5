// A frame window: a top-level (or child) window with a menu, accelerators and
// an optional client window that fills it. Commands from its menu and
// accelerators are offered first to the window that holds the focus inside
// the frame (and that window's parents), then to the frame's own table.
#pragma once
#include "platform/twindow.h"

class TFrameWindow : public virtual TWindow {
public:
    TFrameWindow(TWindow* parent, const char* title = nullptr, TWindow* clientWnd = nullptr,
                 bool shrinkToClient = false, TModule* module = nullptr);
    ~TFrameWindow() override;

    TWindow* GetClientWindow() const { return ClientWnd; }
    // Makes the window the client (its former client is no longer one).
    virtual TWindow* SetClientWindow(TWindow* clientWnd);

    // Loads the menu resource and shows it (Attr.Menu before creation).
    virtual bool AssignMenu(TResId menuResId);
    // Shows the menu; the caller keeps owning it. Null removes the menu bar.
    virtual bool SetMenu(HMENU newMenu);

    LRESULT EvCommand(UINT id, HWND hWndCtl, UINT notifyCode) override;
    void EvCommandEnable(TCommandEnabler& ce) override;

protected:
    TFrameWindow();
    void Init(TWindow* clientWnd, bool shrinkToClient);
    const char* GetClassName() override;
    void SetupWindow() override;

    // The window that commands are passed to first: the focus when it lies
    // inside the frame, else null.
    virtual HWND GetCommandTarget();

    void EvSize(UINT sizeType, const TSize& size);
    void EvSetFocus(HWND lostFocus);
    void EvInitMenuPopup(HMENU popup, UINT index, bool sysMenu);

    TWindow* ClientWnd = nullptr;
    bool ShrinkToClient = false;

private:
    HMENU LoadedMenu = nullptr; // the menu AssignMenu loaded
    void LayoutClient();

    DECLARE_RESPONSE_TABLE(TFrameWindow);
};
