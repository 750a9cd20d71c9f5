// The splash box shown while the program starts, and the about box with its
// animations drawn from numbered bitmap files.
#pragma once
#include "link/waitbox.h"
#include "platform/rwstring.h"
#include "platform/tdialog.h"
#include <memory>
#include <vector>

class QVBitMap;

// The logo picture of "LogoFileName" (default "tklog.bmp") from the bitmap
// folder; none when the file is missing.
class LogoBitmap {
public:
    LogoBitmap();
    ~LogoBitmap();
    LogoBitmap(const LogoBitmap&) = delete;
    LogoBitmap& operator=(const LogoBitmap&) = delete;
    QVBitMap* Get() const { return bitmap; }
private:
    QVBitMap* bitmap;
};

class QVSplashWindow : public QVPMDialog {
public:
    QVSplashWindow();
    ~QVSplashWindow() override;
    const LogoBitmap& Logo() const { return logo; }

protected:
    void SetupWindow() override;
    void EvDrawItem(UINT id, DRAWITEMSTRUCT& item);

private:
    LogoBitmap logo;
    DECLARE_RESPONSE_TABLE(QVSplashWindow);
};

// While the subsystems start: the box shows itself at once and paints, since
// no message loop runs yet.
void ShowSplash();
void CloseSplash();
HWND GetSplashWindowHandle();

// One animation: the files base + "00.bmp", "01.bmp", ... read one per draw
// until one is missing, then played from memory.
class QVAnimatedBitmap {
public:
    QVAnimatedBitmap(const RWCString& basePath, unsigned interval);
    virtual ~QVAnimatedBitmap();
    QVAnimatedBitmap(const QVAnimatedBitmap&) = delete;
    QVAnimatedBitmap& operator=(const QVAnimatedBitmap&) = delete;

    // Draws the next frame over the control's whole client area.
    virtual void Draw(HDC dc, HWND control);

    int FrameIndex() const { return frame; }
    bool IsComplete() const { return complete != 0; }
    size_t FrameCount() const { return frames.size(); }
    unsigned Interval() const { return interval; }
    unsigned Elapsed() const { return elapsed; }
    void AddElapsed(unsigned ms) { elapsed += ms; }
    const RWCString& BasePath() const { return basePath; }

private:
    int frame;
    BYTE complete;
    unsigned interval;
    unsigned elapsed;
    std::vector<HBITMAP> frames;
    RWCString basePath;
};

// "ABOUT_DIALOG" with one animation, or, hidden, "HIP_DIALOG" with nine.
class QVAboutWindow : public TDialog {
public:
    QVAboutWindow(TWindow* parent, bool hidden);
    ~QVAboutWindow() override;

    bool IsHidden() const { return hidden != 0; }
    size_t AnimationCount() const { return animations.size(); }
    QVAnimatedBitmap* Animation(size_t i) const { return i < animations.size() ? animations[i].get() : nullptr; }

protected:
    void SetupWindow() override;
    void CleanupWindow() override;
    void EvTimer(UINT id);
    void EvDrawItem(UINT id, DRAWITEMSTRUCT& item);

private:
    std::vector<std::unique_ptr<QVAnimatedBitmap>> animations;
    BYTE hidden;
    DECLARE_RESPONSE_TABLE(QVAboutWindow);
};

// Command 703: the about box, the hidden one while Alt is held.
void ShowAboutBox();
