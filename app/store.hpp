// Local stores: small named sets of named values the device keeps between runs. Opening a store
// by name returns the same store every time within a run. A write puts it on disk at once; values
// set without a write reach the disk at the orderly shutdown (writeAll). Erasing empties it in
// memory and on disk; it stays open.
//
// The core touches the disk only through StoreBackend. The file backend keeps one JSON object a
// file, replaced atomically; a file it cannot read is moved aside and the store starts empty; a
// failed write leaves the old file whole. The game is never stopped by a failed write: it prints
// one line naming the store and the reason, keeps the values in memory and tries again at the
// store's next write and at the shutdown. The registry counts the failures, so a shell can tell
// the players once that something could not be saved.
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

class FileLayer;

// What became of one write.
struct WriteResult {
  bool written = true;
  std::string reason;  // when not written: the file, the step and the system's reason
};

class StoreBackend {
 public:
  virtual ~StoreBackend() = default;
  // The values kept for a store, or nothing when there are none (or they could not be read).
  virtual std::optional<nlohmann::json> load(const std::string& name) = 0;
  virtual WriteResult save(const std::string& name, const nlohmann::json& values) = 0;
};

// Stores kept in memory only, for tests; can be told to fail writes.
class MemoryStoreBackend : public StoreBackend {
 public:
  std::optional<nlohmann::json> load(const std::string& name) override;
  WriteResult save(const std::string& name, const nlohmann::json& values) override;
  std::map<std::string, nlohmann::json> files;
  bool failWrites = false;
};

// The values of a store file's bytes, or nothing when they are not a store: not JSON, not UTF-8,
// not an object, or nested deeper than any store the game writes. `why` says which.
std::optional<nlohmann::json> parseStoreFile(std::string_view bytes, std::string* why = nullptr);

// One file a store in a data folder. Saves write a fresh temporary file (a unique name, created
// exclusively, never through a link), flush it, rename it over the store file and flush the
// folder, so a store file is always either its old or its new content. Every game on a folder
// holds a shared lock on its lock file; a game that finds none held takes it exclusively first
// and removes the temporary files that earlier runs left, so no running game's half-written file
// is ever removed under it. A game that finds the folder in use says so on standard error and
// plays on. Broken files are moved aside under a name no other file has.
class FileStoreBackend : public StoreBackend {
 public:
  explicit FileStoreBackend(std::filesystem::path dir);
  FileStoreBackend(std::filesystem::path dir, FileLayer& files);
  ~FileStoreBackend() override;
  FileStoreBackend(const FileStoreBackend&) = delete;
  FileStoreBackend& operator=(const FileStoreBackend&) = delete;

  std::optional<nlohmann::json> load(const std::string& name) override;
  WriteResult save(const std::string& name, const nlohmann::json& values) override;
  const std::filesystem::path& dir() const { return dir_; }
  // Store names come from the code; anything else never names a file.
  static bool validName(std::string_view name);
  // A store file larger than this is not one the game wrote: it is moved aside unread, so a
  // huge file never stalls the start.
  static constexpr size_t kMaxFileBytes = 1 << 20;
  static constexpr const char* kLockFile = "roleta.lock";
  // A save's temporary file is NAME.json.tmp-PID-N (earlier games used NAME.json.tmp): a name in
  // the data folder with this mark in it is a temporary file.
  static constexpr std::string_view kTemporaryMark = ".json.tmp";

 private:
  void lockAndTidy();
  bool moveAside(int folder, const std::string& name, const std::string& why);
  std::string fileOf(const std::string& name) const { return name + ".json"; }
  std::string pathOf(const std::string& file) const { return (dir_ / file).string(); }
  std::filesystem::path dir_;
  FileLayer& files_;
  int lockFd_ = -1;
  std::uint64_t temporaries_ = 0;                // temporary files made by this game so far
  std::map<std::string, std::string> notMoved_;  // stores whose broken file is in the way: why
};

// Writes that failed since the start: what a shell reads to show its "could not save" notice.
struct WriteFailures {
  std::uint64_t count = 0;
  std::string lastReason;  // the store, the file, the step and the system's reason
};

class LocalStore {
 public:
  LocalStore(StoreBackend& backend, std::string name, WriteFailures& failures);
  const std::string& name() const { return name_; }
  const nlohmann::json& values() const { return values_; }
  const nlohmann::json* get(std::string_view key) const;
  // The text kept under `key`, cut to at most `maxChars` characters (0: no limit) on a character
  // boundary; empty when there is none, it is no text, or what would be shown of it is not valid
  // UTF-8. Only the part shown is walked, so a huge text costs what a short one does.
  std::string_view text(std::string_view key, int maxChars) const;
  void set(std::string_view key, nlohmann::json value);
  void write();  // to disk now
  void erase();  // every value gone, in memory and on disk
  // Every value gone from memory only: the disk keeps what was last written until the next
  // write, so a run that ends before then loses nothing.
  void forget();
  // Writes these values to disk without changing what is held in memory.
  void writeAs(const nlohmann::json& values);
  // Values held in memory that are not on disk: set since the last write, or its write failed.
  bool dirty() const { return dirty_; }
  // Changes whenever the values held in memory change, so readers can keep what they read.
  std::uint64_t version() const { return version_; }

 private:
  bool save(const nlohmann::json& values);
  StoreBackend& backend_;
  std::string name_;
  WriteFailures& failures_;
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
  const WriteFailures& writeFailures() const { return failures_; }

 private:
  StoreBackend& backend_;
  WriteFailures failures_;
  std::map<std::string, std::unique_ptr<LocalStore>, std::less<>> open_;
};

}  // namespace roleta
