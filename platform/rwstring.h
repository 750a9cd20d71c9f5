// Counted strings of the tools library: RWCString (case-sensitive by default)
// and CIString (compares ignoring case). Also the message exception RWxmsg.
#pragma once
#include <cstddef>
#include <string>

constexpr size_t RW_NPOS = static_cast<size_t>(-1);

class RWvostream;
class RWvistream;
class RWCRegexp;

class RWCString {
public:
    enum caseCompare { exact, ignoreCase };
    enum stripType { leading = 1, trailing = 2, both = 3 };

    RWCString() {}
    RWCString(const char* s) : s_(s ? s : "") {}
    RWCString(const char* s, size_t n) : s_(s ? std::string(s, n) : std::string()) {}
    RWCString(char c) : s_(1, c) {}
    RWCString(char c, size_t n) : s_(n, c) {}
    RWCString(const std::string& s) : s_(s) {}

    const char* data() const { return s_.c_str(); }
    operator const char*() const { return s_.c_str(); }
    const std::string& str() const { return s_; }
    size_t length() const { return s_.size(); }
    bool isNull() const { return s_.empty(); }

    char& operator[](size_t i) { return s_[i]; }
    char operator[](size_t i) const { return s_[i]; }
    // An int index (s[0]) would otherwise be ambiguous with the built-in
    // subscript of the const char* conversion.
    char& operator[](int i) { return s_[static_cast<size_t>(i)]; }
    char operator[](int i) const { return s_[static_cast<size_t>(i)]; }
    char& operator()(size_t i) { return s_[i]; }
    char operator()(size_t i) const { return s_[i]; }
    // Sub-string of up to len characters from start (clamped to the string).
    RWCString operator()(size_t start, size_t len) const;

    RWCString& operator=(const char* s) { s_ = s ? s : ""; return *this; }
    RWCString& operator+=(const char* s) { if (s) s_ += s; return *this; }
    RWCString& operator+=(const RWCString& s) { s_ += s.s_; return *this; }
    RWCString& operator+=(char c) { s_ += c; return *this; }
    RWCString& append(const char* s) { return *this += s; }
    RWCString& append(const char* s, size_t n) { s_.append(s, n); return *this; }
    RWCString& append(const RWCString& s) { return *this += s; }
    RWCString& append(char c, size_t n = 1) { s_.append(n, c); return *this; }
    RWCString& prepend(const char* s) { s_.insert(0, s ? s : ""); return *this; }
    RWCString& insert(size_t pos, const char* s) { s_.insert(pos, s ? s : ""); return *this; }
    RWCString& remove(size_t pos) { if (pos < s_.size()) s_.erase(pos); return *this; }
    RWCString& remove(size_t pos, size_t n) { if (pos < s_.size()) s_.erase(pos, n); return *this; }
    RWCString& replace(size_t pos, size_t n, const char* s);
    void resize(size_t n) { s_.resize(n, ' '); }

    int compareTo(const char* s, caseCompare cmp = exact) const;
    int compareTo(const RWCString& s, caseCompare cmp = exact) const { return compareTo(s.data(), cmp); }
    size_t index(const char* pat, size_t start = 0, caseCompare cmp = exact) const;
    size_t index(const RWCString& pat, size_t start = 0, caseCompare cmp = exact) const
        { return index(pat.data(), start, cmp); }
    bool contains(const char* pat, caseCompare cmp = exact) const { return index(pat, 0, cmp) != RW_NPOS; }
    size_t first(char c) const { size_t p = s_.find(c); return p == std::string::npos ? RW_NPOS : p; }
    size_t last(char c) const { size_t p = s_.rfind(c); return p == std::string::npos ? RW_NPOS : p; }
    size_t occurrencesOf(char c) const;

    void toLower();
    void toUpper();
    RWCString strip(stripType t = trailing, char c = ' ') const;

    unsigned hash(caseCompare cmp = exact) const;
    static unsigned hash(const RWCString& s) { return s.hash(); }

    // Searches with a regular expression (rwregexp.cpp): position of the
    // leftmost longest match at or after start, its length in *len.
    size_t index(const RWCRegexp& re, size_t* len = nullptr, size_t start = 0) const;
    bool contains(const RWCRegexp& re) const { return index(re) != RW_NPOS; }
    // The text of that match; empty when there is none.
    RWCString operator()(const RWCRegexp& re, size_t start = 0) const;

    // Stream form (rwstream.cpp): unsigned 32-bit length, then the bytes. A
    // stored length above maxLength, or beyond the data left, fails the
    // stream and leaves the string empty; nothing larger than the data
    // actually present is allocated.
    static constexpr size_t maxStreamLength = 16u << 20;

    // The library's buffer tuning; each answers the previous setting. The
    // standard string keeps its own growth policy, so they change nothing.
    static size_t initialCapacity(size_t n = 15) { return exchangeTuning(tuning_[0], n); }
    static size_t maxWaste(size_t n = 15) { return exchangeTuning(tuning_[1], n); }
    static size_t resizeIncrement(size_t n = 16) { return exchangeTuning(tuning_[2], n); }
    void saveOn(RWvostream& s) const;
    void restoreFrom(RWvistream& s, size_t maxLength = maxStreamLength);

private:
    static size_t exchangeTuning(size_t& slot, size_t n) { size_t old = slot; slot = n; return old; }
    static inline size_t tuning_[3] = {15, 15, 16};
    std::string s_;
};

RWCString toLower(const RWCString& s);
RWCString toUpper(const RWCString& s);

inline RWCString operator+(const RWCString& a, const RWCString& b) { RWCString r(a); r += b; return r; }
inline RWCString operator+(const RWCString& a, const char* b) { RWCString r(a); r += b; return r; }
inline RWCString operator+(const char* a, const RWCString& b) { RWCString r(a); r += b; return r; }

inline bool operator==(const RWCString& a, const RWCString& b) { return a.str() == b.str(); }
inline bool operator==(const RWCString& a, const char* b) { return a.compareTo(b) == 0; }
inline bool operator==(const char* a, const RWCString& b) { return b.compareTo(a) == 0; }
inline bool operator!=(const RWCString& a, const RWCString& b) { return !(a == b); }
inline bool operator!=(const RWCString& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const RWCString& b) { return !(b == a); }
inline bool operator<(const RWCString& a, const RWCString& b) { return a.str() < b.str(); }

// A string whose comparisons ignore case.
class CIString : public RWCString {
public:
    using RWCString::RWCString;
    CIString() {}
    CIString(const RWCString& s) : RWCString(s) {}
    unsigned hash() const { return RWCString::hash(ignoreCase); }
    static unsigned hash(const CIString& s) { return s.hash(); }
};
inline bool operator==(const CIString& a, const CIString& b) { return a.compareTo(b, RWCString::ignoreCase) == 0; }
inline bool operator==(const CIString& a, const char* b) { return a.compareTo(b, RWCString::ignoreCase) == 0; }
inline bool operator!=(const CIString& a, const CIString& b) { return !(a == b); }
inline bool operator<(const CIString& a, const CIString& b) { return a.compareTo(b, RWCString::ignoreCase) < 0; }

// The tools library's message exception.
class RWxmsg {
public:
    explicit RWxmsg(const char* msg) : msg_(msg ? msg : "") {}
    explicit RWxmsg(const RWCString& msg) : msg_(msg) {}
    virtual ~RWxmsg() {}
    const char* why() const { return msg_.data(); }
private:
    RWCString msg_;
};
