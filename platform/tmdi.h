// MDI: the frame makes an MDICLIENT window as its client; the children are
// made through WM_MDICREATE on the client. DefFrameProc and DefMDIChildProc
// are the default procedures of the frame and of the children.
#pragma once
#include "platform/tframe.h"

class TMDIChild;

// The windowing library's predefined commands: exit, and the arrangement of
// the MDI children.
enum : UINT {
    CM_EXIT = 24310,
    CM_CASCADECHILDREN = 24361,
    CM_TILECHILDREN = 24362,
    CM_TILECHILDRENHORIZ = 24363,
    CM_ARRANGEICONS = 24364,
};

class TMDIClient : public virtual TWindow {
public:
    explicit TMDIClient(TModule* module = nullptr);
    ~TMDIClient() override;

    // The active child's object (null when none or not one of ours).
    TMDIChild* GetActiveMDIChild(bool* maximized = nullptr);
    HWND GetActiveMDIChildHandle(bool* maximized = nullptr);
    // Asks every child whether it may close; when all agree, destroys them.
    virtual bool CloseChildren();
    void CascadeChildren(UINT how = 0) { ::SendMessageA(HWindow, WM_MDICASCADE, how, 0); }
    void TileChildren(UINT how = MDITILE_VERTICAL) { ::SendMessageA(HWindow, WM_MDITILE, how, 0); }
    void ArrangeIcons() { ::SendMessageA(HWindow, WM_MDIICONARRANGE, 0, 0); }

    bool PreProcessMsg(MSG& msg) override;

    // Window-list items of the window menu are numbered from here.
    static constexpr UINT FirstChildId = 32001;

protected:
    const char* GetClassName() override;
    HWND PerformCreate(HMENU menuOrId) override;
};

class TMDIFrame : public virtual TFrameWindow {
public:
    // No client given: a TMDIClient is made. The frame owns its client.
    TMDIFrame(const char* title, TResId menuResId, TMDIClient* clientWnd = nullptr, TModule* module = nullptr);
    ~TMDIFrame() override;

    TMDIClient* GetClientWindow() const { return Client; }
    // Through WM_MDISETMENU, with the window menu found by FindChildMenu;
    // null removes the menu bar.
    bool SetMenu(HMENU newMenu) override;
    // The popup that lists the children: the one titled "Window".
    virtual HMENU FindChildMenu(HMENU menu);

protected:
    TMDIFrame();
    void Init(TMDIClient* clientWnd, TResId menuResId);
    const char* GetClassName() override;
    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    HWND GetCommandTarget() override;

    void EvSize(UINT sizeType, const TSize& size) { DefaultProcessing(); }
    void EvSetFocus(HWND) { DefaultProcessing(); }
    void CmExit();
    void CmCascadeChildren();
    void CmTileChildren();
    void CmTileChildrenHoriz();
    void CmArrangeIcons();

private:
    friend class TMDIClient;
    TMDIClient* Client = nullptr;
    DECLARE_RESPONSE_TABLE(TMDIFrame);
};

class TMDIChild : public virtual TFrameWindow {
public:
    TMDIChild(TMDIClient& parent, const char* title = nullptr, TWindow* clientWnd = nullptr,
              bool shrinkToClient = false, TModule* module = nullptr);
    ~TMDIChild() override;

    // Through WM_MDIDESTROY on the client.
    void Destroy(int retVal = 0) override;
    // Makes this the active child.
    void Activate();
    // The child's accelerators translated for the MDI frame, whose command
    // routing brings them back to the active child; then the frame window's.
    bool PreProcessMsg(MSG& msg) override;

protected:
    TMDIChild();
    void Init();
    const char* GetClassName() override;
    HWND PerformCreate(HMENU menuOrId) override;
    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

    void EvMDIActivate(HWND activated, HWND deactivated) { DefaultProcessing(); }
    void EvSetFocus(HWND lostFocus);

    DECLARE_RESPONSE_TABLE(TMDIChild);
};
