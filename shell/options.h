// The pages of the Options sheet (command 508): how the program starts, the
// default compile options with what follows a compile, and the user-interface
// settings. Each page acts only on the controls its template has, so the
// frame processor's templates, which lack some, share the work.
#pragma once
#include "config/cfgoptpg.h"
#include "link/propsheet.h"
#include <windows.h>

class QVFrameWindow;

// Control ids of the start-up and user-interface templates.
enum {
    IDC_BOOT_MANUAL = 101, IDC_BOOT_AUTOSTART = 102, IDC_BOOT_PROGRAMMANAGER = 103,
    IDC_BOOT_EMPTYVIEW = 107, IDC_BOOT_RESTOREVIEWS = 108, IDC_BOOT_CONNECT = 109,
    IDC_BOOT_COMPILEVIEW = 110, IDC_BOOT_ACTIVATEVIEW = 111, IDC_BOOT_LOADVIEW = 112,
    IDC_BOOT_VIEWFILE = 120, IDC_BOOT_BROWSE = 121, IDC_BOOT_PRIVILEGE = 131,
    IDC_SE_LOADPRESET = 125, IDC_SE_SETVALUES = 126,
    IDC_UI_GRIDX = 102, IDC_UI_GRIDY = 103, IDC_UI_SNAPX = 104, IDC_UI_SNAPY = 105,
    IDC_UI_SHOWGRID = 106, IDC_UI_UNDOLEVELS = 107, IDC_UI_BACKGROUND = 108,
    IDC_UI_CLOSECHILDREN = 109, IDC_UI_OVERLAP = 110, IDC_UI_SIXTEENCOLOR = 111,
    IDC_UI_HICOLOR = 112, IDC_UI_GRADIENT = 113,
};

// The pages' own work on their dialog window.
// Start-up page.
void BootPageSetup(HWND page);
// The radios' effect on the file field; false for any other control.
bool BootPageRadio(HWND page, UINT controlId);
// Leaving the page: true keeps it (a message was shown or the user declined
// to lower the start-up privilege). The confirmed level is the lower level
// already agreed to (-1: none yet).
bool BootPageKillActive(HWND page, int& confirmedLevel);
void BootPageStore(HWND page);

// The sound-engine page beside its base: what follows a compile.
void SoundEnginePageSetup(HWND page, CompileOptions& options);
void SoundEnginePageStore(HWND page);

// User-interface page; the three display switches as read are kept in
// displaySwitches.
void UserInterfacePageSetup(HWND page, BYTE displaySwitches[3]);
bool UserInterfacePageKillActive(HWND page);
void UserInterfacePageStore(HWND page, const BYTE displaySwitches[3]);
// The owner-drawn background-colour combo's item.
void DrawColourSwatch(const DRAWITEMSTRUCT& item);
// The leading decimal number of a text, 0 without one, kept within 0 to 32768.
int ClampedSetting(const char* text);

// The pages. The V classes are the frame processor's: the same work on
// templates with fewer controls.
class QVBootPage : public QVPropertySheetPage {
public:
    QVBootPage();
    bool InitDialog(WPARAM wParam, LPARAM lParam) override;
    bool Command(UINT notifyCode, UINT controlId, HWND control) override;
    bool Apply() override;
    void Help() override;
    bool KillActive() override;
    int ConfirmedLevel() const { return confirmedLevel; }

protected:
    explicit QVBootPage(const char* templateName);
    // The lower start-up level the user already agreed to; -1 none yet.
    int confirmedLevel;
};

class QVBootPageV : public QVBootPage {
public:
    QVBootPageV();
};

class QVSoundEnginePage : public QVSoundEnginePageBase {
public:
    QVSoundEnginePage();
    bool InitDialog(WPARAM wParam, LPARAM lParam) override;
    bool Apply() override;
    void Help() override;
    const CompileOptions& Record() const { return record; }

protected:
    explicit QVSoundEnginePage(const char* templateName);
    // The "CompileDefaults" section as edited; the base edits it in place.
    CompileOptions record;
};

class QVSoundEnginePageV : public QVSoundEnginePage {
public:
    QVSoundEnginePageV();
};

class QVUserInterfacePage : public QVPropertySheetPage {
public:
    QVUserInterfacePage();
    bool DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool InitDialog(WPARAM wParam, LPARAM lParam) override;
    bool Apply() override;
    void Help() override;
    bool KillActive() override;
    virtual void DrawSwatch(const DRAWITEMSTRUCT& item);

protected:
    // The three display switches as read at set-up.
    BYTE displaySwitches[3];
};

class QVUserInterfacePageV : public QVUserInterfacePage {
public:
    QVUserInterfacePageV();
};

// Command 508: the "Options" sheet with the frame's pages; OK repaints.
void RunOptions(QVFrameWindow* frame);
// The frame processor's pages, for its frame's AddOptionPages.
void AddOptionPagesV(QVPropertySheet* sheet);
