#include "app/scene.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "app/json_file.hpp"
#include "app/look_items.hpp"
#include "app/scene_pack.hpp"
#include "app/scene_templates.hpp"
#include "app/texts.hpp"

namespace roleta {

// The file as parsed and the values of copies of its templates that put arguments in; the looks
// point into them.
struct SceneSource {
  explicit SceneSource(std::string text) : json(std::move(text)) {}
  JsonFile json;
  std::deque<JsonValue> copies;
};

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& path, const std::string& what) {
  throw SceneError(file + ": " + (path.empty() ? std::string("/") : path) + ": " + what);
}

std::string join(const std::string& parent, std::string_view name) {
  return parent.empty() ? std::string(name) : std::string(parent).append("/").append(name);
}

// The path of the view or 'each' at a place among parent's children, when a name does not name it.
std::string placeIn(const std::string& parent, std::size_t index) {
  return join(parent, std::string("#").append(std::to_string(index)));
}

bool isEach(const JsonValue& child) {
  return child.IsObject() && child.HasMember("each");
}

}  // namespace

// Reads the tree into view specs, one field at a time from a table, each copy of a template in
// its place.
class SceneReader {
 public:
  SceneReader(std::shared_ptr<SceneSource> source, Scene& scene)
      : source_(std::move(source)), scene_(scene), file_(scene.file) {}

  void read();

 private:
  struct Place {
    SceneReader& r;
    const std::string& path;
    int parentFrames;
  };
  using FieldRead = void (*)(const Place&, const JsonValue&, ViewSpec&);
  struct ViewField {
    std::string_view key;
    FieldRead read;
  };
  static const ViewField kViewFields[];

  [[noreturn]] void fail(const std::string& path, const std::string& what) const {
    roleta::fail(file_, path, what);
  }
  static std::string quoted(std::string_view key) {
    return std::string("'").append(key).append("' ");
  }

  static double number(const Place& p, const JsonValue& v, std::string_view key) {
    if (!v.IsNumber() || std::abs(v.GetDouble()) > kMaxCoordinate)
      p.r.fail(p.path, quoted(key) + "must be a number within " +
                           std::to_string(static_cast<long long>(kMaxCoordinate)) + " of 0");
    return v.GetDouble();
  }
  static bool flag(const Place& p, const JsonValue& v, std::string_view key) {
    if (!v.IsBool()) p.r.fail(p.path, quoted(key) + "must be true or false");
    return v.GetBool();
  }
  static int count(const Place& p, const JsonValue& v, std::string_view key, int most) {
    if (!v.IsInt() || v.GetInt() < 1 || v.GetInt() > most)
      p.r.fail(p.path, quoted(key) + "must be a whole number from 1 to " + std::to_string(most));
    return v.GetInt();
  }
  static std::string text(const Place& p, const JsonValue& v, std::string_view key,
                          std::size_t most) {
    if (!v.IsString() || v.GetStringLength() > most)
      p.r.fail(p.path,
               quoted(key) + "must be a text of at most " + std::to_string(most) + " bytes");
    return std::string(textOf(v));
  }
  static std::vector<double> numbers(const Place& p, const JsonValue& v, std::string_view key,
                                     std::size_t size, const std::string& form) {
    if (!v.IsArray() || v.Size() != size) p.r.fail(p.path, quoted(key) + "must be " + form);
    std::vector<double> out;
    out.reserve(size);
    for (const JsonValue& n : v.GetArray()) out.push_back(number(p, n, key));
    return out;
  }

  // Where a view's values come from: the file as written, or a copy of a template.
  struct From {
    const TemplateArgs* put;    // the arguments put into its values; null when written out
    const TemplateArgs* scope;  // the arguments a template used inside it sees
    const std::string* each;    // the 'each' the copy comes from, for a fault in putting in
  };
  // A view's look and children, as read with its own fields.
  struct Rest {
    const JsonValue* look = nullptr;
    bool sharedLook = false;  // the template's own, the same for every copy
    bool lookParts = false;   // a template's list that names arguments: its items put in apart
    From lookFrom;
    const JsonValue* children = nullptr;
    From childrenFrom;
  };

  const JsonValue& put(const JsonValue& v, const From& from) {
    return from.put == nullptr ? v : templates_->put(v, from.put, *from.each);
  }
  void readFields(const JsonValue& j, const Place& place, ViewSpec& v, const From& from,
                  const JsonValue* name, Rest& rest);
  ViewSpec readView(const JsonValue& j, std::string at, int parentFrames, int depth,
                    const From& from, const JsonValue* name);
  void readStage(const JsonValue& stage);
  void readLook(const Rest& rest, ViewSpec& v);
  const LookRefs& check(const JsonValue& item, int n, bool shared, int frames, LookRefs& own,
                        const std::string& path);
  void useRefs(const LookRefs& refs, const std::string& path);
  void readChildren(const JsonValue& list, const From& from, ViewSpec& v, int depth);
  void readChild(const JsonValue& c, const From& from, ViewSpec& v, int depth,
                 std::unordered_set<std::string_view>& names);
  void readCopies(const JsonValue& entry, const TemplateArgs* scope, ViewSpec& v, int depth,
                  std::unordered_set<std::string_view>& names);
  const ViewSpec* find(std::string_view path) const;

  std::shared_ptr<SceneSource> source_;
  Scene& scene_;
  const std::string& file_;
  Templates* templates_ = nullptr;
  std::size_t views_ = 0;
  std::vector<TextUse> whiles_;  // where a look item is drawn only while another view is seen
  // The templates' own looks once checked, by the view frames they were checked for.
  struct Checked {
    int frames;
    LookRefs refs;
  };
  std::unordered_map<const JsonValue*, Checked> checked_;
};

const SceneReader::ViewField SceneReader::kViewFields[] = {
    {"name",
     [](const Place& p, const JsonValue& v, ViewSpec& s) {
       s.name = text(p, v, "name", 100);
       if (s.name.find('/') != std::string::npos) p.r.fail(p.path, "a name cannot hold '/'");
     }},
    {"kind", [](const Place& p, const JsonValue& v, ViewSpec& s) { s.kind = text(p, v, "kind", 100); }},
    {"frames",
     [](const Place& p, const JsonValue& v, ViewSpec& s) {
       s.frames = count(p, v, "frames", kMaxFrames);
     }},
    {"x", [](const Place& p, const JsonValue& v, ViewSpec& s) { s.x = number(p, v, "x"); }},
    {"y", [](const Place& p, const JsonValue& v, ViewSpec& s) { s.y = number(p, v, "y"); }},
    {"rotation",
     [](const Place& p, const JsonValue& v, ViewSpec& s) { s.rotation = number(p, v, "rotation"); }},
    {"scaleX",
     [](const Place& p, const JsonValue& v, ViewSpec& s) { s.scaleX = number(p, v, "scaleX"); }},
    {"turn",
     [](const Place& p, const JsonValue& v, ViewSpec& s) {
       s.turn = numbers(p, v, "turn", static_cast<std::size_t>(p.parentFrames),
                        "one angle for each frame of the parent");
     }},
    {"shown",
     [](const Place& p, const JsonValue& v, ViewSpec& s) { s.shown = flag(p, v, "shown"); }},
    {"start",
     [](const Place& p, const JsonValue& v, ViewSpec& s) {
       const std::string_view w = v.IsString() ? textOf(v) : std::string_view();
       if (w != "held" && w != "running")
         p.r.fail(p.path, "'start' must be \"held\" or \"running\"");
       s.start = w == "held" ? Play::Hold : Play::Run;
     }},
    {"on",
     [](const Place& p, const JsonValue& v, ViewSpec& s) {
       if (!v.IsArray() || v.Empty())
         p.r.fail(p.path, "'on' must be a list of the parent's frames");
       for (const JsonValue& f : v.GetArray()) {
         if (!f.IsInt() || f.GetInt() < 1 || f.GetInt() > p.parentFrames)
           p.r.fail(p.path, "'on' names a frame the parent does not have");
         s.on.push_back(f.GetInt());
       }
     }},
    {"hit",
     [](const Place& p, const JsonValue& v, ViewSpec& s) {
       if (!v.IsArray() || v.Size() != 4) p.r.fail(p.path, "'hit' must be [x, y, width, height]");
       double h[4];
       for (rapidjson::SizeType i = 0; i < 4; ++i) h[i] = number(p, v[i], "hit");
       if (h[2] < 0 || h[3] < 0) p.r.fail(p.path, "'hit' must have a width and a height of 0 or more");
       s.hit = Rect{h[0], h[1], h[2], h[3]};
     }},
    {"text",
     [](const Place& p, const JsonValue& v, ViewSpec& s) {
       s.text = text(p, v, "text", kMaxTextBytes);
     }},
    {"textRef",
     [](const Place& p, const JsonValue& v, ViewSpec& s) {
       s.textRef = text(p, v, "textRef", 200);
       if (s.textRef.empty()) p.r.fail(p.path, "'textRef' must name a text");
     }},
    {"editable",
     [](const Place& p, const JsonValue& v, ViewSpec& s) { s.editable = flag(p, v, "editable"); }},
    {"maxChars",
     [](const Place& p, const JsonValue& v, ViewSpec& s) {
       s.maxChars = count(p, v, "maxChars", kMaxChars);
     }},
    // Read once the view's own fields are known: their items and views depend on its frames.
    {"look", [](const Place&, const JsonValue&, ViewSpec&) {}},
    {"children", [](const Place&, const JsonValue&, ViewSpec&) {}},
};

// A view's own keys, each read by its entry in the table; its look and views are left for later.
// name is its name with the arguments put in, when that is done already.
void SceneReader::readFields(const JsonValue& j, const Place& place, ViewSpec& v, const From& from,
                             const JsonValue* name, Rest& rest) {
  static const KeyIndex index(kViewFields);
  static_assert(std::size(kViewFields) <= 32);
  std::uint32_t given = 0;
  for (const auto& m : j.GetObject()) {
    const std::string_view key = textOf(m.name);
    const ViewField* field = index.find(key);
    if (field == nullptr) fail(place.path, quoted(key) + "is not a view's key");
    const std::uint32_t bit = std::uint32_t{1} << (field - kViewFields);
    if ((given & bit) != 0) fail(place.path, quoted(key) + "is given twice");
    given |= bit;
    if (key == "children") {
      // A template's list of views is read a view at a time; a list put in whole is an
      // argument, as written.
      const bool list = m.value.IsArray();
      rest.children = list ? &m.value : &put(m.value, from);
      rest.childrenFrom = list ? from : From{nullptr, from.scope, from.each};
      continue;
    }
    if (key == "look" && from.put != nullptr && m.value.IsArray() &&
        templates_->namesArguments(m.value)) {
      rest.look = &m.value, rest.lookParts = true, rest.lookFrom = from;
      continue;
    }
    const JsonValue& value = name != nullptr && key == "name" ? *name : put(m.value, from);
    field->read(place, value, v);
    if (key == "look")
      rest.look = &value, rest.sharedLook = from.put != nullptr && &value == &m.value;
  }
}

ViewSpec SceneReader::readView(const JsonValue& j, std::string at, int parentFrames, int depth,
                               const From& from, const JsonValue* name) {
  ViewSpec v;
  v.path = std::move(at);
  const std::string& path = v.path;
  if (!j.IsObject()) fail(path, "a view must be an object");
  if (depth > kMaxViewDepth) fail(path, "views nest deeper than " + std::to_string(kMaxViewDepth));
  if (++views_ > kMaxViews)
    fail(path, "the scene has more than " + std::to_string(kMaxViews) + " views");
  Rest rest;
  readFields(j, Place{*this, path, parentFrames}, v, from, name, rest);
  if (!v.textRef.empty()) {
    if (!v.text) fail(path, "'textRef' belongs on a text field: give it a 'text' too");
    scene_.textUses.push_back({path.empty() ? "/" : path, v.textRef, false});
  }
  if (rest.look != nullptr) readLook(rest, v);
  if (rest.children != nullptr) readChildren(*rest.children, rest.childrenFrom, v, depth);
  return v;
}

void SceneReader::readLook(const Rest& rest, ViewSpec& v) {
  const JsonValue& look = *rest.look;
  LookRefs own;
  if (!rest.lookParts) {
    useRefs(check(look, 0, rest.sharedLook, v.frames, own, v.path), v.path);
    if (look.Empty()) return;
    v.look.source_ = source_;
    v.look.items_ = &look;
    return;
  }
  // Each item with the copy's arguments put in; an item naming none is the template's own,
  // checked once for every copy.
  if (std::string what = checkLookList(look); !what.empty()) fail(v.path, what);
  v.look.parts_.reserve(look.Size());
  int n = 0;
  for (const JsonValue& written : look.GetArray()) {
    const JsonValue& item = put(written, rest.lookFrom);
    useRefs(check(item, ++n, &item == &written, v.frames, own, v.path), v.path);
    own.texts.clear(), own.views.clear();
    v.look.parts_.push_back(&item);
  }
  v.look.source_ = source_;
}

// The references of a look (n 0) or of its n-th item, checked for a view of the given frames;
// one shared by every copy of a template is checked once, the first time.
const LookRefs& SceneReader::check(const JsonValue& item, int n, bool shared, int frames,
                                   LookRefs& own, const std::string& path) {
  if (shared)
    if (auto it = checked_.find(&item); it != checked_.end() && it->second.frames == frames)
      return it->second.refs;
  std::string what = n == 0 ? checkLook(item, frames, own) : checkLookItem(item, n, frames, own);
  if (!what.empty()) fail(path, what);
  if (!shared) return own;
  return checked_.insert_or_assign(&item, Checked{frames, std::move(own)}).first->second.refs;
}

void SceneReader::useRefs(const LookRefs& refs, const std::string& path) {
  if (refs.texts.empty() && refs.views.empty()) return;
  const std::string where = (path.empty() ? "/" : path) + ": look item ";
  for (const LookRefs::Ref& r : refs.texts)
    scene_.textUses.push_back({where + std::to_string(r.item), r.ref, true});
  for (const LookRefs::Ref& r : refs.views)
    whiles_.push_back({where + std::to_string(r.item), r.ref, false});
}

void SceneReader::readChildren(const JsonValue& list, const From& from, ViewSpec& v, int depth) {
  if (!list.IsArray()) fail(v.path, "'children' must be a list");
  std::unordered_set<std::string_view> names;
  // Room for every copy an 'each' stands for, so that no view is moved to make more.
  size_t count = 0;
  for (const JsonValue& c : list.GetArray()) {
    size_t copies = 1;
    if (isEach(c))
      if (auto with = c.FindMember("with"); with != c.MemberEnd() && with->value.IsArray())
        copies = with->value.Size();
    count += copies;
  }
  v.children.reserve(count);
  for (const JsonValue& c : list.GetArray()) {
    // A template's child that is an argument in whole is that argument, as written.
    const bool whole = from.put != nullptr && !c.IsObject();
    const JsonValue& child = whole ? put(c, from) : c;
    const From own = whole ? From{nullptr, from.scope, from.each} : from;
    if (!isEach(child)) {
      readChild(child, own, v, depth, names);
      continue;
    }
    // The entry as written, or with the arguments of the copy it lies in put in.
    readCopies(put(child, own), own.scope, v, depth, names);
  }
}

// One view among v's children, as written or a part of a template (its values read with the
// arguments put in).
void SceneReader::readChild(const JsonValue& c, const From& from, ViewSpec& v, int depth,
                            std::unordered_set<std::string_view>& names) {
  const JsonValue* view = &c;
  From own = from;
  if (!c.IsObject() && from.put != nullptr) {
    view = &put(c, from);
    own = From{nullptr, from.scope, from.each};
  }
  const JsonValue* name = nullptr;
  if (view->IsObject())
    if (auto it = view->FindMember("name"); it != view->MemberEnd()) name = &put(it->value, own);
  const bool named = name != nullptr && name->IsString() && name->GetStringLength() > 0;
  std::string path = named ? join(v.path, textOf(*name)) : placeIn(v.path, v.children.size());
  if (named && !names.insert(textOf(*name)).second) fail(path, "two elements here have this name");
  v.children.push_back(readView(*view, std::move(path), v.frames, depth + 1, own, name));
}

// The copies one {"each", "with"} entry among v's children stands for, each read in its place.
void SceneReader::readCopies(const JsonValue& entry, const TemplateArgs* scope, ViewSpec& v,
                             int depth, std::unordered_set<std::string_view>& names) {
  const std::string at = placeIn(v.path, v.children.size());
  for (const auto& m : entry.GetObject())
    if (textOf(m.name) != "each" && textOf(m.name) != "with")
      fail(at, std::string("'").append(textOf(m.name)).append("' is not a key of an 'each'"));
  const JsonValue* tmpl = templates_->find(entry["each"]);
  if (tmpl == nullptr) fail(at, "'each' must name one of the templates");
  auto with = entry.FindMember("with");
  if (with == entry.MemberEnd() || !with->value.IsArray())
    fail(at, "'with' must be a list of the copies' arguments");
  for (const JsonValue& args : with->value.GetArray()) {
    if (!args.IsObject()) fail(at, "'with' must be a list of objects of arguments");
    templates_->countCopy(*tmpl, at);
    const TemplateArgs inner{args, scope};
    readChild(*tmpl, From{&inner, &inner, &at}, v, depth, names);
  }
}

const ViewSpec* SceneReader::find(std::string_view path) const {
  const ViewSpec* v = &scene_.root;
  while (!path.empty() && v != nullptr) {
    const std::string_view name = path.substr(0, path.find('/'));
    path.remove_prefix(std::min(path.size(), name.size() + 1));
    const ViewSpec* next = nullptr;
    for (const ViewSpec& c : v->children)
      if (c.name == name) next = &c;
    v = next;
  }
  return v;
}

void SceneReader::readStage(const JsonValue& stage) {
  const Place place{*this, "stage", 1};
  if (!stage.IsObject()) fail("stage", "must be an object");
  for (const auto& m : stage.GetObject()) {
    const std::string_view key = textOf(m.name);
    if (key != "width" && key != "height") fail("stage", quoted(key) + "is not a key of the stage");
    const double size = number(place, m.value, key);
    if (!(size > 0)) fail("stage", quoted(key) + "must be more than 0");
    (key == "width" ? scene_.width : scene_.height) = size;
  }
}

void SceneReader::read() {
  rapidjson::Document& file = source_->json.doc();
  const JsonValue& doc = file;
  if (!doc.IsObject()) fail("", "the scene must be a JSON object");
  std::unordered_set<std::string_view> keys;
  for (const auto& m : doc.GetObject()) {
    const std::string_view key = textOf(m.name);
    if (key != "stage" && key != "templates" && key != "root")
      fail("", quoted(key) + "is not a key of the scene: it has stage, templates and root");
    if (!keys.insert(key).second) fail("", quoted(key) + "is given twice");
  }
  if (auto it = doc.FindMember("stage"); it != doc.MemberEnd()) readStage(it->value);
  auto root = doc.FindMember("root");
  if (root == doc.MemberEnd()) fail("", "the scene has no 'root'");
  auto given = doc.FindMember("templates");
  Templates templates(given == doc.MemberEnd() ? nullptr : &given->value, file, source_->copies,
                      file_);
  templates_ = &templates;
  scene_.root = readView(root->value, "", 1, 0, From{nullptr, nullptr, nullptr}, nullptr);
  for (const TextUse& w : whiles_)
    if (find(w.ref) == nullptr)
      throw SceneError(file_ + ": " + w.where + ": 'while' names no view: \"" + w.ref + "\"");
}

namespace {

nlohmann::json toJson(const JsonValue& v) {
  switch (v.GetType()) {
    case rapidjson::kNullType:
      return nullptr;
    case rapidjson::kFalseType:
      return false;
    case rapidjson::kTrueType:
      return true;
    case rapidjson::kStringType:
      return std::string(textOf(v));
    case rapidjson::kNumberType:
      if (v.IsUint64()) return v.GetUint64();
      if (v.IsInt64()) return v.GetInt64();
      return v.GetDouble();
    case rapidjson::kArrayType: {
      nlohmann::json a = nlohmann::json::array();
      for (const JsonValue& e : v.GetArray()) a.push_back(toJson(e));
      return a;
    }
    case rapidjson::kObjectType: {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& m : v.GetObject()) o[std::string(textOf(m.name))] = toJson(m.value);
      return o;
    }
  }
  return nullptr;
}

}  // namespace

LookSpec LookSpec::fromCbor(std::string_view cbor) {
  LookSpec look;
  look.cbor_ = cbor;
  return look;
}

// Items were checked at load (app/look_items.hpp), so they nest only as deep as an item's
// shape allows and the recursion above stays shallow.
const nlohmann::json& LookSpec::items() const {
  static const nlohmann::json none = nlohmann::json::array();
  if (empty()) return none;
  if (!built_) {
    if (!cbor_.empty()) {
      // Packed by the build from a checked look; bytes that do not read as a list show nothing.
      built_ = nlohmann::json::from_cbor(cbor_, true, false);
      if (!built_->is_array()) built_ = nlohmann::json::array();
    } else if (items_ != nullptr) {
      built_ = toJson(*items_);
    } else {
      built_ = nlohmann::json::array();
      for (const JsonValue* item : parts_) built_->push_back(toJson(*item));
    }
  }
  return *built_;
}

Scene parseScene(std::string text, const std::string& file) {
  auto source = std::make_shared<SceneSource>(std::move(text));
  if (!source->json.what().empty()) throw SceneError(file + ": " + source->json.what());
  Scene scene;
  scene.file = file;
  SceneReader(std::move(source), scene).read();
  return scene;
}

Scene loadScene(const std::string& file, std::string_view packed) {
  std::string what;
  std::string text = readSmallFile(file, kMaxSceneFileBytes, what);
  if (!what.empty()) throw SceneError(file + ": " + what);
  if (!packed.empty())
    if (std::optional<Scene> scene = unpackScene(packed, text, file)) return std::move(*scene);
  return parseScene(std::move(text), file);
}

}  // namespace roleta
