// The property pages as their dialog resources make them: every item an
// object kind offers has its control, of the item's kind, on exactly one page
// of the kind's mask, and every control of a page serves some kind; and a
// launcher placed in a view window, set up on its page, starts its program.
#include "edit/wintest.h"
#include "edit/tabprop.h"
#include "document/block.h"
#include "document/classcast.h"
#include "document/objctrl.h"
#include "document/objprog.h"
#include "document/painttest.h"
#include "document/style.h"
#include "support/dialogscript.h"
#include <map>
#include <set>

using namespace wintest;

namespace {

struct TemplateControl {
    std::string cls;
    LONG type; // the button type of a button
};

INT_PTR CALLBACK InertPage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The controls of a page's template by id; static texts and groups left out.
std::map<int, TemplateControl> TemplateControls(HWND parent, int bit)
{
    std::map<int, TemplateControl> out;
    HWND page = ::CreateDialogParamA(::GetModuleHandleA(nullptr), QVTabbedPropertyEditor::PageResource(bit), parent,
                                     &InertPage, 0);
    EXPECT_NE(nullptr, page) << QVTabbedPropertyEditor::PageResource(bit);
    if (!page) return out;
    for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        int id = ::GetDlgCtrlID(c);
        if (id == 0xFFFF || id == -1) continue;
        char cls[32] = "";
        ::GetClassNameA(c, cls, sizeof cls);
        for (char& ch : cls) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        out[id] = {cls, static_cast<LONG>(::GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK)};
    }
    ::DestroyWindow(page);
    return out;
}

// Whether a control can show the item: edit fields for numbers and texts,
// three-state check boxes, radio buttons, drop-down lists.
bool Fits(QVPropertyItem* item, const TemplateControl& c)
{
    if (dynamic_cast<QVPropertyListBox*>(item)) return c.cls == "combobox";
    if (dynamic_cast<QVPropertyCheck*>(item)) return c.cls == "button" && c.type == BS_AUTO3STATE;
    if (dynamic_cast<QVPropertyRadio*>(item)) return c.cls == "button" && c.type == BS_AUTORADIOBUTTON;
    return c.cls == "edit";
}

std::string Marker()
{
    char self[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, self, sizeof self);
    std::string s = self;
    return s.substr(0, s.find_last_of('\\') + 1) + "markerprog.exe";
}

} // namespace

TEST(PropertyPages, EveryItemOfEveryKindHasItsControlOnItsPage)
{
    painttest::ObjectModules modules;
    InitBlockStyles(32);
    InitStyles();
    HWND parent = ::CreateWindowExA(0, "STATIC", "pages", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
    std::map<int, TemplateControl> pages[TabbedPageCount];
    for (int bit = 0; bit < TabbedPageCount; ++bit) pages[bit] = TemplateControls(parent, bit);
    ::DestroyWindow(parent);

    // Every kind the registry makes; a control also with its button strings.
    std::vector<std::unique_ptr<QVObject>> kinds;
    for (short s = 1; s < ShortHandMax; ++s) {
        std::unique_ptr<QVCollectable> made(CreateShortHand(s));
        QVObject* o = ClassCast<QVObject>(made.get());
        if (!o || o->GetPropertyPages() == 0) continue;
        made.release();
        kinds.emplace_back(o);
    }
    auto* button = new QVControlObject;
    button->SetControlFlags(ControlButton);
    kinds.emplace_back(button);
    ASSERT_GE(kinds.size(), 9u);

    std::set<std::pair<int, int>> served; // page bit, control id
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind->GetTypeName());
        unsigned long mask = kind->GetPropertyPages();
        QVTabbedPropertyEditor editor(nullptr, "Pages", mask);
        kind->GetProperties(&editor);
        for (int id = 0; id < 1000; ++id) {
            QVPropertyItem* item = editor.FindItem(static_cast<unsigned long>(id));
            if (!item) continue;
            int found = 0;
            for (int bit = 0; bit < TabbedPageCount; ++bit) {
                if (!(mask & (1UL << bit))) continue;
                auto c = pages[bit].find(id);
                if (c == pages[bit].end()) continue;
                ++found;
                EXPECT_TRUE(Fits(item, c->second)) << id << " on " << QVTabbedPropertyEditor::PageResource(bit);
                served.insert({bit, id});
            }
            EXPECT_EQ(1, found) << "item " << id;
        }
    }
    for (int bit = 0; bit < TabbedPageCount; ++bit) {
        EXPECT_FALSE(pages[bit].empty()) << QVTabbedPropertyEditor::PageResource(bit);
        for (const auto& c : pages[bit]) {
            if (c.first == IDC_BROWSE_BITMAP) continue;
            EXPECT_EQ(1u, served.count(std::make_pair(bit, c.first)))
                << c.first << " on " << QVTabbedPropertyEditor::PageResource(bit);
        }
    }
    TermStyles();
    TermBlockStyles();
}

class LauncherWindow : public ViewWindows {
protected:
    void TearDown() override
    {
        testenv::PumpUntil([] { return testenv::Running("markerprog.exe") == 0; }, 10000);
        EXPECT_EQ(0, testenv::Running("markerprog.exe"));
        ViewWindows::TearDown();
    }
    void Click(const TPoint& at)
    {
        TPoint p = top->ViewToClient(at);
        ::SendMessageA(top->HWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        ::SendMessageA(top->HWindow, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        Pump();
    }
    bool Run(unsigned long id)
    {
        QVUserCommand command(id);
        return top->Execute(command);
    }
};

// Placed from the object-kind menu, set to start on a single click on its
// page of the real sheet, clicked in Control mode.
TEST_F(LauncherWindow, APlacedLauncherSetUpOnItsPageStartsItsProgram)
{
    painttest::ObjectModules modules;
    // The menu made when the window was, before the kinds were there.
    ResetViewCommandLayer();
    HMENU popup = CreateObjectMenuPopup();
    unsigned long kind = 0;
    for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
        char text[64] = "";
        ::GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (std::string(text) == "Program Launcher") kind = ::GetMenuItemID(popup, i);
    }
    ::DestroyMenu(popup);
    ASSERT_NE(0u, kind);
    SetFocusView(view);
    top->SetFocus();
    Pump();
    ASSERT_TRUE(Run(602));
    ASSERT_TRUE(Run(kind));
    ASSERT_EQ(MODE_PASTE, GetViewMode());
    Click(TPoint(60, 60));
    ASSERT_EQ(1u, view->Objects().entries());
    ASSERT_EQ(1u, view->Selection().entries());

    std::string out = dir.file("launched.txt");
    std::string line = "\"" + Marker() + "\" " + out;
    testenv::DialogScript script;
    auto sheet = [](HWND s) { return reinterpret_cast<HWND>(::SendMessageA(s, PSM_GETCURRENTPAGEHWND, 0, 0)); };
    script.On("Program Launcher Object Properties", [](HWND s) {
        ::SendMessageA(s, PSM_SETCURSEL, 2, 0);
        return true;
    }).On("Program Launcher Object Properties", [&](HWND s) {
        HWND page = sheet(s);
        if (!page || !::GetDlgItem(page, 121)) return false;
        EXPECT_EQ(BST_CHECKED, ::IsDlgButtonChecked(page, 174));
        ::SetDlgItemTextA(page, 121, line.c_str());
        ::SendDlgItemMessageA(page, 173, BM_CLICK, 0, 0);
        ::PostMessageA(s, PSM_PRESSBUTTON, PSBTN_OK, 0);
        return true;
    });
    ASSERT_TRUE(Run(152));
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.problems.empty()) << script.problems.front();
    auto* launcher = dynamic_cast<QVProgramObject*>(view->Objects().first());
    ASSERT_NE(nullptr, launcher);
    EXPECT_EQ(RWCString(line.c_str()), launcher->GetCommandLine());
    EXPECT_EQ(LauncherSingleClick, launcher->GetLauncherFlags());

    ASSERT_TRUE(Run(600));
    TRect b = launcher->GetBounds();
    Click(TPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    EXPECT_TRUE(testenv::PumpUntil(
        [&] {
            if (!testenv::Exists(out)) return false;
            std::string text = testenv::ReadFile(out);
            return text.find('\n') != std::string::npos && text.back() != '\n';
        },
        10000));
    EXPECT_EQ(0u, testenv::ReadFile(out).find(Marker())) << testenv::ReadFile(out);
    // Gone before the object classes are.
    QVObjectList all(view->Objects());
    view->RemoveObjects(all);
    all.clearAndDestroy();
}
