/*
 * Checks how bitmap files are loaded, cached, recoloured and drawn, mostly by comparing sizes and
 * single pixels. The tests write small BMP files into a temporary folder, load them with
 * LoadDIBFile or ask the cache for them by name, and read the drawn result back from a Canvas. The
 * cache fixture sets the ini paths and the current directory before it starts the cache, and ends
 * the cache before it puts them back. Cached pictures are counted by reference, so requests are
 * paired with releases, and a picture must not be used after its last release.
 */
#include "document/bitmap.h"
#include "document/palette.h"
#include "link/qvglobal.h"
#include "qv/qvini.h"
#include "support/bmpfile.h"
#include "support/canvas.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace bmpfile;

// Palette entries are written as 0xRRGGBB, the reverse of a COLORREF, which has red in the low
// byte: 0xFF0000 here is the colour of RGB(255, 0, 0), whose value is 0x0000FF.
const std::vector<DWORD> FourColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}; // red, green, blue, white
const std::string Rle8 = std::string("\x04\x00\x00\x00"          // bottom row: four of red, end of line
                                     "\x00\x04\x01\x01\x02\x02" // top row as it stands: green green blue blue
                                     "\x00\x01", 12);              // end of picture
const std::string Rle4 = std::string("\x04\x01\x00\x00"  // bottom row: red green red green
                                     "\x04\x23\x00\x01", 8); // top row: blue white blue white; end

// The picture's pixels, copied onto a canvas.
std::vector<COLORREF> PixelsOf(HBITMAP b, int w, int h)
{
    testenv::Canvas canvas(w, h, RGB(1, 2, 3));
    // The old bitmap is selected back before returning, because the caller deletes b and a bitmap
    // still selected into a device context cannot be deleted.
    HGDIOBJ old = ::SelectObject(canvas.mem, b);
    ::BitBlt(canvas.dc, 0, 0, w, h, canvas.mem, 0, 0, SRCCOPY);
    ::SelectObject(canvas.mem, old);
    std::vector<COLORREF> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(canvas.At(x, y));
    return out;
}

using testenv::Canvas;

class BitmapCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[MAX_PATH];
        ::GetCurrentDirectoryA(sizeof cwd, cwd);
        savedCwd = cwd;
        ::CreateDirectoryA(views().c_str(), nullptr);
        ::CreateDirectoryA(bmps().c_str(), nullptr);
        ::CreateDirectoryA((bmps() + "hicolor").c_str(), nullptr);
        ::CreateDirectoryA(cwdDir().c_str(), nullptr);
        IniWriteString("Directories", "ViewPath", views().c_str());
        IniWriteString("Directories", "BitmapPath", bmps().c_str());
        ResetProgramGlobals();
        ::SetCurrentDirectoryA(cwdDir().c_str());
        // Started last, after the paths, the globals and the current directory are set, so that
        // the cache comes up with this test's settings and not with earlier ones.
        InitBitMapCache();
    }
    void TearDown() override
    {
        TermBitMapCache();
        ::SetCurrentDirectoryA(savedCwd.c_str());
        IniWriteString("Directories", "ViewPath", nullptr);
        IniWriteString("Directories", "BitmapPath", nullptr);
        IniWriteString("Tolmir", "HiColorBitmaps", nullptr);
        ResetProgramGlobals();
        // Done here as well as for tests that switch it on, so real time returns even when an
        // ASSERT ends a test early.
        testenv::UseFakeTicks(false);
    }
    std::string views() const { return dir.file("views\\"); }
    std::string bmps() const { return dir.file("bmps\\"); }
    std::string cwdDir() const { return dir.file("cwd\\"); }
    // A 24-bit file whose width tells where it was found.
    void Picture(const std::string& path, int width) { testenv::WriteFile(path, MakeBmp(24, width, 4, Fill(RGB(1, 2, 3)))); }
    void UseHiColor()
    {
        // The setting changes while no cache is running. Ending the cache deletes pictures that
        // are still held, so a test must not keep one from before this call.
        TermBitMapCache();
        IniWriteString("Tolmir", "HiColorBitmaps", "True");
        InitBitMapCache();
        ASSERT_TRUE(HiColorBitmaps()) << "the display has fewer than 15 bits";
    }

    testenv::TempDir dir;
    std::string savedCwd;
};

} // namespace

TEST(BitmapFile, HandMadeFilesLoad)
{
    testenv::TempDir dir;
    // Rows in a BMP file are padded to four bytes, and most widths here need it: 13 one-bit pixels
    // take 2 bytes padded to 4, three 24-bit pixels take 9 padded to 12. The 300 eight-bit pixels
    // need none.
    struct { int bits, w, h; } cases[] = {{1, 13, 7}, {8, 5, 3}, {24, 3, 2}, {24, 1, 1}, {8, 300, 2}};
    for (const auto& c : cases) {
        std::string path = dir.file("ok.bmp");
        testenv::WriteFile(path, MakeBmp(c.bits, c.w, c.h, Fill(RGB(255, 255, 255))));
        HBITMAP b = LoadDIBFile(path.c_str());
        ASSERT_NE(nullptr, b) << c.bits;
        BITMAP info;
        ::GetObjectA(b, sizeof info, &info);
        EXPECT_EQ(c.w, info.bmWidth);
        EXPECT_EQ(c.h, info.bmHeight);
        ::DeleteObject(b);
    }
    EXPECT_EQ(nullptr, LoadDIBFile(dir.file("missing.bmp").c_str()));
    EXPECT_EQ(nullptr, LoadDIBFile(nullptr));
}

TEST(BitmapFile, CompressedAndBitFieldFilesAreDecodedByTheSystem)
{
    testenv::TempDir dir;
    const COLORREF R = RGB(255, 0, 0), G = RGB(0, 255, 0), B = RGB(0, 0, 255), W = RGB(255, 255, 255);
    // The pixel bytes are little-endian: 00 F8 reads as 0xF800, which fills the first mask and
    // gives red, and 1F 00 reads as 0x001F, which fills the third and gives blue. The last
    // argument of RawBmp is the stated data length; the bit-field files pass 0.
    struct {
        const char* what;
        std::string bytes;
        int w, h;
        std::vector<COLORREF> want; // top row first
    } cases[] = {
        {"RLE8", RawBmp(8, 4, 2, BI_RLE8, FourColours, Rle8, 12), 4, 2, {G, G, B, B, R, R, R, R}},
        {"RLE4", RawBmp(4, 4, 2, BI_RLE4, FourColours, Rle4, 8), 4, 2, {B, W, B, W, R, G, R, G}},
        {"16-bit fields 5-6-5", RawBmp(16, 2, 1, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, std::string("\x00\xF8\x1F\x00", 4), 0),
         2, 1, {R, B}},
        // Masks in the other order than plain 32-bit pixels: red in the low byte.
        {"32-bit fields", RawBmp(32, 2, 1, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, std::string("\xFF\0\0\0\0\0\xFF\0", 8), 0),
         2, 1, {R, B}},
    };
    for (const auto& c : cases) {
        std::string path = dir.file("packed.bmp");
        testenv::WriteFile(path, c.bytes);
        HBITMAP b = LoadDIBFile(path.c_str());
        ASSERT_NE(nullptr, b) << c.what;
        EXPECT_EQ(c.want, PixelsOf(b, c.w, c.h)) << c.what;
        ::DeleteObject(b);
    }
}

// Run-length data that runs off the picture is the system's to clip: it
// loads or is refused, and never takes the program down.
TEST(BitmapFile, WildRunLengthDataDoesNoHarm)
{
    testenv::TempDir dir;
    const std::string wild[] = {
        std::string("\xFF\x01\xFF\x02\xFF\x03\x00\x01", 8),         // runs far past the width
        std::string("\x00\x02\xFF\xFF\x04\x01\x00\x01", 8),         // a jump beyond the picture
        std::string("\x00\xFF\x01\x02", 4),                         // an absolute run past the data
        std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x04\x01", 10), // more lines than the picture has
        std::string("\x04", 1),                                     // cut in the middle of a code
    };
    for (const std::string& data : wild)
        for (int bits : {4, 8}) {
            std::string path = dir.file("wild.bmp");
            testenv::WriteFile(path, RawBmp(bits, 4, 2, bits == 4 ? BI_RLE4 : BI_RLE8, FourColours, data,
                                            DWORD(data.size())));
            HBITMAP b = LoadDIBFile(path.c_str());
            if (b) {
                BITMAP info;
                ASSERT_EQ(int(sizeof info), ::GetObjectA(b, sizeof info, &info));
                EXPECT_EQ(4, info.bmWidth);
                EXPECT_EQ(2, info.bmHeight);
                ::DeleteObject(b);
            }
        }
}

TEST(BitmapFile, DamagedFilesAreRefused)
{
    testenv::TempDir dir;
    const std::string good = MakeBmp(24, 4, 4, Fill(RGB(9, 9, 9)));
    // Changes a single field of a good file, so the refusal has one cause. The offsets are those
    // of the BMP headers: 10 pixel start, 14 header size, 18 width, 22 height, 26 planes, 28 bit
    // count, 30 compression, 46 colours used.
    auto with = [&](size_t at, unsigned long v, int width) {
        std::string s = good;
        if (width == 2) Put16(s, at, v); else Put32(s, at, v);
        return s;
    };
    // Some cases are wrong only in the total: 16384 by 16384 at three bytes a pixel makes
    // 805306368 bytes. Others miss by one: a stated RLE8 length of 13 for 12 bytes of data, or 3
    // bytes where two 16-bit pixels need 4.
    struct { const char* what; std::string bytes; } cases[] = {
        {"empty", ""},
        {"only the file header", good.substr(0, 14)},
        {"truncated pixels", good.substr(0, good.size() - 1)},
        {"not BM", "XX" + good.substr(2)},
        {"core header", with(14, 12, 4)},
        {"v5 header", with(14, 124, 4)},
        {"zero width", with(18, 0, 4)},
        {"negative width", with(18, 0xFFFFFFFF, 4)},
        {"zero height", with(22, 0, 4)},
        {"huge dimensions", with(22, 0x7FFFFFFF, 4)},
        {"too wide", with(18, 100000, 4)},
        {"over the size cap", with(18, 16384, 4).replace(22, 4, std::string("\x00\x40\x00\x00", 4))},
        {"two planes", with(26, 2, 2)},
        {"bit count 7", with(28, 7, 2)},
        {"bit count 0", with(28, 0, 2)},
        {"RLE8 on 24 bits", with(30, BI_RLE8, 4)},
        {"bit fields on 24 bits", with(30, BI_BITFIELDS, 4)},
        {"JPEG", with(30, BI_JPEG, 4)},
        {"RLE4 on 8 bits", RawBmp(8, 4, 2, BI_RLE4, FourColours, Rle8, 12)},
        {"RLE8 on 4 bits", RawBmp(4, 4, 2, BI_RLE8, FourColours, Rle4, 8)},
        {"bit fields on 8 bits", RawBmp(8, 4, 2, BI_BITFIELDS, FourColours, std::string(16, '\0'), 0)},
        {"RLE8 without its length", RawBmp(8, 4, 2, BI_RLE8, FourColours, Rle8, 0)},
        {"RLE8 longer than the file", RawBmp(8, 4, 2, BI_RLE8, FourColours, Rle8, 13)},
        {"RLE8 length over the cap", RawBmp(8, 4, 2, BI_RLE8, FourColours, Rle8, 0x7FFFFFFF)},
        {"RLE8 over the size cap", RawBmp(8, 16384, 16384, BI_RLE8, FourColours, Rle8, 12)},
        {"bit fields without their masks", RawBmp(16, 2, 1, BI_BITFIELDS, {}, std::string(4, '\0'), 0)},
        {"bit fields cut short", RawBmp(16, 2, 1, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, std::string(3, '\0'), 0)},
        {"colour count beyond the table", with(46, 300, 4)},
        {"pixels before the header's end", with(10, 20, 4)},
        {"pixels past the end", with(10, 0x7FFFFFF0, 4)},
    };
    for (const auto& c : cases) {
        std::string path = dir.file("bad.bmp");
        testenv::WriteFile(path, c.bytes);
        HBITMAP b = LoadDIBFile(path.c_str());
        EXPECT_EQ(nullptr, b) << c.what;
        if (b) ::DeleteObject(b);
    }
}

TEST_F(BitmapCache, DamagedFileFallsBackToThePlaceholder)
{
    // The whole file has 54 bytes of headers and four rows of 12 bytes. Cut to 60 bytes, its
    // headers are complete but only 6 of the 48 pixel bytes are left, so the load fails and the
    // 128 by 128 placeholder steps in.
    testenv::WriteFile(cwdDir() + "broken.bmp", MakeBmp(24, 4, 4, Fill(0)).substr(0, 60));
    QVBitMap* b = GetBitMap("Broken.BMP", 0);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ("broken.bmp", b->GetName());
    EXPECT_EQ(128, b->Width());
    EXPECT_EQ(128, b->Height());
    EXPECT_EQ(PaletteBlack, b->GetKeyColor());
    ReleaseBitMap(b);
}

TEST_F(BitmapCache, SearchOrderThroughTheFolders)
{
    std::string full = dir.file("elsewhere\\");
    ::CreateDirectoryA(full.c_str(), nullptr);
    Picture(full + "pic.bmp", 1);
    Picture(cwdDir() + "pic.bmp", 2);
    Picture(views() + "pic.bmp", 3);
    Picture(bmps() + "hicolor\\pic.bmp", 4);
    Picture(bmps() + "pic.bmp", 5);

    // The release takes the count to zero and the picture out of the cache. Otherwise the next
    // request for the same name would get the held picture and not search the folders again.
    auto widthOf = [](const std::string& name) {
        QVBitMap* b = GetBitMap(name.c_str(), 0);
        int w = b ? b->Width() : -1;
        ReleaseBitMap(b);
        return w;
    };
    EXPECT_EQ(1, widthOf(full + "pic.bmp"));
    EXPECT_EQ(2, widthOf("pic.bmp"));
    EXPECT_EQ(2, widthOf(dir.file("gone\\pic.bmp"))); // a full path that no longer exists
    ::DeleteFileA((cwdDir() + "pic.bmp").c_str());
    EXPECT_EQ(3, widthOf("pic.bmp"));
    ::DeleteFileA((views() + "pic.bmp").c_str());
    EXPECT_EQ(5, widthOf("pic.bmp")); // hicolor is off
    UseHiColor();
    // With hi-colour bitmaps on, the hicolor subfolder comes before the bitmap folder itself. Once
    // its file is deleted the search falls back to the plain one, width 5.
    EXPECT_EQ(4, widthOf("pic.bmp"));
    ::DeleteFileA((bmps() + "hicolor\\pic.bmp").c_str());
    EXPECT_EQ(5, widthOf("pic.bmp"));
    ::DeleteFileA((bmps() + "pic.bmp").c_str());
    EXPECT_EQ(128, widthOf("pic.bmp"));

    // Program bitmaps look only in the bitmap folders.
    Picture(cwdDir() + "prog.bmp", 6);
    Picture(bmps() + "prog.bmp", 7);
    QVBitMap* p = GetProgramBitMap("PROG.bmp", 0);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(7, p->Width());
    // A loaded program bitmap is named by the full path it was found at, in lower case, so the
    // expected text is lowered before comparing.
    std::string want = bmps() + "prog.bmp";
    for (char& ch : want) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(want, p->GetName().str());
    ReleaseBitMap(p);
}

TEST_F(BitmapCache, ReferenceCountsAndSharing)
{
    Picture(cwdDir() + "shared.bmp", 9);
    QVBitMap* a = GetBitMap("shared.bmp", RGB(255, 255, 255));
    QVBitMap* b = GetBitMap("SHARED.BMP", RGB(0, 0, 0)); // case and key colour make no difference
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(2, a->GetRefCount());
    // The first request set the key colour. The second only added a reference, so the black it
    // asked for was ignored.
    EXPECT_EQ(RGB(255, 255, 255), a->GetKeyColor());
    EXPECT_EQ(a, AddRefBitMap(a));
    EXPECT_EQ(3, a->GetRefCount());
    // Two requests and one AddRefBitMap make 3, and two releases bring the count to 1. The last
    // release takes the picture out of the cache, after which the pointer must not be used.
    ReleaseBitMap(a);
    ReleaseBitMap(a);
    EXPECT_EQ(1, a->GetRefCount());
    ReleaseBitMap(a);
    // Gone from the cache: the next request loads afresh with its own key colour.
    QVBitMap* c = GetBitMap("shared.bmp", RGB(0, 0, 0));
    EXPECT_EQ(1, c->GetRefCount());
    EXPECT_EQ(RGB(0, 0, 0), c->GetKeyColor());
    ReleaseBitMap(c);

    // The placeholder is shared like a loaded picture.
    QVBitMap* p1 = GetBitMap("Nowhere.bmp", RGB(1, 1, 1));
    QVBitMap* p2 = GetProgramBitMap("nowhere.BMP", 0);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(2, p1->GetRefCount());
    EXPECT_EQ(PaletteBlack, p1->GetKeyColor());
    ReleaseBitMap(p1);
    ReleaseBitMap(p2);

    EXPECT_EQ(nullptr, AddRefBitMap(nullptr));
    ReleaseBitMap(nullptr);
    // A picture the cache never made is not deleted, nor released below 0.
    QVBitMap loose("loose", nullptr, 0);
    AddRefBitMap(&loose);
    ReleaseBitMap(&loose);
    ReleaseBitMap(&loose);
    EXPECT_EQ(0, loose.GetRefCount());
}

TEST_F(BitmapCache, NothingWithoutACache)
{
    Picture(cwdDir() + "x.bmp", 3);
    // After TermBitMapCache this pointer leads to a deleted picture, so the test neither reads nor
    // releases it.
    QVBitMap* held = GetBitMap("x.bmp", 0);
    TermBitMapCache(); // deletes what is still held
    EXPECT_EQ(nullptr, GetBitMap("x.bmp", 0));
    EXPECT_EQ(nullptr, GetProgramBitMap("x.bmp", 0));
    QVBitMap loose("loose", nullptr, 0);
    EXPECT_EQ(nullptr, AddRefBitMap(&loose));
    ReleaseBitMap(&loose);
    EXPECT_EQ(0, loose.GetRefCount());
    (void)held;
}

TEST_F(BitmapCache, PlaceholderShowsTheName)
{
    QVBitMap* p = GetBitMap("WIDE-NAME.BMP", 0);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ("wide-name.bmp", p->GetName());
    Canvas canvas(128, 128, RGB(255, 0, 0));
    DrawBitMap(p, canvas.dc, 0, 0, canvas.mem);
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(0, 0));     // frame
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(127, 64));
    EXPECT_EQ(RGB(192, 192, 192), canvas.At(10, 100));
    // Counts black pixels in two blocks that keep clear of the frame. The lower block is the
    // larger, 50 rows against 24, and must still hold fewer, so the black has to come from text
    // standing above y 64.
    int dark = 0, darkBelow = 0;
    for (int y = 40; y < 64; ++y)
        for (int x = 20; x < 108; ++x) dark += canvas.At(x, y) == RGB(0, 0, 0);
    for (int y = 70; y < 120; ++y)
        for (int x = 20; x < 108; ++x) darkBelow += canvas.At(x, y) == RGB(0, 0, 0);
    EXPECT_GT(dark, 20);       // the text stands on its baseline at y 64
    EXPECT_LT(darkBelow, dark);
    ReleaseBitMap(p);
}

TEST_F(BitmapCache, OneBitPicturesLetTheBackgroundThroughWhite)
{
    // Left half black, right half white.
    testenv::WriteFile(cwdDir() + "mono.bmp", MakeBmp(1, 8, 2, [](int x, int) { return x < 4 ? RGB(0, 0, 0) : RGB(255, 0, 0); }));
    QVBitMap* m = GetBitMap("mono.bmp", 0);
    ASSERT_EQ(1, m->BitsPerPixel());
    const COLORREF back = RGB(0, 200, 100);
    // The destination's text and background colours decide what a one-bit
    // transfer makes of black and white; the drawing must not depend on them.
    struct { const char* what; bool colours; } cases[] = {{"default colours", false}, {"other colours", true}};
    for (const auto& c : cases) {
        Canvas canvas(8, 2, back), big(16, 4, back);
        for (HDC dc : {canvas.dc, big.dc})
            if (c.colours) {
                ::SetTextColor(dc, RGB(0, 0, 255));
                ::SetBkColor(dc, RGB(255, 0, 0));
            }
        DrawBitMap(m, canvas.dc, 0, 0, canvas.mem);
        EXPECT_EQ(RGB(0, 0, 0), canvas.At(1, 1)) << c.what;
        EXPECT_EQ(back, canvas.At(6, 1)) << c.what;
        // Drawn at twice the size, so point (2, 3) comes from (1, 1) of the picture and (13, 3)
        // from (6, 1), the same two halves checked before.
        StretchBitMap(m, big.dc, 0, 0, 16, 4, big.mem);
        EXPECT_EQ(RGB(0, 0, 0), big.At(2, 3)) << c.what;
        EXPECT_EQ(back, big.At(13, 3)) << c.what;
        // Left as they were.
        EXPECT_EQ(c.colours ? RGB(0, 0, 255) : RGB(0, 0, 0), ::GetTextColor(canvas.dc)) << c.what;
        EXPECT_EQ(c.colours ? RGB(255, 0, 0) : RGB(255, 255, 255), ::GetBkColor(big.dc)) << c.what;
    }
    ReleaseBitMap(m);
}

TEST_F(BitmapCache, KeyColourAreasTakeTheColour)
{
    // White key areas on the left, a blue stripe on the right.
    testenv::WriteFile(cwdDir() + "key.bmp",
                       MakeBmp(24, 6, 3, [](int x, int) { return x < 3 ? RGB(255, 255, 255) : RGB(0, 0, 255); }));
    QVBitMap* k = GetBitMap("key.bmp", RGB(255, 255, 255));
    Canvas canvas(6, 3, RGB(7, 7, 7));
    COLORREF red = PaletteRelative(AppPaletteEntry(1));
    DrawTransparentBitMap(k, canvas.dc, 0, 0, red, canvas.mem);
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(0, 0));
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(2, 2));
    EXPECT_EQ(RGB(0, 0, 255), canvas.At(4, 1));
    // Recolouring works on a copy held by the picture, one for each colour drawn until the slots
    // run out, so the plain drawing below still shows white.
    EXPECT_EQ(1, k->CopyCount());
    // The original stays as it was.
    Canvas plain(6, 3, RGB(7, 7, 7));
    DrawBitMap(k, plain.dc, 0, 0, plain.mem);
    EXPECT_EQ(RGB(255, 255, 255), plain.At(0, 0));
    ReleaseBitMap(k);
}

TEST_F(BitmapCache, RecolouredCopiesEvictTheLeastRecentlyUsed)
{
    testenv::UseFakeTicks(true);
    Picture(cwdDir() + "lru.bmp", 2);
    QVBitMap* b = GetBitMap("lru.bmp", RGB(1, 2, 3));
    Canvas canvas(4, 4, 0);
    auto draw = [&](int colour, DWORD tick) {
        testenv::SetTicks(tick);
        DrawTransparentBitMap(b, canvas.dc, 0, 0, RGB(colour, 0, 0), canvas.mem);
    };
    auto has = [&](int colour) {
        for (int i = 0; i < QVBitMap::MaxCopies; ++i)
            if (b->GetCopy(i).bitmap && b->GetCopy(i).colour == RGB(colour, 0, 0)) return true;
        return false;
    };
    // Colours 0 to 15 fill the sixteen slots at ticks 1000 to 1015. Drawing 0 again at 2000 only
    // renews its time and leaves 1, from tick 1001, as the oldest, so the seventeenth colour takes
    // that slot.
    for (int c = 0; c < 16; ++c) draw(c, 1000 + c);
    EXPECT_EQ(16, b->CopyCount());
    draw(0, 2000);  // colour 0 used again: now colour 1 is the oldest
    draw(16, 2001); // the seventeenth colour
    EXPECT_EQ(16, b->CopyCount());
    EXPECT_TRUE(has(0));
    EXPECT_FALSE(has(1));
    EXPECT_TRUE(has(16));
    EXPECT_EQ(RGB(16, 0, 0), b->GetCopy(1).colour); // took colour 1's slot
    // Colour 1 has to be made anew, and the oldest copy left is colour 2, from tick 1002.
    draw(1, 2002); // coming back evicts the next oldest
    EXPECT_TRUE(has(1));
    EXPECT_FALSE(has(2));
    ReleaseBitMap(b);
}

TEST_F(BitmapCache, EqualAgesEvictTheLowestSlot)
{
    testenv::UseFakeTicks(true);
    testenv::SetTicks(500);
    Picture(cwdDir() + "tie.bmp", 2);
    QVBitMap* b = GetBitMap("tie.bmp", 0);
    Canvas canvas(4, 4, 0);
    // The copies all carry tick 500, so age cannot decide. The seventeenth colour goes to slot 0,
    // and slot 1 keeps its own.
    for (int c = 0; c < 17; ++c) DrawTransparentBitMap(b, canvas.dc, 0, 0, RGB(0, c, 0), canvas.mem);
    EXPECT_EQ(RGB(0, 16, 0), b->GetCopy(0).colour);
    EXPECT_EQ(RGB(0, 1, 0), b->GetCopy(1).colour);
    ReleaseBitMap(b);
}

TEST_F(BitmapCache, TintKeepsGreysAndTakesTheHue)
{
    UseHiColor();
    testenv::WriteFile(cwdDir() + "tint.bmp", MakeBmp(24, 4, 1, [](int x, int) {
        static const COLORREF px[4] = {RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 255, 255), RGB(200, 0, 0)};
        return px[x];
    }));
    QVBitMap* b = GetBitMap("tint.bmp", 0);
    Canvas canvas(4, 1, RGB(1, 1, 1));
    // Greys have no saturation and pass through untouched, not even scaled by the colour's value:
    // 128 * 255 / 256 would give 127. The red of 200 is scaled, to 199, and takes the blue hue.
    DrawTransparentBitMap(b, canvas.dc, 0, 0, RGB(0, 0, 255), canvas.mem);
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(0, 0));
    EXPECT_EQ(RGB(128, 128, 128), canvas.At(1, 0));
    EXPECT_EQ(RGB(255, 255, 255), canvas.At(2, 0));
    EXPECT_EQ(RGB(0, 0, 199), canvas.At(3, 0)); // V of the colour is 255/256
    EXPECT_EQ(1, b->CopyCount());
    ReleaseBitMap(b);

    // In the second case below, the tint RGB(255, 127, 127) has saturation 128/255. The value
    // becomes 255 * 255 / 256 = 254, and the two lower channels 254 * 127 / 255 = 126, fractions
    // dropped.
    EXPECT_EQ(RGB(100, 100, 100), TintPixel(RGB(100, 100, 100), RGB(0, 255, 0)));
    // Saturation and value multiply: S 128/255, V 255/256 on a full red.
    EXPECT_EQ(RGB(254, 126, 126), TintPixel(RGB(255, 0, 0), RGB(255, 127, 127)));
    EXPECT_EQ(RGB(0, 99, 0), TintPixel(RGB(100, 0, 0), RGB(0, 255, 0)));
}

TEST_F(BitmapCache, FailedTintDrawsThePlainPictureQuietly)
{
    UseHiColor();
    testenv::ClearMessageBoxes();
    // A one-bit picture whose 24-bit pixels would need more memory than a
    // picture may take: eight black pixels, then white.
    const int w = 8192, h = 4096;
    // The test rests on this: 3 * 8192 * 4096 is 100663296 bytes, and with a cap of that size or
    // more the tint would no longer fail for its size.
    ASSERT_GT(3ull * w * h, MaxDIBPixelBytes);
    // As one-bit data the same picture takes 1024 bytes a row, 4 MB in all, so the picture itself
    // can be created.
    std::vector<BYTE> bits(size_t(w / 8) * h, 0xFF);
    bits[0] = 0x00;
    QVBitMap big("big", ::CreateBitmap(w, h, 1, 1, bits.data()), 0);
    ASSERT_EQ(w, big.Width());
    Canvas canvas(16, 1, RGB(3, 3, 3));
    DrawTransparentBitMap(&big, canvas.dc, 0, 0, RGB(0, 0, 255), canvas.mem);
    EXPECT_EQ(0, big.CopyCount());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(1, 0));  // the picture itself,
    EXPECT_EQ(RGB(3, 3, 3), canvas.At(12, 0)); // its white letting the background through
}

TEST(BitmapPaths, Functions)
{
    // A full path needs a drive with a colon and a backslash, an extension and no wildcard. The
    // refusals each lack something: \a\b.bmp has no drive, c:\a\b no extension, c:b.bmp no
    // backslash after the colon.
    EXPECT_TRUE(IsFullPathName("c:\\a\\b.bmp"));
    EXPECT_FALSE(IsFullPathName("b.bmp"));
    EXPECT_FALSE(IsFullPathName("\\a\\b.bmp"));
    EXPECT_FALSE(IsFullPathName("c:\\a\\b"));
    EXPECT_FALSE(IsFullPathName("c:b.bmp"));
    EXPECT_FALSE(IsFullPathName("c:\\a\\*.bmp"));
    EXPECT_FALSE(IsFullPathName(nullptr));
    RWCString n("Pic.BMP");
    // Keeps the file name of the first argument and takes the folder of the second. Other.txt is
    // dropped and the result is in lower case.
    MergeFileDirectory(n, "D:\\Some\\Where\\Other.txt");
    EXPECT_EQ("d:\\some\\where\\pic.bmp", n);
    n = "C:\\X\\Name.Bmp";
    PathInHiColorDirectory(n);
    char bmps[260];
    GetBitmapPath(bmps, sizeof bmps);
    EXPECT_EQ(toLower(RWCString(bmps) + "hicolor\\name.bmp"), n);
}
