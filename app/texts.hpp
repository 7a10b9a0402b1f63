// The game's words: card decks, result pages and screen texts, one file a language in
// assets/texts. The scene refers to them by a slash path ("decks/verdade", "pages", "ui/spin",
// "slices1/3"; a list's entries are numbered from 0); a list is indexed by the view's frame.
//
// A texts file is an object whose values are texts, lists and objects of the same, nested at most
// kMaxTextsDepth deep, with at most kMaxTexts texts of at most kMaxTextBytes bytes each, in a file
// of at most kMaxTextsFileBytes. Loading checks that and every deck and page the game shows, and
// stops start-up with a TextsError, one line naming the file, the path in it and the fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace roleta {

struct Scene;

class TextsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kMaxTextsDepth = 8;
inline constexpr std::size_t kMaxTexts = 10'000;
inline constexpr std::size_t kMaxTextBytes = 4'000;
inline constexpr std::size_t kMaxTextsFileBytes = std::size_t{1} << 20;

class GameTexts {
 public:
  static GameTexts parse(std::string text, const std::string& file);
  static GameTexts load(const std::string& file);

  const std::string& file() const { return file_; }
  const std::string& language() const { return language_; }
  // The text at a reference; for a list, its entry for frame (1 is the first). Empty when absent.
  const std::string& at(std::string_view ref, int frame = 1) const;
  // What a reference names.
  enum class Names { Nothing, Text, List };
  Names names(std::string_view ref) const;

 private:
  struct Entry {
    enum class Kind { Text, List, Group } kind = Kind::Text;
    std::uint32_t first = 0;  // in texts_
    std::uint32_t count = 1;
  };
  friend class TextsReader;
  // The entry a reference names: one under its own path, or an entry of a list.
  std::optional<Entry> find(std::string_view ref) const;
  std::string file_;
  std::string language_;
  std::vector<std::string> texts_;
  std::map<std::string, Entry, std::less<>> refs_;
};

// Every text the scene refers to is in these texts: a field's layout text names one text, a look
// item's a text or a list. Throws a SceneError naming the scene's file, the element and the
// reference otherwise.
void checkTextRefs(const Scene& scene, const GameTexts& texts);

// The texts file for a list of preferred locales ("pt-BR", "en-GB", ...): the first one the game
// has, by whole tag and then by language; Portuguese when none matches.
std::string textsFileFor(const std::string& dir, const std::vector<std::string>& preferred);

}  // namespace roleta
