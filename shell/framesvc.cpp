// Stand-ins for the frame's services whose modules have not come yet.
#include "shell/framesvc.h"
#include "link/qvglobal.h"

void ShowSplash() {}
void CloseSplash() {}
void ShowAboutBox() {}
void RunOptions(QVFrameWindow*) {}

bool IsMenuFeatureEnabled(int number)
{
    static const char* const keys[4] = {"ACTIVATEENABLED", "BREAKLOCKENABLED", "FOCUSENABLED",
                                        "PROHIBITCOMPILEENABLED"};
    return number >= 2 && number <= 5 && ReadSettingBool(keys[number - 2], false);
}

void FrameProcessorConnect(QVFrameWindow*) {}
