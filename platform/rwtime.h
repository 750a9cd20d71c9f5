// Dates and times of the tools library. RWTime is a moment (seconds since
// 1 Jan 1970 UTC; 0 is the zero time, which isValid() refuses), read in local
// time. RWDate is a calendar day (Gregorian).
#pragma once
#include "platform/rwstring.h"
#include <ctime>

class RWDate;

class RWTime {
public:
    RWTime(); // now
    explicit RWTime(long long secondsSince1970) : sec_(secondsSince1970) {}
    // The given local date and time of day.
    RWTime(const RWDate& date, unsigned hour = 0, unsigned minute = 0, unsigned second = 0);
    static RWTime now() { return RWTime(); }

    bool isValid() const { return sec_ != 0; }
    long long seconds() const { return sec_; }
    // Local time of day.
    unsigned hour() const;
    unsigned minute() const;
    unsigned second() const;
    void extract(std::tm* local) const;
    // strftime of the local time; at most 255 characters.
    RWCString asString(const char* format = "%c") const;

    RWTime& operator+=(long long s) { sec_ += s; return *this; }
    RWTime& operator-=(long long s) { sec_ -= s; return *this; }
    friend RWTime operator+(RWTime t, long long s) { return t += s; }
    friend RWTime operator-(RWTime t, long long s) { return t -= s; }
    friend long long operator-(const RWTime& a, const RWTime& b) { return a.sec_ - b.sec_; }
    friend bool operator==(const RWTime& a, const RWTime& b) { return a.sec_ == b.sec_; }
    friend bool operator!=(const RWTime& a, const RWTime& b) { return a.sec_ != b.sec_; }
    friend bool operator<(const RWTime& a, const RWTime& b) { return a.sec_ < b.sec_; }
    friend bool operator<=(const RWTime& a, const RWTime& b) { return a.sec_ <= b.sec_; }
    friend bool operator>(const RWTime& a, const RWTime& b) { return a.sec_ > b.sec_; }
    friend bool operator>=(const RWTime& a, const RWTime& b) { return a.sec_ >= b.sec_; }

private:
    long long sec_;
};

class RWDate {
public:
    RWDate(); // today, local
    // month 1-12, the full year (1999); an impossible date is not valid.
    RWDate(unsigned day, unsigned month, unsigned year);
    explicit RWDate(const RWTime& t); // its local date

    bool isValid() const { return julian_ != 0; }
    unsigned long julian() const { return julian_; }
    unsigned dayOfMonth() const;
    unsigned month() const;
    unsigned year() const;
    unsigned day() const; // day of the year, 1-366
    unsigned weekDay() const; // 1 Monday .. 7 Sunday
    // strftime of the date (time fields 0).
    RWCString asString(const char* format = "%x") const;

    RWDate& operator+=(long days) { julian_ += days; return *this; }
    RWDate& operator-=(long days) { julian_ -= days; return *this; }
    friend RWDate operator+(RWDate d, long days) { return d += days; }
    friend RWDate operator-(RWDate d, long days) { return d -= days; }
    friend long operator-(const RWDate& a, const RWDate& b) { return static_cast<long>(a.julian_ - b.julian_); }
    friend bool operator==(const RWDate& a, const RWDate& b) { return a.julian_ == b.julian_; }
    friend bool operator!=(const RWDate& a, const RWDate& b) { return a.julian_ != b.julian_; }
    friend bool operator<(const RWDate& a, const RWDate& b) { return a.julian_ < b.julian_; }
    friend bool operator<=(const RWDate& a, const RWDate& b) { return a.julian_ <= b.julian_; }
    friend bool operator>(const RWDate& a, const RWDate& b) { return a.julian_ > b.julian_; }
    friend bool operator>=(const RWDate& a, const RWDate& b) { return a.julian_ >= b.julian_; }

private:
    void civil(unsigned& d, unsigned& m, unsigned& y) const;
    unsigned long julian_ = 0;
};
