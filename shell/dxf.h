// The DXF writer: a view's objects drawn as the ENTITIES section of an
// AutoCAD drawing (lines, closed polylines, circles and texts on layer 0 at
// z = 0), one view pixel to one drawing unit, y turned to point up.
#pragma once
#include "platform/rwstring.h"
#include <windows.h>
#include <fstream>

class QVObject;
class QVView;

class DXFexport {
public:
    // A point in drawing units.
    class DXFpoint {
    public:
        DXFpoint(int x, int y, DXFexport* writer);
        DXFpoint(float x, float y, DXFexport* writer);
        virtual float X();
        virtual float Y();
        virtual ~DXFpoint() {}

        float x, y;
        DXFexport* writer;
    };

    // Opens (empties or creates) the file and writes the section header. A
    // file that cannot be opened fails every write; Close reports it.
    DXFexport(const char* fileName, const RECT& viewRect, float scale);
    virtual ~DXFexport();
    DXFexport(const DXFexport&) = delete;
    DXFexport& operator=(const DXFexport&) = delete;

    // The end of the section and of the file; QVerror 626 when any write failed.
    virtual void Close();
    virtual void Line(int x1, int y1, int x2, int y2);
    virtual void Line(float x1, float y1, float x2, float y2);
    virtual void Rectangle(const RECT& r);
    virtual void Circle(const POINT& centre, float radius);
    virtual void Circle(int x, int y, float radius);
    // One TEXT entity per line of the text, each 1.2 heights below the one before.
    virtual void Text(int x, int y, float height, const RWCString& text);
    virtual void Vertex(int x, int y);
    // A closed polyline through the points in order (the object model's Polygon).
    virtual void Polyline(const POINT* points, int count);

    float Scale(float length) const { return length * scale; }
    // 0 (left, top), 1 (right, top), 2 (left, bottom), 3 (right, bottom).
    static POINT Corner(const RECT& r, int which);

    // A number as the drawing writes it: 6 significant digits, plain or with a
    // two-digit exponent, no trailing zeros, whatever the C runtime prints.
    static RWCString FormatNumber(double value);

protected:
    void Put(const char* line);
    void Put(double number);
    void Entity(const char* kind);

    std::ofstream out;
    float scale;
    RECT rect;
};

// What the export command applies to each object: its own DXF drawing.
void ExportObjectDxf(QVObject* object, void* writer);
// The export command of a view: asks for the file and writes it, reporting a
// failure in a "File Error" box. The dialog is owned by the given window.
void ExportViewDxf(QVView* view, HWND owner);
