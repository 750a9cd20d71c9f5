/*
 * Checks the DXF text that the exporter writes, first by driving DXFexport directly and then
 * through a view's export command. The first fixture draws into a file in a temporary folder,
 * closes the writer and compares the text read back with lines built by the test. The second fills
 * a view with a rectangle, two nodes, a wire and a caption, answers the file dialog through a seam
 * and looks at the entities that result. What the dialog was asked and what it answers lie in
 * file-level variables, so a test sets its choice before it runs the command.
 */
#include "shell/dxf.h"
#include "testpaths.h"
#define TOLMIR_BUILT_PROGRAM_DIR TOLMIR_PROGRAM_DIR
#include "document/painttest.h"
#include "document/objinode.h"
#include "document/objprety.h"
#include "document/objwire.h"
#include "document/testobjs.h"
#include "link/qvexec.h"
#include "support/users.h"
#include "link/shellsvc.h"
#include "platform/seams.h"
#include "qv/qverror.h"
#include "support/testenv.h"
#include <commdlg.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {
// The lines of a file, each ended with CR LF.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string s;
    for (const char* l : lines) (s += l) += "\r\n";
    return s;
}
// Header and End frame each expected drawing: four lines before the entities and four after, which
// makes the eight lines of an empty one.
const std::string Header = Lines({"0", "SECTION", "2", "ENTITIES"});
const std::string End = Lines({"0", "ENDSEC", "0", "EOF"});

class Dxf : public ::testing::Test {
protected:
    std::string Path(const char* name) { return dir.path() + name; }
    // What the writer writes for the drawing on a 200 x 100 view.
    template <class F> std::string Write(F draw, RECT view = {0, 0, 200, 100}, float scale = 1.0f)
    {
        // Several calls in one test share this name, so each comparison also relies on the writer
        // replacing the earlier contents.
        std::string path = Path("out.dxf");
        {
            // The inner scope ends the writer's life before the file is read back, so nothing is
            // still held open or buffered by it.
            DXFexport writer(path.c_str(), view, scale);
            draw(writer);
            writer.Close();
        }
        return testenv::ReadFile(path);
    }
    testenv::TempDir dir;
};
} // namespace

TEST_F(Dxf, AnEmptyDrawingIsExactlyEightLines)
{
    EXPECT_EQ(Lines({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"}), Write([](DXFexport&) {}));
}

TEST_F(Dxf, ARectangleIsAClosedPolylineWithYTurnedUp)
{
    // Y is measured up from the view's bottom: on a height of 100 the top edge 20 becomes 80 and
    // the bottom edge 60 becomes 40. The vertices run round the outline, and the 1 after 70 closes
    // it, so the first corner is not repeated.
    std::string polyline = Lines({"0", "POLYLINE", "8", "0", "66", "1", "10", "0", "20", "0", "30", "0", "70", "1",
                                  "0", "VERTEX", "8", "0", "10", "10", "20", "80", "30", "0",
                                  "0", "VERTEX", "8", "0", "10", "40", "20", "80", "30", "0",
                                  "0", "VERTEX", "8", "0", "10", "40", "20", "40", "30", "0",
                                  "0", "VERTEX", "8", "0", "10", "10", "20", "40", "30", "0",
                                  "0", "SEQEND", "8", "0"});
    EXPECT_EQ(Header + polyline + End, Write([](DXFexport& w) { w.Rectangle(RECT{10, 20, 40, 60}); }));
    // The object model's service writes the same.
    EXPECT_EQ(Header + polyline + End, Write([](DXFexport& w) { DXFexportRectangle(&w, 10, 20, 40, 60); }));
    // No points: the polyline without vertices.
    EXPECT_EQ(Header + Lines({"0", "POLYLINE", "8", "0", "66", "1", "10", "0", "20", "0", "30", "0", "70", "1", "0",
                              "SEQEND", "8", "0"}) + End,
              Write([](DXFexport& w) { w.Polyline(nullptr, 0); }));
    // Corner numbers go row by row: 0 and 1 along the top, 2 and 3 along the bottom. An outline
    // therefore has to visit them as 0, 1, 3, 2; in plain order its sides would cross.
    RECT r = {1, 2, 3, 4};
    POINT c[4] = {DXFexport::Corner(r, 0), DXFexport::Corner(r, 1), DXFexport::Corner(r, 2), DXFexport::Corner(r, 3)};
    EXPECT_TRUE(c[0].x == 1 && c[0].y == 2 && c[1].x == 3 && c[1].y == 2 && c[2].x == 1 && c[2].y == 4 &&
                c[3].x == 3 && c[3].y == 4);
}

TEST_F(Dxf, NumbersHaveSixSignificantDigitsAndTwoDigitExponents)
{
    // Rounding comes before the choice of notation: 999999 stays plain, but 999999.7 rounds up to
    // seven digits and turns into 1e+06. Negative zero loses its sign, and an exponent takes a
    // third digit only when it needs one.
    struct { double value; const char* text; } cases[] = {
        {1e6, "1e+06"}, {2e6, "2e+06"}, {100.5, "100.5"}, {12, "12"}, {2.5e-5, "2.5e-05"}, {0, "0"}, {-0.0, "0"},
        {-37.25, "-37.25"}, {-1e6, "-1e+06"}, {999999, "999999"}, {999999.7, "1e+06"}, {123456789, "1.23457e+08"},
        {0.0001, "0.0001"}, {0.00012345678, "0.000123457"}, {1e100, "1e+100"}, {1.5e-300, "1.5e-300"}};
    for (const auto& c : cases) EXPECT_EQ(c.text, std::string(DXFexport::FormatNumber(c.value).data())) << c.value;
    // A line from (1e6, 0) to (2e6, -100.5) on a view 100 high.
    EXPECT_EQ(Header + Lines({"0", "LINE", "8", "0", "10", "1e+06", "20", "100", "30", "0", "11", "2e+06", "21",
                              "200.5", "31", "0"}) + End,
              Write([](DXFexport& w) { w.Line(1e6f, 0.0f, 2e6f, -100.5f); }));
    // Scale and the view's left edge.
    EXPECT_EQ(Header + Lines({"0", "LINE", "8", "0", "10", "24", "20", "-40", "30", "0", "11", "26", "21", "160",
                              "31", "0"}) + End,
              Write([](DXFexport& w) { DXFexportLine(&w, 2, 70, 3, -30); }, RECT{10, 0, 50, 50}, 2.0f));
}

TEST_F(Dxf, ACircleTakesItsScaledRadius)
{
    // With height 50 and scale 3 the centre (15, 20) gives x = 15 * 3 = 45 and y = (50 - 20) * 3 =
    // 90; the radius gives 2.5 * 3 = 7.5. Both overloads must agree on this.
    std::string circle = Lines({"0", "CIRCLE", "8", "0", "10", "45", "20", "90", "30", "0", "40", "7.5"});
    EXPECT_EQ(Header + circle + End, Write([](DXFexport& w) { w.Circle(15, 20, 2.5f); }, RECT{0, 0, 10, 50}, 3.0f));
    EXPECT_EQ(Header + circle + End,
              Write([](DXFexport& w) { w.Circle(POINT{15, 20}, 2.5f); }, RECT{0, 0, 10, 50}, 3.0f));
}

TEST_F(Dxf, TextsSplitIntoLinesAtEveryKindOfBreak)
{
    // Only y and the text vary between lines. For a height of 10 each further line lies 12 lower,
    // hence 90, 78 and 66.
    auto text = [](const char* y, const char* line) {
        return Lines({"0", "TEXT", "8", "0", "10", "5", "20", y, "30", "0", "40", "10", "1", line});
    };
    auto write = [&](const char* s) { return Write([&](DXFexport& w) { w.Text(5, 10, 10.0f, s); }); };
    EXPECT_EQ(Header + text("90", "A") + text("78", "B") + End, write("A\r\nB"));
    // A break at the very end, whether CR or CR LF, starts no further line, so no empty TEXT
    // follows.
    EXPECT_EQ(Header + text("90", "A") + End, write("A\r"));
    EXPECT_EQ(Header + text("90", "A") + End, write("A\r\n"));
    // Nothing after a lone CR is lost, and no break is written inside a value.
    EXPECT_EQ(Header + text("90", "A") + text("78", "BC") + End, write("A\rBC"));
    EXPECT_EQ(Header + text("90", "A") + text("78", "B") + text("66", "C") + End, write("A\nB\rC"));
    EXPECT_EQ(Header + text("90", "one line") + End, write("one line"));
    // An empty string gives no TEXT entity at all, rather than one with an empty value.
    EXPECT_EQ(Header + End, write(""));
    // Through the object model's service, with its whole-number height.
    EXPECT_EQ(Header + text("90", "A") + text("78", "B") + End,
              Write([](DXFexport& w) { DXFexportText(&w, 5, 10, 10, "A\nB"); }));
}

TEST_F(Dxf, AFileThatCannotBeOpenedFailsOnCloseAfterEveryObject)
{
    std::string path = Path("missing\\out.dxf");
    // Neither the constructor nor the drawing calls report the missing folder; the error is kept
    // until Close, so callers must call Close to learn of it.
    DXFexport writer(path.c_str(), RECT{0, 0, 10, 10}, 1.0f);
    int drawn = 0;
    for (int i = 0; i < 3; ++i, ++drawn) writer.Rectangle(RECT{0, 0, 1, 1});
    EXPECT_EQ(3, drawn);
    try {
        writer.Close();
        FAIL() << "no error";
    } catch (QVerror& e) {
        EXPECT_EQ(626, static_cast<int>(e.code));
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(path.c_str()));
}

namespace {
// Empty means that the user cancels. SetUp does not reset it, so each test that opens the dialog
// sets or clears it itself.
std::string g_choice;
std::string g_title, g_filter, g_defExt;
int g_dialogs = 0;
BOOL AnswerDialog(bool save, tagOFNA* d, DWORD* error)
{
    ++g_dialogs;
    g_title = d->lpstrTitle ? d->lpstrTitle : "";
    g_defExt = d->lpstrDefExt ? d->lpstrDefExt : "";
    // A filter holds strings separated by NULs, so a plain copy would stop after the first. This
    // takes the description, its NUL and the pattern: 17 + 1 + 5 = 23 characters for the DXF
    // filter.
    g_filter.assign(d->lpstrFilter, d->lpstrFilter ? std::strlen(d->lpstrFilter) + 1 + std::strlen(d->lpstrFilter + std::strlen(d->lpstrFilter) + 1) : 0);
    *error = 0;
    // FALSE with an error of 0 is how the common dialogs report a cancel, as opposed to a dialog
    // that failed.
    if (g_choice.empty() || !save) return FALSE;
    std::strcpy(d->lpstrFile, g_choice.c_str());
    return TRUE;
}

// The entity kinds of a drawing, in order.
std::vector<std::string> Entities(const std::string& file)
{
    std::vector<std::string> lines, kinds;
    size_t start = 0;
    for (size_t at; (at = file.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(file.substr(start, at - start));
    // The file is pairs of a code line and a value line, so the step of two looks at codes only.
    // The layer value "0" after an "8" is thus not taken for the start of an entity.
    for (size_t i = 0; i + 1 < lines.size(); i += 2)
        if (lines[i] == "0") kinds.push_back(lines[i + 1]);
    return kinds;
}

class DxfCommand : public Dxf {
protected:
    void SetUp() override
    {
        RegisterInfo record = {&table, nullptr, nullptr, 0, 0, 0};
        view.Attach(&record);
        seam::SetFileDialog(&AnswerDialog);
        g_dialogs = 0;
        testenv::LogOnLevel(3);
    }
    void TearDown() override
    {
        seam::SetFileDialog(nullptr);
        testenv::ClearMessageBoxes();
    }
    template <class T> T* Add(T* o)
    {
        QVObjectList list = viewtest::ListOf({o});
        view.InsertObjects(list);
        o->Show();
        return o;
    }
    // Gives the node its id before it joins the view, as the wire names its ends by id, and places
    // it by its centre: a node 31 wide asked for at 100 has its left edge at 100 - 15 = 85.
    QVInternalNodeObject* NodeAt(QVInternalNodeObject* n, long id, long cx, long cy)
    {
        ChangeIdInfo change = {RegKindNode, 1, 0, id};
        n->ChangeId(&change);
        TSize s = n->GetNodeSize();
        MoveInfo to = {1, cx - (s.cx - 1) / 2, cy - (s.cy - 1) / 2, 1, 1, 0};
        n->Move(&to);
        return Add(n);
    }
    painttest::ObjectModules modules;
    // Declared before the view, so it is destroyed after it: the record given to Attach points at
    // this table.
    QVRegTable table;
    QVView view;
};
} // namespace

TEST_F(DxfCommand, ExportsEveryObjectOfTheViewToTheChosenFile)
{
    Add(new viewtest::Item(10, 20, 30, 40));
    NodeAt(QVInternalNodeObject::CreateAudioOutput(), 1, 100, 50);
    NodeAt(QVInternalNodeObject::CreateAudioInput(), 2, 200, 80);
    // Joins the nodes with ids 1 and 2, so its line must run between their centres, (100, 50) and
    // (200, 80).
    QVWireObject* wire = Add(new QVWireObject(1, 2));
    QVInertObject* caption = Add(new QVInertObject);
    caption->SetFlags(PrettyText);
    caption->SetCaption("Hall\r\nLeft");
    caption->Place(40, 150);
    view.InvalidateExtent();
    TSize extent = view.Extent();

    g_choice = Path("hall");
    // Through the view's command 158, as the menu sends it.
    QVUserCommand command(158);
    EXPECT_TRUE(view.Execute(command));
    EXPECT_EQ(1, g_dialogs);
    EXPECT_EQ("Select File Name", g_title);
    EXPECT_EQ("dxf", g_defExt);
    EXPECT_EQ(std::string("DXF Files (*.dxf)\0*.dxf", 23), g_filter);
    EXPECT_TRUE(testenv::MessageBoxes().empty());
    std::string file = testenv::ReadFile(Path("hall.dxf"));
    std::vector<std::string> kinds = Entities(file);
    // The kinds follow the order of insertion: the item with four corners, two nodes with three
    // each, the wire, then one TEXT for each of the caption's two lines.
    std::vector<std::string> expected = {"SECTION", "POLYLINE", "VERTEX", "VERTEX", "VERTEX", "VERTEX", "SEQEND",
                                         "POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND",
                                         "POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND",
                                         "LINE", "TEXT", "TEXT", "ENDSEC", "EOF"};
    EXPECT_EQ(expected, kinds);
    // The rectangle's first corner, turned up on the extent's height.
    std::string first = Lines({"0", "VERTEX", "8", "0", "10", "10", "20",
                               DXFexport::FormatNumber(extent.cy - 20).data(), "30", "0"});
    EXPECT_NE(std::string::npos, file.find(first));
    std::string wireLine = Lines({"0", "LINE", "8", "0", "10", "100", "20",
                                  DXFexport::FormatNumber(extent.cy - 50).data(), "30", "0", "11", "200", "21",
                                  DXFexport::FormatNumber(extent.cy - 80).data()});
    EXPECT_NE(std::string::npos, file.find(wireLine)) << file;
    EXPECT_NE(std::string::npos, file.find("\r\n1\r\nHall\r\n"));
    EXPECT_NE(std::string::npos, file.find("\r\n1\r\nLeft\r\n"));
    (void)wire;
}

TEST_F(DxfCommand, CancelDoesNothingAndAWriteFailureShowsFileError)
{
    Add(new viewtest::Item(10, 20, 30, 40));
    g_choice.clear();
    ExportViewDxf(&view, nullptr);
    EXPECT_EQ(1, g_dialogs);
    EXPECT_TRUE(testenv::MessageBoxes().empty());

    // The folder does not exist, so the writer fails with the error 626 that Close throws; here it
    // must end in one message box and not leave the command.
    g_choice = Path("no such folder\\x.dxf");
    ExportViewDxf(&view, nullptr);
    ASSERT_EQ(1u, testenv::MessageBoxes().size());
    EXPECT_EQ("File Error", testenv::MessageBoxes()[0].caption);
    EXPECT_EQ(std::string(QVerror(626).text.data()), testenv::MessageBoxes()[0].text);
    EXPECT_EQ(UINT(MB_OK), testenv::MessageBoxes()[0].flags);
}
