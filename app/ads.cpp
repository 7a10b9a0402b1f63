#include "app/ads.hpp"

#include <algorithm>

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

void AdLog::add(AdCall call) {
  ++size_;
  tail_.push_back(call);
  const size_t n = tail_.size();
  if (!runs_.empty()) {
    // The last run's block coming again: counted once it is whole.
    Run& last = runs_.back();
    if (n <= last.block.size() && std::equal(tail_.begin(), tail_.end(), last.block.begin())) {
      if (n == last.block.size()) {
        ++last.times;
        tail_.clear();
      }
      return;
    }
  }
  if (n == kWindow) fold();
}

size_t AdLog::held() const {
  size_t n = tail_.size();
  for (const Run& run : runs_) n += run.block.size();
  return n;
}

void AdLog::fold() {
  // The block that repeats over the longest stretch at the end of the newest calls (the
  // shortest such block, when several do) becomes a run; what came before it, a run of its own.
  const size_t n = tail_.size();
  size_t block = 0, stretch = 0;
  for (size_t p = 1; p <= kLongestBlock && 2 * p <= n; ++p) {
    size_t j = n - p;
    while (j > 0 && tail_[j - 1] == tail_[j - 1 + p]) --j;
    const size_t periodic = n - j;
    if (periodic >= 2 * p && periodic > stretch) block = p, stretch = periodic;
  }
  const auto end = tail_.end();
  const auto from = end - static_cast<std::ptrdiff_t>(block == 0 ? 0 : stretch / block * block);
  if (from != tail_.begin()) runs_.push_back({{tail_.begin(), from}});
  if (block != 0)
    runs_.push_back({{end - static_cast<std::ptrdiff_t>(block), end}, stretch / block});
  tail_.clear();
}

bool RecordingAdService::supported() {
  log_.add(AdCall::Supported);
  return true;
}

void RecordingAdService::setUnit(AdUnit unit) {
  log_.add(unit == AdUnit::Banner ? AdCall::UnitBanner : AdCall::UnitInterstitial);
}

bool RecordingAdService::interstitialReady() {
  log_.add(AdCall::Ready);
  return ready_;
}

std::vector<std::string> RecordingAdService::calls() const {
  std::vector<std::string> names;
  names.reserve(log_.size());
  log_.each([&](AdCall c) { names.emplace_back(nameOf(c)); });
  return names;
}

void mostrarBanner(AdService& ads) {
  if (!ads.supported()) return;
  ads.setUnit(AdUnit::Banner);
  ads.showBanner();
}

}  // namespace roleta
