// The one number parser of the front ends' options (the hack's command line, the page's address, a later front
// end's): a whole string of digits, no sign, no spaces, up to a largest value.
#pragma once

enum class NumberRadix {
  Decimal,       // base 10 only; a leading 0 is still decimal
  DecimalOrHex,  // base 10, or base 16 after "0x" / "0X" (X window and visual ids)
};

// True with *value set when the whole of text is such a number no larger than `largest`; false for anything else
// (empty, a sign, a space, another character, a value past `largest`, however many digits), *value unchanged.
bool ParseUnsignedNumber(const char* text, NumberRadix radix, unsigned long long largest, unsigned long long* value);
