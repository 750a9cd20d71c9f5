// Control styles: the predefined looks of faders, knobs, buttons, LEDs,
// meters, text boxes, cross-hairs and status buttons, each an ordered list of
// value intervals, and the program's table of the built-in ones.
#pragma once
#include "document/interval.h"
#include "platform/rwcollect.h"
#include "platform/rwstring.h"
#include "platform/tgeometry.h"
#include <vector>
#include <windows.h>

class QVStyle : public RWCollectable {
public:
    QVStyle(const char* name, int number, int upRev);
    ~QVStyle() override;
    QVStyle(const QVStyle&) = delete;
    QVStyle& operator=(const QVStyle&) = delete;

    // The style owns the interval from now on.
    void AddInterval(QVInterval* interval);
    // How far a drag goes to sweep the whole value range.
    TSize GetExtent() const { return extent; }
    // The natural size, as the pieces grew it while they were built.
    TSize GetSize() const { return size; }
    void Paint(HDC dc, short value, int x, int y, const char* text, COLORREF colour, HDC memDC) const;
    // Whether a piece of the style draws the control's text itself.
    bool DrawsText() const;

    const RWCString& GetName() const { return name; }
    int GetNumber() const { return number; }
    int GetUpRev() const { return upRev; }
    const std::vector<QVInterval*>& Intervals() const { return intervals; }

    // What the pieces read and grow while the style is built.
    TSize& BuildSize() { return size; }
    TSize& BuildExtent() { return extent; }

private:
    std::vector<QVInterval*> intervals;
    RWCString name;
    TSize size;
    TSize extent;
    int number;
    int upRev;
};

enum { StyleTableRows = 100 };

struct StyleTableRow {
    int number;
    RWCString name;
    QVStyle* style;
};

typedef QVStyle* (*StyleFactory)(const char* name, int number);
typedef void (*StyleNameFunc)(const char* name, void* data);

void MakeSquareExtent(TSize& extent);
void RegisterStyle(StyleFactory factory, const char* name, int number);
void InitStyles();
void TermStyles();
QVStyle* GetStyle(int number);
int StyleNumberByName(const char* name);
void EnumStyleNames(StyleNameFunc callback, void* data);
// The row of the table, for looking at it; number limited to 0..99.
const StyleTableRow& StyleTableEntry(int number);

QVStyle* MakeButtonStyle(const char* name, int number, const char* pressed, const char* off, const char* on);
QVStyle* MakeTwoStateStyle(const char* name, int number, unsigned long flags, const char* bitmapA, short threshold,
                           const char* bitmapB, COLORREF keyColour, int upRev);

// The meter sets, in the order the table builds them.
enum MeterSet {
    MeterLevel,
    MeterPeak,
    MeterLevelTriColour,
    MeterPeakTriColour,
    MeterReduction,
    MeterGain,
    MeterLevelLinear,
    MeterPeakLinear,
};
QVStyle* MakeMeterStyle(const char* name, int number, MeterSet set, int xScale, int yScale, bool rotate);
