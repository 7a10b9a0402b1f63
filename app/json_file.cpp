#include "app/json_file.hpp"

#include <rapidjson/error/en.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "app/utf8.hpp"

namespace roleta {

namespace {

// Whether s is well-formed UTF-8 (app/utf8.hpp), eight bytes at a time while they are ASCII.
bool isUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (s.size() - i >= 8) {
      std::uint64_t eight;
      std::memcpy(&eight, s.data() + i, 8);
      if ((eight & 0x8080808080808080u) == 0) {
        i += 8;
        continue;
      }
    }
    const size_t n = utf8CharAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The document's own handling of what the reader finds, but refusing to nest deeper than
// kMaxShallowDepth, so that RapidJSON's recursive reader recurses no deeper than that.
class Shallow {
 public:
  static constexpr int kMaxShallowDepth = 64;
  explicit Shallow(rapidjson::Document& doc) : d_(doc) {}
  bool Null() { return d_.Null(); }
  bool Bool(bool b) { return d_.Bool(b); }
  bool Int(int i) { return d_.Int(i); }
  bool Uint(unsigned u) { return d_.Uint(u); }
  bool Int64(std::int64_t i) { return d_.Int64(i); }
  bool Uint64(std::uint64_t u) { return d_.Uint64(u); }
  bool Double(double n) { return d_.Double(n); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) {
    return d_.RawNumber(s, n, copy);
  }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return d_.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return d_.Key(s, n, copy); }
  bool StartObject() { return ++depth_ <= kMaxShallowDepth && d_.StartObject(); }
  bool EndObject(rapidjson::SizeType n) { return --depth_, d_.EndObject(n); }
  bool StartArray() { return ++depth_ <= kMaxShallowDepth && d_.StartArray(); }
  bool EndArray(rapidjson::SizeType n) { return --depth_, d_.EndArray(n); }

 private:
  rapidjson::Document& d_;
  int depth_ = 0;
};

// Reads a well-formed document that nests at most kMaxShallowDepth deep, in place, with
// RapidJSON's recursive reader, which is quicker than its iterative one; false for any other,
// with the document left as it was (but for memory taken from its allocator).
bool readShallow(rapidjson::Document& doc, char* text) {
  bool read = false;
  auto parse = [&](rapidjson::Document& d) {
    Shallow handler(d);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream in(text);
    read = !reader.Parse<rapidjson::kParseInsituFlag>(in, handler).IsError();
    return read;
  };
  doc.Populate(parse);
  return read;
}

}  // namespace

JsonFile::JsonFile(std::string text) : text_(std::move(text)) {
  // Not RapidJSON 1.1's full-precision numbers: on a zero with a large exponent ("0e45") they
  // reach undefined behaviour. The ordinary reading is exact for numbers of up to 15 digits and
  // an exponent within 22, which is what the game's files hold, and within a few units in the
  // last place beyond.
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag;
  // RapidJSON's UTF-8 check takes a character's every byte before it looks at them, so a file
  // that ends inside a character is read up to three bytes past its end: those are NULs here.
  const size_t size = text_.size();
  text_.append(kJsonPadding, '\0');
  // A file that is valid UTF-8 throughout needs no check of each string as it is read, which
  // costs RapidJSON several times what one pass over the bytes does; any other file is read
  // with the check, which says where the fault lies.
  if (isUtf8(std::string_view(text_).substr(0, size))) {
    // Reading in place changes the text, so the quick reading reads a copy, which the document
    // keeps when it succeeds; else the text itself is read the ordinary way, which says what
    // is wrong, or reads a file that nests deeper.
    copy_ = text_;
    if (readShallow(doc_, copy_.data())) {
      std::string().swap(text_);
      return;
    }
    std::string().swap(copy_);
    doc_.ParseInsitu<kFlags>(text_.data());
  } else {
    doc_.ParseInsitu<kFlags | rapidjson::kParseValidateEncodingFlag>(text_.data());
  }
  if (!doc_.HasParseError()) return;
  // Line and column of the fault. Parsing in place has changed the text only before the fault,
  // and never a line break.
  const size_t at = std::min(doc_.GetErrorOffset(), size);
  const std::string_view before = std::string_view(text_).substr(0, at);
  const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  const size_t lineStart = before.rfind('\n');
  const size_t column = at - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
  std::string why = rapidjson::GetParseError_En(doc_.GetParseError());
  if (!why.empty() && why.back() == '.') why.pop_back();
  if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  what_ = "malformed JSON at line " + std::to_string(line) + ", column " + std::to_string(column) +
          ": " + why;
}

std::string readSmallFile(const std::string& file, std::size_t maxBytes, std::string& what) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) {
    what = "cannot be read";
    return {};
  }
  // Read in one piece when the size is known (a plain file), else a chunk at a time.
  std::string bytes;
  if (const std::streamoff size = in.tellg(); size >= 0) {
    if (static_cast<std::size_t>(size) > maxBytes) {
      what = "is larger than " + std::to_string(maxBytes >> 20) + " MiB";
      return {};
    }
    // With room for the few bytes a reader adds at the end (JsonFile), so that they cost no
    // second buffer and no copy.
    bytes.reserve(static_cast<std::size_t>(size) + kJsonPadding);
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
  }
  char chunk[1 << 14];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > maxBytes) {
      what = "is larger than " + std::to_string(maxBytes >> 20) + " MiB";
      return {};
    }
  }
  if (in.bad()) what = "cannot be read";
  return bytes;
}

}  // namespace roleta
