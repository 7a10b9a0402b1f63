/*
 * Keeps the timing and visibility of the full-screen advert, and builds the adverts and the notice
 * as JSON arrays of look items. A load only sets a due time, showing needs that time to have
 * passed and uses it up, and a press on the close area hides the advert again. The look builders
 * work in stage coordinates and append from back to front, since later items are painted over
 * earlier ones. The two halves share kAdClose, so the drawn button and the area that answers
 * presses stay together.
 */
#include "draw/house_ads.hpp"

#include <SDL.h>

#include <utility>

namespace roleta {

HouseAdService::HouseAdService(AdSettings settings) : settings_(std::move(settings)) {}

void HouseAdService::loadInterstitial() {
  // A repeated call keeps the first due time, so asking again while a load is pending or ready
  // never restarts the wait. Asked at 10000 ms, the advert is due at 11500.
  if (loadedAt_ == 0) loadedAt_ = SDL_GetTicks64() + kLoadMs;
}

bool HouseAdService::interstitialReady() {
  // Without the zero test, an advert nobody asked for would count as ready, as the clock is never
  // below 0.
  return loadedAt_ != 0 && SDL_GetTicks64() >= loadedAt_;
}

void HouseAdService::showInterstitial() {
  if (!interstitialReady()) return;
  showing_ = true;
  loadedAt_ = 0;  // shown once; the next one loads afresh
}

void HouseAdService::press(double x, double y) {
  if (kAdClose.contains(x, y)) showing_ = false;
}

namespace {

using nlohmann::json;

// The game's colours.
constexpr const char* kGold = "#ffd23f";
constexpr const char* kWhite = "#ffffff";
constexpr const char* kShadow = "#12002a";

// The end points are stage coordinates, not offsets into the item, so callers pass the shape's own
// y and y + h again.
json linear(double x0, double y0, double x1, double y1, std::initializer_list<const char*> c) {
  return {{"linear", {x0, y0, x1, y1}}, {"colors", c}};
}

json roundRect(double x, double y, double w, double h, json fill, double radius) {
  return {{"rect", {x, y, w, h}}, {"fill", std::move(fill)}, {"radius", radius}};
}

// Only the text's key is stored; the painter looks the words up when it lays the item out.
json label(const char* ref, double x, double y, double w, double h, double size,
           const char* colour, const char* font = "body", const char* align = "center") {
  return {{"textRef", ref},   {"box", {x, y, w, h}},      {"size", size},
          {"color", colour},  {"font", font},             {"align", align},
          {"shadow", "#12002a73"}, {"shadowOffset", {0, 3}}, {"shadowBlur", 3}};
}

// A glossy pill like the game's buttons: a darker lip, a gradient face, a sheen.
void pill(json& look, double x, double y, double w, double h, const char* top, const char* face,
          const char* lip) {
  const double r = h / 2;
  // The order matters: the shadow, then the lip 6 lower, then the face, which leaves just the
  // lip's bottom edge in sight.
  look.push_back({{"rect", {x, y + 9, w, h}}, {"fill", "#12002a73"}, {"radius", r}, {"blur", 12}});
  look.push_back(roundRect(x, y + 6, w, h, lip, r));
  json body = roundRect(x, y, w, h, linear(0, y, 0, y + h, {top, face}), r);
  body["stroke"] = kWhite;
  body["strokeWidth"] = 4;
  look.push_back(body);
  // The painter limits a radius to half the shorter side: for h = 50 the sheen is 24 high, so its
  // 22.5 becomes 12.
  look.push_back(
      roundRect(x + 5, y + 4, w - 10, h * 0.48, linear(0, y + 4, 0, y + 4 + h * 0.48, {"#ffffff52", "#ffffff00"}), h * 0.45));
}

// A small tag that marks an advert as one.
void tag(json& look, double x, double y) {
  look.push_back(roundRect(x, y, 86, 28, "#12002ab2", 14));
  look.push_back({{"textRef", "ads/tag"}, {"box", {x, y, 86, 28}}, {"size", 17}, {"color", kGold}, {"font", "body"}});
}

// With h = 1280 the card spans 1188 to 1272. The text boxes have fixed widths while the button
// keeps to the right edge, so they stay apart only while w is above 682.
json bannerLook(double w, double h) {
  // The band at the bottom: a card in the game's purple with a gold rim, the wheel's emoji, the
  // name, a line and a green pill.
  const double top = h - 100, x = 10, y = top + 8, cw = w - 20, ch = 84;
  json look = json::array();
  look.push_back({{"rect", {x, y + 4, cw, ch}}, {"fill", "#12002a99"}, {"radius", 24}, {"blur", 10}});
  json card = roundRect(x, y, cw, ch, linear(0, y, 0, y + ch, {"#4a1f86", "#2a1257", "#1a0a3a"}), 24);
  card["stroke"] = kGold;
  card["strokeWidth"] = 4;
  look.push_back(card);
  // The gradient runs from y + 10 to y + 74, exactly the disc's top and bottom.
  look.push_back({{"circle", {x + 50, y + ch / 2, 32}}, {"fill", linear(0, y + 10, 0, y + ch - 10, {"#fff1a8", kGold, "#e08a12"})}, {"stroke", "#8a4b00"}, {"strokeWidth", 2}});
  look.push_back({{"text", "\U0001F3A1"}, {"box", {x + 24, y + ch / 2 - 26, 52, 52}}, {"size", 40}, {"font", "emoji"}, {"color", kWhite}});
  look.push_back(label("ads/bannerTitle", x + 96, y + 6, 330, 40, 34, kGold, "title", "left"));
  look.push_back(label("ads/bannerText", x + 96, y + 42, 370, 36, 22, kWhite, "body", "left"));
  pill(look, x + cw - 196, y + 18, 180, 50, "#53d281", "#1ead53", "#16803d");
  look.push_back(label("ads/bannerAction", x + cw - 190, y + 18, 168, 50, 26, kWhite));
  tag(look, x + cw - 100, y - 14);
  return look;
}

json fullScreenLook(double w, double h) {
  const double x = 40, y = 200, cw = w - 80, ch = 880;
  json look = json::array();
  // A plain colour with square corners, no stroke and no blur lets the painter treat this as a
  // solid piece, which can do without a stage-sized canvas.
  look.push_back(roundRect(0, 0, w, h, "#12002ae6", 0));
  // The card covers most of this halo; what shows reaches up to 70 above the card's top edge.
  look.push_back({{"circle", {w / 2, y + 260, 330}}, {"fill", {{"radial", {w / 2, y + 260, 330}}, {"colors", {"#ffd23f59", "#ffd23f1f", "#ffd23f00"}}}}});
  look.push_back({{"rect", {x, y + 14, cw, ch}}, {"fill", "#12002ab2"}, {"radius", 44}, {"blur", 26}});
  json card = roundRect(x, y, cw, ch, linear(0, y, 0, y + ch, {"#5a2184", "#3a0d5e", "#1c0b3a"}), 44);
  card["stroke"] = kGold;
  card["strokeWidth"] = 6;
  look.push_back(card);
  look.push_back(roundRect(x + 20, y + 20, cw - 40, 90, "#ffffff12", 30));
  look.push_back(label("ads/title", x, y + 20, cw, 96, 78, kGold, "title"));
  look.push_back({{"circle", {w / 2, y + 290, 150}}, {"fill", {{"radial", {w / 2, y + 290, 150}}, {"colors", {"#fff1a8", kGold, "#f29a1d"}}}}, {"stroke", "#8a4b00"}, {"strokeWidth", 4}});
  look.push_back({{"circle", {w / 2, y + 290, 126}}, {"fill", {{"radial", {w / 2 - 20, y + 270, 150}}, {"colors", {"#5a2184", "#3a0d5e", kShadow}}}}});
  look.push_back({{"text", "\U0001F3A1"}, {"box", {w / 2 - 90, y + 200, 180, 180}}, {"size", 150}, {"font", "emoji"}, {"color", kWhite}});
  look.push_back(label("ads/text", x + 40, y + 470, cw - 80, 120, 44, kWhite));
  look.push_back(label("ads/more", x + 40, y + 590, cw - 80, 90, 30, "#ffe9bf"));
  pill(look, w / 2 - 200, y + ch - 170, 400, 110, "#53d281", "#1ead53", "#16803d");
  look.push_back(label("ads/action", w / 2 - 180, y + ch - 170, 360, 110, 46, kWhite));
  // The close button: a round white button with a cross of two bars.
  const double cx = kAdClose.x + kAdClose.w / 2, cy = kAdClose.y + kAdClose.h / 2;
  // The centre comes from kAdClose, here (650, 230), and the disc is smaller than the 96-wide
  // press area, so a near miss still closes.
  look.push_back({{"circle", {cx, cy + 4, 38}}, {"fill", "#12002a80"}, {"blur", 8}});
  look.push_back({{"circle", {cx, cy, 36}}, {"fill", kWhite}, {"stroke", kGold}, {"strokeWidth", 4}});
  for (double turn : {45.0, -45.0}) {
    // Turned about the stage's origin: the bar's place is worked out turned back.
    const double a = -turn * 3.14159265358979323846 / 180;
    // For turn = 45 the centre (650, 230) becomes about (622.3, -297.0), which the item's own
    // rotation carries back to (650, 230).
    const double bx = cx * std::cos(a) - cy * std::sin(a), by = cx * std::sin(a) + cy * std::cos(a);
    look.push_back({{"rect", {bx - 20, by - 4.5, 40, 9}}, {"fill", "#3a0d5e"}, {"radius", 4.5}, {"rotate", turn}});
  }
  tag(look, x + 24, y + ch - 44);
  return look;
}

json noticeLook(double w) {
  const double x = w / 2 - 250, y = 150, nw = 500, nh = 64;
  json look = json::array();
  look.push_back({{"rect", {x, y + 4, nw, nh}}, {"fill", "#12002a99"}, {"radius", nh / 2}, {"blur", 10}});
  json body = roundRect(x, y, nw, nh, linear(0, y, 0, y + nh, {"#4a1f86", "#2a1257"}), nh / 2);
  body["stroke"] = kGold;
  body["strokeWidth"] = 3;
  look.push_back(body);
  look.push_back({{"text", "\u26A0\uFE0F"}, {"box", {x + 18, y + 12, 40, 40}}, {"size", 30}, {"font", "emoji"}, {"color", kWhite}});
  // The box starts right of the sign and ends 20 before the edge, so the text is centred in the
  // space left over.
  look.push_back(label("ui/notSaved", x + 64, y, nw - 84, nh, 28, kWhite));
  return look;
}

}  // namespace

// The sizes are fixed here, so another stage size needs a new object. A LookPainter keeps a
// reference to its look, so this object must outlive any painter still working on it.
OverlayLooks::OverlayLooks(double stageW, double stageH)
    : banner(bannerLook(stageW, stageH)),
      fullScreen(fullScreenLook(stageW, stageH)),
      notice(noticeLook(stageW)) {}

}  // namespace roleta
