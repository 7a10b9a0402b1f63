// Where the portrait stage sits in a window or a page: scaled to fit whole, centred, with bars on
// the sides that are left over. Every shell, the renderer and the house adverts use this one
// geometry, so a press lands where the players see what they press.
#pragma once

#include <algorithm>
#include <cmath>

namespace roleta {

struct Letterbox {
  double scale = 1;          // stage units to output pixels
  double left = 0, top = 0;  // the stage's top-left corner, on whole output pixels
  double stageW = 720, stageH = 1280;

  static Letterbox fit(double outW, double outH, double stageW, double stageH) {
    Letterbox b;
    b.stageW = stageW;
    b.stageH = stageH;
    b.scale = std::max(1e-9, std::min(outW / stageW, outH / stageH));
    b.left = std::floor((outW - stageW * b.scale) / 2);
    b.top = std::floor((outH - stageH * b.scale) / 2);
    return b;
  }
  // Output pixels to stage coordinates; false when the point falls outside the stage.
  bool toStage(double px, double py, double& sx, double& sy) const {
    sx = (px - left) / scale;
    sy = (py - top) / scale;
    return sx >= 0 && sy >= 0 && sx < stageW && sy < stageH;
  }
  void toOutput(double sx, double sy, double& px, double& py) const {
    px = left + sx * scale;
    py = top + sy * scale;
  }
  // The stage's width and height in output pixels, rounded up to cover it whole.
  int outputW() const { return static_cast<int>(std::ceil(stageW * scale)); }
  int outputH() const { return static_cast<int>(std::ceil(stageH * scale)); }
};

}  // namespace roleta
