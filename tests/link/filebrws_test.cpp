// The file browser: its filter, the remembered folder, the default extension
// forced on saved names and the error report, through a stand-in dialog; then
// the platform's Open and Save As dialogs driven under the virtual display.
#include "link/filebrws.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "support/dialogscript.h"
#include "support/testenv.h"
#include <cderr.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

// The stand-in dialog: records what it was given and answers as told.
struct FakeDialog {
    // Run is handed over as a bare function pointer and gets no context argument, so it finds its
    // object through this static. It must point at a live object whenever a browse runs.
    static FakeDialog* current;
    bool save = false;
    std::string initialDir, initialFile, title, defExt;
    DWORD flags = 0, structSize = 0, maxFile = 0;
    int runs = 0;
    // What the user "chose"; empty: cancelled with error.
    std::string choice;
    // Handed out only when choice is empty. Zero is how the common dialogs report a plain cancel;
    // any other value is a failure code.
    DWORD error = 0;

    // The texts are copied into strings because the record belongs to the caller and may be gone
    // when a test looks. Null texts are recorded as empty, so a test can't tell the two apart.
    // lpstrFile carries the initial name in and the chosen name out, so it has to be read before
    // the answer overwrites it.
    static BOOL Run(bool save, tagOFNA* d, DWORD* error)
    {
        FakeDialog& f = *current;
        ++f.runs;
        f.save = save;
        f.initialDir = d->lpstrInitialDir ? d->lpstrInitialDir : "";
        f.initialFile = d->lpstrFile;
        f.title = d->lpstrTitle ? d->lpstrTitle : "";
        f.defExt = d->lpstrDefExt ? d->lpstrDefExt : "";
        f.flags = d->Flags;
        f.structSize = d->lStructSize;
        f.maxFile = d->nMaxFile;
        // The choice stays set from one browse to the next; a test that wants a cancel after a
        // success has to clear it first.
        if (f.choice.empty()) {
            *error = f.error;
            return FALSE;
        }
        // The copy does not consult nMaxFile, so a test must keep choice shorter than the caller's
        // buffer. The longest used here is 256 characters against 260.
        std::strcpy(d->lpstrFile, f.choice.c_str());
        return TRUE;
    }
};
FakeDialog* FakeDialog::current = nullptr;

class Browser : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeDialog::current = &fake;
        seam::SetFileDialog(&FakeDialog::Run);
        testenv::ClearMessageBoxes();
        // The setting lives outside the fixture, so it is reset before and after each test; a
        // folder left behind would become the starting folder of another test.
        WriteSettingString(Key, nullptr);
    }
    void TearDown() override
    {
        seam::SetFileDialog(nullptr);
        FakeDialog::current = nullptr;
        WriteSettingString(Key, nullptr);
    }
    static constexpr const char* Key = "LastViewDirectory";
    static constexpr const char* Views = "View Files (*.qvw),*.qvw";
    FakeDialog fake;
};

// Yields a string that carries its length, so a comparison goes on past embedded NULs where a C
// string comparison would stop at the first.
std::string Bytes(const RWCString& s) { return s.str(); }

} // namespace

TEST(FileBrowserFilter, CommasBecomeNulsAndTheListEndsInTwo)
{
    using namespace std::string_literals;
    // The s suffix keeps the NULs inside the literal: 18 characters, a NUL, 5 characters and two
    // NULs make 26 to compare. Without it the expected text would end after the description.
    EXPECT_EQ("View Files (*.qvw)\0*.qvw\0\0"s, Bytes(QVFileBrowser::MakeFilterString("View Files (*.qvw),*.qvw")));
    EXPECT_EQ("Log Files (*.log)\0*.log\0All Files (*.*)\0*.*\0\0"s,
              Bytes(QVFileBrowser::MakeFilterString("Log Files (*.log),*.log,All Files (*.*),*.*")));
    // One description without a pattern: an empty pattern, and the list still
    // ends after it.
    EXPECT_EQ("DXF Files (*.dxf)\0\0"s, Bytes(QVFileBrowser::MakeFilterString("DXF Files (*.dxf)")));
    std::string dxf = QVFileBrowser::MakeFilterString("DXF Files (*.dxf)").str();
    // The 19 counted characters are the 17 of the description and two NULs, which end the
    // description and the empty pattern. The string's own terminator at index 19 is the third NUL,
    // the one that closes the list.
    EXPECT_EQ('\0', dxf.c_str()[dxf.size()]);
}

TEST(FileBrowserReasons, EveryCodeHasItsReason)
{
    // The last three rows exercise the fallback: 12 lies one past CDERR_NOHOOK, 0x3004 one past
    // FNERR_BUFFERTOOSMALL, and CDERR_DIALOGFAILURE has no reason of its own.
    const struct {
        DWORD code;
        const char* reason;
    } cases[] = {
        {CDERR_STRUCTSIZE, "bad structure size"},     {CDERR_INITIALIZATION, "initialization"},
        {CDERR_NOTEMPLATE, "missing template"},       {CDERR_NOHINSTANCE, "missing instance handle"},
        {CDERR_LOADSTRFAILURE, "load string"},        {CDERR_FINDRESFAILURE, "resource not found"},
        {CDERR_LOADRESFAILURE, "load resource"},      {CDERR_LOCKRESFAILURE, "lock resource"},
        {CDERR_MEMALLOCFAILURE, "memory allocation"}, {CDERR_MEMLOCKFAILURE, "memory lock"},
        {CDERR_NOHOOK, "missing hook function"},      {FNERR_SUBCLASSFAILURE, "subclass"},
        {FNERR_INVALIDFILENAME, "invalid file name"}, {FNERR_BUFFERTOOSMALL, "buffer too small"},
        {12, "unrecognized"},                         {0x3004, "unrecognized"},
        {CDERR_DIALOGFAILURE, "unrecognized"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.reason, QVFileBrowser::ErrorReason(c.code)) << c.code;
}

TEST_F(Browser, AFailedDialogIsReportedAndACancelledOneIsNot)
{
    fake.error = CDERR_INITIALIZATION;
    QVFileBrowser failing(nullptr, Views, "Open View", nullptr, "qvw", Key, nullptr);
    EXPECT_FALSE(failing.BrowseForOpen());
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    const auto& box = testenv::MessageBoxes()[0];
    EXPECT_EQ("The file browser call failed and reported a initialization error.", box.text);
    EXPECT_EQ("Could Not Browse for File Name", box.caption);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), box.flags);

    testenv::ClearMessageBoxes();
    // Seeded so that a write would show: the cancelled browse starts from a file in C:\Views, and
    // neither that folder nor an empty one may replace the kept value.
    WriteSettingString(Key, "C:\\Kept");
    fake.error = 0;
    QVFileBrowser cancelled(nullptr, Views, "Save View", "C:\\Views\\Plan.qvw", "qvw", Key, nullptr);
    EXPECT_FALSE(cancelled.BrowseForSave());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_EQ("C:\\Kept", std::string(ReadSettingString(Key, "").data()));
}

TEST_F(Browser, TheDialogRecordCarriesTheCallersTexts)
{
    fake.choice = "C:\\Views\\Plan.qvw";
    QVFileBrowser open(nullptr, Views, "Open View", nullptr, "qvw", nullptr, "C:\\Start\\");
    EXPECT_TRUE(open.BrowseForOpen());
    EXPECT_FALSE(fake.save);
    EXPECT_EQ(static_cast<DWORD>(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST), fake.flags);
    // The older, shorter record size, which leaves out the members added to the end of the
    // structure later.
    EXPECT_EQ(static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400A), fake.structSize);
    // The count includes the terminator, so the longest name is 259 characters; the length tests
    // further down rest on this.
    EXPECT_EQ(260u, fake.maxFile);
    EXPECT_EQ("Open View", fake.title);
    EXPECT_EQ("qvw", fake.defExt);
    EXPECT_EQ("C:\\Start\\", fake.initialDir);

    QVFileBrowser save(nullptr, Views, "Save View", nullptr, "qvw", nullptr, nullptr);
    EXPECT_TRUE(save.BrowseForSave());
    EXPECT_TRUE(fake.save);
    // Saving may name a new file, so OFN_FILEMUSTEXIST gives way to a prompt before overwriting
    // and a refusal of read-only targets.
    EXPECT_EQ(static_cast<DWORD>(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN),
              fake.flags);
    // No folder given, none remembered: the dialog chooses.
    EXPECT_EQ("", fake.initialDir);
}

TEST_F(Browser, TheDefaultExtensionIsForcedOnSavedNames)
{
    // The extension is compared without regard to case and appended, not swapped: Plan.txt becomes
    // Plan.txt.qvw. The last row has its only dot in the folder name, which must not count as the
    // file's extension.
    const struct {
        const char* chosen;
        const char* result;
    } cases[] = {
        {"C:\\Views\\Plan.qvw", "C:\\Views\\Plan.qvw"},
        {"C:\\Views\\Plan.QVW", "C:\\Views\\Plan.QVW"},
        {"C:\\Views\\Plan.txt", "C:\\Views\\Plan.txt.qvw"},
        {"C:\\Views\\Plan", "C:\\Views\\Plan.qvw"},
        {"C:\\Views.old\\Plan", "C:\\Views.old\\Plan.qvw"},
    };
    for (const auto& c : cases) {
        fake.choice = c.chosen;
        QVFileBrowser save(nullptr, Views, "Save View", nullptr, "qvw", nullptr, nullptr);
        EXPECT_TRUE(save.BrowseForSave());
        EXPECT_STREQ(c.result, save.GetFileName());
    }
    // Opening keeps the name as chosen.
    fake.choice = "C:\\Views\\Plan.txt";
    QVFileBrowser open(nullptr, Views, "Open View", nullptr, "qvw", nullptr, nullptr);
    EXPECT_TRUE(open.BrowseForOpen());
    EXPECT_STREQ("C:\\Views\\Plan.txt", open.GetFileName());
}

TEST_F(Browser, TheChosenFolderIsRememberedAndUsedByTheNextBrowse)
{
    fake.choice = "C:\\Views\\Sub\\Plan.qvw";
    QVFileBrowser first(nullptr, Views, "Open View", nullptr, "qvw", Key, nullptr);
    EXPECT_TRUE(first.BrowseForOpen());
    // The folder is stored without its trailing backslash, unlike the folder taken from an initial
    // file name further down.
    EXPECT_EQ("C:\\Views\\Sub", std::string(ReadSettingString(Key, "").data()));

    QVFileBrowser next(nullptr, Views, "Open View", nullptr, "qvw", Key, nullptr);
    // Neither a file nor a folder is passed to this browser, so the starting folder can only come
    // from the setting the first one wrote.
    EXPECT_TRUE(next.BrowseForOpen());
    EXPECT_EQ("C:\\Views\\Sub", fake.initialDir);

    // A bare name has no folder of its own: the remembered one.
    QVFileBrowser bare(nullptr, Views, "Save View", "Noname01.qvw", "qvw", Key, nullptr);
    EXPECT_TRUE(bare.BrowseForSave());
    EXPECT_EQ("C:\\Views\\Sub", fake.initialDir);
    EXPECT_EQ("Noname01.qvw", fake.initialFile);

    // Save As of a file elsewhere starts in that file's folder.
    fake.choice = "D:\\Other\\Plan.qvw";
    QVFileBrowser elsewhere(nullptr, Views, "Save View", "D:\\Other\\Plan.qvw", "qvw", Key, nullptr);
    EXPECT_TRUE(elsewhere.BrowseForSave());
    // The file's own folder wins over the remembered C:\Views\Sub and keeps its backslash. The
    // setting changes only through the name chosen afterwards.
    EXPECT_EQ("D:\\Other\\", fake.initialDir);
    EXPECT_EQ("D:\\Other", std::string(ReadSettingString(Key, "").data()));

    // Without a key nothing is remembered.
    fake.choice = "E:\\Elsewhere\\Plan.qvw";
    QVFileBrowser keyless(nullptr, Views, "Save View", nullptr, "qvw", nullptr, nullptr);
    EXPECT_TRUE(keyless.BrowseForSave());
    EXPECT_EQ("D:\\Other", std::string(ReadSettingString(Key, "").data()));
}

TEST_F(Browser, NamesAreNeverCutNorOverrun)
{
    WriteSettingString(Key, "C:\\Kept");
    // 256 characters chosen with another extension: ".qvw" and the
    // terminator would not fit.
    std::string longName = "C:\\" + std::string(249, 'a') + ".txt";
    // 3 + 249 + 4 = 256. With ".qvw" that is 260, and the terminator makes 261, one more than the
    // buffer holds.
    ASSERT_EQ(256u, longName.size());
    fake.choice = longName;
    QVFileBrowser save(nullptr, Views, "Save View", nullptr, "qvw", Key, nullptr);
    // The dialog itself succeeded here; the browse fails afterwards, on adding the extension. It
    // is reported like a dialog error, and the folder of the refused name is not remembered.
    EXPECT_FALSE(save.BrowseForSave());
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("The file browser call failed and reported a buffer too small error.",
              testenv::MessageBoxes()[0].text);
    EXPECT_EQ("C:\\Kept", std::string(ReadSettingString(Key, "").data()));

    // The longest name that still takes the extension.
    std::string fits = "C:\\" + std::string(248, 'b') + ".txt";
    // 3 + 248 + 4 = 255, plus 4 for the extension is 259, and the terminator fills the 260th place
    // exactly.
    fake.choice = fits;
    QVFileBrowser roomy(nullptr, Views, "Save View", nullptr, "qvw", nullptr, nullptr);
    EXPECT_TRUE(roomy.BrowseForSave());
    EXPECT_EQ(fits + ".qvw", std::string(roomy.GetFileName()));
    EXPECT_EQ(259u, std::strlen(roomy.GetFileName()));

    // An initial name longer than the buffer is cut and terminated.
    fake.choice.clear();
    std::string huge(400, 'c');
    QVFileBrowser cut(nullptr, Views, "Save View", huge.c_str(), "qvw", nullptr, "C:\\");
    cut.BrowseForSave();
    EXPECT_EQ(std::string(259, 'c'), fake.initialFile);
}

// ---------------------------------------------------------------- the platform's dialogs

namespace {
// The dialog's file-name field, whichever control the platform's layout uses.
HWND FileNameField(HWND dialog)
{
    // The first control found decides. A combo box is only a wrapper round the field that takes
    // the text, so its edit child is wanted instead.
    for (int id : {0x480 /* edt1 */, 0x47c /* cmb13 */}) {
        HWND field = ::GetDlgItem(dialog, id);
        if (!field) continue;
        char cls[32] = "";
        ::GetClassNameA(field, cls, sizeof cls);
        if (lstrcmpiA(cls, "ComboBoxEx32") == 0 || lstrcmpiA(cls, "ComboBox") == 0) {
            HWND edit = ::FindWindowExA(field, nullptr, "Edit", nullptr);
            // A ComboBoxEx32 holds a combo box that in turn holds the edit, so the search goes one
            // level deeper when no direct child matches.
            if (!edit) edit = ::FindWindowExA(::FindWindowExA(field, nullptr, nullptr, nullptr), nullptr, "Edit", nullptr);
            if (edit) return edit;
        }
        return field;
    }
    return nullptr;
}

// Types the name and confirms.
testenv::DialogScript::Action Choose(std::string name)
{
    // The name is captured by value because the action runs after Choose has returned. The text is
    // set at once, while OK is only posted, so the action can finish before the dialog acts on it
    // and closes.
    return [name](HWND dialog) {
        HWND field = FileNameField(dialog);
        if (!field) return false;
        ::SetWindowTextA(field, name.c_str());
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
        return true;
    };
}

// Drops the last character whatever it is, so the folder must end in a backslash. This gives the
// form in which the browser stores folders.
std::string NoSlash(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

class PlatformDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        seam::SetFileDialog(nullptr);
        testenv::ClearMessageBoxes();
        WriteSettingString("LastViewDirectory", nullptr);
    }
    void TearDown() override { WriteSettingString("LastViewDirectory", nullptr); }
    testenv::TempDir dir;
};
} // namespace

TEST_F(PlatformDialog, OpenChoosesAnExistingFileAndRemembersItsFolder)
{
    // Opening demands an existing file, so without this one the dialog would not accept the name.
    testenv::WriteFile(dir.file("Plan.qvw"), "x");
    QVFileBrowser browser(nullptr, "View Files (*.qvw),*.qvw", "Open View", nullptr, "qvw", "LastViewDirectory",
                          dir.path().c_str());
    testenv::DialogScript script;
    // Registered before browsing, because the browse call does not return until the dialog has
    // closed. The script finds the dialog by the title given to the browser.
    script.On("Open View", Choose(dir.file("Plan.qvw")));
    ASSERT_TRUE(browser.BrowseForOpen());
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(script.problems.empty()) << script.problems.front();
    // Compared without regard to case, as Windows file names are; the dialog may hand back a
    // different spelling of the same path.
    EXPECT_EQ(0, lstrcmpiA(dir.file("Plan.qvw").c_str(), browser.GetFileName())) << browser.GetFileName();
    EXPECT_TRUE(browser.FileExists());
    EXPECT_EQ(0, lstrcmpiA(NoSlash(dir.path()).c_str(), ReadSettingString("LastViewDirectory", "").data()));
}

TEST_F(PlatformDialog, SaveAsGivesTheNameTheDefaultExtension)
{
    // Written without the backslash, as the browser itself would store it; with no folder passed
    // and a bare initial name, this is where the dialog starts.
    WriteSettingString("LastViewDirectory", NoSlash(dir.path()).c_str());
    QVFileBrowser browser(nullptr, "View Files (*.qvw),*.qvw", "Save View", "Plan", "qvw", "LastViewDirectory",
                          nullptr);
    testenv::DialogScript script;
    script.On("Save View", Choose(dir.file("Fresh")));
    ASSERT_TRUE(browser.BrowseForSave());
    EXPECT_TRUE(script.problems.empty()) << script.problems.front();
    EXPECT_EQ(0, lstrcmpiA(dir.file("Fresh.qvw").c_str(), browser.GetFileName())) << browser.GetFileName();
    // Browsing only settles the name; no file is created by it.
    EXPECT_FALSE(browser.FileExists());
}

TEST_F(PlatformDialog, ACancelAnswersFalseAndLeavesTheFolderSetting)
{
    // Differs from the folder passed to the browser, so a cancel that stored the starting folder
    // would be noticed.
    WriteSettingString("LastViewDirectory", "C:\\Somewhere");
    QVFileBrowser browser(nullptr, "View Files (*.qvw),*.qvw", "Open View", nullptr, "qvw", "LastViewDirectory",
                          dir.path().c_str());
    testenv::DialogScript script;
    script.On("Open View", [](HWND dialog) {
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    EXPECT_FALSE(browser.BrowseForOpen());
    EXPECT_TRUE(script.problems.empty()) << script.problems.front();
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    EXPECT_EQ("C:\\Somewhere", std::string(ReadSettingString("LastViewDirectory", "").data()));
}
