// One view: its objects in z-order (the first lies on top), the selection,
// eight per-layer lists of what the current mode can touch, its window's
// placement, its background, and the configuration and owner it belongs to.
//
// The view core lives in view.cpp; modes, selection and input in
// viewmode.cpp; the mode handlers, the command layer and the window
// operations below are the view-editing layer's (edit/).
#pragma once
#include "document/object.h"
#include "document/qvcolect.h"
#include "link/qvexec.h"
#include "platform/rwcoll.h"
#include "platform/rwstring.h"
#include "platform/tgeometry.h"
#include <windows.h>

class QVObject;
class QVWindow;
class QVConfig;
class QVRegTable;
class UndoObjectBase;
class UndoAlignItem;
class UndoPaintingItem;
class TDC;

enum { ViewLayers = 8, ViewNoMode = 5 };

typedef RWTPtrSlist<QVObject> QVObjectList;

// One call of the painting routine; the rectangle in view units.
struct ViewPaintRequest {
    TDC* dc;
    TDC* memdc; // compatible scratch context for bitmap transfers
    TRect update;
    COLORREF background;
    bool focused;
    bool showGrid;
};

// The rubber band's state; all coordinates in view units.
struct RubberBandInfo {
    long drawn; // the rectangle is on the screen
    long startx, starty;
    long endx, endy;
    long toggle;
};

struct RectifyNodeInfo;
class TypingItem;
class UndoGroupItem;

class QVView : public QVCollectable, public QVExecuter {
public:
    QVView();
    ~QVView() override;
    QVView(const QVView&) = delete;
    QVView& operator=(const QVView&) = delete;

    static QVCollectable* Creator();

    // Persistence.
    void CountForProgress(long* counter) override;
    short GetShortHand() const override { return 1; }
    void SaveAttributes(SaveInfo* info) override;
    void RestoreAttribute(short id, RestoreInfo* info) override;

    // The view command layer (view editing).
    bool Execute(QVUserCommand& command) override;
    bool Query(QVUserCommand& command, QVApprover& approver) override;

    // A copy of the placement, background and objects; no name.
    QVView* Clone();
    void SetName(const char* text);
    RWCString GetName() const { return name; }

    // Configuration and window.
    void Attach(RegisterInfo* info);
    void AddObjectsToTable(QVRegTable* table);
    void Detach();
    void WindowOpened();
    void WindowClosing();
    void AddUndo(UndoObjectBase* undo);

    // Object walks.
    void ForEachObject(QVObjectFunc fn, void* data);
    void ForEachSelected(QVObjectFunc fn, void* data);
    void ForEachVisible(QVObjectFunc fn, void* data);
    void ApplyToObjects(QVObjectFunc fn, void* data);
    void ApplyToObjectsDeep(QVObjectFunc fn, void* data);
    QVObject* FindVisible(QVObjectTest test, void* data);
    QVObject* HitTest(long x, long y);
    void BuildLayerCache();
    void InvalidateLayerCache();

    // Objects in and out; each count is what is left in the caller's list.
    size_t InsertObjects(QVObjectList& list);
    size_t InsertNewObjects(QVObjectList& list);
    size_t InsertEditedObjects(QVObjectList& list);
    size_t RemoveObjects(QVObjectList& list);
    size_t DeleteSelected(QVObjectList& list);
    size_t RemoveDangling(QVObjectList& list);
    void ReinsertObjects(QVObjectList& list, int mode);
    // Objects that RemoveObjects took out, back at their places in the
    // drawing list, in the order they were taken out.
    size_t PutBackObjects(QVObjectList& list);
    QVView* CopySelected();
    void MoveObjectsTo(long x, long y);

    // The drawing's size, computed when needed.
    TSize Extent();
    void InvalidateExtent();

    // With a window: marks the background for repainting and invalidates the
    // rectangle, or repaints it at once. Without one, nothing.
    void InvalidateRect(long left, long top, long right, long bottom);
    void RedrawRect(long left, long top, long right, long bottom);
    void InvalidateAll();
    void UpdateWindow();

    // Painting: the window's paint entry, printing, the painting routine and
    // the feedback of a running operation.
    void Paint(TDC& dc, TDC& memdc, const TRect& update);
    void PaintForPrint(TDC& dc, TDC& memdc, const TRect& rect, bool whiteBackground);
    void PaintObjects(ViewPaintRequest& request);
    void DrawFeedback(TDC* dc);
    DWORD LastPaintTick() const { return lastPaintTick; }
    bool IsBackgroundPending() const { return backgroundPending != 0; }

    // Modes (viewmode.cpp).
    void ChangeMode(int mode);
    void SetMode(int mode) { ChangeMode(mode); }
    void OpenInMode(int mode);

    // Selection.
    void SetSelected(QVObject* object, bool on);
    void Select(QVObject* object);
    void Deselect(QVObject* object);
    void ToggleSelect(QVObject* object);
    void SelectList(QVObjectList& list, bool toggle);
    void ClearSelection();
    void RedrawSelection();
    TRect SelectionBounds();

    bool IsBusy() const { return buttonDown || gesturing || rubberBanding || typing; }
    void CancelGesture();

    // Input from the view window, in view units.
    void ButtonDown(long x, long y);
    void MouseMove(long x, long y);
    void ButtonUp(long x, long y);
    void DoubleClick(long x, long y);
    void GotFocus();
    void LostFocus();

    // The rubber band.
    void BeginRubberBand(long x, long y, bool shift, bool control);
    void TrackRubberBand(long x, long y);
    void EndRubberBand(long x, long y);
    void CancelRubberBand();
    friend void DrawXorRect(QVView* view, TDC* dc);

    // The object whose text and id the status bar shows.
    void ShowObjectId();
    void SetIdObject(QVObject* object);
    void ClearIdObject();

    // View editing: the group of an object in the current mode, the mode
    // handlers, keyboard entry and the view's own window.
    void CollectLinkedObjects(QVObject* object, QVObjectList& list);
    void GestureButtonDown(long x, long y);
    void GestureMouseMove(long x, long y);
    void GestureButtonUp(long x, long y);
    void GestureCancel();
    void GestureDoubleClick(long x, long y);
    static void GestureModeEnter();
    static void GestureModeLeave();
    void WireButtonDown(long x, long y);
    void WireMouseMove(long x, long y);
    void WireButtonUp(long x, long y);
    void WireCancel();
    void WireDoubleClick(long x, long y);
    static void WireModeEnter();
    static void WireModeLeave();
    void WireFeedback(TDC* dc);
    void WireFindTargets(long x, long y);
    void MoveButtonDown(long x, long y);
    void MoveMouseMove(long x, long y);
    void MoveButtonUp(long x, long y);
    void MoveCancel();
    void MoveDoubleClick(long x, long y);
    static void MoveModeEnter();
    static void MoveModeLeave();
    void MoveFeedback(TDC* dc);
    void PasteButtonDown(long x, long y);
    void PasteButtonUp(long x, long y);
    void PasteCancel();
    static void PasteModeEnter();
    static void PasteModeLeave();
    void PaintButtonDown(long x, long y);
    void PaintMouseMove(long x, long y);
    void PaintButtonUp(long x, long y);
    void PaintCancel();
    void PaintDoubleClick(long x, long y);
    static void PaintModeEnter();
    static void PaintModeLeave();
    void TypingCancel();
    void TypingCommit();
    static void TypingChar(QVView* view, UINT character);
    static void TypingArrowKey(QVView* view, UINT key);
    void SelectByArrow(UINT key);
    // The undo of typing (edit/viewtype.cpp) and of grouping (edit/viewgrp.cpp).
    static void RestoreTypedTexts(QVView* view, RWTPtrSlist<TypingItem>& items, int mode);
    void RestoreGroupIds(RWTPtrSlist<UndoGroupItem>& items, int mode);

    // The view's window and its placement (edit/viewwin.cpp). The setters
    // ignore what the fixed modes keep; loading sets the fields as saved.
    void AttachWindow(QVWindow* window);
    void DetachWindow(QVWindow* window);
    void OpenWindow();
    void CloseWindow();
    void SetWindowPosition(long x, long y);
    TPoint GetWindowPosition(long defaultX, long defaultY);
    bool IsMovable() const;
    void SetWindowSize(long w, long h);
    TSize GetStoredWindowSize(long defaultW, long defaultH) const;
    TSize GetMaxWindowSize() const;
    TSize GetWindowSize();
    bool IsSizeable() const;
    void AutoSizeWindow();

    // The view command layer (edit/viewedit.cpp).
    void InsertDeviceAt(const char* path, long x, long y);
    void ReinsertLastDevice();
    static bool IsLastDeviceSet();
    bool ExecuteDeviceLibraryCommand(QVUserCommand& command);
    bool QueryDeviceLibraryCommand(QVUserCommand& command, QVApprover& approver);
    bool ExecuteObjectMenuCommand(QVUserCommand& command);
    bool QueryObjectMenuCommand(QVUserCommand& command, QVApprover& approver);
    void DefineDevice();
    bool CanDefineDevice();

    // The commands of the editing modules the command layer dispatches to.
    void CmDuplicate();
    bool CanDuplicate();
    void CmSelectAll();
    bool CanSelectAll();
    void CmEditProperties();
    bool CanEditProperties();
    void CmWindowProperties();
    bool CanEditWindowProperties();
    void CmWindowPrepare();
    void CmWindowUnprepare();
    void ExportDxf();
    void CmGroup();
    bool CanGroup();
    void CmUngroup();
    bool CanUngroup();
    void CmReserved452();
    void AlignOrPack(int how);
    bool CanAlignOrPack();
    void CmCut();
    bool CanCut();
    void CmCopy();
    bool CanCopy();
    void CmPaste();
    bool CanPaste();
    void CmDelete();
    bool CanDelete();

    // Paste mode (edit/viewpast.cpp): takes a pending set (owning it) or
    // one new object; the undo primitives of insertion and replacement.
    void EnterPasteMode(QVView* pending, const char* label);
    void AddNewObject(QVObject* object, const char* label);
    void RemoveInsertedObject(QVObjectList& list, int flags);
    void SwapReplacedObject(QVObjectList& removeList, QVObjectList& insertList, int flags);

    // Align and pack (edit/viewalin.cpp).
    void RestoreAlignedPositions(RWTPtrSlist<UndoAlignItem>& items, int mode);

    // Edit-mode moving (edit/viewmove.cpp).
    void ApplyMove();
    void MoveObjectsBack(QVObjectList& list, long dx, long dy, int mode);

    // Paint mode (edit/viewpnt.cpp).
    void RestorePainting(RWTPtrSlist<UndoPaintingItem>& items, int mode);
    void RestoreBackground(COLORREF colour, int mode);

    // Window properties (edit/viewwprop.cpp).
    void RestoreWindowPlacement(long w, long h, long x, long y, long position, long size, int mode);
    // The window closed and opened again, reading the placement afresh.
    void RecreateWindow();

    // Nesting (viewnode.cpp): the internal nodes made to match a parent's
    // external nodes, a sink found by its number, and the enclosing views.
    void RectifyNodes(RectifyNodeInfo* info);
    QVObject* FindInternalNode(long number, bool control);
    int Depth() const;
    bool IsInside(const QVView* other) const;

    // State the mode handlers and the window read and set.
    QVObject* OwnerObject() const { return owner; }
    QVWindow* GetWindow() const { return window; }
    // The configuration, as the registration table it is; none outside one.
    QVRegTable* GetTable() const { return config; }
    QVConfig* GetConfig() const;
    const QVObjectList& Objects() const { return objects; }
    const QVObjectList& Selection() const { return selection; }
    const QVObjectList& LayerList(int layer) const;
    bool LayerListsValid() const { return layerListsValid; }
    int LayerListMode() const { return static_cast<int>(layerListMode); }
    bool IsButtonHeld() const { return buttonDown; }
    bool IsModeOperationRunning() const { return gesturing; }
    void SetModeOperationRunning(bool on) { gesturing = on; }
    bool IsRubberBanding() const { return rubberBanding; }
    const RubberBandInfo* RubberBand() const { return rubberdata; }
    bool IsTyping() const { return typing; }
    void SetTyping(bool on) { typing = on; }
    bool HoverSelects() const { return hoverSelect; }
    QVObject* IdObject() const { return idObject; }
    COLORREF GetBackgroundColor() const { return backgroundColor; }
    void SetBackgroundColor(COLORREF colour) { backgroundColor = colour; }
    TPoint WindowPosition() const { return TPoint(windowX, windowY); }
    TSize WindowSize() const { return TSize(windowWidth, windowHeight); }
    long PositionMode() const { return positionMode; }
    void SetPositionMode(long mode) { positionMode = mode; }
    long SizeMode() const { return sizeMode; }
    void SetSizeMode(long mode) { sizeMode = mode; }

protected:
    // A point limited to the window size in size mode 1.
    void LimitPoint(long& x, long& y) const;
    void UnregisterObjects();
    size_t InsertWithIds(QVObjectList& list, bool renumber);
    size_t Admit(QVObjectList& list);

    QVWindow* window;
    QVRegTable* config;
    QVObject* owner;
    unsigned long setid, chanid, algid;
    RWCString name;
    QVObjectList selection;
    QVObjectList layerLists[ViewLayers];
    QVObjectList objects;
    bool layerListsValid;
    bool buttonDown;
    bool gesturing;
    bool rubberBanding;
    bool typing;
    bool hoverSelect;
    long extentWidth, extentHeight;
    long windowX, windowY;
    long positionMode;
    long windowWidth, windowHeight;
    long sizeMode;
    long layerListMode;
    void* gestdata;
    void* wiredata;
    void* movedata;
    RubberBandInfo* rubberdata;
    void* typedata;
    QVObject* idObject;
    COLORREF backgroundColor;
    DWORD lastPaintTick;
    BYTE backgroundPending;
};

// View attribute ids.
enum {
    AttrViewName = 6001,
    AttrViewPosition = 4001,
    AttrViewSize = 4002,
    AttrViewSizeMode = 1017,
    AttrViewPositionMode = 1018,
    AttrViewBackground = 5000,
    AttrViewObject = 8002,
    // Older files only.
    AttrViewFixedSize = 1013,
    AttrViewFixedPosition = 1014,
    AttrViewLimitSize = 4003,
};

// Layers are named "1" to "8".
const char* LayerName(int n);
int LayerByName(const char* name);
typedef void (*LayerNameFunc)(const char* name, void* data);
void EnumLayerNames(LayerNameFunc fn, void* data);
// A layer outside 0..7 counts as the nearest one.
int ClampLayer(int layer);

// Start-up reads "DisableLayerMask" and "InvisibleLayerMask": bit i, layer i.
void SetDisabledLayerMask(unsigned long mask);
bool IsLayerDisabled(int layer);
void SetInvisibleLayerMask(unsigned long mask);
bool IsLayerInvisible(int layer);

COLORREF GetDefaultBackgroundColor();
// Sets it and writes "DefaultBackGroundColor".
void SetDefaultBackgroundColor(COLORREF colour);
// At start-up, without writing.
void ReadDefaultBackgroundColor();
