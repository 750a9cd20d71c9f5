// The one interaction mode of the whole program, its table, the focus view
// and the snap and grid settings.
#pragma once
#include "document/view.h"
#include <windows.h>

enum {
    MODE_GESTURE = 0, // Control mode
    MODE_WIRE = 1,
    MODE_EDIT = 2,
    MODE_PASTE = 3,
    MODE_PAINT = 4,
    MODE_MAX = 5,
};

// Decides which objects a mode can touch (its layer lists).
typedef bool (*ModeFilter)(QVObject* object);

struct ModeTableEntry {
    const char* name;
    ModeFilter filter;
    bool autoScroll;
    bool hoverSelect;
    HCURSOR cursor;
    HCURSOR activeCursor;
    HCURSOR otherCursor; // loaded with the others; nothing shows it
    int statusImage;
};
extern ModeTableEntry ModeTable[MODE_MAX];

// The handlers of one mode, run by the view's input dispatch. The built-in
// ones are the view-editing layer's QVView members; SetModeHandlers puts
// others in their place (the tests watch the dispatch so), none restores them.
struct QVModeHandlers {
    void (*buttonDown)(QVView* view, long x, long y);
    void (*mouseMove)(QVView* view, long x, long y);
    void (*buttonUp)(QVView* view, long x, long y);
    void (*cancel)(QVView* view);
    void (*doubleClick)(QVView* view, long x, long y);
    void (*enter)();
    void (*leave)();
};
void SetModeHandlers(int mode, const QVModeHandlers* handlers);
const QVModeHandlers& GetModeHandlers(int mode);

void InitViewModes();
void TermViewModes();

int GetViewMode();
void SetGlobalMode(int newmode);
// The focus view's ChangeMode, or the program's mode alone without one.
void SetViewMode(int mode);
bool InDesignMode();
HCURSOR ModeCursor();
HCURSOR ModeActiveCursor();
bool ModeHoverSelects();
bool ModeAutoScrolls();
bool ModeAccepts(QVObject* object);

// Draws or erases the rubber band with R2_NOT: without a context, in the
// view's window (flipping whether it shows); with one, only when it shows.
void DrawXorRect(QVView* view, TDC* dc);

// The view that receives input; none at start.
QVView* GetFocusView();
void SetFocusView(QVView* view);
void ForgetFocusView(QVView* view);

// Snap steps and the grid ("SnapX", "SnapY", "GridX", "GridY", "ShowGrid").
TPoint SnapPoint(long x, long y);
TPoint SnapPointUp(long x, long y);
void ReadGridSettings();
int GetSnapX();
int GetSnapY();
int GetGridX();
int GetGridY();
bool GetShowGrid();
