#include "config/diagdlg.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "qv/qverror.h"
#include "qv/rpcdpu.h"
#include <cstdio>
#include <memory>

DEFINE_RESPONSE_TABLE1(QVDiagnosticsDialog, QVPMDialog)
    EV_COMMAND(DiagAllTests, CmAllTests),
    EV_COMMAND(DiagSelectedTests, CmSelectedTests),
    EV_COMMAND(DiagStart, CmStart),
    EV_COMMAND(DiagStop, CmStop),
    EV_COMMAND(DiagDone, CmDone),
    EV_COMMAND(DiagHelp, CmHelp),
END_RESPONSE_TABLE;

namespace {
const char SettingsKey[] = "DiagnosticSettings";
// These bits share one integer with the test ticks, which take bits 0 to 7 (test 8 is 1 << 7 =
// 0x80), so a ninth test would collide with BitAll.
enum { BitAll = 0x100, BitSelected = 0x200, BitRepeat = 0x400, BitStopOnFailure = 0x800 };
} // namespace

QVDiagnosticsDialog::QVDiagnosticsDialog(TWindow* parent)
    : QVPMDialog(parent, "DIAGNOSTICS_DIALOG"), start(0), stop(0), done(0)
{
}

// The window goes while this is still a diagnostics dialog, so its settings
// are saved.
QVDiagnosticsDialog::~QVDiagnosticsDialog() { Destroy(IDCANCEL); }

void QVDiagnosticsDialog::SetupWindow()
{
    QVPMDialog::SetupWindow();
    // Must come before SetIdle, which reads the "selected tests" button to decide whether the test
    // boxes are enabled; setting a check by code sends no click, so CmSelectedTests does not run
    // here.
    LoadSettings();
    SetIdle(true);
    TWindow::Show(SW_SHOW);
    TWindow::UpdateWindow();
}

void QVDiagnosticsDialog::CleanupWindow()
{
    // Saved before the base class cleans up, while the controls can still be read.
    SaveSettings();
    QVPMDialog::CleanupWindow();
}

// The window is not closed here: only a flag is set, and the command's loop acts on it at its next
// look. Which button SetIdle left enabled tells whether a run is going on.
void QVDiagnosticsDialog::CmCancel()
{
    // Esc and the close box stop a run, or end the command when idle.
    if (::IsWindowEnabled(GetDlgItem(DiagStop))) stop = 1;
    else if (::IsWindowEnabled(GetDlgItem(DiagDone))) done = 1;
}

void QVDiagnosticsDialog::CmHelp() { ShowHelpTopic("Hardware Diagnostics Dialog"); }

bool QVDiagnosticsDialog::StartPressed()
{
    // Pumping first lets a click still waiting in the queue count in this call; clearing the flag
    // afterwards makes one press answer true once.
    PumpMessages();
    bool r = start != 0;
    start = 0;
    return r;
}

bool QVDiagnosticsDialog::StopPressed()
{
    PumpMessages();
    bool r = stop != 0;
    stop = 0;
    return r;
}

bool QVDiagnosticsDialog::DonePressed()
{
    PumpMessages();
    bool r = done != 0;
    done = 0;
    return r;
}

void QVDiagnosticsDialog::SaveSettings()
{
    if (!HWindow) return;
    int bits = 0;
    // Test i takes bit i - 1. With tests 1 and 3, "selected tests" and repeat ticked the value is
    // 1 | 4 | 0x200 | 0x400 = 0x605.
    for (int i = 1; i <= DiagTests; ++i)
        if (Checked(DiagTestBox + i)) bits |= 1 << (i - 1);
    if (Checked(DiagAllTests)) bits |= BitAll;
    if (Checked(DiagSelectedTests)) bits |= BitSelected;
    if (Checked(DiagRepeat)) bits |= BitRepeat;
    if (Checked(DiagStopOnFailure)) bits |= BitStopOnFailure;
    WriteSettingInt(SettingsKey, bits);
}

void QVDiagnosticsDialog::LoadSettings()
{
    int bits = ReadSettingInt(SettingsKey, 0);
    if (bits == 0) return;
    for (int i = 1; i <= DiagTests; ++i) CheckDlgButton(DiagTestBox + i, (bits & (1 << (i - 1))) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(DiagAllTests, (bits & BitAll) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(DiagSelectedTests, (bits & BitSelected) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(DiagRepeat, (bits & BitRepeat) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(DiagStopOnFailure, (bits & BitStopOnFailure) ? BST_CHECKED : BST_UNCHECKED);
}

// An empty label marks a test the engine did not describe, see ReadDescriptions.
bool QVDiagnosticsDialog::Labelled(int i) const
{
    HWND box = GetDlgItem(DiagTestBox + i);
    return box && ::GetWindowTextLengthA(box) > 0;
}

void QVDiagnosticsDialog::EnableTests(bool on)
{
    // Walks the ids from 100 up to the first one without a control, so the boxes must be numbered
    // without a gap.
    for (int id = DiagTestBox + 1;; ++id) {
        HWND box = GetDlgItem(id);
        if (!box) break;
        ::EnableWindow(box, on && ::GetWindowTextLengthA(box) > 0 ? TRUE : FALSE);
    }
}

void QVDiagnosticsDialog::SetIdle(bool idle)
{
    if (!HWindow) return;
    ::EnableWindow(GetDlgItem(DiagStart), idle ? TRUE : FALSE);
    ::EnableWindow(GetDlgItem(DiagDone), idle ? TRUE : FALSE);
    ::EnableWindow(GetDlgItem(DiagStop), idle ? FALSE : TRUE);
    // Enter then starts a run when idle and stops it when running.
    SendMessage(DM_SETDEFID, idle ? DiagStart : DiagStop);
    // Relies on the four option ids, 90 to 93, being consecutive.
    for (int id = DiagAllTests; id <= DiagStopOnFailure; ++id) ::EnableWindow(GetDlgItem(id), idle ? TRUE : FALSE);
    EnableTests(idle && Checked(DiagSelectedTests));
    // A focused button may just have been disabled.
    HWND focus = ::GetFocus();
    if (!focus || focus == HWindow || ::IsChild(HWindow, focus)) ::SetFocus(HWindow);
}

bool QVDiagnosticsDialog::IsTestSelected(int i)
{
    // The label is tested first, so "all tests" leaves out unnamed tests, as does a tick restored
    // from the settings.
    return Labelled(i) && (Checked(DiagAllTests) || Checked(DiagTestBox + i));
}

bool QVDiagnosticsDialog::AnyTestSelected()
{
    for (int i = 1; i <= DiagTests; ++i)
        if (IsTestSelected(i)) return true;
    return false;
}

bool QVDiagnosticsDialog::IsRepeat() { return Checked(DiagRepeat); }
bool QVDiagnosticsDialog::IsStopOnFailure() { return Checked(DiagStopOnFailure); }

void QVDiagnosticsDialog::SetItem(int id, const char* text, bool repaint)
{
    HWND item = GetDlgItem(id);
    if (!item) return;
    ::SetWindowTextA(item, text ? text : "");
    // Paints at once instead of waiting for the next paint message.
    if (repaint) ::UpdateWindow(item);
}

void QVDiagnosticsDialog::SetTestName(int i, const char* text) { SetItem(DiagTestBox + i, text, false); }
void QVDiagnosticsDialog::SetResult(int i, const char* text) { SetItem(DiagResult + i, text, true); }
void QVDiagnosticsDialog::SetStatusLine(int i, const char* text) { SetItem(DiagStatusLine + i, text, true); }

void QVDiagnosticsDialog::SetPassCount(int i, int n)
{
    char t[16];
    std::snprintf(t, sizeof t, "%d", n);
    SetItem(DiagPassCount + i, t, false);
}

void QVDiagnosticsDialog::SetFailCount(int i, int n)
{
    char t[16];
    std::snprintf(t, sizeof t, "%d", n);
    SetItem(DiagFailCount + i, t, false);
}

bool QVDiagnosticsDialog::ConfirmRun()
{
    return ShowMessageBox(HWindow,
                          "Hardware diagnostics must mute the audio and decompile your current sound engine "
                          "configuration.  Are you sure you want to perform diagnostics now?",
                          "Run Hardware Diagnostics?", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void QVDiagnosticsDialog::WarnRecompile()
{
    ShowMessageBox(HWindow,
                   "Hardware diagnostics decompiled your sound engine configuration. You must recompile in order "
                   "to pass audio.",
                   "You Must Recompile", MB_OK | MB_ICONEXCLAMATION);
}

// ---------------------------------------------------------------- the command

namespace {

class Diagnostics {
public:
    Diagnostics(QVDiagnosticsDialog& d, DpuLink* a) : dialog(d), link(a) {}
    // Steps 2 to 5 until the user is done, with Retry after a problem.
    void Run();
    // The engine handed back: out of test mode and unlocked.
    void Finish();

private:
    // Returns when the user is done or declined.
    void Session();
    void ReadDescriptions();
    bool Prepare();
    // One test to its end; sets stopping when the run ends here.
    void RunTest(int i);
    static void Check(int status)
    {
        if (status) throw QVerror(status);
    }

    QVDiagnosticsDialog& dialog;
    DpuLink* link;
    // These outlive a Retry, so a new Session neither asks nor locks again, and Finish undoes only
    // what was really done.
    bool asked = false, wasCompiled = false, locked = false, prepared = false, decompiled = false;
    bool stopping = false;
    // Indexed by test number minus 1; the counts add up over repeats and further runs until the
    // command ends.
    int passes[DiagTests] = {}, fails[DiagTests] = {};
};

void Diagnostics::Run()
{
    for (;;) {
        try {
            Session();
            return;
        } catch (const QVerror& e) {
            // The error may have come in mid-run, with only Stop enabled.
            dialog.SetIdle(true);
            // Codes 0 and 38 end the command without a message; 38 is also the result RunTest
            // shows as "Canceled".
            if (e.code == 0 || e.code == 38) return;
            RWCString text = "The following error was reported while attempting to perform hardware diagnostics: " +
                             e.text + ".";
            if (ShowMessageBox(dialog.HWindow, text.data(), "Diagnostics Problem", MB_RETRYCANCEL | MB_ICONSTOP) !=
                IDRETRY)
                return;
        }
    }
}

void Diagnostics::Session()
{
    // A missing link, or a dead one that cannot be revived, becomes error 19, which Run offers to
    // retry.
    if (!link || (link->IsDead() && !link->Retry(true))) throw QVerror(19);
    ReadDescriptions();
    while (!dialog.DonePressed()) {
        // StartPressed is asked first, so a press with no test selected is used up and does
        // nothing.
        if (dialog.StartPressed() && dialog.AnyTestSelected()) {
            // Declining the question ends the whole command, not just this run.
            if (!Prepare()) return;
            dialog.SetIdle(false);
            stopping = false;
            do {
                for (int i = 1; i <= DiagTests && !stopping; ++i)
                    if (dialog.IsTestSelected(i)) RunTest(i);
            } while (!stopping && !dialog.StopPressed() && dialog.IsRepeat());
            dialog.SetIdle(true);
        }
        // Nothing to do until a message arrives.
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

void Diagnostics::ReadDescriptions()
{
    QVdpuInfo names(256);
    Check(DpuGetInfo(link, 4, &names));
    // Entries are keyed by test number, 1 to 8. A test without one gets an empty name, which
    // disables its box and keeps it from being selected.
    for (int i = 1; i <= DiagTests; ++i) {
        int found = 0;
        const char* text = names.Find(static_cast<uint8_t>(i), &found);
        dialog.SetTestName(i, found ? text : "");
        dialog.SetResult(i, found ? "Untested" : "");
    }
    QVdpuInfo lines(256);
    Check(DpuGetInfo(link, 8, &lines));
    for (int n = 0; n < 2; ++n) {
        int found = 0;
        const char* text = lines.Find(static_cast<uint8_t>(n), &found);
        if (found) dialog.SetStatusLine(n + 1, text);
    }
    // The boxes follow the labels just read.
    dialog.SetIdle(true);
}

// Each step is guarded by its own flag, so a later Start or a Retry resumes at the first step not
// yet completed. False means the user declined.
bool Diagnostics::Prepare()
{
    if (!asked) {
        wasCompiled = DpuIsCompiled(link);
        if (wasCompiled && !dialog.ConfirmRun()) return false;
        asked = true;
    }
    if (!locked) {
        int granted = 0;
        Check(DpuLockEngine(link, granted));
        // The call can succeed without the lock being granted, hence a separate error.
        if (!granted) throw QVerror(39);
        locked = true;
    }
    if (!prepared) {
        Check(DpuDecompile(link, 0));
        decompiled = true;
        uint32_t error = 0;
        for (;;) {
            QVdpuInfo state(0);
            Check(DpuGetInfo(link, 0, &state));
            // Kept from any poll, since a later one may report 0; it is thrown only once the
            // engine is no longer busy.
            if (state.word1) error = state.word1;
            if (!state.Flag(DpuFlagBusy)) break;
            dialog.PumpMessages();
        }
        if (error) throw QVerror(static_cast<int>(error));
        Check(DpuRunTest1(link));
        prepared = true;
    }
    return true;
}

void Diagnostics::RunTest(int i)
{
    Check(DpuRunTest4(link, static_cast<uint32_t>(i)));
    dialog.SetResult(i, "Testing");
    bool shown = true;
    DWORD stamp = 0;
    ThrottleStamp(stamp);
    uint32_t result = 0;
    for (;;) {
        if (dialog.StopPressed()) {
            // Asks the engine to stop but does not leave the loop: the test's end and result are
            // still awaited, and stopping then ends the run.
            DpuRunTest8(link);
            stopping = true;
        }
        QVdpuInfo state(0);
        Check(DpuGetInfo(link, 1, &state));
        if (!state.Flag(DpuFlagTestRunning) && !(state.last & 1)) {
            result = state.word1;
            break;
        }
        if (ThrottleElapsed(stamp)) {
            // Makes "Testing" blink while the test runs.
            shown = !shown;
            dialog.SetResult(i, shown ? "Testing" : "");
        }
        TerminalPollLinks();
    }
    switch (result) {
    case 0:
        dialog.SetResult(i, "Passed");
        dialog.SetPassCount(i, ++passes[i - 1]);
        break;
    case 38:
        dialog.SetResult(i, "Canceled");
        stopping = true;
        break;
    // Counts as neither pass nor failure, so the run goes on even with "stop on failure" ticked.
    case 562:
        dialog.SetResult(i, "Not applicable");
        break;
    default:
        dialog.SetResult(i, "Failed");
        dialog.SetFailCount(i, ++fails[i - 1]);
        if (dialog.IsStopOnFailure()) stopping = true;
        break;
    }
}

void Diagnostics::Finish()
{
    // Leaves test mode while the lock is still held; unlocking comes last. Each flag is cleared
    // after use, so a second call would do nothing.
    if (prepared) DpuRunTest2(link);
    prepared = false;
    // Only a decompile that happened calls for a recompile: a declined
    // question or a lock refused leaves the configuration running.
    if (wasCompiled && decompiled) dialog.WarnRecompile();
    decompiled = false;
    if (locked) DpuUnlockEngineQuiet(link);
    locked = false;
}

} // namespace

void RunHardwareDiagnostics(TWindow* frame)
{
    TimerRetarder slow;
    DpuLink* a = nullptr;
    DpuLink* b = nullptr;
    GetDpuLinks(a, b);
    std::unique_ptr<QVDiagnosticsDialog> dialog(new QVDiagnosticsDialog(frame));
    // Holds a reference to the dialog, so the dialog must outlive its use. A null link is turned
    // into error 19 by Session, and Finish then makes no engine call because no flag was set.
    Diagnostics run(*dialog, a);
    try {
        // Without its window no button could ever end the command.
        if (!dialog->Create()) QVTHROW(QVerror(4, "the Hardware Diagnostics dialog could not be created"));
        run.Run();
    } catch (...) {
        // Whatever went wrong, the engine is handed back before it goes on.
        run.Finish();
        // After Finish, whose warning box uses the dialog's window; destroying the dialog also
        // saves its settings.
        dialog.reset();
        throw;
    }
    run.Finish();
    dialog.reset();
}
