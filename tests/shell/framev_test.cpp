// The frame processor's frame against the stand-in's processor on an
// in-process engine: the connect decisions, the watched link, the commands'
// enablers and the on-line indicator.
#include "shell/framev.h"
#include "config/cfgmgr.h"
#include "config/cfgsova.h"
#include "config/config.h"
#include "config/cfgtest.h"
#include "config/sersova.h"
#include "engine/dpuengine.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "qv/dpuclnt.h"
#include "qv/qvini.h"
#include "link/propsheet.h"
#include "shell/options.h"
#include "shell/statbar.h"
#include "support/dialogscript.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

// An engine that lets a test act when a request arrives.
class Engine : public DpuEngine {
public:
    std::function<void(uint32_t device, uint32_t command)> onRequest;
    int devctl(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength, void* out,
               uint32_t* returned) override
    {
        if (device != DpuTestDevice && onRequest) onRequest(device, command);
        return DpuEngine::devctl(device, command, inLength, in, outLength, out, returned);
    }
};

class FrameV : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVFrameWindow* f = testenv::OpenTestFrame("C:\\Tolmir\\vextal.exe");
        frame = dynamic_cast<QVFrameWindowV*>(f);
        ASSERT_NE(nullptr, frame);
        DpuStubInit();
        testenv::ClearMessageBoxes();
        engine.EnableTestControl(true);
        ASSERT_EQ("", engine.Sova().ApplyAll("COM1=processor PresetMillis=0"));
        server.reset(new QVdpuRIFSM(&engine));
        link = new DpuLink("loc1", new QVdpuRIFCM(new RPClinkMsg(server.get())));
        SetDpuLinks(link, nullptr);
        SetSovaPort("COM1");
        testenv::LogOnLevel(4);
    }
    void TearDown() override
    {
        testenv::LogOnLevel(-1);
        ConfigManagerExit();
        TApplication::DeleteCondemned();
        testenv::ClearMessageBoxes();
        DeleteDpuLinks();
        IniWriteString("SOVA", "sova1port", nullptr);
        QVFrameWindow* f = frame;
        testenv::CloseTestFrame(f);
        StopPollTimer();
    }
    // The requests logged since the last call, "class/function" each.
    std::string Requests()
    {
        std::istringstream is(engine.Sova().Log());
        engine.Sova().ClearLog();
        std::string line, out;
        while (std::getline(is, line)) {
            std::istringstream ls(line);
            std::string c, f;
            ls >> c >> f;
            out += (out.empty() ? "" : " ") + c + "/" + f;
        }
        return out;
    }
    std::string Field(int f) { return QVStatusBar::Instance->GetField(f).text.str(); }
    int Image(int f) { return QVStatusBar::Instance->GetField(f).image; }
    int Enabled(unsigned long id)
    {
        struct Approver : QVApprover {
            int enabled = -1;
            void Enable(bool e) override { enabled = e; }
            void Disable() override { enabled = 0; }
        } approver;
        QVUserCommand command(id);
        frame->Query(command, approver);
        return approver.enabled;
    }

    QVFrameWindowV* frame = nullptr;
    Engine engine;
    std::unique_ptr<QVdpuRIFSM> server;
    DpuLink* link = nullptr;
};

void CALLBACK CancelPortDialog(HWND, UINT, UINT_PTR, DWORD)
{
    for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetNextWindow(w, GW_HWNDNEXT)) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(w) && ::GetDlgItem(w, 120) && ::GetDlgItem(w, 100))
            ::PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
    }
}

} // namespace

TEST_F(FrameV, NothingOpenAndNothingSavedGivesTheSimpleConnection)
{
    EXPECT_EQ(1, Enabled(851));
    EXPECT_EQ(0, Enabled(852));
    for (unsigned long id : {791ul, 792ul, 854ul}) EXPECT_EQ(1, Enabled(id)) << id;
    Requests();
    EXPECT_TRUE(frame->Connect());
    EXPECT_TRUE(frame->LinkConnected());
    EXPECT_TRUE(SovaIsConnected(link));
    EXPECT_EQ(0u, ConfigurationCount());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_EQ("On-line", Field(2));
    EXPECT_EQ(2, Image(2));
    EXPECT_EQ(0, Enabled(851));
    EXPECT_EQ(1, Enabled(852));
    EXPECT_EQ("COM1", GetSovaPort().str());

    // Connected already: the answer at once, nothing but the question.
    Requests();
    EXPECT_TRUE(frame->Connect());
    EXPECT_EQ("1/15", Requests());

    // Disconnect by the user: off-line, the link closed.
    EXPECT_TRUE(frame->Disconnect(QVFrameWindowV::DisconnectByUser));
    EXPECT_FALSE(frame->LinkConnected());
    EXPECT_FALSE(SovaIsConnected(link));
    EXPECT_EQ("Off-line", Field(2));
    EXPECT_EQ(3, Image(2));
}

TEST_F(FrameV, ADroppedLinkDisconnectsAndSaysSoOnce)
{
    ASSERT_TRUE(frame->Connect());
    frame->PollLink();
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    ASSERT_EQ("", engine.Sova().ApplyAll("COM1Cable=0"));
    frame->PollLink();
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("The serial connection with the Vextal has been broken.", testenv::MessageBoxes()[0].text);
    EXPECT_EQ("Connection Broken", testenv::MessageBoxes()[0].caption);
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION), testenv::MessageBoxes()[0].flags & MB_ICONMASK);
    EXPECT_EQ(frame->HWindow, testenv::MessageBoxes()[0].owner);
    EXPECT_FALSE(frame->LinkConnected());
    EXPECT_EQ("Off-line", Field(2));
    frame->PollLink();
    EXPECT_EQ(1u, testenv::MessageBoxes().size());
}

TEST_F(FrameV, AFailedConnectClosesTheLinkAgainAndReports)
{
    // No processor on the stored port, and the port dialog cancelled: quiet.
    ASSERT_EQ("", engine.Sova().ApplyAll("COM1=free"));
    SetSovaPort("COM1");
    // The port dialog comes up; cancel it from a timer.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 30, &CancelPortDialog);
    Requests();
    EXPECT_FALSE(frame->Connect());
    ::KillTimer(nullptr, timer);
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_FALSE(frame->LinkConnected());
    EXPECT_EQ("Off-line", Field(2));
    // The clean-up: off-line and disconnect, whatever the state.
    std::string r = Requests();
    EXPECT_NE(std::string::npos, r.find("3/4 1/12")) << r;
}

namespace {
// Presses OK in a compile box that waits for it.
void CALLBACK AcknowledgeCompile(HWND, UINT, UINT_PTR, DWORD)
{
    for (const char* title : {"Compiling Configuration", "Compile Results"}) {
        HWND box = testenv::FindOwnWindow(title);
        HWND ok = box ? ::GetDlgItem(box, IDOK) : nullptr;
        if (ok && ::IsWindowVisible(ok)) ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
}
} // namespace

TEST_F(FrameV, OneOpenViewIsDownloadedWithoutADialog)
{
    testenv::TempDir dir;
    std::string path = dir.file("Plan.qvw");
    cfgtest::WriteView(path);
    QVConfig* config = OpenConfiguration(path.c_str());
    ASSERT_NE(nullptr, config);
    // A timer would find the dialog; none may come.
    UINT_PTR acknowledger = ::SetTimer(nullptr, 0, 20, &AcknowledgeCompile);
    testenv::DialogScript script({"Connect To Processor"});
    EXPECT_TRUE(frame->Connect());
    ::KillTimer(nullptr, acknowledger);
    EXPECT_TRUE(script.problems.empty());
    EXPECT_TRUE(frame->LinkConnected());
    // The configuration was brought up: it tried, and reported its own outcome.
    EXPECT_NE(std::string::npos, Requests().find("3/4"));
}

TEST_F(FrameV, ACancelInTheWaitBoxReportsError38AndClosesTheLink)
{
    engine.onRequest = [](uint32_t device, uint32_t command) {
        if (device != 1 || command != 11) return;
        if (HWND box = testenv::FindOwnWindow("Connect To Vextal")) ::SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_FALSE(frame->Connect());
    engine.onRequest = nullptr;
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("Connect To Vextal failed: process canceled by user (that's you).", testenv::MessageBoxes()[0].text);
    EXPECT_EQ("Connect To Vextal Failed", testenv::MessageBoxes()[0].caption);
    EXPECT_EQ(frame->HWindow, testenv::MessageBoxes()[0].owner);
    EXPECT_FALSE(frame->LinkConnected());
    EXPECT_FALSE(SovaIsConnected(link));
    EXPECT_EQ(nullptr, testenv::FindOwnWindow("Connect To Vextal"));
    EXPECT_EQ("Off-line", Field(2));
}

TEST_F(FrameV, SerialPortSetupWithTheSamePortShowsNothing)
{
    for (bool same : {true, false}) {
        SCOPED_TRACE(same);
        SetSovaPort(same ? "COM1" : "COM2");
        testenv::ClearMessageBoxes();
        testenv::DialogScript script;
        script.On("Serial Port Setup", [](HWND d) {
            ::SendMessageA(::GetDlgItem(d, 100), BM_CLICK, 0, 0);
            ::PostMessageA(d, WM_COMMAND, IDOK, 0);
            return true;
        });
        EXPECT_EQ(!same, frame->SerialPortSetup());
        EXPECT_TRUE(script.Done());
        EXPECT_EQ("COM1", GetSovaPort().str());
        if (same) {
            EXPECT_TRUE(testenv::MessageBoxes().empty());
        } else {
            ASSERT_EQ(1u, testenv::MessageBoxes().size());
            EXPECT_EQ("COM1 will be used the next time you connect to the Vextal.", testenv::MessageBoxes()[0].text);
            EXPECT_EQ("Serial Port Setup", testenv::MessageBoxes()[0].caption);
        }
    }
}

TEST_F(FrameV, TheOptionsSheetGetsTheFrameProcessorsPages)
{
    QVPropertySheet sheet(frame->HWindow, "Options");
    frame->AddOptionPages(&sheet);
    ASSERT_EQ(3u, sheet.Pages().entries());
    EXPECT_NE(nullptr, dynamic_cast<QVSoundEnginePageV*>(sheet.Pages().at(0)));
    EXPECT_NE(nullptr, dynamic_cast<QVUserInterfacePageV*>(sheet.Pages().at(1)));
    EXPECT_NE(nullptr, dynamic_cast<QVBootPageV*>(sheet.Pages().at(2)));
}
