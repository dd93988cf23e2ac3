// The front ends' one number parser: what it takes and what it refuses, in both radixes.
#include <gtest/gtest.h>

#include "core/number_text.h"

namespace {

// Runs ParseUnsignedNumber over two tables, one of texts it must take and one of texts it must
// refuse, each row with its radix and the largest value allowed. The limit is inclusive: "10"
// passes with a largest of 10, while "11" does not. The output starts at 12345, which no accepted
// row expects, so a missing write shows in the first test and an unwanted one in the second.
TEST(NumberText, TakesWholeNumbersUpToTheLargest) {
  const struct {
    const char* text;
    NumberRadix radix;
    unsigned long long largest;
    unsigned long long value;
  } kTaken[] = {
      {"0", NumberRadix::Decimal, 10, 0},
      {"10", NumberRadix::Decimal, 10, 10},
      {"0010", NumberRadix::Decimal, 10, 10},  // a leading 0 is decimal
      {"4294967295", NumberRadix::Decimal, 0xFFFFFFFFull, 4294967295ull},
      {"18446744073709551615", NumberRadix::Decimal, ~0ull, ~0ull},
      {"0x1fffffff", NumberRadix::DecimalOrHex, 0x1FFFFFFF, 0x1FFFFFFF},
      {"0XAbC", NumberRadix::DecimalOrHex, 0xFFFF, 0xABC},
      {"077", NumberRadix::DecimalOrHex, 100, 77},
  };
  for (const auto& row : kTaken) {
    unsigned long long value = 12345;
    EXPECT_TRUE(ParseUnsignedNumber(row.text, row.radix, row.largest, &value)) << row.text;
    EXPECT_EQ(value, row.value) << row.text;
  }
}

// The row one past 64 bits has to be caught while the digits are added up: wrapped, it would
// become 0 and pass the limit of ~0.
TEST(NumberText, RefusesAnythingElseAndLeavesTheValue) {
  const struct {
    const char* text;
    NumberRadix radix;
    unsigned long long largest;
  } kRefused[] = {
      {"", NumberRadix::Decimal, 10},
      {"11", NumberRadix::Decimal, 10},
      {"5", NumberRadix::Decimal, 4},
      {"-1", NumberRadix::Decimal, 10},
      {"+1", NumberRadix::Decimal, 10},
      {" 1", NumberRadix::Decimal, 10},
      {"1 ", NumberRadix::Decimal, 10},
      {"1.5", NumberRadix::Decimal, 10},
      {"0x10", NumberRadix::Decimal, 100},   // hex only where asked for
      {"0x", NumberRadix::DecimalOrHex, 100},
      {"0x20000000", NumberRadix::DecimalOrHex, 0x1FFFFFFF},
      {"0xg", NumberRadix::DecimalOrHex, 100},
      {"18446744073709551616", NumberRadix::Decimal, ~0ull},  // one past 64 bits
      {"99999999999999999999999", NumberRadix::Decimal, ~0ull},
  };
  for (const auto& row : kRefused) {
    unsigned long long value = 12345;
    EXPECT_FALSE(ParseUnsignedNumber(row.text, row.radix, row.largest, &value)) << row.text;
    // A caller can keep a default in the variable, since a refusal leaves it untouched.
    EXPECT_EQ(value, 12345u) << row.text;
  }
}

}  // namespace
