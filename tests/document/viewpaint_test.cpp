/*
 * Paints a view into in-memory canvases and checks both the resulting pixels and the record handed
 * to the objects. Recorder objects add a copy of their paint record to the shared list g_painted,
 * so a test can read back who was asked to paint, in what order and with which settings. The
 * fixture attaches a fresh view to a table, and each test inserts objects, paints a rectangle and
 * compares. Grid settings, the focus view and the fake clock live outside the fixture, so they
 * have to be put back once a test is done.
 */
#include "document/objinode.h"
#include "document/painttest.h"
#include "document/palette.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "edit/window.h"
#include "qv/qvini.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace viewtest;
using painttest::Canvas;

namespace {

// The record is copied, so it can still be examined after the paint call that supplied it has
// returned.
struct PaintCall {
    QVObject* object;
    PaintInfo info;
};
// Painting only appends here. A test that paints more than once has to clear the list before it
// relies on positions or counts.
std::vector<PaintCall> g_painted;

// A rectangle that records its paint calls, then paints as a rectangle.
class Recorder : public Item {
public:
    Recorder(long x, long y, short layer, long w = 10, long h = 10) : Item(x, y, w, h) { SetLayer(layer); }
    void Paint(PaintInfo* info) override
    {
        g_painted.push_back({this, *info});
        Item::Paint(info);
    }
};

// A view whose window and held button a test can pretend.
class PaintView : public QVView {
public:
    // The base destructor runs after this body, so window is set to null to keep it from meeting a
    // pointer to the deleted object.
    ~PaintView() override
    {
        delete pretended;
        window = nullptr;
    }
    // A view window object that was never made into a window.
    void PretendWindow()
    {
        // Made once and reused on later calls; this view owns it.
        if (!pretended) pretended = new QVWindow(nullptr, nullptr, nullptr);
        window = pretended;
    }
    QVWindow* pretended = nullptr;
    // Puts the view in the state of a drag in progress without any mouse messages: the end corner
    // and the drawn mark are written straight into the band's data.
    void HoldRubberBand(long l, long t, long r, long b)
    {
        buttonDown = true;
        BeginRubberBand(l, t, false, false);
        rubberdata->endx = r;
        rubberdata->endy = b;
        rubberdata->drawn = 1;
    }
};

class ViewPainting : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_painted.clear();
        RegisterInfo record = {&table, nullptr, nullptr, 0, 0, 0};
        view.Attach(&record);
        view.SetBackgroundColor(PaletteRelative(Light));
    }
    // The settings are written back and reread before the section is removed with the null key, so
    // the reread finds 3, 12 and False rather than values left by the grid test.
    void TearDown() override
    {
        testenv::UseFakeTicks(false);
        for (const char* k : {"SnapX", "SnapY"}) IniWriteString("Tolmir", k, "3");
        for (const char* k : {"GridX", "GridY"}) IniWriteString("Tolmir", k, "12");
        IniWriteString("Tolmir", "ShowGrid", "False");
        ReadGridSettings();
        IniWriteString("Tolmir", nullptr, nullptr);
        g_painted.clear();
    }
    Recorder* Add(long x, long y, short layer, long w = 10, long h = 10)
    {
        Recorder* r = new Recorder(x, y, layer, w, h);
        QVObjectList list = ListOf({r});
        view.InsertObjects(list);
        return r;
    }
    std::vector<QVObject*> Order() const
    {
        std::vector<QVObject*> order;
        for (const PaintCall& c : g_painted) order.push_back(c.object);
        return order;
    }
    static constexpr COLORREF Light = RGB(200, 210, 220);
    // Members are destroyed in reverse order, so the view goes first, while the table it is
    // attached to and the modules still exist.
    painttest::ObjectModules modules;
    QVRegTable table;
    PaintView view;
};

TEST_F(ViewPainting, LayersFromSevenToZeroAndTheFirstObjectOnTop)
{
    Recorder* a = Add(0, 0, 0);
    Recorder* b = Add(5, 5, 3);
    Recorder* c = Add(5, 5, 0);
    Recorder* d = Add(2, 2, 12); // counts as layer 7
    Recorder* e = Add(1, 1, 3);
    Canvas canvas(40, 40, RGB(0, 0, 0));
    view.Paint(*canvas.dc, *canvas.mem, TRect(0, 0, 40, 40));
    // Layer 12 is painted with layer 7, so d comes first. Within a layer the latest insertion is
    // painted first: e before b in layer 3, c before a in layer 0. The earliest one therefore ends
    // up on top.
    EXPECT_EQ((std::vector<QVObject*>{d, e, b, c, a}), Order());
    // Without the others, c first and a, the first of layer 0, last.
    Canvas over(40, 40, RGB(0, 0, 0));
    g_painted.clear();
    QVObjectList list = ListOf({b, d, e});
    view.RemoveObjects(list);
    // Once removed from the view, the objects are the test's to delete.
    for (QVObject* o : list) delete o;
    view.Paint(*over.dc, *over.mem, TRect(0, 0, 40, 40));
    EXPECT_EQ((std::vector<QVObject*>{c, a}), Order());
}

TEST_F(ViewPainting, OnlyObjectsMeetingTheUpdateRectangleAreAsked)
{
    Recorder* in = Add(10, 10, 0);
    Add(100, 100, 0);
    Recorder* edge = Add(30, 30, 1);
    Canvas canvas(60, 60, RGB(0, 0, 0));
    view.Paint(*canvas.dc, *canvas.mem, TRect(0, 0, 30, 30));
    // The object at 30,30 only touches the corner of the rectangle, yet it is asked, and its layer
    // 1 puts it before layer 0. The one at 100,100 is left out.
    EXPECT_EQ((std::vector<QVObject*>{edge, in}), Order());
    // The background fills the update rectangle alone.
    EXPECT_EQ(Light, canvas.At(29, 5));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(45, 5));
}

TEST_F(ViewPainting, PaintRecordOfTheFocusViewOnLightAndDarkBackgrounds)
{
    Add(0, 0, 0);
    Canvas canvas(20, 20, RGB(0, 0, 0));
    view.Paint(*canvas.dc, *canvas.mem, TRect(0, 0, 20, 20));
    ASSERT_EQ(1u, g_painted.size());
    EXPECT_FALSE(g_painted[0].info.drawSelection);
    EXPECT_EQ(PaletteBlack, g_painted[0].info.contrast);
    EXPECT_FALSE(g_painted[0].info.darkBackground);
    EXPECT_EQ(canvas.mem.get(), g_painted[0].info.memdc);
    // Becoming the focus view is what turns drawSelection on; the dark background separately
    // switches the contrast from black to white.
    SetFocusView(&view);
    view.SetBackgroundColor(PaletteRelative(RGB(0, 0, 80)));
    g_painted.clear();
    view.Paint(*canvas.dc, *canvas.mem, TRect(0, 0, 20, 20));
    ASSERT_EQ(1u, g_painted.size());
    EXPECT_TRUE(g_painted[0].info.drawSelection);
    EXPECT_EQ(PaletteWhite, g_painted[0].info.contrast);
    EXPECT_TRUE(g_painted[0].info.darkBackground);
    EXPECT_EQ(PaletteRelative(RGB(0, 0, 80)), g_painted[0].info.background);
    // The view dies with the fixture, so it must not stay registered as the focus view.
    ForgetFocusView(&view);
}

TEST_F(ViewPainting, GridDotsStartAtTheSnappedGridColumn)
{
    IniWriteString("Tolmir", "GridX", "12");
    IniWriteString("Tolmir", "GridY", "10");
    IniWriteString("Tolmir", "SnapX", "3");
    IniWriteString("Tolmir", "SnapY", "3");
    IniWriteString("Tolmir", "ShowGrid", "True");
    ReadGridSettings();
    Canvas canvas(60, 40, RGB(1, 2, 3));
    // The rectangle begins at 20,5, between grid points, but the dots begin before it, at column
    // 12 and row 0. Dots can thus land outside the filled area.
    view.Paint(*canvas.dc, *canvas.mem, TRect(20, 5, 50, 30));
    // Columns 12, 24, 36, 48; rows 0 (snapped from 0), 10, 20.
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(12, 0));
    for (int x : {24, 36, 48})
        for (int y : {0, 10, 20}) EXPECT_EQ(RGB(0, 0, 0), canvas.At(x, y)) << x << "," << y;
    EXPECT_EQ(Light, canvas.At(25, 10));
    // One pixel below a dot, as the check before is one pixel to its right: a dot covers a single
    // pixel.
    EXPECT_EQ(Light, canvas.At(24, 11));
    // Row 30 would be the next grid row, but the bottom edge is exclusive, so neither dot nor fill
    // reaches it.
    EXPECT_EQ(RGB(1, 2, 3), canvas.At(24, 30));
    EXPECT_EQ(RGB(1, 2, 3), canvas.At(60 - 1, 10));
    // No grid when it is off.
    IniWriteString("Tolmir", "ShowGrid", "False");
    ReadGridSettings();
    Canvas plain(60, 40, RGB(1, 2, 3));
    view.Paint(*plain.dc, *plain.mem, TRect(20, 5, 50, 30));
    EXPECT_EQ(Light, plain.At(24, 10));
}

TEST_F(ViewPainting, PrintingOnWhiteUsesBlackAndNeverTheRubberBand)
{
    // Selected and in the focus view, the object would show its selection on the screen; printing
    // has to suppress that.
    Add(0, 0, 0)->SetSelected(true);
    SetFocusView(&view);
    view.SetBackgroundColor(PaletteRelative(RGB(0, 0, 80)));
    view.HoldRubberBand(5, 5, 30, 30);
    Canvas printed(40, 40, RGB(9, 9, 9));
    view.PaintForPrint(*printed.dc, *printed.mem, TRect(0, 0, 40, 40), true);
    ASSERT_EQ(1u, g_painted.size());
    EXPECT_EQ(PaletteWhite, g_painted[0].info.background);
    EXPECT_EQ(PaletteBlack, g_painted[0].info.contrast);
    EXPECT_FALSE(g_painted[0].info.darkBackground);
    EXPECT_FALSE(g_painted[0].info.drawSelection);
    // Both points lie on the band's outline, the top edge at y 5 and the right edge at x 30, and
    // clear of the 10 by 10 object, so a drawn band would show here.
    EXPECT_EQ(RGB(255, 255, 255), printed.At(20, 5));
    EXPECT_EQ(RGB(255, 255, 255), printed.At(30, 20));
    // On the screen the band is drawn over the objects.
    Canvas screen(40, 40, RGB(9, 9, 9));
    view.Paint(*screen.dc, *screen.mem, TRect(0, 0, 40, 40));
    // The band inverts what is below it: 255 minus each part of 0, 0, 80 gives 255, 255, 175.
    EXPECT_EQ(RGB(255, 255, 175), screen.At(20, 5));
    // Printing without the white background keeps the view's own.
    g_painted.clear();
    view.PaintForPrint(*printed.dc, *printed.mem, TRect(0, 0, 40, 40), false);
    // The list was cleared after the screen paint, so entry 0 belongs to this second print.
    EXPECT_EQ(PaletteRelative(RGB(0, 0, 80)), g_painted[0].info.background);
    ForgetFocusView(&view);
}

TEST_F(ViewPainting, ContextsGetTheirOwnBitmapAndFontBack)
{
    QVInternalNodeObject* n = QVInternalNodeObject::CreateAudioInput();
    QVObjectList list = ListOf({n, QVInternalNodeObject::CreateAudioOutput()});
    view.InsertObjects(list);
    Canvas canvas(40, 40, RGB(0, 0, 0));
    // Noted before painting to compare afterwards. GDI lets a bitmap be selected into only one
    // context at a time, so a sheet left behind in this one could not be used by the next.
    HGDIOBJ bitmap = ::GetCurrentObject(canvas.hmem, OBJ_BITMAP), font = ::GetCurrentObject(canvas.hdc, OBJ_FONT);
    view.Paint(*canvas.dc, *canvas.mem, TRect(0, 0, 40, 40));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(3, 6)); // the triangle
    EXPECT_EQ(bitmap, ::GetCurrentObject(canvas.hmem, OBJ_BITMAP));
    EXPECT_EQ(font, ::GetCurrentObject(canvas.hdc, OBJ_FONT));
    // The pictures' sheet is free again for another context.
    Canvas other(40, 40, RGB(255, 255, 255));
    // The first canvas still exists here, so its context would still hold the sheet if painting
    // had not put the old bitmap back.
    view.Paint(*other.dc, *other.mem, TRect(0, 0, 40, 40));
    EXPECT_EQ(RGB(0, 0, 0), other.At(3, 6));
}

TEST_F(ViewPainting, PaintTickAndPendingFlag)
{
    testenv::UseFakeTicks(true);
    testenv::SetTicks(5000);
    // Without a window nothing is pending.
    view.InvalidateRect(0, 0, 10, 10);
    view.InvalidateAll();
    EXPECT_FALSE(view.IsBackgroundPending());
    view.PretendWindow();
    view.InvalidateRect(0, 0, 10, 10);
    EXPECT_TRUE(view.IsBackgroundPending());
    Canvas canvas(20, 20, RGB(0, 0, 0));
    // A screen paint clears the pending flag and stores the current tick, 5000.
    view.Paint(*canvas.dc, *canvas.mem, TRect(0, 0, 20, 20));
    EXPECT_FALSE(view.IsBackgroundPending());
    EXPECT_EQ(5000u, view.LastPaintTick());
    view.InvalidateAll();
    EXPECT_TRUE(view.IsBackgroundPending());
    testenv::SetTicks(7000);
    // Printing does neither: the flag set by InvalidateAll stays, and the tick remains 5000
    // although the clock now says 7000.
    view.PaintForPrint(*canvas.dc, *canvas.mem, TRect(0, 0, 20, 20), true);
    EXPECT_TRUE(view.IsBackgroundPending());
    EXPECT_EQ(5000u, view.LastPaintTick());
    // Nothing is checked afterwards; the call just has to return with a window object that has no
    // real window.
    view.UpdateWindow();
}

} // namespace
