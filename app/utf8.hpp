// UTF-8 as the game takes it from outside (typed text, script lines, files): well-formed by
// RFC 3629, with no overlong forms, no surrogates and nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace roleta {

// The length of the character that starts at s[i], or 0 when no well-formed one does.
inline size_t utf8CharAt(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > s.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return length;
}

inline bool validUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8CharAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Where the last character a reader sees starts in well-formed UTF-8: the last code point with
// what joins it to those before it, so that one Backspace takes away a whole emoji (a skin tone,
// a family joined by zero-width joiners, a flag's two letters, a keycap) or a letter with its
// accents. A small part of Unicode's rules for grapheme clusters, enough for names and emoji.
inline size_t lastCharacterStart(std::string_view s) {
  const auto startBefore = [&](size_t end) {
    size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
  };
  const auto codePointAt = [&](size_t i) {
    const auto b = [&](size_t k) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(s[k]));
    };
    const std::uint32_t lead = b(i);
    if (lead < 0x80) return lead;
    if (lead < 0xE0) return (lead & 0x1F) << 6 | (b(i + 1) & 0x3F);
    if (lead < 0xF0) return (lead & 0x0F) << 12 | (b(i + 1) & 0x3F) << 6 | (b(i + 2) & 0x3F);
    return (lead & 0x07) << 18 | (b(i + 1) & 0x3F) << 12 | (b(i + 2) & 0x3F) << 6 |
           (b(i + 3) & 0x3F);
  };
  // Code points that belong to the one before them.
  const auto extends = [](std::uint32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || c == 0x200D;
  };
  const auto regional = [](std::uint32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; };
  if (s.empty()) return 0;
  size_t start = startBefore(s.size());
  std::uint32_t first = codePointAt(start);
  if (regional(first)) {
    // Flags are pairs of letters counted from the first of a run.
    size_t run = 1, i = start;
    while (i > 0 && regional(codePointAt(startBefore(i)))) i = startBefore(i), ++run;
    return run % 2 == 0 ? startBefore(start) : start;
  }
  while (start > 0) {
    const size_t before = startBefore(start);
    const std::uint32_t previous = codePointAt(before);
    if (extends(first) || previous == 0x200D) {
      start = before;
      first = previous;
    } else {
      break;
    }
  }
  return start;
}

}  // namespace roleta
