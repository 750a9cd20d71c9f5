/*
 * Compiles a pattern into a flat list of atoms, each a set of byte values with a repeat mark, and
 * matches by following all possible atom positions at once. The constructor parses once and
 * records anchors and status; index then tries successive start positions, with matchAt giving the
 * longest match at each. No backtracking takes place, so the work per start is bounded by string
 * length times atom count. The string searches at the end go through index too.
 */
#include "platform/rwregexp.h"
#include <cstring>

namespace {

unsigned char escaped(char c)
{
    switch (c) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    case 'f': return '\f';
    case 'e': return 0x1B;
    default: return static_cast<unsigned char>(c);
    }
}

constexpr size_t kMaxPattern = 4096;

} // namespace

RWCRegexp::RWCRegexp(const char* pattern)
{
    if (!pattern) pattern = "";
    size_t n = std::strlen(pattern);
    if (n > kMaxPattern) {
        status_ = TOOLONG;
        return;
    }
    const char* p = pattern;
    size_t i = 0;
    if (n > 0 && p[0] == '^') {
        atStart_ = true;
        i = 1;
    }
    bool lastRepeated = true; // nothing to repeat yet
    while (i < n) {
        char c = p[i];
        // Only a final '$' is an anchor; in a$b it is an ordinary character. An escaped final '$'
        // does not get here, because the backslash branch consumes both characters.
        if (c == '$' && i == n - 1) {
            atEnd_ = true;
            ++i;
            continue;
        }
        if (c == '*' || c == '+' || c == '?') {
            // One flag covers both errors: it is set before the first atom and after each
            // repetition, so *a, ^*a and a** are all refused.
            if (lastRepeated) {
                status_ = ILLEGAL;
                break;
            }
            // For '+' the plain atom stays and a starred copy follows it: ab+ becomes a, b, b*.
            if (c == '*') atoms_.back().repeat = star;
            else if (c == '?') atoms_.back().repeat = optional;
            else atoms_.push_back({atoms_.back().chars, star}); // x+ is x x*
            lastRepeated = true;
            ++i;
            continue;
        }
        Atom a{{}, one};
        if (c == '.') {
            a.chars.set();
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= n) {
                status_ = ILLEGAL;
                break;
            }
            a.chars.set(escaped(p[i + 1]));
            i += 2;
        } else if (c == '[') {
            size_t j = i + 1;
            bool negate = false;
            if (j < n && p[j] == '^') {
                negate = true;
                ++j;
            }
            bool first = true, closed = false;
            while (j < n) {
                unsigned char lo = static_cast<unsigned char>(p[j]);
                // The test comes after any '^' was skipped, so a leading ']' is literal in [^]] as
                // well.
                if (lo == ']' && !first) {
                    closed = true;
                    ++j;
                    break;
                }
                first = false;
                if (lo == '\\' && j + 1 < n) {
                    lo = escaped(p[j + 1]);
                    j += 2;
                } else {
                    ++j;
                }
                // A range unless the '-' is the last character of the set.
                if (j + 1 < n && p[j] == '-' && p[j + 1] != ']') {
                    unsigned char hi = static_cast<unsigned char>(p[j + 1]);
                    j += 2;
                    if (hi == '\\' && j < n) hi = escaped(p[j++]);
                    // k is wider than a byte so that the loop ends when hi is 255. A reversed
                    // range such as z-a adds nothing.
                    for (unsigned k = lo; k <= hi; ++k) a.chars.set(k);
                } else {
                    a.chars.set(lo);
                }
            }
            if (!closed) {
                status_ = ILLEGAL;
                break;
            }
            if (negate) a.chars.flip();
            i = j;
        } else {
            a.chars.set(static_cast<unsigned char>(c));
            ++i;
        }
        atoms_.push_back(a);
        lastRepeated = false;
    }
    if (status_ != OK) atoms_.clear();
}

size_t RWCRegexp::matchAt(const char* s, size_t n, size_t pos) const
{
    // The states are "about to match atom i" (i == m: matched). Empty moves
    // only go forward, past atoms that may repeat zero times.
    const size_t m = atoms_.size();
    std::vector<char> cur(m + 1, 0), next(m + 1, 0);
    // One ascending pass is enough, as each empty move goes from i to i + 1. For a*b?c, state 0
    // also opens states 1 and 2.
    auto close = [&](std::vector<char>& set) {
        for (size_t i = 0; i < m; ++i)
            if (set[i] && atoms_[i].repeat != one) set[i + 1] = 1;
    };
    cur[0] = 1;
    close(cur);
    size_t best = RW_NPOS;
    for (size_t at = pos;; ++at) {
        // Recording a match does not stop the scan, so a longer one replaces it. a* on "aab"
        // records 0, 1 and 2, then stops at the b.
        if (cur[m] && (!atEnd_ || at == n)) best = at - pos;
        if (at == n) break;
        unsigned char c = static_cast<unsigned char>(s[at]);
        bool any = false;
        std::fill(next.begin(), next.end(), 0);
        for (size_t i = 0; i < m; ++i) {
            if (!cur[i] || !atoms_[i].chars.test(c)) continue;
            // A starred atom keeps its state to match again; close then adds the way past it.
            next[atoms_[i].repeat == star ? i : i + 1] = 1;
            any = true;
        }
        if (!any) break;
        close(next);
        cur.swap(next);
    }
    return best;
}

size_t RWCRegexp::index(const RWCString& str, size_t* len, size_t start) const
{
    if (len) *len = 0;
    const size_t n = str.length();
    if (status_ != OK || start > n) return RW_NPOS;
    // n itself is tried, so a match of length zero can be found at the end of the string.
    for (size_t pos = start; pos <= n; ++pos) {
        // '^' means the start of the string, not of the search: with start above 0 an anchored
        // pattern finds nothing.
        if (atStart_ && pos != 0) break;
        size_t k = matchAt(str.data(), n, pos);
        if (k != RW_NPOS) {
            if (len) *len = k;
            return pos;
        }
    }
    return RW_NPOS;
}

// ---- RWCString searches

size_t RWCString::index(const RWCRegexp& re, size_t* len, size_t start) const
{
    return re.index(*this, len, start);
}

RWCString RWCString::operator()(const RWCRegexp& re, size_t start) const
{
    size_t len = 0;
    size_t pos = re.index(*this, &len, start);
    return pos == RW_NPOS ? RWCString() : (*this)(pos, len);
}
