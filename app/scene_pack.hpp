// The scene read ahead of time. Reading scene.json (parsing it, putting in the templates'
// copies, checking every view and look item) is most of the game's start; the build reads it
// once and packs the resulting view specs into the executable, and a start whose scene.json
// holds the very bytes the pack was made from unpacks them instead, several times quicker.
// Any other scene.json (edited, another version, a test's) is read the ordinary way, with the
// ordinary messages, so the file stays the one source of the scene.
//
// A pack says the length and a hash of the bytes it was made from; its looks are kept as CBOR
// and built into JSON the first time the drawing asks, like a look read from the file. Unpacking
// checks every count and length against what is left, so a pack that is cut short or not a pack
// is refused, never read past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/scene.hpp"

namespace roleta {

// A 64-bit hash of text, eight bytes at a time: it tells an edited scene from the one packed.
std::uint64_t sceneHash(std::string_view text);

// The pack of scene, read from text.
std::string packScene(const Scene& scene, std::string_view text);

// The scene packed from text, named file; none when packed was made from other bytes or is not
// a whole pack. The scene's looks point into packed, which must outlive it.
std::optional<Scene> unpackScene(std::string_view packed, std::string_view text,
                                 const std::string& file);

}  // namespace roleta
