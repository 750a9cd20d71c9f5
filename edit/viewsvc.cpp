// The view-editing share of QVView. The mode handlers and the editing
// commands belong to modules that are not here yet: until each arrives, its operations do
// nothing and its enablers answer false, and the module that arrives takes
// its own over from this file.
#include "document/contable.h"
#include "document/object.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "document/viewsvc.h"
#include "edit/viewedit.h"
#include "qv/qvassert.h"

// Wire mode.
void QVView::WireButtonDown(long, long) {}
void QVView::WireMouseMove(long, long) {}
void QVView::WireButtonUp(long, long) {}
void QVView::WireCancel() {}
void QVView::WireDoubleClick(long, long) {}
void QVView::WireModeEnter() {}
void QVView::WireModeLeave() {}
void QVView::WireFeedback(TDC*) {}

// Properties.
void QVView::CmEditProperties() {}
bool QVView::CanEditProperties() { return false; }
