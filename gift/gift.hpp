// The gift reward: the trigger that the mode-2 slow-down sets to a random frame, and the gift box
// it starts on three frames of fifteen, with its offer and the gift revealed while an
// interstitial advert is requested.
#pragma once

namespace roleta {
class Game;
void attachGift(Game& game);
}  // namespace roleta
