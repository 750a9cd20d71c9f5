// The cinema processor's main frame: the main frame with its own help file
// and the serial-processor debug tools.
#pragma once
#include "shell/frame.h"

class QVFrameWindowSF : public QVFrameWindow {
public:
    QVFrameWindowSF(TWindow* parent, const char* title);
    ~QVFrameWindowSF() override;

    const char* HelpFileName() override { return "zt500.hlp"; }
    RWCString InternetURL() override { return QVFrameWindow::InternetURL(); }
    // Command 809, the debug tools, for every user; the rest to the base.
    bool Query(QVUserCommand& command, QVApprover& approver) override;
    bool Execute(QVUserCommand& command) override;
};
