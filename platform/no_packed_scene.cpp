// Where the build cannot run its scene packer (the page, built for another machine), the scene
// is read from its file at every start.
#include "platform/packed_scene.hpp"

namespace roleta {

std::string_view packedScene() {
  return {};
}

}  // namespace roleta
