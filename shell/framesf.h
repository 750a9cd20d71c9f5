// The cinema processor's main frame: the main frame with its own help file.
#pragma once
#include "shell/frame.h"

class QVFrameWindowSF : public QVFrameWindow {
public:
    QVFrameWindowSF(TWindow* parent, const char* title);
    ~QVFrameWindowSF() override;

    const char* HelpFileName() override { return "zt500.hlp"; }
    RWCString InternetURL() override { return QVFrameWindow::InternetURL(); }
};
