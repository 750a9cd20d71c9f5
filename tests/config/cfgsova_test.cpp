// The serial-processor configuration base and the status items: the flags a
// change sets, the query guard, the port check against an in-process engine
// whose simulated processors the tests set up, and the status field.
#include "config/cfgsova.h"
#include "config/sersova.h"
#include "engine/dpuengine.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include "qv/dpuclnt.h"
#include "qv/qvini.h"
#include "shell/frame.h"
#include "shell/statbar.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Lets a test set the two flags directly, without a real compile or connection.
class SovaConfig : public QVConfigSOVA {
public:
    explicit SovaConfig(unsigned long kind = 0) : QVConfigSOVA("C:\\views\\plan.qvw", kind) {}
    void SetCompiling(bool on) { compiling = on; }
    void SetOnline(bool on) { isOnline = on; }
};

// Keeps the calls in order as words. Enable(false) and Disable leave the same word, so the string
// shows that the item ended up disabled but not by which call.
class Recorder : public QVApprover {
public:
    void Enable(bool on) override { calls += on ? "enable " : "disable "; }
    void Disable() override { calls += "disable "; }
    std::string calls;
};

class SovaBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = testenv::OpenTestFrame();
        DpuStubInit();
        testenv::ClearMessageBoxes();
        seam::SetMessageBeep([](UINT) { return TRUE; });
        engine.EnableTestControl(true);
        // The chain runs from link to client message to server to engine through plain pointers,
        // so it is built from the engine outwards.
        server.reset(new QVdpuRIFSM(&engine));
        SetDpuLinks(new DpuLink("loc1", new QVdpuRIFCM(new RPClinkMsg(server.get()))), nullptr);
    }
    void TearDown() override
    {
        // The links go first, while the server they reach still exists. The members follow after
        // TearDown in reverse order, the server before the engine it points to.
        DeleteDpuLinks();
        IniWriteString("SOVA", "sova1port", nullptr);
        seam::SetMessageBeep(nullptr);
        testenv::CloseTestFrame(frame);
    }
    std::string Field(int f) { return QVStatusBar::Instance->GetField(f).text.str(); }
    int Image(int f) { return QVStatusBar::Instance->GetField(f).image; }

    QVFrameWindow* frame = nullptr;
    DpuEngine engine;
    std::unique_ptr<QVdpuRIFSM> server;
};

// The port dialog's title while it shows; a Cancel for it.
struct PortDialogWatch {
    // Counts ticks that find the dialog. A posted message is fetched ahead of WM_TIMER, so the
    // Cancel is taken before another tick and one dialog counts once.
    static int seen;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND d = testenv::FindOwnWindow("Serial Port Setup");
        if (d && ::IsWindowVisible(d)) {
            ++seen;
            ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        }
    }
};
int PortDialogWatch::seen = 0;

} // namespace

TEST_F(SovaBase, AChangeDirtiesTheScreenAndWhileOnlineTheProcessorButNotDuringACompile)
{
    // The processor's flag needs on-line and no compile, the screen's flag just no compile. In the
    // last row both conditions are on and the compile wins, so neither flag is set.
    const struct { bool compiling, online, screen, processor; } cases[] = {
        {false, false, true, false},
        {false, true, true, true},
        {true, false, false, false},
        {true, true, false, false},
    };
    for (const auto& c : cases) {
        // A new object per row, so that no flag set by one row is still there in the next.
        SovaConfig config;
        EXPECT_FALSE(config.ScreenSettingsDirty());
        EXPECT_FALSE(config.ProcessorSettingsDirty());
        EXPECT_FALSE(config.IsOnline());
        config.SetCompiling(c.compiling);
        config.SetOnline(c.online);
        config.DocumentChanged();
        EXPECT_EQ(c.screen, config.ScreenSettingsDirty()) << c.compiling << c.online;
        EXPECT_EQ(c.processor, config.ProcessorSettingsDirty()) << c.compiling << c.online;
    }
    EXPECT_EQ(1u, SovaConfig(1).Kind());
}

TEST_F(SovaBase, AThrowingQueryDisablesTheItemAndIsHandled)
{
    Recorder approver;
    // The answer is true although the query threw: the command counts as handled and its item is
    // disabled. The lambda has to name its return type, since a body that only throws would give
    // void.
    EXPECT_TRUE(QueryOrDisable(approver, []() -> bool { throw std::runtime_error("no link"); }));
    EXPECT_EQ("disable ", approver.calls);
    Recorder quiet;
    // A query that returns normally has its own answer passed on, and the approver is left alone.
    EXPECT_FALSE(QueryOrDisable(quiet, [] { return false; }));
    EXPECT_EQ("", quiet.calls);

    SovaConfig config;
    QVUserCommand command(99999);
    EXPECT_FALSE(config.Query(command, quiet)) << "the base's answer";
    EXPECT_FALSE(config.Execute(command));
    EXPECT_EQ("", quiet.calls);
}

TEST_F(SovaBase, CheckSerialPortStoresAWorkingPortWithoutADialog)
{
    ASSERT_EQ("", engine.Sova().ApplyAll("COM1=free COM2=processor"));
    IniWriteString("SOVA", "sova1port", "COM2");
    PortDialogWatch::seen = 0;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 30, &PortDialogWatch::Tick);
    SovaConfig config;
    // COM4 is neither of the simulated ports nor the stored one, so reading COM2 afterwards shows
    // that the argument was replaced.
    RWCString port("COM4");
    EXPECT_TRUE(config.CheckSerialPort(nullptr, port, "Vextal"));
    EXPECT_EQ("COM2", port.str()) << "the stored port is the one checked";
    EXPECT_EQ("COM2", GetSovaPort().str());
    EXPECT_EQ(0, PortDialogWatch::seen);

    // No processor on the stored port: the dialog, cancelled, changes nothing.
    ASSERT_EQ("", engine.Sova().ApplyAll("COM2=absent"));
    // The watching timer must still run here, because the dialog waits for an answer and the
    // timer's Cancel is what ends it.
    EXPECT_FALSE(config.CheckSerialPort(nullptr, port, "Vextal"));
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(1, PortDialogWatch::seen);
    EXPECT_EQ("COM2", GetSovaPort().str());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(SovaBase, AStatusItemShowsItsTextForItsLifeAndClearsOnUnwinding)
{
    {
        QVstatusItemE item("Connect To Vextal", 1, SB_IMAGE_BUSY);
        // The three dots are added by this class. The plain QVstatusItem used further down shows
        // its text as given.
        EXPECT_EQ("Connect To Vextal...", Field(1));
        EXPECT_EQ(SB_IMAGE_BUSY, Image(1));
    }
    EXPECT_EQ("", Field(1));
    EXPECT_EQ(SB_IMAGE_NONE, Image(1));

    try {
        // The object's scope is left by the exception, so the empty field afterwards shows that
        // its destructor did the clearing.
        QVstatusItemE item("Save To Processor", 1, SB_IMAGE_BUSY);
        EXPECT_EQ("Save To Processor...", Field(1));
        throw 595;
    } catch (int) {
    }
    EXPECT_EQ("", Field(1));

    // Nested on one field: the inner one's end clears the outer one's text.
    QVstatusItem outer("Outer", 1, 2);
    {
        QVstatusItem inner("Inner", 1, 3);
        EXPECT_EQ("Inner", Field(1));
        EXPECT_EQ(3, Image(1));
    }
    EXPECT_EQ("", Field(1));
    EXPECT_EQ(0, Image(1));
}

TEST_F(SovaBase, TheCinemaPersonalityShowsNoStatusItem)
{
    // The personality follows from the program path, so the frame is opened anew. It is stored in
    // the fixture's member, and TearDown closes the new one.
    testenv::CloseTestFrame(frame);
    frame = testenv::OpenTestFrame("C:\\Tolmir\\zt500.exe");
    ASSERT_EQ(1, GetPersonality());
    // Text is put there first, so that an empty field afterwards shows the item cleared it and not
    // merely that nothing was written.
    SetStatus(1, "before", 1, 7, 0);
    ASSERT_EQ("before", Field(1));
    QVstatusItemE item("Connect To Processor", 1, SB_IMAGE_BUSY);
    EXPECT_EQ("", Field(1));
}
