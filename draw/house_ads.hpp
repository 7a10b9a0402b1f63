// The desktop stand-in for the advertising service: house adverts for the game itself, behind
// the same interface a phone's service has. A requested banner shows as a strip at the bottom
// centre; an interstitial takes a moment to load, is "ready" only once an earlier load has
// finished, and shows full screen until its close button is tapped.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>

#include "app/ads.hpp"
#include "platform/letterbox.hpp"

namespace roleta {

class HouseAdService : public AdService {
 public:
  HouseAdService(AdSettings settings, std::string fontFile);
  ~HouseAdService() override;

  bool supported() override { return true; }
  void setUnit(AdUnit unit) override { unit_ = unit; }
  void showBanner() override { banner_ = true; }
  void loadInterstitial() override;
  bool interstitialReady() override;
  void showInterstitial() override;

  // A full-screen advert takes every press while it shows; its close button, or Back, ends it.
  bool coversGame() const override { return showing_; }
  void press(double x, double y) override;
  void close() override { showing_ = false; }

  // Draws the banner and the interstitial over the game, where the letterbox puts the stage.
  void draw(SDL_Renderer* sdl, const Letterbox& box);

 private:
  static std::uint64_t nowMs() { return SDL_GetTicks64(); }
  void text(SDL_Renderer* sdl, const std::string& t, int size, SDL_Color c, const SDL_Rect& box);

  AdSettings settings_;
  std::string fontFile_;
  AdUnit unit_ = AdUnit::Banner;
  bool banner_ = false;
  bool showing_ = false;
  std::uint64_t loadedAt_ = 0;  // 0: no load asked for
  // Texts are drawn once per size and kept: a shown banner costs nothing a frame.
  std::map<std::string, SDL_Texture*> texts_;
  SDL_Renderer* textsFor_ = nullptr;
  static constexpr std::uint64_t kLoadMs = 1500;
};

}  // namespace roleta
