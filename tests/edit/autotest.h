// Fixtures of the bulk view commands: the main frame, a private program
// folder, views built from labels, blocks and controls, saved as view files
// and opened as configurations.
#pragma once
#include "config/cfgmgr.h"
#include "config/config.h"
#include "document/block.h"
#include "document/font.h"
#include "document/objalg.h"
#include "document/objctrl.h"
#include "document/object.h"
#include "document/objparnt.h"
#include "document/objprety.h"
#include "document/qvwfile.h"
#include "support/users.h"
#include "document/style.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "platform/tapp.h"
#include "shell/frame.h"
#include "shell/statbar.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace autotest {

// The id goes through AccessId, which serves both reads and writes: operation 1 stores newid, and
// a `which` other than 0 means the object id, not the link id. Linked::AccessId in
// editcmd_test.cpp shows both cases.
inline void SetObjectId(QVObject* o, long id)
{
    IdAccessInfo info = {1, 1, 0, id};
    o->AccessId(&info);
}

// A text of fixed size at (x, y).
inline QVInertObject* Label(const char* text, long x, long y, long w = 30, long h = 10, long id = 0)
{
    QVInertObject* o = new QVInertObject;
    o->SetFlags(PrettyText | PrettyFixedSize);
    o->SetCaption(text);
    o->SetFixedSize(w, h);
    o->UpdateSize();
    o->Place(x, y);
    // An id of 0 is never written, so such a label keeps the id it was constructed with.
    if (id) SetObjectId(o, id);
    return o;
}

// The objects in `inside` go into the block's own child view, not beside it. The local list only
// carries the pointers, so its end does not delete them.
inline QVParentObject* Block(const char* caption, long x, long y, long id, std::initializer_list<QVObject*> inside = {})
{
    QVParentObject* b = new QVParentObject;
    b->SetFlags(PrettyText | PrettyBlock | PrettyFixedSize);
    b->SetCaption(caption);
    b->SetFixedSize(30, 10);
    b->UpdateSize();
    b->Place(x, y);
    SetObjectId(b, id);
    QVObjectList list;
    for (QVObject* o : inside) list.append(o);
    b->GetChildView()->InsertObjects(list);
    return b;
}

// The algorithm and number become the last two parts of the control id. Its first two parts stay
// 0.
inline QVControlObject* Control(int style, unsigned long algorithm, unsigned long number, long x, long y, long id)
{
    QVControlObject* c = new QVControlObject;
    c->SetFlags(PrettyStyle | PrettyFixedSize);
    c->SetStyle(GetStyle(style));
    c->SetFixedSize(20, 20);
    c->UpdateSize();
    c->SetIds(0, 0, algorithm, number);
    c->Place(x, y);
    SetObjectId(c, id);
    return c;
}

inline std::string Caption(QVObject* o)
{
    // The request starts with an empty text, so an object that fills in nothing gives an empty
    // string.
    TextAccessInfo info = {0, 0, RWCString()};
    o->AccessText(&info);
    return info.text.str();
}

class Fixture : public ::testing::Test {
protected:
    // The styles, view modes and object modules are set up before the frame opens, and TearDown
    // ends them in the reverse order.
    void SetUp() override
    {
        InitFonts();
        InitBlockStyles(32);
        InitStyles();
        InitViewModes();
        InitObjectModules();
        frame = testenv::OpenTestFrame();
        seam::SetProgramFolder(program.path());
        testenv::ClearMessageBoxes();
        // Closing a configuration takes a user's close privilege.
        testenv::LogOnLevel(4);
    }
    // The configurations go first, while the frame and the modules still exist. Windows condemned
    // by that are deleted next, before the frame closes. The program folder is put back before
    // `program` is destroyed with the fixture.
    void TearDown() override
    {
        ConfigManagerExit();
        TApplication::DeleteCondemned();
        testenv::CloseTestFrame(frame);
        StopPollTimer();
        seam::SetProgramFolder(testenv::ProgramDir());
        ExitObjectModules();
        TermViewModes();
        TermStyles();
        TermBlockStyles();
        TermFonts();
        testenv::ClearMessageBoxes();
    }

    // Saves the objects as a view file in the views folder.
    std::string WriteView(const std::string& name, std::initializer_list<QVObject*> objects)
    {
        QVView view;
        QVObjectList list;
        for (QVObject* o : objects) list.append(o);
        view.InsertObjects(list);
        std::string path = views.file(name);
        // A failed save marks the test as failed but does not stop it, and the path is returned
        // all the same.
        EXPECT_TRUE(SaveViewFile(path.c_str(), &view, nullptr));
        return path;
    }
    // The view's objects, opened as a configuration.
    QVView* Open(std::initializer_list<QVObject*> objects, const std::string& name = "devices.qvw")
    {
        // The objects are saved and read back, so the returned view holds new ones. Tests look
        // them up with Find instead of using the pointers they passed in.
        QVConfig* config = OpenConfiguration(WriteView(name, objects).c_str());
        EXPECT_NE(nullptr, config);
        return config ? config->GetView() : nullptr;
    }
    // The object of the view with that caption.
    static QVObject* Find(QVView* view, const char* caption)
    {
        // When captions repeat, the first object in the list wins.
        for (QVObject* o : view->Objects())
            if (Caption(o) == caption) return o;
        return nullptr;
    }
    std::string Field(int f) const
    {
        // A missing status bar and an empty field both give "".
        return QVStatusBar::Instance ? QVStatusBar::Instance->GetField(f).text.str() : std::string();
    }
    // Every file below the program folder, relative to it, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        Walk(program.path(), "", out);
        std::sort(out.begin(), out.end());
        return out;
    }
    // `root` must end in a separator, because `rel` is joined straight on; `rel` is empty or ends
    // in a backslash itself. Folders are entered but not listed, so an empty one leaves no trace.
    // Only a top-level qv.ini is left out.
    static void Walk(const std::string& root, const std::string& rel, std::vector<std::string>& out)
    {
        WIN32_FIND_DATAA d;
        HANDLE h = ::FindFirstFileA((root + rel + "*").c_str(), &d);
        if (h == INVALID_HANDLE_VALUE) return;
        do {
            std::string n = d.cFileName;
            // Following these two entries would make the recursion endless.
            if (n == "." || n == "..") continue;
            if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Walk(root, rel + n + "\\", out);
            else if (!(rel.empty() && n == "qv.ini")) out.push_back(rel + n);
        } while (::FindNextFileA(h, &d));
        ::FindClose(h);
    }

    testenv::TempDir program, views;
    QVFrameWindow* frame = nullptr;
};

} // namespace autotest
