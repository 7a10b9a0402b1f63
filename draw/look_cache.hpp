// The painted looks the renderer draws from, kept between frames within a budget of memory.
//
// A look is known by its content, not by its view: views whose looks are written alike (the ten
// pickers' pictures, the two modes' buttons) share what is painted for them. A look's layers
// that are the same on every frame are painted once for all its frames; the layers that differ
// are painted a frame at a time (frames showing the same shapes share one painting), and, for a
// look showing its view's own text, a text at a time. Each painted layer knows the scale it was
// painted at: after the output changes size it is drawn scaled while it is painted again.
// Painting is asked for (needed now, or ahead of time) and done in steps within a deadline,
// needed looks first; a look that is not painted yet is simply not drawn. When the painted pixels
// pass the budget, the layers go in the order keepOrder() gives, never one drawn in the current
// frame; room is made for a look's canvases before they are made, once their size is known.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "draw/look.hpp"

namespace roleta {

class FrameView;
class Stage;

struct TextureFree {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using Texture = std::unique_ptr<SDL_Texture, TextureFree>;

// One painted piece of a look, at the scale its layer was painted at.
struct Piece {
  int x = 0, y = 0, w = 0, h = 0;  // output pixels from the view's origin
  // None for a solid piece, or once a GPU has it, but for a face's turning pieces until its
  // smear is painted from them.
  std::unique_ptr<Canvas> canvas;
  std::uint32_t solid = 0;  // a solid piece's premultiplied colour
  bool opaque = false;
  Upright upright = Upright::Always;
  double angle = 0;
  double turn = 0;  // turned this far about the view's origin as it is drawn, degrees
  bool still = false;
  const FrameView* when = nullptr;  // drawn only while this view is seen
  int layer = 0;
  std::uint64_t serial = 0;  // unique to this painting of the piece
  double scale = 1;          // the output pixels per stage unit it was painted at
  double reach = 0;          // how far its painted pixels reach from its view's origin
  double solidWithin = 0;    // a round piece: opaque wherever its pixels lie this near the origin
  mutable Texture texture;   // a GPU's copy
  // Where its canvas lies in the view's output pixels.
  Affine placed() const { return Affine::rotation(turn) * Affine::translate(x, y); }
};

// A painted layer kind of a look, or a turning look's smeared face.
struct Painted {
  std::vector<Piece> pieces;
  double scale = 0;
  bool cut = false;     // cut to where its view stood: drawn elsewhere, it is painted again
  bool solids = false;  // has solid pieces, which only an upright view can show
  const FrameView* owner = nullptr;
  double atX = 0, atY = 0;   // where the view's origin was, in output pixels, when cut
  std::uint64_t used = 0;    // the frame it was last drawn in
  std::uint64_t wanted = 0;  // the last walk for looks to paint ahead that wanted it
  std::uint64_t rank = 0;    // and how soon that walk asked for it
  size_t bytes = 0;
};

// How soon a look is wanted, soonest first: drawn now; the coming frames of a view shown now (its
// lights chasing); ahead of time, while the budget has room.
enum class Need { Now, Soon, Ahead };

// Which of a look's layers are wanted: all of them, or only those the same on every frame (for a
// view whose frame keeps changing, a card shuffled while the wheel turns: its own frame is
// painted once it settles, what all its frames share stays painted meanwhile).
enum class Layered { Every, Shared };

class LookCache {
 public:
  LookCache(const GameTexts& texts, TextFonts& fonts);
  ~LookCache();

  // The pixel budget, in bytes, for every painted piece together, and what they hold now.
  void setBudget(size_t bytes) { budget_ = bytes; }
  size_t bytes() const { return bytes_; }
  // Of those, the bytes their canvases take in memory: all of them on the CPU; on a GPU, which
  // holds its own copies, only a face's turning pieces' still to be smeared.
  size_t bytesInMemory() const;
  // Called for every piece whose painting is done, before it is drawn (a GPU uploads it).
  void onPainted(std::function<void(Piece&)> finish) { finish_ = std::move(finish); }
  // How many looks have been painted since the start: when it moves, a frame has more to show.
  std::uint64_t paintedCount() const { return serial_; }
  // How many layers have been painted while a frame needed them now, not ahead of time.
  std::uint64_t waitedFor() const { return waited_; }

  // Where a view is drawn: its origin in output pixels, whether it stands upright, and then the
  // part of the output the stage shows, in the view's own output pixels.
  struct Place {
    double atX = 0, atY = 0;
    bool upright = true;
    PixelRect visible;
  };
  // What a view's look is drawn from now, in the order its pieces are drawn; pieces of layers
  // not painted yet are missing. Asks for what is missing or painted at another scale.
  struct Found {
    std::vector<const Piece*> pieces;
    bool complete = true;  // every layer is painted
    bool exact = true;     // and at this scale, for this place
    const Painted* smear = nullptr;
  };
  void find(const FrameView& view, const nlohmann::json& look, int frame, std::string_view field,
            double scale, const Place& place, Need need, Found& out,
            Layered layered = Layered::Every);
  // The look is a face that gets smeared: on a GPU, which holds its own copy of every painted
  // piece and lets the piece's pixels go, its turning pieces keep theirs until its smear is
  // painted from them. smear() says so too, for a face painted before its first spin.
  void smearsFrom(const nlohmann::json& look);
  // The smeared face of a turning look, once its layers are painted; asks for it when missing
  // or painted at another scale (drawn scaled meanwhile), after the looks needed now. A layer
  // whose turning pixels went is first painted again, soon, drawn as it was meanwhile.
  const Painted* smear(const FrameView& view, const nlohmann::json& look, int frame,
                       std::string_view field, double scale, const Place& place);
  // Whether the look's frames differ only in which shapes they show (bulbs chasing round a
  // rim): frames alike are painted once, and every frame is cheap enough to paint ahead.
  bool shapesByFrame(const nlohmann::json& look);
  // Whether the look's layers are painted at this scale (for looks asked for ahead).
  bool ready(const nlohmann::json& look, int frame, std::string_view field, double scale,
             Layered layered = Layered::Every);

  // Paints on what was asked for, soonest first and none wanted later than upTo, while each
  // part is expected to end by the deadline; true while there is more to do. With
  // FirstPart::Anyway, the first part begins however late it is.
  bool work(Deadline deadline, Need upTo, FirstPart first);
  bool busy() const { return !jobs_.empty(); }
  // Whether a look drawn now waits for its painting.
  bool needing() const;
  // A walk over the views for looks to paint ahead: it begins by dropping what was asked for
  // ahead or soon and not begun, asks again with ready() and find(), soonest wanted first, and
  // ends, when the budget is mostly taken, letting go of the layers it did not want that the last
  // frame did not draw, least recently drawn first (the start screen's, once left), to make room
  // for those it wants. A look asked for ahead is painted while the layers kept before it leave
  // room for it in most of the budget, and its canvases fit beside them: it never pushes out
  // one kept before it, to be painted again at the next walk. The walk asks for the views shown
  // first, then, from beginHiddenViews() on, for the others.
  void beginWalk();
  void beginHiddenViews();
  void endWalk();
  // Frames are counted so that what each drew is known; at the end of one, over the budget,
  // layers go in the order keepOrder() gives.
  void beginFrame(std::uint64_t frame) { frame_ = frame; }
  void endFrame();
  void clear();

 private:
  enum class Kind : std::uint8_t { Fixed, PerFrame, Smear };
  struct Key {
    int content;
    int frame;
    Kind kind;
    std::string field;
    bool operator==(const Key& o) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Job;
  struct Content {
    const nlohmann::json* look;
    LookLayers layers;
    std::vector<int> alike;  // frames alike share what is painted for the first of them
    bool smeared = false;    // gets smeared: its turning pieces keep their pixels for it
  };
  int contentOf(const nlohmann::json& look);
  Key keyOf(int content, int frame, Kind kind, std::string_view field) const;
  bool fresh(const Painted& p, double scale, const FrameView& view, const Place& place) const;
  void ask(const Key& key, Need need, double scale, const FrameView& view, const Place& place);
  void enqueue(std::unique_ptr<Job> job);
  void finish(Job& job);
  void drop(const Key& key);
  // Lets go of layers kept after this order, the last in keepOrder() first, until the painted
  // pixels are down to bytes.
  void shrinkTo(size_t bytes, std::uint64_t after);
  // Makes room for a job's canvases of so many bytes, as soon as that is known: a look needed
  // now may push out any layer the current frame did not draw, one wanted soon or ahead only
  // those kept after it. False when that leaves too little room: the look is not painted.
  bool makeRoom(const Job& job, size_t bytes);
  // Marks a layer wanted by this walk, at the rank of its first asking.
  void want(Painted& p);
  // Where a layer stands among those kept, the lowest kept longest: drawn in the current frame;
  // wanted for a view shown now, in the walk's order (the other mode's face with the one shown);
  // wanted for a view not shown, then not wanted, each the most recently drawn first.
  std::uint64_t keepOrder(std::uint64_t wanted, std::uint64_t rank, std::uint64_t used) const;
  // The bytes of the layers kept before this order.
  size_t keptBefore(std::uint64_t order) const;
  // The same less the key's own layer, which its painting under way replaces.
  size_t keptBefore(std::uint64_t order, const Key& besides) const;
  // Whether a look asked for ahead at this order may be painted: what is kept before it leaves
  // a quarter of the budget free. roomAhead() asks it of a look being asked for in a walk.
  bool roomBefore(std::uint64_t order) const;
  bool roomAhead(std::uint64_t order);

  const GameTexts& texts_;
  TextFonts& fonts_;
  std::function<void(Piece&)> finish_;
  size_t budget_ = 64u << 20;
  size_t bytes_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t walk_ = 0;
  std::uint64_t rank_ = 0;        // of the latest asking in this walk
  std::uint64_t shownRanks_ = 0;  // the asking for views shown take the ranks up to this
  // In this walk, no look asked for ahead from this order on.
  std::uint64_t noRoomFrom_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t serial_ = 0;
  std::uint64_t waited_ = 0;
  std::unordered_map<const nlohmann::json*, int> contentByLook_;
  std::unordered_multimap<size_t, int> contentByHash_;
  std::vector<Content> contents_;
  std::unordered_map<Key, std::shared_ptr<Painted>, KeyHash> painted_;
  // Looks that found no room for their canvases: how many bytes, at what scale, and the last
  // walk that asked for them.
  struct Refused {
    size_t bytes;
    double scale;
    std::uint64_t walk;
  };
  std::unordered_map<Key, Refused, KeyHash> refused_;
  std::deque<std::unique_ptr<Job>> jobs_;  // needed first, in the order they were asked for
};

}  // namespace roleta
