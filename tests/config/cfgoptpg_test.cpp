// Editing a configuration's compile options on the "Compile Options" page,
// driven under the virtual display, with its undo; and the page base alone on
// a template without its controls.
#include "config/cfgcmd.h"
#include "config/cfgengine.h"
#include "config/cfgoptpg.h"
#include "document/view.h"
#include "qv/qvini.h"
#include "support/dialogscript.h"
#include "support/users.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace cfgengine;

namespace {

// Runs the compile options command while a DialogScript works the property sheet from inside its
// modal loop, then checks the stored record, the undo count and the message boxes that were
// raised. A script is a row of steps, each given the sheet's window; a step returns true when done
// and false to be tried again, which is how it waits for a box or a page change. Later tests use
// the page class without a configuration, and the last one follows edited options through a
// compile into the engine's report.
const char Invalid[] = "Invalid sample rate entered.";
const char Unusual[] = "The sample rate should normally be set between 30000 and 50000. Proceed anyway?";

// The controls belong to the page, a child dialog of the sheet, so a look-up on the sheet itself
// would not find them.
HWND Page(HWND sheet) { return reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

void SetRate(HWND sheet, const char* text) { ::SetDlgItemTextA(Page(sheet), IDC_SAMPLE_RATE, text); }

// Posted, so the step returns before the sheet acts on the button, which may open a message box or
// end the sheet.
void Press(HWND sheet, int button) { ::PostMessageA(sheet, PSM_PRESSBUTTON, button, 0); }

// Counts the boxes with exactly this text since the list was last cleared.
int Boxes(const char* text)
{
    int n = 0;
    for (const auto& b : testenv::MessageBoxes()) n += b.text == text;
    return n;
}

class CompileOptionsPage : public TwoEngines {
protected:
    void SetUp() override
    {
        TwoEngines::SetUp();
        // Cleared before and after, so the 32000 expected below does not hang on a setting left by
        // another test.
        IniWriteString("CompileDefaults", nullptr, nullptr);
        Make(false);
    }
    void TearDown() override
    {
        // Takes back the logon at level 2 made by the compile test.
        testenv::LogOnLevel(-1);
        IniWriteString("CompileDefaults", nullptr, nullptr);
        TwoEngines::TearDown();
    }
    // Runs command 121 with the script's steps on the sheet.
    void Edit(testenv::DialogScript& script)
    {
        // Execute does not return until the sheet is closed, so a script must end by pressing a
        // button that closes it.
        QVUserCommand command(CM_COMPILEOPTIONS);
        EXPECT_TRUE(config->Execute(command));
        // The text after << is evaluated only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(script.problems.empty()) << script.problems.front();
    }
    // Only to be called once the configuration has options; Edit gives it a record when it had
    // none.
    const CompileOptions& Options() const { return *config->GetCompileOptions(); }
};

} // namespace

TEST_F(CompileOptionsPage, OkWithoutAChangeRecordsNothing)
{
    std::string shown;
    testenv::DialogScript script;
    script.On("Compile Options", [&](HWND sheet) {
        char text[32] = "";
        ::GetDlgItemTextA(Page(sheet), IDC_SAMPLE_RATE, text, sizeof text);
        shown = text;
        Press(sheet, PSBTN_OK);
        return true;
    });
    Edit(script);
    // A configuration without options gets the profile's defaults.
    ASSERT_NE(nullptr, config->GetCompileOptions());
    EXPECT_EQ("32000", shown);
    EXPECT_EQ(32000u, Options().SampleRate);
    // A record with the defaults was made, yet that alone is no change to undo.
    EXPECT_EQ(0u, config->UndoCount());
    EXPECT_FALSE(config->IsModified());
}

TEST_F(CompileOptionsPage, AChangeIsStoredAndUndone)
{
    bool limited = false;
    testenv::DialogScript script;
    script.On("Compile Options", [&](HWND sheet) {
        HWND page = Page(sheet);
        ::SendDlgItemMessageA(page, IDC_SAMPLE_RATE, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>("48000"));
        ::CheckDlgButton(page, IDC_DELAY_COMPENSATE, BST_CHECKED);
        ::CheckDlgButton(page, IDC_EXTERNAL_SYNC, BST_CHECKED);
        ::SetDlgItemTextA(page, IDC_MULTIDROP_ADDRESS, "123456789");
        // An edit control's text limit holds back typing, not text set by a program, so the limit
        // is read and not tried out.
        limited = ::SendDlgItemMessageA(page, IDC_MULTIDROP_ADDRESS, EM_GETLIMITTEXT, 0, 0) == 9;
        Press(sheet, PSBTN_OK);
        return true;
    });
    Edit(script);
    EXPECT_TRUE(limited);
    EXPECT_EQ(48000u, Options().SampleRate);
    EXPECT_EQ(1, Options().DelayCompensate);
    EXPECT_EQ(1, Options().ExternalSync);
    EXPECT_EQ(123456789u, Options().MultiDropAddress);
    // Four fields changed in one sheet make one undo step, which takes all four back together.
    ASSERT_EQ(1u, config->UndoCount());
    RWCString text;
    config->GetUndoMenuText(text);
    EXPECT_STREQ("&Undo compile options \tCtrl+Z", text.data());
    EXPECT_TRUE(config->IsModified());

    config->Undo();
    EXPECT_EQ(32000u, Options().SampleRate);
    EXPECT_EQ(0, Options().DelayCompensate);
    EXPECT_EQ(0, Options().ExternalSync);
    EXPECT_EQ(0u, Options().MultiDropAddress);
    EXPECT_FALSE(config->IsModified());
}

TEST_F(CompileOptionsPage, TheRecordShowsAsItIs)
{
    config->AdoptView(new QVView, new QVCompileOptions);
    QVCompileOptions* mine = config->GetCompileOptions();
    mine->SampleRate = 44100;
    mine->ExternalSync = 1;
    mine->MultiDropAddress = 77;
    std::string rate, address;
    // Start values no control can give: CB_ERR is -1, hence -2, and a check state is 0, 1 or 2.
    int selected = -2, sync = -1, delay = -1;
    testenv::DialogScript script;
    script.On("Compile Options", [&](HWND sheet) {
        HWND page = Page(sheet);
        char text[32] = "";
        ::GetDlgItemTextA(page, IDC_SAMPLE_RATE, text, sizeof text);
        rate = text;
        selected = static_cast<int>(::SendDlgItemMessageA(page, IDC_SAMPLE_RATE, CB_GETCURSEL, 0, 0));
        ::GetDlgItemTextA(page, IDC_MULTIDROP_ADDRESS, text, sizeof text);
        address = text;
        sync = ::IsDlgButtonChecked(page, IDC_EXTERNAL_SYNC);
        delay = ::IsDlgButtonChecked(page, IDC_DELAY_COMPENSATE);
        Press(sheet, PSBTN_CANCEL);
        return true;
    });
    Edit(script);
    EXPECT_EQ("44100", rate);
    EXPECT_EQ(1, selected);
    EXPECT_EQ("77", address);
    EXPECT_EQ(BST_CHECKED, sync);
    EXPECT_EQ(BST_UNCHECKED, delay);
    // The configuration's own record was edited in place.
    EXPECT_EQ(mine, config->GetCompileOptions());

    // A rate outside the choices shows as typed text.
    mine->SampleRate = 96000;
    testenv::DialogScript again;
    again.On("Compile Options", [&](HWND sheet) {
        char text[32] = "";
        ::GetDlgItemTextA(Page(sheet), IDC_SAMPLE_RATE, text, sizeof text);
        rate = text;
        selected = static_cast<int>(::SendDlgItemMessageA(Page(sheet), IDC_SAMPLE_RATE, CB_GETCURSEL, 0, 0));
        Press(sheet, PSBTN_CANCEL);
        return true;
    });
    Edit(again);
    EXPECT_EQ("96000", rate);
    EXPECT_EQ(CB_ERR, selected);
}

TEST_F(CompileOptionsPage, RatesThatCannotBeStoredAreRefused)
{
    // 2147483648 is one more than an int holds, and the twenty nines overflow 64 bits too; neither
    // may wrap round to a rate that looks valid.
    for (const char* typed : {"-5", "", "0", "rate", "2147483648", "99999999999999999999"}) {
        SCOPED_TRACE(typed);
        testenv::ClearMessageBoxes();
        bool stayed = false;
        testenv::DialogScript script;
        script
            .On("Compile Options",
                [&](HWND sheet) {
                    SetRate(sheet, typed);
                    Press(sheet, PSBTN_OK);
                    return true;
                })
            .On("Compile Options", [&](HWND sheet) {
                // Waits for the box to be recorded. That the sheet is still there afterwards to
                // run this step shows that OK was refused.
                if (Boxes(Invalid) < 1) return false;
                stayed = true;
                Press(sheet, PSBTN_CANCEL);
                return true;
            });
        Edit(script);
        EXPECT_TRUE(stayed);
        // One box, from OK; Cancel does not check the rate.
        ASSERT_EQ(1u, testenv::MessageBoxes().size());
        EXPECT_EQ("Sound Engine Options", testenv::MessageBoxes()[0].caption);
        EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK), testenv::MessageBoxes()[0].flags);
        EXPECT_EQ(32000u, Options().SampleRate);
        EXPECT_EQ(0u, config->UndoCount());
    }
}

TEST_F(CompileOptionsPage, AnUnusualRateIsAskedAboutOnce)
{
    // No keeps the page; Yes lets it go and stores the rate.
    testenv::QueueMessageBoxAnswer(IDNO);
    testenv::QueueMessageBoxAnswer(IDYES);
    testenv::DialogScript script;
    script
        .On("Compile Options",
            [&](HWND sheet) {
                SetRate(sheet, "60000");
                Press(sheet, PSBTN_OK);
                return true;
            })
        .On("Compile Options", [&](HWND sheet) {
            if (Boxes(Unusual) < 1) return false;
            // The rate is not typed again: No left it in the field without approving it, so this
            // OK asks a second time and takes the queued Yes.
            Press(sheet, PSBTN_OK);
            return true;
        });
    Edit(script);
    EXPECT_EQ(2, Boxes(Unusual));
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION | MB_YESNO), testenv::MessageBoxes()[0].flags);
    EXPECT_EQ(60000u, Options().SampleRate);
    EXPECT_EQ(1u, config->UndoCount());
}

TEST_F(CompileOptionsPage, AConfirmedRateIsNotAskedAgainWhileThePageLives)
{
    CompileOptions options;
    QVSoundEnginePageBase* page = new QVSoundEnginePageBase("COMPILEOPTIONS_PAGE", &options);
    QVPropertySheet sheet(nullptr, "Two Pages");
    sheet.AddPage(page);
    sheet.AddPage(new QVPropertySheetPage("COMPILEOPTIONS_PAGE"));
    // One answer for two checks, on leaving the page and on OK: the page must remember that 60000
    // was approved.
    testenv::QueueMessageBoxAnswer(IDYES);
    int result = 0;
    {
        testenv::DialogScript script;
        script
            .On("Two Pages",
                [&](HWND s) {
                    SetRate(s, "60000");
                    // Away to the other page: the rate is asked about.
                    ::PostMessageA(s, PSM_SETCURSEL, 1, 0);
                    return true;
                })
            .On("Two Pages",
                [&](HWND s) {
                    // Waits until the sheet has really turned to the other page, which it does
                    // only after the Yes.
                    if (Page(s) == page->HWindow) return false;
                    ::PostMessageA(s, PSM_SETCURSEL, 0, 0);
                    return true;
                })
            .On("Two Pages", [&](HWND s) {
                if (Page(s) != page->HWindow) return false;
                Press(s, PSBTN_OK);
                return true;
            });
        result = sheet.Execute();
        EXPECT_TRUE(script.problems.empty()) << script.problems.front();
    }
    EXPECT_GT(result, 0);
    EXPECT_EQ(1, Boxes(Unusual));
    EXPECT_EQ(60000u, options.SampleRate);
}

namespace {
// A dialog template of no controls in memory.
struct EmptyTemplate {
    // A template's header is followed by menu, window class and title; a zero word for each means
    // none. The zeroed item count gives no controls.
    DLGTEMPLATE head;
    WORD menu, cls, title;
};
} // namespace

TEST(SoundEnginePageBase, ATemplateWithoutTheControlsLeavesTheRecordAlone)
{
    CompileOptions options;
    options.SampleRate = 1;
    options.MultiDropAddress = 5;
    CompileOptions before = options;
    QVSoundEnginePageBase page("NONE", &options);
    EmptyTemplate t = {};
    t.head.style = WS_POPUP;
    t.head.cx = 100;
    t.head.cy = 50;
    // A property sheet hands the page's record to the dialog procedure with WM_INITDIALOG; passing
    // the record the same way here lets the page be created without a sheet.
    HWND dialog = ::CreateDialogIndirectParamA(::GetModuleHandleA(nullptr), &t.head, nullptr,
                                               &QVPropertySheetPage::StaticDialogProc,
                                               reinterpret_cast<LPARAM>(&page.Record()));
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(dialog, page.HWindow);
    EXPECT_FALSE(page.KillActive());
    EXPECT_FALSE(page.Apply());
    // The 1 and the 5 are still there: with no control to read, nothing is written over them.
    EXPECT_TRUE(options == before);
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    ::DestroyWindow(dialog);
}

TEST(SoundEnginePageBase, SampleRateTexts)
{
    // Leading blanks and a plus sign are taken and reading stops at the first non-digit, so
    // 32000Hz gives 32000. The result must lie from 1 to 2147483647, the largest int.
    const struct {
        const char* text;
        bool ok;
        int rate;
    } cases[] = {
        {"48000", true, 48000},      {" 44100", true, 44100},      {"32000Hz", true, 32000},
        {"+96000", true, 96000},     {"2147483647", true, 2147483647}, {"2147483648", false, 0},
        {"-5", false, 0},            {"0", false, 0},              {"", false, 0},
        {"Hz", false, 0},            {"-", false, 0},
    };
    for (const auto& c : cases) {
        int rate = 0;
        EXPECT_EQ(c.ok, QVSoundEnginePageBase::ParseSampleRate(c.text, rate)) << c.text;
        // A refusal is judged by the return value alone; what it leaves in rate is not fixed here.
        if (c.ok) {
            EXPECT_EQ(c.rate, rate) << c.text;
        }
    }
}

namespace {
// A configuration with the program's own compile, on link A alone.
class Compiling : public QVConfig {
public:
    explicit Compiling(const char* name) : QVConfig(name) {}
    void UseLink(DpuLink* link)
    {
        // With link B null the compile has one engine to go to, the one whose report is read.
        linkA = link;
        linkB = nullptr;
    }
};
} // namespace

// Command 121 edits a configuration's options; command 117 compiles through
// the status box, and the compile sends the edited options to the engine.
TEST_F(CompileOptionsPage, TheNextCompileSendsTheEditedOptions)
{
    Compiling real(Name);
    real.UseLink(a->link.get());
    real.AdoptView(new QVView, new QVCompileOptions);
    testenv::LogOnLevel(2);
    {
        testenv::DialogScript script;
        script.On("Compile Options", [&](HWND sheet) {
            ::SendDlgItemMessageA(Page(sheet), IDC_SAMPLE_RATE, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>("44100"));
            ::SetDlgItemTextA(Page(sheet), IDC_MULTIDROP_ADDRESS, "9");
            Press(sheet, PSBTN_OK);
            return true;
        });
        QVUserCommand edit(CM_COMPILEOPTIONS);
        EXPECT_TRUE(real.Execute(edit));
        EXPECT_TRUE(script.problems.empty()) << script.problems.front();
    }
    ASSERT_EQ(44100u, real.GetCompileOptions()->SampleRate);
    ASSERT_EQ(1u, real.UndoCount());

    // The status box stays with the result until OK.
    testenv::DialogScript results;
    results.On("Compiling Configuration", [](HWND box) {
        HWND ok = ::GetDlgItem(box, IDOK);
        // The box is already open before its OK button shows, so the step waits for the button.
        if (!ok || !::IsWindowVisible(ok)) return false;
        ::PostMessageA(box, WM_COMMAND, IDOK, 0);
        return true;
    });
    QVUserCommand compile(CM_COMPILE);
    try {
        EXPECT_TRUE(real.Execute(compile));
    } catch (const QVerror& e) {
        if (e.code == 19) GTEST_SKIP() << "this build has no compile steps";
        FAIL() << "compile failed with " << e.code;
    }
    EXPECT_TRUE(results.problems.empty()) << results.problems.front();
    // Read from the engine, so the values have gone all the way from the sheet through the
    // compile.
    std::string report = a->engine.Report();
    EXPECT_NE(std::string::npos, report.find("samplerate=44100\n")) << report;
    EXPECT_NE(std::string::npos, report.find("multidrop=9\n")) << report;
}
