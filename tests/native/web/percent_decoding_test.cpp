// Percent-decoding of the page's query items: what each text decodes to.
#include "web/percent_decoding.h"

#include <gtest/gtest.h>

namespace {

struct Decoding {
  const char* text;
  const char* decoded;
};

const Decoding kDecodings[] = {
    {"", ""},
    {"seed", "seed"},
    {"%31%32", "12"},
    {"%7e%7E", "~~"},      // either case of hexadecimal digit
    {"a%20b", "a b"},
    {"1+2", "1+2"},        // '+' is no space here
    {"%", "%"},            // a '%' without two digits after it stays
    {"%3", "%3"},
    {"%g1", "%g1"},
    {"9%", "9%"},
    {"%%31", "%1"},        // the first '%' has no digits; the second decodes
    {"%2531", "%31"},      // decoded once only
    {"%e2%82%ac", "\xe2\x82\xac"},  // bytes, as UTF-8 gives them
};

TEST(PercentDecoding, EachTextDecodesToItsBytes) {
  for (const Decoding& expected : kDecodings) {
    EXPECT_EQ(PercentDecoded(expected.text), expected.decoded) << expected.text;
  }
}

}  // namespace
