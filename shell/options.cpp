#include "shell/frame.h"

void QVFrameWindow::AddOptionPages(QVPropertySheet*) {}
