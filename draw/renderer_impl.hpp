// The renderer's insides: one object whose parts work on the same frame's lists, written in
// three files by what they do: building a frame from the views (renderer.cpp), drawing what
// changed on the CPU or through an SDL renderer (renderer_draw.cpp), and asking for the looks
// to paint ahead of time (renderer_ahead.cpp). Only those files include this.
#pragma once

#include <SDL_ttf.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/ads.hpp"
#include "app/store.hpp"
#include "draw/compose.hpp"
#include "draw/house_ads.hpp"
#include "draw/look_cache.hpp"
#include "draw/motion.hpp"
#include "draw/renderer.hpp"
#include "draw/text_layout.hpp"

namespace roleta {

struct Renderer::Impl {
  struct TtfInit {
    bool ok = TTF_Init() == 0;
    ~TtfInit() {
      if (ok) TTF_Quit();
    }
  };

  Impl(SDL_Renderer* r, const GameTexts& t, const FontFiles& f)
      : sdl(r), texts(t), fonts(f), cache(texts, fonts) {
    if (sdl != nullptr) cache.onPainted([this](Piece& p) { upload(p); });
  }

  SDL_Renderer* sdl;  // null: drawing on the CPU
  const GameTexts& texts;
  TtfInit ttf;
  TextFonts fonts;
  LookCache cache;
  Motion motion;
  const FrameView* wheelFace = nullptr;  // smeared before it first spins, to spin smeared at once
  const AdService* ads = nullptr;
  std::optional<OverlayLooks> overlays;
  const WriteFailures* saves = nullptr;
  std::int64_t saveFailedUntilUs = -1;  // the notice shows until then; -1: not shown yet

  int outW = 0, outH = 0;
  Letterbox box;
  double scale = 0;
  PixelRect clip;
  bool whole = true;
  std::uint64_t frame = 0;
  std::uint64_t drawnChanges = ~std::uint64_t{0};
  std::uint64_t drawnPainted = 0;
  bool drawnCaret = false, drawnBanner = false, drawnCover = false, drawnNotice = false;
  bool drewSinceAhead = false;  // a frame was drawn since looks were last painted ahead
  std::vector<Drawn> items, previous;
  std::vector<ChangedPart> parts;  // what the frame's new and gone pieces cover
  // Views are counted in the order they are drawn. Those counted before coverOrdinal lay under a
  // piece that covered the whole stage, opaque, in the last frame (the custom wheel over the
  // main screen): while it still does, their looks are neither drawn nor kept as drawn, so the
  // painted pieces under it may go when the budget is passed.
  int ordinal = 0, coverOrdinal = 0, drawing = 0;
  std::vector<int> ordinals;  // the count of the view each item belongs to
  std::vector<char> changed;
  Backdrop backdrop;
  // A wheel turning two slices a tick is drawn at six angles.
  KeptTurns turns{6};
  KeptFrame kept;
  std::vector<SDL_Rect> rects;
  LookCache::Found found;
  std::uint64_t aheadChanges = ~std::uint64_t{0};
  std::int64_t aheadAtUs = -(1 << 30);
  double aheadScale = 0;
  // What a view of many frames has shown lately, for the walk ahead: the frames it settled on,
  // the latest first (a panel's idle page comes back after every result), and while it plays,
  // the frames it played (a box waiting in a loop).
  struct Lately {
    std::array<int, 2> settled{};
    std::vector<int> played;
  };
  std::unordered_map<const FrameView*, Lately> lately;

  // The caret of the field being edited blinks twice a second.
  static constexpr std::int64_t kCaretUs = 500'000;

  // ---- what a frame shows (renderer.cpp)

  bool caretOn(const Stage& stage) const {
    return stage.editing() != nullptr && (stage.nowUs() / kCaretUs) % 2 == 0;
  }
  bool bannerOn() const { return ads != nullptr && ads->bannerShown(); }
  bool coverOn() const { return ads != nullptr && ads->coversGame(); }
  bool noticeOn(const Stage& stage) const { return stage.nowUs() < saveFailedUntilUs; }
  bool noticeDue() const { return saves != nullptr && saves->count > 0 && saveFailedUntilUs < 0; }

  // The text a view shows, with the caret while it is edited.
  std::string fieldOf(const FrameView& view, const Stage& stage) const;
  // Where a view drawn through d stands, as the cache tells places apart.
  LookCache::Place placeOf(const Affine& d) const;
  // A piece into the frame, drawn through d (its view's output pixels to the output's).
  void add(const Piece& p, const Affine& d, Tint tint);

  // A view's look into the frame, when shown; false while it is not painted.
  bool addLook(const FrameView& view, const nlohmann::json& look, const Affine& m, Tint tint,
               const Stage& stage, bool shown = true);

  // A view and all it holds into the frame. A view whose look is not painted yet is left out
  // with everything it holds, but what they need is asked for all the same.
  void walk(const FrameView& view, const Affine& parent, Tint tint, const Stage& stage,
            const FrameView* bannerView, bool shown);

  // The count of the view whose piece is the last to cover the whole stage, opaque; 0 for none.
  int lastCover() const;

  Affine stageToOutput() const {
    return Affine::translate(box.left, box.top) * Affine::scaling(scale, scale);
  }

  // The frame's items, from every view shown.
  void build(Stage& stage);

  // ---- what changed, and drawing it (renderer_draw.cpp)

  // The parts of the output that differ from the last frame; changed[i] comes to tell whether
  // items[i] is new. A piece that stayed lies where it lay, or up to offBy pixels from there.
  std::vector<PixelRect> changedAreas(double offBy = 0);

  // The first frame at a new size, drawn from the frame kept before: the parts of the output
  // that differ from that frame scaled, where the pieces of the frame before lie now.
  std::vector<PixelRect> changedSinceKept();

  // The areas that changed drawn into the picture, on the CPU.
  void drawCpu(SDL_Surface* target, const std::vector<PixelRect>& areas);
  // A painted piece handed to the SDL renderer, which keeps its own copy.
  void upload(Piece& p);
  // The whole frame through the SDL renderer.
  void drawGpu();
  // The output's size, and what goes with it; false when there is nothing to draw on.
  bool measure(const Stage& stage, SDL_Surface* target);
  const std::vector<SDL_Rect>& draw(Stage& stage, SDL_Surface* target, Deadline deadline);
  bool stale(const Stage& stage) const;
  std::int64_t restUs(const Stage& stage) const;
  void keepFrame(SDL_Surface* picture);

  // ---- painting ahead (renderer_ahead.cpp)

  // A view playing its frames, as it is drawn: the frame is kept among those it played, and its
  // next few are asked for at once, so that a box that has just begun to play does not wait for
  // them a frame at a time until the next walk. A view of shapes by frame (the lights) has
  // every frame wanted anyway.
  void played(const FrameView& view, const nlohmann::json& look, const Affine& m);

  // Asks for a frame of a view's look, drawn through d, unless it is painted at this scale.
  void askFor(const FrameView& view, const nlohmann::json& look, int f, const std::string& field,
              const Affine& d, Need need, Layered layered = Layered::Every);

  // Every view's look for its frame, and every frame of a view that has two (the faces of the
  // two modes) or whose frames differ only in their shapes (its lights), wherever it is and
  // whether or not it shows now: the views shown first, whose looks are kept longest, what they
  // show now and next (the lights' coming frames) before their other frames (a face of the other
  // mode, asked for once the views shown are walked), then the others. A frame entered lately may
  // soon give way to another (a card shuffled while the wheel turns): only the layers all its
  // frames share are wanted until it settles.
  enum class Shown { Now, Not };
  struct Later {
    const FrameView* view;
    const nlohmann::json* look;
    int frame;
    std::string field;
    Affine d;
    Layered layered;
  };
  std::vector<Later> later;
  void askAhead(const FrameView& view, const Affine& parent, const Stage& stage, Shown pass);

  // The root's frames are the game's screens, which only go forward: what only a screen left
  // behind shows (the start screen's button) is not wanted again.
  static bool stillToCome(const FrameView& child, const FrameView& root);

  bool workAhead(Stage& stage, Deadline deadline);
};

}  // namespace roleta
