// The yardstick for the game's CPU and memory in a window: a bare SDL2 program that opens a
// 720 x 1280 window the way the game does and shows a whole 720 x 1280 picture 60 times a
// second for a while, the least any program showing such frames can do. It shows them the way
// the game would on this machine: on the CPU through the window's own framebuffer ("cpu"), or
// through SDL's accelerated renderer with vsync ("gpu").
//   roleta_bare_sdl cpu|gpu SECONDS
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  const bool gpu = argc > 1 && std::strcmp(argv[1], "gpu") == 0;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 0.5;
  if (!gpu) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 720,
                                        1280, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return 1;
  std::vector<std::uint32_t> picture(720 * 1280);
  for (int y = 0; y < 1280; ++y)
    for (int x = 0; x < 720; ++x)
      picture[static_cast<size_t>(y) * 720 + x] =
          0xFF000000u | static_cast<std::uint32_t>(x * 255 / 720) << 16 |
          static_cast<std::uint32_t>(y * 255 / 1280) << 8 | 0x80u;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  if (gpu) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) return 1;
    texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 720, 1280);
    SDL_UpdateTexture(texture, nullptr, picture.data(), 720 * 4);
  }
  const Uint64 freq = SDL_GetPerformanceFrequency(), start = SDL_GetPerformanceCounter();
  Uint64 next = start;
  do {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    if (gpu) {
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
      for (int y = 0; y < std::min(surface->h, 1280); ++y)
        std::memcpy(static_cast<Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                    &picture[static_cast<size_t>(y) * 720],
                    static_cast<size_t>(std::min(surface->w, 720)) * 4);
      SDL_UpdateWindowSurface(window);
    }
    // Sixty frames a second, asleep in between when presenting does not wait for the screen.
    next += freq / 60;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (next > now) SDL_Delay(static_cast<Uint32>((next - now) * 1000 / freq));
  } while (static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(freq) <
           seconds);
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
