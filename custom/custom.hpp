// The custom wheel: an overlay of ten slots whose texts and pictures the players set and the game
// keeps. It spins freely with sound and lights and holds where the stop button catches it; a tap
// on a slot turns it to the front. Each slot is one template instantiated for k = 1 to 10.
#pragma once

namespace roleta {
class Game;

void attachCustomWheel(Game& game);
// The slot's text field, edit button and saved text.
void attachSlotText(Game& game, int slot);
// The slot's picture, its picker panel of 35 choices and the saved choice.
void attachSlotPicture(Game& game, int slot);
}  // namespace roleta
