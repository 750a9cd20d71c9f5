/*
 * Checks how an object's layer travels through the tabbed property editor, and how layer numbers
 * and names map to each other. GetProperties merges the layer of one or more objects into an
 * editor, ToDialog shows the result in a combo box, FromDialog reads the choice back and
 * SetProperties hands it to the objects. The list is filled in layer order, so its index is the
 * layer number. A mixed or unlisted layer has to survive the round trip unchanged unless the user
 * picks an entry.
 */
#include "edit/tabprop.h"
#include "document/objrect.h"
#include "document/view.h"
#include "support/testenv.h"
#include <gtest/gtest.h>

namespace {
class Item : public QVRectangleObject {
public:
    // Sets the field directly, so a test can also give a layer outside the name table, such as 9.
    explicit Item(short l) { layer = l; }
    short GetShortHand() const override { return 94; }
    QVObject* NewInstance() override { return nullptr; }
};

// A page holding the layer list, filled as the editor's pages fill it.
struct Page {
    HWND hwnd, list;
    Page()
    {
        hwnd = ::CreateWindowExA(0, "STATIC", "page", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
        // For a child window the menu argument is its control id, by which the layer list can be
        // found on the page.
        list = ::CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 200, hwnd,
                                 reinterpret_cast<HMENU>(IDC_LAYER_LIST), ::GetModuleHandleA(nullptr), nullptr);
        // The lambda captures nothing, so it can be passed as a plain callback; the list's handle
        // reaches it through the second argument.
        EnumLayerNames([](const char* n, void* d) {
            ::SendMessageA(static_cast<HWND>(d), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n));
        }, list);
    }
    ~Page() { ::DestroyWindow(hwnd); }
    int Selected() const { return int(::SendMessageA(list, CB_GETCURSEL, 0, 0)); }
    void Select(int i) { ::SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0); }
};
} // namespace

TEST(PropertyEditor, LayerOfOneObjectOrSeveral)
{
    Page page;
    {
        // Equal layers show their name and come back unchanged.
        Item a(3), b(3);
        QVTabbedPropertyEditor editor(nullptr, "Properties", 1);
        a.GetProperties(&editor);
        b.GetProperties(&editor);
        ASSERT_NE(nullptr, editor.FindItem(IDC_LAYER_LIST));
        // State 1 means one common value, state 2 further down means that the merged values
        // differ.
        EXPECT_EQ(1, editor.FindItem(IDC_LAYER_LIST)->State());
        editor.ToDialog(page.hwnd);
        EXPECT_EQ(3, page.Selected());
        page.Select(6);
        editor.FromDialog(page.hwnd);
        a.SetProperties(&editor);
        b.SetProperties(&editor);
        EXPECT_EQ(6, a.GetLayer());
        EXPECT_EQ(6, b.GetLayer());
    }
    {
        // Different layers are mixed: no selection; left so, each keeps its own.
        Item a(2), b(5);
        QVTabbedPropertyEditor editor(nullptr, "Properties", 1);
        a.GetProperties(&editor);
        b.GetProperties(&editor);
        EXPECT_EQ(2, editor.FindItem(IDC_LAYER_LIST)->State());
        // Selects an entry first, so the -1 below proves that ToDialog cleared the selection.
        page.Select(0);
        editor.ToDialog(page.hwnd);
        EXPECT_EQ(-1, page.Selected());
        editor.FromDialog(page.hwnd);
        a.SetProperties(&editor);
        b.SetProperties(&editor);
        EXPECT_EQ(2, a.GetLayer());
        EXPECT_EQ(5, b.GetLayer());
        // Picking a layer sets both.
        page.Select(0);
        // Reading entry 0 turns the mixed item into a single value, which then replaces both 2 and
        // 5.
        editor.FromDialog(page.hwnd);
        a.SetProperties(&editor);
        b.SetProperties(&editor);
        EXPECT_EQ(0, a.GetLayer());
        EXPECT_EQ(0, b.GetLayer());
    }
    {
        // A layer outside the table has no name to pick and is kept.
        Item odd(9);
        QVTabbedPropertyEditor editor(nullptr, "Properties", 1);
        odd.GetProperties(&editor);
        odd.SetProperties(&editor);
        EXPECT_EQ(9, odd.GetLayer());
    }
}

TEST(LayerNames, Table)
{
    EXPECT_STREQ("1", LayerName(0));
    EXPECT_STREQ("8", LayerName(7));
    EXPECT_STREQ("bad layer", LayerName(8));
    EXPECT_STREQ("bad layer", LayerName(-1));
    // Names count from one and layers from zero: "5" is layer 4, while "9" would be layer 8, one
    // past the last.
    EXPECT_EQ(4, LayerByName("5"));
    EXPECT_EQ(-1, LayerByName("9"));
    EXPECT_EQ(-1, LayerByName(""));
    EXPECT_THROW(LayerByName(nullptr), testenv::AssertionFailure);
}
