// The game's elements by their paths from the root, each named once here with what it is on
// screen. The names are the scene's own (assets/scene.json) and the script runner's paths, so
// they never change; the parts, the shells and the tests find their elements through these.
// Elements that come once a slot, a slice or a choice are functions of their number.
#pragma once

#include <string>
#include <string_view>

namespace roleta::el {

using Path = std::string_view;

// ---- root and screens
inline constexpr Path kRoot = "";           // the three screens, one a frame
inline constexpr Path kLoadBar = "bar_mc";  // preloader: bar whose width is the share loaded
inline constexpr Path kLoadPercent = "loader_txt";  // preloader: "57%"
inline constexpr Path kStart = "inicio";            // start screen: the big PLAY button
inline constexpr Path kSpinSound = "som2";          // runs while the spin sound plays; no look
inline constexpr std::string_view kSpinControllerKind = "Mov_roleta1_16";  // nameless, no look

// ---- main wheel
inline constexpr Path kWheel = "roleta1";               // the wheel and all on and under it
inline constexpr Path kWheelFace = "roleta1/rol1";      // the turning face, one frame a mode
inline constexpr Path kWheelLights = "roleta1/pisque";  // bulbs round the rim, chasing
inline constexpr Path kProbe1 = "roleta1/q0";           // reads the markers for mode 1; no look
inline constexpr Path kProbe2 = "roleta1/q01";          // reads the markers for mode 2; no look
inline constexpr Path kPages = "roleta1/textos";        // the result panel under the buttons
inline constexpr Path kTruth1 = "roleta1/verdade";      // family truth card
inline constexpr Path kDare1 = "roleta1/conseq";        // family dare card
inline constexpr Path kKnow = "roleta1/conhece";        // "how well do you know" card
inline constexpr Path kTruth2 = "roleta1/verdade2";     // party truth card
inline constexpr Path kDare2 = "roleta1/conseq2";       // party dare card
inline constexpr Path kSpin1 = "roleta1/bnt_play";      // family mode's SPIN
inline constexpr Path kStop1 = "roleta1/bnt_pause";     // family mode's STOP
inline constexpr Path kSpin2 = "roleta1/bnt_play2";     // party mode's SPIN
inline constexpr Path kStop2 = "roleta1/bnt_pause2";    // party mode's STOP
// Slice k's marker: on the pointer row once the wheel has passed slice k; no look.
inline std::string marker(int slice) {
  return "roleta1/q" + std::to_string(slice);
}

// ---- top bar
inline constexpr Path kModeSwitch = "setas01";      // the mode badge at the top, a frame a mode
inline constexpr Path kModeArrow = "setas01/prox";  // its round arrow button
inline constexpr Path kOpenCustom = "vlt";          // top right: opens the custom wheel

// ---- gift
inline constexpr Path kGiftTrigger = "CHpresente";       // drawn during party slow-downs
inline constexpr Path kGiftBox = "presente";             // the box, its offer and the gift
inline constexpr Path kGiftOpen = "presente/preExit";    // the waiting box: leads to the offer
inline constexpr Path kGiftLeave = "presente/preExit2";  // the offer's "not now" / close
inline constexpr Path kGiftTake = "presente/anuncio1";   // the offer's "open"
inline constexpr Path kGifts = "presente/presentes";     // the revealed gift, one a frame

// ---- custom wheel
inline constexpr Path kCustom = "roletaEdite";                 // the overlay wheel of ten slots
inline constexpr Path kPickerBackdrop = "roletaEdite/imgFts";  // dims all behind an open picker
inline constexpr Path kCustomBlocker = "roletaEdite/impede";   // keeps taps off spinning slots
inline constexpr Path kCustomSpin = "roletaEdite/playEdite";   // its SPIN
inline constexpr Path kCustomStop = "roletaEdite/pauseEdite";  // its STOP
inline constexpr Path kCustomClose = "roletaEdite/setaEdite";  // its close arrow
inline constexpr Path kCustomLights = "roletaEdite/pisque2";   // its bulbs
// Slot k of the custom wheel and what is on it.
inline std::string slot(int k) {
  return "roletaEdite/edite" + std::to_string(k);
}
inline std::string slotText(int k) {  // the name the players write
  return slot(k) + "/txtusuario1_" + std::to_string(k);
}
inline std::string slotEdit(int k) {  // the pencil beside it
  return slot(k) + "/ed1_" + std::to_string(k);
}
inline std::string slotPicture(int k) {  // the picture near the rim; opens the picker
  return slot(k) + "/fts" + std::to_string(k);
}
// Slot k's picker: the grid of 35 pictures, and the number of the last one chosen.
inline std::string picker(int k) {
  return "roletaEdite/bnt1_" + std::to_string(k);
}
inline std::string pickerChoice(int k, int n) {
  return picker(k) + "/bnt" + std::to_string(n) + "s1_" + std::to_string(k);
}
inline std::string pickerNumber(int k) {
  return picker(k) + "/txthighScore1_" + std::to_string(k);
}

// ---- menu
inline constexpr Path kMenu = "MenuMas";                     // closed on frame 1, open on frame 2
inline constexpr Path kMenuVeil = "MenuMas/veuMenu";         // all round the open menu: closes it
inline constexpr Path kMenuToggle = "MenuMas/voltando";      // top left: opens and closes it
inline constexpr Path kMenuExit = "MenuMas/sairapp";         // ends the game
inline constexpr Path kMenuRate = "MenuMas/avale";           // opens the store page
inline constexpr Path kMenuPrivacy = "MenuMas/privacidade";  // shows the privacy note
inline constexpr Path kPrivacyNote = "MenuMas/aviso";        // what the game keeps; tap to close
inline constexpr Path kSoundSwitch = "MenuMas/somMenu";      // sound on (frame 1) or off (2)
inline constexpr Path kMenuNews = "MenuMas/np";              // round link buttons under the list
inline constexpr Path kMenuVideo = "MenuMas/you";
inline constexpr Path kMenuPhotos = "MenuMas/inst";
inline constexpr Path kMenuSocial = "MenuMas/face";
inline constexpr Path kMenuChat = "MenuMas/zap";

// ---- local stores: whether the game may play sounds, a slot's text and its picture choice
inline constexpr std::string_view kSoundStore = "som";
inline constexpr std::string_view kSoundKey = "ligado";
inline std::string textStore(int k) {
  return "dax1_" + std::to_string(k);
}
inline std::string textKey(int k) {
  return "usuario1_" + std::to_string(k);
}
inline std::string pictureStore(int k) {
  return "nem1_" + std::to_string(k);
}
inline std::string pictureKey(int k) {
  return "highScore1_" + std::to_string(k);
}

}  // namespace roleta::el
