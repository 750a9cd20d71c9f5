/*
 * Edits the properties of one or more objects in a tabbed sheet. Execute lets each object merge
 * its values into items kept by control id, runs the sheet and, if it was applied, lets each
 * object read its values back. Pages copy items into their controls when they open and back again
 * on Apply. An item's state links these steps: 1 stands for one common value, 2 for mixed values,
 * and items in state 0 are not exchanged with the dialog. Layers, fonts, styles, block styles and
 * bitmaps travel through the items as names.
 */
#include "edit/tabprop.h"
#include "document/editsvc.h"
#include "document/view.h"
#include "document/bitmap.h"
#include "document/block.h"
#include "document/font.h"
#include "document/style.h"
#include "link/filebrws.h"
#include "qv/qvassert.h"
#include <commctrl.h>
#include <unordered_map>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// A mixed item clears the selection, and FromDialog reads a list without a selection as mixed
// again.
void QVPropertyListBox::ToDialog(HWND window)
{
    HWND list = ::GetDlgItem(window, static_cast<int>(id));
    if (!list) return;
    // The list's own prefix search would take "" or a leading part of a
    // name for the first entry it begins.
    if (state == 1) SelectListEntry(list, value.data());
    else if (state == 2) ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Selects the entry that equals the whole text, ignoring case, and returns its index. Without a
// match it clears the selection and returns CB_ERR. A null text is compared as an empty one.
LRESULT SelectListEntry(HWND list, const char* text)
{
    LRESULT count = ::SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT len = ::SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (len == CB_ERR || len < 0) continue;
        // The extra character is room for the terminating null that CB_GETLBTEXT writes.
        std::string entry(static_cast<size_t>(len) + 1, '\0');
        ::SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&entry[0]));
        if (::lstrcmpiA(entry.c_str(), text ? text : "") == 0) {
            ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return i;
        }
    }
    ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return CB_ERR;
}

void QVPropertyListBox::FromDialog(HWND window)
{
    HWND list = ::GetDlgItem(window, static_cast<int>(id));
    if (!list) return;
    // Mixed is set first, so each early return below leaves it standing; only a selection that was
    // read sets 1.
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

namespace {

// Indexed by the bit number in the page mask, in step with PageCaptions: bit 2 is CONTROL_PAGE
// with the caption "Control". A page added to one table needs its place in the other and a new
// TabbedPageCount.
const char* const PageResources[TabbedPageCount] = {
    "GRAPHIC_PAGE", "TEXT_PAGE", "CONTROL_PAGE", "CONTROL_ID_PAGE", "BLOCK_PAGE",
    "NODE_PAGE", "ALGORITHM_PAGE", "VIRTUAL_PARENT_PAGE", "PROGRAM_PAGE", "BLOCK_MISC_PAGE",
};
const char* const PageCaptions[TabbedPageCount] = {
    "Graphic", "Text", "Control", "Id", "Block", "Nodes", "Algorithm", "Virtual", "Program Launcher", "Misc",
};

// The page last shown for each page mask, for the run.
std::unordered_map<unsigned long, int>& LastPages()
{
    // Made at the first call and kept until the program ends. The 17 is a starting number of
    // buckets, not a limit.
    static std::unordered_map<unsigned long, int> pages(17);
    return pages;
}

// If set, it runs in place of the sheet's own Execute and its result decides whether the values
// are written back.
TabbedSheetRunner g_runner = nullptr;

void AddName(const char* name, void* list)
{
    ::SendMessageA(static_cast<HWND>(list), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
}

// A multi-line field without ES_WANTRETURN leaves Enter to the sheet, whose
// default button is OK; Ctrl+Enter still breaks the line. The field says so
// itself when asked for its keys: not every edit control does in a page.
LRESULT CALLBACK LeaveEnterToSheet(HWND field, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // The subclass has to come off before the window is gone. The id 1 must be the one WatchEnter
    // installed it with.
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(field, &LeaveEnterToSheet, 1);
    LRESULT answer = ::DefSubclassProc(field, message, wParam, lParam);
    // The default answer is fetched first and then changed. lParam carries the key message in
    // question; when it is zero the query is a general one and the answer stays as it is.
    if (message == WM_GETDLGCODE && lParam) {
        const MSG* key = reinterpret_cast<const MSG*>(lParam);
        if (key->message == WM_KEYDOWN && key->wParam == VK_RETURN && !(::GetKeyState(VK_CONTROL) & 0x8000))
            answer &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
    }
    return answer;
}

BOOL CALLBACK WatchEnter(HWND child, LPARAM)
{
    char cls[16] = "";
    ::GetClassNameA(child, cls, sizeof cls);
    LONG_PTR style = ::GetWindowLongPtrA(child, GWL_STYLE);
    // Only multi-line edit fields that do not ask for Enter themselves are subclassed. Returning
    // TRUE keeps the enumeration going to the next child.
    if (::lstrcmpiA(cls, "Edit") == 0 && (style & ES_MULTILINE) && !(style & ES_WANTRETURN))
        ::SetWindowSubclass(child, &LeaveEnterToSheet, 1, 0);
    return TRUE;
}

} // namespace

void SetTabbedSheetRunner(TabbedSheetRunner runner) { g_runner = runner; }

const char* QVTabbedPropertyEditor::PageResource(int bit)
{
    return bit >= 0 && bit < TabbedPageCount ? PageResources[bit] : "";
}
const char* QVTabbedPropertyEditor::PageCaption(int bit)
{
    return bit >= 0 && bit < TabbedPageCount ? PageCaptions[bit] : "";
}

int QVTabbedPropertyEditor::LastPage(unsigned long mask)
{
    // A mask not shown before starts at page 0.
    auto it = LastPages().find(mask);
    return it == LastPages().end() ? 0 : it->second;
}

void QVTabbedPropertyEditor::ForgetLastPages() { LastPages().clear(); }

QVTabbedPropertyEditor::QVTabbedPropertyEditor(HWND o, const char* c, unsigned long mask)
    : QVPropertySheet(o, c), owner(o), caption(c), applied(false), pageMask(mask)
{
    // Pages are added in bit order, and page numbers count only those present: mask 0x5 gives
    // Graphic as page 0 and Control as page 1.
    for (int bit = 0; bit < TabbedPageCount; ++bit)
        if (mask & (1UL << bit)) AddPage(new Page(this, bit));
}

// The items were made by GetItem and belong to the editor.
QVTabbedPropertyEditor::~QVTabbedPropertyEditor() { items.clearAndDestroy(); }

int QVTabbedPropertyEditor::Execute()
{
    // All objects have to merge before the sheet opens, because the pages show the merged state.
    for (QVObject* o : objects) o->GetProperties(this);
    int start = LastPage(pageMask);
    // A remembered number beyond the last page falls back to the first page.
    header.nStartPage = start >= 0 && static_cast<size_t>(start) < pages.entries() ? static_cast<UINT>(start) : 0;
    applied = false;
    if (g_runner) applied = g_runner(*this);
    else QVPropertySheet::Execute();
    // Without Apply the objects are left untouched and the result is 0.
    if (!applied) return 0;
    for (QVObject* o : objects) o->SetProperties(this);
    return 1;
}

QVTabbedPropertyEditor::Page::Page(QVTabbedPropertyEditor* e, int bit)
    : QVPropertySheetPage(PageResources[bit]), editor(e)
{
    // The flag makes the sheet use pszTitle instead of the caption in the dialog resource.
    page.dwFlags |= PSP_USETITLE;
    page.pszTitle = PageCaptions[bit];
}

bool QVTabbedPropertyEditor::Page::InitDialog(WPARAM, LPARAM)
{
    // The same code serves all pages, so each list is filled only where the page has it. This must
    // come before ToDialog, which can select only entries that are already in the list.
    if (HWND l = ::GetDlgItem(HWindow, IDC_LAYER_LIST)) EnumLayerNames(&AddName, l);
    if (HWND l = ::GetDlgItem(HWindow, IDC_STYLE_LIST)) EnumStyleNames(&AddName, l);
    if (HWND l = ::GetDlgItem(HWindow, IDC_FONT_LIST)) EnumFontNames(&AddName, l);
    if (HWND l = ::GetDlgItem(HWindow, IDC_BLOCK_LIST)) EnumBlockStyleNames(&AddName, l);
    ::EnumChildWindows(HWindow, &WatchEnter, 0);
    editor->ToDialog(HWindow);
    return true;
}

bool QVTabbedPropertyEditor::Page::Command(UINT, UINT controlId, HWND)
{
    // The browse button is the one command handled here. If the browser is cancelled, the name
    // field keeps its text.
    if (controlId != IDC_BROWSE_BITMAP) return false;
    char current[260] = "";
    ::GetDlgItemTextA(HWindow, IDC_BITMAP_NAME, current, 260);
    QVFileBrowser browser(HWindow, "Bitmap Files (*.bmp),*.bmp", "Open Bitmap", current, "BMP",
                          "LastBitMapDirectory", nullptr);
    if (browser.BrowseForOpen()) ::SetDlgItemTextA(HWindow, IDC_BITMAP_NAME, browser.GetFileName());
    return true;
}

bool QVTabbedPropertyEditor::Page::Apply()
{
    // A page that was never opened has no dialog to read, so its items keep what the objects
    // merged.
    editor->FromDialog(HWindow);
    return false;
}

// Execute then skips writing back, even if a page had been applied before.
void QVTabbedPropertyEditor::Page::Reset() { editor->applied = false; }

bool QVTabbedPropertyEditor::Page::SetActive()
{
    size_t pageNumber = editor->pages.index(this);
    PRECONDITION(pageNumber != RW_NPOS);
    // Remembered under the mask, so sheets with other sets of pages keep their own last page.
    if (pageNumber != RW_NPOS) LastPages()[editor->pageMask] = static_cast<int>(pageNumber);
    return false;
}

QVPropertyItem* QVTabbedPropertyEditor::FindItem(unsigned long controlId) const
{
    for (size_t i = 0; i < items.entries(); ++i)
        if (items[i]->Id() == controlId) return items[i];
    return nullptr;
}

// Makes the item at the first request for a control id and returns the same one afterwards. An id
// must therefore be used with one item type throughout; another type fails the cast and trips the
// check.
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
    // The text starts as the object's own layer name, so a mixed item that leaves it alone leads
    // back to the same layer.
    RWCString text(LayerName(layer));
    GetItem<QVPropertyListBox>(IDC_LAYER_LIST)->Get(text);
    int n = LayerByName(text);
    // A name outside the table keeps the layer the object had.
    return n < 0 ? layer : static_cast<short>(n);
}

void QVTabbedPropertyEditor::ToDialog(HWND page)
{
    // The items of all pages share one list; those without a control on this page are passed over.
    for (size_t i = 0; i < items.entries(); ++i)
        if (items[i]->State() != 0 && ::GetDlgItem(page, static_cast<int>(items[i]->Id()))) items[i]->ToDialog(page);
}

void QVTabbedPropertyEditor::FromDialog(HWND page)
{
    for (size_t i = 0; i < items.entries(); ++i)
        if (items[i]->State() != 0 && ::GetDlgItem(page, static_cast<int>(items[i]->Id()))) items[i]->FromDialog(page);
    // Set even if the page holds none of the items, as Execute only needs to know that the sheet
    // was accepted.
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
    // "~" stands for mixed values, and FromDialog takes an untouched "~" as mixed again.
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
    // Empty text or text that does not begin with a number stays mixed. %i also reads the 0x form,
    // so "0x10" gives 16.
    if (std::sscanf(text, "%i", &v) == 1) {
        value = v;
        state = 1;
    }
}

void QVPropertyULong::ToDialog(HWND window)
{
    char text[32];
    // Shown in hexadecimal without a prefix: 26 appears as "1a".
    if (state == 1) std::snprintf(text, sizeof text, "%lx", value);
    else std::snprintf(text, sizeof text, "~");
    ::SetDlgItemTextA(window, static_cast<int>(id), text);
}

void QVPropertyULong::FromDialog(HWND window)
{
    state = 2;
    char text[256] = "";
    ::GetDlgItemTextA(window, static_cast<int>(id), text, sizeof text);
    if (std::strcmp(text, "~") == 0) return;
    // "1a", "1A" and "0x1A" alike. Anything but a whole hexadecimal number
    // of 32 bits stays mixed, so that the objects keep their own: a text
    // read in part, or a number wrapped, would name another id.
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    // The prefix is skipped only when a digit follows it. A bare "0x" is read as the digit 0 and
    // then fails at the "x", so it stays mixed.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) p += 2;
    if (!std::isxdigit(static_cast<unsigned char>(*p))) return;
    unsigned long long v = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
        int c = std::tolower(static_cast<unsigned char>(*p));
        // For "1a" v becomes 1 and then 1 * 16 + 10 = 26. Checking the limit after each digit
        // stops a long text well before the 64-bit v could wrap.
        v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
        if (v > 0xFFFFFFFFULL) return;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '\0') return;
    value = static_cast<unsigned long>(v);
    state = 1;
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
    // Cuts off the terminator and whatever the reported length had too much.
    text.resize(std::strlen(text.c_str()));
    // Unlike "~", an empty field is a value: it reads back as an empty string in state 1.
    if (text == "~") return;
    value = RWCString(text.c_str());
    state = 1;
}

void QVPropertyCheck::ToDialog(HWND window)
{
    HWND box = ::GetDlgItem(window, static_cast<int>(id));
    if (!box) return;
    // The button type is cleared so that it can be switched. Mixed values need a three-state box
    // to show the grey state; a common value gets a two-state box, which a click cannot turn grey.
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
    // A box left grey stays mixed; once clicked to on or off it gives one value for all objects.
    if (c == BST_INDETERMINATE) return;
    value = c == BST_CHECKED;
    state = 1;
}

void QVPropertyRadio::ToDialog(HWND window)
{
    // Mixed values leave the button as the dialog has it.
    if (state == 1) ::SendDlgItemMessageA(window, static_cast<int>(id), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void QVPropertyRadio::FromDialog(HWND window)
{
    // Unlike the other items, a radio button never reads back as mixed.
    value = ::SendDlgItemMessageA(window, static_cast<int>(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    state = 1;
}

// ---- merging and reading back

void QVTabbedPropertyEditor::AddULong(unsigned long id, unsigned long v) { GetItem<QVPropertyULong>(id)->Merge(v); }
// The object passes its present value, which comes back unless the item replaces it. The other
// getters of this group work the same way.
unsigned long QVTabbedPropertyEditor::GetULong(unsigned long id, unsigned long v)
{
    GetItem<QVPropertyULong>(id)->Get(v);
    return v;
}
void QVTabbedPropertyEditor::AddInt(unsigned long id, int v) { GetItem<QVPropertyInt>(id)->Merge(v); }
int QVTabbedPropertyEditor::GetInt(unsigned long id, int v)
{
    GetItem<QVPropertyInt>(id)->Get(v);
    return v;
}
void QVTabbedPropertyEditor::AddString(unsigned long id, const RWCString& v) { GetItem<QVPropertyString>(id)->Merge(v); }
RWCString QVTabbedPropertyEditor::GetString(unsigned long id, const RWCString& v)
{
    // v is a constant reference, so Get works on a copy.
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
    // A name that is in no font table gives font 0, where GetLayer would keep the old value.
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
    // An object without a style merges an empty name, so it counts as different from one that has
    // a named style.
    GetItem<QVPropertyListBox>(IDC_STYLE_LIST)->Merge(style ? style->GetName() : RWCString());
}
QVStyle* QVTabbedPropertyEditor::GetStyle(QVStyle* style)
{
    QVPropertyListBox* item = GetItem<QVPropertyListBox>(IDC_STYLE_LIST);
    // Mixed values return at once with the object's own style.
    if (item->State() != 1) return style;
    RWCString text;
    item->Get(text);
    // A text that names no style keeps the style the object had.
    int n = StyleNumberByName(text.data());
    // Number 0 means that the name was not found.
    return n == 0 ? style : ::GetStyle(n);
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
    // An emptied name field keeps the present bitmap.
    if (name.isNull()) return bitmap;
    // The new bitmap is fetched before the old one is released, so that choosing the same name
    // again does not let go of it in between. The caller must replace its pointer with the result,
    // as its hold on the old one is given up here.
    QVBitMap* got = GetBitMap(name.data(), 0xFFFFFF);
    if (bitmap) ReleaseBitMap(bitmap);
    return got;
}

// These plain functions let objects reach the editor through a pointer alone. With a null editor
// the Add calls do nothing and the Get calls return the value passed in.
void TabbedEditorAddInt(QVTabbedPropertyEditor* e, unsigned long id, int v) { if (e) e->AddInt(id, v); }
int TabbedEditorGetInt(QVTabbedPropertyEditor* e, unsigned long id, int v) { return e ? e->GetInt(id, v) : v; }
void TabbedEditorAddULong(QVTabbedPropertyEditor* e, unsigned long id, unsigned long v) { if (e) e->AddULong(id, v); }
unsigned long TabbedEditorGetULong(QVTabbedPropertyEditor* e, unsigned long id, unsigned long v)
{
    return e ? e->GetULong(id, v) : v;
}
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
