// What the editing-mode tests share: a configuration with one view (no
// window), the program's object classes, a main frame for the status bar,
// and wireable blocks as devices.
#pragma once
#include "config/cfgtest.h"
#include "config/config.h"
#include "document/objnode.h"
#include "document/objparnt.h"
#include "document/objwire.h"
#include "document/painttest.h"
#include "document/testobjs.h"
#include "document/undo.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "qv/qvini.h"
#include "support/testenv.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace modetest {

using viewtest::ListOf;

inline TPoint TopLeft(QVObject* o) { return TPoint(o->GetBounds().left, o->GetBounds().top); }

// A device: a wireable block with the given counts of audio inputs and outputs.
inline QVHierarchialParentObject* MakeDevice(long ins, long outs, const char* caption, long x = 0, long y = 0)
{
    auto* d = dynamic_cast<QVHierarchialParentObject*>(CreateShortHand(51));
    d->SetCount(0, ins);
    d->SetCount(2, outs);
    d->RectifyNodes();
    TextAccessInfo text = {0, 1, caption};
    d->AccessText(&text);
    MoveInfo to = {1, x, y, 1, 1, 0};
    d->Move(&to);
    return d;
}

inline long NodeId(QVHierarchialParentObject* d, int list, size_t i) { return d->Nodes(list).at(i)->GetId(RegKindNode); }

// The ends of every wire of the view, in drawing order.
inline std::vector<std::pair<long, long>> WireEnds(QVView* v)
{
    std::vector<std::pair<long, long>> out;
    for (QVObject* o : v->Objects()) {
        long ends[2] = {0, 0};
        if (o->Query(QueryIsWire) && o->GetInfo(InfoWireEnds, ends)) out.push_back({ends[0], ends[1]});
    }
    return out;
}

class Modes : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::ClearMessageBoxes();
        testenv::LogOnLevel(4);
        InitViewModes();
        viewtest::RegisterTestClasses();
        IniWriteString("Tolmir", "SnapX", "3");
        IniWriteString("Tolmir", "SnapY", "3");
        ReadGridSettings();
        SetGlobalMode(MODE_EDIT);
        view = new QVView;
        config.AdoptView(view, nullptr);
        SetFocusView(view);
    }
    void TearDown() override
    {
        SetGlobalMode(MODE_GESTURE);
        ForgetFocusView(view);
        IniWriteString("Tolmir", "SnapX", nullptr);
        IniWriteString("Tolmir", "SnapY", nullptr);
        ReadGridSettings();
        TermViewModes();
    }
    // Objects put into the view with fresh ids.
    void Place(std::initializer_list<QVObject*> objects)
    {
        QVObjectList list = ListOf(objects);
        view->InsertNewObjects(list);
    }
    void PlaceAsIs(std::initializer_list<QVObject*> objects)
    {
        QVObjectList list = ListOf(objects);
        view->InsertObjects(list);
    }
    std::string Bytes() { return viewtest::StreamOf(view); }
    RWCString NewestUndo() const { return config.NewestUndo() ? config.NewestUndo()->GetDescription() : RWCString(); }
    int NewestMode() const
    {
        auto* u = dynamic_cast<UndoObject*>(config.NewestUndo());
        return u ? u->Mode() : -1;
    }
    std::string Field1() const { return frame.Field(1); }

    cfgtest::FrameScope frame;
    painttest::ObjectModules modules;
    QVConfig config{"C:\\views\\modes.qvw"};
    QVView* view = nullptr;
};

} // namespace modetest
