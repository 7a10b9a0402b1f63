// The deck and page files: the shipped languages load, and a broken file is one line naming the
// file, the path in it and the fault.
#include "app/texts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "app/facts.hpp"
#include "app/scene.hpp"

namespace roleta {
namespace {

using nlohmann::json;

// Some expected messages below quote a path built from this, so it must be spelt as the loader is
// given it.
const std::string kDir = std::string(ROLETA_ASSET_DIR) + "/texts";

// Turns a parse into a comparable string: the TextsError message, or "accepted" when nothing is
// thrown. The second argument is only a label, and comes back as the "texts/xx.json: " prefix of
// each message. Any other exception type is not caught and fails the calling test.
std::string faultOf(const std::string& text) {
  try {
    GameTexts::parse(text, "texts/xx.json");
  } catch (const TextsError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(Texts, ShippedLanguagesLoadWithDistinctShortCards) {
  for (const char* lang : {"pt-BR", "en"}) {
    SCOPED_TRACE(lang);
    const GameTexts t = GameTexts::load(kDir + "/" + lang + ".json");
    EXPECT_EQ(t.language(), lang);
    // Only the first entry spells out std::pair; it fixes the element type that the braced entries
    // after it are converted to.
    for (auto [deck, count] : {std::pair{"decks/verdade", kTruthCards},
                               {"decks/verdade2", kTruthCards},
                               {"decks/conseq", kDareCards},
                               {"decks/conseq2", kDareCards},
                               {"decks/conhece", kKnowCards}}) {
      std::set<std::string> distinct;
      // Cards are asked for by position from 1 to count, while slash paths count from 0.
      for (int i = 1; i <= count; ++i) {
        const std::string& card = t.at(deck, i);
        EXPECT_LT(card.size(), 120u * 2) << card;  // bytes; accents take two
        distinct.insert(card);
      }
      // A card repeated within a deck is inserted once, so the set would be smaller than count.
      EXPECT_EQ(distinct.size(), static_cast<size_t>(count)) << deck;
    }
    EXPECT_FALSE(t.at("pages", 31).empty());
    // Position 41 and path index 40 are the same card, the last of the deck. Position 42 is past
    // the end and gives an empty text instead of throwing.
    EXPECT_EQ(t.at("decks/conseq", 41), t.at("decks/conseq/40"));
    EXPECT_TRUE(t.at("decks/conseq", 42).empty());
    EXPECT_TRUE(t.at("decks/conseq/x").empty());
    // Twenty digits exceed the largest unsigned 64-bit value, so the index must be turned down as
    // a number out of range, not wrapped round to some card.
    EXPECT_TRUE(t.at("decks/conseq/99999999999999999999").empty());
    // Index 40 exists, but a leading zero is not another spelling of it.
    EXPECT_TRUE(t.at("decks/conseq/040").empty());
    EXPECT_EQ(t.names("decks/conseq/0"), GameTexts::Names::Text);
    // A text is a leaf: a path that goes on below it names nothing.
    EXPECT_EQ(t.names("decks/conseq/0/0"), GameTexts::Names::Nothing);
    EXPECT_FALSE(t.at("slices2/11").empty());
    EXPECT_FALSE(t.at("gifts/9/title").empty());
    EXPECT_EQ(t.names("gifts"), GameTexts::Names::Nothing)
        << "a list of groups is no list of texts";
  }
}

TEST(Texts, BrokenFilesNameTheFileThePathAndTheFault) {
  // A valid file as the base, so the one change each case makes is the only thing that can be
  // reported.
  const json good = json::parse(std::ifstream(kDir + "/en.json"));
  struct Case {
    const char* what;
    std::function<void(json&)> breakIt;
    const char* message;
  };
  const Case cases[] = {
      {"a card too few", [](json& j) { j["decks"]["conseq2"].erase(0); },
       "decks/conseq2: has 40 texts, needs 41"},
      {"a missing deck", [](json& j) { j["decks"].erase("conhece"); }, "decks/conhece: is missing"},
      {"an empty card", [](json& j) { j["decks"]["verdade"][9] = ""; },
       "decks/verdade/9: is empty"},
      {"a card that is a number", [](json& j) { j["decks"]["verdade"][3] = 4294967327; },
       "decks/verdade/3: must be a text, a list or a group of texts"},
      {"a deck that is no list", [](json& j) { j["decks"]["conseq"] = json::object(); },
       "decks/conseq: must be a list of texts"},
      {"a deck of groups",
       [](json& j) {
         // The element is a valid group in itself, so the message names the deck that may not hold
         // it, not the path decks/conseq/0.
         j["decks"]["conseq"][0] = json::object({{"a", "b"}});
       },
       "decks/conseq: must be a list of texts"},
      {"a missing page", [](json& j) { j["pages"].erase("22"); }, "pages/22: is missing"},
      {"the language a number", [](json& j) { j["language"] = 5; }, "language: must be a text"},
      {"a text too long", [](json& j) { j["ui"]["spin"] = std::string(kMaxTextBytes + 1, 'a'); },
       "ui/spin: is longer than 4000 bytes"},
      {"a key holding a slash", [](json& j) { j["ui"]["a/b"] = "x"; },
       "ui: a key must be a word without '/'"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, since breakIt changes its argument in place.
    json broken = good;
    c.breakIt(broken);
    EXPECT_EQ(faultOf(broken.dump()), std::string("texts/xx.json: ") + c.message) << c.what;
  }
  // Faults written as raw bytes, because a json value could not carry them through dump(): broken
  // syntax, invalid UTF-8, a key given twice. Columns count from 1: the first text has 11
  // characters, so its missing value is reported at column 12. In the nesting cases "ui", "deep"
  // and seven zeros make nine path steps, one over the limit of 8; 11,000 brackets stop at the
  // same path as seven.
  const std::pair<std::string, std::string> raw[] = {
      {"{\"decks\": [", "malformed JSON at line 1, column 12: invalid value"},
      {"{\n\"ui\": {\"spin\": 1e400}}",
       "malformed JSON at line 2, column 16: number too big to be stored in double"},
      {"{\"ui\": {\"spin\": \"\xff\"}}",
       "malformed JSON at line 1, column 18: invalid encoding in string"},
      {"[]", "/: must be a JSON object"},
      {"{\"ui\": {\"spin\": \"a\", \"spin\": \"b\"}}", "ui/spin: is given twice"},
      // A file that ends inside a character is refused without being read past its end.
      {"{\"ui\": {\"spin\": \"\xf0\x9f",
       "malformed JSON at line 1, column 18: invalid encoding in string"},
      {"{\"ui\": {\"deep\": " + std::string(11'000, '[') + std::string(11'000, ']') + "}}",
       "ui/deep/0/0/0/0/0/0/0: nested deeper than 8"},
      {"{\"ui\": {\"deep\": [[[[[[[\"x\"]]]]]]]}}", "ui/deep/0/0/0/0/0/0/0: nested deeper than 8"},
  };
  for (const auto& [text, message] : raw)
    EXPECT_EQ(faultOf(text), "texts/xx.json: " + message) << text;
}

TEST(Texts, FilesThatCannotBeReadOrAreTooLargeAreRefused) {
  const auto dir = std::filesystem::temp_directory_path() / "roleta_texts_test";
  std::filesystem::create_directories(dir);
  const std::string big = (dir / "big.json").string();
  // One byte over the limit. Blanks alone are no valid JSON either, so the message expected below
  // also shows that size is judged before syntax. The temporary stream closes at the end of this
  // statement, so the file is complete before it is loaded.
  std::ofstream(big) << std::string(kMaxTextsFileBytes + 1, ' ');
  for (const auto& [file, message] : {std::pair{big, ": is larger than 1 MiB"},
                                      {(dir / "none.json").string(), ": cannot be read"}}) {
    try {
      GameTexts::load(file);
      // Reached only if load() returns, which would otherwise pass unnoticed.
      ADD_FAILURE() << file;
    } catch (const TextsError& e) {
      EXPECT_EQ(std::string(e.what()), file + message);
    }
  }
  std::filesystem::remove_all(dir);
}

// Every text the scene names is in the texts: a field's text names one, a look item's a list too.
TEST(Texts, TheScenesReferencesMustNameTexts) {
  const GameTexts texts = GameTexts::load(kDir + "/en.json");
  // Splices the given views into a minimal scene and returns the SceneError message, or
  // "accepted". Parsing happens inside the try as well, so a mistake in the snippet itself would
  // show up as an unexpected message.
  auto fault = [&](const std::string& children) {
    try {
      checkTextRefs(parseScene(R"({"root": {"children": [)" + children + "]}}", "tree.json"),
                    texts);
    } catch (const SceneError& e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  EXPECT_EQ(fault(R"({"name": "a", "text": "", "textRef": "ui/spin"},
                   {"name": "b", "look": [{"textRef": "pages", "box": [0, 0, 1, 1]}]})"),
            "accepted");
  EXPECT_EQ(fault(R"({"name": "a", "text": "", "textRef": "ui/nothing"})"),
            "tree.json: a: 'textRef' \"ui/nothing\" names no text in " + kDir + "/en.json");
  // The same "pages" that a look item may use above is refused for a field, which needs a single
  // text.
  EXPECT_EQ(fault(R"({"name": "a", "text": "", "textRef": "pages"})"),
            "tree.json: a: 'textRef' \"pages\" names no text in " + kDir + "/en.json");
  // Look items are numbered from 1, and the literal text before the bad reference counts, hence
  // "look item 2".
  EXPECT_EQ(fault(R"({"name": "b", "look": [{"text": "x", "box": [0, 0, 1, 1]},
                                            {"textRef": "decks/x", "box": [0, 0, 1, 1]}]})"),
            "tree.json: b: look item 2: 'textRef' \"decks/x\" names no text or list in " + kDir +
                "/en.json");
}

TEST(Texts, LanguageFollowsThePreferredLocalesAndFallsBackToPortuguese) {
  // The order of preference wins over an exact match: en-GB comes first and is served by en.json,
  // although pt-BR has a file of its own name.
  EXPECT_EQ(textsFileFor(kDir, {"en-GB", "pt-BR"}), kDir + "/en.json");
  EXPECT_EQ(textsFileFor(kDir, {"pt-PT"}), kDir + "/pt-BR.json");
  EXPECT_EQ(textsFileFor(kDir, {"de-DE", "fr"}), kDir + "/pt-BR.json");
  EXPECT_EQ(textsFileFor(kDir, {}), kDir + "/pt-BR.json");
  // A locale is a tag, never a path: one that would lead out of the folder is passed over.
  EXPECT_EQ(textsFileFor(kDir, {"../texts/en", "../../assets/texts/en"}), kDir + "/pt-BR.json");
}

}  // namespace
}  // namespace roleta
