// The splash box at start-up and the about box with its animations, under
// the virtual display, over bitmap folders of the tests' own.
#include "shell/splash.h"
#include "shell/frame.h"
#include "shell/tolmir.h"
#include "document/bitmap.h"
#include "link/qvglobal.h"
#include "qv/qvini.h"
#include "platform/seams.h"
#include "support/bmpfile.h"
#include "support/canvas.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Frame n of an animation is filled with colour n.
const COLORREF FrameColours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0),
                                 RGB(0, 255, 255), RGB(255, 0, 255)};

// The bitmap folder's paths come lower-cased.
std::string Lower(std::string s)
{
    // A negative char is out of range for tolower, so each byte passes through unsigned char
    // first.
    for (char& c : s) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The buffer starts empty, so an id without a control reads as an empty string; longer texts are
// cut at 127 characters.
std::string Text(HWND window, int id)
{
    char text[128] = "";
    ::GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

// A bitmap folder of the test's own, with the bitmap cache up.
class Bitmaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is written before the globals are reset and the cache starts, so whichever of
        // them reads the setting finds this test's folder.
        IniWriteString("Directories", "BitmapPath", dir.path().c_str());
        ResetProgramGlobals();
        seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
        InitBitMapCache();
    }
    void TearDown() override
    {
        // The cache goes down first, while the settings it was started under still stand. The keys
        // below are cleared even for tests that did not set them; a test that sets another key,
        // such as HipBase3, has to clear it itself.
        TermBitMapCache();
        IniWriteString("Directories", "BitmapPath", nullptr);
        IniWriteString("Tolmir", "LogoFileName", nullptr);
        IniWriteString("Tolmir", "AboutBase", nullptr);
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    // Writes base00.bmp, base01.bmp and so on, with colours repeating after six frames. A skip
    // number leaves a hole in the sequence; the default of -1 matches no frame.
    void Frames(const char* base, int count, int skip = -1)
    {
        for (int n = 0; n < count; ++n) {
            if (n == skip) continue;
            char name[32];
            std::snprintf(name, sizeof name, "%s%02d.bmp", base, n);
            testenv::WriteFile(dir.file(name), bmpfile::MakeBmp(24, 4, 4, bmpfile::Fill(FrameColours[n % 6])));
        }
    }
    testenv::TempDir dir;
};

using Splash = Bitmaps;
using Animation = Bitmaps;
using AboutBox = Bitmaps;

// The colours drawn by successive draws of the animation.
std::vector<COLORREF> Play(QVAnimatedBitmap& a, HWND control, int draws)
{
    std::vector<COLORREF> seen;
    for (int i = 0; i < draws; ++i) {
        // Each draw gets a fresh canvas in a colour that no frame uses, so a draw that paints
        // nothing shows as RGB(1, 2, 3) and not as the frame before it.
        testenv::Canvas canvas(8, 8, RGB(1, 2, 3));
        a.Draw(canvas.dc, control);
        // An unscaled 4 x 4 frame at the corner would cover only pixels 0 to 3, so reading (4, 4)
        // also shows that the frame was fitted to the control.
        seen.push_back(canvas.At(4, 4));
    }
    return seen;
}

// An 8 x 8 window to take the client rectangle from.
struct Control {
    Control()
    {
        // A bare WS_POPUP window has no border or caption, so its client area is the full 8 x 8.
        window = ::CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, ::GetModuleHandleA(nullptr),
                                 nullptr);
    }
    ~Control() { ::DestroyWindow(window); }
    HWND window;
};

} // namespace

TEST_F(Splash, ShowsTheIdentityAndStandsInForTheMainWindow)
{
    // This is the name looked for as long as LogoFileName is not set.
    testenv::WriteFile(dir.file("tklog.bmp"), bmpfile::MakeBmp(24, 4, 4, bmpfile::Fill(RGB(0, 0, 255))));
    ASSERT_EQ(nullptr, GetSplashWindowHandle());
    ShowSplash();
    HWND splash = GetSplashWindowHandle();
    ASSERT_NE(nullptr, splash);
    EXPECT_TRUE(::IsWindowVisible(splash));
    EXPECT_EQ(splash, GetMainWindowHandle());
    EXPECT_EQ(PersonalityName(), Text(splash, 100));
    EXPECT_EQ(ReleaseName(), Text(splash, 101));
    EXPECT_EQ(AboutNoticeText(), Text(splash, 102));
    EXPECT_EQ(RightsText(), Text(splash, 103));
    EXPECT_EQ(BuildDateText().str(), Text(splash, 104));
    ASSERT_NE(nullptr, ::GetDlgItem(splash, 130));
    ShowSplash();
    EXPECT_EQ(splash, GetSplashWindowHandle()) << "one splash box at a time";

    // The logo fills its button.
    HWND logo = ::GetDlgItem(splash, 130);
    ::RedrawWindow(logo, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT r;
    ::GetClientRect(logo, &r);
    HDC dc = ::GetDC(logo);
    // The pixel is read back from the window itself, which is why the button was repainted at once
    // above: no messages are pumped here.
    EXPECT_EQ(RGB(0, 0, 255), ::GetPixel(dc, r.right / 2, r.bottom / 2));
    ::ReleaseDC(logo, dc);

    CloseSplash();
    EXPECT_EQ(nullptr, GetSplashWindowHandle());
    EXPECT_FALSE(::IsWindow(splash));
    // Closing with no box up has to be harmless; it is enough that this call returns.
    CloseSplash();
}

TEST_F(Splash, TheLogoIsTheNamedFileOrNone)
{
    testenv::WriteFile(dir.file("mine.bmp"), bmpfile::MakeBmp(24, 4, 4, bmpfile::Fill(RGB(0, 0, 255))));
    {
        // The folder does hold a bitmap here, but under a name no setting mentions yet, so it must
        // not be picked up.
        LogoBitmap none;
        EXPECT_EQ(nullptr, none.Get()) << "no tklog.bmp in the folder";
    }
    IniWriteString("Tolmir", "LogoFileName", "mine.bmp");
    LogoBitmap mine;
    ASSERT_NE(nullptr, mine.Get());
    EXPECT_EQ(4, mine.Get()->Width());
    // The key colour is white although each pixel of the file is blue, so it cannot have been
    // taken from the picture.
    EXPECT_EQ(0xFFFFFFu, mine.Get()->GetKeyColor());
    // A missing logo leaves the button blank; the box still shows.
    IniWriteString("Tolmir", "LogoFileName", "gone.bmp");
    ShowSplash();
    EXPECT_NE(nullptr, GetSplashWindowHandle());
    CloseSplash();
}

TEST(StartUp, TheSplashShowsWhileTheSubsystemsStartAndGoesBeforeTheFrame)
{
    // The windows of this thread as they are made and destroyed.
    static std::vector<std::string> events;
    // Both variables are static because a hook procedure gets no context pointer and a local
    // struct can reach only the static locals around it.
    static HWND splash = nullptr;
    struct Hook {
        static LRESULT CALLBACK Proc(int code, WPARAM wp, LPARAM lp)
        {
            HWND h = reinterpret_cast<HWND>(wp);
            char cls[64] = "";
            // Only for these two codes is wp used as a window here, so the class name stays empty
            // for the others.
            if (code == HCBT_CREATEWND || code == HCBT_DESTROYWND) ::GetClassNameA(h, cls, sizeof cls);
            // The first dialog made is taken for the splash box. The handle is kept after the box
            // is gone, so later dialogs are not recorded and the frame's event can still ask
            // whether the box exists.
            if (code == HCBT_CREATEWND && std::string(cls) == "#32770" && !splash) {
                splash = h;
                events.push_back("splash made");
            } else if (code == HCBT_DESTROYWND && h == splash) {
                // The suffixes record the state at the moment of destruction: "forgotten" means
                // GetSplashWindowHandle already returns null while the window still exists, and
                // "frame" would mean that the main frame came too early.
                events.push_back(std::string("splash gone") + (::IsWindowVisible(h) ? ", was shown" : "") +
                                 (GetSplashWindowHandle() ? "" : ", forgotten") + (MainFrameWindow ? ", frame" : ""));
            } else if (code == HCBT_CREATEWND && std::string(cls) == "QVFrameWindow_Vextal_1.3") {
                events.push_back(std::string("frame made") + (::IsWindow(splash) ? ", splash up" : ""));
            }
            // The result is passed on because a non-zero return from a CBT hook would stop the
            // window from being created or destroyed.
            return ::CallNextHookEx(nullptr, code, wp, lp);
        }
    };
    ResetProgramGlobals();
    seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
    IniWriteString("Tolmir", "MaximizeFrame", "False");
    // The hook covers this thread alone, and it is removed before TermInstance, so the events come
    // from the start-up only.
    HHOOK hook = ::SetWindowsHookExA(WH_CBT, Hook::Proc, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    {
        QVApplication app("Tolmir", ::GetModuleHandleA(nullptr), nullptr, "", SW_HIDE);
        app.InitInstance();
        EXPECT_EQ(nullptr, GetSplashWindowHandle());
        ::UnhookWindowsHookEx(hook);
        app.TermInstance(0);
    }
    // An assertion, since the lines below index three events.
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ("splash made", events[0]);
    EXPECT_EQ("splash gone, was shown, forgotten", events[1]);
    EXPECT_EQ("frame made", events[2]);
    IniWriteString("Tolmir", "MaximizeFrame", nullptr);
    seam::SetProgramFile("");
    ResetProgramGlobals();
}

TEST_F(Animation, PlaysTheConsecutiveFramesFromNumberZero)
{
    Frames("anim", 5);
    Control control;
    QVAnimatedBitmap a(dir.file("anim"), 100);
    std::vector<COLORREF> want;
    // Draw i shows frame i % 5, so twelve draws run 0 1 2 3 4, 0 1 2 3 4, 0 1.
    for (int i = 0; i < 12; ++i) want.push_back(FrameColours[i % 5]);
    EXPECT_EQ(want, Play(a, control.window, 12));
    EXPECT_TRUE(a.IsComplete());
    EXPECT_EQ(5u, a.FrameCount());

    // A hole ends the sequence at the frame before it.
    ::DeleteFileA(dir.file("anim02.bmp").c_str());
    // A new object is needed, as the first one already holds all five frames. Files 00, 01, 03 and
    // 04 remain, so seven draws alternate 0 1 0 1 0 1 0.
    QVAnimatedBitmap shorter(dir.file("anim"), 100);
    want.clear();
    for (int i = 0; i < 7; ++i) want.push_back(FrameColours[i % 2]);
    EXPECT_EQ(want, Play(shorter, control.window, 7));
    EXPECT_EQ(2u, shorter.FrameCount());

    // Without a first frame nothing is drawn, ever.
    QVAnimatedBitmap none(dir.file("nothing"), 100);
    EXPECT_EQ(std::vector<COLORREF>(3, RGB(1, 2, 3)), Play(none, control.window, 3));
    EXPECT_TRUE(none.IsComplete());
    EXPECT_EQ(0u, none.FrameCount());
}

TEST_F(Animation, FramesLoadOnePerDraw)
{
    Frames("anim", 3);
    Control control;
    QVAnimatedBitmap a(dir.file("anim"), 100);
    Play(a, control.window, 2);
    EXPECT_EQ(2u, a.FrameCount());
    // Two of the three frames have been drawn, so the end of the sequence has not been reached
    // yet.
    EXPECT_FALSE(a.IsComplete());
    // Loaded frames play from memory.
    Play(a, control.window, 2);
    ::DeleteFileA(dir.file("anim00.bmp").c_str());
    // The four draws so far showed frames 0 1 2 0, so the next three are 1 2 0. The last of them
    // has no file any more and can come only from memory.
    EXPECT_EQ(std::vector<COLORREF>({FrameColours[1], FrameColours[2], FrameColours[0]}),
              Play(a, control.window, 3));
}

TEST_F(AboutBox, PlaysItsFramesAndStartsAgainEachTimeItOpens)
{
    Frames("about", 5);
    // Opens a box, lets it run until its frames are loaded and destroys it. A failed ASSERT leaves
    // only the lambda, so the later calls still run.
    auto play = [&](size_t frames) {
        QVAboutWindow box(nullptr, false);
        ASSERT_TRUE(box.Create());
        box.Show(SW_SHOW);
        ASSERT_EQ(1u, box.AnimationCount());
        QVAnimatedBitmap* a = box.Animation(0);
        EXPECT_EQ(Lower(dir.path() + "about"), a->BasePath().str());
        EXPECT_EQ(100u, a->Interval());
        EXPECT_EQ(PersonalityName(), Text(box.HWindow, 100));
        EXPECT_EQ(BuildDateText().str(), Text(box.HWindow, 104));
        ::UpdateWindow(box.GetDlgItem(105));
        EXPECT_EQ(1u, a->FrameCount()) << "the first frame comes from the file again";
        // After one draw the index already stands at the frame to come, which is 1 for the
        // sequences of 5 and 2 used here.
        EXPECT_EQ(frames > 1 ? 1 : 0, a->FrameIndex());
        // The timer draws the next frame every 100 ms.
        EXPECT_TRUE(testenv::PumpUntil([&] { return a->IsComplete(); }, 5000));
        EXPECT_EQ(frames, a->FrameCount());
        box.Destroy(IDOK);
    };
    play(5);
    play(5);
    ::DeleteFileA(dir.file("about02.bmp").c_str());
    // With number 02 gone, the sequence ends after 00 and 01 although 03 and 04 are still there.
    play(2);
}

TEST_F(AboutBox, TheHiddenBoxKeepsEachAnimationsTime)
{
    const struct { const char* base; unsigned interval; } nine[] = {
        {"hap", 190}, {"hep", 130}, {"hip", 220}, {"hop", 250}, {"about", 100},
        {"hup", 390}, {"hyp", 171}, {"heep", 170}, {"hoop", 240}};
    // The key counts from 1, so it replaces the third base name, "hip" at index 2. No frame files
    // are written in this test, which looks at names and timing alone.
    IniWriteString("Tolmir", "HipBase3", "mine");
    QVAboutWindow box(nullptr, true);
    ASSERT_TRUE(box.Create());
    box.Show(SW_SHOW);
    // Driven by hand: no messages are pumped, so the box's own timer waits.
    ::RedrawWindow(box.HWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_EQ(9u, box.AnimationCount());
    unsigned elapsed[9] = {};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Lower(dir.path() + (i == 2 ? "mine" : nine[i].base)), box.Animation(i)->BasePath().str()) << i;
        EXPECT_EQ(nine[i].interval, box.Animation(i)->Interval()) << i;
        EXPECT_EQ(0u, box.Animation(i)->Elapsed()) << i;
    }
    // Nine ticks of 50 ms reach even the slowest interval: 390 falls due on tick 8, at 400.
    for (int tick = 1; tick <= 9; ++tick) {
        box.SendMessage(WM_TIMER, 100, 0);
        for (int i = 0; i < 9; ++i) {
            HWND button = box.GetDlgItem(101 + i);
            elapsed[i] += 50;
            EXPECT_EQ(elapsed[i], box.Animation(i)->Elapsed()) << "tick " << tick << ", animation " << i;
            // For the interval of 130, ticks 1 and 2 give 50 and 100, and tick 3 gives 150, which
            // is due. The button is then invalid, and its repaint takes off 130 and leaves 20, so
            // the next one is due on tick 6 at 170.
            bool due = elapsed[i] >= nine[i].interval;
            EXPECT_EQ(due, ::GetUpdateRect(button, nullptr, FALSE) != 0) << "tick " << tick << ", animation " << i;
            ::UpdateWindow(button);
            // The interval is subtracted, not reset to zero, so the remainder carries over and the
            // average pace holds despite the 50 ms steps.
            if (due) elapsed[i] -= nine[i].interval;
            EXPECT_EQ(elapsed[i], box.Animation(i)->Elapsed()) << "tick " << tick << ", animation " << i;
        }
    }
    // Another timer is not the box's.
    box.SendMessage(WM_TIMER, 7, 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(elapsed[i], box.Animation(i)->Elapsed());
    box.Destroy(IDOK);
    IniWriteString("Tolmir", "HipBase3", nullptr);
}

namespace {
SHORT g_alt = 0;
// Stands in for the key state; keys other than Alt read as up.
SHORT AltState(int vk) { return vk == VK_MENU ? g_alt : 0; }
struct Seen { std::string templ; size_t animations = 0; bool hidden = false; HWND parent = nullptr; };
// Global because a timer procedure gets no pointer to the test's own data.
Seen g_seen;
void CALLBACK PressOk(HWND, UINT, UINT_PTR, DWORD)
{
    // Until the box is up there is nothing to answer, and the next tick tries again.
    HWND box = testenv::FindOwnWindow("About");
    if (!box) return;
    if (auto* about = dynamic_cast<QVAboutWindow*>(TWindow::GetWindowPtr(box))) {
        // The nine buttons of the hidden box run from 101 to 109, so the presence of 109 tells the
        // two dialogs apart.
        g_seen.templ = ::GetDlgItem(box, 109) ? "HIP_DIALOG" : "ABOUT_DIALOG";
        g_seen.animations = about->AnimationCount();
        g_seen.hidden = about->IsHidden();
        g_seen.parent = ::GetParent(box);
    }
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
}
} // namespace

TEST_F(AboutBox, AltChoosesTheHiddenBox)
{
    seam::SetKeyState(AltState);
    UINT_PTR timer = ::SetTimer(nullptr, 0, 50, PressOk);
    // Nothing without a main frame.
    ShowAboutBox();
    // Had a box opened, the timer would have closed it and filled in the template name, so the
    // test would fail and not hang.
    EXPECT_EQ("", g_seen.templ);

    QVFrameWindow* frame = testenv::OpenTestFrame();
    IniWriteString("Directories", "BitmapPath", dir.path().c_str());
    // A key state is negative when its high bit is set, meaning the key is held down. The value 1
    // has only the toggle bit, so it must give the ordinary box.
    for (SHORT alt : {SHORT(0), SHORT(-32768), SHORT(1)}) {
        g_alt = alt;
        // Cleared each round, so a box that fails to open cannot pass on the results of the one
        // before.
        g_seen = Seen();
        ShowAboutBox();
        bool hidden = alt < 0;
        EXPECT_EQ(hidden ? "HIP_DIALOG" : "ABOUT_DIALOG", g_seen.templ) << alt;
        EXPECT_EQ(hidden ? 9u : 1u, g_seen.animations) << alt;
        EXPECT_EQ(hidden, g_seen.hidden) << alt;
        EXPECT_EQ(frame->HWindow, g_seen.parent) << alt;
    }
    ::KillTimer(nullptr, timer);
    seam::SetKeyState(nullptr);
    testenv::CloseTestFrame(frame);
}
