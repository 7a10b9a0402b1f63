// The file store: one JSON file a store in the data folder, every call through the file layer.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <limits>

#include "app/file_layer.hpp"
#include "app/store.hpp"

namespace roleta {

namespace {

std::string reason() {
  return std::strerror(errno);
}

// A descriptor closed through the file layer when it goes.
class Descriptor {
 public:
  Descriptor(FileLayer& files, int fd) : files_(files), fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) files_.close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes it now, for a caller that needs to know whether closing worked.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return files_.close(fd);
  }

 private:
  FileLayer& files_;
  int fd_;
};

// A save's temporary file, removed when it goes unless it has become the store file.
struct Temporary {
  ~Temporary() {
    if (!renamed) files.unlinkAt(folder, name);
  }
  FileLayer& files;
  int folder;
  std::string name;
  bool renamed = false;
};

// Empty when the whole file was read into `bytes`, else why not.
std::string readStoreFile(FileLayer& files, int fd, std::string& bytes) {
  struct stat st {};
  if (files.fstat(fd, st) != 0) return reason();
  if (!S_ISREG(st.st_mode)) return "not a plain file";
  const std::string tooLarge =
      "larger than any store file (" + std::to_string(FileStoreBackend::kMaxFileBytes) + " bytes)";
  if (static_cast<std::uint64_t>(st.st_size) > FileStoreBackend::kMaxFileBytes) return tooLarge;
  char buf[8192];
  for (;;) {
    const ssize_t n = files.read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return reason();
    if (n == 0) return {};
    bytes.append(buf, static_cast<size_t>(n));
    if (bytes.size() > FileStoreBackend::kMaxFileBytes) return tooLarge;
  }
}

bool writeWhole(FileLayer& files, int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = files.write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

FileStoreBackend::FileStoreBackend(std::filesystem::path dir)
    : FileStoreBackend(std::move(dir), systemFiles()) {}

FileStoreBackend::FileStoreBackend(std::filesystem::path dir, FileLayer& files)
    : dir_(std::move(dir)), files_(files) {
  files_.makeFolders(dir_.string());
  lockAndTidy();
}

FileStoreBackend::~FileStoreBackend() {
  if (lockFd_ >= 0) files_.close(lockFd_);
}

bool FileStoreBackend::validName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

void FileStoreBackend::lockAndTidy() {
  Descriptor folder(files_, files_.openFolder(dir_.string()));
  if (folder.get() < 0) return;  // the saves say what is wrong with the folder
  int fd = files_.openAt(folder.get(), kLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fd = files_.openAt(folder.get(), kLockFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  lockFd_ = fd;
  if (files_.lock(fd, LOCK_EX | LOCK_NB) == 0) {
    // No other game runs on this folder: whatever temporary file is here, nobody is writing it.
    for (const std::string& name : files_.list(folder.get()))
      if (name.find(kTemporaryMark) != std::string::npos) files_.unlinkAt(folder.get(), name);
  } else if (errno == EWOULDBLOCK) {
    std::cerr << "roleta: another game is using the data folder " << dir_.string()
              << "; this one plays on, and the saves of both stay whole\n";
  }
  // Shared from here on, so games started later see this one. Another game holds it exclusively
  // only while it tidies at its start, so this waits a moment at most.
  files_.lock(fd, LOCK_SH);
}

bool FileStoreBackend::moveAside(int folder, const std::string& name, const std::string& why) {
  const std::string file = fileOf(name);
  const std::string prefix = file + ".bad-";
  // One past the highest number in use; renaming never replaces, so a file that appears in the
  // meantime only moves this one to the next number.
  std::uint64_t next = 1;
  for (const std::string& entry : files_.list(folder)) {
    if (!entry.starts_with(prefix)) continue;
    std::uint64_t n = 0;
    const char* end = entry.data() + entry.size();
    auto [at, ec] = std::from_chars(entry.data() + prefix.size(), end, n);
    if (ec == std::errc() && at == end && n < std::numeric_limits<std::uint64_t>::max())
      next = std::max(next, n + 1);
  }
  for (int attempt = 0; attempt < 100; ++attempt, ++next) {
    const std::string aside = prefix + std::to_string(next);
    int moved = files_.renameNoReplace(folder, file, aside);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without such renames: a new link never replaces a file either.
      moved = files_.linkAt(folder, file, aside);
      if (moved == 0 && files_.unlinkAt(folder, file) != 0) {
        const int e = errno;
        files_.unlinkAt(folder, aside);
        errno = e;
        moved = -1;
      }
    }
    if (moved == 0) {
      notMoved_.erase(name);
      std::cerr << "roleta: unreadable store file " << pathOf(file) << " (" << why
                << ") moved aside to " << pathOf(aside) << "; that store starts empty\n";
      return true;
    }
    if (errno != EEXIST) break;
  }
  std::cerr << "roleta: unreadable store file " << pathOf(file) << " (" << why
            << ") could not be moved aside (" << reason()
            << "); that store starts empty and is not saved over it\n";
  notMoved_.emplace(name, why);
  return false;
}

std::optional<nlohmann::json> FileStoreBackend::load(const std::string& name) {
  if (!validName(name)) return std::nullopt;
  Descriptor folder(files_, files_.openFolder(dir_.string()));
  if (folder.get() < 0) return std::nullopt;
  // Never through a link, and never waiting on something that is not a file.
  Descriptor fd(files_, files_.openAt(folder.get(), fileOf(name),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  std::string why;
  std::string bytes;
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    why = errno == ELOOP ? "a link, not a file" : reason();
  } else {
    why = readStoreFile(files_, fd.get(), bytes);
  }
  if (why.empty())
    if (auto values = parseStoreFile(bytes, &why)) return values;
  moveAside(folder.get(), name, why);
  return std::nullopt;
}

WriteResult FileStoreBackend::save(const std::string& name, const nlohmann::json& values) {
  if (!validName(name)) return {false, "no store can be named " + name};
  const std::string file = fileOf(name);
  const auto failed = [&](const std::string& where, const char* step) {
    return WriteResult{false, where + ": " + step + ": " + reason()};
  };
  std::string data;
  try {
    data = values.dump();
  } catch (const nlohmann::json::exception&) {
    return {false, pathOf(file) + ": a value is not valid UTF-8"};
  }

  int folderFd = files_.openFolder(dir_.string());
  if (folderFd < 0 && errno == ENOENT) {
    if (files_.makeFolders(dir_.string()) != 0)
      return failed(dir_.string(), "creating the data folder");
    folderFd = files_.openFolder(dir_.string());
  }
  if (folderFd < 0) return failed(dir_.string(), "opening the data folder");
  Descriptor folder(files_, folderFd);
  if (auto broken = notMoved_.find(name); broken != notMoved_.end()) {
    const std::string why = broken->second;
    if (!moveAside(folder.get(), name, why))
      return {false, pathOf(file) + ": unreadable (" + why + "), and it could not be moved aside"};
  }

  // A fresh name, created here and now: never an older file, never a link planted in the way.
  int fd = -1;
  std::string temporary;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = file + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++temporaries_);
    fd = files_.openAt(folder.get(), temporary,
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return failed(pathOf(file), "creating a temporary file");
  Temporary made{files_, folder.get(), temporary};
  Descriptor out(files_, fd);

  // The durable sequence: the new content reaches the disk before it takes the store's name, and
  // the name reaches the disk with the folder.
  if (!writeWhole(files_, out.get(), data)) return failed(pathOf(temporary), "writing");
  if (files_.fsync(out.get()) != 0) return failed(pathOf(temporary), "flushing to disk");
  if (out.close() != 0) return failed(pathOf(temporary), "closing");
  if (files_.renameAt(folder.get(), temporary, file) != 0)
    return failed(pathOf(temporary), "renaming over the store file");
  made.renamed = true;
  // Some file systems cannot flush a folder (EINVAL); the rename stands there all the same.
  if (files_.fsync(folder.get()) != 0 && errno != EINVAL)
    return failed(dir_.string(), "flushing the data folder to disk");
  return {};
}

}  // namespace roleta
