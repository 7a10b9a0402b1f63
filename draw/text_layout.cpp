/*
 * Lays text out in a box with a body, a title and an emoji font, shrinking it until it fits, and
 * draws it to a surface. fit() and render() run the same search: Layout splits the text into words
 * once, then wraps them afresh at each size tried, and drawing uses the lines of the last wrap. So
 * the order is split, wrap, draw. TextFonts owns the open fonts and closes sizes long unused, so
 * Layout asks for a font at each use instead of keeping the pointer.
 */
#include "draw/text_layout.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace roleta {

namespace {

// Noto Color Emoji holds one bitmap strike at this size; glyphs are scaled from it.
constexpr int kEmojiStrike = 109;
// The longest side of a surface draw() will make; beyond it there is no picture.
constexpr int kMaxSurface = 4096;

// Reads one code point at s[i] and moves i past it; a malformed byte reads as U+FFFD.
char32_t decode(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte's top bits give the length; 0 marks a byte that can't start a character, such as
  // a stray continuation byte.
  const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  // A character cut off by the end of the text is malformed too. Moving on by one byte keeps the
  // callers' loops advancing and lets the next byte be read afresh.
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. For C3 8A, 3
  // shifted by 6 and joined with 0x0A gives 0xCA, the letter Ê.
  char32_t cp = len == 1 ? b : static_cast<char32_t>(b & (0x7F >> len));
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c >> 6) != 2) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | static_cast<char32_t>(c & 0x3F);
  }
  i += len;
  return cp;
}

// Whole blocks, so plain symbols are caught too; pick() still checks that the emoji font has the
// character.
bool emojiLike(char32_t c) {
  return c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF) ||
         (c >= 0x2B00 && c <= 0x2BFF);
}

// Presentation selectors, joiners, keycaps and tags belong to the emoji before them (skin tones
// join it anyway, being emoji themselves).
bool joinsPrevious(char32_t c) {
  return c == 0xFE0F || c == 0xFE0E || c == 0x200D || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

// A stretch of a word drawn in one font. Its width holds for the size last measured.
struct Run {
  std::string text;
  FontRole role;
  double width = 0;
};

struct Word {
  std::vector<Run> runs;
  double width = 0;
};

// Points at words inside paragraphs_, so the text must not be split further once lines are made.
struct Line {
  std::vector<const Word*> words;
  double width = 0;
};

class Layout {
 public:
  Layout(TextFonts& fonts, FontRole primary, int px) : fonts_(fonts), px_(px) {
    // The emoji font can't carry ordinary text, so a style asking for it gets Body for its
    // letters, and the other text font steps in if the chosen one won't open.
    textRole_ = primary == FontRole::Emoji ? FontRole::Body : primary;
    if (!font(textRole_))
      textRole_ = textRole_ == FontRole::Body ? FontRole::Title : FontRole::Body;
  }

  void split(std::string_view s) {
    // A paragraph is open from the start and each newline opens another, so "a\n\nb" makes three,
    // the middle one becoming a blank line.
    paragraphs_.emplace_back();
    Word word;
    bool joinNext = false;
    auto endWord = [&] {
      if (!word.runs.empty()) paragraphs_.back().push_back(std::move(word));
      // The moved-from word is replaced outright, so the next one starts with no runs and no
      // width.
      word = Word{};
      joinNext = false;
    };
    for (size_t i = 0; i < s.size();) {
      const size_t start = i;
      char32_t cp = decode(s, i);
      std::string_view bytes = s.substr(start, i - start);
      char narrow[2] = {0, 0};
      if (cp >= 0xFF01 && cp <= 0xFF5E && !provided(cp)) {
        // Full-width signs no font has read as their plain ASCII twins.
        cp -= 0xFEE0;
        // 0xFF21 less 0xFEE0 is 0x41, a plain A. The range ends at 0x7E, so one char holds it, and
        // bytes may point at narrow because the text is copied before this turn ends.
        narrow[0] = static_cast<char>(cp);
        bytes = narrow;
      }
      // Looks one character ahead through a copy of the index: a selector that follows decides the
      // font of this one.
      size_t j = i;
      const char32_t next = j < s.size() ? decode(s, j) : 0;
      if (cp == '\n') {
        endWord();
        paragraphs_.emplace_back();
      } else if (cp == ' ' || cp == '\t' || cp == '\r') {
        // Empty words are dropped, so several spaces in a row count as one gap.
        endWord();
      } else if (joinNext || joinsPrevious(cp)) {
        // Joined to an emoji it stays in that run; after ordinary text the selector is dropped.
        if (!word.runs.empty() && word.runs.back().role == FontRole::Emoji) {
          // After a zero-width joiner the next character joins this run without going through
          // pick(), which keeps a joined sequence whole for the font to render.
          word.runs.back().text.append(bytes);
          joinNext = cp == 0x200D;
        } else {
          joinNext = false;
        }
      } else {
        const FontRole role = pick(cp, next);
        // A new run starts where the font changes, still inside the same word, so no line breaks
        // there.
        if (word.runs.empty() || word.runs.back().role != role) word.runs.push_back({{}, role});
        word.runs.back().text.append(bytes);
        used_[static_cast<int>(role)] = true;
      }
    }
    endWord();
  }

  bool empty() const {
    for (const auto& p : paragraphs_)
      if (!p.empty()) return false;
    return true;
  }

  // Wraps at size px; true when no word is wider than the box and the lines fit its height.
  bool wrap(int px, int boxW, int boxH) {
    // Set before measuring, since font() and emojiScale() both read it.
    px_ = px;
    measureLines();
    lines_.clear();
    bool fits = true;
    for (const auto& para : paragraphs_) {
      Line line;
      for (const Word& w : para) {
        // A word too wide still gets placed, on a line of its own, so the lines are complete even
        // when the least size doesn't fit.
        if (w.width > boxW) fits = false;
        // Fills each line greedily. With a box of 100 and a space of 5, words of 60 and 30 take
        // 95, and a third of 20 would make 120, so it starts the next line.
        if (!line.words.empty() && line.width + space_ + w.width > boxW) {
          lines_.push_back(std::move(line));
          line = Line{};
        }
        line.width += (line.words.empty() ? 0 : space_) + w.width;
        line.words.push_back(&w);
      }
      // Pushed even when empty, which gives a blank paragraph its height.
      lines_.push_back(std::move(line));
    }
    return fits && height() <= boxH;
  }

  double height() const { return static_cast<double>(lines_.size()) * lineH_; }
  double width() const {
    double widest = 0;
    for (const Line& l : lines_) widest = std::max(widest, l.width);
    return widest;
  }

  // Needs a wrap() before it. The caller owns the surface; null means nothing to draw, too large a
  // size or a failed allocation.
  SDL_Surface* draw(int align, SDL_Color color) const {
    double widest = 0;
    for (const Line& l : lines_) widest = std::max(widest, l.width);
    const int w = static_cast<int>(std::ceil(widest));
    const int h = static_cast<int>(std::ceil(height()));
    if (w <= 0 || h <= 0 || w > kMaxSurface || h > kMaxSurface) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, 0);
    double y = 0;
    for (const Line& l : lines_) {
      double x = align < 0 ? 0 : align > 0 ? w - l.width : (w - l.width) / 2;
      for (const Word* word : l.words) {
        for (const Run& run : word->runs) {
          const bool emoji = run.role == FontRole::Emoji;
          // Colour emoji keep their own colours; only the alpha is taken from the text colour.
          const SDL_Color c = emoji ? SDL_Color{255, 255, 255, color.a} : color;
          SDL_Surface* s = TTF_RenderUTF8_Blended(font(run.role), run.text.c_str(), c);
          if (s) {
            const double lift = emoji ? 0 : overTheTop(run);
            // Puts each run's baseline at y + ascent_. With ascent_ 40 and a font ascent of 36, a
            // plain run starts 4 down, while one whose accent reaches 4 higher starts at y; both
            // baselines meet at 40.
            compose(s, out, x, y + ascent_ - ascent(run.role) - lift, emoji ? emojiScale() : 1.0);
            SDL_FreeSurface(s);
          }
          // Moves on by the measured width even if the run failed to render, so the rest keep
          // their places.
          x += run.width;
        }
        x += space_;
      }
      y += lineH_;
    }
    return out;
  }

  // The characters of it drawn in the emoji font.
  std::vector<char32_t> emoji() const {
    std::vector<char32_t> out;
    if (!used_[static_cast<int>(FontRole::Emoji)]) return out;
    for (const auto& paragraph : paragraphs_)
      for (const Word& word : paragraph)
        for (const Run& run : word.runs)
          if (run.role == FontRole::Emoji)
            for (size_t i = 0; i < run.text.size();) out.push_back(decode(run.text, i));
    return out;
  }

 private:
  TTF_Font* font(FontRole r) const { return fonts_.font(r, px_); }
  bool has(FontRole r, char32_t cp) const {
    return font(r) && TTF_GlyphIsProvided32(font(r), static_cast<Uint32>(cp));
  }
  bool provided(char32_t cp) const {
    return has(FontRole::Body, cp) || has(FontRole::Title, cp) || has(FontRole::Emoji, cp);
  }
  // The emoji font stays at its strike size whatever px_ is, so its measures are scaled: at 40 px
  // by 40 / 109, about 0.37.
  double emojiScale() const { return px_ / static_cast<double>(kEmojiStrike); }
  // How far a run's glyphs reach above the font's ascent (the circumflex of a capital Ê): the
  // rendered run grows by that much at the top, which would push its baseline down.
  double overTheTop(const Run& run) const {
    TTF_Font* f = font(run.role);
    int top = TTF_FontAscent(f);
    for (size_t i = 0; i < run.text.size();) {
      int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
      // Zero means success; a character without metrics leaves top as it was.
      if (TTF_GlyphMetrics32(f, static_cast<Uint32>(decode(run.text, i)), &minX, &maxX, &minY,
                             &maxY, &advance) == 0)
        top = std::max(top, maxY);
    }
    return top - TTF_FontAscent(f);
  }
  double scaleOf(FontRole r) const { return r == FontRole::Emoji ? emojiScale() : 1.0; }
  double ascent(FontRole r) const { return TTF_FontAscent(font(r)) * scaleOf(r); }

  FontRole pick(char32_t cp, char32_t next) const {
    const FontRole other = textRole_ == FontRole::Body ? FontRole::Title : FontRole::Body;
    // A text selector after the character overrides the rest, while an emoji selector or keycap
    // asks for emoji even on a digit.
    const bool wantsEmoji = (emojiLike(cp) || next == 0xFE0F || next == 0x20E3) && next != 0xFE0E;
    if (wantsEmoji && has(FontRole::Emoji, cp)) return FontRole::Emoji;
    for (FontRole r : {textRole_, other, FontRole::Emoji})
      if (has(r, cp)) return r;
    // No font has the character, so the first one that opens takes it, and the run can still be
    // measured and drawn.
    for (FontRole r : {textRole_, other, FontRole::Emoji})
      if (font(r)) return r;
    return textRole_;
  }

  // Works out one ascent and line height for the whole text, from the fonts used anywhere in it,
  // so its lines are evenly spaced. Runs at every size tried, since widths don't scale exactly
  // with the size.
  void measureLines() {
    ascent_ = 0;
    lineH_ = 0;
    double descent = 0;
    for (int r = 0; r < 3; ++r) {
      const auto role = static_cast<FontRole>(r);
      TTF_Font* f = used_[r] ? font(role) : nullptr;
      if (!f) continue;
      ascent_ = std::max(ascent_, ascent(role));
      // SDL_ttf gives the descent as a negative number, below the baseline.
      descent = std::max(descent, -TTF_FontDescent(f) * scaleOf(role));
      const int skip = role == FontRole::Emoji ? TTF_FontHeight(f) : TTF_FontLineSkip(f);
      lineH_ = std::max(lineH_, skip * scaleOf(role));
    }
    // Room above for accents that reach over the ascent, so they are never cut.
    double overTop = 0;
    for (const auto& para : paragraphs_)
      for (const Word& w : para)
        for (const Run& run : w.runs)
          if (run.role != FontRole::Emoji) overTop = std::max(overTop, overTheTop(run));
    // Must come before the line height below, which has to hold the raised ascent: 36 + 4 above
    // and 10 below need 50, even if the font's own line skip is 46.
    ascent_ += overTop;
    lineH_ = std::max(lineH_, ascent_ + descent);
    int sw = 0, sh = 0;
    space_ = font(textRole_) && TTF_SizeUTF8(font(textRole_), " ", &sw, &sh) == 0 ? sw : px_ * 0.3;
    for (auto& para : paragraphs_) {
      for (Word& w : para) {
        w.width = 0;
        for (Run& run : w.runs) {
          int rw = 0, rh = 0;
          if (TTF_SizeUTF8(font(run.role), run.text.c_str(), &rw, &rh) != 0) rw = 0;
          run.width = rw * scaleOf(run.role);
          w.width += run.width;
        }
      }
    }
  }

  // Lays src over dst at (dx, dy) scaled by scale, averaging the source pixels each destination
  // pixel covers so downscaled emoji stay smooth; alpha is straight in both surfaces.
  static void compose(SDL_Surface* src, SDL_Surface* dst, double dx, double dy, double scale) {
    SDL_Surface* conv = src->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? src
                            : SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!conv) return;
    const int x0 = static_cast<int>(std::lround(dx)), y0 = static_cast<int>(std::lround(dy));
    // At least one pixel, so the divisions below never meet a zero.
    const int w = std::max(1, static_cast<int>(std::lround(conv->w * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(conv->h * scale)));
    // Taken from the rounded size, so the result spans the whole source. A strike 109 wide drawn
    // 40 wide has fx = 2.725: pixel 0 averages columns 0 and 1, pixel 1 columns 2 to 4.
    const double fx = conv->w / static_cast<double>(w), fy = conv->h / static_cast<double>(h);
    SDL_LockSurface(conv);
    SDL_LockSurface(dst);
    auto row = [](SDL_Surface* s, int y) {
      return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    };
    for (int y = std::max(0, y0); y < std::min(dst->h, y0 + h); ++y) {
      const int sy0 = static_cast<int>((y - y0) * fy);
      // Covers at least one source row, also when nothing is scaled down.
      const int sy1 = std::clamp(static_cast<int>((y - y0 + 1) * fy), sy0 + 1, conv->h);
      Uint32* out = row(dst, y);
      for (int x = std::max(0, x0); x < std::min(dst->w, x0 + w); ++x) {
        const int sx0 = static_cast<int>((x - x0) * fx);
        const int sx1 = std::clamp(static_cast<int>((x - x0 + 1) * fx), sx0 + 1, conv->w);
        double a = 0, r = 0, g = 0, b = 0;
        for (int sy = sy0; sy < sy1; ++sy) {
          const Uint32* in = row(conv, sy);
          for (int sx = sx0; sx < sx1; ++sx) {
            const Uint32 p = in[sx];
            const double pa = (p >> 24) / 255.0;
            // Colours are weighted by their alpha, so transparent pixels don't tint the edges.
            a += pa;
            r += ((p >> 16) & 255) * pa;
            g += ((p >> 8) & 255) * pa;
            b += (p & 255) * pa;
          }
        }
        // Leaves the destination alone and keeps the division by a below sound.
        if (a <= 0) continue;
        const double sa = a / ((sy1 - sy0) * (sx1 - sx0));
        const Uint32 d = out[x];
        const double da = (d >> 24) / 255.0 * (1 - sa);
        const double oa = sa + da;
        auto mix = [&](double sum, int shift) {
          // The source's mean colour and the old one, each by its share of the final alpha.
          // Half-covering 200 over an opaque 100 gives sa = da = 0.5 and 150.
          const double v = (sum / a * sa + ((d >> shift) & 255) * da) / oa;
          return static_cast<Uint32>(std::clamp(std::lround(v), 0L, 255L)) << shift;
        };
        const auto alpha = static_cast<Uint32>(std::clamp(std::lround(oa * 255), 0L, 255L));
        out[x] = (alpha << 24) | mix(r, 16) | mix(g, 8) | mix(b, 0);
      }
    }
    SDL_UnlockSurface(dst);
    SDL_UnlockSurface(conv);
    if (conv != src) SDL_FreeSurface(conv);
  }

  TextFonts& fonts_;
  int px_;
  FontRole textRole_;
  // Indexed by FontRole; set by split() and read when measuring.
  bool used_[3] = {false, false, false};
  std::vector<std::vector<Word>> paragraphs_;
  std::vector<Line> lines_;
  double ascent_ = 0, lineH_ = 0, space_ = 0;
};

}  // namespace

TextFonts::TextFonts(const FontFiles& files) : files_(files) {}

// Null when the font can't be had. The pointer belongs to TextFonts, and a later call for another
// size may close it.
TTF_Font* TextFonts::font(FontRole role, int px) {
  if (role == FontRole::Emoji) {
    if (!emojiTried_) {
      // Marked before opening, so a font that fails is not tried again on each call.
      emojiTried_ = true;
      if (!files_.emoji.empty()) emoji_ = TTF_OpenFont(files_.emoji.c_str(), kEmojiStrike);
    }
    return emoji_;
  }
  const int i = static_cast<int>(role);
  if (!read_[i]) {
    read_[i] = true;
    const std::string& file = role == FontRole::Body ? files_.body : files_.title;
    if (SDL_RWops* rw = file.empty() ? nullptr : SDL_RWFromFile(file.c_str(), "rb")) {
      const Sint64 size = SDL_RWsize(rw);
      if (size > 0) {
        bytes_[i].resize(static_cast<size_t>(size));
        // A file read short counts as no font at all.
        if (SDL_RWread(rw, bytes_[i].data(), 1, bytes_[i].size()) != bytes_[i].size())
          bytes_[i].clear();
      }
      SDL_RWclose(rw);
    }
  }
  if (bytes_[i].empty()) return nullptr;
  // Clamped before the lookup, so sizes beyond the limits share one cached font.
  px = std::clamp(px, 1, 2048);
  std::vector<Sized>& sizes = sized_[i];
  for (Sized& s : sizes)
    if (s.px == px) {
      s.used = ++clock_;
      return s.font;
    }
  // Makes room first, by closing the size whose last use is oldest on clock_.
  if (sizes.size() >= kSizesKept) {
    auto oldest = std::min_element(sizes.begin(), sizes.end(),
                                   [](const Sized& a, const Sized& b) { return a.used < b.used; });
    TTF_CloseFont(oldest->font);
    sizes.erase(oldest);
  }
  // The font reads from bytes_ for as long as it is open, so those bytes must not move or change;
  // they are filled once, above. The 1 below hands rw to the font to close.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes_[i].data(), static_cast<int>(bytes_[i].size()));
  TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, px) : nullptr;
  if (f) sizes.push_back({px, f, ++clock_});
  return f;
}

// The fonts close in the body, before the members go, so the bytes they read from are still there.
// It must run before TTF_Quit.
TextFonts::~TextFonts() {
  for (auto& sizes : sized_)
    for (Sized& s : sizes) TTF_CloseFont(s.font);
  if (emoji_) TTF_CloseFont(emoji_);
}

namespace {
// Shrinks the size from the wanted one until the lines fit the box, never under the least size;
// false when there is nothing to lay out or no font.
bool shrinkToFit(TextFonts& fonts, Layout& layout, const TextStyle& style, TextFit& fit) {
  const int px = fit.px;
  if (!fonts.font(FontRole::Body, px) && !fonts.font(FontRole::Title, px) &&
      !fonts.font(FontRole::Emoji, px))
    return false;
  if (layout.empty()) return false;
  // Never above the starting size, so a least size larger than the box doesn't enlarge the text.
  const int minPx = std::min(px, std::max(1, static_cast<int>(std::lround(style.minPx))));
  // Each try is about 8% smaller and at least one pixel less: 100 goes to 92, then 85, and 5 to 4,
  // where rounding alone would stay at 5. At the least size it stops, fitting or not.
  while (!(fit.fits = layout.wrap(fit.px, style.boxW, style.boxH)) && fit.px > minPx)
    fit.px = std::max(minPx, std::min(fit.px - 1, static_cast<int>(std::lround(fit.px * 0.92))));
  fit.width = layout.width();
  fit.height = layout.height();
  return true;
}
}  // namespace

TextFit TextFonts::fit(std::string_view text, const TextStyle& style) {
  TextFit fit;
  if (style.boxW <= 0 || style.boxH <= 0) return fit;
  // A size taller than the box can never fit, so the search starts no higher.
  fit.px = std::clamp(static_cast<int>(std::lround(style.sizePx)), 1, std::max(1, style.boxH));
  Layout layout(*this, style.font, fit.px);
  layout.split(text);
  // Clears the starting size too, so a failed fit reports the defaults.
  if (!shrinkToFit(*this, layout, style, fit)) fit = TextFit{};
  keepEmojiFew(layout.emoji());
  return fit;
}

// Searches just as fit() does, so the same text and style come out at the same size. The caller
// frees the surface.
SDL_Surface* TextFonts::render(std::string_view text, const TextStyle& style) {
  if (style.boxW <= 0 || style.boxH <= 0) return nullptr;
  TextFit fit;
  fit.px = std::clamp(static_cast<int>(std::lround(style.sizePx)), 1, std::max(1, style.boxH));
  Layout layout(*this, style.font, fit.px);
  layout.split(text);
  SDL_Surface* drawn =
      shrinkToFit(*this, layout, style, fit) ? layout.draw(style.align, style.color) : nullptr;
  // Comes after drawing, since it may throw away the glyphs the drawing used.
  keepEmojiFew(layout.emoji());
  return drawn;
}

void TextFonts::keepEmojiFew(const std::vector<char32_t>& text) {
  if (!emoji_ || text.empty()) return;
  emojiDrawn_.insert(emojiDrawn_.end(), text.begin(), text.end());
  // Sorted with repeats removed, so the limit counts different characters since the last clearing,
  // not how often they were drawn.
  std::sort(emojiDrawn_.begin(), emojiDrawn_.end());
  emojiDrawn_.erase(std::unique(emojiDrawn_.begin(), emojiDrawn_.end()), emojiDrawn_.end());
  if (emojiDrawn_.size() <= kEmojiKept) return;
  // Selecting the font's one size again throws away the glyphs it drew.
  TTF_SetFontSize(emoji_, kEmojiStrike);
  emojiDrawn_.clear();
}

}  // namespace roleta
