// Makes the example of a new installation in a staging folder, laid out as
// the program folder: a small device library under "Devices\", a view made
// of its devices under "Views\", and the cinema personality's configuration
// under "System\" with its preset files and default settings, all written by
// the program's own classes. The build puts them into the program folder
// afterwards. Run by the build from its own folder; the staging folder is
// "..\example\" beside it, the program folder "..\program\", whose pictures
// and font it uses and whose profile gets the cinema processor's port.
//   makeexample
#include "config/cfgopts.h"
#include "config/cfgscn.h"
#include "config/compinfo.h"
#include "config/config.h"
#include "document/bitmap.h"
#include "document/block.h"
#include "document/font.h"
#include "document/objalg.h"
#include "document/objctrl.h"
#include "document/objprety.h"
#include "document/objwire.h"
#include "document/qvcolect.h"
#include "document/qvwfile.h"
#include "document/style.h"
#include "document/view.h"
#include "document/viewmode.h"
#include "engine/dpuengine.h"
#include "link/dpulink.h"
#include "link/dpustub.h"
#include "link/qvglobal.h"
#include "platform/seams.h"
#include "qv/qverror.h"
#include "qv/qvini.h"
#include "qv/rpc.h"
#include "qv/rpcdpu.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const Fader = "fader - normal";
const char* const Knob = "knob - normal";
const char* const Meter = "meter - level(tri-color)";
const char* const ShortMeter = "meter - level(tri-color), 1/2 len";
const char* const Library[] = {"Inputs and Outputs", "Processing"};
// The example's engine settings, and the time its preset files carry into
// the cinema archive, so that both builds lay down the same bytes.
const uint32_t SampleRate = 48000;
const SYSTEMTIME Made = {2000, 1, 6, 1, 12, 0, 0, 0};

struct Failure {
    std::string text;
};

void Fail(const std::string& text) { throw Failure{text}; }

// ---------------------------------------------------------------- devices

struct LibraryControl {
    const char* caption;
    const char* style;
    unsigned long number;
    const char* value;
};

struct LibraryDevice {
    const char* folder;
    const char* name;
    const char* algorithm;
    long audioIn, audioOut;
    COLORREF colour;
    std::vector<LibraryControl> controls;
};

// Palette colours: light green for the ends of a chain, light cyan between.
const COLORREF Ends = 0x0280FF80, Between = 0x02FFFF80;

const std::vector<LibraryDevice>& Devices()
{
    static const std::vector<LibraryDevice> devices = {
        {Library[0], "Input", "INPUT %o", 0, 1, Ends, {{"Trim", Knob, 1, "16384"}}},
        {Library[0], "Output", "OUTPUT %i", 1, 0, Ends, {{"Level", Fader, 1, "24576"}}},
        {Library[1], "Gain", "GAIN", 1, 1, Between, {{"Level", Fader, 1, "16384"}}},
        {Library[1], "Mixer", "MIXER %i %o", 2, 1, Between,
         {{"Left", Fader, 1, "16384"}, {"Right", Fader, 2, "16384"}}},
        {Library[1], "Meter", "METER", 1, 0, Between, {{"Level", Meter, 1, "0"}}},
    };
    return devices;
}

QVStyle* StyleNamed(const char* name)
{
    int number = StyleNumberByName(name);
    if (number <= 0) Fail(std::string("no control style ") + name);
    return GetStyle(number);
}

QVControlObject* Control(const char* style, unsigned long algorithm, unsigned long number, const char* value,
                         long x, long y)
{
    QVControlObject* c = new QVControlObject;
    c->SetFlags(PrettyStyle);
    c->SetStyle(StyleNamed(style));
    bool meter = std::string(style).compare(0, 5, "meter") == 0;
    c->SetControlFlags(static_cast<unsigned short>(meter ? ControlUpRev : ControlGesture | ControlTyping));
    c->SetIds(0, 0, algorithm, number);
    c->SetRawValue(static_cast<short>(std::atoi(value)));
    c->SetValueText(value);
    c->UpdateSize();
    c->Place(x, y);
    return c;
}

QVPrettyObject* Label(const char* text, unsigned short font, long x, long y, long w, long h)
{
    QVPrettyObject* label = dynamic_cast<QVPrettyObject*>(CreateShortHand(11));
    if (!label) Fail("no label class");
    label->SetCaption(text);
    label->SetFont(font);
    // Its size is its own, not the measure of a font that differs by machine.
    label->SetFlags(static_cast<unsigned short>(label->GetFlags() | PrettyFixedSize));
    label->SetFixedSize(w, h);
    label->UpdateSize();
    label->Place(x, y);
    return label;
}

// The configuration a document is kept in; the link is the maker's to give.
class ExampleConfig : public QVConfig {
public:
    explicit ExampleConfig(const char* name) : QVConfig(name) {}
    void UseLink(DpuLink* link)
    {
        linkA = link;
        linkB = nullptr;
    }
};

// A view in a configuration of its own, as the program keeps one, so that the
// objects inserted into it are numbered as the program numbers them.
class Document {
public:
    explicit Document(const std::string& path) : config(path.c_str())
    {
        config.AdoptView(new QVView, nullptr);
        // The view keeps the name it was saved under until it is opened; the
        // file's own name, not the folder it was made in.
        View()->SetName(path.substr(path.rfind('\\') + 1).c_str());
    }
    QVView* View() { return config.GetView(); }
    ExampleConfig& Config() { return config; }
    void Insert(std::initializer_list<QVObject*> objects)
    {
        QVObjectList list;
        for (QVObject* o : objects) list.append(o);
        View()->InsertNewObjects(list);
    }
    void Wire(QVObject* from, QVObject* to)
    {
        QVObjectList list;
        list.append(new QVWireObject(from->GetId(RegKindNode), to->GetId(RegKindNode)));
        View()->InsertObjects(list);
    }

private:
    ExampleConfig config;
};

// A file made anew: no backup of an earlier one stays beside it.
void Clear(const std::string& path)
{
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA(path.c_str());
    std::string backup = path.substr(0, path.rfind('.')) + ".BAK";
    ::DeleteFileA(backup.c_str());
}

void Save(const std::string& path, QVView* view, QVCompileOptions* options)
{
    Clear(path);
    if (!SaveViewFile(path.c_str(), view, options)) Fail("could not write " + path);
}

// The device's file in the library folder.
std::string FileOf(const std::string& devices, const LibraryDevice& entry)
{
    return devices + entry.folder + "\\" + entry.name + ".dvc";
}

void WriteDevice(const std::string& devices, const LibraryDevice& entry)
{
    Document doc(FileOf(devices, entry));
    QVAlgorithmObject* alg = new QVAlgorithmObject;
    alg->SetAlgorithmText(entry.algorithm);
    alg->SetCount(0, entry.audioIn);
    alg->SetCount(2, entry.audioOut);
    alg->SetFlags(PrettyText | PrettyBlock | PrettyFixedSize);
    alg->SetCaption(entry.name);
    alg->SetColor(entry.colour);
    // The caption in the colour that stands out from the block's.
    alg->SetTextColorMode(1);
    alg->SetFont(1);
    alg->SetFixedSize(80, 40);
    alg->UpdateSize();
    alg->Place(0, 0);
    doc.Insert({alg});
    long x = 0;
    for (const LibraryControl& c : entry.controls) {
        QVControlObject* control = Control(c.style, alg->GetAlgorithmId(), c.number, c.value, x, 50);
        QVPrettyObject* caption = Label(c.caption, 0, x, 50 + control->GetBounds().Height() + 2, 40, 14);
        doc.Insert({control, caption});
        x += 40;
    }
    Save(FileOf(devices, entry), doc.View(), nullptr);
}

// ---------------------------------------------------------------- views

// A device from the library placed in the document at a point, numbered
// anew as an insertion numbers it; its algorithm object comes back.
QVAlgorithmObject* Place(Document& doc, const std::string& devices, const LibraryDevice& entry, long x, long y)
{
    std::string path = FileOf(devices, entry);
    std::unique_ptr<QVView> device(LoadViewFile(path.c_str(), false));
    if (!device) Fail("could not read " + path);
    device->MoveObjectsTo(0, 0);
    QVObjectList placed(device->Objects());
    QVObjectList taken(placed);
    device->RemoveObjects(taken);
    MoveInfo move = {0, x, y, 1, 1, 0};
    for (QVObject* o : placed) o->Move(&move);
    QVObjectList list(placed);
    doc.View()->InsertNewObjects(list);
    for (QVObject* o : placed)
        if (QVAlgorithmObject* a = dynamic_cast<QVAlgorithmObject*>(o)) return a;
    Fail("no algorithm in " + path);
    return nullptr;
}

const LibraryDevice& DeviceNamed(const char* name)
{
    for (const LibraryDevice& d : Devices())
        if (std::string(d.name) == name) return d;
    Fail(std::string("no device ") + name);
    return Devices().front();
}

QVControlObject* FirstControl(QVView* view, QVAlgorithmObject* alg)
{
    for (QVObject* o : view->Objects())
        if (QVControlObject* c = dynamic_cast<QVControlObject*>(o))
            if (c->GetId(1) == static_cast<long>(alg->GetAlgorithmId())) return c;
    Fail("no control of the algorithm");
    return nullptr;
}

QVCompileOptions* Options()
{
    QVCompileOptions* options = new QVCompileOptions;
    options->SampleRate = SampleRate;
    options->DelayCompensate = 0;
    options->ExternalSync = 0;
    options->MultiDropAddress = 0;
    return options;
}

// Input through Gain to Output; a meter beside the Gain's fader shows what the
// engine holds for the fader. Room is left for the devices a user adds.
void BuildExample(Document& doc, const std::string& devices, const char* title)
{
    QVAlgorithmObject* input = Place(doc, devices, DeviceNamed("Input"), 20, 60);
    QVAlgorithmObject* gain = Place(doc, devices, DeviceNamed("Gain"), 160, 60);
    QVAlgorithmObject* output = Place(doc, devices, DeviceNamed("Output"), 300, 60);
    doc.Wire(input->Nodes(2)[0], gain->Nodes(0)[0]);
    doc.Wire(gain->Nodes(2)[0], output->Nodes(0)[0]);
    QVControlObject* fader = FirstControl(doc.View(), gain);
    TRect at = fader->GetBounds();
    QVControlObject* follower = Control(ShortMeter, gain->GetAlgorithmId(), 1, fader->GetValueText().data(),
                                        at.right + 30, at.top);
    TRect shown = follower->GetBounds();
    doc.Insert({Label(title, 1, 20, 12, 420, 22), follower,
                Label("Engine", 0, shown.left - 12, shown.bottom + 2, 40, 14)});
    doc.View()->SetWindowPosition(20, 20);
    doc.View()->SetWindowSize(520, 420);
}

// The engine's own preset files of a compiled configuration: its values as
// preset 0 and as sub-preset 1, written by an engine in this process.
void WritePresets(Document& doc)
{
    DpuEngine engine;
    QVdpuRIFSM server(&engine);
    DpuLink link("loc1", new QVdpuRIFCM(new RPClinkMsg(&server)));
    doc.Config().UseLink(&link);
    CompileInfo reporter(&doc.Config(), &link);
    bool compiled = doc.Config().Compile(reporter);
    doc.Config().UseLink(nullptr);
    if (!compiled) Fail("the cinema configuration did not compile");
    for (uint32_t whole : {1u, 0u}) {
        uint32_t request[2] = {whole ? 0u : 1u, whole};
        int status = engine.devctl(DpuDevicePresets, 1, sizeof request, request, 0, nullptr, nullptr);
        if (status != 0) Fail("the engine did not save its presets: " + std::to_string(status));
    }
}

void Stamp(const std::string& path)
{
    FILETIME local, utc;
    ::SystemTimeToFileTime(&Made, &local);
    ::LocalFileTimeToFileTime(&local, &utc);
    HANDLE h = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail("could not open " + path);
    ::SetFileTime(h, nullptr, nullptr, &utc);
    ::CloseHandle(h);
}

void WriteCinema(const std::string& example, const std::string& devices)
{
    std::string system = example + "System\\", cfg = system + "ZT500.cfg";
    std::string presets[] = {system + "ZT500.00p", system + "ZT500.01s"};
    Document doc(cfg);
    BuildExample(doc, devices, "ZT500: Input through Gain to Output");
    Save(cfg, doc.View(), Options());
    for (const std::string& p : presets) Clear(p);
    WritePresets(doc);
    // The archive keeps each file's time.
    for (const std::string& p : presets) Stamp(p);
    std::string defaults = ScreenDefaultSettingsName(cfg.c_str()).str();
    Clear(defaults);
    if (!SaveScreenSettingsArchive(cfg.c_str(), defaults.c_str())) Fail("could not write " + defaults);
}

// The profile of the installation, beside the program: the cinema processor
// on the first port of the stand-in server, where the program would
// otherwise ask for a port. A port the user chose stays.
void WriteProfile(const std::string& program)
{
    std::string ini = program + "qv.ini";
    char port[32] = "";
    ::GetPrivateProfileStringA("SOVA", "sova1port", "", port, sizeof port, ini.c_str());
    if (!port[0] && !::WritePrivateProfileStringA("SOVA", "sova1port", "COM1", ini.c_str()))
        Fail("could not write " + ini);
}

int PrintBox(HWND, const char* text, const char* caption, UINT)
{
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return IDOK;
}

void MakeFolder(const std::string& path)
{
    if (!::CreateDirectoryA(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        Fail("could not make the folder " + path);
}

} // namespace

int main()
{
    const std::string program = seam::ProgramFolder() + "..\\program\\";
    const std::string example = seam::ProgramFolder() + "..\\example\\";
    // Settings of the run in a scratch folder: the example owes nothing to a
    // profile.
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    char name[64];
    std::snprintf(name, sizeof name, "makeexample_%lu\\", ::GetCurrentProcessId());
    const std::string scratch = std::string(temp) + name;
    ::CreateDirectoryA(scratch.c_str(), nullptr);
    const std::string ini = scratch + "qv.ini";
    ::WritePrivateProfileStringA("Date", "Created", "01/01/00", ini.c_str());
    seam::SetProgramFolder(scratch);
    seam::SetMessageBox(&PrintBox);
    IniWriteString("Directories", "BitmapPath", (program + "Bmps\\").c_str());
    InitBitMapCache();
    InitFonts((program + "morlan.fon").c_str());
    InitBlockStyles();
    InitStyles();
    InitViewModes();
    InitObjectModules();
    DpuStubInit();

    int result = 0;
    try {
        const std::string devices = example + "Devices\\";
        MakeFolder(example);
        for (const char* folder : {"Devices", "Views", "System"}) MakeFolder(example + folder);
        for (const char* folder : Library) MakeFolder(devices + folder);
        for (const LibraryDevice& d : Devices()) WriteDevice(devices, d);
        {
            std::string path = example + "Views\\Example.qvw";
            Document doc(path);
            BuildExample(doc, devices, "Example: Input through Gain to Output");
            std::unique_ptr<QVCompileOptions> options(Options());
            Save(path, doc.View(), options.get());
        }
        WriteCinema(example, devices);
        WriteProfile(program);
    } catch (const Failure& f) {
        std::fprintf(stderr, "makeexample: %s\n", f.text.c_str());
        result = 1;
    } catch (const QVxmsg& e) {
        std::fprintf(stderr, "makeexample: %s\n", e.text.data());
        result = 1;
    } catch (const RWCString& text) {
        std::fprintf(stderr, "makeexample: %s\n", text.data());
        result = 1;
    } catch (...) {
        std::fprintf(stderr, "makeexample: failed\n");
        result = 1;
    }
    ExitObjectModules();
    TermViewModes();
    TermStyles();
    TermFonts();
    TermBlockStyles();
    TermBitMapCache();
    ::DeleteFileA(ini.c_str());
    ::RemoveDirectoryA(scratch.c_str());
    return result;
}
