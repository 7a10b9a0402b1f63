// What the keys do. A shell only says which key was pressed; the parts state what it does, each
// for the elements it owns: a key taps one of them, at its centre, as a finger would, or, where
// no single button does the job (an overlay closed by a tap anywhere outside it), runs the
// action that tap would. Of the
// bindings whose condition holds, the one on the topmost layer wins (Back closes the topmost
// overlay first), and among those the one bound first. A key whose tap the hit test would give
// to something else (a button under an overlay) does nothing, so a key never reaches what a
// finger could not.
#pragma once

#include <functional>
#include <vector>

namespace roleta {

class FrameView;
using Action = std::function<void()>;

enum class Key {
  Back,       // Escape, or the phone's Back key
  Space,      // spins or stops the wheel in view
  Arrow,      // left or right: the mode arrow
  Return,     // ends editing a slot's name
  Backspace,  // removes the last character of the name being edited
};

// Overlays from the topmost down; the bare screen under them all last.
enum class Layer { PrivacyNote, Menu, Picker, CustomWheel, Gift, Screen };

class KeyMap {
 public:
  struct Binding {
    Key key;
    Layer layer;
    std::function<bool()> when;
    FrameView* target;  // tapped at its centre; or, when null, act runs
    Action act;
  };

  void bind(Key key, Layer layer, std::function<bool()> when, FrameView& target);
  void bind(Key key, Layer layer, std::function<bool()> when, Action act);
  // What the key does now, or nullptr when no binding's condition holds.
  const Binding* find(Key key) const;

 private:
  std::vector<Binding> bindings_;
};

}  // namespace roleta
