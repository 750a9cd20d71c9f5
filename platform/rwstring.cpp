/*
 * Searching, comparing, stripping, case mapping and hashing for RWCString, worked out on the bytes
 * of its std::string. Case-blind calls fold one byte at a time through lower(), so compareTo,
 * index and hash agree on which letters match. Null text counts as empty, and a start past the end
 * yields an empty string, no change or RW_NPOS.
 */
#include "platform/rwstring.h"
#include <cctype>
#include <cstring>

namespace {
// A negative char other than EOF is undefined for std::tolower, hence the cast.
inline int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }
}

RWCString RWCString::operator()(size_t start, size_t len) const
{
    if (start >= s_.size()) return RWCString();
    return RWCString(s_.substr(start, len));
}

RWCString& RWCString::replace(size_t pos, size_t n, const char* s)
{
    if (pos <= s_.size()) s_.replace(pos, n, s ? s : "");
    return *this;
}

int RWCString::compareTo(const char* s, caseCompare cmp) const
{
    if (!s) s = "";
    if (cmp == exact) {
        // Both modes stop at the first zero byte; text after an embedded zero does not count.
        int r = std::strcmp(s_.c_str(), s);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    const char* a = s_.c_str();
    for (;; ++a, ++s) {
        int ca = lower(*a), cb = lower(*s);
        if (ca != cb) return ca < cb ? -1 : 1;
        // Equal bytes that are zero mean both texts ended together. "ab" against "abc" leaves
        // earlier, 0 being below 'c'.
        if (!ca) return 0;
    }
}

size_t RWCString::index(const char* pat, size_t start, caseCompare cmp) const
{
    if (!pat) pat = "";
    size_t m = std::strlen(pat);
    // Checking start first keeps the unsigned subtraction from wrapping. An empty pattern matches
    // at start, even at the very end.
    if (start > s_.size() || m > s_.size() - start) return RW_NPOS;
    for (size_t i = start; i + m <= s_.size(); ++i) {
        size_t j = 0;
        if (cmp == exact)
            while (j < m && s_[i + j] == pat[j]) ++j;
        else
            while (j < m && lower(s_[i + j]) == lower(pat[j])) ++j;
        if (j == m) return i;
    }
    return RW_NPOS;
}

size_t RWCString::occurrencesOf(char c) const
{
    size_t n = 0;
    for (char x : s_) n += (x == c);
    return n;
}

void RWCString::toLower() { for (char& c : s_) c = static_cast<char>(lower(c)); }
void RWCString::toUpper() { for (char& c : s_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

RWCString RWCString::strip(stripType t, char c) const
{
    size_t b = 0, e = s_.size();
    if (t & leading) while (b < e && s_[b] == c) ++b;
    if (t & trailing) while (e > b && s_[e - 1] == c) --e;
    return RWCString(s_.substr(b, e - b));
}

unsigned RWCString::hash(caseCompare cmp) const
{
    // FNV-1a: stable across runs, which hashed collections' bucket order relies on.
    unsigned h = 2166136261u;
    for (char c : s_) {
        // Folding before mixing gives strings that differ only in case one hash.
        h ^= static_cast<unsigned char>(cmp == exact ? c : static_cast<char>(lower(c)));
        h *= 16777619u;
    }
    return h;
}

RWCString toLower(const RWCString& s) { RWCString r(s); r.toLower(); return r; }
RWCString toUpper(const RWCString& s) { RWCString r(s); r.toUpper(); return r; }
