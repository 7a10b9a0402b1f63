#include "draw/house_ads.hpp"

namespace roleta {

namespace {
constexpr double kStageW = 720, kStageH = 1280;
constexpr double kBannerW = 640, kBannerH = 100;
// The interstitial's close button, in stage coordinates.
constexpr SDL_FRect kClose{600, 40, 90, 90};

SDL_Rect scaled(const Letterbox& box, double x, double y, double w, double h) {
  double px = 0, py = 0;
  box.toOutput(x, y, px, py);
  return {static_cast<int>(px), static_cast<int>(py), static_cast<int>(w * box.scale),
          static_cast<int>(h * box.scale)};
}
}  // namespace

HouseAdService::HouseAdService(AdSettings settings, std::string fontFile)
    : settings_(std::move(settings)), fontFile_(std::move(fontFile)) {
  if (TTF_WasInit() == 0) TTF_Init();
}

HouseAdService::~HouseAdService() {
  for (auto& [key, texture] : texts_) SDL_DestroyTexture(texture);
}

void HouseAdService::loadInterstitial() {
  if (loadedAt_ == 0) loadedAt_ = nowMs() + kLoadMs;
}

bool HouseAdService::interstitialReady() {
  return loadedAt_ != 0 && nowMs() >= loadedAt_;
}

void HouseAdService::showInterstitial() {
  if (!interstitialReady()) return;
  showing_ = true;
  loadedAt_ = 0;  // shown once; the next one loads afresh
}

void HouseAdService::press(double x, double y) {
  if (x >= kClose.x && x < kClose.x + kClose.w && y >= kClose.y && y < kClose.y + kClose.h)
    showing_ = false;
}

void HouseAdService::text(SDL_Renderer* sdl, const std::string& t, int size, SDL_Color c,
                          const SDL_Rect& box) {
  if (textsFor_ != sdl) {
    for (auto& [key, texture] : texts_) SDL_DestroyTexture(texture);
    texts_.clear();
    textsFor_ = sdl;
  }
  const std::string key = t + '\n' + std::to_string(size) + 'x' + std::to_string(box.w);
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    SDL_Texture* texture = nullptr;
    if (TTF_Font* font = TTF_OpenFont(fontFile_.c_str(), size)) {
      if (SDL_Surface* surface =
              TTF_RenderUTF8_Blended_Wrapped(font, t.c_str(), c, static_cast<Uint32>(box.w))) {
        texture = SDL_CreateTextureFromSurface(sdl, surface);
        SDL_FreeSurface(surface);
      }
      TTF_CloseFont(font);
    }
    it = texts_.emplace(key, texture).first;
  }
  if (it->second == nullptr) return;
  int w = 0, h = 0;
  SDL_QueryTexture(it->second, nullptr, nullptr, &w, &h);
  const SDL_Rect at{box.x + (box.w - w) / 2, box.y + (box.h - h) / 2, w, h};
  SDL_RenderCopy(sdl, it->second, nullptr, &at);
}

void HouseAdService::draw(SDL_Renderer* sdl, const Letterbox& box) {
  const double s = box.scale;
  const SDL_Rect stage = scaled(box, 0, 0, kStageW, kStageH);
  if (banner_ && !showing_) {
    const SDL_Rect strip =
        scaled(box, (kStageW - kBannerW) / 2, kStageH - kBannerH, kBannerW, kBannerH);
    SDL_SetRenderDrawColor(sdl, 255, 246, 224, 255);
    SDL_RenderFillRect(sdl, &strip);
    text(sdl, "Roleta · gire, ria e desafie a galera!", static_cast<int>(30 * s), {43, 22, 64, 255},
         strip);
  }
  if (showing_) {
    SDL_SetRenderDrawColor(sdl, 28, 11, 58, 250);
    SDL_RenderFillRect(sdl, &stage);
    text(sdl, "Roleta\nChame a galera e gire a roleta!", static_cast<int>(56 * s),
         {255, 210, 63, 255}, scaled(box, 40, 400, 640, 400));
    const SDL_Rect close = scaled(box, kClose.x, kClose.y, kClose.w, kClose.h);
    SDL_SetRenderDrawColor(sdl, 255, 255, 255, 255);
    SDL_RenderFillRect(sdl, &close);
    text(sdl, "X", static_cast<int>(48 * s), {28, 11, 58, 255}, close);
  }
}

}  // namespace roleta
