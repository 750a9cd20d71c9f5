/*
 * Answers numbered requests on behalf of simulated serial processors, holding their state in one
 * table indexed by port. Devctl sends device 1 to ProcessorRequest and other devices to
 * ConfigRequest. Link requests take a port name, and some later ones act on the port last named;
 * file, flag and configuration requests need the connection that request 11 makes. No thread runs
 * here: programming, power and preset delays are start times compared with the tick count when
 * somebody asks. Apply changes the bench from key and value pairs, and Save and Load carry part of
 * a processor's state through a text file in the flash folder.
 */
#include "engine/dpusova.h"
#include "platform/zip.h"
#include "qv/qvini.h"
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Outcomes that a link request writes into its output block as four bytes while the call itself
// returns status 0. The numbers reach the caller, so they must not be renumbered.
enum {
    ResultOk = 1, NotAvailable = 2, RunningFromRom = 3, RomMismatch = 4, PortTimeout = 5,
    ColdReady = 7, NotColdStarted = 8, HostFileNotFound = 12, NoSettingsFile = 13, NoSpace = 15,
    NotConnected = 11, AlreadyConnected = 10,
};
// These and the two below are returned as the status of the call, with nothing written to the
// output block.
const int NoProcessor = 595, BadRecord = 46, UnknownFunction = 43, FileNotFound = 627;
const int FlashFull = 597, RamFull = 598;
// The processor's one saved configuration.
const char* const SavedSettingsFile = "VextalSettingsVer1.0";

// Reads four bytes, lowest first: 02 00 00 00 gives 2. The top byte is widened to unsigned before
// its shift, because a value of 0x80 or more would reach the sign bit of an int. Callers check
// that four bytes are there.
uint32_t Word(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// A text record: it must end with its zero inside the block.
bool Text(const uint8_t* in, uint32_t length, std::string& text)
{
    if (!in || !length) return false;
    // The search is bounded by length, so an unterminated block is refused instead of being read
    // past its end. A block that starts with zero is accepted and gives an empty text; bytes after
    // the first zero are ignored.
    const void* end = std::memchr(in, 0, length);
    if (!end) return false;
    text.assign(reinterpret_cast<const char*>(in), static_cast<const uint8_t*>(end) - in);
    return true;
}

// Output never runs past what the request asked for.
void Put(uint8_t* out, uint32_t outLength, uint32_t* returned, const void* data, uint32_t n)
{
    // A null output block counts as one of no length, so nothing is copied and the returned count
    // is 0.
    if (!out) outLength = 0;
    n = std::min(n, outLength);
    if (n) std::memcpy(out, data, n);
    // The count is what was copied, not what was available: a four-byte result sent to a two-byte
    // block reports 2.
    if (returned) *returned = n;
}

void PutResult(uint8_t* out, uint32_t outLength, uint32_t* returned, uint32_t code)
{
    // Byte order is fixed by hand, lowest first, the same order Word reads: code 12 becomes 0c 00
    // 00 00.
    uint8_t b[4] = {uint8_t(code), uint8_t(code >> 8), uint8_t(code >> 16), uint8_t(code >> 24)};
    Put(out, outLength, returned, b, 4);
}

bool Version(const std::string& v, int& major, int& minor)
{
    unsigned a = 0, b = 0;
    // Both numbers are required. "2.5" gives 2 and 5, while "2" fails and leaves major and minor
    // as they were.
    if (std::sscanf(v.c_str(), "%u.%u", &a, &b) != 2) return false;
    // Request 4 reports each version number in a single byte, so both are cut to 0 to 255 here.
    major = static_cast<int>(a & 0xFF);
    minor = static_cast<int>(b & 0xFF);
    return true;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string h;
    // The loop variable is unsigned so that bytes from 0x80 up give an index of 0 to 15 into
    // digits; a negative char would index outside the table.
    for (unsigned char c : bytes) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

std::string Unhex(const std::string& h)
{
    std::string b;
    // Takes two digits at a time, so "4142" gives "AB". Testing i + 1 against the size drops an
    // odd last digit and also copes with an empty string, where size minus one would wrap.
    for (size_t i = 0; i + 1 < h.size(); i += 2) b += static_cast<char>(std::strtoul(h.substr(i, 2).c_str(), nullptr, 16));
    return b;
}

// The unsigned subtraction stays right when the tick count wraps to zero: from 0xFFFFFFF0 to 0x10
// is 0x20, or 32 ms. Comparing against since + millis would fail there.
bool Elapsed(unsigned long since, unsigned long millis) { return ::GetTickCount() - since >= millis; }

// The 32-bit FNV-1a hash: exclusive-or first, then multiply, with overflow wrapping as unsigned
// arithmetic does. Equal bytes give equal identities from run to run.
uint32_t Fnv(const std::string& bytes)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

// Appends to bytes without clearing it, so callers pass an empty string. After a read error it
// returns false, but the part already read stays in bytes.
bool ReadWhole(const std::string& path, std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and it must be asked before the file is closed.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace

DpuSovaSim::DpuSovaSim()
{
    // Slot 0 is filled too: ports count from 1, and 0 stands for no port in connected and
    // lastPort.
    for (int n = 0; n <= Ports; ++n) kind[n] = Absent;
    // The usual bench: a processor on COM1 with current flash, COM2 free.
    kind[1] = WithProcessor;
    kind[2] = Free;
}

DpuSovaSim::Processor* DpuSovaSim::At(int port)
{
    // Null covers a number out of range, including the 0 that lastPort starts with, and a port
    // without a processor. Requests fetch processors through here so that a finished programming
    // run is settled before they look at the state.
    if (port < 1 || port > Ports || kind[port] != WithProcessor) return nullptr;
    Settle(port);
    return &proc[port];
}

// Times come from the clock at each query: a programming run ends here.
void DpuSovaSim::Settle(int port)
{
    Processor& p = proc[port];
    // With programMillis at 1500, a query after 1499 ms still finds the run going, and one at 1500
    // ms ends it.
    if (p.programming && Elapsed(p.programAt, programMillis)) {
        p.programming = false;
        p.state = Programmed;
        // The new flash takes the expected version: a processor set to Flash 2.1 and Expected 2.5
        // reads 2.5 from now on. Its files, installed parts and configuration name are wiped
        // below, and the emptied state is saved.
        p.flashMajor = p.expMajor;
        p.flashMinor = p.expMinor;
        p.selfTest = 0;
        p.files.clear();
        p.code = p.presets = p.boot = Installed();
        p.configName.clear();
        p.flag2 = false;
        Save(port);
    }
}

uint32_t DpuSovaSim::FlashUsed(const Processor& p) const
{
    // Running code is left out because it is checked against RAM, not flash. A boot configuration
    // of 16 bytes, presets of 100 and one file of 1000 make 1116. Callers that replace an item
    // subtract its old size first.
    uint32_t used = p.boot.present ? p.boot.size : 0;
    if (p.presets.present) used += p.presets.size;
    for (const auto& f : p.files) used += static_cast<uint32_t>(f.second.bytes.size());
    return used;
}

int DpuSovaSim::Port(const std::string& name) const
{
    // Three kinds of answer come back: the port number, 0 for a text that is no COM name, and -1
    // for a COM name out of range. So "com2" gives 2, "COMX" gives 0 and "COM9" gives -1.
    if (name.size() < 4 || _strnicmp(name.c_str(), "COM", 3) != 0) return 0;
    for (size_t i = 3; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return 0;
    long n = std::strtol(name.c_str() + 3, nullptr, 10);
    return n >= 1 && n <= Ports ? static_cast<int>(n) : -1;
}

bool DpuSovaSim::Apply(const std::string& key, const std::string& value)
{
    // Base 0 accepts hexadecimal and octal as well, so "0x400" is 1024 and "010" is 8. A word
    // gives 0, which does no harm as the keys that take words read value itself.
    long v = std::strtol(value.c_str(), nullptr, 0);
    if (_stricmp(key.c_str(), "ProgramMillis") == 0) { programMillis = static_cast<unsigned long>(v); return true; }
    if (_stricmp(key.c_str(), "PowerMillis") == 0) { powerMillis = static_cast<unsigned long>(v); return true; }
    if (_stricmp(key.c_str(), "PresetMillis") == 0) { presetMillis = static_cast<unsigned long>(v); return true; }
    if (_stricmp(key.c_str(), "PresetWaitError") == 0) { presetWaitError = static_cast<int>(v); return true; }
    // The length test comes first because key[3] is read next. One digit is enough for the port,
    // as Ports is 4: "COM2Flash" splits into port 2 and field "Flash".
    if (key.size() < 4 || _strnicmp(key.c_str(), "COM", 3) != 0 || key[3] < '1' || key[3] > '0' + Ports) return false;
    int n = key[3] - '0';
    std::string field = key.substr(4);
    Processor& p = proc[n];
    const char* f = field.c_str();
    if (field.empty()) {
        // The position in this table is cast to PortKind, so the order must follow that enum, as
        // must the table in Report.
        static const char* const kinds[] = {"absent", "inuse", "free", "processor"};
        for (int k = 0; k < 4; ++k)
            if (_stricmp(value.c_str(), kinds[k]) == 0) {
                kind[n] = static_cast<PortKind>(k);
                // A connection cannot outlive its processor: turning the connected port into
                // anything else ends it.
                if (connected == n && kind[n] != WithProcessor) connected = 0;
                return true;
            }
        return false;
    }
    if (_stricmp(f, "Rom") == 0) return Version(value, p.romMajor, p.romMinor);
    if (_stricmp(f, "Flash") == 0) return Version(value, p.flashMajor, p.flashMinor);
    if (_stricmp(f, "Expected") == 0) return Version(value, p.expMajor, p.expMinor);
    if (_stricmp(f, "SelfTest") == 0) { p.selfTest = static_cast<int>(v & 0xFF); return true; }
    if (_stricmp(f, "State") == 0) {
        // The order must follow FlashState, since the index is cast to it.
        static const char* const states[] = {"programmed", "rom", "coldstarted"};
        for (int s = 0; s < 3; ++s)
            if (_stricmp(value.c_str(), states[s]) == 0) {
                p.state = static_cast<FlashState>(s);
                // A run still in progress is dropped; otherwise Settle would later replace the
                // state just set with Programmed.
                p.programming = false;
                return true;
            }
        return false;
    }
    if (_stricmp(f, "FlashCapacity") == 0) { p.flashCapacity = static_cast<uint32_t>(v); return true; }
    if (_stricmp(f, "RamCapacity") == 0) { p.ramCapacity = static_cast<uint32_t>(v); return true; }
    if (_stricmp(f, "Answer3") == 0) { p.answer3 = static_cast<int>(v); return true; }
    if (_stricmp(f, "Answer5") == 0) { p.answer5 = static_cast<int>(v); return true; }
    if (_stricmp(f, "NoPower") == 0) { p.noPower = v != 0; return true; }
    if (_stricmp(f, "Cable") == 0) { p.cable = v != 0; return true; }
    if (_stricmp(f, "RomMismatch") == 0) { p.romMismatch = v != 0; return true; }
    if (_stricmp(f, "Drop") == 0) {
        if (connected == n) connected = 0;
        return true;
    }
    if (_stricmp(f, "SavedView") == 0) return StoreSavedView(n, value);
    return false;
}

// A view saved to the processor, as the program's save would leave it: the
// package in the settings file and the configuration installed for booting.
bool DpuSovaSim::StoreSavedView(int port, const std::string& view)
{
    Processor& p = proc[port];
    if (view.empty()) {
        p.files.erase(SavedSettingsFile);
        Save(port);
        return true;
    }
    // The members are the view's path with other extensions, as the program packs them.
    size_t slash = view.find_last_of("\\/:"), dot = view.rfind('.');
    // A dot counts as an extension only after the last separator. "c:\views\main.qvw" gives the
    // stem "c:\views\main", but in "c:\a.b\main" the dot belongs to the folder and the whole path
    // is the stem.
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string stem = hasExtension ? view.substr(0, dot) : view;
    DWORD attributes = ::GetFileAttributesA((stem + ".qvw").c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    char folder[MAX_PATH], temp[MAX_PATH];
    // GetTempFileNameA, given 0, creates the file to reserve its name, so the file has to be
    // deleted whether or not the packing succeeds.
    if (!::GetTempPathA(sizeof folder, folder) || !::GetTempFileNameA(folder, "pak", 0, temp)) return false;
    std::string bytes;
    // The archive is read back only when packing reported success, and both must succeed before
    // the processor is touched, so a failure leaves it as it was.
    bool ok = ZipCreateArchive(temp, {stem + ".??s", stem + ".??p", stem + ".qvw"}) == ZipOk && ReadWhole(temp, bytes);
    ::DeleteFileA(temp);
    if (!ok) return false;
    p.files[SavedSettingsFile] = File{bytes, stem + ".pak"};
    // Setting the lowest bit keeps the identity from being 0, the number Report prints for a part
    // that is not installed.
    uint32_t id = Fnv(bytes) | 1;
    p.boot = Installed{true, id, 16, view};
    p.code = p.boot;
    // A size of 0 means these presets add nothing to FlashUsed.
    p.presets = Installed{true, id, 0, view};
    p.configName = view;
    p.flag1 = false;
    p.flag2 = true;
    Save(port);
    return true;
}

// Stops at the first word that has no "=" or that Apply refuses, and returns it; the words before
// it stay applied. An empty return means every word was accepted. The split is at the first "=",
// so a value may contain others.
std::string DpuSovaSim::ApplyAll(const std::string& words)
{
    std::istringstream is(words);
    std::string w;
    while (is >> w) {
        size_t eq = w.find('=');
        if (eq == std::string::npos || !Apply(w.substr(0, eq), w.substr(eq + 1))) return w;
    }
    return std::string();
}

void DpuSovaSim::LoadSettings()
{
    // The empty first field makes the bare key "COMn", so a port's kind is read before its
    // details.
    static const char* const fields[] = {"", "Rom", "Flash", "Expected", "SelfTest", "State", "FlashCapacity",
                                         "RamCapacity", "Answer3", "Answer5", "NoPower", "Cable", "RomMismatch"};
    auto read = [this](const char* key) {
        char value[64] = "";
        IniGetString("QVDPU", key, "", value, sizeof value);
        // A missing or empty entry leaves the built-in default alone, and a value Apply refuses is
        // passed over.
        if (value[0]) Apply(key, value);
    };
    for (const char* key : {"ProgramMillis", "PowerMillis", "PresetMillis", "PresetWaitError"}) read(key);
    for (int n = 1; n <= Ports; ++n)
        for (const char* field : fields) {
            char key[32];
            std::snprintf(key, sizeof key, "COM%d%s", n, field);
            read(key);
        }
}

// ---------------------------------------------------------------------------
// Flash in a folder: what survives the server as flash survives power.

void DpuSovaSim::SetFlashFolder(const std::string& path)
{
    folder = path;
    // Save and Load append the file name directly, so the folder must end in a separator.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    if (!folder.empty()) ::CreateDirectoryA(folder.c_str(), nullptr);
    for (int n = 1; n <= Ports; ++n) Load(n);
}

void DpuSovaSim::Save(int port) const
{
    // Without a folder the flash lives in memory only, and saving does nothing.
    if (folder.empty()) return;
    const Processor& p = proc[port];
    // Not "COMn.*": that name is the serial device itself.
    char name[16];
    std::snprintf(name, sizeof name, "port%d.flash", port);
    // The new content is written beside the old file and moved over it only when closed without
    // error, so a failed close leaves the previous flash in place.
    std::string path = folder + name, temp = path + ".new";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "flash %d %d\n", p.flashMajor, p.flashMinor);
    // Two states are kept: 0 for programmed and 1 for the rest, so a processor saved while
    // cold-started comes back running from ROM.
    std::fprintf(f, "state %d\n", p.state == Programmed ? 0 : 1);
    if (p.boot.present)
        std::fprintf(f, "boot %lu %lu %s\n", static_cast<unsigned long>(p.boot.id),
                     static_cast<unsigned long>(p.boot.size), Hex(p.boot.name).c_str());
    // Names and contents are written in hexadecimal because blanks, line ends or zero bytes in
    // them would break up the lines that Load splits at blanks.
    for (const auto& file : p.files)
        std::fprintf(f, "file %s %s %s\n", Hex(file.first).c_str(), Hex(file.second.host).c_str(),
                     Hex(file.second.bytes).c_str());
    // fclose flushes what is still buffered, so a full disk may show up only here.
    bool ok = std::fclose(f) == 0;
    if (ok) ::MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    else ::DeleteFileA(temp.c_str());
}

void DpuSovaSim::Load(int port)
{
    char name[16];
    std::snprintf(name, sizeof name, "port%d.flash", port);
    std::string content;
    // With no readable file the processor keeps the state it has.
    if (!ReadWhole(folder + name, content)) return;
    Processor& p = proc[port];
    // Files and boot configuration are replaced, not merged: a line absent from the file means the
    // item is gone.
    p.files.clear();
    p.boot = Installed();
    std::istringstream is(content);
    std::string line;
    while (std::getline(is, line)) {
        std::istringstream ls(line);
        std::string what;
        ls >> what;
        if (what == "flash") ls >> p.flashMajor >> p.flashMinor;
        else if (what == "state") {
            int s = 0;
            ls >> s;
            p.state = s ? FromRom : Programmed;
        } else if (what == "boot") {
            unsigned long id = 0, size = 0;
            std::string n;
            ls >> id >> size >> n;
            p.boot.present = true;
            p.boot.id = static_cast<uint32_t>(id);
            p.boot.size = static_cast<uint32_t>(size);
            p.boot.name = Unhex(n);
        } else if (what == "file") {
            std::string n, h, b;
            ls >> n >> h >> b;
            p.files[Unhex(n)] = File{Unhex(b), Unhex(h)};
        }
    }
    // Power-up: the boot configuration runs.
    if (p.boot.present) {
        // Running code is not in the file; it is rebuilt as a copy of the boot configuration.
        p.code = p.boot;
        p.configName = p.boot.name;
        p.flag2 = true;
    }
}

// ---------------------------------------------------------------------------

bool DpuSovaSim::Connected() const
{
    // Pulling the cable hides the connection without forgetting the port, so setting Cable back to
    // 1 makes it count again with no new request 11.
    return connected && kind[connected] == WithProcessor && proc[connected].cable;
}

void DpuSovaSim::ValueSet()
{
    Processor* c = Connected() ? At(connected) : nullptr;
    if (c && c->online) c->flag1 = true;
}

void DpuSovaSim::StartPresetWait(int immediateStatus)
{
    presetPending = true;
    presetAt = ::GetTickCount();
    // An error known at once takes precedence over the configured presetWaitError. Either is
    // stored now but held back by PresetOutcome until the busy time is over.
    presetOutcome = static_cast<uint32_t>(immediateStatus ? immediateStatus : presetWaitError);
}

bool DpuSovaSim::PresetBusy() const { return presetPending && !Elapsed(presetAt, presetMillis); }

// 0 may mean still busy as well as finished without error, so a caller that needs the difference
// must ask PresetBusy.
uint32_t DpuSovaSim::PresetOutcome() const { return PresetBusy() ? 0 : presetOutcome; }

void DpuSovaSim::EndPresetOutcome()
{
    presetPending = false;
    presetOutcome = 0;
}

void DpuSovaSim::Record(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength,
                        int status, const void* out, uint32_t returned)
{
    // One line per request: device, command, input in hexadecimal, output length, status and at
    // most 16 output bytes, with "-" for no data. Connecting to COM1 reads "1 11 434f4d3100 4 0
    // 01000000".
    std::ostringstream os;
    os << device << " " << command << " "
       << (in && inLength ? Hex(std::string(static_cast<const char*>(in), inLength)) : "-") << " " << outLength
       << " " << status << " "
       << (out && returned ? Hex(std::string(static_cast<const char*>(out), std::min(returned, 16u))) : "-")
       << "\n";
    log += os.str();
    // Only the newest 65536 characters are kept. The cut goes by length, so the first line left
    // may be a fragment.
    if (log.size() > 65536) log.erase(0, log.size() - 65536);
}

std::string DpuSovaSim::Report() const
{
    std::ostringstream os;
    static const char* const kinds[] = {"absent", "inuse", "free", "processor"};
    static const char* const states[] = {"programmed", "rom", "coldstarted"};
    os << "connected=" << connected << "\n";
    for (int n = 1; n <= Ports; ++n) {
        os << "COM" << n << "=" << kinds[kind[n]] << "\n";
        // The details are printed for processors only; other ports get just their kind.
        if (kind[n] != WithProcessor) continue;
        const Processor& p = proc[n];
        std::string c = "COM" + std::to_string(n);
        os << c << "Flash=" << p.flashMajor << "." << p.flashMinor << "\n"
           << c << "Rom=" << p.romMajor << "." << p.romMinor << "\n"
           << c << "Expected=" << p.expMajor << "." << p.expMinor << "\n"
           << c << "SelfTest=" << p.selfTest << "\n"
           << c << "State=" << (p.programming ? "programming" : states[p.state]) << "\n"
           << c << "Engaged=" << p.engaged << "\n" << c << "Online=" << p.online << "\n"
           << c << "Flag1=" << p.flag1 << "\n" << c << "Flag2=" << p.flag2 << "\n"
           << c << "Code=" << (p.code.present ? p.code.id : 0) << "\n"
           << c << "Presets=" << (p.presets.present ? p.presets.id : 0) << "\n"
           << c << "Boot=" << (p.boot.present ? p.boot.id : 0) << "\n"
           << c << "Name=" << p.configName << "\n"
           << c << "FlashUsed=" << FlashUsed(p) << "\n";
        // Tabs separate the fields because file names and host paths may contain blanks.
        for (const auto& f : p.files) os << c << "File=" << f.first << "\t" << f.second.host << "\t" << f.second.bytes.size() << "\n";
    }
    return os.str();
}

int DpuSovaSim::Devctl(uint32_t device, uint32_t command, uint32_t inLength, const void* in, uint32_t outLength,
                       void* out, uint32_t* returned, const DpuSovaContent& content)
{
    // Cleared first, so that requests which fail or have nothing to say report no output.
    if (returned) *returned = 0;
    const uint8_t* i = static_cast<const uint8_t*>(in);
    uint8_t* o = static_cast<uint8_t*>(out);
    if (!o) outLength = 0;
    int status = device == 1 ? ProcessorRequest(command, inLength, i, outLength, o, returned)
                             : ConfigRequest(command, inLength, i, outLength, o, returned, content);
    return status;
}

int DpuSovaSim::ProcessorRequest(uint32_t command, uint32_t inLength, const uint8_t* in, uint32_t outLength,
                                 uint8_t* out, uint32_t* returned)
{
    std::string text;
    int port = 0;
    // Requests naming a port.
    switch (command) {
    case 1: case 3: case 5: case 6: case 11:
        if (!Text(in, inLength, text)) return BadRecord;
        port = Port(text);
        // Any name in range is remembered, even when nothing is on that port, because requests 4,
        // 7 and 8 carry no name. A name out of range leaves the earlier port in place.
        if (port > 0) lastPort = port;
        break;
    }
    // p is the processor on the port named in this request and c the one at the far end of the
    // connection; they may differ, and either may be null.
    Processor* p = port > 0 ? At(port) : nullptr;
    Processor* c = Connected() ? At(connected) : nullptr;
    auto result = [&](uint32_t code) { PutResult(out, outLength, returned, code); return 0; };
    // The sign is tested before kind is indexed, since Port may return -1. A free port is not
    // gone: it opens, but with no processor on it the requests below answer PortTimeout.
    bool portGone = port <= 0 || kind[port] == Absent || kind[port] == InUse;
    switch (command) {
    case 1: // open and test the port
        if (portGone) return result(NotAvailable);
        return result(connected == port && Connected() ? AlreadyConnected : ResultOk);
    case 3: // processor status
        if (portGone) return result(NotAvailable);
        if (!p) return result(PortTimeout);
        // A configured answer overrides what the state would give, but not a missing processor.
        if (p->answer3) return result(static_cast<uint32_t>(p->answer3));
        if (p->programming || p->state == ColdStarted) return result(PortTimeout);
        if (p->romMismatch) return result(RomMismatch);
        return result(p->state == FromRom ? RunningFromRom : ResultOk);
    case 4: { // information of the port last named
        Processor* q = At(lastPort);
        if (!q) return 0;
        // The expected version is not stored like the others: its minor number goes to byte 7 and
        // its major to byte 10. The defaults 1.0, 2.5 and 2.5 give 01 00 02 05 00 00 00 05 00 00
        // 02 00 00.
        uint8_t r[13] = {};
        r[0] = uint8_t(q->romMajor);
        r[1] = uint8_t(q->romMinor);
        r[2] = uint8_t(q->flashMajor);
        r[3] = uint8_t(q->flashMinor);
        r[7] = uint8_t(q->expMinor);
        r[10] = uint8_t(q->expMajor);
        r[12] = uint8_t(q->selfTest);
        Put(out, outLength, returned, r, sizeof r);
        return 0;
    }
    case 5: // program the flash
        if (portGone) return result(NotAvailable);
        if (!p || p->state == ColdStarted || p->programming) return result(PortTimeout);
        if (p->answer5) return result(static_cast<uint32_t>(p->answer5));
        if (p->romMismatch) return result(RomMismatch);
        // Programming takes the processor off the link, so the caller has to connect again
        // afterwards.
        if (connected == port) connected = 0;
        p->programming = true;
        p->programAt = ::GetTickCount();
        p->engaged = p->online = false;
        return result(ResultOk);
    case 6: // cold start: waits for the power to go off and on
        if (portGone) return result(NotAvailable);
        if (!p) return result(PortTimeout);
        // A repeated cold start must not record ColdStarted as the earlier state, or request 8
        // could not put the real one back.
        if (p->state != ColdStarted) p->stateBeforeCold = p->state;
        p->state = ColdStarted;
        p->programming = false;
        p->coldAt = ::GetTickCount();
        if (connected == port) connected = 0;
        return result(ResultOk);
    case 7: { // cold-start state of the port last named
        Processor* q = At(lastPort);
        // Polled by the caller: with powerMillis at 500 the answer turns to ColdReady 500 ms after
        // request 6. With noPower set it stays NotColdStarted.
        if (!q || q->state != ColdStarted || q->noPower || !Elapsed(q->coldAt, powerMillis)) return result(NotColdStarted);
        return result(ColdReady);
    }
    case 8: { // end of the wait: a processor that came back runs from ROM
        Processor* q = At(lastPort);
        // When the power did not come back in time, the state from before the cold start is
        // restored, as if it had not been asked for.
        if (q && q->state == ColdStarted)
            q->state = !q->noPower && Elapsed(q->coldAt, powerMillis) ? FromRom : q->stateBeforeCold;
        if (q) Save(lastPort);
        return result(ResultOk);
    }
    case 11: // connect
        if (portGone) return result(NotAvailable);
        if (!p || p->state == ColdStarted || p->programming) return result(PortTimeout);
        // One connection serves all ports, so this also refuses a different port. The port's own
        // troubles are reported first.
        if (Connected()) return result(AlreadyConnected);
        connected = port;
        return result(ResultOk);
    case 12: // disconnect
        // Tests the remembered port rather than Connected(), so a link whose cable is out can
        // still be closed.
        if (!connected) return result(NotConnected);
        connected = 0;
        return result(ResultOk);
    case 15:
        return result(c ? ResultOk : NotConnected);
    // These go on to the second switch, which needs a connected processor; unknown numbers are
    // turned away before that check.
    case 9: case 10: case 14: case 16: case 17: case 18: case 19: case 20:
        break;
    default:
        return UnknownFunction;
    }
    if (!c) return NoProcessor;
    switch (command) {
    case 9:
    case 10: {
        // The record is two fixed fields of 260 bytes, host path then processor file name, so at
        // least 520 bytes. Each needs its zero inside its own field, or the strings built below
        // would run on.
        if (inLength < 2 * TextField || !std::memchr(in, 0, TextField) || !std::memchr(in + TextField, 0, TextField))
            return BadRecord;
        std::string host(reinterpret_cast<const char*>(in)), name(reinterpret_cast<const char*>(in + TextField));
        if (command == 9) {
            std::string bytes;
            if (!ReadWhole(host, bytes)) return result(HostFileNotFound);
            auto old = c->files.find(name);
            // A file of the same name is replaced, so its bytes count as free: with 900 used, 300
            // of them by the old file, a new one of 350 needs 950.
            uint32_t used = FlashUsed(*c) - (old != c->files.end() ? static_cast<uint32_t>(old->second.bytes.size()) : 0);
            if (used + bytes.size() > c->flashCapacity) return result(NoSpace);
            c->files[name] = File{bytes, host};
            Save(connected);
            return result(ResultOk);
        }
        auto it = c->files.find(name);
        if (it == c->files.end()) return result(NoSettingsFile);
        // The host file is opened only after the stored one was found, because "wb" empties an
        // existing file.
        FILE* f = std::fopen(host.c_str(), "wb");
        if (!f) return result(HostFileNotFound);
        bool ok = std::fwrite(it->second.bytes.data(), 1, it->second.bytes.size(), f) == it->second.bytes.size();
        // fclose comes first in the test so that the file is closed even after a short write.
        ok = std::fclose(f) == 0 && ok;
        return result(ok ? ResultOk : HostFileNotFound);
    }
    case 14:
    case 16:
    case 20: {
        if (!Text(in, inLength, text)) return BadRecord;
        auto it = c->files.find(text);
        if (it == c->files.end()) return FileNotFound;
        if (command == 16) {
            // Cut to 259 characters so that the text and its zero fit a field of 260.
            std::string host = it->second.host.substr(0, TextField - 1);
            Put(out, outLength, returned, host.c_str(), static_cast<uint32_t>(host.size() + 1));
        } else if (command == 20) {
            c->files.erase(it);
            Save(connected);
        }
        return 0;
    }
    default: { // 17 to 19: the two flags
        if (inLength < 4 || !in) return BadRecord;
        uint32_t flag = Word(in);
        if (flag != 1 && flag != 2) return BadRecord;
        // A reference, so that requests 18 and 19 below change the processor's own flag: 18 sets
        // it and 19 clears it.
        bool& f = flag == 1 ? c->flag1 : c->flag2;
        if (command == 17) {
            uint8_t v = f ? 1 : 0;
            Put(out, outLength, returned, &v, 1);
        } else {
            f = command == 18;
        }
        return 0;
    }
    }
}

int DpuSovaSim::ConfigRequest(uint32_t command, uint32_t inLength, const uint8_t* in, uint32_t outLength,
                              uint8_t* out, uint32_t* returned, const DpuSovaContent& content)
{
    // The range is checked before the connection, so an unknown command gives UnknownFunction even
    // with nothing connected.
    if (command < 1 || command > 9) return UnknownFunction;
    Processor* c = Connected() ? At(connected) : nullptr;
    if (!c) return NoProcessor;
    switch (command) {
    case 1: c->engaged = true; return 0;
    case 2: c->engaged = false; return 0;
    case 3: c->online = true; return 0;
    case 4: c->online = false; return 0;
    case 5: {
        if (inLength < 4 || !in) return BadRecord;
        uint32_t part = Word(in);
        if (part > 1) return BadRecord;
        if (!content.compiled) return 36;
        if (part == 0) {
            // Part 0, the code, is measured against RAM alone and takes no flash until request 6
            // copies it to boot.
            if (content.codeSize > c->ramCapacity) return RamFull;
            c->code = Installed{true, content.codeId, content.codeSize, content.name};
            c->configName = content.name;
            return 0;
        }
        // Part 1, the presets, replaces the earlier ones, so their size is taken off first. They
        // must fit both flash and RAM.
        uint32_t used = FlashUsed(*c) - (c->presets.present ? c->presets.size : 0);
        if (used + content.presetSize > c->flashCapacity) return FlashFull;
        if (content.presetSize > c->ramCapacity) return RamFull;
        c->presets = Installed{true, content.presetId, content.presetSize, content.name};
        return 0;
    }
    case 6: {
        if (!c->code.present) return 36;
        uint32_t used = FlashUsed(*c) - (c->boot.present ? c->boot.size : 0);
        if (used + c->code.size > c->flashCapacity) return FlashFull;
        // What runs now becomes what Load starts after a power-up, which is why it is saved at
        // once.
        c->boot = c->code;
        Save(connected);
        return 0;
    }
    case 7: {
        if (inLength < 4 || !in) return BadRecord;
        uint32_t query = Word(in);
        if (query == 0) {
            std::string name = c->configName.substr(0, TextField - 1);
            Put(out, outLength, returned, name.c_str(), static_cast<uint32_t>(name.size() + 1));
            return 0;
        }
        // Queries 1 to 3 answer with one byte: whether code is installed, whether it is the
        // engine's compiled content, and whether the presets match. Matching goes by identity, not
        // by name.
        uint8_t answer = 0;
        if (query == 1) answer = c->code.present;
        else if (query == 2) answer = c->code.present && content.compiled && c->code.id == content.codeId;
        else if (query == 3) answer = c->presets.present && c->presets.id == content.presetId;
        else return BadRecord;
        Put(out, outLength, returned, &answer, 1);
        return 0;
    }
    // Accepted without any effect, though still only with a processor connected.
    default: // 8 synchronise, 9 the recreate signal
        return 0;
    }
}
