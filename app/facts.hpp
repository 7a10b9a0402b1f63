// The game's fixed numbers: how many slices, cards, pages, slots and pictures there are, which
// screen is which, where each slice stands and which picture each choice shows. Every count is
// written here once; the core, the parts, the loaders and the tests read it from here, and the
// scene generator (scripts/scene/facts.py) reads this very file, so a change here reaches the
// scene too. Keep each fact on one line of the form the generator reads:
//   inline constexpr int kName = number;
#pragma once

#include <array>

namespace roleta {

// The root's frames: the three screens, in the order the game goes through them.
enum class Screen { Preloader = 1, Start = 2, Main = 3 };
inline constexpr int kScreens = 3;

// The main wheel: twelve slices, and its frames: rest, one per slice, then the wrap.
inline constexpr int kSlices = 12;
inline constexpr int kWheelRestFrame = 1;
inline constexpr int kWheelWrapFrame = 14;
// Slice k is at the pointer when the face is turned kFirstSliceAngle + kSliceAngle (k - 1)
// degrees.
inline constexpr int kFirstSliceAngle = 15;
inline constexpr int kSliceAngle = 30;
constexpr int sliceAngle(int slice) {
  return kFirstSliceAngle + kSliceAngle * (slice - 1);
}

// The result pages of the main wheel and the card decks' sizes.
inline constexpr int kPages = 31;
inline constexpr int kTruthCards = 50;
inline constexpr int kDareCards = 41;
inline constexpr int kKnowCards = 50;

// The spin controller's relay: eleven stages a mode, from the free spin to the halt.
inline constexpr int kSpinStages = 11;

// The gift box and its trigger, and the gifts it can hold.
inline constexpr int kGiftFrames = 15;
inline constexpr int kGifts = 10;

// The custom wheel: ten slots, each with a picture chosen from 35.
inline constexpr int kCustomSlots = 10;
inline constexpr int kSlotPictures = 35;
// A slot's picture has its look before any choice on frame 1 and the 35 pictures after it.
inline constexpr int kSlotPictureFrames = kSlotPictures + 1;

// Choice n of a slot's picker shows frame kPictureFrame[n - 1] of the slot's picture: a
// one-to-one map of the choices onto frames 2 to 36.
inline constexpr std::array<int, kSlotPictures> kPictureFrame{
    23, 26, 20, 27, 21, 31, 22, 18, 8,  28, 10, 19, 24, 36, 12, 35, 16, 9,
    30, 33, 15, 29, 7,  11, 13, 6,  17, 3,  14, 34, 5,  32, 25, 2,  4};
constexpr int pictureFrameOf(int choice) {
  return kPictureFrame[static_cast<size_t>(choice - 1)];
}

// The custom wheel's frame that brings slot k to the front.
constexpr int slotFrame(int slot) {
  return slot == 1 ? 1 : kCustomSlots + 2 - slot;
}

}  // namespace roleta
