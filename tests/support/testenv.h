// Shared test fixtures: a private program folder, recorded message boxes,
// throwing assertions and a controllable tick source.
#pragma once
#include <windows.h>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace testenv {

// The private program folder of this test process (ends in a backslash).
const std::string& ProgramDir();

// A fresh folder under the process's scratch area, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; } // ends in a backslash
    std::string file(const std::string& name) const { return path_ + name; }
private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
void RemoveTree(const std::string& path);

// Every message box shown through the seam.
struct MessageBoxCall { HWND owner; std::string text, caption; UINT flags; };
std::vector<MessageBoxCall>& MessageBoxes();
// Answers for the next boxes, in order; IDOK once they run out.
void QueueMessageBoxAnswer(int answer);
void ClearMessageBoxes();

// A failed PreCondition/PostCondition throws this.
struct AssertionFailure : std::runtime_error { using std::runtime_error::runtime_error; };

// Manual tick source.
void UseFakeTicks(bool on);
void SetTicks(DWORD ms);
void AdvanceTicks(DWORD ms);

// A top-level window of this process with the title (tests share one desktop,
// so FindWindow may find another test's window).
HWND FindOwnWindow(const char* title);

// How many processes of the executable's file name run.
int Running(const char* exe);

// While it lives, no window of this thread with the title can be created
// (a hook refuses it, as the system does when out of resources).
class RefusedWindow {
public:
    explicit RefusedWindow(const char* title);
    ~RefusedWindow();
    RefusedWindow(const RefusedWindow&) = delete;
    RefusedWindow& operator=(const RefusedWindow&) = delete;
    int Refusals() const; // windows refused so far
};

// Waits up to ms for pred, pumping this thread's messages.
template <class Pred> bool PumpUntil(Pred pred, DWORD ms = 5000)
{
    DWORD start = ::GetTickCount();
    while (!pred()) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (::GetTickCount() - start > ms) return false;
        ::Sleep(5);
    }
    return true;
}

} // namespace testenv

// Expects stmt to fail the precondition expr of the source file (gtest).
#define EXPECT_PRECONDITION(stmt, expr, file)                                                   \
    do {                                                                                        \
        try {                                                                                   \
            stmt;                                                                               \
            ADD_FAILURE() << "no failure: " #stmt;                                              \
        } catch (const testenv::AssertionFailure& e) {                                          \
            std::string want = std::string("PreCondition failed: ") + expr + ", file " + file;  \
            EXPECT_EQ(0u, std::string(e.what()).find(want)) << e.what();                        \
        }                                                                                       \
    } while (0)
