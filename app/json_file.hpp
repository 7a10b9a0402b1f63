// Reads one of the game's own JSON files (the scene, the texts) for the loaders. They use RapidJSON
// rather than the nlohmann-json of the rest of the game: the scene is read on every start, and
// RapidJSON reads it several times faster, and no deeply nested file drives it deep into the
// stack (its recursive reader takes a file only while it nests at most 64 deep, its iterative
// reader any other). A file is at most a given size and holds valid UTF-8 only; a number too
// big for a double is an error, never infinity; what is wrong comes back as one line of our own
// words, never a library's exception.
#pragma once

#include <rapidjson/document.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace roleta {

using JsonValue = rapidjson::Value;

class JsonFile {
 public:
  // Parses text, which it keeps; what() is empty when it is a well-formed JSON document.
  explicit JsonFile(std::string text);
  JsonFile(const JsonFile&) = delete;
  JsonFile& operator=(const JsonFile&) = delete;

  const std::string& what() const { return what_; }
  const JsonValue& root() const { return doc_; }
  // For a loader that reworks the document in place (the scene's templates).
  rapidjson::Document& doc() { return doc_; }

 private:
  std::string text_;  // the document's strings point into it, or into copy_
  std::string copy_;  // the copy the quick reading read in place, when it succeeded
  rapidjson::Document doc_;
  std::string what_;
};

// The NULs JsonFile puts after a file's bytes before it reads them.
inline constexpr std::size_t kJsonPadding = 3;

// The bytes of a file of at most maxBytes; what is set when it cannot be read or is larger.
std::string readSmallFile(const std::string& file, std::size_t maxBytes, std::string& what);

// A string value as a view of its bytes (a JSON string may hold a NUL).
inline std::string_view textOf(const JsonValue& v) {
  return {v.GetString(), v.GetStringLength()};
}

// Finds the entry of a table of keys (each with a .key) by its key. A small open-addressed hash
// of the keys, built once, so that a look-up compares one key or two, not the whole table.
template <class Entry, std::size_t N>
class KeyIndex {
  static_assert(N < 255);

 public:
  explicit KeyIndex(const Entry (&table)[N]) : table_(table) {
    for (std::size_t i = 0; i < N; ++i) {
      std::size_t s = slotOf(table[i].key);
      while (slots_[s] != 0) s = (s + 1) & (kSlots - 1);
      slots_[s] = static_cast<std::uint8_t>(i + 1);
    }
  }

  // The entry for key k, or null.
  const Entry* find(std::string_view k) const {
    if (k.empty()) return nullptr;
    for (std::size_t s = slotOf(k); slots_[s] != 0; s = (s + 1) & (kSlots - 1))
      if (const Entry& e = table_[slots_[s] - 1]; e.key == k) return &e;
    return nullptr;
  }

 private:
  // At least four slots a key, a power of two so that a slot is a mask away.
  static constexpr std::size_t kSlots = std::bit_ceil(4 * N);
  static std::size_t slotOf(std::string_view k) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(k[i]); };
    return (k.size() * 7 + byte(0) * 31 + byte(k.size() / 2) * 61 + byte(k.size() - 1) * 131) &
           (kSlots - 1);
  }
  const Entry* table_;
  std::array<std::uint8_t, kSlots> slots_{};
};

}  // namespace roleta
