/*
 * Converts between stored numbers and calendar fields for RWTime and RWDate. RWTime holds seconds
 * and goes through the C library's local time at each query; RWDate holds a Julian day number,
 * built by toJulian and taken apart again by fromJulian. In both, 0 means not valid, and a
 * constructor that cannot convert its input leaves 0 behind.
 */
#include "platform/rwtime.h"

namespace {

// Days from civil date and back (proleptic Gregorian), as Julian day numbers.
long long toJulian(long long y, unsigned m, unsigned d)
{
    // Years run from March here, so the leap day comes last; January and February belong to the
    // year before.
    y -= m <= 2;
    // Rounds down for negative years too: -1 gives era -1, where plain division would give 0.
    long long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March. For 1 April the month index is 1, and (153 + 2) / 5 = 31.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 2440588; // 1970-01-01 is JDN 2440588
}

void fromJulian(long long jdn, unsigned& d, unsigned& m, long long& y)
{
    long long z = jdn - 2440588 + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing, so a year's last day stays in it: doe 146096 gives
    // 145999 / 365 = 399, not 400.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the following civil year, undoing the shift in toJulian.
    y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

bool localTm(long long sec, std::tm& out)
{
    std::time_t t = static_cast<std::time_t>(sec);
    std::tm* r = std::localtime(&t);
    if (!r) {
        // Callers that ignore the result then read zeros, not uninitialised fields.
        out = std::tm{};
        return false;
    }
    // Copied at once, since std::localtime may reuse its storage on the next call.
    out = *r;
    return true;
}

RWCString format(const std::tm& tm, const char* fmt)
{
    char buf[256];
    // A result that does not fit returns 0 and leaves buf unspecified; building from n then gives
    // an empty string.
    size_t n = std::strftime(buf, sizeof buf, fmt ? fmt : "", &tm);
    return RWCString(buf, n);
}

} // namespace

// ---- RWTime

RWTime::RWTime() : sec_(static_cast<long long>(std::time(nullptr))) {}

RWTime::RWTime(const RWDate& date, unsigned hour, unsigned minute, unsigned second) : sec_(0)
{
    if (!date.isValid()) return;
    std::tm tm{};
    tm.tm_year = static_cast<int>(date.year()) - 1900;
    tm.tm_mon = static_cast<int>(date.month()) - 1;
    tm.tm_mday = static_cast<int>(date.dayOfMonth());
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_min = static_cast<int>(minute);
    tm.tm_sec = static_cast<int>(second);
    // Lets mktime decide whether daylight saving applies on that date. It also carries excess
    // fields over, so hour 25 becomes 1 o'clock the next day.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t != static_cast<std::time_t>(-1)) sec_ = static_cast<long long>(t);
}

unsigned RWTime::hour() const { std::tm tm; localTm(sec_, tm); return static_cast<unsigned>(tm.tm_hour); }
unsigned RWTime::minute() const { std::tm tm; localTm(sec_, tm); return static_cast<unsigned>(tm.tm_min); }
unsigned RWTime::second() const { std::tm tm; localTm(sec_, tm); return static_cast<unsigned>(tm.tm_sec); }
void RWTime::extract(std::tm* local) const { if (local) localTm(sec_, *local); }

RWCString RWTime::asString(const char* fmt) const
{
    std::tm tm;
    localTm(sec_, tm);
    return format(tm, fmt);
}

// ---- RWDate

RWDate::RWDate() : RWDate(RWTime()) {}

RWDate::RWDate(unsigned day, unsigned month, unsigned year)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    unsigned last = days[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > last) return;
    julian_ = static_cast<unsigned long>(toJulian(year, month, day));
}

RWDate::RWDate(const RWTime& t)
{
    std::tm tm;
    if (localTm(t.seconds(), tm))
        julian_ = static_cast<unsigned long>(toJulian(tm.tm_year + 1900LL, static_cast<unsigned>(tm.tm_mon + 1),
                                                      static_cast<unsigned>(tm.tm_mday)));
}

void RWDate::civil(unsigned& d, unsigned& m, unsigned& y) const
{
    long long yy = 0;
    fromJulian(static_cast<long long>(julian_), d, m, yy);
    y = static_cast<unsigned>(yy);
}

unsigned RWDate::dayOfMonth() const { unsigned d, m, y; civil(d, m, y); return d; }
unsigned RWDate::month() const { unsigned d, m, y; civil(d, m, y); return m; }
unsigned RWDate::year() const { unsigned d, m, y; civil(d, m, y); return y; }

unsigned RWDate::day() const
{
    // The + 1 makes 1 January day 1.
    return static_cast<unsigned>(static_cast<long long>(julian_) - toJulian(year(), 1, 1) + 1);
}

// 1970-01-01 is 2440588, remainder 3, so 4: Thursday.
unsigned RWDate::weekDay() const { return static_cast<unsigned>(julian_ % 7) + 1; } // JDN 0 was a Monday

RWCString RWDate::asString(const char* fmt) const
{
    unsigned d, m, y;
    civil(d, m, y);
    std::tm tm{};
    tm.tm_year = static_cast<int>(y) - 1900;
    tm.tm_mon = static_cast<int>(m) - 1;
    tm.tm_mday = static_cast<int>(d);
    // strftime does not derive the day of the year or the weekday from the date, so both are
    // filled in for formats such as %j and %a.
    tm.tm_yday = static_cast<int>(day()) - 1;
    tm.tm_wday = static_cast<int>(weekDay() % 7); // Sunday 0
    return format(tm, fmt);
}
