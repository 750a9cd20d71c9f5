// The frame's 18-field status bar.
#pragma once
#include "platform/rwstring.h"
#include "platform/twindow.h"
#include <commctrl.h>

enum { SB_NUM_FIELDS = 18 };

class QVStatusBar : public TWindow {
public:
    struct Field {
        RWCString text;
        // Includes the padding. The last field's width is overwritten by Layout once the window
        // exists.
        int width = 0;
        // In the bar's client pixels, derived by Layout from the widths.
        RECT rect = {0, 0, 0, 0};
        int align = 0; // 0 left, 1 centred, 2 right
        int flag = 0;  // 1: the text in red
        // Index into the image list; 0 draws nothing and takes no room.
        int image = 0;
    };
    explicit QVStatusBar(TWindow* parent);
    ~QVStatusBar() override;

    void SetField(int f, const char* text, int image, int flag);
    void Recalc();
    const Field& GetField(int f) const { return fields[f]; }
    int BarHeight() const { return Attr.H; }

    // The one status bar, none before the frame makes it.
    static QVStatusBar* Instance;

protected:
    const char* GetClassName() override { return "QVStatusBar"; }
    void GetWindowClass(WNDCLASSA& wc) override;
    void SetupWindow() override;
    void Paint(TDC& dc, bool erase, TRect& rect) override;
    void EvSize(UINT sizeType, const TSize& size);

private:
    bool Measure(Field& f, bool shrink);
    void ShowMessageAsTitle();
    void Layout();
    // Made in SetupWindow and freed by the destructor; until then a picture is counted in the
    // width but not drawn.
    HIMAGELIST images = nullptr;
    Field fields[SB_NUM_FIELDS];
    DECLARE_RESPONSE_TABLE(QVStatusBar);
};

void RecalcStatusBar();
