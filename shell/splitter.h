// The thin bar between the tree view and the MDI client: dragged with the
// left button it sets the tree view's width. While it is dragged only an
// inverted outline moves across the screen; the panes are laid out once, at
// the release.
#pragma once
#include "platform/twindow.h"

class QVFrameWindow;

class QVSplitter : public TWindow {
public:
    QVSplitter(TWindow* parent, QVFrameWindow* frame, TWindow* leftPane, TWindow* rightPane);
    ~QVSplitter() override;

    int Width() const { return width; }
    // The screen x a drag may reach: margin pixels inside the frame's
    // remembered placement, or inside the screen while it is maximised.
    static int ClampX(int x, bool maximised, int frameX, int frameW, int screenW, int margin);

protected:
    const char* GetClassName() override { return "QVSplitter"; }
    void GetWindowClass(WNDCLASSA& wc) override;
    void EvLButtonDown(UINT keys, const TPoint& point);
    void EvMouseMove(UINT keys, const TPoint& point);
    void EvLButtonUp(UINT keys, const TPoint& point);
    void EvSize(UINT sizeType, const TSize& size);
    void EvMove(const TPoint& origin);

private:
    int width;
    int margin = 50;
    int anchorX = 0;
    int lastX = 0;
    BYTE dragging = 0;
    BYTE frameMaximised = 0;
    RECT outline = {0, 0, 0, 0};
    HDC screenDC = nullptr;
    HCURSOR cursor;
    QVFrameWindow* frame;
    TWindow* leftPane;
    TWindow* rightPane;

    DECLARE_RESPONSE_TABLE(QVSplitter);
};

// The program's splitter, or null.
QVSplitter* GetSplitter();
