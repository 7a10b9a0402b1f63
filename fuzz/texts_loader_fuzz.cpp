// The texts loader on any bytes: it takes a texts file or refuses it with a TextsError, and never
// crashes or lets a library's error through. What it takes has every deck, both slices' lists
// and the pages, each text of them there and not empty, read by frame from 1 to its count and
// empty past either end; and asking it for a reference, whatever it names, never throws.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/facts.hpp"
#include "app/texts.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkList(const roleta::GameTexts& t, std::string_view ref, int count) {
  check(t.names(ref) == roleta::GameTexts::Names::List);
  for (int f = 1; f <= count; ++f) check(!t.at(ref, f).empty());
  check(t.at(ref, 0).empty() && t.at(ref, count + 1).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  roleta::GameTexts texts;
  try {
    texts = roleta::GameTexts::parse(std::string(bytes), "fuzzed.json");
  } catch (const roleta::TextsError&) {
    return 0;
  }
  checkList(texts, "decks/verdade", roleta::kTruthCards);
  checkList(texts, "decks/verdade2", roleta::kTruthCards);
  checkList(texts, "decks/conseq", roleta::kDareCards);
  checkList(texts, "decks/conseq2", roleta::kDareCards);
  checkList(texts, "decks/conhece", roleta::kKnowCards);
  checkList(texts, "slices1", roleta::kSlices);
  checkList(texts, "slices2", roleta::kSlices);
  checkList(texts, "pages", roleta::kPages);
  // A group, a text inside a list, a path past a text, odd slashes: each is nothing or a text.
  for (std::string_view ref : {"", "/", "decks", "decks/verdade/0", "decks/verdade/", "ui/spin/x",
                               "pages/1", "pages/0", "slots", "//", "language"}) {
    const roleta::GameTexts::Names n = texts.names(ref);
    if (n == roleta::GameTexts::Names::Nothing) check(texts.at(ref, 1).empty());
    if (n == roleta::GameTexts::Names::Text) check(&texts.at(ref, 1) == &texts.at(ref, 7));
  }
  return 0;
}
