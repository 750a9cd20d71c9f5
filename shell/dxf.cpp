/*
 * Writes a view's objects as DXF text, with each group code and each value on a line of its own.
 * The constructor opens the section, the shape methods append entities, and Close must come last,
 * because it writes the trailer and is where failures collected by the stream are thrown; the
 * destructor does neither. View coordinates pass through DXFpoint, which shifts, flips and scales
 * them. The free functions forward drawing calls to a writer that may be null, and ExportViewDxf
 * runs the whole sequence for one view.
 */
#include "shell/dxf.h"
#include "document/object.h"
#include "document/view.h"
#include "edit/window.h"
#include "link/filebrws.h"
#include "link/shellsvc.h"
#include "link/winhelp.h"
#include "qv/qverror.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const int FileWriteFailure = 626;
}

// ---------------------------------------------------------------- points

DXFexport::DXFpoint::DXFpoint(int px, int py, DXFexport* w)
    : x(static_cast<float>(px)), y(static_cast<float>(py)), writer(w) {}
DXFexport::DXFpoint::DXFpoint(float px, float py, DXFexport* w) : x(px), y(py), writer(w) {}

float DXFexport::DXFpoint::X()
{
    float v = static_cast<float>(writer->rect.left) + x;
    return writer->Scale(v);
}

// Subtracts from the height of the rectangle, so the top of the view gets the largest y: in a view
// 200 high, y = 30 becomes 170 at scale 1.
float DXFexport::DXFpoint::Y()
{
    float v = static_cast<float>(writer->rect.bottom - writer->rect.top) - y;
    return writer->Scale(v);
}

// ---------------------------------------------------------------- writer

DXFexport::DXFexport(const char* fileName, const RECT& viewRect, float s) : scale(s), rect(viewRect)
{
    // Binary, with the CR LF written here: the file is the same whatever the
    // runtime's text mode does, and a line break never hides inside a value.
    if (fileName && *fileName) out.open(fileName, std::ios::out | std::ios::trunc | std::ios::binary);
    // A stream that was never asked to open, as with an empty name, still counts as good; the bit
    // makes Close report that case too.
    if (!out.is_open()) out.setstate(std::ios::failbit);
    Put("0");
    Put("SECTION");
    Put("2");
    Put("ENTITIES");
}

DXFexport::~DXFexport() {}

RWCString DXFexport::FormatNumber(double value)
{
    // NaN and the infinities have no form in the drawing and are written as 0.
    if (!std::isfinite(value)) value = 0;
    if (value == 0) value = 0; // no "-0"
    char buf[64];
    // The exponent is read after rounding to six digits, so 999999.7 counts as 1.00000e+06 and is
    // written "1e+06".
    std::snprintf(buf, sizeof buf, "%.5e", value);
    char* e = std::strchr(buf, 'e');
    if (!e) return RWCString(buf);
    int exponent = static_cast<int>(std::strtol(e + 1, nullptr, 10));
    auto trim = [](char* s) {
        // Without a point the trailing zeros belong to the number: 100000 must not shrink to 1.
        if (!std::strchr(s, '.')) return;
        size_t n = std::strlen(s);
        while (n > 0 && s[n - 1] == '0') s[--n] = 0;
        if (n > 0 && s[n - 1] == '.') s[--n] = 0;
    };
    // The decimals make up six significant digits: 123.456 has exponent 2 and gets three of them,
    // while 0.0001 has exponent -4, gets nine and is trimmed back to "0.0001".
    if (exponent >= -4 && exponent < 6) {
        char plain[64];
        std::snprintf(plain, sizeof plain, "%.*f", 5 - exponent, value);
        trim(plain);
        return RWCString(plain);
    }
    *e = 0;
    trim(buf);
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return RWCString(buf) + tail;
}

void DXFexport::Put(const char* line)
{
    // After the first failure nothing more is written, and the stream keeps the error until Close
    // looks at it.
    if (!out.good()) return;
    out << line << "\r\n";
}

void DXFexport::Put(double number) { Put(FormatNumber(number).data()); }

// Starts an entity: group 0 names its kind and group 8 puts it on layer "0". The caller adds the
// groups that belong to the kind.
void DXFexport::Entity(const char* kind)
{
    Put("0");
    Put(kind);
    Put("8");
    Put("0");
}

void DXFexport::Close()
{
    Put("0");
    Put("ENDSEC");
    Put("0");
    Put("EOF");
    // Flushing before the test brings out errors of text still in the buffer; closing can fail as
    // well and is tested separately. The throw comes only once the file is closed.
    if (out.is_open()) out.flush();
    bool failed = !out.good();
    if (out.is_open()) {
        out.close();
        failed = failed || out.fail();
    }
    if (failed) QVTHROW(QVerror(FileWriteFailure));
}

void DXFexport::Line(int x1, int y1, int x2, int y2)
{
    Line(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
}

void DXFexport::Line(float x1, float y1, float x2, float y2)
{
    DXFpoint a(x1, y1, this), b(x2, y2, this);
    Entity("LINE");
    Put("10");
    Put(a.X());
    Put("20");
    Put(a.Y());
    Put("30");
    Put("0");
    Put("11");
    Put(b.X());
    Put("21");
    Put(b.Y());
    Put("31");
    Put("0");
}

POINT DXFexport::Corner(const RECT& r, int which)
{
    switch (which) {
    case 1: return POINT{r.right, r.top};
    case 2: return POINT{r.left, r.bottom};
    case 3: return POINT{r.right, r.bottom};
    default: return POINT{r.left, r.top};
    }
}

void DXFexport::Rectangle(const RECT& r)
{
    // The order 0, 1, 3, 2 goes round the edge; 0, 1, 2, 3 would draw crossing diagonals.
    POINT corners[4] = {Corner(r, 0), Corner(r, 1), Corner(r, 3), Corner(r, 2)};
    Polyline(corners, 4);
}

void DXFexport::Circle(const POINT& centre, float radius) { Circle(static_cast<int>(centre.x), static_cast<int>(centre.y), radius); }

void DXFexport::Circle(int x, int y, float radius)
{
    DXFpoint c(x, y, this);
    Entity("CIRCLE");
    Put("10");
    Put(c.X());
    Put("20");
    Put(c.Y());
    Put("30");
    Put("0");
    Put("40");
    // A radius is a length, so it is scaled but neither shifted nor flipped.
    Put(Scale(radius));
}

// Breaks the text into lines and writes an entity for each. With a scaled height of 10 and a start
// at y = 100, the lines stand at 100, 88 and 76. An empty line in the middle still gets its
// entity, so "A", a blank line and "B" give three; an empty text gives none.
void DXFexport::Text(int x, int y, float height, const RWCString& text)
{
    DXFpoint p(x, y, this);
    float px = p.X(), py = p.Y();
    float h = Scale(height);
    const char* s = text.data();
    size_t n = text.length(), start = 0;
    for (int line = 0; start < n; ++line) {
        // A line ends at CR LF, a lone CR or a lone LF; a break that ends
        // the text ends it.
        size_t end = start;
        while (end < n && s[end] != '\r' && s[end] != '\n') ++end;
        double yi = line == 0 ? static_cast<double>(py) : static_cast<double>(py) - line * static_cast<double>(h) * 1.2;
        Entity("TEXT");
        Put("10");
        Put(px);
        Put("20");
        Put(yi);
        Put("30");
        Put("0");
        Put("40");
        Put(h);
        Put("1");
        Put(RWCString(s + start, end - start).data());
        // Steps onto the LF of a CR LF pair, which would otherwise count as another, empty line.
        if (end < n && s[end] == '\r' && end + 1 < n && s[end + 1] == '\n') ++end;
        start = end + 1;
    }
}

void DXFexport::Vertex(int x, int y)
{
    DXFpoint p(x, y, this);
    Entity("VERTEX");
    Put("10");
    Put(p.X());
    Put("20");
    Put(p.Y());
    Put("30");
    Put("0");
}

void DXFexport::Polyline(const POINT* points, int count)
{
    Entity("POLYLINE");
    // Group 66 announces that vertices follow, and group 70 with 1 closes the outline, so the
    // first point need not be repeated.
    for (const char* line : {"66", "1", "10", "0", "20", "0", "30", "0", "70", "1"}) Put(line);
    // Null points leave a polyline without vertices, still ended properly by SEQEND.
    for (int i = 0; points && i < count; ++i) Vertex(points[i].x, points[i].y);
    Entity("SEQEND");
}

// ---------------------------------------------------------------- services

void DXFexportRectangle(DXFexport* writer, int left, int top, int right, int bottom)
{
    if (writer) writer->Rectangle(RECT{left, top, right, bottom});
}
void DXFexportLine(DXFexport* writer, int x1, int y1, int x2, int y2)
{
    if (writer) writer->Line(x1, y1, x2, y2);
}
void DXFexportPolygon(DXFexport* writer, const POINT* points, int count)
{
    if (writer) writer->Polyline(points, count);
}
void DXFexportText(DXFexport* writer, int x, int y, int height, const char* text)
{
    if (writer) writer->Text(x, y, static_cast<float>(height), RWCString(text ? text : ""));
}

// ---------------------------------------------------------------- command

void ExportObjectDxf(QVObject* object, void* writer)
{
    if (object) object->ExportDxf(static_cast<DXFexport*>(writer));
}

void ExportViewDxf(QVView* view, HWND owner)
{
    if (!view) return;
    QVFileBrowser browser(owner, "DXF Files (*.dxf),*.dxf", "Select File Name", nullptr, "dxf", nullptr, nullptr);
    if (!browser.BrowseForSave()) return;
    try {
        TSize extent = view->Extent();
        // Left and top are 0, so X adds no shift and the extent's height is what Y subtracts from.
        RECT r = {0, 0, extent.cx, extent.cy};
        DXFexport writer(browser.GetFileName(), r, 1.0f);
        view->ApplyToObjects(&ExportObjectDxf, &writer);
        writer.Close();
    } catch (QVerror& e) {
        ShowMessageBox(nullptr, e.text.data(), "File Error", MB_OK);
    }
}

void QVView::ExportDxf()
{
    QVWindow* owner = GetWindow();
    ExportViewDxf(this, owner ? owner->HWindow : nullptr);
}
