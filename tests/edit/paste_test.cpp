// Paste mode: placing at the snapped click with fresh ids, replacing a device
// and moving its wires to the new nodes, the question and its answers, and
// the undo of both.
#include "edit/modetest.h"
#include "edit/viewpast.h"
#include "document/objctrl.h"
#include "document/qvwfile.h"
#include <memory>

using namespace modetest;

namespace {

class Paste : public Modes {
protected:
    // The old device with a source and a sink, wired S.out1-D.in1,
    // S.out2-D.in2, D.out1-T.in1, D.out2-T.in2: the old device first in
    // drawing order, its wires between the others, so that an undo has to
    // put each back at its own place.
    void WiredDevice()
    {
        old = MakeDevice(2, 2, "Old\nDevice", 150, 130);
        // Sources have no inputs and sinks no outputs: the first two arguments are the input and
        // output counts. In NodeId, list 0 holds the inputs and list 2 the outputs.
        source = MakeDevice(0, 2, "Source", 0, 100);
        // Devices are placed before the wires that join them, because each wire is built from the
        // node ids they have by then.
        Place({old, source});
        PlaceAsIs({new QVWireObject(NodeId(source, 2, 0), NodeId(old, 0, 0))});
        sink = MakeDevice(2, 0, "Sink", 300, 100);
        Place({sink});
        PlaceAsIs({new QVWireObject(NodeId(source, 2, 1), NodeId(old, 0, 1)),
                   new QVWireObject(NodeId(old, 2, 0), NodeId(sink, 0, 0)), new viewtest::Item(400, 10),
                   new QVWireObject(NodeId(old, 2, 1), NodeId(sink, 0, 1))});
    }
    // Builds a set in a view of its own and hands it to EnterPasteMode. The test keeps no pointer
    // to the set, only to the objects it made.
    void Pending(std::initializer_list<QVObject*> objects, const char* label = "paste")
    {
        QVView* set = new QVView;
        QVObjectList list = ListOf(objects);
        set->InsertObjects(list);
        view->EnterPasteMode(set, label);
    }
    // Indexes in drawing order. Pasted objects go to the end, so the first new one sits at the old
    // object count.
    QVObject* Placed(size_t i) { return view->Objects().at(i); }
    QVHierarchialParentObject* source = nullptr;
    QVHierarchialParentObject* sink = nullptr;
    QVHierarchialParentObject* old = nullptr;
};

} // namespace

TEST_F(Paste, EnteringParksTheSetAndEscapeDiscardsIt)
{
    Pending({new viewtest::Item(0, 0)});
    EXPECT_EQ(MODE_PASTE, GetViewMode());
    EXPECT_NE(nullptr, pasteready);
    EXPECT_STREQ("paste", PendingPasteLabel());
    EXPECT_EQ("Select Location", Field1());
    // Leaving this way has to clear the parked set, its label and the prompt, and records no undo
    // because the view never changed.
    view->CancelGesture();
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    EXPECT_EQ(nullptr, pasteready);
    EXPECT_EQ(nullptr, PendingPasteLabel());
    EXPECT_EQ("", Field1());
    EXPECT_EQ(0u, config.UndoCount());

    // An empty set changes nothing.
    view->EnterPasteMode(new QVView, "paste");
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    EXPECT_EQ(nullptr, pasteready);
}

TEST_F(Paste, EmptySpaceOrTwoDevicesInsertAtTheSnappedClickWithoutAsking)
{
    WiredDevice();
    std::string before = Bytes();
    size_t count = view->Objects().entries();
    // Two devices on the old device: no question.
    Pending({MakeDevice(1, 1, "A", 40, 40), MakeDevice(1, 1, "B", 80, 40)}, "duplicate");
    // The point is on the old device, so the lack of a question comes from the set holding two
    // devices.
    view->ButtonDown(160, 140);
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    // Asserted, not just expected, because the lines below index the new entries.
    ASSERT_EQ(count + 2, view->Objects().entries());
    // The click (160, 140) snaps to the nearest multiples of 3, which are 159 and 141. The set's
    // corner at (40, 40) goes there, and the second device keeps its distance of 40, at 199.
    EXPECT_EQ(TPoint(159, 141), TopLeft(Placed(count)));
    EXPECT_EQ(TPoint(199, 141), TopLeft(Placed(count + 1)));
    EXPECT_EQ("Inserted", Field1());
    EXPECT_EQ(RWCString("duplicate"), NewestUndo());
    EXPECT_EQ(MODE_EDIT, NewestMode());
    EXPECT_EQ(2u, view->Selection().entries());

    // One device on empty space: the corner at the snapped click.
    Pending({MakeDevice(1, 1, "C", 50, 50)}, "add device");
    view->ButtonDown(10, 10);
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_EQ(TPoint(9, 9), TopLeft(view->Objects().last()));
    EXPECT_EQ(RWCString("add device"), NewestUndo());

    // One undo for each of the two placements brings back the wired scene exactly.
    config.Undo();
    config.Undo();
    EXPECT_EQ(before, Bytes());
    EXPECT_EQ(MODE_EDIT, GetViewMode());
}

TEST_F(Paste, YesReplacesTheDeviceAndMovesItsWiresToMatchingNodes)
{
    WiredDevice();
    std::vector<std::pair<long, long>> oldWires = WireEnds(view);
    std::string before = Bytes();
    // One audio input and two outputs: the second input's wire has nowhere to go.
    QVHierarchialParentObject* fresh = MakeDevice(1, 2, "New", 500, 500);
    Pending({fresh});
    // Queued before the click, because the question is asked and answered inside ButtonDown.
    testenv::QueueMessageBoxAnswer(IDYES);
    view->ButtonDown(160, 140);
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    const testenv::MessageBoxCall& box = testenv::MessageBoxes()[0];
    // The two-line caption is asked on one line.
    EXPECT_EQ("Do you want to replace \"Old Device\" with \"New\" ?", box.text);
    EXPECT_EQ("Replace Device?", box.caption);
    EXPECT_EQ(UINT(MB_YESNOCANCEL | MB_ICONQUESTION), box.flags);

    EXPECT_FALSE(view->Objects().contains(old));
    ASSERT_TRUE(view->Objects().contains(fresh));
    // A replacement takes the corner of the old device, not the snapped click, and the 500, 500 it
    // was made with is dropped.
    EXPECT_EQ(TopLeft(old), TopLeft(fresh));
    std::vector<std::pair<long, long>> wires = WireEnds(view);
    // Wires carry over by list and index: input 0 to input 0, output 1 to output 1. The old input
    // 1 has no partner, so four wires become three. The order counts too, as whole vectors are
    // compared.
    std::vector<std::pair<long, long>> expected = {{NodeId(source, 2, 0), NodeId(fresh, 0, 0)},
                                                   {NodeId(fresh, 2, 0), NodeId(sink, 0, 0)},
                                                   {NodeId(fresh, 2, 1), NodeId(sink, 0, 1)}};
    EXPECT_EQ(expected, wires);
    // Fresh node ids, none of the old device's.
    for (int l : {0, 2})
        for (size_t i = 0; i < fresh->Nodes(l).entries(); ++i) {
            // An id of 0 would mean the node never got one. An id shared with the old device would
            // leave wires ambiguous once an undo brings that device back.
            EXPECT_NE(0, NodeId(fresh, l, i));
            for (size_t j = 0; j < old->Nodes(l).entries(); ++j) EXPECT_NE(NodeId(old, l, j), NodeId(fresh, l, i));
        }
    EXPECT_EQ("Replaced", Field1());
    EXPECT_EQ(RWCString("replace"), NewestUndo());
    // Removing the old device, inserting the new one and moving the wires make up a single undo
    // step.
    EXPECT_EQ(1u, config.UndoCount());
    EXPECT_EQ(1u, view->Selection().entries());
    EXPECT_TRUE(view->Selection().contains(fresh));

    config.Undo();
    // The very same object returns, so the old device has to stay alive while the undo step can
    // still bring it back.
    EXPECT_TRUE(view->Objects().contains(old));
    EXPECT_EQ(oldWires, WireEnds(view));
    EXPECT_EQ(before, Bytes());
    EXPECT_TRUE(view->Selection().contains(old));
}

TEST_F(Paste, NoInsertsOnTopAndCancelDiscards)
{
    WiredDevice();
    size_t count = view->Objects().entries();
    Pending({MakeDevice(1, 1, "New")});
    testenv::QueueMessageBoxAnswer(IDNO);
    view->ButtonDown(160, 140);
    EXPECT_EQ(count + 1, view->Objects().entries());
    EXPECT_TRUE(view->Objects().contains(old));
    // Answering No places the device at the snapped click like any other paste, not at the old
    // device's corner, and all four wires stay where they were.
    EXPECT_EQ(TPoint(159, 141), TopLeft(view->Objects().last()));
    EXPECT_EQ(4u, WireEnds(view).size());
    EXPECT_EQ(RWCString("paste"), NewestUndo());

    size_t undos = config.UndoCount();
    Pending({MakeDevice(1, 1, "Other")});
    testenv::QueueMessageBoxAnswer(IDCANCEL);
    view->ButtonDown(160, 140);
    // Still the count after the first paste: the canceled set adds nothing, leaves no pending
    // paste and no undo step.
    EXPECT_EQ(count + 1, view->Objects().entries());
    EXPECT_EQ(nullptr, pasteready);
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    EXPECT_EQ("Canceled", Field1());
    EXPECT_EQ(undos, config.UndoCount());
    EXPECT_TRUE(view->Selection().contains(old));
}

TEST_F(Paste, ALabelGroupedWithOneDeviceIsReplacedWithIt)
{
    QVHierarchialParentObject* device = MakeDevice(1, 1, "Dev", 60, 60);
    viewtest::Item* label = new viewtest::Item(30, 90, 20, 10);
    IdAccessInfo id = {1, 1, 0, 7};
    // Gives the device object id 7. The label gets the same id below, and sharing it is what
    // groups the two.
    device->AccessId(&id);
    label->SetObjectId(7);
    PlaceAsIs({device, label});
    std::string before = Bytes();
    Pending({MakeDevice(1, 1, "New")});
    testenv::QueueMessageBoxAnswer(IDYES);
    // This point lies on the label, which spans 30 to 50 by 90 to 100, and left of the device at x
    // 60. The device must be found through the group.
    view->ButtonDown(35, 95);
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("Do you want to replace \"Dev\" with \"New\" ?", testenv::MessageBoxes()[0].text);
    EXPECT_FALSE(view->Objects().contains(device));
    EXPECT_FALSE(view->Objects().contains(label));
    ASSERT_EQ(1u, view->Objects().entries());
    // The old group's corner: the label's left, the device's top.
    EXPECT_EQ(TPoint(30, 60), TopLeft(view->Objects().first()));
    config.Undo();
    EXPECT_EQ(before, Bytes());
}

TEST_F(Paste, EachPlacementHasIdsOfItsOwn)
{
    testenv::TempDir dir;
    std::string file = dir.file("dev.dvc");
    {
        QVView device;
        QVHierarchialParentObject* d = MakeDevice(1, 1, "Dev", 0, 0);
        IdAccessInfo id = {1, 1, 0, 5};
        d->AccessId(&id);
        viewtest::Item* loose = new viewtest::Item(50, 0); // object id 0
        viewtest::Item* grouped = new viewtest::Item(50, 20);
        grouped->SetObjectId(5);
        // A link id, separate from the object id, that must also be renewed on every placement.
        grouped->linkId = 9;
        QVObjectList list = ListOf({d, loose, grouped});
        device.InsertObjects(list);
        ASSERT_TRUE(SaveViewFile(file.c_str(), &device, nullptr));
    }
    // Loads the same file twice, so both sets arrive with identical ids and any clash between
    // placements would show.
    for (long x : {0, 200}) {
        view->EnterPasteMode(LoadViewFile(file.c_str(), false), "add device");
        view->ButtonDown(x, 200);
    }
    ASSERT_EQ(6u, view->Objects().entries());
    // With 0 in the second field AccessId reads the id into oldid, where a 1 there, as used above,
    // stores one.
    auto objectId = [](QVObject* o) {
        IdAccessInfo id = {1, 0, 0, 0};
        o->AccessId(&id);
        return id.oldid;
    };
    QVObject* first[3] = {Placed(0), Placed(1), Placed(2)};
    QVObject* second[3] = {Placed(3), Placed(4), Placed(5)};
    // In drawing order a set is the device, the loose item and the grouped item. The loose one
    // stays at 0, meaning no group. The other two lose the 5 from the file but still share one id,
    // so the group survives.
    for (QVObject** set : {first, second}) {
        EXPECT_EQ(0, objectId(set[1]));
        EXPECT_NE(5, objectId(set[0]));
        EXPECT_EQ(objectId(set[0]), objectId(set[2]));
        EXPECT_NE(9, set[2]->GetId(RegKindLink));
    }
    // Without this the two copies would count as one group.
    EXPECT_NE(objectId(first[0]), objectId(second[0]));
    EXPECT_NE(first[2]->GetId(RegKindLink), second[2]->GetId(RegKindLink));
    long n1 = NodeId(dynamic_cast<QVHierarchialParentObject*>(first[0]), 0, 0);
    long n2 = NodeId(dynamic_cast<QVHierarchialParentObject*>(second[0]), 0, 0);
    EXPECT_NE(0, n1);
    EXPECT_NE(n1, n2);
}

TEST_F(Paste, AControlBoundOutsideTheSetKeepsItsParameterId)
{
    auto* control = dynamic_cast<QVControlObject*>(CreateShortHand(60));
    ASSERT_NE(nullptr, control);
    // Binds the control to algorithm id 12, which nothing in the pasted set provides.
    ASSERT_TRUE(control->SetIds(0, 0, 12, 3));
    long parameter = control->GetId(RegKindControl);
    // A parameter id of 0 would make the later comparison pass without showing anything.
    ASSERT_NE(0, parameter);
    Pending({control});
    view->ButtonDown(30, 30);
    ASSERT_TRUE(view->Objects().contains(control));
    // Renumbering this id on paste would cut the control off from the parameter it is bound to, so
    // both ids must come through unchanged.
    EXPECT_EQ(parameter, control->GetId(RegKindControl));
    EXPECT_EQ(12, control->GetId(RegKindAlgorithm));
}
