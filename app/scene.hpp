// The scene is the view tree read from assets/scene.json: every view's name, kind, frame count,
// place, starting state, the frames of its parent it is present on, its hit area and what each
// frame shows. The loader checks the file's shape and every look item; the parts check that the
// elements they need are there when they attach; the texts a scene names are checked against the
// game's texts (checkTextRefs). Any fault stops start-up with a SceneError, one line naming the
// file, the element's path and what is wrong.
//
// The file: {"stage": {"width": W, "height": H}, "templates": {NAME: VIEW, ...}, "root": VIEW}.
// A VIEW is an object of these, each optional:
//   "name"      a word without '/', unique among its siblings; a path is the names from the root
//               joined by '/' (an unnamed view is "#i", its place among its siblings)
//   "kind"      a text: the element's kind, by which a part may find it
//   "frames"    1 to kMaxFrames (1)
//   "x", "y", "rotation", "scaleX"   numbers (0, 0, 0, 1) within kMaxCoordinate of 0
//   "turn"      one extra angle for each frame of the parent
//   "shown"     true or false (true);  "start": "held" or "running" ("running")
//   "on"        the frames of the parent it is present on (all)
//   "hit"       [x, y, width, height]: where it takes taps, in its own coordinates
//   "text"      its text, which makes it a text field; "textRef" its text from the game's texts
//   "editable"  true or false (false);  "maxChars": 1 to kMaxChars, the characters it takes
//   "look"      what it shows, a list of items (app/look_items.hpp)
//   "children"  its views, in drawing order (last on top)
// A key not named here is an error. In a list of children, {"each": NAME, "with": [ARGS, ...]}
// stands for one copy of the template NAME for each ARGS, an object of arguments. In a copy, a
// text "{a}" is the argument a itself (a number stays a number) and any other "{a}" in a text is
// the argument spliced in (a text or a whole number); a template used inside another one sees the
// arguments of both. A copy is read straight from its template, the arguments put into each value
// as it is read (app/scene_templates.hpp), and is checked and named exactly as if it had been
// written out.
//
// Bounds: views nest at most kMaxViewDepth deep, the scene holds at most kMaxViews views, and
// templates expand to at most kMaxExpandedValues JSON values, in a file of at most
// kMaxSceneFileBytes; look items have bounds of their own (app/look_items.hpp).
#pragma once

#include <rapidjson/fwd.h>

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_view.hpp"

namespace roleta {

inline constexpr int kMaxViewDepth = 32;
inline constexpr std::size_t kMaxViews = 10'000;
inline constexpr int kMaxFrames = 10'000;
inline constexpr int kMaxChars = 1'000;
inline constexpr std::size_t kMaxExpandedValues = 1'000'000;
inline constexpr std::size_t kMaxSceneFileBytes = std::size_t{8} << 20;

class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SceneSource;

// A view's look: its items as the scene has them, checked when the scene loaded. They are built
// as JSON for the drawing the first time it asks, so a run that never draws never builds them.
class LookSpec {
 public:
  // A look whose items are CBOR bytes that outlive it (a packed scene's, app/scene_pack.hpp).
  static LookSpec fromCbor(std::string_view cbor);

  bool empty() const { return items_ == nullptr && parts_.empty() && cbor_.empty(); }
  // The items; an empty list when there are none.
  const nlohmann::json& items() const;

 private:
  friend class SceneReader;
  std::shared_ptr<const SceneSource> source_;  // holds what the items point into
  const rapidjson::Value* items_ = nullptr;    // the list as written, or a template's own
  // Else a copy's items one by one: a template's own, or with the copy's arguments put in.
  std::vector<const rapidjson::Value*> parts_;
  std::string_view cbor_;  // else the items packed
  mutable std::optional<nlohmann::json> built_;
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
  int maxChars = 0;  // characters an editable field takes; 0: no limit
  LookSpec look;
  std::vector<ViewSpec> children;
};

// A reference from the scene into the game's texts: where it is written, and whether it may
// name a list (a look item's, read by frame) or only one text (a field's layout text).
struct TextUse {
  std::string where;
  std::string ref;
  bool list = false;
};

struct Scene {
  std::string file;
  double width = 720, height = 1280;
  ViewSpec root;
  std::vector<TextUse> textUses;
};

Scene parseScene(std::string text, const std::string& file);
// The scene in file; unpacked from packed when that was made from the file's very bytes
// (app/scene_pack.hpp), else parsed.
Scene loadScene(const std::string& file, std::string_view packed = {});

}  // namespace roleta
