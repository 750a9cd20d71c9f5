// Value intervals: the drawing pieces of a control style. Each is active for
// the values lo..hi and draws a picture, a sliding cap, a needle, a text, a
// block, a pie, a growing bar or a moving line for the value it is offered.
#pragma once
#include "platform/rwcollect.h"
#include "platform/rwstring.h"
#include "platform/tgeometry.h"
#include <windows.h>

class QVBitMap;

// One painting of one control, offered to every interval of its style.
struct IntervalPaintInfo {
    HDC dc;
    HDC memDC; // scratch context for bitmap transfers
    int x, y;  // the control's top-left corner
    short value;
    RWCString text;
    COLORREF colour; // the control's, palette-relative
};

// Interval flags.
enum {
    IF_COLOURMASK = 0x07, // 0 none, 1 own, 2 control's, 3 its contrast, 4 its dark shade
    IF_LEFT = 0x08, // with IF_RIGHT as well: left (likewise IF_TOP over IF_BOTTOM)
    IF_RIGHT = 0x10,
    IF_TOP = 0x20,
    IF_BOTTOM = 0x40,
    IF_HORIZONTAL = 0x80,
    IF_RAISED = 0x200,
    IF_OUTLINE = 0x400,
    IF_EDGEMASK = 0x600,
};

class QVInterval : public RWCollectable {
public:
    QVInterval(short lo, short hi, unsigned long flags, TSize& size, COLORREF colour);
    ~QVInterval() override;
    QVInterval(const QVInterval&) = delete;
    QVInterval& operator=(const QVInterval&) = delete;

    // Paints the interval when the record's value lies in lo..hi.
    static void PaintIfInRange(QVInterval* interval, const IntervalPaintInfo& info);
    virtual void Paint(const IntervalPaintInfo& info);

    short Lo() const { return lo; }
    short Hi() const { return hi; }
    unsigned long Flags() const { return flags; }
    COLORREF Colour() const { return colour; }

protected:
    int ColourMode() const { return int(flags & IF_COLOURMASK); }
    // The needle's, pie's and cross-hair's rule: the control's colour in mode
    // 2, the own colour otherwise.
    COLORREF OwnOrRecordColour(const IntervalPaintInfo& info) const;
    // start + (end - start) * (value - lo) / (hi - lo) in double precision.
    double Interpolate(double start, double end, short value) const;

    short lo, hi;
    unsigned long flags;
    COLORREF colour;
};

class QVPictureInterval : public QVInterval {
public:
    QVPictureInterval(short lo, short hi, unsigned long flags, TSize& size, const char* bitmapName,
                      COLORREF keyColour, COLORREF colour);
    ~QVPictureInterval() override;
    void Paint(const IntervalPaintInfo& info) override;
    QVBitMap* GetBitMap() const { return bitmap; }
    TPoint Offset() const { return TPoint(offsetX, offsetY); }

private:
    QVBitMap* bitmap;
    int offsetX, offsetY;
};

class QVMovingPictureInterval : public QVInterval {
public:
    QVMovingPictureInterval(short lo, short hi, unsigned long flags, TSize& size, TSize& extent, int margin,
                            const char* bitmapName, COLORREF keyColour, COLORREF colour);
    ~QVMovingPictureInterval() override;
    void Paint(const IntervalPaintInfo& info) override;
    QVBitMap* GetBitMap() const { return bitmap; }
    TPoint AtHi() const { return TPoint(hiX, hiY); }
    TPoint AtLo() const { return TPoint(loX, loY); }
    // Where the picture's top-left corner goes for the value, x and y included.
    TPoint Position(const IntervalPaintInfo& info) const;

private:
    QVBitMap* bitmap;
    int hiX, hiY;
    int loX, loY;
};

class QVTextInterval : public QVInterval {
public:
    QVTextInterval(short lo, short hi, unsigned long flags, TSize& size, unsigned short font, int margin,
                   int fieldWidth, COLORREF colour);
    void Paint(const IntervalPaintInfo& info) override;
    TRect Rect() const { return TRect(left, top, right, bottom); }
    unsigned long Format() const { return format; }
    int FieldWidth() const { return fieldWidth; }
    unsigned short Font() const { return font; }

private:
    unsigned short font;
    int left, top, right, bottom;
    unsigned long format;
    int fieldWidth;
};

class QVBlockInterval : public QVInterval {
public:
    QVBlockInterval(short lo, short hi, unsigned long flags, TSize& size, int edgeWidth, COLORREF colour);
    void Paint(const IntervalPaintInfo& info) override;
    int EdgeWidth() const { return edgeWidth; }
    TSize Size() const { return TSize(width, height); }

private:
    int edgeWidth;
    int width, height;
};

class QVNeedleInterval : public QVInterval {
public:
    QVNeedleInterval(short lo, short hi, unsigned long flags, TSize& size, int angleLo, int angleHi, int word,
                     int margin, COLORREF colour);
    void Paint(const IntervalPaintInfo& info) override;
    TPoint Centre() const { return TPoint(centreX, centreY); }
    int Radius() const { return radius; }
    // The needle's far end for the value, x and y included.
    TPoint End(const IntervalPaintInfo& info) const;

private:
    int centreX, centreY;
    int angleLo, angleHi;
    int radius;
    int word; // kept; the needle is always 2 pixels wide
};

class QVPieInterval : public QVInterval {
public:
    QVPieInterval(short lo, short hi, unsigned long flags, TSize& size, int startAngle, int angleLo, int angleHi,
                  int margin, COLORREF colour);
    void Paint(const IntervalPaintInfo& info) override;
    TRect Rect() const { return TRect(left, top, right, bottom); }

private:
    int left, top, right, bottom;
    int startAngle, angleLo, angleHi;
};

class QVMovingRectangleInterval : public QVInterval {
public:
    QVMovingRectangleInterval(short lo, short hi, unsigned long flags, TSize& size, const TRect& atLo,
                              const TRect& atHi, int xScale, int yScale, bool rotate, COLORREF colour);
    void Paint(const IntervalPaintInfo& info) override;
    TRect AtLo() const { return TRect(loLeft, loTop, loRight, loBottom); }
    TRect AtHi() const { return TRect(hiLeft, hiTop, hiRight, hiBottom); }
    // The rectangle drawn for the value, x and y included.
    TRect RectFor(const IntervalPaintInfo& info) const;
    COLORREF ColourFor(const IntervalPaintInfo& info) const;

private:
    int loLeft, loTop, loRight, loBottom;
    int hiLeft, hiTop, hiRight, hiBottom;
};

class QVCrosshairInterval : public QVInterval {
public:
    QVCrosshairInterval(short lo, short hi, unsigned long flags, TSize& size, TSize& extent, COLORREF colour);
    void Paint(const IntervalPaintInfo& info) override;
    // The line drawn for the value, x and y included.
    void Line(const IntervalPaintInfo& info, TPoint& from, TPoint& to) const;
};

// The text as it stands in a field of n characters: a longer text loses its
// unit (or is cut), a shorter one is centred with the extra blank in front.
RWCString FitIntervalText(const char* text, int n);
// The DrawText format of a text interval's placement flags.
unsigned long IntervalTextFormat(unsigned long flags);
