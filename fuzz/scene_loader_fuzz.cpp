// The scene loader on any bytes: it takes a scene or refuses it with a SceneError, and never
// crashes, hangs or lets a library's error through. What it takes keeps the documented bounds:
// views nest at most kMaxViewDepth deep and number at most kMaxViews, every count and number is
// within its range, a view's path is its parent's and its own name, named siblings differ, 'on'
// and 'turn' fit the parent's frames, and every look is a list of objects. The texts it names
// are then checked against the game's own texts, which again passes or is a SceneError.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/look_items.hpp"
#include "app/scene.hpp"
#include "app/texts.hpp"

namespace {

using roleta::ViewSpec;

void check(bool ok) {
  if (!ok) std::abort();
}

bool within(double n) {
  return std::isfinite(n) && std::abs(n) <= roleta::kMaxCoordinate;
}

// Walks the tree with a list of its own, as a hostile tree must not recurse here either.
void checkTree(const roleta::Scene& scene) {
  struct At {
    const ViewSpec* view;
    int parentFrames;
    int depth;
  };
  std::vector<At> todo{{&scene.root, 1, 0}};
  std::size_t views = 0;
  while (!todo.empty()) {
    const At at = todo.back();
    todo.pop_back();
    const ViewSpec& v = *at.view;
    check(++views <= roleta::kMaxViews && at.depth <= roleta::kMaxViewDepth);
    check(v.frames >= 1 && v.frames <= roleta::kMaxFrames);
    check(v.maxChars >= 0 && v.maxChars <= roleta::kMaxChars);
    check(within(v.x) && within(v.y) && within(v.rotation) && within(v.scaleX));
    check(v.turn.empty() || v.turn.size() == static_cast<std::size_t>(at.parentFrames));
    for (int f : v.on) check(f >= 1 && f <= at.parentFrames);
    check(v.name.find('/') == std::string::npos);
    const nlohmann::json& items = v.look.items();
    check(items.is_array() && items.empty() == v.look.empty());
    for (const nlohmann::json& item : items) check(item.is_object());
    std::set<std::string> names;
    for (std::size_t i = 0; i < v.children.size(); ++i) {
      const ViewSpec& c = v.children[i];
      const std::string own = c.name.empty() ? "#" + std::to_string(i) : c.name;
      check(c.path == (v.path.empty() ? own : v.path + "/" + own));
      check(c.name.empty() || names.insert(c.name).second);
      todo.push_back({&c, v.frames, at.depth + 1});
    }
  }
}

const roleta::GameTexts& gameTexts() {
  static const roleta::GameTexts texts =
      roleta::GameTexts::load(std::string(ROLETA_ASSET_DIR) + "/texts/en.json");
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  roleta::Scene scene;
  try {
    scene = roleta::parseScene(std::move(text), "fuzzed.json");
  } catch (const roleta::SceneError&) {
    return 0;
  }
  checkTree(scene);
  try {
    roleta::checkTextRefs(scene, gameTexts());
  } catch (const roleta::SceneError&) {
  }
  return 0;
}
