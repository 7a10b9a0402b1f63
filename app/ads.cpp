#include "app/ads.hpp"

namespace roleta {

bool RecordingAdService::supported() {
  calls_.push_back("supported");
  return true;
}

void RecordingAdService::setUnit(AdUnit unit) {
  calls_.push_back(unit == AdUnit::Banner ? "unit:banner" : "unit:interstitial");
}

bool RecordingAdService::interstitialReady() {
  calls_.push_back("ready");
  return ready_;
}

void mostrarBanner(AdService& ads) {
  if (!ads.supported()) return;
  ads.setUnit(AdUnit::Banner);
  ads.showBanner();
}

}  // namespace roleta
