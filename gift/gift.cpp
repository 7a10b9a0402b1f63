#include "gift/gift.hpp"

#include "app/elements.hpp"
#include "app/facts.hpp"
#include "app/game.hpp"

namespace roleta {

namespace {
constexpr int kWaitFirst = 8, kWaitLast = 13, kOffer = 14, kRevealed = 15;

bool startsTheBox(int triggerFrame) {
  return triggerFrame % 4 == 0 && triggerFrame <= 12;
}
}  // namespace

void attachGift(Game& game) {
  FrameView& trigger = game.view(el::kGiftTrigger, kGiftFrames);
  FrameView& box = game.view(el::kGiftBox, kGiftFrames);
  FrameView& toOffer = game.view(el::kGiftOpen);
  FrameView& leave = game.view(el::kGiftLeave);
  FrameView& take = game.view(el::kGiftTake);
  FrameView& gifts = game.view(el::kGifts, kGifts);
  AdService& ads = game.ads();

  for (int f = 1; f <= kGiftFrames; ++f) {
    trigger.onEnter(f, [&trigger, &box, f] {
      trigger.hold();
      if (startsTheBox(f))
        box.gotoAndPlay(2);
      else
        box.gotoAndStop(1);
    });
  }

  auto presen1 = [&box, &toOffer] {
    box.gotoAndStop(kOffer);
    toOffer.unbindTap("presen1");
  };
  auto presen2 = [&box, &leave] {
    box.gotoAndStop(1);
    leave.unbindTap("presen2");
  };
  auto presen3 = [&box, &take, &ads] {
    // The gift is revealed first, whatever the advertising service does after.
    box.nextFrame();
    take.unbindTap("presen3");
    ads.setUnit(AdUnit::Interstitial);
    ads.loadInterstitial();
    if (ads.interstitialReady()) ads.showInterstitial();
  };

  box.onEnter(1, [&box, &toOffer, &leave, &take, presen1] {
    box.hold();
    toOffer.bindTap("presen1", presen1);
    toOffer.hide();
    leave.show();
    take.hide();
  });
  box.onEnter(kWaitFirst, [&toOffer] { toOffer.show(); });
  // Frames 8 to 13 loop while the box waits; 13 is left in the tick it is entered.
  box.onEnter(kWaitLast, [&box] { box.gotoAndPlay(kWaitFirst); });
  box.onEnter(kOffer, [&ads, &toOffer, &leave, &take, presen2, presen3] {
    ads.setUnit(AdUnit::Interstitial);
    leave.bindTap("presen2", presen2);
    take.bindTap("presen3", presen3);
    toOffer.hide();
    leave.show();
    take.show();
  });
  box.onEnter(kRevealed, [&game, &gifts] { gifts.gotoAndStop(game.pick(kGifts)); });
  // Back leaves the offer and the revealed gift as their leave button does.
  game.keys().bind(
      Key::Back, Layer::Gift, [&box] { return box.frame() == kOffer || box.frame() == kRevealed; },
      leave);
}

}  // namespace roleta
