// The tools library's binary file: values little-endian, as the binary
// streams write them. Owns its file handle.
#pragma once
#include <cstddef>
#include <cstdio>

class RWFile {
public:
    // mode as for fopen; without one the file is opened for update and
    // created when absent.
    explicit RWFile(const char* name, const char* mode = nullptr);
    ~RWFile();
    RWFile(const RWFile&) = delete;
    RWFile& operator=(const RWFile&) = delete;

    bool isValid() const { return f_ != nullptr; }
    static bool Exists(const char* name);

    bool Read(char& v);
    bool Read(unsigned char& v);
    bool Read(short& v);
    bool Read(unsigned short& v);
    bool Read(int& v);
    bool Read(unsigned& v);
    bool Read(long& v);
    bool Read(unsigned long& v);
    bool Read(double& v);
    bool Read(char* p, size_t n);

    bool Write(char v);
    bool Write(unsigned char v);
    bool Write(short v);
    bool Write(unsigned short v);
    bool Write(int v);
    bool Write(unsigned v);
    bool Write(long v);
    bool Write(unsigned long v);
    bool Write(double v);
    bool Write(const char* p, size_t n);

    bool Flush();
    bool Eof();
    bool Error();
    long CurOffset();
    bool SeekTo(long offset);
    bool SeekToBegin() { return SeekTo(0); }
    bool SeekToEnd();

private:
    bool readLE(unsigned long long& v, int bytes);
    bool writeLE(unsigned long long v, int bytes);
    std::FILE* f_ = nullptr;
};
