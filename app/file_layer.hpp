// The file system calls the file store makes, each one a virtual call, so a test can make any of
// them fail the way a full, read-only or failing disk would. Every call behaves as the system call
// it is named after: a negative result with errno set on failure. Names are always taken relative
// to an open folder, so a store only ever touches files inside its data folder.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace roleta {

class FileLayer {
 public:
  virtual ~FileLayer() = default;
  virtual int makeFolders(const std::string& path);  // with every missing parent
  virtual int openFolder(const std::string& path);
  virtual int openAt(int folder, const std::string& name, int flags, mode_t mode = 0);
  virtual ssize_t read(int fd, void* buf, size_t n);
  virtual ssize_t write(int fd, const void* buf, size_t n);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int fstat(int fd, struct stat& st);
  virtual int lock(int fd, int operation);  // flock
  virtual int renameAt(int folder, const std::string& from, const std::string& to);
  // Fails with EEXIST rather than replace a file already named `to`.
  virtual int renameNoReplace(int folder, const std::string& from, const std::string& to);
  virtual int linkAt(int folder, const std::string& from, const std::string& to);
  virtual int unlinkAt(int folder, const std::string& name);
  // The names in the folder; empty when it cannot be listed.
  virtual std::vector<std::string> list(int folder);
};

// The real file system.
FileLayer& systemFiles();

}  // namespace roleta
