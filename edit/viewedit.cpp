// The view's link of a window's command chain: the command table, device
// insertion (by command, by a drop, from the device menu), the object-kind
// commands and Define Device.
#include "edit/viewedit.h"
#include "document/object.h"
#include "document/qvwfile.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "edit/objmenu.h"
#include "edit/viewshell.h"
#include "link/qvexec.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "qv/winfuncs.h"
#include <memory>

namespace {
// Privilege bits as HasPrivilege expects them. Rows name the bit they need, and the object menu
// and device library ranges require DesignerBit.
const unsigned long DesignerBit = 0x40000000ul;
const unsigned long DeveloperBit = 0x80000000ul;
const int StatusMask = 5;

// Shared by all views. InsertDevice sets it after a successful load, and an empty string means
// that there is no device to reinsert.
RWCString LastDevicePath;

void Status(const char* text) { SetStatus(1, text, SB_IMAGE_NONE, StatusMask, 0); }

// A library folder the user removed, or one the profile names anew, is made
// again, each missing level in turn; what cannot be made shows when the
// file is written.
void MakeFolders(const RWCString& folder)
{
    std::string path = folder.str();
    for (size_t at = path.find('\\', path.size() > 2 && path[1] == ':' ? 3 : 1); at != std::string::npos;
         at = path.find('\\', at + 1))
        ::CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
}

// One row: its action, its enabler and the privilege it needs (0 none).
struct CommandRow {
    unsigned long id;
    unsigned long privilege;
    // A null action makes Execute return false, so the command passes on, while Query still
    // answers for the item.
    void (*action)(QVView& v, unsigned long id);
    // Asked by Query alone. Execute runs the action without it, so an action that depends on the
    // view's state has to test that state itself.
    bool (*enabled)(QVView& v);
    int checkedMode; // -1: no check mark
};

bool Never(QVView&) { return false; }
bool Always(QVView&) { return true; }

void SwitchMode(QVView& v, unsigned long id)
{
    static const int modes[] = {MODE_GESTURE, MODE_WIRE, MODE_EDIT, MODE_PAINT};
    // The id is the index: 600 gives the first mode, 602 gives MODE_EDIT. There is no range check,
    // so only ids 600 to 603 may be bound to this function, and the order must agree with the
    // checkedMode of their rows.
    v.SetMode(modes[id - 600]);
}

// FindRow takes the first match, so an id must appear once. Rows 650 to 657 share one action that
// passes id minus 650, giving 0 to 7. A new command needs a row here to be both executed and
// enabled.
const CommandRow Rows[] = {
    {150, 0, [](QVView& v, unsigned long) { v.CmDuplicate(); }, [](QVView& v) { return v.CanDuplicate(); }, -1},
    {151, 0, [](QVView& v, unsigned long) { v.CmSelectAll(); }, [](QVView& v) { return v.CanSelectAll(); }, -1},
    {152, 0, [](QVView& v, unsigned long) { v.CmEditProperties(); }, [](QVView& v) { return v.CanEditProperties(); },
     -1},
    {153, DesignerBit, [](QVView& v, unsigned long) { v.CmWindowProperties(); },
     [](QVView& v) { return v.CanEditWindowProperties(); }, -1},
    {154, DesignerBit, [](QVView& v, unsigned long) { v.CmWindowPrepare(); },
     [](QVView& v) { return v.CanEditWindowProperties(); }, -1},
    {155, DesignerBit, [](QVView& v, unsigned long) { v.CmWindowUnprepare(); },
     [](QVView& v) { return v.CanEditWindowProperties(); }, -1},
    {158, DesignerBit, [](QVView& v, unsigned long) { v.ExportDxf(); }, &Always, -1},
    {201, DesignerBit, [](QVView& v, unsigned long) { v.DefineDevice(); }, [](QVView& v) { return v.CanDefineDevice(); },
     -1},
    {202, DeveloperBit, [](QVView& v, unsigned long) { AutoDefineDevices(&v); },
     [](QVView& v) { return CanAutoDefineDevices(&v); }, -1},
    {204, DeveloperBit, [](QVView& v, unsigned long) { AutoUpRevMeters(&v); },
     [](QVView& v) { return CanAutoUpRevMeters(&v); }, -1},
    {205, DeveloperBit, [](QVView& v, unsigned long) { AutoNumberDevices(&v); },
     [](QVView& v) { return CanAutoNumberDevices(&v); }, -1},
    {206, DesignerBit, [](QVView& v, unsigned long) { v.ReinsertLastDevice(); },
     [](QVView&) { return QVView::IsLastDeviceSet(); }, -1},
    {450, 0, [](QVView& v, unsigned long) { v.CmGroup(); }, [](QVView& v) { return v.CanGroup(); }, -1},
    {451, 0, [](QVView& v, unsigned long) { v.CmUngroup(); }, [](QVView& v) { return v.CanUngroup(); }, -1},
    {452, 0, [](QVView& v, unsigned long) { v.CmReserved452(); }, &Never, -1},
    {600, 0x1, &SwitchMode, &Always, MODE_GESTURE},
    {601, DesignerBit, &SwitchMode, &Always, MODE_WIRE},
    {602, DesignerBit, &SwitchMode, &Always, MODE_EDIT},
    {603, DesignerBit, &SwitchMode, &Always, MODE_PAINT},
    {650, 0, [](QVView& v, unsigned long id) { v.AlignOrPack((int)(id - 650)); }, [](QVView& v) { return v.CanAlignOrPack(); }, -1},
    {651, 0, [](QVView& v, unsigned long id) { v.AlignOrPack((int)(id - 650)); }, [](QVView& v) { return v.CanAlignOrPack(); }, -1},
    {652, 0, [](QVView& v, unsigned long id) { v.AlignOrPack((int)(id - 650)); }, [](QVView& v) { return v.CanAlignOrPack(); }, -1},
    {653, 0, [](QVView& v, unsigned long id) { v.AlignOrPack((int)(id - 650)); }, [](QVView& v) { return v.CanAlignOrPack(); }, -1},
    {654, 0, [](QVView& v, unsigned long id) { v.AlignOrPack((int)(id - 650)); }, [](QVView& v) { return v.CanAlignOrPack(); }, -1},
    {655, 0, [](QVView& v, unsigned long id) { v.AlignOrPack((int)(id - 650)); }, [](QVView& v) { return v.CanAlignOrPack(); }, -1},
    {656, 0, [](QVView& v, unsigned long id) { v.AlignOrPack((int)(id - 650)); }, [](QVView& v) { return v.CanAlignOrPack(); }, -1},
    {657, 0, [](QVView& v, unsigned long id) { v.AlignOrPack((int)(id - 650)); }, [](QVView& v) { return v.CanAlignOrPack(); }, -1},
    {24322, 0, [](QVView& v, unsigned long) { v.CmCut(); }, [](QVView& v) { return v.CanCut(); }, -1},
    {24323, 0, [](QVView& v, unsigned long) { v.CmCopy(); }, [](QVView& v) { return v.CanCopy(); }, -1},
    {24324, 0, [](QVView& v, unsigned long) { v.CmPaste(); }, [](QVView& v) { return v.CanPaste(); }, -1},
    {24325, 0, [](QVView& v, unsigned long) { v.CmDelete(); }, [](QVView& v) { return v.CanDelete(); }, -1},
    // The system menu's items: the placement modes decide, the window acts.
    {SC_SIZE, 0, nullptr, [](QVView& v) { return v.IsSizeable(); }, -1},
    {SC_MOVE, 0, nullptr, [](QVView& v) { return v.IsMovable(); }, -1},
};

const CommandRow* FindRow(unsigned long id)
{
    for (const CommandRow& r : Rows)
        if (r.id == id) return &r;
    return nullptr;
}

// A row with privilege 0 is open to everyone, and HasPrivilege is not asked.
bool Allowed(const CommandRow& row) { return !row.privilege || HasPrivilege(row.privilege); }

// Loads the device and hands it to Paste mode; placed at once when asked.
void InsertDevice(QVView& view, const char* path, bool place, long x, long y)
{
    QVcursorWait wait;
    Status("Loading Device...");
    // The unique_ptr frees the loaded view on the early return below.
    std::unique_ptr<QVView> loaded(LoadViewFile(path ? path : "", false));
    // A file that holds no object is no device: nothing to remember, to
    // place, nor to let a paste already waiting be placed in its stead.
    if (!loaded || loaded->Objects().isEmpty()) {
        Status("No Device");
        return;
    }
    // From here the device is handed to Paste mode, and this function no longer deletes it.
    QVView* device = loaded.release();
    // Remembered only now, so a failed load leaves the last good device available for Reinsert.
    LastDevicePath = path;
    view.EnterPasteMode(device, "add device");
    // The click is passed on only if Paste mode was really entered; otherwise the coordinates
    // would be used in some other mode. Without place the device waits for the user's own click.
    if (place && GetViewMode() == MODE_PASTE) view.PasteButtonDown(x, y);
}
} // namespace

const RWCString& GetLastDevicePath() { return LastDevicePath; }

// Drops what this layer keeps between commands: the object menu's instance and the last device
// path. Reinsert is disabled until another device is loaded.
void ExitViewCommandLayer()
{
    QVobjectMenu::DeleteInstance();
    LastDevicePath = RWCString();
}

void ResetViewCommandLayer() { ExitViewCommandLayer(); }

bool QVView::Execute(QVUserCommand& command)
{
    // The two id ranges are not in Rows' care. Without the designer privilege they fall through to
    // the table lookup, and an id with no row there returns false.
    if (HasPrivilege(DesignerBit)) {
        if (command.InRange(ObjectMenuFirstId, ObjectMenuEndId)) return ExecuteObjectMenuCommand(command);
        if (command.InRange(3100, 4000)) return ExecuteDeviceLibraryCommand(command);
    }
    const CommandRow* row = FindRow(command.Id());
    // Accelerators pass no menu: each row's bit is tested again here.
    if (!row || !row->action || !Allowed(*row)) return false;
    row->action(*this, command.Id());
    return true;
}

bool QVView::Query(QVUserCommand& command, QVApprover& approver)
{
    if (command.InRange(ObjectMenuFirstId, ObjectMenuEndId) || command.InRange(3100, 4000)) {
        if (command.InRange(ObjectMenuFirstId, ObjectMenuEndId)) QueryObjectMenuCommand(command, approver);
        else QueryDeviceLibraryCommand(command, approver);
        // Comes after the range's own query, because that may have enabled the item; the missing
        // privilege has the last word. The answer is still true, so the item shows disabled.
        if (!HasPrivilege(DesignerBit)) approver.Disable();
        return true;
    }
    const CommandRow* row = FindRow(command.Id());
    if (!row) return false;
    // The privilege is tested first, so the enabler is not called for a user who may not run the
    // command.
    approver.Enable(Allowed(*row) && row->enabled(*this));
    // Only the mode rows carry a check mark; the -1 of the others leaves the mark untouched.
    if (row->checkedMode >= 0) approver.Check(GetViewMode() == row->checkedMode);
    return true;
}

// ---------------------------------------------------------------- devices

void QVView::InsertDeviceAt(const char* path, long x, long y) { InsertDevice(*this, path, true, x, y); }

void QVView::ReinsertLastDevice()
{
    if (LastDevicePath.isNull()) return;
    // A copy is needed because InsertDevice assigns to LastDevicePath from the pointer it is
    // given, which would otherwise point into that same string.
    RWCString path = LastDevicePath;
    InsertDevice(*this, path.data(), false, 0, 0);
}

bool QVView::IsLastDeviceSet() { return !LastDevicePath.isNull(); }

bool QVView::ExecuteDeviceLibraryCommand(QVUserCommand& command)
{
    // The device tree maps the menu id back to a file path. The local string keeps that path alive
    // while InsertDevice uses the pointer.
    RWCString path = TreeDeviceFileForCommand(command.Id());
    InsertDevice(*this, path.data(), false, 0, 0);
    return true;
}

bool QVView::QueryDeviceLibraryCommand(QVUserCommand&, QVApprover& approver)
{
    // Enables without a condition; Query withdraws it afterwards for users without the designer
    // privilege.
    approver.Enable(true);
    return true;
}

// ---------------------------------------------------------------- new objects

bool QVView::ExecuteObjectMenuCommand(QVUserCommand& command)
{
    Status("Adding Object...");
    QVObject* object = nullptr;
    // The menu instance returns the new object through the reference. If it stays null the command
    // still counts as handled, and the status line tells the user.
    QVobjectMenu::Instance().CreateObject(command.Id(), object);
    if (!object) {
        Status("No Object");
        return true;
    }
    AddNewObject(object, "add object");
    return true;
}

bool QVView::QueryObjectMenuCommand(QVUserCommand& command, QVApprover& approver)
{
    return QVobjectMenu::Instance().Query(command, approver);
}

// ---------------------------------------------------------------- Define Device

bool QVView::CanDefineDevice() { return window && !selection.isEmpty() && GetViewMode() == MODE_EDIT; }

void QVView::DefineDevice()
{
    // Declared outside the block so the copy outlives the wait cursor. It is freed on every
    // return, since the device's lasting form is the file.
    std::unique_ptr<QVView> device;
    {
        QVcursorWait wait;
        Status("Define Device...");
        device.reset(CopySelected());
        // Checked before any folder or file is touched, so a failed copy leaves the disk as it
        // was.
        if (!device) {
            Status("Device not defined");
            return;
        }
    }
    RWCString folder = GetDevicePath();
    MakeFolders(folder);
    // The name is appended directly, so GetDevicePath has to supply the closing backslash, which
    // MakeFolders needs as well.
    RWCString path = folder + "New Device.dvc";
    // Adjusts path in place, so the save and the tree entry below must both use path afterwards.
    MakeUniqueFileName(path);
    if (!SaveViewFile(path.data(), device.get(), nullptr)) {
        Status("Device not defined");
        return;
    }
    // The tree is told only after the file was written, and only when it exists. Marking the menu
    // dirty lets the new device appear there too.
    if (TreeViewExists()) {
        TreeAddFile(path.data());
        TreeMarkMenuDirty();
    }
    Status("Device defined");
}
