// Numbers as text for reports.
#pragma once
#include "platform/rwstring.h"

// The number as decimal text.
RWCString StrVal(unsigned long number);
