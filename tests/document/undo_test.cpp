// Undo records: what each owns, and what its Undo does to the view.
#include "config/config.h"
#include "document/testobjs.h"
#include "document/undo.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "support/testenv.h"
#include <gtest/gtest.h>

using namespace viewtest;

namespace {

class Counted : public Item {
public:
    Counted(int* deaths, long x) : Item(x, 0), deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};

class Undo : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitViewModes();
        SetGlobalMode(MODE_GESTURE);
        view = new QVView;
        config.AdoptView(view, nullptr);
    }
    void TearDown() override
    {
        SetGlobalMode(MODE_GESTURE);
        TermViewModes();
    }
    // Objects of the view, placed in it.
    Counted* Placed(long x)
    {
        Counted* c = new Counted(&deaths, x);
        QVObjectList one = ListOf({c});
        view->InsertObjects(one);
        return c;
    }
    int deaths = 0;
    QVConfig config{"C:\\views\\undo.qvw"};
    QVView* view = nullptr;
};

} // namespace

TEST_F(Undo, RemovalOwnsItsObjectsUntilUndone)
{
    // Never undone: the removed objects go with the record.
    QVObjectList gone = ListOf({Placed(0), Placed(20)});
    view->RemoveObjects(gone);
    delete new UndoRemoveObject(view, gone, "cut", MODE_EDIT);
    EXPECT_EQ(2, deaths);

    // Undone: they are back in the view, selected, and the record holds nothing.
    Counted* a = Placed(40);
    Counted* b = Placed(60);
    QVObjectList taken = ListOf({a, b});
    view->RemoveObjects(taken);
    UndoRemoveObject* record = new UndoRemoveObject(view, taken, "delete", MODE_EDIT);
    taken.clear(); // the caller's list is its own
    EXPECT_EQ(2u, record->Objects().entries());
    EXPECT_EQ(RWCString("delete"), record->GetDescription());
    record->Undo();
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    EXPECT_TRUE(view->Objects().contains(a));
    EXPECT_TRUE(view->Objects().contains(b));
    EXPECT_TRUE(view->Selection().contains(a));
    EXPECT_TRUE(a->IsRegistered());
    EXPECT_TRUE(record->Objects().isEmpty());
    delete record;
    EXPECT_EQ(2, deaths);
}

TEST_F(Undo, InsertionUndoneInItsModeDeletesWhatIsStillInTheView)
{
    Counted* a = Placed(0);
    Counted* b = Placed(20);
    Counted* kept = Placed(40);
    UndoInsertObject* record = new UndoInsertObject(view, ListOf({a, b}), "paste", MODE_EDIT);
    // Deleting a record that was never undone leaves the view's objects alone.
    delete new UndoInsertObject(view, ListOf({a, b}), "paste", MODE_EDIT);
    EXPECT_EQ(0, deaths);

    // b left the view by another edit: the undo drops it and leaves it alone.
    QVObjectList out = ListOf({b});
    view->RemoveObjects(out);
    SetGlobalMode(MODE_GESTURE);
    record->Undo();
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    EXPECT_EQ(1, deaths);
    EXPECT_FALSE(view->Objects().contains(a));
    EXPECT_TRUE(view->Objects().contains(kept));
    EXPECT_TRUE(record->Objects().isEmpty());
    delete record;
    EXPECT_EQ(1, deaths);
    delete b;
}

TEST_F(Undo, ReplacementOwnsTheOldObjectsAndSwapsThemBack)
{
    int oldDeaths = 0;
    auto replaced = [&](Counted*& fresh) {
        Counted* old = new Counted(&oldDeaths, 0);
        fresh = Placed(0);
        return new UndoReplaceObject(view, ListOf({old}), ListOf({fresh}), MODE_WIRE);
    };
    Counted* fresh = nullptr;
    UndoReplaceObject* never = replaced(fresh);
    EXPECT_EQ(RWCString("replace"), never->GetDescription());
    EXPECT_TRUE(never->Objects().isEmpty());
    delete never;
    EXPECT_EQ(1, oldDeaths);
    EXPECT_EQ(0, deaths);
    EXPECT_TRUE(view->Objects().contains(fresh));

    UndoReplaceObject* record = replaced(fresh);
    Counted* old = static_cast<Counted*>(record->OldObjects().first());
    record->Undo();
    EXPECT_EQ(MODE_WIRE, GetViewMode());
    EXPECT_EQ(1, deaths); // this fresh one went; the first is still in the view
    EXPECT_TRUE(view->Objects().contains(old));
    EXPECT_TRUE(record->OldObjects().isEmpty());
    EXPECT_TRUE(record->NewObjects().isEmpty());
    delete record;
    EXPECT_EQ(1, oldDeaths);
}

TEST_F(Undo, ARecordNeedsAView)
{
    try {
        UndoInsertObject record(nullptr, QVObjectList(), "paste", MODE_EDIT);
        ADD_FAILURE() << "no failure";
    } catch (const testenv::AssertionFailure& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("PreCondition failed: view, file undo"));
    }
}
