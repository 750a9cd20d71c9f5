// Properties: one editor per object category in selection order, clones put
// in place on OK, one undo record for the command, and the reselection.
#include "edit/wintest.h"
#include "edit/tabprop.h"
#include "edit/viewprop.h"

using namespace wintest;

namespace {

// An object of a category whose caption is edited on control 100.
class Props : public viewtest::Item {
public:
    Props(const char* type, long px, long py) : Item(px, py), type(type) { yes.insert(QueryIsMovable); }
    QVObject* NewInstance() override { return new Props(type, 0, 0); }
    const char* GetTypeName() override { return type; }
    unsigned long GetPropertyPages() override { return pages; }
    void GetProperties(QVTabbedPropertyEditor* e) override { e->AddString(100, caption); }
    void SetProperties(QVTabbedPropertyEditor* e) override { caption = e->GetString(100, caption); }
    QVObject* CopyTo(QVObject* other) override
    {
        Item::CopyTo(other);
        // Without this a clone of the block would report the default mask 2 instead of 0x10. The
        // cast leaves the mask alone when the target is of another class.
        if (Props* p = dynamic_cast<Props*>(other)) p->pages = pages;
        return other;
    }
    const char* type;
    unsigned long pages = 2;
};

// Each run of the sheet: what it showed, and the answer the test gave.
struct Run {
    std::string caption;
    unsigned long mask;
    size_t objects;
    std::vector<QVObject*> selected;
};
std::vector<Run> g_runs;
std::vector<const char*> g_answers; // a caption to apply, or none to cancel
// The runner is a plain function without a fixture pointer, so SetUp publishes the view here.
QVView* g_view = nullptr;

// Stands in for the modal sheet: records the run, then returns true for OK or false for Cancel.
bool Sheet(QVTabbedPropertyEditor& editor)
{
    Run r{editor.Header().pszCaption ? editor.Header().pszCaption : "", editor.PageMask(),
          editor.Objects().entries(), {}};
    for (QVObject* o : g_view->Selection()) r.selected.push_back(o);
    // The run is stored before its answer is looked up, so the size is the number of this run
    // counted from 1. With the answers "new" and null, run 1 reads entry 0 and applies "new", run
    // 2 reads the null and cancels, and a third run would find no entry and cancel too.
    g_runs.push_back(r);
    const char* answer = g_runs.size() <= g_answers.size() ? g_answers[g_runs.size() - 1] : nullptr;
    if (!answer) return false;
    static_cast<QVPropertyString*>(editor.FindItem(100))->Set(RWCString(answer));
    return true;
}

class Properties : public ViewWindows {
protected:
    void SetUp() override
    {
        ViewWindows::SetUp();
        // The globals outlive a test, so what the previous one left is dropped before the sheet
        // can run.
        g_runs.clear();
        g_answers.clear();
        g_view = view;
        SetTabbedSheetRunner(&Sheet);
        // The block between the controls: an undo puts each back at its place.
        c1 = Add(new Props("Control", 10, 10));
        block = Add(new Props("Block", 200, 10));
        c2 = Add(new Props("Control", 40, 10));
        c1->caption = "one";
        c2->caption = "two";
        block->caption = "blk";
        // Differs from the default 2 of the controls, so the recorded mask tells which category's
        // sheet ran.
        block->pages = 0x10;
        SetGlobalMode(MODE_EDIT);
    }
    void TearDown() override
    {
        SetTabbedSheetRunner(nullptr);
        ViewWindows::TearDown();
    }
    Props* Add(Props* p)
    {
        QVObjectList list = viewtest::ListOf({p});
        view->InsertObjects(list);
        return p;
    }
    // Clearing first and selecting one by one makes the order of the arguments the order of
    // selection.
    void SelectInOrder(std::initializer_list<QVObject*> objects)
    {
        view->ClearSelection();
        for (QVObject* o : objects) view->Select(o);
    }
    std::vector<std::string> Captions()
    {
        std::vector<std::string> out;
        // The cast is valid only while the view holds nothing but Props, so a test that inserts
        // other objects cannot use this.
        for (QVObject* o : view->Objects()) out.push_back(static_cast<Props*>(o)->caption.data());
        return out;
    }
    Props *block = nullptr, *c1 = nullptr, *c2 = nullptr;
};

} // namespace

TEST_F(Properties, OneEditorPerCategoryControlsFirstAndCancelKeepsTheFirst)
{
    std::string before = viewtest::StreamOf(view);
    // The block sits between the two controls, so two runs instead of three show that a category
    // is gathered across the gap.
    SelectInOrder({c1, block, c2});
    ASSERT_TRUE(view->CanEditProperties());
    g_answers = {"new", nullptr};
    view->CmEditProperties();

    ASSERT_EQ(2u, g_runs.size());
    EXPECT_EQ("Control Object Properties", g_runs[0].caption);
    EXPECT_EQ(2u, g_runs[0].objects);
    EXPECT_EQ(2u, g_runs[0].mask);
    EXPECT_EQ((std::vector<QVObject*>{c1, c2}), g_runs[0].selected);
    EXPECT_EQ("Block Object Properties", g_runs[1].caption);
    EXPECT_EQ(0x10u, g_runs[1].mask);
    EXPECT_EQ((std::vector<QVObject*>{block}), g_runs[1].selected);

    // The clones took the controls' places at the end; the block stayed.
    EXPECT_EQ((std::vector<std::string>{"blk", "new", "new"}), Captions());
    EXPECT_EQ(block, view->Objects().first());
    EXPECT_FALSE(view->Objects().contains(c1));
    EXPECT_EQ(3u, view->Selection().entries());
    ASSERT_EQ(1u, config->UndoCount());
    EXPECT_EQ(RWCString("edit properties"), config->NewestUndo()->GetDescription());
    EXPECT_EQ(MODE_EDIT, static_cast<UndoObject*>(config->NewestUndo())->Mode());

    // Leaving edit mode first makes the mode check after the undo meaningful: the undo itself has
    // to bring it back.
    SetGlobalMode(MODE_WIRE);
    config->Undo();
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    EXPECT_EQ(before, viewtest::StreamOf(view));
    EXPECT_TRUE(view->Objects().contains(c1));
}

TEST_F(Properties, AllCancelledMakesNoRecordAndReselects)
{
    // No answers are set, so both runs cancel.
    SelectInOrder({block, c1});
    view->CmEditProperties();
    EXPECT_EQ(2u, g_runs.size());
    EXPECT_EQ(0u, config->UndoCount());
    EXPECT_EQ((std::vector<std::string>{"one", "blk", "two"}), Captions());
    EXPECT_TRUE(view->Selection().contains(block));
    EXPECT_TRUE(view->Selection().contains(c1));
}

TEST_F(Properties, AnObjectRefusingPropertiesIsNotEditedButSelectedAgain)
{
    block->no.insert(QueryHasProperties); // a protected block whose password check failed
    SelectInOrder({block, c1});
    g_answers = {"new"};
    view->CmEditProperties();
    ASSERT_EQ(1u, g_runs.size());
    EXPECT_EQ("Control Object Properties", g_runs[0].caption);
    EXPECT_EQ(1u, config->UndoCount());
    EXPECT_TRUE(view->Selection().contains(block));
    // The clone of c1 goes to the end, behind c2.
    EXPECT_EQ((std::vector<std::string>{"blk", "two", "new"}), Captions());
}

TEST_F(Properties, EnabledOnlyInEditModeWithASelection)
{
    view->ClearSelection();
    EXPECT_FALSE(view->CanEditProperties());
    view->Select(c1);
    EXPECT_TRUE(view->CanEditProperties());
    SetGlobalMode(MODE_WIRE);
    // Selecting again after the mode switch leaves the mode as the only reason for the refusal.
    view->Select(c1);
    EXPECT_FALSE(view->CanEditProperties());
}

namespace {
// Gives the caption "new" and algorithm id 0, which needs a fresh id.
bool FreshAlgorithmId(QVTabbedPropertyEditor& editor)
{
    // One runner serves both categories; each check skips an item the sheet does not have.
    if (auto* caption = dynamic_cast<QVPropertyString*>(editor.FindItem(100))) caption->Set(RWCString("new"));
    if (auto* id = dynamic_cast<QVPropertyULong*>(editor.FindItem(104))) id->Set(0);
    return true;
}
} // namespace

// Every algorithm id given out: the edited algorithm is refused with the
// error, back at its place unedited; the edit before it keeps its record.
TEST_F(Properties, ARefusedIdNumberingPutsTheObjectsBack)
{
    QVAlgorithmObject* full = new QVAlgorithmObject;
    full->SetIds(0, 0, 0x3FFF);
    QVAlgorithmObject* edited = new QVAlgorithmObject;
    edited->SetIds(0, 0, 5);
    QVObjectList list = viewtest::ListOf({edited, full});
    view->InsertObjects(list);
    // Runs after the insertion so that the counters see 0x3FFF in use and have no further id to
    // give.
    config->InitIdCounters();
    SetTabbedSheetRunner(&FreshAlgorithmId);
    SelectInOrder({c1, edited});
    view->CmEditProperties();
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ(RWCString("some internal limit exceeded"), RWCString(testenv::MessageBoxes()[0].text.c_str()));
    // The list was c1, block, c2, edited, full. The accepted edit moves c1's clone to the end, so
    // edited now stands at index 2.
    EXPECT_EQ(edited, view->Objects().at(2));
    EXPECT_EQ(5ul, edited->GetAlgorithmId());
    EXPECT_TRUE(view->Selection().contains(edited));
    ASSERT_EQ(1u, config->UndoCount());
    EXPECT_EQ("new", static_cast<Props*>(view->Objects().last())->caption.str());
    // A copy of the list is needed because removal changes the view's own; the objects leave the
    // view before they are destroyed.
    QVObjectList all(view->Objects());
    view->RemoveObjects(all);
    all.clearAndDestroy();
}
