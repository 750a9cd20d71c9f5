/*
 * Lets the user edit a configuration's compile options on a one-page property sheet and makes the
 * edit undoable. EditCompileOptions copies the record, runs the sheet on the original and compares
 * the two afterwards, so the copy has to be taken before the page can write. On the page,
 * InitDialog fills the controls, KillActive questions the sample rate and Apply stores the values;
 * the last two return true to keep the page open. Controls that a template lacks are skipped.
 */
#include "config/cfgoptpg.h"
#include "config/cfgwin.h"
#include "config/config.h"
#include "link/winhelp.h"
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
const char Caption[] = "Sound Engine Options";
const char* const Rates[] = {"32000", "44100", "48000"};

// The leading decimal number of a text, sign included; false without digits.
bool LeadingNumber(const char* text, long long& value)
{
    const char* p = text ? text : "";
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* digits = p;
    if (*digits == '+' || *digits == '-') ++digits;
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
    // Parses from before the sign and stops at the first non-digit: "48000 Hz" gives 48000 and
    // "-5" gives -5. A number too long for the type is clamped to its limit, which the callers'
    // range checks then reject.
    value = std::strtoll(p, nullptr, 10);
    return true;
}
} // namespace

// No parsed rate is ever 0, so a confirmedRate of 0 means that nothing has been agreed to yet.
QVSoundEnginePageBase::QVSoundEnginePageBase(const char* templateName, CompileOptions* o)
    : QVPropertySheetPage(templateName), options(o), confirmedRate(0)
{
}

bool QVSoundEnginePageBase::ParseSampleRate(const char* text, int& rate)
{
    long long value = 0;
    // 0 or below, or wider than the page's rate, would be stored wrapped.
    if (!LeadingNumber(text, value) || value <= 0 || value > INT_MAX) return false;
    rate = static_cast<int>(value);
    return true;
}

RWCString QVSoundEnginePageBase::ControlText(int id, int maxChars) const
{
    std::vector<char> text(static_cast<size_t>(maxChars) + 1, '\0');
    ::GetDlgItemTextA(HWindow, id, text.data(), maxChars + 1);
    return RWCString(text.data());
}

bool QVSoundEnginePageBase::InitDialog(WPARAM, LPARAM)
{
    if (!options) return true;
    if (HasControl(IDC_SAMPLE_RATE)) {
        HWND combo = ::GetDlgItem(HWindow, IDC_SAMPLE_RATE);
        for (const char* rate : Rates) ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rate));
        char text[16];
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(options->SampleRate));
        // Selecting by text rather than by position works whatever order the list has. A rate that
        // is not listed, such as 32500, goes into the edit field as plain text.
        LRESULT at = ::SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
        if (at != CB_ERR)
            ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        else
            ::SetWindowTextA(combo, text);
    }
    if (HasControl(IDC_DELAY_COMPENSATE))
        ::CheckDlgButton(HWindow, IDC_DELAY_COMPENSATE, options->DelayCompensate ? BST_CHECKED : BST_UNCHECKED);
    if (HasControl(IDC_EXTERNAL_SYNC))
        ::CheckDlgButton(HWindow, IDC_EXTERNAL_SYNC, options->ExternalSync ? BST_CHECKED : BST_UNCHECKED);
    if (HasControl(IDC_MULTIDROP_ADDRESS)) {
        // Nine digits always fit the 32-bit field.
        ::SendDlgItemMessageA(HWindow, IDC_MULTIDROP_ADDRESS, EM_LIMITTEXT, 9, 0);
        // The limit above binds typing only, so a stored address of ten digits is still shown
        // whole, and Apply accepts it up to UINT32_MAX.
        char text[16];
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(options->MultiDropAddress));
        ::SetDlgItemTextA(HWindow, IDC_MULTIDROP_ADDRESS, text);
    }
    return true;
}

bool QVSoundEnginePageBase::KillActive()
{
    if (!HasControl(IDC_SAMPLE_RATE)) return false;
    int rate = 0;
    if (!ParseSampleRate(ControlText(IDC_SAMPLE_RATE, 32).data(), rate)) {
        ShowMessageBox(HWindow, "Invalid sample rate entered.", Caption, MB_ICONEXCLAMATION | MB_OK);
        return true;
    }
    // 30000 and 50000 themselves pass without a question. Only the last agreed rate is remembered:
    // after a yes to 60000 and then to 20000, going back to 60000 asks again.
    if ((rate < 30000 || rate > 50000) && rate != confirmedRate) {
        int reply = ShowMessageBox(HWindow,
                                   "The sample rate should normally be set between 30000 and 50000. Proceed anyway?",
                                   Caption, MB_ICONEXCLAMATION | MB_YESNO);
        if (reply != IDYES) return true;
        confirmedRate = rate;
    }
    return false;
}

bool QVSoundEnginePageBase::Apply()
{
    if (!options) return false;
    int rate = 0;
    bool hasRate = HasControl(IDC_SAMPLE_RATE);
    // Nothing is stored while the rate is one the record cannot hold.
    if (hasRate && !ParseSampleRate(ControlText(IDC_SAMPLE_RATE, 40).data(), rate)) return true;
    if (hasRate) options->SampleRate = static_cast<uint32_t>(rate);
    if (HasControl(IDC_DELAY_COMPENSATE))
        options->DelayCompensate = ::IsDlgButtonChecked(HWindow, IDC_DELAY_COMPENSATE) == BST_CHECKED ? 1 : 0;
    if (HasControl(IDC_EXTERNAL_SYNC))
        options->ExternalSync = ::IsDlgButtonChecked(HWindow, IDC_EXTERNAL_SYNC) == BST_CHECKED ? 1 : 0;
    if (HasControl(IDC_MULTIDROP_ADDRESS)) {
        long long address = 0;
        RWCString text = ControlText(IDC_MULTIDROP_ADDRESS, 40);
        // An address that is unreadable or out of range becomes 0 without a message, as 5000000000
        // does.
        if (!LeadingNumber(text.data(), address) || address < 0 || address > UINT32_MAX) address = 0;
        options->MultiDropAddress = static_cast<uint32_t>(address);
    }
    return false;
}

bool RunCompileOptionsPage(CompileOptions* options, HWND parent)
{
    QVPropertySheet sheet(parent, "Compile Options");
    sheet.AddPage(new QVSoundEnginePageBase("COMPILEOPTIONS_PAGE", options));
    sheet.Execute();
    return true;
}

UndoEditCompileOptions::UndoEditCompileOptions(QVCompileOptions* o, const CompileOptions& before)
    : UndoObjectBase("compile options"), options(o), saved(before)
{
}

void UndoEditCompileOptions::Undo()
{
    // Assigns through the base because the saved copy is a plain CompileOptions. The record is
    // overwritten in place, so it must still exist when the undo runs.
    if (options) static_cast<CompileOptions&>(*options) = saved;
}

bool QVConfig::CanEditCompileOptions() const { return true; }

bool QVConfig::EditCompileOptions()
{
    // The record is made at the first edit, from the profile's defaults, and remains even when the
    // user cancels.
    if (!compileOptions) compileOptions = new QVCompileOptions;
    CompileOptions before = *compileOptions;
    RunCompileOptionsPage(compileOptions, ConfigWindowHandle(window));
    // The new values reach the engine at the next compile.
    if (*compileOptions != before) AddUndo(new UndoEditCompileOptions(compileOptions, before));
    return true;
}
