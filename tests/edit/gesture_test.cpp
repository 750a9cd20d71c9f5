// Control-mode gestures as the objects receive them, typing into values and
// captions with its undo, and the arrow keys' choice of the next object.
#include "edit/wintest.h"
#include "document/undo.h"
#include "edit/viewgest.h"
#include "edit/viewtype.h"
#include "platform/seams.h"

using namespace wintest;
using viewtest::Item;

namespace {

// Stands in for the keyboard: HeldKeys sets the high bit, 0x8000, for a key in this set, as
// GetKeyState does for a key that is down, and answers 0 for the rest.
std::set<int> g_held;
SHORT HeldKeys(int vk) { return g_held.count(vk) ? static_cast<SHORT>(0x8000) : 0; }
int g_beeps = 0;
BOOL CountBeep(UINT) { return ++g_beeps, TRUE; }

// Records every gesture and every text access it is given.
class Recording : public Item {
public:
    Recording(long x, long y, long w = 20, long h = 20) : Item(x, y, w, h) {}
    void Gesture(GestureInfo* info) override
    {
        // Expected records read {operation, dx, dy, factor}. In the tests below operation 0 is the
        // press, 1 a move, 2 the release, 3 the cancel and 4 an opening double click.
        gestures.push_back({info->operation, info->dx, info->dy, info->factor});
        // A move marks the object for painting; without this the latency test would have nothing
        // to repaint.
        if (info->operation == 1) Invalidate();
    }
    void AccessText(TextAccessInfo* info) override
    {
        // Operation 0 is left out, so the expected lists hold only 1, the text shown while typing,
        // and 2, the text committed. The note is taken before Item::AccessText runs, so it holds
        // the text as passed in.
        if (info->operation) texts.push_back(std::to_string(info->operation) + ":" + info->text.str());
        Item::AccessText(info);
    }
    std::vector<std::vector<long>> gestures;
    std::vector<std::string> texts;
};

class Gestures : public ViewWindows {
protected:
    void SetUp() override
    {
        ViewWindows::SetUp();
        g_held.clear();
        g_beeps = 0;
        seam::SetKeyState(&HeldKeys);
        seam::SetMessageBeep(&CountBeep);
        SetFocusView(view);
    }
    void TearDown() override
    {
        // Ends a gesture that a failed assertion left open, while the view and the key-state seam
        // are still in place.
        view->CancelGesture();
        seam::SetKeyState(nullptr);
        seam::SetMessageBeep(nullptr);
        testenv::UseFakeTicks(false);
        WriteSettingString("GesturePaintLatency", nullptr);
        // The latency is read once and kept, so removing the setting is not enough: the kept value
        // must go too, or the next test would run with this one's.
        ResetGesturePaintLatency();
        ViewWindows::TearDown();
    }
    Recording* Add(long x, long y, std::initializer_list<int> yes = {QueryAcceptsGesture})
    {
        Recording* r = new Recording(x, y);
        for (int c : yes) r->yes.insert(c);
        QVObjectList list = viewtest::ListOf({r});
        view->InsertObjects(list);
        return r;
    }
    void Type(const std::string& keys)
    {
        // The cast keeps a char above 127 from becoming a negative key code.
        for (char c : keys) QVView::TypingChar(view, static_cast<unsigned char>(c));
    }
    void SelectOnly(std::initializer_list<QVObject*> objects)
    {
        view->ClearSelection();
        for (QVObject* o : objects) view->SetSelected(o, true);
    }
    typedef std::vector<std::vector<long>> Records;
};

} // namespace

TEST_F(Gestures, EveryAcceptingSelectedObjectGetsTheRecords)
{
    Recording* a = Add(10, 10);
    Recording* b = Add(100, 10);
    // Selected between the other two but without QueryAcceptsGesture, so it shows that such an
    // object is passed over and the one after it is still served.
    Recording* text = Add(200, 10, {QueryIsValueEditable});
    SelectOnly({a, text, b});
    view->ButtonDown(15, 15);
    EXPECT_TRUE(view->IsModeOperationRunning());
    view->MouseMove(25, 15);
    g_held.insert(VK_SHIFT);
    view->MouseMove(35, 13); // the fine rate from here, without a jump
    g_held.clear();
    g_held.insert(VK_RBUTTON);
    // The right button gives the fine rate just as Shift does: 12 pixels add 12, not 144.
    view->MouseMove(47, 13);
    g_held.clear();
    view->ButtonUp(47, 13);
    EXPECT_FALSE(view->IsModeOperationRunning());
    // Offsets add up from the press, each stretch at its own rate. 10 pixels at 12 give 120; with
    // Shift 10 more across and 2 up give 130 and -2; with the right button 12 more give 142. The
    // factor field stays 12 even on the fine stretches, and the release repeats the last offsets.
    const Records want = {{0, 0, 0, 12}, {1, 120, 0, 12}, {1, 130, -2, 12}, {1, 142, -2, 12}, {2, 142, -2, 12}};
    EXPECT_EQ(want, a->gestures);
    EXPECT_EQ(want, b->gestures);
    EXPECT_TRUE(text->gestures.empty());

    // Escape in the middle of a drag cancels it for every target.
    a->gestures.clear();
    SelectOnly({a});
    view->ButtonDown(15, 15);
    view->MouseMove(20, 20);
    QVView::TypingChar(view, 27);
    // 5 pixels each way at 12 give 60 and 60. The cancel carries no offsets and a factor of 1, not
    // the drag's last position.
    EXPECT_EQ((Records{{0, 0, 0, 12}, {1, 60, 60, 12}, {3, 0, 0, 1}}), a->gestures);
    EXPECT_FALSE(view->IsBusy());
    EXPECT_TRUE(view->Selection().isEmpty());
}

TEST_F(Gestures, APressOnWhatTakesNoGestureStartsNothing)
{
    Recording* text = Add(10, 10, {QueryIsValueEditable});
    SelectOnly({text});
    view->ButtonDown(15, 15);
    EXPECT_FALSE(view->IsModeOperationRunning());
    view->MouseMove(40, 40);
    view->ButtonUp(40, 40);
    EXPECT_TRUE(text->gestures.empty());
    EXPECT_FALSE(view->IsBusy());
}

TEST_F(Gestures, DragsRepaintAtMostOncePerLatency)
{
    Recording* a = Add(10, 10);
    testenv::UseFakeTicks(true);
    struct Step {
        DWORD at;
        bool painted;
    };
    struct Case {
        const char* latency;
        std::vector<Step> steps;
    };
    // Times count from the last paint, which is at 10000 to begin with. With 30, a move at 10020
    // is 20 late and does not paint, 10031 is 31 late and does; 10050 is then only 19 after that
    // paint, and 10062 is 31 after it. With 0 a move does not paint by itself however long the
    // wait, as the step at 20000 shows.
    const Case cases[] = {
        {"30", {{10020, false}, {10031, true}, {10050, false}, {10062, true}}},
        {"0", {{10020, false}, {10031, false}, {20000, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latency);
        WriteSettingString("GesturePaintLatency", c.latency);
        ResetGesturePaintLatency();
        testenv::SetTicks(10000);
        view->InvalidateAll();
        view->UpdateWindow();
        // The steps are measured from this paint, so a different start tick would make their
        // results meaningless; hence the assertion that stops the test.
        ASSERT_EQ(10000u, view->LastPaintTick());
        SelectOnly({a});
        view->ButtonDown(15, 15);
        long x = 15;
        DWORD last = 10000;
        for (const Step& s : c.steps) {
            testenv::SetTicks(s.at);
            view->MouseMove(++x, 15);
            if (s.painted) last = s.at;
            EXPECT_EQ(last, view->LastPaintTick()) << s.at;
        }
        view->ButtonUp(x, 15);
    }
    // Read once per run: a changed setting counts only after a fresh read.
    WriteSettingString("GesturePaintLatency", "30");
    EXPECT_EQ(0, GesturePaintLatency());
}

TEST_F(Gestures, ADoubleClickOpensOrPressesAndReleases)
{
    Recording* b1 = Add(10, 10, {QueryAcceptsGesture, QueryOpensOnDoubleClick});
    Recording* b2 = Add(100, 10, {QueryAcceptsGesture, QueryOpensOnDoubleClick});
    Recording* fader = Add(200, 10);
    SelectOnly({b1, b2});
    view->DoubleClick(15, 15);
    // Both selected objects open, though only the first was hit, and there is no press or release
    // record around the 4.
    EXPECT_EQ((Records{{4, 0, 0, 1}}), b1->gestures);
    EXPECT_EQ((Records{{4, 0, 0, 1}}), b2->gestures);
    SelectOnly({fader});
    view->DoubleClick(205, 15);
    // Without QueryOpensOnDoubleClick the same call gives a whole gesture at once, a press and a
    // release with no offset, so nothing is left running.
    EXPECT_EQ((Records{{0, 0, 0, 12}, {2, 0, 0, 12}}), fader->gestures);
    EXPECT_FALSE(view->IsModeOperationRunning());
}

// ---------------------------------------------------------------- typing

TEST_F(Gestures, TypingAValueShowsThenCommits)
{
    Recording* f = Add(10, 10, {QueryIsValueEditable});
    Recording* g = Add(50, 10, {QueryIsValueEditable});
    f->value = "old";
    g->value = "was";
    size_t undos = config->UndoCount();
    struct Case {
        const char* what;
        std::string keys;
        std::vector<std::string> texts; // of f
        int beeps;
    };
    // The first ordinary key replaces the old text, while a first Backspace brings it up whole and
    // only the second one shortens it. Ctrl+Enter arrives as a line feed and is stored as two
    // characters, which one Backspace removes together. The refused key still starts the typing
    // with an empty text, and beeps twice because f and g are both selected.
    const Case cases[] = {
        {"digits and Enter", "12\r", {"1:1", "1:12", "2:12"}, 0},
        {"Escape commits the old text", "12\x1b", {"1:1", "1:12", "2:old"}, 0},
        {"Backspace first brings the old text", "\b\b\r", {"1:old", "1:ol", "2:ol"}, 0},
        {"Ctrl+Enter is one line break", "a\n\b\r", {"1:a", "1:a\r\n", "1:a", "2:a"}, 0},
        {"a refused key beeps once per item", "\x01\r", {"1:", "2:"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f->texts.clear();
        // The case before committed its own text, and two of the cases expect to find "old" here.
        f->value = "old";
        g_beeps = 0;
        SelectOnly({f, g});
        Type(c.keys);
        EXPECT_EQ(c.texts, f->texts);
        EXPECT_EQ(c.beeps, g_beeps);
        EXPECT_FALSE(view->IsTyping());
    }
    EXPECT_EQ(undos, config->UndoCount()) << "Control-mode typing leaves no record";

    // Nothing editable selected: one beep. The button held: a beep, nothing typed.
    Recording* plain = Add(100, 100, {});
    SelectOnly({plain});
    g_beeps = 0;
    Type("1");
    EXPECT_EQ(1, g_beeps);
    SelectOnly({f});
    view->ButtonDown(300, 300);
    f->texts.clear();
    Type("1");
    // The count runs on from the check above: one beep for the object without editable text, one
    // for the held button.
    EXPECT_EQ(2, g_beeps);
    EXPECT_TRUE(f->texts.empty());
    view->ButtonUp(300, 300);
    // Without privilege bit 1 keys do nothing.
    testenv::LogOnLevel(0);
    SelectOnly({f});
    Type("1\r");
    QVView::TypingArrowKey(view, VK_RIGHT);
    EXPECT_TRUE(f->texts.empty());
    // Still 2: without the privilege the keys are dropped without a beep.
    EXPECT_EQ(2, g_beeps);
}

TEST_F(Gestures, TypingACaptionIsUndone)
{
    SetGlobalMode(MODE_EDIT);
    Recording* label = Add(10, 10, {QueryIsTextEditable});
    label->caption = "Old";
    std::string before = viewtest::StreamOf(view);
    SelectOnly({label});
    Type("New\r");
    EXPECT_EQ(RWCString("New"), label->caption);
    ASSERT_NE(nullptr, config->NewestUndo());
    EXPECT_EQ(RWCString("typing"), config->NewestUndo()->GetDescription());
    // The record keeps the mode it was made in. The undo below is run from Control mode and must
    // bring Edit mode back with the caption.
    EXPECT_EQ(MODE_EDIT, dynamic_cast<UndoObject*>(config->NewestUndo())->Mode());
    SetGlobalMode(MODE_GESTURE);
    label->texts.clear();
    config->Undo();
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    // The undo writes the old caption through AccessText as a single commit, with no operation 1
    // before it.
    EXPECT_EQ((std::vector<std::string>{"2:Old"}), label->texts);
    EXPECT_EQ(before, viewtest::StreamOf(view));
    // An arrow key commits what runs.
    SelectOnly({label});
    Type("x");
    EXPECT_TRUE(view->IsTyping());
    QVView::TypingArrowKey(view, VK_LEFT);
    EXPECT_FALSE(view->IsTyping());
    // The first key replaced "Old" rather than adding to it, and VK_LEFT committed the result
    // without an Enter.
    EXPECT_EQ(RWCString("x"), label->caption);
}

// ---------------------------------------------------------------- arrows

TEST(ArrowScores, SixTimesTheOffsetAcrossPlusTheDistanceAlong)
{
    long score = 0;
    EXPECT_TRUE(ArrowScore(VK_RIGHT, TPoint(10, 10), TPoint(100, 10), score));
    EXPECT_EQ(90, score);
    EXPECT_TRUE(ArrowScore(VK_RIGHT, TPoint(10, 10), TPoint(20, 100), score));
    // 10 along plus 6 times 90 across is 550, so an object nearly straight ahead beats one that is
    // nearer but far off to the side.
    EXPECT_EQ(550, score);
    EXPECT_FALSE(ArrowScore(VK_RIGHT, TPoint(10, 10), TPoint(10, 50), score)) << "not to the right";
    EXPECT_TRUE(ArrowScore(VK_UP, TPoint(10, 10), TPoint(12, 4), score));
    EXPECT_EQ(2 * 6 + 6, score);
    EXPECT_TRUE(ArrowScore(VK_LEFT, TPoint(10, 10), TPoint(4, 13), score));
    EXPECT_EQ(3 * 6 + 6, score);
    EXPECT_TRUE(ArrowScore(VK_DOWN, TPoint(10, 10), TPoint(10, 11), score));
    EXPECT_EQ(1, score);
}

TEST_F(Gestures, ArrowKeysMoveTheSelection)
{
    // Control mode offers what holds a value.
    Recording* id = Add(10, 10, {QueryHasValue});
    Recording* ahead = Add(100, 10, {QueryHasValue});
    Recording* below = Add(20, 100, {QueryHasValue});
    Recording* corner = Add(0, 5, {QueryHasValue});
    view->ClearSelection();
    view->SetIdObject(id);
    QVView::TypingArrowKey(view, VK_RIGHT);
    // From id at (10, 10), ahead scores 90 and below 10 + 6 * 90 = 550; the lower score wins.
    EXPECT_EQ(ahead, view->IdObject());
    EXPECT_EQ(1u, view->Selection().entries());
    EXPECT_TRUE(ahead->IsSelected());
    EXPECT_FALSE(view->HoverSelects());

    // Nothing selected and no id object: measured from (1, 1), so the object
    // at x 0 lies to the left.
    view->ClearSelection();
    QVView::TypingArrowKey(view, VK_LEFT);
    // The others start at x 10 or more, so corner is the only candidate to the left of x 1.
    EXPECT_EQ(corner, view->IdObject());
    // Shift adds the winner; Ctrl toggles it.
    view->SetIdObject(id);
    g_held = {VK_SHIFT};
    QVView::TypingArrowKey(view, VK_DOWN);
    EXPECT_TRUE(corner->IsSelected() && below->IsSelected());
    g_held = {VK_CONTROL};
    // The Shift step made below the id object, so the start is put back; Down then finds below
    // again and Ctrl takes it out of the selection.
    view->SetIdObject(id);
    QVView::TypingArrowKey(view, VK_DOWN);
    EXPECT_FALSE(below->IsSelected());
    EXPECT_TRUE(corner->IsSelected());
    g_held.clear();

    // A fixed-size view in Control mode offers only what lies inside it.
    Recording* outside = Add(500, 10, {QueryHasValue});
    view->SetSizeMode(0);
    view->SetWindowSize(400, 300);
    view->SetSizeMode(1);
    view->ClearSelection();
    view->SetIdObject(ahead);
    QVView::TypingArrowKey(view, VK_RIGHT);
    // The object at x 500 is the only one further right, and it lies beyond the window's width of
    // 400.
    EXPECT_EQ(ahead, view->IdObject()) << "no winner, nothing changes";
    view->SetSizeMode(0);
    QVView::TypingArrowKey(view, VK_RIGHT);
    EXPECT_EQ(outside, view->IdObject());

    // The winner is scrolled into view.
    Recording* away = Add(3000, 10, {QueryHasValue});
    SetClientSize(top, 300, 200);
    top->AdjustScroller();
    EXPECT_EQ(0, top->GetScrollOrigin().x);
    QVView::TypingArrowKey(view, VK_RIGHT);
    EXPECT_EQ(away, view->IdObject());
    EXPECT_GT(top->GetScrollOrigin().x, 2000);
}
