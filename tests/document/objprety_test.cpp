/*
 * Checks the look objects made from short hands 10, 11 and 12: their defaults, the natural size
 * their flags lead to, the pixels they paint, the bitmap a copy shares, and the attributes they
 * write. The fixture sets up block styles and styles around each test, and Make supplies fresh
 * objects. The stream checks run full circle: StreamOf writes an object, AttributeIds lists the
 * ids found in the bytes, and Read builds an object back from them. Painting is judged by counting
 * pixels on a canvas filled with a grey that none of the expected colours equals.
 */
#include "document/objprety.h"
#include "document/bitmap.h"
#include "document/block.h"
#include "document/font.h"
#include "document/painttest.h"
#include "document/palette.h"
#include "document/style.h"
#include "document/viewmode.h"
#include "link/qvglobal.h"
#include "support/testenv.h"
#include "document/testobjs.h"
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using viewtest::StreamOf;

namespace {

// The ids of an object's attributes in the order written, the value of each
// stepped over by its id's range.
std::vector<short> AttributeIds(const std::string& bytes, short* shortHand = nullptr)
{
    std::istringstream in(bytes);
    // Both readers start from zeroed bytes, so reading past the end gives 0 for what is missing
    // rather than garbage.
    auto i16 = [&]() {
        unsigned char b[2] = {0, 0};
        in.read(reinterpret_cast<char*>(b), 2);
        return static_cast<short>(b[0] | b[1] << 8);
    };
    auto u32 = [&]() {
        unsigned char b[4] = {0, 0, 0, 0};
        in.read(reinterpret_cast<char*>(b), 4);
        // The top byte is widened before its shift, because 128 or more shifted by 24 as an int
        // would run into the sign bit.
        return static_cast<unsigned long>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<unsigned long>(b[3]) << 24);
    };
    std::vector<short> ids;
    // Two 16-bit words come before the attributes: the first is dropped, the second is the short
    // hand a caller may ask for.
    i16();
    short s = i16();
    if (shortHand) *shortHand = s;
    // Ends at id 0 or at the first failed read, so a stream cut short gives the ids found so far
    // instead of looping on.
    for (short id = i16(); in && id != 0; id = i16()) {
        ids.push_back(id);
        // The bounds rise, so each branch catches just what the earlier ones let through. After
        // 1001 come 2 bytes, after 5000 come 4, and after 6001 a 16-bit length and then that many
        // bytes. Within the 4000 range 4004 alone takes 8 bytes. A wrong width here would make
        // value bytes look like ids.
        if (id < 2000) in.ignore(2);
        else if (id < 3000) in.ignore(4);
        else if (id < 4000) in.ignore(8);
        else if (id < 5000) in.ignore(id == 4004 ? 8 : 4);
        else if (id < 6000) in.ignore(4);
        else if (id < 7000) in.ignore(static_cast<unsigned short>(i16()));
        else if (id < 8000) in.ignore(static_cast<std::streamsize>(u32()));
        else if (id >= 9000 && id < 10000) in.ignore(8);
    }
    return ids;
}

// Null when the bytes restore to something that is not a QVPrettyObject. The caller owns the
// result.
QVPrettyObject* Read(const std::string& bytes)
{
    std::istringstream in(bytes);
    RestoreInfo info(in);
    return dynamic_cast<QVPrettyObject*>(RestoreCollectable(&info));
}

// The caller owns the new object. The result is null when the short hand yields another class, so
// tests that depend on the object assert first.
QVInertObject* Make(short shortHand) { return dynamic_cast<QVInertObject*>(CreateShortHand(shortHand)); }

// A new fixture is built for each test, with modules constructed before SetUp runs and destroyed
// after TearDown, so it spans the life of both style tables.
class PrettyObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitBlockStyles(32);
        InitStyles();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp.
        TermStyles();
        TermBlockStyles();
    }
    static QVStyle* AnyStyle()
    {
        // Accepts a row whose entry has a style and carries its own row number, starting at row 1.
        // Null means no such row, which is why the callers assert before using the style.
        for (int n = 1; n < StyleTableRows; ++n)
            if (StyleTableEntry(n).style && StyleTableEntry(n).number == n) return StyleTableEntry(n).style;
        return nullptr;
    }
    painttest::ObjectModules modules;
};

} // namespace

// Short hands 11 and 12 give the same class as 10 with a look already filled in. Label and bitmap
// therefore report 10 as their short hand, and 10 is also what they write to a stream.
TEST_F(PrettyObjects, KindsRegisteredWithTheirLook)
{
    std::unique_ptr<QVInertObject> graphic(Make(10)), label(Make(11)), bitmap(Make(12));
    ASSERT_TRUE(graphic && label && bitmap);
    EXPECT_EQ(PrettyText, graphic->GetFlags());
    EXPECT_TRUE(graphic->GetCaption().isNull());
    EXPECT_EQ(PrettyText, label->GetFlags());
    EXPECT_EQ(RWCString("Label"), label->GetCaption());
    EXPECT_EQ(1, label->GetFont());
    EXPECT_EQ(0, label->GetLayer());
    EXPECT_EQ(0x05, bitmap->GetFlags());
    ASSERT_NE(nullptr, bitmap->GetBitmap());
    EXPECT_EQ(32767, bitmap->GetLayer());
    EXPECT_STREQ("Graphic", graphic->GetTypeName());
    EXPECT_EQ(10, label->GetShortHand());
    EXPECT_EQ(10, bitmap->GetShortHand());
    EXPECT_EQ(unsigned(PageGraphic | PageText), graphic->GetPropertyPages() & 3);
}

TEST_F(PrettyObjects, NaturalSizeByRelations)
{
    QVInertObject o;
    // With no flag set the caption counts for nothing, and the size is 0 x 0 although there is
    // text.
    o.SetFlags(0);
    o.SetCaption("text");
    EXPECT_EQ(TSize(0, 0), o.GetNaturalSize());

    // A block alone: 12 x 12 borders included, then up to the snap steps.
    o.SetFlags(PrettyBlock);
    for (unsigned short style = 0; style < BlockStyles; ++style) {
        o.SetBlockStyle(style);
        EXPECT_EQ(TSize(12, 12), o.GetNaturalSize()) << style;
    }
    // The size goes up to the next multiple of the step: 12 becomes 15 with a step of 5 and 14
    // with a step of 7.
    WriteSettingInt("SnapX", 5);
    WriteSettingInt("SnapY", 7);
    ReadGridSettings();
    EXPECT_EQ(TSize(15, 14), o.GetNaturalSize());
    // The grid steps are not part of the object or of the fixture, so they are put to 3 before the
    // sizes below are taken.
    WriteSettingInt("SnapX", 3);
    WriteSettingInt("SnapY", 3);
    ReadGridSettings();

    // Each empty line one "!" high, the widest line giving the width.
    o.SetFlags(PrettyText);
    o.SetFont(1);
    o.SetCaption("");
    TSize one = o.GetNaturalSize();
    EXPECT_GT(one.cy, 0);
    // Two line breaks make three empty lines, so the height is three times that of the empty
    // caption while the width stays the same.
    o.SetCaption("\n\n");
    EXPECT_EQ(TSize(one.cx, 3 * one.cy), o.GetNaturalSize());
    o.SetCaption("abc\nabcdef");
    TSize wide = o.GetNaturalSize();
    o.SetCaption("abcdef");
    EXPECT_EQ(wide.cx, o.GetNaturalSize().cx);
    EXPECT_EQ(2 * o.GetNaturalSize().cy, wide.cy);
    EXPECT_EQ(MeasureDisplayText("abcdef", 1).cx, wide.cx);

    // A style by its size, a bitmap by its own, each dimension apart.
    QVStyle* style = AnyStyle();
    ASSERT_NE(nullptr, style);
    o.SetFlags(PrettyStyle);
    o.SetStyle(style);
    EXPECT_EQ(style->GetSize(), o.GetNaturalSize());
    std::unique_ptr<QVInertObject> b(Make(12));
    QVBitMap* bm = b->GetBitmap();
    // Short hand 12 starts with more than the bitmap flag; the flags are reduced to it so that
    // nothing else adds to the size.
    b->SetFlags(PrettyBitmap);
    EXPECT_EQ(TSize(bm->Width(), bm->Height()), b->GetNaturalSize());

    // The fixed size wins over everything.
    o.SetFlags(PrettyFixedSize | PrettyText | PrettyBlock);
    // Neither 40 nor 16 is a multiple of the step 3 set above, so this also shows that a fixed
    // size is not taken up to the grid.
    o.SetFixedSize(40, 16);
    EXPECT_EQ(TSize(40, 16), o.GetNaturalSize());
}

TEST_F(PrettyObjects, PaintLayersAndTextColourModes)
{
    const COLORREF fill = RGB(128, 128, 128);
    QVInertObject o;
    // Placed at (4, 4) with a fixed size of 56 x 40, the object covers 4 to 60 across and 4 to 44
    // down, which are the bounds counted below.
    o.Place(4, 4);
    o.SetFlags(0);
    o.SetCaption("MMMM");
    o.SetFixedSize(56, 40);
    o.SetFlags(PrettyFixedSize);
    o.UpdateSize();
    {
        // No look: only the marks, and none are set.
        painttest::Canvas canvas(64, 48, fill), blank(64, 48, fill);
        PaintInfo info = canvas.Info(0x02FF0000, PaletteBlack, false);
        o.Paint(&info);
        EXPECT_TRUE(canvas.SamePixels(blank));
    }
    o.SetFont(1);
    o.SetColor(0x020000FF);
    struct Case {
        long mode;
        COLORREF expected;
    };
    // Colours are 0x02bbggrr, so the object's own 0x020000FF is red and the 0x02FF00FF handed to
    // Info is magenta. Mode 0 shows the object's own colour and mode 2 the one handed to Info,
    // while modes 1 and 3 give white and black here.
    const Case cases[] = {{0, RGB(255, 0, 0)}, {1, RGB(255, 255, 255)}, {2, RGB(255, 0, 255)}, {3, RGB(0, 0, 0)}};
    for (const Case& k : cases) {
        painttest::Canvas canvas(64, 48, fill);
        PaintInfo info = canvas.Info(0x02FF00FF, PaletteBlack, false);
        o.SetFlags(PrettyFixedSize | PrettyText);
        o.SetTextColorMode(k.mode);
        o.Paint(&info);
        EXPECT_GT(canvas.Count(4, 4, 60, 44, k.expected), 0) << k.mode;
    }
    // The text lies over the block, the block under it filling the rectangle.
    painttest::Canvas plain(64, 48, fill), withText(64, 48, fill);
    PaintInfo a = plain.Info(0x02FF00FF, PaletteBlack, false), b = withText.Info(0x02FF00FF, PaletteBlack, false);
    // Green for the object and mode 2 for its text keep the two apart: magenta can then come from
    // the text alone, as the first count, taken without text, confirms.
    o.SetColor(0x0200FF00);
    o.SetTextColorMode(2);
    o.SetBlockStyle(1);
    o.SetFlags(PrettyFixedSize | PrettyBlock);
    o.Paint(&a);
    EXPECT_EQ(0, plain.Count(4, 4, 60, 44, RGB(255, 0, 255)));
    // Of the 56 * 40 = 2240 pixels fewer than 560 may keep the grey, which leaves room for borders
    // and corners that differ between block styles.
    EXPECT_LT(plain.Count(4, 4, 60, 44, fill), 56 * 40 / 4);
    o.SetFlags(PrettyFixedSize | PrettyBlock | PrettyText);
    o.Paint(&b);
    EXPECT_GT(withText.Count(7, 7, 57, 41, RGB(255, 0, 255)), 0);
    // A bitmap over the block, at its own size without the fixed size.
    std::unique_ptr<QVInertObject> bitmap(Make(12));
    bitmap->Place(4, 4);
    bitmap->SetFlags(PrettyBitmap | PrettyBlock);
    bitmap->SetBlockStyle(1);
    // The size is taken once with both flags on. UpdateSize is not called again when the flags
    // change for each painting.
    bitmap->UpdateSize();
    painttest::Canvas onlyBlock(64, 48, fill), both(64, 48, fill);
    PaintInfo c = onlyBlock.Info(PaletteWhite, PaletteBlack, false), d = both.Info(PaletteWhite, PaletteBlack, false);
    bitmap->SetFlags(PrettyBlock);
    bitmap->Paint(&c);
    bitmap->SetFlags(PrettyBitmap | PrettyBlock);
    bitmap->Paint(&d);
    EXPECT_FALSE(onlyBlock.SamePixels(both));
}

TEST_F(PrettyObjects, CopySharesTheBitmapAndOutlivesTheOriginal)
{
    std::unique_ptr<QVInertObject> original(Make(12));
    original->SetCaption("pic");
    original->SetColor(0x02123456);
    original->SetJustify(2);
    QVBitMap* bm = original->GetBitmap();
    ASSERT_NE(nullptr, bm);
    // Counted after creation, so the number already includes the original's share. The copy must
    // add exactly one and the original's end must take exactly one away.
    int count = bm->GetRefCount();
    std::unique_ptr<QVObject> copyObject(original->Clone());
    auto* copy = dynamic_cast<QVInertObject*>(copyObject.get());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(bm, copy->GetBitmap());
    EXPECT_EQ(count + 1, bm->GetRefCount());
    EXPECT_EQ(RWCString("pic"), copy->GetCaption());
    EXPECT_EQ(COLORREF(0x02123456), copy->GetColor());
    EXPECT_EQ(2, copy->GetJustify());
    EXPECT_EQ(32767, copy->GetLayer());
    // The raw pointer bm stays usable after this because the copy still holds its reference.
    original.reset();
    EXPECT_EQ(count, bm->GetRefCount());
    EXPECT_NE(nullptr, bm->GetHandle());
}

TEST_F(PrettyObjects, QueriesAndTextAccess)
{
    struct Case {
        unsigned short flags;
        bool editable;
    };
    // Text can be edited with either the text or the style flag, and the lock overrides both. The
    // last row sets the bitmap flag on an object that holds no bitmap, so QueryHasBitmap goes by
    // the bitmap and not by the flag.
    const Case cases[] = {{PrettyText, true},
                          {PrettyStyle, true},
                          {PrettyText | PrettyTextLocked, false},
                          {PrettyStyle | PrettyText | PrettyTextLocked, false},
                          {PrettyBlock | PrettyBitmap, false}};
    QVInertObject o;
    for (const Case& k : cases) {
        o.SetFlags(k.flags);
        EXPECT_EQ(k.editable, o.Query(QueryIsTextEditable)) << k.flags;
        EXPECT_TRUE(o.Query(QueryIsPaintable));
        EXPECT_FALSE(o.Query(QueryHasBitmap));
    }
    std::unique_ptr<QVInertObject> b(Make(12));
    EXPECT_TRUE(b->Query(QueryHasBitmap));

    o.SetFlags(PrettyText);
    o.SetFont(1);
    // The second field selects the action: 1 stores the text and fits the object to its new
    // natural size, 0 fetches the text, and another value such as 7 leaves the caption alone.
    TextAccessInfo set = {0, 1, "two\nlines"};
    o.AccessText(&set);
    EXPECT_EQ(RWCString("two\nlines"), o.GetCaption());
    EXPECT_EQ(o.GetNaturalSize(), TSize(o.Width(), o.Height()));
    TextAccessInfo get = {0, 0, ""};
    o.AccessText(&get);
    EXPECT_EQ(RWCString("two\nlines"), get.text);
    TextAccessInfo other = {0, 7, "ignored"};
    o.AccessText(&other);
    EXPECT_EQ(RWCString("two\nlines"), o.GetCaption());
    EXPECT_THROW(o.AccessText(nullptr), testenv::AssertionFailure);
}

TEST_F(PrettyObjects, AttributesInOrderAndByCondition)
{
    // The defaults: no caption, palette black, text fields only.
    std::unique_ptr<QVInertObject> graphic(Make(10));
    EXPECT_EQ((std::vector<short>{1001, 4001, 4002, 1002, 1004, 1010, 1011}), AttributeIds(StreamOf(graphic.get())));

    // Everything shown.
    QVStyle* style = AnyStyle();
    ASSERT_NE(nullptr, style);
    std::unique_ptr<QVInertObject> full(Make(12));
    // These five bits switch on text, block, style, bitmap and fixed size together, so each
    // conditional field is written.
    full->SetFlags(0x1F);
    full->SetCaption("all");
    full->SetStyle(style);
    full->SetColor(0x02010203);
    full->SetFont(2);
    full->SetJustify(1);
    full->SetTextColorMode(3);
    full->SetBlockStyle(4);
    full->SetFixedSize(-5, 70);
    full->SetLayer(3);
    short shortHand = 0;
    std::string bytes = StreamOf(full.get());
    EXPECT_EQ((std::vector<short>{1001, 4001, 4002, 1002, 6001, 1003, 6002, 5000, 1004, 1010, 1011, 1008, 4005}),
              AttributeIds(bytes, &shortHand));
    EXPECT_EQ(10, shortHand);
    std::unique_ptr<QVPrettyObject> back(Read(bytes));
    ASSERT_NE(nullptr, dynamic_cast<QVInertObject*>(back.get()));
    EXPECT_EQ(0x1F, back->GetFlags());
    EXPECT_EQ(RWCString("all"), back->GetCaption());
    // The same pointers come back, so style and bitmap are found again among the existing ones
    // rather than duplicated.
    EXPECT_EQ(style, back->GetStyle());
    EXPECT_EQ(full->GetBitmap(), back->GetBitmap());
    EXPECT_EQ(COLORREF(0x02010203), back->GetColor());
    EXPECT_EQ(2, back->GetFont());
    EXPECT_EQ(1, back->GetJustify());
    EXPECT_EQ(3, back->GetTextColorMode());
    EXPECT_EQ(4, back->GetBlockStyle());
    EXPECT_EQ(-5, back->GetFixedWidth());
    EXPECT_EQ(70, back->GetFixedHeight());
    EXPECT_EQ(3, back->GetLayer());

    // Flags cleared leave their fields unwritten; style and bitmap need both.
    full->SetFlags(PrettyStyle | PrettyBitmap);
    full->SetStyle(nullptr);
    EXPECT_EQ((std::vector<short>{1001, 4001, 4002, 1002, 6001, 6002, 5000}), AttributeIds(StreamOf(full.get())));

    // A Label comes back as a Graphic with its look.
    std::unique_ptr<QVInertObject> label(Make(11));
    std::unique_ptr<QVPrettyObject> again(Read(StreamOf(label.get())));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(10, again->GetShortHand());
    EXPECT_EQ(RWCString("Label"), again->GetCaption());
    EXPECT_EQ(1, again->GetFont());
    EXPECT_EQ(PrettyText, again->GetFlags());
}
