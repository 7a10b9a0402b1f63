// Local stores: small named sets of named values the device keeps between runs. Opening a store
// by name returns the same store every time within a run. A write puts it on disk at once; values
// set without a write reach the disk at the orderly shutdown (writeAll). Erasing empties it in
// memory and on disk; it stays open.
//
// The core touches the disk only through StoreBackend. The file backend keeps one JSON object a
// file, replaced atomically; a file it cannot read is moved aside and the store starts empty; a
// failed write leaves the old file whole. No operation reports failure to the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace roleta {

class StoreBackend {
 public:
  virtual ~StoreBackend() = default;
  // The values kept for a store, or nothing when there are none (or they could not be read).
  virtual std::optional<nlohmann::json> load(const std::string& name) = 0;
  virtual bool save(const std::string& name, const nlohmann::json& values) = 0;
};

// Stores kept in memory only, for tests; can be told to fail writes.
class MemoryStoreBackend : public StoreBackend {
 public:
  std::optional<nlohmann::json> load(const std::string& name) override;
  bool save(const std::string& name, const nlohmann::json& values) override;
  std::map<std::string, nlohmann::json> files;
  bool failWrites = false;
};

class FileStoreBackend : public StoreBackend {
 public:
  explicit FileStoreBackend(std::filesystem::path dir);
  std::optional<nlohmann::json> load(const std::string& name) override;
  bool save(const std::string& name, const nlohmann::json& values) override;
  const std::filesystem::path& dir() const { return dir_; }
  // Store names come from the code; anything else never names a file.
  static bool validName(std::string_view name);

 private:
  std::filesystem::path fileOf(const std::string& name) const;
  void moveAside(const std::filesystem::path& file);
  std::filesystem::path dir_;
};

class LocalStore {
 public:
  LocalStore(StoreBackend& backend, std::string name);
  const std::string& name() const { return name_; }
  const nlohmann::json& values() const { return values_; }
  const nlohmann::json* get(std::string_view key) const;
  void set(std::string_view key, nlohmann::json value);
  void write();  // to disk now
  void erase();  // every value gone, in memory and on disk
  // Every value gone from memory only: the disk keeps what was last written until the next
  // write, so a run that ends before then loses nothing.
  void forget();
  // Writes these values to disk without changing what is held in memory.
  void writeAs(const nlohmann::json& values);
  bool dirty() const { return dirty_; }
  // Changes whenever the values held in memory change, so readers can keep what they read.
  std::uint64_t version() const { return version_; }

 private:
  StoreBackend& backend_;
  std::string name_;
  nlohmann::json values_ = nlohmann::json::object();
  bool dirty_ = false;
  std::uint64_t version_ = 0;
};

class StoreRegistry {
 public:
  explicit StoreRegistry(StoreBackend& backend) : backend_(backend) {}
  LocalStore& open(std::string_view name);
  // The orderly shutdown: every store with values not yet written goes to disk.
  void writeAll();

 private:
  StoreBackend& backend_;
  std::map<std::string, std::unique_ptr<LocalStore>, std::less<>> open_;
};

}  // namespace roleta
