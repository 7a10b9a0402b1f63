/*
 * Checks the items of a view's look and reports the first fault as one line of text. Each item is
 * walked twice: keysOf matches its members to rows of kItemKeys and settles its kind, then
 * checkItem runs each row's check on the value. The checks throw Fault, which checkLookItem
 * catches and turns into text with the item's number. Paths to texts and views are only collected
 * in LookRefs here, not looked up.
 */
#include "app/look_items.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "app/texts.hpp"

namespace roleta {

namespace {

constexpr std::size_t kMaxLookItems = 10'000;
constexpr std::size_t kMaxRefBytes = 200;

// For limits in messages: std::to_string of a double would add six decimals, as in "100.000000".
std::string whole(double n) {
  return std::to_string(static_cast<long long>(n));
}

// Carries a message from a check up to checkLookItem. It does not derive from std::exception, so
// only a handler for Fault itself, or a catch-all, stops it.
struct Fault {
  std::string what;
};

[[noreturn]] void fail(std::string_view key, const std::string& what) {
  throw Fault{"'" + std::string(key) + "' " + what};
}

bool isNumber(const JsonValue& v) {
  // The type is tested first because GetDouble may only be called on a number. The limit itself is
  // allowed, on both sides of 0.
  return v.IsNumber() && std::abs(v.GetDouble()) <= kMaxCoordinate;
}

double number(const JsonValue& v, std::string_view key) {
  if (!isNumber(v)) fail(key, "must be a number within " + whole(kMaxCoordinate) + " of 0");
  return v.GetDouble();
}

void positive(const JsonValue& v, std::string_view key) {
  // number() runs first, so a wrong type or a value out of range is reported as such, and only
  // then the sign.
  if (!(number(v, key) > 0)) fail(key, "must be more than 0");
}

void notNegative(const JsonValue& v, std::string_view key) {
  if (!(number(v, key) >= 0)) fail(key, "must be 0 or more");
}

// A list of least to most (at most 6) numbers; returns them.
struct Numbers {
  double n[6] = {};
  std::size_t size = 0;
  double operator[](std::size_t i) const { return n[i]; }
};

Numbers numbers(const JsonValue& v, std::string_view key, std::size_t least, std::size_t most,
                const char* form) {
  // This bound also protects the fixed array in Numbers: most must not exceed 6, or the loop below
  // would write past its end.
  if (!v.IsArray() || v.Size() < least || v.Size() > most)
    fail(key, std::string("must be ") + form);
  Numbers out;
  for (const JsonValue& n : v.GetArray()) {
    if (!isNumber(n))
      fail(key,
           std::string("must be ") + form + ", numbers within " + whole(kMaxCoordinate) + " of 0");
    // size ends as the count given, which is how the wedge check tells five numbers from six.
    out.n[out.size++] = n.GetDouble();
  }
  return out;
}

void box(const JsonValue& v, std::string_view key) {
  const auto b = numbers(v, key, 4, 4, "[x, y, width, height]");
  // Only the width and height are limited in sign; x and y may be negative.
  if (!(b[2] > 0 && b[3] > 0)) fail(key, "must have a width and a height of more than 0");
}

bool isColour(const JsonValue& v) {
  if (!v.IsString()) return false;
  const std::string_view s = textOf(v);
  // Seven or nine characters are '#' and six or eight hex digits: "#ff8800" passes, "#f80" does
  // not. The size is tested first, so s[0] exists.
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  for (char c : s.substr(1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

void colour(const JsonValue& v, std::string_view key) {
  if (!isColour(v)) fail(key, "must be a colour, \"#rrggbb\" or \"#rrggbbaa\"");
}

void paint(const JsonValue& v, std::string_view key) {
  if (isColour(v)) return;
  const char* form = "must be a colour or a gradient ({\"linear\" or \"radial\", \"colors\"})";
  if (!v.IsObject()) fail(key, form);
  // Counts linear and radial together, so that a gradient with both, or with neither, fails the
  // test for exactly one at the end.
  int lines = 0;
  bool colours = false;
  for (const auto& m : v.GetObject()) {
    const std::string_view k = textOf(m.name);
    if (k == "linear") {
      numbers(m.value, k, 4, 4, "[x0, y0, x1, y1]");
      ++lines;
    } else if (k == "radial") {
      // Faults inside a gradient name the inner key, such as 'radial', rather than the 'fill' or
      // 'stroke' that holds it.
      if (!(numbers(m.value, k, 3, 3, "[cx, cy, r]")[2] > 0))
        fail(k, "must have a radius of more than 0");
      ++lines;
    } else if (k == "colors") {
      if (!m.value.IsArray() || m.value.Empty() || m.value.Size() > kMaxGradientColours)
        fail(k, "must be a list of 1 to " + std::to_string(kMaxGradientColours) + " colours");
      for (const JsonValue& c : m.value.GetArray()) colour(c, k);
      colours = true;
    } else {
      fail(key, form);
    }
  }
  if (lines != 1 || !colours) fail(key, form);
}

void flag(const JsonValue& v, std::string_view key) {
  if (!v.IsBool()) fail(key, "must be true or false");
}

void oneOf(const JsonValue& v, std::string_view key, std::initializer_list<std::string_view> words,
           const char* form) {
  if (v.IsString())
    for (std::string_view w : words)
      if (textOf(v) == w) return;
  // Reached by a value that is no string as well as by an unknown word.
  fail(key, std::string("must be ") + form);
}

void text(const JsonValue& v, std::string_view key) {
  // The length is in bytes, so letters outside ASCII count more than once. An empty text is
  // allowed, unlike an empty path in ref().
  if (!v.IsString() || v.GetStringLength() > kMaxTextBytes)
    fail(key, "must be a text of at most " + std::to_string(kMaxTextBytes) + " bytes");
}

void ref(const JsonValue& v, std::string_view key) {
  if (!v.IsString() || v.GetStringLength() == 0 || v.GetStringLength() > kMaxRefBytes)
    fail(key, "must be a path of 1 to " + std::to_string(kMaxRefBytes) + " bytes");
}

// The kind of an item is the one of these keys it has.
enum Kind : unsigned { Rect = 1, Circle = 2, Wedge = 4, Poly = 8, Text = 16 };
// Each kind is one bit, so a key's row can allow several kinds and checkItem tests them with a
// single &.
constexpr unsigned kShapes = Rect | Circle | Wedge | Poly;
constexpr unsigned kAll = kShapes | Text;

struct ItemCheck {
  int frames;  // of the view
  int item;
  // Owned by the caller; the checks for 'textRef' and 'while' append to it.
  LookRefs& refs;
};

using Check = void (*)(const JsonValue& v, std::string_view key, ItemCheck& c);

struct ItemKey {
  std::string_view key;
  unsigned kinds;  // the kinds it may be given on
  Check check;
};

// One row a key: its name, the kinds it may be given on, and the check of its value. A row's
// position is its bit in ItemKeys::given, so there can be at most 64 rows. A new key that decides
// an item's kind needs an entry in kKindKeys as well.
constexpr ItemKey kItemKeys[] = {
    {"rect", Rect, [](const JsonValue& v, std::string_view k, ItemCheck&) { box(v, k); }},
    {"circle", Circle,
     [](const JsonValue& v, std::string_view k, ItemCheck&) {
       if (!(numbers(v, k, 3, 3, "[cx, cy, r]")[2] > 0))
         fail(k, "must have a radius of more than 0");
     }},
    {"wedge", Wedge,
     [](const JsonValue& v, std::string_view k, ItemCheck&) {
       const auto w = numbers(v, k, 5, 6, "[cx, cy, r, fromDeg, toDeg] or with innerR");
       // w[5] counts only when six numbers were given. [0, 0, 100, 0, 30, 40] passes as a ring
       // piece; an innerR of 100 would fail, as it must stay below r.
       if (!(w[2] > 0 && w[3] < w[4] && (w.size < 6 || (w[5] >= 0 && w[5] < w[2]))))
         fail(k, "must have r > 0, fromDeg < toDeg and 0 <= innerR < r");
     }},
    {"poly", Poly,
     [](const JsonValue& v, std::string_view k, ItemCheck&) {
       if (!v.IsArray() || v.Size() < 3 || v.Size() > kMaxPolyPoints)
         fail(k, "must be a list of 3 to " + std::to_string(kMaxPolyPoints) + " points");
       for (const JsonValue& p : v.GetArray()) numbers(p, k, 2, 2, "a list of [x, y] points");
     }},
    {"text", Text, [](const JsonValue& v, std::string_view k, ItemCheck&) { text(v, k); }},
    {"textRef", Text,
     [](const JsonValue& v, std::string_view k, ItemCheck& c) {
       ref(v, k);
       // Recorded as soon as the path itself passes, so refs can hold entries of an item that
       // fails on a later key.
       c.refs.texts.push_back({c.item, std::string(textOf(v))});
     }},
    {"field", Text,
     [](const JsonValue& v, std::string_view k, ItemCheck&) {
       // The key's presence alone makes the item a field, so false is refused rather than taken as
       // "not a field".
       if (!v.IsTrue()) fail(k, "must be true");
     }},
    {"frames", kAll,
     [](const JsonValue& v, std::string_view k, ItemCheck& c) {
       auto frame = [&](const JsonValue& f) {
         // Frames count from 1: in a view of 3 frames, 1 to 3 pass and 0 and 4 fail. IsInt also
         // refuses 2.0, which is read as a double.
         if (!f.IsInt() || f.GetInt() < 1 || f.GetInt() > c.frames)
           fail(k, "names a frame the view does not have");
       };
       // A single frame may stand without a list.
       if (!v.IsArray()) return frame(v);
       if (v.Empty()) fail(k, "must name at least one frame");
       for (const JsonValue& f : v.GetArray()) frame(f);
     }},
    {"rotate", kAll, [](const JsonValue& v, std::string_view k, ItemCheck&) { number(v, k); }},
    {"still", kAll, [](const JsonValue& v, std::string_view k, ItemCheck&) { flag(v, k); }},
    {"while", kAll,
     [](const JsonValue& v, std::string_view k, ItemCheck& c) {
       ref(v, k);
       c.refs.views.push_back({c.item, std::string(textOf(v))});
     }},
    {"fill", kShapes, [](const JsonValue& v, std::string_view k, ItemCheck&) { paint(v, k); }},
    {"stroke", kShapes, [](const JsonValue& v, std::string_view k, ItemCheck&) { paint(v, k); }},
    {"strokeWidth", kShapes,
     [](const JsonValue& v, std::string_view k, ItemCheck&) { positive(v, k); }},
    {"blur", kShapes,
     [](const JsonValue& v, std::string_view k, ItemCheck&) { notNegative(v, k); }},
    {"radius", Rect, [](const JsonValue& v, std::string_view k, ItemCheck&) { notNegative(v, k); }},
    {"box", Text, [](const JsonValue& v, std::string_view k, ItemCheck&) { box(v, k); }},
    {"size", Text, [](const JsonValue& v, std::string_view k, ItemCheck&) { positive(v, k); }},
    {"color", Text, [](const JsonValue& v, std::string_view k, ItemCheck&) { colour(v, k); }},
    {"font", Text,
     [](const JsonValue& v, std::string_view k, ItemCheck&) {
       oneOf(v, k, {"body", "title", "emoji"}, "\"body\", \"title\" or \"emoji\"");
     }},
    {"align", Text,
     [](const JsonValue& v, std::string_view k, ItemCheck&) {
       oneOf(v, k, {"center", "left", "right"}, "\"center\", \"left\" or \"right\"");
     }},
    {"valign", Text,
     [](const JsonValue& v, std::string_view k, ItemCheck&) {
       oneOf(v, k, {"middle", "top", "bottom"}, "\"middle\", \"top\" or \"bottom\"");
     }},
    {"outline", Text, [](const JsonValue& v, std::string_view k, ItemCheck&) { colour(v, k); }},
    {"outlineWidth", Text,
     [](const JsonValue& v, std::string_view k, ItemCheck&) { positive(v, k); }},
    {"shadow", Text, [](const JsonValue& v, std::string_view k, ItemCheck&) { colour(v, k); }},
    {"shadowOffset", Text,
     [](const JsonValue& v, std::string_view k, ItemCheck&) { numbers(v, k, 2, 2, "[dx, dy]"); }},
    {"shadowBlur", Text,
     [](const JsonValue& v, std::string_view k, ItemCheck&) { notNegative(v, k); }},
    {"upright", Text, [](const JsonValue& v, std::string_view k, ItemCheck&) { flag(v, k); }},
};

// Where "box" is among the keys.
constexpr std::size_t boxKey = [] {
  // Runs at compile time, so the index follows the table when rows move, and a table without "box"
  // does not compile.
  std::size_t i = 0;
  while (kItemKeys[i].key != "box") ++i;
  return i;
}();

// The keys that say an item's kind.
struct KindKey {
  std::string_view key;
  Kind kind;
};
// Three keys lead to Text, but each counts as a kind of its own in keysOf, so an item with both
// 'text' and 'field' is refused.
constexpr KindKey kKindKeys[] = {{"rect", Rect}, {"circle", Circle}, {"wedge", Wedge},
                                 {"poly", Poly}, {"text", Text},     {"textRef", Text},
                                 {"field", Text}};

// An item's keys, each given once, in its order, and its kind.
struct ItemKeys {
  std::array<const ItemKey*, std::size(kItemKeys)> keys{};
  // One bit for each row of kItemKeys, set once its key has been seen.
  std::uint64_t given = 0;
  unsigned kind = 0;
};

// Settles the kind before any value is checked, because the key that decides it may come after the
// others. An unknown key, a repeated one, or a number of kind keys other than one is a Fault.
ItemKeys keysOf(const JsonValue& item) {
  // Built on the first call and shared by every later one.
  static const KeyIndex keys(kItemKeys);
  static const KeyIndex kindKeys(kKindKeys);
  static_assert(std::size(kItemKeys) <= 64);
  ItemKeys out;
  std::size_t n = 0;
  int kinds = 0;
  for (const auto& m : item.GetObject()) {
    const std::string_view k = textOf(m.name);
    const ItemKey* key = keys.find(k);
    if (key == nullptr) throw Fault{"'" + std::string(k) + "' is not a look item's key"};
    // The pointer difference is the row's index: 'circle', in the second row, gives bit 1, the
    // value 2.
    const std::uint64_t bit = std::uint64_t{1} << (key - kItemKeys);
    if ((out.given & bit) != 0) throw Fault{"'" + std::string(k) + "' is given twice"};
    out.given |= bit;
    // Cannot run past the array: repeats are refused above, so n never exceeds the number of rows.
    out.keys[n++] = key;
    if (const KindKey* kk = kindKeys.find(k)) out.kind = kk->kind, ++kinds;
  }
  if (kinds != 1) throw Fault{"must be one of rect, circle, wedge, poly, text, textRef or field"};
  return out;
}

void checkItem(const JsonValue& item, ItemCheck& c) {
  if (!item.IsObject()) throw Fault{"must be an object"};
  const ItemKeys keys = keysOf(item);
  bool painted = false;
  // Both walks visit the same unchanged object in the same order, so the i-th member belongs to
  // keys.keys[i] and needs no second look-up.
  std::size_t i = 0;
  for (const auto& m : item.GetObject()) {
    const ItemKey* key = keys.keys[i++];
    // 'radius' allows Rect (1) only, so on a circle (2) the & gives 0 and the key is refused
    // before its value is checked.
    if ((key->kinds & keys.kind) == 0)
      throw Fault{"'" + std::string(key->key) + "' does not belong on this kind of item"};
    key->check(m.value, key->key, c);
    painted = painted || key->key == "fill" || key->key == "stroke";
  }
  // Either paint is enough for a shape. Both this and the box test wait until the loop ends, since
  // keys may come in any order.
  if (keys.kind != Text && !painted) throw Fault{"draws nothing: it has no 'fill' and no 'stroke'"};
  if (keys.kind == Text && (keys.given & (std::uint64_t{1} << boxKey)) == 0)
    throw Fault{"a text needs a 'box'"};
}

}  // namespace

// Looks at the list alone, not at its items; an empty list passes.
std::string checkLookList(const JsonValue& look) {
  if (!look.IsArray()) return "'look' must be a list of items";
  if (look.Size() > kMaxLookItems)
    return "'look' has more than " + std::to_string(kMaxLookItems) + " items";
  return {};
}

// Returns an empty string when the item is right. n serves only to name the item in the message
// and in refs; frames is the highest frame that 'frames' may name.
std::string checkLookItem(const JsonValue& item, int n, int frames, LookRefs& refs) {
  ItemCheck c{frames, n, refs};
  try {
    checkItem(item, c);
  } catch (const Fault& f) {
    return "look item " + std::to_string(n) + ": " + f.what;
  }
  return {};
}

std::string checkLook(const JsonValue& look, int frames, LookRefs& refs) {
  if (std::string what = checkLookList(look); !what.empty()) return what;
  int n = 0;
  for (const JsonValue& item : look.GetArray())
    if (std::string what = checkLookItem(item, ++n, frames, refs); !what.empty()) return what;
  return {};
}

}  // namespace roleta
