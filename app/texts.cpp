/*
 * Turns a JSON texts file into one flat vector of strings and a map from slash paths to runs in
 * that vector, then answers lookups by path and frame. Loading reads the file, parses it, walks
 * the tree once to fill both, and only then checks the required lists and gathers the pages, since
 * those steps look paths up in the finished map. A fault on the way throws, so a caller gets a
 * complete set of texts or none. The last two functions check a scene's references against the
 * loaded texts and choose which file suits the player's locales.
 */
#include "app/texts.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include "app/facts.hpp"
#include "app/json_file.hpp"
#include "app/scene.hpp"

namespace roleta {

struct DeckRule {
  const char* ref;
  int count;
};
constexpr DeckRule kLists[] = {{"decks/verdade", kTruthCards},
                               {"decks/verdade2", kTruthCards},
                               {"decks/conseq", kDareCards},
                               {"decks/conseq2", kDareCards},
                               {"decks/conhece", kKnowCards},
                               {"slices1", kSlices},
                               {"slices2", kSlices}};

// Walks a texts file once, taking every text in under its path and checking the shape on the way.
class TextsReader {
  using Kind = GameTexts::Entry::Kind;

 public:
  TextsReader(GameTexts& t) : t_(t) {}

  // Needs file_ set already, which is why parse fills it in before it makes a reader.
  [[noreturn]] void fail(std::string_view path, const std::string& what) const {
    throw TextsError(t_.file_ + ": " + std::string(path) + ": " + what);
  }

  // Takes in the text v, found at path (or at its entry index of the list there).
  void take(const JsonValue& v, std::string_view path, int index = -1) {
    auto where = [&] {
      return index < 0 ? std::string(path) : std::string(path) + "/" + std::to_string(index);
    };
    if (v.GetStringLength() > kMaxTextBytes)
      fail(where(), "is longer than " + std::to_string(kMaxTextBytes) + " bytes");
    // Testing for equality is enough because texts are added here one at a time. The copies
    // gatherPages makes later are not counted.
    if (t_.texts_.size() == kMaxTexts)
      fail(where(), "more than " + std::to_string(kMaxTexts) + " texts");
    t_.texts_.emplace_back(textOf(v));
  }

  // Reads v, found at path, into its entry.
  void walk(const JsonValue& v, std::string& path, int depth, GameTexts::Entry& entry) {
    if (depth > kMaxTextsDepth) fail(path, "nested deeper than " + std::to_string(kMaxTextsDepth));
    if (v.IsString()) {
      // The entry is filled in before take adds the text, while size() is still the index that
      // text will get.
      entry = {Kind::Text, static_cast<std::uint32_t>(t_.texts_.size()), 1};
      take(v, path);
    } else if (v.IsArray()) {
      const auto first = static_cast<std::uint32_t>(t_.texts_.size());
      const auto items = v.GetArray();
      // A list of texts lies in one run of texts_, so it can be indexed by frame; its entries
      // are found through it, not each under a path of its own.
      if (std::all_of(items.begin(), items.end(),
                      [](const JsonValue& i) { return i.IsString(); })) {
        // These items never pass through walk, so the depth they would have, depth + 1, is checked
        // here. An empty array has no items to refuse and becomes a list of count 0.
        if (depth == kMaxTextsDepth && !items.Empty())
          fail(path + "/0", "nested deeper than " + std::to_string(kMaxTextsDepth));
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i) take(v[i], path, static_cast<int>(i));
        entry = {Kind::List, first, v.Size()};
        return;
      }
      // A mixed array may hold nested texts, so its items do not lie one per slot and cannot be
      // indexed by frame. Each gets a path of its own instead, such as "x/0".
      for (rapidjson::SizeType i = 0; i < v.Size(); ++i) step(v[i], path, std::to_string(i), depth);
      entry = {Kind::Group, first, v.Size()};
    } else if (v.IsObject()) {
      entry = {Kind::Group, 0, 0};
      for (const auto& m : v.GetObject()) {
        const std::string_view key = textOf(m.name);
        // A slash inside a key would make two places share a path: the key "a/b" and the key "b"
        // inside "a".
        if (key.empty() || key.find('/') != std::string_view::npos)
          fail(path, "a key must be a word without '/'");
        step(m.value, path, key, depth);
      }
    } else {
      fail(path, "must be a text, a list or a group of texts");
    }
  }

  // Extends the one shared path buffer for a child and cuts it back afterwards: "ui" becomes
  // "ui/spin" for the walk, then "ui" again for the next sibling.
  void step(const JsonValue& v, std::string& path, std::string_view name, int depth) {
    const size_t size = path.size();
    if (!path.empty()) path += '/';
    path += name;
    // (The map's entries stay where they are as others are added.)
    auto [it, added] = t_.refs_.try_emplace(path);
    // RapidJSON keeps both members when an object repeats a key, so a duplicate shows up only
    // here.
    if (!added) fail(path, "is given twice");
    walk(v, path, depth + 1, it->second);
    path.resize(size);
  }

  void checkList(const char* ref, int count) const {
    auto it = t_.refs_.find(std::string_view(ref));
    if (it == t_.refs_.end()) fail(ref, "is missing");
    if (it->second.kind != Kind::List) fail(ref, "must be a list of texts");
    if (it->second.count != static_cast<std::uint32_t>(count))
      fail(ref,
           "has " + std::to_string(it->second.count) + " texts, needs " + std::to_string(count));
    for (int i = 0; i < count; ++i)
      if (t_.texts_[it->second.first + static_cast<std::uint32_t>(i)].empty())
        fail(std::string(ref) + "/" + std::to_string(i), "is empty");
  }

  // The pages are written as an object, "1" to "31", and read by frame like a deck.
  void gatherPages() {
    // The walk stores pages in the order the file writes them, perhaps "10" before "2", so they
    // are copied in number order into a new run at the end. Page 3 then lies at first + 2.
    const auto first = static_cast<std::uint32_t>(t_.texts_.size());
    for (int p = 1; p <= kPages; ++p) {
      const std::string ref = "pages/" + std::to_string(p);
      auto it = t_.refs_.find(ref);
      if (it == t_.refs_.end() || it->second.kind != Kind::Text) fail(ref, "is missing");
      if (t_.texts_[it->second.first].empty()) fail(ref, "is empty");
      // The standard library allows push_back of an element of the same vector, even when it has
      // to reallocate.
      t_.texts_.push_back(t_.texts_[it->second.first]);
    }
    // Replaces the group entry the walk left for the object. The single pages keep their own
    // paths.
    t_.refs_["pages"] = {Kind::List, first, static_cast<std::uint32_t>(kPages)};
  }

  void read(const JsonValue& doc) {
    if (!doc.IsObject()) fail("/", "must be a JSON object");
    // Optional: language_ stays empty without it. The walk also takes it in as an ordinary text.
    if (auto it = doc.FindMember("language"); it != doc.MemberEnd()) {
      if (!it->value.IsString()) fail("language", "must be a text");
      t_.language_ = textOf(it->value);
    }
    std::string path;
    // The root is entered under the empty path as a group, so an empty reference names nothing.
    walk(doc, path, 0, t_.refs_[path]);
    for (const DeckRule& d : kLists) checkList(d.ref, d.count);
    gatherPages();
  }

 private:
  GameTexts& t_;
};

GameTexts GameTexts::parse(std::string text, const std::string& file) {
  GameTexts t;
  t.file_ = file;
  const JsonFile json(std::move(text));
  if (!json.what().empty()) throw TextsError(file + ": " + json.what());
  TextsReader(t).read(json.root());
  return t;
}

GameTexts GameTexts::load(const std::string& file) {
  std::string what;
  std::string text = readSmallFile(file, kMaxTextsFileBytes, what);
  if (!what.empty()) throw TextsError(file + ": " + what);
  return parse(std::move(text), file);
}

std::optional<GameTexts::Entry> GameTexts::find(std::string_view ref) const {
  // Whole paths go first, so "pages/1" is the page written under "1", not entry 1 of the gathered
  // list, which is page 2.
  if (auto it = refs_.find(ref); it != refs_.end()) return it->second;
  // An entry of a list, "slices1/3", numbered from 0 as written.
  const size_t slash = ref.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view number = ref.substr(slash + 1);
  std::uint32_t index = 0;
  const auto [end, fault] = std::from_chars(number.data(), number.data() + number.size(), index);
  // Refuses an empty number, signs, trailing characters, overflow and leading zeros, so
  // "slices1/03" is not another spelling of "slices1/3".
  if (fault != std::errc() || end != number.data() + number.size() ||
      (number.size() > 1 && number[0] == '0'))
    return std::nullopt;
  auto list = refs_.find(ref.substr(0, slash));
  if (list == refs_.end() || list->second.kind != Entry::Kind::List || index >= list->second.count)
    return std::nullopt;
  // If slices1 starts at 40, "slices1/3" gives a single text at 43.
  return Entry{Entry::Kind::Text, list->second.first + index, 1};
}

// Returns a reference into texts_ or to the static empty string, so it must not outlive this
// object. A frame counts from 1 and a path from 0: frame 4 of "slices1" is "slices1/3". The frame
// is ignored when the reference names a single text.
const std::string& GameTexts::at(std::string_view ref, int frame) const {
  static const std::string none;
  const std::optional<Entry> found = find(ref);
  if (!found) return none;
  const Entry& e = *found;
  if (e.kind == Entry::Kind::Group) return none;
  if (e.kind == Entry::Kind::Text) return texts_[e.first];
  if (frame < 1 || static_cast<std::uint32_t>(frame) > e.count) return none;
  return texts_[e.first + static_cast<std::uint32_t>(frame - 1)];
}

GameTexts::Names GameTexts::names(std::string_view ref) const {
  const std::optional<Entry> e = find(ref);
  if (!e) return Names::Nothing;
  switch (e->kind) {
    case Entry::Kind::Text:
      return Names::Text;
    case Entry::Kind::List:
      return Names::List;
    case Entry::Kind::Group:
      break;
  }
  return Names::Nothing;
}

void checkTextRefs(const Scene& scene, const GameTexts& texts) {
  for (const TextUse& use : scene.textUses) {
    const GameTexts::Names n = texts.names(use.ref);
    // A list passes only where the use can take one; a group never does, as names reports it as
    // Nothing.
    if (n == GameTexts::Names::Text || (n == GameTexts::Names::List && use.list)) continue;
    throw SceneError(scene.file + ": " + use.where + ": 'textRef' \"" + use.ref + "\" names no " +
                     (use.list ? "text or list" : "text") + " in " + texts.file());
  }
}

// Each locale is tried by whole tag and then by language before the next one is looked at. With
// only pt-BR.json and en-GB.json present, "pt-PT" followed by "en-GB" gives pt-BR.json.
std::string textsFileFor(const std::string& dir, const std::vector<std::string>& preferred) {
  namespace fs = std::filesystem;
  auto fileOf = [&](const std::string& tag) { return (fs::path(dir) / (tag + ".json")).string(); };
  std::error_code ec;
  // Locales come from the environment: only a plain tag may become part of a file name.
  auto isTag = [](const std::string& t) {
    // The cast matters because isalnum is undefined for negative char values. Dots and slashes
    // fail the test, so a tag cannot lead out of dir, and "pt_BR.UTF-8" is skipped whole.
    return !t.empty() && t.size() <= 35 && std::all_of(t.begin(), t.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
  };
  for (const std::string& tag : preferred) {
    if (!isTag(tag)) continue;
    if (fs::exists(fileOf(tag), ec)) return fileOf(tag);
    const std::string lang = tag.substr(0, tag.find_first_of("-_"));
    // With ec given, a directory that cannot be opened yields no entries instead of throwing, and
    // the search moves on.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      const std::string stem = entry.path().stem().string();
      if (entry.path().extension() == ".json" && stem.substr(0, stem.find('-')) == lang)
        return entry.path().string();
    }
  }
  // This path is returned without checking that the file exists.
  return fileOf("pt-BR");
}

}  // namespace roleta
