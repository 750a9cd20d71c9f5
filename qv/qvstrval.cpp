/*
 * Turns a number into text through a string stream, checked first.
 */
#include "qv/qvstrval.h"
#include "qv/qvassert.h"
#include <sstream>

RWCString StrVal(unsigned long number)
{
    std::ostringstream s;
    s << number;
    POSTCONDITION(s.good());
    return RWCString(s.str());
}
