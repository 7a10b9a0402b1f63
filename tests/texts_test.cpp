// The deck and page files: the shipped languages load, and a broken file names file and deck.
#include "app/texts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace roleta {
namespace {

const std::string kDir = std::string(ROLETA_ASSET_DIR) + "/texts";

TEST(Texts, ShippedLanguagesLoadWithDistinctShortCards) {
  for (const char* lang : {"pt-BR", "en"}) {
    SCOPED_TRACE(lang);
    const GameTexts t = GameTexts::load(kDir + "/" + lang + ".json");
    EXPECT_EQ(t.language(), lang);
    for (const char* deck : {"verdade", "verdade2", "conseq", "conseq2", "conhece"}) {
      const auto& cards = t.raw()["decks"][deck];
      std::set<std::string> distinct;
      for (const auto& c : cards) {
        EXPECT_LT(c.get<std::string>().size(), 120u * 2) << c;  // bytes; accents take two
        distinct.insert(c.get<std::string>());
      }
      EXPECT_EQ(distinct.size(), cards.size()) << deck;
    }
    EXPECT_FALSE(t.at("pages", 31).empty());
    EXPECT_EQ(t.at("decks/conseq", 41), t.raw()["decks"]["conseq"][40].get<std::string>());
    EXPECT_TRUE(t.at("decks/conseq", 42).empty());
    EXPECT_FALSE(t.at("slices2/11").empty());
  }
}

TEST(Texts, BrokenFilesNameTheFileAndTheDeck) {
  nlohmann::json good = nlohmann::json::parse(std::ifstream(kDir + "/en.json"));
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> breakIt;
    const char* message;
  };
  const Case cases[] = {
      {"a card too few", [](nlohmann::json& j) { j["decks"]["conseq2"].erase(0); },
       "deck conseq2 has 40 texts, needs 41"},
      {"a missing deck", [](nlohmann::json& j) { j["decks"].erase("conhece"); },
       "deck conhece is missing"},
      {"an empty card", [](nlohmann::json& j) { j["decks"]["verdade"][9] = ""; },
       "deck verdade: text 10 is missing"},
      {"a missing page", [](nlohmann::json& j) { j["pages"].erase("22"); },
       "pages: page 22 is missing"},
  };
  for (const Case& c : cases) {
    nlohmann::json broken = good;
    c.breakIt(broken);
    try {
      GameTexts::parse(broken.dump(), "texts/xx.json");
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const TextsError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("texts/xx.json: ") + c.message) << c.what;
    }
  }
  EXPECT_THROW(GameTexts::parse("{\"decks\": [", "texts/xx.json"), TextsError);
}

TEST(Texts, LanguageFollowsThePreferredLocalesAndFallsBackToPortuguese) {
  EXPECT_EQ(textsFileFor(kDir, {"en-GB", "pt-BR"}), kDir + "/en.json");
  EXPECT_EQ(textsFileFor(kDir, {"pt-PT"}), kDir + "/pt-BR.json");
  EXPECT_EQ(textsFileFor(kDir, {"de-DE", "fr"}), kDir + "/pt-BR.json");
  EXPECT_EQ(textsFileFor(kDir, {}), kDir + "/pt-BR.json");
}

}  // namespace
}  // namespace roleta
