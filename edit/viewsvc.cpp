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

// Edit mode.
void QVView::MoveButtonDown(long, long) {}
void QVView::MoveMouseMove(long, long) {}
void QVView::MoveButtonUp(long, long) {}
void QVView::MoveCancel() {}
void QVView::MoveDoubleClick(long, long) {}
void QVView::MoveModeEnter() {}
void QVView::MoveModeLeave() {}
void QVView::MoveFeedback(TDC*) {}

// Paste mode. The pending set is this module's to delete until it arrives.
void QVView::PasteButtonDown(long, long) {}
void QVView::PasteButtonUp(long, long) {}
void QVView::PasteCancel() {}
void QVView::PasteModeEnter() {}
void QVView::PasteModeLeave() {}
void QVView::EnterPasteMode(QVView* pending, const char*) { delete pending; }
void QVView::AddNewObject(QVObject* object, const char*) { delete object; }

// Paint mode.
void QVView::PaintButtonDown(long, long) {}
void QVView::PaintMouseMove(long, long) {}
void QVView::PaintButtonUp(long, long) {}
void QVView::PaintCancel() {}
void QVView::PaintDoubleClick(long, long) {}
void QVView::PaintModeEnter() {}
void QVView::PaintModeLeave() {}

// Properties.
void QVView::CmEditProperties() {}
bool QVView::CanEditProperties() { return false; }

// Align and pack.
void QVView::AlignOrPack(int) {}
bool QVView::CanAlignOrPack() { return false; }

// Window properties.
void QVView::CmWindowProperties() {}
bool QVView::CanEditWindowProperties() { return false; }
void QVView::CmWindowPrepare() {}
void QVView::CmWindowUnprepare() {}

// DXF export.
void QVView::ExportDxf() {}
