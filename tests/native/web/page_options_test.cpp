// The web page's parameters: what each query gives, and what it refuses with which message.
#include "web/page_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One query and the complete options it must produce. The seeded flag is separate from the seed
// because seed=0 is a valid seed, while a frames value of 0 means that none was given.
struct Accepted {
  const char* query;
  bool seeded;
  std::uint32_t seed;
  bool showStats;
  std::uint32_t frames;
};

const Accepted kAccepted[] = {
    {"", false, 0, false, 0},
    {"?", false, 0, false, 0},
    {"?seed=20261218&frames=240", true, 20261218, false, 240},
    {"seed=0", true, 0, false, 0},
    {"?seed=4294967295", true, 4294967295u, false, 0},
    {"?fps", false, 0, true, 0},
    {"?fps=1&seed=7", true, 7, true, 0},
    {"?fps=0", false, 0, false, 0},
    {"?frames=100000000", false, 0, false, 100000000},
    {"?frames=1&&fps&", false, 0, true, 1},  // empty items are skipped
    {"?seed=%31%32", true, 12, false, 0},     // percent-decoded, as the browser shows the address
    {"?%73eed=5&fr%61mes=%32", true, 5, false, 2},
    {"?fbclid=IwAR0x&seed=3", true, 3, false, 0},  // what sharing sites add is ignored
};

TEST(PageOptions, AcceptedQueriesGiveTheirValues) {
  for (const Accepted& expected : kAccepted) {
    PageOptions options;
    options.frames = 99;  // overwritten: the defaults come first
    std::string error;
    ASSERT_TRUE(ParsePageOptions(expected.query, &options, &error)) << expected.query << ": " << error;
    EXPECT_EQ(options.seeded, expected.seeded) << expected.query;
    EXPECT_EQ(options.seed, expected.seed) << expected.query;
    EXPECT_EQ(options.showStats, expected.showStats) << expected.query;
    EXPECT_EQ(options.frames, expected.frames) << expected.query;
  }
}

// The message is compared as a whole, so rewording one in the parser means changing its row here.
struct Refused {
  const char* query;
  const char* error;  // the message, exactly
};

const Refused kRefused[] = {
    {"?seed", "seed=: the seed is a number, 0 to 4294967295"},
    {"?seed=abc", "seed=abc: the seed is a number, 0 to 4294967295"},
    {"?seed=-1", "seed=-1: the seed is a number, 0 to 4294967295"},
    {"?seed=+1", "seed=+1: the seed is a number, 0 to 4294967295"},
    {"?seed=0x10", "seed=0x10: the seed is a number, 0 to 4294967295"},
    {"?seed=4294967296", "seed=4294967296: the seed is a number, 0 to 4294967295"},
    {"?seed=99999999999999999999999", "seed=99999999999999999999999: the seed is a number, 0 to 4294967295"},
    {"?frames=0", "frames=0: the number of frames is 1 to 100000000"},
    {"?frames=100000001", "frames=100000001: the number of frames is 1 to 100000000"},
    {"?frames=1.5", "frames=1.5: the number of frames is 1 to 100000000"},
    {"?fps=yes", "fps=yes: fps takes no value (or 1, or 0)"},
    {"?seed=1&seed=1", "the parameter seed is given twice"},
    {"?fps&fps=0", "the parameter fps is given twice"},
    {"?seed=%31x", "seed=1x: the seed is a number, 0 to 4294967295"},  // named as decoded
    {"?seed=%3", "seed=%3: the seed is a number, 0 to 4294967295"},    // a '%' without two digits stays
    {"?utm_source=feed&frames=0", "frames=0: the number of frames is 1 to 100000000"},
};

TEST(PageOptions, RefusedQueriesSayWhy) {
  for (const Refused& expected : kRefused) {
    PageOptions options;
    std::string error;
    // EXPECT rather than ASSERT, so one wrong row does not keep the later ones from being checked.
    EXPECT_FALSE(ParsePageOptions(expected.query, &options, &error)) << expected.query;
    EXPECT_EQ(error, expected.error) << expected.query;
  }
}

// Parameters the page does not know are listed, decoded, in their order (the page warns of them in the console),
// and change nothing; the case of a name counts ("Seed" is not seed).
TEST(PageOptions, UnknownParametersAreListedAndIgnored) {
  PageOptions options;
  std::string error;
  ASSERT_TRUE(ParsePageOptions("?fbclid=a&Seed=1&utm%5Fsource=x&=5&fbclid=b&frames=3", &options, &error)) << error;
  EXPECT_EQ(options.ignored, (std::vector<std::string>{"fbclid", "Seed", "utm_source", "", "fbclid"}));
  EXPECT_FALSE(options.seeded);
  EXPECT_EQ(options.frames, 3u);
  ASSERT_TRUE(ParsePageOptions("?seed=1", &options, &error));
  EXPECT_TRUE(options.ignored.empty()) << "the list of an earlier query is kept";
}

// Looks only for each parameter's spelling, not the wording around it; a new parameter has to be
// added to this list to be covered.
TEST(PageOptions, TheHelpNamesEveryParameter) {
  const std::string help = PageParameterHelp();
  for (const char* parameter : {"seed=N", "fps", "frames=N"}) {
    EXPECT_NE(help.find(parameter), std::string::npos) << parameter;
  }
}

}  // namespace
