// The desktop stand-in for the advertising service: house adverts for the game itself, behind
// the same interface a phone's service has. A requested banner shows as a strip in the band at
// the bottom of the main screen; an interstitial takes a moment to load, is "ready" only once an
// earlier load has finished, and shows full screen until its close button is tapped.
//
// The adverts are drawn like the rest of the game: their looks are written here as look items
// (draw/renderer.hpp) in the game's colours and fonts, their words read from the game's texts
// ("ads/..."), so they speak the players' language. The renderer draws the banner where the view
// named kBannerView stands in the tree, so overlays above it dim it, and the full-screen advert
// over everything.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/ads.hpp"
#include "app/frame_view.hpp"

namespace roleta {

// The root's child where the banner is drawn; without one it is drawn over the game.
inline constexpr std::string_view kBannerView = "anuncioFaixa";
// The full-screen advert's close button, in stage coordinates.
inline constexpr Rect kAdClose{602, 182, 96, 96};

class HouseAdService : public AdService {
 public:
  explicit HouseAdService(AdSettings settings);

  bool supported() override { return true; }
  void setUnit(AdUnit unit) override { unit_ = unit; }
  void showBanner() override { banner_ = true; }
  void loadInterstitial() override;
  bool interstitialReady() override;
  void showInterstitial() override;

  bool bannerShown() const override { return banner_; }
  // A full-screen advert takes every press while it shows; its close button, or Back, ends it.
  bool coversGame() const override { return showing_; }
  void press(double x, double y) override;
  void close() override { showing_ = false; }

 private:
  AdSettings settings_;
  AdUnit unit_ = AdUnit::Banner;
  bool banner_ = false;
  bool showing_ = false;
  std::uint64_t loadedAt_ = 0;  // 0: no load asked for
  static constexpr std::uint64_t kLoadMs = 1500;
};

// The looks of the house adverts and of the notice over the game, for a stage of this size:
// the banner in the band at the bottom, the full-screen advert over the whole stage, and a small
// notice near the top that says the text at noticeRef.
struct OverlayLooks {
  OverlayLooks(double stageW, double stageH);
  nlohmann::json banner;
  nlohmann::json fullScreen;
  nlohmann::json notice;
};

}  // namespace roleta
