// Test entry: every test process gets its own program folder (and so its own
// qv.ini), recorded message boxes and assertions that throw.
#include "support/testenv.h"
#include "platform/seams.h"
#include "qv/qvassert.h"
#include "shell/tolmir.h"
#include <gtest/gtest.h>
#include <tlhelp32.h>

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

int g_result = 1;

DWORD WINAPI RunTests(void*)
{
    g_result = RUN_ALL_TESTS();
    return 0;
}

// Threads of this process besides the calling one.
int OtherThreads()
{
    HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 t = {};
    t.dwSize = sizeof t;
    int n = 0;
    for (BOOL more = ::Thread32First(snap, &t); more; more = ::Thread32Next(snap, &t))
        if (t.th32OwnerProcessID == ::GetCurrentProcessId() && t.th32ThreadID != ::GetCurrentThreadId()) ++n;
    ::CloseHandle(snap);
    return n;
}
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Environment);
    // The tests run on a thread of their own. GoogleTest watches each thread
    // that keeps trace or result data (SCOPED_TRACE, a failure) with a thread
    // that ends only when the watched one does; one still waiting as the
    // process exits now and then ends a 32-bit Wine process with SIGSEGV.
    HANDLE tests = ::CreateThread(nullptr, 0, &RunTests, nullptr, 0, nullptr);
    if (!tests) return RUN_ALL_TESTS();
    ::WaitForSingleObject(tests, INFINITE);
    ::CloseHandle(tests);
    // The watcher ends once it sees the tests' thread gone.
    for (int i = 0; i < 200 && OtherThreads() > 0; ++i) ::Sleep(10);
    return g_result;
}
