// The shipped scene.json read by the build and packed into the executable (app/scene_pack.hpp).
#pragma once

#include <string_view>

namespace roleta {

std::string_view packedScene();

}  // namespace roleta
