// Build tool: reads a scene file as the game does and writes a C++ source that defines
// packedScene() (platform/packed_scene.hpp) as its pack. A scene that does not load stops the
// build with the game's own message.
//   roleta_scene_packer SCENE.json OUT.cpp
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/json_file.hpp"
#include "app/scene.hpp"
#include "app/scene_pack.hpp"

namespace {

// The bytes as string literals of a hundred characters or so, each byte that is not plain
// printable ASCII written as three octal digits, so that no escape runs into the next byte.
std::string literalOf(std::string_view bytes) {
  std::string out = "    \"";
  std::size_t line = 0;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\' && b != '?') {
      out += c;
      ++line;
    } else {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", b);
      out += octal;
      line += 4;
    }
    if (line >= 96) {
      out += "\"\n    \"";
      line = 0;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: roleta_scene_packer SCENE.json OUT.cpp\n";
    return 2;
  }
  try {
    std::string what;
    const std::string text = roleta::readSmallFile(argv[1], roleta::kMaxSceneFileBytes, what);
    if (!what.empty()) throw roleta::SceneError(std::string(argv[1]) + ": " + what);
    const std::string packed = roleta::packScene(roleta::parseScene(text, argv[1]), text);
    // Written beside the output and renamed over it, so that a packer that fails half-way
    // leaves no half a source that the build would take for done.
    const std::string part = std::string(argv[2]) + ".part";
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << "// Made by the build (platform/scene_packer.cpp) from the shipped scene.json.\n"
           "#include \"platform/packed_scene.hpp\"\n\n"
           "// GCC and Clang take string literals far longer than the least the standard asks.\n"
           "#pragma GCC diagnostic ignored \"-Woverlength-strings\"\n\n"
           "namespace roleta {\n\n"
           "std::string_view packedScene() {\n"
           "  static constexpr char kPacked[] =\n"
        << literalOf(packed)
        << ";\n"
           "  return {kPacked, sizeof kPacked - 1};\n"
           "}\n\n"
           "}  // namespace roleta\n";
    out.close();
    std::error_code renamed;
    if (out) std::filesystem::rename(part, argv[2], renamed);
    if (!out || renamed) {
      std::filesystem::remove(part, renamed);
      std::cerr << argv[2] << ": cannot be written\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "roleta_scene_packer: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
