// The advertising service as the game sees it: a device-supported test, an ad unit chosen by its
// setting, a bottom-centre banner, and an interstitial that is loaded, asked after and shown.
// Nothing in the game waits for an answer except the supported test and the ready test.
#pragma once

#include <string>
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
};

// Records every call in order, for tests and the script runner. Always reports the device as
// supported; reports an interstitial ready only when told to.
class RecordingAdService : public AdService {
 public:
  bool supported() override;
  void setUnit(AdUnit unit) override;
  void showBanner() override { calls_.push_back("banner"); }
  void loadInterstitial() override { calls_.push_back("load"); }
  bool interstitialReady() override;
  void showInterstitial() override { calls_.push_back("show"); }

  void setReady(bool ready) { ready_ = ready; }
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::vector<std::string> calls_;
  bool ready_ = false;
};

// The banner request: when the service supports the device, set the banner unit and ask for a
// bottom-centre banner. It waits for nothing and reports nothing.
void mostrarBanner(AdService& ads);

}  // namespace roleta
