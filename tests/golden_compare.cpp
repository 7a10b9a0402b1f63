// Compares the screenshots of a visit with the golden pictures kept for them, or, with
// --refresh, keeps the screenshots as the new golden pictures.
//   roleta_golden_compare REFDIR SHOTDIR [--refresh]
// A golden picture is a screenshot shrunk to a quarter of its width and height (each of its
// pixels the average of sixteen), small enough to keep in the repository and blind to the last
// bit of rounding. A screenshot matches when, shrunk the same way, its channels differ from the
// golden picture's by little on average and by much in only a few pixels: a moved, missing or
// recoloured element fails; a glyph's edge drawn one shade off does not. Exits 1 naming every
// picture that does not match, or is missing on either side.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kShrink = 4;
// Matching: the mean channel difference, and the share of pixels with a channel off by more
// than kFar.
constexpr double kMostMean = 1.5;
constexpr int kFar = 32;
constexpr double kMostFarShare = 0.002;

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Picture = std::unique_ptr<SDL_Surface, SurfaceFree>;

Picture load(const fs::path& file) {
  Picture raw(IMG_Load(file.c_str()));
  if (!raw) return nullptr;
  return Picture(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_ABGR8888, 0));
}

std::uint8_t* pixel(SDL_Surface* s, int x, int y) {
  return static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch + x * 4;
}

Picture shrunk(SDL_Surface* shot) {
  const int w = shot->w / kShrink, h = shot->h / kShrink;
  Picture out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888));
  if (!out) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < kShrink; ++dy)
          for (int dx = 0; dx < kShrink; ++dx)
            sum += pixel(shot, x * kShrink + dx, y * kShrink + dy)[c];
        pixel(out.get(), x, y)[c] = static_cast<std::uint8_t>(sum / (kShrink * kShrink));
      }
  return out;
}

// Whether the shrunk screenshot matches the golden picture; says how far it is either way.
bool matches(const std::string& name, SDL_Surface* got, SDL_Surface* want) {
  if (got->w != want->w || got->h != want->h) {
    std::printf("%s: %dx%d, the golden picture is %dx%d\n", name.c_str(), got->w * kShrink,
                got->h * kShrink, want->w * kShrink, want->h * kShrink);
    return false;
  }
  long long total = 0, far = 0;
  for (int y = 0; y < got->h; ++y)
    for (int x = 0; x < got->w; ++x) {
      int most = 0;
      for (int c = 0; c < 4; ++c) {
        const int d = std::abs(pixel(got, x, y)[c] - pixel(want, x, y)[c]);
        total += d;
        most = std::max(most, d);
      }
      if (most > kFar) ++far;
    }
  const double pixels = static_cast<double>(got->w) * got->h;
  const double mean = static_cast<double>(total) / (pixels * 4);
  const double farShare = static_cast<double>(far) / pixels;
  const bool ok = mean <= kMostMean && farShare <= kMostFarShare;
  std::printf(
      "%s: %s, mean difference %.3f (at most %.1f), %.3f%% of pixels far off (at most %.1f%%)\n",
      name.c_str(), ok ? "matches" : "DIFFERS", mean, kMostMean, farShare * 100,
      kMostFarShare * 100);
  return ok;
}

std::set<std::string> pngsIn(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: roleta_golden_compare REFDIR SHOTDIR [--refresh]\n");
    return 2;
  }
  const fs::path refs = argv[1], shots = argv[2];
  const bool refresh = argc > 3 && std::string(argv[3]) == "--refresh";
  const std::set<std::string> shotNames = pngsIn(shots);
  if (shotNames.empty()) {
    std::printf("no screenshots in %s\n", shots.c_str());
    return 1;
  }
  if (refresh) {
    fs::create_directories(refs);
    for (const std::string& old : pngsIn(refs))
      if (!shotNames.count(old)) fs::remove(refs / old);
  }
  int failures = 0;
  for (const std::string& name : shotNames) {
    const Picture shot = load(shots / name);
    const Picture small = shot ? shrunk(shot.get()) : nullptr;
    if (!small) {
      std::printf("%s: cannot be read\n", (shots / name).c_str());
      ++failures;
      continue;
    }
    if (refresh) {
      if (IMG_SavePNG(small.get(), (refs / name).c_str()) != 0) {
        std::printf("%s: cannot be written\n", (refs / name).c_str());
        ++failures;
      }
      continue;
    }
    const Picture want = load(refs / name);
    if (!want) {
      std::printf("%s: no golden picture %s\n", name.c_str(), (refs / name).c_str());
      ++failures;
    } else if (!matches(name, small.get(), want.get())) {
      ++failures;
    }
  }
  if (!refresh)
    for (const std::string& name : pngsIn(refs))
      if (!shotNames.count(name)) {
        std::printf("%s: the visit took no such screenshot\n", name.c_str());
        ++failures;
      }
  return failures == 0 ? 0 : 1;
}
