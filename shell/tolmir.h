// The application object and the program's entry.
#pragma once
#include "platform/tapp.h"

class QVApplication : public TApplication {
public:
    QVApplication(const char* name, HINSTANCE instance, HINSTANCE prev, const char* cmdLine, int cmdShow);
    ~QVApplication() override;
    void InitInstance() override;
    void InitMainWindow() override;
    int TermInstance(int status) override;
};

void OutOfMemoryHandler();
// A later copy of the program hands its file words to the first one; returns
// the process exit code.
int HandOffToFirstInstance(const char* cmdLine);
