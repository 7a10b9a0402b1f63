// The game's words: card decks, result pages and screen texts, one file a language in
// assets/texts. The scene refers to them by a slash path ("decks/verdade", "pages", "ui/spin");
// a list is indexed by the view's frame. Loading checks every deck and page the game shows and
// stops start-up with a TextsError naming the file and the deck when one is wrong.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace roleta {

class TextsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GameTexts {
 public:
  static GameTexts parse(std::string_view text, const std::string& file);
  static GameTexts load(const std::string& file);

  const std::string& language() const { return language_; }
  // The text at a reference; for a list, its entry for frame (1 is the first). Empty when absent.
  const std::string& at(std::string_view ref, int frame = 1) const;
  const nlohmann::json& raw() const { return doc_; }

 private:
  std::string language_;
  nlohmann::json doc_;
};

// The texts file for a list of preferred locales ("pt-BR", "en-GB", ...): the first one the game
// has, by whole tag and then by language; Portuguese when none matches.
std::string textsFileFor(const std::string& dir, const std::vector<std::string>& preferred);

}  // namespace roleta
