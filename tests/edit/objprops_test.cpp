/*
 * Checks how object properties travel through the tabbed property editor to a page of real Windows
 * controls and back. GetProperties gathers the values of one or more objects into one editor,
 * ToDialog shows them, FromDialog reads the controls again and SetProperties writes the result to
 * an object. The calls have to come in that order. Where the gathered objects differ, the control
 * shows a mixed state, and if it is left alone the objects keep their own values. The fixture sets
 * up fonts and block styles around each test.
 */
#include "edit/tabprop.h"
#include "document/block.h"
#include "document/font.h"
#include "document/objparnt.h"
#include "document/objprety.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// A page of the controls the looks use: edit fields, check boxes, radios.
struct Page {
    HWND hwnd;
    Page()
    {
        HINSTANCE in = ::GetModuleHandleA(nullptr);
        // The built-in STATIC class needs no registration, and without WS_VISIBLE the page stays
        // off the screen. For the child windows below, the menu argument carries the control id.
        hwnd = ::CreateWindowExA(0, "STATIC", "page", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, in, nullptr);
        for (int id : {100, 114, 115, 110, 111, 112, 113})
            ::CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 80, 20, hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), in, nullptr);
        // Three-state boxes are needed because objects with different flags show as
        // BST_INDETERMINATE.
        for (int id : {130, 131, 132, 133, 139, 140, 141, 145, 146})
            ::CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_AUTO3STATE, 0, 0, 80, 20, hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), in, nullptr);
        // BS_RADIOBUTTON is not the automatic kind: checking one button leaves the others as they
        // are, so a test has to clear the old choice itself.
        for (int id : {170, 171, 172, 173, 174, 175, 176, 177, 178, 179})
            ::CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_RADIOBUTTON, 0, 0, 80, 20, hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), in, nullptr);
    }
    // Destroying the page destroys its child controls with it.
    ~Page() { ::DestroyWindow(hwnd); }
    std::string Text(int id) const
    {
        char buf[256] = "";
        ::GetDlgItemTextA(hwnd, id, buf, sizeof buf);
        return buf;
    }
    void SetText(int id, const char* t) { ::SetDlgItemTextA(hwnd, id, t); }
    LRESULT Check(int id) const { return ::SendDlgItemMessageA(hwnd, id, BM_GETCHECK, 0, 0); }
    void SetCheck(int id, WPARAM state) { ::SendDlgItemMessageA(hwnd, id, BM_SETCHECK, state, 0); }
};

// The caller owns the returned object. UpdateSize comes last, after the flag and the fixed size it
// depends on are set.
QVInertObject* Graphic(long w, long h)
{
    QVInertObject* o = new QVInertObject;
    o->SetFlags(PrettyText | PrettyFixedSize);
    o->SetFixedSize(w, h);
    o->UpdateSize();
    return o;
}

class ObjectProperties : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFonts();
        InitBlockStyles(32);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp.
        TermBlockStyles();
        TermFonts();
    }
};

} // namespace

TEST_F(ObjectProperties, MixedWidthsStayUnlessTyped)
{
    struct Case {
        const char* typed;
        long a, b;
    };
    // Typed text is read like a C number: 0x1F is 31, and 017 is octal, 8 + 7 = 15. Text that is
    // no number, or the mixed mark itself, leaves the widths at 10 and 20.
    const Case cases[] = {{nullptr, 10, 20}, {"15", 15, 15}, {"0x1F", 31, 31}, {"017", 15, 15}, {"abc", 10, 20},
                          {"~", 10, 20}};
    for (const Case& k : cases) {
        Page page;
        std::unique_ptr<QVInertObject> a(Graphic(10, 16)), b(Graphic(20, 16));
        QVTabbedPropertyEditor editor(nullptr, "Properties", a->GetPropertyPages());
        a->GetProperties(&editor);
        // The second call merges into the first: the widths 10 and 20 differ and show as "~",
        // while the common height shows as 16.
        b->GetProperties(&editor);
        editor.ToDialog(page.hwnd);
        EXPECT_EQ("~", page.Text(114));
        EXPECT_EQ("16", page.Text(115));
        EXPECT_EQ(BST_CHECKED, page.Check(139));
        if (k.typed) page.SetText(114, k.typed);
        editor.FromDialog(page.hwnd);
        a->SetProperties(&editor);
        b->SetProperties(&editor);
        EXPECT_EQ(k.a, a->GetFixedWidth()) << (k.typed ? k.typed : "untouched");
        EXPECT_EQ(k.b, b->GetFixedWidth());
        // The object's real size must follow the new fixed width without a further UpdateSize from
        // the caller.
        EXPECT_EQ(TSize(k.a, 16), TSize(a->Width(), a->Height()));
    }
}

TEST_F(ObjectProperties, ChecksRadiosAndTextByTheirRules)
{
    Page page;
    std::unique_ptr<QVInertObject> a(Graphic(30, 16)), b(Graphic(30, 16));
    // Only a gets PrettyBlock, so box 131 comes up indeterminate. It is not touched, and each
    // object keeps its own setting.
    a->SetFlags(a->GetFlags() | PrettyBlock);
    a->SetJustify(1);
    b->SetJustify(2);
    a->SetCaption("same");
    b->SetCaption("same");
    QVTabbedPropertyEditor editor(nullptr, "Properties", 3);
    a->GetProperties(&editor);
    b->GetProperties(&editor);
    editor.ToDialog(page.hwnd);
    EXPECT_EQ(BST_INDETERMINATE, page.Check(131));
    EXPECT_EQ("same", page.Text(100));
    // No justify picked, the fixed size cleared, a new caption typed.
    page.SetCheck(139, BST_UNCHECKED);
    page.SetText(100, "two\nlines");
    editor.FromDialog(page.hwnd);
    a->SetProperties(&editor);
    b->SetProperties(&editor);
    EXPECT_TRUE(a->GetFlags() & PrettyBlock);
    EXPECT_FALSE(b->GetFlags() & PrettyBlock);
    EXPECT_EQ(1, a->GetJustify());
    EXPECT_EQ(2, b->GetJustify());
    EXPECT_FALSE(a->GetFlags() & PrettyFixedSize);
    // The size fields still hold 30 and 16 here, but the cleared box wins and both sizes drop to
    // 0.
    EXPECT_EQ(0, a->GetFixedWidth());
    EXPECT_EQ(0, a->GetFixedHeight());
    EXPECT_EQ(RWCString("two\nlines"), b->GetCaption());
    EXPECT_EQ(RWCString(""), RWCString(a->GetStyle() ? "style" : ""));
}

TEST_F(ObjectProperties, BlockAndNodeItems)
{
    Page page;
    std::unique_ptr<QVHierarchialParentObject> p(new QVHierarchialParentObject);
    p->SetBlockFlags(BlockSingleClick | BlockExclusive);
    p->SetCount(0, 2);
    QVTabbedPropertyEditor editor(nullptr, "Properties", p->GetPropertyPages());
    p->GetProperties(&editor);
    editor.ToDialog(page.hwnd);
    EXPECT_EQ("2", page.Text(110));
    EXPECT_EQ(BST_CHECKED, page.Check(173));
    EXPECT_EQ(BST_CHECKED, page.Check(140));
    EXPECT_EQ(BST_UNCHECKED, page.Check(141));
    // The old radio is cleared by hand, as a click in a real dialog would have done it.
    page.SetCheck(173, BST_UNCHECKED);
    page.SetCheck(175, BST_CHECKED);
    page.SetCheck(140, BST_UNCHECKED);
    page.SetCheck(145, BST_CHECKED);
    page.SetText(112, "3");
    editor.FromDialog(page.hwnd);
    p->SetProperties(&editor);
    // An exact comparison: the two flags set at the start must be gone, not just joined by the new
    // one.
    EXPECT_EQ(BlockLocked, p->GetBlockFlags());
    EXPECT_EQ(1, p->GetHierarchyFlags());
    EXPECT_EQ(3, p->GetCount(2));
    // Field 110 was not edited, so its count comes back unchanged beside the new one from field
    // 112.
    EXPECT_EQ(2, p->GetCount(0));
    EXPECT_GE(p->Height(), 36);
}
