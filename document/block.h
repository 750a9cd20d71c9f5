// The five block styles: rectangles drawn with 3-D edges, optionally as a
// colour gradient, addressed by the small index pretty objects store.
#pragma once
#include <vector>
#include <windows.h>

typedef void (*BlockPainter)(HDC dc, int left, int top, int right, int bottom, COLORREF colour,
                             COLORREF background);

struct BlockInfoRow {
    const char* name;
    int left, top, right, bottom; // border widths in pixels
    BlockPainter painter;
};

enum { BlockStyles = 5 };

// Screen depth 0 asks the screen; the gradients need more than 8 bits.
void InitBlockStyles(int screenBits = 0);
void TermBlockStyles();

typedef void (*BlockNameFunc)(const char* name, void* data);
void EnumBlockStyleNames(BlockNameFunc callback, void* data);
const char* BlockStyleName(int n);
int BlockStyleByName(const char* s);
void PaintBlock(int n, HDC dc, int left, int top, int right, int bottom, COLORREF colour, COLORREF background);
void BlockBorders(int n, int& left, int& top, int& right, int& bottom);
BlockPainter BlockStylePainter(int n);

// The painters themselves.
void PaintRaisedBlock(HDC, int, int, int, int, COLORREF, COLORREF);
void PaintInsetBlock(HDC, int, int, int, int, COLORREF, COLORREF);
void PaintInsetHollowBlock(HDC, int, int, int, int, COLORREF, COLORREF);
void PaintPopoutBlock(HDC, int, int, int, int, COLORREF, COLORREF);
void PaintPopoutHollowBlock(HDC, int, int, int, int, COLORREF, COLORREF);
void PaintRaisedGradientBlock(HDC, int, int, int, int, COLORREF, COLORREF);
void PaintSunkenGradientBlock(HDC, int, int, int, int, COLORREF, COLORREF);

// One diagonal line of a gradient: from (x1, y1) to (x2, y2), end excluded.
struct GradientLine {
    int x1, y1, x2, y2;
    COLORREF colour;
};
// The diagonal lines of a gradient c1 -> c2 -> c3 over the rectangle.
std::vector<GradientLine> GradientLines(int left, int top, int right, int bottom, COLORREF c1, COLORREF c2,
                                        COLORREF c3);
