// Percent-decoding of an address's query items ("seed=%31%32" is seed=12), as browsers decode them.
// Portable: the page's parameters use it; the native suite "web" tests it.
#pragma once

#include <string>

// "%XY" with two hexadecimal digits becomes that byte; a '%' without two digits after it stays as it is (the
// parameter's own check then names it). '+' stays '+': a query written by hand means it, not a space.
std::string PercentDecoded(const std::string& text);
