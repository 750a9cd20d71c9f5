// Paint mode: the palette window with the mode, painting the clicked object
// or its selection, the background, and the undo of both.
#include "edit/modetest.h"
#include "document/palette.h"
#include "platform/seams.h"

using namespace modetest;
using viewtest::Item;

namespace {

int g_beeps = 0;
// Counts the beep and, through the comma operator, still returns success as MessageBeep does.
BOOL Beep(UINT) { return ++g_beeps, TRUE; }
int g_held = 0;
SHORT KeyState(int vk) { return vk == g_held ? SHORT(0x8000) : SHORT(0); }

// Holds a colour of its own, so a test can read back what painting has set. At 20 by 20, objects
// placed 40 apart leave a gap between them.
class Coloured : public Item {
public:
    Coloured(long x, long y) : Item(x, y, 20, 20) {}
    COLORREF GetColor() override { return colour; }
    void SetColor(COLORREF c) override { colour = c; }
    COLORREF colour = PaletteBlack;
};

class Paint : public Modes {
protected:
    void SetUp() override
    {
        Modes::SetUp();
        g_beeps = 0;
        g_held = 0;
        // The stubs are global, so TearDown has to put the real functions back for later tests.
        seam::SetMessageBeep(&Beep);
        seam::SetKeyState(&KeyState);
    }
    void TearDown() override
    {
        seam::SetMessageBeep(nullptr);
        seam::SetKeyState(nullptr);
        Modes::TearDown();
    }
    Item* Add(long x, long y, COLORREF colour)
    {
        Item* i = new Coloured(x, y);
        // Marks the object as paintable, since Paint mode asks the object through this query.
        i->yes.insert(QueryIsPaintable);
        i->SetColor(colour);
        PlaceAsIs({i});
        return i;
    }
    void Click(long x, long y)
    {
        view->ButtonDown(x, y);
        view->ButtonUp(x, y);
    }
    static HWND Palette() { return testenv::FindOwnWindow("Palette"); }
};

} // namespace

TEST_F(Paint, ThePaletteWindowIsOpenWhileTheModeIsOn)
{
    HWND focus = ::GetFocus();
    view->ChangeMode(MODE_PAINT);
    QVPaletteWindow* palette = GetPaletteWindow();
    ASSERT_NE(nullptr, palette);
    EXPECT_TRUE(::IsWindowVisible(palette->HWindow));
    // Opening the palette must not take the keyboard focus from the window that had it.
    EXPECT_EQ(focus, ::GetFocus());
    view->ChangeMode(MODE_PAINT); // Paint to Paint changes nothing
    // The same pointer shows that the window was kept, not closed and opened again.
    EXPECT_EQ(palette, GetPaletteWindow());
    view->ChangeMode(MODE_EDIT);
    EXPECT_EQ(nullptr, GetPaletteWindow());
}

TEST_F(Paint, AClickPaintsTheObjectOrItsSelection)
{
    view->ChangeMode(MODE_PAINT);
    Item* a = Add(0, 0, PaletteBlack);
    Item* b = Add(40, 0, 0x02000080);
    Item* c = Add(80, 0, 0x02008000);
    SetPaintColor(0x02FF0000);
    // Read back rather than reusing the literal, so the checks compare with the colour the palette
    // really holds.
    COLORREF paint = GetPaintColor();
    // Shift and Ctrl clicks select and paint nothing.
    g_held = VK_SHIFT;
    // This click lands on b, which spans x 40 to 60, and the next on c, from 80 to 100. Together
    // they build the selection of two.
    Click(45, 5);
    g_held = VK_CONTROL;
    Click(85, 5);
    g_held = 0;
    EXPECT_EQ(COLORREF(0x02000080), b->GetColor());
    EXPECT_EQ(0u, config.UndoCount());
    EXPECT_EQ(2u, view->Selection().entries());
    // One member of the selection: all of it.
    Click(45, 5);
    EXPECT_EQ(paint, b->GetColor());
    EXPECT_EQ(paint, c->GetColor());
    EXPECT_EQ(PaletteBlack, a->GetColor());
    EXPECT_EQ(RWCString("painting"), NewestUndo());
    EXPECT_EQ(MODE_PAINT, NewestMode());
    // An unselected object: it alone.
    Click(5, 5);
    EXPECT_EQ(paint, a->GetColor());
    // One undo step per painting click: b and c share the first, and a has the second.
    EXPECT_EQ(2u, config.UndoCount());
    // The first undo gives a its colour back, the second gives b and c their own, which differ
    // from each other.
    config.Undo();
    config.Undo();
    EXPECT_EQ(PaletteBlack, a->GetColor());
    EXPECT_EQ(COLORREF(0x02000080), b->GetColor());
    EXPECT_EQ(COLORREF(0x02008000), c->GetColor());
    EXPECT_EQ(MODE_PAINT, GetViewMode());
    EXPECT_TRUE(view->Selection().contains(b));
    EXPECT_TRUE(view->Selection().contains(c));
}

TEST_F(Paint, ADoubleClickPaintsTheBackground)
{
    view->ChangeMode(MODE_PAINT);
    Add(0, 0, PaletteBlack);
    COLORREF was = view->GetBackgroundColor();
    // With the paint colour equal to the background, the double click has nothing to change and
    // must record no undo.
    SetPaintColor(was);
    view->DoubleClick(200, 200);
    EXPECT_EQ(0u, config.UndoCount());
    view->DoubleClick(5, 5);
    // The point (5, 5) is on the object, so the background stays and the user hears a beep. A
    // count of exactly 1 also shows that the double click before was silent.
    EXPECT_EQ(1, g_beeps);
    EXPECT_EQ(0u, config.UndoCount());
    SetPaintColor(0x020000FF);
    view->DoubleClick(200, 200);
    EXPECT_EQ(GetPaintColor(), view->GetBackgroundColor());
    EXPECT_EQ(RWCString("paint background"), NewestUndo());
    EXPECT_EQ(MODE_PAINT, NewestMode());
    config.Undo();
    EXPECT_EQ(was, view->GetBackgroundColor());
}
