/*
 * Loads the drawing module on first use and hands out the table its entry point returns, keeping
 * the pointer for later calls.
 */
#include "platform/display.hpp"

#include <dlfcn.h>

#include <stdexcept>

#include "platform/paths.hpp"

namespace roleta {

const DisplayModule& displayModule() {
  static const DisplayModule* module = nullptr;
  if (module != nullptr) return *module;
  const std::string file = displayModuleFile();
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr)
    throw std::runtime_error(std::string("cannot load the display: ") + ::dlerror());
  auto entry =
      reinterpret_cast<const DisplayModule* (*)()>(::dlsym(handle, "roleta_display_module"));
  if (entry == nullptr)
    throw std::runtime_error("cannot load the display: " + file + " has no entry point");
  // Set only after both checks have passed, so a call after a failed load tries again.
  module = entry();
  return *module;
}

}  // namespace roleta
