// Shared fixtures of the configuration tests: a main frame with its status
// bar (configurations show their windows in it), objects that count their
// deletions, and a view file written for a test.
#pragma once
#include "config/cfgmgr.h"
#include "config/config.h"
#include "document/qvwfile.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "shell/frame.h"
#include "shell/statbar.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include <string>

namespace cfgtest {

// The main frame for the life of a test; closing it deletes what is left.
class FrameScope {
public:
    FrameScope()
    {
        frame = testenv::OpenTestFrame();
    }
    ~FrameScope()
    {
        ConfigManagerExit();
        TApplication::DeleteCondemned();
        testenv::CloseTestFrame(frame);
        StopPollTimer();
    }
    std::string Field(int f) const
    {
        return QVStatusBar::Instance ? QVStatusBar::Instance->GetField(f).text.str() : std::string();
    }
    int Image(int f) const { return QVStatusBar::Instance ? QVStatusBar::Instance->GetField(f).image : -1; }
    QVFrameWindow* frame = nullptr;
};

// An object that counts its deletions.
class Counted : public viewtest::Item {
public:
    Counted(int* deaths, long x = 0, long y = 0) : Item(x, y), deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};

// A view file with one object at the path.
inline void WriteView(const std::string& path, long objectId = 7)
{
    viewtest::RegisterTestClasses();
    QVView view;
    viewtest::Item* item = new viewtest::Item(0, 0);
    item->SetObjectId(objectId);
    QVObjectList list = viewtest::ListOf({item});
    view.InsertObjects(list);
    SaveViewFile(path.c_str(), &view, nullptr);
}

} // namespace cfgtest
