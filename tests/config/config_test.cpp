/*
 * Checks how a configuration numbers, keeps and destroys what is put into it. Ids come from one
 * counter per kind, which starts at the highest id the adopted view already uses; pasted objects
 * draw new ids from it, while edited ones keep theirs. The id tests share a small loaded view
 * whose object ids end at 41 and whose link ids end at 3, and their expected numbers follow from
 * those. The other tests cover the limit on undo records and the ownership of view, options and
 * undo records.
 */
#include "config/config.h"
#include "config/cfgtest.h"
#include "config/cfgopts.h"
#include "document/cfgsvc.h"
#include "document/testobjs.h"
#include "document/undo.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "qv/qvini.h"
#include "support/countedundo.h"
#include "support/testenv.h"
#include <gtest/gtest.h>

using namespace viewtest;
using testenv::CountedUndo;

namespace {

// A configuration with a view read from a file: ids already in use.
struct Loaded {
    Loaded() : config("C:\\views\\loaded.qvw")
    {
        QVView* v = new QVView;
        a = new Item(0, 0);
        a->SetObjectId(40);
        a->linkId = 3;
        b = new Item(20, 0);
        b->SetObjectId(41);
        QVObjectList list = ListOf({a, b});
        // The ids are set and the objects inserted before the view is adopted, because the
        // counters must take account of ids that are already there.
        v->InsertObjects(list);
        config.AdoptView(v, nullptr);
    }
    QVConfig config;
    Item* a;
    Item* b;
};

} // namespace

TEST(ConfigIds, CountersStartAfterTheIdsInUse)
{
    cfgtest::FrameScope frame; // a new view shows its window
    QVConfig fresh("C:\\views\\Noname01.qvw");
    EXPECT_TRUE(fresh.New());
    EXPECT_TRUE(fresh.IsUntitled());
    EXPECT_TRUE(fresh.IsUntouched());
    // A counter starts at 1 and NextId returns the value after the step, so the first id of each
    // kind is 2.
    for (int k = 0; k < RegKinds; ++k) EXPECT_EQ(2, fresh.NextId(k)) << k;
    // A kind out of range yields 0 rather than an id.
    EXPECT_EQ(0, fresh.NextId(8));
    EXPECT_EQ(0, fresh.NextId(-1));
    // The loop above already took 2 from this counter.
    EXPECT_EQ(3, fresh.NextId(RegKindNode));

    Loaded loaded;
    EXPECT_FALSE(loaded.config.IsUntitled());
    // The configuration is itself the registration table of its view, which is how ConfigOfTable
    // can get from the table back to it.
    EXPECT_EQ(&loaded.config, loaded.config.GetView()->GetTable());
    EXPECT_EQ(&loaded.config, loaded.config.GetView()->GetConfig());
    EXPECT_EQ(&loaded.config, ConfigOfTable(&loaded.config));
    EXPECT_EQ(41, loaded.config.IdCounter(RegKindObject));
    EXPECT_EQ(3, loaded.config.IdCounter(RegKindLink));
    // The view has no node ids, so this counter stays at its start value.
    EXPECT_EQ(1, loaded.config.IdCounter(RegKindNode));
    EXPECT_EQ(42, loaded.config.NextId(RegKindObject));

    QVRegTable bare;
    EXPECT_EQ(nullptr, ConfigOfTable(&bare));
    EXPECT_EQ(nullptr, ConfigOfTable(nullptr));
}

TEST(ConfigIds, PastedObjectsGetFreshIdsThatStayJoined)
{
    Loaded loaded;
    QVView* view = loaded.config.GetView();
    // Two pasted objects of one edit group, with the ids the view uses, and
    // one whose link id is still missing.
    Item* p = new Item(0, 50);
    p->SetObjectId(40);
    p->linkId = 3;
    Item* q = new Item(20, 50);
    q->SetObjectId(40);
    Item* fresh = new Item(40, 50);
    fresh->wantsLinkId = true;
    QVObjectList pasted = ListOf({p, q, fresh});
    EXPECT_EQ(3u, view->InsertNewObjects(pasted));
    EXPECT_EQ(5u, view->Objects().entries());
    // Missing ids first, then every owned id after its kind's counter.
    EXPECT_EQ(4, fresh->linkId);
    EXPECT_EQ(5, p->linkId);
    // Both pasted objects carried 40, so they share one new id, 41 + 1, and remain a group. The
    // object counter moves by one, not two.
    EXPECT_EQ(42, p->GetObjectId());
    EXPECT_EQ(42, q->GetObjectId());
    EXPECT_EQ(0, fresh->GetObjectId()); // no group: nothing to number
    EXPECT_EQ(40, loaded.a->GetObjectId());
    EXPECT_EQ(3, loaded.a->linkId);
    EXPECT_TRUE(p->IsRegistered());
    // The original is still the first owner of 40; the pasted objects are registered under their
    // new id.
    EXPECT_EQ(loaded.a, loaded.config.FirstOwner(RegKindObject, 40));
    EXPECT_EQ(p, loaded.config.FirstOwner(RegKindObject, 42));
    EXPECT_EQ(42, loaded.config.IdCounter(RegKindObject));
    EXPECT_EQ(5, loaded.config.IdCounter(RegKindLink));

    // Edited objects keep their ids; only missing ones are filled.
    Item* edited = new Item(0, 90);
    // Both ids are already in use in the view, which would lead to new ones if the object were
    // inserted as pasted.
    edited->SetObjectId(41);
    edited->linkId = 3;
    Item* added = new Item(20, 90);
    added->wantsLinkId = true;
    QVObjectList back = ListOf({edited, added});
    EXPECT_EQ(2u, view->InsertEditedObjects(back));
    EXPECT_EQ(41, edited->GetObjectId());
    EXPECT_EQ(3, edited->linkId);
    EXPECT_EQ(6, added->linkId);

    // A view outside any configuration cannot number.
    QVView loose;
    QVObjectList one = ListOf({new Item(0, 0)});
    try {
        loose.InsertNewObjects(one);
        ADD_FAILURE() << "no failure";
    } catch (const testenv::AssertionFailure& e) {
        // Position 0 means that the message begins with this text; whatever follows it is not
        // compared.
        EXPECT_EQ(0u, std::string(e.what()).find("PreCondition failed: configuration != NULL, file view"));
    }
    // The refused insert leaves the object in this list, so the test has to destroy it.
    one.clearAndDestroy();
}

TEST(ConfigIds, UndoListKeepsTheNewestRecords)
{
    int deaths = 0;
    cfgtest::FrameScope frame;
    QVConfig config("C:\\views\\undo.qvw");
    config.New();
    // The limit is written after New and changed again below, so it has to be looked up when a
    // record is added.
    IniWriteString("Tolmir", "UndoLevels", "2");
    config.GetView()->AddUndo(new CountedUndo(&deaths, "one"));
    config.GetView()->AddUndo(new CountedUndo(&deaths, "two"));
    config.GetView()->AddUndo(new CountedUndo(&deaths, "three"));
    // With a limit of two, the third record pushes out the oldest.
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(2u, config.UndoCount());
    EXPECT_EQ(RWCString("three"), config.NewestUndo()->GetDescription());
    EXPECT_TRUE(config.IsModified());
    IniWriteString("Tolmir", "UndoLevels", "0");
    config.AddUndo(new CountedUndo(&deaths, "gone"));
    // A limit of 0 destroys the two records that were kept and the new one as well: 1 + 3 = 4
    // deaths.
    EXPECT_EQ(4, deaths);
    EXPECT_EQ(0u, config.UndoCount());
    IniWriteString("Tolmir", "UndoLevels", nullptr);
}

TEST(ConfigIds, DestroyingTheConfigurationTakesItsViewAndOptions)
{
    // The counters live outside the configuration's scope, so they can be read after it is gone.
    // Exactly 1 shows that the object was destroyed, and not twice.
    struct CountedView : QVView {
        explicit CountedView(int* deaths) : deaths(deaths) {}
        ~CountedView() override { ++*deaths; }
        int* deaths;
    };
    struct CountedOptions : QVCompileOptions {
        explicit CountedOptions(int* deaths) : deaths(deaths) {}
        ~CountedOptions() override { ++*deaths; }
        int* deaths;
    };
    int views = 0, options = 0, undos = 0;
    {
        QVConfig config("C:\\views\\gone.qvw");
        auto* view = new CountedView(&views);
        auto* opts = new CountedOptions(&options);
        config.AdoptView(view, opts);
        ASSERT_EQ(view, config.GetView());
        ASSERT_EQ(opts, config.GetCompileOptions());
        config.AddUndo(new CountedUndo(&undos, "kept"));
        // Adopting and adding destroy nothing; the counts may rise only when the scope ends.
        EXPECT_EQ(0, views + options + undos);
    }
    EXPECT_EQ(1, views);
    EXPECT_EQ(1, options);
    EXPECT_EQ(1, undos);
}
