#include "edit/tabprop.h"
#include "document/editsvc.h"
#include "document/view.h"
#include "document/bitmap.h"
#include "document/block.h"
#include "document/font.h"
#include "document/style.h"
#include "qv/qvassert.h"
#include <cstdio>
#include <cstring>
#include <string>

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

// ---- the value items

void QVPropertyInt::ToDialog(HWND window)
{
    char text[32];
    if (state == 1) std::snprintf(text, sizeof text, "%i", value);
    else std::snprintf(text, sizeof text, "~");
    ::SetDlgItemTextA(window, static_cast<int>(id), text);
}

void QVPropertyInt::FromDialog(HWND window)
{
    state = 2;
    char text[256] = "";
    ::GetDlgItemTextA(window, static_cast<int>(id), text, sizeof text);
    if (std::strcmp(text, "~") == 0) return;
    int v = 0;
    if (std::sscanf(text, "%i", &v) == 1) {
        value = v;
        state = 1;
    }
}

void QVPropertyString::ToDialog(HWND window)
{
    ::SetDlgItemTextA(window, static_cast<int>(id), state == 1 ? value.data() : "~");
}

void QVPropertyString::FromDialog(HWND window)
{
    state = 2;
    HWND field = ::GetDlgItem(window, static_cast<int>(id));
    int n = field ? ::GetWindowTextLengthA(field) : 0;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    if (field) ::GetWindowTextA(field, &text[0], n + 1);
    text.resize(std::strlen(text.c_str()));
    if (text == "~") return;
    value = RWCString(text.c_str());
    state = 1;
}

void QVPropertyCheck::ToDialog(HWND window)
{
    HWND box = ::GetDlgItem(window, static_cast<int>(id));
    if (!box) return;
    LONG_PTR style = ::GetWindowLongPtrA(box, GWL_STYLE) & ~static_cast<LONG_PTR>(BS_TYPEMASK);
    if (state == 1) {
        ::SetWindowLongPtrA(box, GWL_STYLE, style | BS_AUTOCHECKBOX);
        ::SendMessageA(box, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    } else {
        ::SetWindowLongPtrA(box, GWL_STYLE, style | BS_AUTO3STATE);
        ::SendMessageA(box, BM_SETCHECK, BST_INDETERMINATE, 0);
    }
}

void QVPropertyCheck::FromDialog(HWND window)
{
    state = 2;
    LRESULT c = ::SendDlgItemMessageA(window, static_cast<int>(id), BM_GETCHECK, 0, 0);
    if (c == BST_INDETERMINATE) return;
    value = c == BST_CHECKED;
    state = 1;
}

void QVPropertyRadio::ToDialog(HWND window)
{
    if (state == 1) ::SendDlgItemMessageA(window, static_cast<int>(id), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void QVPropertyRadio::FromDialog(HWND window)
{
    value = ::SendDlgItemMessageA(window, static_cast<int>(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    state = 1;
}

// ---- merging and reading back

void QVTabbedPropertyEditor::AddInt(unsigned long id, int v) { GetItem<QVPropertyInt>(id)->Merge(v); }
int QVTabbedPropertyEditor::GetInt(unsigned long id, int v)
{
    GetItem<QVPropertyInt>(id)->Get(v);
    return v;
}
void QVTabbedPropertyEditor::AddString(unsigned long id, const RWCString& v) { GetItem<QVPropertyString>(id)->Merge(v); }
RWCString QVTabbedPropertyEditor::GetString(unsigned long id, const RWCString& v)
{
    RWCString out = v;
    GetItem<QVPropertyString>(id)->Get(out);
    return out;
}
void QVTabbedPropertyEditor::AddCheck(unsigned long id, bool v) { GetItem<QVPropertyCheck>(id)->Merge(v); }
bool QVTabbedPropertyEditor::GetCheck(unsigned long id, bool v)
{
    GetItem<QVPropertyCheck>(id)->Get(v);
    return v;
}
void QVTabbedPropertyEditor::AddRadio(unsigned long id, bool v) { GetItem<QVPropertyRadio>(id)->Merge(v); }
bool QVTabbedPropertyEditor::GetRadio(unsigned long id, bool v)
{
    GetItem<QVPropertyRadio>(id)->Get(v);
    return v;
}

void QVTabbedPropertyEditor::AddFont(int font) { GetItem<QVPropertyListBox>(IDC_FONT_LIST)->Merge(RWCString(FontName(font))); }
int QVTabbedPropertyEditor::GetFont(int font)
{
    RWCString text(FontName(font));
    GetItem<QVPropertyListBox>(IDC_FONT_LIST)->Get(text);
    int n = FontByName(text.data());
    return n < 0 ? 0 : n;
}

void QVTabbedPropertyEditor::AddBlockStyle(int style)
{
    GetItem<QVPropertyListBox>(IDC_BLOCK_LIST)->Merge(RWCString(BlockStyleName(style)));
}
int QVTabbedPropertyEditor::GetBlockStyle(int style)
{
    RWCString text(BlockStyleName(style));
    GetItem<QVPropertyListBox>(IDC_BLOCK_LIST)->Get(text);
    int n = BlockStyleByName(text.data());
    return n < 0 ? 0 : n;
}

void QVTabbedPropertyEditor::AddStyle(QVStyle* style)
{
    GetItem<QVPropertyListBox>(IDC_STYLE_LIST)->Merge(style ? style->GetName() : RWCString());
}
QVStyle* QVTabbedPropertyEditor::GetStyle(QVStyle* style)
{
    QVPropertyListBox* item = GetItem<QVPropertyListBox>(IDC_STYLE_LIST);
    if (item->State() != 1) return style;
    RWCString text;
    item->Get(text);
    // No name stands for no style, not for the table's first row.
    if (text.isNull()) return nullptr;
    return ::GetStyle(StyleNumberByName(text.data()));
}

void QVTabbedPropertyEditor::AddBitmap(QVBitMap* bitmap)
{
    GetItem<QVPropertyString>(IDC_BITMAP_NAME)->Merge(bitmap ? bitmap->GetName() : RWCString());
}
QVBitMap* QVTabbedPropertyEditor::GetBitmap(QVBitMap* bitmap)
{
    QVPropertyString* item = GetItem<QVPropertyString>(IDC_BITMAP_NAME);
    if (item->State() != 1) return bitmap;
    RWCString name;
    item->Get(name);
    if (name.isNull()) return bitmap;
    QVBitMap* got = GetBitMap(name.data(), 0xFFFFFF);
    if (bitmap) ReleaseBitMap(bitmap);
    return got;
}

void TabbedEditorAddInt(QVTabbedPropertyEditor* e, unsigned long id, int v) { if (e) e->AddInt(id, v); }
int TabbedEditorGetInt(QVTabbedPropertyEditor* e, unsigned long id, int v) { return e ? e->GetInt(id, v) : v; }
void TabbedEditorAddString(QVTabbedPropertyEditor* e, unsigned long id, const RWCString& v) { if (e) e->AddString(id, v); }
RWCString TabbedEditorGetString(QVTabbedPropertyEditor* e, unsigned long id, const RWCString& v)
{
    return e ? e->GetString(id, v) : v;
}
void TabbedEditorAddCheck(QVTabbedPropertyEditor* e, unsigned long id, bool v) { if (e) e->AddCheck(id, v); }
bool TabbedEditorGetCheck(QVTabbedPropertyEditor* e, unsigned long id, bool v) { return e ? e->GetCheck(id, v) : v; }
void TabbedEditorAddRadio(QVTabbedPropertyEditor* e, unsigned long id, bool v) { if (e) e->AddRadio(id, v); }
bool TabbedEditorGetRadio(QVTabbedPropertyEditor* e, unsigned long id, bool v) { return e ? e->GetRadio(id, v) : v; }
void TabbedEditorAddFont(QVTabbedPropertyEditor* e, int font) { if (e) e->AddFont(font); }
int TabbedEditorGetFont(QVTabbedPropertyEditor* e, int font) { return e ? e->GetFont(font) : font; }
void TabbedEditorAddBlockStyle(QVTabbedPropertyEditor* e, int style) { if (e) e->AddBlockStyle(style); }
int TabbedEditorGetBlockStyle(QVTabbedPropertyEditor* e, int style) { return e ? e->GetBlockStyle(style) : style; }
void TabbedEditorAddStyle(QVTabbedPropertyEditor* e, QVStyle* style) { if (e) e->AddStyle(style); }
QVStyle* TabbedEditorGetStyle(QVTabbedPropertyEditor* e, QVStyle* style) { return e ? e->GetStyle(style) : style; }
void TabbedEditorAddBitmap(QVTabbedPropertyEditor* e, QVBitMap* bitmap) { if (e) e->AddBitmap(bitmap); }
QVBitMap* TabbedEditorGetBitmap(QVTabbedPropertyEditor* e, QVBitMap* bitmap) { return e ? e->GetBitmap(bitmap) : bitmap; }
