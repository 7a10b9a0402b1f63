// The advertising service as the game sees it: a device-supported test, an ad unit chosen by its
// setting, a bottom-centre banner, and an interstitial that is loaded, asked after and shown.
// Nothing in the game waits for an answer except the supported test and the ready test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace roleta {

enum class AdUnit { Banner, Interstitial };

struct AdSettings {
  std::string bannerUnit;
  std::string interstitialUnit;
};

class AdService {
 public:
  virtual ~AdService() = default;
  virtual bool supported() = 0;
  virtual void setUnit(AdUnit unit) = 0;
  virtual void showBanner() = 0;  // a standard banner anchored bottom-centre
  virtual void loadInterstitial() = 0;
  virtual bool interstitialReady() = 0;
  virtual void showInterstitial() = 0;

  // Whether a banner is on screen: one was asked for (a house advert shell draws it).
  virtual bool bannerShown() const { return false; }
  // A full-screen advert over the game takes every press while it shows, and the Back key
  // closes it; a service that never covers the game keeps these as they are.
  virtual bool coversGame() const { return false; }
  virtual void press(double /*x*/, double /*y*/) {}
  virtual void close() {}
};

// One call to the advertising service, as the recording service keeps it.
enum class AdCall : unsigned char {
  Supported,
  UnitBanner,
  UnitInterstitial,
  Banner,
  Load,
  Ready,
  Show
};
// "supported", "unit:banner", "unit:interstitial", "banner", "load", "ready", "show".
std::string_view nameOf(AdCall call);

// Calls in the order they came, kept as runs of a block of calls said over and over (a spin's
// banner request is the same three calls every time), so that a game of any length keeps only
// as much as its calls vary. New calls are looked over for a repeating block once there are a
// few dozen of them, and a run goes on for as long as its block comes again whole.
class AdLog {
 public:
  void add(AdCall call);
  size_t size() const { return size_; }
  // How many calls it holds, each block once: what the log costs.
  size_t held() const;
  // Each call in order.
  template <class Fn>
  void each(Fn&& fn) const {
    for (const Run& run : runs_)
      for (std::uint64_t i = 0; i < run.times; ++i)
        for (AdCall c : run.block) fn(c);
    for (AdCall c : tail_) fn(c);
  }

 private:
  // The longest block looked for, and how many new calls are looked over for one.
  static constexpr size_t kLongestBlock = 16, kWindow = 48;
  struct Run {
    std::vector<AdCall> block;
    std::uint64_t times = 1;
  };
  void fold();
  std::vector<Run> runs_;
  std::vector<AdCall> tail_;  // the newest calls, not yet part of a run
  size_t size_ = 0;
};

// Records every call in order, for tests and the script runner. Always reports the device as
// supported; reports an interstitial ready only when told to.
class RecordingAdService : public AdService {
 public:
  bool supported() override;
  void setUnit(AdUnit unit) override;
  void showBanner() override {
    log_.add(AdCall::Banner);
    banner_ = true;
  }
  bool bannerShown() const override { return banner_; }
  void loadInterstitial() override { log_.add(AdCall::Load); }
  bool interstitialReady() override;
  void showInterstitial() override { log_.add(AdCall::Show); }

  void setReady(bool ready) { ready_ = ready; }
  const AdLog& log() const { return log_; }
  // The calls by name, for tests.
  std::vector<std::string> calls() const;

 private:
  AdLog log_;
  bool ready_ = false;
  bool banner_ = false;
};

// The banner request: when the service supports the device, set the banner unit and ask for a
// bottom-centre banner. It waits for nothing and reports nothing.
void mostrarBanner(AdService& ads);

}  // namespace roleta
