#include "app/ads.hpp"

namespace roleta {

std::string_view nameOf(AdCall call) {
  switch (call) {
    case AdCall::Supported:
      return "supported";
    case AdCall::UnitBanner:
      return "unit:banner";
    case AdCall::UnitInterstitial:
      return "unit:interstitial";
    case AdCall::Banner:
      return "banner";
    case AdCall::Load:
      return "load";
    case AdCall::Ready:
      return "ready";
    case AdCall::Show:
      return "show";
  }
  return "";
}

bool RecordingAdService::supported() {
  log_.push_back(AdCall::Supported);
  return true;
}

void RecordingAdService::setUnit(AdUnit unit) {
  log_.push_back(unit == AdUnit::Banner ? AdCall::UnitBanner : AdCall::UnitInterstitial);
}

bool RecordingAdService::interstitialReady() {
  log_.push_back(AdCall::Ready);
  return ready_;
}

const std::vector<std::string>& RecordingAdService::calls() const {
  for (size_t i = names_.size(); i < log_.size(); ++i) names_.emplace_back(nameOf(log_[i]));
  return names_;
}

void mostrarBanner(AdService& ads) {
  if (!ads.supported()) return;
  ads.setUnit(AdUnit::Banner);
  ads.showBanner();
}

}  // namespace roleta
