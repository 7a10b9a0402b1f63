// Reads one of the game's own JSON files (the scene, the texts) for the loaders. They use RapidJSON
// rather than the nlohmann-json of the rest of the game: the scene is read on every start, and
// RapidJSON reads it several times faster and keeps no recursion that a deeply nested file could
// drive into the stack. A file is at most a given size and holds valid UTF-8 only; a number too
// big for a double is an error, never infinity; what is wrong comes back as one line of our own
// words, never a library's exception.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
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
  std::string text_;  // the document's strings point into it
  rapidjson::Document doc_;
  std::string what_;
};

// The bytes of a file of at most maxBytes; what is set when it cannot be read or is larger.
std::string readSmallFile(const std::string& file, std::size_t maxBytes, std::string& what);

// A string value as a view of its bytes (a JSON string may hold a NUL).
inline std::string_view textOf(const JsonValue& v) {
  return {v.GetString(), v.GetStringLength()};
}

// The entry of a table of keys (each with a .key) for key k, or null. Tables are short; the first
// letter is compared before the rest, as most keys differ there.
template <class Entry, std::size_t N>
const Entry* entryFor(const Entry (&table)[N], std::string_view k) {
  for (const Entry& e : table)
    if (e.key.size() == k.size() && !k.empty() && e.key[0] == k[0] && e.key == k) return &e;
  return nullptr;
}

}  // namespace roleta
