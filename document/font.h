// The five display fonts shared by every view, addressed by the small index
// pretty objects store. Row 2 is the tiny fixed font of the program's own
// font file when it can be added.
#pragma once
#include <windows.h>

enum { DisplayFonts = 5 };

struct FontTableRow {
    const char* name;
    HFONT font;
    LOGFONTA logfont;
    TEXTMETRICA metric;
};

// The font file's name beside the program; none to use the program folder's.
void InitFonts(const char* fontFile = nullptr);
void TermFonts();

typedef void (*FontNameFunc)(const char* name, void* data);
void EnumFontNames(FontNameFunc callback, void* data);
int FontByName(const char* name);
int FontLimit(int n);
const char* FontName(int n);
HFONT FontHandle(int n);
const LOGFONTA& FontLogFont(int n);
const TEXTMETRICA& FontTextMetric(int n);
// Whether the font file was added by InitFonts.
bool TinyFontAdded();

// Asks every top-level window to look at the fonts again, giving up on any
// that does not answer within the time-out.
void BroadcastFontChange(UINT timeoutMs = 1000);
