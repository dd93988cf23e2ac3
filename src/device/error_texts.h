// Which string of the executable's string table explains a result code.
#pragma once

#include "base/result_codes.h"

// The string of the unspecified problem, used for every code without a text of its own (also 0 and E_FAIL).
constexpr unsigned kUnspecifiedErrorStringId = 2100;

// The string id for a code: 2101-2112 for the listed codes, kUnspecifiedErrorStringId for all others.
unsigned ErrorStringId(HRESULT code);
