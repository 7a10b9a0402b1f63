#include "app/texts.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/facts.hpp"

namespace roleta {

namespace {

using nlohmann::json;

struct DeckRule {
  const char* name;
  size_t count;
};
constexpr DeckRule kDecks[] = {{"verdade", kTruthCards},
                               {"verdade2", kTruthCards},
                               {"conseq", kDareCards},
                               {"conseq2", kDareCards},
                               {"conhece", kKnowCards}};

void checkList(const json& doc, const char* key, size_t count, const std::string& file,
               const std::string& what) {
  const json* list = &doc;
  std::string path = key;
  for (size_t start = 0; start < path.size();) {
    size_t slash = path.find('/', start);
    std::string step = path.substr(start, slash - start);
    if (!list->is_object() || !list->contains(step))
      throw TextsError(file + ": " + what + " is missing");
    list = &(*list)[step];
    start = slash == std::string::npos ? path.size() : slash + 1;
  }
  if (!list->is_array()) throw TextsError(file + ": " + what + " must be a list of texts");
  if (list->size() != count)
    throw TextsError(file + ": " + what + " has " + std::to_string(list->size()) +
                     " texts, needs " + std::to_string(count));
  for (size_t i = 0; i < list->size(); ++i) {
    const json& t = (*list)[i];
    if (!t.is_string() || t.get<std::string>().empty())
      throw TextsError(file + ": " + what + ": text " + std::to_string(i + 1) + " is missing");
  }
}

const std::string& empty() {
  static const std::string e;
  return e;
}

}  // namespace

GameTexts GameTexts::parse(std::string_view text, const std::string& file) {
  GameTexts t;
  try {
    t.doc_ = json::parse(text);
  } catch (const json::parse_error& e) {
    throw TextsError(file + ": malformed JSON: " + e.what());
  }
  if (!t.doc_.is_object()) throw TextsError(file + ": must be a JSON object");
  for (const DeckRule& d : kDecks)
    checkList(t.doc_, (std::string("decks/") + d.name).c_str(), d.count, file,
              std::string("deck ") + d.name);
  const json& pages = t.doc_.value("pages", json::object());
  if (!pages.is_object()) throw TextsError(file + ": pages must be an object of page texts");
  for (int p = 1; p <= kPages; ++p) {
    auto it = pages.find(std::to_string(p));
    if (it == pages.end() || !it->is_string() || it->get<std::string>().empty())
      throw TextsError(file + ": pages: page " + std::to_string(p) + " is missing");
  }
  checkList(t.doc_, "slices1", kSlices, file, "slices1");
  checkList(t.doc_, "slices2", kSlices, file, "slices2");
  t.language_ = t.doc_.value("language", "");
  // Pages are kept as a list too, so the scene reads them by frame like a deck.
  json list = json::array();
  for (int p = 1; p <= kPages; ++p) list.push_back(pages[std::to_string(p)]);
  t.doc_["pages"] = std::move(list);
  return t;
}

GameTexts GameTexts::load(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TextsError(file + ": cannot be read");
  std::stringstream buf;
  buf << in.rdbuf();
  return parse(buf.str(), file);
}

const std::string& GameTexts::at(std::string_view ref, int frame) const {
  const json* node = &doc_;
  while (!ref.empty()) {
    size_t slash = ref.find('/');
    std::string step(ref.substr(0, slash));
    if (node->is_object()) {
      auto it = node->find(step);
      if (it == node->end()) return empty();
      node = &*it;
    } else if (node->is_array()) {
      size_t i = 0;
      const auto [end, ec] = std::from_chars(step.data(), step.data() + step.size(), i);
      if (ec != std::errc() || end != step.data() + step.size() || i >= node->size())
        return empty();
      node = &(*node)[i];
    } else {
      return empty();
    }
    ref = slash == std::string_view::npos ? std::string_view{} : ref.substr(slash + 1);
  }
  if (node->is_array()) {
    if (frame < 1 || static_cast<size_t>(frame) > node->size()) return empty();
    node = &(*node)[static_cast<size_t>(frame - 1)];
  }
  return node->is_string() ? node->get_ref<const std::string&>() : empty();
}

std::string textsFileFor(const std::string& dir, const std::vector<std::string>& preferred) {
  namespace fs = std::filesystem;
  auto fileOf = [&](const std::string& tag) { return (fs::path(dir) / (tag + ".json")).string(); };
  std::error_code ec;
  for (const std::string& tag : preferred) {
    if (tag.empty()) continue;
    if (fs::exists(fileOf(tag), ec)) return fileOf(tag);
    const std::string lang = tag.substr(0, tag.find_first_of("-_"));
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      const std::string stem = entry.path().stem().string();
      if (entry.path().extension() == ".json" && stem.substr(0, stem.find('-')) == lang)
        return entry.path().string();
    }
  }
  return fileOf("pt-BR");
}

}  // namespace roleta
