/*
 * Keeps the bindings in the order they were made and picks one by layer, then by that order.
 */
#include "app/keys.hpp"

namespace roleta {

void KeyMap::bind(Key key, Layer layer, std::function<bool()> when, FrameView& target) {
  bindings_.push_back({key, layer, std::move(when), &target, nullptr});
}

void KeyMap::bind(Key key, Layer layer, std::function<bool()> when, Action act) {
  bindings_.push_back({key, layer, std::move(when), nullptr, std::move(act)});
}

const KeyMap::Binding* KeyMap::find(Key key) const {
  const Binding* best = nullptr;
  // The strict < leaves a tie to the earlier binding; when() is asked last, only of a binding that
  // would beat the best so far.
  for (const Binding& b : bindings_)
    if (b.key == key && (best == nullptr || b.layer < best->layer) && b.when()) best = &b;
  return best;
}

}  // namespace roleta
