// Services of the application shell that the lower subsystems call. Declared
// here, defined in shell/.
#pragma once
#include <windows.h>

class QVFrameWindow;
class DXFexport;

HINSTANCE GetResourceInstance();
HINSTANCE GetInstanceHandle();
HWND GetSplashWindowHandle();
HWND GetFrameWindowHandle(const QVFrameWindow* frame);

// Status-bar images.
enum {
    SB_IMAGE_NONE = 0,
    SB_IMAGE_BUSY = 1,
    SB_IMAGE_SOUND = 10,
    SB_IMAGE_NOSOUND = 11,
    SB_IMAGE_EDITMODE = 12,
    SB_IMAGE_CONTROLMODE = 13,
    SB_IMAGE_WIREMODE = 14,
    SB_IMAGE_PAINTMODE = 15,
};

// Field 0..17; shown when the current personality's bit (1, 2, 4) is in mask.
void SetStatus(int field, const char* text, int image, int personalityMask, int highlight);
void SetStatusFieldOwner(int field, void* owner);
void* GetStatusFieldOwner(int field);

bool HasPrivilege(unsigned long mask);
void InsufficientPrivilege();

// QVFrameWindow::HelpOnKeyword: the personality's help file at the keyword.
void FrameHelpOnKeyword(QVFrameWindow* frame, const char* keyword);
// QVFrameWindow::EnableFrame: the frame's nesting switch (false disables once more).
void FrameEnableFrame(QVFrameWindow* frame, bool enable);
// DXFexport::Rectangle: the four corners as one closed polyline.
void DXFexportRectangle(DXFexport* writer, int left, int top, int right, int bottom);
// DXFexport::Line: one line from the first point to the second.
void DXFexportLine(DXFexport* writer, int x1, int y1, int x2, int y2);
// DXFexport::Polygon: one closed polyline through the points in order.
void DXFexportPolygon(DXFexport* writer, const POINT* points, int count);
// DXFexport::Text: the text with its insertion point and height.
void DXFexportText(DXFexport* writer, int x, int y, int height, const char* text);

// QVTerminalWindow::PollLinks and ::AppendText through the program-wide
// terminal window; both do nothing while no terminal window is open.
void TerminalPollLinks();
void TerminalAppendText(const char* text);
// Trace text for the terminal window: shown only while "EnableWriteToTerm" is on.
void WriteToTerminal(const char* text);
