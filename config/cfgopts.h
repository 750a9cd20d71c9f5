// A view's four sound-engine settings, kept as record 14 of its view file and
// sent at compile; new records start from the profile's "CompileDefaults".
#pragma once
#include <cstdint>

class RWvostream;
class RWvistream;

class CompileOptions {
public:
    // The built-in defaults, then the profile's.
    CompileOptions();
    CompileOptions(const CompileOptions&) = default;
    CompileOptions& operator=(const CompileOptions&) = default;
    bool operator==(const CompileOptions& other) const;
    bool operator!=(const CompileOptions& other) const { return !(*this == other); }

    void LoadDefaults();
    void SaveDefaults() const;

    uint32_t SampleRate;
    uint8_t DelayCompensate;
    uint8_t ExternalSync;
    uint32_t MultiDropAddress;
};

class QVCompileOptions : public CompileOptions {
public:
    QVCompileOptions();
    virtual ~QVCompileOptions();
    QVCompileOptions(const QVCompileOptions&) = default;
    QVCompileOptions& operator=(const QVCompileOptions&) = default;

    // Record 14: tagged 32-bit fields {tag, size, value} and an end tag 0.
    static RWvostream& Save(RWvostream& s, const CompileOptions& options);
    // Fields in any order, any missing; an unknown tag ends the reading and
    // leaves the rest as they are. A record cut short is damaged: FileError 4.
    static RWvistream& Restore(RWvistream& s, CompileOptions& options);
};
