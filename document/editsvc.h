// Services of view editing that the document calls. Declared here, defined in
// edit/, where the property editor and the view windows live.
#pragma once

class QVTabbedPropertyEditor;
class QVWindow;

// QVTabbedPropertyEditor::AddLayer and ::GetLayer.
void TabbedEditorAddLayer(QVTabbedPropertyEditor* editor, short layer);
short TabbedEditorGetLayer(QVTabbedPropertyEditor* editor, short layer);

// QVWindow::InvalidateViewRect and ::RedrawViewRect.
void WindowInvalidateViewRect(QVWindow* window, int left, int top, int right, int bottom);
void WindowRedrawViewRect(QVWindow* window, int left, int top, int right, int bottom);
// QVWindow::InvalidateView and the window's UpdateWindow.
void WindowInvalidateView(QVWindow* window);
void WindowUpdateWindow(QVWindow* window);

class QVStyle;
class QVBitMap;
class RWCString;

// The editor's merging and reading back of one control's value: each Add
// merges the object's value, each Get answers the edited value or the one
// passed in when the control was left unset or mixed.
void TabbedEditorAddInt(QVTabbedPropertyEditor* editor, unsigned long id, int value);
int TabbedEditorGetInt(QVTabbedPropertyEditor* editor, unsigned long id, int value);
// A hexadecimal field.
void TabbedEditorAddULong(QVTabbedPropertyEditor* editor, unsigned long id, unsigned long value);
unsigned long TabbedEditorGetULong(QVTabbedPropertyEditor* editor, unsigned long id, unsigned long value);
void TabbedEditorAddString(QVTabbedPropertyEditor* editor, unsigned long id, const RWCString& value);
RWCString TabbedEditorGetString(QVTabbedPropertyEditor* editor, unsigned long id, const RWCString& value);
void TabbedEditorAddCheck(QVTabbedPropertyEditor* editor, unsigned long id, bool value);
bool TabbedEditorGetCheck(QVTabbedPropertyEditor* editor, unsigned long id, bool value);
void TabbedEditorAddRadio(QVTabbedPropertyEditor* editor, unsigned long id, bool value);
bool TabbedEditorGetRadio(QVTabbedPropertyEditor* editor, unsigned long id, bool value);
void TabbedEditorAddFont(QVTabbedPropertyEditor* editor, int font);
int TabbedEditorGetFont(QVTabbedPropertyEditor* editor, int font);
void TabbedEditorAddBlockStyle(QVTabbedPropertyEditor* editor, int style);
int TabbedEditorGetBlockStyle(QVTabbedPropertyEditor* editor, int style);
void TabbedEditorAddStyle(QVTabbedPropertyEditor* editor, QVStyle* style);
QVStyle* TabbedEditorGetStyle(QVTabbedPropertyEditor* editor, QVStyle* style);
// The bitmap given back holds a reference of its own; the one passed in is
// released when another takes its place.
void TabbedEditorAddBitmap(QVTabbedPropertyEditor* editor, QVBitMap* bitmap);
QVBitMap* TabbedEditorGetBitmap(QVTabbedPropertyEditor* editor, QVBitMap* bitmap);
