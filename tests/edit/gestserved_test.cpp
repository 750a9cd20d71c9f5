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
#include <functional>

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
    // Waits for the engine to hold the control's value, then reads it.
    int16_t EngineReaches(QVControlObject* c, int16_t want)
    {
        testenv::PumpUntil([&] { return Engine(c) == want; }, 10000);
        return Engine(c);
    }
    // A left-button drag from one view point to another, in two steps; at
    // the far point it waits until reached() before it lets go.
    void Drag(long x, long y, long dx, const std::function<bool()>& reached, bool shift = false, bool escape = false)
    {
        MouseTo(Screen(x, y));
        Drain();
        Button(true);
        ASSERT_TRUE(testenv::PumpUntil([&] { return view->IsModeOperationRunning(); }, 10000))
            << "the press reached the fader";
        // Shift at the press would only extend the selection. It is held
        // through the key-state seam: the X server's pointer events, which
        // Wine answers to the warped pointer, carry no Shift and let it go.
        if (shift) seam::SetKeyState(&ShiftHeld);
        MouseTo(Screen(x + dx / 2, y));
        Drain();
        MouseTo(Screen(x + dx, y));
        EXPECT_TRUE(testenv::PumpUntil(reached, 10000)) << "the drag reached its value";
        if (escape) {
            Key(VK_ESCAPE, true);
            Key(VK_ESCAPE, false);
            Drain();
        }
        Button(false);
        EXPECT_TRUE(testenv::PumpUntil([&] { return !view->IsModeOperationRunning(); }, 10000));
        seam::SetKeyState(nullptr);
        Drain();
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
    Drain();

    Drag(30, 30, 10, [&] { return Engine(one) == 1000 + 2730; });
    EXPECT_EQ(1000 + 2730, Engine(one));
    EXPECT_TRUE(testenv::PumpUntil([&] { return one->GetRawValue() == 1000 + 2730; }, 10000)) << "the echo came back";
    EXPECT_EQ(1000, Engine(two));
    // Each press away from the last, so that none is taken for a double click.
    Drag(50, 30, 10, [&] { return Engine(one) == 1000 + 2730 + 227; }, true);
    EXPECT_EQ(1000 + 2730 + 227, Engine(one)) << "the fine rate";
    Drag(70, 30, 10, [&] { return Engine(one) == 1000 + 2730 + 227 + 2730; }, false, true);
    EXPECT_EQ(1000 + 2730 + 227, EngineReaches(one, 1000 + 2730 + 227)) << "Escape puts the start value back";

    view->ClearSelection();
    view->SetSelected(one, true);
    view->SetSelected(two, true);
    Drag(30, 90, -10, [&] { return Engine(one) == 1000 + 227 && Engine(two) == 0; });
    EXPECT_EQ(1000 + 227, Engine(one));
    EXPECT_EQ(1000 - 2730 < 0 ? 0 : 1000 - 2730, Engine(two));

    view->ClearSelection();
    view->SetSelected(one, true);
    for (WORD vk : {WORD('1'), WORD('2'), WORD(VK_RETURN)}) {
        Key(vk, true);
        Key(vk, false);
    }
    EXPECT_EQ(12, EngineReaches(one, 12));
    std::string text;
    Engine(one, &text);
    EXPECT_EQ("12", text);
}
