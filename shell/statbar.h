// The frame's 18-field status bar.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>

enum { SB_NUM_FIELDS = 18 };

class QVStatusBar {
public:
    struct Field {
        RWCString text;
        int width = 0;
        RECT rect = {0, 0, 0, 0};
        int align = 0;
        int flag = 0;
        int image = 0;
    };
    QVStatusBar();
    virtual ~QVStatusBar();
    void SetField(int f, const char* text, int image, int flag);
    const Field& GetField(int f) const { return fields[f]; }
    // The one status bar, none before the frame makes it.
    static QVStatusBar* Instance;
protected:
    Field fields[SB_NUM_FIELDS];
};

void RecalcStatusBar();
