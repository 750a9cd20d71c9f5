#include "shell/framesf.h"

QVFrameWindowSF::QVFrameWindowSF(TWindow* parent, const char* title) : QVFrameWindow(parent, title) {}

QVFrameWindowSF::~QVFrameWindowSF() {}
