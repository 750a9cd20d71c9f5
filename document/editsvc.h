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
