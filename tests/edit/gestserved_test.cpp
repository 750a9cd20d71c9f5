// Control mode end to end: a compiled view against the stand-in server, its
// faders dragged with the real mouse and typed into from the real keyboard,
// the parameters read back through a second client of the engine.
#include "edit/wintest.h"
#include "config/compinfo.h"
#include "document/objalg.h"
#include "document/objctrl.h"
#include "document/style.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "platform/seams.h"
#include "support/serverproc.h"

using namespace wintest;

namespace {

class Reporter : public CompileInfo {
public:
    RWCString lines[16];
    void SetLine(int i, const RWCString& t) override
    {
        if (i >= 0 && i < 16) lines[i] = t;
    }
    int GetLine(int i, RWCString& t) override
    {
        t = i >= 0 && i < 16 ? lines[i] : RWCString();
        return !t.isNull();
    }
    int LineCount() override { return 16; }
};

BOOL Quiet(UINT) { return TRUE; }
SHORT ShiftHeld(int vk) { return vk == VK_SHIFT ? static_cast<SHORT>(0x8000) : ::GetKeyState(vk); }

DpuLink* LinkA()
{
    DpuLink *a, *b;
    GetDpuLinks(a, b);
    return a;
}
DpuLink* LinkB()
{
    DpuLink *a, *b;
    GetDpuLinks(a, b);
    return b;
}

void Send(INPUT& in) { ::SendInput(1, &in, sizeof in); }

void MouseTo(const TPoint& screen)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    in.mi.dx = static_cast<LONG>((screen.x * 65536L + w / 2) / w);
    in.mi.dy = static_cast<LONG>((screen.y * 65536L + h / 2) / h);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    Send(in);
    // The X server answers the warp later; the pointer must be there first.
    EXPECT_TRUE(testenv::PumpUntil([&] {
        POINT p;
        ::GetCursorPos(&p);
        return p.x == screen.x && p.y == screen.y;
    }, 2000)) << screen.x << "," << screen.y;
}

void Button(bool down)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    Send(in);
}

void Key(WORD vk, bool down)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    Send(in);
}

void Settle()
{
    for (int i = 0; i < 5; ++i) {
        Pump();
        ::Sleep(20);
    }
    Pump();
}

class ServedGestures : public ViewWindows {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverproc::InstallServers());
        serverproc::UsePrefix("G");
        seam::SetMessageBeep(&Quiet);
        IniWriteString("QVDPU", "TestControl", "True");
        DpuStubInit();
        ResetConfigRunSettings();
        CreateDpuLinks("/loc1 /loc2");
        ASSERT_TRUE(serverproc::WaitForServer(0));
        ASSERT_TRUE(testenv::PumpUntil([] { return !LinkA()->IsDead() || LinkA()->Retry(false); }));
        ViewWindows::SetUp();
        style.BuildExtent() = TSize(120, 120);
    }
    void TearDown() override
    {
        if (view) view->CancelGesture();
        ViewWindows::TearDown();
        // The configurations go before the links they use.
        ConfigManagerExit();
        TApplication::DeleteCondemned();
        config = nullptr;
        DeleteDpuLinks();
        serverproc::StopServer(0);
        IniWriteString("QVDPU", "TestControl", nullptr);
        IniWriteString("communications", "ShMemName", nullptr);
        seam::SetMessageBeep(nullptr);
        seam::SetKeyState(nullptr);
    }
    QVControlObject* Fader(unsigned long algorithm, unsigned long number, long x, long y)
    {
        QVControlObject* c = new QVControlObject;
        c->SetControlFlags(ControlGesture | ControlTyping);
        c->SetIds(0, 0, algorithm, number);
        c->SetValueText("1000");
        c->SetStyle(&style);
        c->SetFlags(PrettyStyle | PrettyFixedSize);
        c->SetFixedSize(120, 20);
        c->Place(x, y);
        c->UpdateSize();
        QVObjectList list = viewtest::ListOf({c});
        view->InsertObjects(list);
        return c;
    }
    int16_t Engine(QVControlObject* c, std::string* text = nullptr)
    {
        int16_t v = -1;
        RWCString t;
        EXPECT_EQ(0, DpuGetValue(LinkB(), static_cast<uint32_t>(c->GetControlId()), v, t));
        if (text) *text = t.str();
        return v;
    }
    TPoint Screen(long vx, long vy)
    {
        TPoint p = top->ViewToClient(TPoint(static_cast<int>(vx), static_cast<int>(vy)));
        top->ClientToScreen(p);
        return p;
    }
    // A left-button drag from one view point to another, in two steps.
    void Drag(long x, long y, long dx, bool shift = false, bool escape = false)
    {
        MouseTo(Screen(x, y));
        Settle();
        Button(true);
        Settle();
        EXPECT_TRUE(view->IsModeOperationRunning()) << "the press reached the fader";
        // Shift at the press would only extend the selection. It is held
        // through the key-state seam: the X server's pointer events, which
        // Wine answers to the warped pointer, carry no Shift and let it go.
        if (shift) seam::SetKeyState(&ShiftHeld);
        MouseTo(Screen(x + dx / 2, y));
        Settle();
        MouseTo(Screen(x + dx, y));
        Settle();
        if (escape) {
            Key(VK_ESCAPE, true);
            Key(VK_ESCAPE, false);
            Settle();
        }
        Button(false);
        seam::SetKeyState(nullptr);
        Settle();
    }

    QVStyle style{"test fader", 0, 0};
};

} // namespace

TEST_F(ServedGestures, DragsEscapeAndTypingReachTheEngine)
{
    QVAlgorithmObject* gain = new QVAlgorithmObject;
    gain->SetAlgorithmText("GAIN");
    QVObjectList list = viewtest::ListOf({gain});
    view->InsertNewObjects(list);
    ASSERT_NE(0ul, gain->GetAlgorithmId());
    QVControlObject* one = Fader(gain->GetAlgorithmId(), 5, 20, 20);
    QVControlObject* two = Fader(gain->GetAlgorithmId(), 6, 20, 80);
    Reporter reporter;
    reporter.configuration = config;
    reporter.link = LinkA();
    ASSERT_TRUE(config->Compile(reporter)) << reporter.lines[1];
    config->Poll();
    ASSERT_EQ(1000, Engine(one));
    ASSERT_EQ(1000, one->GetRawValue());
    SetGlobalMode(MODE_GESTURE);
    ::SetForegroundWindow(::GetAncestor(top->HWindow, GA_ROOT));
    top->SetFocus();
    Settle();

    Drag(30, 30, 10);
    EXPECT_EQ(1000 + 2730, Engine(one));
    EXPECT_EQ(1000 + 2730, one->GetRawValue()) << "the echo came back";
    EXPECT_EQ(1000, Engine(two));
    Drag(30, 30, 10, true);
    EXPECT_EQ(1000 + 2730 + 227, Engine(one)) << "the fine rate";
    Drag(30, 30, 10, false, true);
    EXPECT_EQ(1000 + 2730 + 227, Engine(one)) << "Escape puts the start value back";

    view->ClearSelection();
    view->SetSelected(one, true);
    view->SetSelected(two, true);
    Drag(30, 90, -10);
    EXPECT_EQ(1000 + 227, Engine(one));
    EXPECT_EQ(1000 - 2730 < 0 ? 0 : 1000 - 2730, Engine(two));

    view->ClearSelection();
    view->SetSelected(one, true);
    for (WORD vk : {WORD('1'), WORD('2'), WORD(VK_RETURN)}) {
        Key(vk, true);
        Key(vk, false);
    }
    Settle();
    std::string text;
    Engine(one, &text);
    EXPECT_EQ("12", text);
    EXPECT_EQ(12, Engine(one));
}
