// Automatic device definition, numbering and up-rev of meters.
#include "edit/viewauto.h"
#include "edit/viewedit.h"
#include "edit/window.h"
#include "config/cfgmgr.h"
#include "config/config.h"
#include "document/classcast.h"
#include "document/objalg.h"
#include "document/objctrl.h"
#include "document/object.h"
#include "document/objparnt.h"
#include "document/qvwfile.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "link/filebrws.h"
#include "link/qvglobal.h"
#include "link/shellsvc.h"
#include "link/sortheap.h"
#include "link/waitbox.h"
#include "link/winhelp.h"
#include "platform/seams.h"
#include "platform/twindow.h"
#include "qv/qvini.h"
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

void Status(const char* text) { SetStatus(1, text, SB_IMAGE_NONE, 5, 0); }

// The window a view's boxes belong to; the main frame stands in for a view
// without one.
TWindow* ViewOwnerWindow(QVView* view)
{
    QVWindow* window = view ? view->GetWindow() : nullptr;
    return window;
}

// Falls back to the main window both when the view has no window and when its window has no
// handle.
HWND ViewOwnerHandle(QVView* view)
{
    TWindow* w = ViewOwnerWindow(view);
    return w && w->HWindow ? w->HWindow : GetMainWindowHandle();
}

// Ends the current definition from any depth; AutoDefiner::Run or AutoDefineAll catches the error
// and shows its text as part of a sentence, so the texts carry no full stop.
[[noreturn]] void DefineFails(const RWCString& text) { throw AutoDefineError{text}; }

// The path as the system resolves it, upper-cased; empty when it cannot.
std::string FullPath(const RWCString& path)
{
    char full[MAX_PATH * 2] = "";
    DWORD n = ::GetFullPathNameA(path.data(), sizeof full, full, nullptr);
    // GetFullPathNameA answers 0 on failure and the size it needs when the buffer is too small, so
    // both cases give the empty string.
    return n && n < sizeof full ? toUpper(RWCString(full)).str() : std::string();
}

RWCString Decimal(long long n) { return RWCString(std::to_string(n)); }

} // namespace

// ======================================================== device definition

const AutoDefineKeyword AutoDefineKeywords[AutoDefineKeywordCount] = {
    {"DefaultLibrary=", AutoKeywordDefault, 0, true, false},
    {"DefaultSubCategory=", AutoKeywordDefault, 1, true, false},
    {"DefaultCategory=", AutoKeywordDefault, 2, true, false},
    {"Library=", AutoKeywordRegion, RegionLibrary, true, false},
    {"SubCategory=", AutoKeywordRegion, RegionSubCategory, true, false},
    {"Category=", AutoKeywordRegion, RegionCategory, true, false},
    {"Device=", AutoKeywordRegion, RegionDevice, true, false},
    {"DefaultRelease=", AutoKeywordRelease, 0, true, true},
    {"IncludeRelease=", AutoKeywordRegion, RegionIncludeRelease, true, true},
    {"ExcludeRelease=", AutoKeywordRegion, RegionExcludeRelease, true, true},
    {"Release=", AutoKeywordRegion, RegionRelease, true, true},
    {"Exclude", AutoKeywordRegion, RegionExclude, false, false},
};

void NamedRegionList::Append(const TRect& r, const RWCString& value)
{
    list.append(new NamedRegion{r.left, r.top, r.right, r.bottom, value});
}

// Operation 0 reads the text, while NumberView writes it back with 2. A null object gives an empty
// text.
RWCString GetObjectText(QVObject* object)
{
    TextAccessInfo info = {0, 0, RWCString()};
    if (object) object->AccessText(&info);
    return info.text;
}

bool ContainsKeyword(const RWCString& text, const char* keyword)
{
    return text.contains(keyword, RWCString::ignoreCase);
}

// Takes what stands between the first two quotes and ignores the rest: Library="Valves" has them
// at 8 and 15, so 15 - 8 - 1 = 6 characters are taken. Empty quotes are refused, which lets an
// empty default mean "not set" in ReadKeywords.
RWCString ParseQuotedValue(const RWCString& text)
{
    size_t open = text.index("\"");
    if (open == RW_NPOS) DefineFails("opening quote expected");
    size_t close = text.index("\"", open + 1);
    if (close == RW_NPOS) DefineFails("closing quote expected");
    if (close == open + 1) DefineFails("unexpected empty quotes");
    return text(open + 1, close - open - 1);
}

// Edges count as inside, so a region contains a rectangle equal to itself.
bool RegionContains(const NamedRegion& g, const TRect& r)
{
    return g.left <= r.left && r.right <= g.right && g.top <= r.top && r.bottom <= g.bottom;
}

// Gives the first match in the order the regions were appended; where a second match would be an
// error, DefineNext checks CountContainingRegions first.
const NamedRegion* FindContainingRegion(const NamedRegionList& list, const TRect& r)
{
    for (const NamedRegion* g : list.Regions())
        if (RegionContains(*g, r)) return g;
    return nullptr;
}

int CountContainingRegions(const NamedRegionList& list, const TRect& r)
{
    int n = 0;
    for (const NamedRegion* g : list.Regions())
        if (RegionContains(*g, r)) ++n;
    return n;
}

// Leaves exactly one backslash at the joint. An empty second part gives "A\", and the next join
// strips that backslash again, so an empty subcategory simply drops out of the path.
RWCString JoinPath(const RWCString& a, const RWCString& b)
{
    std::string head = a.str(), tail = b.str();
    while (!head.empty() && head.back() == '\\') head.pop_back();
    size_t from = tail.find_first_not_of('\\');
    tail = from == std::string::npos ? std::string() : tail.substr(from);
    while (!tail.empty() && tail.back() == '\\') tail.pop_back();
    return RWCString(head + "\\" + tail);
}

// Line breaks become blanks before runs are reduced, so "Pump\r\nA" gives "Pump A". A single
// leading or trailing blank stays.
RWCString CollapseBlanks(const RWCString& text)
{
    std::string out;
    for (char c : text.str()) {
        if (c == '\r' || c == '\n') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return RWCString(out);
}

// Refusing separators, "." and ".." keeps a value to one level of the path. The characters are
// read as unsigned, since bytes above 0x7F would otherwise be negative and fail the control
// character test.
bool IsValidFileNamePart(const RWCString& value)
{
    const std::string& s = value.str();
    if (s.empty() || s == "." || s == "..") return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c)) return false;
    return true;
}

namespace {

// One run of the definition: the keywords read, the candidates, the files.
class AutoDefiner {
public:
    explicit AutoDefiner(QVView* view) : view(view) {}
    bool Run();

private:
    void ReadKeywords();
    void DefineNext();
    void WriteDevice(const RWTValSlist<RWCString>& releases, const RWCString& library, const RWCString& category,
                     const RWCString& subcategory, const RWCString& name);
    void Report(const RWCString& text);

    QVView* view;
    std::unique_ptr<QVcancelWindow> wait;
    NamedRegionList regions[RegionLists];
    RWCString defaults[3]; // library, subcategory, category
    RWTValSlist<RWCString> defaultReleases;
    QVObjectList candidates;
    // The object being worked on when something fails; Report selects it for the user.
    QVObject* culprit = nullptr;
    std::set<std::string> written; // upper-cased paths of this run
    RWCString programDir;
    // Counts files written: one device saved for three releases adds 3.
    long count = 0;
};

bool AutoDefiner::Run()
{
    view->ClearSelection();
    view->SetMode(MODE_EDIT);
    wait.reset(new QVcancelWindow(ViewOwnerWindow(view), 0, "Please Wait", "Auto defining devices"));
    Status("Auto defining devices");
    char dir[MAX_PATH + 1] = "";
    GetExeDirectory(dir, sizeof dir);
    programDir = dir;
    try {
        // All keywords must be read before the first device is defined, because a region or
        // default found late in the object list applies to earlier objects too. A failure in
        // either step stops the run, but files already written stay.
        ReadKeywords();
        culprit = nullptr;
        while (!candidates.isEmpty()) DefineNext();
    } catch (const AutoDefineError& e) {
        Report(e.text);
        return false;
    }
    view->ClearSelection();
    wait.reset();
    Status("");
    Status((Decimal(count) + " devices auto defined.").data());
    return true;
}

void AutoDefiner::ReadKeywords()
{
    QVObjectList objects(view->Objects());
    for (QVObject* o : objects) {
        if (o->Query(QueryIsNode) || o->Query(QueryIsWire)) continue;
        // Set before the text is parsed, so that a bad keyword object is the one Report selects.
        culprit = o;
        RWCString text = GetObjectText(o);
        const AutoDefineKeyword* found = nullptr;
        // The first match wins, so the order of the table matters: a text with "DefaultLibrary="
        // also contains "Library=", and one with "ExcludeRelease=" also contains "Release=" and
        // "Exclude". The longer keyword has to come before those it contains.
        for (const AutoDefineKeyword& k : AutoDefineKeywords)
            if (ContainsKeyword(text, k.keyword)) {
                found = &k;
                break;
            }
        if (!found) {
            candidates.append(o);
            continue;
        }
        RWCString value;
        // Exclude takes no value; its region counts by its bounds alone.
        if (found->quoted) value = ParseQuotedValue(text);
        // Releases are compared as text later, so upper case makes "r2" and "R2" the same release.
        if (found->upper) value.toUpper();
        switch (found->kind) {
        case AutoKeywordDefault:
            if (!defaults[found->slot].isNull())
                DefineFails(RWCString("duplicate definition of ") + found->keyword);
            defaults[found->slot] = value;
            break;
        // Unlike the other defaults, this one may occur several times; the values add up and
        // duplicates are dropped.
        case AutoKeywordRelease:
            if (!defaultReleases.contains(value)) defaultReleases.append(value);
            break;
        // The bounds of the object that carries the keyword are the region itself.
        default: regions[found->slot].Append(o->GetBounds(), value); break;
        }
    }
}

void AutoDefiner::DefineNext()
{
    // Each call takes at least this candidate off the list, which is what ends the loop in Run.
    QVObject* candidate = candidates.removeFirst();
    culprit = candidate;
    TRect r = candidate->GetBounds();
    RWTValSlist<RWCString> releases(defaultReleases);
    RWCString library = defaults[0], subcategory = defaults[1], category = defaults[2];
    RWCString name = GetObjectText(candidate);
    // Tested with the candidate's own bounds, before a device region can replace them. An excluded
    // candidate is dropped without an error.
    if (FindContainingRegion(regions[RegionExclude], r)) return;
    view->ClearSelection();
    view->Select(candidate);

    bool named = false;
    // A device region supplies the name and also replaces the bounds, so from here on release,
    // library and category regions must contain the whole device region, not just the candidate.
    if (const NamedRegion* device = FindContainingRegion(regions[RegionDevice], r)) {
        named = true;
        name = device->value;
        r = TRect(device->left, device->top, device->right, device->bottom);
        // Walks a copy, because the loop removes from candidates. The objects inside the region
        // become part of this device and are not defined again on their own.
        QVObjectList rest(candidates);
        for (QVObject* o : rest)
            if (RegionContains(*device, o->GetBounds())) {
                view->Select(o);
                candidates.remove(o);
            }
    }

    // A Release region replaces the defaults and makes Include and Exclude regions count for
    // nothing. Without one, defaults A and B with an Include of C and an Exclude of A give B and
    // C.
    if (CountContainingRegions(regions[RegionRelease], r)) {
        releases.clear();
        for (const NamedRegion* g : regions[RegionRelease].Regions())
            if (RegionContains(*g, r) && !releases.contains(g->value)) releases.append(g->value);
    } else {
        for (const NamedRegion* g : regions[RegionIncludeRelease].Regions())
            if (RegionContains(*g, r) && !releases.contains(g->value)) releases.append(g->value);
        for (const NamedRegion* g : regions[RegionExcludeRelease].Regions())
            if (RegionContains(*g, r)) releases.remove(g->value);
    }
    if (releases.isEmpty()) DefineFails("device is not assigned to any release");

    struct Level {
        int list;
        RWCString* value;
        const char* multiple;
        const char* none;
    };
    // A null "none" text marks a level that may stay empty, here the subcategory.
    const Level levels[] = {
        {RegionLibrary, &library, "device is assigned to multiple libraries", "device is not assigned to any library"},
        {RegionCategory, &category, "device is assigned to multiple categories",
         "device is not assigned to any category"},
        {RegionSubCategory, &subcategory, "device is assigned to multiple subcategories", nullptr},
    };
    for (const Level& l : levels) {
        int n = CountContainingRegions(regions[l.list], r);
        if (n > 1) DefineFails(l.multiple);
        // One containing region overrides the default; with none the default stands, and more than
        // one was refused above.
        if (n == 1) *l.value = FindContainingRegion(regions[l.list], r)->value;
        if (l.none && l.value->isNull()) DefineFails(l.none);
    }

    if (view->Selection().isEmpty()) DefineFails("unexpected empty selection");
    // Without a device region only one object was passed to Select, so a larger selection means
    // that Select brought in others with it, and there is no single text to name them by.
    if (view->Selection().entries() > 1 && !named)
        DefineFails(RWCString("grouped objects must be identified with a ") + "Device=" + " identifier");
    WriteDevice(releases, CollapseBlanks(library), CollapseBlanks(category), subcategory, CollapseBlanks(name));
}

void AutoDefiner::WriteDevice(const RWTValSlist<RWCString>& releases, const RWCString& library,
                              const RWCString& category, const RWCString& subcategory, const RWCString& name)
{
    // One copy of the selection serves all releases and is freed here, also when a check below
    // throws.
    std::unique_ptr<QVView> copy(view->CopySelected());
    if (!copy) DefineFails("CopySelected failed unexpectedly");

    // Every value becomes a folder or file name below the program folder.
    if (name.strip(RWCString::both).isNull()) DefineFails("device has no name");
    // All parts are checked before the loop that writes, so a bad last release does not leave the
    // device saved for the first ones.
    for (size_t i = 0; i < releases.entries(); ++i)
        if (!IsValidFileNamePart(const_cast<RWTValSlist<RWCString>&>(releases).at(i)))
            DefineFails("not a valid file name: " + const_cast<RWTValSlist<RWCString>&>(releases).at(i));
    for (const RWCString* v : {&category, &library, &name})
        if (!IsValidFileNamePart(*v)) DefineFails("not a valid file name: " + *v);
    if (!subcategory.isNull() && !IsValidFileNamePart(subcategory))
        DefineFails("not a valid file name: " + subcategory);

    for (size_t i = 0; i < releases.entries(); ++i) {
        RWCString release = const_cast<RWTValSlist<RWCString>&>(releases).at(i);
        // A release R2 is skipped when the setting DontBuildR2 is on; it is neither written nor
        // counted.
        if (ReadSettingBool(("DontBuild" + release).data(), false)) continue;
        RWCString path = JoinPath(programDir, release);
        // The three folders from the outside in, kept because CreateDirectoryA makes one level at
        // a time.
        RWCString levels[3];
        levels[0] = path;
        path = JoinPath(path, category);
        levels[1] = path;
        path = JoinPath(path, subcategory);
        levels[2] = path;
        path = JoinPath(path, name);
        // The library shows in the file name unless it contains "Standard": Pump from Valves
        // becomes "Pump Valves.dvc", from a standard library "Pump.dvc".
        if (library.contains("Standard", RWCString::ignoreCase)) path += ".dvc";
        else path += " " + library + ".dvc";
        // The checks above keep the path below the program folder; this one
        // makes sure of it before anything is created.
        std::string base = FullPath(programDir), at = FullPath(path);
        if (base.empty() || at.size() <= base.size() || at.compare(0, base.size(), base) != 0)
            DefineFails("not a valid file name: " + path);
        // The result is ignored because the call also fails for a folder that exists, which is the
        // normal case after the first device.
        for (const RWCString& l : levels) ::CreateDirectoryA(l.data(), nullptr);
        Status(path.data());
        // Polled once per file, before writing. A cancel takes the same way out as an error, so
        // the user gets the error box with "user cancel".
        if (wait && wait->WasCanceled()) DefineFails("user cancel");
        // Two devices with the same name, release and folders would overwrite each other. Only
        // paths of this run count, so files from earlier runs are replaced without complaint.
        if (!written.insert(at).second) DefineFails("device defined twice: " + path);
        if (!SaveViewFile(path.data(), copy.get(), nullptr)) DefineFails("write failed on " + path);
        ++count;
    }
}

// The wait window goes first, so that it does not stand beside the message box.
void AutoDefiner::Report(const RWCString& text)
{
    wait.reset();
    if (culprit) view->Select(culprit);
    Status("");
    Status("Auto define error");
    seam::MessageBeep(MB_OK);
    RWCString message = "The following error occurred while auto defining devices: " + text + ".";
    ShowMessageBox(ViewOwnerHandle(view), message.data(), "Auto Define Device Error", 0x30);
}

} // namespace

bool AutoDefineDevices(QVView* view)
{
    if (!view) return false;
    AutoDefiner run(view);
    return run.Run();
}

bool CanAutoDefineDevices(QVView*) { return true; }

// Stops at the first file that fails. Where AutoDefineDevices was the cause, the user sees its own
// message first and then the one from here.
void AutoDefineAll(TWindow* frame)
{
    HWND owner = frame && frame->HWindow ? frame->HWindow : GetMainWindowHandle();
    try {
        QVFileBrowser browser(owner, "View Files (*.qvw),*.qvw,Device Files (*.dvc),*.dvc,Backup Files (*.bak),*.bak",
                              "Select Source Directory", nullptr, "qvw", "LastViewDirectory", nullptr);
        if (!browser.BrowseForOpen()) DefineFails("no source directory was selected");
        RWCString drive, dir, name, ext;
        // Only the drive and folder of the chosen file are used; every .qvw file there is
        // processed, whichever one was picked.
        SplitPath(browser.GetFileName(), drive, dir, name, ext);
        long files = 0;
        QVfsIterator entries(AddTrailingBackslash(drive + dir), "*.qvw");
        while (entries.Next()) {
            RWCString path = entries.Path();
            QVConfig* config = OpenConfiguration(path.data());
            if (!config) DefineFails("view file load failed on " + path);
            QVView* view = config->GetView();
            if (!view) DefineFails("unexpected null view pointer on " + path);
            if (!AutoDefineDevices(view)) DefineFails("Device auto define failed on " + path);
            // Reached only on success, so a view whose definition failed stays open with the
            // culprit selected.
            config->CloseWindow();
            ++files;
        }
        ShowMessageBox(owner, (Decimal(files) + " files were successfully processed.").data(), "Auto Define All Ok",
                       0x30);
    } catch (const AutoDefineError& e) {
        RWCString message = "The following error occurred while auto defining all devices: " + e.text + ".";
        ShowMessageBox(owner, message.data(), "Auto Define All Error", 0x30);
    }
}

// ================================================================ numbering

NumberingState::NumberingState() : depth(0), current(nullptr)
{
    // A counter that is used before any text sets it therefore reads as 0.
    for (long& c : counters) c = 0;
}

namespace {

[[noreturn]] void NumberingFails(const char* text) { throw NumberingError{RWCString(text)}; }

// Callers add in long long and narrow here, because long has 32 bits on Windows and the sum could
// overflow before it was tested.
long InRange(long long v)
{
    if (v < LONG_MIN || v > LONG_MAX) NumberingFails("number out of range");
    return static_cast<long>(v);
}

// The digits from at; at moves past them. None read as 0.
long ReadDigits(const std::string& s, size_t& at)
{
    long long n = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        n = n * 10 + (s[at] - '0');
        // Tested after every digit, so a long run of digits fails before n itself can overflow.
        if (n > LONG_MAX) NumberingFails("number out of range");
        ++at;
    }
    return static_cast<long>(n);
}

} // namespace

// Replaces each % variable by a number. With A at 3: "%A" writes 3; "%A++" writes 3 and leaves 4;
// "%A+2" writes 5 and leaves 3; "%A+=2" writes 5 and leaves 5; "%A=7" writes 7 and leaves 7.
// Answers whether the text changed.
bool ExpandNumbering(NumberingState& state, RWCString& text)
{
    if (text.isNull()) return false;
    std::string s = text.str();
    bool changed = false;
    size_t p;
    // Searching from the start again is fine, as the inserted number holds no percent sign and
    // each pass removes one. A plain percent sign cannot be kept: "50% full" fails for want of a
    // variable letter.
    while ((p = s.find('%')) != std::string::npos) {
        if (p + 1 >= s.size()) NumberingFails("unexpected end of string after %");
        char letter = s[p + 1];
        // Upper and lower case name the same counter.
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z') NumberingFails("expected variable name");
        long& x = state.counters[letter - 'A'];
        long v = x;
        size_t q = p + 2;
        if (q < s.size()) {
            if (s[q] == '+') {
                if (q + 1 >= s.size()) NumberingFails("unexpected end of string after +");
                char c = s[q + 1];
                if (c == '+') {
                    // Only the counter moves on; v keeps the old value, which is what gets
                    // written.
                    x = InRange(static_cast<long long>(v) + 1);
                    q += 2;
                } else if (c == '=') {
                    if (q + 2 >= s.size()) NumberingFails("unexpected end of string after +=");
                    q += 2;
                    v = InRange(static_cast<long long>(v) + ReadDigits(s, q));
                    x = v;
                } else if (c >= '0' && c <= '9') {
                    q += 1;
                    v = InRange(static_cast<long long>(v) + ReadDigits(s, q));
                } else {
                    NumberingFails("unexpected character after +");
                }
            } else if (s[q] == '=') {
                if (q + 1 >= s.size()) NumberingFails("unexpected end of string after =");
                q += 1;
                // With no digits after the sign this reads 0, so "%A=x" sets the counter to 0 and
                // gives "0x".
                v = ReadDigits(s, q);
                x = v;
            }
        }
        s.replace(p, q - p, std::to_string(v));
        changed = true;
    }
    // The text is assigned only at the end, so an error leaves it whole, though counters changed
    // earlier in it keep their new values.
    if (changed) text = RWCString(s);
    return changed;
}

namespace {

// Select All of the edit commands: every object the mode shows that meets
// the view's area, completed to groups.
struct SelectAllStruct {
    QVObjectList list;
    long left, top, right, bottom;
};

void CollectForSelectAll(QVObject* object, void* data)
{
    SelectAllStruct* all = static_cast<SelectAllStruct*>(data);
    if (object->IntersectsRect(all->left, all->top, all->right, all->bottom)) all->list.append(object);
}

void SelectAllShown(QVView* view)
{
    view->ClearSelection();
    SelectAllStruct all;
    all.left = all.top = 0;
    // Only size mode 1 bounds the area by the window size; otherwise it is open to the right and
    // below.
    if (view->SizeMode() == 1) {
        all.right = view->WindowSize().cx;
        all.bottom = view->WindowSize().cy;
    } else {
        all.right = all.bottom = LONG_MAX;
    }
    view->ForEachVisible(&CollectForSelectAll, &all);
    view->SelectList(all.list, false);
}

} // namespace

// At depth 0 it numbers the current selection; in a child view it selects all that is shown. The
// counters live in the shared state, so numbering runs on through nested views.
void NumberView(QVView* view, NumberingState& state)
{
    if (!view) return;
    view->SetMode(MODE_EDIT);
    if (state.depth > 0) SelectAllShown(view);
    if (view->Selection().isEmpty()) return;
    QVObjectList order(view->Selection());
    // Counters advance from object to object, so this order decides which object gets which
    // number.
    SortByPosition(order, true);
    for (QVObject* o : order) {
        // Kept for AutoNumberDevices, which puts the error mark on this object when an expansion
        // throws.
        state.current = o;
        TextAccessInfo text = {0, 0, RWCString()};
        o->AccessText(&text);
        if (ExpandNumbering(state, text.text)) {
            text.operation = 2;
            o->AccessText(&text);
        }
        if (QVAlgorithmObject* alg = ClassCast<QVAlgorithmObject>(o)) {
            RWCString a = alg->GetAlgorithmText();
            if (ExpandNumbering(state, a)) alg->SetAlgorithmText(a.data());
        }
        // The block's own text comes before its contents, so a "%A=1" in the block sets the start
        // for the objects inside. If the child throws, depth is not restored, but the state ends
        // with the run.
        if (QVParentObject* block = ClassCast<QVParentObject>(o))
            if (QVView* child = block->GetChildView()) {
                ++state.depth;
                NumberView(child, state);
                --state.depth;
            }
    }
    if (state.depth > 0) view->ClearSelection();
}

void AutoNumberDevices(QVView* view)
{
    if (!view) return;
    view->SetMode(MODE_EDIT);
    Status("Numbering Devices...");
    NumberingState state;
    try {
        NumberView(view, state);
    } catch (const NumberingError& e) {
        if (state.current) state.current->SetErrorMark(true);
        RWCString message = "The following error was reported while numbering devices: " + e.text + ".";
        ShowMessageBox(ViewOwnerHandle(view), message.data(), "Auto Number Error", 0x30);
    }
    // Added after an error too, since objects before the failing one already have new texts. Its
    // Undo restores nothing and only tells the user so.
    view->AddUndo(new UndoNotAvailable(view));
    Status("Done");
}

bool CanAutoNumberDevices(QVView*) { return true; }

UndoNotAvailable::UndoNotAvailable(QVView* view) : UndoObject(view, QVObjectList(), "not available", MODE_EDIT) {}

void UndoNotAvailable::Undo()
{
    ShowMessageBox(nullptr, "Sorry, undo was not available for that operation.", "Undo not available", 0x30);
}

// =================================================================== up-rev

UpRevIdSet::UpRevIdSet() : ids(&UpRevIdSet::Hash, 64) {}

// Folds the upper 16 bits into the lower ones, so ids that differ only above still spread:
// 0x00050104 gives 0x00050101.
unsigned UpRevIdSet::Hash(const long& id)
{
    return static_cast<unsigned>(static_cast<int32_t>(id) >> 16 ^ static_cast<int32_t>(id));
}

// First pass: notes the ids of controls that have the up-rev style. Several controls with one id
// make a single entry.
void CollectUpRevId(QVObject* object, void* idSet)
{
    QVControlObject* control = ClassCast<QVControlObject>(object);
    if (control && control->HasUpRevStyle())
        static_cast<UpRevIdSet*>(idSet)->ids.insert(control->GetId(RegKindControl));
}

// Second pass: marks by id alone, so a control without the style is marked too when another with
// the same id has it. This is why collecting must be complete before marking starts.
void MarkUpRev(QVObject* object, void* idSet)
{
    QVControlObject* control = ClassCast<QVControlObject>(object);
    if (control && static_cast<UpRevIdSet*>(idSet)->ids.contains(control->GetId(RegKindControl))) control->SetUpRev();
}

namespace {
struct ImpliedIds {
    const RWTValHashSet<long>* set;
    RWTValSlist<long> noted;
};
void NoteImpliedId(const long& id, void* data)
{
    ImpliedIds* implied = static_cast<ImpliedIds*>(data);
    long algorithm = static_cast<long>(static_cast<unsigned long>(id) & ~0xFFul);
    // Low bytes 1 and 4 under the same upper part imply 2: with 0x1201 and 0x1204 in the set,
    // 0x1202 is noted.
    if ((id & 0xFF) == 1 && implied->set->contains(algorithm | 4)) implied->noted.append(algorithm | 2);
}
} // namespace

void AddImpliedUpRevIds(UpRevIdSet& set)
{
    if (set.ids.isEmpty()) return;
    ImpliedIds implied = {&set.ids, RWTValSlist<long>()};
    set.ids.apply(&NoteImpliedId, &implied);
    // Inserted only after apply has finished, because adding to the hash set while it is being
    // walked could disturb the walk.
    for (size_t i = 0; i < implied.noted.entries(); ++i) set.ids.insert(implied.noted.at(i));
}

void AutoUpRevMeters(QVView* view)
{
    if (!view) return;
    view->SetMode(MODE_EDIT);
    Status("UpReving Devices...");
    UpRevIdSet set;
    view->ApplyToObjectsDeep(&CollectUpRevId, &set);
    // Must stand between the two passes: it needs the full set, and the marking needs the ids it
    // adds.
    AddImpliedUpRevIds(set);
    view->ApplyToObjectsDeep(&MarkUpRev, &set);
    view->AddUndo(new UndoNotAvailable(view));
    Status("Done");
}

bool CanAutoUpRevMeters(QVView*) { return true; }
