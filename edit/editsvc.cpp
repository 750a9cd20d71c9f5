// Window services the document calls, until the view window takes them over.
// No view has a window before then, so neither is ever reached.
#include "document/editsvc.h"

void WindowInvalidateViewRect(QVWindow*, int, int, int, int) {}
void WindowRedrawViewRect(QVWindow*, int, int, int, int) {}
void WindowInvalidateView(QVWindow*) {}
void WindowUpdateWindow(QVWindow*) {}
