/*
 * Fills, checks and stores the pages of the Options property sheet, moving values between dialog
 * controls and the program's settings. RunOptions creates the sheet, lets the frame add the pages
 * the user's privileges permit and repaints after a positive result. The page classes are thin:
 * InitDialog and Apply hand the page window to a setup and a store function, and the start-up and
 * user interface pages also have a check that can refuse to leave the page. Those functions look
 * for a control before using it, which lets one function serve dialog templates with different
 * contents.
 */
#include "shell/options.h"
#include "shell/frame.h"
#include "shell/security.h"
#include "shell/user.h"
#include "config/cfgopts.h"
#include "document/palette.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "link/filebrws.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "qv/qvfile.h"
#include "platform/seams.h"
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Longest path taken from the field or a setting, without the terminating zero; the buffers add
// one for it.
constexpr int ViewFileChars = 260;

bool Has(HWND page, int id) { return ::GetDlgItem(page, id) != nullptr; }
bool Checked(HWND page, int id) { return ::IsDlgButtonChecked(page, id) == BST_CHECKED; }
void Check(HWND page, int id, bool on)
{
    // A template may lack the control; the box is then skipped.
    if (Has(page, id)) ::CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}
void Enable(HWND page, int id, bool on)
{
    if (HWND c = ::GetDlgItem(page, id)) ::EnableWindow(c, on);
}
std::string Text(HWND page, int id, int chars)
{
    // Room for the terminator is included, and GetDlgItemTextA returns the length without it. A
    // missing or empty control gives 0 and so an empty string; longer text is cut to chars
    // characters.
    std::string text(static_cast<size_t>(chars) + 1, '\0');
    int n = ::GetDlgItemTextA(page, id, &text[0], chars + 1);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}
// Paths may be longer than the short setting accessor keeps.
std::string LongSetting(const char* key)
{
    char buffer[ViewFileChars + 1] = "";
    ReadSettingText(key, "", buffer, sizeof buffer);
    return buffer;
}

// Together these keys hold one choice, which is why BootPageStore deletes the whole set before it
// writes the new one.
const char* const StartupKeys[] = {"OldInitialView", "LoadInitialView", "CompileInitialView",
                                   "ActivateInitialView", "RestoreViews", "ConnectToProcessor"};

// The start-up radio that is checked, 0 for none.
int CheckedStartupRadio(HWND page)
{
    // Relies on the radio ids being consecutive from IDC_BOOT_EMPTYVIEW to IDC_BOOT_LOADVIEW, as
    // does the CheckRadioButton call in BootPageSetup.
    for (int id = IDC_BOOT_EMPTYVIEW; id <= IDC_BOOT_LOADVIEW; ++id)
        if (Has(page, id) && Checked(page, id)) return id;
    return 0;
}

bool NamesAViewFile(int radio)
{
    return radio == IDC_BOOT_COMPILEVIEW || radio == IDC_BOOT_ACTIVATEVIEW || radio == IDC_BOOT_LOADVIEW;
}

void EnableViewFile(HWND page, bool on)
{
    Enable(page, IDC_BOOT_VIEWFILE, on);
    Enable(page, IDC_BOOT_BROWSE, on);
}

// The combo's level; -1 when it shows none.
int ChosenLevel(HWND page)
{
    // The list index is used as the privilege level itself, so the combo has to list the levels in
    // order from 0.
    LRESULT sel = ::SendDlgItemMessageA(page, IDC_BOOT_PRIVILEGE, CB_GETCURSEL, 0, 0);
    return sel == CB_ERR ? -1 : static_cast<int>(sel);
}

int DefaultUserLevel()
{
    QVUser* d = GetDefaultUser();
    // With -1 for a missing account, the test for a lowered level in BootPageKillActive cannot
    // succeed, because no chosen level lies below it.
    return d ? d->Level() : -1;
}

// The last column is the text shown while the setting does not exist yet.
const struct { int id; const char* key; const char* def; } NumberFields[] = {
    {IDC_UI_GRIDX, "GridX", "12"}, {IDC_UI_GRIDY, "GridY", "12"}, {IDC_UI_SNAPX, "SnapX", "3"},
    {IDC_UI_SNAPY, "SnapY", "3"}, {IDC_UI_UNDOLEVELS, "UndoLevels", "10"}};
// The order is shared with the displaySwitches array of the page: element i there holds the loaded
// state of entry i here.
const struct { int id; const char* key; } DisplaySwitches[3] = {
    {IDC_UI_SIXTEENCOLOR, "SixteenColorBug"}, {IDC_UI_HICOLOR, "HiColorBitmaps"}, {IDC_UI_GRADIENT, "PaintGradientBlocks"}};

} // namespace

// ---------------------------------------------------------------- start-up

void BootPageSetup(HWND page)
{
    if (Has(page, IDC_BOOT_MANUAL) && Has(page, IDC_BOOT_AUTOSTART) && Has(page, IDC_BOOT_PROGRAMMANAGER))
        ::CheckRadioButton(page, IDC_BOOT_MANUAL, IDC_BOOT_PROGRAMMANAGER, IDC_BOOT_MANUAL);
    bool anyView = false;
    for (int id = IDC_BOOT_RESTOREVIEWS; id <= IDC_BOOT_LOADVIEW; ++id) anyView = anyView || Has(page, id);
    if (anyView) {
        std::string text;
        int radio;
        // A stored path takes precedence over the flags: compile first, then activate, then load.
        // With LoadInitialView filled and RestoreViews on, the load radio is checked. The flags
        // count when all three paths are empty, restore before connect, and the empty view is what
        // remains.
        if (!(text = LongSetting("CompileInitialView")).empty()) {
            radio = IDC_BOOT_COMPILEVIEW;
        } else if (!(text = LongSetting("ActivateInitialView")).empty()) {
            radio = IDC_BOOT_ACTIVATEVIEW;
        } else if (!(text = LongSetting("LoadInitialView")).empty()) {
            radio = IDC_BOOT_LOADVIEW;
        } else {
            // BootPageStore keeps the field's text under this key for the restore and empty-view
            // choices, so the path reappears in the disabled field.
            text = LongSetting("OldInitialView");
            radio = ReadSettingBool("RestoreViews", false)       ? IDC_BOOT_RESTOREVIEWS
                    : ReadSettingBool("ConnectToProcessor", false) ? IDC_BOOT_CONNECT
                                                                   : IDC_BOOT_EMPTYVIEW;
        }
        ::SetDlgItemTextA(page, IDC_BOOT_VIEWFILE, text.c_str());
        ::CheckRadioButton(page, IDC_BOOT_EMPTYVIEW, IDC_BOOT_LOADVIEW, radio);
        EnableViewFile(page, NamesAViewFile(radio));
    }
    if (HWND combo = ::GetDlgItem(page, IDC_BOOT_PRIVILEGE)) FillPrivilegeCombo(combo, DefaultUserLevel(), CurrentUserLevel());
}

// True means the id was one of the start-up radios and is dealt with; on false, Command goes on to
// the browse button.
bool BootPageRadio(HWND page, UINT id)
{
    switch (id) {
    case IDC_BOOT_EMPTYVIEW:
    case IDC_BOOT_RESTOREVIEWS:
    case IDC_BOOT_CONNECT:
        EnableViewFile(page, false);
        return true;
    case IDC_BOOT_COMPILEVIEW:
    case IDC_BOOT_ACTIVATEVIEW:
    case IDC_BOOT_LOADVIEW:
        EnableViewFile(page, true);
        return true;
    default:
        return false;
    }
}

// True refuses to leave the page. The file is checked first, so the question about the level is
// not asked while the path is still wrong.
bool BootPageKillActive(HWND page, int& confirmedLevel)
{
    if (NamesAViewFile(CheckedStartupRadio(page))) {
        std::string file = Text(page, IDC_BOOT_VIEWFILE, ViewFileChars);
        const char* problem = nullptr;
        if (file.empty()) {
            problem = "Please enter a view file name and path.";
        } else {
            QVFile view(file.c_str());
            // The file has to open as valid and also contain section 7, 1; existing under the
            // right name is not enough.
            if (!view.IsValid() || !view.HasSection(7, 1)) problem = "The selected file is not a valid view file.";
        }
        if (problem) {
            // Focus and selection are set before the message box opens, so the rejected path is
            // already marked for overtyping when it closes.
            seam::MessageBeep(0xFFFFFFFF);
            ::SetFocus(::GetDlgItem(page, IDC_BOOT_VIEWFILE));
            ::SendDlgItemMessageA(page, IDC_BOOT_VIEWFILE, EM_SETSEL, 0, -1);
            ShowMessageBox(page, problem, "System Startup", MB_OK | MB_ICONEXCLAMATION);
            return true;
        }
    }
    if (Has(page, IDC_BOOT_PRIVILEGE)) {
        int level = ChosenLevel(page);
        // The question appears if the default user is the current one and the level goes down.
        // Going from 3 to 1 asks; after Yes confirmedLevel is 1 and leaving the page again with 1
        // passes silently, while a change to 0 asks once more.
        int from = DefaultUserLevel();
        // An empty combo chose nothing: there is nothing to lower.
        if (level >= 0 && level < from && GetCurrentUser() == GetDefaultUser() && level != confirmedLevel) {
            std::string was = PrivilegeName(from), now = PrivilegeName(level);
            std::string text = "You have chosen to reduce the Startup Privilege level from " + was + " to " + now +
                               ". If you have not created any user accounts with " + was +
                               " privilege level or higher, " + was +
                               " privilege will be inaccessable in the future. Are you sure you want to reduce the "
                               "privilege level?";
            if (ShowMessageBox(page, text.c_str(), "Reduce Privilege Level", MB_YESNO | MB_ICONQUESTION) != IDYES)
                return true;
            confirmedLevel = level;
        }
    }
    return false;
}

void BootPageStore(HWND page)
{
    bool anyView = Has(page, IDC_BOOT_RESTOREVIEWS) || Has(page, IDC_BOOT_COMPILEVIEW) ||
                   Has(page, IDC_BOOT_ACTIVATEVIEW) || Has(page, IDC_BOOT_LOADVIEW);
    int radio = CheckedStartupRadio(page);
    // With no choice shown (a setting whose radio this template lacks) the
    // settings stay as they are rather than being deleted.
    if (anyView && radio) {
        // Deleting first matters because BootPageSetup goes by precedence: a leftover
        // CompileInitialView would win over a newly stored LoadInitialView.
        for (const char* key : StartupKeys) WriteSettingString(key, nullptr);
        std::string text = Text(page, IDC_BOOT_VIEWFILE, ViewFileChars);
        switch (radio) {
        case IDC_BOOT_RESTOREVIEWS:
            WriteSettingBool("RestoreViews", true);
            WriteSettingString("OldInitialView", text.c_str());
            break;
        case IDC_BOOT_EMPTYVIEW: WriteSettingString("OldInitialView", text.c_str()); break;
        case IDC_BOOT_COMPILEVIEW: WriteSettingString("CompileInitialView", text.c_str()); break;
        case IDC_BOOT_ACTIVATEVIEW: WriteSettingString("ActivateInitialView", text.c_str()); break;
        case IDC_BOOT_LOADVIEW: WriteSettingString("LoadInitialView", text.c_str()); break;
        case IDC_BOOT_CONNECT: WriteSettingBool("ConnectToProcessor", true); break;
        }
    }
    if (Has(page, IDC_BOOT_PRIVILEGE)) {
        int level = ChosenLevel(page);
        QVUser* d = GetDefaultUser();
        // Without a choice the account keeps its level.
        if (d && level >= 0 && level != d->Level()) {
            // The account is changed and saved before the default user is logged on again, so that
            // logon works with the new level.
            d->SetLevel(level);
            d->SetName("Default User");
            SaveUsers();
            // Menus and mode follow the new level while nobody is logged on.
            LogOnDefaultUser();
        }
    }
}

// ---------------------------------------------------------------- sound engine

void SoundEnginePageSetup(HWND page, CompileOptions& options)
{
    // The record has to be loaded before the base's InitDialog runs, since the base was given a
    // pointer to it.
    options.LoadDefaults();
    // The two boxes count as a pair: a template with just one of them gets neither set here nor
    // stored later.
    if (Has(page, IDC_SE_LOADPRESET) && Has(page, IDC_SE_SETVALUES)) {
        Check(page, IDC_SE_LOADPRESET, ReadSettingBool("LoadPresetAfterCompile", false));
        Check(page, IDC_SE_SETVALUES, ReadSettingBool("SetValuesAfterCompile", true));
    }
}

void SoundEnginePageStore(HWND page)
{
    if (Has(page, IDC_SE_LOADPRESET) && Has(page, IDC_SE_SETVALUES)) {
        WriteSettingBool("LoadPresetAfterCompile", Checked(page, IDC_SE_LOADPRESET));
        WriteSettingBool("SetValuesAfterCompile", Checked(page, IDC_SE_SETVALUES));
    }
}

// ---------------------------------------------------------------- user interface

int ClampedSetting(const char* text)
{
    // Text without a leading number gives 0 and "12abc" gives 12. The result is held between 0 and
    // 32768: "-5" becomes 0 and "40000" becomes 32768. Numbers too large for a long also end at
    // 32768, because strtol stops at the largest long.
    long v = text ? std::strtol(text, nullptr, 10) : 0;
    if (v < 0) return 0;
    if (v > 32768) return 32768;
    return static_cast<int>(v);
}

void UserInterfacePageSetup(HWND page, BYTE displaySwitches[3])
{
    for (const auto& f : NumberFields)
        if (Has(page, f.id)) ::SetDlgItemTextA(page, f.id, ReadSettingString(f.key, f.def).data());
    Check(page, IDC_UI_SHOWGRID, ReadSettingBool("ShowGrid", false));
    if (HWND combo = ::GetDlgItem(page, IDC_UI_BACKGROUND)) {
        HPALETTE palette = GetAppPalette();
        PALETTEENTRY entries[256] = {};
        // Without a palette the count is 0, and the combo stays empty and without a selection.
        UINT n = palette ? ::GetPaletteEntries(palette, 0, 256, entries) : 0;
        // The colour is passed where a string would go. An owner-drawn combo without strings keeps
        // that value as item data, which DrawColourSwatch and UserInterfacePageStore read back.
        // The entries must stay unsorted, because the palette index doubles as the list index
        // below.
        for (UINT i = 0; i < n; ++i)
            ::SendMessageA(combo, CB_ADDSTRING, 0,
                           static_cast<LPARAM>(PALETTERGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue)));
        if (n) {
            // The mask removes the flag byte PALETTERGB puts on top, so 0x02C0C0C0 is looked up as
            // the plain colour 0x00C0C0C0.
            UINT nearest = ::GetNearestPaletteIndex(palette, GetDefaultBackgroundColor() & 0x00FFFFFF);
            if (nearest != CLR_INVALID) ::SendMessageA(combo, CB_SETCURSEL, nearest, 0);
        }
    }
    Check(page, IDC_UI_OVERLAP, ReadSettingBool("StrictZOrder", true));
    Check(page, IDC_UI_CLOSECHILDREN, ReadSettingBool("CloseChildWindows", true));
    for (int i = 0; i < 3; ++i) {
        // The loaded state is remembered so that UserInterfacePageStore can tell which switches
        // the user changed.
        displaySwitches[i] = ReadSettingBool(DisplaySwitches[i].key, false) ? 1 : 0;
        Check(page, DisplaySwitches[i].id, displaySwitches[i] != 0);
    }
}

// Refuses to leave the page while a number field is empty. Other bad input passes here and is
// brought into range by ClampedSetting when stored.
bool UserInterfacePageKillActive(HWND page)
{
    for (const auto& f : NumberFields) {
        HWND field = ::GetDlgItem(page, f.id);
        if (field && ::GetWindowTextLengthA(field) == 0) {
            ShowMessageBox(page, "Invalid value entered.", "User Interface Options", MB_OK | MB_ICONEXCLAMATION);
            return true;
        }
    }
    return false;
}

void UserInterfacePageStore(HWND page, const BYTE displaySwitches[3])
{
    for (const auto& f : NumberFields)
        if (Has(page, f.id)) WriteSettingInt(f.key, ClampedSetting(Text(page, f.id, 32).c_str()));
    if (Has(page, IDC_UI_SHOWGRID)) WriteSettingBool("ShowGrid", Checked(page, IDC_UI_SHOWGRID));
    // Has to follow the writes above, so that the grid settings are read with their new values.
    ReadGridSettings();
    if (HWND combo = ::GetDlgItem(page, IDC_UI_BACKGROUND)) {
        LRESULT sel = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
        // With nothing selected, as in an empty combo, the background colour stays as it was.
        if (sel != CB_ERR)
            SetDefaultBackgroundColor(static_cast<COLORREF>(::SendMessageA(combo, CB_GETITEMDATA, sel, 0)));
    }
    if (Has(page, IDC_UI_OVERLAP)) WriteSettingBool("StrictZOrder", Checked(page, IDC_UI_OVERLAP));
    if (Has(page, IDC_UI_CLOSECHILDREN)) WriteSettingBool("CloseChildWindows", Checked(page, IDC_UI_CLOSECHILDREN));
    // Switches equal to their loaded state are not written, and the restart notice appears once
    // however many have changed.
    bool written = false;
    for (int i = 0; i < 3; ++i) {
        if (!Has(page, DisplaySwitches[i].id)) continue;
        bool on = Checked(page, DisplaySwitches[i].id);
        if (on != (displaySwitches[i] != 0)) {
            WriteSettingBool(DisplaySwitches[i].key, on);
            written = true;
        }
    }
    if (written)
        ShowMessageBox(page, "You must restart the application for the display changes to take effect.",
                       "User Interface Options", MB_OK | MB_ICONINFORMATION);
}

void DrawColourSwatch(const DRAWITEMSTRUCT& item)
{
    // The empty combo's field has no item to show.
    if (item.itemID == static_cast<UINT>(-1)) return;
    HDC dc = item.hDC;
    HPALETTE palette = GetAppPalette();
    // The palette is selected and realized before drawing so that the PALETTERGB colour in the
    // item data finds its entry. The previous palette goes back in at the end.
    HPALETTE oldPalette = palette ? ::SelectPalette(dc, palette, FALSE) : nullptr;
    if (palette) ::RealizePalette(dc);
    HBRUSH brush = ::CreateSolidBrush(static_cast<COLORREF>(item.itemData));
    // The selected swatch gets a black frame and the others a white one. PS_INSIDEFRAME keeps the
    // two-pixel pen within the item's rectangle, so neighbours are not painted over.
    HPEN pen = ::CreatePen(PS_INSIDEFRAME, 2, (item.itemState & ODS_SELECTED) ? RGB(0, 0, 0) : RGB(255, 255, 255));
    // The old objects are kept to be selected again before the delete calls; a brush or pen must
    // not be deleted while a device context holds it.
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    const RECT& r = item.rcItem;
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
    if (oldPalette) ::SelectPalette(dc, oldPalette, FALSE);
}


// ---------------------------------------------------------------- the pages

QVBootPage::QVBootPage() : QVBootPage("BOOTOPTIONS_PAGE") {}
// The start value -1 matches no level the combo can yield, so the first reduction always asks.
QVBootPage::QVBootPage(const char* templateName) : QVPropertySheetPage(templateName), confirmedLevel(-1) {}
QVBootPageV::QVBootPageV() : QVBootPage("BOOTOPTIONSV_PAGE") {}

bool QVBootPage::InitDialog(WPARAM, LPARAM)
{
    BootPageSetup(HWindow);
    return true;
}

bool QVBootPage::Command(UINT, UINT controlId, HWND)
{
    if (BootPageRadio(HWindow, controlId)) return true;
    if (controlId != IDC_BOOT_BROWSE) return false;
    QVFileBrowser browser(HWindow, "View Files (*.qvw),*.qvw", "Open View", nullptr, "QVW", "LastViewDirectory",
                          nullptr);
    // A cancelled browse leaves the path in the field untouched.
    if (browser.BrowseForOpen()) ::SetDlgItemTextA(HWindow, IDC_BOOT_VIEWFILE, browser.GetFileName());
    ::SetFocus(HWindow);
    return true;
}

bool QVBootPage::KillActive() { return BootPageKillActive(HWindow, confirmedLevel); }

bool QVBootPage::Apply()
{
    BootPageStore(HWindow);
    return false;
}

void QVBootPage::Help() { ShowHelpTopic("Startup Options Page"); }

QVSoundEnginePage::QVSoundEnginePage() : QVSoundEnginePage("SOUNDENGINEOPTIONS_PAGE") {}
// The base works on the same record that InitDialog loads and Apply saves.
QVSoundEnginePage::QVSoundEnginePage(const char* templateName) : QVSoundEnginePageBase(templateName, &record) {}
QVSoundEnginePageV::QVSoundEnginePageV() : QVSoundEnginePage("SOUNDENGINEOPTIONSV_PAGE") {}

bool QVSoundEnginePage::InitDialog(WPARAM wParam, LPARAM lParam)
{
    SoundEnginePageSetup(HWindow, record);
    return QVSoundEnginePageBase::InitDialog(wParam, lParam);
}

bool QVSoundEnginePage::Apply()
{
    SoundEnginePageStore(HWindow);
    // A true result from the base ends Apply before SaveDefaults, so the stored defaults keep
    // their old values. The two check boxes have been written by then.
    if (QVSoundEnginePageBase::Apply()) return true;
    record.SaveDefaults();
    return false;
}

void QVSoundEnginePage::Help() { ShowHelpTopic("Sound Engine Options Page"); }

QVUserInterfacePage::QVUserInterfacePage() : QVPropertySheetPage("USERINTERFACEOPTIONS_PAGE"), displaySwitches{0, 0, 0} {}
QVUserInterfacePageV::QVUserInterfacePageV() {}

bool QVUserInterfacePage::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // For WM_DRAWITEM, wParam is the id of the control to draw; drawing requests for other
    // controls go to the base.
    if (message == WM_DRAWITEM && wParam == IDC_UI_BACKGROUND && lParam) {
        DrawSwatch(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return true;
    }
    return QVPropertySheetPage::DialogProc(message, wParam, lParam);
}

bool QVUserInterfacePage::InitDialog(WPARAM, LPARAM)
{
    UserInterfacePageSetup(HWindow, displaySwitches);
    return true;
}

bool QVUserInterfacePage::KillActive() { return UserInterfacePageKillActive(HWindow); }

bool QVUserInterfacePage::Apply()
{
    UserInterfacePageStore(HWindow, displaySwitches);
    return false;
}

void QVUserInterfacePage::Help() { ShowHelpTopic("User Interface Options Page"); }

void QVUserInterfacePage::DrawSwatch(const DRAWITEMSTRUCT& item) { DrawColourSwatch(item); }

// ---------------------------------------------------------------- the sheet

void QVFrameWindow::AddOptionPages(QVPropertySheet* sheet)
{
    if (!sheet) return;
    // The two privilege bits are tested independently, so a user may get the first two pages, the
    // last one, all three or none.
    if (HasPrivilege(PRIV_DESIGNER_BIT)) {
        sheet->AddPage(new QVSoundEnginePage);
        sheet->AddPage(new QVUserInterfacePage);
    }
    if (HasPrivilege(PRIV_SUPERVISOR_BIT)) sheet->AddPage(new QVBootPage);
}

// Follows the same privilege rules with the V pages. QVUserInterfacePageV has no template of its
// own and shows USERINTERFACEOPTIONS_PAGE.
void AddOptionPagesV(QVPropertySheet* sheet)
{
    if (!sheet) return;
    if (HasPrivilege(PRIV_DESIGNER_BIT)) {
        sheet->AddPage(new QVSoundEnginePageV);
        sheet->AddPage(new QVUserInterfacePageV);
    }
    if (HasPrivilege(PRIV_SUPERVISOR_BIT)) sheet->AddPage(new QVBootPageV);
}

void RunOptions(QVFrameWindow* frame)
{
    if (!frame) return;
    QVPropertySheet sheet(frame->HWindow, "Options");
    // The pages have to be added before Execute. The call is virtual, so a derived frame decides
    // which set of pages the sheet gets.
    frame->AddOptionPages(&sheet);
    if (sheet.Execute() > 0) frame->RepaintAll();
}
