// RWCRegexp (also RWRegexp): the tools library's simple regular expressions.
//   c        the character c itself
//   .        any character
//   [abc] [a-z] [^...]   a character of (not of) the set; ']' first in the
//            set is itself, '-' first or last is itself
//   x* x+ x? zero or more, one or more, zero or one of the preceding item
//   ^        at the very start of the pattern: the start of the string
//   $        at the very end of the pattern: the end of the string
//   \c       c itself; \t \n \r \f \e the control characters
// There is no alternation and no grouping. A repetition with nothing to
// repeat, a repetition of a repetition, an unclosed set or a trailing
// backslash make the pattern ILLEGAL; an ill-formed pattern matches nothing.
#pragma once
#include "platform/rwstring.h"
#include <bitset>
#include <vector>

class RWCRegexp {
public:
    enum statVal { OK = 0, ILLEGAL, NOMEMORY, TOOLONG };

    explicit RWCRegexp(const char* pattern);
    explicit RWCRegexp(const RWCString& pattern) : RWCRegexp(pattern.data()) {}
    RWCRegexp& operator=(const char* pattern) { return *this = RWCRegexp(pattern); }

    statVal status() const { return status_; }
    // Position of the leftmost match at or after start, taking the longest
    // match there; its length in *len. RW_NPOS when there is none.
    size_t index(const RWCString& s, size_t* len = nullptr, size_t start = 0) const;

private:
    enum Repeat { one, star, optional };
    struct Atom {
        std::bitset<256> chars;
        Repeat repeat;
    };
    // Longest match starting exactly at pos; RW_NPOS when none.
    size_t matchAt(const char* s, size_t n, size_t pos) const;

    std::vector<Atom> atoms_;
    bool atStart_ = false, atEnd_ = false;
    statVal status_ = OK;
};

typedef RWCRegexp RWRegexp;
