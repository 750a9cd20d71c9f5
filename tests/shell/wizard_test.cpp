/*
 * Drives the modal device wizard through its buttons and checks the message box it ends with, the
 * controls on its pages and their pictures. RunWizard queues one script action per PageStep before
 * it calls RunDeviceWizard, because the script's timer fires inside the wizard's own modal loop.
 * Each action fills the current page and posts a button press, and the text of the recorded box
 * comes back as the result. The test of the pages builds a sheet of its own instead, to read
 * controls and counters while it runs.
 */
#include "shell/wizard.h"
#include "support/dialogscript.h"
#include "support/testenv.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {
const char* const Untouched = "You made a device with 0 inputs, 0 outputs,\n and will NOT be saved to the treeview";

// One step on the wizard: what to do on the page that holds the control.
struct PageStep {
    int control;
    // May be empty, as in NextOnInputs; the page is then left as the wizard set it up.
    std::function<void(HWND page)> fill;
    UINT button; // PSBTN_*
};

// A wizard shows its current page's caption.
const char* PageCaption(int control) { return control == 102 ? "Inputs" : control == 103 ? "Outputs" : "Add Device"; }

// Controls such as 102 belong to the page's window and not to the sheet's, so they have to be
// looked up through this handle.
HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// Runs the wizard with the steps, each taken once its page is the current one.
std::string RunWizard(std::vector<PageStep> steps, std::vector<std::string>* problems = nullptr)
{
    testenv::ClearMessageBoxes();
    testenv::DialogScript script;
    for (const PageStep& s : steps)
        script.On(PageCaption(s.control), [s](HWND sheet) {
            HWND page = CurrentPage(sheet);
            // Answering false makes the script try again on its next tick, so nothing is typed or
            // pressed until the page with this control is the visible one.
            if (!page || !::GetDlgItem(page, s.control) || !::IsWindowVisible(page)) return false;
            // The fill comes before the press, which is posted and not sent: the action returns
            // and the script drops this step before the sheet handles the button.
            if (s.fill) s.fill(page);
            ::PostMessageA(sheet, PSM_PRESSBUTTON, s.button, 0);
            return true;
        });
    RunDeviceWizard(nullptr);
    if (problems) *problems = script.problems;
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(script.problems.empty()) << script.problems.front();
    // No recorded box gives "(none)", which is what the cancel test expects.
    if (testenv::MessageBoxes().empty()) return "(none)";
    EXPECT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("debug", testenv::MessageBoxes()[0].caption);
    EXPECT_EQ(UINT(MB_OK), testenv::MessageBoxes()[0].flags);
    return testenv::MessageBoxes()[0].text;
}

void Type(HWND page, int control, const char* text) { ::SetDlgItemTextA(page, control, text); }
} // namespace

const PageStep NextOnInputs = {102, nullptr, PSBTN_NEXT};
const PageStep NextOnOutputs = {103, nullptr, PSBTN_NEXT};
const PageStep Finish = {101, nullptr, PSBTN_FINISH};

TEST(DeviceWizard, UntouchedItReportsNothingMade)
{
    EXPECT_EQ(Untouched, RunWizard({NextOnInputs, NextOnOutputs, Finish}));
}

TEST(DeviceWizard, TypedCountsAreReadFromTheirFirstFourCharacters)
{
    // "12345" is cut to 1234, "3z" gives 3 because reading stops at the letter, and "x" and the
    // empty text both give 0. The tick decides between "will be" and "will NOT be".
    struct { const char* inputs; const char* outputs; bool tick; const char* report; } cases[] = {
        {"12345", "7", false, "You made a device with 1234 inputs, 7 outputs,\n and will NOT be saved to the treeview"},
        {"x", "3z", true, "You made a device with 0 inputs, 3 outputs,\n and will be saved to the treeview"},
        {"", "16", false, "You made a device with 0 inputs, 16 outputs,\n and will NOT be saved to the treeview"},
    };
    for (const auto& c : cases) {
        // Copied into strings so that each lambda can hold its own text while the wizard runs.
        std::string in = c.inputs, out = c.outputs;
        bool tick = c.tick;
        EXPECT_EQ(c.report, RunWizard({{102, [in](HWND p) { Type(p, 102, in.c_str()); }, PSBTN_NEXT},
                                       {103, [out](HWND p) { Type(p, 103, out.c_str()); }, PSBTN_NEXT},
                                       {101, [tick](HWND p) { ::CheckDlgButton(p, 101, tick ? BST_CHECKED : BST_UNCHECKED); }, PSBTN_FINISH}}))
            << c.inputs;
    }
}

TEST(DeviceWizard, BackAChangeAndNextStoreTheNewInputs)
{
    // The 4 is stored by the first Next and must be replaced by the 9 after Back. The 2 is typed
    // once, before Back, and has to survive, since NextOnOutputs types nothing.
    EXPECT_EQ("You made a device with 9 inputs, 2 outputs,\n and will NOT be saved to the treeview",
              RunWizard({{102, [](HWND p) { Type(p, 102, "4"); }, PSBTN_NEXT},
                         {103, [](HWND p) { Type(p, 103, "2"); }, PSBTN_BACK},
                         {102, [](HWND p) { Type(p, 102, "9"); }, PSBTN_NEXT},
                         NextOnOutputs, Finish}));
}

TEST(DeviceWizard, CancelOnAnyPageShowsNothing)
{
    EXPECT_EQ("(none)", RunWizard({{102, nullptr, PSBTN_CANCEL}}));
    EXPECT_EQ("(none)", RunWizard({NextOnInputs, {103, nullptr, PSBTN_CANCEL}}));
    // Even on the last page, with both counts already passed by Next, Cancel must bring up no
    // report.
    EXPECT_EQ("(none)", RunWizard({NextOnInputs, NextOnOutputs, {101, nullptr, PSBTN_CANCEL}}));
}

TEST(DeviceWizard, PagesListTheCountsShowThePicturesAndAlternateThem)
{
    std::vector<std::string> items;
    std::string selected;
    bool pictureShown = false, nextOnFirst = false, finishOnLast = false;
    // Starting both at -1 makes a step that never ran fail below: (-1 + 1) % 2 is 0, which differs
    // from -1.
    int counterBefore = -1, counterAfter = -1;
    // Both pages get this address, so the device is declared before the sheet and outlives its
    // run.
    QVWizardDevice device;
    QVDeviceWizardSheet sheet(nullptr);
    QVDeviceWizardPage* first = new QVDeviceWizardPage("DEVICE_WIZARD_INPUTS", &device);
    QVDeviceWizardPage* last = new QVDeviceWizardPage("DEVICE_WIZARD_ADD_TO_TREEVIEW", &device);
    sheet.AddPage(first);
    sheet.AddPage(last);
    EXPECT_EQ(last, sheet.LastPage());
    EXPECT_EQ(static_cast<DWORD>(PSH_WIZARD | PSH_NOAPPLYNOW), sheet.Header().dwFlags);
    EXPECT_STREQ("Device Wizard", sheet.Header().pszCaption);
    testenv::DialogScript script;
    script
        .On("Inputs",
            [&](HWND s) {
                HWND page = CurrentPage(s);
                if (!page || !::GetDlgItem(page, 102)) return false;
                HWND combo = ::GetDlgItem(page, 102);
                for (int i = 0; i < ::SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
                    char t[16] = "";
                    ::SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
                    items.push_back(t);
                }
                char t[16] = "";
                ::GetWindowTextA(combo, t, sizeof t);
                selected = t;
                // STM_GETIMAGE answers with the bitmap's handle, or 0 when the control has no
                // picture.
                pictureShown = ::SendDlgItemMessageA(page, 104, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
                nextOnFirst = ::IsWindowEnabled(::GetDlgItem(s, 0x3024)) != FALSE; // the Next button
                // The timer message is sent, so the page has handled it by the time the counter is
                // read again; no real timer interval has to pass.
                counterBefore = first->PictureCounter();
                ::SendMessageA(page, WM_TIMER, 101, 0);
                counterAfter = first->PictureCounter();
                ::PostMessageA(s, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
                return true;
            })
        .On("Add Device", [&](HWND s) {
            HWND page = CurrentPage(s);
            if (!page || !::GetDlgItem(page, 101)) return false;
            finishOnLast = ::IsWindowEnabled(::GetDlgItem(s, 0x3025)) != FALSE; // the Finish button
            ::PostMessageA(s, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            return true;
        });
    // Blocks until the second step presses Cancel, which is why 0 is expected; the values captured
    // by the steps can be checked only after it returns.
    EXPECT_EQ(0, sheet.Execute());
    EXPECT_TRUE(script.problems.empty()) << script.problems.front();
    std::vector<std::string> expected;
    for (int i = 0; i <= 16; ++i) expected.push_back(std::to_string(i));
    EXPECT_EQ(expected, items);
    EXPECT_EQ("0", selected);
    EXPECT_TRUE(pictureShown);
    EXPECT_TRUE(nextOnFirst);
    EXPECT_TRUE(finishOnLast);
    // The counter switches between two pictures: 0 becomes 1, and 1 becomes 0.
    EXPECT_EQ((counterBefore + 1) % 2, counterAfter);
    EXPECT_TRUE(last->IsLast());
    EXPECT_FALSE(first->IsLast());
}

TEST(DeviceWizard, ThePicturesAre200By237InSixteenColours)
{
    for (int id : {105, 106}) {
        // LR_CREATEDIBSECTION keeps the colour depth stored in the resource; without it the bitmap
        // would be converted to suit the display and the depth check would mean nothing.
        HBITMAP b = static_cast<HBITMAP>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(nullptr, b) << id;
        DIBSECTION dib = {};
        ASSERT_NE(0, ::GetObjectA(b, sizeof dib, &dib));
        EXPECT_EQ(200, dib.dsBm.bmWidth);
        EXPECT_EQ(237, dib.dsBm.bmHeight);
        // Four bits a pixel give 2^4 = 16 colours.
        EXPECT_EQ(4, dib.dsBm.bmBitsPixel);
        ::DeleteObject(b);
    }
}
