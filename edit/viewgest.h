// Control mode: the gesture that drags, presses and opens the selected
// objects that accept gestures.
#pragma once
#include "document/view.h"

// The view's mode data while a gesture runs.
struct GestModeData {
    QVObjectList targets;
    long lastx, lasty;
    long dx, dy;
    long factor;
};

// "GesturePaintLatency", read once per run at the first drag; tests read it afresh.
int GesturePaintLatency();
void ResetGesturePaintLatency();
