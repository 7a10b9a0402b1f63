/*
 * Turns many file changes into few copies: the overridden calls set one shared flag and pass the
 * work to FileLayer, and persist() asks the page for a copy only if that flag is set.
 */
#include "web/saves.hpp"

#include <utility>

extern "C" {
// web/page.js
void page_saves_load(const char* dir, void (*ready)(void*), void* arg);
void page_saves_persist();
}

namespace roleta {

void LastingFolder::load(const std::string& dir, std::function<void()> ready) {
  // On the heap, so it outlives this call if the page runs the callback later; the captureless
  // lambda gets it through arg and frees it, so a second call would use freed memory.
  auto* pending = new std::function<void()>(std::move(ready));
  page_saves_load(
      dir.c_str(),
      [](void* arg) {
        auto* f = static_cast<std::function<void()>*>(arg);
        (*f)();
        delete f;
      },
      pending);
}

int LastingFolder::fsync(int fd) {
  // Set before the result is known, so a failed call also leads to a copy.
  changed_ = true;
  return FileLayer::fsync(fd);
}

int LastingFolder::renameAt(int folder, const std::string& from, const std::string& to) {
  changed_ = true;
  return FileLayer::renameAt(folder, from, to);
}

int LastingFolder::renameNoReplace(int folder, const std::string& from, const std::string& to) {
  changed_ = true;
  return FileLayer::renameNoReplace(folder, from, to);
}

int LastingFolder::unlinkAt(int folder, const std::string& name) {
  changed_ = true;
  return FileLayer::unlinkAt(folder, name);
}

void LastingFolder::persist() {
  if (!changed_) return;
  // A save's fsync and rename thus cost one copy, and a second persist() returns at once.
  changed_ = false;
  page_saves_persist();
}

}  // namespace roleta
