// Shell services the lower subsystems call: the frame's and the terminal's.
#include "link/shellsvc.h"
#include "shell/frame.h"
#include "shell/terminal.h"

void FrameHelpOnKeyword(QVFrameWindow* frame, const char* keyword)
{
    if (frame) frame->HelpOnKeyword(keyword);
}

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
