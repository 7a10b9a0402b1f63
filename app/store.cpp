/*
 * Keeps named stores as JSON objects in memory and passes them to a backend to be saved. The
 * registry opens a name once; the new store loads what the backend kept, and from then on reads
 * and changes work on that copy. set() marks a store dirty and a write that succeeds clears the
 * mark, so writeAll() writes just the stores that still owe something. Failed saves are added up
 * in the registry's one WriteFailures.
 */
#include "app/store.hpp"

#include <iostream>

#include "app/utf8.hpp"

namespace roleta {

namespace {

// The stores the game writes are flat objects; anything nested deeper is not one of them, and
// refusing it keeps every later walk over the values shallow.
constexpr int kMaxDepth = 8;

}  // namespace

std::optional<nlohmann::json> parseStoreFile(std::string_view bytes, std::string* why) {
  bool tooDeep = false;
  // Once one value lies too deep this answers false for everything after it, so the parser keeps
  // none of the rest.
  const auto shallow = [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (depth > kMaxDepth) tooDeep = true;
    return !tooDeep;
  };
  nlohmann::json values = nlohmann::json::parse(bytes.begin(), bytes.end(), shallow, false);
  // Depth is tested first: a parse refused by the callback leaves no object either, and would be
  // put down to another reason.
  const char* fault = tooDeep                 ? "nested deeper than a store"
                      : values.is_discarded() ? "not JSON in UTF-8"
                      : !values.is_object()   ? "not a JSON object"
                                              : nullptr;
  if (fault == nullptr) return values;
  if (why != nullptr) *why = fault;
  return std::nullopt;
}

std::optional<nlohmann::json> MemoryStoreBackend::load(const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

WriteResult MemoryStoreBackend::save(const std::string& name, const nlohmann::json& values) {
  if (failWrites) return {false, name + ": writes are failing"};
  files[name] = values;
  return {};
}

LocalStore::LocalStore(StoreBackend& backend, std::string name, WriteFailures& failures)
    : backend_(backend), name_(std::move(name)), failures_(failures) {
  if (auto kept = backend_.load(name_)) values_ = std::move(*kept);
}

// The pointer leads into values_, so it must not be kept across erase(), forget() or a set() of
// the same key.
const nlohmann::json* LocalStore::get(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &*it;
}

std::string_view LocalStore::text(std::string_view key, int maxChars) const {
  const nlohmann::json* v = get(key);
  if (v == nullptr || !v->is_string()) return {};
  const std::string_view all = v->get_ref<const std::string&>();
  size_t end = 0;
  // With maxChars 2, "né!" takes 1 byte and then 2, so end is 3 and the "!" is never looked at.
  for (int chars = 0; end < all.size() && (maxChars <= 0 || chars < maxChars); ++chars) {
    const size_t length = utf8CharAt(all, end);
    if (length == 0) return {};
    end += length;
  }
  return all.substr(0, end);
}

void LocalStore::set(std::string_view key, nlohmann::json value) {
  values_[std::string(key)] = std::move(value);
  dirty_ = true;
  ++version_;
}

bool LocalStore::save(const nlohmann::json& values) {
  const WriteResult result = backend_.save(name_, values);
  if (result.written) return true;
  ++failures_.count;
  failures_.lastReason = "store " + name_ + ": " + result.reason;
  std::cerr << "roleta: could not save " << failures_.lastReason << '\n';
  return false;
}

void LocalStore::write() {
  // A failed write keeps the values in memory and dirty, so the next write and the shutdown try
  // again.
  dirty_ = !save(values_);
}

void LocalStore::erase() {
  values_ = nlohmann::json::object();
  ++version_;
  write();
}

void LocalStore::writeAs(const nlohmann::json& values) {
  save(values);
}

void LocalStore::forget() {
  values_ = nlohmann::json::object();
  // Left dirty, the store would be written at the shutdown and its empty object would replace what
  // the disk holds.
  dirty_ = false;
  ++version_;
}

LocalStore& StoreRegistry::open(std::string_view name) {
  auto it = open_.find(name);
  if (it != open_.end()) return *it->second;
  // Stores are held by pointer, so the reference handed out stays good as others are opened.
  auto store = std::make_unique<LocalStore>(backend_, std::string(name), failures_);
  LocalStore& ref = *store;
  open_.emplace(std::string(name), std::move(store));
  return ref;
}

void StoreRegistry::writeAll() {
  for (auto& [name, store] : open_)
    if (store->dirty()) store->write();
}

}  // namespace roleta
