// Response tables: each window class maps messages and command ids to its own
// member functions. A class's Find looks in its own table, then in its bases'
// tables; what no table maps goes to the window's default procedure.
//
//   class TMyWindow : public TWindow {
//     ...
//     void CmSave();
//     void EvSize(UINT sizeType, const TSize& size);
//     DECLARE_RESPONSE_TABLE(TMyWindow);
//   };
//   DEFINE_RESPONSE_TABLE1(TMyWindow, TWindow)
//     EV_COMMAND(112, CmSave),
//     EV_WM_SIZE,
//   END_RESPONSE_TABLE;
//
// The handlers are called through the object's own type, so a virtual handler
// reaches the most derived override. A handler may call DefaultProcessing() to
// run the default procedure for the message being handled.
#pragma once
#include <windows.h>
#include "platform/tgeometry.h"

// Not a window message: the lookup of a command enabler (EV_COMMAND_ENABLE).
constexpr UINT WM_COMMAND_ENABLE = 0x7F000001u;

// One lookup: the message (and for WM_COMMAND its id, notify code and
// control), and after a successful Find the handler found.
struct TEventInfo {
    // Entry codes for WM_COMMAND: a command (menu, accelerator, button click)
    // or any notification of a control.
    static constexpr UINT CommandCode = 0xFFFFFFFFu;
    static constexpr UINT AnyNotifyCode = 0xFFFFFFFEu;

    explicit TEventInfo(UINT msg, UINT id = 0, UINT code = 0, HWND control = nullptr)
        : Msg(msg), Id(id), Code(code), Control(control) {}

    UINT Msg, Id, Code;
    HWND Control;

    void* Object = nullptr;
    const void* Entry = nullptr;
    LRESULT (*Invoke)(void* object, const void* entry, WPARAM, LPARAM) = nullptr;

    LRESULT Dispatch(WPARAM wp, LPARAM lp) const { return Invoke(Object, Entry, wp, lp); }
};

class TEventHandler {
public:
    virtual ~TEventHandler() {}
    // Looks up the message; on success the found handler is in the info.
    virtual bool Find(TEventInfo&) { return false; }
};

template <class T>
struct TResponseTableEntry {
    using TDispatch = LRESULT (*)(T&, WPARAM, LPARAM);
    UINT Msg;
    UINT Id;
    UINT Code;
    TDispatch Dispatch;

    bool Matches(const TEventInfo& ei) const
    {
        if (Msg != ei.Msg) return false;
        if (Msg == WM_COMMAND) {
            if (Id != ei.Id) return false;
            if (Code == TEventInfo::CommandCode) return !ei.Control || ei.Code == BN_CLICKED;
            if (Code == TEventInfo::AnyNotifyCode) return ei.Control != nullptr;
            return ei.Control && Code == ei.Code;
        }
        if (Msg == WM_COMMAND_ENABLE) return Id == ei.Id;
        return true;
    }
    static LRESULT Invoke(void* object, const void* entry, WPARAM wp, LPARAM lp)
    {
        return static_cast<const TResponseTableEntry*>(entry)->Dispatch(*static_cast<T*>(object), wp, lp);
    }
    static bool Search(const TResponseTableEntry* table, T* object, TEventInfo& ei)
    {
        for (const TResponseTableEntry* e = table; e->Dispatch; ++e)
            if (e->Matches(ei)) {
                ei.Object = object;
                ei.Entry = e;
                ei.Invoke = &Invoke;
                return true;
            }
        return false;
    }
};

#define DECLARE_RESPONSE_TABLE(cls)                                     \
  private:                                                              \
    static const ::TResponseTableEntry<cls> ResponseTable_[];           \
  public:                                                               \
    bool Find(::TEventInfo& ei) override;                               \
  private:                                                              \
    static_assert(true, "")

#define DEFINE_RESPONSE_TABLE_BEGIN_(cls) const ::TResponseTableEntry<cls> cls::ResponseTable_[] = {

#define DEFINE_RESPONSE_TABLE(cls)                                      \
  bool cls::Find(::TEventInfo& ei)                                      \
  { return ::TResponseTableEntry<cls>::Search(ResponseTable_, this, ei); } \
  DEFINE_RESPONSE_TABLE_BEGIN_(cls)

#define DEFINE_RESPONSE_TABLE1(cls, b1)                                 \
  bool cls::Find(::TEventInfo& ei)                                      \
  { return ::TResponseTableEntry<cls>::Search(ResponseTable_, this, ei) || b1::Find(ei); } \
  DEFINE_RESPONSE_TABLE_BEGIN_(cls)

#define DEFINE_RESPONSE_TABLE2(cls, b1, b2)                             \
  bool cls::Find(::TEventInfo& ei)                                      \
  { return ::TResponseTableEntry<cls>::Search(ResponseTable_, this, ei) \
        || b1::Find(ei) || b2::Find(ei); }                              \
  DEFINE_RESPONSE_TABLE_BEGIN_(cls)

#define END_RESPONSE_TABLE {0, 0, 0, nullptr} }

// An entry: message, id, code and the call made on the object.
#define EV_ENTRY_(msg, id, code, call) \
  {(UINT)(msg), (UINT)(id), (UINT)(code), [](auto& self, WPARAM wParam, LPARAM lParam) -> LRESULT { call }}

// Commands (menu items, accelerators, button clicks).
#define EV_COMMAND(id, method) EV_ENTRY_(WM_COMMAND, id, ::TEventInfo::CommandCode, \
  (void)wParam; (void)lParam; self.method(); return 0;)
#define EV_COMMAND_AND_ID(id, method) EV_ENTRY_(WM_COMMAND, id, ::TEventInfo::CommandCode, \
  (void)lParam; self.method((UINT)LOWORD(wParam)); return 0;)
// void method(TCommandEnabler&): asked whether a command is enabled, checked, titled.
#define EV_COMMAND_ENABLE(id, method) EV_ENTRY_(WM_COMMAND_ENABLE, id, 0, \
  (void)wParam; self.method(*reinterpret_cast<::TCommandEnabler*>(lParam)); return 0;)
// Notifications of a child control sent through WM_COMMAND.
#define EV_CHILD_NOTIFY(id, code, method) EV_ENTRY_(WM_COMMAND, id, code, \
  (void)wParam; (void)lParam; self.method(); return 0;)
#define EV_CHILD_NOTIFY_ALL_CODES(id, method) EV_ENTRY_(WM_COMMAND, id, ::TEventInfo::AnyNotifyCode, \
  (void)lParam; self.method((UINT)HIWORD(wParam)); return 0;)
// Any message, uncracked: LRESULT method(WPARAM, LPARAM).
#define EV_MESSAGE(msg, method) EV_ENTRY_(msg, 0, 0, return self.method(wParam, lParam);)

#define EV_VOID_(msg, call) EV_ENTRY_(msg, 0, 0, (void)wParam; (void)lParam; call; return 0;)

// Window messages with their usual handler names and cracked arguments.
#define EV_WM_PAINT            EV_VOID_(WM_PAINT, self.EvPaint())
#define EV_WM_ERASEBKGND       EV_ENTRY_(WM_ERASEBKGND, 0, 0, (void)lParam; return self.EvEraseBkgnd((HDC)wParam) ? 1 : 0;)
#define EV_WM_CREATE           EV_ENTRY_(WM_CREATE, 0, 0, (void)wParam; return self.EvCreate(*(CREATESTRUCTA*)lParam);)
#define EV_WM_CLOSE            EV_VOID_(WM_CLOSE, self.EvClose())
#define EV_WM_DESTROY          EV_VOID_(WM_DESTROY, self.EvDestroy())
#define EV_WM_SIZE             EV_VOID_(WM_SIZE, self.EvSize((UINT)wParam, TSize((short)LOWORD(lParam), (short)HIWORD(lParam))))
#define EV_WM_MOVE             EV_VOID_(WM_MOVE, self.EvMove(TPoint::FromLParam(lParam)))
#define EV_WM_TIMER            EV_VOID_(WM_TIMER, self.EvTimer((UINT)wParam))
#define EV_WM_SETFOCUS         EV_VOID_(WM_SETFOCUS, self.EvSetFocus((HWND)wParam))
#define EV_WM_KILLFOCUS        EV_VOID_(WM_KILLFOCUS, self.EvKillFocus((HWND)wParam))
#define EV_WM_ACTIVATE         EV_VOID_(WM_ACTIVATE, self.EvActivate(LOWORD(wParam), HIWORD(wParam) != 0, (HWND)lParam))
#define EV_WM_ACTIVATEAPP      EV_VOID_(WM_ACTIVATEAPP, self.EvActivateApp(wParam != 0, (DWORD)lParam))
#define EV_WM_MOUSEACTIVATE    EV_ENTRY_(WM_MOUSEACTIVATE, 0, 0, \
  return self.EvMouseActivate((HWND)wParam, LOWORD(lParam), HIWORD(lParam));)
#define EV_WM_MDIACTIVATE      EV_VOID_(WM_MDIACTIVATE, self.EvMDIActivate((HWND)lParam, (HWND)wParam))
#define EV_WM_SYSCOMMAND       EV_VOID_(WM_SYSCOMMAND, self.EvSysCommand((UINT)wParam, TPoint::FromLParam(lParam)))
#define EV_WM_INITMENUPOPUP    EV_VOID_(WM_INITMENUPOPUP, \
  self.EvInitMenuPopup((HMENU)wParam, LOWORD(lParam), HIWORD(lParam) != 0))
#define EV_WM_GETMINMAXINFO    EV_VOID_(WM_GETMINMAXINFO, self.EvGetMinMaxInfo(*(MINMAXINFO*)lParam))
#define EV_WM_HSCROLL          EV_VOID_(WM_HSCROLL, self.EvHScroll(LOWORD(wParam), HIWORD(wParam), (HWND)lParam))
#define EV_WM_VSCROLL          EV_VOID_(WM_VSCROLL, self.EvVScroll(LOWORD(wParam), HIWORD(wParam), (HWND)lParam))
#define EV_WM_SETCURSOR        EV_ENTRY_(WM_SETCURSOR, 0, 0, \
  return self.EvSetCursor((HWND)wParam, LOWORD(lParam), HIWORD(lParam)) ? TRUE : FALSE;)
#define EV_WM_COPYDATA         EV_ENTRY_(WM_COPYDATA, 0, 0, \
  return self.EvCopyData((HWND)wParam, (const COPYDATASTRUCT*)lParam) ? TRUE : FALSE;)
#define EV_WM_DROPFILES        EV_VOID_(WM_DROPFILES, self.EvDropFiles((HDROP)wParam))
#define EV_WM_QUERYNEWPALETTE  EV_ENTRY_(WM_QUERYNEWPALETTE, 0, 0, \
  (void)wParam; (void)lParam; return self.EvQueryNewPalette() ? TRUE : FALSE;)
#define EV_WM_PALETTECHANGED   EV_VOID_(WM_PALETTECHANGED, self.EvPaletteChanged((HWND)wParam))
#define EV_WM_MEASUREITEM      EV_ENTRY_(WM_MEASUREITEM, 0, 0, \
  self.EvMeasureItem((UINT)wParam, *(MEASUREITEMSTRUCT*)lParam); return TRUE;)
#define EV_WM_DRAWITEM         EV_ENTRY_(WM_DRAWITEM, 0, 0, \
  self.EvDrawItem((UINT)wParam, *(DRAWITEMSTRUCT*)lParam); return TRUE;)

#define EV_MOUSE_(msg, method) EV_VOID_(msg, self.method((UINT)wParam, TPoint::FromLParam(lParam)))
#define EV_WM_LBUTTONDOWN      EV_MOUSE_(WM_LBUTTONDOWN, EvLButtonDown)
#define EV_WM_LBUTTONUP        EV_MOUSE_(WM_LBUTTONUP, EvLButtonUp)
#define EV_WM_LBUTTONDBLCLK    EV_MOUSE_(WM_LBUTTONDBLCLK, EvLButtonDblClk)
#define EV_WM_RBUTTONDOWN      EV_MOUSE_(WM_RBUTTONDOWN, EvRButtonDown)
#define EV_WM_RBUTTONUP        EV_MOUSE_(WM_RBUTTONUP, EvRButtonUp)
#define EV_WM_RBUTTONDBLCLK    EV_MOUSE_(WM_RBUTTONDBLCLK, EvRButtonDblClk)
#define EV_WM_MBUTTONDOWN      EV_MOUSE_(WM_MBUTTONDOWN, EvMButtonDown)
#define EV_WM_MBUTTONUP        EV_MOUSE_(WM_MBUTTONUP, EvMButtonUp)
#define EV_WM_MOUSEMOVE        EV_MOUSE_(WM_MOUSEMOVE, EvMouseMove)
// Non-client clicks: hit-test code and screen point.
#define EV_WM_NCLBUTTONDOWN    EV_MOUSE_(WM_NCLBUTTONDOWN, EvNCLButtonDown)
#define EV_WM_NCRBUTTONDOWN    EV_MOUSE_(WM_NCRBUTTONDOWN, EvNCRButtonDown)

// Keys: virtual key (or character), repeat count, the high word of lParam.
#define EV_KEY_(msg, method) EV_VOID_(msg, self.method((UINT)wParam, LOWORD(lParam), HIWORD(lParam)))
#define EV_WM_KEYDOWN          EV_KEY_(WM_KEYDOWN, EvKeyDown)
#define EV_WM_KEYUP            EV_KEY_(WM_KEYUP, EvKeyUp)
#define EV_WM_CHAR             EV_KEY_(WM_CHAR, EvChar)
#define EV_WM_SYSKEYDOWN       EV_KEY_(WM_SYSKEYDOWN, EvSysKeyDown)
#define EV_WM_SYSKEYUP         EV_KEY_(WM_SYSKEYUP, EvSysKeyUp)
