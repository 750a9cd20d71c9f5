#include "shell/tolmir.h"
#include "platform/rwcoll.h"
#include "qv/qverror.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <new>
#include <string>

namespace {
template <class Raise> std::string UnhandledText(Raise raise)
{
    testenv::ClearMessageBoxes();
    try {
        raise();
    } catch (...) {
        EXPECT_EQ(0, UnhandledExceptionBox());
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
    EXPECT_EQ("WinMain: Unhandled Exception long in [unknown], line 0, code=process canceled by user (that's you)",
              UnhandledText([] { QVTHROW(static_cast<QV_ERROR>(38)); }));
}
