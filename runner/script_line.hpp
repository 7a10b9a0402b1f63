// One line of a script as the runner reads it: a command, then its words, parted by spaces or
// tabs alike; blank lines and lines starting with '#' are nothing to run. Counts and numbers
// are read strictly, so a line never means more than it says: no sign or exponent in a count,
// no count past its bound, no number that is not finite.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace roleta {

struct ScriptLine {
  std::string_view command;
  std::string_view rest;  // everything after the first blank after the command, as typed
  std::vector<std::string_view> args;
};

// The line without its line end; nothing for a blank line or a comment.
std::optional<ScriptLine> parseScriptLine(std::string_view text);
// A plain decimal count from 0 to max.
std::optional<long long> countOf(std::string_view s, long long max);
// A finite decimal number.
std::optional<double> numberOf(std::string_view s);

}  // namespace roleta
