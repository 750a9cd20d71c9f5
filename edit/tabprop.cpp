#include "edit/tabprop.h"
#include "document/editsvc.h"
#include "document/view.h"
#include "qv/qvassert.h"

void QVPropertyListBox::ToDialog(HWND window)
{
    HWND list = ::GetDlgItem(window, static_cast<int>(id));
    if (!list) return;
    if (state == 1) ::SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.data()));
    else if (state == 2) ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void QVPropertyListBox::FromDialog(HWND window)
{
    HWND list = ::GetDlgItem(window, static_cast<int>(id));
    if (!list) return;
    state = 2;
    LRESULT sel = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR) return;
    LRESULT len = ::SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0);
    if (len == CB_ERR || len < 0) return;
    std::string text(static_cast<size_t>(len) + 1, '\0');
    ::SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(&text[0]));
    value = RWCString(text.c_str());
    state = 1;
}

QVTabbedPropertyEditor::QVTabbedPropertyEditor(HWND o, const char* c, unsigned long mask)
    : owner(o), caption(c), applied(false), pageMask(mask)
{
}

QVTabbedPropertyEditor::~QVTabbedPropertyEditor() { items.clearAndDestroy(); }

QVPropertyItem* QVTabbedPropertyEditor::FindItem(unsigned long controlId) const
{
    for (size_t i = 0; i < items.entries(); ++i)
        if (items[i]->Id() == controlId) return items[i];
    return nullptr;
}

template <class Item> Item* QVTabbedPropertyEditor::GetItem(unsigned long controlId)
{
    QVPropertyItem* found = FindItem(controlId);
    if (!found) {
        Item* made = new Item(controlId);
        items.append(made);
        return made;
    }
    Item* item = dynamic_cast<Item*>(found);
    PRECONDITION(item != NULL);
    return item;
}

void QVTabbedPropertyEditor::AddLayer(short layer)
{
    GetItem<QVPropertyListBox>(IDC_LAYER_LIST)->Merge(RWCString(LayerName(layer)));
}

short QVTabbedPropertyEditor::GetLayer(short layer)
{
    RWCString text(LayerName(layer));
    GetItem<QVPropertyListBox>(IDC_LAYER_LIST)->Get(text);
    int n = LayerByName(text);
    // A name outside the table keeps the layer the object had.
    return n < 0 ? layer : static_cast<short>(n);
}

void QVTabbedPropertyEditor::ToDialog(HWND page)
{
    for (size_t i = 0; i < items.entries(); ++i)
        if (items[i]->State() != 0 && ::GetDlgItem(page, static_cast<int>(items[i]->Id()))) items[i]->ToDialog(page);
}

void QVTabbedPropertyEditor::FromDialog(HWND page)
{
    for (size_t i = 0; i < items.entries(); ++i)
        if (items[i]->State() != 0 && ::GetDlgItem(page, static_cast<int>(items[i]->Id()))) items[i]->FromDialog(page);
    applied = true;
}

void TabbedEditorAddLayer(QVTabbedPropertyEditor* editor, short layer)
{
    if (editor) editor->AddLayer(layer);
}

short TabbedEditorGetLayer(QVTabbedPropertyEditor* editor, short layer)
{
    return editor ? editor->GetLayer(layer) : layer;
}
