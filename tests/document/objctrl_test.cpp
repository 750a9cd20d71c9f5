/*
 * Tests a control between its gestures, typed text and the engine's values. The fixture registers
 * counting controls with a recording configuration, hands them gesture, text and value records,
 * and compares the recorded calls, joined into one string, with an expected trail. A control asks
 * the configuration for a value and changes when the answer comes back, so the recorder's echo
 * switch decides whether a drag shows. A replaced tick source lets a held button's repeat be
 * stepped by hand. The closing tests put styles on loose controls and compare sizes and pixels.
 */
#include "document/objctrl.h"
#include "config/config.h"
#include "document/objalg.h"
#include "document/block.h"
#include "document/objprety.h"
#include "document/painttest.h"
#include "document/style.h"
#include "document/testobjs.h"
#include "link/polltimer.h"
#include "platform/seams.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A configuration that records the value calls of its controls and, when
// told, answers each at once as the engine's echo would.
class Recording : public QVConfig {
public:
    Recording() : QVConfig("C:\\views\\controls.qvw") {}
    struct Call {
        char kind; // v value, s string, w watch, u unwatch
        unsigned long id;
        long value;
        std::string text;
    };
    void SetValue(unsigned long id, short value) override
    {
        // Recorded before the echo runs, because ValueRead reaches the control from inside its own
        // SetValue call; anything sent in answer then stands later in the trail.
        calls.push_back({'v', id, value, ""});
        if (echo) ValueRead(id, value, std::to_string(value).c_str());
    }
    void SetString(unsigned long id, const char* text) override
    {
        // A null text is recorded as an empty one, since a std::string cannot be built from null.
        calls.push_back({'s', id, 0, text ? text : ""});
        if (echo) ValueRead(id, 0, text);
    }
    void WatchId(unsigned long id) override
    {
        calls.push_back({'w', id, 0, ""});
        // The base class still does its own bookkeeping, so WatchedCount can be checked beside the
        // trail.
        QVConfig::WatchId(id);
    }
    void UnwatchId(unsigned long id) override
    {
        calls.push_back({'u', id, 0, ""});
        QVConfig::UnwatchId(id);
    }
    // Joins the calls in order with a blank after each: a value call gives v and the number, a
    // string call s and the text, a watch or unwatch just its letter. Ids are left out, so a trail
    // cannot tell two controls apart.
    std::string Trail() const
    {
        std::string s;
        for (const Call& c : calls) {
            s += c.kind;
            if (c.kind == 'v') s += std::to_string(c.value);
            if (c.kind == 's') s += c.text;
            s += ' ';
        }
        return s;
    }
    std::vector<Call> calls;
    bool echo = false;
};

// A control that counts its paints and size updates.
class Control : public QVControlObject {
public:
    void Invalidate() override
    {
        // Counted, then passed on, so the control behaves as it would without the counter. The
        // override also catches the calls a control makes on itself.
        ++invalidations;
        QVControlObject::Invalidate();
    }
    void Repaint() override
    {
        ++repaints;
        QVControlObject::Repaint();
    }
    void UpdateSize() override
    {
        ++resizes;
        QVControlObject::UpdateSize();
    }
    int invalidations = 0, repaints = 0, resizes = 0;
};

// The time in milliseconds that the controls see. It keeps its value from one test to the next, so
// a test that depends on time sets it before the press.
DWORD g_now = 1000;
DWORD Now() { return g_now; }

class Controls : public ::testing::Test {
protected:
    void SetUp() override { seam::SetTickSource(&Now); }
    void TearDown() override
    {
        // A control still registered has to leave the configuration before it is deleted, or the
        // tables there would keep a pointer to it. Those a test has unregistered are passed over,
        // as a second Unregister is a precondition failure.
        for (auto& c : made)
            if (c->IsRegistered()) c->Unregister();
        made.clear();
        seam::SetTickSource(nullptr);
    }
    Control* Make(unsigned short flags, unsigned long control = 2)
    {
        // The fixture owns the control; the pointer handed out stays valid while the vector grows,
        // because only the unique_ptr moves.
        made.emplace_back(new Control);
        Control* c = made.back().get();
        c->SetControlFlags(flags);
        c->SetFlags(0); // no text: sizes stay
        // The ids go in before Register, which enters the control under them: algorithm 0x12 and
        // control 2 give 0x12 << 8 | 2 = 0x1202.
        c->SetIds(0, 0, 0x12, control);
        RegisterInfo record = {&config, nullptr, nullptr, 0, 0, 0};
        c->Register(&record);
        c->UpdateSize();
        // Cleared last, so that the sizing just done does not count towards a test's numbers.
        c->invalidations = c->repaints = c->resizes = 0;
        return c;
    }
    void Gesture(QVControlObject* c, int op, long dx = 0, long dy = 0, long factor = 12)
    {
        // Operation 0 presses, 1 drags, 2 releases and 3 cancels. Distances count from the press,
        // not from the last drag: a drag to 120 and a release at 120 compute the same value.
        GestureInfo g = {op, dx, dy, factor};
        c->Gesture(&g);
    }
    static void Update(QVControlObject* c, long value, const char* text, long id = -1, long word = 0)
    {
        // A negative id stands for the control's own. A record for another id, or with a word
        // other than 0, is expected to be ignored.
        UpdateValueInfo u = {2, id < 0 ? static_cast<long>(c->GetControlId()) : id, word, value, text};
        c->UpdateValue(&u);
    }

    // Declared first, so it is constructed before the configuration and the controls and destroyed
    // after them.
    painttest::ObjectModules modules;
    Recording config;
    std::vector<std::unique_ptr<Control>> made;
};

} // namespace

TEST_F(Controls, DragsAskForValuesByCases)
{
    struct Case {
        long width, height;
        short value;
        long dx, dy;
        const char* trail;
    };
    // 2730 is 32767 / 12 cut to a whole number, 12 being the default factor, and 120 x 2730 / 100
    // gives 3276. Results are held to 0..32767, and one equal to the present value sends nothing.
    const Case cases[] = {
        {100, 255, 0, 120, 0, "v3276 "},       // 120 x 2730 / 100
        {100, 255, 0, 100000, 0, "v32767 "},   // past the top
        {100, 255, 5, -100000, 0, "v0 "},      // past the bottom
        {100, 255, 32767, 1200, 0, ""},        // already at the end
        {100, 255, 500, 0, 0, ""},             // unchanged
        {0, 255, 100, 1200, 0, ""},            // no width: horizontal counts nothing
        {255, 100, 0, 0, -120, "v3276 "},      // up raises
        {255, 0, 50, 0, 120, ""},              // no height
    };
    for (const Case& k : cases) {
        config.calls.clear();
        Control* c = Make(ControlGesture);
        c->SetGestureSize(k.width, k.height);
        // Set before the press, because the drag counts from the value found there.
        c->SetRawValue(k.value);
        Gesture(c, 0);
        Gesture(c, 1, k.dx, k.dy);
        // Compared before the cancel below, which sends the start value and would lengthen the
        // trail.
        EXPECT_EQ(std::string(k.trail), config.Trail()) << (&k - cases);
        // Nothing echoed: the value stays.
        EXPECT_EQ(k.value, c->GetRawValue());
        Gesture(c, 3);
        // Keeps one control at a time registered under id 0x1202; the object itself lives until
        // TearDown.
        c->Unregister();
    }
}

TEST_F(Controls, ValueChangesOnlyThroughTheEcho)
{
    // Without a style a full sweep takes 255 pixels.
    Control* c = Make(ControlGesture);
    config.echo = true;
    Gesture(c, 0);
    Gesture(c, 1, 120, 0);
    // 120 x 2730 / 255 = 1284.7, cut to 1284. The text comes from the echo, which spells the
    // number out.
    EXPECT_EQ(1284, c->GetRawValue());
    EXPECT_EQ(RWCString("1284"), c->GetValueText());
    // The release repeats the computation; the echoed value stands already.
    Gesture(c, 2, 120, 0);
    EXPECT_EQ("v1284 ", config.Trail());
    EXPECT_EQ(0, c->GetState());

    // The same value and text again change nothing.
    int invalidations = c->invalidations, resizes = c->resizes;
    Update(c, 1284, "1284");
    EXPECT_EQ(invalidations, c->invalidations);
    EXPECT_EQ(resizes, c->resizes);
    // Records for other ids or with a third word are not this control's.
    Update(c, 1, "1", static_cast<long>(c->GetControlId()) + 1);
    // The id is the control's own here, so the word of 1 alone has to turn the record away.
    Update(c, 1, "1", -1, 1);
    EXPECT_EQ(1284, c->GetRawValue());

    // Cancel sends the start value whether or not anything changed.
    config.calls.clear();
    Gesture(c, 0);
    Gesture(c, 3);
    EXPECT_EQ("v1284 ", config.Trail());
}

TEST_F(Controls, UpdatesByMode)
{
    struct Case {
        unsigned short flags;
        long value;
        const char* text;
        int invalidations, repaints, resizes;
    };
    // A fresh control holds value 0 and an empty text, so value 0 with "new" changes the text
    // alone, and 7 with "" the value alone. The size follows the shown text, hence no resize in
    // the last two rows.
    const Case cases[] = {
        {0, 0, "new", 1, 0, 1},                           // value mode: the text shows
        {ControlLabel, 0, "new", 0, 0, 0},                // label: stored only
        {ControlLabel | ControlOnState, 0, "new", 1, 0, 1}, // the text decides the state
        {ControlLabel, 7, "", 1, 0, 0},                   // a new value repaints
        {ControlUpRev, 7, "", 0, 1, 0},                   // at once with fast update
    };
    for (const Case& k : cases) {
        // Records go straight to this control, so the earlier ones still registered under the same
        // id are not touched.
        Control* c = Make(k.flags);
        Update(c, k.value, k.text);
        EXPECT_EQ(k.invalidations, c->invalidations) << (&k - cases);
        EXPECT_EQ(k.repaints, c->repaints) << (&k - cases);
        EXPECT_EQ(k.resizes, c->resizes) << (&k - cases);
        EXPECT_EQ(RWCString(k.text), c->GetValueText());
        EXPECT_EQ(k.value, c->GetRawValue());
    }
    // The value's low 16 bits, sign-extended when compared.
    Control* c = Make(0);
    Update(c, -1, "");
    EXPECT_EQ(-1, c->GetRawValue());
    Update(c, 0x18000, "");
    // 0x18000 keeps 0x8000 in its low 16 bits, which is -32768 as a short.
    EXPECT_EQ(-32768, c->GetRawValue());
}

TEST_F(Controls, ShownValuesIdsAndTexts)
{
    Control* on = Make(ControlButton | ControlOnState);
    on->SetStrings("ON", "OFF", "");
    // The text is matched with the on and off strings without regard to case, and the raw value 5
    // plays no part: the same 5 shows as 32767 and then as 0.
    Update(on, 5, "on");
    EXPECT_EQ(32767, on->GetValue());
    Update(on, 5, "OFF");
    EXPECT_EQ(0, on->GetValue());
    Control* depressed = Make(ControlButton | ControlDepressed);
    depressed->SetRawValue(9);
    Gesture(depressed, 0);
    // While held, a depressed button shows -1 in place of its raw 9; the release brings the 9
    // back. Both changes need a paint, hence two invalidations.
    EXPECT_EQ(-1, depressed->GetValue());
    Gesture(depressed, 2);
    EXPECT_EQ(9, depressed->GetValue());
    EXPECT_EQ(2, depressed->invalidations);

    struct Ids {
        unsigned long set, channel, algorithm, control, id;
    };
    // The control takes bits 0 to 7, the algorithm 8 to 21 and the channel 22 to 29: 3 << 22 is
    // 0x00C00000. A set leaves just bit 30, whatever its number, as sets 1 and 7 show.
    const Ids ids[] = {{1, 0, 0, 0, 0x40000000}, {0, 3, 0, 0, 0x00C00000}, {0, 0, 0x12, 5, 0x1205},
                       {7, 0xFF, 0x3FFF, 0xFF, 0x7FFFFFFF}};
    for (const Ids& k : ids) EXPECT_EQ(k.id, MakeControlId(k.set, k.channel, k.algorithm, k.control));
    QVControlObject loose;
    EXPECT_TRUE(loose.SetIds(1, 0, 0, 0));
    EXPECT_EQ(0x40000000ul, loose.GetControlId());
    // One past the largest value of each field: 8 bits for channel and control, 14 for the
    // algorithm. A refused call leaves the earlier id in place.
    EXPECT_FALSE(loose.SetIds(0, 0x100, 0, 0));
    EXPECT_FALSE(loose.SetIds(0, 0, 0x4000, 0));
    EXPECT_FALSE(loose.SetIds(0, 0, 0, 0x100));
    EXPECT_EQ(0x40000000ul, loose.GetControlId());

    // Typing: while typing the text is the control's; when done it goes to
    // the engine unless there is no parameter.
    config.calls.clear();
    Control* typed = Make(ControlTyping);
    TextAccessInfo t = {1, 1, "12"};
    typed->AccessText(&t);
    EXPECT_EQ(RWCString("12"), typed->GetValueText());
    TextAccessInfo done = {1, 2, "15"};
    typed->AccessText(&done);
    // The finished text went to the engine, and with the echo off nothing came back, so the typed
    // "12" still stands. Control number 0 below has no parameter and takes "15" itself.
    EXPECT_EQ(RWCString("12"), typed->GetValueText());
    EXPECT_EQ("s15 ", config.Trail());
    Control* none = Make(ControlTyping, 0);
    none->AccessText(&done);
    EXPECT_EQ(RWCString("15"), none->GetValueText());
    EXPECT_TRUE(typed->Query(QuerySendValue));
    EXPECT_FALSE(Make(0)->Query(QuerySendValue));
    // The query sent the control's present text, "12". Neither the control without a parameter nor
    // the one without the typing flag added a call.
    EXPECT_EQ("s15 s12 ", config.Trail());
    // A set's label control shows its caption as the value text.
    QVControlObject label;
    label.SetControlFlags(ControlLabel);
    label.SetIds(4, 0, 0, 1);
    label.SetCaption("Level");
    TextAccessInfo get = {1, 0, ""};
    label.AccessText(&get);
    EXPECT_EQ(RWCString("Level"), get.text);
}

TEST_F(Controls, OrphansAndRegistration)
{
    Control* c = Make(ControlGesture);
    EXPECT_TRUE(config.HasReferrers(RegKindAlgorithm, 0x12));
    EXPECT_TRUE(config.HasReferrers(RegKindControl, 0x1202));
    // True means an orphan: the algorithm 0x12 is referred to but has no owner yet. The same query
    // sets the mark, and a query made after an owner appears clears it.
    EXPECT_TRUE(c->Query(QueryCheckConnections));
    EXPECT_TRUE(c->HasOrphanMark());
    QVAlgorithmObject owner;
    config.AddOwner(RegKindAlgorithm, 0x12, &owner);
    EXPECT_FALSE(c->Query(QueryCheckParameter));
    EXPECT_FALSE(c->HasOrphanMark());
    // The owner is a local of this test and the configuration outlives it, so its entry has to go
    // first.
    config.RemoveOwner(RegKindAlgorithm, 0x12, &owner);
    // A block's ids are handed down at registration.
    Control inside;
    inside.SetIds(0, 0, 0x20, 3);
    RegisterInfo record = {&config, nullptr, nullptr, 5, 0, 0x30};
    inside.Register(&record);
    // Set 5 gives 0x40000000 and the record's algorithm 0x30 replaces the control's own 0x20,
    // while control 3 stays: 0x40000000 + 0x3000 + 3.
    EXPECT_EQ(0x40003003ul, inside.GetControlId());
    EXPECT_TRUE(config.HasReferrers(RegKindVirtualSet, 5));
    inside.Unregister();
    EXPECT_FALSE(config.HasReferrers(RegKindVirtualSet, 5));
    EXPECT_FALSE(config.HasReferrers(RegKindControl, 0x40003003));
}

TEST_F(Controls, ShowAndHideWatchAndSendTheirStrings)
{
    Control* c = Make(ControlShowHide);
    c->SetStrings("open", "closed", "");
    c->Show();
    EXPECT_EQ(1u, config.WatchedCount());
    c->Hide();
    // The watch comes before the opening string and ends after the closing one, so both are sent
    // while the id is watched.
    EXPECT_EQ("w sopen sclosed u ", config.Trail());
    EXPECT_EQ(0u, config.WatchedCount());
}

TEST_F(Controls, RepeatRunsOnThePollClockUntilReleased)
{
    struct Case {
        int end; // 2 release, 3 cancel, 9 unregister
        const char* trail;
    };
    const Case cases[] = {{2, "sdown sagain sagain sup "}, {3, "sdown sagain sagain sup "}, {9, "sdown sagain sagain "}};
    for (const Case& k : cases) {
        config.calls.clear();
        // Compared as a difference, since other code may have actions on the poll clock.
        int before = PollTimerActionCount();
        Control* c = Make(ControlButton);
        c->SetStrings("down", "up", "again");
        g_now = 1000;
        Gesture(c, 0);
        EXPECT_TRUE(c->IsRepeating());
        EXPECT_EQ(before + 1, PollTimerActionCount());
        // At 1499 just 499 ms have passed since the press; the first repeat is due at 500.
        for (DWORD t : {1100u, 1499u}) {
            g_now = t;
            PollTimerTick();
        }
        EXPECT_EQ("sdown ", config.Trail());
        g_now = 1500;
        PollTimerTick();
        // After the repeat at 1500 the next is due 100 ms later, so 1599 stays silent and 1600
        // sends the second "again".
        g_now = 1599;
        PollTimerTick();
        g_now = 1600;
        PollTimerTick();
        // Unregistering while held ends the repeat without sending the "up" string, unlike release
        // and cancel.
        if (k.end == 9) c->Unregister();
        else Gesture(c, k.end);
        // Far past the next due time, so an action left on the clock would show as a further
        // "again".
        g_now = 2000;
        PollTimerTick();
        EXPECT_EQ(std::string(k.trail), config.Trail()) << k.end;
        EXPECT_FALSE(c->IsRepeating());
        EXPECT_EQ(before, PollTimerActionCount());
    }
    // A repeat string emptied while held ends the action at its next run.
    Control* c = Make(ControlButton);
    c->SetStrings("", "", "x");
    g_now = 3000;
    Gesture(c, 0);
    c->SetStrings("", "", "");
    g_now = 4000;
    PollTimerTick();
    EXPECT_FALSE(c->IsRepeating());
    // The gesture is still open although the repeat has ended, so the release is accepted.
    Gesture(c, 2);
}

TEST_F(Controls, GesturesOutOfOrderArePreconditionFailures)
{
    Control* c = Make(ControlGesture);
    EXPECT_PRECONDITION(Gesture(c, 1), "s.gesturing", "objctrl");
    Gesture(c, 0);
    // The refused drag left no gesture open, so the press before this worked; a second press
    // without a release or cancel between them is refused.
    EXPECT_PRECONDITION(Gesture(c, 0), "!s.gesturing", "objctrl");
    Gesture(c, 3);
    QVControlObject loose;
    GestureInfo g = {0, 0, 0, 12};
    EXPECT_PRECONDITION(loose.Gesture(&g), "config != NULL", "objctrl");
}

TEST(ControlStyles, UpRevFollowsTheStyleAndGestureSizeItsTravel)
{
    InitStyles();
    QVStyle* fast = nullptr;
    QVStyle* plain = nullptr;
    // Rows whose stored number differs from their index are skipped. The plain style must have a
    // width, so that its travel can be told from having none.
    for (int n = 1; n < StyleTableRows; ++n) {
        QVStyle* s = StyleTableEntry(n).style;
        if (!s || StyleTableEntry(n).number != n) continue;
        if (s->GetUpRev() && !fast) fast = s;
        if (!s->GetUpRev() && !plain && s->GetExtent().cx > 0) plain = s;
    }
    ASSERT_TRUE(fast && plain);
    QVControlObject c;
    EXPECT_FALSE(c.HasUpRevStyle());
    c.SetStyle(fast);
    EXPECT_TRUE(c.HasUpRevStyle());
    c.SetStyle(plain);
    EXPECT_FALSE(c.HasUpRevStyle());
    c.SetUpRev();
    EXPECT_EQ(ControlUpRev, c.GetControlFlags());
    // With the style shown the sweep is the style's travel, else 255.
    c.SetFlags(PrettyStyle);
    // The gesture size is worked out here, so a change of flags has to be followed by this call
    // before the width is read.
    c.UpdateSize();
    EXPECT_EQ(plain->GetExtent().cx, c.GestureWidth());
    EXPECT_EQ(plain->GetExtent().cy, c.GestureHeight());
    c.SetFlags(0);
    c.UpdateSize();
    EXPECT_EQ(255, c.GestureWidth());
    // A copy takes the binding, not the state.
    c.SetIds(3, 1, 2, 4);
    c.SetStrings("a", "b", "c");
    c.SetLinkId(8);
    QVControlObject copy;
    c.CopyTo(&copy);
    EXPECT_EQ(c.GetControlId(), copy.GetControlId());
    EXPECT_EQ(RWCString("c"), copy.GetRepeatString());
    EXPECT_EQ(8ul, copy.GetLinkId());
    EXPECT_EQ(ControlUpRev, copy.GetControlFlags());
    TermStyles();
}

namespace {
// The pixels that are not white in the columns from..to.
int Ink(const painttest::Canvas& c, int from, int to)
{
    // Every pixel that is not pure white counts, so softened edges of letters are ink too.
    return (to - from) * c.Height() - c.Count(from, 0, to, c.Height(), RGB(255, 255, 255));
}
} // namespace

TEST(ControlStyles, TheValueTextStandsWholeBesideAPictureStyle)
{
    painttest::ObjectModules modules;
    InitBlockStyles(32);
    InitStyles();
    // Faders, knobs and LEDs draw pictures and no text; a text box draws its own.
    for (int number : {2, 3, 30, 90}) {
        SCOPED_TRACE(number);
        QVStyle* style = GetStyle(number);
        ASSERT_FALSE(style->DrawsText());
        const int sw = style->GetSize().cx;
        QVControlObject c;
        c.SetFlags(PrettyText | PrettyStyle);
        c.SetStyle(style);
        TextAccessInfo t = {1, 1, RWCString("30536")};
        c.AccessText(&t);
        TSize text = MeasureDisplayText("30536", c.GetFont());
        EXPECT_GE(c.GetBounds().Width(), sw + text.cx);

        // All three start white, which Ink relies on. The same control is painted with and without
        // its text, and the third holds the text alone.
        painttest::Canvas with(200, 200, RGB(255, 255, 255)), without(200, 200, RGB(255, 255, 255)),
            alone(200, 200, RGB(255, 255, 255));
        PaintInfo a = with.Info(RGB(255, 255, 255), RGB(0, 0, 0), false);
        c.Paint(&a);
        c.SetFlags(PrettyStyle);
        PaintInfo b = without.Info(RGB(255, 255, 255), RGB(0, 0, 0), false);
        c.Paint(&b);
        // Nothing of the text over the style's pictures...
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < sw; ++x) ASSERT_EQ(without.At(x, y), with.At(x, y)) << x << "," << y;
        // ...and all of it beside them: as much ink as the text drawn alone.
        HGDIOBJ old = ::SelectObject(alone.hdc, FontHandle(c.GetFont()));
        ::SetBkMode(alone.hdc, TRANSPARENT);
        ::SetTextColor(alone.hdc, RGB(0, 0, 0));
        RECT box = {0, 0, 200, 200};
        ::DrawTextA(alone.hdc, "30536", -1, &box, DT_NOPREFIX | DT_SINGLELINE);
        ::SelectObject(alone.hdc, old);
        // Guards the next comparison, which would also hold if no text had been drawn at all.
        EXPECT_GT(Ink(alone, 0, 200), 20);
        // Subtracting the picture without text removes whatever the style paints right of sw.
        // Amounts are compared, not places, as the text alone stands at the left edge.
        EXPECT_EQ(Ink(alone, 0, 200), Ink(with, sw, 200) - Ink(without, sw, 200));
    }
    // A style with a text piece of its own keeps the text where it was.
    QVControlObject box;
    box.SetFlags(PrettyText | PrettyStyle);
    box.SetStyle(GetStyle(10));
    EXPECT_TRUE(GetStyle(10)->DrawsText());
    EXPECT_EQ(0, box.TextIndent());
    TermStyles();
    TermBlockStyles();
}
