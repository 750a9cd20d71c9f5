// Dialogs from a dialog template: a named resource or a template in memory.
// Execute runs one modally (DialogBoxParam); Create makes a modeless one,
// whose keys the application's message loop passes to IsDialogMessage.
// IDOK goes to CmOk (closes when CanClose agrees), IDCANCEL to CmCancel.
#pragma once
#include <string>
#include <vector>
#include "platform/twindow.h"

// A dialog template built in memory (DLGTEMPLATE and its items), in dialog
// units. Items of the predefined classes may name them by their class name
// ("BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR").
class TDialogTemplate {
public:
    TDialogTemplate(const char* caption, int x, int y, int cx, int cy,
                    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
                    const char* fontName = "MS Shell Dlg", WORD pointSize = 8);

    TDialogTemplate& AddItem(const char* windowClass, int id, const char* text, DWORD style,
                             int x, int y, int cx, int cy, DWORD exStyle = 0);
    TDialogTemplate& AddButton(int id, const char* text, int x, int y, int cx, int cy, bool isDefault = false);
    TDialogTemplate& AddCheckBox(int id, const char* text, int x, int y, int cx, int cy);
    TDialogTemplate& AddStatic(int id, const char* text, int x, int y, int cx, int cy);
    TDialogTemplate& AddEdit(int id, const char* text, int x, int y, int cx, int cy);

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(Words.data()); }
    operator const DLGTEMPLATE*() const { return Get(); }
    int Count() const { return Words.size() > 4 ? Words[4] : 0; }

private:
    void AddWord(WORD w) { Words.push_back(w); }
    void AddDword(DWORD d) { AddWord(LOWORD(d)); AddWord(HIWORD(d)); }
    void AddString(const char* text);
    void AlignDword() { if (Words.size() % 2) AddWord(0); }
    std::vector<WORD> Words;
};

class TDialog : public virtual TWindow {
public:
    TDialog(TWindow* parent, TResId resId, TModule* module = nullptr);
    // The template is read when the dialog is made; it must live until then.
    TDialog(TWindow* parent, const DLGTEMPLATE* dialogTemplate, TModule* module = nullptr);
    ~TDialog() override;

    // Modal: returns the value the dialog was closed with; -1 when the
    // template cannot be found or the dialog cannot be made.
    virtual int Execute();
    // Modeless.
    bool Create() override;
    // Ends the dialog (modal) or destroys it (modeless) with retVal.
    void Destroy(int retVal = IDCANCEL) override;
    bool PreProcessMsg(MSG& msg) override;

    bool IsModal() const { return IsFlagSet(wfModal); }
    // The value the dialog was last closed with.
    int GetReturnValue() const { return ReturnValue; }
    TResId GetTemplateName() const { return ResId; }

    virtual void CmOk();
    virtual void CmCancel();

protected:
    TDialog();
    void Init(TResId resId, const DLGTEMPLATE* dialogTemplate);
    // Dialog set-up; a title given to the constructor or SetCaption replaces
    // the template's caption.
    void SetupWindow() override;
    // Dialogs answer "not handled" and let the dialog manager do the default.
    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

    LRESULT EvInitDialog(WPARAM focus, LPARAM);
    void EvClose() { DefaultProcessing(); }
    void EvPaint() { DefaultProcessing(); }

    static INT_PTR CALLBACK StdDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    static TDialog* CreatingDialog;

    TResId ResId;
    const DLGTEMPLATE* Template = nullptr;
    int ReturnValue = 0;

    DECLARE_RESPONSE_TABLE(TDialog);
};
