/*
 * Passes file requests on to POSIX calls and leaves errno for the caller to read straight after a
 * failure. A caller opens the folder first and hands its descriptor to the calls that take a name.
 * Making folders, renaming without replacing and listing do more than forward.
 */
#include "app/file_layer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace roleta {

// The error_code form reports failure without throwing, and its value is copied to errno so
// callers read it like the rest. A folder that already exists counts as success.
int FileLayer::makeFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (!ec) return 0;
  errno = ec.value();
  return -1;
}

int FileLayer::openFolder(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int FileLayer::openAt(int folder, const std::string& name, int flags, mode_t mode) {
  return ::openat(folder, name.c_str(), flags, mode);
}

ssize_t FileLayer::read(int fd, void* buf, size_t n) {
  return ::read(fd, buf, n);
}

ssize_t FileLayer::write(int fd, const void* buf, size_t n) {
  return ::write(fd, buf, n);
}

int FileLayer::fsync(int fd) {
  return ::fsync(fd);
}

int FileLayer::close(int fd) {
  return ::close(fd);
}

int FileLayer::fstat(int fd, struct stat& st) {
  return ::fstat(fd, &st);
}

int FileLayer::lock(int fd, int operation) {
  return ::flock(fd, operation);
}

int FileLayer::renameAt(int folder, const std::string& from, const std::string& to) {
  return ::renameat(folder, from.c_str(), folder, to.c_str());
}

int FileLayer::renameNoReplace(int folder, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  return ::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE);
#else
  // No such rename here (the browser's file system, where only this game writes the folder, and
  // where links cannot be made either): a look first, then the plain rename.
  struct stat st {};
  // Without following links, even a link that points nowhere counts as a taken name.
  if (::fstatat(folder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  // Only ENOENT proves the name free; after another error the rename could replace something.
  if (errno != ENOENT) return -1;
  return ::renameat(folder, from.c_str(), folder, to.c_str());
#endif
}

int FileLayer::linkAt(int folder, const std::string& from, const std::string& to) {
  return ::linkat(folder, from.c_str(), folder, to.c_str(), 0);
}

int FileLayer::unlinkAt(int folder, const std::string& name) {
  return ::unlinkat(folder, name.c_str(), 0);
}

std::vector<std::string> FileLayer::list(int folder) {
  std::vector<std::string> names;
  // The copy shares its read position with the caller's descriptor, so the listing is rewound
  // before reading.
  const int own = ::dup(folder);  // closedir closes it; the caller keeps its own
  if (own < 0) return names;
  DIR* d = ::fdopendir(own);
  // A failed fdopendir does not take the descriptor over, so it is closed here.
  if (d == nullptr) {
    ::close(own);
    return names;
  }
  ::rewinddir(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  return names;
}

FileLayer& systemFiles() {
  static FileLayer files;
  return files;
}

}  // namespace roleta
