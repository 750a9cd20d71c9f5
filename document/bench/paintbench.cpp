// Paint and view-file timing of a large view: 10,000 objects (internal nodes
// and the wires between them), bands of labels, blocks and wireable parents
// with their nodes, and a band of faders, knobs, buttons, LEDs and meters, with the grid on, painted into a 32-bit memory
// bitmap, each beside the same GDI calls made directly in a plain loop; then
// the view saved and loaded beside writing and reading the same bytes with
// plain file calls. A second run routes the wires orthogonally. Each run
// also paints a full view window through the window's own paint (mapping to
// view units, off-screen bitmap) at 100 % and 175 %.
//   paintbench [rounds]
#include "document/bitmap.h"
#include "document/block.h"
#include "document/font.h"
#include "config/config.h"
#include "document/objctrl.h"
#include "document/objinode.h"
#include "document/objparnt.h"
#include "document/objprety.h"
#include "document/objwire.h"
#include "document/palette.h"
#include "document/style.h"
#include "document/qvwfile.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "edit/window.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "platform/tframe.h"
#include "platform/tdc.h"
#include "qv/qvini.h"
#include <chrono>
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The last source has no sink and no wire, so the count is 3334 + 3333 + 3333 = 10,000. The 240
// looks and 40 controls that BuildView adds come on top of that.
const int Pairs = 3334; // sources, sinks and wires: 10,000 objects
const int Columns = 40;
// Whole rows, one more than the division gives: 3334 / 40 = 83, so 84 rows of 20 and a margin of
// 40 make 1720.
const int NodesH = (Pairs / Columns + 1) * 20 + 40;
// Above the nodes: bands of a row of labels, of blocks and of wireable parents each.
const int LookBands = 2, LookBandH = 160, ControlBandH = 200, LooksH = LookBands * LookBandH + ControlBandH;
// Fader, knob, button, LED and meter styles, column by column.
const int ControlStyles[] = {2, 3, 10, 30, 41};
// With the constants above this is 4000 by 2240: 2 * 160 + 200 = 520 for the looks and controls,
// then 1720 for the nodes.
const int ViewW = Columns * 100, ViewH = LooksH + NodesH;
// A grey whose high byte 0x02 marks the COLORREF as palette-relative. BuildView gives it to the
// view and BarePaint fills with it, so both sides paint the same ground.
const COLORREF Background = 0x02BFBFBF;

// Seconds from a clock that does not jump when the system time is set; differences between two
// calls have a meaning, single values do not.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Returns milliseconds. The rounds must be at least 1, since the median is read from the list
// without a check; main refuses smaller counts.
double Median(int rounds, const std::function<void()>& fn)
{
    std::vector<double> t;
    fn(); // warm-up
    for (int i = 0; i < rounds; ++i) {
        double s = Now();
        // GDI may hold calls back in a batch, so the flush that follows has to come before the
        // second clock reading, or part of the drawing would go uncounted.
        fn();
        ::GdiFlush();
        t.push_back(Now() - s);
    }
    std::sort(t.begin(), t.end());
    // The middle of the sorted times, so a few slow rounds do not shift it: index 7 of 15. For an
    // even count it is the upper of the two middle ones.
    return t[t.size() / 2] * 1000.0;
}

// A 32-bit memory bitmap to paint on, with a second DC as the source of picture copies. The
// product paints through the TDC wrappers and BarePaint through the raw handles, so both reach the
// same pixels.
class Surface {
public:
    Surface(int w, int h)
    {
        BITMAPINFO bi;
        // Zeroing also sets the compression field to BI_RGB, plain uncompressed pixels.
        std::memset(&bi, 0, sizeof bi);
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        // A negative height makes the bitmap top-down, its first row in memory being y = 0.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        HDC screen = ::GetDC(nullptr);
        hdc = ::CreateCompatibleDC(screen);
        hmem = ::CreateCompatibleDC(screen);
        ::ReleaseDC(nullptr, screen);
        void* bits = nullptr;
        bmp = ::CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The DC's first bitmap is kept because a bitmap cannot be deleted while it is selected;
        // the destructor puts the old one back before deleting ours.
        old = ::SelectObject(hdc, bmp);
        dc.reset(new TDC(hdc));
        mem.reset(new TDC(hmem));
    }
    ~Surface()
    {
        // The wrappers go first, while the handles they were made from still exist.
        dc.reset();
        mem.reset();
        ::SelectObject(hdc, old);
        ::DeleteObject(bmp);
        ::DeleteDC(hdc);
        ::DeleteDC(hmem);
    }
    HDC hdc, hmem;
    std::unique_ptr<TDC> dc, mem;

private:
    HBITMAP bmp;
    HGDIOBJ old;
};

// The calls one paint makes, taken from the objects beforehand.
struct BareNode {
    int x, y, w, h;
    HBITMAP bitmap;
    int from; // where the picture starts in the bitmap
    // Room for seven digits and the end mark; BuildView numbers the nodes 1 to 99. It is empty for
    // the outer nodes of blocks, which show no number here.
    char number[8];
    // The number is centred between left and right and starts at top; BarePaint does not use the
    // bottom.
    RECT box;
};
struct BareWire {
    // The corners of an orthogonal route, or just the two ends of a straight wire.
    std::vector<POINT> points;
};
// Collect fills this by an initializer list in the order of the fields, so moving a field means
// changing that list too.
struct BareLook {
    RECT r;
    int block; // block style, or -1 for none
    COLORREF colour;
    int font;
    std::string text;
    // A control's picture: drawn by its style's own pieces on both sides.
    const QVStyle* style;
    // Used together with the style; Collect sets 0 when there is none.
    short value;
};

// Draws each look from the outside in: the block frame, then the control picture or the text in
// what the frame leaves free. DC settings are put back after each look, as later drawing in
// BarePaint shares the DC.
void BareLooks(HDC dc, HDC mem, const std::vector<BareLook>& looks)
{
    for (const BareLook& k : looks) {
        RECT r = k.r;
        if (k.block >= 0) {
            PaintBlock(k.block, dc, r.left, r.top, r.right, r.bottom, k.colour, Background);
            int l, t, rr, b;
            // The four border widths shrink the rectangle, so the content is placed inside the
            // frame and not over it.
            BlockBorders(k.block, l, t, rr, b);
            r.left += l;
            r.top += t;
            r.right -= rr;
            r.bottom -= b;
        }
        // The style receives the caption as well, which is why the DrawTextA call below is skipped
        // for styled looks.
        if (k.style) k.style->Paint(dc, k.value, r.left, r.top, k.text.c_str(), k.colour, mem);
        // DrawTextA computes its own positions and expects left and top alignment, whatever the DC
        // had before.
        UINT align = ::SetTextAlign(dc, TA_LEFT | TA_TOP);
        int mode = ::SetBkMode(dc, TRANSPARENT);
        HGDIOBJ oldFont = ::SelectObject(dc, FontHandle(k.font));
        COLORREF oldColour = ::SetTextColor(dc, k.colour);
        if (!k.style)
            ::DrawTextA(dc, k.text.data(), static_cast<int>(k.text.size()), &r, DT_NOPREFIX | DT_CENTER | DT_SINGLELINE);
        ::SetTextColor(dc, oldColour);
        ::SelectObject(dc, oldFont);
        ::SetBkMode(dc, mode);
        ::SetTextAlign(dc, align);
    }
}

// Paints back to front: ground, grid, looks, wires, nodes. What comes later covers or blends with
// what is there, so the order decides the picture.
void BarePaint(HDC dc, HDC mem, const RECT& r, const std::vector<BareNode>& nodes, const std::vector<BareWire>& wires,
               const std::vector<BareLook>& looks)
{
    HBRUSH brush = ::CreateSolidBrush(Background);
    // The old brush is selected again before ours is deleted, since GDI objects must not be
    // deleted while a DC uses them. The pens below follow the same rule.
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    ::PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(brush);
    int gx = GetGridX(), gy = GetGridY();
    // Dividing and multiplying rounds the start down to a grid line, so the dots keep their places
    // whatever the area: with a step of 16, a top of 100 starts at 96. Both steps must be above
    // zero.
    for (long y = r.top / gy * gy; y < r.bottom; y += gy)
        for (long x = r.left / gx * gx; x < r.right; x += gx) ::SetPixel(dc, x, y, PaletteBlack);
    BareLooks(dc, mem, looks);
    for (const BareWire& w : wires) {
        // Made and deleted per wire, so the cost of the pen is part of the bare time for each one.
        HPEN pen = ::CreatePen(PS_SOLID, 1, PaletteBlack);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        ::Polyline(dc, w.points.data(), static_cast<int>(w.points.size()));
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
    }
    // Each picture and the font selected when they change, as the nodes do.
    HGDIOBJ oldBmp = ::GetCurrentObject(mem, OBJ_BITMAP), oldFont = ::GetCurrentObject(dc, OBJ_FONT);
    for (const BareNode& n : nodes) {
        // Comparing with the current bitmap saves a selection when neighbours share one. SRCAND
        // then leaves the ground unchanged where the picture is white and black where it is black.
        if (::GetCurrentObject(mem, OBJ_BITMAP) != n.bitmap) ::SelectObject(mem, n.bitmap);
        ::BitBlt(dc, n.x, n.y, n.w, n.h, mem, n.from, 0, SRCAND);
        if (::GetCurrentObject(dc, OBJ_FONT) != FontHandle(2)) ::SelectObject(dc, FontHandle(2));
        COLORREF oldColour = ::SetTextColor(dc, PaletteBlack);
        int oldMode = ::SetBkMode(dc, TRANSPARENT);
        // With TA_CENTER the x passed to TextOutA is the middle of the number, hence the mean of
        // the box's left and right. TA_NOUPDATECP keeps the current position out of it.
        UINT oldAlign = ::SetTextAlign(dc, TA_CENTER | TA_TOP | TA_NOUPDATECP);
        ::TextOutA(dc, (n.box.left + n.box.right) / 2, n.box.top, n.number, static_cast<int>(std::strlen(n.number)));
        ::SetTextAlign(dc, oldAlign);
        ::SetBkMode(dc, oldMode);
        ::SetTextColor(dc, oldColour);
    }
    ::SelectObject(mem, oldBmp);
    ::SelectObject(dc, oldFont);
}

// Takes a node that belongs to a block or parent. It differs from the internal nodes in Collect by
// its empty number and a box without width.
BareNode BareOuterNode(QVNodeObject* n)
{
    BareNode b;
    TRect bounds = n->GetBounds();
    b.x = bounds.left;
    b.y = bounds.top;
    b.w = n->Width();
    b.h = n->Height();
    b.from = 0;
    b.bitmap = NodePictureSheet(n->GetBitmap(), b.from);
    // When no sheet handle comes back, the node's own bitmap is the source instead.
    if (!b.bitmap) b.bitmap = n->GetBitmap()->GetHandle();
    b.number[0] = '\0';
    b.box = RECT{b.x, b.y, b.x, b.y};
    return b;
}

// Replaces the three lists with what the view shows in r. It runs outside the timed part, so
// BarePaint pays for the drawing calls alone. Bitmaps and styles are kept as handles and pointers,
// not copies, so the lists are good only while those exist.
void Collect(QVView& view, const RECT& r, std::vector<BareNode>& nodes, std::vector<BareWire>& wires,
             std::vector<BareLook>& looks)
{
    nodes.clear();
    wires.clear();
    looks.clear();
    for (QVObject* o : view.Objects()) {
        if (auto* p = dynamic_cast<QVPrettyObject*>(o)) {
            // The outer nodes are tested one by one, before the object's own bounds: a node may
            // lie in the area when the test of its owner fails.
            QVObjectList outer;
            p->CollectNodes(outer);
            for (QVObject* x : outer)
                if (x->IntersectsRect(r.left, r.top, r.right, r.bottom))
                    nodes.push_back(BareOuterNode(static_cast<QVNodeObject*>(x)));
            if (!o->IntersectsRect(r.left, r.top, r.right, r.bottom)) continue;
            TRect bounds = p->GetBounds();
            // Both the flag and a style are needed; otherwise the look is drawn as text, with a
            // null style and the value 0.
            const bool styled = (p->GetFlags() & PrettyStyle) && p->GetStyle();
            // The text is copied into the look's own string, so it does not depend on the object's
            // display text afterwards.
            BareLook k = {{bounds.left, bounds.top, bounds.right, bounds.bottom},
                          (p->GetFlags() & PrettyBlock) ? p->GetBlockStyle() : -1,
                          p->GetColor(),
                          FontLimit(p->GetFont()),
                          p->GetDisplayText().data(),
                          styled ? p->GetStyle() : nullptr,
                          styled ? p->GetValue() : short(0)};
            looks.push_back(k);
            continue;
        }
        if (!o->IntersectsRect(r.left, r.top, r.right, r.bottom)) continue;
        if (auto* n = dynamic_cast<QVInternalNodeObject*>(o)) {
            BareNode b;
            TRect bounds = n->GetBounds();
            b.x = bounds.left;
            b.y = bounds.top;
            b.w = n->Width();
            b.h = n->Height();
            b.from = 0;
            b.bitmap = NodePictureSheet(n->GetBitmap(), b.from);
            if (!b.bitmap) b.bitmap = n->GetBitmap()->GetHandle();
            std::snprintf(b.number, sizeof b.number, "%i", n->GetNodeNumber());
            // Measured with font 2, the one BarePaint selects for the numbers; the two must stay
            // the same or the numbers move.
            b.box = n->NumberBox(FontTextMetric(2).tmHeight);
            nodes.push_back(b);
        } else if (auto* w = dynamic_cast<QVWireObject*>(o)) {
            BareWire b;
            // A null route means a straight wire, drawn from its start to its end.
            if (const QVWireObject::OrthoParms* route = w->Route()) b.points.assign(route->points, route->points + route->count);
            else b.points = {w->StartPoint(), w->EndPoint()};
            wires.push_back(b);
        }
    }
}

// Returns a new view that the caller owns. Pair 41, for example, falls in column 1, row 1: source
// at (100, 550) with id 83, sink at (160, 562) with id 84, and a wire naming both ids.
QVView* BuildView()
{
    QVView* view = new QVView;
    view->SetName("Paint benchmark");
    view->SetBackgroundColor(Background);
    QVObjectList list;
    QVRegTable ids;
    for (int i = 0; i < Pairs; ++i) {
        int col = i % Columns, row = i / Columns;
        QVInternalNodeObject* src = QVInternalNodeObject::CreateAudioOutput();
        // A fresh node goes from id 0 to its own. Sources get odd ids and sinks even ones, so none
        // repeats and a wire's ends follow from i.
        ChangeIdInfo a = {RegKindNode, 1, 0, 2 * i + 1};
        src->ChangeId(&a);
        src->SetNodeNumber(static_cast<short>(i % 99 + 1));
        MoveInfo at = {1, col * 100, LooksH + row * 20 + 10, 1, 1, 0};
        src->Move(&at);
        list.append(src);
        if (i == Pairs - 1) break; // one source stands alone: 10,000 in all
        QVInternalNodeObject* dst = QVInternalNodeObject::CreateAudioInput();
        ChangeIdInfo b = {RegKindNode, 1, 0, 2 * i + 2};
        dst->ChangeId(&b);
        dst->SetNodeNumber(static_cast<short>(i % 99 + 1));
        // The sinks sit 0, 6 or 12 lower than their sources, so a third of the wires run level and
        // the others do not.
        MoveInfo to = {1, col * 100 + 60, LooksH + row * 20 + 10 + (i % 3) * 6, 1, 1, 0};
        dst->Move(&to);
        list.append(dst);
        list.append(new QVWireObject(2 * i + 1, 2 * i + 2));
    }
    // The looks: labels, blocks and wireable parents with two nodes a side.
    for (int band = 0; band < LookBands; ++band) {
        long top = band * LookBandH;
        for (int col = 0; col < Columns; ++col) {
            char text[16];
            std::snprintf(text, sizeof text, "Label %i", band * Columns + col + 1);
            auto* label = dynamic_cast<QVPrettyObject*>(CreateShortHand(11));
            label->SetCaption(text);
            label->Place(col * 100 + 10, top + 10);
            list.append(label);
            auto* block = dynamic_cast<QVPrettyObject*>(CreateShortHand(50));
            // PrettyBlock makes Collect record the block style, and with it BareLooks draws a
            // frame.
            block->SetFlags(PrettyText | PrettyBlock);
            block->SetFont(1);
            block->SetCaption("Block");
            block->SetColor(0x02008000);
            block->Place(col * 100 + 20, top + 40);
            list.append(block);
            auto* parent = dynamic_cast<QVHierarchialParentObject*>(CreateShortHand(51));
            parent->SetCaption("Parent");
            parent->SetColor(0x02800000);
            parent->SetCount(0, 2);
            parent->SetCount(2, 2);
            parent->Place(col * 100 + 20, top + 90);
            list.append(parent);
        }
    }
    // The controls: fader, knob, button, LED and meter, at a value each.
    for (int col = 0; col < Columns; ++col) {
        auto* c = dynamic_cast<QVControlObject*>(CreateShortHand(60));
        // The five styles repeat across 40 columns, eight of each: column 7 takes entry 2, style
        // 10, the one that becomes a button below.
        int style = ControlStyles[col % 5];
        c->SetFlags(PrettyStyle);
        c->SetStyle(GetStyle(style));
        c->SetControlFlags(style == 10 ? ControlButton : ControlGesture);
        // The last two numbers together differ for each control: column 7 gets 2 and 3, column 39
        // gets 8 and 5.
        c->SetIds(0, 0, 1 + col / 5, 1 + col % 5);
        // The highest value is 39 * 800 = 31200, inside the range of a short. From 42 columns on
        // it would no longer fit.
        c->SetRawValue(static_cast<short>(col * 800));
        c->Place(col * 100 + 10, LookBands * LookBandH + 10);
        list.append(c);
    }
    view->InsertObjects(list);
    return view;
}

double FileMs(int rounds, const std::function<void()>& fn) { return Median(rounds, fn); }

// Replaces any earlier file of that name. Empty bytes leave an empty file, which is how main makes
// its qv.ini.
void PlainWrite(const std::string& name, const std::string& bytes)
{
    HANDLE f = ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    ::CloseHandle(f);
}

std::string PlainRead(const std::string& name)
{
    HANDLE f = ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Sized from the file first, so a single read fetches it whole. The file must exist.
    std::string bytes(::GetFileSize(f, nullptr), '\0');
    DWORD done = 0;
    ::ReadFile(f, &bytes[0], static_cast<DWORD>(bytes.size()), &done, nullptr);
    ::CloseHandle(f);
    return bytes;
}

// The file operations a save of the container makes, with plain calls and
// the bytes already in memory: read the old header, move the old file to its
// backup name, create the file with a bare header, append the section, write
// the header back in place.
void PlainSaveSteps(const std::string& name, const std::string& backup, const std::string& bytes)
{
    // The bytes passed in must be at least this long, since the length of the section is found by
    // subtraction.
    const DWORD headerSize = 596;
    char header[headerSize];
    DWORD done = 0;
    HANDLE f = ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A missing file skips the backup. The old backup is deleted first because MoveFileA does not
    // overwrite.
    if (f != INVALID_HANDLE_VALUE) {
        ::ReadFile(f, header, headerSize, &done, nullptr);
        ::CloseHandle(f);
        ::DeleteFileA(backup.c_str());
        ::MoveFileA(name.c_str(), backup.c_str());
    }
    f = ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ::WriteFile(f, bytes.data(), headerSize, &done, nullptr);
    ::CloseHandle(f);
    // Opened for appending, the write lands after the header without a seek.
    f = ::CreateFileA(name.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ::WriteFile(f, bytes.data() + headerSize, static_cast<DWORD>(bytes.size() - headerSize), &done, nullptr);
    ::CloseHandle(f);
    // OPEN_EXISTING keeps the contents and the position starts at 0, so this write replaces the
    // header and leaves the section alone.
    f = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ::WriteFile(f, bytes.data(), headerSize, &done, nullptr);
    ::CloseHandle(f);
}

// And those of a load: read the header, then open the section and read it.
std::string PlainLoadSteps(const std::string& name)
{
    const DWORD headerSize = 596;
    char header[headerSize];
    DWORD done = 0;
    HANDLE f = ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ::ReadFile(f, header, headerSize, &done, nullptr);
    ::CloseHandle(f);
    f = ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD size = ::GetFileSize(f, nullptr);
    // The result holds the section without the header; a file no longer than the header gives an
    // empty string.
    std::string bytes(size > headerSize ? size - headerSize : 0, '\0');
    ::SetFilePointer(f, static_cast<LONG>(headerSize), nullptr, FILE_BEGIN);
    ::ReadFile(f, &bytes[0], static_cast<DWORD>(bytes.size()), &done, nullptr);
    ::CloseHandle(f);
    return bytes;
}

// A box would wait for a click that never comes: its text goes to the output.
int PrintBox(HWND, const char* text, const char* caption, UINT)
{
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    // Callers see the answer of a user who pressed OK, and the run goes on.
    return IDOK;
}

// The ratio is product over bare, so 1.00 means no cost beyond the plain calls. The goal is
// printed for the reader and does not affect the exit code.
void Report(const char* what, double product, double bare, double goal)
{
    std::printf("%-28s %9.2f ms   bare %9.2f ms   ratio %5.2f (goal: at most %.2f)\n", what, product, bare,
                product / bare, goal);
}

// A view window filling a desktop-sized frame: its WM_PAINT of the whole
// client area, and RedrawViewRect of it (always through the off-screen bitmap).
void WindowPaintRuns(QVView& view, int rounds)
{
    TFrameWindow host(nullptr, "paintbench");
    host.Attr.Style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    host.Attr.X = host.Attr.Y = 0;
    host.Attr.W = ::GetSystemMetrics(SM_CXSCREEN);
    host.Attr.H = ::GetSystemMetrics(SM_CYSCREEN);
    // Without a window the function returns and its lines are left out of the output; the other
    // measurements still run.
    if (!host.Create()) return;
    QVWindow* w = new QVWindow(&host, &view, nullptr);
    if (!w->Create()) return;
    TRect c = host.GetClientRect();
    ::SetWindowPos(w->HWindow, nullptr, 0, 0, c.Width(), c.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    for (unsigned long zoom : {629ul, 626ul}) {
        QVUserCommand command(zoom);
        w->CmZoom(command);
        // The zoom changes how much of the view fits, so the scroller is brought up to date before
        // the client area is measured.
        w->AdjustScroller();
        TRect client = w->GetClientRect();
        // Invalidating alone would leave the WM_PAINT waiting in the queue; UpdateWindow has it
        // handled at once, inside the timed call.
        double paint = Median(rounds, [&] {
            ::InvalidateRect(w->HWindow, nullptr, FALSE);
            ::UpdateWindow(w->HWindow);
        });
        double redraw = Median(rounds, [&] { w->RedrawViewRect(w->ClientRectToView(client)); });
        std::printf("window paint at %3d%% (%d x %d): WM_PAINT %7.2f ms, off-screen redraw %7.2f ms (goal: under a 16 ms frame)\n",
                    CurrentZoom().percent, client.Width(), client.Height(), paint, redraw);
    }
    // Sends the first of the two zoom commands again, so the zoom chosen last does not carry over
    // into the next run.
    QVUserCommand unity(629);
    w->CmZoom(unity);
    // The window is taken down here while the view still exists; main goes on to save that view.
    host.Destroy(0);
    TApplication::DeleteCondemned();
}

} // namespace

int main(int argc, char** argv)
{
    // The bench's own folder, before the program folder is set to a scratch one.
    const std::string own = seam::ProgramFolder();
    // Text that is no number gives 0 and ends with code 2, before any folder or file is made.
    int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    if (rounds < 1) return 2;
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    char name[64];
    // The process id keeps the folders of two benches running at once apart.
    std::snprintf(name, sizeof name, "paintbench_%lu\\", ::GetCurrentProcessId());
    std::string folder = std::string(temp) + name;
    ::CreateDirectoryA(folder.c_str(), nullptr);
    // Set before the first ini write, so the settings below go to the scratch folder and not
    // beside the bench.
    seam::SetProgramFolder(folder);
    seam::SetMessageBox(&PrintBox);
    PlainWrite(folder + "qv.ini", "");
    // The bitmaps and the font come from the program folder next to the bench's own; own has to
    // end in a backslash for this to work.
    std::string program = own + "..\\program\\";
    IniWriteString("Directories", "BitmapPath", (program + "Bmps\\").c_str());
    IniWriteString("Tolmir", "ShowGrid", "True");
    InitBitMapCache();
    InitFonts((program + "morlan.fon").c_str());
    InitBlockStyles();
    InitStyles();
    InitViewModes(); // the view's own class row, and the grid settings

    for (int ortho = 0; ortho < 2; ++ortho) {
        // Written before InitObjectModules, which runs anew in each round, so that the modules
        // start with this round's setting.
        IniWriteString("Tolmir", "OrthoWiring", ortho ? "True" : "False");
        InitObjectModules();
        std::unique_ptr<QVView> view(BuildView());
        // Controls are shown only in a configuration's view.
        QVConfig table("bench.qvw");
        RegisterInfo record = {&table, nullptr, nullptr, 0, 0, 0};
        view->Attach(&record);
        view->WindowOpened();
        std::printf("%zu objects, grid on, OrthoWiring %s\n", view->Objects().entries(), ortho ? "on" : "off");

        Surface surface(ViewW, ViewH);
        std::vector<BareNode> nodes;
        std::vector<BareWire> wires;
        std::vector<BareLook> looks;
        // The window covers the 520 of looks and controls and the first 504 of nodes, about 25
        // rows by 13 columns of pairs.
        const RECT window = {0, 0, 1280, 1024}, whole = {0, 0, ViewW, ViewH};
        for (const RECT* r : {&window, &whole}) {
            TRect update(r->left, r->top, r->right, r->bottom);
            double product = Median(rounds, [&] { view->Paint(*surface.dc, *surface.mem, update); });
            // Collected for the same rectangle the product has just painted, so both sides draw
            // the same objects.
            Collect(*view, *r, nodes, wires, looks);
            double bare = Median(rounds, [&] { BarePaint(surface.hdc, surface.hmem, *r, nodes, wires, looks); });
            Report(r == &window ? "repaint of 1280 x 1024:" : "paint of the whole view:", product, bare, 1.5);
            if (r == &window)
                std::printf("  (%zu nodes, %zu wires and %zu looks in the window; goal: well under a 16 ms frame)\n",
                            nodes.size(), wires.size(), looks.size());
        }
        WindowPaintRuns(*view, rounds);

        std::string file = folder + "bench.qvw", plain = folder + "plain.qvw";
        // Median's warm-up call already leaves a file, so every timed save replaces an existing
        // one, backup included.
        double save = FileMs(rounds, [&] { SaveViewFile(file.c_str(), view.get(), nullptr); });
        // The plain side writes and reads exactly the bytes the save produced, so the sizes match.
        std::string bytes = PlainRead(file);
        double write = FileMs(rounds, [&] { PlainWrite(plain, bytes); });
        Report("save to a view file:", save, write, 2.0);
        // Deleting the loaded view is part of the measured time.
        double load = FileMs(rounds, [&] { delete LoadViewFile(file.c_str(), false); });
        double read = FileMs(rounds, [&] { PlainRead(plain); });
        Report("load from a view file:", load, read, 2.0);
        std::printf("  (%zu bytes)\n", bytes.size());
        // The plain side above is one open and one transfer; the container's
        // save also backs up, creates, appends and rewrites the header, and its
        // load opens twice. The same steps with plain calls, for comparison.
        std::string plainBak = folder + "plain.BAK";
        double saveSteps = FileMs(rounds, [&] { PlainSaveSteps(plain, plainBak, bytes); });
        double loadSteps = FileMs(rounds, [&] { PlainLoadSteps(plain); });
        std::printf("  beside the same file steps with plain calls: save %.2f ms (ratio %.2f), load %.2f ms (ratio %.2f)\n",
                    saveSteps, save / saveSteps, loadSteps, load / loadSteps);
        ::DeleteFileA(plainBak.c_str());
        ::DeleteFileA(file.c_str());
        ::DeleteFileA(plain.c_str());
        // The save's backup has to go too: RemoveDirectoryA at the end removes only an empty
        // folder.
        std::string bak = folder + "bench.BAK";
        ::DeleteFileA(bak.c_str());
        // The table was declared after the view and is destroyed before it, so the view must let
        // go of it here.
        view->Detach();
        ExitObjectModules();
    }
    TermViewModes();
    TermStyles();
    TermFonts();
    TermBlockStyles();
    TermBitMapCache();
    ::DeleteFileA((folder + "qv.ini").c_str());
    ::RemoveDirectoryA(folder.c_str());
    return 0;
}
