// The game's only source of chance. pick(N) is the whole part of r * N + 1 for r uniform in
// [0, 1), so it is a uniform integer from 1 to N. The source is handed in: seeded from the system
// in the game, fixed by --seed in scripts and tests, so every run can be repeated exactly.
#pragma once

#include <cstdint>
#include <random>

namespace roleta {

class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed) : engine_(seed) {}
  // Uniform in [0, 1), from the top 53 bits of one draw.
  double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  int pick(int n);

 private:
  std::mt19937_64 engine_;
};

inline int RandomSource::pick(int n) {
  int k = static_cast<int>(unit() * n + 1);
  return k > n ? n : k;  // unit() < 1, so this only guards rounding
}

}  // namespace roleta
