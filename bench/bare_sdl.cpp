// The yardstick for the game's memory: a bare SDL2 program that opens a 720 x 1280 window the
// way the game does, draws one 720 x 1280 texture, shows it for a few frames and ends.
#include <SDL.h>

#include <cstdint>
#include <vector>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 720,
                                        1280, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return 1;
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return 1;
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 720, 1280);
  std::vector<std::uint32_t> pixels(720 * 1280);
  for (int y = 0; y < 1280; ++y)
    for (int x = 0; x < 720; ++x)
      pixels[static_cast<size_t>(y) * 720 + x] =
          0xFF000000u | static_cast<std::uint32_t>(x * 255 / 720) << 16 |
          static_cast<std::uint32_t>(y * 255 / 1280) << 8 | 0x80u;
  SDL_UpdateTexture(texture, nullptr, pixels.data(), 720 * 4);
  for (int frame = 0; frame < 30; ++frame) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
