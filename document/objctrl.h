// The control object: a pretty object bound to one parameter of the sound
// engine. Dragged, pressed or typed it asks its configuration to set a value;
// it shows only what the engine echoes or the poll brings.
#pragma once
#include "document/objprety.h"

struct TimerAction;

// The bits are saved with the object as one short, so their values must stay as they are.
// ControlButton, ControlShowHide and ControlOnState bring the three strings into use.
enum {
    ControlGesture = 0x01,
    ControlButton = 0x02,
    ControlDepressed = 0x04,
    ControlTyping = 0x08,
    ControlLabel = 0x10,
    ControlUpRev = 0x20,
    ControlShowHide = 0x40,
    ControlOnState = 0x80,
};

// These ids stand in saved documents; a changed number would keep RestoreAttribute from
// recognising the attribute there.
enum {
    AttrControlValue = 1005,
    AttrControlFlags = 1006,
    AttrControlNumber = 2002,
    AttrControlAlgorithm = 2001,
    AttrControlValueText = 6008,
    AttrControlSet = 2010,
    AttrControlChannel = 2011,
    AttrControlPress = 6003,
    AttrControlRelease = 6004,
    AttrControlRepeat = 6005,
    AttrControlLinkId = 2007,
};

enum { PageControl = 0x04, PageControlId = 0x08 };
// A bit of state, not of the flags, though it has the same value as ControlGesture. It is not
// saved or copied.
enum { ControlGesturing = 0x01 };

// The engine id of a parameter: bit 30 for a set, the channel from bit 22,
// the algorithm from bit 8, the control number in the low byte.
unsigned long MakeControlId(unsigned long set, unsigned long channel, unsigned long algorithm, unsigned long control);

// The setters here store their fields and do nothing more: table entries, the watch and redrawing
// are handled by Register, Show and UpdateValue.
class QVControlObject : public QVPrettyObject {
public:
    QVControlObject();
    ~QVControlObject() override;

    static QVCollectable* Creator();
    static void ClassInit();
    static void ClassExit() {}

    short GetShortHand() const override { return 60; }
    QVObject* NewInstance() override { return new QVControlObject; }
    void SaveAttributes(SaveInfo* info) override;
    void RestoreAttribute(short id, RestoreInfo* info) override;
    QVObject* CopyTo(QVObject* other) override;
    void Register(RegisterInfo* info) override;
    void AddToTable(QVRegTable* table) override;
    void Unregister() override;
    void ChangeId(ChangeIdInfo* info) override;
    long GetId(int kind) override;
    void AccessId(IdAccessInfo* info) override;
    void Show() override;
    void Hide() override;
    void Gesture(GestureInfo* info) override;
    void UpdateValue(UpdateValueInfo* info) override;
    void AccessText(TextAccessInfo* info) override;
    bool Query(int code) override;
    const char* GetTypeName() override;
    unsigned long GetPropertyPages() override;
    void GetProperties(QVTabbedPropertyEditor* editor) override;
    void SetProperties(QVTabbedPropertyEditor* editor) override;
    void UpdateSize() override;
    short GetValue() override;
    RWCString GetDisplayText() override;

    // For the automatic up-rev of meters.
    bool HasUpRevStyle();
    void SetUpRev();

    // Computed on each call, so it follows a change to one of the four ids at once. Show and Hide,
    // like Register and Unregister, match up when the ids stay the same between them.
    unsigned long GetControlId() const { return MakeControlId(setId, chanId, algId, controlNumber); }
    short GetRawValue() const { return value; }
    // Stores the value without asking the engine or redrawing.
    void SetRawValue(short v) { value = v; }
    const RWCString& GetValueText() const { return valueText; }
    void SetValueText(const char* s) { valueText = s ? s : ""; }
    unsigned long GetSet() const { return setId; }
    unsigned long GetChannel() const { return chanId; }
    unsigned long GetAlgorithm() const { return algId; }
    unsigned long GetControlNumber() const { return controlNumber; }
    // Numbers out of range (control and channel 0xFF, algorithm 0x3FFF) are
    // refused: false, nothing changed.
    bool SetIds(unsigned long set, unsigned long channel, unsigned long algorithm, unsigned long control);
    unsigned short GetControlFlags() const { return controlFlags; }
    void SetControlFlags(unsigned short f) { controlFlags = f; }
    unsigned short GetState() const { return state; }
    long GestureWidth() const { return gestureWidth; }
    long GestureHeight() const { return gestureHeight; }
    // Holds until the next UpdateSize, which sets both extents again.
    void SetGestureSize(long w, long h)
    {
        gestureWidth = w;
        gestureHeight = h;
    }
    const RWCString& GetPressString() const { return pressString; }
    const RWCString& GetReleaseString() const { return releaseString; }
    const RWCString& GetRepeatString() const { return repeatString; }
    // A null pointer is stored as an empty string.
    void SetStrings(const char* press, const char* release, const char* repeat)
    {
        pressString = press ? press : "";
        releaseString = release ? release : "";
        repeatString = repeat ? repeat : "";
    }
    unsigned long GetLinkId() const { return linkId; }
    void SetLinkId(unsigned long id) { linkId = id; }
    bool IsRepeating() const { return repeatAction != nullptr; }

private:
    // Static because the timer calls a plain function; the argument carries the object.
    static BOOL RepeatProc(void* argument);
    void StopRepeat();
    void Drag(GestureInfo* info);
    // Decides whether the strings are saved, shown in the editor and kept by SetProperties.
    bool HasStrings() const { return (controlFlags & (ControlButton | ControlShowHide | ControlOnState)) != 0; }
    void AddEntries(QVRegTable* t);

    // Last value from the engine, a file or SetRawValue; a drag does not write it.
    short value;
    // Value at the press: the base of each drag step and what cancel sends back.
    short startValue;
    // The display text unless ControlLabel is set; then the caption is shown.
    RWCString valueText;
    unsigned long setId, chanId, algId, controlNumber;
    // Drag distance that covers the whole range at factor 1; zero turns the axis off.
    long gestureWidth, gestureHeight;
    unsigned short controlFlags;
    unsigned short state;
    RWCString pressString, releaseString, repeatString;
    // Not null while a repeat timer runs. The clock deletes the action when RepeatProc answers
    // FALSE; otherwise StopRepeat removes it.
    TimerAction* repeatAction;
    // Zero means no link. Registration enters a nonzero id with this control as its owner.
    unsigned long linkId;
};
