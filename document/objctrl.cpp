/*
 * Binds an object on the view to one engine parameter, whose id is packed from set, channel,
 * algorithm and control number. Gestures and typed text go out as configuration calls under that
 * id, and UpdateValue takes in the answer and redraws. Register enters the ids in the table and
 * Show starts the watch; Hide and Unregister undo this and need the same ids and the table still
 * in place. A held button can also own a timer action that points back at the object.
 */
#include "document/objctrl.h"
#include "document/cfgsvc.h"
#include "document/contable.h"
#include "document/editsvc.h"
#include "document/objalg.h"
#include "document/style.h"
#include "link/polltimer.h"
#include "link/qvglobal.h"
#include "qv/qvassert.h"

namespace {
enum {
    IdSet = 102,
    IdChannel = 103,
    IdAlgorithm = 104,
    IdControl = 105,
    IdPress = 106,
    IdRelease = 107,
    IdRepeat = 108,
};

// GetProperties and SetProperties both walk these pairs of check box and flag bit, so a flag added
// here is shown and read back.
const struct {
    unsigned long id;
    unsigned short bit;
} FlagItems[] = {{134, ControlGesture}, {135, ControlButton}, {136, ControlTyping}, {137, ControlLabel},
                 {138, ControlDepressed}, {142, ControlUpRev}, {143, ControlShowHide}, {144, ControlOnState}};

// Top of the range that Drag clamps to, and the largest value a 16-bit short can hold.
const long FullScale = 32767;

// Read at the first press of the run and kept.
DWORD RepeatDelay()
{
    static DWORD delay = static_cast<DWORD>(ReadSettingInt("ControlRepeatDelay", 500));
    return delay;
}

DWORD RepeatPeriod()
{
    static DWORD period = static_cast<DWORD>(ReadSettingInt("ControRepeatPeriod", 100));
    return period;
}
} // namespace

// A nonzero set, channel 1, algorithm 2 and control 3 give 0x40000000 | 0x400000 | 0x200 | 3 =
// 0x40400203. The set adds just its bit, so two different nonzero sets share one id. The masks
// keep an oversized number out of the neighbouring field.
unsigned long MakeControlId(unsigned long set, unsigned long channel, unsigned long algorithm, unsigned long control)
{
    return (set ? 0x40000000UL : 0) | ((channel & MaxChannelId) << 22) | ((algorithm & MaxAlgorithmId) << 8) |
           (control & MaxControlNumber);
}

QVControlObject::QVControlObject()
    : value(0), startValue(0), setId(0), chanId(0), algId(0), controlNumber(0), gestureWidth(255),
      gestureHeight(255), controlFlags(0), state(0), repeatAction(nullptr), linkId(0)
{
}

// The timer action holds a bare pointer to this object, so it must be gone before the memory is.
QVControlObject::~QVControlObject() { StopRepeat(); }

QVCollectable* QVControlObject::Creator() { return new QVControlObject; }

void QVControlObject::ClassInit() { RegisterShortHand(60, &Creator, "Control"); }

bool QVControlObject::SetIds(unsigned long set, unsigned long channel, unsigned long algorithm, unsigned long control)
{
    if (channel > MaxChannelId || algorithm > MaxAlgorithmId || control > MaxControlNumber) return false;
    setId = set;
    chanId = channel;
    algId = algorithm;
    controlNumber = control;
    return true;
}

void QVControlObject::SaveAttributes(SaveInfo* info)
{
    // In value mode the caption carries the value text as well.
    if (!(controlFlags & ControlLabel)) caption = valueText;
    QVPrettyObject::SaveAttributes(info);
    SaveShortAttr(info, AttrControlValue, value);
    // On reading, the flags clear either the caption or the value text. They are therefore written
    // before the value text, which a label would otherwise lose.
    SaveShortAttr(info, AttrControlFlags, static_cast<short>(controlFlags));
    SaveLongAttr(info, AttrControlNumber, static_cast<long>(controlNumber));
    SaveLongAttr(info, AttrControlAlgorithm, static_cast<long>(algId));
    SaveTextAttr(info, AttrControlValueText, valueText);
    if (setId) SaveLongAttr(info, AttrControlSet, static_cast<long>(setId));
    if (chanId) SaveLongAttr(info, AttrControlChannel, static_cast<long>(chanId));
    // Strings set without one of the flags in HasStrings are not saved.
    if (HasStrings()) {
        if (!pressString.isNull()) SaveTextAttr(info, AttrControlPress, pressString);
        if (!releaseString.isNull()) SaveTextAttr(info, AttrControlRelease, releaseString);
        if (!repeatString.isNull()) SaveTextAttr(info, AttrControlRepeat, repeatString);
    }
    if (linkId) SaveLongAttr(info, AttrControlLinkId, static_cast<long>(linkId));
}

void QVControlObject::RestoreAttribute(short id, RestoreInfo* info)
{
    PRECONDITION(info);
    // A field wider than its bits would address another parameter.
    auto bounded = [info](unsigned long limit) {
        // A negative number becomes a very large unsigned one here, so -1 fails the limit too.
        unsigned long n = static_cast<unsigned long>(RestoreLong(info));
        if (n > limit) throw FileError(FileError::Corrupt);
        return n;
    };
    switch (id) {
    case AttrControlValue: value = RestoreShort(info); break;
    case AttrControlAlgorithm: algId = bounded(MaxAlgorithmId); break;
    case AttrControlNumber: controlNumber = bounded(MaxControlNumber); break;
    case AttrControlChannel: chanId = bounded(MaxChannelId); break;
    case AttrControlSet: setId = static_cast<unsigned long>(RestoreLong(info)); break;
    case AttrControlLinkId: linkId = static_cast<unsigned long>(RestoreLong(info)); break;
    case AttrControlPress: pressString = RestoreText(info); break;
    case AttrControlRelease: releaseString = RestoreText(info); break;
    case AttrControlRepeat: repeatString = RestoreText(info); break;
    case AttrControlValueText: valueText = RestoreText(info); break;
    // The mode is not known until the flags arrive, so the caption is taken as value text too; the
    // flags case then drops the one that does not belong.
    case AttrPrettyCaption:
        QVPrettyObject::RestoreAttribute(id, info);
        valueText = caption;
        break;
    case AttrControlFlags:
        controlFlags = static_cast<unsigned short>(RestoreShort(info));
        if (controlFlags & ControlLabel) valueText = "";
        else caption = "";
        break;
    default: QVPrettyObject::RestoreAttribute(id, info);
    }
}

// State, start value, gesture extents and timer action stay the target's own. The running timer's
// argument is this object, so a shared pointer would let the copy stop a timer that is not its
// own.
QVObject* QVControlObject::CopyTo(QVObject* other)
{
    QVPrettyObject::CopyTo(other);
    QVControlObject* c = dynamic_cast<QVControlObject*>(other);
    PRECONDITION(c != NULL);
    if (!c || c == this) return other;
    c->value = value;
    c->valueText = valueText;
    c->setId = setId;
    c->chanId = chanId;
    c->algId = algId;
    c->controlNumber = controlNumber;
    c->controlFlags = controlFlags;
    c->pressString = pressString;
    c->releaseString = releaseString;
    c->repeatString = repeatString;
    c->linkId = linkId;
    return other;
}

// The control is a referrer of its set, algorithm and parameter but the owner of its link id. The
// parameter is entered under the whole packed id, not the bare control number. A zero id makes no
// entry.
void QVControlObject::AddEntries(QVRegTable* t)
{
    if (!t) return;
    if (setId) t->AddReferrer(RegKindVirtualSet, static_cast<long>(setId), this);
    if (algId) t->AddReferrer(RegKindAlgorithm, static_cast<long>(algId), this);
    if (controlNumber) t->AddReferrer(RegKindControl, static_cast<long>(GetControlId()), this);
    if (linkId) t->AddOwner(RegKindLink, static_cast<long>(linkId), this);
}

// The base call comes first because it sets the table used below. A nonzero id from the context
// replaces the control's own: with own channel 3, a context channel of 5 gives 5 and one of 0
// keeps 3. The ids must be final before AddEntries, since Unregister looks entries up by the ids
// held then.
void QVControlObject::Register(RegisterInfo* info)
{
    QVPrettyObject::Register(info);
    if (!info) return;
    // Inside a block's child view the block's ids are the control's.
    if (info->setid) setId = info->setid;
    if (info->chanid) chanId = info->chanid & MaxChannelId;
    if (info->algid) algId = info->algid & MaxAlgorithmId;
    AddEntries(table);
}

void QVControlObject::AddToTable(QVRegTable* t)
{
    QVPrettyObject::AddToTable(t);
    AddEntries(t);
}

// Takes out what AddEntries put in, so the two must change together. This runs before the base
// call, because QVObject::Unregister clears the table pointer.
void QVControlObject::Unregister()
{
    if (registered && table) {
        if (setId) table->RemoveReferrer(RegKindVirtualSet, static_cast<long>(setId), this);
        if (algId) table->RemoveReferrer(RegKindAlgorithm, static_cast<long>(algId), this);
        if (controlNumber) table->RemoveReferrer(RegKindControl, static_cast<long>(GetControlId()), this);
        if (linkId) table->RemoveOwner(RegKindLink, static_cast<long>(linkId), this);
    }
    StopRepeat();
    QVPrettyObject::Unregister();
}

// The roles match those in AddEntries: referrer (0) for set and algorithm, owner (1) for the link.
// A new algorithm id also changes the engine id, which is computed from the fields.
void QVControlObject::ChangeId(ChangeIdInfo* info)
{
    PRECONDITION(info != NULL);
    if (!info) return;
    unsigned long old = static_cast<unsigned long>(info->oldid), now = static_cast<unsigned long>(info->newid);
    if (info->kind == RegKindVirtualSet && info->role == 0 && old == setId) setId = now;
    else if (info->kind == RegKindAlgorithm && info->role == 0 && old == algId) algId = now & MaxAlgorithmId;
    else if (info->kind == RegKindLink && info->role == 1 && old == linkId) linkId = now;
    else QVPrettyObject::ChangeId(info);
}

long QVControlObject::GetId(int kind)
{
    switch (kind) {
    case RegKindVirtualSet: return static_cast<long>(setId);
    case RegKindAlgorithm: return static_cast<long>(algId);
    case RegKindControl: return static_cast<long>(GetControlId());
    case RegKindLink: return static_cast<long>(linkId);
    default: return QVPrettyObject::GetId(kind);
    }
}

void QVControlObject::AccessId(IdAccessInfo* info)
{
    PRECONDITION(info);
    if (!info) return;
    if (info->which != 0) {
        QVPrettyObject::AccessId(info);
        return;
    }
    info->oldid = static_cast<long>(linkId);
    if (info->operation != 1) return;
    bool move = registered && table && ConfigOfTable(table);
    // The old entry must go while linkId still holds the old number; the new one follows once the
    // field has changed.
    if (move && linkId) table->RemoveOwner(RegKindLink, static_cast<long>(linkId), this);
    linkId = static_cast<unsigned long>(info->newid);
    if (move && linkId) table->AddOwner(RegKindLink, static_cast<long>(linkId), this);
}

void QVControlObject::Show()
{
    // Taken before the base call, which sets shown. It keeps a second Show from starting the watch
    // again.
    bool showing = registered && !shown;
    QVPrettyObject::Show();
    if (!showing) return;
    QVConfig* config = ConfigOfTable(table);
    PRECONDITION(config != NULL);
    if (!config) return;
    ConfigWatchId(config, GetControlId());
    if ((controlFlags & ControlShowHide) && !pressString.isNull())
        ConfigSetString(config, GetControlId(), pressString.data());
}

// The configuration is fetched and the release string sent while the object is still shown; the
// base call then hides it and the watch ends last. QVObject::Unregister calls Hide before it
// clears the table, so an object taken out while visible also passes through here.
void QVControlObject::Hide()
{
    bool hiding = registered && shown;
    QVConfig* config = hiding ? ConfigOfTable(table) : nullptr;
    if (config && (controlFlags & ControlShowHide) && !releaseString.isNull())
        ConfigSetString(config, GetControlId(), releaseString.data());
    QVPrettyObject::Hide();
    if (config) ConfigUnwatchId(config, GetControlId());
}

// Without a timer this does nothing, so release, cancel, Unregister and the destructor need not
// ask first.
void QVControlObject::StopRepeat()
{
    if (!repeatAction) return;
    RemoveTimerAction(repeatAction);
    repeatAction = nullptr;
}

BOOL QVControlObject::RepeatProc(void* argument)
{
    QVControlObject* c = static_cast<QVControlObject*>(argument);
    if (!c) return FALSE;
    QVConfig* config = c->registered ? ConfigOfTable(c->table) : nullptr;
    // Checked at every tick, since flags, strings or registration may have changed while the
    // button was held. Clearing repeatAction keeps a later StopRepeat from removing an action the
    // clock has already deleted.
    if (!(c->controlFlags & ControlButton) || !c->repeatAction || c->repeatString.isNull() || !config) {
        // The clock deletes the action on this answer.
        c->repeatAction = nullptr;
        return FALSE;
    }
    ConfigSetString(config, c->GetControlId(), c->repeatString.data());
    return TRUE;
}

// Computes from startValue each time instead of adding to the last result, so dx and dy must be
// the whole distance since the press. Example with factor 1, extent 255, start 10000, dx 51 and dy
// 0: h = 51 * 32767 / 255 = 6553.4, x = 16553.4, and 16553 is sent. A positive dy lowers the
// value. Gesture has already checked the factor and the configuration.
void QVControlObject::Drag(GestureInfo* info)
{
    if (!(controlFlags & ControlGesture)) return;
    const double k = static_cast<double>(FullScale / info->factor);
    // A zero extent switches its axis off and avoids a division by zero.
    double h = gestureWidth ? info->dx * k / gestureWidth : 0.0;
    double v = gestureHeight ? info->dy * k / gestureHeight : 0.0;
    double x = startValue + h - v;
    // Clamped while still a double, so the cast to short cannot overflow: 40000 becomes 32767 and
    // -5 becomes 0.
    if (x >= FullScale) x = FullScale;
    if (x < 0) x = 0;
    short wanted = static_cast<short>(static_cast<long>(x));
    // The value itself changes only with the echo.
    if (wanted != value) ConfigSetValue(ConfigOfTable(table), GetControlId(), wanted);
}

// One gesture runs from press (0) through drags (1) to release (2) or cancel (3). The
// ControlGesturing bit records an accepted press; a second press, or a drag, release or cancel
// without one, is ignored.
void QVControlObject::Gesture(GestureInfo* info)
{
    PRECONDITION(info != NULL);
    QVConfig* config = ConfigOfTable(table);
    PRECONDITION(config != NULL);
    if (!info || !config) return;
    PRECONDITION(info->factor > 0);
    if (info->factor <= 0) return;
    const struct {
        bool gesturing;
    } s = {(state & ControlGesturing) != 0};
    const bool gesturing = s.gesturing;
    const bool button = (controlFlags & ControlButton) != 0;
    switch (info->operation) {
    case 0:
        PRECONDITION(!s.gesturing);
        if (gesturing) return;
        state |= ControlGesturing;
        if (controlFlags & ControlGesture) startValue = value;
        if (button) {
            if (!pressString.isNull()) ConfigSetString(config, GetControlId(), pressString.data());
            // The repeatAction test keeps the control to one timer.
            if (!repeatString.isNull() && !repeatAction) {
                DWORD delay = RepeatDelay();
                repeatAction = AddTimerAction(&RepeatProc, this, delay, RepeatPeriod());
            }
            if (controlFlags & ControlDepressed) Invalidate();
        }
        break;
    case 1:
        PRECONDITION(s.gesturing);
        if (!gesturing) return;
        Drag(info);
        break;
    case 2:
        PRECONDITION(s.gesturing);
        if (!gesturing) return;
        // The release position counts as a last drag, so movement since the previous drag message
        // is not lost.
        Drag(info);
        if (button) {
            if (controlFlags & ControlDepressed) Invalidate();
            if (!releaseString.isNull()) ConfigSetString(config, GetControlId(), releaseString.data());
            StopRepeat();
        }
        state &= static_cast<unsigned short>(~ControlGesturing);
        break;
    case 3:
        PRECONDITION(s.gesturing);
        if (!gesturing) return;
        // Cancel asks the engine to go back to the value from the press. A button still sends its
        // release string, so the press is not left without its counterpart.
        if (controlFlags & ControlGesture) ConfigSetValue(config, GetControlId(), startValue);
        if (button) {
            if (!releaseString.isNull()) ConfigSetString(config, GetControlId(), releaseString.data());
            StopRepeat();
        }
        state &= static_cast<unsigned short>(~ControlGesturing);
        break;
    default: break;
    }
}

// A value asked for by Drag takes effect here. A message must have kind 2, word 0 and this
// control's exact id; others go to the base class.
void QVControlObject::UpdateValue(UpdateValueInfo* info)
{
    PRECONDITION(info != NULL);
    if (!info) return;
    if (info->kind != 2 || info->id != static_cast<long>(GetControlId()) || info->word != 0) {
        QVPrettyObject::UpdateValue(info);
        return;
    }
    bool changed = false, resize = false;
    if (info->value != static_cast<long>(value)) {
        value = static_cast<short>(info->value & 0xFFFF);
        changed = true;
    }
    // The text is kept in either mode, but a label does not show it, so no redraw is needed there
    // unless ControlOnState makes GetValue depend on it.
    if (info->text != valueText) {
        valueText = info->text;
        if (!(controlFlags & ControlLabel) || (controlFlags & ControlOnState)) changed = resize = true;
    }
    if (resize) UpdateSize();
    if (!changed) return;
    if (controlFlags & ControlUpRev) Repaint();
    else Invalidate();
}

void QVControlObject::AccessText(TextAccessInfo* info)
{
    PRECONDITION(info != NULL);
    if (!info) return;
    if (info->which != 1) {
        QVPrettyObject::AccessText(info);
        return;
    }
    switch (info->operation) {
    case 0:
        // A labelled control with a set and a control number but neither channel nor algorithm
        // answers with its caption, if it has one; otherwise the value text is given.
        if (setId && !chanId && !algId && controlNumber && (controlFlags & ControlLabel) && !caption.isNull())
            info->text = caption;
        else
            info->text = valueText;
        break;
    case 2: {
        QVConfig* config = ConfigOfTable(table);
        PRECONDITION(config != NULL);
        if (!config) return;
        // With a control number, valueText stays as it is until UpdateValue brings the answer.
        // With number 0 there is no parameter to ask, so the text is stored directly as in case 1.
        if (controlNumber) {
            // The text changes only through the engine's answer.
            ConfigSetString(config, GetControlId(), info->text.data());
            return;
        }
    }
        // fall through
    case 1:
        valueText = info->text;
        UpdateSize();
        Invalidate();
        break;
    default: break;
    }
}

bool QVControlObject::Query(int code)
{
    const bool sends = (controlFlags & (ControlGesture | ControlButton | ControlTyping)) != 0;
    switch (code) {
    case QueryAcceptsGesture: return (controlFlags & (ControlGesture | ControlButton)) != 0;
    case QueryIsTextEditable: return (controlFlags & ControlLabel) ? QVPrettyObject::Query(code) : false;
    case QueryIsValueEditable: return (controlFlags & ControlTyping) != 0;
    case QueryHasValue:
    case QueryIsValueControl: return sends;
    case QuerySendValue: {
        QVConfig* config = registered ? ConfigOfTable(table) : nullptr;
        if (!config || !sends) return false;
        ConfigSetString(config, GetControlId(), valueText.data());
        return true;
    }
    case QueryHasLinkId: return linkId != 0;
    // A nonzero algorithm id without an owner in the table makes the control an orphan. The mark
    // is set or cleared to match, so a repeated check also removes a mark that no longer applies.
    case QueryCheckConnections:
    case QueryCheckParameter: {
        QVConfig* config = ConfigOfTable(table);
        bool orphan = algId != 0 && config && !table->HasOwners(RegKindAlgorithm, static_cast<long>(algId));
        SetOrphanMark(orphan);
        return orphan;
    }
    default: return QVPrettyObject::Query(code);
    }
}

// A held button with ControlDepressed reports -1, a value Drag cannot produce, ahead of the other
// cases. With ControlOnState the text decides: press string "On" and value text "ON" match
// regardless of case and give 32767, a different text gives 0.
short QVControlObject::GetValue()
{
    if ((state & ControlGesturing) && (controlFlags & ControlButton) && (controlFlags & ControlDepressed)) return -1;
    if (controlFlags & ControlOnState)
        return valueText.compareTo(pressString, RWCString::ignoreCase) == 0 ? static_cast<short>(FullScale) : 0;
    return value;
}

RWCString QVControlObject::GetDisplayText() { return (controlFlags & ControlLabel) ? caption : valueText; }

// The style's extent becomes the drag distance for the full range. With a width of 100, a dx of 50
// at factor 1 moves the value by 16383.5, half the range.
void QVControlObject::UpdateSize()
{
    QVPrettyObject::UpdateSize();
    if ((flags & PrettyStyle) && style) {
        TSize travel = style->GetExtent();
        gestureWidth = travel.cx;
        gestureHeight = travel.cy;
    } else {
        gestureWidth = 255;
        gestureHeight = 255;
    }
}

bool QVControlObject::HasUpRevStyle() { return style && style->GetUpRev() != 0; }

void QVControlObject::SetUpRev() { controlFlags |= ControlUpRev; }

const char* QVControlObject::GetTypeName() { return "Control"; }

unsigned long QVControlObject::GetPropertyPages()
{
    return QVPrettyObject::GetPropertyPages() | PageControl | PageControlId;
}

void QVControlObject::GetProperties(QVTabbedPropertyEditor* editor)
{
    QVPrettyObject::GetProperties(editor);
    TabbedEditorAddULong(editor, IdSet, setId);
    TabbedEditorAddULong(editor, IdChannel, chanId);
    TabbedEditorAddULong(editor, IdAlgorithm, algId);
    TabbedEditorAddULong(editor, IdControl, controlNumber);
    for (const auto& f : FlagItems) TabbedEditorAddCheck(editor, f.id, (controlFlags & f.bit) != 0);
    if (HasStrings()) {
        TabbedEditorAddString(editor, IdPress, pressString);
        TabbedEditorAddString(editor, IdRelease, releaseString);
        TabbedEditorAddString(editor, IdRepeat, repeatString);
    }
}

void QVControlObject::SetProperties(QVTabbedPropertyEditor* editor)
{
    QVPrettyObject::SetProperties(editor);
    // A number out of its field keeps the old one.
    auto field = [editor](unsigned long id, unsigned long old, unsigned long limit) {
        unsigned long n = TabbedEditorGetULong(editor, id, old);
        return n > limit ? old : n;
    };
    setId = TabbedEditorGetULong(editor, IdSet, setId);
    chanId = field(IdChannel, chanId, MaxChannelId);
    algId = field(IdAlgorithm, algId, MaxAlgorithmId);
    controlNumber = field(IdControl, controlNumber, MaxControlNumber);
    // The flags are read before the strings because HasStrings below looks at the new flags.
    for (const auto& f : FlagItems) {
        if (TabbedEditorGetCheck(editor, f.id, (controlFlags & f.bit) != 0)) controlFlags |= f.bit;
        else controlFlags &= static_cast<unsigned short>(~f.bit);
    }
    // Once no flag in HasStrings is left, the three strings are emptied, so they do not come back
    // if a flag is set later.
    if (HasStrings()) {
        pressString = TabbedEditorGetString(editor, IdPress, pressString);
        releaseString = TabbedEditorGetString(editor, IdRelease, releaseString);
        repeatString = TabbedEditorGetString(editor, IdRepeat, repeatString);
    } else {
        pressString = releaseString = repeatString = "";
    }
}
