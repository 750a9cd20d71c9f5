/*
 * Draws a rectangle object as up to four layers, back to front: block frame, bitmap, style picture
 * and text, each switched by a bit in flags. GetNaturalSize measures the same layers that Paint
 * draws, and both rely on TextIndent and GetDisplayText, so a change to one usually needs the
 * matching change in the other. Edits that can alter the size, from AccessText or the property
 * editor, store their fields first, then call UpdateSize and Invalidate. The object holds one
 * counted reference to its bitmap, while the style is a plain shared pointer that is not released
 * here. A plain subclass registers three ready-made starting states.
 */
#include "document/objprety.h"
#include "document/bitmap.h"
#include "document/block.h"
#include "document/editsvc.h"
#include "document/font.h"
#include "document/palette.h"
#include "document/style.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "link/shellsvc.h"
#include "platform/tdc.h"
#include "qv/qvassert.h"
#include <algorithm>
#include <cstring>

namespace {
const COLORREF KeyWhite = 0x00FFFFFF;

// Clamps to the 16 bits an attribute holds: 40000 is stored as 32767, where a bare cast would wrap
// it to -25536.
short Stored(long v) { return static_cast<short>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }
} // namespace

// Measures text line by line on the screen's device context, taking the widest line and the sum of
// the heights. Null counts as empty text. A trailing newline adds a line: "AB\n" is two lines
// high.
TSize MeasureDisplayText(const char* text, int font)
{
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, FontHandle(FontLimit(font)));
    long width = 0, height = 0;
    const char* p = text ? text : "";
    for (;;) {
        const char* end = std::strchr(p, '\n');
        size_t n = end ? size_t(end - p) : std::strlen(p);
        SIZE s = {0, 0};
        // An empty line has no extent of its own, so "!" stands in and gives it a normal line
        // height. Empty text is therefore as wide as one "!", not zero.
        if (n == 0) ::GetTextExtentPoint32A(dc, "!", 1, &s);
        else ::GetTextExtentPoint32A(dc, p, static_cast<int>(n), &s);
        // One extra unit per character is added as slack: a line of 10 characters measuring 60
        // counts as 70.
        width = std::max(width, static_cast<long>(s.cx) + static_cast<long>(n));
        height += s.cy;
        if (!end) break;
        p = end + 1;
    }
    // The previous font goes back before the shared screen context is released.
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return TSize(width, height);
}

QVPrettyObject::QVPrettyObject()
    : flags(PrettyText), style(nullptr), bitmap(nullptr), colour(PaletteBlack), font(0), blockStyle(0), justify(0),
      textColorMode(0), fixedWidth(0), fixedHeight(0)
{
}

QVPrettyObject::~QVPrettyObject()
{
    if (bitmap) ReleaseBitMap(bitmap);
}

// Takes over the caller's reference instead of adding one. The old bitmap is released first, so
// passing the bitmap already held needs a reference of its own.
void QVPrettyObject::SetBitmap(QVBitMap* b)
{
    if (bitmap) ReleaseBitMap(bitmap);
    bitmap = b;
}

// Writes a layer's details only while that layer is switched on, so the font of hidden text or the
// style of a hidden block is not kept. The caption is saved whenever it is not null, even with
// text off.
void QVPrettyObject::SaveAttributes(SaveInfo* info)
{
    QVRectangleObject::SaveAttributes(info);
    // The cast keeps all 16 bits: 0x8000 is written as -32768, and RestoreAttribute casts it back
    // to 0x8000.
    SaveShortAttr(info, AttrPrettyFlags, static_cast<short>(flags));
    if (!caption.isNull()) SaveTextAttr(info, AttrPrettyCaption, caption);
    if ((flags & PrettyStyle) && style) SaveShortAttr(info, AttrPrettyStyle, static_cast<short>(style->GetNumber()));
    if ((flags & PrettyBitmap) && bitmap) SaveTextAttr(info, AttrPrettyBitmap, bitmap->GetName());
    // Black is the constructor's value, so leaving it out still restores correctly into a new
    // object.
    if (colour != PaletteBlack) SaveColorAttr(info, AttrPrettyColor, colour);
    if (flags & PrettyText) {
        SaveShortAttr(info, AttrPrettyFont, static_cast<short>(font));
        SaveShortAttr(info, AttrPrettyJustify, Stored(justify));
        SaveShortAttr(info, AttrPrettyTextMode, Stored(textColorMode));
    }
    if (flags & PrettyBlock) SaveShortAttr(info, AttrPrettyBlockStyle, static_cast<short>(blockStyle));
    if (flags & PrettyFixedSize) SavePairAttr(info, AttrPrettyFixedSize, Stored(fixedWidth), Stored(fixedHeight));
}

// Each id fills its own field, and ids not listed here go to the base class. Styles come back by
// number and bitmaps by name, matching what SaveAttributes wrote.
void QVPrettyObject::RestoreAttribute(short id, RestoreInfo* info)
{
    PRECONDITION(info);
    short a, b;
    switch (id) {
    case AttrPrettyFlags: flags = static_cast<unsigned short>(RestoreShort(info)); break;
    case AttrPrettyCaption: caption = RestoreText(info); break;
    case AttrPrettyStyle: style = ::GetStyle(RestoreShort(info)); break;
    case AttrPrettyBitmap: {
        RWCString name = RestoreText(info);
        // The reference from GetBitMap passes straight to SetBitmap, which also drops any bitmap
        // restored earlier.
        SetBitmap(GetBitMap(name.data(), KeyWhite));
        break;
    }
    case AttrPrettyColor: colour = RestoreColor(info); break;
    case AttrPrettyFont: font = static_cast<unsigned short>(RestoreShort(info)); break;
    case AttrPrettyJustify: justify = RestoreShort(info); break;
    case AttrPrettyTextMode: textColorMode = RestoreShort(info); break;
    case AttrPrettyBlockStyle: blockStyle = static_cast<unsigned short>(RestoreShort(info)); break;
    case AttrPrettyFixedSize:
        RestorePair(info, a, b);
        fixedWidth = a;
        fixedHeight = b;
        break;
    default: QVRectangleObject::RestoreAttribute(id, info);
    }
}

// The base part is copied before the type is checked, and copying onto itself stops after that
// part.
QVObject* QVPrettyObject::CopyTo(QVObject* other)
{
    QVRectangleObject::CopyTo(other);
    QVPrettyObject* p = dynamic_cast<QVPrettyObject*>(other);
    PRECONDITION(p != NULL);
    if (!p || p == this) return other;
    p->flags = flags;
    p->caption = caption;
    p->style = style;
    // The new reference is taken before SetBitmap releases the target's old one, so the count
    // cannot drop to zero in between when both objects share a bitmap.
    p->SetBitmap(bitmap ? AddRefBitMap(bitmap) : nullptr);
    p->colour = colour;
    p->font = font;
    p->blockStyle = blockStyle;
    p->justify = justify;
    p->textColorMode = textColorMode;
    p->fixedWidth = fixedWidth;
    p->fixedHeight = fixedHeight;
    return other;
}

// Later layers cover earlier ones, so the order matters. Without a device context nothing is
// drawn.
void QVPrettyObject::Paint(PaintInfo* info)
{
    if (!info || !info->dc) return;
    HDC dc = *info->dc;
    HDC mem = info->memdc ? static_cast<HDC>(*info->memdc) : nullptr;
    TRect r = GetBounds();
    if (flags & PrettyBlock) {
        PaintBlock(blockStyle, dc, r.left, r.top, r.right, r.bottom, colour, info->background);
        // The later layers are drawn inside the block's borders, so r shrinks by them.
        // GetNaturalSize adds the same borders back.
        int l, t, rr, b;
        BlockBorders(blockStyle, l, t, rr, b);
        r.left += l;
        r.top += t;
        r.right -= rr;
        r.bottom -= b;
    }
    if ((flags & PrettyBitmap) && bitmap) {
        // A fixed size stretches the bitmap to fill the remaining rectangle. Otherwise it is drawn
        // from the top left corner without being given a target size.
        if (flags & PrettyFixedSize) StretchBitMap(bitmap, dc, r.left, r.top, r.right, r.bottom, mem);
        else DrawBitMap(bitmap, dc, r.left, r.top, mem);
    }
    if ((flags & PrettyStyle) && style) {
        RWCString text = GetDisplayText();
        style->Paint(dc, GetValue(), r.left, r.top, text.data(), colour, mem);
    }
    if (flags & PrettyText) {
        COLORREF textColour;
        // Mode 1 contrasts with the object's own colour, 2 uses the view's background, 3 the
        // view's contrast colour, and other values the object's colour itself.
        switch (textColorMode) {
        case 1: textColour = ContrastTextColor(colour); break;
        case 2: textColour = info->background; break;
        case 3: textColour = info->contrast; break;
        default: textColour = colour;
        }
        RWCString text = GetDisplayText();
        // DrawText expects left and top alignment. Each setting changed here is kept and put back
        // after drawing, because the context belongs to the caller.
        UINT align = ::SetTextAlign(dc, TA_LEFT | TA_TOP);
        int mode = ::SetBkMode(dc, TRANSPARENT);
        HGDIOBJ oldFont = ::SelectObject(dc, FontHandle(FontLimit(font)));
        COLORREF oldColour = ::SetTextColor(dc, textColour);
        // DT_NOPREFIX draws an ampersand as it stands instead of underlining the next letter. Any
        // justify value other than 1 or 2 centres the text.
        UINT how = DT_NOPREFIX | (justify == 1 ? DT_LEFT : justify == 2 ? DT_RIGHT : DT_CENTER);
        if (!std::strchr(text.data(), '\n')) how |= DT_SINGLELINE;
        // The indent may not push the left edge past the right: with left 10, indent 18 and right
        // 20, the box starts at 20 and is empty instead of inverted.
        RECT box = {std::min(r.left + TextIndent(), r.right), r.top, r.right, r.bottom};
        ::DrawTextA(dc, text.data(), static_cast<int>(text.length()), &box, how);
        ::SetTextColor(dc, oldColour);
        if (oldFont) ::SelectObject(dc, oldFont);
        ::SetBkMode(dc, mode);
        ::SetTextAlign(dc, align);
    }
    PaintMarks(info);
}

// Exports the block outline and the caption, but no bitmap or style picture. The inset is a fixed
// 4 units per side, not the borders Paint uses.
void QVPrettyObject::ExportDxf(DXFexport* writer)
{
    TRect r = GetBounds();
    if (flags & PrettyBlock) {
        DXFexportRectangle(writer, r.left, r.top, r.right, r.bottom);
        r.left += 4;
        r.top += 4;
        r.right -= 4;
        r.bottom -= 4;
    }
    if (flags & PrettyText) {
        // Half the font height serves as both text height and downward offset: a 16-high font
        // gives 8 for each.
        int h = FontTextMetric(FontLimit(font)).tmHeight / 2;
        DXFexportText(writer, r.left, r.top + h, h, caption.data());
    }
}

bool QVPrettyObject::Query(int code)
{
    switch (code) {
    case QueryIsPaintable: return true;
    // A style alone is enough for editing, since Paint passes it the text too. The lock bit
    // overrides both.
    case QueryIsTextEditable: return (flags & (PrettyText | PrettyStyle)) && !(flags & PrettyTextLocked);
    case QueryHasBitmap: return (flags & PrettyBitmap) && bitmap;
    default: return QVRectangleObject::Query(code);
    }
}

const char* QVPrettyObject::GetTypeName() { return "Graphic"; }

unsigned long QVPrettyObject::GetPropertyPages()
{
    return QVRectangleObject::GetPropertyPages() | PageGraphic | PageText;
}

COLORREF QVPrettyObject::GetColor() { return colour; }

// Colour does not affect the size, so a repaint is enough.
void QVPrettyObject::SetColor(COLORREF c)
{
    if (c == colour) return;
    colour = c;
    Invalidate();
}

// Operation 0 reads the caption, 1 and 2 both replace it, and others do nothing. Unchanged text
// returns early and avoids a resize and repaint.
void QVPrettyObject::AccessText(TextAccessInfo* info)
{
    PRECONDITION(info != NULL);
    if (!info) return;
    if (info->operation == 0) {
        info->text = caption;
    } else if (info->operation == 1 || info->operation == 2) {
        if (info->text == caption) return;
        caption = info->text;
        UpdateSize();
        Invalidate();
    }
}

// A fixed size wins outright. Otherwise the layers overlap, so the largest width and height count,
// not their sum; with no layer on, the result is 0 by 0.
TSize QVPrettyObject::GetNaturalSize()
{
    if (flags & PrettyFixedSize) return TSize(fixedWidth, fixedHeight);
    long w = 0, h = 0;
    auto grow = [&](long cx, long cy) {
        w = std::max(w, cx);
        h = std::max(h, cy);
    };
    if ((flags & PrettyBitmap) && bitmap) grow(bitmap->Width(), bitmap->Height());
    if ((flags & PrettyStyle) && style) grow(style->GetSize().cx, style->GetSize().cy);
    if (flags & PrettyText) {
        TSize t = MeasureDisplayText(GetDisplayText().data(), font);
        grow(TextIndent() + t.cx, t.cy);
    }
    if (flags & PrettyBlock) {
        int l, t, r, b;
        BlockBorders(blockStyle, l, t, r, b);
        // Keeps the block at least 12 wide with its borders. With borders of 2 and 2 the inside is
        // raised to at least 8; with 7 and 7 the minimum is negative, so the content's width
        // stands.
        w = std::max(w, static_cast<long>(12 - l - r)) + l + r;
        h = std::max(h, static_cast<long>(12 - t - b)) + t + b;
        TPoint up = SnapPointUp(w, h);
        w = up.x;
        h = up.y;
    }
    return TSize(w, h);
}

// Moves the text to the right of the style picture when both are shown. A style that draws its own
// text needs no indent. A picture 16 wide gives 18.
long QVPrettyObject::TextIndent() const
{
    if (!(flags & PrettyText) || !(flags & PrettyStyle) || !style || style->DrawsText()) return 0;
    long w = style->GetSize().cx;
    // A small gap keeps the first character off the picture's edge.
    return w > 0 ? w + 2 : 0;
}

short QVPrettyObject::GetValue() { return 0; }

RWCString QVPrettyObject::GetDisplayText() { return caption; }

QVInertObject::QVInertObject() {}

QVInertObject::~QVInertObject() {}

QVCollectable* QVInertObject::Creator() { return new QVInertObject; }

QVCollectable* QVInertObject::LabelCreator()
{
    QVInertObject* o = new QVInertObject;
    o->caption = "Label";
    o->font = 1;
    o->layer = 0;
    return o;
}

// Adds the bitmap bit to the constructor's text bit, so a caption typed later shows over the
// picture.
QVCollectable* QVInertObject::BitmapCreator()
{
    QVInertObject* o = new QVInertObject;
    o->flags |= PrettyBitmap;
    o->SetBitmap(GetBitMap("default.bmp", KeyWhite));
    o->layer = 32767;
    return o;
}

// The three numbers create the same class and differ only in the starting state their creators
// set.
void QVInertObject::ClassInit()
{
    RegisterShortHand(10, &Creator, "Graphic");
    RegisterShortHand(11, &LabelCreator, "Label");
    RegisterShortHand(12, &BitmapCreator, "Bitmap");
}

enum {
    IdFixSize = 139,
    IdWidth = 114,
    IdHeight = 115,
    IdBlock = 131,
    IdBitmap = 132,
    IdStyle = 133,
    IdText = 130,
    IdLockText = 146,
    IdCentre = 171,
    IdLeft = 170,
    IdRight = 172,
    // First of four consecutive ids, 176 to 179, one for each textColorMode from 0 to 3.
    IdPaintedColour = 176,
    IdCaption = 100,
};

void QVPrettyObject::GetProperties(QVTabbedPropertyEditor* editor)
{
    QVRectangleObject::GetProperties(editor);
    bool fixed = (flags & PrettyFixedSize) != 0;
    TabbedEditorAddCheck(editor, IdFixSize, fixed);
    // Without a fixed size the current width is shown, so ticking the box starts from the size on
    // screen.
    TabbedEditorAddInt(editor, IdWidth, static_cast<int>(fixed ? fixedWidth : width));
    TabbedEditorAddInt(editor, IdHeight, static_cast<int>(fixed ? fixedHeight : height));
    TabbedEditorAddCheck(editor, IdBlock, (flags & PrettyBlock) != 0);
    TabbedEditorAddBlockStyle(editor, blockStyle);
    TabbedEditorAddCheck(editor, IdBitmap, (flags & PrettyBitmap) != 0);
    TabbedEditorAddBitmap(editor, bitmap);
    TabbedEditorAddCheck(editor, IdStyle, (flags & PrettyStyle) != 0);
    TabbedEditorAddStyle(editor, style);
    TabbedEditorAddCheck(editor, IdText, (flags & PrettyText) != 0);
    TabbedEditorAddCheck(editor, IdLockText, (flags & PrettyTextLocked) != 0);
    TabbedEditorAddFont(editor, font);
    TabbedEditorAddRadio(editor, IdCentre, justify == 0);
    TabbedEditorAddRadio(editor, IdLeft, justify == 1);
    TabbedEditorAddRadio(editor, IdRight, justify == 2);
    for (int m = 0; m < 4; ++m) TabbedEditorAddRadio(editor, IdPaintedColour + m, textColorMode == m);
    TabbedEditorAddString(editor, IdCaption, caption);
}

// Reads back the controls GetProperties filled, so the two must use the same ids and value
// mappings.
void QVPrettyObject::SetProperties(QVTabbedPropertyEditor* editor)
{
    QVRectangleObject::SetProperties(editor);
    auto flag = [this](unsigned short bit, bool on) {
        if (on) flags |= bit;
        else flags &= static_cast<unsigned short>(~bit);
    };
    bool fixed = TabbedEditorGetCheck(editor, IdFixSize, (flags & PrettyFixedSize) != 0);
    flag(PrettyFixedSize, fixed);
    if (fixed) {
        fixedWidth = TabbedEditorGetInt(editor, IdWidth, static_cast<int>(width));
        fixedHeight = TabbedEditorGetInt(editor, IdHeight, static_cast<int>(height));
    } else {
        fixedWidth = fixedHeight = 0;
    }
    flag(PrettyBlock, TabbedEditorGetCheck(editor, IdBlock, (flags & PrettyBlock) != 0));
    blockStyle = static_cast<unsigned short>(TabbedEditorGetBlockStyle(editor, blockStyle));
    bool showBitmap = TabbedEditorGetCheck(editor, IdBitmap, (flags & PrettyBitmap) != 0);
    flag(PrettyBitmap, showBitmap);
    // Switching the bitmap off drops the reference as well as the bit, so switching it on again
    // does not bring the old picture back.
    if (!showBitmap) {
        if (bitmap) ReleaseBitMap(bitmap);
        bitmap = nullptr;
    } else {
        bitmap = TabbedEditorGetBitmap(editor, bitmap);
    }
    flag(PrettyStyle, TabbedEditorGetCheck(editor, IdStyle, (flags & PrettyStyle) != 0));
    style = TabbedEditorGetStyle(editor, style);
    flag(PrettyText, TabbedEditorGetCheck(editor, IdText, (flags & PrettyText) != 0));
    flag(PrettyTextLocked, TabbedEditorGetCheck(editor, IdLockText, (flags & PrettyTextLocked) != 0));
    font = static_cast<unsigned short>(TabbedEditorGetFont(editor, font));
    // If none of the three buttons reports being set, justify keeps its value; the colour mode
    // loop below works the same way.
    if (TabbedEditorGetRadio(editor, IdCentre, false)) justify = 0;
    else if (TabbedEditorGetRadio(editor, IdLeft, false)) justify = 1;
    else if (TabbedEditorGetRadio(editor, IdRight, false)) justify = 2;
    for (int m = 0; m < 4; ++m)
        if (TabbedEditorGetRadio(editor, IdPaintedColour + m, false)) {
            textColorMode = m;
            break;
        }
    caption = TabbedEditorGetString(editor, IdCaption, caption);
    // Comes last because the natural size depends on the flags, font, style, bitmap and caption
    // set above.
    UpdateSize();
    Invalidate();
}
