/*
 * Paints rectangular blocks in a numbered style and tells callers how wide each style's borders
 * are. The table BlockInfo ties a style number to its name, borders and painter, and the public
 * functions look things up there, forcing a bad number into range. InitBlockStyles may switch some
 * rows to gradient painters, so the same number can paint differently depending on a setting and
 * the display depth. The painters differ mainly in the colours and flags they hand to a few shared
 * helpers, which draw light and dark edges to make a block look raised or sunken.
 */
#include "document/block.h"
#include "document/palette.h"
#include "link/qvglobal.h"
#include "platform/tgdi.h"
#include "qv/qvassert.h"
#include <algorithm>
#include <cstring>

namespace {

// The row index is the style number, and InitBlockStyles assigns painters by the same index, so
// the order must not change. The plain painters set here allow painting before that call.
BlockInfoRow BlockInfo[BlockStyles] = {
    {"Normal", 6, 3, 6, 3, &PaintRaisedBlock},
    {"Inset", 3, 3, 3, 3, &PaintInsetBlock},
    {"Inset Transparent", 3, 3, 3, 3, &PaintInsetHollowBlock},
    {"Popout", 3, 3, 3, 3, &PaintPopoutBlock},
    {"Popout Transparent", 3, 3, 3, 3, &PaintPopoutHollowBlock},
};

// Numbers below 0 give the first style, and numbers past the end give the last.
int Clamp(int n) { return n < 0 ? 0 : (n >= BlockStyles ? BlockStyles - 1 : n); }

// Selects a pen and a brush for the life of the object.
class Tools {
public:
    Tools(HDC dc, HGDIOBJ pen, HGDIOBJ brush) : dc(dc)
    {
        oldPen = ::SelectObject(dc, pen);
        oldBrush = brush ? ::SelectObject(dc, brush) : nullptr;
    }
    ~Tools()
    {
        if (oldBrush) ::SelectObject(dc, oldBrush);
        if (oldPen) ::SelectObject(dc, oldPen);
    }
    Tools(const Tools&) = delete;
    Tools& operator=(const Tools&) = delete;

private:
    HDC dc;
    HGDIOBJ oldPen, oldBrush;
};

// A filled rectangle inside a frame of the given width and colour; with
// hollow the interior is left as it is.
void Framed(HDC dc, int left, int top, int right, int bottom, COLORREF fill, bool hollow, COLORREF frame,
            int width)
{
    // PS_INSIDEFRAME keeps a wide pen inside the rectangle; a solid pen 3 wide would be centred on
    // the edge and paint outside it.
    TPen pen(frame, width, PS_INSIDEFRAME);
    TBrush brush(fill);
    Tools tools(dc, pen, hollow ? ::GetStockObject(HOLLOW_BRUSH) : static_cast<HGDIOBJ>(brush));
    ::Rectangle(dc, left, top, right, bottom);
}

// The bottom and right edges: (left, bottom - 1) to (right - 1, bottom - 1)
// to (right - 1, top).
void BottomRight(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    // LineTo leaves out its end point, so the top right pixel keeps the colour of the frame drawn
    // before.
    TPen pen(colour, 1, PS_SOLID);
    Tools tools(dc, pen, nullptr);
    ::MoveToEx(dc, left, bottom - 1, nullptr);
    ::LineTo(dc, right - 1, bottom - 1);
    ::LineTo(dc, right - 1, top);
}

// Frames the whole block in one colour, then draws over the bottom and right edges in the other.
// Inset puts the shadow at top and left; otherwise the highlight goes there. The order matters,
// since the frame would cover the edges. The edge colours derive from edges, which may differ from
// the fill.
void Edged(HDC dc, int left, int top, int right, int bottom, COLORREF colour, COLORREF edges, bool hollow,
           bool inset)
{
    COLORREF hi, sh;
    HighlightShadowColors(edges, hi, sh);
    Framed(dc, left, top, right, bottom, colour, hollow, inset ? sh : hi, 1);
    BottomRight(dc, left, top, right, bottom, inset ? hi : sh);
}

void Gradient(HDC dc, int left, int top, int right, int bottom, COLORREF c1, COLORREF c2, COLORREF c3)
{
    if (right - left + bottom - top == 0) return;
    for (const GradientLine& l : GradientLines(left, top, right, bottom, c1, c2, c3)) {
        TPen pen(l.colour, 1, PS_SOLID);
        Tools tools(dc, pen, nullptr);
        ::MoveToEx(dc, l.x1, l.y1, nullptr);
        ::LineTo(dc, l.x2, l.y2);
    }
    {
        // The outline goes on after the diagonals, because LineTo omits their last pixels, which
        // lie on the top or right edge.
        TPen pen(c1, 1, PS_SOLID);
        Tools tools(dc, pen, nullptr);
        ::MoveToEx(dc, left, bottom - 1, nullptr);
        ::LineTo(dc, left, top);
        ::LineTo(dc, right - 1, top);
    }
    BottomRight(dc, left, top, right, bottom, c3);
}

} // namespace

std::vector<GradientLine> GradientLines(int left, int top, int right, int bottom, COLORREF c1, COLORREF c2,
                                        COLORREF c3)
{
    std::vector<GradientLine> lines;
    int w = right - left, h = bottom - top;
    int n = w + h;
    if (n <= 0) return lines;
    double cur[3] = {double(GetRValue(c1)), double(GetGValue(c1)), double(GetBValue(c1))};
    const double mid[3] = {double(GetRValue(c2)), double(GetGValue(c2)), double(GetBValue(c2))};
    const double end[3] = {double(GetRValue(c3)), double(GetGValue(c3)), double(GetBValue(c3))};
    double step[3];
    for (int k = 0; k < 3; ++k) step[k] = (mid[k] - cur[k]) * 2 / n;
    for (int i = 1; i <= n - 1; ++i) {
        // Halfway, the step is worked out afresh from the colour reached so far. With n = 10 and a
        // component going 0, 100, 200, the first step is 20 and gives 80 after four lines; the new
        // step is (200 - 80) * 2 / 10 = 24, and five more lines reach 200.
        if (i == n / 2)
            for (int k = 0; k < 3; ++k) step[k] = (end[k] - cur[k]) * 2 / n;
        for (int k = 0; k < 3; ++k) cur[k] += step[k];
        BYTE c[3];
        // With an odd n the second half has slightly more than n / 2 steps and can run past the
        // end colour, so the value is held within a byte.
        for (int k = 0; k < 3; ++k) c[k] = static_cast<BYTE>(std::min(255.0, std::max(0.0, cur[k])));
        GradientLine l;
        l.x1 = left + std::max(i - h, 0);
        l.y1 = std::min(top + i, bottom - 1);
        l.x2 = std::min(left + i, right - 1);
        l.y2 = top + std::max(i - w, 0);
        l.colour = PaletteRelative(RGB(c[0], c[1], c[2]));
        lines.push_back(l);
    }
    return lines;
}

void PaintRaisedBlock(HDC dc, int left, int top, int right, int bottom, COLORREF colour, COLORREF)
{
    COLORREF hi, sh;
    HighlightShadowColors(colour, hi, sh);
    Framed(dc, left, top, right, bottom, colour, false, hi, 3);
    TPen pen(sh, 1, PS_SOLID);
    Tools tools(dc, pen, nullptr);
    // Three nested bottom and right edges, each one pixel further in at both ends, so the shadow
    // meets the highlight frame in slanted corners.
    for (int i = 0; i < 3; ++i) {
        ::MoveToEx(dc, left + i, bottom - 1 - i, nullptr);
        ::LineTo(dc, right - 1 - i, bottom - 1 - i);
        ::LineTo(dc, right - 1 - i, top + i);
    }
}

void PaintInsetBlock(HDC dc, int l, int t, int r, int b, COLORREF colour, COLORREF)
{
    Edged(dc, l, t, r, b, colour, colour, false, true);
}
void PaintInsetHollowBlock(HDC dc, int l, int t, int r, int b, COLORREF colour, COLORREF background)
{
    // The interior is left showing what lies behind, so the edges are shaded from the background
    // and not from the block's colour.
    Edged(dc, l, t, r, b, colour, background, true, true);
}
void PaintPopoutBlock(HDC dc, int l, int t, int r, int b, COLORREF colour, COLORREF)
{
    Edged(dc, l, t, r, b, colour, colour, false, false);
}
void PaintPopoutHollowBlock(HDC dc, int l, int t, int r, int b, COLORREF colour, COLORREF background)
{
    Edged(dc, l, t, r, b, colour, background, true, false);
}

void PaintRaisedGradientBlock(HDC dc, int l, int t, int r, int b, COLORREF colour, COLORREF)
{
    COLORREF hi, sh;
    HighlightShadowColors(colour, hi, sh);
    // Runs from highlight at the top left through the block's colour to shadow at the bottom
    // right; the sunken painter passes the two ends the other way round.
    Gradient(dc, l, t, r, b, hi, colour, sh);
}

void PaintSunkenGradientBlock(HDC dc, int l, int t, int r, int b, COLORREF colour, COLORREF)
{
    COLORREF hi, sh;
    HighlightShadowColors(colour, hi, sh);
    Gradient(dc, l, t, r, b, sh, colour, hi);
}

void InitBlockStyles(int screenBits)
{
    // Puts the plain painters back first, so a repeated call also undoes gradients when the
    // setting has been turned off.
    BlockInfo[0].painter = &PaintRaisedBlock;
    BlockInfo[1].painter = &PaintInsetBlock;
    BlockInfo[2].painter = &PaintInsetHollowBlock;
    BlockInfo[3].painter = &PaintPopoutBlock;
    BlockInfo[4].painter = &PaintPopoutHollowBlock;
    if (!ReadSettingBool("PaintGradientBlocks", false)) return;
    // Zero or less means the caller does not know the depth, so the screen is asked.
    if (screenBits <= 0) {
        HDC screen = ::GetDC(nullptr);
        screenBits = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
        ::ReleaseDC(nullptr, screen);
    }
    if (screenBits <= 8) return;
    // Only the filled styles change, and only above 8 bits per pixel. The two transparent ones
    // keep their painters, since a gradient would cover their interior.
    BlockInfo[0].painter = &PaintRaisedGradientBlock;
    BlockInfo[3].painter = &PaintRaisedGradientBlock;
    BlockInfo[1].painter = &PaintSunkenGradientBlock;
}

void TermBlockStyles() {}

// Calls back in style number order, so the n-th name received belongs to style n, counting from 0.
void EnumBlockStyleNames(BlockNameFunc callback, void* data)
{
    PRECONDITION(callback);
    if (!callback) return;
    for (const BlockInfoRow& row : BlockInfo) callback(row.name, data);
}

const char* BlockStyleName(int n) { return BlockInfo[Clamp(n)].name; }

// Ignores case. A null or unknown name gives 0, which callers cannot tell from a real match with
// the first style.
int BlockStyleByName(const char* s)
{
    PRECONDITION(s != NULL);
    if (!s) return 0;
    for (int i = 0; i < BlockStyles; ++i)
        if (_stricmp(s, BlockInfo[i].name) == 0) return i;
    return 0;
}

void PaintBlock(int n, HDC dc, int left, int top, int right, int bottom, COLORREF colour, COLORREF background)
{
    if (dc) BlockInfo[Clamp(n)].painter(dc, left, top, right, bottom, colour, background);
}

void BlockBorders(int n, int& left, int& top, int& right, int& bottom)
{
    const BlockInfoRow& row = BlockInfo[Clamp(n)];
    left = row.left;
    top = row.top;
    right = row.right;
    bottom = row.bottom;
}

// The result reflects the table at this moment; a later InitBlockStyles may put another painter in
// the row.
BlockPainter BlockStylePainter(int n) { return BlockInfo[Clamp(n)].painter; }
