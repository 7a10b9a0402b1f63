// The yardstick for the browser version's download and start: a bare SDL2 page that opens a
// window on a canvas filling the page at the device's pixel ratio, draws one 720 x 1280 texture
// letterboxed into it once an animation frame, and says on the console when its first frame is
// drawn, as the game does (bench/web_figures.mjs).
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <vector>

namespace {

SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool drawn = false;

void frame() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  if (!drawn) {
    drawn = true;
    EM_ASM(console.log('bare: first frame at ' + Math.round(performance.now()) + ' ms'));
  }
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  double w = 0, h = 0;
  emscripten_get_element_css_size("#canvas", &w, &h);
  SDL_Window* window = SDL_CreateWindow("bare", 0, 0, static_cast<int>(w), static_cast<int>(h),
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return 1;
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return 1;
  SDL_RenderSetLogicalSize(renderer, 720, 1280);
  texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 720, 1280);
  std::vector<std::uint32_t> pixels(720 * 1280);
  for (int y = 0; y < 1280; ++y)
    for (int x = 0; x < 720; ++x)
      pixels[static_cast<size_t>(y) * 720 + x] =
          0xFF000000u | static_cast<std::uint32_t>(x * 255 / 720) << 16 |
          static_cast<std::uint32_t>(y * 255 / 1280) << 8 | 0x80u;
  SDL_UpdateTexture(texture, nullptr, pixels.data(), 720 * 4);
  emscripten_set_main_loop(frame, 0, false);
  return 0;
}
