// Lays a text out in a box and rasterises it: words wrap at spaces, the size shrinks until the
// lines fit, and emoji inside ordinary text are drawn with the colour emoji font on the same line.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <string_view>

#include "platform/renderer.hpp"

namespace roleta {

enum class FontRole { Body = 0, Title = 1, Emoji = 2 };

struct TextStyle {
  FontRole font = FontRole::Body;
  double sizePx = 32;  // wanted size in output pixels
  double minPx = 10;   // the size never shrinks below this
  int boxW = 0, boxH = 0;
  int align = 0;  // -1 left, 0 centre, 1 right
  SDL_Color color{255, 255, 255, 255};
};

class TextFonts {
 public:
  explicit TextFonts(const FontFiles& files);
  ~TextFonts();
  TextFonts(const TextFonts&) = delete;
  TextFonts& operator=(const TextFonts&) = delete;

  // A new ARGB surface as tight as the laid-out lines, each line aligned within it; nullptr when
  // there is nothing to draw or no font could be opened. The caller frees it.
  SDL_Surface* render(std::string_view text, const TextStyle& style);

 private:
  TTF_Font* fonts_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace roleta
