// The front ends' number parser: digits accumulated with an overflow check against the largest value.
#include "core/number_text.h"

namespace {

// The value of one digit in the base, or -1.
int DigitValue(char c, unsigned base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseUnsignedNumber(const char* text, NumberRadix radix, unsigned long long largest,
                         unsigned long long* value) {
  unsigned base = 10;
  const char* digits = text;
  if (radix == NumberRadix::DecimalOrHex && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    digits = text + 2;
  }
  if (digits[0] == '\0') return false;
  unsigned long long number = 0;
  for (const char* c = digits; *c != '\0'; ++c) {
    const int digit = DigitValue(*c, base);
    if (digit < 0) return false;
    const unsigned long long add = static_cast<unsigned>(digit);
    if (add > largest || number > (largest - add) / base) return false;
    number = number * base + add;
  }
  *value = number;
  return true;
}
