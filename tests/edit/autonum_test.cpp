/*
 * Checks the numbering of captions, the marking of controls that follow meters, and the window
 * commands that start these two and the device definition. The numbering tests begin with single
 * texts and a shared counter state, then run whole views in which the counters pass from object to
 * object and into child views. The meter tests compare a flag on each control after the run, also
 * after saving and loading. Both operations leave one undo record that can only explain itself, so
 * saved files are compared byte by byte around the undo. The last test runs the three commands in
 * order on one view.
 */
#include "edit/viewauto.h"
#include "autotest.h"
#include "edit/window.h"
#include "link/qvexec.h"
#include "support/users.h"
#include <memory>

using namespace autotest;

namespace {

// Each row starts with every counter at 0; the texts are expanded in order.
struct Row {
    std::vector<const char*> texts;
    std::vector<const char*> results; // one error text instead when it fails
};

class AutoNumber : public Fixture {
protected:
    std::string SavedBytes(QVView* view, const char* name)
    {
        // Two states of a view count as equal when their saved files have the same bytes.
        std::string path = views.file(name);
        EXPECT_TRUE(SaveViewFile(path.c_str(), view, nullptr));
        return testenv::ReadFile(path);
    }
    void SelectAll(QVView* view, std::initializer_list<const char*> captions)
    {
        QVObjectList list;
        // Objects are found by the caption they have now, so this must run before numbering
        // changes the captions.
        for (const char* c : captions) list.append(Find(view, c));
        view->SelectList(list, false);
    }
};

} // namespace

TEST(ExpandNumbering, TheExpressionTable)
{
    // %A++ shows the value before counting up, %B+=5 the value after adding, and %D+1 shows a sum
    // without storing it. Letters match in either case, so %a reads what %A++ left. Where digits
    // are missing after = the value is 0 and the rest stays as text: %Z=-1 gives 0-1. A result
    // above 2147483647 is an error and does not wrap round.
    const Row rows[] = {
        {{"Ch %A++", "Ch %A++", "Ch %A++"}, {"Ch 0", "Ch 1", "Ch 2"}},
        {{"%A=10", "%A++", "%a"}, {"10", "10", "11"}},
        {{"%B+=5", "%B+=5"}, {"5", "10"}},
        {{"%D+1", "%D+1"}, {"1", "1"}},
        {{"%A=x", "%A"}, {"0x", "0"}},
        {{"%A+=x", "%A"}, {"0x", "0"}},
        {{"%A=3 and %A++ and %A"}, {"3 and 3 and 4"}},
        {{"%Z=-1"}, {"0-1"}},
        {{"%A+=2", "%A+-"}, {"2", "unexpected character after +"}},
        {{"text ending in %"}, {"unexpected end of string after %"}},
        {{"50% off"}, {"expected variable name"}},
        {{"%A+"}, {"unexpected end of string after +"}},
        {{"%A+x"}, {"unexpected character after +"}},
        {{"%A+="}, {"unexpected end of string after +="}},
        {{"%A="}, {"unexpected end of string after ="}},
        {{"%A=123456789012"}, {"number out of range"}},
        {{"%A=2147483647", "%A++"}, {"2147483647", "number out of range"}},
        {{"%A+2147483647", "%A=2147483647", "%A+1"}, {"2147483647", "2147483647", "number out of range"}},
    };
    for (const Row& row : rows) {
        // A new state for each row sets the counters to 0, while the texts within a row share it.
        NumberingState state;
        std::string trace;
        for (size_t i = 0; i < row.texts.size(); ++i) {
            RWCString text = row.texts[i];
            trace += std::string(" | ") + row.texts[i];
            try {
                bool changed = ExpandNumbering(state, text);
                EXPECT_TRUE(changed) << trace;
                // The same slot holds either a result or an error text, so a text that should have
                // failed but didn't is caught here, and an unexpected error in the handler below.
                EXPECT_EQ(row.results[i], text.str()) << trace;
            } catch (const NumberingError& e) {
                EXPECT_EQ(row.results[i], e.text.str()) << trace;
            }
        }
    }
    NumberingState state;
    RWCString plain = "no expression";
    // False means that the text held no expression.
    EXPECT_FALSE(ExpandNumbering(state, plain));
    RWCString empty;
    EXPECT_FALSE(ExpandNumbering(state, empty));
}

TEST_F(AutoNumber, RowsThenBlocksThenTheirChildViews)
{
    QVView* view = Open({
        Label("R %A++", 200, 0, 30, 10, 1),
        Block("B %A++", 100, 0, 2, {Label("c2 %A++", 50, 40, 30, 10, 11), Label("c1 %A++", 0, 40, 30, 10, 12),
                                   Label("plain", 0, 0, 30, 10, 13)}),
        Label("L %A++", 0, 0, 30, 10, 3),
        Label("Below %A++", 0, 50, 30, 10, 4),
        Label("Unselected %A++", 0, 100, 30, 10, 5),
    });
    ASSERT_NE(nullptr, view);
    view->SetMode(MODE_EDIT);
    SelectAll(view, {"R %A++", "B %A++", "L %A++", "Below %A++"});
    // Objects go row by row and from left to right, and a block's child view is numbered right
    // after the block: L 0, B 1, c1 2, c2 3, R 4, then Below 5 in the next row. The order in which
    // they were selected plays no part.
    AutoNumberDevices(view);
    QVParentObject* block = dynamic_cast<QVParentObject*>(Find(view, "B 1"));
    ASSERT_NE(nullptr, block);
    QVView* child = block->GetChildView();
    EXPECT_NE(nullptr, Find(view, "L 0"));
    EXPECT_NE(nullptr, Find(child, "c1 2"));
    EXPECT_NE(nullptr, Find(child, "c2 3"));
    EXPECT_NE(nullptr, Find(child, "plain"));
    EXPECT_NE(nullptr, Find(view, "R 4"));
    EXPECT_NE(nullptr, Find(view, "Below 5"));
    EXPECT_NE(nullptr, Find(view, "Unselected %A++"));
    // The child's labels were numbered without being selected by the test, and no selection is
    // left there afterwards.
    EXPECT_TRUE(child->Selection().isEmpty());
    EXPECT_EQ(4u, view->Selection().entries());
    EXPECT_EQ("Done", Field(1));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    // The child view carries its block's new name.
    EXPECT_EQ("B 1", child->GetName().str());
}

TEST_F(AutoNumber, AnErrorInAChildViewStopsThereAndMarksTheObject)
{
    QVView* view = Open({
        Label("L %A++", 0, 0, 30, 10, 3),
        Block("B %A++", 100, 0, 2, {Label("c1 %A++", 0, 40, 30, 10, 11), Label("50% off", 50, 40, 30, 10, 12)}),
        Label("R %A++", 200, 0, 30, 10, 1),
    });
    ASSERT_NE(nullptr, view);
    view->SetMode(MODE_EDIT);
    SelectAll(view, {"L %A++", "B %A++", "R %A++"});
    QVConfig* config = view->GetConfig();
    // Counted before the run, so that only the records it adds are checked.
    size_t undos = config->UndoCount();
    AutoNumberDevices(view);
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("The following error was reported while numbering devices: expected variable name.",
              testenv::MessageBoxes()[0].text);
    EXPECT_EQ("Auto Number Error", testenv::MessageBoxes()[0].caption);
    EXPECT_EQ(0x30u, testenv::MessageBoxes()[0].flags);
    QVView* child = dynamic_cast<QVParentObject*>(Find(view, "B 1"))->GetChildView();
    QVObject* bad = Find(child, "50% off");
    ASSERT_NE(nullptr, bad);
    EXPECT_TRUE(bad->HasErrorMark());
    // Numbers given before the error stay: L 0, B 1 and c1 2. The label R comes after the failing
    // text and keeps its expression.
    EXPECT_NE(nullptr, Find(child, "c1 2"));
    EXPECT_NE(nullptr, Find(view, "R %A++"));
    // After an error the child view keeps both its labels selected, while a completed run leaves
    // it with no selection.
    EXPECT_EQ(2u, child->Selection().entries());

    // One record, even after the error; undoing it only explains.
    ASSERT_EQ(undos + 1, config->UndoCount());
    RWCString menu;
    config->GetUndoMenuText(menu);
    EXPECT_NE(std::string::npos, menu.str().find("not available")) << menu.str();
    std::string before = SavedBytes(view, "before.qvw");
    // The error box of the run has to go first, so that the single box checked below is the one
    // from the undo.
    testenv::ClearMessageBoxes();
    config->Undo();
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("Sorry, undo was not available for that operation.", testenv::MessageBoxes()[0].text);
    EXPECT_EQ("Undo not available", testenv::MessageBoxes()[0].caption);
    EXPECT_EQ(0x30u, testenv::MessageBoxes()[0].flags);
    EXPECT_EQ(before, SavedBytes(view, "after.qvw"));
}

TEST_F(AutoNumber, AlgorithmTextsAreNumberedToo)
{
    QVAlgorithmObject* alg = new QVAlgorithmObject;
    alg->SetFlags(PrettyText | PrettyBlock | PrettyFixedSize);
    alg->SetCaption("Eq %A++");
    // The counters run on from the caption to this text: after Eq 0 the assignment shows 8, and B
    // goes from 0 to 2.
    alg->SetAlgorithmText("eq channels=%A=8 n=%B+=2");
    alg->SetFixedSize(30, 10);
    alg->UpdateSize();
    SetObjectId(alg, 1);
    QVView* view = Open({alg});
    ASSERT_NE(nullptr, view);
    view->SetMode(MODE_EDIT);
    QVObjectList all(view->Objects());
    view->SelectList(all, false);
    AutoNumberDevices(view);
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    // The object is fetched from the opened view, since the test works on what Open returns and
    // not on the pointer it passed in.
    QVAlgorithmObject* a = dynamic_cast<QVAlgorithmObject*>(view->Objects().first());
    ASSERT_NE(nullptr, a);
    EXPECT_EQ("Eq 0", a->GetCaption().str());
    EXPECT_EQ("eq channels=8 n=2", a->GetAlgorithmText().str());
    EXPECT_FALSE(a->HasErrorMark());

    // The caption is numbered before the algorithm text fails.
    a->SetAlgorithmText("eq 50% off");
    a->SetCaption("Eq %A++");
    // The object is still selected from the first run. The counters start at 0 again, so the
    // caption becomes Eq 0 once more.
    AutoNumberDevices(view);
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("Eq 0", a->GetCaption().str());
    EXPECT_EQ("eq 50% off", a->GetAlgorithmText().str());
    EXPECT_TRUE(a->HasErrorMark());
}

namespace {

class AutoUpRev : public Fixture {};

// The control ids of one algorithm: algorithm number, control number.
struct Ctl {
    int style;
    unsigned long algorithm, number;
    // Whether the control should carry the flag after the run.
    bool flagged;
};

} // namespace

TEST_F(AutoUpRev, MetersTheirSharersAndParameterTwo)
{
    const int meter = 41, led = 30, fader = 1, knob = 10;
    // The cases depend on these styles: the meter's style has the attribute, and the fader's and
    // knob's styles do not, so a flag on those two can only come from a meter.
    ASSERT_TRUE(GetStyle(meter)->GetUpRev());
    ASSERT_FALSE(GetStyle(fader)->GetUpRev());
    ASSERT_FALSE(GetStyle(knob)->GetUpRev());
    // A control is flagged when it shares algorithm and number with a meter, as fader 1,1 does and
    // fader 1,3 does not. Control 2 of an algorithm is flagged as well when meters sit on both its
    // numbers 1 and 4. One meter on 1 is not enough, nor are two meters in different algorithms,
    // and without a meter nothing is flagged.
    const std::vector<std::vector<Ctl>> cases = {
        {{meter, 1, 1, true}, {fader, 1, 1, true}, {fader, 1, 3, false}},
        {{meter, 2, 1, true}, {meter, 2, 4, true}, {knob, 2, 2, true}},
        {{meter, 2, 1, true}, {knob, 2, 2, false}},
        {{meter, 2, 1, true}, {meter, 3, 4, true}, {knob, 2, 2, false}, {knob, 3, 2, false}},
        {{led, 5, 7, true}, {knob, 5, 7, true}},
        {{fader, 1, 1, false}, {knob, 1, 2, false}},
    };
    int n = 0;
    for (const auto& c : cases) {
        QVView* view = nullptr;
        {
            QVView v;
            QVObjectList list;
            long id = 1;
            // The id is raised after each append, so the controls get ids from 1 and stand 30
            // apart.
            for (const Ctl& k : c) list.append(Control(k.style, k.algorithm, k.number, 30 * id, 0, id)), ++id;
            v.InsertObjects(list);
            std::string path = views.file("uprev" + std::to_string(n++) + ".qvw");
            ASSERT_TRUE(SaveViewFile(path.c_str(), &v, nullptr));
            QVConfig* config = OpenConfiguration(path.c_str());
            ASSERT_NE(nullptr, config);
            view = config->GetView();
        }
        size_t undos = view->GetConfig()->UndoCount();
        AutoUpRevMeters(view);
        size_t i = 0;
        for (QVObject* o : view->Objects()) {
            QVControlObject* control = dynamic_cast<QVControlObject*>(o);
            ASSERT_NE(nullptr, control);
            // Comparing by index works because saving and loading keep the order of the objects. n
            // has already been raised for the file name, so the message counts cases from 1.
            EXPECT_EQ(c[i].flagged, (control->GetControlFlags() & ControlUpRev) != 0) << "case " << n << " control " << i;
            ++i;
        }
        // One record is added even in the last case, where no control is flagged.
        EXPECT_EQ(undos + 1, view->GetConfig()->UndoCount());
        EXPECT_EQ("Done", Field(1));
    }
}

TEST_F(AutoUpRev, ChildViewsAndTheFlagKeptInTheFile)
{
    // This control shares nothing with the meter and has its flag before the run, which must not
    // clear it.
    QVControlObject* flagged = Control(1, 9, 9, 100, 0, 5);
    flagged->SetUpRev();
    QVView* view = Open({Block("B", 0, 0, 1, {Control(51, 4, 1, 0, 0, 2), Control(1, 4, 1, 40, 0, 3)}),
                         Control(1, 4, 1, 60, 0, 4), flagged});
    ASSERT_NE(nullptr, view);
    // The meter sits in the block's child view, yet the control with 4,1 in the outer view is
    // flagged too, so the ids are matched across all levels.
    AutoUpRevMeters(view);
    std::string path = views.file("saved.qvw");
    ASSERT_TRUE(SaveViewFile(path.c_str(), view, nullptr));
    std::unique_ptr<QVView> back(LoadViewFile(path.c_str(), false));
    ASSERT_NE(nullptr, back);
    int counts[2] = {0, 0};
    // The callback captures nothing and gets the two counters through the data pointer: flagged
    // controls in the first, all controls in the second. The block is no control and is not
    // counted.
    back->ApplyToObjectsDeep(
        [](QVObject* o, void* data) {
            int* k = static_cast<int*>(data);
            if (QVControlObject* c = dynamic_cast<QVControlObject*>(o)) {
                ++k[1];
                if (c->GetControlFlags() & ControlUpRev) ++k[0];
            }
        },
        counts);
    // The meter, the two controls sharing its parameter and the one flagged
    // before, which stays flagged.
    EXPECT_EQ(4, counts[0]);
    EXPECT_EQ(4, counts[1]);

    // Undo explains and changes nothing.
    std::string before = testenv::ReadFile(path);
    testenv::ClearMessageBoxes();
    view->GetConfig()->Undo();
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("Sorry, undo was not available for that operation.", testenv::MessageBoxes()[0].text);
    ASSERT_TRUE(SaveViewFile(path.c_str(), view, nullptr));
    EXPECT_EQ(before, testenv::ReadFile(path));
}

TEST(UpRevIdSet, HashAndBuckets)
{
    UpRevIdSet set;
    EXPECT_EQ(64u, set.ids.buckets());
    // The upper half is folded into the lower one: 0x5678 ^ 0x1234 gives 0x444C, so the hash is
    // 0x1234444C.
    EXPECT_EQ(static_cast<unsigned>((0x12345678 >> 16) ^ 0x12345678), UpRevIdSet::Hash(0x12345678));
    long negative = -0x10000;
    // The shift keeps the sign, so the upper half becomes -1 and the result is 0xFFFF. Shifting in
    // zeros would give 0xFFFFFFFF.
    EXPECT_EQ(static_cast<unsigned>(-1 ^ -0x10000), UpRevIdSet::Hash(negative));
}

namespace {
struct Approval : QVApprover {
    // The value -1 means that no answer has come yet, so a 0 shows that the window really disabled
    // the command.
    int enabled = -1;
    void Enable(bool e) override { enabled = e; }
    void Disable() override { enabled = 0; }
    void Check(bool) override {}
};
class AutoCommands : public Fixture {
protected:
    void TearDown() override
    {
        // The test lowers the log-on level to 3, and this puts 4 back even when it ends early.
        testenv::LogOnLevel(4);
        Fixture::TearDown();
    }
};
} // namespace

TEST_F(AutoCommands, TheViewWindowRunsThemForDevelopersOnly)
{
    QVView* view = Open({Label("DefaultLibrary=\"Main\"", 0, 1000, 30, 10, 901),
                         Label("DefaultCategory=\"Amps\"", 40, 1000, 30, 10, 902),
                         Label("DefaultRelease=\"R1\"", 80, 1000, 30, 10, 903), Label("Amp %A=7", 0, 0, 30, 10, 1),
                         Label("Exclude", 90, 0, 50, 50, 3), Control(41, 3, 1, 100, 0, 2)});
    ASSERT_NE(nullptr, view);
    QVWindow* window = view->GetConfig()->GetWindow();
    ASSERT_NE(nullptr, window);
    for (unsigned long id : {202ul, 204ul, 205ul}) {
        // Level 3 must find each command disabled and level 4 must find it enabled.
        testenv::LogOnLevel(3);
        Approval designer;
        QVUserCommand query(id);
        window->Query(query, designer);
        EXPECT_EQ(0, designer.enabled) << id;
        testenv::LogOnLevel(4);
        Approval super;
        window->Query(query, super);
        EXPECT_EQ(1, super.enabled) << id;
    }
    view->SetMode(MODE_EDIT);
    QVObjectList one;
    one.append(Find(view, "Amp %A=7"));
    view->SelectList(one, false);
    QVUserCommand number(205), uprev(204), define(202);
    // Numbering has to run before the definition, because the device file takes its name from the
    // new caption Amp 7.
    EXPECT_TRUE(window->Execute(number));
    EXPECT_NE(nullptr, Find(view, "Amp 7"));
    EXPECT_TRUE(window->Execute(uprev));
    // The control was passed in last and the file keeps that order.
    QVControlObject* meter = dynamic_cast<QVControlObject*>(view->Objects().last());
    ASSERT_NE(nullptr, meter);
    EXPECT_NE(0, meter->GetControlFlags() & ControlUpRev);
    EXPECT_TRUE(window->Execute(define));
    EXPECT_TRUE(testenv::Exists(program.path() + "R1\\Amps\\Amp 7 Main.dvc"));
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    // The control at 100,0 lies in the Exclude region, which spans x 90 to 140, so the label is
    // the only device.
    EXPECT_EQ("1 devices auto defined.", Field(1));
}
