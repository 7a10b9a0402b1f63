// The store reader on any bytes: it takes a store or refuses it, and never crashes. What it takes
// is an object that writes back as JSON and reads back the same, and every text in it comes to a
// field cut on a character boundary, no longer than the field takes, in valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/store.hpp"
#include "app/utf8.hpp"

namespace {

constexpr int kFieldChars = 16;

int characters(std::string_view s) {
  int n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<nlohmann::json> values = roleta::parseStoreFile(bytes);
  if (!values) return 0;
  if (!values->is_object()) std::abort();
  if (roleta::parseStoreFile(values->dump()) != values) std::abort();

  roleta::MemoryStoreBackend disk;
  disk.files["fuzzed"] = *values;
  roleta::StoreRegistry stores(disk);
  const roleta::LocalStore& store = stores.open("fuzzed");
  for (const auto& [key, value] : values->items()) {
    const std::string_view shown = store.text(key, kFieldChars);
    if (shown.empty()) continue;
    const std::string_view whole = value.get_ref<const std::string&>();
    if (!whole.starts_with(shown) || characters(shown) > kFieldChars || !roleta::validUtf8(shown))
      std::abort();
    if (shown.size() < whole.size() && characters(shown) != kFieldChars) std::abort();
  }
  return 0;
}
