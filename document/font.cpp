/*
 * Builds the table of shared display fonts and hands out its rows by index. InitFonts first undoes
 * an earlier set-up, then tries to add the font file, and that result decides what row 2 holds.
 * TermFonts deletes the fonts and takes the file out again, after which handles given out earlier
 * are no longer valid. The accessors clamp their index, so a bad number yields the nearest row.
 */
#include "document/font.h"
#include "document/palette.h"
#include "link/qvglobal.h"
#include "qv/qvassert.h"
#include "qv/qvini.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const COLORREF DefaultHighlight = 0x020000FF;

FontTableRow FontTable[DisplayFonts];
// The full path the file was added under, to remove the same at exit.
std::string g_addedFont;

// Overwrites the row without deleting a font already in it, so the table has to be cleared before
// rows are set up again. The name is kept as a pointer and must outlive the row; the callers pass
// literals.
void SetupFont(int font, const char* name, int height, int weight, const char* facename)
{
    PRECONDITION(font == FontLimit( font ));
    PRECONDITION(name != NULL);
    PRECONDITION(facename != NULL);
    if (font != FontLimit(font) || !name || !facename) return;
    FontTableRow& row = FontTable[font];
    row.name = name;
    std::memset(&row.logfont, 0, sizeof row.logfont);
    // A positive height asks for a cell height and a negative one for a character height, so 12
    // and -7 are not on the same scale.
    row.logfont.lfHeight = height;
    row.logfont.lfWeight = weight;
    std::snprintf(row.logfont.lfFaceName, sizeof row.logfont.lfFaceName, "%s", facename);
    row.font = ::CreateFontIndirectA(&row.logfont);
    // The metrics stay all zero when no screen context can be had.
    std::memset(&row.metric, 0, sizeof row.metric);
    HDC screen = ::GetDC(nullptr);
    if (screen) {
        HGDIOBJ old = row.font ? ::SelectObject(screen, row.font) : nullptr;
        ::GetTextMetricsA(screen, &row.metric);
        // The font must not stay selected in a context that is given back.
        if (old) ::SelectObject(screen, old);
        ::ReleaseDC(nullptr, screen);
    }
}

void ClearTable()
{
    for (FontTableRow& row : FontTable) {
        if (row.font) ::DeleteObject(row.font);
        row.font = nullptr;
        row.name = "";
        std::memset(&row.logfont, 0, sizeof row.logfont);
        std::memset(&row.metric, 0, sizeof row.metric);
    }
}

} // namespace

// The time-out counts for each window separately, so several slow ones add up.
void BroadcastFontChange(UINT timeoutMs)
{
    DWORD_PTR result = 0;
    ::SendMessageTimeoutA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL, timeoutMs, &result);
}

void InitFonts(const char* fontFile)
{
    // Makes a repeated call start from an empty table and removes a file added before.
    TermFonts();
    std::string path;
    if (fontFile) {
        path = fontFile;
    } else {
        char dir[MAX_PATH] = "";
        GetExeDirectory(dir, sizeof dir);
        path = dir;
        if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
        path += "morlan.fon";
    }
    // By its full path, so that the start folder cannot decide the row.
    if (::AddFontResourceA(path.c_str()) > 0) {
        g_addedFont = path;
        // The file has to be added before row 2 is made, or GDI would substitute another face for
        // it.
        BroadcastFontChange();
        SetupFont(2, "Fixed - Tiny", -7, 190, "Morlan");
    } else {
        SetupFont(2, "Arial - Tiny", 12, 400, "Arial");
    }
    SetupFont(0, "Arial - Small", 12, 400, "Arial");
    SetupFont(1, "Arial - Medium", 16, 400, "Arial");
    SetupFont(3, "Arial - Large", 20, 400, "Arial");
    SetupFont(4, "Arial - Very Large", 40, 400, "Arial");
    SetHighlightColor(ReadSettingColor("HighlitColor", DefaultHighlight));
}

void TermFonts()
{
    // The fonts go first, so that none made from the file is still held when the file is removed.
    ClearTable();
    if (!g_addedFont.empty()) {
        ::RemoveFontResourceA(g_addedFont.c_str());
        // Forgetting the path makes a second call remove and broadcast nothing.
        g_addedFont.clear();
        BroadcastFontChange();
    }
}

bool TinyFontAdded() { return !g_addedFont.empty(); }

void EnumFontNames(FontNameFunc callback, void* data)
{
    if (!callback) return;
    for (int i = 0; i < DisplayFonts; ++i) callback(FontName(i), data);
}

int FontByName(const char* name)
{
    // A null or unknown name gives row 0, the same answer as a match on row 0. Case is ignored.
    if (!name) return 0;
    for (int i = 0; i < DisplayFonts; ++i)
        if (FontTable[i].name && _stricmp(name, FontTable[i].name) == 0) return i;
    return 0;
}

// For example, -3 gives 0 and 9 gives 4.
int FontLimit(int n) { return n < 0 ? 0 : (n >= DisplayFonts ? DisplayFonts - 1 : n); }
// Before the first InitFonts the names are null, and callers get an empty string instead.
const char* FontName(int n) { return FontTable[FontLimit(n)].name ? FontTable[FontLimit(n)].name : ""; }
HFONT FontHandle(int n) { return FontTable[FontLimit(n)].font; }
const LOGFONTA& FontLogFont(int n) { return FontTable[FontLimit(n)].logfont; }
const TEXTMETRICA& FontTextMetric(int n) { return FontTable[FontLimit(n)].metric; }
