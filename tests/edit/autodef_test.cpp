/*
 * Checks that labels and blocks drawn in a view become device files in the release and category
 * folders below the program folder. The tests build the objects, save them as a view file, open
 * that as a configuration and run the definition on its view. They then compare the files written,
 * the status field, the last message box and the selection. Failing runs share one helper for the
 * box and the status text, and most of them also check that the culprit is selected. The last
 * tests stop a run halfway through a timer and process a whole folder through a replaced file
 * dialog.
 */
#include "edit/viewauto.h"
#include "autotest.h"
#include "support/dialogscript.h"
#include <commdlg.h>
#include <cstring>
#include <memory>

using namespace autotest;

namespace {

const char* const ErrorPrefix = "The following error occurred while auto defining devices: ";

class AutoDefine : public Fixture {
protected:
    std::string LastBoxText() const
    {
        return testenv::MessageBoxes().empty() ? std::string() : testenv::MessageBoxes().back().text;
    }
    // The run fails with that error, reported in the box.
    void ExpectError(QVView* view, const std::string& error)
    {
        EXPECT_FALSE(AutoDefineDevices(view));
        // A failed ASSERT returns from this helper only and the calling test goes on. It has to
        // stand before back(), which needs at least one box.
        ASSERT_FALSE(testenv::MessageBoxes().empty()) << error;
        const testenv::MessageBoxCall& box = testenv::MessageBoxes().back();
        EXPECT_EQ(ErrorPrefix + error + ".", box.text);
        EXPECT_EQ("Auto Define Device Error", box.caption);
        EXPECT_EQ(0x30u, box.flags);
        EXPECT_EQ("Auto define error", Field(1));
    }
    // The usual three defaults, top left, out of every device's way.
    static std::vector<QVObject*> Defaults(const char* library = "DefaultLibrary=\"Main\"")
    {
        // The ids 901 to 903 differ from each other and from those of the case objects, because
        // objects sharing an id count as one group. The library label must stay first, since one
        // test removes it through front().
        return {Label(library, 0, 1000, 30, 10, 901), Label("DefaultCategory=\"Amps\"", 40, 1000, 30, 10, 902),
                Label("DefaultRelease=\"r1\"", 80, 1000, 30, 10, 903)};
    }
    // A case's objects in the view of one configuration: saved and opened
    // in its window for the first case, put in place of the last case's
    // objects for the others. The run is the same.
    QVView* CaseView(const std::vector<QVObject*>& objects, bool first, const std::string& name)
    {
        QVObjectList list;
        for (QVObject* o : objects) list.append(o);
        // Without a view from an earlier case the objects take the path through a file, even if
        // first is false.
        if (!first && caseView) {
            QVObjectList old;
            // The objects are gathered in a list of their own, so the view's list is not walked
            // while objects are being taken out of it.
            for (QVObject* o : caseView->Objects()) old.append(o);
            // An earlier failing run leaves its culprit selected, so the selection is emptied
            // before those objects go away.
            caseView->ClearSelection();
            caseView->RemoveObjects(old);
            // The old objects are destroyed only after the view has let go of them; the other
            // order would leave it with pointers to freed objects.
            old.clearAndDestroy();
            caseView->InsertObjects(list);
            return caseView;
        }
        QVView v;
        v.InsertObjects(list);
        std::string path = views.file(name);
        EXPECT_TRUE(SaveViewFile(path.c_str(), &v, nullptr));
        QVConfig* config = OpenConfiguration(path.c_str());
        // On this path the view comes from the file, so its objects are not the ones passed in.
        // Tests therefore look objects up by caption with Find instead of keeping pointers. If
        // opening fails the result is null, which callers have to check.
        caseView = config ? config->GetView() : nullptr;
        return caseView;
    }
    QVView* caseView = nullptr;
    QVView* OpenWithDefaults(std::initializer_list<QVObject*> objects, const char* library = "DefaultLibrary=\"Main\"")
    {
        // The defaults come before the case's own objects, and the caller gets the view read back
        // from the file, or null when it can't be opened.
        std::vector<QVObject*> all(Defaults(library));
        all.insert(all.end(), objects.begin(), objects.end());
        QVView view;
        QVObjectList list;
        for (QVObject* o : all) list.append(o);
        view.InsertObjects(list);
        std::string path = views.file("devices.qvw");
        EXPECT_TRUE(SaveViewFile(path.c_str(), &view, nullptr));
        QVConfig* config = OpenConfiguration(path.c_str());
        return config ? config->GetView() : nullptr;
    }
};

} // namespace

TEST(AutoDefineHelpers, QuotesPathsAndBlanks)
{
    // The first quoted text is the value and whatever follows its closing quote is ignored.
    EXPECT_EQ("Main", ParseQuotedValue("Library=\"Main\" and \"more\"").str());
    // The quotes need not follow the keyword; the first pair in the text counts wherever it
    // stands.
    EXPECT_EQ("x", ParseQuotedValue("\"x\" Library=").str());
    const std::pair<const char*, const char*> bad[] = {{"Library=Main", "opening quote expected"},
                                                       {"Library=\"Main", "closing quote expected"},
                                                       {"Library=\"\"", "unexpected empty quotes"}};
    for (const auto& b : bad) {
        try {
            ParseQuotedValue(b.first);
            // Reached only when a malformed text was accepted without an exception.
            ADD_FAILURE() << b.first;
        } catch (const AutoDefineError& e) {
            EXPECT_EQ(b.second, e.text.str()) << b.first;
        }
    }
    // Backslashes on both sides of the joint shrink to one and those at the end of the second part
    // are dropped.
    EXPECT_EQ("C:\\p\\r", JoinPath("C:\\p\\\\", "\\\\r\\").str());
    // An empty second part still leaves one closing backslash, and the next line shows that
    // joining onto such a result doesn't double it.
    EXPECT_EQ("C:\\p\\", JoinPath("C:\\p", "").str());
    EXPECT_EQ("C:\\p\\n", JoinPath(JoinPath("C:\\p", ""), "n").str());
    // Spaces and line breaks in a row become one space, also at the start and the end, while tabs
    // stay as they are.
    EXPECT_EQ(" Amp 1 x\t\tb ", CollapseBlanks("  Amp\r\n1   x\t\tb  ").str());
    EXPECT_TRUE(ContainsKeyword("my dEFAULTlibrary=", "DefaultLibrary="));
    // Refused are the empty text, the two dot names, and names with a separator, a colon, a tab, a
    // wildcard, a quote, an angle bracket or a bar.
    for (const char* v : {"", ".", "..", "..\\..\\x", "a\\b", "a/b", "C:x", "a\tb", "a*", "a?", "a\"", "a<", "a>", "a|"})
        EXPECT_FALSE(IsValidFileNamePart(v)) << v;
    // Leading dots do not spoil a name as long as something else follows them.
    for (const char* v : {"Amp 1", "...a", "R1"}) EXPECT_TRUE(IsValidFileNamePart(v)) << v;
}

TEST_F(AutoDefine, DefaultsGiveOneFileThatLoadsBack)
{
    QVView* view = OpenWithDefaults({Block("Amp 1", 0, 0, 1)});
    ASSERT_NE(nullptr, view);
    EXPECT_TRUE(AutoDefineDevices(view));
    // The release r1 is put in upper case for its folder, the category gives the next folder, and
    // the file name is the caption, a space and the library.
    ASSERT_EQ(std::vector<std::string>{"R1\\Amps\\Amp 1 Main.dvc"}, Files());
    EXPECT_EQ("1 devices auto defined.", Field(1));
    EXPECT_TRUE(view->Selection().isEmpty());
    EXPECT_EQ(MODE_EDIT, GetViewMode());
    std::unique_ptr<QVView> back(LoadViewFile((program.path() + "R1\\Amps\\Amp 1 Main.dvc").c_str(), false));
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(1u, back->Objects().entries());
    QVParentObject* block = dynamic_cast<QVParentObject*>(back->Objects().first());
    ASSERT_NE(nullptr, block);
    EXPECT_EQ("Amp 1", block->GetCaption().str());
    EXPECT_TRUE(testenv::MessageBoxes().empty());
}

TEST_F(AutoDefine, StandardLibraryLeavesTheLibraryOutOfTheName)
{
    // The word is found anywhere in the library's name and in any case, so the file is Amp 1.dvc
    // with no library behind the caption.
    QVView* view = OpenWithDefaults({Block("Amp 1", 0, 0, 1)}, "DefaultLibrary=\"my sTANDARD set\"");
    EXPECT_TRUE(AutoDefineDevices(view));
    EXPECT_EQ(std::vector<std::string>{"R1\\Amps\\Amp 1.dvc"}, Files());
}

TEST_F(AutoDefine, ErrorsNameTheCulpritAndSelectIt)
{
    struct Case {
        const char* error;
        std::vector<QVObject*> objects;
        const char* culprit;
    };
    std::vector<Case> cases;
    // The keyword is matched without regard to case, and the later of the two labels is the one
    // reported.
    cases.push_back({"duplicate definition of DefaultLibrary=",
                     {Label("DefaultLibrary=\"A\"", 0, 0, 30, 10, 1), Label("defaultlibrary=\"B\"", 40, 0, 30, 10, 2)},
                     "defaultlibrary=\"B\""});
    cases.push_back({"opening quote expected", {Label("Library=Main", 0, 0, 30, 10, 1)}, "Library=Main"});
    cases.push_back({"closing quote expected", {Label("Library=\"Main", 0, 0, 30, 10, 1)}, "Library=\"Main"});
    // The block at 50,50 lies in both regions. The inner one does not win over the outer one; two
    // libraries for one device are an error.
    cases.push_back({"device is assigned to multiple libraries",
                     {Label("Library=\"Outer\"", 0, 0, 300, 300, 1), Label("Library=\"Inner\"", 10, 10, 200, 200, 2),
                      Block("Amp 1", 50, 50, 3)},
                     "Amp 1"});
    // Sharing id 5 makes the two labels one group, and no Device= region around them gives that
    // group a name. Its first member is selected.
    cases.push_back({"grouped objects must be identified with a Device= identifier",
                     {Label("Amp 1", 0, 0, 30, 10, 5), Label("Amp 2", 40, 0, 30, 10, 5)}, "Amp 1"});
    // The default release r1 is the only one, and the region takes it away again, which leaves the
    // block with none.
    cases.push_back({"device is not assigned to any release",
                     {Label("ExcludeRelease=\"R1\"", 0, 0, 300, 300, 1), Block("Amp 1", 50, 50, 3)}, "Amp 1"});
    for (Case& c : cases) {
        // The helper looks at the last box, so boxes from the case before must be gone.
        testenv::ClearMessageBoxes();
        std::vector<QVObject*> all(Defaults());
        all.insert(all.end(), c.objects.begin(), c.objects.end());
        // Defaults of their own where the case defines a library.
        if (std::string(c.error).find("DefaultLibrary") != std::string::npos) {
            // The front object is the DefaultLibrary label. It has not been handed to a view yet,
            // so it is deleted here before its pointer is erased.
            delete all.front();
            all.erase(all.begin());
        }
        // The loop variable is a reference into the vector, so its address tells the first case
        // and its distance from the start gives the number in the file name.
        QVView* view = CaseView(all, &c == &cases[0], std::string("case") + std::to_string(&c - &cases[0]) + ".qvw");
        ASSERT_NE(nullptr, view);
        ExpectError(view, c.error);
        QVObject* culprit = Find(view, c.culprit);
        ASSERT_NE(nullptr, culprit) << c.error;
        EXPECT_TRUE(view->Selection().contains(culprit)) << c.error;
        // These errors come up before anything is written.
        EXPECT_TRUE(Files().empty()) << c.error;
    }
}

TEST_F(AutoDefine, ExcludeRegionsAndDeviceRegions)
{
    QVView* view = OpenWithDefaults({
        Label("Excluded things", 0, 0, 100, 100, 1), Block("Inside", 10, 10, 2),
        // A grouped pair inside a Device= region is one device.
        Label("Device=\"Pair\"", 200, 0, 100, 100, 3), Label("Left", 210, 10, 30, 10, 4), Label("Right", 250, 10, 30, 10, 4),
        Block("Alone", 400, 0, 5)});
    EXPECT_TRUE(AutoDefineDevices(view));
    // Inside lies under the label whose text begins with Exclude and gives no file, so two devices
    // remain.
    EXPECT_EQ((std::vector<std::string>{"R1\\Amps\\Alone Main.dvc", "R1\\Amps\\Pair Main.dvc"}), Files());
    std::unique_ptr<QVView> pair(LoadViewFile((program.path() + "R1\\Amps\\Pair Main.dvc").c_str(), false));
    ASSERT_NE(nullptr, pair);
    // Only the two grouped labels are stored; the region's own label would have made a third
    // object.
    EXPECT_EQ(2u, pair->Objects().entries());
    EXPECT_EQ("2 devices auto defined.", Field(1));
}

TEST_F(AutoDefine, ReleasesByRegionAndSetting)
{
    // With this setting on, release R3 gets no files, even where a region adds it.
    WriteSettingBool("DontBuildR3", true);
    QVView* view = OpenWithDefaults({
        // Release= replaces every default and adjustment.
        Label("Release=\"r2\"", 0, 0, 100, 100, 1), Label("IncludeRelease=\"R4\"", 0, 0, 100, 100, 2),
        Block("Replaced", 10, 10, 3),
        // IncludeRelease= adds, ExcludeRelease= removes.
        Label("IncludeRelease=\"r3\"", 200, 0, 200, 100, 4), Label("IncludeRelease=\"R5\"", 200, 0, 200, 100, 5),
        Label("ExcludeRelease=\"r1\"", 200, 0, 200, 100, 6), Block("Adjusted\r\nAmp  x", 210, 10, 7)});
    EXPECT_TRUE(AutoDefineDevices(view));
    // Set back before the comparison, so that a mismatch there can't leave the setting on for
    // other tests.
    WriteSettingBool("DontBuildR3", false);
    // Replaced starts with r2 in place of the default, and the R4 of the other region is not
    // added. Adjusted starts with r1, gains r3 and R5 and loses r1; the setting then drops R3,
    // which leaves R5. The line break and the double space in its caption become single spaces.
    EXPECT_EQ((std::vector<std::string>{"R2\\Amps\\Replaced Main.dvc", "R5\\Amps\\Adjusted Amp x Main.dvc"}), Files());
}

TEST_F(AutoDefine, SubcategoriesAndCategoriesByRegion)
{
    QVView* view = OpenWithDefaults({Label("Category=\"Mixers\"", 0, 0, 100, 100, 1),
                                     Label("SubCategory=\"Small\"", 0, 0, 100, 100, 2), Block("M 1", 10, 10, 3)});
    EXPECT_TRUE(AutoDefineDevices(view));
    // The region's category takes the place of the default Amps, and the subcategory adds one more
    // folder below it.
    EXPECT_EQ(std::vector<std::string>{"R1\\Mixers\\Small\\M 1 Main.dvc"}, Files());
}

TEST_F(AutoDefine, UnsafeValuesWriteNothing)
{
    const char* const values[] = {".", "..", "..\\..\\x", "a\\b", "C:x", "a\tb"};
    const char* const roles[] = {"DefaultRelease", "DefaultCategory", "DefaultSubCategory", "DefaultLibrary", "name"};
    int n = 0;
    // Each of the six values is tried in each of the five roles, with good values in the other
    // roles, so a refusal can only come from the role under test.
    for (const char* value : values)
        for (const char* role : roles) {
            testenv::ClearMessageBoxes();
            std::string r = role;
            std::string release = r == "DefaultRelease" ? value : "R1";
            std::string category = r == "DefaultCategory" ? value : "Amps";
            std::string library = r == "DefaultLibrary" ? value : "Main";
            std::vector<QVObject*> objects = {
                Label(("DefaultRelease=\"" + release + "\"").c_str(), 0, 1000, 30, 10, 901),
                Label(("DefaultCategory=\"" + category + "\"").c_str(), 40, 1000, 30, 10, 902),
                Label(("DefaultLibrary=\"" + library + "\"").c_str(), 80, 1000, 30, 10, 903),
                Block(r == "name" ? value : "Amp", 0, 0, 1)};
            // The subcategory is optional, so its label is added only when that role is tested.
            if (r == "DefaultSubCategory")
                objects.push_back(Label(("DefaultSubCategory=\"" + std::string(value) + "\"").c_str(), 120, 1000, 30, 10, 904));
            QVView* view = CaseView(objects, n == 0, "unsafe" + std::to_string(n) + ".qvw");
            ++n;
            ASSERT_NE(nullptr, view);
            std::string shown = value;
            // Releases are put in upper case before the check, so ..\..\x is reported as ..\..\X.
            // The cast matters because toupper is undefined for negative char values.
            if (r == "DefaultRelease") for (char& c : shown) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            ExpectError(view, "not a valid file name: " + shown);
            // The selected culprit is the device itself, also when the bad value comes from a
            // default label elsewhere in the view.
            EXPECT_TRUE(view->Selection().contains(Find(view, r == "name" ? value : "Amp"))) << role << " " << value;
            EXPECT_TRUE(Files().empty()) << role << " " << value;
        }
    // Nothing beside the program folder either.
    EXPECT_FALSE(testenv::Exists(program.path() + "..\\x"));
}

TEST_F(AutoDefine, TwoDevicesOfOnePathAndANamelessOne)
{
    QVView* view = OpenWithDefaults({Block("Amp", 0, 0, 1), Block("Amp", 100, 0, 2)});
    ExpectError(view, "device defined twice: " + program.path() + "R1\\Amps\\Amp Main.dvc");
    // The clash is noticed when the second block's turn comes, so the first block's file has been
    // written and stays.
    EXPECT_EQ(std::vector<std::string>{"R1\\Amps\\Amp Main.dvc"}, Files());
    view->GetConfig()->CloseWindow();
    // The closed window is deleted here, before the next configuration is opened.
    TApplication::DeleteCondemned();

    QVInertObject* bitmap = new QVInertObject;
    bitmap->SetFlags(PrettyBitmap | PrettyFixedSize);
    bitmap->SetFixedSize(20, 20);
    bitmap->UpdateSize();
    SetObjectId(bitmap, 7);
    testenv::ClearMessageBoxes();
    // Release R9 keeps this run apart from the R1 file the first half left behind.
    view = Open({Label("DefaultLibrary=\"Main\"", 0, 1000, 30, 10, 901), Label("DefaultCategory=\"Amps\"", 40, 1000, 30, 10, 902),
                 Label("DefaultRelease=\"R9\"", 80, 1000, 30, 10, 903), bitmap},
                "bitmap.qvw");
    ExpectError(view, "device has no name");
    // With an empty name the path would end in a space and the library, which is the file looked
    // for here.
    EXPECT_FALSE(testenv::Exists(program.path() + "R9\\Amps\\ Main.dvc"));
}

namespace {
std::string g_first;
// A timer callback gets no pointer of the test's own, so the awaited path is passed in g_first.
// Until that file exists each tick does nothing, and a tick without the wait box on screen is
// harmless as well.
void CALLBACK CancelOnceWritten(HWND, UINT, UINT_PTR, DWORD)
{
    if (!testenv::Exists(g_first)) return;
    if (HWND box = testenv::FindOwnWindow("Please Wait")) ::SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
}
} // namespace

TEST_F(AutoDefine, CancelKeepsTheFilesWritten)
{
    std::vector<QVObject*> objects(Defaults());
    for (int i = 0; i < 40; ++i) objects.push_back(Block(("Amp " + std::to_string(i)).c_str(), 40 * i, 0, 10 + i));
    QVView v;
    QVObjectList list;
    for (QVObject* o : objects) list.append(o);
    v.InsertObjects(list);
    std::string path = views.file("many.qvw");
    ASSERT_TRUE(SaveViewFile(path.c_str(), &v, nullptr));
    QVConfig* config = OpenConfiguration(path.c_str());
    ASSERT_NE(nullptr, config);
    // Cancel is pressed once the first file is there.
    g_first = program.path() + "R1\\Amps\\Amp 0 Main.dvc";
    // A timer without a window reaches its callback through the thread's message loop, so it fires
    // during the run only because the run handles messages. The returned id is needed to stop it.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 1, &CancelOnceWritten);
    ExpectError(config->GetView(), "user cancel");
    ::KillTimer(nullptr, timer);
    size_t written = Files().size();
    // The callback waits for the first file, so at least one is there; fewer than 40 shows that
    // the run really stopped early.
    EXPECT_GE(written, 1u);
    EXPECT_LT(written, 40u);
    EXPECT_EQ(nullptr, testenv::FindOwnWindow("Please Wait"));
}

namespace {
std::string g_chosen;
// Takes the place of the file dialog. An empty g_chosen acts like a dialog the user cancelled:
// FALSE with error 0.
BOOL ChooseFile(bool, tagOFNA* dialog, DWORD* error)
{
    *error = 0;
    if (g_chosen.empty()) return FALSE;
    std::strncpy(dialog->lpstrFile, g_chosen.c_str(), dialog->nMaxFile - 1);
    return TRUE;
}
} // namespace

TEST_F(AutoDefine, AllFilesOfAFolder)
{
    seam::SetFileDialog(&ChooseFile);
    auto file = [&](const char* name, const char* device, const char* library) {
        WriteView(name, {Label(library, 0, 1000, 30, 10, 901), Label("DefaultCategory=\"Amps\"", 40, 1000, 30, 10, 902),
                         Label("DefaultRelease=\"R1\"", 80, 1000, 30, 10, 903), Block(device, 0, 0, 1)});
    };
    file("a.qvw", "A", "DefaultLibrary=\"Main\"");
    file("b.qvw", "B", "DefaultLibrary=\"Main\"");
    file("c.qvw", "C", "DefaultLibrary=\"Main\"");
    // Only the folder of the chosen path matters; no file of this name was written.
    g_chosen = views.file("anything.dvc");
    AutoDefineAll(frame);
    ASSERT_FALSE(testenv::MessageBoxes().empty());
    EXPECT_EQ("3 files were successfully processed.", testenv::MessageBoxes().back().text);
    EXPECT_EQ("Auto Define All Ok", testenv::MessageBoxes().back().caption);
    EXPECT_EQ(0x30u, testenv::MessageBoxes().back().flags);
    EXPECT_EQ(3u, Files().size());
    TApplication::DeleteCondemned();
    // Files that went well are closed again, and once the condemned windows are deleted no
    // configuration is left.
    EXPECT_EQ(0u, ConfigurationCount());

    // One file fails: those before it are done, it stays open, those after
    // are untouched, whatever order the search gives.
    testenv::RemoveTree(program.path() + "R1\\");
    // Writes b.qvw again with a library label that lacks its quotes, so this one file fails.
    file("b.qvw", "B", "Library=Main");
    testenv::ClearMessageBoxes();
    std::vector<std::string> order;
    // The folder is listed with the same iterator to learn its order, because the files expected
    // below depend on what comes before b.qvw.
    QVfsIterator entries(RWCString(views.path().c_str()), "*.qvw");
    while (entries.Next()) order.push_back(entries.Name().str());
    AutoDefineAll(frame);
    TApplication::DeleteCondemned();
    // The first box comes from the failing file, the second from the run over the folder.
    ASSERT_EQ(2u, testenv::MessageBoxes().size());
    EXPECT_EQ(std::string(ErrorPrefix) + "opening quote expected.", testenv::MessageBoxes()[0].text);
    EXPECT_EQ("The following error occurred while auto defining all devices: Device auto define failed on " +
                  views.file("b.qvw") + ".",
              testenv::MessageBoxes()[1].text);
    EXPECT_EQ("Auto Define All Error", testenv::MessageBoxes()[1].caption);
    std::vector<std::string> expected;
    for (const std::string& n : order) {
        // In the order a, b, c only A is expected; in the order c, a, b both C and A are.
        if (n == "b.qvw") break;
        expected.push_back(std::string("R1\\Amps\\") + static_cast<char>(toupper(n[0])) + " Main.dvc");
    }
    // Files() is compared in sorted order, whatever order the files were written in.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Files());
    ASSERT_EQ(1u, ConfigurationCount());
    QVConfig* open = FindConfiguration(views.file("b.qvw").c_str());
    ASSERT_NE(nullptr, open);
    EXPECT_TRUE(open->GetView()->Selection().contains(Find(open->GetView(), "Library=Main")));

    // No file chosen.
    testenv::ClearMessageBoxes();
    g_chosen.clear();
    AutoDefineAll(frame);
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("The following error occurred while auto defining all devices: no source directory was selected.",
              testenv::MessageBoxes()[0].text);
    seam::SetFileDialog(nullptr);
}
