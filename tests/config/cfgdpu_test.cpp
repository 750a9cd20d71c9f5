// The PC-hosted configuration and the id counters of every configuration.
#include "config/cfgdpu.h"
#include "config/cfgsf.h"
#include "config/cfgv.h"
#include "config/cfgtest.h"
#include "document/testobjs.h"
#include "platform/seams.h"
#include "qv/qverror.h"
#include "support/countedundo.h"
#include <gtest/gtest.h>
#include <set>

using namespace viewtest;
using testenv::CountedUndo;

namespace {

struct Case {
    const char* what;
    long highest;             // the highest object id of the view, 0 for none
    std::vector<long> pasted; // object ids of the pasted objects, one object each
    std::vector<long> expected; // their ids afterwards, object by object
    long counter;               // the counter afterwards
};

// Old ids are numbered in the table's visiting order (63 buckets for object
// ids), which need not be the order of pasting.
const Case Cases[] = {
    {"empty view", 0, {5}, {2}, 2},
    {"loaded view", 40, {3, 7, 9}, {41, 42, 43}, 43},
    {"pasted ids above the view's", 10, {50, 60}, {11, 12}, 12},
    {"buckets 7, 1 and 5", 10, {70, 64, 5}, {13, 11, 12}, 13},
};

// A configuration whose view holds one object of the highest id, if any.
QVConfig* Loaded(long highest)
{
    QVConfig* c = new QVConfigTS("C:\\views\\ids.qvw");
    QVView* v = new QVView;
    if (highest) {
        Item* i = new Item(0, 0);
        i->SetObjectId(highest);
        QVObjectList list = ListOf({i});
        v->InsertObjects(list);
    }
    c->AdoptView(v, nullptr);
    return c;
}

} // namespace

TEST(IdCounters, PastedObjectsAreRenumberedAfterTheCounter)
{
    for (const Case& k : Cases) {
        std::unique_ptr<QVConfig> c(Loaded(k.highest));
        EXPECT_EQ(k.highest > 1 ? k.highest : 1, c->IdCounter(RegKindObject)) << k.what;
        QVRegTable pasted;
        std::vector<std::unique_ptr<Item>> items;
        for (long id : k.pasted) {
            items.emplace_back(new Item(0, 0));
            items.back()->SetObjectId(id);
            items.back()->yes.insert(QueryHasObjectId);
            items.back()->AddToTable(&pasted);
        }
        c->AssignIds(&pasted);
        std::vector<long> got;
        for (auto& i : items) got.push_back(i->GetObjectId());
        EXPECT_EQ(k.expected, got) << k.what;
        EXPECT_EQ(k.counter, c->IdCounter(RegKindObject)) << k.what;
        EXPECT_EQ(1, c->IdCounter(RegKindNode)) << k.what; // other kinds untouched
    }
}

TEST(IdCounters, NextIdPerKindAndOnlyReferredIdsKeepTheirNumbers)
{
    std::unique_ptr<QVConfig> c(Loaded(40));
    EXPECT_EQ(41, c->NextId(RegKindObject));
    EXPECT_EQ(2, c->NextId(RegKindNode));
    for (int bad : {8, -1}) EXPECT_EQ(0, c->NextId(bad)) << bad;
    EXPECT_EQ(41, c->IdCounter(RegKindObject));

    // Only the owned node id is renumbered: the wire's other end, without an
    // owner in the pasted table, keeps its number.
    QVRegTable pasted;
    Wire wire(5, 6);
    pasted.AddReferrer(RegKindNode, 5, &wire);
    Node node(6);
    pasted.AddOwner(RegKindNode, 6, &node);
    c->RenumberIds(&pasted);
    EXPECT_EQ(3, c->IdCounter(RegKindNode));

    for (auto op : {&QVConfig::NumberUnassignedIds, &QVConfig::RenumberIds}) {
        try {
            (c.get()->*op)(nullptr);
            ADD_FAILURE() << "no failure";
        } catch (const testenv::AssertionFailure& e) {
            EXPECT_EQ(0u, std::string(e.what()).find("PreCondition failed: table != NULL, file config"));
        }
    }
}

namespace {
// Writes down what a command's menu item was told.
struct RecordingApprover : QVApprover {
    std::string calls;
    void Enable(bool on) override { calls += on ? "enable;" : "grey;"; }
    void Disable() override { calls += "disable;"; }
    void Delete() override { calls += "delete;"; }
    void Check(bool on) override { calls += on ? "check;" : "nocheck;"; }
    void Uncheck() override { calls += "uncheck;"; }
    void SetText(const char* text) override { calls += std::string("text ") + (text ? text : "") + ";"; }
};

// What executing the command did: handled or passed on, or the error thrown,
// and the configuration's undo list afterwards.
std::string Executed(QVConfig& config, unsigned long id)
{
    QVUserCommand command(id);
    std::string answer;
    try {
        answer = config.Execute(command) ? "handled" : "passed";
    } catch (const QVerror& e) {
        answer = "error " + std::to_string(e.code);
    }
    return answer + ", undo " + std::to_string(config.UndoCount());
}
} // namespace

TEST(PCHosted, TheFactoryMakesItAndItAnswersAsTheBase)
{
    ResetProgramGlobals();
    seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
    std::unique_ptr<QVConfig> c(CreateConfiguration("C:\\views\\a.qvw"));
    ASSERT_NE(nullptr, dynamic_cast<QVConfigTS*>(c.get()));
    EXPECT_EQ(RWCString("C:\\views\\a.qvw"), c->GetName());
    EXPECT_TRUE(c->IsUntitled());
    EXPECT_NE(nullptr, c->PollAction());

    // Side by side with a plain configuration in the same state: the
    // configuration's own commands (compile to close, undo) and others.
    QVConfig base("C:\\views\\a.qvw");
    int deaths = 0;
    for (QVConfig* each : {&base, c.get()}) {
        each->AdoptView(new QVView, nullptr);
        each->AddUndo(new CountedUndo(&deaths, "cut"));
        each->AddUndo(new CountedUndo(&deaths, "paste"));
    }
    for (unsigned long id : {117ul, 118ul, 119ul, 120ul, 121ul, 122ul, 123ul, 124ul, 24321ul, 1ul, 125ul, 24310ul}) {
        QVUserCommand asked(id), askedTS(id);
        RecordingApprover item, itemTS;
        EXPECT_EQ(base.Query(asked, item), c->Query(askedTS, itemTS)) << id;
        EXPECT_EQ(item.calls, itemTS.calls) << id;
    }
    // Executed: the commands that open nothing (close without a window, undo,
    // deactivate) and unknown ones.
    for (unsigned long id : {124ul, 24321ul, 119ul, 1ul, 125ul})
        EXPECT_EQ(Executed(base, id), Executed(*c, id)) << id;

    // The cinema and frame-processor personalities make their own.
    seam::SetProgramFile("C:\\Tolmir\\zt500.exe");
    ResetProgramGlobals();
    std::unique_ptr<QVConfig> cinema(CreateConfiguration("C:\\views\\c.cfg"));
    ASSERT_NE(nullptr, dynamic_cast<QVConfigScreenfolkvale*>(cinema.get()));
    EXPECT_EQ(1u, static_cast<QVConfigScreenfolkvale*>(cinema.get())->Kind());
    cinema.reset();
    seam::SetProgramFile("C:\\Tolmir\\vextal.exe");
    ResetProgramGlobals();
    std::unique_ptr<QVConfig> frameProcessor(CreateConfiguration("C:\\views\\c.qvw"));
    EXPECT_NE(nullptr, dynamic_cast<QVConfigVextal*>(frameProcessor.get()));
    frameProcessor.reset();
    seam::SetProgramFile("");
    ResetProgramGlobals();
}
