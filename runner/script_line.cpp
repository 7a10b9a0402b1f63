/*
 * Cuts a script line into a command and its words and reads counts and numbers strictly.
 * parseScriptLine drops the line end and leading blanks before it splits; the runner's handlers
 * then pass single words to countOf or numberOf. The pieces are views into the caller's text,
 * which must outlive the ScriptLine.
 */
#include "runner/script_line.hpp"

#include <charconv>
#include <cmath>

namespace roleta {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlank(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !isBlank(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

std::optional<ScriptLine> parseScriptLine(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  if (text.empty() || text.front() == '#') return std::nullopt;
  ScriptLine line;
  size_t blank = 0;
  while (blank < text.size() && !isBlank(text[blank])) ++blank;
  line.command = text.substr(0, blank);
  // Just one blank goes with the command: "type  hi" leaves " hi" as the rest, while args holds
  // "hi".
  line.rest = blank < text.size() ? text.substr(blank + 1) : std::string_view{};
  line.args = words(line.rest);
  return line;
}

std::optional<long long> countOf(std::string_view s, long long max) {
  // Digits only: from_chars would take a sign, and "-0" is no count.
  if (s.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  long long n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || n < 0 || n > max)
    return std::nullopt;
  return n;
}

std::optional<double> numberOf(std::string_view s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars also reads "inf" and "nan", hence the isfinite test; the end check refuses "1.5x".
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

}  // namespace roleta
