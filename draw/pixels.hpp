// Pixel arithmetic shared by the painter and the resampler: packed ARGB, straight or
// premultiplied by its alpha.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace roleta {

// Straight from premultiplied: r * 255 / a as (r * table[a]) >> 16.
inline const std::array<std::uint32_t, 256>& unpremultiplyTable() {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t a = 1; a < 256; ++a) t[a] = (255u << 16) / a + 1;
    return t;
  }();
  return table;
}

inline std::uint32_t straight(std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 255 || a == 0) return a == 0 ? 0 : p;
  const std::uint32_t k = unpremultiplyTable()[a];
  auto ch = [&](int shift) { return std::min(255u, (((p >> shift) & 255) * k) >> 16) << shift; };
  return (a << 24) | ch(16) | ch(8) | ch(0);
}

inline std::uint32_t premultiplied(std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 255 || a == 0) return a == 0 ? 0 : p;
  auto ch = [&](int shift) { return ((((p >> shift) & 255) * a + 127) / 255) << shift; };
  return (a << 24) | ch(16) | ch(8) | ch(0);
}

// Source over, both premultiplied.
[[gnu::always_inline]] inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t inv = 255 - (src >> 24);
  if (inv == 0) return src;
  // x * inv / 255 for two channels at once.
  const std::uint32_t t1 = (dst & 0xFF00FF) * inv + 0x800080;
  const std::uint32_t t2 = ((dst >> 8) & 0xFF00FF) * inv + 0x800080;
  const std::uint32_t d = ((t1 + ((t1 >> 8) & 0xFF00FF)) >> 8 & 0xFF00FF) |
                          ((t2 + ((t2 >> 8) & 0xFF00FF)) & 0xFF00FF00);
  // Per-channel add; sums stay within a byte because src is premultiplied.
  return d + src;
}

// A premultiplied pixel at alpha/256 of its opacity with its colour at rgb/256 (rgb already
// includes the opacity, so a darkened pixel stays premultiplied).
[[gnu::always_inline]] inline std::uint32_t tinted(std::uint32_t p, std::uint32_t alpha,
                                                   std::uint32_t rgb) {
  const std::uint32_t rb = ((p & 0xFF00FF) * rgb >> 8) & 0xFF00FF;
  const std::uint32_t g = (((p >> 8) & 0xFF) * rgb >> 8) << 8;
  const std::uint32_t a = ((p >> 24) * alpha >> 8) << 24;
  return a | rb | g;
}

}  // namespace roleta
