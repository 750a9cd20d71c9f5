// The port dialog, the port check and the flash upgrade against an
// in-process engine whose simulated processors the tests set up; a script of
// steps works the dialogs from a timer while they run.
#include "config/flashupg.h"
#include "config/sersova.h"
#include "config/sovaport.h"
#include "engine/dpuengine.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "qv/dpuclnt.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "shell/frame.h"
#include "support/mainframe.h"
#include "support/serverproc.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace {

// A false from act leaves the step at the front, to be tried again on the next tick.
struct Step {
    const char* title;
    std::function<bool(HWND)> act; // true when done
};

// The steps, taken in order whenever the window they name shows.
struct Script {
    // Static because a timer procedure is a plain function and has no object to find its script
    // through.
    static std::deque<Step> steps;
    // When the last step was finished, or when the test began. The time limit runs from here, so
    // it applies to single steps and not to the whole script.
    static DWORD since;
    static int failures;
    // Called from whichever message loop is running, so it keeps working inside a modal dialog on
    // the same thread. It finishes at most one step per tick.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        // With no steps left nothing more happens, not even the time limit. The last step of a
        // script therefore has to close the dialog.
        if (steps.empty()) return;
        HWND d = testenv::FindOwnWindow(steps.front().title);
        if (d && ::IsWindowVisible(d) && steps.front().act(d)) {
            steps.pop_front();
            since = ::GetTickCount();
            return;
        }
        // A step that never comes: give up on the dialogs rather than hang.
        if (::GetTickCount() - since > 15000) {
            // Clearing the steps makes the script look finished, so this count is what tells
            // TearDown that it was cut short.
            ++failures;
            steps.clear();
            // Both dialogs are told to cancel, since the flash dialog can be open on top of the
            // port dialog. The letter P picks the cancel button of the flash dialog.
            for (const char* t : {"Program Flash", "Serial Port Setup"}) {
                HWND w = testenv::FindOwnWindow(t);
                if (w) ::PostMessageA(w, WM_COMMAND, t[0] == 'P' ? FlashUpgradeCancel : IDCANCEL, 0);
            }
        }
    }
};
std::deque<Step> Script::steps;
DWORD Script::since = 0;
int Script::failures = 0;

// Posted and not sent: the step is still at the front of the script while it clicks. A sent click
// that opened another dialog would run Tick again with that same step.
void Click(HWND d, int id) { ::PostMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(d, id))); }
bool Enabled(HWND d, int id) { return ::IsWindowEnabled(::GetDlgItem(d, id)) != FALSE; }
bool Checked(HWND d, int id) { return ::IsDlgButtonChecked(d, id) == BST_CHECKED; }
std::string ItemText(HWND d, int id)
{
    char t[1024] = "";
    ::GetDlgItemTextA(d, id, t, sizeof t);
    return t;
}
// Packs the enabled buttons into one number: Done 1, Continue 2, Retry 4, Cancel 8. The scripts
// below thus expect 10 for Continue with Cancel and 12 for Retry with Cancel.
int FlashButtons(HWND d)
{
    return (Enabled(d, FlashUpgradeDone) ? 1 : 0) | (Enabled(d, FlashUpgradeContinue) ? 2 : 0) |
           (Enabled(d, FlashUpgradeRetry) ? 4 : 0) | (Enabled(d, FlashUpgradeCancel) ? 8 : 0);
}

// The flash dialog shows text beginning so, with these buttons: press one.
Step Flash(const std::string& text, int buttons, int press)
{
    // Captures by value, because the step is run long after this function has returned.
    return Step{"Program Flash", [=](HWND d) {
                    // Another text means that the dialog has not got this far yet, so the step
                    // waits. A text that never comes shows up as the 15-second limit and not as a
                    // mismatch.
                    if (ItemText(d, FlashUpgradeText).compare(0, text.size(), text) != 0) return false;
                    EXPECT_EQ(buttons, FlashButtons(d)) << text;
                    Click(d, press);
                    return true;
                }};
}
// Unlike Flash this does not wait for a text: it acts on the first tick that finds the dialog
// visible. look may be null when there is nothing to check.
Step Port(std::function<void(HWND)> look, int press)
{
    return Step{"Serial Port Setup", [=](HWND d) {
                    if (look) look(d);
                    // WM_TIMER is delivered only when no posted message is waiting, so this click
                    // is taken up before the next step looks at the dialog.
                    Click(d, press);
                    return true;
                }};
}

// Links a new engine to the program as the request tests do, and adds a frame window and the timer
// that works the script while a dialog call blocks the test.
class Ports : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = testenv::OpenTestFrame();
        DpuStubInit();
        testenv::ClearMessageBoxes();
        // Keeps the tests silent. TearDown takes the replacement out again with a null.
        seam::SetMessageBeep([](UINT) { return TRUE; });
        engine.EnableTestControl(true);
        server.reset(new QVdpuRIFSM(&engine));
        SetDpuLinks(new DpuLink("loc1", new QVdpuRIFCM(new RPClinkMsg(server.get()))), nullptr);
        // Short programming and power times, so that a whole upgrade stays far below the time
        // limit of the script.
        Set("ProgramMillis=300 PowerMillis=200");
        Script::steps.clear();
        Script::failures = 0;
        // The script is shared by all tests. An old time left here would trip the limit on the
        // first tick.
        Script::since = ::GetTickCount();
        // Without a window the system chooses the timer id, so the returned value is the one to
        // stop it with.
        timer = ::SetTimer(nullptr, 0, 30, &Script::Tick);
    }
    void TearDown() override
    {
        ::KillTimer(nullptr, timer);
        // Steps left over mean that a dialog closed early or did not open, which the return value
        // alone might not show.
        EXPECT_TRUE(Script::steps.empty()) << "steps left";
        EXPECT_EQ(0, Script::failures);
        DeleteDpuLinks();
        // These settings outlive the test, and a port or timeout left behind would change what
        // later tests see.
        IniWriteString("SOVA", "sova1port", nullptr);
        WriteSettingString("flash_upgrade_timeout", nullptr);
        seam::SetMessageBeep(nullptr);
        testenv::CloseTestFrame(frame);
    }
    void Set(const char* words) { ASSERT_EQ("", engine.Sova().ApplyAll(words)) << words; }
    // Checked after the upgrade runs, since a frame left disabled after the dialog has closed
    // would no longer take input.
    bool FrameEnabled() { return ::IsWindowEnabled(frame->HWindow) != FALSE; }
    std::string Log() { return engine.Sova().Log(); }
    std::string Report() { return engine.Sova().Report(); }
    std::vector<std::string> Captions()
    {
        std::vector<std::string> c;
        for (const auto& b : testenv::MessageBoxes()) c.push_back(b.caption);
        return c;
    }

    QVFrameWindow* frame = nullptr;
    DpuEngine engine;
    std::unique_ptr<QVdpuRIFSM> server;
    UINT_PTR timer = 0;
};

} // namespace

TEST_F(Ports, AnUnavailableSettingIsSelectedDisabledAndRefusedUnlessAnyPort)
{
    // The dialog numbers its controls by port: 100 to 103 select COM1 to COM4, 110 upwards are
    // their texts and 120 upwards their test buttons. COM2 is therefore 101, 111 and 121.
    Set("COM2=absent");
    for (bool any : {false, true}) {
        Script::steps = {Port([](HWND d) {
                             EXPECT_TRUE(Checked(d, 101));
                             EXPECT_FALSE(Enabled(d, 101));
                             EXPECT_FALSE(Enabled(d, 121));
                             for (int id : {100, 102, 103}) EXPECT_FALSE(Checked(d, id)) << id;
                             EXPECT_EQ("Not available.", ItemText(d, 111));
                             EXPECT_EQ("Available.", ItemText(d, 110));
                             EXPECT_EQ(0u, ItemText(d, 114).find("Caution: Testing a port"));
                         }, IDOK)};
        // Without any, OK brings up the message and leaves the dialog open, so a second step has
        // to cancel it.
        if (!any) Script::steps.push_back(Port(nullptr, IDCANCEL));
        RWCString port("COM2");
        testenv::ClearMessageBoxes();
        EXPECT_EQ(any, RunSerialPortDialog(nullptr, port, "Vextal", any));
        // Holds for both runs: the refused dialog leaves the port as it was, and the accepted one
        // writes the same name back.
        EXPECT_EQ("COM2", port.str());
        if (!any) {
            ASSERT_EQ(1u, testenv::MessageBoxes().size());
            EXPECT_EQ("Unacceptable Port Selected", testenv::MessageBoxes()[0].caption);
            EXPECT_EQ("A functioning Vextal was not found on the selected port. Please check that the Vextal is "
                      "properly connected and powered on. Select Cancel to work off-line.",
                      testenv::MessageBoxes()[0].text);
        } else {
            EXPECT_TRUE(testenv::MessageBoxes().empty());
        }
    }
}

TEST_F(Ports, TheFirstAvailablePortIsSelectedAndNoneDisablesOk)
{
    // In the first row COM1 is absent and COM2 in use, so COM3 (102) is taken, and the processor
    // on COM4 gets no preference. COM7 has no button, so nothing is selected, yet OK stays
    // enabled. A checked value of 0 matches none of the four.
    const struct { const char* settings; const char* port; int checked; bool ok; } cases[] = {
        {"COM1=absent COM2=inuse COM3=free COM4=processor", "", 102, true},
        {"COM1=absent COM2=absent COM3=free", "COM7", 0, true},
        {"COM1=absent COM2=absent", "", 0, false},
    };
    for (const auto& c : cases) {
        engine.Sova() = DpuSovaSim();
        Set(c.settings);
        // Capturing the case by reference works because the dialog, and with it the step, is over
        // before the loop moves on.
        Script::steps = {Port([&](HWND d) {
                             for (int id = 100; id <= 103; ++id) EXPECT_EQ(id == c.checked, Checked(d, id)) << c.settings << id;
                             EXPECT_EQ(c.ok, Enabled(d, IDOK)) << c.settings;
                         }, IDCANCEL)};
        RWCString port(c.port);
        EXPECT_FALSE(RunSerialPortDialog(nullptr, port, "Vextal", false));
    }
}

TEST_F(Ports, TestingAWorkingPortSelectsItAndOkTakesIt)
{
    Set("COM2=processor");
    // Button 121 tests COM2 while COM1 is still the selected port, so the second step can see the
    // selection move.
    Script::steps = {Port(nullptr, 121), Port([](HWND d) {
                         EXPECT_TRUE(Checked(d, 101));
                         EXPECT_FALSE(Checked(d, 100));
                         EXPECT_EQ(0u, ItemText(d, 111).find("Processor found."));
                     }, IDOK)};
    RWCString port("COM1");
    EXPECT_TRUE(RunSerialPortDialog(nullptr, port, "Vextal", false));
    EXPECT_EQ("COM2", port.str());
}

TEST_F(Ports, CheckPortAcceptsAWorkingProcessorWithoutADialog)
{
    // No steps are set on purpose: the call has to return without opening a dialog, as nothing
    // here would close one.
    RWCString port("COM1");
    EXPECT_TRUE(SovaCheckPort(nullptr, port, "Vextal"));
    EXPECT_EQ("COM1", port.str());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    // Out of date, upgrade declined: accepted as it is.
    Set("COM1Flash=2.3");
    // The answer is queued before the call because the box is opened and answered inside it.
    testenv::QueueMessageBoxAnswer(IDNO);
    // Declining the upgrade does not reject the port, unlike the processor running from ROM in the
    // next test.
    EXPECT_TRUE(SovaCheckPort(nullptr, port, "Vextal"));
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("Upgrade Flash?", testenv::MessageBoxes()[0].caption);
    EXPECT_EQ("The Vextal on COM1 has an out of date Flash memory. Would you like to upgrade the flash now?",
              testenv::MessageBoxes()[0].text);
}

TEST_F(Ports, AnUnconfiguredProcessorOpensTheDialogWhereTestingOffersTheFlash)
{
    Set("COM1State=rom");
    // Button 120 tests COM1. The dialog is already open by then, because a processor running from
    // ROM does not pass the check.
    Script::steps = {Port(nullptr, 120), Port([](HWND d) {
                         EXPECT_EQ(0u, ItemText(d, 110).find("Processor unconfigured."));
                     }, IDCANCEL)};
    testenv::QueueMessageBoxAnswer(IDNO);
    RWCString port("COM1");
    EXPECT_FALSE(SovaCheckPort(nullptr, port, "Vextal"));
    EXPECT_EQ("COM1", port.str());
    // One box for the whole run: the question comes from the test button and is not asked a second
    // time by the check that opened the dialog.
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("Program Flash?", testenv::MessageBoxes()[0].caption);
    EXPECT_EQ("The Vextal on COM1 needs to have its Flash memory programmed before it can be used. Would you like "
              "to program the Flash now?",
              testenv::MessageBoxes()[0].text);
}

TEST_F(Ports, PromptAsksOnlyWhenTheMaskCallsForIt)
{
    // 0x1B is the mask of a processor in order and 0x01 that of a port where nothing answered.
    // Neither gives a reason to program.
    EXPECT_FALSE(PromptFlashUpgrade(nullptr, 0x1B, "COM1", "Vextal"));
    EXPECT_FALSE(PromptFlashUpgrade(nullptr, 0x01, "COM1", "Vextal"));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    testenv::QueueMessageBoxAnswer(IDNO);
    // This is 0x1B without 0x08, the mask that the probe gives for a failed self test.
    EXPECT_FALSE(PromptFlashUpgrade(nullptr, 0x13, "COM1", "Vextal"));
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("Reprogram Flash?", testenv::MessageBoxes()[0].caption);
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION), testenv::MessageBoxes()[0].flags & (MB_TYPEMASK | MB_ICONMASK));
}

TEST_F(Ports, FlashUpgradeOfAProcessorThatIsOkProgramsAndVerifies)
{
    // The simulation takes on the expected version when it is programmed, so the flash should go
    // from 2.3 to 2.5, which the report at the end confirms.
    Set("COM1Flash=2.3 COM1Expected=2.5");
    Script::steps = {
        Flash("Preparing to reprogram the Flash.  Please press Continue.", 10, FlashUpgradeContinue),
        Flash("Warning: you are about to program the flash memory inside the Vextal.", 10, FlashUpgradeContinue),
        Flash("The Flash has been programmed successfully! ", 1, FlashUpgradeDone),
    };
    EXPECT_TRUE(RunFlashUpgrade(frame, "COM1", "Vextal"));
    EXPECT_NE(std::string::npos, Report().find("COM1Flash=2.5\n"));
    EXPECT_TRUE(FrameEnabled());
}

TEST_F(Ports, CancelDuringTheColdStartWaitEndsTheWaitWithoutProgramming)
{
    // The answer 5 to request 3 leads to the timeout text, and without power the processor does
    // not come back, so the wait lasts until Cancel is pressed.
    Set("COM1Answer3=5 COM1NoPower=1");
    Script::steps = {
        Flash("Timed-out while trying to communicate with the Vextal on COM1. Please press Retry", 12, FlashUpgradeRetry),
        Flash("Please turn the Vextal off for five seconds", 8, FlashUpgradeCancel),
    };
    EXPECT_FALSE(RunFlashUpgrade(frame, "COM1", "Vextal"));
    std::string log = Log();
    // The leading newline ties the match to the start of a log line, so the digits cannot be found
    // inside other fields.
    EXPECT_NE(std::string::npos, log.find("\n1 6 ")) << log;
    // Cancel sends request 8, which is answered with 1, the Ok status. Request 5, the programming
    // itself, must not appear at all.
    EXPECT_NE(std::string::npos, log.find("\n1 8 - 4 0 01000000")) << log;
    EXPECT_EQ(std::string::npos, log.find("\n1 5 ")) << log;
    EXPECT_TRUE(FrameEnabled());
}

TEST_F(Ports, AnUnconfirmedProgrammingOffersRetryWhichColdStarts)
{
    Set("ProgramMillis=100000");
    // Far shorter than the programming set above, so the upgrade stops waiting and reports the
    // result as unconfirmed.
    WriteSettingInt("flash_upgrade_timeout", 600);
    Script::steps = {
        Flash("Preparing", 10, FlashUpgradeContinue),
        Flash("Warning:", 10, FlashUpgradeContinue),
        Flash("The Vextal was not properly upgraded.  Please press Retry to attempt a cold start of the Vextal.", 12,
              FlashUpgradeRetry),
        Flash("Please turn the Vextal off", 8, FlashUpgradeCancel),
    };
    EXPECT_FALSE(RunFlashUpgrade(frame, "COM1", "Vextal"));
    // The cold start request carries the port name, 434f4d3100 being COM1 with its zero, and is
    // answered with Ok.
    EXPECT_NE(std::string::npos, Log().find("\n1 6 434f4d3100 4 0 01000000"));
    EXPECT_TRUE(FrameEnabled());
}

TEST_F(Ports, AColdStartThatComesBackIsProgrammed)
{
    Set("COM1Answer3=14");
    // There is no Preparing step: a processor that comes back from the cold start goes straight to
    // the warning.
    Script::steps = {
        Flash("A problem has been detected with the Vextal on COM1. Please press Retry", 12, FlashUpgradeRetry),
        Flash("Warning:", 10, FlashUpgradeContinue),
        Flash("The Flash has been programmed successfully! ", 1, FlashUpgradeDone),
    };
    // The injected answer ends once the processor has come back from ROM.
    Script::steps.push_front(Step{"Program Flash", [&](HWND d) {
                                      // Recognises the same text as the Retry step but presses
                                      // nothing, so the dialog stays as it is for that step. The
                                      // answer is thus lifted before Retry goes out.
                                      if (ItemText(d, FlashUpgradeText).find("A problem") != 0) return false;
                                      engine.Sova().Apply("COM1Answer3", "0");
                                      return true;
                                  }});
    EXPECT_TRUE(RunFlashUpgrade(frame, "COM1", "Vextal"));
    EXPECT_NE(std::string::npos, Log().find("\n1 7 - 4 0 07000000"));
    EXPECT_TRUE(FrameEnabled());
}

TEST_F(Ports, NoPortShowsItsTextWithOnlyCancel)
{
    // With neither a setting nor an argument the upgrade asks for a port first. Cancelling that
    // dialog leads on to the flash dialog, which has nothing left to offer but Cancel.
    IniWriteString("SOVA", "sova1port", nullptr);
    Script::steps = {
        Port([](HWND d) { EXPECT_TRUE(Checked(d, 100)); }, IDCANCEL),
        Flash("No serial port has been specified.", 8, FlashUpgradeCancel),
    };
    EXPECT_FALSE(RunFlashUpgrade(frame, "", "Vextal"));
    EXPECT_TRUE(FrameEnabled());
}

TEST_F(Ports, RefusalsAndErrorsEndWithCancel)
{
    // These results leave Cancel (8) as the only button, whereas the timeout and the detected
    // problem above offer Retry as well. An unknown answer such as 99 is shown with the text of
    // error 4.
    const struct { const char* settings; std::string text; } cases[] = {
        {"COM1RomMismatch=1", "The Vextal on COM1 cannot be configured due to a ROM version mismatch."},
        {"COM1=inuse", "The serial port COM1 is not available, does not exist or is in use by another application."},
        {"COM1Answer3=16", "The Vextal on COM1 is the wrong type."},
        {"COM1Answer3=99", "The following unexpected error occured: " + std::string(GetErrorText(4))},
    };
    for (const auto& c : cases) {
        engine.Sova() = DpuSovaSim();
        Set(c.settings);
        Script::steps = {Flash(c.text, 8, FlashUpgradeCancel)};
        EXPECT_FALSE(RunFlashUpgrade(frame, "COM1", "Vextal")) << c.settings;
        EXPECT_TRUE(FrameEnabled()) << c.settings;
    }
    // A refusal of the programming itself.
    engine.Sova() = DpuSovaSim();
    // The number in the setting is the request it answers, so the probe still finds a good
    // processor, and the refusal comes after both Continue steps.
    Set("COM1Answer5=9");
    Script::steps = {Flash("Preparing", 10, FlashUpgradeContinue), Flash("Warning:", 10, FlashUpgradeContinue),
                     Flash("The upgrade procedure has failed.", 8, FlashUpgradeCancel)};
    EXPECT_FALSE(RunFlashUpgrade(frame, "COM1", "Vextal"));
    EXPECT_TRUE(FrameEnabled());
}

TEST_F(Ports, AFlashDialogThatCannotBeCreatedIsAnErrorAtOnce)
{
    testenv::RefusedWindow refused("Program Flash");
    EXPECT_FALSE(RunFlashUpgrade(frame, "COM1", "Vextal"));
    // One attempt and no more: the failure is reported at once and the dialog is not tried again.
    EXPECT_EQ(1, refused.Refusals());
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("internal error: the Program Flash dialog could not be created", testenv::MessageBoxes()[0].text);
    // The log stays empty because the dialog is created before the first request goes out.
    EXPECT_EQ("", Log()) << "nothing asked of the processor";
    EXPECT_TRUE(FrameEnabled());
}

namespace {

// The same against the stand-in server process, its ports set by its settings.
class ServedPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(serverproc::InstallServers());
        serverproc::UsePrefix("P");
        frame = testenv::OpenTestFrame();
        DpuStubInit();
        testenv::ClearMessageBoxes();
        seam::SetMessageBeep([](UINT) { return TRUE; });
        const char* settings[][2] = {{"TestControl", "True"}, {"FlashFolder", nullptr}, {"COM1Flash", "2.3"},
                                     {"COM2", "absent"}, {"COM3", "processor"}, {"COM3State", "rom"},
                                     {"ProgramMillis", "300"}};
        // The folder is known only at run time, so its slot in the table starts as null. It
        // belongs to a member and stays valid until the test object is destroyed.
        settings[1][1] = flash.path().c_str();
        for (auto& kv : settings) IniWriteString("QVDPU", kv[0], kv[1]);
        // Comes after the settings are written, since the ports of the server are set up from
        // them.
        CreateDpuLinks("/loc1");
        Script::steps.clear();
        Script::failures = 0;
        Script::since = ::GetTickCount();
        timer = ::SetTimer(nullptr, 0, 30, &Script::Tick);
    }
    void TearDown() override
    {
        ::KillTimer(nullptr, timer);
        EXPECT_TRUE(Script::steps.empty()) << "steps left";
        EXPECT_EQ(0, Script::failures);
        // The client side lets go of the server before the process is stopped.
        DeleteDpuLinks();
        serverproc::StopServer(0);
        // The same keys as in SetUp. A key added there has to be added here too, or it stays in
        // the settings for later tests.
        for (const char* key : {"TestControl", "FlashFolder", "COM1Flash", "COM2", "COM3", "COM3State", "ProgramMillis"})
            IniWriteString("QVDPU", key, nullptr);
        IniWriteString("communications", "ShMemName", nullptr);
        IniWriteString("SOVA", "sova1port", nullptr);
        seam::SetMessageBeep(nullptr);
        testenv::CloseTestFrame(frame);
    }
    std::string Report()
    {
        DpuLink *a = nullptr, *b = nullptr;
        GetDpuLinks(a, b);
        char out[8192];
        uint32_t n = 0;
        // A status other than zero gives an empty report, so a search in it then fails in the
        // test. The text is built from the returned length and needs no terminating zero.
        if (DpuDevCtl(a, DpuTestDevice, DpuTestSovaReport, 0, nullptr, sizeof out, out, &n)) return "";
        return std::string(out, n);
    }
    testenv::TempDir flash;
    QVFrameWindow* frame = nullptr;
    UINT_PTR timer = 0;
};

} // namespace

TEST_F(ServedPorts, PortCheckAndFlashUpgradeAgainstTheServer)
{
    // The setting names COM2, gone: the dialog opens; COM3 runs from ROM and
    // its test offers the flash; COM1 is out of date and upgraded from its test.
    Script::steps = {
        Port([](HWND d) {
            // COM2 comes from the setting and stays selected although it cannot be used. COM4 has
            // no setting and is not available either.
            EXPECT_TRUE(Checked(d, 101));
            EXPECT_FALSE(Enabled(d, 101));
            EXPECT_TRUE(Enabled(d, 100));
            EXPECT_TRUE(Enabled(d, 102));
            EXPECT_FALSE(Enabled(d, 103));
        }, 122),
        Port([](HWND d) { EXPECT_EQ(0u, ItemText(d, 112).find("Processor unconfigured.")); }, 120),
        Flash("Preparing to reprogram the Flash.  Please press Continue.", 10, FlashUpgradeContinue),
        Flash("Warning:", 10, FlashUpgradeContinue),
        Flash("The Flash has been programmed successfully! ", 1, FlashUpgradeDone),
        Port([](HWND d) {
            // The upgrade was started from the test of COM1, and its success moves the selection
            // there from COM2. The text shows version 2.5, so the port was probed again after the
            // programming.
            EXPECT_TRUE(Checked(d, 100));
            EXPECT_FALSE(Checked(d, 101));
            EXPECT_EQ("Processor found. Flash version 2.5. ROM version 1.0. Self test passed.", ItemText(d, 110));
        }, IDOK),
    };
    // Answers are taken in the order queued, so these two must follow the order in which the
    // script tests the ports.
    testenv::QueueMessageBoxAnswer(IDNO);  // COM3: not now
    testenv::QueueMessageBoxAnswer(IDYES); // COM1: upgrade
    RWCString port("COM2");
    EXPECT_TRUE(SovaCheckPort(frame, port, "Vextal"));
    // The caller's port is changed from COM2 to the one confirmed with OK.
    EXPECT_EQ("COM1", port.str());
    std::vector<std::string> captions;
    for (const auto& b : testenv::MessageBoxes()) captions.push_back(b.caption);
    // Comparing the whole list also rules out a third question after the upgrade.
    EXPECT_EQ((std::vector<std::string>{"Program Flash?", "Upgrade Flash?"}), captions);
    EXPECT_NE(std::string::npos, Report().find("COM1Flash=2.5\n"));
    EXPECT_TRUE(::IsWindowEnabled(frame->HWindow));
}
