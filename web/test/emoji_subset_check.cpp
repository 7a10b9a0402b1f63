// Checks a subset of the colour emoji font against the whole font through SDL2_ttf, the way the
// game draws text: every emoji listed (one a line, UTF-8) must be provided by the subset and
// draw exactly the same picture as with the whole font, one picture for a joined sequence, and
// the pictures must be in colour (FreeType reading the font's PNG bitmaps).
//
//   emoji_subset_check WHOLE.ttf SUBSET.ttf LIST.txt
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kStrike = 109;  // the font's one bitmap size

struct Picture {
  int w = 0, h = 0;
  std::vector<Uint32> pixels;
  bool coloured = false;
};

Picture draw(TTF_Font* font, const std::string& text) {
  Picture p;
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return p;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!c) return p;
  p.w = c->w;
  p.h = c->h;
  for (int y = 0; y < c->h; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(c->pixels) + y * c->pitch);
    p.pixels.insert(p.pixels.end(), row, row + c->w);
  }
  for (Uint32 px : p.pixels) {
    const Uint32 r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
    if ((px >> 24) > 128 && (r != g || g != b)) p.coloured = true;
  }
  SDL_FreeSurface(c);
  return p;
}

Uint32 firstCodePoint(const std::string& s) {
  const auto* u = reinterpret_cast<const unsigned char*>(s.data());
  if (u[0] < 0x80) return u[0];
  const int len = u[0] >= 0xF0 ? 4 : u[0] >= 0xE0 ? 3 : 2;
  Uint32 cp = u[0] & (0x7F >> len);
  for (int k = 1; k < len && k < static_cast<int>(s.size()); ++k) cp = (cp << 6) | (u[k] & 0x3F);
  return cp;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s WHOLE.ttf SUBSET.ttf LIST.txt\n", argv[0]);
    return 2;
  }
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "SDL_ttf: %s\n", SDL_GetError());
    return 2;
  }
  TTF_Font* whole = TTF_OpenFont(argv[1], kStrike);
  TTF_Font* part = TTF_OpenFont(argv[2], kStrike);
  if (!whole || !part) {
    std::fprintf(stderr, "cannot open a font: %s\n", SDL_GetError());
    return 2;
  }
  std::ifstream list(argv[3]);
  int checked = 0, failed = 0, coloured = 0;
  for (std::string e; std::getline(list, e);) {
    if (e.empty()) continue;
    ++checked;
    const Picture want = draw(whole, e), got = draw(part, e);
    coloured += got.coloured;
    const char* fault = !TTF_GlyphIsProvided32(part, firstCodePoint(e)) ? "not provided"
                        : got.pixels.empty()                            ? "not drawn"
                        : got.w != want.w || got.h != want.h            ? "drawn at another size"
                        : got.pixels != want.pixels                     ? "drawn differently"
                                                                        : nullptr;
    if (fault) {
      ++failed;
      std::printf("FAIL %s: %s (%dx%d, whole font %dx%d)\n", e.c_str(), fault, got.w, got.h, want.w,
                  want.h);
    }
  }
  // A few emoji are grey (a newspaper), but most are not.
  if (coloured * 2 < checked) {
    std::printf("FAIL only %d of %d emoji drawn in colour\n", coloured, checked);
    failed = checked;
  }
  std::printf("subset: %d passed, %d failed\n", checked - failed, failed);
  TTF_CloseFont(whole);
  TTF_CloseFont(part);
  TTF_Quit();
  SDL_Quit();
  return failed == 0 && checked > 0 ? 0 : 1;
}
