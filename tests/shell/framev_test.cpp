// The frame processor's frame against the stand-in's processor on an
// in-process engine: the connect decisions (simple, upload, download, smooth,
// the dialog), the watched link, a close refused at the processor's prompt,
// the commands' enablers and the on-line indicator.
#include "shell/framev.h"
#include "config/cfgmgr.h"
#include "config/cfgsova.h"
#include "config/cfgv.h"
#include "config/config.h"
#include "config/flashupg.h"
#include "config/sersova.h"
#include "config/vextfile.h"
#include "document/objalg.h"
#include "document/qvwfile.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "engine/dpuengine.h"
#include "platform/zip.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/propsheet.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "qv/dpuclnt.h"
#include "qv/qvini.h"
#include "shell/filemenu.h"
#include "shell/options.h"
#include "shell/prefdlg.h"
#include "shell/statbar.h"
#include "shell/terminal.h"
#include "shell/user.h"
#include "support/countedundo.h"
#include "support/dialogscript.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An engine that lets a test act when a request arrives.
class Engine : public DpuEngine {
public:
    // Empty unless a test sets it. It runs before the base class sees the request, so the test
    // acts while the caller is still waiting for its answer.
    std::function<void(uint32_t device, uint32_t command)> onRequest;
    int devctl(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength, void* out,
               uint32_t* returned) override
    {
        // Requests to the test device are kept from the hook. The second half of the condition
        // matters too, since calling an empty std::function throws.
        if (device != DpuTestDevice && onRequest) onRequest(device, command);
        return DpuEngine::devctl(device, command, inLength, in, outLength, out, returned);
    }
};

// Each test gets its own frame, engine and link, with COM1 as the stored port and a user logged on
// at level 4. Requests travel from the link through the message client and the server to the
// in-process engine, whose log the tests read back.
class FrameV : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The upload folder goes beside the program.
        ResetUploadDirectory();
        viewtest::RegisterTestClasses();
        InitObjectModules();
        QVFrameWindow* f = testenv::OpenTestFrame((testenv::ProgramDir() + "vextal.exe").c_str());
        frame = dynamic_cast<QVFrameWindowV*>(f);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // frame.
        ASSERT_NE(nullptr, frame);
        DpuStubInit();
        testenv::ClearMessageBoxes();
        engine.EnableTestControl(true);
        // ApplyAll answers with an empty string when every setting was accepted, so comparing with
        // "" also prints the complaint if one was not.
        ASSERT_EQ("", engine.Sova().ApplyAll("COM1=processor PresetMillis=0"));
        server.reset(new QVdpuRIFSM(&engine));
        // The server must exist before this line, because the link's message client is built on a
        // plain pointer to it.
        link = new DpuLink("loc1", new QVdpuRIFCM(new RPClinkMsg(server.get())));
        SetDpuLinks(link, nullptr);
        SetSovaPort("COM1");
        testenv::LogOnLevel(4);
    }
    void TearDown() override
    {
        testenv::LogOnLevel(-1);
        // The configurations go first, while the links and the frame still exist. The links go
        // next, and the server and engine last, since they are members and outlive TearDown.
        ConfigManagerExit();
        TApplication::DeleteCondemned();
        testenv::ClearMessageBoxes();
        DeleteDpuLinks();
        // The null value clears the entry, so that a port stored by one test does not reach the
        // next.
        IniWriteString("SOVA", "sova1port", nullptr);
        QVFrameWindow* f = frame;
        testenv::CloseTestFrame(f);
        StopPollTimer();
        ResetUploadDirectory();
        ExitObjectModules();
    }
    // The requests logged since the last call, "class/function" each.
    std::string Requests()
    {
        std::istringstream is(engine.Sova().Log());
        // Reading empties the log. A test therefore calls Requests() and drops the result to
        // discard the set-up traffic, then calls it again after the step it checks.
        engine.Sova().ClearLog();
        std::string line, out;
        while (std::getline(is, line)) {
            std::istringstream ls(line);
            std::string c, f;
            // Only the first two words of a log line are used; the rest of the line is ignored.
            ls >> c >> f;
            // Log lines starting "3 4" and "1 12" give "3/4 1/12". A search for such a pair in the
            // result succeeds only if the two requests followed each other directly.
            out += (out.empty() ? "" : " ") + c + "/" + f;
        }
        return out;
    }
    // The tests use field 1 for the "Ready" message and field 2 for the link, "On-line" with image
    // 2 or "Off-line" with image 3.
    std::string Field(int f) { return QVStatusBar::Instance->GetField(f).text.str(); }
    int Image(int f) { return QVStatusBar::Instance->GetField(f).image; }
    int Enabled(unsigned long id)
    {
        struct Approver : QVApprover {
            // Stays -1 if the frame neither enables nor disables the command, so an unanswered
            // query matches neither the 0 nor the 1 a test expects.
            int enabled = -1;
            void Enable(bool e) override { enabled = e; }
            void Disable() override { enabled = 0; }
        } approver;
        QVUserCommand command(id);
        // Query answers through the approver during the call, so the value can be read as soon as
        // it returns.
        frame->Query(command, approver);
        return approver.enabled;
    }

    QVFrameWindowV* frame = nullptr;
    Engine engine;
    // Declared after the engine and so destroyed before it, as it holds a pointer to the engine.
    std::unique_ptr<QVdpuRIFSM> server;
    DpuLink* link = nullptr;
};

// Connect does not return while the port dialog is up, so the test cannot cancel it in line. The
// dialog's own message loop dispatches this timer callback instead.
void CALLBACK CancelPortDialog(HWND, UINT, UINT_PTR, DWORD)
{
    for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetNextWindow(w, GW_HWNDNEXT)) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        // The dialog is known by its two controls, 120 and 100, and not by its title. The process
        // check keeps the message away from other programs' windows. It is posted, so the callback
        // returns before the dialog acts on it.
        if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(w) && ::GetDlgItem(w, 120) && ::GetDlgItem(w, 100))
            ::PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
    }
}

} // namespace

TEST_F(FrameV, NothingOpenAndNothingSavedGivesTheSimpleConnection)
{
    // Command 851 is open only while off-line and 852 only while on-line; the two swap once the
    // link is up.
    EXPECT_EQ(1, Enabled(851));
    EXPECT_EQ(0, Enabled(852));
    for (unsigned long id : {791ul, 792ul, 854ul}) EXPECT_EQ(1, Enabled(id)) << id;
    Requests();
    EXPECT_TRUE(frame->Connect());
    // The frame keeps its own idea of the connection beside the link's real state, so both are
    // checked here and after the disconnect.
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

TEST_F(FrameV, AFailedConnectClosesTheLinkAgainAndReports)
{
    // No processor on the stored port, and the port dialog cancelled: quiet.
    ASSERT_EQ("", engine.Sova().ApplyAll("COM1=free"));
    SetSovaPort("COM1");
    // The port dialog comes up; cancel it from a timer.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 30, &CancelPortDialog);
    // Discards what was logged so far, so that the search below sees only the requests of the
    // failed connect.
    Requests();
    EXPECT_FALSE(frame->Connect());
    ::KillTimer(nullptr, timer);
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_FALSE(frame->LinkConnected());
    EXPECT_EQ("Off-line", Field(2));
    // The clean-up: off-line and disconnect, whatever the state.
    std::string r = Requests();
    // The pair is expected even though the connection never came up.
    EXPECT_NE(std::string::npos, r.find("3/4 1/12")) << r;
}

namespace {
// Presses OK in a compile box that waits for it.
void CALLBACK AcknowledgeCompile(HWND, UINT, UINT_PTR, DWORD)
{
    // Two boxes can appear one after the other during a connect that compiles, and the timer does
    // not know which is up, so it tries both titles at each tick.
    for (const char* title : {"Compiling Configuration", "Compile Results"}) {
        HWND box = testenv::FindOwnWindow(title);
        HWND ok = box ? ::GetDlgItem(box, IDOK) : nullptr;
        // A box without a visible OK button is left alone and looked at again at the next tick.
        if (ok && ::IsWindowVisible(ok)) ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
}

// The recorder gets only the text and no context, so the traces have to be gathered in a global.
std::string g_trace;
void Trace(const char* text) { g_trace += text; }

// The compile boxes acknowledged, and the terminal's traces kept, for one scope.
struct Watch {
    // The timer starts with the object, before the constructor's body. Declare a Watch ahead of
    // any Connect that may compile, or the compile box would wait for an OK that nobody presses.
    UINT_PTR acknowledger = ::SetTimer(nullptr, 0, 20, &AcknowledgeCompile);
    Watch()
    {
        g_trace.clear();
        terminalseam::SetWriteRecorder(&Trace);
    }
    ~Watch()
    {
        ::KillTimer(nullptr, acknowledger);
        // Takes the recorder out again, so nothing is added to g_trace once the scope has ended.
        terminalseam::SetWriteRecorder(nullptr);
    }
};

// The design saved, then stored on the processor as its saved package.
bool StoreOnProcessor(Engine& engine, const std::string& path)
{
    // If the view cannot be written, the second half is not tried and the processor's stored
    // package stays as it was.
    return viewtest::WriteGainView(path) && engine.Sova().ApplyAll("COM1SavedView=" + path).empty();
}

QVConfigVextal* OpenView(const std::string& path)
{
    viewtest::WriteGainView(path);
    // The result is null if nothing was opened or if the configuration is of another class, so
    // callers check it before use.
    return dynamic_cast<QVConfigVextal*>(OpenConfiguration(path.c_str()));
}

std::vector<std::string> Captions()
{
    std::vector<std::string> c;
    // The recorded boxes are only read here. A test that wants a fresh list has to call
    // ClearMessageBoxes first.
    for (const auto& m : testenv::MessageBoxes()) c.push_back(m.caption);
    return c;
}

// The connect dialog as it came up.
struct ConnectDialogSeen {
    bool shown = false, uploadEnabled = false, uploadChecked = false, downloadChecked = false;
    std::string uploadText;
    std::vector<std::string> list;
    int selected = -1;
    // Copies everything out while the dialog is up, because its windows are gone by the time
    // Connect returns and the test makes its checks. Call it before the handler changes any
    // control.
    void Read(HWND d)
    {
        shown = true;
        uploadEnabled = ::IsWindowEnabled(::GetDlgItem(d, ConnectUploadRadio)) != FALSE;
        uploadChecked = ::IsDlgButtonChecked(d, ConnectUploadRadio) == BST_CHECKED;
        downloadChecked = ::IsDlgButtonChecked(d, ConnectDownloadRadio) == BST_CHECKED;
        char text[300] = "";
        ::GetDlgItemTextA(d, ConnectUploadText, text, sizeof text);
        uploadText = text;
        HWND combo = ::GetDlgItem(d, ConnectViewList);
        LRESULT n = ::SendMessageA(combo, CB_GETCOUNT, 0, 0);
        // CB_GETCOUNT reports failure as -1, in which case the loop does not run and the list
        // stays empty.
        for (LRESULT i = 0; i < n; ++i) {
            ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            list.push_back(text);
        }
        // With nothing selected this is CB_ERR, which is -1, the same as the initial value.
        selected = static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    }
};

// Chooses an entry of the list as the user would: the list tells the dialog.
void ChooseInList(HWND d, int index)
{
    // CB_SETCURSEL does not notify the parent window, so the CBN_SELCHANGE that a user's choice
    // would cause is sent by hand. Without it the dialog would not react to the new selection.
    HWND combo = ::GetDlgItem(d, ConnectViewList);
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(ConnectViewList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}
} // namespace

TEST_F(FrameV, OneOpenViewIsDownloadedWithoutADialog)
{
    testenv::TempDir dir;
    QVConfigVextal* config = OpenView(dir.file("Plan.qvw"));
    ASSERT_NE(nullptr, config);
    Watch watch;
    // A timer would find the dialog; none may come.
    testenv::DialogScript script({"Connect To Processor"});
    EXPECT_TRUE(frame->Connect());
    // The script names the dialog but has no handler for it, so its appearance would be listed as
    // a problem.
    EXPECT_TRUE(script.problems.empty());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_TRUE(frame->LinkConnected());
    // Brought up: compiled, installed and on-line.
    EXPECT_TRUE(config->IsOnline());
    std::string r = Requests();
    // The four requests must come in this order with nothing between them. A smooth connect
    // differs by having no 3/5 at all.
    EXPECT_NE(std::string::npos, r.find("3/5 3/5 3/1 3/3")) << r;
}

TEST_F(FrameV, ACancelInTheWaitBoxReportsError38AndClosesTheLink)
{
    engine.onRequest = [](uint32_t device, uint32_t command) {
        if (device != 1 || command != 11) return;
        // The message is sent and not posted, so the cancel has been handled before the engine
        // gets the request. This makes the outcome independent of timing.
        if (HWND box = testenv::FindOwnWindow("Connect To Vextal")) ::SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_FALSE(frame->Connect());
    // Removed at once, so that requests made later, those of TearDown included, do not run it.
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
    // The dialog picks COM1 in both passes. With COM1 stored nothing changes, so the result is
    // false and no message comes; with COM2 stored the result is true and the new port is
    // announced.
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
    // The casts give null for a page of a base class, so they check that the frame added its own
    // page types, in this order.
    EXPECT_NE(nullptr, dynamic_cast<QVSoundEnginePageV*>(sheet.Pages().at(0)));
    EXPECT_NE(nullptr, dynamic_cast<QVUserInterfacePageV*>(sheet.Pages().at(1)));
    EXPECT_NE(nullptr, dynamic_cast<QVBootPageV*>(sheet.Pages().at(2)));
}


TEST_F(FrameV, NothingOpenAndASavedPackageUploadsWithoutADialog)
{
    testenv::TempDir dir;
    std::string saved = dir.file("Saved.qvw");
    ASSERT_TRUE(StoreOnProcessor(engine, saved));
    // Taken before the connect, to show that the uploaded view does not enter the file history.
    unsigned history = FileHistoryCount();
    Watch watch;
    testenv::DialogScript script({"Connect To Processor"});
    Requests();
    EXPECT_TRUE(frame->Connect());
    EXPECT_TRUE(script.problems.empty());
    EXPECT_EQ(std::vector<std::string>{}, Captions());
    EXPECT_TRUE(frame->LinkConnected());
    ASSERT_EQ(1u, ConfigurationCount());
    // The predicate accepts whatever it is given. As exactly one configuration is open, the one
    // found must be the uploaded view.
    QVConfigVextal* config = dynamic_cast<QVConfigVextal*>(FindConfigurationIf(
        [](QVConfig*, void*) { return true; }, nullptr));
    ASSERT_NE(nullptr, config);
    // The view from the package in the upload folder, untitled, brought on-line.
    EXPECT_EQ((GetUploadDirectory() + "Saved.qvw").str(), config->GetName().str());
    EXPECT_TRUE(config->IsUntitled());
    EXPECT_TRUE(config->IsOnline());
    EXPECT_EQ(history, FileHistoryCount());
    EXPECT_FALSE(testenv::Exists(GetUploadTempFile().str()));
    std::string r = Requests();
    EXPECT_NE(std::string::npos, r.find("1/14 1/16")) << r;
    // Request 1/10 goes with an upload that is carried out; the next test declines the upload and
    // expects it to be missing.
    EXPECT_NE(std::string::npos, r.find("1/10")) << r;
}

TEST_F(FrameV, AChangedProcessorAsksBeforeTheUploadAndACancelEndsQuietly)
{
    testenv::TempDir dir;
    std::string saved = dir.file("Saved.qvw");
    ASSERT_TRUE(StoreOnProcessor(engine, saved));
    // What runs now differs from what was saved.
    SovaConnect(link, "COM1");
    // The mark is set over a short connection of the test's own, which is closed again so that
    // Connect starts from off-line.
    SovaSetSystemChanged(link, true);
    SovaDisconnect(link, false);
    // The box comes up inside Connect, so its answer has to be queued beforehand.
    testenv::QueueMessageBoxAnswer(IDCANCEL);
    Requests();
    EXPECT_FALSE(frame->Connect());
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("Possible Audio Change", testenv::MessageBoxes()[0].caption);
    // The masks pick out the button set and the icon, so other flag bits, such as the default
    // button, do not affect the comparison.
    EXPECT_EQ(UINT(MB_OKCANCEL | MB_ICONQUESTION), testenv::MessageBoxes()[0].flags & (MB_TYPEMASK | MB_ICONMASK));
    EXPECT_EQ(0u, ConfigurationCount());
    EXPECT_FALSE(frame->LinkConnected());
    EXPECT_FALSE(SovaIsConnected(link));
    std::string r = Requests();
    EXPECT_EQ(std::string::npos, r.find("1/10")) << r;
    EXPECT_NE(std::string::npos, r.find("3/4 1/12")) << r;
}

TEST_F(FrameV, ACompiledCurrentViewThatTheProcessorRunsConnectsSmoothly)
{
    testenv::TempDir dir;
    Watch watch;
    QVConfigVextal* config = OpenView(dir.file("Plan.qvw"));
    ASSERT_NE(nullptr, config);
    // This first connect is the full download. It leaves the view compiled and running on the
    // processor, which the smooth connect below depends on.
    ASSERT_TRUE(frame->Connect());
    ASSERT_TRUE(config->IsOnline());
    ASSERT_TRUE(config->IsCompiled());
    // Off the processor without saving to it: it still runs the view.
    testenv::QueueMessageBoxAnswer(IDNO);
    ASSERT_TRUE(frame->Disconnect(QVFrameWindowV::DisconnectByUser));
    ASSERT_FALSE(config->IsOnline());
    testenv::ClearMessageBoxes();
    ASSERT_TRUE(config->IsCurrent());

    // Drops the traces of the first connect, so the text found below can only come from the
    // second.
    g_trace.clear();
    testenv::DialogScript script({"Connect To Processor"});
    Requests();
    EXPECT_TRUE(frame->Connect());
    EXPECT_TRUE(script.problems.empty());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_TRUE(config->IsOnline());
    EXPECT_TRUE(frame->LinkConnected());
    EXPECT_NE(std::string::npos, g_trace.find("\nSmooth Connect: Can Do It\n")) << g_trace;
    // Nothing installed, nothing compiled: synchronised and on-line.
    std::string r = Requests();
    EXPECT_EQ(std::string::npos, r.find("3/5")) << r;
    EXPECT_EQ(std::string::npos, r.find("3/2")) << r;
    // A download shows 3/5 3/5 ahead of 3/1 3/3; here 3/8 stands in that place.
    EXPECT_NE(std::string::npos, r.find("3/8 3/1 3/3")) << r;
}

TEST_F(FrameV, TwoOpenViewsNoneCompiledOpenTheDialogAndItsCancelEndsQuietly)
{
    testenv::TempDir dir;
    QVConfigVextal* first = OpenView(dir.file("First.qvw"));
    QVConfigVextal* second = OpenView(dir.file("Second.qvw"));
    ASSERT_TRUE(first && second);
    // Second.qvw was opened last. Making the first view current lets the test tell a preselected
    // current view from a preselected last one.
    first->MakeCurrent();
    ASSERT_TRUE(first->IsCurrent());
    ConnectDialogSeen seen;
    bool downloadAfterChoice = false;
    testenv::DialogScript script;
    script.On("Connect To Processor", [&](HWND d) {
        seen.Read(d);
        // Choosing in the list checks the download button.
        ::CheckDlgButton(d, ConnectDownloadRadio, BST_UNCHECKED);
        ChooseInList(d, 1);
        // The button was unchecked just above, so finding it checked now can only be the effect of
        // the choice in the list.
        downloadAfterChoice = ::IsDlgButtonChecked(d, ConnectDownloadRadio) == BST_CHECKED;
        ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    Requests();
    EXPECT_FALSE(frame->Connect());
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.problems.empty());
    EXPECT_TRUE(seen.shown);
    // Nothing was stored on the processor in this test, so there is no package to offer. The next
    // test stores one and finds the button enabled and checked.
    EXPECT_FALSE(seen.uploadEnabled);
    EXPECT_TRUE(seen.downloadChecked);
    EXPECT_EQ((std::vector<std::string>{"First.qvw", "Second.qvw"}), seen.list);
    EXPECT_EQ(0, seen.selected) << "the current view";
    EXPECT_TRUE(downloadAfterChoice);
    // Quietly, with the link closed again and nothing brought up.
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_FALSE(frame->LinkConnected());
    EXPECT_FALSE(SovaIsConnected(link));
    EXPECT_EQ("Off-line", Field(2));
    EXPECT_FALSE(first->IsOnline() || second->IsOnline());
    std::string r = Requests();
    EXPECT_EQ(std::string::npos, r.find("3/5")) << r;
    EXPECT_NE(std::string::npos, r.find("3/4 1/12")) << r;
}

TEST_F(FrameV, TheDialogDownloadsTheViewChosenInTheListOverTheSavedPackage)
{
    testenv::TempDir dir;
    std::string saved = dir.file("Saved.qvw");
    ASSERT_TRUE(StoreOnProcessor(engine, saved));
    QVConfigVextal* first = OpenView(dir.file("First.qvw"));
    QVConfigVextal* second = OpenView(dir.file("Second.qvw"));
    ASSERT_TRUE(first && second);
    first->MakeCurrent();
    Watch watch;
    ConnectDialogSeen seen;
    // Both start at the opposite of what is expected, so the test fails if the handler never runs.
    bool uploadAfterChoice = true, downloadAfterChoice = false;
    testenv::DialogScript script;
    script.On("Connect To Processor", [&](HWND d) {
        seen.Read(d);
        // Entry 1 is Second.qvw, which is not the current view, so the download must follow the
        // list.
        ChooseInList(d, 1);
        uploadAfterChoice = ::IsDlgButtonChecked(d, ConnectUploadRadio) == BST_CHECKED;
        downloadAfterChoice = ::IsDlgButtonChecked(d, ConnectDownloadRadio) == BST_CHECKED;
        ::PostMessageA(d, WM_COMMAND, IDOK, 0);
        return true;
    });
    EXPECT_TRUE(frame->Connect());
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.problems.empty());
    EXPECT_TRUE(seen.uploadEnabled);
    EXPECT_TRUE(seen.uploadChecked);
    EXPECT_FALSE(seen.downloadChecked);
    // The dialog shows the package Saved.qvw by its name without the extension.
    EXPECT_EQ("Saved", seen.uploadText);
    EXPECT_FALSE(uploadAfterChoice);
    EXPECT_TRUE(downloadAfterChoice);
    EXPECT_FALSE(first->IsOnline());
    EXPECT_TRUE(second->IsOnline());
    // An upload would have opened a third configuration.
    EXPECT_EQ(2u, ConfigurationCount()) << "nothing uploaded";
}

TEST_F(FrameV, ADroppedLinkDisconnectsEveryViewWithoutPromptsAndSaysSoOnce)
{
    testenv::TempDir dir;
    Watch watch;
    QVConfigVextal* online = OpenView(dir.file("Plan.qvw"));
    ASSERT_NE(nullptr, online);
    ASSERT_TRUE(frame->Connect());
    ASSERT_TRUE(online->IsOnline());
    // Installed and not saved to the processor: a user's disconnect would ask.
    ASSERT_TRUE(online->ProcessorSettingsDirty());
    // A second view that is open but not on-line, so the broken link is handled with views in both
    // states.
    QVConfigVextal* other = OpenView(dir.file("Other.qvw"));
    ASSERT_NE(nullptr, other);
    testenv::ClearMessageBoxes();
    // While the link is good a poll must change nothing and say nothing; this is the comparison
    // for the poll after the drop.
    frame->PollLink();
    EXPECT_TRUE(testenv::MessageBoxes().empty());

    ASSERT_EQ("", engine.Sova().ApplyAll("COM1Drop=1"));
    frame->PollLink();
    ASSERT_EQ((std::vector<std::string>{"Connection Broken"}), Captions());
    EXPECT_EQ("The serial connection with the Vextal has been broken.", testenv::MessageBoxes()[0].text);
    EXPECT_EQ(UINT(MB_ICONEXCLAMATION), testenv::MessageBoxes()[0].flags & MB_ICONMASK);
    EXPECT_EQ(frame->HWindow, testenv::MessageBoxes()[0].owner);
    EXPECT_FALSE(frame->LinkConnected());
    EXPECT_FALSE(online->IsOnline());
    EXPECT_FALSE(online->ProcessorSettingsDirty());
    EXPECT_EQ("Off-line", Field(2));
    EXPECT_EQ(1, Enabled(851));
    // The link is still broken, but it has been reported already, so the count of boxes must stay
    // at one.
    frame->PollLink();
    EXPECT_EQ(1u, testenv::MessageBoxes().size());
}

TEST_F(FrameV, ACloseWhoseDisconnectPromptIsCancelledLeavesTheProgramAsItWas)
{
    testenv::TempDir dir;
    Watch watch;
    QVConfigVextal* config = OpenView(dir.file("Plan.qvw"));
    ASSERT_NE(nullptr, config);
    ASSERT_TRUE(frame->Connect());
    ASSERT_TRUE(config->IsOnline());
    // SetUp does not start the timer. It has to run before the close, or its survival after the
    // cancel could not be checked.
    StartPollTimer();
    HMENU menu = ::GetMenu(frame->HWindow);
    ASSERT_NE(nullptr, menu);
    testenv::ClearMessageBoxes();

    testenv::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_FALSE(frame->CanClose());
    ASSERT_EQ((std::vector<std::string>{"Disengage Current Configuration"}), Captions());
    EXPECT_EQ(UINT(MB_YESNOCANCEL), testenv::MessageBoxes()[0].flags & MB_TYPEMASK);
    // Menus, poll clock and closing flag as they were; still on-line.
    EXPECT_EQ(menu, ::GetMenu(frame->HWindow));
    EXPECT_TRUE(PollTimerRunning());
    EXPECT_FALSE(frame->IsClosing());
    EXPECT_TRUE(config->IsOnline());
    EXPECT_TRUE(frame->LinkConnected());
    EXPECT_EQ(1, Enabled(852));
    // The close rules as before: without bit 4 no document closes.
    unsigned long operatorMask = GetOperatorPrivileges();
    // The mask 0x2 holds a single bit, and not the one needed for closing. The earlier mask is put
    // back below, since it is not tied to this test's frame.
    SetOperatorPrivileges(0x2);
    testenv::LogOnLevel(PRIV_LEVEL_OPERATOR);
    testenv::ClearMessageBoxes();
    // The refusal must come without a message box, and the view must stay open.
    EXPECT_FALSE(FileMenuClose(config));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_EQ(1u, ConfigurationCount());
    SetOperatorPrivileges(operatorMask);
    testenv::LogOnLevel(4);

    // Answered No, the close goes on: off-line, the link closed, the frame closing.
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_TRUE(frame->CanClose());
    EXPECT_TRUE(frame->IsClosing());
    EXPECT_FALSE(PollTimerRunning());
    EXPECT_FALSE(config->IsOnline());
    EXPECT_FALSE(SovaIsConnected(link));
}

TEST_F(FrameV, ACloseAsksEveryQuestionBeforeTheLinkCloses)
{
    testenv::TempDir dir;
    Watch watch;
    QVConfigVextal* config = OpenView(dir.file("Plan.qvw"));
    ASSERT_NE(nullptr, config);
    ASSERT_TRUE(frame->Connect());
    ASSERT_TRUE(config->IsOnline());
    int deaths = 0;
    // The added undo record makes the view modified, which is what brings up the "Save View"
    // question.
    config->AddUndo(new testenv::CountedUndo(&deaths));
    ASSERT_TRUE(config->IsModified());
    StartPollTimer();
    HMENU menu = ::GetMenu(frame->HWindow);
    testenv::ClearMessageBoxes();

    // The view's file is saved; the processor's question is cancelled.
    testenv::QueueMessageBoxAnswer(IDYES);
    // Queued answers are used in order: Yes goes to "Save View" and Cancel to the processor's
    // question.
    testenv::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_FALSE(frame->CanClose());
    EXPECT_EQ((std::vector<std::string>{"Save View", "Disengage Current Configuration"}), Captions());
    // The save is not taken back when the close is cancelled afterwards.
    EXPECT_FALSE(config->IsModified());
    // The program stays as it was, on-line over an open link.
    EXPECT_TRUE(frame->LinkConnected());
    EXPECT_TRUE(SovaIsConnected(link));
    EXPECT_TRUE(config->IsOnline());
    EXPECT_EQ(menu, ::GetMenu(frame->HWindow));
    EXPECT_TRUE(PollTimerRunning());
    EXPECT_FALSE(frame->IsClosing());
}

TEST_F(FrameV, UpgradeFlashAsksToDisconnectAndDisengagesTheProcessor)
{
    testenv::TempDir dir;
    Watch watch;
    QVConfigVextal* config = OpenView(dir.file("Plan.qvw"));
    ASSERT_NE(nullptr, config);
    ASSERT_TRUE(frame->Connect());
    ASSERT_TRUE(config->IsOnline());
    ASSERT_TRUE(config->ProcessorSettingsDirty()) << "a user's disconnect would ask";
    testenv::ClearMessageBoxes();

    // No: nothing is disconnected and nothing programmed.
    Requests();
    testenv::QueueMessageBoxAnswer(IDNO);
    EXPECT_FALSE(frame->UpgradeFlash());
    ASSERT_EQ((std::vector<std::string>{"Program Flash"}), Captions());
    EXPECT_EQ("You must disconnect from the Vextal before you can program the Flash. Would you like to disconnect now?",
              testenv::MessageBoxes()[0].text);
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION), testenv::MessageBoxes()[0].flags & (MB_TYPEMASK | MB_ICONMASK));
    EXPECT_TRUE(frame->LinkConnected());
    EXPECT_TRUE(config->IsOnline());
    // Request 1/12 belongs to closing the link, so its absence shows the link was left alone. The
    // call also empties the log for the second half.
    EXPECT_EQ(std::string::npos, Requests().find("1/12"));

    // Yes: every view off-line without a question, the processor disengaged,
    // the link closed, then the flash procedure (cancelled here).
    testenv::ClearMessageBoxes();
    testenv::QueueMessageBoxAnswer(IDYES);
    std::string flashText;
    testenv::DialogScript script;
    script.On("Program Flash", [&](HWND d) {
        char text[300] = "";
        ::GetDlgItemTextA(d, FlashUpgradeText, text, sizeof text);
        flashText = text;
        // The dialog can be found before its text is filled in. Returning false leaves it
        // unhandled, so the script can try it again later.
        if (flashText.empty()) return false;
        ::PostMessageA(d, WM_COMMAND, FlashUpgradeCancel, 0);
        return true;
    });
    EXPECT_FALSE(frame->UpgradeFlash());
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.problems.empty());
    // The settings were still unsaved, yet the only box is the flash question: the views went
    // off-line without asking.
    EXPECT_EQ((std::vector<std::string>{"Program Flash"}), Captions());
    EXPECT_NE("", flashText);
    EXPECT_FALSE(frame->LinkConnected());
    EXPECT_FALSE(config->IsOnline());
    EXPECT_FALSE(config->ProcessorSettingsDirty());
    EXPECT_EQ("Off-line", Field(2));
    std::string r = Requests();
    // An ordinary clean-up is 3/4 1/12. The 3/2 between them is the extra step that disengages the
    // processor.
    EXPECT_NE(std::string::npos, r.find("3/4 3/2 1/12")) << r;
}

TEST_F(FrameV, TheDebugToolsWorkOnTheProcessorLink)
{
    ASSERT_TRUE(frame->Connect());
    Requests();
    HWND owner = nullptr;
    std::string status;
    {
        testenv::DialogScript script;
        script.On("Preferences", [&](HWND d) {
            // Read inside the handler, since the owner can only be asked for while the dialog
            // exists.
            owner = ::GetWindow(d, GW_OWNER);
            ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(PrefGetConfigured, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(d, PrefGetConfigured)));
            char t[128] = "";
            ::GetDlgItemTextA(d, PrefStatusLine, t, sizeof t);
            status = t;
            ::PostMessageA(d, WM_COMMAND, IDOK, 0);
            return true;
        });
        QVUserCommand command(854);
        EXPECT_TRUE(frame->Execute(command));
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(script.problems.empty());
    }
    EXPECT_EQ(frame->HWindow, owner);
    EXPECT_NE("", status);
    // The button's request is the only one, so opening the dialog and closing it with OK send
    // nothing themselves.
    EXPECT_EQ("3/7", Requests());
}

TEST_F(FrameV, TheStartUpConnectsWhenTheProfileSaysSo)
{
    struct Forget {
        // The destructor clears the entry however the test ends, so later tests do not connect at
        // start-up.
        ~Forget() { IniWriteString("Tolmir", "ConnectToProcessor", nullptr); }
    } forget;
    IniWriteString("Tolmir", "ConnectToProcessor", "True");
    ::SendMessageA(frame->HWindow, WM_COMMAND, 901, 0);
    // The start-up goes on after the command returns, so messages are pumped until field 1 says it
    // is done. The checks below would be too early without this.
    EXPECT_TRUE(testenv::PumpUntil([&] { return Field(1) == "Ready"; }));
    // Connected in place of opening the initial view: nothing else opens.
    EXPECT_TRUE(frame->LinkConnected());
    EXPECT_TRUE(SovaIsConnected(link));
    EXPECT_EQ(0u, ConfigurationCount());
    EXPECT_EQ("On-line", Field(2));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(FrameV, AnUploadedPackageWithoutAViewEndsQuietlyWithTheLinkClosed)
{
    testenv::TempDir dir;
    std::string saved = dir.file("Saved.qvw");
    ASSERT_TRUE(StoreOnProcessor(engine, saved));
    // The saved file replaced by a package of presets alone.
    testenv::WriteFile(dir.file("Saved.00p"), "preset");
    std::string package = dir.file("Presets.pak");
    // The pattern takes Saved.00p but not Saved.qvw, whose last letter is w, so the package holds
    // no view.
    ASSERT_EQ(ZipOk, ZipCreateArchive(package, {dir.file("Saved.??p")}));
    SovaConnect(link, "COM1");
    // Stored under the name of the settings file, it takes the place of the package that
    // StoreOnProcessor left there. Connect therefore still chooses the upload.
    SovaDownloadFile(link, package.c_str(), VextalSettingsFileName);
    SovaDisconnect(link, false);
    Requests();
    EXPECT_FALSE(frame->Connect());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_EQ(0u, ConfigurationCount());
    EXPECT_FALSE(frame->LinkConnected());
    EXPECT_FALSE(SovaIsConnected(link));
    EXPECT_FALSE(testenv::Exists(GetUploadTempFile().str()));
    std::string r = Requests();
    // The transfer itself did take place, so the connect ended on the package's contents and not
    // earlier.
    EXPECT_NE(std::string::npos, r.find("1/10")) << r;
    EXPECT_NE(std::string::npos, r.find("3/4 1/12")) << r;
}
