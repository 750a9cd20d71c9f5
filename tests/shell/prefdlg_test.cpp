// The serial-processor debug tools against an in-process engine: each
// button's request and status line, the error box of a failed call, the
// answers of the queries, and the cinema frame's command that opens it.
#include "shell/prefdlg.h"
#include "config/cfgmgr.h"
#include "engine/dpuengine.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "shell/frame.h"
#include "support/dialogscript.h"
#include "support/mainframe.h"
#include "support/sovaengine.h"
#include "support/sovarecords.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

using Engine = testenv::SovaEngine;

// Joins the dialog to the engine without leaving the process: a button goes through the DpuLink
// and the RPC message to the server object, which drives the engine. Tests press buttons and
// compare the status line with the request the engine last saw.
class DebugTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramGlobals();
        seam::SetProgramFile("C:\\Tolmir\\zt500.exe");
        DpuStubInit();
        testenv::ClearMessageBoxes();
        engine.EnableTestControl(true);
        // The server keeps a pointer to the engine. Members are destroyed in reverse order of
        // declaration, so the engine has to stay declared before it.
        server.reset(new QVdpuRIFSM(&engine));
        link = new DpuLink("loc1", new QVdpuRIFCM(new RPClinkMsg(server.get())));
        // Registers the link with the program. TearDown ends it through DeleteDpuLinks and has no
        // delete of its own for it.
        SetDpuLinks(link, nullptr);
        testenv::WriteFile(host, "settings bytes");
        dialog = new PreferencesDialog(nullptr, link);
        ASSERT_TRUE(dialog->Create());
    }
    void TearDown() override
    {
        // The dialog goes first because it was given the link, then the links go while the server
        // they talk to still exists.
        dialog->Destroy();
        delete dialog;
        DeleteDpuLinks();
        // Some tests do not create the second file. DeleteFile then just fails, and the result is
        // ignored.
        for (const char* f : {host, back}) ::DeleteFileA(f);
        testenv::ClearMessageBoxes();
        seam::SetProgramFile("");
        ResetProgramGlobals();
    }
    void SetItem(int id, const std::string& text) { ::SetDlgItemTextA(dialog->HWindow, id, text.c_str()); }
    std::string Item(int id)
    {
        char t[600] = "";
        ::GetDlgItemTextA(dialog->HWindow, id, t, sizeof t);
        return t;
    }
    // The click is sent, not posted, so the button's whole exchange with the engine is over when
    // the status line is read.
    std::string Press(int id)
    {
        ::SendMessageA(dialog->HWindow, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog->HWindow, id)));
        return Item(PrefStatusLine);
    }
    // Arms a failure by calling the engine directly, past the link, so it has to come before the
    // button press that should meet it.
    void Inject(uint32_t status)
    {
        uint32_t in[3] = {status, DpuFailReply, 1};
        engine.devctl(DpuTestDevice, DpuTestFail, sizeof in, in, 0, nullptr, nullptr);
    }
    std::string LastRequest() { return engine.LastRequest(); }
    // Builds the expected text in the engine's own format, from class, function, input bytes and
    // output size, so that it can be compared with LastRequest as a string.
    static std::string Request(uint32_t c, uint32_t f, const std::string& in, uint32_t out)
    {
        return Engine::Request(c, f, in, out);
    }

    const char* host = "debug_host.bin";
    const char* back = "debug_back.bin";
    Engine engine;
    std::unique_ptr<QVdpuRIFSM> server;
    DpuLink* link = nullptr;
    PreferencesDialog* dialog = nullptr;
};

} // namespace

TEST_F(DebugTools, StartsWithTheInitialTexts)
{
    char caption[64] = "";
    ::GetWindowTextA(dialog->HWindow, caption, sizeof caption);
    EXPECT_STREQ("Preferences", caption);
    EXPECT_EQ("DiskFile", Item(PrefDiskName));
    EXPECT_EQ("SovaFile", Item(PrefSovaName));
    EXPECT_EQ("com1", Item(PrefPortName));
    // The seven dots are the line before any button has reported. Later tests compare with them to
    // show that a press changed nothing.
    EXPECT_EQ(".......", Item(PrefStatusLine));
}

TEST_F(DebugTools, EachButtonSendsItsRequestAndShowsItsStatusLine)
{
    // Names the configuration that the view query in the table has to report once the code is
    // installed.
    engine.RunConfiguration("sovaplan.qvw");
    SetItem(PrefDiskName, host);
    SetItem(PrefSovaName, "cfg.set");
    using testenv::Text;
    using testenv::Transfer;
    using testenv::Word;
    struct Row {
        int button;
        std::string status;
        std::string request;
    };
    // The rows form one session and depend on their order. The first file check precedes the
    // transfer and finds nothing, the second follows it and finds the file. Likewise Configured is
    // 0 before the install rows and 1 after them.
    const Row rows[] = {
        {PrefConnect, "Connect stat=1    ", Request(1, 11, Text("com1"), 4)},
        {PrefCheckFile, "File not found    ", Request(1, 14, Text("cfg.set"), 0)},
        {PrefFileToSova, "ToSova stat=1    ", Request(1, 9, Transfer(host, "cfg.set"), 4)},
        {PrefCheckFile, "File exists       ", Request(1, 14, Text("cfg.set"), 0)},
        {PrefEngage, "Engage stat=0    ", Request(3, 1, "", 0)},
        {PrefDisengage, "Disengage stat=0    ", Request(3, 2, "", 0)},
        {PrefOnline, "Online stat=0    ", Request(3, 3, "", 0)},
        {PrefOffline, "Offline stat=0    ", Request(3, 4, "", 0)},
        {PrefGetConfigured, "Configured=0    ", Request(3, 7, Word(1), 1)},
        {PrefInstallCode, "InstallCode stat=0    ", Request(3, 5, Word(0), 0)},
        {PrefInstallPresets, "InstallPresets stat=0    ", Request(3, 5, Word(1), 0)},
        {PrefInstallPermanent, "InstallPerm stat=0    ", Request(3, 6, "", 0)},
        {PrefGetViewInfo, "view name=sovaplan.qvw    ", Request(3, 7, Word(0), 260)},
        {PrefGetConfigured, "Configured=1    ", Request(3, 7, Word(1), 1)},
        {PrefGetConfigMatch, "Config Match=1    ", Request(3, 7, Word(2), 1)},
        {PrefGetPresetMatch, "Preset Match=1    ", Request(3, 7, Word(3), 1)},
        {PrefDisconnect, "Disconnect stat=1    ", Request(1, 12, "", 4)},
        // Not connected any more: the processor's refusal is a result code.
        {PrefDisconnect, "Disconnect stat=11    ", Request(1, 12, "", 4)},
    };
    for (const Row& r : rows) {
        // Adds the row's status text to a failure message, which helps because several buttons
        // occur more than once.
        SCOPED_TRACE(r.status);
        EXPECT_EQ(r.status, Press(r.button));
        EXPECT_EQ(r.request, LastRequest());
    }
    // Even the refused second Disconnect brings no box: its 11 came back as a result of a call
    // that itself succeeded.
    EXPECT_TRUE(testenv::MessageBoxes().empty());

    // And back from the processor into another host file.
    Press(PrefConnect);
    // The first name field now points at a file that does not exist yet, so the bytes compared
    // below must have come from the processor and not from the file sent earlier.
    SetItem(PrefDiskName, back);
    EXPECT_EQ("FromSova stat=1    ", Press(PrefFileFromSova));
    EXPECT_EQ(Request(1, 10, Transfer(back, "cfg.set"), 4), LastRequest());
    EXPECT_EQ("settings bytes", testenv::ReadFile(back));
}

TEST_F(DebugTools, AFailedCallShowsItsErrorThenThePresetResult)
{
    Inject(43);
    // The status line shows 14 and not the injected 43. The dialog sets its result before the
    // call, a failed call leaves it alone, and the code of the failure goes to the error box.
    EXPECT_EQ("Connect stat=14    ", Press(PrefConnect));
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ(GetErrorText(43).str(), testenv::MessageBoxes()[0].text);
    EXPECT_EQ("Error", testenv::MessageBoxes()[0].caption);
    // The low four bits of the flags hold the set of buttons, so the mask leaves icon and modality
    // out of the comparison.
    EXPECT_EQ(UINT(MB_OK), testenv::MessageBoxes()[0].flags & 0xF);
    EXPECT_EQ(dialog->HWindow, testenv::MessageBoxes()[0].owner);

    // Requests on a processor that is not connected fail in the call.
    testenv::ClearMessageBoxes();
    // Another request with its own preset result, 595. The queries below are measured against this
    // text.
    EXPECT_EQ("Engage stat=595    ", Press(PrefEngage));
    EXPECT_EQ(1u, testenv::MessageBoxes().size());
    // A query that fails leaves the status line as it was.
    testenv::ClearMessageBoxes();
    EXPECT_EQ("Engage stat=595    ", Press(PrefGetConfigMatch));
    EXPECT_EQ("Engage stat=595    ", Press(PrefGetViewInfo));
    // One box for each of the two queries, though neither touched the status line.
    EXPECT_EQ(2u, testenv::MessageBoxes().size());
    // A check of a file with the call failing otherwise than "not found".
    testenv::ClearMessageBoxes();
    EXPECT_EQ("Engage stat=595    ", Press(PrefCheckFile));
    EXPECT_EQ(1u, testenv::MessageBoxes().size());
}

TEST_F(DebugTools, TheViewNameEndsWhereTheAnswerEnds)
{
    // Class 3 and function 7 are those of the view query, as in the request table, so the scripted
    // answer meets that button.
    engine.scriptClass = 3;
    engine.scriptFunction = 7;
    // A full field without a terminator.
    engine.scriptBytes = std::string(260, 'N');
    // 260 is the full output size of the request. With no terminator in the data, the returned
    // count is what marks the end of the name.
    engine.scriptReturned = 260;
    EXPECT_EQ("view name=" + std::string(260, 'N') + "    ", Press(PrefGetViewInfo));
    // Fewer bytes returned than the buffer holds.
    engine.scriptBytes = "abcdefgh";
    // Eight bytes are scripted but 3 are reported, so the name must be cut to "abc", with nothing
    // left over from the longer answer before.
    engine.scriptReturned = 3;
    EXPECT_EQ("view name=abc    ", Press(PrefGetViewInfo));
}

TEST_F(DebugTools, ConnectORamaWithoutACompiledCinemaConfigurationDoesNothing)
{
    // Drops what the setup logged, so an empty log afterwards means that the press itself reached
    // nothing.
    engine.Sova().ClearLog();
    EXPECT_EQ(".......", Press(PrefConnectORama));
    EXPECT_EQ("", engine.Sova().Log());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

namespace {
// The endurance loop's wait, reached directly.
class WaitingDialog : public PreferencesDialog {
public:
    // Created without a parent, like the fixture's dialog. The using-declaration below opens Wait
    // to the test.
    explicit WaitingDialog(DpuLink* link) : PreferencesDialog(nullptr, link) {}
    using PreferencesDialog::Wait;
};
} // namespace

TEST_F(DebugTools, TheEnduranceWaitGoesOnWhileTheProgramIsMinimizedAndEndsWithTheDialog)
{
    // A visible top-level window, since Windows hides owned windows when their owner is minimized.
    // The dialog gets it as owner after its creation.
    HWND owner = ::CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                   nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(owner);
    WaitingDialog waiting(link);
    ASSERT_TRUE(waiting.Create());
    ::SetWindowLongPtrA(waiting.HWindow, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    ::ShowWindow(waiting.HWindow, SW_SHOW);
    // The plain case first: a wait that runs its time with the dialog visible returns true,
    // meaning that the loop may go on.
    EXPECT_TRUE(waiting.Wait(30));
    // A minimized owner hides the dialog; the loop keeps running.
    ::SendMessageA(owner, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // Makes sure that the owner really is minimized, or the wait below would prove nothing new.
    EXPECT_TRUE(::IsIconic(owner));
    EXPECT_TRUE(waiting.Wait(30));
    ::ShowWindow(owner, SW_RESTORE);
    waiting.Destroy();
    ::DestroyWindow(owner);

    // Cancel pressed during a wait of the modal dialog ends the wait at once,
    // though the window stays until the loop returns.
    WaitingDialog modal(link);
    // Starts as true so that the false expected below can come from Wait alone.
    bool waited = true;
    DWORD spent = 0;
    testenv::DialogScript script;
    script.On("Preferences", [&](HWND d) {
        ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        // The Cancel posted above is still in the queue at this point, so it is Wait's own message
        // handling that has to deliver it.
        DWORD start = ::GetTickCount();
        waited = modal.Wait(10000);
        spent = ::GetTickCount() - start;
        return true;
    });
    EXPECT_EQ(IDCANCEL, modal.Execute());
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(waited);
    // Half of the 10000 milliseconds asked for: far more than an early return needs, and well
    // short of a wait that runs its time.
    EXPECT_LT(spent, 5000u);
}

TEST(CinemaFrame, DebugToolsAreEnabledForEveryUserAndOpenOverTheFrame)
{
    QVFrameWindow* frame = testenv::OpenTestFrame("C:\\Tolmir\\zt500.exe");
    ASSERT_TRUE(frame->HWindow);
    char name[64] = "";
    ::GetClassNameA(frame->HWindow, name, sizeof name);
    EXPECT_STREQ("QVFrameWindow_Vextal_1.3", name);
    struct Approver : QVApprover {
        // -1 stands for not asked yet, so a Query that calls neither method fails the check for 1.
        int enabled = -1;
        void Enable(bool e) override { enabled = e; }
        void Disable() override { enabled = 0; }
    };
    for (int level : {-1, 0, 4}) {
        testenv::LogOnLevel(level);
        // A new approver for each level, so that an earlier answer cannot pass for the current
        // one.
        Approver approver;
        QVUserCommand command(809);
        EXPECT_TRUE(frame->Query(command, approver)) << level;
        EXPECT_EQ(1, approver.enabled) << level;
    }
    testenv::LogOnLevel(0);
    HWND owner = nullptr;
    std::string status;
    {
        testenv::DialogScript script;
        script.On("Preferences", [&](HWND d) {
            // Owner and status line are read while the dialog is open, because its window is gone
            // once Execute returns.
            owner = ::GetWindow(d, GW_OWNER);
            char t[64] = "";
            ::GetDlgItemTextA(d, PrefStatusLine, t, sizeof t);
            status = t;
            ::PostMessageA(d, WM_COMMAND, IDOK, 0);
            return true;
        });
        QVUserCommand command(809);
        EXPECT_TRUE(frame->Execute(command));
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(script.problems.empty());
    }
    EXPECT_EQ(frame->HWindow, owner);
    EXPECT_EQ(".......", status);
    testenv::LogOnLevel(-1);
    // There is no fixture to tidy up, so the test does it: condemned windows are deleted before
    // the frame closes, and the stub and poll timer are shut down after it.
    ConfigManagerExit();
    TApplication::DeleteCondemned();
    testenv::CloseTestFrame(frame);
    DpuShutdown();
    StopPollTimer();
}
