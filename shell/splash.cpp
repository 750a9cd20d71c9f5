/*
 * Shows the splash box during start-up and the about box with its animated buttons. The pictures
 * are painted in owner-draw handlers: the splash stretches the logo onto its button, and the about
 * box passes each draw request to the animation behind that button. In the about box a timer just
 * invalidates buttons; the resulting draw loads or picks the next frame and moves the animation
 * on. Palettes are selected through a small scope object that must end before its device context
 * is deleted.
 */
#include "shell/splash.h"
#include "document/bitmap.h"
#include "document/palette.h"
#include "link/qvglobal.h"
#include "link/winhelp.h"
#include "shell/frame.h"
#include "platform/seams.h"
#include <cstdio>

namespace {

QVSplashWindow* g_splash = nullptr;

constexpr int LogoButton = 130;
constexpr int AnimationButton = 105;
constexpr int FirstHipButton = 101;
constexpr UINT_PTR AboutTimer = 100;
constexpr unsigned HipTick = 50;

// The five identity texts in the statics 100 to 104.
void SetIdentityTexts(TWindow& box)
{
    box.SetDlgItemText(100, PersonalityName());
    box.SetDlgItemText(101, ReleaseName());
    box.SetDlgItemText(102, AboutNoticeText());
    box.SetDlgItemText(103, RightsText());
    box.SetDlgItemText(104, BuildDateText().data());
}

// The cache answers a stand-in picture for a missing file; the logo leaves
// its button blank instead.
bool ProgramBitmapExists(const RWCString& name)
{
    RWCString path = name;
    if (HiColorBitmaps()) {
        PathInHiColorDirectory(path);
        if (FileExists(path)) return true;
        // PathInHiColorDirectory changed the path in place, so the fallback starts again from the
        // bare name.
        path = name;
    }
    PathInBitmapDirectory(path);
    return FileExists(path);
}

// key names the setting that can replace base, the start of the frame file names; interval is the
// time per frame in milliseconds.
struct HipAnimation { const char* key; const char* base; unsigned interval; };
const HipAnimation HipAnimations[9] = {
    {"HipBase1", "hap", 190}, {"HipBase2", "hep", 130}, {"HipBase3", "hip", 220},
    {"HipBase4", "hop", 250}, {"HipBase5", "about", 100}, {"HipBase6", "hup", 390},
    {"HipBase7", "hyp", 171}, {"HipBase8", "heep", 170}, {"HipBase9", "hoop", 240},
};

// Selects and realises the shared palette in a dc for the life of the object.
class PaletteIn {
public:
    explicit PaletteIn(HDC d) : dc(d), old(nullptr)
    {
        // Without a shared palette, old stays null and the destructor has nothing to put back.
        if (HPALETTE p = GetAppPalette()) {
            old = ::SelectPalette(dc, p, FALSE);
            ::RealizePalette(dc);
        }
    }
    ~PaletteIn()
    {
        if (old) ::SelectPalette(dc, old, FALSE);
    }
    // A copy would put the old palette back a second time, perhaps into a context already deleted.
    PaletteIn(const PaletteIn&) = delete;
    PaletteIn& operator=(const PaletteIn&) = delete;
private:
    HDC dc;
    HPALETTE old;
};

} // namespace

// ---------------------------------------------------------------- logo

LogoBitmap::LogoBitmap() : bitmap(nullptr)
{
    RWCString name = GetLogoFileName();
    // The pointer stays null when there is no name or no file, and the destructor then releases
    // nothing.
    if (!name.isNull() && ProgramBitmapExists(name)) bitmap = GetProgramBitMap(name.data(), 0xFFFFFF);
}

LogoBitmap::~LogoBitmap()
{
    if (bitmap) ReleaseBitMap(bitmap);
}

// ---------------------------------------------------------------- splash

DEFINE_RESPONSE_TABLE1(QVSplashWindow, QVPMDialog)
    EV_WM_DRAWITEM,
END_RESPONSE_TABLE;

QVSplashWindow::QVSplashWindow() : QVPMDialog(nullptr, "SPLASH_DIALOG") {}

QVSplashWindow::~QVSplashWindow() {}

void QVSplashWindow::SetupWindow()
{
    SetIdentityTexts(*this);
    QVPMDialog::SetupWindow();
    Show(SW_SHOW);
    UpdateWindow();
}

void QVSplashWindow::EvDrawItem(UINT id, DRAWITEMSTRUCT& item)
{
    if (id != LogoButton) {
        DefaultProcessing();
        return;
    }
    HDC mem = ::CreateCompatibleDC(item.hDC);
    if (!mem) return;
    {
        // The inner block puts both old palettes back before the memory context is deleted.
        PaletteIn screenPalette(item.hDC);
        PaletteIn memoryPalette(mem);
        const RECT& r = item.rcItem;
        StretchBitMap(logo.Get(), item.hDC, r.left, r.top, r.right, r.bottom, mem);
    }
    ::DeleteDC(mem);
}

void ShowSplash()
{
    if (g_splash) return;
    g_splash = new QVSplashWindow;
    // If the window can't be created the pointer returns to null, so start-up goes on without a
    // splash and a later call may try again.
    if (!g_splash->Create()) {
        delete g_splash;
        g_splash = nullptr;
    }
}

void CloseSplash()
{
    if (!g_splash) return;
    QVSplashWindow* splash = g_splash;
    // Cleared before the window is destroyed, so GetSplashWindowHandle doesn't answer a window
    // that is closing.
    g_splash = nullptr;
    splash->Destroy(IDCANCEL);
    delete splash;
}

HWND GetSplashWindowHandle() { return g_splash ? g_splash->HWindow : nullptr; }

// ---------------------------------------------------------------- animation

QVAnimatedBitmap::QVAnimatedBitmap(const RWCString& base, unsigned ms)
    : frame(0), complete(0), interval(ms), elapsed(0), basePath(base)
{
    frames.reserve(64);
}

QVAnimatedBitmap::~QVAnimatedBitmap()
{
    for (HBITMAP b : frames) ::DeleteObject(b);
}

void QVAnimatedBitmap::Draw(HDC dc, HWND control)
{
    // While loading, frame is also the number of the next file. With files 00 to 02, three draws
    // load and show them; the fourth finds no 03, marks the set complete and starts again at 00.
    // If 00 itself is missing, there is nothing to draw.
    if (!complete) {
        char number[16];
        std::snprintf(number, sizeof number, "%02i.bmp", frame);
        HBITMAP b = LoadDIBFile((basePath + number).data());
        if (b) {
            frames.push_back(b);
        } else {
            complete = 1;
            frame = 0;
        }
    }
    if (!frames.empty()) {
        HBITMAP b = frames[static_cast<size_t>(frame)];
        BITMAP info = {};
        ::GetObjectA(b, sizeof info, &info);
        RECT r = {};
        ::GetClientRect(control, &r);
        HDC mem = ::CreateCompatibleDC(dc);
        if (mem) {
            {
                PaletteIn screenPalette(dc);
                PaletteIn memoryPalette(mem);
                HGDIOBJ old = ::SelectObject(mem, b);
                int oldMode = ::SetStretchBltMode(dc, COLORONCOLOR);
                ::StretchBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, mem, 0, 0, info.bmWidth, info.bmHeight,
                             SRCCOPY);
                // The context belongs to the caller, so its stretch mode is put back.
                if (oldMode) ::SetStretchBltMode(dc, oldMode);
                // A bitmap can't be deleted while selected, and the destructor deletes these, so
                // it is taken out of the context here.
                if (old) ::SelectObject(mem, old);
            }
            ::DeleteDC(mem);
        }
        ++frame;
        // No wrap before the set is complete: until then, the index past the end names the file to
        // load next.
        if (complete && static_cast<size_t>(frame) >= frames.size()) frame = 0;
    }
    // The remainder is kept so that the average speed stays right. At 190 ms with ticks of 50, the
    // draw comes at 200 and leaves 10; four ticks later 210 leaves 20. In the plain about box
    // nothing adds time, so elapsed stays 0.
    if (elapsed >= interval) elapsed -= interval;
}

// ---------------------------------------------------------------- about

DEFINE_RESPONSE_TABLE1(QVAboutWindow, TDialog)
    EV_WM_TIMER,
    EV_WM_DRAWITEM,
END_RESPONSE_TABLE;

QVAboutWindow::QVAboutWindow(TWindow* parent, bool hide)
    : TDialog(parent, hide ? "HIP_DIALOG" : "ABOUT_DIALOG"), hidden(hide ? 1 : 0)
{
    animations.reserve(64);
}

QVAboutWindow::~QVAboutWindow() {}

void QVAboutWindow::SetupWindow()
{
    TDialog::SetupWindow();
    UpdateWindow();
    RWCString folder;
    PathInBitmapDirectory(folder);
    if (!hidden) {
        animations.emplace_back(new QVAnimatedBitmap(folder + ReadSettingString("AboutBase", "about"), 100));
        SetIdentityTexts(*this);
        SetTimer(AboutTimer, 100);
    } else {
        for (const HipAnimation& a : HipAnimations)
            animations.emplace_back(new QVAnimatedBitmap(folder + ReadSettingString(a.key, a.base), a.interval));
        // One short timer serves all nine animations, each of which counts up to its own interval.
        SetTimer(AboutTimer, HipTick);
    }
    CenterWindow(HWindow);
}

void QVAboutWindow::CleanupWindow()
{
    // The timer is stopped while the window still exists.
    KillTimer(AboutTimer);
    TDialog::CleanupWindow();
}

void QVAboutWindow::EvTimer(UINT id)
{
    if (id != AboutTimer) return;
    // The plain about box advances one frame per timer tick. The background is not erased, which
    // avoids flicker because the frame covers the whole button.
    if (!hidden) {
        ::InvalidateRect(GetDlgItem(AnimationButton), nullptr, FALSE);
        return;
    }
    // Animation i belongs to button FirstHipButton + i, so index 0 is button 101 and index 8 is
    // button 109; EvDrawItem reverses this.
    for (size_t i = 0; i < animations.size(); ++i) {
        QVAnimatedBitmap* a = animations[i].get();
        a->AddElapsed(HipTick);
        if (a->Elapsed() >= a->Interval())
            ::InvalidateRect(GetDlgItem(FirstHipButton + static_cast<int>(i)), nullptr, FALSE);
    }
}

void QVAboutWindow::EvDrawItem(UINT id, DRAWITEMSTRUCT& item)
{
    // Animation answers null for an index not yet filled, so a draw request that comes before
    // SetupWindow has made the animations gets the default handling.
    QVAnimatedBitmap* a = nullptr;
    if (!hidden && id == AnimationButton) a = Animation(0);
    else if (hidden && id >= FirstHipButton && id < FirstHipButton + 9) a = Animation(id - FirstHipButton);
    if (a) a->Draw(item.hDC, item.hwndItem);
    else DefaultProcessing();
}

void ShowAboutBox()
{
    if (!MainFrameWindow) return;
    // The high bit of the key state means that the key is down.
    bool hidden = (seam::KeyState(VK_MENU) & 0x8000) != 0;
    QVAboutWindow box(MainFrameWindow, hidden);
    box.Execute();
}
