// The program-wide cache of pictures read from .bmp files, shared by
// reference count, with recoloured copies for drawing in an object's colour.
#pragma once
#include "platform/rwcollect.h"
#include "platform/rwstring.h"
#include <windows.h>

#pragma pack(push, 2)
// The start of a .bmp file as read in one go: the file header, the information
// header and room for a full 256-entry colour table.
struct HEADERFROMDISK {
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
    RGBQUAD colours[256];
};
#pragma pack(pop)
static_assert(sizeof(HEADERFROMDISK) == 1078, "the header block is 1078 bytes");

// The largest pixel block a bitmap file may bring, and the largest side.
const unsigned long long MaxDIBPixelBytes = 64ull * 1024 * 1024;
const long MaxDIBSide = 16384;

// One cached picture.
class QVBitMap : public RWCollectable {
public:
    enum { MaxCopies = 16 };
    struct Copy {
        HBITMAP bitmap;
        COLORREF colour;
        DWORD lastUse;
    };

    // Takes ownership of the bitmap.
    QVBitMap(const RWCString& name, HBITMAP bitmap, COLORREF keyColor);
    ~QVBitMap() override;
    QVBitMap(const QVBitMap&) = delete;
    QVBitMap& operator=(const QVBitMap&) = delete;

    const RWCString& GetName() const { return name; }
    HBITMAP GetHandle() const { return bitmap; }
    COLORREF GetKeyColor() const { return keyColor; }
    int GetRefCount() const { return refCount; }
    int Width() const { return width; }
    int Height() const { return height; }
    int BitsPerPixel() const { return bitsPerPixel; }
    const Copy& GetCopy(int slot) const { return copies[slot]; }
    int CopyCount() const;

    // The copy recoloured with the colour, made (and cached) when missing;
    // none when no copy can be made.
    HBITMAP RecolouredCopy(HDC dc, COLORREF colour);

private:
    friend QVBitMap* AddRefBitMap(QVBitMap*);
    friend void ReleaseBitMap(QVBitMap*);
    HBITMAP MakeFilledCopy(HDC dc, COLORREF colour) const;
    HBITMAP MakeTintedCopy(COLORREF colour) const;

    RWCString name;
    HBITMAP bitmap;
    COLORREF keyColor;
    long refCount;
    long width, height;
    long bitsPerPixel;
    Copy copies[MaxCopies];
};

void InitBitMapCache();
void TermBitMapCache();
bool HasBitMapCache();
// The two display flags as read by InitBitMapCache.
bool SixteenColorBug();
bool HiColorBitmaps();

QVBitMap* GetBitMap(const char* name, COLORREF keyColor);
QVBitMap* GetProgramBitMap(const char* name, COLORREF keyColor);
QVBitMap* AddRefBitMap(QVBitMap* bitmap);
void ReleaseBitMap(QVBitMap* bitmap);

void DrawBitMap(QVBitMap* bitmap, HDC dc, int x, int y, HDC memDC);
void StretchBitMap(QVBitMap* bitmap, HDC dc, int left, int top, int right, int bottom, HDC memDC);
void DrawTransparentBitMap(QVBitMap* bitmap, HDC dc, int x, int y, COLORREF colour, HDC memDC);

// Checks a header block read from a file; on success gives the pixel block's
// size. Anything the reader cannot handle is refused.
bool CheckDIBHeader(const HEADERFROMDISK& header, DWORD bytesRead, DWORD& pixelBytes);
// Opens the file and reads it; none when it cannot be opened or read.
HBITMAP LoadDIBFile(const char* fileName);
// Reads an open file from its start; none for anything but a sound bitmap.
HBITMAP ReadDIBFile(HANDLE file);

// Path functions; each lower-cases its result.
bool IsFullPathName(const char* name);
void MergeFileDirectory(RWCString& name, const char* path);
void PathInCurrentDirectory(RWCString& name);
void PathInViewDirectory(RWCString& name);
void PathInBitmapDirectory(RWCString& name);
void PathInHiColorDirectory(RWCString& name);

// The hue, saturation and value recolouring of one pixel (components 0..255).
COLORREF TintPixel(COLORREF pixel, COLORREF colour);
