// The shipped scene.json read by the build and packed into the executable (app/scene_pack.hpp);
// empty where the build could not run its packer (the page's, built for another machine).
#pragma once

#include <string_view>

namespace roleta {

std::string_view packedScene();

}  // namespace roleta
