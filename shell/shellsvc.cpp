// Shell services the lower subsystems call: the frame's, and the DXF writer's
// until that module arrives.
#include "link/shellsvc.h"
#include "shell/frame.h"
#include "shell/terminal.h"

void FrameHelpOnKeyword(QVFrameWindow* frame, const char* keyword)
{
    if (frame) frame->HelpOnKeyword(keyword);
}
void DXFexportRectangle(DXFexport*, int, int, int, int) {}
void DXFexportLine(DXFexport*, int, int, int, int) {}
void DXFexportPolygon(DXFexport*, const POINT*, int) {}
void DXFexportText(DXFexport*, int, int, int, const char*) {}

void FrameEnableFrame(QVFrameWindow* frame, bool enable)
{
    if (frame) frame->EnableFrame(enable);
}

void TerminalPollLinks()
{
    if (QVTerminalWindow* terminal = GetTerminalWindow()) terminal->PollLinks();
}
void TerminalAppendText(const char* text)
{
    if (QVTerminalWindow* terminal = GetTerminalWindow()) terminal->AppendText(text);
}
