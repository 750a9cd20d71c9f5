// Editing compile options on a property page: the sound-engine page base
// (also the base of the program's default-options page), the one-page
// "Compile Options" sheet a configuration runs, and the undo of such an edit.
#pragma once
#include "config/cfgopts.h"
#include "document/undo.h"
#include "link/propsheet.h"
#include <windows.h>

// Control ids of the sound-engine templates; a template may lack some.
enum {
    IDC_SAMPLE_RATE = 120,
    IDC_DELAY_COMPENSATE = 121,
    IDC_EXTERNAL_SYNC = 124,
    IDC_MULTIDROP_ADDRESS = 128,
};

class QVSoundEnginePageBase : public QVPropertySheetPage {
public:
    // Edits the record in place; the record outlives the page.
    QVSoundEnginePageBase(const char* templateName, CompileOptions* options);

    // Fills the controls from the record.
    bool InitDialog(WPARAM wParam, LPARAM lParam) override;
    // Writes the controls into the record; true (the page stays) when the
    // sample rate cannot be stored.
    bool Apply() override;
    // Checks the sample rate before the page may be left.
    bool KillActive() override;

    int ConfirmedRate() const { return confirmedRate; }

    // The leading decimal number of a text; false when there is none, or it
    // is 0 or below, or does not fit a signed 32-bit number.
    static bool ParseSampleRate(const char* text, int& rate);

protected:
    bool HasControl(int id) const { return HWindow && ::GetDlgItem(HWindow, id) != nullptr; }
    RWCString ControlText(int id, int maxChars) const;

    CompileOptions* options;
    // The last rate outside the usual range that the user agreed to.
    int confirmedRate;
};

// The "Compile Options" sheet on the record, owned by the parent; true
// whatever the user chose (the record is written only on OK).
bool RunCompileOptionsPage(CompileOptions* options, HWND parent);

class UndoEditCompileOptions : public UndoObjectBase {
public:
    UndoEditCompileOptions(QVCompileOptions* options, const CompileOptions& before);
    void Undo() override;
    const CompileOptions& Saved() const { return saved; }

private:
    QVCompileOptions* options; // the configuration's, not owned
    CompileOptions saved;
};
