#include "app/json_file.hpp"

#include <rapidjson/error/en.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace roleta {

JsonFile::JsonFile(std::string text) : text_(std::move(text)) {
  // Not RapidJSON 1.1's full-precision numbers: on a zero with a large exponent ("0e45") they
  // reach undefined behaviour. The ordinary reading is exact for numbers of up to 15 digits and
  // an exponent within 22, which is what the game's files hold, and within a few units in the
  // last place beyond.
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                              rapidjson::kParseValidateEncodingFlag;
  // RapidJSON's UTF-8 check takes a character's every byte before it looks at them, so a file
  // that ends inside a character is read up to three bytes past its end: those are NULs here.
  const size_t size = text_.size();
  text_.append(3, '\0');
  doc_.ParseInsitu<kFlags>(text_.data());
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
