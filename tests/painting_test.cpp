// Painting a look in parts, a part each call as a frame with no time to spare paints it (bands
// of rows then as thin as they get), comes out exactly as painting it in one go: every look of
// the scene, both of its layer kinds, at half the stage's size.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "app/scene.hpp"
#include "app/stage.hpp"
#include "app/texts.hpp"
#include "draw/look.hpp"
#include "draw/look_cache.hpp"
#include "draw/text_layout.hpp"
#include "platform/paths.hpp"

namespace roleta::testing {
namespace {

void walk(const ViewSpec& v, const std::function<void(const ViewSpec&)>& fn) {
  fn(v);
  for (const ViewSpec& c : v.children) walk(c, fn);
}

// Where two paintings of a look differ, the first thing that does; empty when they agree.
std::string difference(const std::vector<LookPiece>& a, const std::vector<LookPiece>& b) {
  if (a.size() != b.size())
    return std::to_string(a.size()) + " pieces against " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const LookPiece &p = a[i], &q = b[i];
    const std::string at = "piece " + std::to_string(i) + ": ";
    if (p.x != q.x || p.y != q.y || p.w != q.w || p.h != q.h) return at + "another place";
    if (p.solid != q.solid || (p.canvas == nullptr) != (q.canvas == nullptr))
      return at + "another kind";
    if (p.canvas == nullptr) continue;
    for (int y = 0; y < p.h; ++y)
      if (std::memcmp(p.canvas->row(y), q.canvas->row(y), static_cast<size_t>(p.w) * 4) != 0)
        return at + "row " + std::to_string(y) + " differs";
  }
  return {};
}

TEST(Painting, ALookPaintedAPartACallIsTheLookPaintedInOneGo) {
  ASSERT_EQ(TTF_Init(), 0);
  {
    const Scene scene = loadScene(std::string(ROLETA_ASSET_DIR) + "/scene.json");
    const GameTexts texts = GameTexts::load(std::string(ROLETA_ASSET_DIR) + "/texts/pt-BR.json");
    TextFonts fonts(fontFiles());
    const LookContext context{texts, fonts, 0.5, 2000, false, {}, true};
    std::set<std::string> seen;
    int looks = 0;
    walk(scene.root, [&](const ViewSpec& v) {
      const nlohmann::json& look = v.look.items();
      if (!look.is_array() || look.empty() || !seen.insert(look.dump()).second) return;
      ++looks;
      for (Layers layers : {Layers::Fixed, Layers::PerFrame}) {
        const std::string field = v.text.value_or("");
        const std::vector<LookPiece> whole = paintWhole(look, 1, field, context, layers);
        LookPainter parts(look, 1, field, context, layers);
        int calls = 0;
        while (!parts.step(Deadline{}, FirstPart::Anyway)) ASSERT_LT(++calls, 100000) << v.path;
        const std::string diff = difference(parts.take(), whole);
        EXPECT_TRUE(diff.empty()) << v.path << ": " << diff;
      }
    });
    EXPECT_GT(looks, 50);
  }
  TTF_Quit();
}

// Frames said to be alike paint exactly the same: every look of the scene whose frames differ
// only in their shapes, each frame against the first one alike with it.
TEST(Painting, FramesAlikePaintTheSame) {
  ASSERT_EQ(TTF_Init(), 0);
  {
    const Scene scene = loadScene(std::string(ROLETA_ASSET_DIR) + "/scene.json");
    const GameTexts texts = GameTexts::load(std::string(ROLETA_ASSET_DIR) + "/texts/pt-BR.json");
    TextFonts fonts(fontFiles());
    const LookContext context{texts, fonts, 0.5, 2000, false, {}, true};
    int shared = 0;
    walk(scene.root, [&](const ViewSpec& v) {
      const std::vector<int> alike = framesAlike(v.look.items(), texts);
      for (int frame = 1; frame <= v.frames && !alike.empty(); ++frame) {
        const int first = alike[std::min<size_t>(frame, alike.size()) - 1];
        if (first == frame) continue;
        ++shared;
        const std::string diff =
            difference(paintWhole(v.look.items(), frame, "", context, Layers::PerFrame),
                       paintWhole(v.look.items(), first, "", context, Layers::PerFrame));
        EXPECT_TRUE(diff.empty()) << v.path << " frame " << frame << ": " << diff;
      }
    });
    EXPECT_GT(shared, 0);
  }
  TTF_Quit();
}

// Which frames are alike, for looks written to show it.
TEST(Painting, FramesAreAlikeWhenTheyShowTheSameShapes) {
  const GameTexts texts = GameTexts::load(std::string(ROLETA_ASSET_DIR) + "/texts/pt-BR.json");
  const struct {
    const char* look;
    std::vector<int> alike;
  } cases[] = {
      // Two bulbs taking turns; past frame 3 neither shows, as on no frame before.
      {R"([{"circle": [0, 0, 4], "frames": [1, 3]}, {"circle": [9, 0, 4], "frames": 2}])",
       {1, 2, 1, 4}},
      // What every frame shows alongside changes nothing.
      {R"([{"rect": [0, 0, 9, 9]}, {"circle": [0, 0, 4], "frames": [2]}])", {1, 2, 1}},
      // Texts that change by frame, or the view's own text: each frame is its own.
      {R"([{"circle": [0, 0, 4], "frames": [1]}, {"text": "a", "frames": [2]}])", {}},
      {R"([{"circle": [0, 0, 4], "frames": [1]}, {"field": true, "box": [0, 0, 9, 9]}])", {}},
      // Nothing differs by frame, or frames too many to compare.
      {R"([{"circle": [0, 0, 4]}])", {}},
      {R"([{"circle": [0, 0, 4], "frames": [1, 1000]}])", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(framesAlike(nlohmann::json::parse(c.look), texts), c.alike) << c.look;
}

// Two looks of a screen's size each, painted into a budget that holds one and a half.
class RoomForLooks : public ::testing::Test {
 protected:
  static constexpr size_t kScreen = 100 * 100 * 4;
  static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0); }
  static void TearDownTestSuite() { TTF_Quit(); }
  RoomForLooks() { cache.setBudget(kScreen * 3 / 2); }

  const nlohmann::json& look(std::string_view path) { return view(path).spec().look.items(); }
  FrameView& view(std::string_view path) { return *stage.find(path); }
  void ask(std::string_view path, Need need, double scale = 1) {
    cache.find(view(path), look(path), 1, "", scale, {0, 0, true, {0, 0, 100, 100}}, need, found);
  }
  void paint(Need upTo) {
    while (cache.work(Deadline::max(), upTo, FirstPart::Anyway)) {
    }
  }
  // A frame drawing one of them.
  void show(std::string_view path) {
    cache.beginFrame(++frame);
    ask(path, Need::Now);
    paint(Need::Now);
    EXPECT_EQ(cache.bytes(), kScreen) << path << " painted, before the frame's end";
    cache.endFrame();
  }
  // A frame drawing nothing, whose walk wants the one shown, then the other ahead.
  void walkAhead(std::string_view shown, std::string_view ahead, double scale = 1) {
    cache.beginFrame(++frame);
    cache.beginWalk();
    EXPECT_EQ(cache.ready(look(shown), 1, "", scale), scale == 1);
    ask(ahead, Need::Ahead, scale);
    cache.endWalk();
    paint(Need::Ahead);
    cache.endFrame();
  }

  const Scene scene = parseScene(R"({"root": {"children": [
      {"name": "a", "look": [{"rect": [0, 0, 100, 100],
                              "fill": {"linear": [0, 0, 0, 100], "colors": ["#ff0000", "#000000"]}}]},
      {"name": "b", "look": [{"rect": [0, 0, 100, 100],
                              "fill": {"linear": [0, 0, 0, 100], "colors": ["#0000ff", "#000000"]}}]}]}})",
                                 "two screens");
  Stage stage{scene};
  const GameTexts texts = GameTexts::load(std::string(ROLETA_ASSET_DIR) + "/texts/pt-BR.json");
  TextFonts fonts{fontFiles()};
  LookCache cache{texts, fonts};
  LookCache::Found found;
  std::uint64_t frame = 0;
};

// A screen painted into a full budget (the custom wheel's background over the main screen's
// looks) makes room before its canvases are made: the two are never held together, not even
// until the frame ends.
TEST_F(RoomForLooks, ALookNeededNowMakesRoomBeforeItIsPainted) {
  show("a");
  show("b");
}

// A look asked for ahead that would push out one wanted before it is not painted, and not asked
// for again while there is no more room: the two would take turns, each painted again at every
// walk. At a smaller scale, or once there is room, it is.
TEST_F(RoomForLooks, ALookAheadNeverPushesOutOneWantedBeforeIt) {
  show("a");
  for (int walk = 0; walk < 3; ++walk) {
    walkAhead("a", "b");
    EXPECT_TRUE(cache.ready(look("a"), 1, "", 1));
    EXPECT_FALSE(cache.ready(look("b"), 1, "", 1));
    EXPECT_FALSE(cache.busy());
  }
  walkAhead("a", "b", 0.5);
  EXPECT_TRUE(cache.ready(look("b"), 1, "", 0.5));
  cache.setBudget(kScreen * 2);
  walkAhead("a", "b");
  EXPECT_TRUE(cache.ready(look("b"), 1, "", 1));
  EXPECT_EQ(cache.bytes(), 2 * kScreen);
}

// A face of two frames held by a GPU (SDL's software renderer standing in for one), which takes
// a copy of every piece painted: the pieces let their pixels go, but for a face's that its smear
// is painted from, until it is painted.
class HeldByAGpu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0); }
  static void TearDownTestSuite() { TTF_Quit(); }
  HeldByAGpu() {
    cache.onPainted([this](Piece& p) {
      if (!p.canvas) return;
      SDL_Surface* s = p.canvas->toSurface();
      p.texture.reset(SDL_CreateTextureFromSurface(sdl, s));
      SDL_FreeSurface(s);
    });
  }
  ~HeldByAGpu() override {
    cache.clear();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
  }

  const nlohmann::json& look() { return face.spec().look.items(); }
  void show() {
    cache.beginFrame(++frame);
    cache.find(face, look(), 1, "", 1, place, Need::Now, found);
    paint();
    cache.endFrame();
    ASSERT_TRUE(cache.ready(look(), 1, "", 1));
  }
  // Asks for the face's smear, as the frames drawing it do, until it is painted.
  const Painted* smeared() {
    const Painted* smear = nullptr;
    for (int asked = 0; asked < 4 && smear == nullptr; ++asked) {
      smear = cache.smear(face, look(), 1, "", 1, place);
      paint();
      EXPECT_TRUE(cache.ready(look(), 1, "", 1)) << "drawn meanwhile";
    }
    return smear;
  }
  void paint() {
    while (cache.work(Deadline::max(), Need::Ahead, FirstPart::Anyway)) {
    }
  }

  const Scene scene = parseScene(R"({"root": {"children": [{"name": "face", "frames": 2, "look": [
      {"circle": [0, 0, 40], "fill": "#ff0000", "frames": [1]},
      {"circle": [0, 0, 40], "fill": "#0000ff", "frames": [2]},
      {"rect": [-4, -30, 8, 20], "fill": "#ffffff"}]}]}})",
                                 "a face");
  Stage stage{scene};
  FrameView& face = *stage.find("face");
  const LookCache::Place place{100, 100, true, {-100, -100, 100, 100}};
  const GameTexts texts = GameTexts::load(std::string(ROLETA_ASSET_DIR) + "/texts/pt-BR.json");
  TextFonts fonts{fontFiles()};
  LookCache cache{texts, fonts};
  LookCache::Found found;
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
  std::uint64_t frame = 0;
};

TEST_F(HeldByAGpu, AFaceKnownToBeSmearedKeepsItsPixelsUntilItsSmearIsPainted) {
  cache.smearsFrom(look());
  show();
  EXPECT_GT(cache.bytesInMemory(), 0u);
  const Painted* smear = smeared();
  ASSERT_NE(smear, nullptr);
  EXPECT_NE(smear->pieces.at(0).texture, nullptr);
  EXPECT_EQ(cache.bytesInMemory(), 0u);
}

// A face that first spins once painted, or whose smear went for room: painted again, drawn as it
// was meanwhile, and smeared.
TEST_F(HeldByAGpu, AFaceWhosePixelsWentIsPaintedAgainForItsSmear) {
  show();
  EXPECT_EQ(cache.bytesInMemory(), 0u);
  EXPECT_GT(cache.bytes(), 0u) << "the GPU's copies count against the budget";
  ASSERT_NE(smeared(), nullptr);
  EXPECT_EQ(cache.bytesInMemory(), 0u);
}

}  // namespace
}  // namespace roleta::testing
