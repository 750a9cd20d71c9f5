// The frame processor's main frame: the main frame with its own help file.
#pragma once
#include "shell/frame.h"

class QVFrameWindowV : public QVFrameWindow {
public:
    QVFrameWindowV(TWindow* parent, const char* title);
    ~QVFrameWindowV() override;

    const char* HelpFileName() override { return "vextal.hlp"; }
    RWCString InternetURL() override { return QVFrameWindow::InternetURL(); }
};
