// The scene the build packs into the game: it unpacks to exactly the scene read from the file,
// only from the very bytes it was packed from, and a pack cut short or spoilt is refused whole.
#include "app/scene_pack.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/json_file.hpp"
#include "platform/packed_scene.hpp"

namespace roleta {
namespace {

namespace fs = std::filesystem;

const std::string kShippedScene = std::string(ROLETA_ASSET_DIR) + "/scene.json";

std::string shippedText() {
  std::string what;
  std::string text = readSmallFile(kShippedScene, kMaxSceneFileBytes, what);
  EXPECT_EQ(what, "");
  return text;
}

// Where two view trees first differ, or empty when they do not.
std::string differenceOf(const ViewSpec& a, const ViewSpec& b) {
  std::ostringstream d;
  const auto field = [&](const char* name, const auto& x, const auto& y) {
    if (d.tellp() == 0 && !(x == y)) d << "'" << a.path << "' differs in " << name;
  };
  field("name", a.name, b.name);
  field("kind", a.kind, b.kind);
  field("path", a.path, b.path);
  field("frames", a.frames, b.frames);
  field("x", a.x, b.x);
  field("y", a.y, b.y);
  field("rotation", a.rotation, b.rotation);
  field("scaleX", a.scaleX, b.scaleX);
  field("turn", a.turn, b.turn);
  field("shown", a.shown, b.shown);
  field("start", a.start, b.start);
  field("on", a.on, b.on);
  field("hit", a.hit.has_value(), b.hit.has_value());
  if (a.hit && b.hit) {
    field("hit", std::vector{a.hit->x, a.hit->y, a.hit->w, a.hit->h},
          std::vector{b.hit->x, b.hit->y, b.hit->w, b.hit->h});
  }
  field("text", a.text, b.text);
  field("textRef", a.textRef, b.textRef);
  field("editable", a.editable, b.editable);
  field("maxChars", a.maxChars, b.maxChars);
  field("look", a.look.empty(), b.look.empty());
  field("look", a.look.items(), b.look.items());
  field("children", a.children.size(), b.children.size());
  for (std::size_t i = 0; d.tellp() == 0 && i < a.children.size(); ++i)
    d << differenceOf(a.children[i], b.children[i]);
  return d.str();
}

std::string differenceOf(const Scene& a, const Scene& b) {
  if (a.width != b.width || a.height != b.height) return "the stage differs";
  if (a.textUses.size() != b.textUses.size()) return "the texts used differ";
  for (std::size_t i = 0; i < a.textUses.size(); ++i)
    if (a.textUses[i].where != b.textUses[i].where || a.textUses[i].ref != b.textUses[i].ref ||
        a.textUses[i].list != b.textUses[i].list)
      return "text use " + std::to_string(i) + " differs";
  return differenceOf(a.root, b.root);
}

// Every field a view may have, a template's copies, and looks with texts, shapes and gradients.
const std::string kEveryField = R"({
  "stage": {"width": 640, "height": 960},
  "templates": {
    "slot": {"name": "s{k}", "kind": "slot{k}", "x": "{x}", "turn": [0, "{x}"], "children": [
      {"name": "t{k}", "text": "Player {k}", "textRef": "slots/{i}", "editable": true,
       "maxChars": 12},
      {"name": "p{k}", "frames": 3, "look": [
        {"circle": [0, 0, 5], "fill": "{colour}", "frames": [2, 3]},
        {"text": "{k} of 2", "box": [0, 0, 10, 10]}]}]}
  },
  "root": {"frames": 2, "children": [
    {"name": "first", "kind": "plain", "x": -12.25, "y": 1e-3, "rotation": 33.5, "scaleX": -1,
     "shown": false, "start": "held", "on": [2], "hit": [-5, -6, 70.5, 80]},
    {"each": "slot", "with": [{"k": 1, "x": 10, "i": 0, "colour": "#ff0000"},
                              {"k": 2, "x": 20.5, "i": 1, "colour": "#00ff00"}]},
    {"look": [{"rect": [0, 0, 720, 1280], "fill": {"linear": [0, 0, 0, 1280],
                                                   "colors": ["#102030", "#405060"]}}]},
    {"name": "last", "text": "", "textRef": "menu/title"}]}})";

TEST(ScenePack, ThePackUnpacksToTheSceneReadFromTheFile) {
  const std::string shipped = shippedText();
  const std::string packed = packScene(parseScene(kEveryField, "tree.json"), kEveryField);
  struct Case {
    const char* what;
    std::string text;
    std::string_view packed;
  } cases[] = {
      {"every field a view may have", kEveryField, packed},
      {"the shipped scene, packed by the build", shipped, packedScene()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Scene> unpacked = unpackScene(c.packed, c.text, "here.json");
    ASSERT_TRUE(unpacked.has_value());
    EXPECT_EQ(unpacked->file, "here.json");
    EXPECT_EQ(differenceOf(*unpacked, parseScene(c.text, "here.json")), "");
  }
}

// The file is the scene: any other bytes than those packed are read from it, with its messages.
TEST(ScenePack, ASceneFileOtherThanThePackedOneIsReadFromTheFile) {
  const std::string shipped = shippedText();
  const std::size_t digit = shipped.find_first_of("123456789");
  std::string oneDigit = shipped;
  oneDigit[digit] = oneDigit[digit] == '9' ? '8' : static_cast<char>(oneDigit[digit] + 1);
  for (const std::string& text : {shipped + " ", oneDigit, kEveryField, std::string()})
    EXPECT_FALSE(unpackScene(packedScene(), text, "here.json").has_value());

  const fs::path dir = fs::temp_directory_path() / ("roleta-pack-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string edited = (dir / "scene.json").string();
  std::ofstream(edited) << oneDigit;
  EXPECT_EQ(differenceOf(loadScene(edited, packedScene()), parseScene(oneDigit, edited)), "");
  std::ofstream(edited) << shipped.substr(0, shipped.size() / 2);
  try {
    loadScene(edited, packedScene());
    ADD_FAILURE() << "half a scene loaded";
  } catch (const SceneError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(edited + ": malformed JSON at line ", 0), 0u) << e.what();
  }
  fs::remove_all(dir);
}

// Each prefix of a pack, and the pack with any one byte spoilt, in a buffer of exactly its size
// (so that the sanitizers see a read past the end): refused, or a scene whose looks all build.
TEST(ScenePack, APackCutShortOrSpoiltIsRefusedWhole) {
  const std::string packed = packScene(parseScene(kEveryField, "tree.json"), kEveryField);
  const auto unpackCopy = [&](std::string_view bytes) {
    const auto copy = std::make_unique<char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    std::optional<Scene> scene = unpackScene({copy.get(), bytes.size()}, kEveryField, "t.json");
    if (scene) {
      std::vector<const ViewSpec*> views = {&scene->root};
      while (!views.empty()) {
        const ViewSpec* v = views.back();
        views.pop_back();
        EXPECT_TRUE(v->look.items().is_array());
        for (const ViewSpec& c : v->children) views.push_back(&c);
      }
    }
    return scene.has_value();
  };
  for (std::size_t n = 0; n < packed.size(); ++n)
    EXPECT_FALSE(unpackCopy(std::string_view(packed).substr(0, n))) << "cut at " << n;
  EXPECT_FALSE(unpackCopy(packed + '\0')) << "a byte past the pack";
  std::size_t spoiltButRead = 0;
  for (std::size_t i = 0; i < packed.size(); ++i) {
    std::string spoilt = packed;
    spoilt[i] = static_cast<char>(spoilt[i] ^ 0x5a);
    spoiltButRead += unpackCopy(spoilt);
  }
  // A spoilt number or letter reads as another; a spoilt count or length never does.
  EXPECT_LT(spoiltButRead, packed.size());
}

}  // namespace
}  // namespace roleta
