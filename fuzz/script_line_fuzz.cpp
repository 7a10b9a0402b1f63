// The script runner's line reader on any bytes: it never crashes, and what it reads says no more
// than the line does. A command and its words hold no blank and none is empty; every word lies
// within the rest of the line; a count is a plain decimal within its bound that reads back as
// the same value; a number is finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runner/script_line.hpp"

namespace {

bool hasBlank(std::string_view s) {
  return s.find_first_of(" \t") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<roleta::ScriptLine> line = roleta::parseScriptLine(text);
  if (!line) return 0;
  if (line->command.empty() || hasBlank(line->command) || line->command.front() == '#')
    std::abort();
  const char* restBegin = line->rest.data();
  for (std::string_view word : line->args) {
    if (word.empty() || hasBlank(word)) std::abort();
    if (!line->rest.empty() &&
        (word.data() < restBegin || word.data() + word.size() > restBegin + line->rest.size()))
      std::abort();
    constexpr long long kMax = 1'000'000;
    if (const auto n = roleta::countOf(word, kMax)) {
      if (*n < 0 || *n > kMax || word.find_first_not_of("0123456789") != std::string_view::npos ||
          std::stoll(std::string(word)) != *n)
        std::abort();
    }
    if (const auto x = roleta::numberOf(word); x && !std::isfinite(*x)) std::abort();
  }
  return 0;
}
