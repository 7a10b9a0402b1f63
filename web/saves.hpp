// The saves in the browser. The data folder lives in the page's memory, mirrored into the
// browser's lasting storage (IndexedDB): the folder is loaded from there before the game starts,
// and every change the stores make to it marks the folder, so the shell copies it back once the
// game's call that made the change returns (never halfway through a save). The copy is one
// IndexedDB transaction, issued at once, so a page closed right after still keeps it, and a
// copy is either whole or not made: a store is always its old or its new content.
#pragma once

#include <functional>
#include <string>

#include "app/file_layer.hpp"

namespace roleta {

class LastingFolder : public FileLayer {
 public:
  // Mounts the folder and loads it from lasting storage, then calls ready (once).
  static void load(const std::string& dir, std::function<void()> ready);

  // The calls that change the folder mark it.
  int fsync(int fd) override;
  int renameAt(int folder, const std::string& from, const std::string& to) override;
  int renameNoReplace(int folder, const std::string& from, const std::string& to) override;
  int unlinkAt(int folder, const std::string& name) override;

  // Copies the folder to lasting storage when something changed since the last copy.
  void persist();

 private:
  bool changed_ = false;
};

}  // namespace roleta
