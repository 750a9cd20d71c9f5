// Controls against the server process through the links the client factory
// makes: a drag and its echo, a value changed in the engine and polled, and
// a held button with its press, repeats and release.
#include "config/cfgengine.h"
#include "document/objctrl.h"
#include "link/polltimer.h"
#include "support/serverproc.h"
#include <memory>

using namespace cfgengine;

namespace {

const DWORD LinkPoll = 700;
const char PlanName[] = "C:\\views\\controls.qvw";

QVControlObject* NewControl(unsigned short flags, unsigned long algorithm, unsigned long control)
{
    QVControlObject* c = new QVControlObject;
    c->SetControlFlags(flags);
    c->SetIds(0, 0, algorithm, control);
    return c;
}

class ServedControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverproc::InstallServers());
        serverproc::UsePrefix("K");
        ResetProgramGlobals();
        seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
        seam::SetMessageBeep(&NoBeep);
        WriteSettingInt("LinkPollTime", static_cast<int>(LinkPoll));
        // The test runs each poll itself, so that only echoes reach the
        // controls between them.
        WriteSettingInt("ConfigPollTime", 100000000);
        IniWriteString("QVDPU", "TestControl", "True");
        testenv::UseFakeTicks(true);
        testenv::SetTicks(50000);
        DpuStubInit();
        ResetConfigRunSettings();
    }
    void TearDown() override
    {
        config.reset();
        DeleteDpuLinks();
        serverproc::StopServer(0);
        testenv::UseFakeTicks(false);
        for (const char* key : {"TestControl", "TestRunning"}) IniWriteString("QVDPU", key, nullptr);
        IniWriteString("communications", "ShMemName", nullptr);
        for (const char* key : {"LinkPollTime", "ConfigPollTime"}) WriteSettingString(key, nullptr);
        seam::SetMessageBeep(nullptr);
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    DpuLink* A()
    {
        DpuLink *a, *b;
        GetDpuLinks(a, b);
        return a;
    }
    void Ticks(DWORD ms)
    {
        testenv::AdvanceTicks(ms);
        PollTimerTick();
    }
    void Gesture(QVControlObject* c, int op, long dx = 0)
    {
        GestureInfo g = {op, dx, 0, 12};
        c->Gesture(&g);
    }
    int16_t EngineValue(uint32_t id, std::string* text = nullptr)
    {
        int16_t v = -1;
        RWCString t;
        EXPECT_EQ(0, DpuGetValue(A(), id, v, t));
        if (text) *text = t.str();
        return v;
    }

    QVStatusBar bar{nullptr};
    std::unique_ptr<QVConfig> config;
};

} // namespace

TEST_F(ServedControls, DragPollAndHeldButtonThroughTheServer)
{
    CreateDpuLinks("/loc1");
    ASSERT_TRUE(serverproc::WaitForServer(0));
    Ticks(LinkPoll);
    ASSERT_FALSE(A()->IsDead());
    // The algorithm the controls address; 0x13 stays unknown to the engine.
    ASSERT_EQ(0, DpuCreateAlgorithm(A(), 0, 0x1200, "GAIN 1", nullptr, 0));
    ASSERT_EQ(0, DpuDevCtl(A(), DpuTestDevice, DpuTestRunning, sizeof PlanName, PlanName, 0, nullptr, nullptr));

    config.reset(new QVConfig(PlanName));
    Ticks(0); // the configuration's first poll, the last the clock runs here
    QVControlObject* fader = NewControl(ControlGesture, 0x12, 5);
    QVControlObject* stray = NewControl(ControlGesture, 0x13, 1);
    QVControlObject* button = NewControl(ControlButton, 0x12, 6);
    QVControlObject* typed = NewControl(ControlTyping, 0x12, 7);
    button->SetStrings("down", "up", "again");
    QVView* view = new QVView;
    QVObjectList list = viewtest::ListOf({fader, stray, button, typed});
    view->InsertObjects(list);
    config->AdoptView(view, nullptr);
    for (QVControlObject* c : {fader, stray, button, typed}) c->Show();
    config->Activate();
    config->Poll();
    ASSERT_EQ(ConfigActivated, config->LinkState(0));
    ASSERT_NE(0u, config->ChangeGroup(0));

    // A drag sets the parameter; the control takes the engine's echo.
    Gesture(fader, 0);
    Gesture(fader, 1, 120); // 120 x 2730 / 255
    EXPECT_EQ(1284, fader->GetRawValue());
    EXPECT_EQ(1284, EngineValue(0x1205));
    EXPECT_EQ(RWCString("1284"), fader->GetValueText());
    Gesture(fader, 2, 120);
    // No echo for an id the engine does not know: the value stays.
    Gesture(stray, 0);
    Gesture(stray, 1, 120);
    Gesture(stray, 2, 120);
    EXPECT_EQ(0, stray->GetRawValue());

    // A typed text comes back as the engine keeps it: 12 characters at most.
    TextAccessInfo done = {1, 2, "1234567890123456"};
    typed->AccessText(&done);
    EXPECT_EQ(RWCString("123456789012"), typed->GetValueText());
    EXPECT_EQ(32767, typed->GetRawValue());

    // A value changed in the engine comes with the next poll.
    ASSERT_EQ(0, DpuSetValue(A(), 0x1205, 777, nullptr, nullptr));
    EXPECT_EQ(1284, fader->GetRawValue());
    config->Poll();
    EXPECT_EQ(777, fader->GetRawValue());

    // A held button: the press, the repeats on the poll clock, the release,
    // each answered by the engine in that order.
    Referrer seen;
    config->AddReferrer(RegKindControl, 0x1206, &seen);
    Gesture(button, 0);
    Ticks(499);
    Ticks(1);
    Ticks(99);
    Ticks(1);
    Gesture(button, 2);
    Ticks(500);
    std::string trail;
    for (const Referrer::Got& g : seen.got) trail += g.text + " ";
    EXPECT_EQ("down again again up ", trail);
    std::string text;
    EngineValue(0x1206, &text);
    EXPECT_EQ("up", text);
    EXPECT_EQ(RWCString("up"), button->GetValueText());
    EXPECT_FALSE(button->IsRepeating());
    config->RemoveReferrer(RegKindControl, 0x1206, &seen);
}
