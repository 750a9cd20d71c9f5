// Window properties of a child view: the dialog and the undo record.
#pragma once
#include "document/undo.h"
#include "platform/tdialog.h"

enum {
    WindowPosAuto = 100,
    WindowPosRemember = 101,
    WindowPosFixed = 102,
    WindowSizeable = 110,
    WindowNotSizeable = 111,
    WindowAutoSizeNow = 120,
    WindowPropertiesHelp = 9,
};

// Edits six states, in the order of the radios 100, 101, 102, 111, 110 and
// the check box 120; OK stores them.
class WindowDialog : public TDialog {
public:
    WindowDialog(TWindow* parent, int* states);

protected:
    void SetupWindow() override;
    void CmOk() override;
    void CmHelp();

    int* states;

    DECLARE_RESPONSE_TABLE(WindowDialog);
};

// The placement before the change.
class UndoEditWindowPropertiesObject : public UndoObject {
public:
    UndoEditWindowPropertiesObject(QVView* view, const char* description, int mode);
    void Undo() override;
    long w, h, x, y, positionMode, sizeMode;
};
