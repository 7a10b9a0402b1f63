// The CPU painter's resampling: a piece drawn turned, scaled or moved by a fraction of a pixel,
// plain or tinted (a face fading in, a button drawn pressed), lays its colour the same way over
// its whole area, the inside as well as the rim near its edges; moved by whole pixels, it is laid
// as each of its pixels would be. And a shadow's softening, narrow or wide (worked out on a
// coarser grid), keeps the shape's weight where the shape is.
#include "draw/raster.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "draw/compose.hpp"
#include "draw/pixels.hpp"

namespace roleta::testing {
namespace {

// Calls check(x, y, u, v) for every pixel of a side x side picture whose sample place (u, v) in
// a w x h piece drawn through m lies at least margin inside the piece's outer pixels' centres;
// gives how many it called it for.
template <typename Check>
int eachPixelInside(const Affine& m, int side, int w, int h, double margin, Check check) {
  const Affine inv = m.inverse();
  int inside = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      double u, v;
      inv.apply(x + 0.5, y + 0.5, u, v);
      u -= 0.5, v -= 0.5;
      if (u < margin || v < margin || u > w - 1 - margin || v > h - 1 - margin) continue;
      ++inside;
      check(x, y, u, v);
    }
  return inside;
}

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
    const int inside =
        eachPixelInside(c.m, kOut, kSide, kSide, 1.5, [&](int x, int y, double, double) {
          ASSERT_EQ(out[static_cast<size_t>(y) * kOut + x], expected)
              << c.name << ": pixel " << x << "," << y;
        });
    EXPECT_GT(inside, 1000) << c.name;
  }
}

// A 24 x 20 piece of steep gradients, opaque on its left half and partly clear on its right.
Canvas gradientPiece() {
  Canvas piece(24, 20);
  for (int y = 0; y < piece.height(); ++y)
    for (int x = 0; x < piece.width(); ++x) {
      const std::uint32_t a = x < piece.width() / 2 ? 255 : 160;
      const auto premultiplied = [a](std::uint32_t c) { return c * a / 255; };
      piece.row(y)[x] = a << 24 | premultiplied(10 * x) << 16 | premultiplied(12 * y) << 8 |
                        premultiplied(5 * (x + y));
    }
  return piece;
}

// Each pixel well inside a piece is the bilinear sample at its place, worked out exactly, give or
// take the rounding of 8-bit weights: a steep gradient shows a sample taken a column or a row off.
TEST(Resample, EachPixelIsTheBilinearSampleAtItsPlace) {
  constexpr int kOut = 96;
  constexpr std::uint32_t kUnder = 0xFF204060u;
  const Canvas piece = gradientPiece();
  const int kW = piece.width(), kH = piece.height();
  struct Case {
    const char* name;
    Affine m;
    Tint tint;
  };
  const std::vector<Case> cases = {
      {"scaled up", Affine::translate(7.3, 5.6) * Affine::scaling(3.25, 2.5), {}},
      {"scaled down, darkened",
       Affine::translate(20.5, 30.2) * Affine::scaling(0.8, 0.9),
       {256, 180}},
      {"mirrored", Affine::translate(90.1, 3.7) * Affine::scaling(-3.5, 3.5), {}},
      {"mirrored, faded", Affine::translate(80.6, 10.3) * Affine::scaling(-2.75, 3), {150, 256}},
      {"moved by a fraction", Affine::translate(30.25, 40.75), {}},
      {"turned", Affine::translate(48, 20) * Affine::rotation(25) * Affine::scaling(2.5, 2.5), {}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> out(kOut * kOut, kUnder);
    resampleOver(piece, c.m, out.data(), kOut, {0, 0, kOut, kOut}, c.tint);
    const int inside =
        eachPixelInside(c.m, kOut, kW, kH, 0.5, [&](int x, int y, double u, double v) {
          const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
          const double fx = u - x0, fy = v - y0;
          const std::uint32_t got = out[static_cast<size_t>(y) * kOut + x];
          double a = 0;
          std::uint32_t want[4];
          for (int shift = 24; shift >= 0; shift -= 8) {
            auto at = [&](int dx, int dy) {
              return static_cast<double>(piece.row(y0 + dy)[x0 + dx] >> shift & 255);
            };
            double s = (at(0, 0) * (1 - fx) + at(1, 0) * fx) * (1 - fy) +
                       (at(0, 1) * (1 - fx) + at(1, 1) * fx) * fy;
            s *= (shift == 24 ? 1.0 : c.tint.shade / 256.0) * c.tint.alpha / 256.0;
            if (shift == 24) a = s;
            want[shift / 8] = static_cast<std::uint32_t>(
                std::lround(s + static_cast<double>(kUnder >> shift & 255) * (255 - a) / 255));
          }
          for (int shift = 24; shift >= 0; shift -= 8)
            ASSERT_LE(
                std::abs(static_cast<int>(got >> shift & 255) - static_cast<int>(want[shift / 8])),
                3)
                << c.name << ": pixel " << x << "," << y << " channel " << shift / 8;
        });
    EXPECT_GT(inside, 100) << c.name;
  }
}

// A piece is drawn the same whatever part of it a frame draws, pixel for pixel: a frame drawing
// only what changed must match the frame drawn whole. Parts 13 pixels wide take their samples
// eight, four and one at a time where the whole takes them in other runs, so the ways of taking
// them must agree to the last bit, plain and tinted.
TEST(Resample, APieceIsTheSameWhateverAreaIsDrawn) {
  constexpr int kOut = 96, kPartW = 13, kPartH = 17;
  const Canvas piece = gradientPiece();
  for (const Tint tint : {Tint{}, Tint{150, 200}})
    for (const Affine& m :
         {Affine::translate(48, 20) * Affine::rotation(25),
          Affine::translate(48, 20) * Affine::rotation(25) * Affine::scaling(2, 2),
          Affine::translate(51.7, 3.2) * Affine::rotation(70) * Affine::scaling(3.3, 3.3),
          Affine::translate(60.1, 90.4) * Affine::rotation(-160) * Affine::scaling(2.7, 2.7),
          Affine::translate(20.5, 30.2) * Affine::scaling(2.5, 1.5)}) {
      // Laid over every shade, so that each way's rounding shows.
      std::vector<std::uint32_t> whole(kOut * kOut);
      for (size_t i = 0; i < whole.size(); ++i)
        whole[i] = 0xFF000000u | (static_cast<std::uint32_t>(i) * 2654435761u >> 8);
      std::vector<std::uint32_t> parts = whole;
      resampleOver(piece, m, whole.data(), kOut, {0, 0, kOut, kOut}, tint);
      for (int y = 0; y < kOut; y += kPartH)
        for (int x = 0; x < kOut; x += kPartW)
          resampleOver(piece, m, parts.data(), kOut,
                       {x, y, std::min(kOut, x + kPartW), std::min(kOut, y + kPartH)}, tint);
      for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_EQ(parts[i], whole[i]) << "scale " << m.scale() << ", alpha " << tint.alpha
                                      << ", pixel " << i % kOut << "," << i / kOut;
    }
}

// A piece moved by whole pixels is laid as over() lays each of its pixels: opaque ones replace
// what is under them, clear ones leave it, the rest blend, however they fall in groups of four.
TEST(Compose, APieceMovedByWholePixelsIsLaidOverPixelByPixel) {
  constexpr int kOut = 40;
  Piece piece;
  piece.canvas = std::make_unique<Canvas>(27, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 27; ++x) {
      const std::uint32_t partly = 1 + static_cast<std::uint32_t>(x * 37 + y * 11) % 254;
      const std::uint32_t a = std::array<std::uint32_t, 3>{0, 255, partly}[(x / 3 + y) % 3];
      piece.canvas->row(y)[x] = a << 24 | (a * x / 27) << 16 | (a * y / 9) << 8 | a / 2;
    }
  std::vector<Drawn> items(2);
  items[1] = {&piece, 1, Affine::translate(5, 3), {}, {5, 3, 32, 12}};
  std::vector<std::uint32_t> under(kOut * kOut);
  for (size_t i = 0; i < under.size(); ++i)
    under[i] = 0xFF000000u | (static_cast<std::uint32_t>(i) * 2654435761u >> 8);
  std::vector<std::uint32_t> out = under;
  // The item below lies in what the area already holds.
  composeArea(out.data(), kOut, {0, 0, kOut, kOut}, items, 1, 2, 0);
  for (int y = 0; y < kOut; ++y)
    for (int x = 0; x < kOut; ++x) {
      const size_t i = static_cast<size_t>(y) * kOut + x;
      const bool inside = x >= 5 && x < 32 && y >= 3 && y < 12;
      const std::uint32_t p = inside ? piece.canvas->row(y - 3)[x - 5] : 0;
      ASSERT_EQ(out[i], p >> 24 == 0 ? under[i] : over(p, under[i])) << "pixel " << x << "," << y;
    }
}

// A piece turned at twice its size or more (a smear) is turned at half the output's size, then
// enlarged twice: each pixel is the over() of the blend of the four half-size samples nearest its
// centre (down, then across, by a quarter and three quarters, rounded up), and comes out the same
// whatever part of the piece an area draws, in parts of any width and oddness, plain and tinted.
TEST(Compose, APieceTurnedAtTwiceItsSizeIsItsHalfSizeTurnEnlarged) {
  constexpr int kW = 150, kH = 130, kSide = 37;
  Piece piece;
  piece.canvas = std::make_unique<Canvas>(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const std::uint32_t partly = 1 + static_cast<std::uint32_t>(x * 37 + y * 11) % 254;
      const std::uint32_t a = std::array<std::uint32_t, 3>{0, 255, partly}[(x / 4 + y / 3) % 3];
      piece.canvas->row(y)[x] = a << 24 | (a * x / kSide) << 16 | (a * y / kSide) << 8 | a / 3;
    }
  std::vector<std::uint32_t> under(static_cast<size_t>(kW) * kH);
  for (size_t i = 0; i < under.size(); ++i)
    under[i] = 0xFF000000u | (static_cast<std::uint32_t>(i) * 2654435761u >> 8);
  const PixelRect all{0, 0, kW, kH};
  for (const double scale : {2.0, 2.7})
    for (const Tint tint : {Tint{}, Tint{160, 200}}) {
      const Affine m = Affine::translate(71.3, 62.6) * Affine::rotation(23) *
                       Affine::scaling(scale, scale) *
                       Affine::translate(-kSide / 2.0, -kSide / 2.0);
      // The item below lies in what the area already holds.
      const PixelRect reach = boundsOf(m, kSide, kSide);
      const int soft = kEnlargedSoftening;
      const std::vector<Drawn> items{
          {},
          {&piece, 1, m, tint,
           PixelRect{reach.x0 - soft, reach.y0 - soft, reach.x1 + soft, reach.y1 + soft} & all}};
      // The half-size samples, and each pixel worked out from them.
      std::vector<std::uint32_t> half(static_cast<size_t>(kW / 2 + 3) * (kH / 2 + 3), 0);
      const std::ptrdiff_t hs = kW / 2 + 3;
      resampleOver(*piece.canvas, Affine::translate(1, 1) * Affine::scaling(0.5, 0.5) * m,
                   half.data(), hs, {0, 0, static_cast<int>(hs), kH / 2 + 3});
      auto at = [&](int i, int j) { return half[static_cast<size_t>((j + 1) * hs + i + 1)]; };
      // b's share is three quarters where nearB, else a quarter: two halvings rounded up.
      auto mix = [](std::uint32_t a, std::uint32_t b, bool nearB) {
        std::uint32_t p = 0;
        for (int shift : {0, 8, 16, 24}) {
          const std::uint32_t ca = a >> shift & 255, cb = b >> shift & 255;
          const std::uint32_t near = nearB ? cb : ca, both = (ca + cb + 1) / 2;
          p |= (near + both + 1) / 2 << shift;
        }
        return p;
      };
      std::vector<std::uint32_t> whole = under;
      composeArea(whole.data(), kW, all, items, 1, 2, 0);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const int i = (x - 1) >> 1, j = (y - 1) >> 1;
          const bool wx = x % 2 == 0, wy = y % 2 == 0;
          std::uint32_t p =
              mix(mix(at(i, j), at(i, j + 1), wy), mix(at(i + 1, j), at(i + 1, j + 1), wy), wx);
          if (!tint.none()) p = tinted(p, 160, 200 * 160 >> 8);
          const size_t k = static_cast<size_t>(y) * kW + x;
          ASSERT_EQ(whole[k], p >> 24 == 0 ? under[k] : over(p, under[k]))
              << "scale " << scale << ", pixel " << x << "," << y;
        }
      for (const int part : {13, 4, 1}) {
        std::vector<std::uint32_t> parts = under;
        for (int x = 0; x < kW; x += part)
          for (int y = 0; y < kH; y += 7)
            composeArea(parts.data(), kW, {x, y, std::min(kW, x + part), std::min(kH, y + 7)},
                        items, 1, 2, 0);
        ASSERT_EQ(parts, whole) << "scale " << scale << ", parts " << part << " wide";
      }
    }
}

// A frame drawn over what it keeps of the frame before is the frame drawn whole, where an
// opaque round piece turning over it (a spinning face's smear) hides part of that too: what it
// hides is left uncopied, so no pixel there may be one its samples do not lay whole. Only the
// bands round the circle its pixels reach, at the angle before and now, are drawn again.
TEST(Compose, AFrameOverItsKeptBackdropIsTheFrameDrawnWhole) {
  constexpr int kOut = 300, kSide = 41;
  Piece under;
  under.canvas = std::make_unique<Canvas>(kOut, kOut);
  under.w = under.h = kOut;
  under.opaque = true;
  for (int y = 0; y < kOut; ++y)
    for (int x = 0; x < kOut; ++x)
      under.canvas->row(y)[x] =
          0xFF000000u | (static_cast<std::uint32_t>(y * kOut + x) * 2654435761u >> 8);
  // Opaque within 16 pixels of its origin, partly clear out to 19, clear beyond.
  Piece disc;
  disc.canvas = std::make_unique<Canvas>(kSide, kSide);
  disc.w = disc.h = kSide;
  disc.x = disc.y = -20;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double r = std::hypot(x + 0.5 - 20, y + 0.5 - 20);
      const std::uint32_t a = r < 16 ? 255 : r < 19 ? 120 : 0;
      disc.canvas->row(y)[x] = a << 24 | (a * x / kSide) << 16 | (a * y / kSide) << 8 | a / 3;
    }
  disc.solidWithin = opaqueRadius(*disc.canvas, 20, 20);
  EXPECT_NEAR(disc.solidWithin, 16, 0.8);
  // Big enough to be kept.
  const PixelRect area{20, 20, 280, 280};
  const std::vector<char> changed = {0, 1};
  Backdrop backdrop;
  std::vector<std::uint32_t> frame(kOut * kOut, 0xFF00FF00u), whole(kOut * kOut);
  std::vector<ChangedPart> before;
  for (const double angle : {10.0, 47.0, 200.0, 311.0}) {
    SCOPED_TRACE(angle);
    const Affine m = Affine::translate(150.3, 148.7) * Affine::rotation(angle) *
                     Affine::scaling(3.2, 3.2) * Affine::translate(disc.x, disc.y);
    // As a frame draws it: within the circle its pixels reach round its origin, their corners
    // up to 19.7 of its own pixels out, sampled a pixel further and softened.
    const double reach = 19.7 * 3.2 + 1 + kEnlargedSoftening;
    const PixelRect circle{static_cast<int>(150.3 - reach), static_cast<int>(148.7 - reach),
                           static_cast<int>(std::ceil(150.3 + reach)),
                           static_cast<int>(std::ceil(148.7 + reach))};
    Drawn turning{&disc, 2, m, {}, boundsOf(m, kSide, kSide) & circle};
    turning.reachX = 150.3, turning.reachY = 148.7, turning.reach = reach;
    const std::vector<Drawn> items = {{&under, 1, Affine{}, {}, {0, 0, kOut, kOut}}, turning};
    // The first frame is drawn whole over whatever the area held; each after, over the one
    // before.
    std::vector<ChangedPart> parts = before;
    parts.emplace_back(items[1]);
    backdrop.compose(frame.data(), kOut, area, items, changed, parts, 0);
    before = {ChangedPart(items[1])};
    composeArea(whole.data(), kOut, {0, 0, kOut, kOut}, items, 0, items.size(), 0);
    for (int y = area.y0; y < area.y1; ++y)
      for (int x = area.x0; x < area.x1; ++x)
        ASSERT_EQ(frame[static_cast<size_t>(y) * kOut + x],
                  whole[static_cast<size_t>(y) * kOut + x])
            << "pixel " << x << "," << y;
  }
}

// A spinning face back at an angle it was drawn at is drawn from the turn kept for it, as it
// would be drawn afresh, and so is any part of it; another painting of the face or another angle
// is turned anew; the turns kept stay within their count and budget, and go once not drawn lately.
TEST(Compose, AFaceBackAtAnAngleItWasDrawnAtIsDrawnFromItsKeptTurn) {
  static constexpr int kW = 160, kH = 150, kSide = 37;
  auto face = [](std::uint32_t seed) {
    Piece p;
    p.canvas = std::make_unique<Canvas>(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const std::uint32_t v = (static_cast<std::uint32_t>(y * kSide + x) + seed) * 2654435761u;
        p.canvas->row(y)[x] = (x + y) % 5 == 0 ? 0u : 0xFF000000u | v >> 8;
      }
    return p;
  };
  const Piece first = face(1), second = face(2);
  const PixelRect all{0, 0, kW, kH};
  auto drawn = [&](const Piece& p, std::uint64_t serial, double angle) {
    const Affine m = Affine::translate(80.2, 74.9) * Affine::rotation(angle) *
                     Affine::scaling(3, 3) * Affine::translate(-kSide / 2.0, -kSide / 2.0);
    const PixelRect reach = boundsOf(m, kSide, kSide);
    return std::vector<Drawn>{
        {&p,
         serial,
         m,
         {},
         PixelRect{reach.x0 - kEnlargedSoftening, reach.y0 - kEnlargedSoftening,
                   reach.x1 + kEnlargedSoftening, reach.y1 + kEnlargedSoftening} &
             all}};
  };
  auto same = [&](const std::vector<Drawn>& items, const PixelRect& area, KeptTurns& turns) {
    std::vector<std::uint32_t> kept(static_cast<size_t>(kW) * kH, 0xFF203040u), fresh = kept;
    composeArea(kept.data(), kW, area, items, 0, 1, 0x203040u, &turns);
    composeArea(fresh.data(), kW, area, items, 0, 1, 0x203040u);
    turns.endFrame();
    return kept == fresh;
  };
  constexpr size_t kMostTurns = 12;
  KeptTurns turns(kMostTurns);
  turns.setBudget(8 * all.area());
  for (int round = 0; round < 3; ++round)
    for (const double angle : {15, 75, 135, 195, 255, 315})
      ASSERT_TRUE(same(drawn(first, 1, angle), all, turns)) << round << ", " << angle;
  EXPECT_EQ(turns.count(), 6u) << "drawn from the six kept, none added";
  const long long oneTurn = turns.pixels() / 6;
  EXPECT_TRUE(same(drawn(second, 2, 15), all, turns)) << "a new painting at a kept angle";
  EXPECT_TRUE(same(drawn(first, 1, 15), {40, 30, 101, 77}, turns)) << "a part of a kept turn";
  EXPECT_TRUE(same(drawn(first, 1, 15.001), all, turns)) << "close to a kept angle";
  EXPECT_EQ(turns.count(), 8u) << "the part drawn from its whole turn";
  EXPECT_TRUE(same(drawn(first, 1, 200), {30, 60, 77, 140}, turns)) << "a part first";
  EXPECT_TRUE(same(drawn(first, 1, 200), all, turns)) << "then the whole";
  EXPECT_EQ(turns.count(), 9u);
  // Many angles in one frame.
  std::vector<std::uint32_t> out(static_cast<size_t>(kW) * kH);
  for (int angle = 0; angle < 40; ++angle)
    composeArea(out.data(), kW, all, drawn(first, 1, angle), 0, 1, 0, &turns);
  EXPECT_EQ(turns.count(), kMostTurns);
  turns.setBudget(3 * oneTurn);
  EXPECT_TRUE(same(drawn(first, 1, 50), all, turns));
  EXPECT_LE(turns.pixels(), 3 * oneTurn);
  const size_t kept = turns.count();
  turns.setBudget(1);
  EXPECT_TRUE(same(drawn(first, 1, 77), all, turns)) << "a turn too big to keep";
  EXPECT_EQ(turns.count(), kept);
  for (std::uint64_t frame = 0; frame <= KeptTurns::kFramesKept; ++frame) turns.endFrame();
  EXPECT_EQ(turns.pixels(), 0);
}

// A 200 x 100 rectangle softened, narrow and wide: its coverage adds up to its area, is whole in
// its middle, clear far outside, and the same on either side of its centre, each way.
TEST(Soften, AShadowKeepsItsShapesWeightAroundItsPlace) {
  const Path rect = {{100, 100}, {300, 100}, {300, 200}, {100, 200}};
  for (const double blur : {4.0, 11.0, 12.0, 24.0, 30.0}) {
    SCOPED_TRACE(blur);
    const Softened soft = soften({rect}, blur, 400, 300);
    ASSERT_FALSE(soft.r.empty());
    std::vector<float> line;
    std::vector<std::vector<float>> rows;
    double sum = 0;
    for (int y = 0; y < soft.r.height(); ++y) {
      const float* row = soft.row(y, line);
      rows.emplace_back(row, row + soft.r.width());
      for (float c : rows.back()) sum += c;
    }
    EXPECT_NEAR(sum, 200.0 * 100.0, 200.0);
    auto at = [&](int x, int y) {
      if (x < soft.r.x0 || x >= soft.r.x1 || y < soft.r.y0 || y >= soft.r.y1) return 0.f;
      return rows[static_cast<size_t>(y - soft.r.y0)][static_cast<size_t>(x - soft.r.x0)];
    };
    EXPECT_NEAR(at(200, 150), 1.0, 0.02);
    EXPECT_LT(at(100 - static_cast<int>(blur) * 2, 150), 0.01);
    for (int d = 0; d < 150; d += 7) {
      EXPECT_NEAR(at(200 - d, 150), at(199 + d, 150), 0.03) << d;
      EXPECT_NEAR(at(200, 150 - d), at(200, 149 + d), 0.03) << d;
    }
  }
}

// A fill comes out the same, pixel for pixel, however wide the fills that lay it: one wide
// rectangle, whose rows are painted several pixels at a time, or strips a pixel wide, painted a
// pixel at a time; a solid colour, a linear and a radial gradient, opaque and see-through, over
// rows partly covered and over what the canvas held.
TEST(Paint, AFillIsTheSameHoweverWideTheFillsThatLayIt) {
  constexpr int kW = 61, kH = 12;
  auto rect = [](double x0, double y0, double x1, double y1) {
    return Path{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  };
  auto under = [&] {
    Canvas c(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) c.row(y)[x] = (x + y) % 3 == 0 ? 0u : 0x80402010u;
    return c;
  };
  for (const Paint::Kind kind : {Paint::Kind::Solid, Paint::Kind::Linear, Paint::Kind::Radial})
    for (const Uint8 alpha : {Uint8{255}, Uint8{140}}) {
      Paint paint;
      paint.kind = kind;
      paint.colors = {{250, 30, 90, alpha}, {20, 200, 240, 255}, {255, 220, 0, alpha}};
      if (kind == Paint::Kind::Solid)
        paint.colors.resize(1);
      else if (kind == Paint::Kind::Linear)
        paint.x0 = 3, paint.y0 = 1, paint.x1 = 57, paint.y1 = 9;
      else
        paint.x0 = 24, paint.y0 = 5, paint.x1 = 33;
      Canvas wide = under(), strips = under();
      wide.fill({rect(1, 0.004, 59, 11.5)}, paint);
      for (int x = 1; x < 59; ++x) strips.fill({rect(x, 0.004, x + 1, 11.5)}, paint);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          ASSERT_EQ(wide.row(y)[x], strips.row(y)[x])
              << static_cast<int>(kind) << ", alpha " << static_cast<int>(alpha) << ", pixel " << x
              << "," << y;
      EXPECT_NE(wide.row(5)[30], under().row(5)[30]);
    }
}

}  // namespace
}  // namespace roleta::testing
