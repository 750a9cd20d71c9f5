// Hardware diagnostics: the dialog that shows the engine's tests, their
// results and counts, and the command that locks the engine, puts it into
// test mode, runs the chosen tests and hands the engine back.
#pragma once
#include "link/waitbox.h"

enum {
    DiagAllTests = 90, DiagSelectedTests = 91, DiagRepeat = 92, DiagStopOnFailure = 93,
    DiagStart = 95, DiagStop = 96, DiagDone = 97, DiagHelp = 9,
    DiagStatusLine = 97, // + 1 and 2
    DiagTestBox = 99,    // + test 1..8
    DiagResult = 199,
    DiagPassCount = 299,
    DiagFailCount = 399,
    DiagTests = 8,
};

class QVDiagnosticsDialog : public QVPMDialog {
public:
    explicit QVDiagnosticsDialog(TWindow* parent);
    ~QVDiagnosticsDialog() override;

    void CmCancel() override;
    void CmAllTests() { EnableTests(false); }
    void CmSelectedTests() { EnableTests(true); }
    // Each lets the pending messages through, then answers its flag and clears it.
    bool StartPressed();
    bool StopPressed();
    bool DonePressed();

    // "DiagnosticSettings": bits 0-7 tests ticked, 0x100 all tests, 0x200
    // selected tests, 0x400 repeat, 0x800 stop on failure; 0 leaves the
    // resource's states.
    void SaveSettings();
    void LoadSettings();

    // The test boxes with a label, enabled when on.
    void EnableTests(bool on);
    void SetIdle(bool idle);
    bool IsTestSelected(int i);
    bool AnyTestSelected();
    bool IsRepeat();
    bool IsStopOnFailure();
    void SetTestName(int i, const char* text);
    void SetResult(int i, const char* text);
    void SetStatusLine(int i, const char* text);
    void SetPassCount(int i, int n);
    void SetFailCount(int i, int n);
    bool ConfirmRun();
    void WarnRecompile();

protected:
    void SetupWindow() override;
    void CleanupWindow() override;
    void CmStart() { start = 1; }
    void CmStop() { stop = 1; }
    void CmDone() { done = 1; }
    void CmHelp();
    void SetItem(int id, const char* text, bool repaint);
    bool Checked(int id) const { return HWindow && IsDlgButtonChecked(id) == BST_CHECKED; }
    bool Labelled(int i) const;

    int start;
    int stop;
    int done;

    DECLARE_RESPONSE_TABLE(QVDiagnosticsDialog);
};

// The Diagnostics command, on link A; returns when the user is done.
void RunHardwareDiagnostics(TWindow* frame);
