/*
 * Holds the four compile settings and moves them between memory, the profile and the view file. A
 * CompileOptions built without a source starts from the profile's section; Restore then overwrites
 * only the fields it finds, so absent ones keep what the target held. Save and Restore must agree
 * on the tag numbers and on three words per field, closed by TagEnd.
 */
#include "config/cfgopts.h"
#include "document/qvcolect.h"
#include "platform/rwstream.h"
#include "qv/qvini.h"
#include <cstdio>
#include <cstdlib>

namespace {
const char* const Section = "CompileDefaults";

// These numbers are stored in view files; changing one would make Restore put old values in the
// wrong field.
enum { TagEnd = 0, TagSampleRate = 1, TagDelayCompensate = 2, TagExternalSync = 3, TagMultiDrop = 4 };

// A decimal integer with leading blanks and a sign; no digits give 0.
uint32_t ReadNumber(const char* key, const char* def)
{
    char text[41] = "";
    IniGetString(Section, key, def, text, sizeof text);
    return static_cast<uint32_t>(std::strtol(text, nullptr, 10));
}

void WriteNumber(const char* key, uint32_t value)
{
    char text[16];
    // Written as signed because ReadNumber uses strtol, whose long has 32 bits on Windows:
    // 3000000000 is stored as -1294967296, and the cast on reading turns it back into 3000000000.
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(static_cast<int32_t>(value)));
    IniWriteString(Section, key, text);
}

void PutField(RWvostream& s, uint32_t tag, uint32_t value)
{
    s.put(static_cast<unsigned long>(tag));
    s.put(static_cast<unsigned long>(4));
    s.put(static_cast<unsigned long>(value));
}

uint32_t GetWord(RWvistream& s)
{
    unsigned long v = 0;
    s.get(v);
    // Checked after each word, so a value from a failed read is not handed out.
    if (!s.good()) throw FileError(FileError::ReadFailed);
    return static_cast<uint32_t>(v);
}
} // namespace

CompileOptions::CompileOptions() : SampleRate(32000), DelayCompensate(0), ExternalSync(0), MultiDropAddress(0)
{
    LoadDefaults();
}

bool CompileOptions::operator==(const CompileOptions& o) const
{
    return SampleRate == o.SampleRate && DelayCompensate == o.DelayCompensate && ExternalSync == o.ExternalSync &&
           MultiDropAddress == o.MultiDropAddress;
}

void CompileOptions::LoadDefaults()
{
    SampleRate = ReadNumber("SampleRate", "32000");
    DelayCompensate = IniGetBool(Section, "DelayCompensate", FALSE) ? 1 : 0;
    ExternalSync = IniGetBool(Section, "ExternalSync", FALSE) ? 1 : 0;
    MultiDropAddress = ReadNumber("MultiDropAddress", "0");
}

void CompileOptions::SaveDefaults() const
{
    WriteNumber("SampleRate", SampleRate);
    IniWriteString(Section, "DelayCompensate", DelayCompensate ? "true" : "false");
    IniWriteString(Section, "ExternalSync", ExternalSync ? "true" : "false");
    WriteNumber("MultiDropAddress", MultiDropAddress);
}

QVCompileOptions::QVCompileOptions() {}
QVCompileOptions::~QVCompileOptions() {}

RWvostream& QVCompileOptions::Save(RWvostream& s, const CompileOptions& o)
{
    PutField(s, TagSampleRate, o.SampleRate);
    PutField(s, TagDelayCompensate, o.DelayCompensate ? 1 : 0);
    PutField(s, TagExternalSync, o.ExternalSync ? 1 : 0);
    PutField(s, TagMultiDrop, o.MultiDropAddress);
    s.put(static_cast<unsigned long>(TagEnd));
    return s;
}

RWvistream& QVCompileOptions::Restore(RWvistream& s, CompileOptions& o)
{
    for (uint32_t tag = GetWord(s); tag != TagEnd; tag = GetWord(s)) {
        // The stream stops just after the unknown tag, with the rest of the record unread.
        if (tag > TagMultiDrop) break;
        GetWord(s); // the size: the value is always four bytes
        uint32_t value = GetWord(s);
        switch (tag) {
        case TagSampleRate: o.SampleRate = value; break;
        case TagDelayCompensate: o.DelayCompensate = value != 0; break;
        case TagExternalSync: o.ExternalSync = value != 0; break;
        case TagMultiDrop: o.MultiDropAddress = value; break;
        }
    }
    return s;
}
