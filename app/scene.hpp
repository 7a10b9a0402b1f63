// The scene is the view tree read from assets/scene.json: every view's name, kind, frame count,
// place, starting state, the frames of its parent it is present on, its hit area and what each
// frame shows. The loader checks the file's shape; the parts check that the elements they need
// are there when they attach. Either fault stops start-up with a SceneError naming the file, the
// element's path and what is wrong.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_view.hpp"

namespace roleta {

class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ViewSpec {
  std::string name;
  std::string kind;
  std::string path;  // names from the root joined by '/', for messages and look-ups
  int frames = 1;
  double x = 0, y = 0, rotation = 0, scaleX = 1;
  // Extra turn in degrees for each frame of the parent: how a slot rides a wheel that the
  // parent's frames turn. Drawing and hit tests add it to the rotation.
  std::vector<double> turn;
  bool shown = true;
  Play start = Play::Run;
  std::vector<int> on;  // frames of the parent it is present on; empty means all
  std::optional<Rect> hit;
  std::optional<std::string> text;  // set for text fields: the layout text
  std::string textRef;              // the layout text from the game's texts, when set
  bool editable = false;
  int maxChars = 0;     // characters an editable field takes; 0: no limit
  nlohmann::json look;  // drawing data, read only by the renderer
  std::vector<ViewSpec> children;
};

struct Scene {
  std::string file;
  double width = 720, height = 1280;
  ViewSpec root;
};

Scene parseScene(std::string_view text, const std::string& file);
Scene loadScene(const std::string& file);

}  // namespace roleta
