/*
 * Flattens a parsed scene into bytes and rebuilds it from them. Packer and Unpacker mirror each
 * other: nothing in the bytes is tagged, so both must handle the same fields in the same order,
 * with a view's flag word telling which optional ones follow. packScene writes a header of magic,
 * source length and source hash, then the stage size, the text uses and the view tree, parents
 * before children. unpackScene compares the header first and reads on only when it matches. A
 * fault sticks in the Unpacker, so one check at the end covers every read.
 */
#include "app/scene_pack.hpp"

#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace roleta {

// Numbers are packed as the machine holds them; both the desktop and the page are little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

// Bumped whenever what a pack holds changes.
constexpr std::string_view kMagic = "roleta scene 1\n";

// Which of a view's fields a pack holds beyond those it always does.
constexpr unsigned kShown = 1u << 0, kHeld = 1u << 1, kEditable = 1u << 2, kHasHit = 1u << 3,
                   kHasText = 1u << 4, kHasX = 1u << 5, kHasY = 1u << 6, kHasRotation = 1u << 7,
                   kHasScaleX = 1u << 8, kAllFlags = (1u << 9) - 1;

class Packer {
 public:
  std::string bytes;

  // Seven bits a byte, lowest first, with the high bit set on all but the last: 300 becomes 0xAC
  // 0x02.
  void count(std::uint64_t n) {
    for (; n >= 0x80; n >>= 7) bytes.push_back(static_cast<char>(n | 0x80));
    bytes.push_back(static_cast<char>(n));
  }
  void whole(std::int64_t n) {  // zigzag, so that small negatives stay short
    // n >> 63 is all ones for a negative n and 0 otherwise, so -1 becomes 1, 1 becomes 2 and -2
    // becomes 3.
    count((static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63));
  }
  void number(double d) { bytes.append(reinterpret_cast<const char*>(&d), sizeof d); }
  void text(std::string_view s) {
    count(s.size());
    bytes.append(s);
  }

  void view(const ViewSpec& v) {
    // A number equal to its default in ViewSpec gets no flag and no bytes, and unpacking leaves
    // that default in place; a default changed there must change here too.
    const unsigned flags = (v.shown ? kShown : 0) | (v.start == Play::Hold ? kHeld : 0) |
                           (v.editable ? kEditable : 0) | (v.hit ? kHasHit : 0) |
                           (v.text ? kHasText : 0) | (v.x != 0 ? kHasX : 0) |
                           (v.y != 0 ? kHasY : 0) | (v.rotation != 0 ? kHasRotation : 0) |
                           (v.scaleX != 1 ? kHasScaleX : 0);
    count(flags);
    text(v.name);
    text(v.kind);
    text(v.path);
    whole(v.frames);
    for (const auto& [flag, d] :
         {std::pair{kHasX, v.x}, std::pair{kHasY, v.y}, std::pair{kHasRotation, v.rotation},
          std::pair{kHasScaleX, v.scaleX}})
      if (flags & flag) number(d);
    count(v.turn.size());
    for (double d : v.turn) number(d);
    count(v.on.size());
    for (int f : v.on) whole(f);
    if (v.hit)
      for (double d : {v.hit->x, v.hit->y, v.hit->w, v.hit->h}) number(d);
    if (v.text) text(*v.text);
    text(v.textRef);
    whole(v.maxChars);
    // The 0 reads back as an empty text, which leaves the look empty. A look with an empty list
    // still packs as one CBOR byte, so the two stay distinct.
    if (v.look.empty()) {
      count(0);
    } else {
      const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(v.look.items());
      text({reinterpret_cast<const char*>(cbor.data()), cbor.size()});
    }
    count(v.children.size());
    for (const ViewSpec& c : v.children) view(c);
  }
};

// Reads a pack front to back. A fault (a length past the end, a number out of its range) stops
// it: every read after it gives nothing and ok() says so.
class Unpacker {
 public:
  explicit Unpacker(std::string_view bytes)
      : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  bool ok() const { return ok_; }
  bool atEnd() const { return at_ == end_; }
  std::size_t left() const { return static_cast<std::size_t>(end_ - at_); }
  // Moving to the end leaves nothing to read, so later reads fail too, and the false returned
  // becomes the 0 that count(), whole() and number() give.
  bool fail() { return ok_ = false, at_ = end_, false; }

  std::uint64_t count() {
    std::uint64_t n = 0;
    // Ten bytes at most, enough for 64 bits; a tenth that still has its high bit set is a fault.
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ == end_) return fail();
      const auto byte = static_cast<unsigned char>(*at_++);
      n |= std::uint64_t{byte & 0x7fu} << shift;
      if (byte < 0x80) return n;
    }
    return fail();
  }
  // A count of things each at least one byte long, so never more than what is left.
  std::size_t listLength() {
    const std::uint64_t n = count();
    return n <= left() ? static_cast<std::size_t>(n) : fail();
  }
  int whole(std::int64_t least, std::int64_t most) {
    const std::uint64_t z = count();
    // Undoes the zigzag: 3 gives 1 ^ -1, which is -2. The range is checked before narrowing to
    // int; a fault gives 0 even where least is 1.
    const auto n = static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
    return n >= least && n <= most ? static_cast<int>(n) : fail();
  }
  double number() {
    double d = 0;
    if (left() < sizeof d) return fail();
    // Copied rather than cast, since a number may start at any byte of the pack.
    std::memcpy(&d, at_, sizeof d);
    at_ += sizeof d;
    return d;
  }
  std::string_view text() {
    const std::size_t n = listLength();
    const std::string_view s(at_, n);
    at_ += n;
    return s;
  }
  std::string_view raw(std::size_t n) {
    if (left() < n) return fail(), std::string_view();
    const std::string_view s(at_, n);
    at_ += n;
    return s;
  }

  void view(ViewSpec& v, int depth) {
    // The root is at depth 0. This bounds the recursion, which the pack's length alone would not
    // do tightly.
    if (depth > kMaxViewDepth + 1) return void(fail());
    const std::uint64_t flags = count();
    if (flags > kAllFlags) return void(fail());
    v.name = text();
    v.kind = text();
    v.path = text();
    v.frames = whole(1, kMaxFrames);
    for (const auto& [flag, d] :
         {std::pair{kHasX, &v.x}, std::pair{kHasY, &v.y}, std::pair{kHasRotation, &v.rotation},
          std::pair{kHasScaleX, &v.scaleX}})
      if (flags & flag) *d = number();
    // The length is at most the bytes left, so a damaged one cannot ask for a huge allocation.
    v.turn.resize(listLength());
    for (double& d : v.turn) d = number();
    v.on.resize(listLength());
    for (int& f : v.on) f = whole(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    v.shown = flags & kShown;
    v.start = flags & kHeld ? Play::Hold : Play::Run;
    v.editable = flags & kEditable;
    if (flags & kHasHit) {
      Rect& r = v.hit.emplace();
      for (double* d : {&r.x, &r.y, &r.w, &r.h}) *d = number();
    }
    if (flags & kHasText) v.text = text();
    v.textRef = text();
    v.maxChars = whole(0, kMaxChars);
    if (const std::string_view cbor = text(); !cbor.empty()) v.look = LookSpec::fromCbor(cbor);
    const std::size_t children = listLength();
    // A ViewSpec is far larger than the byte that could claim it, so the total is bounded before
    // resizing. views_ starts at 1 for the root and never passes kMaxViews, so the subtraction
    // cannot wrap.
    if (children > kMaxViews - views_) return void(fail());
    views_ += children;
    v.children.resize(children);
    for (ViewSpec& c : v.children) view(c, depth + 1);
  }

 private:
  const char* at_;
  const char* end_;
  bool ok_ = true;
  std::size_t views_ = 1;
};

}  // namespace

std::uint64_t sceneHash(std::string_view text) {
  // Odd, so multiplying by it modulo 2^64 loses nothing; an even one would break the one-to-one
  // steps below.
  constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15u;
  const auto mix = [](std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdu;
    h ^= h >> 33;
    return h;
  };
  // The length goes in first because the tail is padded with zeros: without it, a text and the
  // same text with a zero byte added could hash alike.
  std::uint64_t h = kMultiplier ^ text.size();
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // Each step is one-to-one in the word and in what came before, so a change within one
    // word always shows.
    h = std::rotl((h ^ word) * kMultiplier, 31);
  }
  std::uint64_t tail = 0;
  if (i < text.size()) std::memcpy(&tail, text.data() + i, text.size() - i);
  return mix((h ^ mix(tail)) * kMultiplier);
}

std::string packScene(const Scene& scene, std::string_view text) {
  Packer p;
  p.bytes.append(kMagic);
  p.count(text.size());
  p.count(sceneHash(text));
  p.number(scene.width);
  p.number(scene.height);
  p.count(scene.textUses.size());
  for (const TextUse& use : scene.textUses) {
    p.text(use.where);
    p.text(use.ref);
    p.whole(use.list ? 1 : 0);
  }
  p.view(scene.root);
  // A member is not moved out by a plain return, so the move saves copying the whole pack.
  return std::move(p.bytes);
}

std::optional<Scene> unpackScene(std::string_view packed, std::string_view text,
                                 const std::string& file) {
  Unpacker u(packed);
  // The order matters: each call consumes its field, and the text is hashed only once the magic
  // and length match. An empty pack stops at the magic.
  if (u.raw(kMagic.size()) != kMagic || u.count() != text.size() || u.count() != sceneHash(text))
    return std::nullopt;
  Scene scene;
  scene.file = file;
  scene.width = u.number();
  scene.height = u.number();
  scene.textUses.resize(u.listLength());
  for (TextUse& use : scene.textUses) {
    use.where = u.text();
    use.ref = u.text();
    use.list = u.whole(0, 1) != 0;
  }
  u.view(scene.root, 0);
  // Both are needed: a fault also leaves the reader at the end, and a good read may leave bytes
  // over.
  if (!u.ok() || !u.atEnd()) return std::nullopt;
  return scene;
}

}  // namespace roleta
