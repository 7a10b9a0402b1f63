#include "app/scene.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace roleta {

namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& file, const std::string& path, const std::string& what) {
  throw SceneError(file + ": " + (path.empty() ? std::string("/") : path) + ": " + what);
}

double number(const json& j, const char* key, double fallback, const std::string& file,
              const std::string& path) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (!it->is_number()) fail(file, path, std::string("'") + key + "' must be a number");
  return it->get<double>();
}

bool flag(const json& j, const char* key, bool fallback, const std::string& file,
          const std::string& path) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (!it->is_boolean()) fail(file, path, std::string("'") + key + "' must be true or false");
  return it->get<bool>();
}

ViewSpec parseView(json& j, const std::string& path, int parentFrames, const std::string& file) {
  if (!j.is_object()) fail(file, path, "a view must be an object");
  ViewSpec v;
  v.path = path;
  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string()) fail(file, path, "'name' must be a text");
    v.name = it->get<std::string>();
    if (v.name.find('/') != std::string::npos) fail(file, path, "a name cannot hold '/'");
  }
  if (auto it = j.find("kind"); it != j.end()) {
    if (!it->is_string()) fail(file, path, "'kind' must be a text");
    v.kind = it->get<std::string>();
  }
  if (auto it = j.find("frames"); it != j.end()) {
    if (!it->is_number_integer() || it->get<int>() < 1)
      fail(file, path, "'frames' must be a whole number of at least 1");
    v.frames = it->get<int>();
  }
  v.x = number(j, "x", 0, file, path);
  v.y = number(j, "y", 0, file, path);
  v.rotation = number(j, "rotation", 0, file, path);
  v.scaleX = number(j, "scaleX", 1, file, path);
  v.shown = flag(j, "shown", true, file, path);
  if (auto it = j.find("start"); it != j.end()) {
    if (*it == "held")
      v.start = Play::Hold;
    else if (*it == "running")
      v.start = Play::Run;
    else
      fail(file, path, "'start' must be \"held\" or \"running\"");
  }
  if (auto it = j.find("on"); it != j.end()) {
    if (!it->is_array() || it->empty())
      fail(file, path, "'on' must be a list of the parent's frames");
    for (const json& f : *it) {
      if (!f.is_number_integer() || f.get<int>() < 1 || f.get<int>() > parentFrames)
        fail(file, path, "'on' names a frame the parent does not have");
      v.on.push_back(f.get<int>());
    }
  }
  if (auto it = j.find("hit"); it != j.end()) {
    if (!it->is_array() || it->size() != 4 ||
        !std::all_of(it->begin(), it->end(), [](const json& n) { return n.is_number(); }))
      fail(file, path, "'hit' must be [x, y, width, height]");
    v.hit = Rect{(*it)[0].get<double>(), (*it)[1].get<double>(), (*it)[2].get<double>(),
                 (*it)[3].get<double>()};
  }
  if (auto it = j.find("text"); it != j.end()) {
    if (!it->is_string()) fail(file, path, "'text' must be a text");
    v.text = it->get<std::string>();
  }
  if (auto it = j.find("turn"); it != j.end()) {
    if (!it->is_array() || it->size() != static_cast<size_t>(parentFrames) ||
        !std::all_of(it->begin(), it->end(), [](const json& n) { return n.is_number(); }))
      fail(file, path, "'turn' must give one angle for each frame of the parent");
    for (const json& a : *it) v.turn.push_back(a.get<double>());
  }
  v.editable = flag(j, "editable", false, file, path);
  if (auto it = j.find("textRef"); it != j.end()) {
    if (!it->is_string() || !v.text) fail(file, path, "'textRef' must be a text, on a text field");
    v.textRef = it->get<std::string>();
  }
  if (auto it = j.find("maxChars"); it != j.end()) {
    if (!it->is_number_integer() || it->get<int>() < 1)
      fail(file, path, "'maxChars' must be a whole number of at least 1");
    v.maxChars = it->get<int>();
  }
  // Looks are most of the file: moved, not copied, so the scene is held once.
  if (auto it = j.find("look"); it != j.end()) v.look = std::move(*it);
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) fail(file, path, "'children' must be a list");
    std::set<std::string> names;
    for (size_t i = 0; i < it->size(); ++i) {
      json& c = (*it)[i];
      std::string name = c.is_object() && c.contains("name") && c["name"].is_string()
                             ? c["name"].get<std::string>()
                             : std::string();
      std::string childPath = name.empty()
                                  ? path + (path.empty() ? "" : "/") + "#" + std::to_string(i)
                                  : path + (path.empty() ? "" : "/") + name;
      if (!name.empty() && !names.insert(name).second)
        fail(file, childPath, "two elements here have this name");
      v.children.push_back(parseView(c, childPath, v.frames, file));
    }
  }
  return v;
}

}  // namespace

Scene parseScene(std::string_view text, const std::string& file) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    throw SceneError(file + ": malformed JSON: " + e.what());
  }
  if (!doc.is_object()) fail(file, "", "the scene must be a JSON object");
  Scene scene;
  scene.file = file;
  if (auto it = doc.find("stage"); it != doc.end()) {
    scene.width = number(*it, "width", 720, file, "stage");
    scene.height = number(*it, "height", 1280, file, "stage");
  }
  auto root = doc.find("root");
  if (root == doc.end()) fail(file, "", "the scene has no 'root'");
  scene.root = parseView(*root, "", 1, file);
  return scene;
}

Scene loadScene(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneError(file + ": cannot be read");
  std::stringstream buf;
  buf << in.rdbuf();
  return parseScene(buf.str(), file);
}

}  // namespace roleta
