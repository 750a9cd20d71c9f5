/*
 * Puts the properties of engine objects through a page of plain Windows controls and checks what
 * comes back. Each round copies the object's properties into an editor and from there to the page,
 * lets the test change the page, and then takes the same way back to the object. The page and the
 * editor are new every time, so only the object carries a value from one round to the next. The
 * tests type values at and beyond the limits to show which are clamped, which are refused and
 * which pass unchanged.
 */
#include "edit/tabprop.h"
#include "document/font.h"
#include "document/objalg.h"
#include "document/objctrl.h"
#include "document/objprog.h"
#include "document/objvprnt.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A page with the items of controls, algorithms, virtual sets and launchers.
struct Page {
    // The window is created without WS_VISIBLE, so it never appears. Its children only hold text
    // and check states.
    HWND hwnd;
    Page()
    {
        HINSTANCE in = ::GetModuleHandleA(nullptr);
        hwnd = ::CreateWindowExA(0, "STATIC", "page", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, in, nullptr);
        for (int id : {102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 116, 117, 118, 119, 120, 121})
            Make(id, "EDIT", ES_AUTOHSCROLL);
        for (int id : {134, 135, 136, 137, 138, 142, 143, 144}) Make(id, "BUTTON", BS_AUTO3STATE);
        // These buttons do not switch each other off when set by message, so a test that picks one
        // has to clear the other itself.
        for (int id : {173, 174}) Make(id, "BUTTON", BS_RADIOBUTTON);
    }
    // Destroying the parent window destroys the child controls with it.
    ~Page() { ::DestroyWindow(hwnd); }
    void Make(int id, const char* cls, DWORD style)
    {
        ::CreateWindowExA(0, cls, "", WS_CHILD | style, 0, 0, 80, 20, hwnd,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleA(nullptr), nullptr);
    }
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

class EngineProperties : public ::testing::Test {
protected:
    void SetUp() override { InitFonts(); }
    void TearDown() override { TermFonts(); }
    // The object's items through a page, the page changed by the test.
    template <class T, class F> void Edit(T& object, F change)
    {
        // The steps must run in this order: the editor has to hold the object's values before the
        // page shows them, and the page has to be read before the object takes them. The page
        // lives until the end of the round.
        Page page;
        QVTabbedPropertyEditor editor(nullptr, "Properties", object.GetPropertyPages());
        object.GetProperties(&editor);
        editor.ToDialog(page.hwnd);
        change(page);
        editor.FromDialog(page.hwnd);
        object.SetProperties(&editor);
    }
};

} // namespace

TEST_F(EngineProperties, VirtualItemsStayWithinTheirBounds)
{
    struct Case {
        const char* channels;
        const char* perChannel;
        short wantChannels;
        long wantPerChannel;
    };
    // Channels are held to 1 to 255 and the nodes per channel to 0 to 128, so "300" becomes 255
    // and "-2" becomes 0. The last case lies inside both ranges and passes unchanged.
    const Case cases[] = {{"0", "2", 1, 2}, {"300", "1", 255, 1}, {"4", "-2", 4, 0}, {"255", "200", 255, 128},
                          {"6", "3", 6, 3}};
    for (const Case& k : cases) {
        QVVirtualSetParentObject set;
        Edit(set, [&](Page& p) {
            p.SetText(120, k.channels);
            p.SetText(116, k.perChannel);
        });
        EXPECT_EQ(k.wantChannels, set.GetChannels()) << k.channels;
        EXPECT_EQ(k.wantPerChannel, set.GetPerChannel(0)) << k.perChannel;
        set.RectifyNodes();
        // There is one node for each channel and place, so 6 channels of 3 give 18 and the largest
        // case gives 255 * 128 = 32640.
        EXPECT_EQ(static_cast<size_t>(k.wantChannels * k.wantPerChannel), set.Nodes(0).entries());
    }
    // The mask holds exactly these three page bits, so the check fails if one of them is missing.
    EXPECT_EQ(0x80u | 0x20u | 0x10u, QVVirtualSetParentObject().GetPropertyPages() & 0xB0u);
}

// A block takes no more nodes on a side than a view file reads back.
TEST_F(EngineProperties, NodeCountsStayWithinASide)
{
    QVAlgorithmObject a;
    Edit(a, [](Page& p) {
        // Item 110 is the count for side 0 and item 113 the one for side 3. Only the first is too
        // large, so 12 stays as typed.
        p.SetText(110, "100000");
        p.SetText(113, "12");
    });
    EXPECT_EQ(MaxBlockNodes, a.GetCount(0));
    EXPECT_EQ(12, a.GetCount(3));
}

TEST_F(EngineProperties, IdItemsOutOfRangeKeepTheOldValue)
{
    struct Case {
        const char *channel, *algorithm, *control;
        unsigned long id;
    };
    // The first row is accepted, with 0x3FFF and 0xFF as the highest algorithm and control
    // numbers. The second row goes beyond the range of each part and the third is negative. Unlike
    // the virtual items, these are not clamped: the old 1, 2 and 3 stay.
    const Case cases[] = {
        {"0x10", "0x3FFF", "0xFF", MakeControlId(0, 0x10, 0x3FFF, 0xFF)},
        {"0x100", "0x4000", "0x100", MakeControlId(0, 1, 2, 3)},
        {"-1", "-1", "-1", MakeControlId(0, 1, 2, 3)},
    };
    for (const Case& k : cases) {
        QVControlObject c;
        c.SetIds(0, 1, 2, 3);
        Edit(c, [&](Page& p) {
            p.SetText(103, k.channel);
            p.SetText(104, k.algorithm);
            p.SetText(105, k.control);
        });
        EXPECT_EQ(k.id, c.GetControlId()) << k.algorithm;
    }
    QVAlgorithmObject a;
    a.SetIds(0, 0, 7);
    Edit(a, [](Page& p) { p.SetText(104, "0x4000"); });
    EXPECT_EQ(7ul, a.GetAlgorithmId());
    // The percent sign is ordinary text here and must come back as typed.
    Edit(a, [](Page& p) {
        p.SetText(104, "0x3FFF");
        p.SetText(109, "GAIN %i");
    });
    EXPECT_EQ(0x3FFFul, a.GetAlgorithmId());
    EXPECT_EQ(RWCString("GAIN %i"), a.GetAlgorithmText());
}

// The id fields are hexadecimal, as their labels say: typed in any case or
// with 0x, shown back in lower case; a number beyond 32 bits keeps the id.
TEST_F(EngineProperties, IdFieldsAreHexadecimal)
{
    for (const char* typed : {"1A", "1a", "0x1A"}) {
        SCOPED_TRACE(typed);
        QVControlObject c;
        c.SetIds(1, 2, 3, 4);
        Edit(c, [&](Page& p) {
            EXPECT_EQ("1", p.Text(102));
            EXPECT_EQ("4", p.Text(105));
            for (int id : {102, 103, 104, 105}) p.SetText(id, typed);
        });
        EXPECT_EQ(MakeControlId(0x1A, 0x1A, 0x1A, 0x1A), c.GetControlId());
        // This round changes nothing and only looks at how the ids are shown: without the 0x and
        // in lower case.
        Edit(c, [&](Page& p) {
            for (int id : {102, 103, 104, 105}) EXPECT_EQ("1a", p.Text(id)) << id;
        });
        QVAlgorithmObject a;
        a.SetIds(0, 0, 0x12);
        Edit(a, [&](Page& p) {
            // The id is 0x12, so a decimal field would show 18.
            EXPECT_EQ("12", p.Text(104));
            p.SetText(104, typed);
        });
        EXPECT_EQ(0x1Aul, a.GetAlgorithmId());
    }
    // Beyond 32 bits, a text read only in part, a sign: the old id stays.
    QVControlObject c;
    c.SetIds(5, 2, 3, 4);
    // Each item is judged on its own. The first three are refused and keep 5, 2 and 3, while the
    // last is accepted in spite of its blanks, prefix and leading zero.
    Edit(c, [&](Page& p) {
        p.SetText(102, "100000005");
        p.SetText(103, "-1");
        p.SetText(104, "1g");
        p.SetText(105, " 0x0b ");
    });
    EXPECT_EQ(MakeControlId(5, 2, 3, 0x0B), c.GetControlId());
}

TEST_F(EngineProperties, ControlFlagsAndStrings)
{
    QVControlObject c;
    c.SetControlFlags(ControlButton);
    c.SetStrings("p", "r", "t");
    EXPECT_EQ(0x04u | 0x08u, c.GetPropertyPages() & 0x0Cu);
    Edit(c, [&](Page& p) {
        EXPECT_EQ("p", p.Text(106));
        EXPECT_EQ(BST_CHECKED, p.Check(135));
        // Only item 144 is set; 135 keeps the button flag it was shown with, so the object ends up
        // with both flags.
        p.SetCheck(144, BST_CHECKED);
        p.SetText(107, "released");
    });
    EXPECT_EQ(ControlButton | ControlOnState, c.GetControlFlags());
    EXPECT_EQ(RWCString("released"), c.GetReleaseString());
    // Without button, show/hide or on-state the strings go.
    Edit(c, [](Page& p) {
        // Item 134 is the gesture flag. It is the only one left, and it does not keep the strings.
        p.SetCheck(135, BST_UNCHECKED);
        p.SetCheck(144, BST_UNCHECKED);
        p.SetCheck(134, BST_CHECKED);
    });
    EXPECT_EQ(ControlGesture, c.GetControlFlags());
    EXPECT_EQ(RWCString(""), c.GetPressString());
    EXPECT_EQ(RWCString(""), c.GetRepeatString());
}

TEST_F(EngineProperties, LauncherItems)
{
    QVProgramObject p;
    EXPECT_EQ(0x100u, p.GetPropertyPages() & 0x100u);
    Edit(p, [](Page& page) {
        EXPECT_EQ(BST_CHECKED, page.Check(174));
        // Both radio items are set by hand, as a real click would leave them. Item 173 stands for
        // LauncherSingleClick.
        page.SetCheck(174, BST_UNCHECKED);
        page.SetCheck(173, BST_CHECKED);
        page.SetText(121, "calc.exe");
    });
    EXPECT_EQ(LauncherSingleClick, p.GetLauncherFlags());
    EXPECT_EQ(RWCString("calc.exe"), p.GetCommandLine());
    // With neither radio item checked there is no choice to read, so the launcher keeps the flag
    // it had.
    Edit(p, [](Page& page) { page.SetCheck(173, BST_UNCHECKED); });
    EXPECT_EQ(LauncherSingleClick, p.GetLauncherFlags());
}
