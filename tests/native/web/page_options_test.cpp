// The web page's parameters: what each query gives, and what it refuses with which message.
#include "web/page_options.h"

#include <gtest/gtest.h>

#include <string>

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

// The leading question mark is optional, and the rows include the largest accepted values of seed
// and frames. Parameters may come in either order.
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

// Names are case-sensitive and numbers are plain decimal digits, without sign, prefix or fraction.
// 4294967296 is one above the 32-bit maximum, and the 23-digit seed would overflow 64 bits too, so
// neither may wrap into range. A repeated parameter is refused even when both values agree.
const Refused kRefused[] = {
    {"?colour=red", "unknown parameter \"colour\""},
    {"?Seed=1", "unknown parameter \"Seed\""},
    {"?=5", "unknown parameter \"\""},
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

// Looks only for each parameter's spelling, not the wording around it; a new parameter has to be
// added to this list to be covered.
TEST(PageOptions, TheHelpNamesEveryParameter) {
  const std::string help = PageParameterHelp();
  for (const char* parameter : {"seed=N", "fps", "frames=N"}) {
    EXPECT_NE(help.find(parameter), std::string::npos) << parameter;
  }
}

}  // namespace
