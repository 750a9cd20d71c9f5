#include "shell/framev.h"

QVFrameWindowV::QVFrameWindowV(TWindow* parent, const char* title) : QVFrameWindow(parent, title) {}

QVFrameWindowV::~QVFrameWindowV() {}
