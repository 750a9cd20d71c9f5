// Pretty objects: the rectangle objects with a look (text, control style,
// bitmap, block, colour, fixed size), the base of every drawable object; and
// the inert object, the look without behaviour behind "Graphic", "Label" and
// "Bitmap".
#pragma once
#include "document/objrect.h"
#include "platform/rwstring.h"

class QVStyle;
class QVBitMap;

enum {
    PrettyText = 0x01,
    PrettyStyle = 0x02,
    PrettyBitmap = 0x04,
    PrettyBlock = 0x08,
    PrettyFixedSize = 0x10,
    PrettyTextLocked = 0x20,
};

enum {
    AttrPrettyFlags = 1002,
    AttrPrettyCaption = 6001,
    AttrPrettyStyle = 1003,
    AttrPrettyBitmap = 6002,
    AttrPrettyColor = 5000,
    AttrPrettyFont = 1004,
    AttrPrettyJustify = 1010,
    AttrPrettyTextMode = 1011,
    AttrPrettyBlockStyle = 1008,
    AttrPrettyFixedSize = 4005,
};

enum { PageGraphic = 0x01, PageText = 0x02 };

// The pixel size of a text in a display font: empty lines count as "!", and
// each line adds its number of characters to its width.
TSize MeasureDisplayText(const char* text, int font);

class QVPrettyObject : public QVRectangleObject {
public:
    QVPrettyObject();
    ~QVPrettyObject() override;

    void SaveAttributes(SaveInfo* info) override;
    void RestoreAttribute(short id, RestoreInfo* info) override;

    QVObject* CopyTo(QVObject* other) override;
    void Paint(PaintInfo* info) override;
    void ExportDxf(DXFexport* writer) override;
    bool Query(int code) override;
    const char* GetTypeName() override;
    unsigned long GetPropertyPages() override;
    void GetProperties(QVTabbedPropertyEditor* editor) override;
    void SetProperties(QVTabbedPropertyEditor* editor) override;
    COLORREF GetColor() override;
    void SetColor(COLORREF colour) override;
    void AccessText(TextAccessInfo* info) override;
    TSize GetNaturalSize() override;

    // The value a style shows; controls override it.
    virtual short GetValue();
    // The text painted and measured; controls override it.
    virtual RWCString GetDisplayText();

    unsigned short GetFlags() const { return flags; }
    void SetFlags(unsigned short f) { flags = f; }
    const RWCString& GetCaption() const { return caption; }
    void SetCaption(const char* s) { caption = s ? s : ""; }
    QVStyle* GetStyle() const { return style; }
    void SetStyle(QVStyle* s) { style = s; }
    QVBitMap* GetBitmap() const { return bitmap; }
    // Takes over the caller's reference; the old one is released.
    void SetBitmap(QVBitMap* b);
    unsigned short GetFont() const { return font; }
    void SetFont(unsigned short f) { font = f; }
    unsigned short GetBlockStyle() const { return blockStyle; }
    void SetBlockStyle(unsigned short b) { blockStyle = b; }
    long GetJustify() const { return justify; }
    void SetJustify(long j) { justify = j; }
    long GetTextColorMode() const { return textColorMode; }
    void SetTextColorMode(long m) { textColorMode = m; }
    long GetFixedWidth() const { return fixedWidth; }
    long GetFixedHeight() const { return fixedHeight; }
    void SetFixedSize(long w, long h)
    {
        fixedWidth = w;
        fixedHeight = h;
    }
    void Place(long px, long py) { x = px, y = py; }

    // Where the text starts from the left edge: beside a style that draws
    // pictures and no text of its own, so that the text is not painted over
    // them; else at the edge.
    long TextIndent() const;

protected:
    unsigned short flags;
    RWCString caption;
    QVStyle* style;
    QVBitMap* bitmap;
    COLORREF colour;
    unsigned short font;
    unsigned short blockStyle;
    long justify;
    long textColorMode;
    long fixedWidth, fixedHeight;
};

class QVInertObject : public QVPrettyObject {
public:
    QVInertObject();
    ~QVInertObject() override;

    static QVCollectable* Creator();
    static QVCollectable* LabelCreator();
    static QVCollectable* BitmapCreator();
    // The class start and end hooks: the three kinds registered.
    static void ClassInit();
    static void ClassExit() {}

    short GetShortHand() const override { return 10; }
    QVObject* NewInstance() override { return new QVInertObject; }
};
