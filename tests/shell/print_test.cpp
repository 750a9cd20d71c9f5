// Printing a view into a metafile in place of a printer: the dialog's template
// and hook, the header lines, the source rectangle and its isotropic fit, the
// spooler's failures with their one clean-up, and the kept printer handles.
#include "shell/print.h"
#include "config/config.h"
#include "document/palette.h"
#include "document/testobjs.h"
#include "document/view.h"
#include "link/qvglobal.h"
#include "platform/tapp.h"
#include "platform/twindow.h"
#include "shell/frame.h"
#include "support/mainframe.h"
#include "support/testenv.h"
#include "qv/qverror.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the scripted spooler saw and answers.
struct Script {
    bool cancel = false;
    bool noDC = false;
    // Returned unchanged by the fakes. A value above zero lets the print go on, while SP_ERROR
    // from StartDoc or 0 from StartPage plays a failure.
    int startDoc = 1, startPage = 1;
    bool pickSelection = false, pickCurrentColour = false;
    // One entry for each call of the print dialog, in order, so the tests can tell the fetch of
    // the default printer from the dialog that follows it.
    std::vector<DWORD> dialogFlags;
    std::vector<HGLOBAL> dialogDevModes;
    std::vector<std::string> calls;
    std::string docName;
    bool selectedEnabled = true, entireChecked = false, whiteChecked = false;
    int horzRes = 0, vertRes = 0, fontHeight = 0;
    HENHMETAFILE metafile = nullptr;
    bool cancelWindowUp = false;
    bool pressCancel = false;
    BOOL abortBefore = -1, abortOnError = -1, abortAfterCancel = -1;
    // Runs inside StartPage, the moment at which a test can look at state that exists while
    // printing is under way.
    std::function<void()> onStartPage;
};
// The spooler table holds plain function pointers, so the fakes share their script through this
// global. SetUp replaces it before each test.
Script g;

// Answers three kinds of call, told apart by their flags: the silent fetch of the default printer,
// the printer setup, and the print dialog itself, for which it runs the program's template and
// hook.
BOOL WINAPI FakePrintDlg(PRINTDLGA* pd)
{
    g.dialogFlags.push_back(pd->Flags);
    g.dialogDevModes.push_back(pd->hDevMode);
    if (pd->Flags & PD_RETURNDEFAULT) {
        // The device mode is zeroed, so an option found in it later must have been set by the
        // printing code. Both handles pass to the caller.
        pd->hDevMode = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
        pd->hDevNames = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + 16);
        return TRUE;
    }
    if (pd->Flags & PD_PRINTSETUP) return !g.cancel;
    // The template with its hook, as the system's dialog would run them.
    HWND dialog = ::CreateDialogParamA(pd->hInstance, pd->lpPrintTemplateName, pd->hwndOwner,
                                       reinterpret_cast<DLGPROC>(pd->lpfnPrintHook), reinterpret_cast<LPARAM>(pd));
    // A missing template is reported here and then treated like a cancelled dialog, so the rest of
    // the print does not run on a null window.
    if (!dialog) {
        ADD_FAILURE() << "no PRINTDLG template";
        return FALSE;
    }
    char caption[32] = "";
    ::GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ("Print", caption);
    for (int id : {101, 102, 106, 107}) EXPECT_TRUE(::GetDlgItem(dialog, id)) << id;
    // Read before the script makes its picks, so these values show the state in which the hook set
    // the dialog up.
    g.selectedEnabled = ::IsWindowEnabled(::GetDlgItem(dialog, 107)) != 0;
    g.entireChecked = ::IsDlgButtonChecked(dialog, 106) == BST_CHECKED;
    g.whiteChecked = ::IsDlgButtonChecked(dialog, 101) == BST_CHECKED;
    if (g.pickSelection) ::CheckRadioButton(dialog, 106, 107, 107);
    if (g.pickCurrentColour) ::CheckRadioButton(dialog, 101, 102, 102);
    // The hook gets OK while the dialog still exists, because it has to read the radio buttons. On
    // cancel it is not told.
    if (!g.cancel) pd->lpfnPrintHook(dialog, WM_COMMAND, IDOK, 0);
    ::DestroyWindow(dialog);
    if (g.cancel) return FALSE;
    if (!g.noDC) {
        // A metafile takes the printer's place: it accepts the same drawing calls and keeps them
        // as records for Printed to examine.
        pd->hDC = ::CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        // Resolution and font height are taken from the very context that is printed on, so the
        // expected layout holds whatever display the tests run on.
        g.horzRes = ::GetDeviceCaps(pd->hDC, HORZRES);
        g.vertRes = ::GetDeviceCaps(pd->hDC, VERTRES);
        TEXTMETRICA tm = {};
        ::GetTextMetricsA(pd->hDC, &tm);
        g.fontHeight = tm.tmHeight;
    }
    // Also reached with noDC set: the dialog then succeeds but leaves hDC empty, which the program
    // has to report as a failure of its own.
    return TRUE;
}
int WINAPI FakeStartDoc(HDC, const DOCINFOA* doc)
{
    g.calls.push_back("StartDoc");
    g.docName = doc->lpszDocName;
    // Notes whether the cancel window is already up when the document starts.
    g.cancelWindowUp = testenv::FindOwnWindow("Please Wait") != nullptr;
    return g.startDoc;
}
int WINAPI FakeStartPage(HDC dc)
{
    g.calls.push_back("StartPage");
    if (g.onStartPage) g.onStartPage();
    if (g.pressCancel) {
        // Calls the abort procedure in three states: nothing wrong, a spooler error, and after
        // Cancel. The click is sent, so it has been handled before the last call.
        g.abortBefore = PrintAbortProc(dc, 0);
        g.abortOnError = PrintAbortProc(dc, SP_ERROR);
        HWND box = testenv::FindOwnWindow("Please Wait");
        EXPECT_TRUE(box);
        ::SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
        g.abortAfterCancel = PrintAbortProc(dc, 0);
    }
    return g.startPage;
}
int WINAPI FakeEndPage(HDC)
{
    g.calls.push_back("EndPage");
    return 1;
}
int WINAPI FakeEndDoc(HDC)
{
    g.calls.push_back("EndDoc");
    return 1;
}
// Closing the metafile ends the recording and uses up the device context, so it counts as the
// deletion. The handle it yields is kept for Printed and deleted in TearDown.
BOOL WINAPI FakeDeleteDC(HDC dc)
{
    g.calls.push_back("DeleteDC");
    g.metafile = ::CloseEnhMetaFile(dc);
    return TRUE;
}
// The entries are matched by position, so their order has to follow the members of Spooler.
const printseam::Spooler Fake = {&FakePrintDlg, &FakeStartDoc, &FakeStartPage, &FakeEndPage, &FakeEndDoc, &FakeDeleteDC};

// The records of the printed page that matter here.
struct Page {
    std::vector<std::string> texts;
    int mapMode = 0;
    // The origins start at -1 so that a page that sets no origin cannot pass the checks for 0.
    POINTL windowOrg = {-1, -1}, viewportOrg = {-1, -1};
    SIZEL windowExt = {0, 0}, viewportExt = {0, 0};
};

// Called once per metafile record, with the Page passed through lp. Texts add up in drawing order,
// while a later mapping record replaces an earlier one, so the last setting is what remains.
int CALLBACK Record(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM lp)
{
    Page& p = *reinterpret_cast<Page*>(lp);
    switch (r->iType) {
    case EMR_EXTTEXTOUTW: {
        auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(r);
        // offString counts bytes from the start of the record, so it is added to a byte pointer
        // before the cast to wide characters.
        auto* w = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(r) + t->emrtext.offString);
        std::string s;
        for (DWORD i = 0; i < t->emrtext.nChars; ++i) s += static_cast<char>(w[i]);
        p.texts.push_back(s);
        break;
    }
    case EMR_EXTTEXTOUTA: {
        auto* t = reinterpret_cast<const EMREXTTEXTOUTA*>(r);
        p.texts.emplace_back(reinterpret_cast<const char*>(r) + t->emrtext.offString, t->emrtext.nChars);
        break;
    }
    case EMR_SETMAPMODE: p.mapMode = static_cast<int>(reinterpret_cast<const EMRSETMAPMODE*>(r)->iMode); break;
    case EMR_SETWINDOWORGEX: p.windowOrg = reinterpret_cast<const EMRSETWINDOWORGEX*>(r)->ptlOrigin; break;
    case EMR_SETVIEWPORTORGEX: p.viewportOrg = reinterpret_cast<const EMRSETVIEWPORTORGEX*>(r)->ptlOrigin; break;
    case EMR_SETWINDOWEXTEX: p.windowExt = reinterpret_cast<const EMRSETWINDOWEXTEX*>(r)->szlExtent; break;
    case EMR_SETVIEWPORTEXTEX: p.viewportExt = reinterpret_cast<const EMRSETVIEWPORTEXTEX*>(r)->szlExtent; break;
    default: break;
    }
    // Zero would stop the enumeration, so records of no interest return 1 as well.
    return 1;
}

class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        g = Script();
        printseam::SetSpooler(&Fake);
        // Drops printer handles kept from an earlier test, so that the first print has to fetch
        // the default printer again.
        ResetPrinterState();
        frame = testenv::OpenTestFrame();
        QVView* view = new QVView;
        QVObjectList list = viewtest::ListOf({new viewtest::Item(40, 30, 20, 10)});
        view->InsertObjects(list);
        // Size mode 1 keeps the size it has; the size goes in first.
        view->SetWindowSize(200, 100);
        view->SetSizeMode(1);
        config.AdoptView(view, nullptr);
        // The window takes the configuration's name as its title. That makes the single header
        // line the normal case, and a test has to change the title to get the second one.
        window = new TWindow(nullptr, config.GetName().data());
        ASSERT_TRUE(window->Create());
    }
    void TearDown() override
    {
        delete window;
        if (g.metafile) ::DeleteEnhMetaFile(g.metafile);
        // The kept handles are released while the fake spooler is still installed, and the real
        // one comes back after that.
        ResetPrinterState();
        printseam::SetSpooler(nullptr);
        testenv::ClearMessageBoxes();
        TApplication::DeleteCondemned();
        testenv::CloseTestFrame(frame);
    }
    QVView* View() { return config.GetView(); }
    Page Printed()
    {
        Page p;
        EXPECT_TRUE(g.metafile);
        // The null device context makes this a pure reading of the records: nothing is drawn.
        if (g.metafile) ::EnumEnhMetaFile(nullptr, g.metafile, &Record, &p, nullptr);
        return p;
    }
    // Checks caption and flags of the boxes along the way, so the tests need to compare nothing
    // but the texts.
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> texts;
        for (const auto& b : testenv::MessageBoxes()) {
            EXPECT_EQ("Print Error", b.caption);
            EXPECT_EQ(0x30u, b.flags);
            texts.push_back(b.text);
        }
        return texts;
    }

    QVFrameWindow* frame = nullptr;
    QVConfig config{"C:\\views\\print.qvw"};
    TWindow* window = nullptr;
};

using Calls = std::vector<std::string>;

} // namespace

TEST_F(Printing, TheEntireWindowUnderOneHeaderLine)
{
    PrintView(window, View());
    EXPECT_FALSE(g.selectedEnabled) << "no selection";
    EXPECT_TRUE(g.entireChecked);
    EXPECT_TRUE(g.whiteChecked);
    ASSERT_EQ(2u, g.dialogFlags.size());
    EXPECT_EQ(static_cast<DWORD>(PD_RETURNDEFAULT), g.dialogFlags[0]) << "the first print starts from the default printer";
    EXPECT_EQ(0x185108u, g.dialogFlags[1]);
    // The handle from the default fetch is the one passed to the second dialog.
    EXPECT_EQ(PrinterDevMode(), g.dialogDevModes[1]);
    EXPECT_EQ((Calls{"StartDoc", "StartPage", "EndPage", "EndDoc", "DeleteDC"}), g.calls);
    EXPECT_EQ("C:\\views\\print.qvw", g.docName);
    EXPECT_TRUE(g.cancelWindowUp);
    EXPECT_EQ(nullptr, testenv::FindOwnWindow("Please Wait")) << "closed by the clean-up";
    EXPECT_TRUE(Boxes().empty());

    Page p = Printed();
    ASSERT_FALSE(p.texts.empty());
    EXPECT_EQ("File: C:\\views\\print.qvw", p.texts[0]);
    // Title and configuration name are the same here, so no block title may follow the file line.
    for (size_t i = 1; i < p.texts.size(); ++i) EXPECT_EQ(std::string::npos, p.texts[i].find("Block Title"));
    EXPECT_EQ(MM_ISOTROPIC, p.mapMode);
    EXPECT_EQ(0, p.windowOrg.x);
    EXPECT_EQ(0, p.windowOrg.y);
    // The view is 200 by 100 and the source rectangle adds 18 both ways, which gives 218 by 118.
    EXPECT_EQ(218, p.windowExt.cx);
    EXPECT_EQ(118, p.windowExt.cy);
    EXPECT_EQ(0, p.viewportOrg.x);
    // The view begins below the header and gets the height that is left. With a resolution of 1000
    // and a font height of 16, it starts at 16 and has 984.
    EXPECT_EQ(g.fontHeight, p.viewportOrg.y);
    EXPECT_EQ(g.horzRes, p.viewportExt.cx);
    EXPECT_EQ(g.vertRes - g.fontHeight, p.viewportExt.cy);

    // The TrueType option was set on the kept default device mode.
    DEVMODEA* dm = static_cast<DEVMODEA*>(::GlobalLock(PrinterDevMode()));
    ASSERT_TRUE(dm);
    EXPECT_TRUE(dm->dmFields & DM_TTOPTION);
    EXPECT_EQ(DMTT_BITMAP, dm->dmTTOption);
    ::GlobalUnlock(PrinterDevMode());

    // The next print keeps to the chosen printer.
    g.dialogFlags.clear();
    PrintView(window, View());
    // One dialog instead of two: the handles are kept from the first print, so the default is not
    // fetched again.
    ASSERT_EQ(1u, g.dialogFlags.size());
    EXPECT_EQ(0x185108u, g.dialogFlags[0]);
}

TEST_F(Printing, ADifferentTitleAddsTheBlockTitleLine)
{
    window->SetCaption("Mixer");
    window->SetWindowText("Mixer");
    PrintView(window, View());
    Page p = Printed();
    ASSERT_GE(p.texts.size(), 2u);
    EXPECT_EQ("File: C:\\views\\print.qvw", p.texts[0]);
    EXPECT_EQ("Block Title: Mixer", p.texts[1]);
    // Two header lines now, so the view moves down by two font heights and loses as much of its
    // height.
    EXPECT_EQ(2 * g.fontHeight, p.viewportOrg.y);
    EXPECT_EQ(g.vertRes - 2 * g.fontHeight, p.viewportExt.cy);
}

TEST_F(Printing, ASelectionNearTheCornerIsPrintedFromTheOrigin)
{
    viewtest::Item* corner = new viewtest::Item(5, 5, 20, 10);
    QVObjectList list = viewtest::ListOf({corner});
    View()->InsertObjects(list);
    View()->Select(corner);
    // Secures the premise of the test: the selection starts just 5 from the left edge, and the
    // source rectangle must still begin at 0 and not at a negative position.
    ASSERT_EQ(5, View()->SelectionBounds().left);
    g.pickSelection = true;
    g.pickCurrentColour = true;
    PrintView(window, View());
    EXPECT_TRUE(g.selectedEnabled);
    EXPECT_TRUE(g.entireChecked) << "the options start from the entire window";
    EXPECT_TRUE(PrintSelectionOnly());
    EXPECT_FALSE(PrintWhiteBackground());
    Page p = Printed();
    EXPECT_EQ(0, p.windowOrg.x);
    EXPECT_EQ(0, p.windowOrg.y);
    TRect bounds = View()->SelectionBounds();
    // The rectangle starts at 0, so its size is the selection's far edge plus 18. Bounds that end
    // at 25 would give 43.
    EXPECT_EQ(bounds.right + 18, p.windowExt.cx);
    EXPECT_EQ(bounds.bottom + 18, p.windowExt.cy);

    // The next print starts from white and the entire window again.
    g.pickSelection = g.pickCurrentColour = false;
    PrintView(window, View());
    EXPECT_TRUE(g.whiteChecked);
    EXPECT_TRUE(g.entireChecked);
    EXPECT_FALSE(PrintSelectionOnly());
}

TEST_F(Printing, FailuresEndThroughTheOneCleanUp)
{
    // Each case lists the spooler calls it should reach, which shows how much has to be undone. A
    // failed StartDoc needs the context deleted but no EndDoc, and a failed StartPage needs EndDoc
    // but no EndPage.
    const struct {
        const char* name;
        bool cancel, noDC;
        int startDoc, startPage;
        Calls calls;
        std::vector<std::string> boxes;
    } cases[] = {
        {"cancelled", true, false, 1, 1, {}, {}},
        {"no device context", false, true, 1, 1, {},
         {"Printing failed because the PrintDlg function failed to return a device context."}},
        {"StartDoc fails", false, false, SP_ERROR, 1, {"StartDoc", "DeleteDC"},
         {"Printing failed because the StartDoc function returned an error."}},
        {"StartPage fails", false, false, 1, 0, {"StartDoc", "StartPage", "EndDoc", "DeleteDC"},
         {"Printing failed because the StartPage function returned an error."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g.cancel = c.cancel;
        g.noDC = c.noDC;
        g.startDoc = c.startDoc;
        g.startPage = c.startPage;
        // The cases run within one test, so calls and boxes are cleared before each print.
        g.calls.clear();
        testenv::ClearMessageBoxes();
        PrintView(window, View());
        EXPECT_EQ(c.calls, g.calls);
        EXPECT_EQ(c.boxes, Boxes());
        EXPECT_EQ(nullptr, testenv::FindOwnWindow("Please Wait"));
        EXPECT_TRUE(PrinterDevMode()) << "the handles are kept";
        if (g.metafile) ::DeleteEnhMetaFile(g.metafile);
        // Cleared after the deletion, so that neither the next case nor TearDown deletes the same
        // metafile again.
        g.metafile = nullptr;
    }
}

namespace {
// An object whose painting fails as no printer error does.
struct FailingItem : viewtest::Item {
    FailingItem() : viewtest::Item(10, 10, 20, 10) {}
    // Thrown while the page is being painted, so StartDoc and StartPage have already succeeded
    // when the error arrives.
    void Paint(PaintInfo*) override { throw QVerror(4); }
};
} // namespace

TEST_F(Printing, AnyOtherErrorEndsThroughTheCleanUpAndIsPassedOn)
{
    QVObjectList list = viewtest::ListOf({new FailingItem});
    View()->InsertObjects(list);
    HPALETTE palette = nullptr;
    bool frameDisabled = false;
    // Looks at the palette and the frame in the middle of the print, since both are expected to be
    // back in order once PrintView is left.
    g.onStartPage = [&] {
        palette = GetPrintPalette();
        frameDisabled = !::IsWindowEnabled(frame->HWindow);
    };
    bool thrown = false;
    try {
        PrintView(window, View());
    } catch (const QVerror& e) {
        thrown = e.code == 4;
    }
    EXPECT_TRUE(thrown) << "the caller reports it";
    // The page was open when the error came, so EndPage belongs to the clean-up here, unlike after
    // a failed StartPage.
    EXPECT_EQ((Calls{"StartDoc", "StartPage", "EndPage", "EndDoc", "DeleteDC"}), g.calls);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(nullptr, testenv::FindOwnWindow("Please Wait"));
    EXPECT_TRUE(frameDisabled) << "while printing";
    EXPECT_TRUE(::IsWindowEnabled(frame->HWindow));
    ASSERT_NE(nullptr, palette);
    // GetObjectType returns 0 for a handle that no longer exists, so anything but OBJ_PAL shows
    // that the palette is gone.
    EXPECT_NE(OBJ_PAL, static_cast<int>(::GetObjectType(palette))) << "the palette copy is deleted";
    EXPECT_TRUE(PrinterDevMode()) << "the handles are kept";
    EXPECT_TRUE(PrintAbortProc(nullptr, 0)) << "no cancel window left";
}

TEST_F(Printing, TheAbortProcedureStopsOnASpoolerErrorOrCancel)
{
    g.pressCancel = true;
    PrintView(window, View());
    EXPECT_TRUE(g.abortBefore);
    EXPECT_FALSE(g.abortOnError);
    EXPECT_FALSE(g.abortAfterCancel);
    // The fake spooler does not act on the abort procedure's answer, so the call order is that of
    // a complete print.
    EXPECT_EQ((Calls{"StartDoc", "StartPage", "EndPage", "EndDoc", "DeleteDC"}), g.calls) << "the clean-up still runs";
    EXPECT_TRUE(Boxes().empty()) << "nothing more is reported";
    EXPECT_TRUE(PrintAbortProc(nullptr, 0)) << "no cancel window after the print";
}

TEST_F(Printing, NothingWithoutAViewOrAConfiguration)
{
    // A view that no configuration has adopted. It, a missing view and a missing window each have
    // to end the print before a dialog is shown.
    QVView loose;
    PrintView(window, &loose);
    PrintView(window, nullptr);
    PrintView(nullptr, View());
    EXPECT_TRUE(g.dialogFlags.empty());
}

TEST_F(Printing, PrinterSetupStartsFromTheDefaultAndKeepsTheChoice)
{
    PrinterSetup(window);
    ASSERT_EQ(2u, g.dialogFlags.size());
    EXPECT_EQ(static_cast<DWORD>(PD_RETURNDEFAULT), g.dialogFlags[0]);
    EXPECT_EQ(static_cast<DWORD>(PD_PRINTSETUP), g.dialogFlags[1]);
    // The handle that setup was given stays the kept one, so later prints start from it.
    HGLOBAL chosen = PrinterDevMode();
    EXPECT_EQ(chosen, g.dialogDevModes[1]);
    g.cancel = true;
    PrinterSetup(window);
    EXPECT_EQ(chosen, PrinterDevMode());
    // Two calls from the first setup and one from the second: the kept handles make another
    // default fetch unnecessary, and a cancelled setup leaves them as they were.
    EXPECT_EQ(3u, g.dialogFlags.size()) << "no second default fetch";
}
