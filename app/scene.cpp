#include "app/scene.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "app/json_file.hpp"
#include "app/look_items.hpp"
#include "app/texts.hpp"

namespace roleta {

// The file as parsed, templates expanded in place; the looks point into it.
struct SceneSource {
  explicit SceneSource(std::string text) : json(std::move(text)) {}
  JsonFile json;
};

namespace {

using Alloc = rapidjson::Document::AllocatorType;

[[noreturn]] void fail(const std::string& file, const std::string& path, const std::string& what) {
  throw SceneError(file + ": " + (path.empty() ? std::string("/") : path) + ": " + what);
}

std::string childPath(const std::string& parent, const JsonValue& child, std::size_t index) {
  const std::string prefix = parent.empty() ? std::string() : parent + "/";
  if (child.IsObject())
    if (auto it = child.FindMember("name");
        it != child.MemberEnd() && it->value.IsString() && it->value.GetStringLength() > 0)
      return prefix + std::string(textOf(it->value));
  return prefix + "#" + std::to_string(index);
}

bool isEach(const JsonValue& child) {
  return child.IsObject() && child.HasMember("each");
}

// An argument's name: a word of letters, digits and '_', not starting with a digit.
bool isWord(std::string_view s) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return !s.empty() && letter(s[0]) &&
         std::all_of(s.begin(), s.end(), [&](char c) { return letter(c) || digit(c); });
}

// Where a view lies, as a chain to the root, for messages: its path is built only when one is
// needed, as a scene that loads well needs none.
struct Where {
  const Where* up;        // null for the root
  const JsonValue* view;  // its name names it; null for an 'each', named by its place
  std::size_t index;      // its place among its siblings
};

std::string pathOf(const Where& at) {
  std::vector<const Where*> chain;
  for (const Where* w = &at; w->up != nullptr; w = w->up) chain.push_back(w);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Where& w = **it;
    path = w.view != nullptr ? childPath(path, *w.view, w.index)
                             : (path.empty() ? "" : path + "/") + "#" + std::to_string(w.index);
  }
  return path;
}

// Replaces every {"each": NAME, "with": [...]} in a list of children with its copies of the
// template, depth first, so the reader sees a tree of plain views.
class Expander {
 public:
  Expander(rapidjson::Document& doc, const std::string& file)
      : alloc_(doc.GetAllocator()), file_(file) {
    if (doc.HasMember("templates")) {
      templates_ = &doc["templates"];
      if (!templates_->IsObject()) fail(file_, "templates", "must be an object of views");
      std::unordered_set<std::string_view> names;
      for (const auto& m : templates_->GetObject())
        if (!names.insert(textOf(m.name)).second)
          fail(file_, "templates", "'" + std::string(textOf(m.name)) + "' is given twice");
    }
  }

  // The arguments of a copy, and of the copies it lies in.
  struct Env {
    const JsonValue& args;
    const Env* outer;
  };

  void expand(JsonValue& view, const Where& at, int depth, const Env* env) {
    if (depth > kMaxViewDepth)
      fail(file_, pathOf(at), "views nest deeper than " + std::to_string(kMaxViewDepth));
    if (!view.IsObject()) return;
    // (Looked up by name, not by iterator: RapidJSON's mutable iterators compare ambiguously
    // in C++20.)
    if (!view.HasMember("children") || !view["children"].IsArray()) return;
    JsonValue& list = view["children"];
    if (std::none_of(list.Begin(), list.End(), isEach)) {
      for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
        expand(list[i], Where{&at, &list[i], i}, depth + 1, env);
      return;
    }
    JsonValue out(rapidjson::kArrayType);
    for (JsonValue& child : list.GetArray()) {
      if (isEach(child)) {
        instantiate(child, out, at, depth + 1, env);
      } else {
        expand(child, Where{&at, &child, out.Size()}, depth + 1, env);
        out.PushBack(child, alloc_);
      }
    }
    list = out;
  }

 private:
  static constexpr int kMaxCopyDepth = 2 * kMaxViewDepth + 8;

  // The copies one {"each", "with"} entry among parent's children stands for, appended to out.
  void instantiate(const JsonValue& entry, JsonValue& out, const Where& parent, int depth,
                   const Env* env) {
    const Where at{&parent, nullptr, out.Size()};
    for (const auto& m : entry.GetObject())
      if (textOf(m.name) != "each" && textOf(m.name) != "with")
        fail(file_, pathOf(at),
             std::string("'").append(textOf(m.name)).append("' is not a key of an 'each'"));
    const JsonValue& name = entry["each"];
    const JsonValue* tmpl = nullptr;
    if (templates_ != nullptr && name.IsString())
      if (auto it = templates_->FindMember(name); it != templates_->MemberEnd()) tmpl = &it->value;
    if (tmpl == nullptr) fail(file_, pathOf(at), "'each' must name one of the templates");
    auto with = entry.FindMember("with");
    if (with == entry.MemberEnd() || !with->value.IsArray())
      fail(file_, pathOf(at), "'with' must be a list of the copies' arguments");
    const std::size_t size = sizeOf(*tmpl, at);
    for (const JsonValue& args : with->value.GetArray()) {
      if (!args.IsObject())
        fail(file_, pathOf(at), "'with' must be a list of objects of arguments");
      count(size, at);
      const Env inner{args, env};
      JsonValue view;
      Filler filler{*this, *tmpl, &inner, at};
      rapidjson::Document copy(&alloc_);
      copy.Populate(filler);
      view.Swap(copy);
      expand(view, Where{&parent, &view, out.Size()}, depth, &inner);
      out.PushBack(view, alloc_);
    }
  }

  void count(std::size_t values, const Where& at) {
    values_ += values;
    if (values_ > kMaxExpandedValues)
      fail(file_, pathOf(at),
           "templates expand to more than " + std::to_string(kMaxExpandedValues) + " values");
  }

  // The values a template or an argument holds, once it is known to nest no deeper than
  // kMaxCopyDepth, so that copying it recurses only that far.
  std::size_t sizeOf(const JsonValue& v, const Where& at) {
    if (auto it = sizes_.find(&v); it != sizes_.end()) return it->second;
    const std::size_t n = valuesIn(v, kMaxCopyDepth);
    if (n == 0)
      fail(file_, pathOf(at),
           "a template's values nest deeper than " + std::to_string(kMaxCopyDepth));
    return sizes_[&v] = n;
  }
  // 0 when v nests deeper than most.
  static std::size_t valuesIn(const JsonValue& v, int most) {
    if (most < 0) return 0;
    std::size_t n = 1;
    auto add = [&](const JsonValue& e) {
      const std::size_t k = valuesIn(e, most - 1);
      n = k == 0 ? 0 : n + k;
      return k != 0;
    };
    if (v.IsArray())
      for (const JsonValue& e : v.GetArray())
        if (!add(e)) return 0;
    if (v.IsObject())
      for (const auto& m : v.GetObject())
        if (!add(m.value)) return 0;
    return n;
  }

  const JsonValue& argument(std::string_view name, const Env* env, const Where& at) const {
    // As a value: a bare pointer would be read up to a NUL, past the name's end.
    const JsonValue key(rapidjson::StringRef(name.data(), name.size()));
    for (; env != nullptr; env = env->outer)
      if (auto it = env->args.FindMember(key); it != env->args.MemberEnd()) return it->value;
    fail(file_, pathOf(at), "'{" + std::string(name) + "}' is given by no 'with' around it");
  }

  // Builds one copy of a template in a single pass: the template's values go to the document
  // as they are, but for texts that name arguments. A text "{a}" alone is the argument itself;
  // any other "{a}" in a text is the argument spliced in. Objects and lists come out of the
  // exact size, and texts without arguments keep pointing into the file's text.
  struct Filler {
    Expander& x;
    const JsonValue& tmpl;
    const Env* env;
    const Where& at;
    rapidjson::Document* doc = nullptr;

    bool operator()(rapidjson::Document& d) {
      doc = &d;
      return tmpl.Accept(*this);
    }
    bool Null() { return doc->Null(); }
    bool Bool(bool b) { return doc->Bool(b); }
    bool Int(int i) { return doc->Int(i); }
    bool Uint(unsigned u) { return doc->Uint(u); }
    bool Int64(std::int64_t i) { return doc->Int64(i); }
    bool Uint64(std::uint64_t u) { return doc->Uint64(u); }
    bool Double(double d) { return doc->Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) {
      return doc->RawNumber(s, n, copy);
    }
    bool StartObject() { return doc->StartObject(); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc->Key(s, n, copy); }
    bool EndObject(rapidjson::SizeType n) { return doc->EndObject(n); }
    bool StartArray() { return doc->StartArray(); }
    bool EndArray(rapidjson::SizeType n) { return doc->EndArray(n); }
    bool String(const char* str, rapidjson::SizeType n, bool copy) {
      const std::string_view s(str, n);
      if (s.size() > 2 && s.front() == '{' && s.back() == '}' &&
          isWord(s.substr(1, s.size() - 2))) {
        const JsonValue& a = x.argument(s.substr(1, s.size() - 2), env, at);
        x.count(x.sizeOf(a, at) - 1, at);
        return a.Accept(*doc);
      }
      std::string out;
      if (!x.splice(s, env, at, out)) return doc->String(str, n, copy);
      return doc->String(out.data(), static_cast<rapidjson::SizeType>(out.size()), true);
    }
  };

  // Puts the arguments a text names into it; false when it names none.
  bool splice(std::string_view s, const Env* env, const Where& at, std::string& out) const {
    std::size_t done = 0;
    for (std::size_t open = s.find('{'); open != std::string_view::npos;
         open = s.find('{', open + 1)) {
      const std::size_t close = s.find('}', open);
      if (close == std::string_view::npos) break;
      const std::string_view name = s.substr(open + 1, close - open - 1);
      if (!isWord(name)) continue;
      const JsonValue& a = argument(name, env, at);
      out.append(s.substr(done, open - done));
      if (a.IsString())
        out.append(textOf(a));
      else if (a.IsInt64())
        out.append(std::to_string(a.GetInt64()));
      else
        fail(file_, pathOf(at),
             "'{" + std::string(name) +
                 "}' is put into a text: it must be a text or a whole number");
      done = close + 1;
    }
    if (done == 0) return false;
    out.append(s.substr(done));
    return true;
  }

  Alloc& alloc_;
  const std::string& file_;
  const JsonValue* templates_ = nullptr;
  std::size_t values_ = 0;
  std::unordered_map<const JsonValue*, std::size_t> sizes_;
};

}  // namespace

// Reads the expanded tree into view specs, one field at a time from a table.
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

  void readFields(const JsonValue& j, const Place& place, ViewSpec& v, const JsonValue*& look,
                  const JsonValue*& children);
  ViewSpec readView(const JsonValue& j, std::string at, int parentFrames, int depth);
  void readStage(const JsonValue& stage);
  void readLook(const JsonValue& look, ViewSpec& v);
  void readChildren(const JsonValue& list, ViewSpec& v, int depth);
  const ViewSpec* find(std::string_view path) const;

  std::shared_ptr<SceneSource> source_;
  Scene& scene_;
  const std::string& file_;
  std::size_t views_ = 0;
  std::vector<TextUse> whiles_;  // where a look item is drawn only while another view is seen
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
       const auto h = numbers(p, v, "hit", 4, "[x, y, width, height]");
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
void SceneReader::readFields(const JsonValue& j, const Place& place, ViewSpec& v,
                             const JsonValue*& look, const JsonValue*& children) {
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
    field->read(place, m.value, v);
    if (key == "look") look = &m.value;
    if (key == "children") children = &m.value;
  }
}

ViewSpec SceneReader::readView(const JsonValue& j, std::string at, int parentFrames, int depth) {
  ViewSpec v;
  v.path = std::move(at);
  const std::string& path = v.path;
  if (!j.IsObject()) fail(path, "a view must be an object");
  if (depth > kMaxViewDepth) fail(path, "views nest deeper than " + std::to_string(kMaxViewDepth));
  if (++views_ > kMaxViews)
    fail(path, "the scene has more than " + std::to_string(kMaxViews) + " views");
  const JsonValue* look = nullptr;
  const JsonValue* children = nullptr;
  readFields(j, Place{*this, path, parentFrames}, v, look, children);
  if (!v.textRef.empty()) {
    if (!v.text) fail(path, "'textRef' belongs on a text field: give it a 'text' too");
    scene_.textUses.push_back({path.empty() ? "/" : path, v.textRef, false});
  }
  if (look != nullptr) readLook(*look, v);
  if (children != nullptr) readChildren(*children, v, depth);
  return v;
}

void SceneReader::readLook(const JsonValue& look, ViewSpec& v) {
  LookRefs refs;
  if (std::string what = checkLook(look, v.frames, refs); !what.empty()) fail(v.path, what);
  const std::string where = (v.path.empty() ? "/" : v.path) + ": look item ";
  for (const LookRefs::Ref& r : refs.texts)
    scene_.textUses.push_back({where + std::to_string(r.item), r.ref, true});
  for (const LookRefs::Ref& r : refs.views)
    whiles_.push_back({where + std::to_string(r.item), r.ref, false});
  if (look.Empty()) return;
  v.look.source_ = source_;
  v.look.items_ = &look;
}

void SceneReader::readChildren(const JsonValue& list, ViewSpec& v, int depth) {
  if (!list.IsArray()) fail(v.path, "'children' must be a list");
  std::unordered_set<std::string_view> names;
  v.children.reserve(list.Size());
  for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
    const JsonValue& c = list[i];
    std::string path = childPath(v.path, c, i);
    if (c.IsObject())
      if (auto it = c.FindMember("name");
          it != c.MemberEnd() && it->value.IsString() && it->value.GetStringLength() > 0)
        if (!names.insert(textOf(it->value)).second) fail(path, "two elements here have this name");
    v.children.push_back(readView(c, std::move(path), v.frames, depth + 1));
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
  Expander(file, file_).expand(file["root"], Where{nullptr, nullptr, 0}, 0, nullptr);
  scene_.root = readView(doc["root"], "", 1, 0);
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

// Items were checked at load (app/look_items.hpp), so they nest only as deep as an item's
// shape allows and the recursion above stays shallow.
const nlohmann::json& LookSpec::items() const {
  static const nlohmann::json none = nlohmann::json::array();
  if (items_ == nullptr) return none;
  if (!built_) built_ = toJson(*items_);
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

Scene loadScene(const std::string& file) {
  std::string what;
  std::string text = readSmallFile(file, kMaxSceneFileBytes, what);
  if (!what.empty()) throw SceneError(file + ": " + what);
  return parseScene(std::move(text), file);
}

}  // namespace roleta
