/*
 * Checks what a user is shown for an exception nobody caught, and that program start and exit
 * build and drop the fonts and control styles. The first test raises errors through a helper that
 * catches them and returns the text of the one message box. The second runs a whole application
 * object between two resets of the program's globals.
 */
#include "shell/tolmir.h"
#include "document/font.h"
#include "document/style.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "qv/qvini.h"
#include "platform/rwcoll.h"
#include "qv/qverror.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <new>
#include <string>

namespace {
// The box is put up inside the catch block because UnhandledExceptionBox takes no argument and the
// exception is current only there. Any box count but one comes back as text, so the caller's
// comparison fails with a readable message.
template <class Raise> std::string UnhandledText(Raise raise)
{
    testenv::ClearMessageBoxes();
    try {
        raise();
    } catch (...) {
        EXPECT_EQ(UnhandledExitCode, UnhandledExceptionBox());
        EXPECT_NE(0, UnhandledExitCode);
    }
    auto& boxes = testenv::MessageBoxes();
    if (boxes.size() != 1) return "boxes: " + std::to_string(boxes.size());
    EXPECT_EQ("Tolmir: Unhandled Exception", boxes[0].caption);
    EXPECT_EQ(nullptr, boxes[0].owner);
    EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), boxes[0].flags);
    return boxes[0].text;
}
} // namespace

TEST(Startup, UnhandledExceptionBoxNamesOnlyTheLocationItsErrorCarries)
{
    // Must stay directly above the throw, since the + 1 names the next line.
    const int line = __LINE__ + 1;
    std::string own = UnhandledText([] { QVTHROW(QVerror(19)); });
    EXPECT_EQ(0u, own.find("WinMain: Unhandled Exception QVerror in ")) << own;
    EXPECT_NE(std::string::npos, own.find("tolmir_test.cpp, line " + std::to_string(line) +
                                          ", code=remote interface disabled"))
        << own;

    // Raised after that throw, but not through it: no borrowed location.
    EXPECT_EQ("WinMain: Unhandled Exception RWBoundsErr in [unknown], line 0",
              UnhandledText([] { RWTValSlist<int>().at(1); }));
    EXPECT_EQ("WinMain: Unhandled Exception std::bad_alloc in [unknown], line 0",
              UnhandledText([] { throw std::bad_alloc(); }));
    // A bare QV_ERROR is reported by the type name long, yet still gets its code text.
    EXPECT_EQ("WinMain: Unhandled Exception long in [unknown], line 0, code=process canceled by user (that's you)",
              UnhandledText([] { QVTHROW(static_cast<QV_ERROR>(38)); }));
}

TEST(Startup, ControlStylesComeUpAfterTheFontsAndGoAtExit)
{
    ResetProgramGlobals();
    seam::SetProgramFile("C:\\Tolmir\\tolmir.exe");
    IniWriteString("Tolmir", "MaximizeFrame", "False");
    {
        QVApplication app("Tolmir", ::GetModuleHandleA(nullptr), nullptr, "", SW_HIDE);
        app.InitInstance();
        ASSERT_NE(nullptr, GetStyle(0));
        EXPECT_EQ(92, StyleNumberByName("fader - narrow graphic eq"));
        // A text box is sized by font 2, so the fonts came first.
        EXPECT_GT(FontTextMetric(2).tmHeight, 0);
        // The style's height follows the font: a tmHeight of 16 would give 22.
        EXPECT_EQ(FontTextMetric(2).tmHeight + 6, GetStyle(25)->GetSize().cy);
        app.TermInstance(0);
        EXPECT_EQ(nullptr, GetStyle(0));
        EXPECT_EQ(0, StyleNumberByName("fader - narrow graphic eq"));
    }
    IniWriteString("Tolmir", "MaximizeFrame", nullptr);
    seam::SetProgramFile("");
    ResetProgramGlobals();
}
