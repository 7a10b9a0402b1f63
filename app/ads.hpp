// The advertising service as the game sees it: a device-supported test, an ad unit chosen by its
// setting, a bottom-centre banner, and an interstitial that is loaded, asked after and shown.
// Nothing in the game waits for an answer except the supported test and the ready test.
#pragma once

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

// Records every call in order, for tests and the script runner, a byte a call so that a long run
// stays small. Always reports the device as supported; reports an interstitial ready only when
// told to.
class RecordingAdService : public AdService {
 public:
  bool supported() override;
  void setUnit(AdUnit unit) override;
  void showBanner() override {
    log_.push_back(AdCall::Banner);
    banner_ = true;
  }
  bool bannerShown() const override { return banner_; }
  void loadInterstitial() override { log_.push_back(AdCall::Load); }
  bool interstitialReady() override;
  void showInterstitial() override { log_.push_back(AdCall::Show); }

  void setReady(bool ready) { ready_ = ready; }
  const std::vector<AdCall>& log() const { return log_; }
  // The calls by name; made on demand from the log.
  const std::vector<std::string>& calls() const;

 private:
  std::vector<AdCall> log_;
  mutable std::vector<std::string> names_;
  bool ready_ = false;
  bool banner_ = false;
};

// The banner request: when the service supports the device, set the banner unit and ask for a
// bottom-centre banner. It waits for nothing and reports nothing.
void mostrarBanner(AdService& ads);

}  // namespace roleta
