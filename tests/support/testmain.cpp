// Test entry: every test process gets its own program folder (and so its own
// qv.ini), recorded message boxes and assertions that throw.
#include "support/testenv.h"
#include "platform/seams.h"
#include "qv/qvassert.h"
#include "shell/tolmir.h"
#include <gtest/gtest.h>

namespace testenv { int RecordMessageBox(HWND, const char*, const char*, UINT); }

namespace {
void ThrowingAssert(const char* report) { throw testenv::AssertionFailure(report); }

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The error layer sees the program as the program's start gives it.
        InstallProgramErrorHooks();
        seam::SetProgramFolder(testenv::ProgramDir());
        // The profile is found in the program folder, never the shared Windows one.
        testenv::WriteFile(testenv::ProgramDir() + "qv.ini", "");
        seam::SetMessageBox(&testenv::RecordMessageBox);
        SetAssertHandler(&ThrowingAssert);
        ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    }
    void TearDown() override { testenv::RemoveTree(testenv::ProgramDir()); }
};
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Environment);
    return RUN_ALL_TESTS();
}
