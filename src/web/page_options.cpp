// The web page's parameters from the query of its address.
#include "web/page_options.h"

#include <cstddef>

#include "core/frame_step.h"
#include "core/number_text.h"
#include "web/percent_decoding.h"

namespace {

enum class Parameter { Seed, Fps, Frames };

// A row's position is also its index in ParsePageOptions' given array, so rows may be reordered
// freely, but a new one needs its enumerator and a case in the switch there.
const struct {
  const char* name;
  Parameter parameter;
} kParameters[] = {{"seed", Parameter::Seed}, {"fps", Parameter::Fps}, {"frames", Parameter::Frames}};

}  // namespace

// Items are read left to right and the first bad one ends the reading, so on false *options keeps
// the defaults plus whatever earlier items had set.
bool ParsePageOptions(const std::string& query, PageOptions* options, std::string* error) {
  *options = PageOptions{};
  const std::size_t start = !query.empty() && query[0] == '?' ? 1 : 0;
  bool given[sizeof kParameters / sizeof kParameters[0]] = {};
  for (std::size_t begin = start; begin < query.size();) {
    std::size_t end = query.find('&', begin);
    if (end == std::string::npos) end = query.size();
    const std::string item = query.substr(begin, end - begin);
    begin = end + 1;
    if (item.empty()) continue;  // "a&&b", a trailing '&'
    const std::size_t equals = item.find('=');
    // The item is split at its first '=' before decoding, so an encoded %26 or %3D stays part of a
    // name or value. Without '=', equals is npos and substr takes the whole item as the name.
    const std::string name = PercentDecoded(item.substr(0, equals));
    const bool hasValue = equals != std::string::npos;
    const std::string value = hasValue ? PercentDecoded(item.substr(equals + 1)) : std::string();
    std::size_t index = 0;
    while (index < sizeof kParameters / sizeof kParameters[0] && name != kParameters[index].name) ++index;
    if (index == sizeof kParameters / sizeof kParameters[0]) {
      // Sites that links are shared on add their own (fbclid, utm_source...): the show runs on without them.
      options->ignored.push_back(name);
      continue;
    }
    // Names are compared decoded, so "seed=1&%73eed=2" counts as seed twice; unknown names never
    // get here and may repeat.
    if (given[index]) {
      *error = "the parameter " + name + " is given twice";
      return false;
    }
    given[index] = true;
    unsigned long long number = 0;
    switch (kParameters[index].parameter) {
      case Parameter::Seed:
        // The upper bound keeps the cast to 32 bits below lossless.
        if (!ParseUnsignedNumber(value.c_str(), NumberRadix::Decimal, 0xFFFFFFFFull, &number)) {
          *error = "seed=" + value + ": the seed is a number, 0 to 4294967295";
          return false;
        }
        options->seeded = true;
        options->seed = static_cast<std::uint32_t>(number);
        break;
      case Parameter::Fps:
        // A bare "fps" passes, but "fps=" has a value, the empty one, and is refused.
        if (hasValue && value != "1" && value != "0") {
          *error = "fps=" + value + ": fps takes no value (or 1, or 0)";
          return false;
        }
        options->showStats = !hasValue || value == "1";
        break;
      case Parameter::Frames:
        // Zero is refused because frames == 0 in PageOptions means a show that runs on.
        if (!ParseUnsignedNumber(value.c_str(), NumberRadix::Decimal, kMaxReproducibleFrames, &number) ||
            number == 0) {
          *error = "frames=" + value + ": the number of frames is 1 to " + std::to_string(kMaxReproducibleFrames);
          return false;
        }
        options->frames = static_cast<std::uint32_t>(number);
        break;
    }
  }
  return true;
}

const char* PageParameterHelp() {
  return "seed=N     a fixed random seed (0 to 4294967295): the same seed gives the same show\n"
         "fps        the two statistics lines shown from the start (S shows or hides them)\n"
         "frames=N   draw N frames of 1/60 s each, then stop (the title then says so)\n";
}
