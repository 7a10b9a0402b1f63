// Lays a text out in a box and rasterises it: words wrap at spaces, the size shrinks until the
// lines fit, and emoji inside ordinary text are drawn with the colour emoji font on the same line.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/paths.hpp"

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

// How a text lays out in its box: the size it shrank to and the extent of its lines, in output
// pixels. fits is false when even the least size overflows the box (px 0: nothing to lay out).
struct TextFit {
  int px = 0;
  bool fits = false;
  double width = 0, height = 0;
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
  // The same lay-out as render() without drawing: for checks of every text in its box.
  TextFit fit(std::string_view text, const TextStyle& style);

  // The font for a role at a size in pixels, opened the first time it is asked for: the big
  // colour emoji font (one size, scaled) is only read once a text needs it, so the first frame
  // comes up quickly. Each size is a face of its own, since resizing a face throws away its
  // rendered glyphs.
  TTF_Font* font(FontRole role, int px);

 private:
  // The emoji font keeps every glyph it has drawn, each a colour picture of some 60 KiB that
  // takes a quarter of a millisecond to make again. It keeps the game's own, about as many as
  // kEmojiKept, but names typed with emoji after emoji would have it keep hundreds: past that
  // many since it last let them go, it lets them go again.
  static constexpr size_t kEmojiKept = 64;
  void keepEmojiFew(const std::vector<char32_t>& text);
  std::vector<char32_t> emojiDrawn_;  // since the font last let its glyphs go
  struct Sized {
    int px;
    TTF_Font* font;
    std::uint64_t used;
  };
  static constexpr size_t kSizesKept = 12;
  FontFiles files_;
  std::vector<char> bytes_[2];  // body and title, read once
  bool read_[2] = {false, false};
  std::vector<Sized> sized_[2];
  TTF_Font* emoji_ = nullptr;
  bool emojiTried_ = false;
  std::uint64_t clock_ = 0;
};

}  // namespace roleta
