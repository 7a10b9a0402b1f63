// The CPU painter's resampling: a piece drawn turned, scaled or moved by a fraction of a pixel,
// plain or tinted (a face fading in, a button drawn pressed), lays its colour the same way over
// its whole area, the inside as well as the rim near its edges.
#include "draw/raster.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "draw/pixels.hpp"

namespace roleta::testing {
namespace {

TEST(Resample, APieceIsLaidInItsTintOverItsWholeArea) {
  constexpr int kSide = 64, kOut = 160;
  constexpr std::uint32_t kColour = 0xFF8040C0u, kUnder = 0xFF102030u;
  Canvas piece(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) piece.row(y)[x] = kColour;
  struct Case {
    const char* name;
    Affine m;
    Tint tint;
  };
  const Affine centred = Affine::translate(kOut / 2.0, kOut / 2.0);
  const Affine back = Affine::translate(-kSide / 2.0, -kSide / 2.0);
  const std::vector<Case> cases = {
      {"turned", centred * Affine::rotation(30) * back, {}},
      {"turned, faded", centred * Affine::rotation(30) * back, {128, 256}},
      {"turned, faded and darkened", centred * Affine::rotation(-70) * back, {200, 180}},
      {"scaled, darkened", centred * Affine::scaling(1.5, 1.5) * back, {256, 200}},
      {"moved by a fraction, faded", Affine::translate(40.5, 40.25), {64, 256}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> out(kOut * kOut, kUnder);
    resampleOver(piece, c.m, out.data(), kOut, {0, 0, kOut, kOut}, c.tint);
    const auto alpha = static_cast<std::uint32_t>(c.tint.alpha);
    const std::uint32_t expected =
        over(tinted(kColour, alpha, static_cast<std::uint32_t>(c.tint.shade) * alpha >> 8), kUnder);
    // Every output pixel whose four samples lie well inside the piece.
    const Affine inv = c.m.inverse();
    int inside = 0;
    for (int y = 0; y < kOut; ++y)
      for (int x = 0; x < kOut; ++x) {
        double u, v;
        inv.apply(x + 0.5, y + 0.5, u, v);
        if (u < 2 || v < 2 || u > kSide - 2 || v > kSide - 2) continue;
        ++inside;
        ASSERT_EQ(out[static_cast<size_t>(y) * kOut + x], expected)
            << c.name << ": pixel " << x << "," << y;
      }
    EXPECT_GT(inside, 1000) << c.name;
  }
}

}  // namespace
}  // namespace roleta::testing
