// The tabbed property editor: the items' rules that the objects' tests leave
// out, the lists selecting by whole name, and the real sheet driven under the
// virtual display.
#include "edit/tabprop.h"
#include "document/block.h"
#include "document/font.h"
#include "document/objprety.h"
#include "document/style.h"
#include "platform/seams.h"
#include "support/dialogscript.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <commdlg.h>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Builds a hidden page with an edit field, id 104, and the style list. The caller destroys the
// page, and the two child windows go with it.
HWND NewPage()
{
    HINSTANCE in = ::GetModuleHandleA(nullptr);
    HWND page = ::CreateWindowExA(0, "STATIC", "page", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, in, nullptr);
    ::CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 80, 20, page,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(104)), in, nullptr);
    HWND list = ::CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 200, page,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_STYLE_LIST)), in, nullptr);
    // An index of -1 appends without sorting, so the entries keep the indexes 0, 1 and 2. "Fader
    // Long" stands before "Fader" so that a search by prefix would stop at the wrong entry.
    for (const char* n : {"Fader Long", "Fader", "Knob"})
        ::SendMessageA(list, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(n));
    return page;
}

std::string Text(HWND page, int id)
{
    // Text beyond 255 characters would be cut off, which is ample for the values used here.
    char buf[256] = "";
    ::GetDlgItemTextA(page, id, buf, sizeof buf);
    return buf;
}

int Selected(HWND page) { return static_cast<int>(::SendDlgItemMessageA(page, IDC_STYLE_LIST, CB_GETCURSEL, 0, 0)); }

} // namespace

TEST(TabbedItems, UnsignedShowsLowerCaseHexAndReadsHex)
{
    HWND page = NewPage();
    // The mask 0 asks for no pages. The editor serves only as the holder of items, and ToDialog
    // and FromDialog are called on the page directly.
    QVTabbedPropertyEditor editor(nullptr, "Items", 0);
    editor.AddULong(104, 0xABCDUL);
    editor.ToDialog(page);
    EXPECT_EQ("abcd", Text(page, 104));
    ::SetDlgItemTextA(page, 104, "1F");
    editor.FromDialog(page);
    // The 7 is the value to fall back on, so getting 0x1F (31) shows that the typed text was read
    // as hexadecimal.
    EXPECT_EQ(0x1FUL, editor.GetULong(104, 7));
    ::DestroyWindow(page);
}

TEST(TabbedItems, GetAnswersThePassedValueUnlessSingle)
{
    QVTabbedPropertyEditor editor(nullptr, "Items", 0);
    editor.AddInt(114, 10);
    // A second add under the same id merges with the first. 10 and 20 differ, so the item is mixed
    // and GetInt answers the caller's 5.
    editor.AddInt(114, 20);
    editor.AddCheck(139, true);
    EXPECT_EQ(5, editor.GetInt(114, 5));       // mixed
    EXPECT_TRUE(editor.GetCheck(139, false) == true);
    EXPECT_EQ(8, editor.GetInt(115, 8));       // never added
    EXPECT_EQ(RWCString("x"), editor.GetString(100, "x"));
    EXPECT_FALSE(editor.GetRadio(170, false));
}

// A list shows an entry only when its whole name equals the text.
TEST(TabbedItems, ListsSelectTheWholeNameOnly)
{
    struct Case {
        const char* name;
        // The expected list index, -1 for no selection. The rows show that case is ignored ("knob"
        // finds entry 2) but that a mere beginning such as "Fad" finds nothing.
        int selected;
    } cases[] = {{"Fader", 1}, {"fader long", 0}, {"Fad", -1}, {"", -1}, {"knob", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND page = NewPage();
        QVTabbedPropertyEditor editor(nullptr, "Items", 0);
        // This item is never added to the editor, so the test owns it and deletes it at the end of
        // the round.
        QVPropertyListBox* item = new QVPropertyListBox(IDC_STYLE_LIST);
        item->Merge(RWCString(c.name));
        item->ToDialog(page);
        EXPECT_EQ(c.selected, Selected(page));
        item->FromDialog(page);
        // A selected entry reads back as one value, state 1. With nothing selected the item
        // becomes state 2, as if mixed, although only one name was merged.
        EXPECT_EQ(c.selected >= 0 ? 1 : 2, item->State());
        delete item;
        ::DestroyWindow(page);
    }
}

TEST(TabbedItems, AnObjectWithoutAStyleKeepsNone)
{
    InitStyles();
    {
        HWND page = NewPage();
        QVTabbedPropertyEditor editor(nullptr, "Items", 0);
        editor.AddStyle(nullptr);
        editor.ToDialog(page);
        EXPECT_EQ(-1, Selected(page));
        editor.FromDialog(page);
        // The null passed in comes back, since an empty selection names no style.
        EXPECT_EQ(nullptr, editor.GetStyle(nullptr));
        ::DestroyWindow(page);
    }
    {
        // A name that is no style's keeps the style passed in.
        QVTabbedPropertyEditor editor(nullptr, "Items", 0);
        editor.AddStyle(nullptr);
        QVStyle* own = GetStyle(1);
        // Style 1 is passed in only as the value to fall back on, so the same pointer must come
        // back.
        EXPECT_EQ(own, editor.GetStyle(own));
    }
    TermStyles();
}

namespace {

// Makes an object of fixed size, w wide and 16 high. The fixture uses the widths 10 and 20, so
// that field 114 starts out mixed. The caller owns the object.
QVInertObject* Graphic(long w)
{
    QVInertObject* o = new QVInertObject;
    o->SetFlags(PrettyText | PrettyFixedSize);
    o->SetFixedSize(w, 16);
    o->UpdateSize();
    return o;
}

HWND CurrentPage(HWND sheet)
{
    return reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}
// Asks the tab control rather than the page, so the answer is the position among the tabs shown
// and not a bit of the mask.
int CurrentIndex(HWND sheet)
{
    HWND tab = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    return static_cast<int>(::SendMessageA(tab, TCM_GETCURSEL, 0, 0));
}
std::vector<std::string> Tabs(HWND sheet)
{
    HWND tab = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    std::vector<std::string> out;
    int n = static_cast<int>(::SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[64] = "";
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = buf;
        // The control copies the text into buf, so the buffer and its size must be set again for
        // each tab.
        item.cchTextMax = sizeof buf;
        ::SendMessageA(tab, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        out.push_back(buf);
    }
    return out;
}
// Posted, not sent: the call returns at once, and the sheet acts on the button when its message
// loop gets to it.
void Press(HWND sheet, int button) { ::PostMessageA(sheet, PSM_PRESSBUTTON, button, 0); }

// Takes the place of the system's file dialog: writes a fixed path into the caller's buffer and
// answers TRUE, as a confirmed choice would.
BOOL PickBitmap(bool, tagOFNA* dialog, DWORD* error)
{
    std::strcpy(dialog->lpstrFile, "C:\\pictures\\lamp.bmp");
    *error = 0;
    return TRUE;
}

// Fixture that runs a real property sheet over two objects differing only in width. A test writes
// its steps into a DialogScript and passes it to Run; the steps act on the sheet while Execute is
// waiting, and the objects are checked after it has returned.
class TabbedSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFonts();
        InitBlockStyles(32);
        // The last page shown is remembered beyond the life of one editor. Without this, a sheet
        // could open on a page left by an earlier test.
        QVTabbedPropertyEditor::ForgetLastPages();
        a.reset(Graphic(10));
        b.reset(Graphic(20));
    }
    void TearDown() override
    {
        // Takes out the replaced file dialog even when a test fails halfway, so it does not reach
        // into later tests.
        seam::SetFileDialog(nullptr);
        TermBlockStyles();
        TermFonts();
    }
    // Runs an editor over a and b with the script's steps; answers Execute's result.
    int Run(unsigned long mask, testenv::DialogScript& script)
    {
        QVTabbedPropertyEditor editor(nullptr, "Sheet Test", mask);
        editor.AddObject(a.get());
        editor.AddObject(b.get());
        // Blocks until a step closes the sheet. The result is nonzero after OK and 0 after Cancel.
        int result = editor.Execute();
        // The message part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(script.problems.empty()) << script.problems.front();
        return result;
    }
    std::unique_ptr<QVInertObject> a, b;
};

} // namespace

TEST_F(TabbedSheet, TabsInBitOrderAndOkAppliesTypedValues)
{
    std::vector<std::string> tabs;
    testenv::DialogScript script;
    script.On("Sheet Test", [&](HWND s) {
        tabs = Tabs(s);
        HWND page = CurrentPage(s);
        // Widths 10 and 20 differ, so the field shows the mark for mixed values. Typing 15 makes
        // it a single value, which OK gives to both objects.
        EXPECT_EQ("~", Text(page, 114));
        ::SetDlgItemTextA(page, 114, "15");
        Press(s, PSBTN_OK);
        return true;
    });
    // 0x3FF has the ten lowest bits set, one for each tab name below, from bit 0 (Graphic) to bit
    // 9 (Misc).
    EXPECT_NE(0, Run(0x3FF, script));
    EXPECT_EQ((std::vector<std::string>{"Graphic", "Text", "Control", "Id", "Block", "Nodes", "Algorithm", "Virtual",
                                        "Program Launcher", "Misc"}),
              tabs);
    EXPECT_EQ(15, a->GetFixedWidth());
    EXPECT_EQ(15, b->GetFixedWidth());
}

TEST_F(TabbedSheet, CancelLeavesTheObjectsAfterEdits)
{
    testenv::DialogScript script;
    script.On("Sheet Test", [&](HWND s) {
        ::SetDlgItemTextA(CurrentPage(s), 114, "15");
        ::PostMessageA(s, PSM_SETCURSEL, 1, 0);
        return true;
    }).On("Sheet Test", [&](HWND s) {
        // The page change was only posted, so this step answers false until the second tab is
        // really the current one.
        if (CurrentIndex(s) != 1) return false;
        Press(s, PSBTN_CANCEL);
        return true;
    });
    // The mask 3 is bits 0 and 1, the Graphic and Text pages. Leaving the Graphic page after
    // typing must not change the objects either, as long as the sheet ends with Cancel.
    EXPECT_EQ(0, Run(3, script));
    EXPECT_EQ(10, a->GetFixedWidth());
    EXPECT_EQ(20, b->GetFixedWidth());
}

TEST_F(TabbedSheet, OpensOnThePageLastShownForItsMask)
{
    {
        testenv::DialogScript script;
        script.On("Sheet Test", [&](HWND s) {
            ::PostMessageA(s, PSM_SETCURSEL, 1, 0);
            return true;
        }).On("Sheet Test", [&](HWND s) {
            if (CurrentIndex(s) != 1) return false;
            Press(s, PSBTN_CANCEL);
            return true;
        });
        // Ends with Cancel on tab 1, so the page is remembered even when the edits are thrown
        // away.
        Run(3, script);
    }
    // Neither value is a valid tab, so a sheet whose step did not run fails the checks below.
    int again = -1, other = -1;
    {
        testenv::DialogScript script;
        script.On("Sheet Test", [&](HWND s) {
            again = CurrentIndex(s);
            Press(s, PSBTN_CANCEL);
            return true;
        });
        Run(3, script);
    }
    {
        testenv::DialogScript script;
        script.On("Sheet Test", [&](HWND s) {
            other = CurrentIndex(s);
            Press(s, PSBTN_CANCEL);
            return true;
        });
        // 0x13 is bits 0, 1 and 4. It shares two pages with the mask 3 but is a different mask, so
        // the sheet opens on its first tab.
        Run(0x13, script);
    }
    EXPECT_EQ(1, again);
    EXPECT_EQ(0, other);
}

// The Text page is never opened: its items keep what was merged.
TEST_F(TabbedSheet, PagesNeverOpenedAreNotRead)
{
    a->SetCaption("one");
    b->SetCaption("two");
    testenv::DialogScript script;
    script.On("Sheet Test", [&](HWND s) {
        Press(s, PSBTN_OK);
        return true;
    });
    EXPECT_NE(0, Run(3, script));
    EXPECT_EQ(RWCString("one"), a->GetCaption());
    EXPECT_EQ(RWCString("two"), b->GetCaption());
    // The Graphic page was open, but its width still showed the mixed mark, so OK leaves 10 in
    // place.
    EXPECT_EQ(10, a->GetFixedWidth());
}

TEST_F(TabbedSheet, BrowseFillsTheBitmapName)
{
    seam::SetFileDialog(&PickBitmap);
    std::string name;
    testenv::DialogScript script;
    script.On("Sheet Test", [&](HWND s) {
        // The button's message is sent to the page, so it has been handled, file dialog included,
        // when the name is read.
        HWND page = CurrentPage(s);
        ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_BROWSE_BITMAP, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(page, IDC_BROWSE_BITMAP)));
        name = Text(page, IDC_BITMAP_NAME);
        Press(s, PSBTN_CANCEL);
        return true;
    });
    Run(1, script);
    EXPECT_EQ("C:\\pictures\\lamp.bmp", name);
}

// The caption's label says Ctrl+Enter breaks the line: so it does, and Enter
// alone is the sheet's OK.
TEST_F(TabbedSheet, CtrlEnterBreaksTheCaptionAndEnterPressesOk)
{
    // Sets Ctrl in the key table of the calling thread, leaving the other keys as they were.
    // Posted key messages do not change this table, so Ctrl has to be set apart from them.
    auto control = [](bool down) {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = down ? 0x80 : 0;
        ::SetKeyboardState(keys);
    };
    // Posts the key so that it passes through the sheet's message loop, where Enter can be taken
    // as the default button. The last argument holds a repeat count of 1 and the scan code 0x1C,
    // plus the two release bits for the key up.
    auto enter = [](HWND field) {
        ::PostMessageA(field, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        ::PostMessageA(field, WM_KEYUP, VK_RETURN, 0xC01C0001);
    };
    auto lines = [](HWND s) {
        std::string t = Text(CurrentPage(s), 100);
        return std::count(t.begin(), t.end(), '\n');
    };
    testenv::DialogScript script;
    script.On("Sheet Test", [&](HWND s) {
        HWND field = ::GetDlgItem(CurrentPage(s), 100);
        ::SetWindowTextA(field, "one");
        ::SetFocus(field);
        ::SendMessageA(field, EM_SETSEL, 3, 3);
        control(true);
        enter(field);
        return true;
    }).On("Sheet Test", [&](HWND s) {
        // Ctrl must stay down until the posted Enter has become a line break. Released sooner, the
        // same key would count as a plain Enter and press OK.
        if (lines(s) != 1) return false;
        control(false);
        HWND field = ::GetDlgItem(CurrentPage(s), 100);
        ::SendMessageA(field, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("two"));
        enter(field);
        return true;
    }).On("Sheet Test", [&](HWND s) {
        // Still open: the key went into the text.
        if (lines(s) < 2) return false;
        // Reached only if the plain Enter added a second break. Cancel then makes Run answer 0,
        // and the check below fails.
        Press(s, PSBTN_CANCEL);
        return true;
    });
    EXPECT_NE(0, Run(2, script));
    // Lets go of Ctrl once more, in case the step that releases it was never reached.
    control(false);
    EXPECT_EQ(RWCString("one\r\ntwo"), a->GetCaption());
    EXPECT_EQ(RWCString("one\r\ntwo"), b->GetCaption());
}
